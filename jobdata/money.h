#pragma once
// Money in exact decimal: amounts in whole hundred-millionths of a dollar, never binary floating
// point, so that every total of any size keeps every cent. Rounding to a number of decimals takes
// halves away from zero. Shared by the postage lines of the instructions and the statement.
#include <QString>
#include <QtGlobal>

namespace jobdata {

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
// The postage of one piece that pays a piece price and a price per pound: piece + perPound x the
// weight in ten-thousandths of a pound, exact for prices of up to 4 decimals. The combined price
// of the papers and the manifest's postage of a piece are both this sum.
Amount piecePlusPounds(Amount piece, Amount perPound, qint64 tenThousandthsOfPound);
// A piece price and a pound price folded into one price per piece for the weight, rounded up to
// the next thousandth, as a text of 3 decimals.
QString pcrate(const QString& piecePrice, const QString& poundPrice, const QString& weightOunces);
// The whole ounces a price table row is chosen by: the weight rounded up to a whole ounce.
int wholeOunces(const QString& weightOunces);

// a × b / divisor rounded to the nearest, halves away from zero (exact in 128 bits).
qint64 mulDivRound(qint64 a, qint64 b, qint64 divisor);
// A text of digits with "," between thousands.
QString groupThousands(const QString& digits);

} // namespace jobdata
