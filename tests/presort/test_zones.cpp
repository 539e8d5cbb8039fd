/*
 * Checks how a ZIP code becomes a postal zone and how the zones of a sort are listed and counted.
 * The fixture supplies a chart of zones by three-digit prefix and an origin post office;
 * zoneFinder turns one ZIP into a zone text, and zonepkg joins the zones of the selected packages
 * and adds their pieces to tallies held in the job tables. Those tallies outlive a call, so the
 * tests reset them, or rely on fresh tables, before comparing counts. The sort tests call
 * buildSort first, and its ZIPs are picked to hit the prefixes set in the fixture's chart.
 */
#include "jobdata/context.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"
#include "presort/presort.h"
#include "presort/zonechart.h"

#include <gtest/gtest.h>

namespace {

// A local zone chart for origin 770: every prefix zone 5 except those set here.
QStringList chartWith(std::initializer_list<std::pair<int, const char*>> zones)
{
    // The size of 1001 lets a prefix serve directly as the index; entries 0 and 1000 hold other
    // data, so callers should pass prefixes from 1 to 999.
    QStringList chart(1001, QStringLiteral("5"));
    chart[0] = QStringLiteral("770");
    chart[1000] = QStringLiteral("20190101");
    // Runs after the fill, so a listed pair replaces the default 5.
    for (const auto& [prefix, zone] : zones)
        chart[prefix] = QLatin1String(zone);
    return chart;
}

// GoogleTest builds a new fixture for each test, so a chart or table changed in one test does not
// reach the next.
class ZonesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.settings.mailerList.setLines(QStringList(18));
        jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("77001"));
        // Prefix 969 gets 4, which differs from both the default 5 and the Pacific result 8, so a
        // result shows which path produced it.
        context.references.zoneChart = chartWith({{1, "1"}, {2, "2"}, {5, "3"}, {969, "4"}, {100, "1"}, {101, "2"},
                                    {300, "3"}, {400, "4"}, {500, "5"}, {600, "6"}, {700, "7"},
                                    {800, "8"}, {900, "9"}});
    }

    void TearDown() override
    {
        context.settings.mailerList.setLines({});
        context.references.zoneChart.clear();
    }

    jobdata::JobTables tables;
    jobdata::Context context;
};

} // namespace

// The Pacific cases pin both ends of the ranges that give zone 8: 96900-96938, 96945-96959,
// 96961-96969 and 96971-96999. Origins 96199 and 97001 lie just outside the exempt prefixes, 96201
// and 96999 just inside.
TEST_F(ZonesTest, ZoneFinderReadsTheChartWithThePacificRule)
{
    struct Case {
        const char* postOffice;
        // An integer loses leading zeros, so the prefix is what remains without the last two
        // digits: 10101 gives 101, 501 gives 5 and 123 gives 1.
        int zip;
        // When true, zones 1 and 2 both read "1-2"; other zones keep their own number.
        bool merge;
        const char* zone;
    };
    const std::vector<Case> cases = {
        {"77001", 96910, false, "8"},  // Pacific range, origin outside 962-969
        {"96701", 96910, false, "4"},  // from Hawaii: the chart's zone for 969
        {"96201", 96910, false, "4"},
        {"96999", 96910, false, "4"},
        {"96199", 96910, false, "8"},
        {"97001", 96910, false, "8"},
        {"77001", 96900, false, "8"},
        {"77001", 96938, false, "8"},
        {"77001", 96939, false, "4"},  // between the ranges: from the chart
        {"77001", 96944, false, "4"},
        {"77001", 96945, false, "8"},
        {"77001", 96959, false, "8"},
        {"77001", 96960, false, "4"},
        {"77001", 96961, false, "8"},
        {"77001", 96969, false, "8"},
        {"77001", 96970, false, "4"},
        {"77001", 96971, false, "8"},
        {"77001", 96999, false, "8"},
        {"77001", 96899, false, "5"},
        {"77001", 501, false, "3"},    // 00501: chart line 5
        {"77001", -501, false, "3"},   // the sign is ignored
        {"77001", 10001, false, "1"},
        {"77001", 10001, true, "1-2"},
        {"77001", 10101, true, "1-2"},
        {"77001", 10101, false, "2"},
        {"77001", 30001, true, "3"},
        {"77001", 90001, true, "9"},
        {"77001", 123, false, "1"},    // 00123: prefix 1
    };
    for (const Case& c : cases) {
        // The origin must be set per case because the Pacific rule follows this setting: chart
        // entry 0 stays 770 throughout, yet the results change.
        jobdata::mailer::postOfficeZip.set(context.settings, QLatin1String(c.postOffice));
        EXPECT_EQ(presort::zoneFinder(context, c.zip, c.merge), QLatin1String(c.zone))
            << c.postOffice << " to " << c.zip << (c.merge ? " merged" : "");
    }
}

TEST_F(ZonesTest, ZoneFinderRefusesWhatIsNoNumber)
{
    context.references.zoneChart[200] = QString();
    EXPECT_THROW(presort::zoneFinder(context, 20001, false), platform::ConversionError);
    // Prefix 770 now lies past the end of the list, which must end in the same exception as an
    // entry without a number.
    context.references.zoneChart = QStringList{QStringLiteral("770")};  // a chart without zones
    EXPECT_THROW(presort::zoneFinder(context, 77001, false), platform::ConversionError);
    // The full chart is put back so that the post office is the only possible cause of the last
    // exception.
    context.references.zoneChart = chartWith({});
    jobdata::mailer::postOfficeZip.set(context.settings, QString());
    EXPECT_THROW(presort::zoneFinder(context, 77001, false), platform::ConversionError);
}

namespace {

// Package 1 ("PRESORT", container 1 "DNDC"): ZIP groups in zones 2, 5 and 3.
// Package 2 ("PRESORT", container 2 "DSCF"): zone 4 only, marked negative.
// Package 3 ("NDC", container 2 "DSCF"): zone 1.
void buildSort(jobdata::JobTables& tables)
{
    using jobdata::ZipGroup;
    // The values are ZIP, pieces and package number. The pieces of a package add up to its
    // pkgCount: 4 + 2 + 3 = 9 for package 1.
    tables.zipGroups.push_back(ZipGroup{10101, 4, 1});   // zone 2
    tables.zipGroups.push_back(ZipGroup{10150, 1, 3});   // zone 2, package 3
    tables.zipGroups.push_back(ZipGroup{30001, 2, 1});   // zone 3
    tables.zipGroups.push_back(ZipGroup{40001, 7, 2});   // zone 4
    tables.zipGroups.push_back(ZipGroup{50001, 3, 1});   // zone 5
    tables.zipGroups.push_back(ZipGroup{10001, 6, 3});   // zone 1, package 3
    jobdata::Package p1;
    p1.pkgPrice = jobdata::PriceLevel::Presort;
    p1.pkgCount = 9;
    jobdata::Package p2 = p1;
    p2.pkgCount = 7;
    p2.pkgNeg = jobdata::PkgNeg::Yes;
    // Copied from p1, not p2, so the negative mark does not carry over.
    jobdata::Package p3 = p1;
    p3.pkgPrice = jobdata::PriceLevel::Ndc;
    p3.pkgCount = 7;
    // The order of these calls gives the packages the numbers 1 to 3 that the ZIP groups and the
    // bags refer to.
    tables.appendPackage(p1);
    tables.appendPackage(p2);
    tables.appendPackage(p3);
    jobdata::Bag dndc;
    dndc.bagEntry = jobdata::DestinationEntry::Dndc;
    dndc.bagCount = 9;
    jobdata::Bag dscf;
    dscf.bagEntry = jobdata::DestinationEntry::Dscf;
    // The sum of packages 2 and 3, 7 + 7.
    dscf.bagCount = 14;
    tables.appendBag(dndc, {1});
    tables.appendBag(dscf, {2, 3});
}

// Turns the fixed array into a vector so it compares directly with the expected lists.
std::vector<int> tally(const std::array<int, 10>& t)
{
    return std::vector<int>(t.begin(), t.end());
}

} // namespace

// The filters combine, so package 1 with price NDC selects nothing, as that package is Presort. A
// selection without a match, such as package 4, gives an empty text and zero tallies rather than
// an error.
TEST_F(ZonesTest, ZonepkgListsTheZonesOfASelectionAndAddsItsPiecesToTheTallies)
{
    buildSort(tables);
    struct Case {
        // 0 selects across all packages.
        int pkg;
        const char* price;
        const char* entry;
        const char* zones;
        // The index is the zone, except that zones 1 and 2 share entry 2: package 3 has 1 piece in
        // zone 2 and 6 in zone 1, giving 7 there.
        std::vector<int> pieces;  // tally entries 0 to 9
        // Negative pieces count here as well as in the main tally, so package 2 puts 7 in entry 4
        // of both.
        std::vector<int> negative;
    };
    const std::vector<Case> cases = {
        {1, "", "", "1-2/3/5", {0, 0, 4, 2, 0, 3, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {2, "", "", "4", {0, 0, 0, 0, 7, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 7, 0, 0, 0, 0, 0}},
        {3, "", "", "1-2", {0, 0, 7, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, "", "", "1-2/3/4/5", {0, 0, 11, 2, 7, 3, 0, 0, 0, 0}, {0, 0, 0, 0, 7, 0, 0, 0, 0, 0}},
        {0, "PRESORT", "", "1-2/3/4/5", {0, 0, 4, 2, 7, 3, 0, 0, 0, 0}, {0, 0, 0, 0, 7, 0, 0, 0, 0, 0}},
        {0, "PRESORT", "DNDC", "1-2/3/5", {0, 0, 4, 2, 0, 3, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, "PRESORT", "DSCF", "4", {0, 0, 0, 0, 7, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 7, 0, 0, 0, 0, 0}},
        {0, "", "DSCF", "1-2/4", {0, 0, 7, 0, 7, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 7, 0, 0, 0, 0, 0}},
        {0, "PRESORT", "None", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {4, "", "", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, "NDC", "", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Without this, the pieces of earlier cases would still be in the counts.
        tables.resetZoneTallies();
        EXPECT_EQ(presort::zonepkg(tables, context, c.pkg, jobdata::priceLevelFromText(QLatin1String(c.price)),
                                   jobdata::destinationEntryFromText(QLatin1String(c.entry))),
                  QLatin1String(c.zones))
            << c.pkg << " " << c.price << " " << c.entry;
        EXPECT_EQ(tally(tables.zonePieces), c.pieces) << c.pkg << " " << c.price << " " << c.entry;
        EXPECT_EQ(tally(tables.zoneNegPieces), c.negative);
        EXPECT_EQ(tables.zoneScfPieces, 0);
        EXPECT_EQ(tables.zoneAdcPieces, 0);
    }
}

TEST_F(ZonesTest, ZonepkgOnlyAddsToTheTallies)
{
    buildSort(tables);
    presort::zonepkg(tables, context, 2, jobdata::PriceLevel::NotSet, jobdata::DestinationEntry::NotSet);
    presort::zonepkg(tables, context, 2, jobdata::PriceLevel::NotSet, jobdata::DestinationEntry::NotSet);
    // Two calls at 7 pieces each; a call that cleared the tallies first would leave 7.
    EXPECT_EQ(tables.zonePieces[4], 14);
    EXPECT_EQ(tables.zoneNegPieces[4], 14);
}

TEST_F(ZonesTest, ZonepkgWithoutZipGroupsIsEmpty)
{
    EXPECT_EQ(presort::zonepkg(tables, context, 0, jobdata::PriceLevel::NotSet, jobdata::DestinationEntry::NotSet), "");
    EXPECT_EQ(tally(tables.zonePieces), std::vector<int>(10, 0));
}

TEST_F(ZonesTest, AZoneOutsideOneToNineStopsZonepkgInsteadOfLosingPieces)
{
    buildSort(tables);
    context.references.zoneChart[400] = QStringLiteral("0");
    // zoneFinder passes the 0 through, so the range check belongs to zonepkg.
    EXPECT_EQ(presort::zoneFinder(context, 40001, true), "0");
    // A try block instead of EXPECT_THROW, because the message must also name the offending zone
    // and ZIP.
    try {
        presort::zonepkg(tables, context, 0, jobdata::PriceLevel::NotSet, jobdata::DestinationEntry::NotSet);
        ADD_FAILURE() << "zone 0 was accepted";
    } catch (const platform::ConversionError& e) {
        EXPECT_STREQ(e.what(), "The local zone chart gives zone 0 for ZIP code 40001; zones run from 1 to 9.");
    }
}

// The result is indexed by package number, which leaves entry 0 empty and makes four entries for
// three packages.
TEST_F(ZonesTest, TheZonesOfEveryPackageMatchZonepkgAndLeaveTheTalliesAlone)
{
    buildSort(tables);
    const std::vector<QString> zones = presort::zonesOfEveryPackage(tables, context);
    // ASSERT rather than EXPECT, since the lines below index into the vector.
    ASSERT_EQ(zones.size(), 4u);
    EXPECT_EQ(zones[0], "");
    // Must come before the loop, whose zonepkg calls add to these tallies.
    EXPECT_EQ(tally(tables.zonePieces), std::vector<int>(10, 0));
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(zones[std::size_t(p)], presort::zonepkg(tables, context, p, jobdata::PriceLevel::NotSet, jobdata::DestinationEntry::NotSet)) << p;
}
