// Writing .xls records: strings, the shared string table, and the whole BIFF8 stream of a new
// workbook from its cells.
#include "workbook/xlsrecords.h"
#include "workbook/numberformat.h"
#include "workbook/textnumbering.h"

#include <algorithm>

namespace workbook::biff {

namespace {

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

} // namespace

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

namespace {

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

} // namespace

namespace {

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
void stageCellRecord(RecordStaging& staging, const Row& row, const Cell& cell,
                     std::size_t xfCount, const std::vector<std::uint32_t>& sharedOfEntry)
{
    std::uint32_t xf = cell.xf;
    if (xf < firstCellXf || xf >= xfCount)
        xf = firstCellXf;
    const std::uint32_t sharedIndex = cell.kind == CellKind::Text ? sharedOfEntry[cell.value.index] : 0;
    staging.add(cellRecord(row.number, cell, xf, sharedIndex));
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
                stageCellRecord(staging, sheet.rows[i], cell, xfCount, sharedOfEntry);
    }
    staging.flush();
    record(out, rEof, {});
}

} // namespace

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

SmallRecord cellRecord(int rowNumber, const Cell& cell, std::uint32_t xf, std::uint32_t sharedIndex)
{
    SmallRecord b(rBlank);
    b.put16(std::uint32_t(rowNumber - 1));
    b.put16(std::uint32_t(cell.column - 1));
    b.put16(xf);
    // The program writes blanks, numbers and texts; a cell of any other kind is one read from the
    // file, which keeps its own record.
    if (cell.kind == CellKind::Number) {
        b.type = rNumber;
        b.putDouble(cell.value.number);
    } else if (cell.kind == CellKind::Text) {
        b.type = rLabelSst;
        b.put32(sharedIndex);
    }
    return b;
}

} // namespace workbook::biff
