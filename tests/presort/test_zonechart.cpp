/*
 * Checks how a mailer's zone chart is installed, loaded, rebuilt from the national zone file and
 * judged out of date. The helpers build the national file and the expected chart from the same
 * zone function, so a test compares what the program cut out with what went in. The fixture gives
 * each test its own folders, with a national file for three origins and a default chart for origin
 * 770. Control follows the order of a program start: install the default if needed, load the chart
 * into memory, then compare its origin and stamp with the post office ZIP and the national file. A
 * rebuild changes both the chart in memory and the user's file, so the tests look at both.
 */
#include "jobdata/context.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "presort/zonechart.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QString warningText = QStringLiteral(
    "Sorry, your zone chart could not be installed. Please make sure your mailing zip code on the "
    "mailer information screen is correct.");

// One origin's row of a national zone file: the 3-digit origin, then for each destination 1 to
// 999 its zone digit and a flag character.
QByteArray zoneRow(const char* origin, const std::function<int(int)>& zoneOf)
{
    // A row has 3 + 999 * 2 = 2001 characters. The zone of destination d is at index 3 + 2 * (d -
    // 1), so destination 1 is at 3 and destination 999 at 1999, with its flag at 2000. The zone
    // function must return 0 to 9, since each zone has room for one digit.
    QByteArray row(origin);
    for (int d = 1; d <= 999; ++d)
        row.append(char('0' + zoneOf(d))).append('N');
    return row;
}

// Gives zones 1 to 9 in turn, for example 2 for destination 1, 1 for destination 9 and 1 for
// destination 999. Neighbours differ, so a chart read one place off does not compare equal, as it
// would with the same zone everywhere.
int patternZone(int d)
{
    return d % 9 + 1;
}

QByteArray joinLines(const QList<QByteArray>& lines, const char* end = "\n")
{
    // The line end also follows the last line, so a file of one row still ends in a line break.
    QByteArray out;
    for (const QByteArray& line : lines)
        out.append(line).append(end);
    return out;
}

// The chart of an origin whose zones follow zoneOf.
QStringList chartFor(const char* origin, const std::function<int(int)>& zoneOf, const char* stamp)
{
    // A chart has 1001 lines: the origin at index 0, the zone of destination d at index d and the
    // edition stamp at index 1000. The origin stays text, so "005" keeps its zeros.
    QStringList chart{QLatin1String(origin)};
    for (int d = 1; d <= 999; ++d)
        chart.append(QString::number(zoneOf(d)));
    chart.append(QLatin1String(stamp));
    return chart;
}

QByteArray fileBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out.append(line.toUtf8()).append('\n');
    return out;
}

class ZoneChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Folders& f = platform::folders();
        f.tableFolder = home.path() + QStringLiteral("/share/zelmoro/secondtables/");
        f.userTablesFolder = home.path() + QStringLiteral("/support/tables/");
        QDir().mkpath(f.tableFolder);
        QDir().mkpath(f.userTablesFolder);
        // The post office ZIP is set after the mailer list gets its 18 empty lines, because
        // setting the lines replaces the whole list.
        context.settings.mailerList.setLines(QStringList(18));
        jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("77001"));
        context.references.zoneChart.clear();
        // The national file: origins 005 (every zone 3), 770 (zones by pattern) and 967 (zone 1).
        writeZoneFile({"20190101 NATIONAL ZONES", zoneRow("005", [](int) { return 3; }),
                       zoneRow("770", patternZone), zoneRow("967", [](int) { return 1; })});
        // The default chart agrees with the national file in origin, zones and stamp, so a start
        // with the post office ZIP 77001 finds nothing to rebuild.
        writeFile(defaultChart(), fileBytes(chartFor("770", patternZone, "20190101")));
    }

    void TearDown() override
    {
        context.settings.mailerList.setLines({});
        context.references.zoneChart.clear();
    }

    void writeZoneFile(const QList<QByteArray>& lines, const char* end = "\n")
    {
        writeFile(platform::folders().tableFolder + QStringLiteral("zonefile.dat"), joinLines(lines, end));
    }

    QString defaultChart() const { return platform::folders().tableFolder + QStringLiteral("zonechrt.dat"); }
    QString userChart() const { return platform::folders().userTablesFolder + QStringLiteral("zonechrt.dat"); }

    testsupport::TempHome home;
    jobdata::Context context;
};

} // namespace

// ---- Installing the default chart ---------------------------------------------------------

TEST_F(ZoneChartTest, TheDefaultChartReplacesAUserCopyThatIsMissingEmptyOrOfAnotherOrigin)
{
    struct Case {
        const char* what;
        // No value stands for a missing file, and an empty array for a file that is there but has
        // no content.
        std::optional<QByteArray> userCopy;
        bool copied;
    };
    const QByteArray sameOriginOtherStamp = fileBytes(chartFor("770", [](int) { return 4; }, "20170101"));
    // Only the origin on the first line decides. A user copy for 770 stays even with other zones,
    // another stamp or missing lines, because replacing it is left to the rebuild that follows at
    // a start.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, true},
        {"empty", QByteArray(), true},
        {"another origin", fileBytes(chartFor("005", patternZone, "20190101")), true},
        {"a first line that is empty", QByteArray("\n1\n2\n"), true},
        {"the same origin, another edition", sameOriginOtherStamp, false},
        {"the same origin, cut short", QByteArray("770\n1\n2\n"), false},
    };
    const QByteArray defaultBytes = readFile(defaultChart());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(userChart());
        if (c.userCopy)
            writeFile(userChart(), *c.userCopy);
        EXPECT_EQ(presort::installzonefile(QStringLiteral("zonechrt.dat")), c.copied);
        // When nothing is copied, the user's file must still hold the very bytes it had before.
        EXPECT_EQ(readFile(userChart()), c.copied ? defaultBytes : *c.userCopy);
    }
}

// The user's zone chart is one of the program's own files: a link planted in its place, leading to a
// chart of another origin, is replaced by the default chart and the file it leads to is left alone.
TEST_F(ZoneChartTest, ALinkInThePlaceOfTheUserChartIsReplacedNeverWrittenThrough)
{
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere.dat");
    const QByteArray other = fileBytes(chartFor("005", patternZone, "20190101"));
    writeFile(elsewhere, other);
    // QFile::link does not replace an existing file, so the place has to be free first.
    QFile::remove(userChart());
    ASSERT_TRUE(QFile::link(elsewhere, userChart()));
    EXPECT_TRUE(presort::installzonefile(QStringLiteral("zonechrt.dat")));
    EXPECT_FALSE(QFileInfo(userChart()).isSymLink());
    EXPECT_EQ(readFile(userChart()), readFile(defaultChart()));
    // A copy that opened the user's path for writing would follow the link and change this file
    // instead.
    EXPECT_EQ(readFile(elsewhere), other);
}

TEST_F(ZoneChartTest, WithoutADefaultChartNothingIsInstalled)
{
    QFile::remove(defaultChart());
    EXPECT_FALSE(presort::installzonefile(QStringLiteral("zonechrt.dat")));
    EXPECT_FALSE(QFile::exists(userChart()));
}

TEST_F(ZoneChartTest, ALoadedChartAlwaysHas1001Lines)
{
    writeFile(userChart(), "770\n1\n2\n");
    presort::loadZoneChart(context.references);
    // Missing lines are filled up with empty ones, so code may read index 1000 for the stamp
    // without checking the size. The empty stamp also marks a short chart as out of date.
    ASSERT_EQ(context.references.zoneChart.size(), 1001);
    EXPECT_EQ(context.references.zoneChart.value(0), "770");
    EXPECT_EQ(context.references.zoneChart.value(2), "2");
    EXPECT_EQ(context.references.zoneChart.value(1000), "");

    QFile::remove(userChart());
    presort::loadZoneChart(context.references);
    // A missing file is no error when loading: the chart gets its full size with empty lines only.
    EXPECT_EQ(context.references.zoneChart, QStringList(1001));
}

// ---- Rebuilding ----------------------------------------------------------------------------

TEST_F(ZoneChartTest, RebuildCutsThePostOfficeOriginOutOfTheZoneFileAndSavesIt)
{
    // ZIP 77001 selects origin 770 by its first three digits, and the stamp comes from the first
    // line of the national file, cut down from "20190101 NATIONAL ZONES".
    EXPECT_TRUE(presort::InstallLocalZoneChart(context.references, context.settings));
    const QStringList expected = chartFor("770", patternZone, "20190101");
    EXPECT_EQ(context.references.zoneChart, expected);
    EXPECT_EQ(readFile(userChart()), fileBytes(expected));
    EXPECT_TRUE(home.prompts().records().empty());
}

TEST_F(ZoneChartTest, OriginsAreComparedAsIntegers)
{
    // The first three digits, 005, are the number 5 and match the row that starts with 005. The
    // chart still names its origin as "005".
    jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("00501"));
    EXPECT_TRUE(presort::InstallLocalZoneChart(context.references, context.settings));
    EXPECT_EQ(context.references.zoneChart, chartFor("005", [](int) { return 3; }, "20190101"));
}

TEST_F(ZoneChartTest, ALaterRowOfTheSameOriginWins)
{
    // The zones 5, by pattern and 6 differ from each other, so the result shows which row was
    // used: the last one for 770, not the first.
    writeZoneFile({"20190101", zoneRow("770", [](int) { return 5; }), zoneRow("005", patternZone),
                   zoneRow("770", [](int) { return 6; })});
    EXPECT_TRUE(presort::InstallLocalZoneChart(context.references, context.settings));
    EXPECT_EQ(context.references.zoneChart, chartFor("770", [](int) { return 6; }, "20190101"));
}

TEST_F(ZoneChartTest, ARowWithoutItsLastFlagAndCrLfLineEndsAreRead)
{
    QByteArray row = zoneRow("770", patternZone);
    // The last zone is at index 1999, so 2000 characters are just enough. The carriage return must
    // not be taken for part of the row.
    row.chop(1);  // 2000 characters: the last zone is there, its flag is not
    writeZoneFile({"20190101", row}, "\r\n");
    EXPECT_TRUE(presort::InstallLocalZoneChart(context.references, context.settings));
    EXPECT_EQ(context.references.zoneChart, chartFor("770", patternZone, "20190101"));
}

// When the origin has no usable row the user is warned and neither the chart in memory nor its
// file changes: the old zones never stand under the new origin's name.
TEST_F(ZoneChartTest, AFailedRebuildLeavesTheChartAndItsFileUnchanged)
{
    struct Case {
        const char* what;
        const char* postOfficeZip;
        QList<QByteArray> zoneFile;
    };
    QByteArray shortRow = zoneRow("770", patternZone);
    // With 1999 characters the zone of destination 999 is gone too. This is one character below
    // the shortest row that is still accepted.
    shortRow.chop(2);
    // An empty list leaves the national file as it is. The first case therefore uses the file from
    // the setup, while the two cases with an unusable ZIP use the one written by the second case.
    // Keep this in mind when reordering or adding cases.
    const std::vector<Case> cases = {
        {"an origin the file does not list", "99901", {}},
        {"the origin's only row cut short", "77001", {"20200101", zoneRow("005", patternZone), shortRow}},
        {"a post office ZIP that is no number", "ABCDE", {}},
        {"no post office ZIP", "", {}},
        {"a file of its stamp line only", "77001", {"20200101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Origin, zones and stamp all differ from what a rebuild for 770 would give, so even a
        // partly changed chart would be noticed.
        const QStringList before = chartFor("967", [](int) { return 1; }, "20180101");
        writeFile(userChart(), fileBytes(before));
        presort::loadZoneChart(context.references);
        if (!c.zoneFile.isEmpty())
            writeZoneFile(c.zoneFile);
        jobdata::mailer::postOfficeZip.set(context.settings, QLatin1String(c.postOfficeZip));
        // Clearing the prompts lets each case expect exactly one warning, whatever the cases
        // before it showed.
        home.prompts().clear();

        EXPECT_FALSE(presort::InstallLocalZoneChart(context.references, context.settings));
        ASSERT_EQ(home.prompts().records().size(), 1u);
        EXPECT_EQ(home.prompts().records()[0].kind, platform::PromptKind::Warning);
        EXPECT_EQ(home.prompts().records()[0].text, warningText);
        EXPECT_EQ(context.references.zoneChart, before);
        EXPECT_EQ(readFile(userChart()), fileBytes(before));
    }
}

TEST_F(ZoneChartTest, AMissingZoneFileIsAFileErrorNamingIt)
{
    QFile::remove(platform::folders().tableFolder + QStringLiteral("zonefile.dat"));
    presort::loadZoneChart(context.references);
    const QStringList before = context.references.zoneChart;
    // Both ways of reading the national file must throw the same kind of error. A call that
    // returns normally reaches ADD_FAILURE, so a missing exception does not pass unnoticed.
    for (const auto& call : std::vector<std::function<void()>>{
             [this] { presort::InstallLocalZoneChart(context.references, context.settings); },
             [] { presort::zoneFileStamp(); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const platform::FileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("zonefile.dat")) << e.what();
        }
    }
    EXPECT_EQ(context.references.zoneChart, before);
}

// ---- The out-of-date test of a start --------------------------------------------------------

// Each start: install the default, load the chart, then check it against the zone file.
TEST_F(ZoneChartTest, ANewZoneFileEditionCausesOneRebuildAndNoMore)
{
    // The order matters: the load must see the file the install may just have replaced, and the
    // check works on the chart in memory.
    const auto start = [this] {
        presort::installzonefile(QStringLiteral("zonechrt.dat"));
        presort::loadZoneChart(context.references);
        return presort::bringZoneChartUpToDate(context.references, context.settings);
    };
    // The default chart matches the edition and the default post office: nothing to do.
    EXPECT_FALSE(start());
    EXPECT_EQ(context.references.zoneChart, chartFor("770", patternZone, "20190101"));

    // A new edition of the national file with other zones for 770.
    writeZoneFile({"20200101 NEW EDITION", zoneRow("770", [](int) { return 7; })});
    // The install keeps the user's copy because its origin is still 770, so the load brings in the
    // stamp 20190101. It differs from 20200101, and the chart is rebuilt.
    EXPECT_TRUE(start());
    EXPECT_EQ(context.references.zoneChart, chartFor("770", [](int) { return 7; }, "20200101"));
    // The rebuild saved the new stamp with the chart, so the next start finds both equal. If the
    // install compared stamps as well, it would bring back the older default chart and each start
    // would rebuild again.
    EXPECT_FALSE(start());
    EXPECT_EQ(readFile(userChart()), fileBytes(chartFor("770", [](int) { return 7; }, "20200101")));
    EXPECT_TRUE(home.prompts().records().empty());
}

TEST_F(ZoneChartTest, TheOutOfDateTestComparesStampAndOriginWhenThePostOfficeIsSet)
{
    context.references.zoneChart = chartFor("770", patternZone, "20190101");
    struct Case {
        const char* postOfficeZip;
        const char* stamp;
        bool outOfDate;
    };
    // ZIP 77099 has the same origin as 77001 and needs no new chart, while 00501 belongs to origin
    // 005 and does, although the stamp is right. Without a ZIP there is no origin to build for, so
    // even another stamp does not count.
    const std::vector<Case> cases = {
        {"77001", "20190101", false}, {"77099", "20190101", false}, {"77001", "20200101", true},
        {"00501", "20190101", true},  {"", "20200101", false},      {"", "20190101", false},
    };
    for (const Case& c : cases) {
        jobdata::mailer::postOfficeZip.set(context.settings, QLatin1String(c.postOfficeZip));
        EXPECT_EQ(presort::zoneChartOutOfDate(context.references, context.settings, QLatin1String(c.stamp)), c.outOfDate)
            << c.postOfficeZip << " " << c.stamp;
    }
}

TEST_F(ZoneChartTest, AnEmptyPostOfficeZipNeverRebuilds)
{
    // This chart differs from the national file in its stamp and from the default chart in its
    // origin, so only the empty ZIP holds the rebuild back. Trying it anyway would warn the user
    // at a start.
    writeFile(userChart(), fileBytes(chartFor("967", [](int) { return 1; }, "20000101")));
    presort::loadZoneChart(context.references);
    jobdata::mailer::postOfficeZip.set(context.settings, QString());
    EXPECT_FALSE(presort::bringZoneChartUpToDate(context.references, context.settings));
    EXPECT_EQ(context.references.zoneChart.value(0), "967");
    EXPECT_TRUE(home.prompts().records().empty());
}

TEST_F(ZoneChartTest, AChartCutShortIsRebuiltWhole)
{
    // The origin line is intact, which is why the install accepts the file and the repair depends
    // on the stamp check after loading.
    writeFile(userChart(), "770\n1\n2\n");
    presort::installzonefile(QStringLiteral("zonechrt.dat"));  // same origin: left alone
    presort::loadZoneChart(context.references);
    EXPECT_TRUE(presort::bringZoneChartUpToDate(context.references, context.settings));  // its line 1000 holds no stamp
    EXPECT_EQ(context.references.zoneChart, chartFor("770", patternZone, "20190101"));
}

TEST_F(ZoneChartTest, TheStampIsTheFirstEightCharactersOfTheFirstLine)
{
    // A first line shorter than eight characters is taken whole, without padding.
    writeZoneFile({"2019", zoneRow("770", patternZone)});
    EXPECT_EQ(presort::zoneFileStamp(), "2019");
    // The three bytes are a UTF-8 byte order mark, which must not count towards the eight
    // characters. The literal is split because a hex escape takes in all hex digits that follow,
    // so \xBF would otherwise run on into the date.
    writeZoneFile({"\xEF\xBB\xBF" "20190101ABC", zoneRow("770", patternZone)});
    EXPECT_EQ(presort::zoneFileStamp(), "20190101");
    EXPECT_TRUE(presort::InstallLocalZoneChart(context.references, context.settings));
    // The chart must store the stamp in the same form as zoneFileStamp returns it, without the
    // mark and the "ABC", or the comparison at the next start would fail.
    EXPECT_EQ(context.references.zoneChart.value(1000), "20190101");
}
