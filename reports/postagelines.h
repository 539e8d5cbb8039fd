#pragma once
// The postage table of the preparation instructions' front page: one line per price level and
// destination entry of the mailing's category, with its pieces (or pounds), price and postage.
// Every amount is exact decimal arithmetic in integers, never binary floating point, so that a
// total of any size keeps every cent.
#include <QString>
#include <QtGlobal>
#include <vector>

namespace reports {

// Money in hundred-millionths of a dollar: a price of 4 decimals times a pound figure of 4
// decimals is exact in it.
using Amount = qint64;
inline constexpr Amount amountPerDollar = 100000000;

// A decimal text ("1.150", ".20", "-3", " 12 ") as an Amount. Throws platform::ConversionError
// for a text that is not a number or has more than 8 decimals.
Amount parseAmount(const QString& text);
// The amount rounded to the given decimals (halves away from zero), as "$1,234.5678" with "," between
// thousands and a minus sign before the "$".
QString currencyText(Amount amount, int decimals);
// The amount rounded to the given decimals (halves away from zero), as a plain decimal text.
QString fixedText(Amount amount, int decimals);
// The amount rounded to the given decimals (halves away from zero), still an Amount.
Amount roundAmount(Amount amount, int decimals);

// The piece weight in ten-thousandths of a pound per piece: ounces / 16 rounded to 4 decimals;
// with nudge a millionth of a pound is added first (the combined price's rule).
qint64 poundsPerPiece(const QString& weightOunces, bool nudge);
// A piece price and a pound price folded into one price per piece for the weight, rounded up to
// the next thousandth, as a text of 3 decimals.
QString pcrate(const QString& piecePrice, const QString& poundPrice, const QString& weightOunces);
// The whole ounces a price table row is chosen by: the weight rounded up to a whole ounce.
int wholeOunces(const QString& weightOunces);

enum class PostageLayout {
    PoundImprint,  // piece line and pound line per level (permit imprint)
    Pound,         // one line per level at the combined price
    Piece,         // one price per piece
};

struct PostageLine {
    QString entry;         // "None", "DNDC", "DSCF"; printed unless the line continues a block
    QString label;         // "NDC", "Mixed NDC", "  plus pounds", ...
    QString price;         // the price as the table holds it
    bool continued = false;
    bool poundLine = false;
    QString quantityText;  // pieces, or pounds with 4 decimals and "," between thousands
    qint64 pieces = 0;
    Amount postage = 0;    // unrounded
    QString postageText;   // currency of the postage
    QString combinedText;  // pound lines: piece and pound postage of the level together
    Amount result = 0;     // what the line adds to the subtotal
};

struct PostageTable {
    PostageLayout layout = PostageLayout::Piece;
    bool firstClass = false;   // the Entry heading is left out
    int decimals = 3;          // of the postage texts: 4 with permit imprint
    std::vector<PostageLine> lines;
    Amount subtotal = 0;       // the sum of the lines' results
    qint64 pieces = 0;         // the pieces the lines price (each piece once)
};

// The postage table of the sorted mailing in the job tables, for the mail category, weight,
// price category and postage payment of the settings. Bound Printed Matter has no lines. Pieces
// at a level and entry that the category's fixed lines do not name get a line of their own after
// them, so that every valid piece is priced.
PostageTable postageTable();

} // namespace reports
