// Reading and checking a mailing list of 100,000 records, as a command-line job does: kind and
// encoding, field count, automatic column identification, the pre-pass and the reading loop with
// the record check. The list is generated at run time with real ZIP codes, cities and states taken
// from ZELMORO_BENCH_ZIPS (a TSV of zip5, city, state, ...), by default the USPS data folder the
// build was configured with; without it, made-up addresses are used. Peak memory is reported as max_rss_mb.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "benchsupport.h"

#include "app/startup.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "listio/listio.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "presort/referencetables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::Place;

std::vector<Place> places()
{
    std::vector<Place> out = bench::readPlaces();
    if (out.empty()) {
        for (int i = 0; i < 900; ++i)
            out.push_back({QByteArray::number(10000 + i * 97), "SPRINGFIELD", "IL"});
    }
    return out;
}

// A comma-separated list with a header line and `records` realistic records.
QByteArray makeList(int records, const std::vector<Place>& at)
{
    static const char* const streets[] = {"MAIN ST", "OAK AVE", "MAPLE DR", "CEDAR LN", "ELM ST",
                                          "WASHINGTON BLVD", "LAKE RD", "HILL ST"};
    QByteArray out = "FIRST NAME,LAST NAME,COMPANY,ADDRESS,ADDRESS2,CITY,STATE,ZIP\n";
    out.reserve(records * 80);
    for (int i = 0; i < records; ++i) {
        const Place& p = at[size_t(i) * 7919 % at.size()];
        bench::appendPersonName(out, i);
        out += ",,\"";
        out += QByteArray::number(100 + i % 9800);
        out += ' ';
        out += streets[i % 8];
        out += "\",";
        if (i % 5 == 0)
            out += "APT " + QByteArray::number(i % 40 + 1);
        out += ',';
        out += p.city.toUpper();
        out += ',';
        out += p.state;
        out += ',';
        out += p.zip;
        if (i % 3 == 0)
            out += '-' + QByteArray::number(1000 + i % 9000);
        out += '\n';
    }
    return out;
}

// A home with default settings and a list of `records` records written in its list folder, and
// the mailing the list is read into.
class ListHome {
public:
    explicit ListHome(int records)
    {
        platform::Folders f;
        f.supportFolder = m_home.path() + QStringLiteral("/support/");
        f.userTablesFolder = f.supportFolder + QStringLiteral("tables/");
        f.listFolder = m_home.path() + QStringLiteral("/Documents/");
        f.resourceFolder = m_home.path() + QStringLiteral("/share/");
        platform::folders() = f;
        QDir().mkpath(f.userTablesFolder);
        QDir().mkpath(f.listFolder);
        platform::setPrompts(std::make_unique<platform::ScriptedPrompts>());
        for (jobdata::SettingsList* list : context.settings.all()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
        }
        jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456789"));

        const std::vector<Place> at = places();
        std::vector<int>& chart = context.references.threeDigitChart;
        chart.assign(1000, 0);
        for (const Place& p : at)
            chart[size_t(p.zip.left(3).toInt())] = 1;

        path = f.listFolder + QStringLiteral("mailing.csv");
        QFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(makeList(records, at)) >= 0;
    }
    ~ListHome() { platform::setPrompts(nullptr); }
    ListHome(const ListHome&) = delete;
    ListHome& operator=(const ListHome&) = delete;

    // Reads the list as a job does; false when it was not read whole.
    bool read(int records)
    {
        mailing.pieces.clear();
        mailing.pieces.readSetUp();
        const QString read = listio::fileReader(mailing, context, {QStringLiteral("sort"), path, QStringLiteral("NOSTOP")});
        return read == path && mailing.pieces.pieceCount == records;
    }

    QString path;
    bool written = false;
    jobdata::Mailing mailing;
    jobdata::Context context;

private:
    QTemporaryDir m_home;
};

void BM_ReadAndCheckList(benchmark::State& state)
{
    const int records = int(state.range(0));
    ListHome home(records);
    if (!home.written) {
        state.SkipWithError("cannot write the list");
        return;
    }
    for (auto _ : state) {
        if (!home.read(records)) {
            state.SkipWithError("the list was not read");
            break;
        }
        benchmark::DoNotOptimize(home.mailing.pieces.pieceZip.data());
    }
    state.counters["records"] = records;
    state.counters["rejects"] = home.mailing.pieces.rejectCount;
    bench::countPeakMemory(state);
}
BENCHMARK(BM_ReadAndCheckList)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every record split into all its fields again, as the text writer does when it writes the list
// back with its sort columns.
void BM_SplitEveryRecordWhole(benchmark::State& state)
{
    const int records = int(state.range(0));
    ListHome home(records);
    if (!home.written || !home.read(records)) {
        state.SkipWithError("the list was not read");
        return;
    }
    QStringList fields;
    for (auto _ : state) {
        for (int i = 1; i <= records; ++i) {
            listio::allFieldsOfRecord(home.mailing.list, home.mailing.pieces.pieceRecord.at(i), 8, fields);
            benchmark::DoNotOptimize(fields.constData());
        }
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_SplitEveryRecordWhole)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
