#pragma once
// Writing the result of a sort back into a text mailing list: the sack, bundle, sequence and
// tracking values in the list's own columns or in new ones, the records in container order or in
// their own order, the file rewritten whole in the encoding it was read in.
#include "output/outfile.h"

#include <QString>
#include <QStringList>

namespace output {

// Rewrites the list (prefs line 6 "0": container order with the sort columns; "1": its own order
// with the tracking numbers), writes the label data file and asks the print question (not in a
// command-line job). serial: the first tracking serial when the program creates them.
WriterResult OutFileAscii(qint64 serial, bool commandLineJob);

// All fields of a record line of the open list, as the reader splits it: at least fieldCount
// entries, and the fields beyond fieldCount that the line holds as well.
QStringList wholeRecord(const QString& line, int fieldCount);

// The record line rebuilt from its fields in the list's kind, so that reading it again gives the
// same fields: TAB between fields (tab kinds), a bar after every field (bar kind), or every field
// in double quotes joined with commas (comma kinds; a value holding a quote character, which a
// quoted field could not carry, is written bare). What a kind cannot carry at all, and the reader
// never gives, is written in a form it can: a line break as a blank in every kind, a TAB as a
// blank in the tab kinds, a bar as a blank in the bar kind, and in the comma kinds the quote
// characters of a value that also holds a comma or begins with one as apostrophes.
QString rebuildRecord(const QStringList& fields);

// The question after a text list was written.
QString textListQuestion(const QString& listFileName);

} // namespace output
