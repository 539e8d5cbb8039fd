/*
 * Exercises the postal reference tables through their whole life: choosing a set by date, loading
 * it, replacing it when the mailing date moves, looking lines up and patching charts with
 * footnotes. A chart maps a three-digit prefix to a line number in its list, so most checks read a
 * chart value and then the list line it points at. Two pieces of state must stay in step: the
 * process-wide table folder and the tables held in the context, which remember the folder they
 * came from. Failure tests load a good set first, break something, and then require both to be as
 * they were. Footnotes alter the charts in memory, so tests that need clean ones load the set
 * again or rely on the guard.
 */
#include "tablesfixture.h"

#include "jobdata/settingslines.h"
#include "platform/clock.h"
#include "platform/text.h"

#include <functional>

using presort::Chart;
using tablestest::TablesTest;

namespace {

// Builds a local time, which is what QDateTime assumes when no time zone is given, so the
// changeover below is tested as local midnight.
QDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

QStringList readLines(const QString& path)
{
    return platform::readTextLines(path);
}

void writeLines(const QString& path, const QStringList& lines)
{
    platform::writeTextLines(path, lines);
}

} // namespace

// ---- Choosing and loading a set --------------------------------------------------------------

TEST_F(TablesTest, TheSetInForceChangesAtMidnightOfTheFirstOfDecember2018)
{
    const QString first = setFolder("firsttables");
    const QString second = setFolder("secondtables");
    EXPECT_EQ(presort::tableFolderFor(at(2018, 11, 30, 0, 0, 0)), first);
    // The last second of 30 November still belongs to the first set. Together with the next line
    // this pins the boundary to the second: 23:59:59 gives the first set, 00:00:00 gives the
    // second.
    EXPECT_EQ(presort::tableFolderFor(at(2018, 11, 30, 23, 59, 59)), first);
    EXPECT_EQ(presort::tableFolderFor(at(2018, 12, 1, 0, 0, 0)), second);
    EXPECT_EQ(presort::tableFolderFor(at(2018, 12, 1, 0, 0, 1)), second);
    EXPECT_EQ(presort::tableFolderFor(at(2025, 6, 1, 12, 0, 0)), second);
}

TEST_F(TablesTest, LoadingASetFillsEveryTableFromItsFolder)
{
    startWith("secondtables");
    EXPECT_EQ(presort::loadedTableFolder(context.references), setFolder("secondtables"));
    // A chart has one entry for each prefix from 000 to 999, hence 1000 entries, and is indexed
    // directly by the prefix.
    for (const Chart* chart : {&context.references.threeDigitChart, &context.references.scfChart, &context.references.threeSchemeChart,
                               &context.references.adcChart, &context.references.madcChart, &context.references.ndcChart,
                               &context.references.asfChart})
        EXPECT_EQ(chart->size(), 1000u);

    // Prefix 770 (Houston) in every chart of the fixture set.
    EXPECT_EQ(presort::listLine(context.references.threeDigitList, presort::chartValue(context.references.threeDigitChart, 770)),
              "HOUSTON TX");
    EXPECT_EQ(presort::listLine(context.references.scfList, presort::chartValue(context.references.scfChart, 770)),
              "HOUSTON TX 770");
    // The ADC chart is read at prefix 773 instead of 770, and the three-digit scheme chart further
    // down at 101.
    EXPECT_EQ(presort::listLine(context.references.adcList, presort::chartValue(context.references.adcChart, 773)),
              "ADC NORTH HOUSTON TX 77315");
    EXPECT_EQ(presort::listLine(context.references.madcList, presort::chartValue(context.references.madcChart, 770)),
              "ADC DALLAS TX 752");
    EXPECT_EQ(presort::listLine(context.references.ndcList, presort::chartValue(context.references.ndcChart, 770)),
              "NDC DALLAS TX 752");
    // Zero means that the prefix has no line in the list. It cannot be mistaken for a real entry,
    // because index 0 of the list behind this chart holds the edition text.
    EXPECT_EQ(presort::chartValue(context.references.asfChart, 770), 0);
    EXPECT_EQ(presort::chartValue(context.references.threeDigitChart, 771), 0);
    EXPECT_EQ(presort::listLine(context.references.threeSchemeList, presort::chartValue(context.references.threeSchemeChart, 101)),
              "NEW YORK NY 100*MANHATTAN");
    // value() returns an empty string for an index past the end, so a list that came out too short
    // shows up as a failed comparison and not as a crash.
    EXPECT_EQ(context.references.zoneList.value(1), "ZONE 1");
    // The 5-digit scheme list has no edition line: its index 0 is already a scheme. Code that
    // skips the first line of the other lists would lose 00501 here.
    EXPECT_EQ(context.references.fiveSchemeList.value(0), "00501 HOLTSVILLE NY 00501");
    // Every list's line 0 is its edition text.
    EXPECT_EQ(context.references.threeDigitList.value(0), "SECOND SET EDITION 2019-01");
    EXPECT_EQ(context.references.asfList.value(0), "SECOND SET EDITION 2019-01");
}

TEST_F(TablesTest, ASetIsReadWithTheStampOfItsZoneFile)
{
    // The same stamps turn up at index 1000 of the zone chart in the switching test, where they
    // tell which edition a chart was cut from.
    EXPECT_EQ(presort::readTableSet(setFolder("firsttables")).zoneFileStamp, "20180701");
    EXPECT_EQ(presort::readTableSet(setFolder("secondtables")).zoneFileStamp, "20190101");
}

// A set spoilt in one file: the error names the file (and the line), and the set in force stays
// whole – no table of the spoilt set gets into memory, not even those read before the bad one.
TEST_F(TablesTest, ASetThatFailsPartWayLeavesThePreviousSetWhole)
{
    // One way to spoil a set. With an empty change the file is deleted, otherwise its lines are
    // edited. fileError says which exception type must come out, and messagePart is compared for
    // conversion errors.
    struct Spoil {
        const char* file;
        std::function<void(QStringList&)> change;
        bool fileError;
        QString messagePart;
    };
    const std::vector<Spoil> cases = {
        {"asfchrt.dat", [](QStringList& l) { l.removeLast(); }, false, "it has 999 lines, a chart needs 1000"},
        {"ndcchrt.dat", [](QStringList& l) { l[12] = "12a"; }, false, "line 13 (prefix 012) is not a number: \"12a\""},
        {"tdchrt.dat", [](QStringList& l) { l[999] = ""; }, false, "line 1000 (prefix 999) is not a number: \"\""},
        {"madschrt.dat", [](QStringList& l) { l.append("7"); }, false, "it has more than 1000 lines"},
        {"zonelist.dat", nullptr, true, "zonelist.dat"},
        {"schemeL606.dat", nullptr, true, "schemeL606.dat"},
        {"zonefile.dat", nullptr, true, "zonefile.dat"},
    };
    startWith("firsttables");
    // These are copies, not references, so they keep the first set's contents whatever the failing
    // loads do to the context.
    const Chart asfBefore = context.references.asfChart;
    const Chart ndcBefore = context.references.ndcChart;
    const QStringList tdBefore = context.references.threeDigitList;

    for (const Spoil& spoil : cases) {
        SCOPED_TRACE(spoil.file);
        const QString folder = home.path() + QStringLiteral("/spoilt/");
        // The folder of the previous case goes first, so that a file spoilt for one case cannot
        // affect the next. Each case then differs from the second set in one file.
        QDir(folder).removeRecursively();
        tablestest::copyFolder(setFolder("secondtables"), folder);
        const QString path = folder + QLatin1String(spoil.file);
        // An std::function built from nullptr tests as false, which selects the branch that
        // deletes the file.
        if (spoil.change) {
            QStringList lines = readLines(path);
            spoil.change(lines);
            writeLines(path, lines);
        } else {
            QFile::remove(path);
        }

        // Reaching the line after the load is a failure in itself. The two handlers then check the
        // type against fileError, so a missing file reported as a bad number, or the reverse,
        // fails too.
        try {
            presort::loadReferenceTables(context.references, folder);
            ADD_FAILURE() << "the spoilt set was loaded";
        } catch (const platform::FileError& e) {
            EXPECT_TRUE(spoil.fileError);
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
        } catch (const platform::ConversionError& e) {
            EXPECT_FALSE(spoil.fileError);
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(path)) << e.what();
            EXPECT_TRUE(message.contains(spoil.messagePart)) << e.what();
        }
        // The first set is loaded once, before the loop, and not again between cases. Anything a
        // failed load leaves behind would therefore also be seen by the cases that follow.
        EXPECT_EQ(presort::loadedTableFolder(context.references), setFolder("firsttables"));
        EXPECT_EQ(context.references.threeDigitList, tdBefore);
        EXPECT_EQ(context.references.asfChart, asfBefore);
        EXPECT_EQ(context.references.ndcChart, ndcBefore);
        EXPECT_EQ(context.references.ndcList.value(0), "FIRST SET EDITION 2018-07");
        EXPECT_EQ(context.references.fiveSchemeList.size(), 6);
    }
}

// ---- Switching by mailing date ---------------------------------------------------------------

TEST_F(TablesTest, TheMailingDateSwitchesTheSetAndTheZoneChartFollowsTheNewEdition)
{
    // The zone chart has to be loaded before the first switch, so that the switch starts from a
    // known empty chart and what is found later must have been cut by it.
    startWith("firsttables");
    presort::loadZoneChart(context.references);  // no user chart yet: 1001 empty lines
    const QString chartPath = platform::folders().userTablesFolder + QStringLiteral("zonechrt.dat");

    // A date in the set in force changes nothing.
    EXPECT_FALSE(presort::useTableSetFor(context.references, context.settings, QDate(2018, 11, 30)));
    EXPECT_EQ(context.references.threeDigitList.value(0), "FIRST SET EDITION 2018-07");

    // The return value tells whether the set was replaced: false for a date the loaded set already
    // covers, true when another set was read in.
    EXPECT_TRUE(presort::useTableSetFor(context.references, context.settings, QDate(2018, 12, 1)));
    // The process-wide folder and the folder remembered with the tables must move together. If one
    // of them lagged behind, later decisions about whether to reload would rest on the wrong set.
    EXPECT_EQ(platform::folders().tableFolder, setFolder("secondtables"));
    EXPECT_EQ(presort::loadedTableFolder(context.references), setFolder("secondtables"));
    EXPECT_EQ(context.references.threeDigitList.value(0), "SECOND SET EDITION 2019-01");
    EXPECT_EQ(presort::listLine(context.references.threeDigitList, presort::chartValue(context.references.threeDigitChart, 773)),
              "THE WOODLANDS TX");
    // The chart was cut from the second set's zone file for origin 770, and saved.
    EXPECT_EQ(context.references.zoneChart.value(0), "770");
    // Index 0 holds the origin prefix and index 1000 the stamp of the zone file, which explains
    // the size of 1001. Comparing these two with the current post office and edition is enough to
    // tell whether a chart is out of date.
    EXPECT_EQ(context.references.zoneChart.value(1000), "20190101");
    EXPECT_EQ(readLines(chartPath).value(1000), "20190101");

    // A much later date still falls under the second set, so nothing is read again.
    EXPECT_FALSE(presort::useTableSetFor(context.references, context.settings, QDate(2030, 1, 1)));

    // Going back works the same way as going forward: the older set is loaded and the zone chart
    // is cut again, although its stamp becomes an earlier one.
    EXPECT_TRUE(presort::useTableSetFor(context.references, context.settings, QDate(2018, 11, 30)));
    EXPECT_EQ(context.references.threeDigitList.value(0), "FIRST SET EDITION 2018-07");
    EXPECT_EQ(context.references.zoneChart.value(1000), "20180701");
    // Switching in either direction must not ask the user anything.
    EXPECT_TRUE(home.prompts().records().empty());
}

TEST_F(TablesTest, AFailedSwitchKeepsTheSetAndItsFolderAndIsTriedAgainNextTime)
{
    startWith("firsttables");
    // One list missing is enough to make the second set unloadable. The file is removed after the
    // first set is in memory, so that set is unaffected.
    QFile::remove(setFolder("secondtables") + QStringLiteral("ndclist.dat"));

    EXPECT_THROW(presort::useTableSetFor(context.references, context.settings, QDate(2019, 1, 1)), platform::FileError);
    // The folder must be put back when the load throws. Left on the second set, it would disagree
    // with the tables in memory, which are still those of the first.
    EXPECT_EQ(platform::folders().tableFolder, setFolder("firsttables"));
    EXPECT_EQ(presort::loadedTableFolder(context.references), setFolder("firsttables"));
    EXPECT_EQ(context.references.threeDigitList.value(0), "FIRST SET EDITION 2018-07");

    // The next sort of the same date tries again rather than taking the first set for loaded.
    EXPECT_THROW(presort::useTableSetFor(context.references, context.settings, QDate(2019, 1, 1)), platform::FileError);
    // Copying the fixture over the folder brings the deleted list back, so the same call with the
    // same date now succeeds.
    tablestest::copyFolder(testsupport::fixture(QStringLiteral("tables/secondtables")),
                           setFolder("secondtables"));
    EXPECT_TRUE(presort::useTableSetFor(context.references, context.settings, QDate(2019, 1, 1)));
    EXPECT_EQ(context.references.threeDigitList.value(0), "SECOND SET EDITION 2019-01");
}

TEST_F(TablesTest, ReloadingFromAFolderThatFailsRestoresTheFolderInForce)
{
    startWith("firsttables");
    // The process-wide folder is changed directly here, as a new setting would do. When the reload
    // fails, the previous value is no longer in that variable, so it has to be recovered from
    // elsewhere.
    platform::folders().tableFolder = home.path() + QStringLiteral("/nowhere/");
    EXPECT_THROW(presort::reloadlabellists(context.references, context.settings), platform::FileError);
    EXPECT_EQ(platform::folders().tableFolder, setFolder("firsttables"));
}

TEST_F(TablesTest, ReloadingKeepsAChartThatIsUpToDate)
{
    startWith("secondtables");
    // The default chart of the set is cut for 770 from the same edition: nothing to rebuild.
    presort::installzonefile(QStringLiteral("zonechrt.dat"));
    // The chart is read after the default one has been installed, so the context holds a chart
    // whose origin and stamp already match the set.
    presort::loadZoneChart(context.references);
    const QString chartPath = platform::folders().userTablesFolder + QStringLiteral("zonechrt.dat");
    context.references.zoneChart[5] = "9";  // a rebuild would put the zone file's zone back
    // The altered entry works as a marker. Origin and stamp still match, so the chart must be left
    // alone and the 9 must survive.
    presort::reloadlabellists(context.references, context.settings);
    EXPECT_EQ(context.references.zoneChart.value(5), "9");

    // Another post office: rebuilt for its origin.
    jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("00501"));
    // The origin is the first three digits of the post office ZIP code: 00501 gives 005, which
    // differs from the 770 in the chart. The rebuild overwrites the marker at index 5 and saves
    // the result.
    presort::reloadlabellists(context.references, context.settings);
    EXPECT_EQ(context.references.zoneChart.value(0), "005");
    EXPECT_EQ(context.references.zoneChart.value(5), "1");
    EXPECT_EQ(readLines(chartPath).value(0), "005");
}

// ---- 5-digit schemes ---------------------------------------------------------------------------

TEST_F(TablesTest, FiveSchemeFinderFindsTheFirstLineOfAZipCodeUpperCased)
{
    startWith("secondtables");
    // Short codes are padded with zeros on the left, so 501 finds 00501, while 7700 becomes 07700
    // and finds nothing. A leading minus sign is ignored. Six digits are not cut down to five, and
    // no match gives an empty string.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"501", "00501 HOLTSVILLE NY 00501"},
        {"00501", "00501 HOLTSVILLE NY 00501"},
        {"544", "00544 HOLTSVILLE NY 00501"},  // stored in lower case
        {"-77001", "77001 HOUSTON TX 77001"},
        {"77002", "77002 HOUSTON TX 77001"},  // the first of two lines
        {"96910", "96910 BARRIGADA GU 96910"},
        {"77003", ""},
        {"", ""},
        {"770011", ""},
        {"7700", ""},  // "07700"
    };
    for (const auto& [zip, line] : cases)
        EXPECT_EQ(presort::fiveSchemeFinder(context.references, QString::fromLatin1(zip)), QString::fromLatin1(line)) << zip;
}

TEST_F(TablesTest, FiveSchemeFinderFollowsChangesOfTheList)
{
    startWith("secondtables");
    // The first lookup misses on purpose. If the finder remembered its misses, or an index built
    // before the list grew, the lookup after the append would still come back empty.
    EXPECT_EQ(presort::fiveSchemeFinder(context.references, "12345"), "");
    context.references.fiveSchemeList.append("12345 NEW SCHEME 12345");
    EXPECT_EQ(presort::fiveSchemeFinder(context.references, "12345"), "12345 NEW SCHEME 12345");
    // Replacing a line in place leaves the length of the list unchanged, so noticing changes by
    // size alone would return the old text here.
    context.references.fiveSchemeList[0] = "00501 CHANGED 00501";
    EXPECT_EQ(presort::fiveSchemeFinder(context.references, "501"), "00501 CHANGED 00501");
    // After the whole list is replaced, lines known from the old one must be gone as well, which
    // is why 77001 is looked up again.
    context.references.fiveSchemeList = QStringList{"00501 ONLY LINE 00501"};
    EXPECT_EQ(presort::fiveSchemeFinder(context.references, "77001"), "");
    EXPECT_EQ(presort::fiveSchemeFinder(context.references, "501"), "00501 ONLY LINE 00501");
}

// ---- Footnotes -------------------------------------------------------------------------------

namespace {
// The NDC chart's value for prefixes 6 to 9, read together.
std::vector<int> ndcOfSixToNine(const jobdata::ReferenceTables& references)
{
    return {references.ndcChart[6], references.ndcChart[7], references.ndcChart[8], references.ndcChart[9]};
}
} // namespace

TEST_F(TablesTest, FootnotePuertoRicoPatchesTheNdcChartOnlyForOriginsSixToNineOutsideNdcEntry)
{
    // The entry kind is held as text: 0 for origin, 1 for SCF and 2 for NDC entry. entryAfter is
    // what the setting must hold once the footnote has run.
    struct Case {
        const char* postOfficeZip;
        const char* entry;
        bool patched;
        const char* entryAfter;
    };
    const std::vector<Case> cases = {
        {"01001", "0", false, "0"},  // origin 010
        {"00501", "1", false, "1"},  // origin 005
        {"00701", "2", false, "2"},  // NDC entry
        {"00701", "0", true, "0"},   // origin entry: patched, entry kind kept
        {"00701", "1", true, "2"},   // SCF entry sorts as NDC entry
        {"00601", "1", true, "2"},
        {"00901", "0", true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 entry %2").arg(c.postOfficeZip, c.entry).toStdString());
        // Loading the set again undoes the patch of the previous case. Without it the San Juan
        // line would already be in the list, and the size check below would fail.
        startWith("secondtables");
        jobdata::mailer::postOfficeZip.set(context.settings, QLatin1String(c.postOfficeZip));
        jobdata::mailer::entryKind.set(context.settings, QLatin1String(c.entry));
        const Chart before = context.references.ndcChart;
        const QStringList listBefore = context.references.ndcList;

        presort::ndcasffootnotes(context, QStringLiteral("PR"));

        EXPECT_EQ(jobdata::mailer::entryKind.text(context.settings), QLatin1String(c.entryAfter));
        if (!c.patched) {
            EXPECT_EQ(context.references.ndcChart, before);
            EXPECT_EQ(context.references.ndcList, listBefore);
            continue;
        }
        // The second set has no such line, so the footnote appends one. This is an ASSERT because
        // the index worked out below relies on the new size.
        ASSERT_EQ(context.references.ndcList.size(), listBefore.size() + 1);
        EXPECT_EQ(context.references.ndcList.last(), "SCF SAN JUAN PR 006");
        const int k = int(context.references.ndcList.size()) - 1;
        EXPECT_EQ(ndcOfSixToNine(context.references), (std::vector<int>{k, k, k, k}));
        // Puts the four old values back into a copy of the patched chart. If that copy equals the
        // original, the other 996 prefixes were not touched.
        Chart rest = context.references.ndcChart;
        for (int n = 6; n <= 9; ++n)
            rest[std::size_t(n)] = before[std::size_t(n)];
        EXPECT_EQ(rest, before);
    }
}

TEST_F(TablesTest, FootnotePuertoRicoPointsAtTheFirstSanJuanLineOfTheList)
{
    startWith("secondtables");
    // With the San Juan line already in the list, the footnote uses its index, 2, and has no need
    // for an appended line.
    context.references.ndcList[2] = "SCF SAN JUAN PR 006";
    jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("00801"));
    presort::ndcasffootnotes(context, QStringLiteral("PR"));
    EXPECT_EQ(ndcOfSixToNine(context.references), (std::vector<int>{2, 2, 2, 2}));
}

TEST_F(TablesTest, FootnoteBuffaloTakesTheLastBuffaloLineOutOfTheAsfChart)
{
    startWith("secondtables");
    // The fixture names Buffalo on line 1 (prefix 140) and on line 4 (prefix 142).
    ASSERT_EQ(context.references.asfChart[140], 1);
    ASSERT_EQ(context.references.asfChart[142], 4);
    Chart expected = context.references.asfChart;
    expected[142] = 0;
    const Chart ndcBefore = context.references.ndcChart;

    presort::ndcasffootnotes(context, QStringLiteral("BUFFALO"));
    EXPECT_EQ(context.references.asfChart, expected);
    EXPECT_EQ(context.references.ndcChart, ndcBefore);

    // Without a Buffalo line nothing changes.
    startWith("secondtables");
    context.references.asfList[1] = "ASF ALBANY NY 120";
    // Both Buffalo lines must be renamed: with one left, it would be the last match and its prefix
    // would be cleared.
    context.references.asfList[4] = "ASF ALBANY NY 12288";
    const Chart untouched = context.references.asfChart;
    presort::ndcasffootnotes(context, QStringLiteral("BUFFALO"));
    EXPECT_EQ(context.references.asfChart, untouched);
}

TEST_F(TablesTest, FootnoteOffshoreTakesTwelvePrefixesOutOfTheAsfAndNdcCharts)
{
    startWith("secondtables");
    Chart asfExpected = context.references.asfChart;
    Chart ndcExpected = context.references.ndcChart;
    // Makes sure that there is something to take out. Were these entries zero from the start, the
    // comparison would pass even if the footnote did nothing.
    ASSERT_NE(asfExpected[995], 0);
    ASSERT_NE(ndcExpected[7], 0);
    for (const int n : {6, 7, 8, 9, 967, 968, 969, 995, 996, 997, 998, 999}) {
        asfExpected[std::size_t(n)] = 0;
        ndcExpected[std::size_t(n)] = 0;
    }
    presort::ndcasffootnotes(context, QStringLiteral("OFFSHORE"));
    EXPECT_EQ(context.references.asfChart, asfExpected);
    EXPECT_EQ(context.references.ndcChart, ndcExpected);
    // A prefix outside the twelve keeps its line, here 4 for Houston.
    EXPECT_EQ(context.references.ndcChart[770], 4);
}

TEST_F(TablesTest, AnUnknownFootnoteChangesNothing)
{
    startWith("secondtables");
    // Origin 007 with SCF entry is the combination in which PR changes both the chart and the
    // entry kind, so a name wrongly taken for PR would show.
    jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("00701"));
    jobdata::mailer::entryKind.set(context.settings, QStringLiteral("1"));
    const Chart asf = context.references.asfChart;
    const Chart ndc = context.references.ndcChart;
    const QStringList list = context.references.ndcList;
    // Names must match exactly: lower case, mixed case and a trailing space all count as unknown.
    for (const char* name : {"", "pr", "Buffalo", "OFFSHORE "})
        presort::ndcasffootnotes(context, QLatin1String(name));
    EXPECT_EQ(context.references.asfChart, asf);
    EXPECT_EQ(context.references.ndcChart, ndc);
    EXPECT_EQ(context.references.ndcList, list);
    EXPECT_EQ(jobdata::mailer::entryKind.text(context.settings), "1");
}

TEST_F(TablesTest, TheFootnoteGuardUndoesEveryFootnoteEvenWhenTheSortFails)
{
    startWith("secondtables");
    jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("00701"));
    jobdata::mailer::entryKind.set(context.settings, QStringLiteral("1"));
    const Chart asf = context.references.asfChart;
    const Chart ndc = context.references.ndcChart;
    const QStringList list = context.references.ndcList;

    try {
        // The guard has to be created before the first footnote, since it can only restore the
        // state it finds. Its destructor runs while the exception unwinds, before the handler is
        // entered, so the checks after the try block see the restored state.
        presort::FootnoteGuard guard(context);
        presort::ndcasffootnotes(context, QStringLiteral("PR"));
        presort::ndcasffootnotes(context, QStringLiteral("BUFFALO"));
        presort::ndcasffootnotes(context, QStringLiteral("OFFSHORE"));
        // Confirms that the footnotes really took effect inside the block. Otherwise the final
        // comparisons would prove nothing about undoing them.
        EXPECT_EQ(jobdata::mailer::entryKind.text(context.settings), "2");
        EXPECT_NE(context.references.ndcChart, ndc);
        throw platform::ConversionError(QStringLiteral("a level failed"));
    } catch (const platform::ConversionError&) {
    }
    EXPECT_EQ(context.references.asfChart, asf);
    EXPECT_EQ(context.references.ndcChart, ndc);
    EXPECT_EQ(context.references.ndcList, list);
    EXPECT_EQ(jobdata::mailer::entryKind.text(context.settings), "1");
}
