// The builder on a small folder laid out like the USPS data folder: the readers, and what the
// builder makes up or mends where the USPS lists fall short.
#include "tablebuilder/builder.h"
#include "tablebuilder/labels.h"
#include "tablebuilder/validator.h"
#include "tablesupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using tabletest::labelOf;
using tabletest::lines;

namespace {

// Writes a miniature USPS folder of tab-separated lists and fixed-width zone charts, runs the
// builder on it, and compares the resulting tables and notes with values worked out by hand. The
// sources hold deliberate gaps and oddities, and each of the later tests looks at how some of them
// are resolved. The SmallUspsFolder fixture writes fresh, valid sources before each test; a test
// may then replace or remove one, must call build(), and only afterwards reads the sets through
// set() and notes(). The last test needs no folder and checks the parsing of label endings
// directly.
void write(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Prefixes of the small folder.
const int kPrefixes[] = {5, 90, 91, 140, 303, 770, 773, 774, 875, 876};

// A zone chart in the fixed-width layout with CR LF line ends: zone 5 for every pair of the
// prefixes above except the given ones (origin, destination -> zone character); "0" elsewhere.
QString zoneChart(const char* stamp, const std::vector<int>& origins, const std::map<std::pair<int, int>, char>& special)
{
    // The blanks after the stamp belong to the layout; the builder has to drop them, as the tests
    // expect a bare "04012024" in its output.
    QString text = QString::fromLatin1(stamp) + QStringLiteral("    \r\n");
    for (const int origin : origins) {
        // The leading zeros keep the columns fixed: origin 5 must start its row as "005".
        QString row = tablebuilder::pad3(origin);
        // Destinations start at 001, so the zone to d is at offset 3 + 2 * (d - 1), and a row has
        // 2001 characters before its line end.
        for (int d = 1; d <= 999; ++d) {
            // "0" means no zone, and it stays for destinations outside the small folder.
            char zone = '0';
            for (const int p : kPrefixes)
                if (p == d)
                    zone = '5';
            // Looked up after the default, so a special pair wins over the "5". The key is origin
            // first: {770, 91} and {91, 770} are different entries.
            const auto it = special.find({origin, d});
            if (it != special.end())
                zone = it->second;
            row += QLatin1Char(zone);
            // The second character of each pair is left blank.
            row += QLatin1Char(' ');
        }
        // The tables the builder writes must have LF only, so these CR LF ends also test the
        // conversion.
        text += row + QStringLiteral("\r\n");
    }
    return text;
}

// The small USPS folder. The 2022 edition differs from 2024 in the SCF of 770 and 774.
void writeSmallUspsFolder(const QString& folder)
{
    const QDir d(folder);
    for (const char* edition : {"2024-08-01", "2022-01"}) {
        // Compared as a QByteArray, since == on two char pointers would compare addresses and not
        // text.
        const bool older = QByteArray(edition) == "2022-01";
        const QString houstonScf = older ? QStringLiteral("SCF NORTH HOUSTON TX 773") : QStringLiteral("SCF SOUTH HOUSTON TX 774");
        // Planted here are runs of blanks in the APO labels, prefixes 090 and 091 without an SCF,
        // and 772 flagged X as unassigned. The %1 stands in the rows of both 770 and 774, and one
        // arg() call fills them both.
        write(d.filePath(QStringLiteral("L002_%1.tsv").arg(QLatin1String(edition))),
              QStringLiteral("#prefix\tflag\tcolA\tU\tcolB\tS\tcolC\tD\n"
                             "005\t\tMID-ISLAND NY 005\t\tMID-ISLAND NY 005\t\tSCF MID-ISLAND NY 117\t\n"
                             "090\t\tAPO   AE 090\t\tAPO  AE 090\t\t\t\n"
                             "091\t\tAPO   AE 091\t\tAPO  AE 091\t\t\t\n"
                             "140\t\tBUFFALO NY 140\t\tBUFFALO NY 140\t\tSCF BUFFALO NY 140\t\n"
                             "303\t\tATLANTA GA 303\t\tATLANTA GA 303\t\tSCF ATLANTA GA 303\t\n"
                             "770\t\tSOUTH HOUSTON TX 770\t\tSOUTH HOUSTON TX 774\tS\t%1\t\n"
                             "772\tX\tUNASSIGNED TX 772\t\tUNASSIGNED TX 772\t\t\t\n"
                             "773\t\tNORTH HOUSTON TX 773\t\tNORTH HOUSTON TX 773\t\tSCF NORTH HOUSTON TX 773\t\n"
                             "774\t\tSOUTH HOUSTON TX 774\t\tSOUTH HOUSTON TX 774\tS\t%1\t\n"
                             "875\t\tALBUQUERQUE NM 875\t\tALBUQUERQUE NM 875\t\tSCF ALBUQUERQUE NM 870\t\n"
                             "876\t\tALBUQUERQUE NM 876\t\tALBUQUERQUE NM 876\t\tSCF ALBUQUERQUE NM 870\t\n")
                  .arg(houstonScf));
        write(d.filePath(QStringLiteral("L003_from_L002_%1.tsv").arg(QLatin1String(edition))),
              QStringLiteral("#prefix\tscheme\n770\tSOUTH HOUSTON TX 774\n774\tSOUTH HOUSTON TX 774\n"));
        // Names the same SCFs as the L002 file above and must stay in step with it. Codes 117 and
        // 870 are not prefixes of this folder, which leads to the "!" form in the SCF list.
        write(d.filePath(QStringLiteral("L005_from_L002_%1.tsv").arg(QLatin1String(edition))),
              QStringLiteral("#prefix\tSCF\tD\n005\tSCF MID-ISLAND NY 117\t\n090\t\t\n091\t\t\n140\tSCF BUFFALO NY 140\t\n"
                             "303\tSCF ATLANTA GA 303\t\n770\t%1\t\n773\tSCF NORTH HOUSTON TX 773\t\n774\t%1\t\n"
                             "875\tSCF ALBUQUERQUE NM 870\t\n876\tSCF ALBUQUERQUE NM 870\t\n")
                  .arg(houstonScf));
        // The ZIP codes are out of order, one label has a double blank, and 99501 has a prefix
        // that is not in use. The built scheme file must be sorted, collapsed and without that
        // last line.
        write(d.filePath(QStringLiteral("L606_%1.tsv").arg(QLatin1String(edition))),
              QStringLiteral("#zip5\tlabel\tid\n77002\tHOUSTON  TX 77001\t77001\n77001\tHOUSTON TX 77001\t77001\n"
                             "99501\tANCHORAGE AK 99501\t99501\n"));
    }
    // Prefix 876 is in use but has no row, while 771 has a row but is not in use. The builder has
    // to mend both and say so in the notes.
    write(d.filePath(QStringLiteral("L004_2010-08-26.tsv")),
          QStringLiteral("#prefix\tADC\n005\tLONG ISLAND NY 117\n090\tMILITARY CENTER NY 090\n091\tMILITARY CENTER NY 090\n"
                         "140\tADC BUFFALO NY 140\n303\tADC NORTH METRO GA 30197\n770\tADC NORTH HOUSTON TX 773\n"
                         "771\tADC NORTH HOUSTON TX 773\n773\tADC NORTH HOUSTON TX 773\n774\tADC NORTH HOUSTON TX 773\n"
                         "875\tADC ALBUQUERQUE NM 870\n"));
    // Prefix 090 has two rows, told apart by their footnotes, and the NDC row is the one the tests
    // expect. The row of 303 carries an RPDC label, so the older name "Atlanta NDC" finds no NDC
    // label here.
    write(d.filePath(QStringLiteral("L601_2025-05-01.tsv")),
          QStringLiteral("#prefix\tNDC\tfootnote\n005\tNDC MID-ISLAND NY 00599\t\n090\tSCF SAN JUAN PR 006\tFT1\n"
                         "090\tNDC MID-ISLAND NY 00599\tFT2\n091\tNDC MID-ISLAND NY 00599\t\n140\tNDC MID-ISLAND NY 00599\t\n"
                         "303\tRPDC ATLANTA GA 303\t\n770\tNDC HOUSTON TX 77099\t\n773\tNDC HOUSTON TX 77099\t\n"
                         "774\tNDC HOUSTON TX 77099\t\n875\tNDC ALBUQUERQUE NM 87599\t\n876\tNDC ALBUQUERQUE NM 87599\t\n"));
    // This list has names without codes, so the labels of the older set have to be found in the
    // newer L601 list or made up.
    write(d.filePath(QStringLiteral("L601_ranges_wikipedia_pre2023_names_only.tsv")),
          QStringLiteral("#prefix\tname\n005\tNew York NDC\n090\tNew York NDC\n091\tNew York NDC\n140\tNew York NDC\n"
                         "303\tAtlanta NDC\n770\tHouston NDC\n773\tHouston NDC\n774\tHouston NDC\n875\tAlbuquerque NDC\n"
                         "876\tAlbuquerque NDC\n"));
    const std::vector<int> all(std::begin(kPrefixes), std::end(kPrefixes));
    // 2024: "A" from 770 to 090 (2018 gives 7 there) and to 091 (2018 gives no zone: 8).
    write(d.filePath(QStringLiteral("zonefile_Format2_2024-04-01.txt")),
          zoneChart("04012024", all, {{{770, 90}, 'A'}, {{770, 91}, 'A'}, {{770, 303}, '6'}, {{91, 770}, '4'}}));
    // 2018: no row for origin 091, and no zone from 770 to 303 (2024 gives 6).
    std::vector<int> without091;
    // Leaves origin 091 out of the 2018 chart, while destination 091 remains a column in the other
    // rows.
    for (const int p : all)
        if (p != 91)
            without091.push_back(p);
    write(d.filePath(QStringLiteral("zonefile_Format2style_2018-06-15.txt")),
          zoneChart("06152018", without091, {{{770, 90}, '7'}, {{770, 91}, '0'}, {{770, 303}, '0'}}));
}

// GoogleTest creates a new fixture object for each test, so sources, output folder and captured
// text are not shared, and a test may spoil its sources freely.
class SmallUspsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(usps.isValid() && share.isValid());
        writeSmallUspsFolder(usps.path());
    }

    // Returns the builder's exit code and leaves its messages in outText and errText. The streams
    // end with the call, so the texts can be read once it returns.
    int build()
    {
        QTextStream out(&outText);
        QTextStream err(&errText);
        return tablebuilder::runBuilder(usps.path(), share.path(), out, err);
    }

    // Forms the path only; the folder exists after a build that got as far as writing it.
    QString set(const char* name) const { return share.filePath(QString::fromLatin1(name)); }
    // Gives empty text if the set has no notes, so a search for a note then fails.
    QString notes(const char* name) const { return tabletest::readText(QDir(set(name)).filePath(QStringLiteral("notes.txt"))); }

    QTemporaryDir usps;
    QTemporaryDir share;
    QString outText;
    QString errText;
};

TEST_F(SmallUspsFolder, BuildsBothSetsThatPassTheCheck)
{
    ASSERT_EQ(build(), 0) << errText.toStdString();
    EXPECT_EQ(tablebuilder::validateSetFolder(set("firsttables")), QStringList());
    EXPECT_EQ(tablebuilder::validateSetFolder(set("secondtables")), QStringList());
    // The whole output is compared, which fixes the order too: the older set is written and
    // checked before the newer one is begun.
    EXPECT_EQ(outText,
              QStringLiteral("%1: written\n%1: checked, no problems\n%2: written\n%2: checked, no problems\n")
                  .arg(set("firsttables"), set("secondtables")));
}

TEST_F(SmallUspsFolder, ListLinesTakeTheFormsTheLevelsRead)
{
    ASSERT_EQ(build(), 0) << errText.toStdString();
    const QString s = set("secondtables");
    // 3-digit labels without their prefix; blanks collapsed; unassigned prefixes not in use.
    EXPECT_EQ(labelOf(s, "tdchrt.dat", "tdlist.dat", 90), QStringLiteral("APO AE"));
    // Chart value 0 stands for a prefix not in use, here 772 with its X flag.
    EXPECT_EQ(lines(s, QStringLiteral("tdchrt.dat")).at(772), QStringLiteral("0"));
    EXPECT_EQ(lines(s, QStringLiteral("tdlist.dat")).at(0), QStringLiteral("August 2024"));
    // SCF lines without the "SCF " word; an SCF coded by a prefix not in use gets the "!" form.
    EXPECT_EQ(labelOf(s, "scfchrt.dat", "scflist.dat", 770), QStringLiteral("SOUTH HOUSTON TX 774"));
    EXPECT_EQ(labelOf(s, "scfchrt.dat", "scflist.dat", 5), QStringLiteral("MID-ISLAND NY 117! 005"));
    // 870 is no prefix of this folder, so the lowest prefix the SCF does serve, 875, follows the
    // "!" as the code to read.
    EXPECT_EQ(labelOf(s, "scfchrt.dat", "scflist.dat", 876), QStringLiteral("ALBUQUERQUE NM 870! 875"));
    // Military prefixes without an SCF share one named after the lowest of them.
    EXPECT_EQ(labelOf(s, "scfchrt.dat", "scflist.dat", 90), QStringLiteral("APO AE 090"));
    EXPECT_EQ(labelOf(s, "scfchrt.dat", "scflist.dat", 91), QStringLiteral("APO AE 090"));
    // 5-digit ADC codes stay as they are; 876 takes its neighbour's ADC; the mixed ADC follows the origin.
    EXPECT_EQ(labelOf(s, "adcschrt.dat", "adclist.dat", 303), QStringLiteral("ADC NORTH METRO GA 30197"));
    EXPECT_EQ(labelOf(s, "adcschrt.dat", "adclist.dat", 876), QStringLiteral("ADC ALBUQUERQUE NM 870"));
    EXPECT_EQ(labelOf(s, "madschrt.dat", "madclist.dat", 770), QStringLiteral("ADC NORTH HOUSTON TX 773"));
    // The ADC list has a row for 771, but the prefix is not in use, so the chart must not point to
    // it.
    EXPECT_EQ(lines(s, QStringLiteral("adcschrt.dat")).at(771), QStringLiteral("0"));
    // The NDC row of footnote 1 is left to the presort.
    EXPECT_EQ(labelOf(s, "ndcchrt.dat", "ndclist.dat", 90), QStringLiteral("NDC MID-ISLAND NY 00599"));
    EXPECT_EQ(labelOf(s, "asfchrt.dat", "asflist.dat", 140), QStringLiteral("ASF BUFFALO NY 140"));
    EXPECT_EQ(lines(s, QStringLiteral("asflist.dat")), (QStringList{QStringLiteral("August 2024"), QStringLiteral("ASF BUFFALO NY 140")}));
    // Two of the three source lines remain, now sorted and with single blanks; 99501 is dropped
    // because 995 is not in use.
    EXPECT_EQ(lines(s, QStringLiteral("schemeL606.dat")),
              (QStringList{QStringLiteral("77001 HOUSTON TX 77001"), QStringLiteral("77002 HOUSTON TX 77001")}));
    EXPECT_EQ(lines(s, QStringLiteral("zonelist.dat")).mid(0, 2), (QStringList{QStringLiteral("April 2024"), QStringLiteral("ZONE 1")}));

    const QString text = notes("secondtables");
    // Each repair must leave its trace in the notes, with the exact prefix, label and count, so
    // that a reader can tell made-up data from USPS data.
    for (const char* line : {
             "- scflist.dat: the SCF list gives prefixes 090-091 no SCF; made up the SCF \"APO AE 090\"\n",
             "- scflist.dat: \"ALBUQUERQUE NM 870\" does not end in one of its own prefixes; written \"ALBUQUERQUE NM 870! 875\"\n",
             "- adcschrt.dat: prefix 771 of the ADC list is no longer in use and left out\n",
             "- adcschrt.dat: prefix 876 is in use but missing from the ADC list; it takes the ADC of prefix 875, \"ADC ALBUQUERQUE NM 870\"\n",
             "- schemeL606.dat: 1 ZIP code of a prefix not in use left out\n",
         })
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\nin:\n" << text.toStdString();
}

TEST_F(SmallUspsFolder, ZoneCodesTheProgramCannotReadAreReplaced)
{
    ASSERT_EQ(build(), 0) << errText.toStdString();
    const QStringList second = lines(set("secondtables"), QStringLiteral("zonechrt.dat"));
    EXPECT_EQ(second.at(90), QStringLiteral("7"));   // "A", the 2018 zone of the pair
    EXPECT_EQ(second.at(91), QStringLiteral("8"));   // "A", no 2018 zone
    // An ordinary digit in the 2024 chart is kept as it is, although 2018 has "0" for this pair.
    EXPECT_EQ(second.at(303), QStringLiteral("6"));
    EXPECT_EQ(second.at(1000), QStringLiteral("04012024"));
    const QStringList zoneFile = lines(set("secondtables"), QStringLiteral("zonefile.dat"));
    EXPECT_EQ(zoneFile.at(0), QStringLiteral("04012024"));
    // The stamp line and one row for each of the ten origins in kPrefixes.
    EXPECT_EQ(zoneFile.size(), 11);

    const QStringList first = lines(set("firsttables"), QStringLiteral("zonechrt.dat"));
    // Here 7 is the 2018 chart's own value, not a replacement as in the newer set.
    EXPECT_EQ(first.at(90), QStringLiteral("7"));
    EXPECT_EQ(first.at(303), QStringLiteral("6"));  // no 2018 zone: the 2024 one
    EXPECT_EQ(first.at(1000), QStringLiteral("06152018"));
    // Origin 091 is missing from 2018: its row comes from 2024.
    const QStringList firstFile = lines(set("firsttables"), QStringLiteral("zonefile.dat"));
    const QStringList row091 = firstFile.filter(QRegularExpression(QStringLiteral("^091")));
    ASSERT_EQ(row091.size(), 1);
    // Offset 3 + 2 * 769 = 1541 is destination 770. Only the 2024 chart was given zone 4 for the
    // pair 091 to 770, so a 4 proves where the row came from.
    EXPECT_EQ(row091.at(0).mid(3 + 2 * 769, 1), QStringLiteral("4"));

    // Of the two "A" codes, the one to 090 takes the 7 of 2018, and the one to 091 finds "0" there
    // and falls back to 8: one of each in the note.
    EXPECT_TRUE(notes("secondtables").contains(QStringLiteral(
        "- zonefile.dat: 2 zone codes \"A\" (not a zone digit) replaced: 1 by the zone of the same pair in "
        "zonefile_Format2style_2018-06-15.txt, 1 by 8\n")));
    EXPECT_TRUE(notes("firsttables").contains(QStringLiteral(
        "- zonefile.dat: zonefile_Format2style_2018-06-15.txt has no row for origin 091; taken from "
        "zonefile_Format2_2024-04-01.txt (its \"A\" codes replaced as in secondtables)\n")));
}

TEST_F(SmallUspsFolder, OlderNdcNamesTakeTheNewerLabelsOrAMadeUpOne)
{
    ASSERT_EQ(build(), 0) << errText.toStdString();
    const QString f = set("firsttables");
    // The older source says "New York NDC" for 140; the label with its code comes from the newer
    // list.
    EXPECT_EQ(labelOf(f, "ndcchrt.dat", "ndclist.dat", 140), QStringLiteral("NDC MID-ISLAND NY 00599"));
    EXPECT_EQ(labelOf(f, "ndcchrt.dat", "ndclist.dat", 876), QStringLiteral("NDC ALBUQUERQUE NM 87599"));
    // With no NDC label to borrow, the builder makes one from the name; in this folder 303 is the
    // one prefix of that NDC, and it supplies the code.
    EXPECT_EQ(labelOf(f, "ndcchrt.dat", "ndclist.dat", 303), QStringLiteral("NDC ATLANTA GA 303"));
    // The SCF follows the 2022 file, where 770 belongs to 773; the newer set gives 774.
    EXPECT_EQ(labelOf(f, "scfchrt.dat", "scflist.dat", 770), QStringLiteral("NORTH HOUSTON TX 773"));
    EXPECT_TRUE(notes("firsttables").contains(QStringLiteral(
        "- ndclist.dat: \"Atlanta NDC\" has no NDC label in L601_2025-05-01.tsv; made up \"NDC ATLANTA GA 303\"\n")));
}

TEST_F(SmallUspsFolder, AMissingSourceFileStopsTheBuild)
{
    // SetUp has already written a complete folder, so this file is the single thing missing.
    ASSERT_TRUE(QFile::remove(usps.filePath(QStringLiteral("L004_2010-08-26.tsv"))));
    EXPECT_EQ(build(), 1);
    EXPECT_TRUE(errText.startsWith(QStringLiteral("zelmoro_tablebuilder: %1: cannot be read")
                                       .arg(usps.filePath(QStringLiteral("L004_2010-08-26.tsv")))))
        << errText.toStdString();
    // The failed build must not leave a newer set behind that could be taken for a finished one.
    EXPECT_FALSE(QFile::exists(set("secondtables")));
}

TEST_F(SmallUspsFolder, AMalformedSourceLineNamesFileAndLine)
{
    write(usps.filePath(QStringLiteral("L004_2010-08-26.tsv")), QStringLiteral("#prefix\tADC\n005\tLONG ISLAND NY 117\n5\tADC X 005\n"));
    EXPECT_EQ(build(), 1);
    // The whole error text is compared, so the build must stop at this line and report nothing
    // further.
    EXPECT_EQ(errText, QStringLiteral("zelmoro_tablebuilder: L004_2010-08-26.tsv line 3: \"5\" is not a 3-digit prefix\n"));
}

TEST_F(SmallUspsFolder, ALabelTheLevelsCannotReadFailsTheBuild)
{
    // The lists are well formed here and the label of 005 merely lacks its code, so reading
    // succeeds and the fault shows up in the check of the built set.
    write(usps.filePath(QStringLiteral("L004_2010-08-26.tsv")),
          QStringLiteral("#prefix\tADC\n005\tLONG ISLAND NY\n090\tMILITARY CENTER NY 090\n091\tMILITARY CENTER NY 090\n"
                         "140\tADC BUFFALO NY 140\n303\tADC NORTH METRO GA 30197\n770\tADC NORTH HOUSTON TX 773\n"
                         "773\tADC NORTH HOUSTON TX 773\n774\tADC NORTH HOUSTON TX 773\n875\tADC ALBUQUERQUE NM 870\n"));
    EXPECT_EQ(build(), 1);
    EXPECT_TRUE(errText.contains(QStringLiteral(
        "  adclist.dat line 1: \"LONG ISLAND NY\" does not end in a code the levels read (\" NNN\" or \" NNNNN\")\n")))
        << errText.toStdString();
}

// The code endings the levels read from a list line.
TEST(LabelCodes, EndingsAreReadAsTheLevelsReadThem)
{
    using tablebuilder::CodeForm;
    struct Case {
        const char* line;
        CodeForm form;
        // What shortCode() returns. When no form matches it is simply the last five characters, so
        // "DALLAS TX" gives "AS TX"; the form has to be looked at before this is used as a code.
        const char* shortCode;
        // The line without its code. The marked form loses both codes, so "MID-ISLAND NY 117! 005"
        // leaves "MID-ISLAND NY"; a line of form None stays whole.
        const char* name;
    };
    // The last two rows guard the digit count: four or six digits after the blank are not a code,
    // even though the last three or five characters of "X 123456" are all digits.
    const Case cases[] = {
        {"SOUTH HOUSTON TX 774", CodeForm::ThreeDigit, "774", "SOUTH HOUSTON TX"},
        {"NDC DALLAS TX 75199", CodeForm::FiveDigit, "75199", "NDC DALLAS TX"},
        {"MID-ISLAND NY 117! 005", CodeForm::Marked, "005", "MID-ISLAND NY"},
        {"DALLAS TX", CodeForm::None, "AS TX", "DALLAS TX"},
        {"ROUTE 1234", CodeForm::None, " 1234", "ROUTE 1234"},
        {"X 123456", CodeForm::None, "23456", "X 123456"},
    };
    // The checks do not stop the loop, and each prints the line it was given, so one run shows all
    // the cases that fail.
    for (const Case& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(tablebuilder::codeForm(line), c.form) << c.line;
        EXPECT_EQ(tablebuilder::shortCode(line), QString::fromLatin1(c.shortCode)) << c.line;
        EXPECT_EQ(tablebuilder::labelName(line), QString::fromLatin1(c.name)) << c.line;
    }
}

} // namespace
