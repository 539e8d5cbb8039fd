#pragma once
// Where the rows of a statement price part and of the extra services part stand on their form
// page: each value right-aligned at its column, at the height of its form line, in points from
// the top-left corner of the printable area.
#include "statements/extras.h"
#include "statements/pricelines.h"

#include <QString>
#include <optional>
#include <vector>

namespace statements {

// A text whose right edge stands at x, its top at y (points).
struct PlacedText {
    QString text;
    double x = 0;
    double y = 0;
    friend bool operator==(const PlacedText&, const PlacedText&) = default;
};

// The form's extra services lines differ by the kind of mailing.
enum class ExtrasForm { MarketingCommercial, MarketingNonprofit, PackageServices, FirstClass };

// What the placement of a part depends on.
struct PartLayout {
    QString part;               // "C", "E", "G", "I", "J", "BA" or "S"
    bool heavy = false;         // Marketing Mail by piece and pound ("I" always)
    bool permitImprint = true;  // heavy rows come in threes
    bool presorted = false;     // Bound Printed Matter of more than 299 valid pieces
    bool piecePriceColumn = false;  // First-Class Package Service and Lightweight
    ExtrasForm extrasForm = ExtrasForm::MarketingCommercial;
};

// The height of a form line of a part; none when the part has no such line.
std::optional<double> lineY(const PartLayout& layout, int line);

// The texts of one row of the price lines on the given form line; empty when the row prints
// nothing or the part has no such line.
std::vector<PlacedText> backlines(int row, int line, const PartLayout& layout, const PriceLines& lines);
// The texts of one extra services row on the given form line.
std::vector<PlacedText> backlines(int row, int line, const PartLayout& layout, const ExtrasTable& extras);

// The columns of a part, left to right (points): what room a value has up to its neighbour.
std::vector<double> partColumns(const PartLayout& layout);

// The box of a value placed with its right edge at x and its top at y (points): 11 points high,
// so that lines 12 points apart keep a gap between their boxes (the form page draws each line's
// band with these heights), and no wider than 42 points nor than the room right of the column
// before it, 4 points clear of previousRight. The statement print fits the value into this box.
struct ValueCell {
    double left, top, right, bottom;
};
ValueCell valueCell(double x, double y, std::optional<double> previousRight = std::nullopt);
// The check box of a part's mark placed at (x, y), points.
ValueCell markCell(double x, double y);

// The rate per piece (or per pound) of a printed amount and quantity, 3 decimals, half up.
QString rateText(const QString& amount, const QString& quantity);

} // namespace statements
