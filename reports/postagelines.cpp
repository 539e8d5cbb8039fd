// The postage table of the front page, computed from the job tables and the built-in prices.
#include "reports/postagelines.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/pieceprice.h"
#include "jobdata/pricetables.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "statements/statements.h"

#include <algorithm>
#include <map>
#include <utility>

namespace reports {

namespace {

using jobdata::groupThousands;
using jobdata::mulDivRound;


// One fixed line of the table. entry and level together are the key under which postageTable finds
// the line's pieces and price; label is only printed.
struct LineSpec {
    const char* entry;
    const char* label;
    const char* level;
    bool continued;
};

// The lines of the Marketing Mail and Lightweight categories, in print order.
constexpr LineSpec standardLines[7] = {
    {"None", "NDC", "NDC", false},      {"None", "Mixed NDC", "MNDC", true}, {"DNDC", "5-digit", "5D", false},
    {"DNDC", "SCF", "SCF", true},       {"DNDC", "NDC", "NDC", true},        {"DSCF", "5-digit", "5D", false},
    {"DSCF", "SCF", "SCF", true},
};

// Collects the lines and keeps table.subtotal equal to the sum of their results. weight and
// table.decimals have to be set before the first line is added, because the line methods compute
// and format with them.
struct Builder {
    PostageTable table;
    QString weight;

    // The returned reference points into table.lines and holds only until the next line is pushed:
    // a caller that needs a value after that copies it first, as addLine does with result.
    PostageLine& pieceLine(const QString& entry, const QString& label, const QString& price, bool continued,
                           qint64 pieces)
    {
        PostageLine line;
        line.entry = entry;
        line.label = label;
        line.price = price;
        line.continued = continued;
        line.pieces = pieces;
        line.quantityText = QString::number(pieces);
        line.postage = mulDivRound(parseAmount(price), pieces, 1);
        line.postageText = currencyText(line.postage + 100, table.decimals);
        line.result = line.postage;
        table.subtotal += line.result;
        table.lines.push_back(line);
        return table.lines.back();
    }

    void poundLine(const QString& entry, const QString& price, qint64 pieces, Amount piecePostage)
    {
        PostageLine line;
        line.entry = entry;
        line.label = QStringLiteral("  plus pounds");
        line.price = price;
        line.continued = true;
        line.poundLine = true;
        line.pieces = pieces;
        const qint64 pounds = poundsPerPiece(weight, false) * pieces;  // ten-thousandths of a pound
        // The remainder is padded to four digits: 50025 ten-thousandths print as 5.0025, where an
        // unpadded remainder would give 5.25.
        line.quantityText = groupThousands(QString::number(pounds / 10000)) + u'.'
                            + QStringLiteral("%1").arg(pounds % 10000, 4, 10, QChar(u'0'));
        line.postage = mulDivRound(parseAmount(price), pounds, 10000);
        line.postageText = currencyText(line.postage + 100, table.decimals);
        line.combinedText = currencyText(line.postage + piecePostage + 100, 4);
        line.result = roundAmount(line.postage + 100, 4);
        // The subtotal takes the rounded result. piecePostage goes into the combined text only,
        // since the piece line has already added it.
        table.subtotal += line.result;
        table.lines.push_back(line);
    }
};

} // namespace

PostageTable postageTable(const jobdata::Mailing& mailing, const jobdata::Context& context)
{
    const jobdata::Settings& settings = context.settings;
    const jobdata::PriceTables& prices = context.prices;
    Builder b;
    b.weight = jobdata::mailtype::pieceWeight.text(settings);
    const bool imprint = jobdata::postageType(settings) == jobdata::postageImprint;
    b.table.decimals = imprint ? 4 : 3;
    const jobdata::Category category = mailing.category.mailCategory;

    statements::PiecesByLevel counts = statements::piecesByLevelAndEntry(mailing.tables);
    // Summed while counts is still whole, since take erases what it hands out. Bound Printed
    // Matter gets this total too, although it returns without lines.
    for (const auto& [key, n] : counts)
        b.table.pieces += n;
    // Hands out the pieces of one level and entry and erases them, so that no piece is priced on
    // two lines. A key without pieces gives 0, and its line is still added.
    const auto take = [&](const QString& level, const QString& entry) {
        const auto it = counts.find({level, entry});
        if (it == counts.end())
            return qint64(0);
        const qint64 n = it->second;
        counts.erase(it);
        return n;
    };

    if (mailing.category.isBoundPrinted) {
        b.table.layout = PostageLayout::Piece;
        return b.table;
    }
    if (category == jobdata::Category::FirstClassMachinable || category == jobdata::Category::FirstClassIrregular) {
        // Single-piece prices: every piece pays them, whatever its level or entry.
        b.table.layout = PostageLayout::Piece;
        b.table.firstClass = true;
        // The price list is read from index 0: a piece of 5 whole ounces takes entry 4.
        const int k = wholeOunces(b.weight);
        b.pieceLine(QStringLiteral("None"), QStringLiteral("Single-Piece"), jobdata::priceEntry(prices.fcPackagePrices, k - 1), true,
                    b.table.pieces);
        // The surcharge is a second line over the same pieces: it raises the subtotal, while
        // table.pieces still counts each piece once.
        if (category == jobdata::Category::FirstClassIrregular)
            b.pieceLine(QStringLiteral("None"), QStringLiteral("Parcel Surcharge"), jobdata::priceEntry(prices.fcPackagePrices, 17), true,
                        b.table.pieces);
        return b.table;
    }

    const bool lightweight = mailing.category.isLightweight;
    const bool poundLayout = !lightweight && jobdata::marketingByPound(category, settings);
    b.table.layout = poundLayout ? (imprint ? PostageLayout::PoundImprint : PostageLayout::Pound) : PostageLayout::Piece;

    const auto addLine = [&](const LineSpec& spec, qint64 pieces) {
        const QString entry = QString::fromLatin1(spec.entry);
        const QString label = QString::fromLatin1(spec.label);
        const jobdata::PriceLine line{QString::fromLatin1(spec.level), entry};
        const jobdata::PiecePrice price = jobdata::piecePrice(prices, settings, category, poundLayout, line);
        if (poundLayout && imprint) {
            const Amount piecePostage = b.pieceLine(entry, label, price.piece, spec.continued, pieces).result;
            b.poundLine(entry, price.pound, pieces, piecePostage);
        } else if (poundLayout) {
            // The pound price is worked into the piece price through the weight, so one line
            // carries both and its quantity stays in pieces.
            b.pieceLine(entry, label, pcrate(price.piece, price.pound, b.weight), spec.continued, pieces);
        } else {
            b.pieceLine(entry, label, price.piece, spec.continued, pieces);
        }
    };

    // Pieces at a level and entry the category has no line for go on the line the statement puts
    // them on, at that line's price, so that both papers price every piece alike.
    const std::vector<jobdata::PriceLine>& lines = jobdata::priceLinesOf(category);
    // This has to come before the loop, which asks only for the category's own keys: pieces left
    // under another key would be missing from the subtotal.
    statements::foldIntoLines(counts, lines);
    for (const LineSpec& spec : standardLines) {
        const QString level = QString::fromLatin1(spec.level);
        const QString entry = QString::fromLatin1(spec.entry);
        // standardLines gives the print order, lines says which of them the category has.
        if (std::find(lines.begin(), lines.end(), jobdata::PriceLine{level, entry}) == lines.end())
            continue;
        addLine(spec, take(level, entry));
    }
    return b.table;
}

} // namespace reports
