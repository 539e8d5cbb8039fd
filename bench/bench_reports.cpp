// Tray and sack tags of a large mailing printed to the "Save as PDF" destination: 1,000
// containers, ten tags to a sheet, each with its texts and its 24-digit container barcode,
// through the whole tag printout (settings checks, page breaks, progress window, atomic PDF).
#include "printing/printrun.h"
#include "benchsupport.h"
#include "printhome.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "printing/printing.h"
#include "reports/reports.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A home without printers, settings at their defaults with a company and a Mailer ID, and a job
// table of `containers` 5-digit sacks, inside the post-sort print run of a NOWARN job.
struct TagJob : bench::PrintHome {
    explicit TagJob(int containers)
    {
        jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456"));
        jobdata::statement::holderName.set(context.settings, QStringLiteral("Acme Parcels"));
        jobdata::prefs::printTags.set(context.settings, QStringLiteral("t"));
        mailing.category.mailCategory = jobdata::Category::MarketingMachinable;
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::JobTables& tables = mailing.tables;
        tables.firstBagSerial = 1;
        for (int i = 0; i < containers; ++i) {
            jobdata::Package p;
            p.pkgLevel = jobdata::Level::FiveDigit;
            p.pkgPrice = jobdata::PriceLevel::FiveDigit;
            const int package = tables.appendPackage(p);
            jobdata::Bag b;
            b.bagLevel = jobdata::Level::FiveDigit;
            b.bagLabel = QStringLiteral("SPRINGFIELD IL %1").arg(10000 + i * 7);
            b.bagType = jobdata::ContainerKind::Sack;
            b.bagEntry = jobdata::DestinationEntry::None;
            b.bagCount = 12;
            tables.appendBag(b, {package});
        }
        reports::setCommandLineWord([] { return QStringLiteral("NOWARN"); });
    }
    ~TagJob()
    {
        reports::setCommandLineWord({});
    }
};

void BM_TagsToPdf(benchmark::State& state)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("another application object is in place");
        return;
    }
    const int containers = int(state.range(0));
    TagJob job(containers);
    double bytes = 0;
    for (auto _ : state) {
        printing::PrintRun run;
        run.printAllMode = true;
        reports::traySackTags(job.mailing, job.context, run);
        const QStringList files = printing::takePrintedFiles();
        if (files.size() != 1 || run.printPageCount != (containers + 9) / 10) {
            state.SkipWithError("the tags were not printed whole");
            return;
        }
        bytes = double(QFileInfo(files[0]).size());
        QFile::remove(files[0]);
    }
    state.counters["pdf_mb"] = bytes / 1e6;
    state.counters["tags_per_s"] = benchmark::Counter(double(containers) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TagsToPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
