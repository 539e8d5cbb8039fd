#pragma once
// Writing the result of a sort back into a text mailing list: the sack, bundle, sequence and
// tracking values in the list's own columns or in new ones, the records in container order or in
// their own order, the file rewritten whole in the encoding it was read in.
#include "output/outfile.h"

#include <QString>
#include <QStringList>

namespace output {

// Rewrites the mailing's list (prefs line 6 "0": container order with the sort columns; "1": its own order
// with the tracking numbers), writes the label data file and asks the print question (not in a
// command-line job). serial: the first tracking serial when the program creates them.
WriterResult OutFileAscii(const jobdata::Mailing& mailing, const jobdata::Settings& settings, qint64 serial,
                          bool commandLineJob);

// All fields of a record line of the list, as the reader splits it: at least fieldCount
// entries, and the fields beyond fieldCount that the line holds as well.
QStringList wholeRecord(const jobdata::ListFile& list, const QString& line, int fieldCount);

// The record line rebuilt from its fields in the list's kind, so that reading it again gives the
// same fields: TAB between fields (tab kinds), a bar after every field (bar kind), or every field
// in double quotes joined with commas (comma kinds; a quote character inside a value is written
// twice, a line break inside a value stays in its quoted field). What the tab and bar kinds cannot
// carry, and their reader never gives, is written as a blank: a line break, a TAB in the tab kinds,
// a bar in the bar kind.
QString rebuildRecord(const jobdata::ListFile& list, const QStringList& fields);

// The question after a text list was written. A list without a tracking column that gets none
// added is told so, and where the tracking numbers are; sorted says whether its records were put
// into container order.
QString textListQuestion(const QString& listFileName, bool trackingWritten = true, bool sorted = true);

} // namespace output
