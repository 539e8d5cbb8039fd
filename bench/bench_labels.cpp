// The shipping labels of a large mailing: the whole label run over a label data file of n pieces
// to the "Save as PDF" destination (four labels to a legal sheet, each with its GS1-128 barcode),
// and the same labels as ZPL for a label printer, written to the label printer file. The ZPL run
// stops short of handing the file to the print queue, which is the printer's time, not ours.
#include "jobdata/context.h"
#include "benchsupport.h"
#include "printhome.h"
#include "jobdata/jobdata.h"
#include "jobdata/settings.h"
#include "labels/labels.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "printing/printing.h"
#include "shipping/labelprint.h"
#include "shipping/zpl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A fresh home of the printing benchmarks with a support folder, the legal paper question asked.
struct LabelHome : bench::PrintHome {
    LabelHome()
    {
        platform::folders().supportFolder = dir.path() + QStringLiteral("/support/");
        QDir().mkpath(platform::folders().supportFolder);
        jobdata::legalSizeAsked = true;   // the legal paper question belongs to the first run only
    }
};

QStringList labelHeader()
{
    return {QStringLiteral("0"), QStringLiteral("USPS TRACKING # EP"), QString(), QStringLiteral("ACME PARTS"),
            QString(), QStringLiteral("1 DOCK ROAD"), QStringLiteral("HOUSTON TX 77001"), QStringLiteral("imprint"),
            QStringLiteral("HOUSTON"), QStringLiteral("TX"), QStringLiteral("1234"), QStringLiteral("1")};
}

// The piece lines of n labels for Houston addresses, each with a tracking string of its own.
QStringList pieceLines(int n)
{
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        QStringList f(labels::labelFieldCount);
        f[labels::FieldFullName] = QStringLiteral("CUSTOMER %1").arg(i + 1);
        f[labels::FieldCompany] = QStringLiteral("BEST MANUFACTURING INC");
        f[labels::FieldAddress] = QStringLiteral("%1 MAIN STREET").arg(100 + i % 900);
        f[labels::FieldCity] = QStringLiteral("HOUSTON");
        f[labels::FieldState] = QStringLiteral("TX");
        f[labels::FieldZip] = QStringLiteral("77002-9702");
        f[labels::FieldOrderInfo] = QStringLiteral("ORDER %1").arg(i + 1);
        f[labels::FieldContainer] = QString::number(1 + i / 200);
        f[labels::FieldContainerCode] = QStringLiteral("770015001123456000%1").arg(1 + i / 200, 6, 10, QChar(u'0'));
        const QString text = QStringLiteral("42077002970292001123456") + QStringLiteral("%1").arg(i + 1, 10, 10, QChar(u'0'));
        f[labels::FieldTracking] = text + labels::mod10checksum(text);
        lines.append(f.join(u'\t'));
    }
    return lines;
}

void BM_LabelsToPdf(benchmark::State& state)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("another application object is in place");
        return;
    }
    LabelHome home;
    const int n = int(state.range(0));
    QStringList file{labelHeader().join(u'\t')};
    file += pieceLines(n);
    labels::saveLabelFile(home.mailing, file);
    double bytes = 0;
    for (auto _ : state) {
        home.prompts->queue(QStringLiteral("OK"));   // the print dialog
        shipping::PrintLabels(home.mailing, home.context.settings, false, true);
        const QStringList files = printing::takePrintedFiles();
        if (files.size() != 1) {
            state.SkipWithError("the labels were not printed whole");
            return;
        }
        bytes = double(QFileInfo(files[0]).size());
        QFile::remove(files[0]);
    }
    state.counters["pdf_mb"] = bytes / 1e6;
    state.counters["labels_per_s"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelsToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LabelsToPdf)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1000 labels of which the first carries a first name and an address line of n characters each
// (0: the ordinary labels alone): a field far longer than a label line must cost what an ordinary
// one does, however long it is.
void BM_LabelsWithALongFieldToPdf(benchmark::State& state)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("another application object is in place");
        return;
    }
    LabelHome home;
    const qsizetype n = qsizetype(state.range(0));
    QStringList pieces = pieceLines(1000);
    if (n > 0) {
        QStringList f = pieces.first().split(u'\t');
        f[labels::FieldFullName].clear();
        f[labels::FieldFirstName] = QStringLiteral("ALEXANDRA ").repeated(n / 10 + 1).left(n);
        f[labels::FieldLastName] = QStringLiteral("SMITH");
        f[labels::FieldAddress] = QStringLiteral("1234 MAIN STREET ").repeated(n / 17 + 1).left(n);
        pieces.first() = f.join(u'\t');
    }
    QStringList file{labelHeader().join(u'\t')};
    file += pieces;
    labels::saveLabelFile(home.mailing, file);
    for (auto _ : state) {
        home.prompts->queue(QStringLiteral("OK"));   // the print dialog
        shipping::PrintLabels(home.mailing, home.context.settings, false, true);
        const QStringList files = printing::takePrintedFiles();
        if (files.size() != 1) {
            state.SkipWithError("the labels were not printed whole");
            return;
        }
        QFile::remove(files[0]);
    }
    state.counters["field_chars"] = double(n);
}
BENCHMARK(BM_LabelsWithALongFieldToPdf)->Arg(0)->Arg(50000)->Arg(2 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LabelsToZpl(benchmark::State& state)
{
    LabelHome home;
    const int n = int(state.range(0));
    const QStringList header = labelHeader();
    const QStringList pieces = pieceLines(n);
    for (auto _ : state) {
        QStringList zpl;
        for (int i = 0; i < n; ++i)
            shipping::labelDetailsZebra(home.context.settings, zpl, pieces.at(i), header, i + 1, false);
        shipping::saveZebraFile(zpl);
    }
    state.counters["zpl_mb"] = double(QFileInfo(shipping::zebraLabelFilePath()).size()) / 1e6;
    state.counters["labels_per_s"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelsToZpl)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
