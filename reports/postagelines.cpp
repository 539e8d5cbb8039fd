// The postage table of the front page, computed from the job tables and the built-in prices.
#include "reports/postagelines.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/pricetables.h"
#include "jobdata/settingslines.h"
#include "statements/statements.h"

#include <map>
#include <string_view>
#include <utility>

namespace reports {

namespace {

using jobdata::groupThousands;
using jobdata::mulDivRound;

const QString& cell(const jobdata::PriceTable& table, int width, int row, int column)
{
    return jobdata::priceEntry(table, (row - 1) * width + (column - 1));
}

using PairKey = std::pair<QString, QString>;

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

// The column of a price level in the Marketing Mail price tables (1 mixed NDC, 2 NDC, 3 SCF,
// 4 5-digit); a level the tables do not price pays the mixed NDC price, never less than its
// pieces owe.
int marketingPriceColumn(const QString& level)
{
    if (level == u"NDC")
        return 2;
    if (level == u"SCF")
        return 3;
    if (level == u"5D")
        return 4;
    return 1;
}

// 0 no destination entry, 1 DNDC, 2 DSCF; an unknown entry counts as none.
int entryIndex(const QString& entry)
{
    if (entry == u"DNDC")
        return 1;
    if (entry == u"DSCF")
        return 2;
    return 0;
}

// The Lightweight column of a level and entry. The table prices 5-digit and SCF pieces only with a
// destination entry, and NDC pieces entered at an SCF at the DNDC price; a pair it does not price
// pays the price without destination entry of its level, or the NDC price.
int lightweightColumn(const QString& level, const QString& entry)
{
    const int e = entryIndex(entry);
    if (level == u"NDC")
        return e == 0 ? 2 : 3;
    if (level == u"SCF")
        return e == 0 ? 2 : (e == 1 ? 4 : 5);
    if (level == u"5D")
        return e == 0 ? 2 : (e == 1 ? 6 : 7);
    return 1;
}

struct Builder {
    PostageTable table;
    QString weight;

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
        line.quantityText = groupThousands(QString::number(pounds / 10000)) + u'.'
                            + QStringLiteral("%1").arg(pounds % 10000, 4, 10, QChar(u'0'));
        line.postage = mulDivRound(parseAmount(price), pounds, 10000);
        line.postageText = currencyText(line.postage + 100, table.decimals);
        line.combinedText = currencyText(line.postage + piecePostage + 100, 4);
        line.result = roundAmount(line.postage + 100, 4);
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
    const bool imprint = jobdata::statement::postageType.text(settings) == u"imprint";
    b.table.decimals = imprint ? 4 : 3;
    const jobdata::Category category = mailing.category.mailCategory;
    const bool nonprofit = jobdata::mailtype::priceCategory.text(settings) == u"1";
    const Amount weight = parseAmount(b.weight);
    const Amount limit = parseAmount(QStringLiteral("3.3"));

    statements::PiecesByLevel counts = statements::piecesByLevelAndEntry(mailing.tables);
    for (const auto& [key, n] : counts)
        b.table.pieces += n;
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
        const int k = wholeOunces(b.weight);
        b.pieceLine(QStringLiteral("None"), QStringLiteral("Single-Piece"), jobdata::priceEntry(prices.fcPackagePrices, k - 1), true,
                    b.table.pieces);
        if (category == jobdata::Category::FirstClassIrregular)
            b.pieceLine(QStringLiteral("None"), QStringLiteral("Parcel Surcharge"), jobdata::priceEntry(prices.fcPackagePrices, 17), true,
                        b.table.pieces);
        return b.table;
    }

    const bool poundLayout = category == jobdata::Category::MarketingMachinable || ((category == jobdata::Category::MarketingParcel || category == jobdata::Category::MarketingIrregular) && weight > limit);
    const bool lightweight = category == jobdata::Category::LightweightIrregular || category == jobdata::Category::LightweightMachinable;
    const bool noScf = category == jobdata::Category::MarketingMachinable || category == jobdata::Category::LightweightMachinable;
    b.table.layout = poundLayout ? (imprint ? PostageLayout::PoundImprint : PostageLayout::Pound) : PostageLayout::Piece;

    int heavyRow = 17;
    if (category == jobdata::Category::MarketingParcel)
        heavyRow = nonprofit ? 15 : 5;
    else if (category == jobdata::Category::MarketingIrregular)
        heavyRow = 16;
    const jobdata::PriceTable& parcelTable = category == jobdata::Category::MarketingIrregular ? prices.mmOtherParcelPrices : prices.mmParcelPrices;
    const int rowOffset = nonprofit ? 10 : 0;
    const int ounces = lightweight ? wholeOunces(b.weight) : 0;

    const auto addLine = [&](const QString& entry, const QString& label, const QString& level, bool continued,
                             qint64 pieces) {
        const int column = marketingPriceColumn(level);
        const int e = entryIndex(entry);
        if (poundLayout) {
            const QString& piece = cell(prices.mmHeavyPrices, 7, heavyRow, column);
            const QString& pound = cell(prices.mmHeavyPrices, 7, heavyRow, 5 + e);
            if (imprint) {
                const Amount piecePostage = b.pieceLine(entry, label, piece, continued, pieces).result;
                b.poundLine(entry, pound, pieces, piecePostage);
            } else {
                b.pieceLine(entry, label, pcrate(piece, pound, b.weight), continued, pieces);
            }
        } else if (lightweight) {
            b.pieceLine(entry, label, cell(prices.pslwPrices, 7, ounces, lightweightColumn(level, entry)), continued, pieces);
        } else {
            b.pieceLine(entry, label, cell(parcelTable, 4, rowOffset + 1 + e, column), continued, pieces);
        }
    };

    // Pieces at a level and entry the category has no line for go on the line the statement puts
    // them on, at that line's price, so that both papers price every piece alike.
    std::vector<PairKey> lines;
    for (const LineSpec& spec : standardLines)
        if (!(noScf && spec.level == std::string_view("SCF")))
            lines.emplace_back(QString::fromLatin1(spec.level), QString::fromLatin1(spec.entry));
    statements::foldIntoLines(counts, lines);
    for (const LineSpec& spec : standardLines) {
        const QString level = QString::fromLatin1(spec.level);
        if (noScf && level == u"SCF")
            continue;
        const QString entry = QString::fromLatin1(spec.entry);
        addLine(entry, QString::fromLatin1(spec.label), level, spec.continued, take(level, entry));
    }
    return b.table;
}

} // namespace reports
