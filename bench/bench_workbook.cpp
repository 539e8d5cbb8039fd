// Reading and writing workbooks of 100,000 rows and 12 columns, as the list reader and the Excel
// writer do: open the file and read every cell as displayed; write a column, move every row into a
// new order and save. The .xlsx is laid out as spreadsheet programs write it (shared strings, ZIP
// codes as numbers formatted 00000); the .xls holds the same in BIFF8 records. Both are generated
// at run time from the ZIP code file of benchsupport.h (made-up places without it).
#include "benchsupport.h"

#include "workbook/workbook.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

namespace {

constexpr int rows = 100000;
constexpr int columns = 12;

// The texts of one row: name, company, address, address 2, city, state, note (7 texts), then the
// numbers ZIP, ZIP+4, amount, weight and a serial (5 numbers).
struct Listing {
    std::vector<QByteArray> texts;      // distinct texts
    std::vector<std::uint32_t> cells;   // per row, 7 indexes into texts
    std::vector<double> numbers;        // per row, 5 numbers
};

const Listing& listing()
{
    static const Listing made = [] {
        std::vector<bench::Place> places = bench::readPlaces();
        if (places.empty())
            for (int i = 0; i < 900; ++i)
                places.push_back({QByteArray::number(10000 + i * 97), "SPRINGFIELD", "IL"});
        Listing l;
        QHash<QByteArray, std::uint32_t> index;
        auto text = [&](const QByteArray& t) {
            auto found = index.find(t);
            if (found == index.end()) {
                found = index.insert(t, std::uint32_t(l.texts.size()));
                l.texts.push_back(t);
            }
            return *found;
        };
        for (int r = 0; r < rows; ++r) {
            const bench::Place& place = places[std::size_t(r * 7919) % places.size()];
            QByteArray name;
            bench::appendPersonName(name, r);
            l.cells.push_back(text(name + ' ' + QByteArray::number(r)));
            l.cells.push_back(text(r % 5 ? QByteArray() : "ACME SUPPLY CO"));
            l.cells.push_back(text(QByteArray::number(100 + r % 9800) + " MAIN ST"));
            l.cells.push_back(text(r % 3 ? QByteArray() : "APT " + QByteArray::number(r % 40)));
            l.cells.push_back(text(place.city));
            l.cells.push_back(text(place.state));
            l.cells.push_back(text("NOTE " + QByteArray::number(r % 100)));
            const double zip = place.zip.toDouble();
            l.numbers.insert(l.numbers.end(), {zip, zip * 10000 + r % 10000, 12.5 + r % 100, 8, double(r + 1)});
        }
        return l;
    }();
    return made;
}

void add(zip_t* archive, const char* name, const QByteArray& data)
{
    char* copy = static_cast<char*>(std::malloc(std::size_t(data.size())));
    std::memcpy(copy, data.constData(), std::size_t(data.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
    zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
}

QByteArray escaped(const QByteArray& text)
{
    return text.toStdString().find_first_of("&<>") == std::string::npos
               ? text
               : QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

void makeXlsx(const QString& path)
{
    const Listing& l = listing();
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    add(archive, "[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/></Types>");
    add(archive, "xl/workbook.xml",
        "<workbook " + ns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"List\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    add(archive, "xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "</Relationships>");
    add(archive, "xl/styles.xml",
        "<styleSheet " + ns + "><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"00000\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[&lt;=99999]00000;00000-0000\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>");
    QByteArray strings = "<sst " + ns + " count=\"" + QByteArray::number(rows * 7) + "\" uniqueCount=\""
                         + QByteArray::number(qsizetype(l.texts.size())) + "\">";
    for (const QByteArray& t : l.texts)
        strings += "<si><t>" + escaped(t) + "</t></si>";
    add(archive, "xl/sharedStrings.xml", strings + "</sst>");
    QByteArray sheet = "<worksheet " + ns + "><dimension ref=\"A1:L" + QByteArray::number(rows)
                       + "\"/><sheetData>";
    sheet.reserve(rows * 400);
    static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
    static const char* const numberStyles[] = {" s=\"1\"", " s=\"2\"", " s=\"3\"", "", ""};
    for (int r = 0; r < rows; ++r) {
        const QByteArray n = QByteArray::number(r + 1);
        sheet += "<row r=\"" + n + "\" spans=\"1:12\">";
        for (int c = 0; c < columns; ++c) {
            sheet += QByteArray("<c r=\"") + letters[c] + n + '"';
            if (c < 7)
                sheet += " t=\"s\"><v>" + QByteArray::number(l.cells[std::size_t(r * 7 + c)]) + "</v></c>";
            else
                sheet += QByteArray(numberStyles[c - 7]) + "><v>"
                         + QByteArray::number(l.numbers[std::size_t(r * 5 + c - 7)], 'g', 15) + "</v></c>";
        }
        sheet += "</row>";
    }
    add(archive, "xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>");
    zip_close(archive);
}

void put16(QByteArray& b, std::uint32_t v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

void put32(QByteArray& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void record(QByteArray& out, std::uint16_t type, const QByteArray& body)
{
    put16(out, type);
    put16(out, std::uint32_t(body.size()));
    out += body;
}

void makeXls(const QString& path)
{
    const Listing& l = listing();
    QByteArray out;
    auto bof = [&](std::uint16_t kind) {
        QByteArray b;
        for (std::uint32_t v : {0x0600u, std::uint32_t(kind), 0u, 0u})
            put16(b, v);
        put32(b, 0);
        put32(b, 0);
        record(out, 0x0809, b);
    };
    bof(5);
    {
        QByteArray b;
        put16(b, 164);
        put16(b, 5);
        b += char(0);
        b += "00000";
        record(out, 0x041E, b);
    }
    for (int i = 0; i < 17; ++i) {
        QByteArray b;
        put16(b, 0);
        put16(b, i == 16 ? 164 : 0);
        put16(b, i < 15 ? 0xFFF5 : 0x0001);
        b += QByteArray(14, '\0');
        record(out, 0x00E0, b);
    }
    const qsizetype entry = out.size() + 4;
    {
        QByteArray b;
        put32(b, 0);
        put16(b, 0);
        b += char(4);
        b += char(0);
        b += "List";
        record(out, 0x0085, b);
    }
    // The shared strings, a new CONTINUE record whenever one is full (no text is split).
    QByteArray body;
    put32(body, rows * 7);
    put32(body, std::uint32_t(l.texts.size()));
    std::uint16_t type = 0x00FC;
    for (const QByteArray& t : l.texts) {
        if (body.size() + 3 + t.size() > 8224) {
            record(out, type, body);
            body.clear();
            type = 0x003C;
        }
        put16(body, std::uint32_t(t.size()));
        body += char(0);
        body += t;
    }
    record(out, type, body);
    record(out, 0x000A, {});
    const std::uint32_t sheetAt = std::uint32_t(out.size());
    for (int k = 0; k < 4; ++k)
        out[entry + k] = char((sheetAt >> (8 * k)) & 0xFF);
    bof(0x10);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            QByteArray b;
            put16(b, std::uint32_t(r));
            put16(b, std::uint32_t(c));
            put16(b, c == 7 ? 16 : 15);
            if (c < 7) {
                put32(b, l.cells[std::size_t(r * 7 + c)]);
                record(out, 0x00FD, b);
            } else {
                const double v = l.numbers[std::size_t(r * 5 + c - 7)];
                b.append(reinterpret_cast<const char*>(&v), 8);
                record(out, 0x0203, b);
            }
        }
    record(out, 0x000A, {});

    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    gsf_output_write(child, size_t(out.size()), reinterpret_cast<const guint8*>(out.constData()));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                   qint64(gsf_output_size(memory)));
    g_object_unref(memory);
}

QString workbookFile(bool xlsx)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(xlsx ? QStringLiteral("list.xlsx") : QStringLiteral("list.xls"));
    if (!QFile::exists(path)) {
        if (xlsx)
            makeXlsx(path);
        else
            makeXls(path);
    }
    return path;
}

// Opens the workbook and reads every cell as displayed, as the list reader does.
void BM_ReadWorkbook(benchmark::State& state)
{
    const QString path = workbookFile(state.range(0) == 1);
    qint64 characters = 0;
    for (auto _ : state) {
        workbook::Workbook book(path);
        const int rowCount = book.rowCount(), columnCount = book.columnCount();
        for (int r = 1; r <= rowCount; ++r)
            for (int c = 1; c <= columnCount; ++c)
                characters += book.text(r, c).size();
    }
    if (characters == 0)
        state.SkipWithError("nothing read");
    state.counters["file_mb"] = double(QFile(path).size()) / (1024 * 1024);
    state.counters["rows"] = rows;
    bench::countPeakMemory(state);
}
BENCHMARK(BM_ReadWorkbook)->Arg(1)->Arg(0)->ArgName("xlsx")->Unit(benchmark::kMillisecond);

// Opens only: the file read and the cells held, nothing displayed.
void BM_OpenWorkbook(benchmark::State& state)
{
    const QString path = workbookFile(state.range(0) == 1);
    for (auto _ : state) {
        workbook::Workbook book(path);
        benchmark::DoNotOptimize(book.rowCount());
    }
}
BENCHMARK(BM_OpenWorkbook)->Arg(1)->Arg(0)->ArgName("xlsx")->Unit(benchmark::kMillisecond);

// A fresh copy of the benchmark workbook at path, cut to 30,000 rows (within the .xls limit).
workbook::Workbook listOf30000Rows(const QString& path, bool xlsx)
{
    QFile::remove(path);
    QFile::copy(workbookFile(xlsx), path);
    workbook::Workbook book(path);
    book.deleteRows(30001, book.rowCount() - 30000);
    return book;
}

// The sequence column the Excel writer writes into every row.
void writeSequenceColumn(workbook::Workbook& book)
{
    const int count = book.rowCount();
    for (int r = 1; r <= count; ++r)
        book.setText(r, 13, QStringLiteral("%1").arg(r, 6, 10, QLatin1Char('0')));
}

// What the Excel writer does to a list of 30,000 rows (within the .xls limit): a sequence column
// written, every row copied below the data in a new order, the originals deleted, the file saved.
void BM_WriteAndReorder(benchmark::State& state)
{
    const bool xlsx = state.range(0) == 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(xlsx ? QStringLiteral("w.xlsx") : QStringLiteral("w.xls"));
    for (auto _ : state) {
        state.PauseTiming();
        workbook::Workbook book = listOf30000Rows(path, xlsx);
        state.ResumeTiming();
        const int count = book.rowCount();
        writeSequenceColumn(book);
        for (int k = 0; k < count; ++k) {
            const int source = 1 + (k * 7919) % count;
            book.insertCopiedRows(source, 1, count + k + 1);
        }
        book.deleteRows(1, count);
        book.save();
    }
    bench::countPeakMemory(state);
}
BENCHMARK(BM_WriteAndReorder)->Arg(1)->Arg(0)->ArgName("xlsx")->Unit(benchmark::kMillisecond);

// What the Excel writer does to the same list: a sequence column written, the records below the
// heading put in a new order (after asking whether anything that refers to them stops them), the
// file saved in place, every record it need not change kept.
void BM_ArrangeAndSave(benchmark::State& state)
{
    const bool xlsx = state.range(0) == 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(xlsx ? QStringLiteral("a.xlsx") : QStringLiteral("a.xls"));
    for (auto _ : state) {
        state.PauseTiming();
        workbook::Workbook book = listOf30000Rows(path, xlsx);
        state.ResumeTiming();
        const int count = book.rowCount();
        writeSequenceColumn(book);
        std::vector<int> order(std::size_t(count - 1));
        for (int k = 0; k < count - 1; ++k)
            order[std::size_t(k)] = 2 + int(std::int64_t(k) * 7919 % (count - 1));
        if (book.whyRowsCannotMove(2, count - 1, order).isEmpty())
            book.arrangeRows(2, count - 1, order);
        else
            state.SkipWithError("the rows cannot move");
        book.save();
    }
    bench::countPeakMemory(state);
}
BENCHMARK(BM_ArrangeAndSave)->Arg(1)->Arg(0)->ArgName("xlsx")->Unit(benchmark::kMillisecond);

} // namespace
