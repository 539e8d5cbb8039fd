#pragma once
// Reading the records of a list into the piece table: the pre-pass that learns whether the list
// kept its leading zeros, the reading loop, and the check of every record.
#include "jobdata/piecetable.h"
#include "listio/columns.h"

#include <QString>
#include <vector>

namespace listio {

// The columns (0-based; -1 for a role without one) that the pre-pass and the record check read:
// a record source need fill no others.
std::vector<int> checkedColumns();

// The pre-pass: sets the four list flags, deletedRecordCount, listPath and mergeHeader.
void ckLeadingZeroes(const QString& path, int recordCount, int fieldCount);
// The reading loop: reads records 1 to recordCount into the piece table, checking each one.
void inputRdr(const QString& path, int recordCount, int fieldCount);

// City and state of one record by TColumnRoles: the pieceCity row and the state handed to the
// check (two blanks when empty; empty text when the list has no city, state or city-state column).
// A city-state value with trailing blanks is shortened in place.
struct CityAndState {
    QString row;
    QString state;
};
CityAndState cityAndState(std::vector<QString>& fields);

// Checks one record (fields by column, the state from cityAndState, the 1-based record number) and
// adds its rows to pieceZip and serialNumberList, and its line to rejectList when listed. The ZIP,
// ZIP+4 and delivery point fields are trimmed (and the ZIP+4 padded) in place.
void badZipFinder(std::vector<QString>& fields, const QString& state, int recordNumber);
// The same with the state as a view, as the reading loop has it: the end of the pieceCity row.
void badZipFinder(std::vector<QString>& fields, QStringView state, int recordNumber);

} // namespace listio
