// The qualification and zone reports of a large Bound Printed Matter mailing printed to the
// "Save as PDF" destination inside the post-sort print run: 2,000 sacks of two bundles, each
// bundle over three ZIP codes (12,000 ZIP codes in 800 3-digit areas), the zones of every bundle
// and of every area looked up in the local zone chart.
#include "printing/printrun.h"
#include "jobdata/context.h"
#include "benchsupport.h"
#include "printhome.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "presort/zonechart.h"
#include "printing/printing.h"
#include "reports/reports.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The whole mailing is built in the constructor, so a benchmark makes it once, before its timed
// loop, and the runs share it. The counts agree from level to level: three ZIP rows of 4 pieces
// make a bundle of 12, and two bundles make a sack of 24. Change one of them and the others must
// follow.
struct BoundPrintedJob : bench::PrintHome {
    explicit BoundPrintedJob(int sacks)
    {
        jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("77001"));
        jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("24"));
        jobdata::prefs::printQualification.set(context.settings, QStringLiteral("t"));
        mailing.category.mailCategory = jobdata::Category::BoundPrintedIrregular;
        jobdata::setMailtypeCategories(mailing.category);
        QStringList& zoneChart = context.references.zoneChart;
        // The chart is indexed by the 3-digit area itself: 1 to 999 are filled, 0 and 1000 stay
        // empty. The values cycle through 1 to 9, so area 100 gets 1 + 100 % 9 = 2 and area 899
        // gets 9.
        zoneChart = QStringList(1001, QString());
        for (int d = 1; d < 1000; ++d)
            zoneChart[d] = QString::number(1 + d % 9);
        jobdata::JobTables& tables = mailing.tables;
        // ZIP codes ascend through the table, 20 apart from bundle to bundle.
        int bundle = 0;
        for (int s = 0; s < sacks; ++s) {
            std::vector<int> bundles;
            for (int b = 0; b < 2; ++b, ++bundle) {
                std::vector<int> rows;
                // The bundle number runs on across sacks, so the second sack starts at bundle 2
                // with 10040. With 2,000 sacks the last bundle, 3999, holds 89980 to 89982; beyond
                // 2,250 sacks the numbers would no longer fit five digits.
                const int first = 10000 + 20 * bundle;
                for (int z = 0; z < 3; ++z) {
                    tables.zipGroups.push_back({first + z, 4, 0});
                    rows.push_back(tables.zipGroupTotal());
                }
                jobdata::Package p;
                p.pkgLevel = jobdata::Level::ThreeDigit;
                // Five bundles in a row share an area: bundles 0 to 4 start at 10000 to 10080, and
                // all give 100.
                p.pkgDest = QString::number(first / 100);
                p.pkgPrice = jobdata::PriceLevel::Presort;
                p.pkgCount = 12;
                bundles.push_back(tables.appendPackage(p, rows));
            }
            jobdata::Bag bag;
            bag.bagLevel = jobdata::Level::Scf;
            bag.bagDest = QStringLiteral("770");
            bag.bagType = jobdata::ContainerKind::Sack;
            bag.bagEntry = jobdata::DestinationEntry::None;
            bag.bagCount = 24;
            // The sack is given the numbers appendPackage returned, so its bundles must be in the
            // table first.
            tables.appendBag(bag, bundles);
        }
    }
};

void BM_QualificationAndZoneReportsToPdf(benchmark::State& state)
{
    if (!bench::ensureApplication()) {
        state.SkipWithError("another application object is in place");
        return;
    }
    const int sacks = int(state.range(0));
    BoundPrintedJob job(sacks);
    double bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        // A new run object for each iteration keeps the page count read below to this one
        // printing.
        printing::PrintRun run;
        run.printAllMode = true;
        reports::qualification(job.mailing, job.context, run);
        const QStringList files = printing::takePrintedFiles();
        if (files.size() != 1) {
            state.SkipWithError("the report was not printed");
            return;
        }
        pages = run.printPageCount;
        bytes = double(QFileInfo(files[0]).size());
        QFile::remove(files[0]);
    }
    state.counters["pages"] = pages;
    state.counters["pdf_mb"] = bytes / 1e6;
    // With 2,000 sacks each iteration counts as 4,000 bundles; the sum is divided by the measured
    // time.
    state.counters["bundles_per_s"] = benchmark::Counter(2.0 * sacks * double(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QualificationAndZoneReportsToPdf)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
