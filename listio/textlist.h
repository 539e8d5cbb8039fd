#pragma once
// Text mailing lists: which of the five text kinds a file is, in which encoding it is written, how
// many fields its records have, and how one line is split into its fields. The reader, the column
// identification and the text writer all split lines here, so a record reads the same everywhere.
#include "jobdata/listfile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace listio {

// The kinds of list, as ListFile::type holds them.
inline const QString kindAsciiMerge = QStringLiteral("Ascii Merge");
inline const QString kindAsciiTabMerge = QStringLiteral("Ascii Tab-Merge");
inline const QString kindAsciiBar = QStringLiteral("Ascii Bar-Delimited");
inline const QString kindAsciiTab = QStringLiteral("Ascii Tab-Delimited");
inline const QString kindAsciiComma = QStringLiteral("Ascii Comma-Delimited");
inline const QString kindDBase = QStringLiteral("dBase");
inline const QString kindExcel = QStringLiteral("Excel");
inline const QString kindExcelBinary = QStringLiteral("Excelbinary");
inline const QString kindPave = QStringLiteral("Pave");   // fixed-width USPS test deck

using jobdata::ListEncoding;
using jobdata::FileStamp;


// A list file of the kind, read in the encoding: what the readers and splitters of its text go by.
inline jobdata::ListFile listFileOf(const QString& kind, ListEncoding encoding)
{
    jobdata::ListFile list;
    list.type = kind;
    list.encoding = encoding;
    return list;
}

bool isTextKind(const QString& kind);          // one of the five "Ascii ..." kinds
bool kindHasHeaderLine(const QString& kind);   // Merge, Tab-Merge and Bar-Delimited
bool isCommaKind(const QString& kind);         // Merge and Comma-Delimited

// How the fields of a line are separated, as the kind says: the kind is compared once, not at
// every line.
enum class FieldSeparation { Comma, Tab, Bar };

// The quote characters of the comma kinds: the straight double quote, and in text read as
// Windows-1252 also "Ò" and "Ó" (the curly quotes of old Mac text taken in that code page).
bool isQuoteCharacter(QChar c, ListEncoding encoding);

// A list file may be at most this large; a mailing list of 100,000 records is far smaller.
constexpr qint64 maxListFileBytes = 256LL * 1024 * 1024;

// The refusal message for a path that is not a regular file of sane size (a folder, a FIFO, a
// device, a missing or a huge file), or empty text when the file may be read.
QString listFileProblem(const QString& path);

// A list that cannot be read (any more). what() is the message for the user.
class ListReadError : public std::runtime_error {
public:
    explicit ListReadError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// "Zelmoro could not read <name>. If the file is already open ..."
QString couldNotReadMessage(const QString& path);

FileStamp fileStampOf(const QString& path);

// The list file's content as the job read it (a digest of its bytes), kept with its stamp, so that a
// list another program only touched since (the same bytes with a newer time: a backup program, an
// editor that saved without a change) is not taken for a changed one. digest: of the file's bytes
// as read (TextFile::digest); without it the file is read again, and nothing is kept when it
// changed meanwhile.
void rememberListContent(const QString& path, const FileStamp& stamp, const QByteArray& digest);
void rememberListContent(const QString& path, const FileStamp& stamp);
// Whether the list at path still holds what the job read: the same stamp, or a stamp that differs
// but the same size and the same bytes as remembered.
bool listUnchangedSinceRead(const QString& path, const FileStamp& asRead);

// A text file read whole and decoded.
struct TextFile {
    // Split at CR LF, LF or CR; a final line break adds no line. Read as the records of a comma list
    // (readTextFile with the list's encoding), a quoted field may run over line breaks: such a
    // record is one entry, holding its line breaks as the file has them.
    QStringList lines;
    // The line break of the file, as its first line ends: CR LF, LF or CR (LF when it has none).
    QString lineBreak = QStringLiteral("\n");
    // How each line of `lines` ended, as it was split: 0 the end of the file, else the break's
    // characters as in lineBreakTexts.
    std::vector<std::uint8_t> breaks;
    ListEncoding encoding = ListEncoding::Utf8;
    FileStamp stamp;              // the file as it was just before it was read
    QByteArray digest;            // of the bytes read
    // Written in UTF-16 (a byte-order mark, or NUL bytes at every other byte), or a binary file
    // (a NUL byte in its first line, which decides the kind): not a text list. A NUL byte further
    // on is a stray one and spoils only the record it stands in.
    bool notText = false;
    // Read by an opening with a record limit, the file holds more records than the limit: only its
    // first lines were read, enough for more records than the limit (the rest was never read).
    bool cut = false;
};

// Reads a text list. Without a forced encoding it is read as UTF-8 when it is valid UTF-8, else as
// Windows-1252. A UTF-8 byte-order mark is dropped. Throws ListReadError (could-not-read message)
// when the file is not a regular file of sane size or cannot be read.
// With the opening's read scope, a file it read before comes from there.
class ListReadScope;
TextFile readTextFile(const QString& path, ListReadScope* reading = nullptr);
// The same in the list's encoding, as its records: for the comma kinds (the list's type) a line
// that ends inside a quoted field is one record with the lines up to the one that closes it
// (joinQuotedLineBreaks).
TextFile readTextFile(const QString& path, const jobdata::ListFile& list, ListReadScope* reading = nullptr);

// Whether the comma line ends inside a quoted field, walked as parseAsciiRecord walks it: a quote
// character opens a quoted field only as a field's first character, and inside one a quote
// character written twice is one of the value.
bool endsInsideQuotedField(QStringView line, ListEncoding encoding);

// Joins the lines of a comma list whose quoted field runs over line breaks (a multi-line address
// from a spreadsheet) into one record with its line breaks. A quote that is not closed within a
// few lines, or whose joined record splits into another number of fields than the first record
// (the first record: than the line after it), is taken as a stray one: it runs to its line's end,
// as always.
void joinQuotedLineBreaks(TextFile& file, ListEncoding encoding);

// What one opening of a list has read: readTextFile, handed the scope, gives back the text of a
// file it has read before in it (the same path, read in the same encoding, and not changed since)
// instead of reading and decoding it again, so that one opening (its kind, its count, the column
// identification, the records) reads the file once. The opening holds its scope and hands it to
// every reader it calls; what was read goes with the scope.
class ListReadScope {
public:
    ListReadScope() = default;
    // An opening that refuses a list of more than mostRecords lines or records (its heading
    // included) reads no further into a file than that many: the rest of a list far over the
    // limit is never read, however large. A file so read is cut (TextFile::cut).
    explicit ListReadScope(qsizetype mostRecords) : m_mostRecords(mostRecords) {}
    ListReadScope(const ListReadScope&) = delete;
    ListReadScope& operator=(const ListReadScope&) = delete;

    // The file as read in this scope, decoded; and its records, read in that scope.
    TextFile read(const QString& path, const ListEncoding* forced, bool commaRecords);

private:
    QString m_path;
    TextFile m_text;      // the file at m_path as read in this scope
    // The same as the records of a comma list, once asked for.
    TextFile m_records;
    bool m_recordsMade = false;
    // The size and time of change of the file when it was read: a file changed since is read again.
    qint64 m_size = -1;
    QDateTime m_changed;
    qsizetype m_mostRecords = 0;   // 0: the file is read whole
};

// The kind of a text list from its first line; empty when the first line fits no kind. A TAB or
// "|" that stands only inside quoted fields of a comma line leaves it a comma line.
QString kindOfFirstLine(const QString& firstLine, ListEncoding encoding);

// The refusal of a file that holds nothing: "The file <name> is empty: ...".
QString emptyListMessage(const QString& path);

// Decides the text kind of the file and its encoding (sets the list's encoding); empty text when the
// file is refused, after its message was shown.
QString asciiType(const QString& path, jobdata::ListFile& list, ListReadScope* reading = nullptr);

// The number of fields the line splits into by the kind's rules, exactly as parseAsciiRecord splits
// it: TAB separates in the tab kinds, "|" in the bar kind (where a bar at the line end closes the
// last field), and in the comma kinds a comma outside a quoted field, a quote character opening a
// quoted field only as the field's first character; inside a quoted field a quote character written
// twice is one such character of the value.
int countFields(const QString& line, const QString& kind, ListEncoding encoding);

// The field count of the list's first line, checked against its second line when there is one;
// 0 after the refusal message was shown. Splits by the list's type and encoding.
int AsciiFldCtr(const QString& path, const jobdata::ListFile& list);
int AsciiFldCtr(const QStringList& lines, const jobdata::ListFile& list);

// Splits one line into fieldCount fields by the rules of the list's type and encoding: afterwards
// `fields` holds at least fieldCount entries, entries beyond the line's fields empty.
void parseAsciiRecord(const jobdata::ListFile& list, int fieldCount, const QString& line, QStringList& fields);
// Every field of the line by the list's kind and encoding, as many as it holds and at least atLeast
// (the missing ones empty): parseAsciiRecord with its count, in one pass.
QStringList allFieldsOfRecord(const jobdata::ListFile& list, const QString& line, int atLeast);
// The same into `fields`, whose strings keep their room from one record to the next.
void allFieldsOfRecord(const jobdata::ListFile& list, const QString& line, int atLeast, QStringList& fields);

// Every field of a record as allFieldsOfRecord splits it, as views instead of copies: into the
// record's line where a field is a slice of it (nearly all are), else into a copy of its own (a
// quoted field with a quote written twice, which reads as one). For writers that only read the
// fields of every record once; the views stay valid while the line and this object are unchanged.
class RecordFields {
public:
    void split(const jobdata::ListFile& list, const QString& line, int atLeast);
    std::span<const QStringView> cells() const { return m_cells; }

private:
    std::vector<QStringView> m_cells;
    std::vector<QString> m_unquoted;   // the fields that are no slice of the line
};

// The same splitting for a whole list: keeps its field vector between lines and empties only what
// the previous line filled, so that reading a list costs time in proportion to its size even when
// the header line names a great many columns.
class FieldSplitter {
public:
    FieldSplitter(QString kind, ListEncoding encoding, int fieldCount);
    // Columns at or below this index are emptied before every line, whatever the last line filled
    // (for callers that write into role columns of the field vector).
    void alsoClearUpTo(int lastColumn);
    // Only these columns are copied out of each line; every other one is left empty. For a reader
    // that looks at a few columns of every record, so the rest of the line is not copied.
    void keepOnlyColumns(const std::vector<int>& columns);
    void split(const QString& line, std::vector<QString>& fields);

private:
    FieldSeparation m_separation;
    ListEncoding m_encoding;
    int m_fieldCount;
    int m_filled = -1;   // -1: the vector has not been prepared yet
    int m_alwaysClear = 0;
    std::vector<bool> m_keep;   // empty: every column is kept
};

} // namespace listio
