// Loading a reference-table set, rebuilding the local zone chart from the national zone file and
// looking up 5-digit schemes. The set is taken from ZELMORO_BENCH_TABLES (a table folder) or else
// from the build tree's share/zelmoro/secondtables/; without one the benchmarks are skipped.
#include "jobdata/context.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "presort/referencetables.h"
#include "presort/zonechart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Callers append file names directly to the result, so it has to end in a slash. A variable that
// is unset and one that is set but empty both lead to the build tree's folder.
QString tableFolder()
{
    QString folder = qEnvironmentVariable("ZELMORO_BENCH_TABLES");
    if (folder.isEmpty())
        folder = QStringLiteral(ZELMORO_SHARE_DIR "/secondtables");
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// One file, tdchrt.dat, is taken as the sign of a whole set; the others are not looked for here.
// On false the benchmark is already marked as skipped, and the caller only has to return.
bool haveTables(benchmark::State& state)
{
    if (QFile::exists(tableFolder() + QStringLiteral("tdchrt.dat")))
        return true;
    state.SkipWithError(("no table set in " + tableFolder().toStdString()
                         + " (build the tables or set ZELMORO_BENCH_TABLES)")
                            .c_str());
    return false;
}

void BM_ReadTableSet(benchmark::State& state)
{
    if (!haveTables(state))
        return;
    const QString folder = tableFolder();
    for (auto _ : state) {
        // The set is freed at the end of each pass, so the time covers building and releasing it.
        presort::TableSet set = presort::readTableSet(folder);
        benchmark::DoNotOptimize(set.threeDigitChart.data());
    }
}
BENCHMARK(BM_ReadTableSet)->Unit(benchmark::kMillisecond);

void BM_LoadAndInstallTableSet(benchmark::State& state)
{
    if (!haveTables(state))
        return;
    const QString folder = tableFolder();
    // Kept across the runs, so from the second run on the tables are installed over those of the
    // run before.
    jobdata::ReferenceTables references;
    for (auto _ : state)
        presort::loadReferenceTables(references, folder);
}
BENCHMARK(BM_LoadAndInstallTableSet)->Unit(benchmark::kMillisecond);

void BM_RebuildLocalZoneChart(benchmark::State& state)
{
    if (!haveTables(state))
        return;
    // The directory lives until the function returns and is then removed with anything written
    // into it.
    QTemporaryDir user;
    platform::setPrompts(std::make_unique<platform::ScriptedPrompts>());
    platform::folders().tableFolder = tableFolder();
    platform::folders().userTablesFolder = user.path() + u'/';
    jobdata::Context context;
    context.settings.mailerList.setLines(QStringList(18));
    jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("77001"));
    for (auto _ : state) {
        if (!presort::InstallLocalZoneChart(context.references, context.settings)) {
            state.SkipWithError("the zone file has no row for origin 770");
            // Leaves the loop but not the function, so the scripted prompts are still taken down
            // below.
            break;
        }
    }
    platform::setPrompts(nullptr);
}
BENCHMARK(BM_RebuildLocalZoneChart)->Unit(benchmark::kMillisecond);

void BM_FiveSchemeFinder(benchmark::State& state)
{
    if (!haveTables(state))
        return;
    jobdata::ReferenceTables references;
    presort::loadReferenceTables(references, tableFolder());
    int zip = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(presort::fiveSchemeFinder(references, QString::number(zip)));
        // 7919 has no factor in common with 100000, so the walk meets each number from 0 to 99999
        // once before it repeats: 0, 7919 and so on to 95028, then 102947 wraps to 2947.
        zip = (zip + 7919) % 100000;
    }
}
BENCHMARK(BM_FiveSchemeFinder);

} // namespace
