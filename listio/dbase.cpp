// dBase tables: the header check, the records and the reader's record source.
#include "listio/dbase.h"

#include "listio/textlist.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace listio {

namespace {

const QString paragraph = QStringLiteral("\r\r");
// The same 32 bytes measure both the fixed part at the top of the header and each field descriptor
// after it, so readDBaseHeader uses this one constant for both.
constexpr int descriptorSize = 32;
constexpr char terminator = '\r';

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Lowest byte first: the bytes 10 27 00 00 (hex) give 10000. Each byte goes through quint8 because
// a plain char may be signed, and a byte of 0x80 or more would then spread its sign over the
// higher bits. The caller makes sure that at + 3 lies inside bytes.
quint32 little32(const QByteArray& bytes, int at)
{
    return quint32(quint8(bytes.at(at))) | (quint32(quint8(bytes.at(at + 1))) << 8)
           | (quint32(quint8(bytes.at(at + 2))) << 16) | (quint32(quint8(bytes.at(at + 3))) << 24);
}

// The result lies between 0 and 65535 and is never negative; the bytes 41 01 (hex) give 65 + 256 =
// 321.
int little16(const QByteArray& bytes, int at)
{
    return int(quint8(bytes.at(at))) | (int(quint8(bytes.at(at + 1))) << 8);
}

QString saveAsAdvice()
{
    return paragraph
           + QStringLiteral("Please save the table from your database program as a dBase III or dBase IV"
                            " table (.dbf), or as a comma-separated text file, and open that file"
                            " instead.");
}

[[noreturn]] void refuseKind(const QString& path, const QString& kind)
{
    throw ListReadError(QStringLiteral("Sorry, the file ") + nameOf(path) + QStringLiteral(" is a ") + kind
                        + QStringLiteral(" table, which Zelmoro cannot read.") + saveAsAdvice());
}

// A header that does not describe its file: the table is damaged, or is no dBase table at all.
[[noreturn]] void refuseDamaged(const QString& path, const QString& why)
{
    throw ListReadError(QStringLiteral("Sorry, the file ") + nameOf(path)
                        + QStringLiteral(" is not a complete dBase table: ") + why
                        + QStringLiteral(". Zelmoro has not changed the file.") + paragraph
                        + QStringLiteral("Please check the table in your database program and try again."));
}

// The version byte: dBase III and IV tables (with or without a memo file) are read; the others
// lay out their headers or fields differently.
void checkVersion(const QString& path, quint8 version)
{
    switch (version) {
    case 0x03: case 0x43: case 0x63: case 0x83: case 0x8B: case 0xCB:
        return;
    case 0x04: case 0x8C:
        // refuseKind always throws, so this case cannot run on into the FoxPro one although no
        // break stands here.
        refuseKind(path, QStringLiteral("dBase 7"));
    case 0x02: case 0x30: case 0x31: case 0x32: case 0xF5: case 0xFB:
        refuseKind(path, QStringLiteral("FoxPro"));
    default:
        refuseDamaged(path, QStringLiteral("its first byte names no dBase version"));
    }
}

// The loop stops at one character, so a field of five blanks comes back as a single blank and not
// as an empty string, while "AB   " becomes "AB". Only the blank itself is removed, no tabs or
// other control characters.
QString trimmedRight(QString value)
{
    qsizetype end = value.size();
    while (end > 1 && value.at(end - 1) == u' ')
        --end;
    value.truncate(end);
    return value;
}

} // namespace

// The checks build on each other: the length of the top part is tested before its bytes are read,
// the header length before the descriptors are fetched, and the widths before the records are
// measured against the file. A header that is returned can therefore be used to address fields
// without further bounds checks.
DBaseHeader readDBaseHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ListReadError(couldNotReadMessage(path));
    const qint64 fileSize = file.size();
    const QByteArray top = file.read(descriptorSize);
    if (top.size() < descriptorSize)
        refuseDamaged(path, QStringLiteral("it is shorter than a dBase header"));
    checkVersion(path, quint8(top.at(0)));

    DBaseHeader header;
    // The count is unsigned in the file and kept in 64 bits, so a large one does not turn
    // negative, and multiplying it by the record length below cannot overflow.
    header.recordCount = qint64(little32(top, 4));
    header.headerLength = little16(top, 8);
    header.recordLength = little16(top, 10);
    // The smallest length let through is 33, the 32 bytes at the top and one for the terminator.
    if (header.headerLength < descriptorSize + 1 || header.headerLength > fileSize)
        refuseDamaged(path, QStringLiteral("its header length does not fit the file"));

    // The descriptors run up to their terminator, which must lie inside the header.
    const QByteArray rest = file.read(header.headerLength - descriptorSize);
    // The file was found long enough above, so a short read here is a failure to read and gets
    // that message instead of the one for a damaged table.
    if (rest.size() != header.headerLength - descriptorSize)
        throw ListReadError(couldNotReadMessage(path));
    int at = 0;
    while (at < rest.size() && rest.at(at) != terminator) {
        // A descriptor needs its 32 bytes and at least one more after it for the terminator. With
        // one field and a header of 65 bytes, rest has 33 and 0 + 32 < 33 passes; with a header of
        // 64 it has 32 and the table is refused. This also keeps the reads at offsets up to at +
        // 16 inside rest.
        if (at + descriptorSize >= rest.size())
            refuseDamaged(path, QStringLiteral("its field descriptors do not end inside its header"));
        // The name takes up to 11 bytes and ends at its first NUL; whatever follows the NUL is cut
        // off so that it does not get into the column name.
        QByteArray name = rest.mid(at, 11);
        const qsizetype nul = name.indexOf('\0');
        if (nul >= 0)
            name.truncate(nul);
        const int width = quint8(rest.at(at + 16));
        if (width == 0)
            refuseDamaged(path, QStringLiteral("its field ") + platform::fromWindows1252(name.trimmed())
                                    + QStringLiteral(" has no width"));
        header.names.append(platform::fromWindows1252(name).trimmed());
        header.widths.push_back(width);
        at += descriptorSize;
    }
    if (at >= rest.size())
        refuseDamaged(path, QStringLiteral("its field descriptors have no terminator"));
    if (header.widths.empty())
        refuseDamaged(path, QStringLiteral("it describes no fields"));

    // Offset 0 is the deletion flag, so fields start at 1. Widths of 10, 5 and 20 give the starts
    // 1, 11 and 16 and leave start at 36, which must equal the record length.
    int start = 1;
    for (const int width : header.widths) {
        header.starts.push_back(start);
        start += width;
    }
    header.bytes = top + rest;
    if (start != header.recordLength)
        refuseDamaged(path, QStringLiteral("its fields are ") + QString::number(start - 1)
                                + QStringLiteral(" bytes wide, but its records ")
                                + QString::number(std::max(0, header.recordLength - 1)) + QStringLiteral(" bytes"));
    // Only a file that is too short is refused; bytes after the last counted record are accepted,
    // and DBaseRecords never reads them.
    if (qint64(header.headerLength) + header.recordCount * header.recordLength > fileSize)
        refuseDamaged(path, QStringLiteral("it ends before the last of its ") + QString::number(header.recordCount)
                                + QStringLiteral(" records"));
    return header;
}

QString memoFileMessage(const QString& path)
{
    // The table is the file of the same name ending in .dbf, whatever the case of its extension.
    const QFileInfo memo(path);
    QString table = memo.completeBaseName() + QStringLiteral(".dbf");
    // QDir compares name filters without regard to case by default, so LIST.DBF is found for
    // list.dbt and the message shows the name as it is on disk. When no such table exists, the
    // name built above stands.
    const QStringList beside = memo.dir().entryList({memo.completeBaseName() + QStringLiteral(".dbf")}, QDir::Files);
    if (!beside.isEmpty())
        table = beside.first();
    return QStringLiteral("Sorry, the file ") + memo.fileName()
           + QStringLiteral(" is a dBase memo file: it holds the long texts of a dBase table, not the"
                            " mailing list itself.")
           + paragraph + QStringLiteral("Please choose the table ") + table
           + QStringLiteral(" in the same folder instead.");
}

int openDBaseList(jobdata::ListFile& list, const QString& path, int* fieldCount)
{
    *fieldCount = 0;
    // Tested before the header is read, because a memo file would otherwise be judged by its first
    // byte and the user would not learn which table to choose.
    if (QFileInfo(path).suffix().toUpper() == u"DBT")
        throw ListReadError(memoFileMessage(path));
    const DBaseHeader header = readDBaseHeader(path);
    if (header.recordCount == 0) {
        platform::warning(QStringLiteral("Sorry, but the dBase file you opened seems to have no data. Please"
                                         " check it and try again."));
        return 0;
    }
    // A record of exactly 10000 bytes, flag byte included, is still accepted.
    if (header.recordLength > maxDBaseRecordLength) {
        platform::warning(QStringLiteral("Sorry, but the records in this file")
                          + QStringLiteral(" have too many characters for Zelmoro to handle."));
        list.type.clear();
        return 0;
    }
    // The reader's count stops at the program's limit; a table above it is refused by the count.
    *fieldCount = header.fieldCount();
    // A count above 2147483647 is returned as that number, since the cast to int alone could make
    // it negative.
    return int(std::min<qint64>(header.recordCount, qint64(std::numeric_limits<int>::max())));
}

// Trimming comes before upper-casing, and a blank field keeps one blank: "Main St  " gives "MAIN
// ST", five blanks give " ". Code that tests for an empty value must allow for that;
// dBaseTrimmedValue gives an empty string for the same field.
QString dBaseFieldValue(const char* bytes, int width)
{
    return trimmedRight(platform::fromWindows1252(QByteArray::fromRawData(bytes, width))).toUpper();
}

QString dBaseTrimmedValue(const char* bytes, int width)
{
    return platform::fromWindows1252(QByteArray::fromRawData(bytes, width)).trimmed();
}

// The record must be a whole one of header.recordLength bytes, as DBaseRecords::next fills it,
// because the starts and widths are applied without checking its size.
QStringList dBaseTrimmedFields(const QByteArray& record, const DBaseHeader& header)
{
    QStringList fields;
    fields.reserve(header.fieldCount());
    for (int f = 0; f < header.fieldCount(); ++f)
        fields.append(dBaseTrimmedValue(record.constData() + header.starts[size_t(f)], header.widths[size_t(f)]));
    return fields;
}

// ---- the records ----

DBaseRecords::DBaseRecords(const QString& path) : m_path(path), m_file(path), m_header(readDBaseHeader(path))
{
    // The header was read through a file handle of its own, so this one still has to be moved to
    // the first record.
    if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_header.headerLength))
        throw ListReadError(couldNotReadMessage(path));
}

// Reading is sequential, and m_read counts live and deleted records alike, because the header's
// count includes both. The caller's buffer is resized and overwritten by each call. A short read
// throws instead of ending the list quietly, since the header check found room for every record.
bool DBaseRecords::next(QByteArray& record)
{
    if (m_read >= m_header.recordCount)
        return false;
    record.resize(m_header.recordLength);
    if (m_file.read(record.data(), m_header.recordLength) != m_header.recordLength)
        throw ListReadError(couldNotReadMessage(m_path));
    ++m_read;
    return true;
}

// After false the buffer holds whatever was read last, possibly a deleted record, and must not be
// used.
bool DBaseRecords::nextLive(QByteArray& record)
{
    while (next(record)) {
        if (isLive(record))
            return true;
    }
    return false;
}


namespace {

class DBaseRecordSource : public RecordSource {
public:
    DBaseRecordSource(jobdata::ListFile& list, const QString& path, int recordCount, int fieldCount, int lastRoleColumn)
        : m_path(path), m_stamp(fileStampOf(path)), m_records(path), m_size(std::max(fieldCount, lastRoleColumn + 1))
    {
        // The table was counted before its columns were chosen; it must still be that table.
        const DBaseHeader& header = m_records.header();
        // More records than were counted are accepted, which a count capped by openDBaseList
        // needs; fewer records, or another number of fields, mean that the chosen columns may no
        // longer fit.
        if (header.recordCount < recordCount || header.fieldCount() != fieldCount)
            throw ListReadError(couldNotReadMessage(path));
        list.dBaseHeader = header.bytes;
        // Taken before the records are read: a table changed while they were read is one the
        // writer refuses.
        list.stampAsRead = m_stamp;
        rememberListContent(path, m_stamp);
    }

    // False means that this record is marked deleted, not that the list has ended, so the caller
    // goes on to the next one. Asking for more records than the header counts throws.
    bool next(std::vector<QString>& fields, QString* line) override
    {
        Q_UNUSED(line);
        if (!m_records.next(m_record))
            throw ListReadError(couldNotReadMessage(m_path));
        if (!DBaseRecords::isLive(m_record))
            return false;
        const DBaseHeader& header = m_records.header();
        // All fields are emptied first, and there may be more of them than the table has: with 12
        // fields and a last role column of 13 the size is 14, and columns 12 and 13 stay empty, so
        // a role pointing past the table can still be looked up.
        fields.assign(size_t(m_size), QString());
        for (int f = 0; f < header.fieldCount(); ++f)
            fields[size_t(f)] = dBaseFieldValue(m_record.constData() + header.starts[size_t(f)], header.widths[size_t(f)]);
        return true;
    }

private:
    QString m_path;
    // Members are initialised in the order they are declared, so this must stay above m_records:
    // the stamp is then taken before the table is opened, and a change made in between shows up as
    // a different stamp.
    FileStamp m_stamp;
    DBaseRecords m_records;
    int m_size;
    QByteArray m_record;
};

} // namespace

std::unique_ptr<RecordSource> openDBaseRecordSource(jobdata::ListFile& list, const QString& path, int recordCount,
                                                    int fieldCount, int lastRoleColumn)
{
    return std::make_unique<DBaseRecordSource>(list, path, recordCount, fieldCount, lastRoleColumn);
}

} // namespace listio
