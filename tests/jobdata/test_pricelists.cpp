// Every entry of every built-in price table, checked against the USPS price lists as they are
// printed: one block per list, in the list's own rows and columns, read by a small parser. The
// program's tables are typed another way (by loader calls), so a mistyped, swapped or shifted
// price shows up here even though every paper that reads the tables would agree with itself.
#include "jobdata/pricetables.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace {

// The price lists. A row is "| label | label | price | price |"; a dash is a combination without a
// price, and "(none)" a cell the list does not have.
struct PriceList {
    // The key by which rowsOf finds the block. Mostly it is also the name of the table, but a
    // block can feed two tables, as the flat and parcel prices of Bound Printed Matter do.
    const char* name;
    // Raw text in UTF-8, one list row to a line. The line breaks after the opening and before the
    // closing bracket belong to the text.
    const char* rows;
};

// Prices stay quoted because the tables hold text: ".300" and "0.300" would count as different. A
// quoted "0" is an entry with that text, whereas a dash means that the entry must be empty. Some
// entries do not stand in these blocks, such as the full-service discount, and the tests add them
// by hand.
const PriceList priceLists[] = {
    {"mmLetterMachPrices", R"(
| commercial | None | ".300" | ".287" |
| commercial | DNDC | ".276" | ".263" |
| commercial | DSCF | – | ".256" |
| nonprofit | None | ".185" | ".172" |
| nonprofit | DNDC | ".161" | ".148" |
| nonprofit | DSCF | – | ".141" |
)"},
    {"mmLetterBarcodedPrices", R"(
| commercial | None | ".287" | ".274" | – | ".251" |
| commercial | DNDC | ".263" | ".250" | – | ".227" |
| commercial | DSCF | – | ".243" | – | ".220" |
| nonprofit | None | ".172" | ".159" | – | ".136" |
| nonprofit | DNDC | ".148" | ".135" | – | ".112" |
| nonprofit | DSCF | – | ".128" | – | ".105" |
)"},
    {"mmLetterNonmachPrices", R"(
| commercial | None | ".646" | ".573" | ".550" | ".479" |
| commercial | DNDC | ".622" | ".549" | ".526" | ".455" |
| commercial | DSCF | – | ".542" | ".519" | ".448" |
| nonprofit | None | ".531" | ".458" | ".435" | ".364" |
| nonprofit | DNDC | ".507" | ".434" | ".411" | ".340" |
| nonprofit | DSCF | – | ".427" | ".404" | ".333" |
)"},
    {"mmFlatNonbarcodedPrices", R"(
| commercial | None | ".634" | ".602" | ".550" | ".466" |
| commercial | DNDC | ".593" | ".561" | ".509" | ".425" |
| commercial | DSCF | – | ".549" | ".497" | ".413" |
| nonprofit | None | ".468" | ".436" | ".384" | ".300" |
| nonprofit | DNDC | ".427" | ".395" | ".343" | ".259" |
| nonprofit | DSCF | – | ".383" | ".331" | ".247" |
)"},
    {"mmFlatBarcodedPrices", R"(
| commercial | None | ".598" | ".567" | ".500" | ".393" |
| commercial | DNDC | ".557" | ".526" | ".459" | ".352" |
| commercial | DSCF | – | ".514" | ".447" | ".340" |
| nonprofit | None | ".432" | ".401" | ".334" | ".227" |
| nonprofit | DNDC | ".391" | ".360" | ".293" | ".186" |
| nonprofit | DSCF | – | ".348" | ".281" | ".174" |
)"},
    {"mmParcelPrices", R"(
| commercial | None | "1.577" | "1.243" | – | – |
| commercial | DNDC | – | "1.193" | ".879" | ".786" |
| commercial | DSCF | – | – | ".829" | ".736" |
| nonprofit | None | "1.440" | "1.106" | – | – |
| nonprofit | DNDC | – | "1.056" | ".742" | ".649" |
| nonprofit | DSCF | – | – | ".692" | ".599" |
)"},
    {"mmOtherParcelPrices", R"(
| commercial | None | – | – | – | – |
| commercial | DNDC | – | – | – | – |
| commercial | DSCF | – | – | – | – |
| nonprofit | None | "1.637" | "1.387" | – | – |
| nonprofit | DNDC | – | "1.336" | ".955" | ".793" |
| nonprofit | DSCF | – | – | ".901" | ".739" |
)"},
    {"mmHeavyPrices", R"(
| 0 | (not used) | commercial | – | – | – | – | – | – | – |
| 10 | (not used) | nonprofit | – | – | – | – | – | – | – |
| 1 | flats, barcoded | commercial | ".374" | ".343" | ".276" | ".169" | ".894" | ".731" | ".683" |
| 11 | flats, barcoded | nonprofit | ".241" | ".210" | ".143" | ".036" | ".764" | ".601" | ".553" |
| 2 | letters, nonmachinable | commercial | ".410" | ".378" | ".326" | ".242" | ".894" | ".731" | ".683" |
| 12 | letters, nonmachinable | nonprofit | ".277" | ".245" | ".193" | ".109" | ".764" | ".601" | ".553" |
| 3 | (not used) | commercial | – | – | – | – | – | – | – |
| 13 | (not used) | nonprofit | – | – | – | – | – | – | – |
| 4 | Marketing Parcels | commercial | "1.340" | "1.006" | ".692" | ".599" | "1.150" | ".905" | ".663" |
| 14 | Marketing Parcels | nonprofit | "1.246" | ".912" | ".598" | ".505" | ".941" | ".696" | ".454" |
| 5 | other parcels, irregular | commercial | – | – | – | – | – | – | – |
| 15 | other parcels, irregular | nonprofit | "1.419" | "1.169" | ".788" | ".626" | "1.057" | ".812" | ".549" |
| 6 | other parcels, machinable | commercial | – | – | – | – | – | – | – |
| 16 | other parcels, machinable | nonprofit | "1.308" | ".912" | – | ".626" | "1.057" | ".812" | ".549" |
)"},
    {"fcLetterPrices", R"(
| value | ".458" | ".458" | ".458" | ".458" | ".280" |
)"},
    {"fcLetterBarcodedPrices", R"(
| 0 | 1 oz | ".424" | ".408" | – | ".378" |
| 1 | 2 oz | ".424" | ".408" | – | ".378" |
| 2 | 3 oz | ".424" | ".408" | – | ".378" |
| 3 | 3.5 oz | ".424" | ".408" | – | ".378" |
| 4 | postcard | ".274" | ".268" | – | ".257" |
)"},
    {"fcFlatPresortPrices", R"(
| 1 | ".799" | ".705" | ".632" | ".593" | ".474" |
| 2 | "1.009" | ".915" | ".842" | ".803" | ".684" |
| 3 | "1.219" | "1.125" | "1.052" | "1.013" | ".894" |
| 4 | "1.429" | "1.335" | "1.262" | "1.223" | "1.104" |
| 5 | "1.639" | "1.545" | "1.472" | "1.433" | "1.314" |
| 6 | "1.849" | "1.755" | "1.682" | "1.643" | "1.524" |
| 7 | "2.059" | "1.965" | "1.892" | "1.853" | "1.734" |
| 8 | "2.269" | "2.175" | "2.102" | "2.063" | "1.944" |
| 9 | "2.479" | "2.385" | "2.312" | "2.273" | "2.154" |
| 10 | "2.689" | "2.595" | "2.522" | "2.483" | "2.364" |
| 11 | "2.899" | "2.805" | "2.732" | "2.693" | "2.574" |
| 12 | "3.109" | "3.015" | "2.942" | "2.903" | "2.784" |
| 13 | "3.319" | "3.225" | "3.152" | "3.113" | "2.994" |
)"},
    {"fcPackagePrices", R"(
| 0 | 1 | "2.66" |
| 1 | 2 | "2.66" |
| 2 | 3 | "2.66" |
| 3 | 4 | "2.66" |
| 4 | 5 | "2.79" |
| 5 | 6 | "2.92" |
| 6 | 7 | "3.05" |
| 7 | 8 | "3.18" |
| 8 | 9 | "3.34" |
| 9 | 10 | "3.50" |
| 10 | 11 | "3.66" |
| 11 | 12 | "3.82" |
| 12 | 13 | "4.10" |
| 13 | 14 | "4.38" |
| 14 | 15 | "4.66" |
| 15 | 15.999 | "4.94" |
| 16 | irregular parcel surcharge | ".20" |
| 17 | parcel nonbarcode surcharge | ".20" |
)"},
    {"pslwPrices", R"(
| 0 | 1 | "3.22" | "2.90" | "2.62" | "2.27" | "1.86" | "1.84" | "1.68" |
| 1 | 2 | "3.22" | "2.90" | "2.62" | "2.27" | "1.86" | "1.84" | "1.68" |
| 2 | 3 | "3.22" | "2.90" | "2.62" | "2.27" | "1.86" | "1.84" | "1.68" |
| 3 | 4 | "3.22" | "2.90" | "2.62" | "2.27" | "1.86" | "1.84" | "1.68" |
| 4 | 5 | "3.40" | "3.07" | "2.71" | "2.39" | "1.97" | "1.95" | "1.75" |
| 5 | 6 | "3.52" | "3.18" | "2.80" | "2.51" | "2.08" | "2.06" | "1.82" |
| 6 | 7 | "3.64" | "3.29" | "2.89" | "2.63" | "2.19" | "2.17" | "1.89" |
| 7 | 8 | "3.76" | "3.40" | "2.98" | "2.75" | "2.30" | "2.28" | "1.96" |
| 8 | 9 | "3.88" | "3.51" | "3.09" | "2.87" | "2.41" | "2.39" | "2.03" |
| 9 | 10 | "4.00" | "3.62" | "3.20" | "2.99" | "2.52" | "2.50" | "2.10" |
| 10 | 11 | "4.12" | "3.73" | "3.31" | "3.11" | "2.63" | "2.61" | "2.17" |
| 11 | 12 | "4.24" | "3.84" | "3.42" | "3.23" | "2.74" | "2.72" | "2.24" |
| 12 | 13 | "4.36" | "3.95" | "3.55" | "3.35" | "2.85" | "2.83" | "2.31" |
| 13 | 14 | "4.48" | "4.06" | "3.68" | "3.47" | "2.96" | "2.94" | "2.38" |
| 14 | 15 | "4.60" | "4.17" | "3.81" | "3.59" | "3.07" | "3.05" | "2.45" |
| 15 | 15.999 | "4.72" | "4.28" | "3.94" | "3.71" | "3.18" | "3.16" | "2.52" |
)"},
    {"extraServicePrices", R"(
| 0 | Certified Mail | "3.45" |
| 1 | Certified Mail with restricted delivery | "8.55" |
| 8 | insurance, value up to $50 | "2.10" |
| 9 | insurance, up to $100 | "2.70" |
| 10 | insurance, up to $200 | "3.40" |
| 11 | insurance, up to $300 | "4.50" |
| 12 | insurance, up to $400 | "5.65" |
| 13 | insurance, up to $500 | "6.80" |
| 14 | insurance, up to $600 | "9.15" |
| 15 | insurance, each additional $100 | "1.30" |
| 16 | restricted delivery | "5.05" |
| 24 | return receipt | "2.75" |
| 25 | return receipt, electronic | "1.50" |
| 26 | return receipt for merchandise | "4.20" |
| 32 | signature confirmation | "2.55" |
| 40 | Registered Mail, value $0 | "11.90" |
| 41 | Registered Mail, up to $100 | "12.60" |
| 42 | Registered Mail, up to $500 | "14.55" |
| 43 | Registered Mail, up to $1000 | "16.15" |
| 44 | Registered Mail, each additional $1000 | "1.60" |
| 48 | USPS Tracking, Marketing Mail | ".39" |
)"},
    {"bpmNonPresortPrices", R"(
| 0 | 1 | "2.58" | "2.64" | "2.70" | "2.79" | "2.91" | "2.97" | "3.18" |
| 1 | 1.5 | "2.62" | "2.69" | "2.74" | "2.84" | "2.97" | "3.04" | "3.28" |
| 2 | 2 | "2.70" | "2.78" | "2.86" | "2.98" | "3.14" | "3.22" | "3.50" |
| 3 | 2.5 | "2.82" | "2.92" | "3.02" | "3.17" | "3.37" | "3.47" | "3.82" |
| 4 | 3 | "2.95" | "3.07" | "3.19" | "3.37" | "3.61" | "3.73" | "4.16" |
| 5 | 3.5 | "3.08" | "3.22" | "3.36" | "3.57" | "3.85" | "3.99" | "4.50" |
| 6 | 4 | "3.20" | "3.36" | "3.52" | "3.76" | "4.08" | "4.24" | "4.82" |
| 7 | 4.5 | "3.32" | "3.50" | "3.68" | "3.95" | "4.31" | "4.49" | "5.14" |
| 8 | 5 | "3.44" | "3.64" | "3.84" | "4.14" | "4.54" | "4.74" | "5.46" |
| 10 | 6 | "3.69" | "3.93" | "4.17" | "4.54" | "5.03" | "5.27" | "6.13" |
| 12 | 7 | "3.94" | "4.22" | "4.50" | "4.93" | "5.51" | "5.79" | "6.79" |
| 14 | 8 | "4.18" | "4.50" | "4.82" | "5.32" | "5.98" | "6.30" | "7.44" |
| 16 | 9 | "4.43" | "4.80" | "5.17" | "5.73" | "6.47" | "6.84" | "8.13" |
| 18 | 10 | "4.67" | "5.08" | "5.49" | "6.11" | "6.93" | "7.34" | "8.77" |
| 20 | 11 | "4.93" | "5.39" | "5.85" | "6.53" | "7.44" | "7.90" | "9.49" |
| 22 | 12 | "5.17" | "5.67" | "6.17" | "6.91" | "7.90" | "8.40" | "10.13" |
| 24 | 13 | "5.41" | "5.95" | "6.49" | "7.29" | "8.36" | "8.90" | "10.77" |
| 26 | 14 | "5.67" | "6.25" | "6.83" | "7.69" | "8.84" | "9.42" | "11.44" |
| 28 | 15 | "5.91" | "6.53" | "7.15" | "8.07" | "9.31" | "9.93" | "12.09" |
)"},
    {"bpmFlatPoundPrices", R"(
| bpmFlatPoundPrices | None | ".138" | ".149" | ".202" | ".257" | ".329" | ".372" | ".500" |
| bpmFlatPoundPrices | DNDC | ".064" | ".099" | ".126" | ".226" | "0" | "0" | "0" |
| bpmFlatPoundPrices | DSCF | ".037" | "0" | "0" | "0" | "0" | "0" | "0" |
| bpmParcelPoundPrices | None | ".187" | ".223" | ".271" | ".334" | ".409" | ".471" | ".616" |
| bpmParcelPoundPrices | DNDC | ".101" | ".131" | ".178" | ".248" | "0" | "0" | "0" |
| bpmParcelPoundPrices | DSCF | ".073" | "0" | "0" | "0" | "0" | "0" | "0" |
)"},
    {"bpmFlatPiecePrices", R"(
| bpmFlatPiecePrices | "1.230" | "1.128" | ".682" | ".001" |
| bpmParcelPiecePrices | "1.469" | "1.367" | ".921" | (none) |
)"},
};

// Cells of a list row, labels first, prices with their quotes taken off ("" for a dash).
QStringList cellsOf(const QString& row)
{
    // A row starts and ends with a bar, so the split yields an empty piece at both ends. Both must
    // go, or the labels would not be at index 0 and the columns would shift by one.
    QStringList cells = row.split(u'|');
    cells.removeFirst();
    cells.removeLast();
    // By reference, as the cells are changed in place.
    for (QString& c : cells) {
        // Trimming comes first, since the comparisons and the quote check look at the exact text.
        c = c.trimmed();
        // Both marks become an empty text, which the builders below skip. A quoted cell loses its
        // first and last character, so the six characters of ".300" with quotes become four.
        // Labels have no quotes and stay as they are.
        if (c == QStringLiteral("–") || c == QStringLiteral("(none)"))
            c.clear();
        else if (c.startsWith(u'"') && c.endsWith(u'"'))
            c = c.mid(1, c.size() - 2);
    }
    return cells;
}

// Gives the rows of one block in their printed order, each already cut into cells. The tests pick
// labels and prices by cell number, so the number of labels in front matters to the caller.
std::vector<QStringList> rowsOf(const char* name)
{
    for (const PriceList& list : priceLists) {
        // Made a std::string so that the characters are compared and not the two pointers.
        if (std::string(list.name) != name)
            continue;
        std::vector<QStringList> rows;
        // The dash is more than one byte in UTF-8 and would not be recognised if the text were
        // read as Latin-1. Skipping empty parts drops the blank piece before the first row.
        for (const QString& line : QString::fromUtf8(list.rows).split(u'\n', Qt::SkipEmptyParts))
            rows.push_back(cellsOf(line));
        return rows;
    }
    // A misspelt name is reported here by itself. The empty result then lets the caller go on, and
    // its comparison expects no listed price at all.
    ADD_FAILURE() << "no price list " << name;
    return {};
}

// Turns the price kind into the block number the entry formulas multiply with: commercial 0,
// nonprofit 1.
int blockOf(const QString& label)
{
    // An unknown label fails the test but still returns 0, so its prices would land in the
    // commercial block and may cause further mismatches after this first message.
    EXPECT_TRUE(label == u"commercial" || label == u"nonprofit") << label.toStdString();
    return label == u"nonprofit" ? 1 : 0;
}

// The entry rows stand in the tables in the order None, DNDC, DSCF, numbered 0 to 2. An unknown
// label is reported and then treated as None.
int entryRowOf(const QString& label)
{
    EXPECT_TRUE(label == u"None" || label == u"DNDC" || label == u"DSCF") << label.toStdString();
    return label == u"DNDC" ? 1 : label == u"DSCF" ? 2 : 0;
}

// The whole table as the lists give it: entry number to text; every entry not named is empty.
using Expected = std::map<int, QString>;

// Compares a table entry by entry with what the list gives, gaps included. A price in a place
// where the list has none is therefore an error just like a wrong price.
void expectTable(const char* name, const jobdata::PriceTable& table, int size, const Expected& expected)
{
    SCOPED_TRACE(name);
    // Has to be an assertion: the loop indexes up to the given size and must not run on a shorter
    // table. It leaves only this function, so the other tables of the test are still checked.
    ASSERT_EQ(int(table.size()), size);
    for (int entry = 0; entry < size; ++entry) {
        const auto found = expected.find(entry);
        // Entries missing from the map are looked up with find, not with the index operator, which
        // would need a map that can be changed and would add them.
        const QString want = found == expected.end() ? QString() : found->second;
        // Converted to std::string so that a failure prints the two prices readably.
        EXPECT_EQ(table[std::size_t(entry)].toStdString(), want.toStdString()) << name << " entry " << entry;
    }
}

// Rows of block, entry row and sort columns: entry = perBlock * block + perRow * entry row + column.
Expected byBlockAndEntryRow(const char* name, int perBlock, int perRow)
{
    // For the nonprofit DSCF row of mmFlatBarcodedPrices, the last cell goes to 40 * 1 + 4 * 2 + 3
    // = 51, the end of a table of 52. A block uses only its first 3 * perRow entries, so 12 to 39
    // stay out of the map there and must be empty in the table.
    Expected e;
    for (const QStringList& row : rowsOf(name))
        for (int c = 2; c < row.size(); ++c)
            if (!row[c].isEmpty())
                e[perBlock * blockOf(row[0]) + perRow * entryRowOf(row[1]) + (c - 2)] = row[c];
    return e;
}

// Rows numbered in their first cell, the prices from the given cell on: entry = width * row + offset + column.
Expected byNumberedRow(const char* name, int firstPrice, int width, int offset = 0)
{
    // The row number is taken from the first cell and not from the position in the list, so rows
    // may be left out: bpmNonPresortPrices goes from 8 to 10, and the entries of row 9 must be
    // empty. The first cell has to be a number, since toInt gives 0 for other text and the prices
    // would land in row 0. With width 7, row 15 of pslwPrices ends at 7 * 15 + 6 = 111.
    Expected e;
    for (const QStringList& row : rowsOf(name))
        for (int c = firstPrice; c < row.size(); ++c)
            if (!row[c].isEmpty())
                e[width * row[0].toInt() + offset + (c - firstPrice)] = row[c];
    return e;
}

class PriceLists : public ::testing::Test {
protected:
    // Each test gets its own tables, filled by the program's loader. That is the side under test,
    // while the expected values come from the blocks above.
    void SetUp() override { prices.loadPriceTables(); }
    jobdata::PriceTables prices;
};

} // namespace

TEST_F(PriceLists, MarketingMailTablesHoldTheListedPrices)
{
    // Two columns to an entry row and nonprofit from 20 on: the last price is at 20 + 2 * 2 + 1 =
    // 25, hence the size of 26. The tables with four columns start nonprofit at 40 and end at 51.
    expectTable("mmLetterMachPrices", prices.mmLetterMachPrices, 26, byBlockAndEntryRow("mmLetterMachPrices", 20, 2));

    Expected barcoded = byBlockAndEntryRow("mmLetterBarcodedPrices", 40, 4);
    // The discount stands right behind the three entry rows of four, at 12 in the commercial block
    // and at 40 + 12 in the nonprofit one. This makes the table four entries longer than its
    // neighbours.
    barcoded[12] = barcoded[52] = QStringLiteral(".001");  // full-service discount, commercial and nonprofit
    expectTable("mmLetterBarcodedPrices", prices.mmLetterBarcodedPrices, 56, barcoded);

    expectTable("mmLetterNonmachPrices", prices.mmLetterNonmachPrices, 52, byBlockAndEntryRow("mmLetterNonmachPrices", 40, 4));
    expectTable("mmFlatNonbarcodedPrices", prices.mmFlatNonbarcodedPrices, 52,
                byBlockAndEntryRow("mmFlatNonbarcodedPrices", 40, 4));
    expectTable("mmFlatBarcodedPrices", prices.mmFlatBarcodedPrices, 52, byBlockAndEntryRow("mmFlatBarcodedPrices", 40, 4));
    expectTable("mmParcelPrices", prices.mmParcelPrices, 52, byBlockAndEntryRow("mmParcelPrices", 40, 4));
    // The commercial half of this list is all dashes, so the check also requires that the table
    // offers no commercial price here.
    expectTable("mmOtherParcelPrices", prices.mmOtherParcelPrices, 52, byBlockAndEntryRow("mmOtherParcelPrices", 40, 4));

    // Heavy pieces: the group number heads each row, then kind and block, then 4 piece and 3 pound prices.
    Expected heavy;
    // This list does not fit the two builders: its row number leads to the entry, but three labels
    // stand before the prices, and the third has to agree with the number.
    for (const QStringList& row : rowsOf("mmHeavyPrices")) {
        const int group = row[0].toInt();
        // Commercial groups are 0 to 6 and nonprofit groups 10 to 16, so the tens digit is the
        // block. This catches a row whose number and price kind do not belong together.
        EXPECT_EQ(group / 10, blockOf(row[2])) << "group " << group;
        // The first four columns are piece prices and the next three pound prices, stored one
        // after the other. The last pound price of group 14 is thus at 7 * 14 + 6 = 104.
        for (int c = 3; c < row.size(); ++c)
            if (!row[c].isEmpty())
                heavy[7 * group + (c - 3)] = row[c];
    }
    // 49 is 7 * 7 and 119 is 7 * 17, the first cells of groups 7 and 17, which the list does not
    // number. The size of 126 covers groups 0 to 17, and the other cells of those two groups must
    // be empty.
    heavy[49] = heavy[119] = QStringLiteral(".058");  // parcel nonbarcode surcharge
    expectTable("mmHeavyPrices", prices.mmHeavyPrices, 126, heavy);
}

TEST_F(PriceLists, FirstClassAndLightweightTablesHoldTheListedPrices)
{
    Expected letters;
    const std::vector<QStringList> letterRows = rowsOf("fcLetterPrices");
    // Asserted because the loop reads row 0 directly, which would not exist if the block were
    // missing.
    ASSERT_EQ(letterRows.size(), 1u);
    // The only label is in cell 0, so cell 1 is entry 0 and the five prices fill the table
    // exactly.
    for (int c = 1; c < letterRows[0].size(); ++c)
        letters[c - 1] = letterRows[0][c];
    expectTable("fcLetterPrices", prices.fcLetterPrices, 5, letters);

    Expected barcoded = byNumberedRow("fcLetterBarcodedPrices", 2, 4);
    // Five rows of four take the entries 0 to 19, so this one follows directly behind the postcard
    // row. It is not in the block, and 21 to 23 must stay empty.
    barcoded[20] = QStringLiteral(".003");
    expectTable("fcLetterBarcodedPrices", prices.fcLetterBarcodedPrices, 24, barcoded);

    // Flats by the ounce: the presort price, then four sort columns.
    Expected presort, flats;
    // One printed row feeds two tables, which is why it is split by hand: its first price goes to
    // the presort table and the other four to the sort table.
    for (const QStringList& row : rowsOf("fcFlatPresortPrices")) {
        // The weight counts from 1 and the entries from 0, hence the minus one. At 13 ounces the
        // presort price is entry 12 and the four sort prices are 48 to 51. The sort table has 56
        // entries, so its last four must be empty.
        const int ounces = row[0].toInt();
        presort[ounces - 1] = row[1];
        for (int c = 2; c < row.size(); ++c)
            flats[4 * (ounces - 1) + (c - 2)] = row[c];
    }
    expectTable("fcFlatPresortPrices", prices.fcFlatPresortPrices, 13, presort);
    expectTable("fcFlatPrices", prices.fcFlatPrices, 56, flats);

    // With a width of 1 the row number is the entry itself. The second cell, a weight or a name,
    // is only there for the reader, and the two surcharges follow the sixteen weights as 16 and
    // 17.
    expectTable("fcPackagePrices", prices.fcPackagePrices, 18, byNumberedRow("fcPackagePrices", 2, 1));

    Expected lightweight = byNumberedRow("pslwPrices", 2, 7);
    // The fee is the first cell behind the sixteen weight rows, 7 * 16 = 112. The table has room
    // for a whole row there, and 113 to 118 must be empty.
    lightweight[112] = QStringLiteral(".20");  // IMpb noncompliant fee
    expectTable("pslwPrices", prices.pslwPrices, 119, lightweight);
}

TEST_F(PriceLists, ExtraServiceAndBoundPrintedMatterTablesHoldTheListedPrices)
{
    // The numbers of the extra services have gaps between the groups, for example 2 to 7. Those
    // entries are checked to be empty, as are the ones from 49 to the end.
    expectTable("extraServicePrices", prices.extraServicePrices, 56, byNumberedRow("extraServicePrices", 2, 1));
    // Rows are 8 entries wide with 7 prices, and the offset of 1 leaves the first entry of a row
    // unused. Row 28 therefore runs from 225 to 231.
    expectTable("bpmNonPresortPrices", prices.bpmNonPresortPrices, 240, byNumberedRow("bpmNonPresortPrices", 2, 8, 1));

    Expected flatPound, parcelPound;
    for (const QStringList& row : rowsOf("bpmFlatPoundPrices")) {
        // The first cell names the table the row belongs to. Any other name than the flat one goes
        // to the parcel table.
        Expected& e = row[0] == u"bpmFlatPoundPrices" ? flatPound : parcelPound;
        // Laid out like the table above, with 8 entries to a row and the first one empty: the DSCF
        // row starts at 8 * 2 + 1 = 17 and ends at 23. There are no dashes in this block, and its
        // "0" cells are expected in the table as that text.
        for (int c = 2; c < row.size(); ++c)
            e[8 * entryRowOf(row[1]) + 1 + (c - 2)] = row[c];
    }
    expectTable("bpmFlatPoundPrices", prices.bpmFlatPoundPrices, 24, flatPound);
    expectTable("bpmParcelPoundPrices", prices.bpmParcelPoundPrices, 24, parcelPound);

    Expected flatPiece, parcelPiece;
    for (const QStringList& row : rowsOf("bpmFlatPiecePrices")) {
        Expected& e = row[0] == u"bpmFlatPiecePrices" ? flatPiece : parcelPiece;
        // Only one label precedes the prices here. The parcel row has no fourth price, and its
        // "(none)" cell is skipped, which leaves three entries for a table of three.
        for (int c = 1; c < row.size(); ++c)
            if (!row[c].isEmpty())
                e[c - 1] = row[c];
    }
    // The list fills entries 0 to 3 of the nine, so 4 to 8 must be empty.
    expectTable("bpmFlatPiecePrices", prices.bpmFlatPiecePrices, 9, flatPiece);
    expectTable("bpmParcelPiecePrices", prices.bpmParcelPiecePrices, 3, parcelPiece);
}
