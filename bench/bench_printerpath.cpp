// Printing a large mailing on a printer beside saving it as PDF. The mailing is the sorted
// 10,000-piece mailing of the print stages benchmark; each of its documents is printed as the
// program prints it, once to "Save as PDF" and once to a printer: the default queue of a print
// server of the benchmark's own (tests/printing/cupsserver.h), which takes each document as the
// PDF the program's writer makes and writes it to a file. Reported, in milliseconds of CPU time:
// - pdf_ms: this process, the document saved as a PDF file;
// - printer_ms: this process, the document printed: the same PDF written to a temporary file and
//   handed to the print server;
// - server_ms: the print server, taking the printer's document into its spool and its queue's file;
// - ratio: printer_ms / pdf_ms, what printing costs the program beside saving; ratio_with_server:
//   (printer_ms + server_ms) / pdf_ms.
// "mailing" prints every document one after another, as the job prints a mailing.
#include "benchsupport.h"
#include "cupsserver.h"
#include "sortedmailing.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::Document;
using bench::SortedMailing;
using namespace bench::documents;

// The CPU time (user and system) a process has spent, in milliseconds, from /proc.
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void BM_PrinterPath(benchmark::State& state, const std::vector<const Document*>& documents)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("another application object is in place");
        return;
    }
    bench::heapAsInTheProgram();
    printingtest::CupsServer server;
    if (!server.error().isEmpty()) {
        state.SkipWithError(qPrintable(server.error()));
        return;
    }
    printingtest::UseCupsServer useServer(server);
    SortedMailing job(int(state.range(0)));
    if (!job.ready) {
        state.SkipWithError("the mailing was not prepared");
        return;
    }
    const QString printer = QStringLiteral("Office");
    printing::setInstalledPrinters(printing::InstalledPrinters{{printer}, printer});
    const auto printAll = [&] {
        for (const Document* document : documents)
            (*document)(job);
    };
    // Fonts are loaded and the printer's description read once before the first measured run.
    printing::setActiveDestination(printer);
    printAll();
    size_t jobs = documents.size();
    if (!server.waitForCompletedJobs(int(jobs))) {
        state.SkipWithError("the print server did not finish the jobs");
        return;
    }

    double pdfMs = 0, printerMs = 0, serverMs = 0;
    for (auto _ : state) {
        printing::setActiveDestination(printing::saveAsPdfName());
        double before = bench::ownCpuMs();
        printAll();
        pdfMs += bench::ownCpuMs() - before;
        const QStringList files = printing::takePrintedFiles();
        for (const QString& file : files)
            QFile::remove(file);
        if (size_t(files.size()) != documents.size()) {
            state.SkipWithError("not every document was saved");
            return;
        }

        printing::setActiveDestination(printer);
        const double serverBefore = processCpuMs(server.processId());
        before = bench::ownCpuMs();
        printAll();
        printerMs += bench::ownCpuMs() - before;
        jobs += documents.size();
        if (!server.waitForCompletedJobs(int(jobs))) {
            state.SkipWithError("the print server did not finish the jobs");
            return;
        }
        serverMs += processCpuMs(server.processId()) - serverBefore;
    }
    for (const platform::PromptRecord& shown : job.prompts->records()) {
        if (shown.kind == platform::PromptKind::Warning) {
            state.SkipWithError(qPrintable(QStringLiteral("a warning was shown: ") + shown.text));
            return;
        }
    }
    if (server.jobs().size() != jobs) {
        state.SkipWithError("a document did not reach the printer");
        return;
    }
    printing::setActiveDestination(QString());
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["pdf_ms"] = pdfMs / runs;
    state.counters["printer_ms"] = printerMs / runs;
    state.counters["server_ms"] = serverMs / runs;
    state.counters["ratio"] = pdfMs > 0 ? printerMs / pdfMs : 0;
    state.counters["ratio_with_server"] = pdfMs > 0 ? (printerMs + serverMs) / pdfMs : 0;
}

#define PRINTER_PATH(name, ...) \
    BENCHMARK_CAPTURE(BM_PrinterPath, name, std::vector<const Document*>{__VA_ARGS__}) \
        ->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)

PRINTER_PATH(mailing, &statement, &instructions, &qualification, &tags, &shippingLabels);
PRINTER_PATH(labels, &shippingLabels);
PRINTER_PATH(statement, &statement);
PRINTER_PATH(tags, &tags);
PRINTER_PATH(instructions, &instructions);

} // namespace
