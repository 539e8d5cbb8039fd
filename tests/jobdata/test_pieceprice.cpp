/*
 * Checks how a parcel gets its price: whether its mailing pays by the pound, which price line its
 * level and entry fall on, and which cells of the price tables are then read. The three tests
 * follow that order, and the last one feeds the answer of marketingByPound into piecePrice, as the
 * two must agree on the weight limit. The settings supply weight, weight flag and price category,
 * while the mail category is passed in separately.
 */
#include "jobdata/pieceprice.h"
#include "jobdata/pricetables.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"

#include <gtest/gtest.h>

namespace {

using jobdata::Category;

jobdata::Settings weighed(const char* ounces, const char* weightFlag = "1", const char* priceCategory = "0")
{
    jobdata::Settings settings;
    settings.mailtypeList.setLines({"", "0", priceCategory, "3", weightFlag, ounces, "100", "70", "0", "1", "0"});
    return settings;
}

} // namespace

// Machinable parcels pay by the pound at every weight; the other two kinds from just over 3.3 oz.
TEST(PiecePrice, WhichMailingsPayByThePound)
{
    struct Case {
        Category category;
        const char* ounces;
        const char* flag;
        bool byPound;
    };
    // The limit itself still pays by the piece: "3.3" and "3.3000" are the same number, and 3.3001
    // is the first case above it. With the flag at "0" the 8 ounces do not count, but a machinable
    // parcel pays by the pound even then.
    const Case cases[] = {
        {Category::MarketingMachinable, "0.1", "1", true},
        {Category::MarketingMachinable, "1", "1", true},
        {Category::MarketingMachinable, "3.3", "1", true},
        {Category::MarketingMachinable, "1", "0", true},
        {Category::MarketingParcel, "3.3", "1", false},
        {Category::MarketingParcel, "3.3000", "1", false},
        {Category::MarketingParcel, "3.3001", "1", true},
        {Category::MarketingParcel, "15.99", "1", true},
        {Category::MarketingParcel, "8", "0", false},  // no weight entered
        {Category::MarketingIrregular, "3.3", "1", false},
        {Category::MarketingIrregular, "3.3001", "1", true},
        {Category::LightweightIrregular, "8", "1", false},
        {Category::FirstClassMachinable, "8", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jobdata::marketingByPound(c.category, weighed(c.ounces, c.flag)), c.byPound)
            << jobdata::categoryText(c.category).toStdString() << " " << c.ounces << " oz, flag " << c.flag;
}

// A level and entry the category has no price for takes the line the statement puts it on.
TEST(PiecePrice, PiecesWithoutALineOfTheirOwnArePricedOnTheNextLine)
{
    struct Case {
        Category category;
        const char* level;
        const char* entry;
        const char* lineLevel;
        const char* lineEntry;
    };
    // The first two cases have a line of their own and keep it. The others move to the NDC level
    // and keep their entry if NDC has a line for it: SCF with DNDC becomes NDC with DNDC, but SCF
    // with DSCF becomes NDC with None.
    const Case cases[] = {
        {Category::MarketingParcel, "5D", "DSCF", "5D", "DSCF"},
        {Category::MarketingParcel, "SCF", "DNDC", "SCF", "DNDC"},
        {Category::MarketingParcel, "5D", "None", "NDC", "None"},
        {Category::MarketingParcel, "MNDC", "DNDC", "NDC", "DNDC"},
        {Category::MarketingParcel, "", "", "NDC", "None"},
        {Category::MarketingMachinable, "SCF", "DSCF", "NDC", "None"},
        {Category::MarketingMachinable, "SCF", "DNDC", "NDC", "DNDC"},
        {Category::LightweightMachinable, "SCF", "DNDC", "NDC", "DNDC"},
        {Category::LightweightIrregular, "SCF", "None", "NDC", "None"},
    };
    for (const Case& c : cases) {
        const jobdata::PriceLine line = jobdata::pricedLine(jobdata::priceLinesOf(c.category),
                                                            {QLatin1String(c.level), QLatin1String(c.entry)});
        EXPECT_EQ(line.first, QLatin1String(c.lineLevel)) << c.level << "/" << c.entry;
        EXPECT_EQ(line.second, QLatin1String(c.lineEntry)) << c.level << "/" << c.entry;
    }
    // Seven is the number of priced cells in one block of mmParcelPrices: two without entry, three
    // for DNDC and two for DSCF. The machinable kinds have no SCF lines, which leaves five.
    EXPECT_EQ(jobdata::priceLinesOf(Category::MarketingParcel).size(), 7u);
    EXPECT_EQ(jobdata::priceLinesOf(Category::MarketingMachinable).size(), 5u);
    EXPECT_EQ(jobdata::priceLinesOf(Category::LightweightMachinable).size(), 5u);
}

// The cells every paper reads, for each kind of Marketing Mail parcel and Lightweight.
TEST(PiecePrice, CellsOfEachKind)
{
    jobdata::PriceTables prices;
    prices.loadPriceTables();
    struct Case {
        const char* what;
        Category category;
        const char* priceCategory;
        const char* ounces;
        const char* level;
        const char* entry;
        // The cases refer to cells of the loaded tables, not to copied prices, so this test checks
        // the choice of the cell and needs no change when a price does. The tables must be loaded
        // before the cases are made and must outlive them.
        const QString& piece;
        const QString& pound;
    };
    const auto& heavy = prices.mmHeavyPrices;
    const QString none;
    // Parcel tables have 4 columns to an entry row and start nonprofit at 40, so 40 + 8 + 3 is
    // nonprofit, DSCF, 5D. A heavy group has 7 cells, 4 piece prices and then 3 pound prices by
    // entry: 7 * 4 + 4 + 2 is the DSCF pound price of group 4. Lightweight has 7 cells to the
    // ounce and rounds up, so 1.01 oz reads the second row. Machinable parcels read group 16 under
    // either price category.
    const Case cases[] = {
        {"Marketing Parcels light", Category::MarketingParcel, "0", "3.3", "5D", "DNDC", prices.mmParcelPrices[4 + 3], none},
        {"Marketing Parcels nonprofit light", Category::MarketingParcel, "1", "2", "NDC", "None",
         prices.mmParcelPrices[40 + 1], none},
        {"Marketing Parcels heavy", Category::MarketingParcel, "0", "3.3001", "SCF", "DSCF", heavy[7 * 4 + 2],
         heavy[7 * 4 + 4 + 2]},
        {"Marketing Parcels nonprofit heavy", Category::MarketingParcel, "1", "8", "MNDC", "None", heavy[7 * 14 + 0],
         heavy[7 * 14 + 4]},
        {"irregular light", Category::MarketingIrregular, "1", "1", "5D", "DSCF", prices.mmOtherParcelPrices[40 + 8 + 3],
         none},
        {"irregular heavy", Category::MarketingIrregular, "1", "4", "NDC", "DNDC", heavy[7 * 15 + 1], heavy[7 * 15 + 5]},
        {"machinable at 1 oz", Category::MarketingMachinable, "1", "1", "NDC", "None", heavy[7 * 16 + 1], heavy[7 * 16 + 4]},
        {"machinable at 3.3 oz", Category::MarketingMachinable, "0", "3.3", "5D", "DSCF", heavy[7 * 16 + 3],
         heavy[7 * 16 + 6]},
        {"Lightweight 1 oz", Category::LightweightMachinable, "0", "1", "MNDC", "None", prices.pslwPrices[0], none},
        {"Lightweight 1.01 oz", Category::LightweightIrregular, "0", "1.01", "SCF", "DSCF", prices.pslwPrices[7 + 4], none},
        {"Lightweight 4 oz DNDC 5-digit", Category::LightweightIrregular, "0", "4", "5D", "DNDC", prices.pslwPrices[21 + 5],
         none},
    };
    for (const Case& c : cases) {
        const jobdata::Settings settings = weighed(c.ounces, "1", c.priceCategory);
        const jobdata::PiecePrice p =
            jobdata::piecePrice(prices, settings, c.category, jobdata::marketingByPound(c.category, settings),
                                {QLatin1String(c.level), QLatin1String(c.entry)});
        // Without this check, an expected cell that is empty would match an empty result and the
        // case would prove nothing.
        EXPECT_FALSE(p.piece.isEmpty()) << c.what;
        EXPECT_EQ(p.piece, c.piece) << c.what;
        // A mailing that pays by the piece alone must give an empty pound price, not "0".
        EXPECT_EQ(p.pound, c.pound) << c.what;
    }
}
