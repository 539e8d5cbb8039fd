// .xls workbooks: Excel 97-2003 (BIFF8) and Excel 5.0/95 (BIFF5) record streams in an OLE2 compound
// file, which libgsf reads and writes. Reading keeps the cells, the number formats of the cell
// formats, the sheet names and the date system, and the file as read. Saving a workbook read from a
// file rewrites its stream record by record from the stream as read, in its own version, with the
// compound file's other streams kept; a new workbook is written as a BIFF8 file from its cells.
#include "platform/text.h"
#include "workbook/biffformula.h"
#include "workbook/littleendian.h"
#include "workbook/model.h"
#include "workbook/textnumbering.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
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
    // Records a save keeps, changing only the rows they name when rows move.
    rExternSheet = 0x0017, rName = 0x0018, rNote = 0x001C, rObj = 0x005D, rDbCell = 0x00D7,
    rMergedCells = 0x00E5, rMsoDrawing = 0x00EC, rSupBook = 0x01AE, rCondFmt = 0x01B0, rCf = 0x01B1,
    rHyperlink = 0x01B8, rDv = 0x01BE, rIndex = 0x020B, rArray = 0x0221, rTable = 0x0236,
    rSharedFormula = 0x04BC, rHyperlinkTip = 0x0800, rDefColWidth = 0x0055, rChartSource = 0x1051,
};

// Records of a worksheet that name rows or cells other than by being cells.
bool refersToRows(std::uint16_t type)
{
    switch (type) {
    case rFormula: case rSharedFormula: case rArray: case rTable: case rMergedCells: case rHyperlink:
    case rNote: case rCondFmt: case rDv: case rMsoDrawing: case rObj: case rChartSource:
        return true;
    default:
        return false;
    }
}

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
    // Where the next byte lies: its offset in the stream (whose first byte is at base) shifted
    // left by 16, with its offset from the start of its record.
    std::uint64_t startHere(const char* base)
    {
        ensure();
        const qsizetype inStream = m_parts[m_part].data() + m_pos - base;
        return (std::uint64_t(inStream) << 16) | std::uint64_t((m_pos + 4) & 0xFFFF);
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
        book.sstTotal = data.dword();
        const std::uint32_t unique = data.dword();
        // Each string takes at least three bytes: never reserve more than the data can hold.
        const std::size_t room = std::min<std::size_t>(unique, std::size_t(data.remaining() / 3));
        sst.reserve(room);
        book.sstStarts.reserve(room);
        for (std::uint32_t i = 0; i < unique && data.remaining() > 0; ++i) {
            book.sstStarts.push_back(data.startHere(stream.data()));
            sst.push_back(pooledString(data));
        }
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
        bool cellXfSeen = false;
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
            case rName:
                book.xlsRefersToRows = true;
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
                if (n >= 6 && !cellXfSeen && !(u16(p + 4) & 0x0004)) { // the first that is no style
                    book.defaultCellXf = std::uint32_t(xfIds.size());
                    cellXfSeen = true;
                }
                if (n >= 4)
                    xfIds.push_back(u16(p + 2));
                break;
            case rBoundSheet: {
                if (n < 8)
                    damaged(book.path, QStringLiteral("a sheet entry is too short"));
                if (int(sheets.size()) >= maxSheets)
                    throw Error(QStringLiteral("The workbook has more than %1 sheets.").arg(maxSheets));
                const bool worksheet = (std::uint8_t(p[5]) & 0x0F) == 0;
                sheets.push_back({u32(p), {stringIn(r.body.sliced(6), true), worksheet}});
                break;
            }
            case rSst:
                if (biff8 && book.sstBegin < 0) {
                    book.sstBegin = r.offset;
                    readSst(reader, r.body);
                    book.sstEnd = reader.position();
                }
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
    struct RowRecord {
        std::int32_t number;
        qsizetype offset;
        qsizetype length;
    };
    // The cells and ROW records of the worksheet being read, as its records give them.
    struct SheetRecords {
        explicit SheetRecords(Sheet& of) : sheet(of) {}
        Sheet& sheet;
        std::vector<Placed> cells;
        std::vector<RowRecord> rowRecords;
        bool ordered = true;
        std::int64_t lastKey = -1;
        qsizetype pendingString = -1; // the formula cell whose text follows in a STRING record
        qsizetype recordAt = 0;       // where the record being read lies in the stream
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
        SheetRecords s(sheet);
        readSheetRecords(reader, s);
        if (!s.ordered)
            std::stable_sort(s.cells.begin(), s.cells.end(), [](const Placed& a, const Placed& b) {
                return a.row != b.row ? a.row < b.row : a.cell.column < b.cell.column;
            });
        addRows(sheet, s.cells, s.rowRecords);
        return reader.position();
    }

    // Reads the records up to the sheet's EOF, passing over those of charts and other objects
    // inside the sheet.
    void readSheetRecords(RecordReader& reader, SheetRecords& s)
    {
        int nested = 0;
        for (;;) {
            const RecordView r = reader.next();
            s.recordAt = r.offset;
            if (nested > 0) {
                if (r.type == rBof)
                    ++nested;
                else if (r.type == rEof)
                    --nested;
                continue;
            }
            if (r.type == rEof)
                break;
            if (r.type != rString)
                s.pendingString = -1;
            if (refersToRows(r.type))
                book.xlsRefersToRows = true;
            if (r.type == rBof)
                ++nested;
            else if (r.type == rRow)
                readRowRecord(r, s);
            else if (r.type == rString)
                readStringRecord(reader, r, s);
            else
                readCellRecord(r, s);
        }
    }

    // A cell of the sheet placed in its row and column. A record of several cells gives each its
    // part.
    Cell& place(SheetRecords& s, std::uint16_t row, std::uint16_t column, std::uint16_t xf, std::uint32_t part = 0)
    {
        if (column >= biff8Columns && biff8)
            damaged(book.path, QStringLiteral("the sheet \"%1\" has a cell beyond column %2").arg(s.sheet.name).arg(biff8Columns));
        if (column >= maxColumns)
            damaged(book.path, QStringLiteral("the sheet \"%1\" has a cell beyond column %2").arg(s.sheet.name).arg(maxColumns));
        const std::int64_t key = (std::int64_t(row) << 16) | column;
        s.ordered = s.ordered && key > s.lastKey;
        s.lastKey = key;
        Placed& placed = s.cells.emplace_back();
        placed.row = std::int32_t(row) + 1;
        placed.cell.column = std::uint16_t(column + 1);
        placed.cell.xf = xf;
        placed.cell.rawBegin = std::uint32_t(s.recordAt);
        placed.cell.rawLength = part + 1;
        return placed.cell;
    }

    void needs(const SheetRecords& s, const RecordView& r, qsizetype size) const
    {
        if (r.body.size() < size)
            damaged(book.path, QStringLiteral("a cell record of the sheet \"%1\" is too short").arg(s.sheet.name));
    }

    // A cell at the row, column and format that the record's first six bytes give.
    Cell& placeAtHead(SheetRecords& s, const char* p) { return place(s, u16(p), u16(p + 2), u16(p + 4)); }

    void readRowRecord(const RecordView& r, SheetRecords& s)
    {
        needs(s, r, 2);
        s.rowRecords.push_back({std::int32_t(u16(r.body.data())) + 1, r.offset, 4 + r.body.size()});
    }

    // The text of the formula cell before it.
    void readStringRecord(RecordReader& reader, const RecordView& r, SheetRecords& s)
    {
        if (s.pendingString < 0)
            return;
        ContinuedData data(withContinues(reader, r.body), book.path);
        Cell& c = s.cells[std::size_t(s.pendingString)].cell;
        c.kind = CellKind::Text;
        c.value.index = book.addString(unicodeString(data, false));
        s.pendingString = -1;
    }

    void readCellRecord(const RecordView& r, SheetRecords& s)
    {
        switch (r.type) {
        case rNumber:
        case rRk:
        case rMulRk: readNumberRecord(r, s); break;
        case rBlank:
        case rMulBlank: readBlankRecord(r, s); break;
        case rLabelSst:
        case rLabel:
        case rRString: readTextRecord(r, s); break;
        case rBoolErr: {
            needs(s, r, 8);
            const char* p = r.body.data();
            setBoolOrError(placeAtHead(s, p), std::uint8_t(p[6]), p[7] != 0);
            break;
        }
        case rFormula: readFormulaRecord(r, s); break;
        default: break;
        }
    }

    void readNumberRecord(const RecordView& r, SheetRecords& s)
    {
        const char* p = r.body.data();
        if (r.type == rNumber) {
            needs(s, r, 14);
            Cell& c = placeAtHead(s, p);
            c.kind = CellKind::Number;
            c.value.number = f64(p + 6);
        } else if (r.type == rRk) {
            needs(s, r, 10);
            Cell& c = placeAtHead(s, p);
            c.kind = CellKind::Number;
            c.value.number = rkValue(u32(p + 6));
        } else {
            needs(s, r, 6);
            const qsizetype count = (r.body.size() - 6) / 6;
            for (qsizetype i = 0; i < count; ++i) {
                Cell& c = place(s, u16(p), std::uint16_t(u16(p + 2) + i), u16(p + 4 + 6 * i), std::uint32_t(i));
                c.kind = CellKind::Number;
                c.value.number = rkValue(u32(p + 6 + 6 * i));
            }
        }
    }

    void readBlankRecord(const RecordView& r, SheetRecords& s)
    {
        const char* p = r.body.data();
        needs(s, r, 6);
        if (r.type == rBlank) {
            placeAtHead(s, p);
            return;
        }
        const qsizetype count = (r.body.size() - 6) / 2;
        for (qsizetype i = 0; i < count; ++i)
            place(s, u16(p), std::uint16_t(u16(p + 2) + i), u16(p + 4 + 2 * i), std::uint32_t(i));
    }

    void readTextRecord(const RecordView& r, SheetRecords& s)
    {
        const char* p = r.body.data();
        if (r.type == rLabelSst) {
            needs(s, r, 10);
            const std::uint32_t index = u32(p + 6);
            if (index >= sst.size())
                damaged(book.path, QStringLiteral("a cell refers to shared text %1, but there are only %2")
                                       .arg(index)
                                       .arg(sst.size()));
            Cell& c = placeAtHead(s, p);
            c.kind = CellKind::Text;
            c.value.index = sst[index];
            return;
        }
        needs(s, r, 8);
        const QString text = stringIn(r.body.sliced(6), false);
        Cell& c = placeAtHead(s, p);
        c.kind = CellKind::Text;
        c.value.index = book.addString(text);
    }

    // A formula cell keeps the value last calculated; a text value follows in a STRING record.
    void readFormulaRecord(const RecordView& r, SheetRecords& s)
    {
        needs(s, r, 20);
        const char* p = r.body.data();
        Cell& c = placeAtHead(s, p);
        if (u16(p + 12) != 0xFFFF) {
            c.kind = CellKind::Number;
            c.value.number = f64(p + 6);
            return;
        }
        switch (std::uint8_t(p[6])) {
        case 0: s.pendingString = qsizetype(s.cells.size() - 1); break;
        case 1: setBoolOrError(c, std::uint8_t(p[8]), false); break;
        case 2: setBoolOrError(c, std::uint8_t(p[8]), true); break;
        default: break; // an empty text
        }
    }

    // Turns the cells, in row and column order, into the sheet's rows, with the rows that only
    // a ROW record gives. A row given twice keeps its last ROW record, as a row's last cell record
    // holds.
    static void addRows(Sheet& sheet, const std::vector<Placed>& cells, std::vector<RowRecord>& rowRecords)
    {
        std::stable_sort(rowRecords.begin(), rowRecords.end(),
                         [](const RowRecord& a, const RowRecord& b) { return a.number < b.number; });
        std::size_t nextRowRecord = 0;
        // Each row is given room for as many cells as the widest row before it (up to 64), so that
        // the columns a list writer fills in later seldom move a row's cells again.
        std::size_t widest = 0;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const Placed& placed = cells[k];
            if (sheet.rows.empty() || sheet.rows.back().number != placed.row) {
                addRow(sheet, placed.row, rowRecords, nextRowRecord);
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
            addRecordRow(sheet, takeRowRecord(rowRecords, nextRowRecord));
    }

    static void addRecordRow(Sheet& sheet, const RowRecord& record)
    {
        Row& row = sheet.rows.emplace_back();
        row.number = record.number;
        row.rawBegin = std::uint32_t(record.offset);
        row.rawLength = std::uint32_t(record.length);
    }

    // The last of the ROW records at next for one row.
    static const RowRecord& takeRowRecord(const std::vector<RowRecord>& rowRecords, std::size_t& next)
    {
        while (next + 1 < rowRecords.size() && rowRecords[next + 1].number == rowRecords[next].number)
            ++next;
        return rowRecords[next++];
    }

    // Adds the row of the number, after the rows before it that only ROW records give.
    static void addRow(Sheet& sheet, std::int32_t number, const std::vector<RowRecord>& rowRecords, std::size_t& next)
    {
        while (next < rowRecords.size() && rowRecords[next].number < number)
            addRecordRow(sheet, takeRowRecord(rowRecords, next));
        if (next < rowRecords.size() && rowRecords[next].number == number)
            addRecordRow(sheet, takeRowRecord(rowRecords, next));
        else
            sheet.rows.emplace_back().number = number;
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

// One text of the shared string table, its characters going on in a CONTINUE record (with their
// option byte again) where a record is full; a text that starts a bucket of the table's index gets
// its entry there.
void putSharedText(ContinuedRecords& records, QByteArray& index, const SharedText& text, bool startsBucket)
{
    const int size = text.characterSize();
    if (records.used() + 3 + size > maxRecordData)
        records.flush();
    if (startsBucket) {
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
        putSharedText(records, index, SharedText(texts[i]), i % bucketSize == 0);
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

// The cell formats written: the first 15 are style formats, as files require.
constexpr std::uint32_t firstCellXf = 15;

// The workbook's BOF, code page, window, date system and fonts.
void putGlobalsHead(QByteArray& out, const Workbook::Book& book)
{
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
}

// Format records: every format whose code is not the built-in one of its number.
void putFormats(QByteArray& out, const Workbook::Book& book)
{
    for (const FormatEntry& format : book.formats) {
        if (format.code.isEmpty() || format.code == builtinFormatCode(format.id))
            continue;
        QByteArray b;
        put16(b, std::uint32_t(format.id));
        putString(b, format.code, false);
        record(out, rFormat, b);
    }
}

// The cell format records, which keep their numbers, and the one style; returns how many cell
// formats there are.
std::size_t putCellFormats(QByteArray& out, const Workbook::Book& book)
{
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
    QByteArray b;
    put16(b, 0x8000);
    b += char(0);
    b += char(0xFF);
    record(out, rStyle, b);
    return xfCount;
}

// The sheets' entries; returns where each entry's place of its sheet is to be filled in.
std::vector<qsizetype> putSheetEntries(QByteArray& out, const Workbook::Book& book)
{
    std::vector<qsizetype> sheetPositions;
    for (const Sheet& sheet : book.sheets) {
        QByteArray b;
        put32(b, 0); // where the sheet starts: filled in later
        b += char(0);
        b += char(0);
        putString(b, sheet.name, true);
        sheetPositions.push_back(out.size() + 4);
        record(out, rBoundSheet, b);
    }
    return sheetPositions;
}

// Numbers the shared texts, each once, giving each pool entry its number in sharedOfEntry; returns
// how many cells refer to them. Cells mostly share their pool entries (a workbook read keeps its
// shared texts once): each entry is looked up by its text once only.
std::uint32_t numberSharedTexts(const Workbook::Book& book, TextNumbering& shared, std::vector<std::uint32_t>& sharedOfEntry)
{
    constexpr std::uint32_t unseen = 0xFFFFFFFFu;
    sharedOfEntry.assign(book.strings.size(), unseen);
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
    return references;
}

// The stream's size is known closely once its texts are: one allocation holds it.
void reserveStream(QByteArray& out, const Workbook::Book& book, const std::vector<QByteArrayView>& texts)
{
    qsizetype bytes = out.size() + 4096;
    for (const QByteArrayView text : texts)
        bytes += 3 + 2 * text.size() + 8; // a text has no more UTF-16 units than UTF-8 bytes
    for (const Sheet& sheet : book.sheets)
        for (const Row& row : sheet.rows)
            bytes += 20 + 18 * qsizetype(row.cells.size());
    out.reserve(bytes);
}

void putDimensions(QByteArray& out, const Sheet& sheet)
{
    int lastRow = 0, firstColumn = 0, lastColumn = 0;
    for (const Row& row : sheet.rows) {
        lastRow = row.number;
        for (const Cell& cell : row.cells) {
            if (!firstColumn || cell.column < firstColumn)
                firstColumn = cell.column;
            lastColumn = std::max<int>(lastColumn, cell.column);
        }
    }
    QByteArray b;
    put32(b, sheet.rows.empty() ? 0 : std::uint32_t(sheet.rows.front().number - 1));
    put32(b, std::uint32_t(lastRow));
    put16(b, firstColumn ? std::uint32_t(firstColumn - 1) : 0);
    put16(b, std::uint32_t(lastColumn));
    put16(b, 0);
    record(out, rDimensions, b);
}

void putWindow2(QByteArray& out, bool active)
{
    QByteArray b;
    put16(b, active ? 0x06B6 : 0x00B6);
    for (std::uint32_t v : {0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u})
        put16(b, v);
    record(out, rWindow2, b);
}

void stageRowRecord(RecordStaging& staging, const Row& row)
{
    SmallRecord b(rRow);
    b.put16(std::uint32_t(row.number - 1));
    b.put16(row.cells.empty() ? 0 : std::uint32_t(row.cells.front().column - 1));
    b.put16(row.cells.empty() ? 0 : std::uint32_t(row.cells.back().column));
    for (std::uint32_t v : {0xFFu, 0u, 0u, 0x0100u, firstCellXf})
        b.put16(v);
    staging.add(b);
}

// A cell's record as its kind asks; a cell format the stream does not hold becomes the first.
void stageCellRecord(RecordStaging& staging, const Workbook::Book& book, const Row& row, const Cell& cell,
                     std::size_t xfCount, const std::vector<std::uint32_t>& sharedOfEntry)
{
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

// A worksheet's records, its place noted in its entry at entryPosition.
void putSheet(QByteArray& out, const Workbook::Book& book, std::size_t s, qsizetype entryPosition,
              std::size_t xfCount, const std::vector<std::uint32_t>& sharedOfEntry)
{
    const Sheet& sheet = book.sheets[s];
    const std::uint32_t position = std::uint32_t(out.size());
    for (int k = 0; k < 4; ++k)
        out[entryPosition + k] = char((position >> (8 * k)) & 0xFF);
    record(out, rBof, bof(0x0010));
    putDimensions(out, sheet);
    putWindow2(out, int(s) == book.active);
    // Rows in blocks of 32: their ROW records, then their cells. These records are most of the
    // stream: they are put together in place, without a body of their own.
    RecordStaging staging(out);
    for (std::size_t first = 0; first < sheet.rows.size(); first += 32) {
        const std::size_t end = std::min(first + 32, sheet.rows.size());
        for (std::size_t i = first; i < end; ++i)
            stageRowRecord(staging, sheet.rows[i]);
        for (std::size_t i = first; i < end; ++i)
            for (const Cell& cell : sheet.rows[i].cells)
                stageCellRecord(staging, book, sheet.rows[i], cell, xfCount, sharedOfEntry);
    }
    staging.flush();
    record(out, rEof, {});
}

QByteArray buildStream(const Workbook::Book& book)
{
    QByteArray out;
    putGlobalsHead(out, book);
    putFormats(out, book);
    const std::size_t xfCount = putCellFormats(out, book);
    const std::vector<qsizetype> sheetPositions = putSheetEntries(out, book);
    TextNumbering shared;
    std::vector<std::uint32_t> sharedOfEntry;
    const std::uint32_t references = numberSharedTexts(book, shared, sharedOfEntry);
    reserveStream(out, book, shared.texts());
    writeSst(out, shared.texts(), references);
    record(out, rEof, {});
    for (std::size_t s = 0; s < book.sheets.size(); ++s)
        putSheet(out, book, s, sheetPositions[s], xfCount, sharedOfEntry);
    return out;
}

// ---- saving a workbook read from a file ----
// The stream is written anew record by record from the stream as read: every record is copied as
// it stands but for the cells written, the rows moved and what names them (formulas, merges,
// hyperlinks, notes, conditional formats, validations, the comment boxes), the row blocks' index
// records, the sheets' places in the stream and the texts added to the shared string table.

struct RawRecord {
    std::uint16_t type = 0;
    qsizetype offset = 0; // of the header in the stream
    QByteArrayView body;
    qsizetype end() const { return offset + 4 + body.size(); }
};

// The records of stream[begin .. end), one at a time (a sheet's cells are far too many to list).
class RecordCursor {
public:
    RecordCursor(QByteArrayView stream, qsizetype begin, qsizetype end) : m_stream(stream), m_at(begin), m_end(end) {}
    bool next(RawRecord& r)
    {
        if (m_at + 4 > m_end)
            return false;
        const std::uint16_t length = u16(m_stream.data() + m_at + 2);
        if (m_at + 4 + length > m_end)
            return false;
        r = {u16(m_stream.data() + m_at), m_at, m_stream.sliced(m_at + 4, length)};
        m_at += 4 + length;
        return true;
    }

private:
    QByteArrayView m_stream;
    qsizetype m_at;
    qsizetype m_end;
};

bool isCellRecord(std::uint16_t type)
{
    switch (type) {
    case rFormula: case rBlank: case rNumber: case rLabel: case rBoolErr: case rRk: case rMulRk:
    case rMulBlank: case rLabelSst: case rRString:
        return true;
    default:
        return false;
    }
}

// Records that belong to the cell record before them.
bool followsCell(std::uint16_t type)
{
    return type == rString || type == rSharedFormula || type == rArray || type == rTable || type == rContinue;
}

void set16(QByteArray& bytes, qsizetype at, std::uint32_t v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char((v >> 8) & 0xFF);
}

void set32(QByteArray& bytes, qsizetype at, std::uint32_t v)
{
    set16(bytes, at, v & 0xFFFF);
    set16(bytes, at + 2, v >> 16);
}

void appendRecord(QByteArray& out, std::uint16_t type, QByteArrayView body)
{
    put16(out, type);
    put16(out, std::uint32_t(body.size()));
    out.append(body.data(), body.size());
}

QString cutThrough(const QString& what)
{
    return QStringLiteral("%1 refers to some of the rows being sorted but not to all of them").arg(what);
}

QString rangeName(int r1, int c1, int r2, int c2)
{
    const QByteArray first = cellName(r1, c1);
    if (r1 == r2 && c1 == c2)
        return QString::fromLatin1(first);
    return QString::fromLatin1(first + ':' + cellName(r2, c2));
}

// Cannot go on: the reason is in why.
struct CannotFollow {};

class XlsRewrite {
public:
    XlsRewrite(const Workbook::Book& book, std::size_t movedSheet, const RowMove* move)
        : m_book(book), m_in(book.xlsStream), m_biff8(book.format == FileFormat::Excel97),
          m_moved(move && !move->isEmpty() ? movedSheet : book.sheets.size()), m_move(move)
    {
        m_context.version = m_biff8 ? BiffVersion::Biff8 : BiffVersion::Biff5;
        m_context.move = m_move;
        m_context.sheetOf3d = [this](int index) { return sheetOf3d(index); };
        m_context.sheetOf3dBiff5 = [this](int index, int first, int last) {
            return index < 0 ? sheetSpan(first, last) : 0;
        };
    }

    // The new stream; empty with why set when something cannot follow the rows.
    QByteArray run()
    {
        try {
            return build();
        } catch (const CannotFollow&) {
            return {};
        }
    }
    QString why;

private:
    // A sheet being written at the end of the new stream, from base on.
    struct SheetOut {
        QByteArray& bytes;
        qsizetype base;
        std::vector<qsizetype> rebased; // where 32-bit stream positions relative to base lie
    };
    // A shared formula, array formula or table, by the cell that anchors it.
    struct Anchored {
        std::uint16_t type;
        int firstRow, lastRow, firstColumn, lastColumn; // from 0
        QByteArrayView tokens, extra;
    };

    bool moving() const { return m_moved < m_book.sheets.size(); }

    [[noreturn]] void fail(const QString& reason)
    {
        why = reason;
        throw CannotFollow();
    }

    int sheetSpan(int first, int last) const
    {
        const int moved = int(m_moved);
        if (first > last)
            std::swap(first, last);
        if (first == moved && last == moved)
            return 1;
        return first <= moved && moved <= last ? -1 : 0;
    }
    int sheetOf3d(int index) const
    {
        if (index < 0 || std::size_t(index) >= m_externSheets.size())
            return 0;
        const ExternSheet& x = m_externSheets[std::size_t(index)];
        if (!x.ownBook || x.first >= 0xFFFE || x.last >= 0xFFFE)
            return 0;
        return sheetSpan(x.first, x.last);
    }

    // The formula's tokens followed through the move; false when they cannot follow.
    bool follow(QByteArrayView tokens, QByteArrayView extra, int row, int column, bool ownSheet, BiffFormulaPlace place,
                QByteArray& tokensOut, QByteArray& extraOut, BiffFormulaFacts* facts = nullptr)
    {
        m_context.row = row;
        m_context.column = column;
        m_context.ownSheetMoves = ownSheet;
        m_context.place = place;
        return followBiffFormula(tokens, extra, m_context, tokensOut, extraOut, facts);
    }
    // Why a formula that does not follow fails: it cannot be read at all, or it cuts through.
    [[noreturn]] void formulaFails(const QString& what, QByteArrayView tokens, QByteArrayView extra, int row, int column)
    {
        BiffFormulaContext still = m_context;
        still.move = nullptr;
        still.row = row;
        still.column = column;
        QByteArray t, e;
        if (!followBiffFormula(tokens, extra, still, t, e))
            fail(what + QStringLiteral(" cannot be read"));
        fail(cutThrough(what));
    }
    // Follows tokens in place (a formula keeps its length); fails with what. A shared formula's
    // tokens count from each of its cells: they cannot change for all of them at once.
    void followInPlace(QByteArray& out, qsizetype tokensAt, qsizetype count, qsizetype extraEnd, int row, int column,
                       bool ownSheet, BiffFormulaPlace place, const QString& what, bool shared = false)
    {
        if (!moving() || count <= 0 || tokensAt + count > out.size())
            return;
        const QByteArray tokens = out.mid(tokensAt, count);
        const QByteArray extra = out.mid(tokensAt + count, extraEnd - tokensAt - count);
        QByteArray t, e;
        if (!follow(tokens, extra, row, column, ownSheet, place, t, e))
            formulaFails(what, tokens, extra, row, column);
        if (t.size() != count || (shared && t != tokens))
            fail(cutThrough(what));
        out.replace(tokensAt, count, t);
    }

    // The data of a chart (its series' ranges), wherever the chart lies.
    const QString chartWhat = QStringLiteral("a chart");

    QString cellFormula(std::size_t sheet, int row, int column) const
    {
        return QStringLiteral("the formula in cell %1 of the worksheet \"%2\"")
            .arg(QString::fromLatin1(cellName(row + 1, column + 1)), m_book.sheets[sheet].name);
    }

    // ---- globals ----

    void readExternSheets(const std::vector<RawRecord>& globals)
    {
        std::vector<bool> ownBook;
        for (const RawRecord& r : globals) {
            if (r.type == rSupBook)
                ownBook.push_back(r.body.size() == 4 && u16(r.body.data() + 2) == 0x0401);
            else if (r.type == rExternSheet && m_biff8 && r.body.size() >= 2) {
                const int count = u16(r.body.data());
                for (int i = 0; i < count && 2 + 6 * (i + 1) <= r.body.size(); ++i) {
                    const char* x = r.body.data() + 2 + 6 * i;
                    const std::size_t book = u16(x);
                    m_externSheets.push_back({book < ownBook.size() && ownBook[book], u16(x + 2), u16(x + 4)});
                }
            }
        }
    }

    QString nameOf(QByteArrayView body) const
    {
        const int length = std::uint8_t(body[3]);
        const bool builtin = u16(body.data()) & 0x0020;
        QString name;
        if (m_biff8 && body.size() > 14) {
            const bool wide = body[14] & 1;
            for (int i = 0; i < length && 15 + (i + 1) * (wide ? 2 : 1) <= body.size(); ++i)
                name += wide ? QChar(u16(body.data() + 15 + 2 * i)) : QChar(std::uint8_t(body[15 + i]));
        } else {
            name = QString::fromLatin1(body.sliced(14, std::min<qsizetype>(length, body.size() - 14)));
        }
        if (builtin && !name.isEmpty()) {
            static const char* const builtins[] = {"Consolidate_Area", "Auto_Open", "Auto_Close", "Extract",
                                                   "Database", "Criteria", "Print_Area", "Print_Titles",
                                                   "Recorder", "Data_Form", "Auto_Activate", "Auto_Deactivate",
                                                   "Sheet_Title", "_FilterDatabase"};
            const int code = name.at(0).unicode();
            name = code < 14 ? QString::fromLatin1(builtins[code]) : QStringLiteral("built-in name %1").arg(code);
        }
        return name;
    }

    // A name's formula followed in place.
    void followName(QByteArray& out, qsizetype bodyAt, QByteArrayView body)
    {
        if (body.size() < 14)
            return;
        const int length = std::uint8_t(body[3]);
        const int count = u16(body.data() + 4);
        qsizetype tokensAt = 14 + length;
        if (m_biff8 && length > 0)
            tokensAt = 15 + qsizetype(length) * ((body[14] & 1) ? 2 : 1);
        if (tokensAt + count > body.size())
            return;
        followInPlace(out, bodyAt + tokensAt, count, bodyAt + body.size(), 0, 0, false, BiffFormulaPlace::Name,
                      QStringLiteral("the name \"%1\"").arg(nameOf(body)));
    }

    // The shared string table with the new texts after the texts it held, and its index.
    void putStrings(QByteArray& out, const std::vector<RawRecord>& sst, const RawRecord* extSst,
                    std::int64_t referencesChange)
    {
        const qsizetype sstAt = out.size();
        m_sstAt = sstAt;
        for (const RawRecord& r : sst)
            appendRecord(out, r.type, r.body);
        const std::vector<QByteArrayView>& added = m_newTexts.texts();
        const std::uint32_t kept = std::uint32_t(m_book.sstStarts.size());
        const std::uint32_t unique = kept + std::uint32_t(added.size());
        const std::uint32_t total = std::uint32_t(std::max<std::int64_t>(0, std::int64_t(m_book.sstTotal) + referencesChange));
        // A new table holds its first texts itself; one that was there goes on in CONTINUE records.
        ContinuedRecords records(out, sst.empty() ? rSst : rContinue);
        if (sst.empty()) {
            records.put32(total);
            records.put32(unique);
        } else {
            set32(out, sstAt + 4, total);
            set32(out, sstAt + 8, unique);
        }
        // Where each bucket of the index starts: the texts kept moved with the table.
        const qsizetype shift = sstAt - (sst.empty() ? 0 : sst.front().offset);
        std::uint32_t bucket = extSst && extSst->body.size() >= 2 ? std::max<std::uint32_t>(1, u16(extSst->body.data())) : 8;
        if (2 + 8 * ((qsizetype(unique) + bucket - 1) / bucket) > maxRecordData)
            bucket = std::max<std::uint32_t>(8, std::uint32_t((unique + 1023) / 1024));
        QByteArray index;
        put16(index, bucket);
        for (std::uint32_t i = 0; i < kept; i += bucket) {
            const std::uint64_t start = m_book.sstStarts[i];
            put32(index, std::uint32_t(qsizetype(start >> 16) + shift));
            put16(index, std::uint32_t(start & 0xFFFF));
            put16(index, 0);
        }
        for (std::size_t k = 0; k < added.size(); ++k) {
            putSharedText(records, index, SharedText(added[k]), (kept + k) % bucket == 0);
        }
        if (records.used() > 0 || sst.empty())
            records.flush();
        if (extSst || sst.empty())
            appendRecord(out, rExtSst, index);
    }

    QByteArray globalsOut(const std::vector<RawRecord>& globals, std::vector<qsizetype>& sheetEntries,
                          std::int64_t referencesChange)
    {
        QByteArray out;
        out.reserve(m_book.sheets.empty() ? m_in.size() : m_book.sheets.front().biffBegin + 4096);
        const bool textsAdded = !m_newTexts.texts().empty();
        bool stringsPut = false;
        for (std::size_t i = 0; i < globals.size(); ++i) {
            const RawRecord& r = globals[i];
            const qsizetype bodyAt = out.size() + 4;
            if (r.offset == m_book.sstBegin) {
                std::vector<RawRecord> sst{r};
                while (i + 1 < globals.size() && globals[i + 1].type == rContinue)
                    sst.push_back(globals[++i]);
                const RawRecord* ext = i + 1 < globals.size() && globals[i + 1].type == rExtSst ? &globals[++i] : nullptr;
                if (textsAdded || (ext && bodyAt - 4 != r.offset))
                    putStrings(out, sst, ext, referencesChange);
                else {
                    m_sstAt = out.size();
                    for (const RawRecord& s : sst)
                        appendRecord(out, s.type, s.body);
                    if (ext)
                        appendRecord(out, ext->type, ext->body);
                }
                stringsPut = true;
                continue;
            }
            if (r.type == rEof && textsAdded && !stringsPut && m_biff8)
                putStrings(out, {}, nullptr, referencesChange);
            appendRecord(out, r.type, r.body);
            if (r.type == rBoundSheet)
                sheetEntries.push_back(bodyAt);
            else if (r.type == rName)
                followName(out, bodyAt, r.body);
        }
        return out;
    }

    // ---- sheets ----

    // A sheet no cell of which was written and whose rows stay: copied, its formulas followed into
    // the moved sheet.
    std::vector<qsizetype> keptSheet(const Sheet& sheet, QByteArray& out)
    {
        SheetOut s{out, out.size(), {}};
        out.append(m_in.data() + sheet.biffBegin, sheet.biffEnd - sheet.biffBegin);
        int nested = 0;
        const std::size_t self = std::size_t(&sheet - m_book.sheets.data());
        RecordCursor cursor(m_in, sheet.biffBegin, sheet.biffEnd);
        for (RawRecord r; cursor.next(r);) {
            const qsizetype at = r.offset - sheet.biffBegin + 4 + s.base;
            if (r.type == rBof && r.offset != sheet.biffBegin)
                ++nested;
            else if (r.type == rEof && nested > 0)
                --nested;
            if (r.type == rChartSource && moving() && r.body.size() >= 8)
                followInPlace(s.bytes, at + 8, u16(r.body.data() + 6), at + r.body.size(), 0, 0, false,
                              BiffFormulaPlace::Cell, chartWhat);
            if (nested > 0)
                continue;
            if (r.type == rIndex)
                rebaseIndex(s, at, r.body, sheet);
            else if (moving() && r.type == rFormula && r.body.size() >= 22)
                followInPlace(s.bytes, at + 22, u16(r.body.data() + 20), at + r.body.size(), u16(r.body.data()),
                              u16(r.body.data() + 2), false, BiffFormulaPlace::Cell,
                              cellFormula(self, u16(r.body.data()), u16(r.body.data() + 2)));
            else if (moving() && (r.type == rSharedFormula || r.type == rArray) && r.body.size() >= 14) {
                const qsizetype tokensAt = r.type == rArray ? 14 : 10;
                followInPlace(s.bytes, at + tokensAt, u16(r.body.data() + tokensAt - 2), at + r.body.size(),
                              u16(r.body.data()), std::uint8_t(r.body[4]), false, BiffFormulaPlace::Cell,
                              cellFormula(self, u16(r.body.data()), std::uint8_t(r.body[4])), r.type == rSharedFormula);
            }
        }
        return s.rebased;
    }

    // The positions an INDEX record holds, made relative to its sheet for the sheet's new place.
    void rebaseIndex(SheetOut& s, qsizetype bodyAt, QByteArrayView body, const Sheet& sheet)
    {
        const qsizetype first = m_biff8 ? 12 : 8;
        for (qsizetype k = first; k + 4 <= body.size(); k += 4) {
            const std::uint32_t v = u32(body.data() + k);
            if (qsizetype(v) < sheet.biffBegin || qsizetype(v) >= sheet.biffEnd)
                continue;
            set32(s.bytes, bodyAt + k, std::uint32_t(v - sheet.biffBegin));
            s.rebased.push_back(bodyAt + k);
        }
    }

    // A sheet's records as a sheet made anew takes them: those before the cell table, those among
    // its cells that are none of theirs, and those after it; the cell table itself is read again
    // from the rows' own places.
    struct SheetParts {
        std::vector<RawRecord> before, strays, after;
        std::unordered_map<std::uint32_t, Anchored> anchored;
        std::unordered_set<qsizetype> sharedAnchors; // the FORMULA records shared formulas follow
        bool seenTable = false, blocked = false;
        qsizetype lastFormula = -1;
    };

    // A sheet with written cells or moved rows: its cell table made anew from its rows.
    std::vector<qsizetype> madeSheet(const Sheet& sheet, QByteArray& out)
    {
        const std::size_t self = std::size_t(&sheet - m_book.sheets.data());
        const bool moved = self == m_moved;
        const RowMove* move = moved ? m_move : nullptr;
        SheetParts records = sheetRecords(sheet, move);
        if (!records.seenTable)
            placeEmptyCellTable(records);
        for (const RawRecord& r : records.before)
            records.blocked = records.blocked || r.type == rIndex;
        const bool expandShared = moved || sharedFormulaWrittenOver(sheet, records.sharedAnchors);

        SheetOut s{out, out.size(), {}};
        qsizetype indexAt = -1, defColWidthAt = -1;
        putBeforeCells(s, records.before, sheet, indexAt, defColWidthAt);
        std::vector<qsizetype> blocks;
        putCellTable(s.bytes, sheet, self, move, records.anchored, expandShared, records.blocked, blocks);
        // Records among the cells that are none of theirs keep their order after them.
        for (const RawRecord& r : records.strays)
            appendRecord(s.bytes, r.type, r.body);
        putTail(s.bytes, records.after, sheet, move);
        if (indexAt >= 0)
            fillIndex(s, indexAt, defColWidthAt, blocks, sheet);
        return s.rebased;
    }

    // Sorts the sheet's records around its cell table.
    SheetParts sheetRecords(const Sheet& sheet, const RowMove* move)
    {
        SheetParts records;
        int nested = 0;
        bool inTable = false;
        RecordCursor cursor(m_in, sheet.biffBegin, sheet.biffEnd);
        for (RawRecord r; cursor.next(r);) {
            if (r.type == rBof && r.offset != sheet.biffBegin)
                ++nested;
            else if (r.type == rEof && nested > 0)
                --nested;
            // The cell table: rows, cells, the records that go with a cell, the blocks' indexes.
            const bool table = nested == 0
                               && (r.type == rRow || r.type == rDbCell || isCellRecord(r.type)
                                   || (followsCell(r.type) && inTable));
            inTable = table;
            if (!table) {
                (records.seenTable ? records.after : records.before).push_back(r);
                continue;
            }
            records.seenTable = true;
            records.strays.insert(records.strays.end(), records.after.begin(), records.after.end());
            records.after.clear();
            takeCellTableRecord(records, r, sheet, move);
        }
        return records;
    }

    void takeCellTableRecord(SheetParts& records, const RawRecord& r, const Sheet& sheet, const RowMove* move)
    {
        if (r.type == rDbCell)
            records.blocked = true;
        if (r.type == rLabelSst)
            ++m_labelSstRead;
        if (r.type == rFormula)
            records.lastFormula = r.offset;
        if ((r.type == rSharedFormula || r.type == rArray || r.type == rTable) && r.body.size() >= 6)
            takeAnchored(records, r, sheet, move);
    }

    // A shared formula, array formula or table by the cell that anchors it. Arrays and tables
    // cannot follow rows being sorted.
    void takeAnchored(SheetParts& records, const RawRecord& r, const Sheet& sheet, const RowMove* move)
    {
        const char* p = r.body.data();
        Anchored a{r.type, u16(p), u16(p + 2), std::uint8_t(p[4]), std::uint8_t(p[5]), {}, {}};
        const qsizetype tokensAt = r.type == rArray ? 14 : r.type == rSharedFormula ? 10 : -1;
        if (tokensAt > 0 && r.body.size() >= tokensAt) {
            const qsizetype count = std::min<qsizetype>(u16(p + tokensAt - 2), r.body.size() - tokensAt);
            a.tokens = r.body.sliced(tokensAt, count);
            a.extra = r.body.sliced(tokensAt + count);
        }
        records.anchored[std::uint32_t(a.firstRow) << 16 | std::uint32_t(a.firstColumn)] = a;
        if (r.type == rSharedFormula && records.lastFormula >= 0)
            records.sharedAnchors.insert(records.lastFormula);
        if (!move || r.type == rSharedFormula)
            return;
        const int r1 = a.firstRow + 1, r2 = a.lastRow + 1;
        if (r1 <= move->last() && r2 >= move->first)
            fail(QStringLiteral("the worksheet \"%1\" holds %2 on the rows being sorted")
                     .arg(sheet.name, r.type == rArray ? QStringLiteral("an array formula") : QStringLiteral("a data table")));
    }

    // A sheet without cells gets its cell table after its DIMENSIONS record.
    static void placeEmptyCellTable(SheetParts& records)
    {
        std::vector<RawRecord>& before = records.before;
        const auto dimensions = std::find_if(before.begin(), before.end(),
                                             [](const RawRecord& r) { return r.type == rDimensions; });
        const auto split = dimensions == before.end() ? before.begin() + std::min<std::ptrdiff_t>(1, std::ssize(before))
                                                      : dimensions + 1;
        records.after.assign(split, before.end());
        before.erase(split, before.end());
    }

    // Whether a cell a shared formula follows was written over: the formula is then written out
    // cell by cell, as it is where rows move.
    static bool sharedFormulaWrittenOver(const Sheet& sheet, const std::unordered_set<qsizetype>& sharedAnchors)
    {
        if (sharedAnchors.empty())
            return false;
        std::unordered_set<qsizetype> kept;
        for (const Row& row : sheet.rows)
            for (const Cell& c : row.cells)
                if (c.rawLength)
                    kept.insert(c.rawBegin);
        bool writtenOver = false;
        for (const qsizetype a : sharedAnchors)
            writtenOver = writtenOver || !kept.contains(a);
        return writtenOver;
    }

    // The records before the cell table, the INDEX record given room for the new row blocks;
    // notes where the INDEX record's body and the DEFCOLWIDTH record lie.
    void putBeforeCells(SheetOut& s, const std::vector<RawRecord>& before, const Sheet& sheet, qsizetype& indexAt,
                        qsizetype& defColWidthAt)
    {
        for (const RawRecord& r : before) {
            const qsizetype bodyAt = s.bytes.size() + 4;
            if (r.type == rIndex) {
                indexAt = bodyAt;
                const qsizetype head = m_biff8 ? 16 : 12;
                QByteArray body(r.body.data(), std::min<qsizetype>(head, r.body.size()));
                body.resize(head + 4 * qsizetype((sheet.rows.size() + 31) / 32), '\0');
                appendRecord(s.bytes, rIndex, body);
                continue;
            }
            if (r.type == rDefColWidth)
                defColWidthAt = bodyAt - 4 - s.base;
            appendRecord(s.bytes, r.type, r.body);
            if (r.type == rDimensions)
                widenDimensions(s.bytes, bodyAt, r.body, sheet);
        }
    }

    // The INDEX record at indexAt filled in: the rows, and the places of DEFCOLWIDTH and of the
    // row blocks.
    void fillIndex(SheetOut& s, qsizetype indexAt, qsizetype defColWidthAt, const std::vector<qsizetype>& blocks,
                   const Sheet& sheet)
    {
        const qsizetype head = m_biff8 ? 16 : 12;
        const int firstRow = sheet.rows.empty() ? 0 : sheet.rows.front().number - 1;
        const int endRow = sheet.rows.empty() ? 0 : sheet.rows.back().number;
        if (m_biff8) {
            set32(s.bytes, indexAt + 4, std::uint32_t(firstRow));
            set32(s.bytes, indexAt + 8, std::uint32_t(endRow));
        } else {
            set16(s.bytes, indexAt + 4, std::uint32_t(firstRow));
            set16(s.bytes, indexAt + 6, std::uint32_t(endRow));
        }
        if (defColWidthAt >= 0) {
            set32(s.bytes, indexAt + head - 4, std::uint32_t(defColWidthAt));
            s.rebased.push_back(indexAt + head - 4);
        }
        for (std::size_t b = 0; b < blocks.size() && head + 4 * qsizetype(b + 1) <= u16(s.bytes.constData() + indexAt - 2); ++b) {
            set32(s.bytes, indexAt + head + 4 * qsizetype(b), std::uint32_t(blocks[b] - s.base));
            s.rebased.push_back(indexAt + head + 4 * qsizetype(b));
        }
    }

    void widenDimensions(QByteArray& out, qsizetype at, QByteArrayView body, const Sheet& sheet)
    {
        if (sheet.rows.empty())
            return;
        int firstColumn = maxColumns, endColumn = 0;
        for (const Row& row : sheet.rows)
            if (!row.cells.empty()) {
                firstColumn = std::min<int>(firstColumn, row.cells.front().column - 1);
                endColumn = std::max<int>(endColumn, row.cells.back().column);
            }
        const int firstRow = sheet.rows.front().number - 1, endRow = sheet.rows.back().number;
        if (m_biff8 && body.size() >= 12) {
            set32(out, at, std::min<std::uint32_t>(u32(body.data()), std::uint32_t(firstRow)));
            set32(out, at + 4, std::max<std::uint32_t>(u32(body.data() + 4), std::uint32_t(endRow)));
            if (endColumn > 0) {
                set16(out, at + 8, std::min<std::uint32_t>(u16(body.data() + 8), std::uint32_t(firstColumn)));
                set16(out, at + 10, std::max<std::uint32_t>(u16(body.data() + 10), std::uint32_t(endColumn)));
            }
        } else if (!m_biff8 && body.size() >= 8) {
            set16(out, at, std::min<std::uint32_t>(u16(body.data()), std::uint32_t(firstRow)));
            set16(out, at + 2, std::max<std::uint32_t>(u16(body.data() + 2), std::uint32_t(endRow)));
            if (endColumn > 0) {
                set16(out, at + 4, std::min<std::uint32_t>(u16(body.data() + 4), std::uint32_t(firstColumn)));
                set16(out, at + 6, std::max<std::uint32_t>(u16(body.data() + 6), std::uint32_t(endColumn)));
            }
        }
    }

    // The rows in blocks of 32: their ROW records, their cells, and the block's DBCELL record when
    // the sheet had them.
    void putCellTable(QByteArray& out, const Sheet& sheet, std::size_t self, const RowMove* move,
                      const std::unordered_map<std::uint32_t, Anchored>& anchored, bool expandShared,
                      bool blocked, std::vector<qsizetype>& blocks)
    {
        const std::vector<Row>& rows = sheet.rows;
        // A row new to the sheet gets a ROW record when the sheet's rows have them.
        const bool rowRecords = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.rawLength > 0; });
        std::vector<qsizetype> firstCells;
        for (std::size_t first = 0; first < rows.size(); first += 32) {
            const std::size_t end = std::min(first + 32, rows.size());
            qsizetype firstRowRecord = -1, afterFirstRowRecord = -1;
            for (std::size_t i = first; i < end; ++i) {
                const Row& row = rows[i];
                bool written = rowRecords && row.rawLength == 0;
                for (const Cell& c : row.cells)
                    written = written && c.rawLength == 0;
                if (row.rawLength == 0 && !written)
                    continue; // the row had none
                const qsizetype at = out.size();
                putRowRecord(out, row);
                if (firstRowRecord < 0) {
                    firstRowRecord = at;
                    afterFirstRowRecord = out.size();
                }
            }
            firstCells.clear();
            for (std::size_t i = first; i < end; ++i) {
                const qsizetype at = out.size();
                putCells(out, rows[i], self, move, anchored, expandShared);
                firstCells.push_back(out.size() > at ? at : -1);
            }
            if (!blocked)
                continue; // the file had no index of its blocks
            const qsizetype dbCell = out.size();
            QByteArray body;
            put32(body, firstRowRecord < 0 ? 0 : std::uint32_t(dbCell - firstRowRecord));
            qsizetype previous = afterFirstRowRecord;
            for (const qsizetype cellAt : firstCells) {
                if (cellAt < 0 || previous < 0) {
                    put16(body, 0);
                    continue;
                }
                put16(body, std::uint32_t(cellAt - previous));
                previous = cellAt;
            }
            blocks.push_back(dbCell);
            appendRecord(out, rDbCell, body);
        }
    }

    void putRowRecord(QByteArray& out, const Row& row)
    {
        const int firstColumn = row.cells.empty() ? 0 : row.cells.front().column - 1;
        const int endColumn = row.cells.empty() ? 0 : row.cells.back().column;
        if (row.rawLength >= 4 + 16) {
            const qsizetype at = out.size();
            out.append(m_in.data() + row.rawBegin, row.rawLength);
            set16(out, at + 4, std::uint32_t(row.number - 1));
            if (!row.cells.empty()) {
                const std::uint32_t was1 = u16(out.constData() + at + 6), was2 = u16(out.constData() + at + 8);
                if (was1 == was2) { // it named no cells
                    set16(out, at + 6, std::uint32_t(firstColumn));
                    set16(out, at + 8, std::uint32_t(endColumn));
                } else {
                    set16(out, at + 6, std::min<std::uint32_t>(was1, std::uint32_t(firstColumn)));
                    set16(out, at + 8, std::max<std::uint32_t>(was2, std::uint32_t(endColumn)));
                }
            }
            return;
        }
        SmallRecord b(rRow);
        b.put16(std::uint32_t(row.number - 1));
        b.put16(std::uint32_t(firstColumn));
        b.put16(std::uint32_t(endColumn));
        for (std::uint32_t v : {0xFFu, 0u, 0u, 0x0100u, m_book.defaultCellXf})
            b.put16(v);
        putSmall(out, b);
    }

    static void putSmall(QByteArray& out, const SmallRecord& b)
    {
        put16(out, b.type);
        put16(out, std::uint32_t(b.size));
        out.append(b.body, b.size);
    }

    // A record of the stream copied with the row it names.
    void putMovedRecord(QByteArray& out, const RawRecord& r, int row)
    {
        const qsizetype at = out.size();
        appendRecord(out, r.type, r.body);
        if (r.body.size() >= 2)
            set16(out, at + 4, std::uint32_t(row - 1));
    }

    RawRecord recordAt(qsizetype offset) const
    {
        return {u16(m_in.data() + offset), offset, m_in.sliced(offset + 4, u16(m_in.data() + offset + 2))};
    }

    void putCells(QByteArray& out, const Row& row, std::size_t self, const RowMove* move,
                  const std::unordered_map<std::uint32_t, Anchored>& anchored, bool expandShared)
    {
        const std::vector<Cell>& cells = row.cells;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const Cell& c = cells[k];
            if (c.rawLength == 0) {
                putWrittenCell(out, row.number, c);
                continue;
            }
            const RawRecord r = recordAt(c.rawBegin);
            if (r.type == rMulRk || r.type == rMulBlank) {
                const qsizetype each = r.type == rMulRk ? 6 : 2;
                const std::size_t count = std::size_t((r.body.size() - 6) / each);
                std::size_t run = 0;
                while (k + run < cells.size() && cells[k + run].rawBegin == c.rawBegin
                       && cells[k + run].rawLength == run + 1)
                    ++run;
                if (run == count && c.rawLength == 1) {
                    putMovedRecord(out, r, row.number);
                    k += run - 1;
                    continue;
                }
                // Some of its cells were written: the others go on as cells of their own.
                const std::size_t part = c.rawLength - 1;
                SmallRecord b(r.type == rMulRk ? rRk : rBlank);
                b.put16(std::uint32_t(row.number - 1));
                b.put16(std::uint32_t(c.column - 1));
                b.put16(u16(r.body.data() + 4 + each * qsizetype(part)));
                if (r.type == rMulRk)
                    b.put32(u32(r.body.data() + 6 + 6 * qsizetype(part)));
                putSmall(out, b);
                continue;
            }
            if (r.type == rLabelSst)
                ++m_labelSstKept;
            if (r.type == rFormula)
                putFormula(out, r, row.number, self, move, anchored, expandShared);
            else
                putMovedRecord(out, r, row.number);
            // The records that belong to the cell go with it.
            qsizetype next = r.end();
            bool droppingShared = false;
            while (next + 4 <= qsizetype(m_in.size())) {
                const RawRecord t = recordAt(next);
                if (!followsCell(t.type))
                    break;
                if (t.type == rSharedFormula)
                    droppingShared = expandShared;
                else if (t.type != rContinue)
                    droppingShared = false;
                if (!droppingShared) {
                    const qsizetype at = out.size() + 4;
                    appendRecord(out, t.type, t.body);
                    if (t.type == rArray && t.body.size() >= 14)
                        followInPlace(out, at + 14, u16(t.body.data() + 12), at + t.body.size(), u16(t.body.data()),
                                      std::uint8_t(t.body[4]), move != nullptr, BiffFormulaPlace::Cell,
                                      cellFormula(self, u16(t.body.data()), std::uint8_t(t.body[4])));
                    else if (t.type == rSharedFormula && t.body.size() >= 10)
                        followInPlace(out, at + 10, u16(t.body.data() + 8), at + t.body.size(), u16(t.body.data()),
                                      std::uint8_t(t.body[4]), false, BiffFormulaPlace::Cell,
                                      cellFormula(self, u16(t.body.data()), std::uint8_t(t.body[4])), true);
                }
                next = t.end();
            }
        }
    }

    void putFormula(QByteArray& out, const RawRecord& r, int newRow, std::size_t self, const RowMove* move,
                    const std::unordered_map<std::uint32_t, Anchored>& anchored, bool expandShared)
    {
        if (r.body.size() < 22 || (!moving() && !expandShared)) {
            putMovedRecord(out, r, newRow);
            return;
        }
        const int row = u16(r.body.data()), column = u16(r.body.data() + 2);
        const QString what = cellFormula(self, row, column);
        const qsizetype count = std::min<qsizetype>(u16(r.body.data() + 20), r.body.size() - 22);
        QByteArrayView tokens = r.body.sliced(22, count), extra = r.body.sliced(22 + count);
        QByteArray expanded;
        bool shared = false;
        if (count == 5 && (tokens[0] == 0x01 || tokens[0] == 0x02)) { // a cell of a shared or array formula or table
            const auto a = anchored.find(std::uint32_t(u16(tokens.data() + 1)) << 16 | u16(tokens.data() + 3));
            if (a == anchored.end())
                fail(what + QStringLiteral(" shares a formula the worksheet does not hold"));
            if (a->second.type == rSharedFormula && expandShared) {
                BiffFormulaContext here = m_context;
                here.row = row;
                here.column = column;
                here.move = nullptr;
                if (!expandSharedFormula(a->second.tokens, here, expanded))
                    fail(what + QStringLiteral(" cannot be read"));
                tokens = expanded;
                extra = a->second.extra;
                shared = true;
            } else {
                putMovedRecord(out, r, newRow);
                return;
            }
        }
        QByteArray t = tokens.toByteArray(), e = extra.toByteArray();
        if (moving() && !follow(tokens, extra, row, column, move != nullptr, BiffFormulaPlace::Cell, t, e))
            formulaFails(what, tokens, extra, row, column);
        QByteArray body(r.body.data(), 22);
        set16(body, 0, std::uint32_t(newRow - 1));
        if (shared)
            set16(body, 14, u16(body.constData() + 14) & ~0x0008u);
        set16(body, 20, std::uint32_t(t.size()));
        body += t;
        body += e;
        if (body.size() > maxRecordData)
            fail(what + QStringLiteral(" is too long to be written out"));
        appendRecord(out, rFormula, body);
    }

    void putWrittenCell(QByteArray& out, int rowNumber, const Cell& c)
    {
        const std::uint32_t xf = c.xf ? c.xf : m_book.defaultCellXf;
        if (c.kind == CellKind::Text && !m_biff8) {
            QByteArray text = platform::toWindows1252(m_book.strings.text(c.value.index).left(255));
            QByteArray body;
            put16(body, std::uint32_t(rowNumber - 1));
            put16(body, std::uint32_t(c.column - 1));
            put16(body, xf);
            put16(body, std::uint32_t(text.size()));
            body += text;
            appendRecord(out, rLabel, body);
            return;
        }
        SmallRecord b(rBlank);
        b.put16(std::uint32_t(rowNumber - 1));
        b.put16(std::uint32_t(c.column - 1));
        b.put16(xf);
        switch (c.kind) {
        case CellKind::Blank:
            break;
        case CellKind::Number:
            b.type = rNumber;
            b.putDouble(c.value.number);
            break;
        case CellKind::Text:
            b.type = rLabelSst;
            b.put32(m_nextWrittenText < m_writtenTexts.size() ? m_writtenTexts[m_nextWrittenText++] : 0);
            ++m_labelSstKept;
            break;
        case CellKind::Bool:
            b.type = rBoolErr;
            b.put8(c.value.index ? 1 : 0);
            b.put8(0);
            break;
        case CellKind::Error:
            b.type = rBoolErr;
            b.put8(errorCode(m_book.strings.text(c.value.index)));
            b.put8(1);
            break;
        }
        putSmall(out, b);
    }

    // A range of the moved sheet (rows and columns from 0 as the file holds them) after the move.
    bool rangeFollows(QByteArray& out, qsizetype rowsAt, const RowMove* move, QString& name, int c1, int c2)
    {
        const int r1 = u16(out.constData() + rowsAt) + 1;
        const int r2 = u16(out.constData() + rowsAt + 2) + 1;
        name = rangeName(r1, c1 + 1, r2, c2 + 1);
        if (!move)
            return true;
        int n1 = r1, n2 = r2;
        if (!move->rangeAfter(n1, n2))
            return false;
        set16(out, rowsAt, std::uint32_t(n1 - 1));
        set16(out, rowsAt + 2, std::uint32_t(n2 - 1));
        return true;
    }

    // A list of Ref8U ranges (first row, last row, first column, last column) followed in place.
    void followRefs(QByteArray& out, qsizetype at, int count, qsizetype end, const RowMove* move, const QString& what)
    {
        for (int k = 0; k < count && at + 8 * (k + 1) <= end; ++k) {
            const qsizetype ref = at + 8 * k;
            QString name;
            if (!rangeFollows(out, ref, move, name, u16(out.constData() + ref + 4), u16(out.constData() + ref + 6)))
                fail(cutThrough(what.arg(name)));
        }
    }

    // A hyperlink to a place in this workbook ("'My List'!A6", written without a moniker) leads to
    // the record it led to; the hyperlink record, the last one in out, is written anew when the
    // place's text changes length.
    void followHyperlinkPlace(QByteArray& out, qsizetype bodyAt, const QString& sheetName, const RowMove& move)
    {
        constexpr std::uint32_t hasMoniker = 0x01, hasPlace = 0x08, hasDisplayName = 0x10, hasFrameName = 0x80;
        const QByteArray body = out.mid(bodyAt);
        if (body.size() < 32)
            return;
        const std::uint32_t flags = u32(body.constData() + 28);
        if (!(flags & hasPlace) || (flags & hasMoniker))
            return; // no place, or a place in another file
        qsizetype at = 32;
        // A string of the record: its length in characters with the closing NUL, then UTF-16.
        const auto stringLength = [&](qsizetype from) -> qint64 {
            if (from + 4 > body.size())
                return -1;
            const qint64 n = u32(body.constData() + from);
            return n <= (body.size() - from - 4) / 2 ? n : -1;
        };
        for (const std::uint32_t field : {hasDisplayName, hasFrameName}) {
            if (!(flags & field))
                continue;
            const qint64 n = stringLength(at);
            if (n < 0)
                return;
            at += 4 + 2 * n;
        }
        const qint64 n = stringLength(at);
        if (n < 1)
            return;
        QString place(qsizetype(n - 1), Qt::Uninitialized);
        for (qint64 i = 0; i < n - 1; ++i)
            place[qsizetype(i)] = QChar(char16_t(u16(body.constData() + at + 4 + 2 * i)));
        FollowContext context;
        context.ownSheet = context.movedSheet = sheetName;
        context.move = &move;
        const QByteArray text = place.toUtf8();
        QByteArray followed;
        if (!followFormula(text, context, followed))
            fail(cutThrough(QStringLiteral("the hyperlink of cell %1")
                                .arg(QString::fromLatin1(cellName(u16(body.constData()) + 1, u16(body.constData() + 4) + 1)))));
        if (followed == text)
            return;
        const QString now = QString::fromUtf8(followed);
        QByteArray rewritten = body.first(at);
        put32(rewritten, std::uint32_t(now.size() + 1));
        for (const QChar c : now)
            put16(rewritten, c.unicode());
        put16(rewritten, 0);
        rewritten += body.sliced(at + 4 + 2 * n);
        out.truncate(bodyAt - 4);
        appendRecord(out, rHyperlink, rewritten);
    }

    // A drawing's client anchor in the sheet being written.
    struct Anchor {
        qsizetype at; // of the anchor's top row in out
    };
    // What the records after the cells tell about the records that follow them.
    struct TailState {
        std::vector<Anchor> pending;                             // since the last OBJ record
        std::unordered_map<int, std::vector<Anchor>> noteAnchors; // by object id
        std::vector<std::pair<int, int>> noteMoves;              // object id, rows moved by
        int cfRow = 0, cfColumn = 0;                             // of the last conditional format
    };

    // The records after the cells: merges, hyperlinks, notes, conditional formats, validations
    // and drawings follow the rows.
    void putTail(QByteArray& out, const std::vector<RawRecord>& records, const Sheet& sheet, const RowMove* move)
    {
        TailState state;
        int nested = 0;
        for (const RawRecord& r : records) {
            const qsizetype bodyAt = out.size() + 4;
            appendRecord(out, r.type, r.body);
            if (r.type == rBof)
                ++nested;
            else if (r.type == rEof && nested > 0)
                --nested;
            if (r.type == rChartSource && move && r.body.size() >= 8)
                followInPlace(out, bodyAt + 8, u16(r.body.data() + 6), bodyAt + r.body.size(), 0, 0, true,
                              BiffFormulaPlace::Cell, chartWhat);
            if (nested > 0 || !move)
                continue;
            followTailRecord(out, r, bodyAt, sheet, *move, state);
        }
        moveNoteBoxes(out, state);
    }

    // Follows the moved rows in the record just put at bodyAt.
    void followTailRecord(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const Sheet& sheet,
                          const RowMove& move, TailState& state)
    {
        const qsizetype end = bodyAt + r.body.size();
        switch (r.type) {
        case rMergedCells: followMerges(out, r, bodyAt, move); break;
        case rHyperlink:
            followRefs(out, bodyAt, 1, end, &move, QStringLiteral("the hyperlink of cells %1"));
            followHyperlinkPlace(out, bodyAt, sheet.name, move);
            break;
        case rHyperlinkTip: followRefs(out, bodyAt + 2, 1, end, &move, QStringLiteral("the hyperlink of cells %1")); break;
        case rNote: followNote(out, r, bodyAt, move, state); break;
        case rCondFmt: followConditionalRanges(out, r, bodyAt, move, state); break;
        case rCf: followConditionalRule(out, r, bodyAt, state); break;
        case rDv:
            if (m_biff8)
                followValidation(out, bodyAt, r.body, &move, sheet);
            break;
        case rMsoDrawing:
            if (m_biff8)
                findAnchors(out, bodyAt, r.body.size(), state.pending);
            break;
        case rObj: takeObject(out, r, move, state); break;
        default: break;
        }
    }

    void followMerges(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const RowMove& move)
    {
        if (r.body.size() < 2)
            return;
        for (int k = 0; k < u16(r.body.data()) && 2 + 8 * (k + 1) <= r.body.size(); ++k) {
            const qsizetype ref = bodyAt + 2 + 8 * k;
            QString name;
            if (!rangeFollows(out, ref, &move, name, u16(out.constData() + ref + 4), u16(out.constData() + ref + 6)))
                fail(QStringLiteral("cells %1 are merged across rows being sorted").arg(name));
        }
    }

    // A note follows its cell's row; its box is moved with it once the boxes are known.
    void followNote(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const RowMove& move, TailState& state)
    {
        if (r.body.size() < 4 || u16(r.body.data()) == 0xFFFF)
            return;
        const int was = u16(r.body.data()) + 1, now = move.rowAfter(was);
        set16(out, bodyAt, std::uint32_t(now - 1));
        if (m_biff8 && r.body.size() >= 8 && now != was)
            state.noteMoves.push_back({u16(r.body.data() + 6), now - was});
    }

    // Conditional formats and validations came with Excel 97.
    void followConditionalRanges(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const RowMove& move,
                                 TailState& state)
    {
        if (!m_biff8 || r.body.size() < 14)
            return;
        const qsizetype end = bodyAt + r.body.size();
        state.cfRow = u16(r.body.data() + 4);
        state.cfColumn = u16(r.body.data() + 8);
        followRefs(out, bodyAt + 4, 1, end, &move, QStringLiteral("the conditional format of cells %1"));
        followRefs(out, bodyAt + 14, u16(r.body.data() + 12), end, &move, QStringLiteral("the conditional format of cells %1"));
    }

    // The two formulas of a conditional format's rule, at the end of its record.
    void followConditionalRule(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const TailState& state)
    {
        if (!m_biff8 || r.body.size() < 6)
            return;
        const qsizetype end = bodyAt + r.body.size();
        const int first = u16(r.body.data() + 2), second = u16(r.body.data() + 4);
        const QString what = QStringLiteral("the conditional format of cell %1")
                                 .arg(QString::fromLatin1(cellName(state.cfRow + 1, state.cfColumn + 1)));
        if (first + second + 6 > r.body.size())
            return;
        followInPlace(out, end - first - second, first, end - second, state.cfRow, state.cfColumn, true,
                      BiffFormulaPlace::RangeRule, what);
        followInPlace(out, end - second, second, end, state.cfRow, state.cfColumn, true, BiffFormulaPlace::RangeRule, what);
    }

    // An object takes the anchors of the drawing before it: a note's box is noted by its id, any
    // other object may not lie on the rows being sorted.
    void takeObject(const QByteArray& out, const RawRecord& r, const RowMove& move, TailState& state)
    {
        if (r.body.size() >= 8 && u16(r.body.data()) == 0x15) {
            const int kind = u16(r.body.data() + 4), id = u16(r.body.data() + 6);
            if (kind == 0x19) {
                state.noteAnchors[id] = state.pending;
            } else {
                for (const Anchor& a : state.pending) {
                    const int top = u16(out.constData() + a.at) + 1, bottom = u16(out.constData() + a.at + 8) + 1;
                    if (top <= move.last() && bottom >= move.first)
                        fail(QStringLiteral("a picture or chart lies on the rows being sorted"));
                }
            }
        }
        state.pending.clear();
    }

    // A note's box goes with its cell.
    static void moveNoteBoxes(QByteArray& out, const TailState& state)
    {
        for (const auto& [id, by] : state.noteMoves) {
            const auto found = state.noteAnchors.find(id);
            if (found == state.noteAnchors.end())
                continue;
            for (const Anchor& a : found->second)
                for (const qsizetype at : {a.at, a.at + 8})
                    set16(out, at, std::uint32_t(std::clamp<int>(u16(out.constData() + at) + by, 0, 0xFFFF)));
        }
    }

    // The client anchors (top row at offset 6 of their 18 bytes, bottom row at 14) of the drawing
    // records in out[at .. at + size).
    template <typename Anchors>
    static void findAnchors(const QByteArray& out, qsizetype at, qsizetype size, Anchors& found)
    {
        const qsizetype end = at + size;
        qsizetype p = at;
        while (p + 8 <= end) {
            const std::uint16_t version = u16(out.constData() + p) & 0x000F;
            const std::uint16_t type = u16(out.constData() + p + 2);
            const std::uint32_t length = u32(out.constData() + p + 4);
            if (version == 0x000F) { // a container: its records follow
                p += 8;
                continue;
            }
            if (type == 0xF010 && length >= 18 && p + 8 + 18 <= end)
                found.push_back({p + 8 + 6});
            if (length > std::uint32_t(end - p - 8))
                break;
            p += 8 + qsizetype(length);
        }
    }

    void followValidation(QByteArray& out, qsizetype bodyAt, QByteArrayView body, const RowMove* move, const Sheet& sheet)
    {
        const QString what = QStringLiteral("a validation of the worksheet \"%1\"").arg(sheet.name);
        qsizetype p = 4;
        for (int k = 0; k < 4; ++k) {
            if (p + 3 > body.size())
                fail(what + QStringLiteral(" cannot be read"));
            const qsizetype count = u16(body.data() + p);
            p += 3 + count * ((body[p + 2] & 1) ? 2 : 1);
        }
        qsizetype formulas[2][2];
        for (auto& f : formulas) {
            if (p + 4 > body.size())
                fail(what + QStringLiteral(" cannot be read"));
            f[1] = u16(body.data() + p);
            f[0] = p + 4;
            p += 4 + f[1];
        }
        if (p + 2 > body.size())
            fail(what + QStringLiteral(" cannot be read"));
        const int ranges = u16(body.data() + p);
        const int row = p + 10 <= body.size() ? u16(body.data() + p + 2) : 0;
        const int column = p + 10 <= body.size() ? u16(body.data() + p + 6) : 0;
        followRefs(out, bodyAt + p + 2, ranges, bodyAt + body.size(), move, QStringLiteral("the validation of cells %1"));
        for (const auto& f : formulas)
            followInPlace(out, bodyAt + f[0], f[1], bodyAt + f[0] + f[1], row, column, true, BiffFormulaPlace::RangeRule, what);
    }

    QByteArray build()
    {
        const std::vector<Sheet>& sheets = m_book.sheets;
        qsizetype globalsEnd = 0;
        std::vector<RawRecord> globals;
        RecordCursor cursor(m_in, 0, m_in.size());
        for (RawRecord r; cursor.next(r);) {
            globals.push_back(r);
            if (r.type == rEof) {
                globalsEnd = r.end();
                break;
            }
        }
        if (moving())
            readExternSheets(globals);
        // Sheets in the order they lie in the stream.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].biffBegin >= 0)
                order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return sheets[a].biffBegin < sheets[b].biffBegin; });
        // The texts the sheets made anew write, numbered in the order they are written, for the
        // shared string table that comes before them.
        if (m_biff8)
            for (const std::size_t i : order)
                if (sheets[i].changed || i == m_moved)
                    for (const Row& row : sheets[i].rows)
                        for (const Cell& c : row.cells)
                            if (c.rawLength == 0 && c.kind == CellKind::Text)
                                m_writtenTexts.push_back(std::uint32_t(m_book.sstStarts.size())
                                                         + m_newTexts.number(m_book.strings.utf8(c.value.index)));
        std::vector<qsizetype> entries;
        QByteArray out = globalsOut(globals, entries, 0);
        // Written at once into the stream: a list's cells are most of it.
        out.reserve(out.size() + m_in.size() - globalsEnd + 64 * 1024
                    + 24 * qsizetype(m_writtenTexts.size()));
        qsizetype readUpTo = globalsEnd;
        std::vector<qsizetype> starts(sheets.size(), 0);
        for (const std::size_t i : order) {
            const Sheet& sheet = sheets[i];
            if (sheet.biffBegin > readUpTo)
                out.append(m_in.data() + readUpTo, sheet.biffBegin - readUpTo);
            readUpTo = std::max(readUpTo, sheet.biffEnd);
            starts[i] = out.size();
            const std::vector<qsizetype> rebased = sheet.changed || i == m_moved ? madeSheet(sheet, out) : keptSheet(sheet, out);
            for (const qsizetype at : rebased)
                set32(out, at, std::uint32_t(u32(out.constData() + at) + starts[i]));
        }
        if (m_sstAt >= 0)
            set32(out, m_sstAt + 4, std::uint32_t(std::max<std::int64_t>(0, std::int64_t(m_book.sstTotal) + m_labelSstKept
                                                                                  - m_labelSstRead)));
        if (readUpTo < m_in.size())
            out.append(m_in.data() + readUpTo, m_in.size() - readUpTo);
        for (std::size_t i = 0; i < entries.size() && i < sheets.size(); ++i)
            if (sheets[i].biffBegin >= 0)
                set32(out, entries[i], std::uint32_t(starts[i]));
        return out;
    }

    struct ExternSheet {
        bool ownBook;
        int first, last;
    };

    const Workbook::Book& m_book;
    QByteArrayView m_in;
    bool m_biff8;
    std::size_t m_moved;
    const RowMove* m_move;
    BiffFormulaContext m_context;
    std::vector<ExternSheet> m_externSheets;
    TextNumbering m_newTexts;
    // Shared text cells of the sheets made anew, as read and as written (those of sheets copied
    // stay as they were).
    std::int64_t m_labelSstRead = 0, m_labelSstKept = 0;
    // The shared string table's numbers of the texts written, in the order they are written.
    std::vector<std::uint32_t> m_writtenTexts;
    std::size_t m_nextWrittenText = 0;
    qsizetype m_sstAt = -1; // where the shared string table's SST record lies in the new stream
};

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
        if (name && (g_ascii_strcasecmp(name, "Workbook") == 0 || g_ascii_strcasecmp(name, "Book") == 0)) {
            stream.reset(gsf_infile_child_by_index(ole.get(), i));
            book.xlsStreamName = QByteArray(name);
        }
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
        sheet.biffBegin = qsizetype(entries[i].first);
        readUpTo = reader.readSheet(sheet, entries[i].first);
        sheet.biffEnd = readUpTo;
        if (!entries[i].second.second)
            sheet.worksheet = false;
    }
    // A save writes the stream anew from these, changing only what it must.
    book.xlsFile = file;
    book.xlsStream = std::move(data);
}

namespace {

// The storages and streams of a compound file copied into another, the workbook stream given anew.
void copyStorage(GsfInfile* from, GsfOutfile* to, bool root, const QByteArray& streamName, const QByteArray& stream)
{
    for (int i = 0; i < gsf_infile_num_children(from); ++i) {
        const char* name = gsf_infile_name_by_index(from, i);
        GPtr<GsfInput> child(gsf_infile_child_by_index(from, i));
        if (!name || !child)
            throw Error(QStringLiteral("a part of the file cannot be read"));
        const bool storage = GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        GPtr<GsfOutput> out(gsf_outfile_new_child(to, name, storage));
        if (!out)
            throw Error(QStringLiteral("a part of the file cannot be written"));
        if (storage) {
            guint8 id[16];
            if (GSF_IS_INFILE_MSOLE(child.get()) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.get()), id))
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), id);
            copyStorage(GSF_INFILE(child.get()), GSF_OUTFILE(out.get()), false, streamName, stream);
        } else {
            bool written = true;
            if (root && streamName == name) {
                written = gsf_output_write(out.get(), size_t(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
            } else {
                const gsf_off_t size = gsf_input_size(child.get());
                QByteArray bytes(qsizetype(std::max<gsf_off_t>(size, 0)), Qt::Uninitialized);
                written = size <= 0 || (gsf_input_read(child.get(), size_t(size), reinterpret_cast<guint8*>(bytes.data()))
                                        && gsf_output_write(out.get(), size_t(size), reinterpret_cast<const guint8*>(bytes.constData())));
            }
            if (!written)
                throw Error(QStringLiteral("a part of the file cannot be written"));
        }
        gsf_output_close(out.get());
    }
}

// The compound file as read with its workbook stream replaced.
void writeCompoundFile(const Workbook::Book& book, const QByteArray& stream, GsfOutput* memory)
{
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(book.xlsFile.constData()),
                                              gsf_off_t(book.xlsFile.size()), FALSE));
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), nullptr));
    if (!ole)
        throw Error(QStringLiteral("it cannot be read again"));
    GPtr<GsfOutfile> out(gsf_outfile_msole_new(memory));
    guint8 id[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), id))
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), id);
    copyStorage(ole.get(), out.get(), true, book.xlsStreamName, stream);
    gsf_output_close(GSF_OUTPUT(out.get()));
}

} // namespace

QString xlsWhyRowsCannotMove(const Workbook::Book& book, std::size_t sheet, const RowMove& move)
{
    if (book.xlsStream.isEmpty() || !book.xlsRefersToRows || move.isEmpty() || sheet >= book.sheets.size())
        return {};
    XlsRewrite rewrite(book, sheet, &move);
    rewrite.run();
    return rewrite.why;
}

QByteArray rewrittenXlsStream(const Workbook::Book& book)
{
    std::size_t moved = book.sheets.size();
    for (std::size_t i = 0; i < book.sheets.size(); ++i)
        if (!book.sheets[i].move.isEmpty())
            moved = i;
    XlsRewrite rewrite(book, moved, moved < book.sheets.size() ? &book.sheets[moved].move : nullptr);
    QByteArray stream = rewrite.run();
    if (stream.isEmpty())
        throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(fileNameOf(book.path), rewrite.why));
    return stream;
}

void saveXls(Workbook::Book& book)
{
    const bool kept = !book.xlsStream.isEmpty();
    const bool old = book.format == FileFormat::Excel95 && kept;
    const int rowLimit = old ? 16384 : biff8Rows;
    for (const Sheet& sheet : book.sheets) {
        int columns = 0;
        for (const Row& row : sheet.rows)
            if (!row.cells.empty())
                columns = std::max<int>(columns, row.cells.back().column);
        if ((!sheet.rows.empty() && sheet.rows.back().number > rowLimit) || columns > biff8Columns)
            throw Error(QStringLiteral("The workbook %1 could not be saved: an %2 worksheet holds at most "
                                       "%3 rows and 256 columns, and the worksheet \"%4\" has more.")
                            .arg(fileNameOf(book.path), old ? QStringLiteral("Excel 5.0/95") : QStringLiteral("Excel 97"),
                                 old ? QStringLiteral("16,384") : QStringLiteral("65,536"), sheet.name));
    }
    initLibrary();
    GPtr<GsfOutput> memory(gsf_output_memory_new());
    if (kept) {
        // A workbook read from a file keeps every stream and record it need not change.
        const QByteArray stream = rewrittenXlsStream(book);
        try {
            writeCompoundFile(book, stream, memory.get());
        } catch (const Error& e) {
            throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(fileNameOf(book.path), QString::fromUtf8(e.what())));
        }
    } else {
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
    // A workbook read from a file goes on being saved from the stream as read, with every change
    // since; a new one was written whole.
    if (!kept) {
        book.format = FileFormat::Excel97;
        for (Sheet& sheet : book.sheets)
            sheet.changed = false;
    }
}

} // namespace workbook
