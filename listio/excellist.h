#pragma once
// Excel workbooks as mailing lists: the workbook opened once per job and its worksheet chosen, its
// records counted without the empty rows at its end, the records read cell by cell as the sheet
// displays them, and the rows handed to the column identification. Opening never writes the file:
// the empty rows at the end are dropped in memory only.
#include "jobdata/listfile.h"
#include "listio/recordsource.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace workbook {
class Workbook;
}

namespace listio {

// The open workbook of the list being read, from the opening until the job's tables are emptied;
// nullptr while no workbook list is open.
workbook::Workbook* openWorkbook();
// The worksheet's field count and record count as the opening found them.
int workbookFieldCount();
int workbookRecordCount();
// How many of the worksheet's records are rows hidden in it (by its filter or by hand): they are
// prepared with the others, and the job says so.
int workbookHiddenRows();
// Forgets the open workbook (after the writer has run, or when the list is refused).
void releaseWorkbook();

// The worksheet chooser: given the sheet names in workbook order, returns the chosen one's index
// (0-based), or -1 when the user cancelled. Until one is installed, the chooser window serves (and
// counts as cancelled in an unattended run, where nobody could answer it).
using SheetChooser = std::function<int(const QStringList& names)>;
void setSheetChooser(SheetChooser chooser);

// What the command line says about the worksheet: its mode word (upper case) and the worksheet
// named after it.
struct SheetRequest {
    QString modeWord;
    QString worksheet;
};

// Opens the workbook at path, warns about a file older than Excel 97, has the worksheet chosen
// and counts its fields (columns holding data) and records (rows, without the empty ones at the
// end). Notes in the list file the workbook's stamp as opened and the worksheet chosen. Returns the
// record count; 0 when the list is refused or the chooser was cancelled (any message has been
// shown). Throws ListReadError with the workbook's could-not-read message when the file cannot be
// opened or read.
int openExcelList(jobdata::ListFile& list, const QString& path, const SheetRequest& request, int* fieldCount);

// The message for a workbook that cannot be read: the could-not-read message and the advice to
// save the file again in the spreadsheet program.
QString workbookCouldNotReadMessage(const QString& path);

// The texts of row `row` of the worksheet in use, columns 1 to `columns`, as displayed.
QStringList workbookRow(int row, int columns);
// The same texts put into values over what they held (values then holds `columns` entries), so
// that a reader of every row reuses one list's strings.
void workbookRowInto(int row, int columns, QStringList& values);
// The same for the columns c with wanted[c - 1] only; the other values are empty.
void workbookRowInto(int row, int columns, QStringList& values, const std::vector<bool>& wanted);
// The `wanted` of these columns (0-based) of a row of fieldCount columns; a column outside it (-1
// for a role without one) is left out.
std::vector<bool> wantedColumns(const std::vector<int>& columns, int fieldCount);

// The records of the open workbook, rows 1 to recordCount; `checked` are the columns the record check
// reads (checkedColumns), `lastRoleColumn` the rightmost column a role names.
std::unique_ptr<RecordSource> openExcelRecordSource(const QString& path, int recordCount, int fieldCount,
                                                    int lastRoleColumn, const std::vector<int>& checked);

} // namespace listio
