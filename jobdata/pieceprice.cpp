// The price of a piece at its price level and destination entry, shared by every paper.
#include "jobdata/pieceprice.h"

#include "jobdata/money.h"
#include "jobdata/pricetables.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"

#include <algorithm>

namespace jobdata {

namespace {

std::vector<PriceLine> linesOf(bool withScf)
{
    static const char* const all[7][2] = {{"NDC", "None"}, {"MNDC", "None"}, {"5D", "DNDC"}, {"SCF", "DNDC"},
                                          {"NDC", "DNDC"}, {"5D", "DSCF"},   {"SCF", "DSCF"}};
    std::vector<PriceLine> out;
    for (const auto& l : all)
        if (withScf || QLatin1String(l[0]) != u"SCF")
            out.emplace_back(QString::fromLatin1(l[0]), QString::fromLatin1(l[1]));
    return out;
}

// 0 no destination entry, 1 DNDC, 2 DSCF.
int entryIndex(const QString& entry)
{
    if (entry == u"DNDC")
        return 1;
    if (entry == u"DSCF")
        return 2;
    return 0;
}

// Marketing Mail price column of a level: 0 mixed NDC, 1 NDC, 2 SCF, 3 5-digit.
int levelIndex(const QString& level)
{
    if (level == u"NDC")
        return 1;
    if (level == u"SCF")
        return 2;
    if (level == u"5D")
        return 3;
    return 0;
}

// Lightweight price column (0-based) of a line.
int lightweightIndex(const QString& level, const QString& entry)
{
    const int e = entryIndex(entry);
    if (level == u"MNDC")
        return 0;
    if (level == u"NDC")
        return e == 0 ? 1 : 2;
    if (level == u"SCF")
        return e == 2 ? 4 : 3;
    return e == 2 ? 6 : 5;  // 5D
}

// The row of mmHeavyPrices (7 entries each) of a Marketing Mail category.
int heavyRow(Category category, bool nonprofit)
{
    switch (category) {
    case Category::MarketingMachinable:
        return 16;
    case Category::MarketingIrregular:
        return 15;
    default:
        return nonprofit ? 14 : 4;
    }
}

bool machinable(Category category)
{
    return category == Category::MarketingMachinable || category == Category::LightweightMachinable;
}

bool lightweight(Category category)
{
    return category == Category::LightweightMachinable || category == Category::LightweightIrregular;
}

} // namespace

const std::vector<PriceLine>& priceLinesOf(Category category)
{
    static const std::vector<PriceLine> all = linesOf(true);
    static const std::vector<PriceLine> noScf = linesOf(false);
    return machinable(category) ? noScf : all;
}

PriceLine pricedLine(const std::vector<PriceLine>& lines, const PriceLine& piece)
{
    const QString none = QStringLiteral("None");
    const QString ndc = QStringLiteral("NDC");
    const QString mndc = QStringLiteral("MNDC");
    const auto& [level, entry] = piece;
    const PriceLine tries[] = {{level, entry}, {ndc, entry}, {mndc, entry}, {level, none}, {ndc, none}, {mndc, none}};
    for (const PriceLine& t : tries)
        if (std::find(lines.begin(), lines.end(), t) != lines.end())
            return t;
    return tries[5];
}

bool marketingByPound(Category category, const Settings& settings)
{
    if (category == Category::MarketingMachinable)
        return true;
    if (category != Category::MarketingParcel && category != Category::MarketingIrregular)
        return false;
    return mailtype::weightFlag.text(settings) == u"1"
           && parseAmount(mailtype::pieceWeight.text(settings)) > parseAmount(QStringLiteral("3.3"));
}

bool nonprofitPrices(const Settings& settings)
{
    return mailtype::priceCategory.text(settings) == u"1";
}

PiecePrice piecePrice(const PriceTables& prices, const Settings& settings, Category category, bool byPound,
                      const PriceLine& line)
{
    const auto& [level, entry] = line;
    const int e = entryIndex(entry);
    if (lightweight(category)) {
        const int ounces = wholeOunces(mailtype::pieceWeight.text(settings));
        return {priceEntry(prices.pslwPrices, 7 * (ounces - 1) + lightweightIndex(level, entry)), QString()};
    }
    const bool nonprofit = nonprofitPrices(settings);
    if (byPound) {
        const int row = heavyRow(category, nonprofit);
        return {priceEntry(prices.mmHeavyPrices, 7 * row + levelIndex(level)),
                priceEntry(prices.mmHeavyPrices, 7 * row + 4 + e)};
    }
    const PriceTable& table =
        category == Category::MarketingIrregular ? prices.mmOtherParcelPrices : prices.mmParcelPrices;
    return {priceEntry(table, (nonprofit ? 40 : 0) + 4 * e + levelIndex(level)), QString()};
}

} // namespace jobdata
