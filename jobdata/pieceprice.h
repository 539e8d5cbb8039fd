#pragma once
// The price a piece of a Marketing Mail or Parcel Select Lightweight mailing pays at its price level
// and destination entry. The preparation instructions, the postage statement and the manifest all
// take a piece's price from here, so the three papers price every piece alike.
#include "jobdata/postal.h"

#include <QString>

#include <utility>
#include <vector>

namespace jobdata {

struct PriceTables;
struct Settings;

// A price level and destination entry by the codes the papers print ("5D", "SCF", "NDC", "MNDC";
// "None", "DNDC", "DSCF").
using PriceLine = std::pair<QString, QString>;

// The lines of the category's prices in the order the papers print them: seven, or five without the
// SCF lines for machinable parcels, which have no SCF price.
const std::vector<PriceLine>& priceLinesOf(Category category);

// The line a piece at a level and entry is priced on: its own when the category prices it;
// otherwise the first the category prices of the NDC and mixed NDC lines of its entry, then its
// level and those two without destination entry; the mixed NDC line without entry as the last resort.
PriceLine pricedLine(const std::vector<PriceLine>& lines, const PriceLine& piece);

// Whether the mailing's Marketing Mail pieces pay a piece price plus a price per pound: machinable
// parcels at every weight; Marketing Parcels and irregular parcels weighed at over 3.3 ounces.
bool marketingByPound(Category category, const Settings& settings);

// Whether the mailing is priced at nonprofit prices.
bool nonprofitPrices(const Settings& settings);

// The price texts of one piece, as the price tables hold them.
struct PiecePrice {
    QString piece;  // per piece
    QString pound;  // per pound of the piece's weight; empty when the piece price alone applies
};

// The prices of a piece of a Marketing Mail or Parcel Select Lightweight mailing on one of the
// category's lines (`priceLinesOf`). `byPound` is `marketingByPound` for the mailing (a USPS test
// run, whose pieces weigh half a pound, is priced by the pound). Lightweight prices are chosen by
// the piece weight in whole ounces.
PiecePrice piecePrice(const PriceTables& prices, const Settings& settings, Category category, bool byPound,
                      const PriceLine& line);

} // namespace jobdata
