// Whole presorts of generated mailings with real ZIP codes over the real table set, for every mail
// category and the entry kinds that bring in the 3-digit, SCF, ADC, ASF/NDC entry and NDC levels,
// from the 5-digit level to the saved sort results file. No main window is registered, so the
// envelope animation costs nothing.
//
// The ZIP codes come from ZELMORO_BENCH_ZIPS or else from the USPS data folder the build was
// configured with (zip5_city_state_latlon_zipcodes-8.0.0.tsv); the tables from the build tree's
// share/zelmoro/secondtables/. Without either the benchmarks are skipped.
#include "jobdata/context.h"
#include "benchsupport.h"

#include "app/startup.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "presort/presort.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using bench::zipFile;

QString resourceFolder()
{
    return QStringLiteral(ZELMORO_SHARE_DIR "/");
}

struct ZipCity {
    int zip;
    QString city;
};

// The ZIP codes of the file whose prefixes the table set has in use, with "City ST".
std::vector<ZipCity> readZips(const jobdata::ReferenceTables& references)
{
    std::vector<ZipCity> zips;
    for (const bench::Place& p : bench::readPlaces()) {
        int zip = 0;
        if (!platform::tryInteger(QString::fromUtf8(p.zip), &zip))
            continue;
        if (presort::chartValue(references.threeDigitChart, zip / 100) == 0)
            continue;
        zips.push_back({zip, QString::fromUtf8(p.city) + u' ' + QString::fromUtf8(p.state)});
    }
    return zips;
}

struct Setting {
    const char* name;
    const char* category;
    const char* entry;
    const char* weight;
    bool testRun;
    int largestBundle;  // maxPiecesPerPackage as the mailing categories make it
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> list = {
        {"FMP 3 oz", "FMP", "0", "3", false, 120},
        {"FIP 8 oz", "FIP", "0", "8", false, 120},
        {"SMKP origin 1 oz", "SMKP", "0", "1", false, 120},
        {"SMKP SCF entry 4 oz", "SMKP", "1", "4", false, 120},
        {"SMKP NDC entry 4 oz", "SMKP", "2", "4", false, 120},
        {"SMKP SCF entry 8 oz", "SMKP", "1", "8", false, 120},
        {"SIP origin 4 oz", "SIP", "0", "4", false, 120},
        {"SIP SCF entry 4 oz", "SIP", "1", "4", false, 120},
        {"SIP NDC entry 8 oz", "SIP", "2", "8", false, 120},
        {"LIP origin 4 oz", "LIP", "0", "4", false, 120},
        {"LIP NDC entry 4 oz", "LIP", "2", "4", false, 120},
        {"SMP SCF entry 2 oz", "SMP", "1", "2", false, 120},
        {"SMP NDC entry 2 oz", "SMP", "2", "2", false, 120},
        {"LMP SCF entry 2 oz", "LMP", "1", "2", false, 120},
        {"LMP NDC entry 2 oz", "LMP", "2", "2", false, 120},
        {"BIP origin 20 oz", "BIP", "0", "20", false, 16},
        {"BIP SCF entry 100 oz, bundles of 3", "BIP", "1", "100", false, 3},
        {"BIP origin 200 oz", "BIP", "0", "200", false, 120},
        {"BIP USPS test run 20 oz", "BIP", "0", "20", true, 16},
        {"BMP origin 16 oz", "BMP", "0", "16", false, 120},
        {"BMP NDC entry 16 oz", "BMP", "2", "16", false, 120},
    };
    return list;
}

// One environment for all runs: a temporary support folder, and the mailing and the context the
// sorts run on (the table set in force, settings for a mailing entered at Houston).
class Environment {
public:
    static Environment& get()
    {
        static Environment e;
        return e;
    }
    bool ready() const { return m_ready; }
    const QString& problem() const { return m_problem; }
    const std::vector<ZipCity>& zips() const { return m_zips; }
    jobdata::Mailing& mailing() { return m_mailing; }
    jobdata::Context& context() { return m_context; }

private:
    Environment()
    {
        if (!QFile::exists(resourceFolder() + QStringLiteral("secondtables/tdchrt.dat"))) {
            m_problem = QStringLiteral("no table set in ") + resourceFolder();
            return;
        }
        if (!QFile::exists(zipFile())) {
            m_problem = QStringLiteral("no ZIP code file ") + zipFile();
            return;
        }
        platform::setPrompts(std::make_unique<platform::ScriptedPrompts>());
        platform::Folders& f = platform::folders();
        f.resourceFolder = resourceFolder();
        f.tableFolder = f.resourceFolder + QStringLiteral("secondtables/");
        f.supportFolder = m_support.path() + u'/';
        f.userTablesFolder = f.supportFolder;
        presort::loadReferenceTables(m_context.references, f.tableFolder);
        jobdata::Settings& settings = m_context.settings;
        settings.mailtypeList.setLines(QStringList(11));
        jobdata::mailtype::stackCount.set(settings, QStringLiteral("100"));
        jobdata::mailtype::sackWeight.set(settings, QStringLiteral("70"));
        jobdata::mailtype::nextSerial.set(settings, QStringLiteral("1"));
        settings.mailerList.setLines(QStringList(18));
        jobdata::mailer::postOfficeZip.set(settings, QStringLiteral("77001"));
        jobdata::mailer::jobId.set(settings, QStringLiteral("BENCH"));
        jobdata::mailer::mailerId.set(settings, QStringLiteral("123456"));
        settings.prefsList.setLines(QStringList(20));
        jobdata::prefs::nextContainerSerial.set(settings, QStringLiteral("1"));
        settings.statementList.setLines(QStringList(81));
        m_mailing.category.maxPiecesPerPackage = 120;
        m_zips = readZips(m_context.references);
        m_ready = !m_zips.empty();
        if (!m_ready)
            m_problem = QStringLiteral("no usable ZIP code in ") + zipFile();
    }

    QTemporaryDir m_support;
    jobdata::Mailing m_mailing;
    jobdata::Context m_context;
    std::vector<ZipCity> m_zips;
    bool m_ready = false;
    QString m_problem;
};

// A mailing of n pieces: six in ten spread over the whole country, four in ten from Texas (ZIP
// codes 75000 to 79999), where ZIP codes gather enough pieces for 5-digit sacks; one in a
// hundred rejected.
void makeMailing(int n)
{
    const std::vector<ZipCity>& zips = Environment::get().zips();
    std::vector<int> texas;
    for (std::size_t i = 0; i < zips.size(); ++i) {
        if (zips[i].zip >= 75000 && zips[i].zip <= 79999)
            texas.push_back(int(i));
    }
    QRandomGenerator random(20250305);
    jobdata::PieceTable& pieces = Environment::get().mailing().pieces;
    pieces.clear();
    pieces.pieceZip.reserve(std::size_t(n) + 1);
    pieces.pieceCity.reserve(n + 1);
    for (int i = 1; i <= n; ++i) {
        if (random.bounded(100) == 0) {
            pieces.pieceZip.push_back(jobdata::pieceValueOf(jobdata::rejectZipPrefix, 0));
            pieces.pieceCity.append(QString());
            ++pieces.rejectCount;
            continue;
        }
        const bool local = !texas.empty() && random.bounded(10) < 4;
        const ZipCity& z = local ? zips[std::size_t(texas[std::size_t(random.bounded(int(texas.size())))])]
                                 : zips[std::size_t(random.bounded(int(zips.size())))];
        pieces.pieceZip.push_back(z.zip);
        pieces.pieceCity.append(z.city);
    }
    pieces.pieceCount = n;
}

// False, with the benchmark skipped, when the tables or the ZIP codes are missing.
bool environmentReady(benchmark::State& state)
{
    const Environment& env = Environment::get();
    if (!env.ready())
        state.SkipWithError(env.problem().toStdString().c_str());
    return env.ready();
}

// The job tables of a mailing of n pieces after the 5-digit and mixed levels, for timing one
// later step on them.
using JobTables = std::tuple<std::vector<jobdata::ZipGroup>, std::vector<jobdata::Package>,
                             std::vector<jobdata::Bag>>;

JobTables sortedThroughMixedLevel(int n)
{
    makeMailing(n);
    Environment& env = Environment::get();
    jobdata::JobTables& tables = env.mailing().tables;
    tables.emptyJobTables();
    tables.piecesInPackages = env.mailing().pieces.rejectCount;
    tables.piecesInBags = 0;
    presort::dSort(env.mailing(), env.context());
    presort::mixedSort(env.mailing(), env.context());
    return {tables.zipGroups, tables.packages, tables.bags};
}

// Times step on the tables as they stand in before; they are put back, untimed, before each run.
template <class Step>
void timeOnTables(benchmark::State& state, const JobTables& before, Step step)
{
    Environment& env = Environment::get();
    jobdata::JobTables& tables = env.mailing().tables;
    for (auto _ : state) {
        state.PauseTiming();
        std::tie(tables.zipGroups, tables.packages, tables.bags) = before;
        state.ResumeTiming();
        step(env.mailing(), env.context());
    }
}

void BM_SortSequence(benchmark::State& state)
{
    if (!environmentReady(state))
        return;
    const Setting& s = settings()[std::size_t(state.range(0))];
    const int n = int(state.range(1));
    state.SetLabel(s.name);
    Environment& env = Environment::get();
    jobdata::Mailing& mailing = env.mailing();
    mailing.category.mailCategory = jobdata::categoryFromText(QLatin1String(s.category));
    jobdata::setMailtypeCategories(mailing.category);
    jobdata::mailer::entryKind.set(env.context().settings, QLatin1String(s.entry));
    jobdata::mailtype::pieceWeight.set(env.context().settings, QLatin1String(s.weight));
    mailing.uspsTestMode = s.testRun;
    mailing.category.maxPiecesPerPackage = s.largestBundle;
    makeMailing(n);
    for (auto _ : state) {
        presort::SortSequence(mailing, env.context(), QStringLiteral("/lists/bench.txt"));
        benchmark::DoNotOptimize(mailing.tables.bags.data());
        jobdata::setStatusText(QString());
    }
    // The last sort must be a whole one: every piece in a package and a container.
    const QStringList problems = mailing.tables.jobTableProblems(mailing.pieces.pieceCount, mailing.pieces.rejectCount);
    if (!problems.isEmpty())
        state.SkipWithError(problems.first().toStdString().c_str());
    state.counters["containers"] = mailing.tables.bagCounter() - 1;
    state.counters["packages"] = mailing.tables.pkgCounter() - 1;
    state.counters["groups"] = mailing.tables.zipGroupTotal();
    state.SetItemsProcessed(state.iterations() * n);
    mailing.uspsTestMode = false;
}

void sortArguments(benchmark::internal::Benchmark* b)
{
    for (int s = 0; s < int(settings().size()); ++s) {
        for (const int n : {10000, 100000})
            b->Args({s, n});
    }
}
BENCHMARK(BM_SortSequence)->Apply(sortArguments)->Unit(benchmark::kMillisecond);

// Balancing alone on its hardest case: one mixed sack of every piece, heavy pieces in light
// sacks, so that thousands of sacks are split off one package with tens of thousands of ZIP
// groups.
void BM_BagShuffleOfOneHugeSack(benchmark::State& state)
{
    if (!environmentReady(state))
        return;
    Environment& env = Environment::get();
    jobdata::Mailing& mailing = env.mailing();
    jobdata::Settings& settings = env.context().settings;
    mailing.category.mailCategory = jobdata::Category::FirstClassMachinable;
    jobdata::setMailtypeCategories(mailing.category);
    jobdata::mailtype::pieceWeight.set(settings, QStringLiteral("15.9"));
    jobdata::mailtype::sackWeight.set(settings, QStringLiteral("25"));
    mailing.uspsTestMode = false;
    timeOnTables(state, sortedThroughMixedLevel(int(state.range(0))), presort::bagShuffle);
    state.counters["containers"] = mailing.tables.bagCounter() - 1;
    state.counters["groups"] = mailing.tables.zipGroupTotal();
    jobdata::mailtype::sackWeight.set(settings, QStringLiteral("70"));
}
BENCHMARK(BM_BagShuffleOfOneHugeSack)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bundle split alone on its hardest case: Bound Printed Matter irregular parcels of 100
// ounces in bundles of at most three, every piece in one mixed bundle of tens of thousands of ZIP
// groups, split into a third as many bundles.
void BM_SplitLongBundlesOfOneHugeBundle(benchmark::State& state)
{
    if (!environmentReady(state))
        return;
    Environment& env = Environment::get();
    jobdata::Mailing& mailing = env.mailing();
    mailing.category.mailCategory = jobdata::Category::BoundPrintedIrregular;
    jobdata::setMailtypeCategories(mailing.category);
    jobdata::mailtype::pieceWeight.set(env.context().settings, QStringLiteral("100"));
    mailing.category.maxPiecesPerPackage = 3;
    mailing.uspsTestMode = true;  // the 5-digit level only counts: every piece goes mixed
    const JobTables before = sortedThroughMixedLevel(int(state.range(0)));
    mailing.uspsTestMode = false;
    timeOnTables(state, before, presort::splitLongBundles);
    state.counters["packages"] = mailing.tables.pkgCounter() - 1;
    state.counters["groups"] = mailing.tables.zipGroupTotal();
    mailing.category.maxPiecesPerPackage = 120;
}
BENCHMARK(BM_SplitLongBundlesOfOneHugeBundle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
