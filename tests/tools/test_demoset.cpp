// The demo sets written when the USPS data is absent, and the check run against faults planted in
// a copy of them: each fault must be reported in words that point at the file and line.
#include "tablebuilder/builder.h"
#include "tablebuilder/validator.h"
#include "tablesupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tabletest::editLines;
using tabletest::labelOf;
using tabletest::lines;

namespace {

// Runs the table builder in-process against a USPS folder that does not exist, so that it falls
// back to its demo data, and checks both its output and the validator. BuilderRun carries the exit
// code and the two text streams of one run back to a test. The planted-fault tests build the demo
// sets once, copy the newer one into a fresh folder for each case, damage the copy and look for
// one exact message. The remaining tests cover repeatable output, a set that cannot be written and
// an empty folder.
struct BuilderRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Binds the builder's two output streams to strings in the result, so messages can be compared as
// text. The exit code starts at -1, which differs from the 0 and 1 the tests expect.
BuilderRun runBuilder(const QString& usps, const QString& share)
{
    BuilderRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.exitCode = tablebuilder::runBuilder(usps, share, out, err);
    return run;
}

TEST(DemoSet, IsWrittenWhenTheUspsFolderIsAbsentAndPassesTheCheck)
{
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    // A name inside a new temporary folder, where nothing has created it, so it is sure to be
    // absent.
    const QString missing = share.filePath(QStringLiteral("no-usps-here"));
    const BuilderRun run = runBuilder(missing, share.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Only the start is compared, because the builder goes on to report on the sets it writes.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("USPS data folder %1 not found: writing the demo table sets\n").arg(missing)));
    // Missing USPS data is a normal case: the notice goes to the ordinary output, and the error
    // stream stays empty with exit code 0.
    EXPECT_EQ(run.err, QString());

    for (const char* name : {"firsttables", "secondtables"}) {
        const QString folder = share.filePath(QString::fromLatin1(name));
        EXPECT_EQ(tablebuilder::validateSetFolder(folder), QStringList()) << name;
        const QString notes = tabletest::readText(QDir(folder).filePath(QStringLiteral("notes.txt")));
        EXPECT_TRUE(notes.startsWith(QStringLiteral("Zelmoro reference tables: %1 (DEMO SET)\n").arg(QString::fromLatin1(name))));
        EXPECT_TRUE(notes.contains(QStringLiteral("The USPS data folder %1 was not found").arg(missing)));
        EXPECT_EQ(lines(folder, QStringLiteral("zonechrt.dat")).size(), 1001);
    }
    const QString second = share.filePath(QStringLiteral("secondtables"));
    // The SCF whose facility code is no prefix of its own carries the "!" form.
    EXPECT_EQ(labelOf(second, "scfchrt.dat", "scflist.dat", 5), QStringLiteral("MID-ISLAND NY 117! 005"));
    // Prefix 770 has a different SCF in each demo set, 774 here and 773 in the older one, so the
    // two demo sets differ just as the real editions do.
    EXPECT_EQ(labelOf(second, "scfchrt.dat", "scflist.dat", 770), QStringLiteral("SOUTH HOUSTON TX 774"));
    EXPECT_EQ(labelOf(share.filePath(QStringLiteral("firsttables")), "scfchrt.dat", "scflist.dat", 770),
              QStringLiteral("NORTH HOUSTON TX 773"));
    EXPECT_EQ(labelOf(second, "asfchrt.dat", "asflist.dat", 140), QStringLiteral("ASF BUFFALO NY 140"));
    // Dallas to Houston is about 225 miles: zone 3.
    EXPECT_EQ(lines(second, QStringLiteral("zonechrt.dat")).at(752), QStringLiteral("3"));
}

TEST(DemoSet, BuildingTwiceGivesTheSameBytes)
{
    QTemporaryDir a, b;
    // Both runs use the same absent source path, because the notes quote that path and would
    // differ otherwise.
    ASSERT_EQ(runBuilder(QStringLiteral("/nonexistent/usps"), a.path()).exitCode, 0);
    ASSERT_EQ(runBuilder(QStringLiteral("/nonexistent/usps"), b.path()).exitCode, 0);
    // Names come from the first build. A file the second build lacks reads as empty text and so
    // shows up as a difference.
    for (const QString& name : QDir(a.filePath(QStringLiteral("secondtables"))).entryList(QDir::Files)) {
        EXPECT_EQ(tabletest::readText(a.filePath(QStringLiteral("secondtables/") + name)),
                  tabletest::readText(b.filePath(QStringLiteral("secondtables/") + name)))
            << name.toStdString();
    }
}

// A fault planted in the demo set and the problem text the check must give for it.
struct PlantedFault {
    // Also the source of the test's name, in which characters other than letters and digits become
    // underscores, so two faults must still differ after that change.
    const char* name;
    // Gets the folder of a private copy and may edit or delete files in it.
    std::function<void(const QString& folder)> plant;
    // The whole text of one problem, not a part of it: the test looks for an equal entry in the
    // list.
    const char* expected;
};

// The line number counts from 0, as in the check's messages, and the line must already exist. The
// file is written back with LF line ends.
void setLine(const QString& folder, const char* file, int line, const char* text)
{
    editLines(folder, QString::fromLatin1(file), [&](QStringList& l) { l[line] = QString::fromLatin1(text); });
}

const PlantedFault kFaults[] = {
    {"chart line missing", [](const QString& f) { editLines(f, QStringLiteral("tdchrt.dat"), [](QStringList& l) { l.removeLast(); }); },
     "tdchrt.dat: 999 lines, expected 1000"},
    {"chart value beyond its list", [](const QString& f) { setLine(f, "adcschrt.dat", 770, "99"); },
     "adcschrt.dat line 770: 99 names no line of adclist.dat, which has 8 lines"},
    {"chart value not a number", [](const QString& f) { setLine(f, "ndcchrt.dat", 752, " 3"); },
     "ndcchrt.dat line 752: \" 3\" is not a whole number"},
    {"prefix in use without mixed ADC", [](const QString& f) { setLine(f, "madschrt.dat", 773, "0"); },
     "madschrt.dat: prefixes in use without a mixed ADC: 773"},
    {"prefix in use without SCF", [](const QString& f) { setLine(f, "scfchrt.dat", 770, "0"); },
     "scfchrt.dat: prefixes in use without an SCF: 770"},
    {"default post office without NDC", [](const QString& f) { setLine(f, "ndcchrt.dat", 770, "0"); },
     "post office ZIP 77001 resolves to no NDC"},
    {"SCF line without code", [](const QString& f) { setLine(f, "scflist.dat", 4, "CHICAGO IL"); },
     "scflist.dat line 4: \"CHICAGO IL\" does not end in a code the levels read (\" NNN\" or \"NNN! DDD\")"},
    {"NDC line with a note", [](const QString& f) { setLine(f, "ndclist.dat", 2, "NDC CHICAGO IL 60699*HUB"); },
     "ndclist.dat line 2: \"NDC CHICAGO IL 60699*HUB\" holds a \"*\" note where the code is read"},
    {"NDC code outside its NDC", [](const QString& f) { setLine(f, "ndclist.dat", 3, "NDC DALLAS TX 75199"); },
     "ndclist.dat line 3: \"NDC DALLAS TX 75199\" names prefix 751, which ndcchrt.dat does not give to this line"},
    {"3-digit label with its prefix", [](const QString& f) { setLine(f, "tdlist.dat", 6, "DALLAS TX 752"); },
     "tdlist.dat line 6: \"DALLAS TX 752\" ends in a code, but the 3-digit level appends the prefix itself"},
    {"list line no prefix uses", [](const QString& f) { editLines(f, QStringLiteral("adclist.dat"), [](QStringList& l) { l << QStringLiteral("ADC AUSTIN TX 787"); }); },
     "adclist.dat line 8: \"ADC AUSTIN TX 787\" is used by no prefix"},
    {"no BUFFALO ASF", [](const QString& f) { setLine(f, "asflist.dat", 1, "ASF NIAGARA NY 140"); },
     "asflist.dat: 0 labels contain \"BUFFALO\", expected exactly 1"},
    {"scheme without its own line",
     [](const QString& f) { editLines(f, QStringLiteral("schemeL606.dat"), [](QStringList& l) { l.removeAll(QStringLiteral("77001 HOUSTON TX 77001")); }); },
     "schemeL606.dat line 4: scheme 77001 has no line of its own"},
    {"scheme line malformed", [](const QString& f) { setLine(f, "schemeL606.dat", 0, "1000 NEW YORK NY 10001"); },
     "schemeL606.dat line 0: \"1000 NEW YORK NY 10001\" is not a ZIP code, a blank and a label ending in a scheme id"},
    {"zone list short", [](const QString& f) { editLines(f, QStringLiteral("zonelist.dat"), [](QStringList& l) { l.removeLast(); }); },
     "zonelist.dat: 9 lines, expected 10"},
    {"local chart zone 0 for a prefix in use", [](const QString& f) { setLine(f, "zonechrt.dat", 752, "0"); },
     "zonechrt.dat line 752: prefix 752 is in use but has no zone"},
    {"local chart from another edition", [](const QString& f) { setLine(f, "zonechrt.dat", 1000, "01012000"); },
     "zonechrt.dat line 1000: stamp \"01012000\" differs from the zone file's \"01012024\""},
    {"local chart zone differs from the zone file", [](const QString& f) { setLine(f, "zonechrt.dat", 752, "4"); },
     "zonechrt.dat line 752: zone 4, but the zone file gives 3 from origin 770"},
    {"zone file letter code", [](const QString& f) {
         editLines(f, QStringLiteral("zonefile.dat"), [](QStringList& l) { l[7][3 + 2 * 751] = QLatin1Char('A'); });
     },
     "zonefile.dat line 7: from origin 770 no zone 1 to 9 for the prefixes in use 752"},
    {"zone file without an origin in use",
     [](const QString& f) { editLines(f, QStringLiteral("zonefile.dat"), [](QStringList& l) { l.removeAt(7); }); },
     "zonefile.dat: no row for the origins in use 770"},
    {"zone file short row", [](const QString& f) { editLines(f, QStringLiteral("zonefile.dat"), [](QStringList& l) { l[2].chop(1); }); },
     "zonefile.dat line 2: 2000 characters, expected 2001"},
    {"CR LF line ends", [](const QString& f) { editLines(f, QStringLiteral("zonelist.dat"), [](QStringList& l) { l[0] += QLatin1Char('\r'); }); },
     "zonelist.dat: has carriage returns (line ends must be line feeds only)"},
    {"file missing", [](const QString& f) { QFile::remove(QDir(f).filePath(QStringLiteral("madclist.dat"))); },
     "madclist.dat: missing"},
};

// One test per fault, so a message that changes fails under its own name and leaves the others
// running.
class PlantedFaults : public ::testing::TestWithParam<PlantedFault> {};

TEST_P(PlantedFaults, AreReported)
{
    // Static, so the demo sets are built once and shared by all cases run in this process. Cases
    // must not edit this folder, only their own copy.
    static QTemporaryDir demo;
    // The result is kept with the folder, so if the one build fails, each case stops at the
    // assertion below.
    static const bool built = runBuilder(QStringLiteral("/nonexistent/usps"), demo.path()).exitCode == 0;
    ASSERT_TRUE(built);
    QTemporaryDir copy;
    const QDir source(demo.filePath(QStringLiteral("secondtables")));
    for (const QString& name : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(name), copy.filePath(name)));
    // The copy must pass before it is damaged; otherwise a problem found later could not be put
    // down to the planted fault.
    ASSERT_EQ(tablebuilder::validateSetFolder(copy.path()), QStringList());

    GetParam().plant(copy.path());
    const QStringList problems = tablebuilder::validateSetFolder(copy.path());
    // One fault may upset several rules, so other problems in the list are accepted and printed
    // only when the expected one is absent.
    EXPECT_TRUE(problems.contains(QString::fromLatin1(GetParam().expected)))
        << "expected: " << GetParam().expected << "\ngot:\n" << problems.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Check, PlantedFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<PlantedFault>& info) {
                             // GoogleTest accepts only letters, digits and underscores in the name
                             // of a parameterised test: "CR LF line ends" becomes CR_LF_line_ends.
                             std::string name;
                             // The cast in the loop matters because std::isalnum is undefined for
                             // negative values, which a plain char can hold.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(Builder, FailsWhenASetCannotBeWritten)
{
    // A plain file where the set folder should be: the build must stop with an error.
    QTemporaryDir share;
    // The file takes the very path the builder needs for the folder of the newer set, so creating
    // that folder fails whatever rights the user has.
    QFile blocker(share.filePath(QStringLiteral("secondtables")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const BuilderRun run = runBuilder(QStringLiteral("/nonexistent/usps"), share.path());
    EXPECT_EQ(run.exitCode, 1);
    // The message has to name the set, as the exit code alone does not tell which one failed.
    EXPECT_TRUE(run.err.contains(QStringLiteral("secondtables: cannot create the folder"))) << run.err.toStdString();
}

// The check must go on after the first missing file and list the others as well. The names are a
// sample across charts, lists, schemes, zones and notes.
TEST(Validator, ReportsEveryMissingFileOfAnEmptyFolder)
{
    QTemporaryDir empty;
    const QStringList problems = tablebuilder::validateSetFolder(empty.path());
    for (const char* name : {"tdchrt.dat", "scflist.dat", "schemeL606.dat", "zonefile.dat", "zonechrt.dat", "notes.txt"})
        EXPECT_TRUE(problems.contains(QString::fromLatin1(name) + QStringLiteral(": missing"))) << name;
}

} // namespace
