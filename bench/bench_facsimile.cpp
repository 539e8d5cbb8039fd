// Drawing the statement form facsimiles: page 1 of PS Form 3602 on a 600-dpi printer canvas (the
// recording canvas measures the texts with the real fonts, as a printer does), as the statement
// print draws it under the values of every copy, and as the picture the statement dialog shows at
// two pixels per unit the first time it opens.
#include "benchsupport.h"
#include "printing/printing.h"
#include "statements/facsimile.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void BM_FacsimileOnPrinterCanvas(benchmark::State& state)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("no application object");
        return;
    }
    const double scale = 600 / 72.0;
    const int edge = int(std::lround(scale));
    const QRect target{QPoint{edge, edge}, QPoint{int(std::lround(577 * scale)), int(std::lround(751 * scale))}};
    for (auto _ : state) {
        printing::RecordingCanvas canvas({}, {600, 600});
        canvas.beginDocument(QStringLiteral("statement"));
        statements::drawFacsimile(canvas, statements::FacsimilePage::Marketing1Nonprofit, target);
        benchmark::DoNotOptimize(canvas.calls().size());
    }
}
BENCHMARK(BM_FacsimileOnPrinterCanvas)->Unit(benchmark::kMillisecond);

void BM_FacsimilePictureForTheDialog(benchmark::State& state)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("no application object");
        return;
    }
    for (auto _ : state) {
        const QImage image = statements::facsimileImage(statements::FacsimilePage::Marketing1Regular, 2);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FacsimilePictureForTheDialog)->Unit(benchmark::kMillisecond);

} // namespace
