#pragma once
// Writing the result of a sort into the worksheet of an Excel list: the sequence, sack, bundle and
// tracking values into the cells of the columns chosen for them, the rows moved into container
// order (output choice "0"), and the workbook saved over its file in the format it was opened in.
#include "output/outfile.h"

#include <QString>

namespace output {

// Writes the open workbook's worksheet (with the settings that add the sort columns to lists, a
// worksheet without its own gets them after its last used column), saves it, writes the label data file and asks the print
// question (also in a command-line job). serial: the first tracking serial when the program
// creates them. A workbook that cannot be saved is left on disk as it was; the user is told, and
// the labels are not printed now (the label data file is written all the same).
WriterResult OutFileExcel(const jobdata::Mailing& mailing, const jobdata::Settings& settings, qint64 serial);

// The question after a worksheet was written: what was done, in which worksheet of which file, and
// why the rows were left in their order when something in the workbook could not follow them.
// Without a tracking column it says that no tracking numbers were written and where they are.
QString worksheetQuestion(bool rowsMoved, bool sortColumns, const QString& sheet, const QString& fileName,
                          bool trackingWritten = true, bool sortValuesWritten = true,
                          const QString& rowsKeptBecause = {}, int hiddenRows = 0);

} // namespace output
