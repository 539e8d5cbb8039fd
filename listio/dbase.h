#pragma once
// dBase tables read from their bytes: the header checked before anything else is read or written,
// the records with their deletion flags, and the fields as text.
#include "jobdata/listfile.h"
#include "listio/recordsource.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace listio {

// What the header of a dBase table says, once it has been found to describe the file.
struct DBaseHeader {
    qint64 recordCount = 0;
    int headerLength = 0;        // where the first record starts
    int recordLength = 0;        // the deletion flag byte included
    QStringList names;           // field names in field order
    std::vector<int> widths;     // field widths in field order
    std::vector<int> starts;     // where each field starts in a record (the flag byte is 0)
    QByteArray bytes;            // the header as it stands in the file
    int fieldCount() const { return int(widths.size()); }
};

// The longest record the reader takes, in bytes.
constexpr int maxDBaseRecordLength = 10000;

// Reads the header of the table at path and checks it against the file: a version this program
// reads (dBase III and IV; dBase 7 and FoxPro tables are refused), descriptors ended by their
// terminator inside the header, every field at least one byte wide, the widths and the flag byte
// adding up to the record length, and the file long enough for every record the header counts.
// Throws ListReadError with the message the user sees.
DBaseHeader readDBaseHeader(const QString& path);

// The refusal of a dBase memo file (.dbt), which holds the long texts of a table: it names the
// table to choose instead.
QString memoFileMessage(const QString& path);

// Opens a dBase list for the reader (a memo file is refused with memoFileMessage): its record count, and its field count in fieldCount. A table
// with no records or with records too long gives 0 after its message (the latter also forgets the
// list's type); a table whose header does not describe it throws ListReadError.
int openDBaseList(jobdata::ListFile& list, const QString& path, int* fieldCount);

// The value of a field as the reader takes it: Windows-1252, trailing blanks removed while more
// than one character is left, upper case.
QString dBaseFieldValue(const char* bytes, int width);
// The value of a field with its surrounding blanks removed, in its own case (the label lines).
QString dBaseTrimmedValue(const char* bytes, int width);

// The live records of a table in file order, each whole (flag byte included); records marked
// deleted are passed over. Throws ListReadError when the file cannot be read.
class DBaseRecords {
public:
    explicit DBaseRecords(const QString& path);
    const DBaseHeader& header() const { return m_header; }
    // The next record, live or deleted; false after the last.
    bool next(QByteArray& record);
    static bool isLive(const QByteArray& record) { return !record.isEmpty() && record.at(0) == ' '; }
    // The next live record; false after the last.
    bool nextLive(QByteArray& record);

private:
    QString m_path;
    QFile m_file;
    DBaseHeader m_header;
    qint64 m_read = 0;
};

// The fields of a record, each with its surrounding blanks removed.
QStringList dBaseTrimmedFields(const QByteArray& record, const DBaseHeader& header);

// The record source of a dBase list (see recordsource.h); it notes the header as it stands in the
// list file's dBaseHeader, so that the writer writes only into that same table.
std::unique_ptr<RecordSource> openDBaseRecordSource(jobdata::ListFile& list, const QString& path, int recordCount,
                                                    int fieldCount, int lastRoleColumn);

} // namespace listio
