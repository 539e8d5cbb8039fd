// Printing a long document to the "Save as PDF" destination, as a tag run or a sorting list of a
// large mailing does: every page gets the reports' page header, a few lines of text and a
// 24-digit container barcode, through the whole print-run protocol (page breaks, progress window,
// atomic PDF file). The PDF's size is reported as pdf_mb. The same document on the recording
// canvas shows what the protocol and the layout cost without the PDF writer. Most of the PDF time
// is the PDF writer's own compression of each page.
#include "benchsupport.h"
#include "printhome.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "printing/printing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Prints pages pages: the header, four lines and a barcode on each.
void printDocument(printing::Printout& out, int pages)
{
    using namespace printing;
    out.printCopies(QStringLiteral("Zelmoro Sack Tags"), false, [&] {
        Canvas& canvas = out.canvas();
        canvas.setFont(QStringLiteral("Roboto"), 13);
        int x = 0;
        int y = 0;
        const int block = out.dy(170);
        pageHeader(out, QStringLiteral("Postal Sorting List"), true, false, x, y);
        for (int i = 0; i < pages * 4; ++i) {
            if (out.pageBreak(y, block) == Printout::Break::NewPage)
                pageHeader(out, QStringLiteral("Postal Sorting List"), false, false, x, y);
            if (printCancelled)
                break;
            if (out.drawing()) {
                canvas.setFont(QStringLiteral("Arial"), 11);
                canvas.textOut(x, y, QStringLiteral("SCF SPRINGFIELD IL 627"));
                canvas.setFontSize(8);
                canvas.textOut(x, y + out.dy(14), QStringLiteral("Sack # %1:  12 pc,  #%2 - %3").arg(i + 1).arg(i * 12 + 1).arg(i * 12 + 12));
                const QString code = QStringLiteral("62700601712345600%1").arg(i % 1000000, 6, 10, QChar(u'0')).left(23) + u'1';
                canvas.textOut(x + out.dx(300), y, code);
                code128(canvas, out.scale, code, x, y + out.dy(30));
                canvas.setFont(QStringLiteral("Roboto"), 13);
            }
            y += block;
        }
    });
}

using Home = bench::PrintHome;

void BM_PrintPagesToPdf(benchmark::State& state)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("another application object is in place");
        return;
    }
    Home home;
    const int pages = int(state.range(0));
    double bytes = 0;
    for (auto _ : state) {
        printing::Printout out(printing::ScaleModule::Reports);
        out.canvas().setPageSetup(printing::PageSetup());
        if (!out.GetPrinterDPI()) {
            state.SkipWithError("no usable destination");
            return;
        }
        printDocument(out, pages);
        const QStringList files = printing::takePrintedFiles();
        if (files.size() != 1 || out.printPageCount() != pages) {
            state.SkipWithError("the document was not printed whole");
            return;
        }
        bytes = double(QFileInfo(files[0]).size());
        QFile::remove(files[0]);
    }
    state.counters["pdf_mb"] = bytes / 1e6;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintPagesToPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PrintPagesRecorded(benchmark::State& state)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("another application object is in place");
        return;
    }
    const int pages = int(state.range(0));
    for (auto _ : state) {
        printing::RecordingCanvas canvas({{600, 600}});
        printing::Printout out(printing::ScaleModule::Reports, &canvas);
        out.GetPrinterDPI();
        printDocument(out, pages);
        if (out.printPageCount() != pages) {
            state.SkipWithError("the document was not printed whole");
            return;
        }
        benchmark::DoNotOptimize(canvas.calls().size());
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintPagesRecorded)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
