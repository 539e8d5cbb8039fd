#pragma once
// One pass over the records of the open list, whatever its kind. The pre-pass and the reading loop
// read through it; the readers of dBase tables and workbooks plug in here beside the text reader.
#include "jobdata/columnroles.h"
#include "jobdata/listfile.h"

#include <QString>
#include <memory>
#include <vector>

namespace listio {

class ListReadScope;

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Reads the next record into `fields` (at least the list's field count entries, emptied
    // first; a text list or workbook fills only the columns the record check reads, a text
    // list's line holding the rest) and, for a text list, its line into `line`. Returns false for a record marked
    // deleted, which gets no row anywhere. Throws ListReadError when the list cannot be read.
    virtual bool next(std::vector<QString>& fields, QString* line) = 0;
    // The header line of a text list with one (kept for the text writer); empty otherwise.
    virtual QString header() const { return {}; }
};

// Opens the list at `path` by the list file's type for reading recordCount records of fieldCount
// fields; what the writer needs to know of the file as read (its line break, its stamp, a dBase
// header) is noted in the list file. `roles` are the list's columns: the record check reads their
// fields and writes into them. A text list comes from the opening's read scope when one is handed.
// Throws ListReadError when the list cannot be opened or no longer holds that many records.
std::unique_ptr<RecordSource> openRecordSource(jobdata::ListFile& list, const jobdata::ColumnRoles& roles,
                                               const QString& path, int recordCount, int fieldCount,
                                               ListReadScope* reading);

} // namespace listio
