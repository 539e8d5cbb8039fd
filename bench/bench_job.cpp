// A whole job on a list of 10,000 and of 100,000 records, in two ways. BM_WholeJob runs it inside
// this process as a command-line job runs it without its animation: reading and checking the list,
// the presort with the built table set, writing the sort columns back into the list, the label data
// file and the next serial; the time of each part as read_ms, sort_ms and write_ms, the CPU time as
// cpu_ms. BM_JobCommand runs the program itself, `zelmoro <list> NOWARN`, start-up and manifest
// included, its CPU time as cpu_ms. Beside them GNU sort orders the same file by its ZIP column into
// a file, the yardstick the job's CPU time is held against (sort_cpu_ms); the programs' CPU times
// and peak memory (max_rss_mb) come from the operating system's accounting of the finished child.
// The list is generated at run time with real ZIP codes, cities and states taken from
// ZELMORO_BENCH_ZIPS (a TSV of zip5, city, state, ...), by default the USPS data folder the build
// was configured with; without it, made-up addresses in the ZIP codes the table set uses. The
// complexity fit over the sizes shows whether the cost grows in proportion to the list.
#include "jobdata/context.h"
#include "benchsupport.h"
#include "jobhome.h"

#include "app/app.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "listio/listio.h"
#include "output/outfile.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "presort/presort.h"
#include "presort/sortdriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::Place;

// A comma list with a header line: a tenth of the records in a few ZIP codes near the post office
// (enough for 5-digit containers), the rest spread over the country.
QByteArray makeList(int records, const std::vector<Place>& at)
{
    static const char* const houston[] = {"77002", "77005", "77019", "77024", "77056", "77070", "77084"};
    QByteArray out = "FIRST NAME,LAST NAME,COMPANY,ADDRESS,CITY,STATE,ZIP\n";
    out.reserve(records * 70);
    for (int i = 0; i < records; ++i) {
        bench::appendPersonName(out, i);
        out += ",,\"";
        out += QByteArray::number(100 + i % 9800);
        out += " MAIN ST\",";
        if (i % 10 == 0) {
            out += "HOUSTON,TX,";
            out += houston[(i / 10) % 7];
        } else {
            const Place& p = at[size_t(i) * 7919 % at.size()];
            out += p.city.toUpper() + ',' + p.state + ',' + p.zip;
        }
        out += '\n';
    }
    return out;
}

// The CPU time (user and system) this process has used so far, in milliseconds.
double ownCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The list's ZIP code column, as sort numbers its fields.
constexpr int zipField = 7;

void BM_WholeJob(benchmark::State& state)
{
    bench::heapAsInTheProgram();
    bench::JobHome home;
    jobdata::Mailing& mailing = home.mailing;
    jobdata::Context& context = home.context;
    // Marketing Mail parcels of 8 ounces entered at the Houston SCF, written back in container
    // order with the sort columns added.
    jobdata::statement::addSortColumns.set(context.settings, QStringLiteral("t"));

    const int records = int(state.range(0));
    const QByteArray list = makeList(records, bench::placesInUse());
    const QString path = home.folders.listFolder + QStringLiteral("mailing.csv");

    double readMs = 0, sortMs = 0, writeMs = 0, cpuMs = 0;
    int containers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size()) {
            state.SkipWithError("cannot write the list");
            break;
        }
        file.close();
        state.ResumeTiming();

        const double cpuBefore = ownCpuMs();
        QElapsedTimer clock;
        clock.start();
        mailing.pieces.pieceRecord = QStringList{QString()};
        mailing.pieces.readSetUp();
        if (listio::fileReader(mailing, context, {QStringLiteral("sort"), path, QStringLiteral("NOWARN")}) != path
            || mailing.pieces.pieceCount != records) {
            state.SkipWithError("the list was not read");
            break;
        }
        readMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        presort::SortSequence(mailing, context, path);
        containers = mailing.tables.bagCounter() - 1;
        sortMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        if (!output::OutFile(mailing, context, {true, {}}).printNow) {
            state.SkipWithError("the list was not written");
            break;
        }
        output::emptyTables(mailing);
        writeMs += double(clock.nsecsElapsed()) / 1e6;
        cpuMs += ownCpuMs() - cpuBefore;
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["records"] = records;
    state.counters["rejects"] = mailing.pieces.rejectCount;
    state.counters["containers"] = containers;
    state.counters["read_ms"] = readMs / runs;
    state.counters["sort_ms"] = sortMs / runs;
    state.counters["write_ms"] = writeMs / runs;
    state.counters["cpu_ms"] = cpuMs / runs;
    state.SetComplexityN(records);
    bench::countPeakMemory(state);
}
BENCHMARK(BM_WholeJob)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The CPU time (user and system) and peak memory of a finished child, from the operating system's
// accounting; false when it could not be started or failed. A child made from this process
// inherits its peak, so the peak is taken by /usr/bin/time, which waits on a child of its own.
bool runChild(char* const argv[], char* const envp[], double& cpuMs, double& peakMb)
{
    const QByteArray peakFile = QFile::encodeName(QDir::temp().filePath(QStringLiteral("zelmoro-bench-peak.txt")));
    std::vector<char*> timed = {const_cast<char*>("/usr/bin/time"), const_cast<char*>("-f"),
                                const_cast<char*>("%M"), const_cast<char*>("-o"),
                                const_cast<char*>(peakFile.constData())};
    const bool timeCommand = QFile::exists(QStringLiteral("/usr/bin/time"));
    if (!timeCommand)
        timed.clear();
    for (char* const* a = argv; *a; ++a)
        timed.push_back(*a);
    timed.push_back(nullptr);

    // What the child prints (the job's summary) is not wanted here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, timed[0], &actions, nullptr, timed.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    cpuMs += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
             + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (timeCommand) {
        QFile peak(QString::fromLocal8Bit(peakFile));
        if (peak.open(QIODevice::ReadOnly))
            peakMb = std::max(peakMb, peak.readAll().trimmed().toDouble() / 1024.0);
    }
    return true;
}

// Sets a line of a settings file of the program's home, by the line's name.
bool setHomeLine(const QString& tables, const jobdata::SettingsLine& line, const QByteArray& value)
{
    const jobdata::Settings names;
    QFile file(tables + line.in(names).fileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    if (lines.size() <= line.number || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    lines[line.number] = value;
    return file.write(lines.join('\n')) > 0;
}

// The whole job as a mailer runs it from the command line, `zelmoro <list> NOWARN` in a home of its
// own (start-up, reading and checking, the presort, writing the list back, z$print, z$labels and the
// manifest), the print dialogs answered Cancel: its CPU time as cpu_ms and peak memory as
// max_rss_mb, from the accounting of the finished process, as sort's.
void BM_JobCommand(benchmark::State& state)
{
    QTemporaryDir home;
    // ZELMORO_BENCH_KEEP_HOME keeps the home, list and settings as the last run left them, to
    // profile the command by hand.
    if (qEnvironmentVariableIsSet("ZELMORO_BENCH_KEEP_HOME")) {
        home.setAutoRemove(false);
        fprintf(stderr, "home kept: %s\n", qPrintable(home.path()));
    }
    const QByteArray homeVar = "HOME=" + QFile::encodeName(home.path());
    const QByteArray runtimeVar = "XDG_RUNTIME_DIR=" + QFile::encodeName(home.path());
    const QByteArray answers = QFile::encodeName(home.filePath(QStringLiteral("answers.txt")));
    const QByteArray scriptVar = "ZELMORO_PROMPT_SCRIPT=" + answers;
    char* envp[] = {const_cast<char*>(homeVar.constData()), const_cast<char*>(runtimeVar.constData()),
                    const_cast<char*>(scriptVar.constData()), const_cast<char*>("QT_QPA_PLATFORM=offscreen"),
                    const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    {
        QFile script(QString::fromLocal8Bit(answers));
        if (!script.open(QIODevice::WriteOnly) || script.write("Cancel\nCancel\nCancel\nCancel\n") <= 0) {
            state.SkipWithError("cannot write the prompt answers");
            return;
        }
    }
    double unused = 0, startPeak = 0;
    char* start[] = {const_cast<char*>(ZELMORO_PROGRAM), const_cast<char*>("--check-start"), nullptr};
    if (!runChild(start, envp, unused, startPeak)) {
        state.SkipWithError("the program did not start");
        return;
    }
    // Marketing Mail parcels of 8 ounces entered at the Houston SCF, written back in container
    // order with the sort columns added.
    const QString tables = home.path() + QStringLiteral("/.local/share/Zelmoro/tables/");
    using namespace jobdata;
    const bool set = setHomeLine(tables, mailer::entryKind, "1") && setHomeLine(tables, mailer::mailerId, "123456")
                     && setHomeLine(tables, mailtype::mailClass, "0") && setHomeLine(tables, mailtype::sizeCategory, "4")
                     && setHomeLine(tables, mailtype::pieceWeight, "8.0000")
                     && setHomeLine(tables, prefs::saveResults, "0") && setHomeLine(tables, statement::addSortColumns, "t");
    if (!set) {
        state.SkipWithError("cannot set the mailing up");
        return;
    }
    const QStringList names = QDir(tables).entryList(QDir::Files);

    const int records = int(state.range(0));
    const QByteArray list = makeList(records, bench::placesInUse());
    const QString path = home.filePath(QStringLiteral("mailing.csv"));
    const QByteArray pathBytes = QFile::encodeName(path);
    if (!home.autoRemove()) {
        QFile original(home.filePath(QStringLiteral("original.csv")));
        if (!original.open(QIODevice::WriteOnly) || original.write(list) != list.size())
            fprintf(stderr, "cannot keep the list as it was\n");
    }
    char* job[] = {const_cast<char*>(ZELMORO_PROGRAM), const_cast<char*>(pathBytes.constData()),
                   const_cast<char*>("NOWARN"), nullptr};
    QMap<QString, QByteArray> saved;
    for (const QString& name : names) {
        QFile file(tables + name);
        if (file.open(QIODevice::ReadOnly))
            saved[name] = file.readAll();
    }
    double cpuMs = 0, peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each run starts from the same list and the same settings (the serials move on otherwise).
        bool ready = true;
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            QFile file(tables + it.key());
            ready = ready && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(it.value()) == it.value().size();
        }
        QFile file(path);
        ready = ready && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(list) == list.size();
        file.close();
        // The last run's manifest counts as sent: a pending one would stop the job with its question.
        QFile::remove(home.path() + QStringLiteral("/.local/share/Zelmoro/ssfFile.manifest"));
        state.ResumeTiming();
        if (!ready || !runChild(job, envp, cpuMs, peakMb)) {
            state.SkipWithError("the job failed");
            return;
        }
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["records"] = records;
    state.counters["cpu_ms"] = cpuMs / runs;
    state.counters["max_rss_mb"] = peakMb;
    state.SetComplexityN(records);
}
BENCHMARK(BM_JobCommand)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// GNU sort of the same list by its ZIP column into a file, run as its own process; its CPU time is
// taken from the operating system's accounting of the finished child.
void BM_SortCommand(benchmark::State& state)
{
    QTemporaryDir home;
    const int records = int(state.range(0));
    const QByteArray list = makeList(records, bench::placesInUse());
    const QByteArray in = QFile::encodeName(home.filePath(QStringLiteral("mailing.csv")));
    const QByteArray out = QFile::encodeName(home.filePath(QStringLiteral("sorted.csv")));
    {
        QFile file(QString::fromLocal8Bit(in));
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size()) {
            state.SkipWithError("cannot write the list");
            return;
        }
    }
    const QByteArray key = "-k" + QByteArray::number(zipField);
    char* argv[] = {const_cast<char*>("sort"), const_cast<char*>("-t,"), const_cast<char*>(key.constData()),
                    const_cast<char*>(in.constData()), const_cast<char*>("-o"),
                    const_cast<char*>(out.constData()), nullptr};
    double cpuMs = 0, peakMb = 0;
    for (auto _ : state) {
        if (!runChild(argv, environ, cpuMs, peakMb)) {
            state.SkipWithError("sort failed");
            return;
        }
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["records"] = records;
    state.counters["sort_cpu_ms"] = cpuMs / runs;
    state.counters["max_rss_mb"] = peakMb;
}
BENCHMARK(BM_SortCommand)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
