// The statement's price lines, computed from the job tables and the built-in prices.
#include "statements/pricelines.h"

#include "jobdata/context.h"
#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/pieceprice.h"
#include "jobdata/pricetables.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "presort/zones.h"

#include <algorithm>
#include <array>

namespace statements {

namespace {

using jobdata::currencyText;
using jobdata::fixedText;
using jobdata::mulDivRound;
using jobdata::parseAmount;
using jobdata::roundAmount;

// Pounds (ten-thousandths of a pound) as an Amount of "pounds" for formatting with 4 decimals.
Amount poundsAmount(qint64 tenThousandths)
{
    // An Amount has eight decimals, so 12.5 pounds, held as 125000, becomes 1250000000 and is
    // formatted as "12.5000".
    return Amount(tenThousandths) * 10000;
}

// The zone tallies of one destination entry, zones 1 and 2 in slot 2.
std::array<int, 10> zoneTally(jobdata::JobTables& tables, const jobdata::Context& context,
                              jobdata::DestinationEntry entry)
{
    // The tallies live in the shared tables, so they are cleared before each entry is counted. The
    // caller gets its own copy, which the next call does not overwrite.
    tables.resetZoneTallies();
    presort::zonepkg(tables, context, 0, jobdata::PriceLevel::Presort, entry);
    return tables.zonePieces;
}

// The price column of a zone slot: zones 1&2 in column 1 ... zone 8 in column 7; zone 9 pays the
// zone 8 price.
int zoneColumn(int slot)
{
    // Slot 2 gives column 1, and slots 8 and 9 both give column 7. Callers add this to a multiple
    // of 8, so column 0 of each price row is not read here.
    return slot == 9 ? 7 : slot - 1;
}

// A zone amount as the form shows it, in whole cents, for the part total: the total is the sum
// of the printed amounts.
Amount cents(Amount amount)
{
    return roundAmount(amount, 2);
}

} // namespace

// Several keys can end on the same line, so their counts are added up in a new map and the total
// number of pieces stays the same. The lines have to be the ones later passed to ratecalc, which
// looks up the exact level and entry.
void foldIntoLines(PiecesByLevel& pieces, const std::vector<std::pair<QString, QString>>& lines)
{
    PiecesByLevel folded;
    for (const auto& [key, n] : pieces)
        folded[jobdata::pricedLine(lines, key)] += n;
    pieces = std::move(folded);
}

// Rows go in only through here, which keeps the five lists equally long; placement relies on that
// when it checks a row against the pieces list alone.
void PriceLines::append(const QString& pieces, const QString& gross, const QString& postage, const QString& piecePrice)
{
    priceLinePieces.append(pieces);
    priceLineGross.append(gross);
    priceLineDiscount.append(QString());
    priceLinePostage.append(postage);
    priceLinePiecePrice.append(piecePrice);
}

PiecesByLevel piecesByLevelAndEntry(const jobdata::JobTables& tables)
{
    PiecesByLevel counts;
    // Packages are numbered from 1, and pkgCounter is one past the last of them. A package outside
    // any bag is counted under the text for NotSet.
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        const jobdata::Package& pkg = tables.package(p);
        // The statement's price lines name their level and entry by the codes they print.
        const jobdata::DestinationEntry entry =
            tables.isBag(pkg.pkgBag) ? tables.bag(pkg.pkgBag).bagEntry : jobdata::DestinationEntry::NotSet;
        counts[{jobdata::priceLevelText(pkg.pkgPrice), jobdata::destinationEntryText(entry)}] += pkg.pkgCount;
    }
    return counts;
}

// Looks up the pieces, prices them and appends exactly one row, even when there are none. The
// fixed number of rows matters because placement finds a row by its index, not by its level.
Amount ratecalc(PriceLines& lines, RateContext& context, bool isPound, const QString& level, const QString& entry,
                const QString& price)
{
    const auto found = context.pieces.find({level, entry});
    const qint64 p = found == context.pieces.end() ? 0 : found->second;
    const Amount unit = parseAmount(price);
    if (isPound) {
        // A piece of 0.25 pound is 2500, so 200 pieces give 500000, or 50 pounds. At 1.20 per
        // pound the amount is 60.00; the 10000 takes the weight's four decimals out again.
        const qint64 pounds = jobdata::poundsPerPiece(context.weight, false) * p;
        const Amount amount = roundAmount(mulDivRound(unit, pounds, 10000), 4);
        // The 100 added is a millionth of a dollar and goes into the text only; the returned
        // amount, which feeds the total, is without it.
        lines.append(fixedText(poundsAmount(pounds), 4), QString(), fixedText(amount + 100, 4));
        return amount;
    }
    const Amount postage = unit * p;
    const QString text = fixedText(postage + 100, context.decimals());
    // A line without pieces must not lower the price, since nothing is mailed at it. Pound rows
    // have already returned, so a price per pound is never compared with a price per piece.
    if (p != 0 && unit < context.lowestPiecePrice)
        context.lowestPiecePrice = unit;
    lines.append(QString::number(p), text, text, context.piecePriceColumn ? price : QString());
    return postage;
}

// A weight of 12000 (1.2 pounds) takes row 1 for 1.5 pounds, and 17000 is rounded up to 2 pounds
// and takes row 2. Exactly 15000 still takes row 1, while 15001 goes to row 2.
int bpmNonPresortRow(qint64 w)
{
    // Whole pounds, rounded up; between 1 and 5 pounds a fraction of at most half a pound takes the
    // half-pound row below it.
    qint64 whole = w / 10000;
    const qint64 fraction = w % 10000;
    bool half = false;
    if (w > 10000 && w < 50000 && fraction > 0 && fraction <= 5000)
        half = true;
    else if (fraction > 0)
        ++whole;
    return half ? int(2 * whole - 1) : int(2 * whole - 2);
}

// Appends three rows for each zone: pieces, pounds and their sum. Eight zones for three entries
// make 72 rows, and the part total follows as row 72. Zones without pieces keep their rows,
// because placement works out a row's kind from row % 3.
Amount bpmZoneCalc(PriceLines& lines, jobdata::JobTables& tables, const jobdata::Context& context,
                   const QString& weight)
{
    const jobdata::PriceTables& prices = context.prices;
    qint64 w = jobdata::poundsPerPiece(weight, true);
    if (w < 10000)
        w = 10000;  // presorted pieces pay for at least one pound
    constexpr jobdata::DestinationEntry entries[3] = {jobdata::DestinationEntry::None, jobdata::DestinationEntry::Dndc,
                                                      jobdata::DestinationEntry::Dscf};
    Amount total = 0;
    for (int e = 0; e < 3; ++e) {
        const std::array<int, 10> tally = zoneTally(tables, context, entries[e]);
        // The index e counts the entries in the order of the array above, so that order has to
        // match the price lists.
        const Amount piecePrice = parseAmount(jobdata::priceEntry(prices.bpmParcelPiecePrices, e));
        for (int z = 2; z <= 9; ++z) {
            const qint64 n = tally[std::size_t(z)];
            const Amount pieceAmount = piecePrice * n;
            lines.append(QString::number(n), fixedText(pieceAmount, 3), QString());
            const qint64 pounds = w * n;
            // Each entry has a block of eight prices: entry 1 and zone 5 read 8 + 4 = 12.
            const Amount poundPrice = parseAmount(jobdata::priceEntry(prices.bpmParcelPoundPrices, 8 * e + zoneColumn(z)));
            const Amount poundAmount = mulDivRound(poundPrice, pounds, 10000);
            lines.append(fixedText(poundsAmount(pounds), 4), fixedText(poundAmount, 4), QString());
            const Amount sum = pieceAmount + poundAmount;
            lines.append(QString(), fixedText(sum, 4), currencyText(sum, 2));
            // Two zones of 1.004 each print as 1.00 and add up to 2.00 here; rounding only the
            // unrounded sum would give 2.01.
            total += cents(sum);
        }
    }
    lines.append(QString(), QString(), currencyText(total, 2));
    return total;
}

// The price covers the whole piece with no pound part, so each zone takes one row: eight zone rows
// and the total as row 8. The weight only chooses the price row, the same one for every zone.
Amount bpmNPZoneCalc(PriceLines& lines, jobdata::JobTables& tables, const jobdata::Context& context,
                     const QString& weight)
{
    const jobdata::PriceTables& prices = context.prices;
    const int row = bpmNonPresortRow(jobdata::poundsPerPiece(weight, true));
    const std::array<int, 10> tally = zoneTally(tables, context, jobdata::DestinationEntry::None);
    Amount total = 0;
    for (int z = 2; z <= 9; ++z) {
        const qint64 n = tally[std::size_t(z)];
        const Amount amount = parseAmount(jobdata::priceEntry(prices.bpmNonPresortPrices, 8 * row + zoneColumn(z))) * n;
        lines.append(QString::number(n), fixedText(amount, 3), currencyText(amount, 2));
        total += cents(amount);
    }
    lines.append(QString(), QString(), currencyText(total, 2));
    return total;
}

// The parcel category is passed whatever the mailing holds, so the caller needs only the settings.
bool heavyMarketing(const jobdata::Settings& settings)
{
    return jobdata::marketingByPound(jobdata::Category::MarketingParcel, settings);
}

// Picks the part by category, fills its rows and adds up their amounts. The pieces are counted
// from the packages first, since ratecalc looks them up in rates. ratecalc also keeps the lowest
// price there, and it is copied out at the end; Bound Printed Matter does not use ratecalc, so its
// lowest price stays at 50 dollars.
PricePart statementPriceLines(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    const jobdata::Settings& settings = context.settings;
    const jobdata::PriceTables& prices = context.prices;
    PricePart out;
    RateContext rates;
    rates.permitImprint = jobdata::postageType(settings) == jobdata::postageImprint;
    rates.weight = jobdata::mailtype::pieceWeight.text(settings);
    rates.pieces = piecesByLevelAndEntry(mailing.tables);
    rates.piecePriceColumn = mailing.category.isFirstClass || mailing.category.isLightweight;
    const jobdata::Category category = mailing.category.mailCategory;
    if (mailing.category.isBoundPrinted) {
        // Placement knows the rows of this part under the name "BA", not "A".
        out.part = QStringLiteral("A");
        // Rejected pieces do not count: 305 pieces with 6 rejects are 299 and pay the single-piece
        // prices, while 300 valid pieces are presorted.
        out.presorted = mailing.pieces.pieceCount - mailing.pieces.rejectCount > 299;
        out.total = out.presorted ? bpmZoneCalc(out.lines, mailing.tables, context, rates.weight)
                                  : bpmNPZoneCalc(out.lines, mailing.tables, context, rates.weight);
    } else if (category == jobdata::Category::FirstClassMachinable || category == jobdata::Category::FirstClassIrregular) {
        out.part = QStringLiteral("C");
        // Single-piece prices: every valid piece pays them, whatever its level or entry.
        qint64 all = 0;
        for (const auto& [key, n] : rates.pieces)
            all += n;
        // All pieces are put under the one key that the calls below ask for; under any other key
        // ratecalc would find none.
        rates.pieces = {{{QStringLiteral("MD"), QStringLiteral("None")}, all}};
        const int k = jobdata::wholeOunces(rates.weight);
        // The price list starts at one ounce, so 3 ounces read entry 2.
        out.total += ratecalc(out.lines, rates, false, QStringLiteral("MD"), QStringLiteral("None"),
                              jobdata::priceEntry(prices.fcPackagePrices, k - 1));
        // Irregular parcels get a second row that charges the same pieces once more at another
        // price, and the total holds both rows.
        if (category == jobdata::Category::FirstClassIrregular)
            out.total += ratecalc(out.lines, rates, false, QStringLiteral("MD"), QStringLiteral("None"),
                                  jobdata::priceEntry(prices.fcPackagePrices, 17));
    } else {
        // Marketing Mail and Parcel Select Lightweight: one line per price level and entry.
        const bool lightweight = mailing.category.isLightweight;
        if (lightweight)
            out.part = QStringLiteral("E");
        else
            out.part = category == jobdata::Category::MarketingMachinable ? QStringLiteral("I")
                       : category == jobdata::Category::MarketingIrregular ? QStringLiteral("J")
                                                                            : QStringLiteral("G");
        // This has to be settled before the loop, because it decides both the prices fetched and
        // the number of rows for each line.
        out.heavy = !lightweight && jobdata::marketingByPound(category, settings);
        const std::vector<jobdata::PriceLine>& lines = jobdata::priceLinesOf(category);
        // Without this step, pieces at a level or entry the part does not list would never be
        // asked for below and would be missing from the total.
        foldIntoLines(rates.pieces, lines);
        for (const auto& line : lines) {
            const auto& [level, entry] = line;
            const jobdata::PiecePrice price = jobdata::piecePrice(prices, settings, category, out.heavy, line);
            if (!out.heavy) {
                out.total += ratecalc(out.lines, rates, false, level, entry, price.piece);
            } else if (rates.permitImprint) {
                const Amount lineTotal = ratecalc(out.lines, rates, false, level, entry, price.piece)
                                         + ratecalc(out.lines, rates, true, level, entry, price.pound);
                // The sum row closes the line's group of three. Its "0" is not printed, since
                // placement leaves out the pieces of a sum row.
                out.lines.append(QStringLiteral("0"), fixedText(lineTotal, 4), fixedText(lineTotal, 4));
                out.total += lineTotal;
            } else {
                // Without imprint the piece and pound prices and the weight go into one price per
                // piece, so the line needs one row, and the lowest price is taken from that
                // combined price.
                out.total += ratecalc(out.lines, rates, false, level, entry, jobdata::pcrate(price.piece, price.pound, rates.weight));
            }
        }
    }
    out.lowestPiecePrice = rates.lowestPiecePrice;
    return out;
}

} // namespace statements
