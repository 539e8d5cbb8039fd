// The record vocabulary the .xls reader and writers share: the record types, the little-endian
// numbers of their bodies, and the record builders that both a new stream and a rewritten one use.
#pragma once

#include "platform/text.h"
#include "workbook/littleendian.h"
#include "workbook/model.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

namespace workbook::biff {

inline constexpr qint64 maxStreamSize = 256LL * 1024 * 1024;
inline constexpr int maxSheets = 4096;
inline constexpr int biff8Rows = 65536;
inline constexpr int biff8Columns = 256;
inline constexpr int maxRecordData = 8224;

enum Record : std::uint16_t {
    rFormula = 0x0006, rEof = 0x000A, rDateMode = 0x0022, rFilePass = 0x002F, rFont = 0x0031,
    rContinue = 0x003C, rWindow1 = 0x003D, rCodePage = 0x0042, rBoundSheet = 0x0085, rMulRk = 0x00BD,
    rMulBlank = 0x00BE, rRString = 0x00D6, rXf = 0x00E0, rSst = 0x00FC, rLabelSst = 0x00FD,
    rExtSst = 0x00FF, rDimensions = 0x0200, rBlank = 0x0201, rNumber = 0x0203, rLabel = 0x0204,
    rBoolErr = 0x0205, rString = 0x0207, rRow = 0x0208, rWindow2 = 0x023E, rRk = 0x027E,
    rStyle = 0x0293, rFormat = 0x041E, rBof = 0x0809,
    // Records a save keeps, changing only the rows they name when rows move.
    rExternSheet = 0x0017, rName = 0x0018, rNote = 0x001C, rObj = 0x005D, rDbCell = 0x00D7,
    rMergedCells = 0x00E5, rMsoDrawing = 0x00EC, rSupBook = 0x01AE, rCondFmt = 0x01B0, rCf = 0x01B1,
    rHyperlink = 0x01B8, rDv = 0x01BE, rIndex = 0x020B, rArray = 0x0221, rTable = 0x0236,
    rSharedFormula = 0x04BC, rHyperlinkTip = 0x0800, rDefColWidth = 0x0055, rChartSource = 0x1051,
};

inline QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

[[noreturn]] inline void damaged(const QString& path, const QString& what)
{
    throw Error(QStringLiteral("The workbook %1 is damaged: %2.").arg(fileNameOf(path), what));
}

inline std::uint16_t u16(const char* p)
{
    return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}

inline std::uint32_t u32(const char* p)
{
    return std::uint32_t(u16(p)) | (std::uint32_t(u16(p + 2)) << 16);
}

inline void record(QByteArray& out, std::uint16_t type, const QByteArray& body)
{
    put16(out, type);
    put16(out, std::uint32_t(body.size()));
    out += body;
}

// The 16- and 32-bit numbers of a record body that puts its bytes one at a time with put8.
template <typename Body>
struct LittleEndianPuts {
    void put16(std::uint32_t v)
    {
        self().put8(v);
        self().put8(v >> 8);
    }
    void put32(std::uint32_t v)
    {
        put16(v & 0xFFFF);
        put16(v >> 16);
    }

private:
    Body& self() { return static_cast<Body&>(*this); }
};

// A record of a few bytes (a row or a cell), put together on the stack and appended whole.
struct SmallRecord : LittleEndianPuts<SmallRecord> {
    explicit SmallRecord(std::uint16_t recordType) : type(recordType) {}
    void put8(std::uint32_t v) { body[size++] = char(v & 0xFF); }
    void putDouble(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put32(std::uint32_t(bits));
        put32(std::uint32_t(bits >> 32));
    }
    std::uint16_t type;
    char body[24];
    int size = 0;
};

inline bool fitsLatin1(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Builds a record that goes on in CONTINUE records, each of at most maxRecordData bytes, in a
// buffer of one record's size: characters are copied in runs, and the stream grows once a record.
class ContinuedRecords : public LittleEndianPuts<ContinuedRecords> {
public:
    ContinuedRecords(QByteArray& out, std::uint16_t type) : m_out(out), m_type(type) {}
    qsizetype used() const { return m_used; }
    // Where the next byte will lie in the stream.
    qsizetype streamOffset() const { return m_out.size() + 4 + m_used; }
    void put8(std::uint32_t v) { m_body[m_used++] = char(v & 0xFF); }
    void putBytes(const char* bytes, qsizetype n)
    {
        std::memcpy(m_body + m_used, bytes, std::size_t(n));
        m_used += n;
    }
    void putLatin1(QStringView text)
    {
        for (QChar c : text)
            put8(c.unicode());
    }
    void putUtf16(QStringView text)
    {
        for (QChar c : text)
            put16(c.unicode());
    }
    // Appends the record; what follows goes into a CONTINUE record.
    void flush()
    {
        char header[4] = {char(m_type & 0xFF), char(m_type >> 8), char(m_used & 0xFF), char(m_used >> 8)};
        m_out.append(header, 4);
        m_out.append(m_body, m_used);
        m_used = 0;
        m_type = rContinue;
    }

private:
    QByteArray& m_out;
    std::uint16_t m_type;
    qsizetype m_used = 0;
    char m_body[maxRecordData];
};

// One shared text as the table stores its characters: one byte each when all of them fit in
// Latin-1, else two. An ASCII text's UTF-8 bytes are its characters already; any other is decoded.
class SharedText {
public:
    explicit SharedText(QByteArrayView utf8) : m_ascii(platform::isAscii(utf8)), m_utf8(utf8)
    {
        if (!m_ascii)
            m_decoded = QString::fromUtf8(utf8);
        m_compressed = m_ascii || fitsLatin1(m_decoded);
    }
    qsizetype size() const { return m_ascii ? m_utf8.size() : m_decoded.size(); }
    bool compressed() const { return m_compressed; }
    int characterSize() const { return m_compressed ? 1 : 2; }
    void put(ContinuedRecords& records, qsizetype from, qsizetype n) const
    {
        if (m_ascii)
            records.putBytes(m_utf8.data() + from, n);
        else if (m_compressed)
            records.putLatin1(QStringView(m_decoded).sliced(from, n));
        else
            records.putUtf16(QStringView(m_decoded).sliced(from, n));
    }

private:
    bool m_ascii;
    bool m_compressed = true;
    QByteArrayView m_utf8;
    QString m_decoded;
};

// One text of the shared string table, its characters going on in a CONTINUE record (with their
// option byte again) where a record is full; a text that starts a bucket of the table's index gets
// its entry there.
void putSharedText(ContinuedRecords& records, QByteArray& index, const SharedText& text, bool startsBucket);

// The record of a cell the program writes on a BIFF8 sheet on the given row, in cell format xf:
// BLANK, NUMBER, or for a text LABELSST naming sharedIndex in the shared string table.
SmallRecord cellRecord(int rowNumber, const Cell& cell, std::uint32_t xf, std::uint32_t sharedIndex);

// Reads the workbook stream: the globals, then every sheet's cells.
void readWorkbookStream(Workbook::Book& book, const QByteArray& data);

// The stream of a new workbook: a BIFF8 stream written from its cells.
QByteArray buildStream(const Workbook::Book& book);

} // namespace workbook::biff
