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

// What a formula asks of where the moved rows stand, beside the rows its references name: noted
// while it is followed. A reference that follows its record still names it, but a function that
// takes rows by their place (the fourth row of a range, the row a cell stands in, a cell named by a
// text) would give another record's value once the rows moved.
struct RowPlaces {
    // Functions called: one that takes the rows of a range by their place or order (INDEX, MATCH,
    // LOOKUP, ...); one that gives the row of a reference or of its own cell (ROW, CELL); OFFSET,
    // which counts rows from a cell (from outside the moved rows into them too); INDIRECT, whose
    // cells are named by a text.
    bool byOrder = false, byOwnRow = false, bySteps = false, byText = false;
    // References into the moved sheet: a range of several rows that holds some of the moved rows
    // (a whole column too), a single moved row, and any row of that sheet.
    bool movedRange = false, movedRow = false, movedSheet = false;

    // The function a formula calls by this name ("INDEX", "_xlfn.XLOOKUP"), in any letter case;
    // and by its number in an .xls formula (ptgFunc, ptgFuncVar).
    void noteFunction(QByteArrayView name);
    void noteBiffFunction(int number);
    // A reference into the moved sheet to rows r1 .. r2 (0 for a whole column).
    void noteRows(const RowMove& move, int r1, int r2);
    // Whether the formula's value depends on the order of the moved rows; standsInMovedRows: it is
    // evaluated in one of them (a cell's own formula, or a conditional format or validation of them).
    bool dependOnOrder(bool standsInMovedRows) const;
};

// Why the rows stay, in the user's words: `what` ("the formula in cell L50 of the worksheet
// "List"") refers to some of the rows but not all, or depends on their order.
QString cutThroughReason(const QString& what);
QString orderReason(const QString& what);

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
    // When given, what the formula asks of where the moved rows stand is added to it.
    RowPlaces* places = nullptr;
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
