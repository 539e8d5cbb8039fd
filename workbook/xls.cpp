// .xls workbooks: Excel 97-2003 (BIFF8) and, for reading, Excel 5.0/95 (BIFF5) record streams in an
// OLE2 compound file, which libgsf reads and writes. Reading keeps the cells, the number formats of
// the cell formats, the sheet names and the date system; saving writes a new BIFF8 file from them.
#include "platform/text.h"
#include "workbook/littleendian.h"
#include "workbook/model.h"
#include "workbook/textnumbering.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-utils.h>

namespace workbook {

namespace {

constexpr qint64 maxStreamSize = 256LL * 1024 * 1024;
constexpr int maxSheets = 4096;
constexpr int biff8Rows = 65536;
constexpr int biff8Columns = 256;
constexpr int maxRecordData = 8224;

enum Record : std::uint16_t {
    rFormula = 0x0006, rEof = 0x000A, rDateMode = 0x0022, rFilePass = 0x002F, rFont = 0x0031,
    rContinue = 0x003C, rWindow1 = 0x003D, rCodePage = 0x0042, rBoundSheet = 0x0085, rMulRk = 0x00BD,
    rMulBlank = 0x00BE, rRString = 0x00D6, rXf = 0x00E0, rSst = 0x00FC, rLabelSst = 0x00FD,
    rExtSst = 0x00FF, rDimensions = 0x0200, rBlank = 0x0201, rNumber = 0x0203, rLabel = 0x0204,
    rBoolErr = 0x0205, rString = 0x0207, rRow = 0x0208, rWindow2 = 0x023E, rRk = 0x027E,
    rStyle = 0x0293, rFormat = 0x041E, rBof = 0x0809,
    // Kept by a save only as values, or not at all.
    rName = 0x0018, rNote = 0x001C, rMergedCells = 0x00E5, rHyperlink = 0x01B8, rArray = 0x0221,
    rSharedFormula = 0x04BC,
};

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

[[noreturn]] void damaged(const QString& path, const QString& what)
{
    throw Error(QStringLiteral("The workbook %1 is damaged: %2.").arg(fileNameOf(path), what));
}

std::uint16_t u16(const char* p)
{
    return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}

std::uint32_t u32(const char* p)
{
    return std::uint32_t(u16(p)) | (std::uint32_t(u16(p + 2)) << 16);
}

double f64(const char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | std::uint8_t(p[i]);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double rkValue(std::uint32_t rk)
{
    double v;
    if (rk & 2) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

struct RecordView {
    std::uint16_t type = 0;
    QByteArrayView body;
    qsizetype offset = 0; // of the record header in the stream
};

class RecordReader {
public:
    RecordReader(QByteArrayView stream, const QString& path) : m_stream(stream), m_path(path) {}
    void seek(qsizetype position) { m_pos = position; }
    qsizetype position() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_stream.size(); }
    RecordView next()
    {
        if (m_pos + 4 > m_stream.size())
            damaged(m_path, QStringLiteral("it ends in the middle of a record"));
        RecordView r;
        r.offset = m_pos;
        r.type = u16(m_stream.data() + m_pos);
        const std::uint16_t length = u16(m_stream.data() + m_pos + 2);
        if (m_pos + 4 + length > m_stream.size())
            damaged(m_path, QStringLiteral("it ends in the middle of a record"));
        r.body = m_stream.sliced(m_pos + 4, length);
        m_pos += 4 + length;
        return r;
    }
    // The record that follows, if it has this type; the position moves past it.
    bool nextIs(std::uint16_t type, RecordView& out)
    {
        if (m_pos + 4 > m_stream.size() || u16(m_stream.data() + m_pos) != type)
            return false;
        out = next();
        return true;
    }

private:
    QByteArrayView m_stream;
    QString m_path;
    qsizetype m_pos = 0;
};

// A record's data followed by that of its CONTINUE records, read as one; character data that goes
// on in the next record starts there with a new option byte.
class ContinuedData {
public:
    ContinuedData(std::vector<QByteArrayView> parts, const QString& path) : m_parts(std::move(parts)), m_path(path) {}

    std::uint8_t byte()
    {
        ensure();
        return std::uint8_t(m_parts[m_part][m_pos++]);
    }
    std::uint16_t word()
    {
        const std::uint16_t lo = byte();
        return std::uint16_t(lo | (byte() << 8));
    }
    std::uint32_t dword()
    {
        const std::uint32_t lo = word();
        return lo | (std::uint32_t(word()) << 16);
    }
    void skip(std::uint64_t n)
    {
        while (n > 0) {
            ensure();
            const std::uint64_t here = std::min<std::uint64_t>(n, std::uint64_t(m_parts[m_part].size() - m_pos));
            m_pos += qsizetype(here);
            n -= here;
        }
    }
    QString characters(int count, bool wide)
    {
        QString out;
        out.reserve(count);
        while (count > 0) {
            if (m_pos >= m_parts[m_part].size()) {
                nextPart();
                wide = (byte() & 1) != 0;
            }
            const QByteArrayView part = m_parts[m_part];
            const int size = wide ? 2 : 1;
            const int available = int((part.size() - m_pos) / size);
            if (available <= 0) {
                if (wide) // a character split between records
                    damaged(m_path, QStringLiteral("a text is cut between records"));
                continue;
            }
            const int n = std::min(count, available);
            const char* p = part.data() + m_pos;
            if (wide)
                for (int i = 0; i < n; ++i)
                    out += QChar(u16(p + 2 * i));
            else
                out += QString::fromLatin1(p, n);
            m_pos += qsizetype(n) * size;
            count -= n;
        }
        return out;
    }
    QByteArray bytes(int count)
    {
        QByteArray out;
        while (count > 0) {
            ensure();
            const int n = std::min<int>(count, int(m_parts[m_part].size() - m_pos));
            out.append(m_parts[m_part].data() + m_pos, n);
            m_pos += n;
            count -= n;
        }
        return out;
    }
    // The next count bytes, when they lie in this record and not on in a CONTINUE record.
    bool contiguous(qsizetype count, QByteArrayView& bytes) const
    {
        if (m_parts[m_part].size() - m_pos < count)
            return false;
        bytes = m_parts[m_part].sliced(m_pos, count);
        return true;
    }
    qsizetype remaining() const
    {
        qsizetype n = m_parts[m_part].size() - m_pos;
        for (std::size_t i = m_part + 1; i < m_parts.size(); ++i)
            n += m_parts[i].size();
        return n;
    }

private:
    void ensure()
    {
        while (m_pos >= m_parts[m_part].size())
            nextPart();
    }
    void nextPart()
    {
        if (m_part + 1 >= m_parts.size())
            damaged(m_path, QStringLiteral("a record is shorter than its content"));
        ++m_part;
        m_pos = 0;
    }

    std::vector<QByteArrayView> m_parts;
    QString m_path;
    std::size_t m_part = 0;
    qsizetype m_pos = 0;
};

std::vector<QByteArrayView> withContinues(RecordReader& reader, QByteArrayView first)
{
    std::vector<QByteArrayView> parts{first};
    RecordView r;
    while (reader.nextIs(rContinue, r))
        parts.push_back(r.body);
    return parts;
}

struct Reader {
    Workbook::Book& book;
    QByteArrayView stream;
    bool biff8 = true;
    int codePage = 1252;
    std::vector<std::uint32_t> sst;

    // Notes a kind of content that a save, which writes the workbook anew from its cells, would
    // not keep.
    void lost(const QString& what)
    {
        if (!book.lostOnSave.contains(what))
            book.lostOnSave.append(what);
    }

    QString eightBit(QByteArrayView bytes) const
    {
        if (codePage == 1200)
            return QString::fromLatin1(bytes);
        return platform::fromWindows1252(bytes.toByteArray());
    }

    // What a BIFF8 string's option byte says: whether its characters take two bytes, and how many
    // bytes of formatting runs and extended data follow them.
    struct Options {
        bool wide;
        std::uint64_t trailing;
    };
    static Options readOptions(ContinuedData& data)
    {
        const std::uint8_t flags = data.byte();
        int runs = 0;
        std::uint32_t extended = 0;
        if (flags & 0x08)
            runs = data.word();
        if (flags & 0x04)
            extended = data.dword();
        return {(flags & 0x01) != 0, std::uint64_t(runs) * 4 + extended};
    }

    // A BIFF8 string with a 16-bit (or 8-bit) length, or a BIFF5 one in the code page.
    QString unicodeString(ContinuedData& data, bool shortLength)
    {
        const int count = shortLength ? data.byte() : data.word();
        if (!biff8)
            return eightBit(data.bytes(count));
        const Options options = readOptions(data);
        QString text = data.characters(count, options.wide);
        data.skip(options.trailing);
        return text;
    }

    QString stringIn(QByteArrayView body, bool shortLength)
    {
        ContinuedData data({body}, book.path);
        return unicodeString(data, shortLength);
    }

    // A BIFF8 string of the shared table, added to the pool. One in one-byte ASCII characters, as
    // most texts of a list are, is its own UTF-8: it goes in as it stands, without being decoded.
    std::uint32_t pooledString(ContinuedData& data)
    {
        const int count = data.word();
        const Options options = readOptions(data);
        std::uint32_t index;
        QByteArrayView bytes;
        if (!options.wide && data.contiguous(count, bytes) && platform::isAscii(bytes)) {
            index = book.strings.addUtf8(bytes);
            data.skip(std::uint64_t(count));
        } else {
            index = book.addString(data.characters(count, options.wide));
        }
        data.skip(options.trailing);
        return index;
    }

    void readSst(RecordReader& reader, QByteArrayView body)
    {
        ContinuedData data(withContinues(reader, body), book.path);
        data.dword(); // total references
        const std::uint32_t unique = data.dword();
        // Each string takes at least three bytes: never reserve more than the data can hold.
        sst.reserve(std::min<std::size_t>(unique, std::size_t(data.remaining() / 3)));
        for (std::uint32_t i = 0; i < unique && data.remaining() > 0; ++i)
            sst.push_back(pooledString(data));
    }

    void readGlobals(std::vector<std::pair<std::uint32_t, std::pair<QString, bool>>>& sheets)
    {
        RecordReader reader(stream, book.path);
        const RecordView bof = reader.next();
        if (bof.type != rBof || bof.body.size() < 4)
            damaged(book.path, QStringLiteral("its workbook stream does not start as one"));
        const std::uint16_t version = u16(bof.body.data());
        biff8 = version == 0x0600;
        if (version != 0x0600 && version != 0x0500)
            throw Error(QStringLiteral("The workbook %1 was made by a version of Excel this program cannot read.")
                            .arg(fileNameOf(book.path)));
        book.format = biff8 ? FileFormat::Excel97 : FileFormat::Excel95;
        QHash<int, QString> formatCodes;
        std::vector<int> xfIds;
        for (;;) {
            const RecordView r = reader.next();
            const char* p = r.body.data();
            const qsizetype n = r.body.size();
            if (r.type == rEof)
                break;
            switch (r.type) {
            case rFilePass:
                throw Error(QStringLiteral("The workbook %1 is protected with a password.").arg(fileNameOf(book.path)));
            case rDateMode:
                if (n >= 2)
                    book.date1904 = u16(p) == 1;
                break;
            case rCodePage:
                if (n >= 2)
                    codePage = u16(p);
                break;
            case rFormat:
                if (n >= 3)
                    formatCodes.insert(u16(p), stringIn(r.body.sliced(2), !biff8));
                break;
            case rXf:
                if (n >= 4)
                    xfIds.push_back(u16(p + 2));
                break;
            case rBoundSheet: {
                if (n < 8)
                    damaged(book.path, QStringLiteral("a sheet entry is too short"));
                if (std::uint8_t(p[4]) & 0x03)
                    lost(QStringLiteral("hidden sheets"));
                if (int(sheets.size()) >= maxSheets)
                    throw Error(QStringLiteral("The workbook has more than %1 sheets.").arg(maxSheets));
                const bool worksheet = (std::uint8_t(p[5]) & 0x0F) == 0;
                sheets.push_back({u32(p), {stringIn(r.body.sliced(6), true), worksheet}});
                break;
            }
            case rSst:
                if (biff8)
                    readSst(reader, r.body);
                break;
            case rName:
                lost(QStringLiteral("named ranges"));
                break;
            default:
                break;
            }
        }
        QHash<int, std::uint32_t> indexOfId;
        for (auto it = formatCodes.cbegin(); it != formatCodes.cend(); ++it) {
            FormatEntry entry;
            entry.id = it.key();
            entry.code = it.value();
            entry.compiled = NumberFormat(entry.code);
            book.formats.push_back(std::move(entry));
            indexOfId.insert(it.key(), std::uint32_t(book.formats.size() - 1));
        }
        for (int id : xfIds)
            book.xfFormat.push_back(indexOfId.contains(id) ? indexOfId.value(id) : book.formatIndexForId(id));
    }

    struct Placed {
        std::int32_t row;
        Cell cell;
    };

    // Reads one worksheet's records from its BOF; returns where its EOF ends.
    qsizetype readSheet(Sheet& sheet, qsizetype offset)
    {
        RecordReader reader(stream, book.path);
        reader.seek(offset);
        const RecordView bof = reader.next();
        if (bof.type != rBof || bof.body.size() < 4)
            damaged(book.path, QStringLiteral("the sheet \"%1\" cannot be found").arg(sheet.name));
        if (u16(bof.body.data() + 2) != 0x0010) {
            sheet.worksheet = false;
        }
        std::vector<Placed> cells;
        std::vector<std::int32_t> rowRecords;
        bool ordered = true;
        std::int64_t lastKey = -1;
        qsizetype pendingString = -1; // the formula cell whose text follows in a STRING record
        int nested = 0;
        auto place = [&](std::uint16_t row, std::uint16_t column, std::uint16_t xf) -> Cell& {
            if (column >= biff8Columns && biff8)
                damaged(book.path, QStringLiteral("the sheet \"%1\" has a cell beyond column %2").arg(sheet.name).arg(biff8Columns));
            if (column >= maxColumns)
                damaged(book.path, QStringLiteral("the sheet \"%1\" has a cell beyond column %2").arg(sheet.name).arg(maxColumns));
            const std::int64_t key = (std::int64_t(row) << 16) | column;
            ordered = ordered && key > lastKey;
            lastKey = key;
            Placed& placed = cells.emplace_back();
            placed.row = std::int32_t(row) + 1;
            placed.cell.column = std::uint16_t(column + 1);
            placed.cell.xf = xf;
            return placed.cell;
        };
        auto needs = [&](const RecordView& r, qsizetype size) {
            if (r.body.size() < size)
                damaged(book.path, QStringLiteral("a cell record of the sheet \"%1\" is too short").arg(sheet.name));
        };
        for (;;) {
            const RecordView r = reader.next();
            const char* p = r.body.data();
            if (nested > 0) { // a chart or other object inside the sheet
                if (r.type == rBof)
                    ++nested;
                else if (r.type == rEof)
                    --nested;
                continue;
            }
            if (r.type == rEof)
                break;
            if (r.type != rString)
                pendingString = -1;
            switch (r.type) {
            case rBof:
                ++nested;
                break;
            case rRow:
                needs(r, 2);
                rowRecords.push_back(std::int32_t(u16(p)) + 1);
                break;
            case rNumber: {
                needs(r, 14);
                Cell& c = place(u16(p), u16(p + 2), u16(p + 4));
                c.kind = CellKind::Number;
                c.value.number = f64(p + 6);
                break;
            }
            case rRk: {
                needs(r, 10);
                Cell& c = place(u16(p), u16(p + 2), u16(p + 4));
                c.kind = CellKind::Number;
                c.value.number = rkValue(u32(p + 6));
                break;
            }
            case rMulRk: {
                needs(r, 6);
                const qsizetype count = (r.body.size() - 6) / 6;
                for (qsizetype i = 0; i < count; ++i) {
                    Cell& c = place(u16(p), std::uint16_t(u16(p + 2) + i), u16(p + 4 + 6 * i));
                    c.kind = CellKind::Number;
                    c.value.number = rkValue(u32(p + 6 + 6 * i));
                }
                break;
            }
            case rBlank:
                needs(r, 6);
                place(u16(p), u16(p + 2), u16(p + 4));
                break;
            case rMulBlank: {
                needs(r, 6);
                const qsizetype count = (r.body.size() - 6) / 2;
                for (qsizetype i = 0; i < count; ++i)
                    place(u16(p), std::uint16_t(u16(p + 2) + i), u16(p + 4 + 2 * i));
                break;
            }
            case rLabelSst: {
                needs(r, 10);
                const std::uint32_t index = u32(p + 6);
                if (index >= sst.size())
                    damaged(book.path, QStringLiteral("a cell refers to shared text %1, but there are only %2")
                                           .arg(index)
                                           .arg(sst.size()));
                Cell& c = place(u16(p), u16(p + 2), u16(p + 4));
                c.kind = CellKind::Text;
                c.value.index = sst[index];
                break;
            }
            case rLabel:
            case rRString: {
                needs(r, 8);
                const QString text = stringIn(r.body.sliced(6), false);
                Cell& c = place(u16(p), u16(p + 2), u16(p + 4));
                c.kind = CellKind::Text;
                c.value.index = book.addString(text);
                break;
            }
            case rBoolErr: {
                needs(r, 8);
                Cell& c = place(u16(p), u16(p + 2), u16(p + 4));
                setBoolOrError(c, std::uint8_t(p[6]), p[7] != 0);
                break;
            }
            case rFormula: {
                lost(QStringLiteral("formulas"));
                needs(r, 20);
                Cell& c = place(u16(p), u16(p + 2), u16(p + 4));
                if (u16(p + 12) == 0xFFFF) {
                    switch (std::uint8_t(p[6])) {
                    case 0: // the text follows in a STRING record
                        pendingString = qsizetype(cells.size() - 1);
                        break;
                    case 1: setBoolOrError(c, std::uint8_t(p[8]), false); break;
                    case 2: setBoolOrError(c, std::uint8_t(p[8]), true); break;
                    default: break; // an empty text
                    }
                } else {
                    c.kind = CellKind::Number;
                    c.value.number = f64(p + 6);
                }
                break;
            }
            case rString: {
                if (pendingString < 0)
                    break;
                ContinuedData data(withContinues(reader, r.body), book.path);
                Cell& c = cells[std::size_t(pendingString)].cell;
                c.kind = CellKind::Text;
                c.value.index = book.addString(unicodeString(data, false));
                pendingString = -1;
                break;
            }
            case rHyperlink: lost(QStringLiteral("hyperlinks")); break;
            case rMergedCells: lost(QStringLiteral("merged cells")); break;
            case rNote: lost(QStringLiteral("notes")); break;
            case rSharedFormula:
            case rArray: lost(QStringLiteral("formulas")); break;
            default:
                break;
            }
        }
        if (!ordered)
            std::stable_sort(cells.begin(), cells.end(), [](const Placed& a, const Placed& b) {
                return a.row != b.row ? a.row < b.row : a.cell.column < b.cell.column;
            });
        std::sort(rowRecords.begin(), rowRecords.end());
        rowRecords.erase(std::unique(rowRecords.begin(), rowRecords.end()), rowRecords.end());
        std::size_t nextRowRecord = 0;
        auto addRow = [&](std::int32_t number) {
            while (nextRowRecord < rowRecords.size() && rowRecords[nextRowRecord] < number)
                sheet.rows.emplace_back().number = rowRecords[nextRowRecord++];
            if (nextRowRecord < rowRecords.size() && rowRecords[nextRowRecord] == number)
                ++nextRowRecord;
            sheet.rows.emplace_back().number = number;
        };
        // Each row is given room for as many cells as the widest row before it (up to 64), so that
        // the columns a list writer fills in later seldom move a row's cells again.
        std::size_t widest = 0;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const Placed& placed = cells[k];
            if (sheet.rows.empty() || sheet.rows.back().number != placed.row) {
                addRow(placed.row);
                std::size_t run = 1;
                while (k + run < cells.size() && cells[k + run].row == placed.row)
                    ++run;
                widest = std::max(widest, run);
                sheet.rows.back().cells.reserve(std::max(run, std::min<std::size_t>(widest, 64)));
            }
            std::vector<Cell>& rowCells = sheet.rows.back().cells;
            if (!rowCells.empty() && rowCells.back().column == placed.cell.column)
                rowCells.back() = placed.cell; // the same cell twice: the last one holds
            else
                rowCells.push_back(placed.cell);
        }
        while (nextRowRecord < rowRecords.size())
            sheet.rows.emplace_back().number = rowRecords[nextRowRecord++];
        return reader.position();
    }

    static void setBoolOrErrorText(Workbook::Book& book, Cell& c, std::uint8_t value, bool error)
    {
        if (!error) {
            c.kind = CellKind::Bool;
            c.value.index = value ? 1 : 0;
            return;
        }
        const char* text = "#N/A";
        switch (value) {
        case 0x00: text = "#NULL!"; break;
        case 0x07: text = "#DIV/0!"; break;
        case 0x0F: text = "#VALUE!"; break;
        case 0x17: text = "#REF!"; break;
        case 0x1D: text = "#NAME?"; break;
        case 0x24: text = "#NUM!"; break;
        default: break;
        }
        c.kind = CellKind::Error;
        c.value.index = book.addString(QString::fromLatin1(text));
    }
    void setBoolOrError(Cell& c, std::uint8_t value, bool error) { setBoolOrErrorText(book, c, value, error); }
};

struct GObjectDeleter {
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

// ---- writing ----

void record(QByteArray& out, std::uint16_t type, const QByteArray& body)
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

// Gathers small records and hands them to the stream 64 KB at a time, rather than growing the
// stream a few bytes at a time.
class RecordStaging {
public:
    explicit RecordStaging(QByteArray& out) : m_out(out) {}
    ~RecordStaging() { flush(); }
    void add(const SmallRecord& r)
    {
        if (m_used + 4 + r.size > qsizetype(sizeof m_bytes))
            flush();
        char* at = m_bytes + m_used;
        at[0] = char(r.type & 0xFF);
        at[1] = char(r.type >> 8);
        at[2] = char(r.size);
        at[3] = 0;
        std::memcpy(at + 4, r.body, std::size_t(r.size));
        m_used += 4 + r.size;
    }
    void flush()
    {
        m_out.append(m_bytes, m_used);
        m_used = 0;
    }

private:
    QByteArray& m_out;
    char m_bytes[64 * 1024];
    qsizetype m_used = 0;
};

bool fitsLatin1(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

void putCharacters(QByteArray& out, QStringView text, bool compressed)
{
    if (compressed)
        for (QChar c : text)
            out += char(c.unicode());
    else
        for (QChar c : text)
            put16(out, c.unicode());
}

// A string with its length (8 or 16 bits) and option byte, for one record.
void putString(QByteArray& out, const QString& text, bool shortLength)
{
    const QString cut = text.left(shortLength ? 255 : maxCellText);
    if (shortLength)
        out += char(cut.size());
    else
        put16(out, std::uint32_t(cut.size()));
    const bool compressed = fitsLatin1(cut);
    out += char(compressed ? 0 : 1);
    putCharacters(out, cut, compressed);
}

QByteArray bof(std::uint16_t kind)
{
    QByteArray b;
    put16(b, 0x0600);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x06);
    return b;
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

// The shared string table, split into CONTINUE records, and its index.
void writeSst(QByteArray& out, const std::vector<QByteArrayView>& texts, std::uint32_t references)
{
    const std::uint32_t bucketSize = std::max<std::uint32_t>(8, std::uint32_t((texts.size() + 1023) / 1024));
    QByteArray index;
    put16(index, bucketSize);
    ContinuedRecords records(out, rSst);
    records.put32(references);
    records.put32(std::uint32_t(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const SharedText text(texts[i]);
        const int size = text.characterSize();
        if (records.used() + 3 + size > maxRecordData)
            records.flush();
        if (i % bucketSize == 0) {
            put32(index, std::uint32_t(records.streamOffset()));
            put16(index, std::uint32_t(4 + records.used()));
            put16(index, 0);
        }
        records.put16(std::uint32_t(text.size()));
        records.put8(text.compressed() ? 0 : 1);
        qsizetype done = 0;
        while (done < text.size()) {
            qsizetype room = (maxRecordData - records.used()) / size;
            if (room <= 0) {
                records.flush();
                records.put8(text.compressed() ? 0 : 1);
                room = (maxRecordData - records.used()) / size;
            }
            const qsizetype n = std::min(room, text.size() - done);
            text.put(records, done, n);
            done += n;
        }
    }
    records.flush();
    record(out, rExtSst, index);
}

std::uint8_t errorCode(const QString& text)
{
    static const std::pair<const char*, std::uint8_t> codes[] = {
        {"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F}, {"#REF!", 0x17},
        {"#NAME?", 0x1D}, {"#NUM!", 0x24},  {"#N/A", 0x2A}};
    for (const auto& [name, code] : codes)
        if (text == QLatin1StringView(name))
            return code;
    return 0x2A;
}

QByteArray buildStream(const Workbook::Book& book)
{
    constexpr std::uint32_t firstCellXf = 15;
    // Format records: every format whose code is not the built-in one of its number.
    QByteArray out;
    record(out, rBof, bof(0x0005));
    {
        QByteArray b;
        put16(b, 1200); // texts are Unicode
        record(out, rCodePage, b);
    }
    {
        QByteArray b;
        for (std::uint32_t v : {0u, 0u, 0x3A5Cu, 0x2328u, 0x0038u, std::uint32_t(book.active), 0u, 1u, 0x0258u})
            put16(b, v);
        record(out, rWindow1, b);
    }
    {
        QByteArray b;
        put16(b, book.date1904 ? 1 : 0);
        record(out, rDateMode, b);
    }
    for (int i = 0; i < 5; ++i) {
        QByteArray b;
        for (std::uint32_t v : {200u, 0u, 0x7FFFu, 400u, 0u})
            put16(b, v);
        b += QByteArray(4, '\0'); // underline, family, character set, reserved
        putString(b, QStringLiteral("Arial"), true);
        record(out, rFont, b);
    }
    for (const FormatEntry& format : book.formats) {
        if (format.code.isEmpty() || format.code == builtinFormatCode(format.id))
            continue;
        QByteArray b;
        put16(b, std::uint32_t(format.id));
        putString(b, format.code, false);
        record(out, rFormat, b);
    }
    // Format records keep their numbers; the first 15 are style formats, as files require.
    const std::size_t xfCount = std::max<std::size_t>(book.xfFormat.size(), firstCellXf + 1);
    for (std::size_t i = 0; i < xfCount; ++i) {
        const bool style = i < firstCellXf;
        const int formatId = style ? 0 : book.formatOf(std::uint32_t(i)).id;
        QByteArray b;
        put16(b, 0);
        put16(b, std::uint32_t(formatId));
        put16(b, style ? 0xFFF5 : 0x0001);
        b += char(0x20);
        b += char(0);
        b += char(0);
        b += char(style ? 0xF4 : (formatId ? 0x04 : 0x00));
        put32(b, 0);
        put32(b, 0);
        put16(b, 0x20C0);
        record(out, rXf, b);
    }
    {
        QByteArray b;
        put16(b, 0x8000);
        b += char(0);
        b += char(0xFF);
        record(out, rStyle, b);
    }
    std::vector<qsizetype> sheetPositions;
    for (const Sheet& sheet : book.sheets) {
        QByteArray b;
        put32(b, 0); // where the sheet starts: filled in below
        b += char(0);
        b += char(0);
        putString(b, sheet.name, true);
        sheetPositions.push_back(out.size() + 4);
        record(out, rBoundSheet, b);
    }
    // The shared texts, each once. Cells mostly share their pool entries (a workbook read keeps
    // its shared texts once): each entry is looked up by its text once only.
    constexpr std::uint32_t unseen = 0xFFFFFFFFu;
    std::vector<std::uint32_t> sharedOfEntry(book.strings.size(), unseen);
    TextNumbering shared;
    std::uint32_t references = 0;
    for (const Sheet& sheet : book.sheets)
        for (const Row& row : sheet.rows)
            for (const Cell& cell : row.cells)
                if (cell.kind == CellKind::Text) {
                    ++references;
                    std::uint32_t& number = sharedOfEntry[cell.value.index];
                    if (number == unseen)
                        number = shared.number(book.strings.utf8(cell.value.index));
                }
    const std::vector<QByteArrayView>& texts = shared.texts();
    // The stream's size is known closely now: one allocation holds it.
    {
        qsizetype bytes = out.size() + 4096;
        for (const QByteArrayView text : texts)
            bytes += 3 + 2 * text.size() + 8; // a text has no more UTF-16 units than UTF-8 bytes
        for (const Sheet& sheet : book.sheets)
            for (const Row& row : sheet.rows)
                bytes += 20 + 18 * qsizetype(row.cells.size());
        out.reserve(bytes);
    }
    writeSst(out, texts, references);
    record(out, rEof, {});

    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
        const Sheet& sheet = book.sheets[s];
        const std::uint32_t position = std::uint32_t(out.size());
        for (int k = 0; k < 4; ++k)
            out[sheetPositions[s] + k] = char((position >> (8 * k)) & 0xFF);
        record(out, rBof, bof(0x0010));
        int lastRow = 0, firstColumn = 0, lastColumn = 0;
        for (const Row& row : sheet.rows) {
            lastRow = row.number;
            for (const Cell& cell : row.cells) {
                if (!firstColumn || cell.column < firstColumn)
                    firstColumn = cell.column;
                lastColumn = std::max<int>(lastColumn, cell.column);
            }
        }
        {
            QByteArray b;
            put32(b, sheet.rows.empty() ? 0 : std::uint32_t(sheet.rows.front().number - 1));
            put32(b, std::uint32_t(lastRow));
            put16(b, firstColumn ? std::uint32_t(firstColumn - 1) : 0);
            put16(b, std::uint32_t(lastColumn));
            put16(b, 0);
            record(out, rDimensions, b);
        }
        {
            QByteArray b;
            put16(b, int(s) == book.active ? 0x06B6 : 0x00B6);
            for (std::uint32_t v : {0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u})
                put16(b, v);
            record(out, rWindow2, b);
        }
        // Rows in blocks of 32: their ROW records, then their cells. These records are most of
        // the stream: they are put together in place, without a body of their own.
        RecordStaging staging(out);
        for (std::size_t first = 0; first < sheet.rows.size(); first += 32) {
            const std::size_t end = std::min(first + 32, sheet.rows.size());
            for (std::size_t i = first; i < end; ++i) {
                const Row& row = sheet.rows[i];
                SmallRecord b(rRow);
                b.put16(std::uint32_t(row.number - 1));
                b.put16(row.cells.empty() ? 0 : std::uint32_t(row.cells.front().column - 1));
                b.put16(row.cells.empty() ? 0 : std::uint32_t(row.cells.back().column));
                for (std::uint32_t v : {0xFFu, 0u, 0u, 0x0100u, firstCellXf})
                    b.put16(v);
                staging.add(b);
            }
            for (std::size_t i = first; i < end; ++i) {
                const Row& row = sheet.rows[i];
                for (const Cell& cell : row.cells) {
                    std::uint32_t xf = cell.xf;
                    if (xf < firstCellXf || xf >= xfCount)
                        xf = firstCellXf;
                    SmallRecord b(rBlank);
                    b.put16(std::uint32_t(row.number - 1));
                    b.put16(std::uint32_t(cell.column - 1));
                    b.put16(xf);
                    switch (cell.kind) {
                    case CellKind::Blank:
                        break;
                    case CellKind::Number:
                        b.type = rNumber;
                        b.putDouble(cell.value.number);
                        break;
                    case CellKind::Text:
                        b.type = rLabelSst;
                        b.put32(sharedOfEntry[cell.value.index]);
                        break;
                    case CellKind::Bool:
                        b.type = rBoolErr;
                        b.put8(cell.value.index ? 1 : 0);
                        b.put8(0);
                        break;
                    case CellKind::Error:
                        b.type = rBoolErr;
                        b.put8(errorCode(book.strings.text(cell.value.index)));
                        b.put8(1);
                        break;
                    }
                    staging.add(b);
                }
            }
        }
        staging.flush();
        record(out, rEof, {});
    }
    return out;
}

void initLibrary()
{
    static const bool done = [] {
        gsf_init();
        return true;
    }();
    (void)done;
}

} // namespace

void readXls(Workbook::Book& book, const QByteArray& file)
{
    initLibrary();
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()),
                                              gsf_off_t(file.size()), FALSE));
    GError* error = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &error));
    if (!ole) {
        const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
        if (error)
            g_error_free(error);
        damaged(book.path, reason);
    }
    GPtr<GsfInput> stream;
    for (int i = 0; i < gsf_infile_num_children(ole.get()) && !stream; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (name && (g_ascii_strcasecmp(name, "Workbook") == 0 || g_ascii_strcasecmp(name, "Book") == 0))
            stream.reset(gsf_infile_child_by_index(ole.get(), i));
    }
    if (!stream)
        throw Error(QStringLiteral("The file %1 is not an Excel workbook.").arg(fileNameOf(book.path)));
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || size > maxStreamSize || size > gsf_off_t(file.size()))
        damaged(book.path, QStringLiteral("its workbook stream is larger than the file"));
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(stream.get(), size_t(size), reinterpret_cast<guint8*>(data.data())))
        damaged(book.path, QStringLiteral("its workbook stream cannot be read"));

    Reader reader{book, data, true, 1252, {}};
    std::vector<std::pair<std::uint32_t, std::pair<QString, bool>>> entries;
    reader.readGlobals(entries);
    // Sheets are read in the order they lie in the stream; their records may not overlap, so no
    // byte of the stream is read twice whatever the sheet entries say.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].first < entries[b].first; });
    book.sheets.resize(entries.size());
    qsizetype readUpTo = 0;
    for (std::size_t i : order) {
        Sheet& sheet = book.sheets[i];
        sheet.name = entries[i].second.first;
        if (qsizetype(entries[i].first) < readUpTo || qsizetype(entries[i].first) >= data.size())
            damaged(book.path, QStringLiteral("the sheet \"%1\" cannot be found").arg(sheet.name));
        readUpTo = reader.readSheet(sheet, entries[i].first);
        if (!entries[i].second.second)
            sheet.worksheet = false;
    }
}

void saveXls(Workbook::Book& book)
{
    for (const Sheet& sheet : book.sheets) {
        int columns = 0;
        for (const Row& row : sheet.rows)
            if (!row.cells.empty())
                columns = std::max<int>(columns, row.cells.back().column);
        if ((!sheet.rows.empty() && sheet.rows.back().number > biff8Rows) || columns > biff8Columns)
            throw Error(QStringLiteral("The workbook %1 could not be saved: an Excel 97 worksheet holds at most "
                                       "65,536 rows and 256 columns, and the worksheet \"%2\" has more.")
                            .arg(fileNameOf(book.path), sheet.name));
    }
    initLibrary();
    GPtr<GsfOutput> memory(gsf_output_memory_new());
    {
        // The stream goes as soon as the compound file holds it.
        const QByteArray stream = buildStream(book);
        GPtr<GsfOutfile> ole(gsf_outfile_msole_new(memory.get()));
        GPtr<GsfOutput> child(gsf_outfile_new_child(ole.get(), "Workbook", FALSE));
        const bool written = gsf_output_write(child.get(), size_t(stream.size()),
                                              reinterpret_cast<const guint8*>(stream.constData()));
        gsf_output_close(child.get());
        gsf_output_close(GSF_OUTPUT(ole.get()));
        if (!written)
            throw Error(QStringLiteral("The workbook %1 could not be saved.").arg(fileNameOf(book.path)));
    }
    const char* bytes = reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get())));
    const qint64 size = qint64(gsf_output_size(memory.get()));
    QSaveFile file(book.path);
    // Unbuffered: a buffered QSaveFile commits a short file when its last flush fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes, size) != size
        || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(fileNameOf(book.path), reason));
    }
    book.format = FileFormat::Excel97;
    for (Sheet& sheet : book.sheets)
        sheet.changed = false;
}

} // namespace workbook
