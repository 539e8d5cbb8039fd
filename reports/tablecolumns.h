#pragma once
// The columns of the front page's tables (the postage table and the extra services): each column
// is measured with the longest text it shows, header included, and the columns are placed as near
// their designed positions as the texts allow, so that no two columns ever run into each other.
#include "printing/printing.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace reports {

enum class ColumnAlign {
    Left,     // the texts start at the column's x
    Right,    // the texts end at x
    Decimal,  // the decimal points of the texts line up at x
};

struct TableColumn {
    ColumnAlign align = ColumnAlign::Left;
    double designX = 0;    // the designed x in points
    QStringList headers;   // one per header row, top row first; an empty text leaves the row blank
    QStringList texts;     // every text the column shows below its header
    int x = 0;             // the placed x in device units, set by placeColumns
    int before = 0;        // how far the column's texts and headers reach left of x (device units)
    int after = 0;         // and right of it
};

// The smallest room between two neighbouring columns, in points.
inline constexpr double columnGap = 8;

// Places the columns (left to right) between left and right points on the canvas's current font
// family and style: at the largest size from maxSize down to minSize (in steps of a half point)
// at which every column keeps columnGap apart from its neighbours and inside the margins. A
// column keeps its designed x unless a neighbour's texts need the room. The canvas is left at the
// chosen size, which is returned (minSize when even that is too wide; then the columns are placed
// as well as they go).
double placeColumns(const printing::Printout& out, printing::Canvas& canvas, std::vector<std::vector<TableColumn>*> tables,
                    double left, double right, double maxSize, double minSize);

// The x at which a text starts in a placed column (device units).
int columnTextX(printing::Canvas& canvas, const TableColumn& column, const QString& text);
// A header text starts at the column's left edge for left-aligned columns, and ends at its right
// edge (where its widest text ends) for the others.
int columnHeaderX(printing::Canvas& canvas, const TableColumn& column, const QString& header);

// Sets the canvas's font smaller, half a point at a time down to minSize, until the widest of the
// texts is at most room device units wide. Used where a text would otherwise run into its
// neighbour or off the paper.
void shrinkToFit(printing::Canvas& canvas, const QStringList& texts, int room, double minSize = 8);

} // namespace reports
