// A whole job on the same list as CSV text, as an .xlsx workbook and as an .xls workbook, side by
// side: reading and checking the list, the presort with the built table set, and writing the sort
// back (the text list rewritten; the workbook's cells written, its rows moved into container order
// and the workbook saved). Arguments: the kind (0 CSV, 1 .xlsx, 2 .xls) and the record count. A
// workbook's heading row counts towards the 100,000 records of a mailing, so the .xlsx holds 99,999
// records under its heading (100,000 rows); an .xls worksheet holds at most 65,536 rows, so the .xls
// runs at 65,000 records. Each runs beside a CSV list of as many records. Reported: read_ms, sort_ms, write_ms and the peak memory max_rss_mb (run one case per
// process, --benchmark_filter, for the peak of that case alone).
#include "jobdata/context.h"
#include "benchsupport.h"
#include "jobhome.h"

#include "app/app.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "listio/listio.h"
#include "output/outfile.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "presort/presort.h"
#include "presort/sortdriver.h"
#include "workbook/workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

using bench::Place;

const QStringList heading = {"FIRST NAME", "LAST NAME", "COMPANY", "ADDRESS", "CITY", "STATE",
                             "ZIP",        "SACK",      "BUNDLE",  "SEQUENCE", "TRACKING"};

// The records: a tenth near the post office, the rest over the country; the sort columns empty.
std::vector<QStringList> makeRows(int records, const std::vector<Place>& at)
{
    static const char* const houston[] = {"77002", "77005", "77019", "77024", "77056", "77070", "77084"};
    std::vector<QStringList> rows;
    rows.reserve(std::size_t(records));
    for (int i = 0; i < records; ++i) {
        QByteArray name;
        bench::appendPersonName(name, i);
        const QList<QByteArray> parts = name.split(',');
        QStringList row{QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1)), QString(),
                        QString::number(100 + i % 9800) + QStringLiteral(" MAIN ST")};
        if (i % 10 == 0) {
            row << QStringLiteral("HOUSTON") << QStringLiteral("TX") << QString::fromLatin1(houston[(i / 10) % 7]);
        } else {
            const Place& p = at[size_t(i) * 7919 % at.size()];
            row << QString::fromLatin1(p.city.toUpper()) << QString::fromLatin1(p.state) << QString::fromLatin1(p.zip);
        }
        rows.push_back(row);
    }
    return rows;
}

QByteArray csvBytes(const std::vector<QStringList>& rows)
{
    QByteArray out = heading.join(u',').toLatin1() + '\n';
    for (const QStringList& row : rows)
        out += row.join(u',').toLatin1() + ",,,,\n";
    return out;
}

void writeXls(const QString& path, const std::vector<QStringList>& rows)
{
    workbook::Workbook book = workbook::Workbook::newExcel97(path, QStringLiteral("Mailing"));
    for (int c = 0; c < heading.size(); ++c)
        book.setText(1, c + 1, heading.at(c));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            book.setText(int(r) + 2, c + 1, rows[r].at(c));
    book.save();
}

void addPart(zip_t* archive, const char* name, const QByteArray& data)
{
    void* copy = std::malloc(std::size_t(data.size()));
    std::memcpy(copy, data.constData(), std::size_t(data.size()));
    zip_file_add(archive, name, zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1), ZIP_FL_OVERWRITE);
}

// An .xlsx package with the cells as inline strings.
void writeXlsx(const QString& path, const std::vector<QStringList>& rows)
{
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                       "spreadsheetml/2006/main\"><sheetData>";
    const auto addRow = [&sheet](int r, const QStringList& cells) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < cells.size(); ++c) {
            if (cells.at(c).isEmpty())
                continue;
            sheet += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>"
                     + cells.at(c).toHtmlEscaped().toUtf8() + "</t></is></c>";
        }
        sheet += "</row>";
    };
    addRow(1, heading);
    for (std::size_t r = 0; r < rows.size(); ++r)
        addRow(int(r) + 2, rows[r]);
    sheet += "</sheetData></worksheet>";
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &error);
    addPart(archive, "[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"http://schemas.openxmlformats.org/package/"
            "2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
            "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
            "PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
            "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    addPart(archive, "_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/"
            "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
            "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    addPart(archive, "xl/workbook.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook xmlns=\"http://schemas.openxmlformats.org/"
            "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships\"><sheets><sheet name=\"Mailing\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    addPart(archive, "xl/_rels/workbook.xml.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/"
            "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
            "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    addPart(archive, "xl/worksheets/sheet1.xml", sheet);
    // The fastest level: making the list is not what is measured.
    zip_set_file_compression(archive, zip_uint64_t(zip_name_locate(archive, "xl/worksheets/sheet1.xml", 0)),
                             ZIP_CM_DEFLATE, 1);
    zip_close(archive);
}

void BM_WholeJobByListKind(benchmark::State& state)
{
    static const char* const extensions[] = {"csv", "xlsx", "xls"};
    const int kind = int(state.range(0));
    bench::heapAsInTheProgram();
    const int records = int(state.range(1));
    bench::JobHome home;
    jobdata::Mailing& mailing = home.mailing;
    jobdata::Context& context = home.context;
    platform::ScriptedPrompts* prompts = home.prompts;
    const platform::Folders& f = home.folders;
    // Marketing Mail parcels of 8 ounces entered at the Houston SCF, written back in container
    // order into the list's own sort columns.

    const QString path = f.listFolder + QStringLiteral("mailing.") + QLatin1String(extensions[kind]);
    const QString made = f.listFolder + QStringLiteral("made.") + QLatin1String(extensions[kind]);
    // The list is made in a child process: its records are no part of the job, and in this one
    // they would stand in the job's peak memory (a heap arranged as the program's is kept, not
    // handed back).
    const pid_t child = fork();
    if (child == 0) {
        const std::vector<QStringList> rows = makeRows(records, bench::placesInUse());
        if (kind == 0) {
            QFile file(made);
            if (!file.open(QIODevice::WriteOnly) || file.write(csvBytes(rows)) < 0)
                _exit(1);
        } else if (kind == 1) {
            writeXlsx(made, rows);
        } else {
            writeXls(made, rows);
        }
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || !QFile::exists(made)) {
        state.SkipWithError("cannot make the list");
        return;
    }

    double readMs = 0, sortMs = 0, writeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(made, path);
        prompts->clear();
        prompts->queue(QStringLiteral("Yes"));   // a workbook asks the print question
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        mailing.pieces.pieceRecord = QStringList{QString()};
        mailing.pieces.readSetUp();
        if (listio::fileReader(mailing, context, {QStringLiteral("sort"), path, QStringLiteral("NOWARN")}) != path
            || mailing.pieces.pieceCount != records + (kind == 0 ? 0 : 1)) {
            const QString shown = prompts->texts().join(u' ');
            state.SkipWithError(("the list was not read: " + shown).toStdString().c_str());
            break;
        }
        readMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        presort::SortSequence(mailing, context, path);
        sortMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        if (!output::OutFile(mailing, context, {true, {}}).printNow) {
            state.SkipWithError("the list was not written");
            break;
        }
        output::emptyTables(mailing);
        writeMs += double(clock.nsecsElapsed()) / 1e6;
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["records"] = records;
    state.counters["read_ms"] = readMs / runs;
    state.counters["sort_ms"] = sortMs / runs;
    state.counters["write_ms"] = writeMs / runs;
    bench::countPeakMemory(state);
}
BENCHMARK(BM_WholeJobByListKind)
    ->Args({0, 99999})
    ->Args({1, 99999})
    ->Args({0, 65000})
    ->Args({2, 65000})
    ->Unit(benchmark::kMillisecond);

} // namespace
