// Reading an .xls workbook stream: the globals (code page, date system, number formats, cell
// formats, sheet entries, shared string table), then each worksheet's cells and rows.
#include "workbook/xlsrecords.h"
#include "workbook/numberformat.h"

#include <QHash>
#include <algorithm>

namespace workbook::biff {

namespace {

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
        bool hidden; // its option flags mark the row hidden (by a filter or by hand)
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
        constexpr std::uint16_t rowHidden = 0x0020;
        const bool hidden = r.body.size() >= 14 && (u16(r.body.data() + 12) & rowHidden) != 0;
        s.rowRecords.push_back({std::int32_t(u16(r.body.data())) + 1, r.offset, 4 + r.body.size(), hidden});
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
        row.hidden = record.hidden;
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

} // namespace

void readWorkbookStream(Workbook::Book& book, const QByteArray& data)
{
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
}

} // namespace workbook::biff
