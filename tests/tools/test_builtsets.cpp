// The table sets the build wrote into the share folder: they pass the check, and known facts of the
// USPS data come out where the presort reads them.
#include "tablebuilder/validator.h"
#include "tablesupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using tabletest::labelOf;
using tabletest::lines;

namespace {

// Looks up known facts in the two table folders under ZELMORO_SHARE_DIR, which must be built
// before this program runs, since the tests here only read them. The parameterised test runs the
// validator on both folders and checks the file names and the zone chart's frame. The two named
// tests then follow a prefix through a chart to its list line, as labelOf does, and compare the
// text with values fixed for one edition of the data. Those values do not hold for the demo data,
// so both tests ask isDemo first and skip.
QString setFolder(const char* name)
{
    return QDir(QStringLiteral(ZELMORO_SHARE_DIR)).filePath(QString::fromLatin1(name));
}

// The marker stands in the title line of notes.txt. If that file cannot be read the text is empty
// and the answer is false, so the label tests run and fail instead of being skipped.
bool isDemo(const QString& folder)
{
    return tabletest::readText(QDir(folder).filePath(QStringLiteral("notes.txt"))).contains(QStringLiteral("(DEMO SET)"));
}

// The parameter is the folder name of a set; the fixture holds no state of its own.
class BuiltSet : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltSet, PassesTheCheckAndHasEveryFile)
{
    const QString folder = setFolder(GetParam());
    EXPECT_EQ(tablebuilder::validateSetFolder(folder), QStringList());
    for (const char* name : {"tdchrt.dat", "tdlist.dat", "scfchrt.dat", "scflist.dat", "tdscchrt.dat", "tdsclist.dat",
                             "adcschrt.dat", "adclist.dat", "madschrt.dat", "madclist.dat", "ndcchrt.dat",
                             "ndclist.dat", "asfchrt.dat", "asflist.dat", "schemeL606.dat", "zonelist.dat",
                             "zonefile.dat", "zonechrt.dat", "notes.txt"})
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QString::fromLatin1(name)))) << name;
    const QStringList zoneChart = lines(folder, QStringLiteral("zonechrt.dat"));
    ASSERT_EQ(zoneChart.size(), 1001);
    EXPECT_EQ(zoneChart.at(0), QStringLiteral("770"));
    // The chart is an extract of one origin's row, so its stamp must match the first line of the
    // zone file it came from.
    EXPECT_EQ(zoneChart.at(1000), lines(folder, QStringLiteral("zonefile.dat")).at(0));
}

INSTANTIATE_TEST_SUITE_P(Sets, BuiltSet, ::testing::Values("firsttables", "secondtables"));

TEST(BuiltSets, NewestEditionsGiveTheKnownLabelsAndZones)
{
    const QString s = setFolder("secondtables");
    if (isDemo(s))
        GTEST_SKIP() << "the build used the demo set (no USPS data)";
    EXPECT_EQ(labelOf(s, "tdchrt.dat", "tdlist.dat", 770), QStringLiteral("SOUTH HOUSTON TX"));
    // The code at the end is that of the SCF, not of the prefix asked for: 770 is served by 774.
    EXPECT_EQ(labelOf(s, "scfchrt.dat", "scflist.dat", 770), QStringLiteral("SOUTH HOUSTON TX 774"));
    EXPECT_EQ(labelOf(s, "ndcchrt.dat", "ndclist.dat", 770), QStringLiteral("NDC DALLAS TX 75199"));
    EXPECT_EQ(labelOf(s, "adcschrt.dat", "adclist.dat", 770), QStringLiteral("ADC NORTH HOUSTON TX 773"));
    EXPECT_EQ(labelOf(s, "madschrt.dat", "madclist.dat", 770), QStringLiteral("ADC NORTH HOUSTON TX 773"));
    EXPECT_EQ(labelOf(s, "tdscchrt.dat", "tdsclist.dat", 13), QStringLiteral("CENTRAL MA 015"));
    for (int pr = 6; pr <= 9; ++pr)
        EXPECT_EQ(labelOf(s, "ndcchrt.dat", "ndclist.dat", pr), QStringLiteral("NDC JAXVILLE FL 32099")) << pr;
    EXPECT_EQ(labelOf(s, "asfchrt.dat", "asflist.dat", 140), QStringLiteral("ASF BUFFALO NY 140"));
    EXPECT_EQ(labelOf(s, "asfchrt.dat", "asflist.dat", 770), QStringLiteral("<none>"));
    // Military prefixes have no SCF in the USPS list; the builder gives them one.
    EXPECT_EQ(labelOf(s, "scfchrt.dat", "scflist.dat", 96), QStringLiteral("APO AE 090"));
    // 876 is missing from the ADC list and takes its neighbour's ADC.
    EXPECT_EQ(labelOf(s, "adcschrt.dat", "adclist.dat", 876), QStringLiteral("ADC ALBUQUERQUE NM 870"));

    const QStringList zones = lines(s, QStringLiteral("zonechrt.dat"));
    EXPECT_EQ(zones.at(752), QStringLiteral("3"));
    EXPECT_EQ(zones.at(1000), QStringLiteral("04012024"));
    // "A" from 770 to Puerto Rico, Hawaii and Alaska becomes the 2018 zone of the pair.
    for (int pr : {6, 967, 995})
        EXPECT_EQ(zones.at(pr), QStringLiteral("8")) << pr;

    const QStringList schemes = lines(s, QStringLiteral("schemeL606.dat"));
    // Comparing with a list of one line also proves that the ZIP code has no second entry. ZIP
    // 77003 belongs to scheme 77023, the code at the end of its label.
    EXPECT_EQ(schemes.filter(QRegularExpression(QStringLiteral("^77003 "))), QStringList{QStringLiteral("77003 HOUSTON TX 77023")});
    // The scheme's own ZIP code needs a line too; the check reports a scheme without one.
    EXPECT_EQ(schemes.filter(QRegularExpression(QStringLiteral("^77023 "))).size(), 1);
    // The exact count belongs to this edition of the source list and must be updated together with
    // it.
    EXPECT_EQ(schemes.size(), 10574);
}

TEST(BuiltSets, OlderEditionsGiveTheKnownLabelsAndZones)
{
    const QString f = setFolder("firsttables");
    if (isDemo(f))
        GTEST_SKIP() << "the build used the demo set (no USPS data)";
    // The same prefix is SOUTH HOUSTON TX in the newer set, so this fails if both sets were built
    // from one edition.
    EXPECT_EQ(labelOf(f, "tdchrt.dat", "tdlist.dat", 770), QStringLiteral("NORTH HOUSTON TX"));
    EXPECT_EQ(labelOf(f, "scfchrt.dat", "scflist.dat", 770), QStringLiteral("NORTH HOUSTON TX 773"));
    EXPECT_EQ(labelOf(f, "ndcchrt.dat", "ndclist.dat", 770), QStringLiteral("NDC DALLAS TX 75199"));
    // The Atlanta NDC of before 2023 has no label in the newer list: the builder names it.
    EXPECT_EQ(labelOf(f, "ndcchrt.dat", "ndclist.dat", 303), QStringLiteral("NDC ATLANTA GA 301"));
    EXPECT_EQ(labelOf(f, "ndcchrt.dat", "ndclist.dat", 462), QStringLiteral("NDC CINCINN OH 45900"));

    const QStringList zones = lines(f, QStringLiteral("zonechrt.dat"));
    EXPECT_EQ(zones.at(752), QStringLiteral("3"));
    EXPECT_EQ(zones.at(1000), QStringLiteral("06152018"));
    // The 2018 chart has no zone for 099; it comes from the 2024 chart.
    EXPECT_EQ(zones.at(99), lines(setFolder("secondtables"), QStringLiteral("zonechrt.dat")).at(99));
    // The row for origin 099 must be there exactly once, neither lost nor doubled.
    EXPECT_EQ(lines(f, QStringLiteral("zonefile.dat")).filter(QRegularExpression(QStringLiteral("^099"))).size(), 1);
    EXPECT_EQ(lines(f, QStringLiteral("schemeL606.dat")).size(), 10049);

    const QString notes = tabletest::readText(QDir(f).filePath(QStringLiteral("notes.txt")));
    EXPECT_TRUE(notes.contains(QStringLiteral("- ndclist.dat: \"Atlanta NDC\" has no NDC label in L601_2025-05-01.tsv; made up \"NDC ATLANTA GA 301\"\n")));
    EXPECT_TRUE(notes.contains(QStringLiteral("L002_2022-01.tsv")));
}

} // namespace
