#pragma once
// Writes a table set into a folder: the chart and list files, the 5-digit scheme list, the zone
// list, the national zone file, the default local zone chart and notes.txt. Every file is plain
// text with a line feed after each line, written whole (a crash leaves the old file).
#include "tablebuilder/tableset.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tablebuilder {

class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file names of a set, in the order the program loads them, then zonefile.dat and zonechrt.dat.
const QStringList& tableFileNames();
inline constexpr const char* kNotesFileName = "notes.txt";

// Creates the folder when needed; throws WriteError when a file cannot be written.
void writeSet(const TableSet& set, const QString& folder);

// The text of notes.txt.
QString notesText(const SetNotes& notes);

} // namespace tablebuilder
