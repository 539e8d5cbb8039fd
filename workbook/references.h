#pragma once
// Cell references in formulas and in the range lists of a worksheet, followed when rows of a
// worksheet are put in a new order: a reference to a moved row then names the row's new place, so
// that every formula computes what it computed before. What cannot follow (a range that takes some
// of the moved rows but not all of them, which would have to be cut into pieces) is told, so that
// the caller can leave the rows where they are.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace workbook {

// Rows first .. first + size - 1 of one worksheet put in a new order: to[k] is the new number of
// row first + k. Every other row keeps its number.
struct RowMove {
    int first = 0;
    std::vector<int> to;

    int last() const { return first + int(to.size()) - 1; }
    bool isEmpty() const { return to.empty(); }
    int rowAfter(int row) const
    {
        return row >= first && row <= last() ? to[std::size_t(row - first)] : row;
    }
    // Rows r1 .. r2 after the move, when they are still one range: a single row, a range beside
    // the moved rows, or one that holds all of them. False for a range that cuts through them.
    bool rangeAfter(int& r1, int& r2) const;
    // This move followed by next.
    void then(const RowMove& next);
    // Drops the rows at either end that keep their numbers, so that a range beside the rows that
    // really moved (a total over every record but a last row that stayed) need not hold them.
    void trim();
};

// What a formula's references point into, and how they are to change.
struct FollowContext {
    QString ownSheet;       // the sheet a reference without a sheet name points into
    QString movedSheet;     // the sheet whose rows moved
    const RowMove* move = nullptr;
    // Added to the rows and columns of references without a "$" before they are followed: a
    // formula shared down a range, taken from the cell that holds it to one that shares it.
    int rowShift = 0, columnShift = 0;
    // Rows of relative references (no "$") that are counted from this row and point into the
    // formula's own row are left alone (conditional formats and validations over whole columns of
    // rows, which each row evaluates for itself); 0 for none.
    int ownRow = 0;
};

// The formula text with its references followed. False when a reference cannot follow (out is
// then unspecified); nothing changes in a text without references to the moved rows.
bool followFormula(QByteArrayView formula, const FollowContext& context, QByteArray& out);

// A list of cell ranges separated by spaces ("A1:B2 D5"), as conditional formats, validations,
// merges and hyperlinks name their cells, in the moved sheet. False when one cannot follow.
bool followRangeList(QByteArrayView ranges, const RowMove& move, QByteArray& out);

// A list of cell ranges naming marks that each cell carries for itself (a dismissed error check):
// they go with their cells, so a range that cuts through the moved rows is cut into its rows, each
// of which follows its row. False only for a list that is not one of cell ranges.
bool followCellMarks(QByteArrayView ranges, const RowMove& move, QByteArray& out);

// XML character data decoded and encoded (the five named references and character references).
QByteArray xmlDecoded(QByteArrayView text);
QByteArray xmlEncoded(QByteArrayView text);

} // namespace workbook
