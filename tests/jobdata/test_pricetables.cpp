/*
 * Checks the postage price tables of jobdata::PriceTables against fixed expectations: how long
 * each table is, which entries hold a price, what single entries say and how the text is written.
 * A table is a flat list of texts, and an entry number packs rate block, destination or weight
 * row, and column into one index, so much of the checking is about that arithmetic. The fixture
 * loads a fresh set of tables before each test, which lets tests clear or overwrite them freely.
 * One static list of names, member pointers and counts drives the loops over all tables and the
 * lookup by name. The later tests cover the separate loaders, repeated loading and the exception
 * for an entry number outside a table.
 */
#include "jobdata/pricetables.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Ties a table's name to the member that holds it and to its expected counts. The name is used for
// lookup, for failure output and for the text expected in the out-of-range message, so it has to
// match the name the library reports.
struct TableInfo {
    const char* name;
    // A pointer to member rather than a pointer to a table, so the constant list needs no
    // PriceTables object. It is applied with prices.*t.table to whichever object a test has
    // loaded.
    jobdata::PriceTable jobdata::PriceTables::*table;
    int size;    // number of entries
    int filled;  // entries that hold a price (including "0")
};

// The two counts differ where an index position has no price. For bpmNonPresortPrices, 30 rows of
// 8 columns give 240 entries; 19 rows are priced in 7 columns each, which gives 133. For
// bpmFlatPoundPrices, 3 rows of 8 give 24, less the unused column 0 in each row leaves 21, zero
// prices included. A table added here is picked up by every loop over this list, and it must also
// be listed under its loader in EachLoaderFillsItsOwnTables, or that test expects it to stay
// empty.
const TableInfo allTables[] = {
    {"mmLetterMachPrices", &jobdata::PriceTables::mmLetterMachPrices, 26, 10},
    {"mmLetterBarcodedPrices", &jobdata::PriceTables::mmLetterBarcodedPrices, 56, 18},
    {"mmLetterNonmachPrices", &jobdata::PriceTables::mmLetterNonmachPrices, 52, 22},
    {"mmFlatNonbarcodedPrices", &jobdata::PriceTables::mmFlatNonbarcodedPrices, 52, 22},
    {"mmFlatBarcodedPrices", &jobdata::PriceTables::mmFlatBarcodedPrices, 52, 22},
    {"mmParcelPrices", &jobdata::PriceTables::mmParcelPrices, 52, 14},
    {"mmOtherParcelPrices", &jobdata::PriceTables::mmOtherParcelPrices, 52, 7},
    {"mmHeavyPrices", &jobdata::PriceTables::mmHeavyPrices, 126, 57},
    {"fcLetterPrices", &jobdata::PriceTables::fcLetterPrices, 5, 5},
    {"fcLetterBarcodedPrices", &jobdata::PriceTables::fcLetterBarcodedPrices, 24, 16},
    {"fcFlatPresortPrices", &jobdata::PriceTables::fcFlatPresortPrices, 13, 13},
    {"fcFlatPrices", &jobdata::PriceTables::fcFlatPrices, 56, 52},
    {"fcPackagePrices", &jobdata::PriceTables::fcPackagePrices, 18, 18},
    {"pslwPrices", &jobdata::PriceTables::pslwPrices, 119, 113},
    {"extraServicePrices", &jobdata::PriceTables::extraServicePrices, 56, 21},
    {"bpmNonPresortPrices", &jobdata::PriceTables::bpmNonPresortPrices, 240, 133},
    {"bpmFlatPoundPrices", &jobdata::PriceTables::bpmFlatPoundPrices, 24, 21},
    {"bpmFlatPiecePrices", &jobdata::PriceTables::bpmFlatPiecePrices, 9, 4},
    {"bpmParcelPoundPrices", &jobdata::PriceTables::bpmParcelPoundPrices, 24, 21},
    {"bpmParcelPiecePrices", &jobdata::PriceTables::bpmParcelPiecePrices, 3, 3},
};

const jobdata::PriceTable& tableNamed(const jobdata::PriceTables& prices, const std::string& name)
{
    // The comparison is between a C string and a std::string, so it compares characters, not
    // addresses. The result refers into the caller's object and stays valid only as long as that
    // object does.
    for (const TableInfo& t : allTables)
        if (name == t.name)
            return prices.*t.table;
    // A misspelt name in a test's own data ends that test with this exception instead of checking
    // the wrong table.
    throw std::invalid_argument("test names an unknown table " + name);
}

// Plain strings give readable failure output.
std::vector<std::string> texts(const jobdata::PriceTable& table)
{
    // The result is an independent copy, so a snapshot taken before the tables are changed keeps
    // the old texts. A null and an empty QString both become the empty string and compare equal.
    std::vector<std::string> out;
    for (const QString& entry : table)
        out.push_back(entry.toStdString());
    return out;
}

// The fixture shares its name with the library type, so inside this namespace the library type has
// to be written jobdata::PriceTables.
class PriceTables : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test and calls this before the body, so
    // changes one test makes to the tables do not reach the next.
    void SetUp() override { prices.loadPriceTables(); }
    jobdata::PriceTables prices;
};

TEST_F(PriceTables, EveryTableHasItsEntryCountAndNumberOfPrices)
{
    for (const TableInfo& t : allTables) {
        SCOPED_TRACE(t.name);
        // A wrong size stops the whole test here, because ASSERT_EQ returns from the body; a wrong
        // price count below is recorded and the loop goes on to the next table.
        ASSERT_EQ(static_cast<int>((prices.*t.table).size()), t.size);
        int filled = 0;
        for (const QString& entry : prices.*t.table)
            filled += entry.isEmpty() ? 0 : 1;
        // A price of "0" is not empty and counts as filled.
        EXPECT_EQ(filled, t.filled);
    }
}

// Single entries by number, as the postage computations read them; "" is an entry without a price.
TEST_F(PriceTables, EntriesHoldTheirPriceTexts)
{
    // The entry is the flat index, and an empty text means that the entry must exist but hold no
    // price.
    struct Case { const char* table; int entry; const char* text; };
    // The indexes follow from each table's row width. In the barcoded letter table a row has 4
    // columns and the nonprofit block starts at 40: DSCF is row 2 and AADC column 1, so 4 * 2 + 1
    // = 9. In mmHeavyPrices each kind takes 7 entries, 4 piece prices followed by 3 pound prices,
    // and nonprofit starts at 70: barcoded flats are kind 1, so their commercial DSCF pound price
    // is 7 + 6 = 13, and their nonprofit block begins at 70 + 7 = 77. In bpmNonPresortPrices a row
    // has 8 columns and 6 lb is row 10, so zones 1-2 are at 8 * 10 + 1 = 81.
    const Case cases[] = {
        {"mmLetterMachPrices", 0, ".300"},        // commercial, None, mixed AADC
        {"mmLetterMachPrices", 3, ".263"},        // commercial, DNDC, AADC
        {"mmLetterMachPrices", 4, ""},            // commercial, DSCF, mixed AADC
        {"mmLetterMachPrices", 20, ".185"},       // nonprofit block starts at 20
        {"mmLetterMachPrices", 24, ""},
        {"mmLetterMachPrices", 25, ".141"},

        {"mmLetterBarcodedPrices", 0, ".287"},
        {"mmLetterBarcodedPrices", 3, ".251"},    // commercial, None, 5-digit
        {"mmLetterBarcodedPrices", 9, ".243"},    // commercial, DSCF, AADC
        {"mmLetterBarcodedPrices", 12, ".001"},   // full-service discount, commercial
        {"mmLetterBarcodedPrices", 13, ""},
        {"mmLetterBarcodedPrices", 40, ".172"},
        {"mmLetterBarcodedPrices", 51, ".105"},
        {"mmLetterBarcodedPrices", 52, ".001"},   // full-service discount, nonprofit
        {"mmLetterBarcodedPrices", 53, ""},

        {"mmLetterNonmachPrices", 0, ".646"},
        {"mmLetterNonmachPrices", 6, ".526"},     // commercial, DNDC, 3-digit
        {"mmLetterNonmachPrices", 8, ""},
        {"mmLetterNonmachPrices", 48, ""},
        {"mmLetterNonmachPrices", 51, ".333"},

        {"mmFlatNonbarcodedPrices", 0, ".634"},
        {"mmFlatNonbarcodedPrices", 42, ".384"},  // nonprofit, None, 3-digit
        {"mmFlatNonbarcodedPrices", 51, ".247"},

        {"mmFlatBarcodedPrices", 0, ".598"},
        {"mmFlatBarcodedPrices", 5, ".526"},      // commercial, DNDC, ADC
        {"mmFlatBarcodedPrices", 51, ".174"},

        {"mmParcelPrices", 0, "1.577"},
        {"mmParcelPrices", 2, ""},                // no SCF price without destination entry
        {"mmParcelPrices", 4, ""},                // no mixed NDC price with DNDC
        {"mmParcelPrices", 6, ".879"},
        {"mmParcelPrices", 9, ""},                // no NDC price with DSCF
        {"mmParcelPrices", 44, ""},
        {"mmParcelPrices", 45, "1.056"},
        {"mmParcelPrices", 51, ".599"},

        {"mmOtherParcelPrices", 0, ""},
        {"mmOtherParcelPrices", 40, "1.637"},
        {"mmOtherParcelPrices", 46, ".955"},
        {"mmOtherParcelPrices", 51, ".739"},

        {"mmHeavyPrices", 0, ""},                 // kind 0 unused
        {"mmHeavyPrices", 7, ".374"},             // commercial barcoded flats, mixed ADC piece
        {"mmHeavyPrices", 13, ".683"},            // commercial barcoded flats, DSCF pound
        {"mmHeavyPrices", 14, ".410"},            // commercial nonmachinable letters
        {"mmHeavyPrices", 21, ""},                // kind 3 unused
        {"mmHeavyPrices", 28, "1.340"},           // commercial Marketing Parcels
        {"mmHeavyPrices", 32, "1.150"},
        {"mmHeavyPrices", 34, ".663"},
        {"mmHeavyPrices", 35, ""},                // commercial other parcels do not exist
        {"mmHeavyPrices", 48, ""},
        {"mmHeavyPrices", 49, ".058"},            // parcel nonbarcode surcharge, commercial
        {"mmHeavyPrices", 70, ""},
        {"mmHeavyPrices", 77, ".241"},            // nonprofit barcoded flats
        {"mmHeavyPrices", 80, ".036"},
        {"mmHeavyPrices", 105, "1.419"},          // nonprofit irregular other parcels
        {"mmHeavyPrices", 112, "1.308"},          // nonprofit machinable other parcels
        {"mmHeavyPrices", 113, ".912"},
        {"mmHeavyPrices", 114, ""},               // ... which have no SCF price
        {"mmHeavyPrices", 115, ".626"},
        {"mmHeavyPrices", 118, ".549"},
        {"mmHeavyPrices", 119, ".058"},           // parcel nonbarcode surcharge, nonprofit
        {"mmHeavyPrices", 125, ""},

        {"fcLetterPrices", 0, ".458"},
        {"fcLetterPrices", 3, ".458"},
        {"fcLetterPrices", 4, ".280"},            // postcard

        {"fcLetterBarcodedPrices", 0, ".424"},
        {"fcLetterBarcodedPrices", 1, ".408"},
        {"fcLetterBarcodedPrices", 15, ".378"},   // 3.5 oz, 5-digit
        {"fcLetterBarcodedPrices", 16, ".274"},   // postcard, mixed AADC
        {"fcLetterBarcodedPrices", 19, ".257"},
        {"fcLetterBarcodedPrices", 20, ".003"},   // full-service discount
        {"fcLetterBarcodedPrices", 21, ""},

        {"fcFlatPresortPrices", 0, ".799"},
        {"fcFlatPresortPrices", 1, "1.009"},
        {"fcFlatPresortPrices", 12, "3.319"},

        {"fcFlatPrices", 0, ".705"},
        {"fcFlatPrices", 7, ".684"},              // 2 oz, 5-digit
        {"fcFlatPrices", 48, "3.225"},            // 13 oz, mixed ADC
        {"fcFlatPrices", 51, "2.994"},
        {"fcFlatPrices", 52, ""},

        {"fcPackagePrices", 0, "2.66"},
        {"fcPackagePrices", 4, "2.79"},
        {"fcPackagePrices", 9, "3.50"},
        {"fcPackagePrices", 15, "4.94"},          // 15.999 oz
        {"fcPackagePrices", 16, ".20"},           // irregular parcel surcharge
        {"fcPackagePrices", 17, ".20"},           // parcel nonbarcode surcharge

        {"pslwPrices", 0, "3.22"},
        {"pslwPrices", 6, "1.68"},
        {"pslwPrices", 28, "3.40"},               // 5 oz, MNDC
        {"pslwPrices", 30, "2.71"},               // 5 oz, NDC with DNDC
        {"pslwPrices", 105, "4.72"},              // 15.999 oz, MNDC
        {"pslwPrices", 111, "2.52"},
        {"pslwPrices", 112, ".20"},               // IMpb noncompliant fee
        {"pslwPrices", 113, ""},

        {"extraServicePrices", 0, "3.45"},
        {"extraServicePrices", 1, "8.55"},
        {"extraServicePrices", 2, ""},
        {"extraServicePrices", 8, "2.10"},
        {"extraServicePrices", 15, "1.30"},
        {"extraServicePrices", 16, "5.05"},
        {"extraServicePrices", 25, "1.50"},
        {"extraServicePrices", 32, "2.55"},
        {"extraServicePrices", 40, "11.90"},
        {"extraServicePrices", 44, "1.60"},
        {"extraServicePrices", 48, ".39"},
        {"extraServicePrices", 49, ""},

        {"bpmNonPresortPrices", 0, ""},           // zone column 0 is never used
        {"bpmNonPresortPrices", 1, "2.58"},       // 1 lb, zones 1-2
        {"bpmNonPresortPrices", 7, "3.18"},       // 1 lb, zones 8-9
        {"bpmNonPresortPrices", 71, "5.46"},      // 5 lb, zones 8-9
        {"bpmNonPresortPrices", 81, "3.69"},      // 6 lb is row 10
        {"bpmNonPresortPrices", 183, "10.13"},    // 12 lb, zones 8-9
        {"bpmNonPresortPrices", 231, "12.09"},    // 15 lb, zones 8-9
        {"bpmNonPresortPrices", 239, ""},

        {"bpmFlatPoundPrices", 1, ".138"},
        {"bpmFlatPoundPrices", 7, ".500"},
        {"bpmFlatPoundPrices", 9, ".064"},
        {"bpmFlatPoundPrices", 12, ".226"},
        {"bpmFlatPoundPrices", 13, "0"},
        {"bpmFlatPoundPrices", 17, ".037"},
        {"bpmFlatPoundPrices", 18, "0"},
        {"bpmFlatPoundPrices", 23, "0"},

        {"bpmFlatPiecePrices", 0, "1.230"},
        {"bpmFlatPiecePrices", 2, ".682"},
        {"bpmFlatPiecePrices", 3, ".001"},        // full-service discount per flat
        {"bpmFlatPiecePrices", 4, ""},

        {"bpmParcelPoundPrices", 1, ".187"},
        {"bpmParcelPoundPrices", 7, ".616"},
        {"bpmParcelPoundPrices", 12, ".248"},
        {"bpmParcelPoundPrices", 17, ".073"},
        {"bpmParcelPoundPrices", 23, "0"},

        {"bpmParcelPiecePrices", 0, "1.469"},
        {"bpmParcelPiecePrices", 2, ".921"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " entry " + std::to_string(c.entry));
        // Reading through priceEntry rather than indexing the table also exercises the
        // bounds-checked access; an entry outside the table would throw and end the test.
        EXPECT_EQ(jobdata::priceEntry(tableNamed(prices, c.table), c.entry).toStdString(), c.text);
    }
}

// Combinations for which no price exists: the readers must find the empty text there.
TEST_F(PriceTables, CombinationsWithoutPriceAreEmpty)
{
    // Both first and last are included, and stride is the step between them: 1 walks a contiguous
    // block, a row width walks down one column, and a block offset pairs the commercial entry with
    // its nonprofit twin. The what text appears only in failure output.
    struct Range { const char* table; int first; int last; int stride; const char* what; };
    // Examples: 4 to 24 by 20 visits entries 4 and 24, the same gap in both rate blocks. 2 to 10
    // by 4 visits 2, 6 and 10, which is the 3-digit column in three destination rows. 0 to 232 by
    // 8 visits column 0 of all 30 rows.
    const Range ranges[] = {
        {"mmLetterMachPrices", 4, 24, 20, "mixed AADC with DSCF"},
        {"mmLetterBarcodedPrices", 8, 48, 40, "mixed AADC with DSCF"},
        {"mmLetterNonmachPrices", 8, 48, 40, "mixed ADC with DSCF"},
        {"mmFlatNonbarcodedPrices", 8, 48, 40, "mixed ADC with DSCF"},
        {"mmFlatBarcodedPrices", 8, 48, 40, "mixed ADC with DSCF"},
        {"mmParcelPrices", 8, 48, 40, "mixed NDC with DSCF"},
        {"mmOtherParcelPrices", 8, 48, 40, "mixed NDC with DSCF"},
        {"mmLetterBarcodedPrices", 2, 10, 4, "3-digit, commercial"},
        {"mmLetterBarcodedPrices", 42, 50, 4, "3-digit, nonprofit"},
        {"fcLetterBarcodedPrices", 2, 18, 4, "3-digit"},
        {"mmOtherParcelPrices", 0, 39, 1, "commercial block"},
        {"mmHeavyPrices", 35, 48, 1, "commercial other parcels"},
        {"bpmNonPresortPrices", 72, 79, 1, "row 9 (5.5 lb)"},
        {"bpmNonPresortPrices", 232, 239, 1, "row 29 (15.5 lb)"},
        {"bpmNonPresortPrices", 0, 232, 8, "zone column 0"},
        {"bpmFlatPoundPrices", 0, 16, 8, "zone column 0"},
        {"bpmParcelPoundPrices", 0, 16, 8, "zone column 0"},
    };
    for (const Range& r : ranges) {
        const jobdata::PriceTable& table = tableNamed(prices, r.table);
        // The last value must be reachable from first in whole strides, otherwise the loop stops
        // short of it without any failure.
        for (int entry = r.first; entry <= r.last; entry += r.stride)
            EXPECT_TRUE(jobdata::priceEntry(table, entry).isEmpty()) << r.table << " entry " << entry << ", " << r.what;
    }
    // Above 5 pounds only whole pounds are priced: every odd row from 9 on is empty, every even one full.
    for (int row = 9; row < 30; ++row)
        for (int zone = 1; zone <= 7; ++zone)
            EXPECT_EQ(prices.bpmNonPresortPrices.at(8 * row + zone).isEmpty(), row % 2 == 1) << "row " << row << " zone " << zone;
}

// In the presorted pound tables a zero price is the text "0", never the empty text.
TEST_F(PriceTables, BpmPoundTablesHoldZeroWhereThePriceIsZero)
{
    // Both tables have the same layout, three rows of 8 columns for None, DNDC and DSCF, so one
    // set of index formulas serves them both.
    for (const jobdata::PriceTable* table : {&prices.bpmFlatPoundPrices, &prices.bpmParcelPoundPrices}) {
        for (int zone = 1; zone <= 7; ++zone) {
            // Column 1 covers zones 1 and 2, so from there on the column number is one less than
            // the zone: column 5 is zone 6. In the DNDC row the first zero is therefore entry 8 +
            // 5 = 13.
            const bool dndcZero = zone >= 5;  // columns 5-7: zones 6 to 9
            // In the DSCF row only column 1, entry 17, has a price above zero; entries 18 to 23
            // are "0".
            const bool dscfZero = zone >= 2;  // columns 2-7: zones 3 to 9
            EXPECT_NE(table->at(0 * 8 + zone), QStringLiteral("0")) << "None, zone column " << zone;
            // Comparing two truth values checks both directions: a missing zero fails, and so does
            // a zero in a column that should carry a real price.
            EXPECT_EQ(table->at(1 * 8 + zone) == QStringLiteral("0"), dndcZero) << "DNDC, zone column " << zone;
            EXPECT_EQ(table->at(2 * 8 + zone) == QStringLiteral("0"), dscfZero) << "DSCF, zone column " << zone;
            // Needed besides the comparison above, because an empty text is also different from
            // "0" and would pass in the columns where a nonzero price is expected.
            EXPECT_FALSE(table->at(1 * 8 + zone).isEmpty());
            EXPECT_FALSE(table->at(2 * 8 + zone).isEmpty());
        }
    }
}

// The first four weight steps cost the same, so steps 1 to 3 are compared with step 0. The row
// width differs by table: one entry per step for letters and packages, 7 for pslwPrices and 4 for
// barcoded letters. Step 3 of pslwPrices is entries 21 to 27; entry 28 starts the 5 oz row, where
// the price changes from 3.22 to 3.40. Entry 4 of fcLetterPrices is the postcard and stays outside
// the loop.
TEST_F(PriceTables, EqualPricesForTheLightWeightSteps)
{
    for (int step = 1; step < 4; ++step) {
        EXPECT_EQ(prices.fcLetterPrices.at(step), prices.fcLetterPrices.at(0));
        EXPECT_EQ(prices.fcPackagePrices.at(step), prices.fcPackagePrices.at(0));
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(prices.pslwPrices.at(7 * step + column), prices.pslwPrices.at(column)) << "step " << step;
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(prices.fcLetterBarcodedPrices.at(4 * step + column), prices.fcLetterBarcodedPrices.at(column));
    }
}

// Readers convert entries with the C locale; every price is a plain decimal, below one dollar
// written without a leading zero (".300", never "0.300").
TEST_F(PriceTables, EveryPriceIsACLocaleDecimal)
{
    // Three forms are allowed: a lone "0", a number with a nonzero first digit and decimals such
    // as "11.90", or decimals alone such as ".300". "0.300" and "5" are rejected although both
    // convert to numbers, so the conversion check alone would not notice them.
    const QRegularExpression shape(QStringLiteral(R"(^(0|[1-9][0-9]*\.[0-9]+|\.[0-9]+)$)"));
    const QLocale c = QLocale::c();
    for (const TableInfo& t : allTables) {
        for (std::size_t entry = 0; entry < (prices.*t.table).size(); ++entry) {
            const QString& text = (prices.*t.table)[entry];
            if (text.isEmpty())
                continue;
            bool ok = false;
            // A failed conversion returns 0.0, which would pass both range checks, so ok has to be
            // checked on its own.
            const double value = c.toDouble(text, &ok);
            EXPECT_TRUE(ok) << t.name << " entry " << entry << ": " << text.toStdString();
            EXPECT_GE(value, 0.0) << t.name << " entry " << entry;
            // The upper bound catches a misplaced decimal point that the pattern accepts, such as
            // "120.9" for "12.09".
            EXPECT_LT(value, 20.0) << t.name << " entry " << entry;
            EXPECT_TRUE(shape.match(text).hasMatch()) << t.name << " entry " << entry << ": " << text.toStdString();
        }
    }
}

// Each loader builds exactly its own tables and leaves the others alone.
TEST_F(PriceTables, EachLoaderFillsItsOwnTables)
{
    // The load functions capture the fixture, so they act on the same prices object whose tables
    // are cleared and measured below.
    struct Loader { const char* name; std::function<void()> load; std::vector<std::string> tables; };
    const Loader loaders[] = {
        {"loadstdltrrates", [this] { prices.loadstdltrrates(); },
         {"mmLetterMachPrices", "mmLetterBarcodedPrices", "mmLetterNonmachPrices"}},
        {"loadstdnlrates", [this] { prices.loadstdnlrates(); },
         {"mmFlatNonbarcodedPrices", "mmFlatBarcodedPrices", "mmParcelPrices", "mmOtherParcelPrices"}},
        {"loadstdpclbrates", [this] { prices.loadstdpclbrates(); }, {"mmHeavyPrices"}},
        {"loadfcrates", [this] { prices.loadfcrates(); },
         {"fcLetterPrices", "fcLetterBarcodedPrices", "fcFlatPresortPrices", "fcFlatPrices", "fcPackagePrices"}},
        {"loadltwrates", [this] { prices.loadltwrates(); }, {"pslwPrices"}},
        {"loadextrassrates", [this] { prices.loadextrassrates(); }, {"extraServicePrices"}},
        {"loadBpmrates", [this] { prices.loadBpmrates(); },
         {"bpmNonPresortPrices", "bpmFlatPoundPrices", "bpmFlatPiecePrices", "bpmParcelPoundPrices",
          "bpmParcelPiecePrices"}},
    };
    for (const Loader& loader : loaders) {
        SCOPED_TRACE(loader.name);
        // All tables are emptied before each loader runs. Otherwise the contents from SetUp or
        // from the previous loader would hide a loader that skips one of its tables, or make it
        // look as if it had filled a foreign one.
        for (const TableInfo& t : allTables)
            (prices.*t.table).clear();
        loader.load();
        for (const TableInfo& t : allTables) {
            // The search compares the list's strings with the characters of t.name. For
            // loadltwrates, pslwPrices must come out with 119 entries and the other tables with 0.
            const bool own = std::find(loader.tables.begin(), loader.tables.end(), t.name) != loader.tables.end();
            EXPECT_EQ(static_cast<int>((prices.*t.table).size()), own ? t.size : 0) << t.name;
        }
    }
}

// Loading has to replace old contents rather than append to them or fill only the gaps, so it can
// be repeated on an object that is already loaded or has been changed.
TEST_F(PriceTables, LoadingAgainRestoresTheSameTables)
{
    // Filled in the order of allTables, so index i in the comparison below refers to the same
    // table in both.
    std::vector<std::vector<std::string>> before;
    for (const TableInfo& t : allTables)
        before.push_back(texts(prices.*t.table));

    // Disturb the tables: wrong sizes, stray texts, an emptied price.
    prices.mmHeavyPrices.assign(3, QStringLiteral("9.99"));
    prices.pslwPrices.push_back(QStringLiteral("1.00"));
    // Entry 13 holds the text "0", so this turns a zero price into a missing one. The next line
    // does the opposite and puts a price into an entry that should be empty.
    prices.bpmFlatPoundPrices[13] = QString();
    prices.extraServicePrices[2] = QStringLiteral("7.77");

    prices.loadPriceTables();
    for (std::size_t i = 0; i < std::size(allTables); ++i)
        EXPECT_EQ(texts(prices.*allTables[i].table), before[i]) << allTables[i].name;
}

// Valid numbers run from 0 to size - 1. Both ends must be accepted, and the nearest number beyond
// each end must throw.
TEST_F(PriceTables, PriceEntryRejectsNumbersOutsideTheTable)
{
    for (const TableInfo& t : allTables) {
        SCOPED_TRACE(t.name);
        const int size = static_cast<int>((prices.*t.table).size());
        EXPECT_NO_THROW(jobdata::priceEntry(prices.*t.table, 0));
        EXPECT_NO_THROW(jobdata::priceEntry(prices.*t.table, size - 1));
        for (int entry : {-1, size}) {
            // The exception is caught by hand because its text is compared too. If nothing is
            // thrown, the failure is recorded and the loop continues; an exception of another type
            // is not caught here and ends the test.
            try {
                jobdata::priceEntry(prices.*t.table, entry);
                ADD_FAILURE() << "no exception for entry " << entry;
            } catch (const std::out_of_range& e) {
                // For mmLetterMachPrices and entry 26 the expected text is "Price table
                // mmLetterMachPrices has no entry 26; it holds 26 entries." The call passes only
                // the table and the number, so the name in the message has to be found from the
                // table itself.
                EXPECT_EQ(std::string(e.what()),
                          "Price table " + std::string(t.name) + " has no entry " + std::to_string(entry)
                              + "; it holds " + std::to_string(size) + " entries.");
            }
        }
    }

    // A table outside any PriceTables object can still be read, but has no name to report. Its
    // three entries match the size of bpmParcelPiecePrices, so a lookup that went by size alone
    // would give the wrong name here.
    const jobdata::PriceTable other(3, QStringLiteral(".10"));
    EXPECT_EQ(jobdata::priceEntry(other, 2), QStringLiteral(".10"));
    try {
        jobdata::priceEntry(other, 3);
        ADD_FAILURE() << "no exception for a table of three entries";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Price table (not a built-in table) has no entry 3; it holds 3 entries.");
    }
}

} // namespace
