#pragma once
// Cell references in formulas and in the range lists of a worksheet, followed when rows of a
// worksheet are put in a new order: a reference to a moved row then names the row's new place, so
// that every formula computes what it computed before. What cannot follow (a range that takes some
// of the moved rows but not all of them, which would have to be cut into pieces) is told, so that
// the caller can leave the rows where they are.
#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <cstdint>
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

// How the value of a function depends on where the rows of the ranges it is given stand.
enum class FunctionOrder {
    Unknown, // a function this program does not know: it may look anywhere
    None,    // not at all: totals, counts, tests and the like take the values, whatever their order
    Order,   // takes the rows by their place or order: the n-th row, the first of tied values, a text
             // or an array made in row order, a value weighed by its place
    Pairs,   // pairs the rows of its ranges one by one (SUMPRODUCT, SUMIFS): ranges that move
             // together keep their pairs, a range that stays or a list of constants does not
    OwnRow,  // gives the row of a reference or of its own cell (ROW, CELL)
    Steps,   // counts rows from a cell (OFFSET)
    Text,    // names its cells by a text (INDIRECT)
    Lookup,  // finds a row by a key (VLOOKUP, XLOOKUP, INDEX with MATCH): the same row wherever it
             // stands when the match is exact and the key occurs once
};
// The function a formula calls by this name ("INDEX", "_xlfn.XLOOKUP"), in any letter case; and
// by its number in an .xls formula (ptgFunc, ptgFuncVar).
FunctionOrder functionOrder(QByteArrayView name);
FunctionOrder biffFunctionOrder(int number);
// An .xls function's name by its number (empty for one not known), and how many arguments a call
// of it by its number alone (ptgFunc) takes (-1 when the call gives the count, or not known).
QByteArrayView biffFunctionName(int number);
int biffFixedArguments(int number);

// Whether the values of a column of the moved sheet are each met only once in rows r1 .. r2 (0 for
// the whole column): a lookup by a key of that column then finds the same row wherever it stands.
class KeyColumns {
public:
    virtual ~KeyColumns() = default;
    virtual bool unique(int column, int r1, int r2) const = 0;
};

// Why a formula's value would change once the rows moved.
enum class OrderDependence {
    None,
    Order,       // it takes rows by their place or order
    RepeatedKey, // it looks a key up among the rows, and the key column holds a value twice
    Approximate, // it looks a key up among the rows by an approximate match
};

// One piece of a formula's text as the analysis of its calls reads it.
struct FormulaToken {
    enum Kind : std::uint8_t {
        Function,
        Open,
        Close,
        Separator,
        Reference,
        Name,
        Literal,
        ArrayOpen,
        ArrayClose,
        Operator,
        Structured
    };
    Kind kind = Operator;
    QByteArray text; // a function's or name's name (upper case), a literal, an operator
    // In an .xls formula, whose tokens come after what they act on: the arguments of a function,
    // and whether an operator takes one operand.
    int arguments = 0;
    bool unary = false;
    // A reference: whether it points into the moved sheet, its rows (0 for a whole column) and
    // columns (0 for a whole row), and whether it is a range of several rows that holds some of
    // the moved rows, or a single moved row.
    bool movedSheet = false, movedRange = false, movedRow = false;
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
};

// What a formula asks of where the moved rows stand, beside the rows its references name: noted
// while it is followed. A reference that follows its record still names it, but a function that
// takes rows by their place (the fourth row of a range, a cell named by a text) would give another
// record's value once the rows moved. A row's own number is no such dependence: the numbers stand
// in the same place after the move as before.
struct RowPlaces {
    // Functions called (as flags, for formulas whose calls are not read one by one): one that
    // takes the rows of a range by their place or order (INDEX, MATCH, LOOKUP, ...); one that gives
    // the row of a reference or of its own cell (ROW, CELL); OFFSET, which counts rows from a cell
    // (from outside the moved rows into them too); INDIRECT, whose cells are named by a text; and
    // one this program does not know.
    bool byOrder = false, byOwnRow = false, bySteps = false, byText = false, byUnknown = false;
    // References into the moved sheet: a range of several rows that holds some of the moved rows
    // (a whole column too), a single moved row, and any row of that sheet.
    bool movedRange = false, movedRow = false, movedSheet = false;
    // A text formula's pieces, so that its calls are judged each with its own arguments.
    std::vector<FormulaToken> tokens;
    bool readByCalls = false;
    bool postfix = false; // the tokens of an .xls formula, each after what it acts on
    // Given by the caller: the row of the moved sheet the formula is evaluated in (0 when it is not
    // evaluated in that sheet), the key columns' values, and the names of the workbook that refer to
    // the moved sheet (a name not known is taken to refer to it).
    int formulaRow = 0;
    const KeyColumns* keys = nullptr;
    const QSet<QString>* movedNames = nullptr;

    void noteFunction(QByteArrayView name);
    void noteBiffFunction(int number);
    // A reference into the moved sheet to rows r1 .. r2 (0 for a whole column).
    void noteRows(const RowMove& move, int r1, int r2);
    // Whether and why the formula's value depends on the order of the moved rows; standsInMovedRows:
    // it is evaluated in one of them (a cell's own formula, or a conditional format or validation of
    // them).
    OrderDependence dependence(bool standsInMovedRows) const;
    bool dependOnOrder(bool standsInMovedRows) const { return dependence(standsInMovedRows) != OrderDependence::None; }
};

// Why the rows stay, in the user's words: `what` ("the formula in cell L50 of the worksheet
// "List"") refers to some of the rows but not all, or depends on their order (and how).
QString cutThroughReason(const QString& what);
QString orderReason(const QString& what, OrderDependence why = OrderDependence::Order);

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
