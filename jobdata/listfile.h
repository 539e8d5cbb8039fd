#pragma once
// The mailing list file a mailing was read from, as far as writing the sort information back into
// it needs to know it: its kind, its text format, how it stood when it was read, and for the kinds
// that have them the dBase header and the worksheet. The list reader fills it; the list writers
// read it.
#include <QByteArray>
#include <QString>

namespace jobdata {

// The encoding a text list was read with: UTF-8, or the single-byte "ANSI" code page
// (Windows-1252) when the file is not valid UTF-8. Every later reading of the list uses it.
enum class ListEncoding { Utf8, Ansi };

// What tells whether a file was changed or replaced since it was looked at: its size, its time of
// change to the nanosecond where the system keeps it, and its identity on disk.
struct FileStamp {
    qint64 size = -1;             // -1: the file could not be looked at
    qint64 modified = 0;          // ns since the epoch
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp&) const = default;
};

struct ListFile {
    // The list's kind ("Ascii Merge", "dBase", "Excel", ...); empty when no list is open or no kind
    // could be found.
    QString type;
    ListEncoding encoding = ListEncoding::Utf8;
    // The line break of a text list as its first line ends: the writer keeps it.
    QString lineBreak = QStringLiteral("\n");
    // The list when the records the job writes back were read (a text list), or when the workbook
    // was opened: a writer refuses to write over a list that has changed since.
    FileStamp stampAsRead;
    // The header of a dBase list as it stood when its records were read: the writer writes only
    // into that same table.
    QByteArray dBaseHeader;
    // The worksheet of a workbook list: its number from 1 and its name (0 and empty while none is
    // chosen).
    int sheetIndex = 0;
    QString sheetName;
};

} // namespace jobdata
