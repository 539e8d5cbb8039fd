#pragma once
// The parsed formulas of an .xls workbook (cell formulas, shared formulas, names, conditional formats
// and validations) followed when rows of a worksheet are put in a new order: every reference to a
// moved row then names the row's new place, so that each formula computes what it computed before.
// Pure functions over the formula's token bytes as the file holds them, for Excel 5 (BIFF5) and
// Excel 97 and later (BIFF8) layouts. The token stream keeps its length, so the jump offsets of
// IF and CHOOSE stay valid.
#include "workbook/references.h" // RowMove (rows numbered from 1)

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace workbook {

enum class BiffVersion { Biff5, Biff8 };

// Where a formula is kept, which tells what its relative references (those whose row or column
// flag says relative) count from.
enum class BiffFormulaPlace {
    // A cell's formula (FORMULA, ARRAY, TABLE records): rows and columns are where they point;
    // only ptgRefN/ptgAreaN count from the formula's cell (context.row/column). In the other places
    // (and in a shared formula) the relative rows and columns of 3-D references are counted from
    // the evaluating cell too.
    Cell,
    // A defined name (NAME): a relative row counts from whichever cell uses the name, so one into
    // the moved rows cannot follow.
    Name,
    // A formula each cell of a range evaluates for itself (a conditional format or a validation,
    // whose range follows its rows; also a shared formula kept as it is for cells whose rows stay),
    // counted from the range's top left cell (context.row/column):
    // a relative reference to the evaluating cell's own row goes with that row and is kept; any
    // other relative row into the moved rows would name another record afterwards and cannot follow.
    RangeRule,
};

// Where a formula lies and what its references point into.
struct BiffFormulaContext {
    BiffVersion version = BiffVersion::Biff8;
    // The formula's own cell before the move (rows and columns from 0, as the file counts them):
    // the cell the relative references of a shared formula (ptgRefN, ptgAreaN) count from. For a
    // conditional format or a validation, the top left cell of its range.
    int row = 0, column = 0;
    // Whether references without a sheet (ptgRef, ptgArea, ptgRefN, ...) point into the sheet
    // whose rows move.
    bool ownSheetMoves = false;
    // What kind of formula it is, which tells how its relative references count (see BiffFormulaPlace).
    BiffFormulaPlace place = BiffFormulaPlace::Cell;
    // Which sheets a 3-D reference names (ptgRef3d, ptgArea3d; ptgNameX is not asked): 1 when only
    // the sheet whose rows move, 0 when not that sheet at all, -1 when a span of sheets that holds
    // it (follows only when the move leaves its rows as they are). Excel 97 and later: called with
    // the EXTERNSHEET index of the reference. Without it, every 3-D reference counts as -1.
    std::function<int(int externIndex)> sheetOf3d;
    // The same for Excel 5: called with the reference's EXTERNSHEET index (negative for a sheet of
    // this workbook, as the file writes it) and its first and last sheet index.
    std::function<int(int externIndex, int firstSheet, int lastSheet)> sheetOf3dBiff5;
    // Rows of the moved sheet, numbered from 1 (a file's row r is row r + 1 here). May be null or
    // empty: then nothing follows (only expansion happens).
    const RowMove* move = nullptr;
};

// What the follower met in a formula, for the caller to act on.
struct BiffFormulaFacts {
    // The tokens changed.
    bool changed = false;
    // A ptgExp or ptgTbl token (the formula is a cell of a shared formula, an array formula or a
    // table): it names the cell at anchorRow/anchorColumn (from 0) that holds the real formula
    // (SHRFMLA, ARRAY or TABLE record). It stays as it is.
    bool sharedOrArray = false, table = false;
    int anchorRow = -1, anchorColumn = -1;
    // An array constant (ptgArray, its values in the trailing data) was met; it stays as it is.
    bool arrayConstant = false;
    // What the formula asks of where the moved rows stand (functions met, references into them).
    RowPlaces places;
};

// The parsed formula tokens (rgce) with every reference into the moved rows followed (a single
// cell to its row's new place, a range beside the moved rows or holding all of them kept, a short
// range whose rows moved together moved with them), relative and absolute alike, as the .xlsx
// follower does. The trailing data some tokens carry (array constants, ptgMemArea ranges) is
// passed in `extra`, exactly as long as the tokens call for, and written to `extraOut`; the tokens
// keep their length. False when a reference cannot follow (a range cutting through the moved rows,
// a 3-D span holding the moved sheet whose rows the move changes, a relative row that each cell
// counts for itself), or the bytes hold a token it does not know, end inside a token or do not
// match the trailing data: the caller then leaves the rows where they are.
bool followBiffFormula(QByteArrayView tokens, QByteArrayView extra, const BiffFormulaContext& context,
                       QByteArray& tokensOut, QByteArray& extraOut, BiffFormulaFacts* facts = nullptr);

// The tokens of a shared formula (SHRFMLA's rgce, with ptgRefN/ptgAreaN relative to the cell) made
// into the tokens of an ordinary FORMULA record of cell context.row/context.column (ptgRef/ptgArea
// of the same class), so that a cell taken out of a shared range computes what it computed before.
// Rows and columns are counted round the sheet, as the file's readers count them. The trailing data
// stays as it is. False for a token it does not know.
bool expandSharedFormula(QByteArrayView tokens, const BiffFormulaContext& context, QByteArray& out);

} // namespace workbook
