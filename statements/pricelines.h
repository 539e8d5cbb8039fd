#pragma once
// The price part of the postage statement (Part A, C, E, G, I or J of the form, by mail
// category): one row per price level and destination entry of the category with its pieces (or
// pounds), amounts and postage, computed from the sorted mailing in the job tables and the
// built-in prices. Amounts are exact decimal money; the texts are what the form shows.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/money.h"

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace statements {

using jobdata::Amount;
using jobdata::amountPerDollar;

// The five parallel lists of the price part; row k of every list belongs to printed row k.
struct PriceLines {
    QStringList priceLinePieces;     // pieces, total pounds of a pound row, "0" or empty on a total row
    QStringList priceLineGross;      // amount before discount
    QStringList priceLineDiscount;   // always empty: no discount is claimed
    QStringList priceLinePostage;    // postage of the row, empty where the row carries none
    QStringList priceLinePiecePrice; // the price per piece as stored (First-Class and Lightweight), else empty

    int rows() const { return int(priceLinePieces.size()); }
    void append(const QString& pieces, const QString& gross, const QString& postage,
                const QString& piecePrice = QString());
};

// Pieces of the sorted mailing by price level of their package and destination entry of their
// container, counted in one pass over the packages.
using PiecesByLevel = std::map<std::pair<QString, QString>, qint64>;
PiecesByLevel piecesByLevelAndEntry(const jobdata::JobTables& tables);

// Pieces at a price level and entry that the paper has no line for are priced on the line the
// form gives them: without destination entry the 5-digit and SCF levels pay the NDC price, and a
// level a part does not list pays NDC, else mixed NDC, at its entry or else without one. No valid
// piece is left off, and the instructions and the statement put it on the same line.
void foldIntoLines(PiecesByLevel& pieces, const std::vector<std::pair<QString, QString>>& lines);

// What a statement run fixes before its price lines are computed.
struct RateContext {
    bool permitImprint = true;  // statement line 6 is "imprint": amounts with 4 decimals, else 3
    bool piecePriceColumn = false;  // First-Class Package Service and Lightweight show the piece price
    QString weight;             // the piece weight in ounces as the settings hold it
    PiecesByLevel pieces;
    // The lowest price per piece of a line that has pieces, for the "lowest" affixed postage; 50
    // dollars until a line lowers it.
    Amount lowestPiecePrice = 50 * amountPerDollar;
    int decimals() const { return permitImprint ? 4 : 3; }
};

// One line at a price level and entry: a piece-priced row (price per piece), or, with isPound, a
// pound-priced row (price per pound; the total pounds in the pieces column). Returns the line's
// postage (a piece row unrounded, a pound row rounded to 4 decimals).
Amount ratecalc(PriceLines& lines, RateContext& context, bool isPound, const QString& level, const QString& entry,
                const QString& price);

// Bound Printed Matter, all zone rows of the three entries (presorted, more than 299 pieces) or of
// entry "None" at the single-piece prices (299 or fewer); each ends with a total row. The tallies
// of zonepkg give the pieces per zone (they are the tables' zone tallies, set anew here). Returns
// the part total (the sum of the zone amounts in cents). The zones come from the context's zone
// chart and post office, the prices from its price tables.
Amount bpmZoneCalc(PriceLines& lines, jobdata::JobTables& tables, const jobdata::Context& context,
                   const QString& weight);
Amount bpmNPZoneCalc(PriceLines& lines, jobdata::JobTables& tables, const jobdata::Context& context,
                     const QString& weight);

// The single-piece price row of Bound Printed Matter: 0 for 1 pound, 1 for 1.5 pounds, ... up
// to 5 pounds in half pounds, then whole pounds. poundsPerPiece in ten-thousandths of a pound.
int bpmNonPresortRow(qint64 poundsPerPiece);

// The statement's price part of the sorted mailing.
struct PricePart {
    QString part;            // "A", "C", "E", "G", "I", "J"
    bool heavy = false;      // Marketing Mail priced by piece and pound
    bool presorted = false;  // Bound Printed Matter of more than 299 valid pieces
    PriceLines lines;
    Amount total = 0;        // the sum of the rows' amounts
    Amount lowestPiecePrice = 50 * amountPerDollar;
};

// True when Marketing Mail parcels of the settings' weight are priced by piece and pound: the
// weight is entered and above 3.3 ounces.
bool heavyMarketing(const jobdata::Settings& settings);

// The price part of the mailing's category and job tables, with the settings' weight, price
// category and postage payment. Bound Printed Matter counts its pieces per zone in the tables'
// zone tallies. Throws platform::ConversionError for a weight that is not a number and
// std::out_of_range for a weight the price tables do not reach.
PricePart statementPriceLines(jobdata::Mailing& mailing, const jobdata::Context& context);

} // namespace statements
