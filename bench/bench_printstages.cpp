// Where the time of printing a large mailing goes, document by document. The mailing is a list of
// 10,000 Marketing Mail parcels spread over the country, read, presorted and written back in this
// process as a command-line job does it (the label data file included). Each document is printed
// as the program prints it after the sort: the reports inside a print run in print-all mode (pages
// 1 to 999, no dialog of their own), the shipping labels (four to a legal sheet) through their
// print dialog, answered OK by the scripted prompts. Each run prints the document three times,
// and reports the CPU time of this process for each, in milliseconds:
// - layout_ms: on a canvas with the PDF destination's resolution and paper that measures texts
//   but draws and keeps nothing: the program's own work (the report's layout, its tables and
//   barcodes worked out, its texts measured, the print-run protocol).
// - shape_ms: on the same canvas with each distinct text of a font laid out and shaped into glyph
//   runs once per document, as the PDF destination does: the layout and Qt's text shaping.
// - pdf_ms: the whole document to the "Save as PDF" destination, the file written and renamed.
// From them: draw_write_ms = pdf - layout, the destination's share (shaping and the PDF writer);
// draw_ms = shape - layout, the shaping's share; write_ms = pdf - shape, the PDF writer's share
// (glyph runs encoded, content streams, font subsets, compression, the file). Beside them pages (as the canvas counted
// them; the PDF's page objects must agree) and pdf_mb. Fonts are loaded once by an unmeasured
// layout run before the first.
// The postal sorting lists are printed from their menu commands only and the zone report for Bound
// Printed Matter only, so neither is part of this mailing's printing.
#include "benchsupport.h"
#include "sortedmailing.h"
#include "stagecanvas.h"

#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "platform/prompts.h"
#include "presort/presort.h"
#include "printing/printing.h"
#include "reports/reports.h"
#include "shipping/labelprint.h"
#include "statements/facsimile.h"
#include "statements/statementprint.h"

#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

using bench::SortedMailing;
using bench::Document;
using namespace bench::documents;

// The pages of a PDF file as its page objects count them (the writer makes no compressed object streams).
int pdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    int pages = 0;
    for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1))
        pages += bytes.mid(at + 11, 1) != "s";
    return pages;
}

// The CPU time of printing the document on a stage canvas put in place of the destination's, and
// the pages it counted.
double onStageCanvas(SortedMailing& job, const Document& document, bench::StageCanvas::Work work, int& pages)
{
    auto owned = std::make_unique<bench::StageCanvas>(work);
    bench::StageCanvas* canvas = owned.get();
    printing::setActiveCanvas(std::move(owned));
    const double before = bench::ownCpuMs();
    document(job);
    const double spent = bench::ownCpuMs() - before;
    pages = canvas->pages();
    printing::setActiveCanvas(nullptr);
    return spent;
}

void BM_PrintStages(benchmark::State& state, const Document& document)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("another application object is in place");
        return;
    }
    bench::heapAsInTheProgram();
    SortedMailing job(int(state.range(0)));
    if (!job.ready) {
        state.SkipWithError("the mailing was not prepared");
        return;
    }
    using Work = bench::StageCanvas::Work;
    int pages = 0, shapedPages = 0;
    onStageCanvas(job, document, Work::Layout, pages);
    double layoutMs = 0, shapeMs = 0, pdfMs = 0, bytes = 0;
    for (auto _ : state) {
        layoutMs += onStageCanvas(job, document, Work::Layout, pages);
        shapeMs += onStageCanvas(job, document, Work::Shape, shapedPages);
        const double before = bench::ownCpuMs();
        document(job);
        pdfMs += bench::ownCpuMs() - before;
        const QStringList files = printing::takePrintedFiles();
        if (pages == 0 || shapedPages != pages || files.size() != 1 || pdfPages(files[0]) != pages) {
            state.SkipWithError("the document was not printed whole");
            return;
        }
        bytes = double(QFileInfo(files[0]).size());
        QFile::remove(files[0]);
    }
    for (const platform::PromptRecord& shown : job.prompts->records()) {
        if (shown.kind == platform::PromptKind::Warning) {
            state.SkipWithError(qPrintable(QStringLiteral("a warning was shown: ") + shown.text));
            return;
        }
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["layout_ms"] = layoutMs / runs;
    state.counters["shape_ms"] = shapeMs / runs;
    state.counters["pdf_ms"] = pdfMs / runs;
    state.counters["draw_write_ms"] = (pdfMs - layoutMs) / runs;
    state.counters["draw_ms"] = (shapeMs - layoutMs) / runs;
    state.counters["write_ms"] = (pdfMs - shapeMs) / runs;
    state.counters["pages"] = pages;
    state.counters["pdf_mb"] = bytes / 1e6;
}

// Each stage is timed by the process's CPU time; the benchmark's own time is all three stages.
#define PRINT_STAGES(name, document) \
    BENCHMARK_CAPTURE(BM_PrintStages, name, document)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)

PRINT_STAGES(labels, shippingLabels);
PRINT_STAGES(instructions, instructions);
PRINT_STAGES(error_report, errorReport);
PRINT_STAGES(qualification, qualification);
PRINT_STAGES(tags, tags);
PRINT_STAGES(statement, statement);

} // namespace
