// A whole job on a list of 10,000 and of 100,000 records, in two ways. BM_WholeJob runs it inside
// this process as a command-line job runs it without its animation: reading and checking the list,
// the presort with the built table set, writing the sort columns back into the list, the label data
// file and the next serial; the time of each part as read_ms, sort_ms and write_ms, the CPU time as
// cpu_ms. BM_JobCommand runs the program itself, `zelmoro <list> NOWARN`, start-up and manifest
// included, nothing printed, its CPU time as cpu_ms. Beside them GNU sort orders the same file by
// its ZIP column alone, bytewise (`LC_ALL=C sort -t, -k7,7`), into a file: the yardstick the job's
// CPU time is held against (sort_cpu_ms, and BM_JobCommand's sort_ratio). BM_PrintedJobCommand
// runs the 10,000-record job with every report and the labels printed to PDF, held against the
// unprinted job on 100,000 records (its ratio). The programs' CPU times and peak memory
// (max_rss_mb) come from the operating system's accounting of the finished child.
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
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::Place;

using bench::ownCpuMs;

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
    const QByteArray list = bench::makeJobList(records, bench::placesInUse());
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
        if (!bench::readList(home, path, records)) {
            state.SkipWithError("the list was not read");
            break;
        }
        readMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        presort::SortSequence(mailing, context, path);
        containers = mailing.tables.bagCounter() - 1;
        sortMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        if (!bench::writeBack(home)) {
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

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The argument vector of a child: pointers into the strings given, which must outlive it.
std::vector<char*> argumentsOf(const std::vector<QByteArray>& words)
{
    std::vector<char*> out;
    for (const QByteArray& word : words)
        out.push_back(const_cast<char*>(word.constData()));
    out.push_back(nullptr);
    return out;
}

// The program's own home for command-line jobs, `zelmoro <list> NOWARN`, on a generated list of
// records: a HOME of its own, set up by the program's first start, a Marketing Mail parcel mailing
// of 8 ounces entered at the Houston SCF written back in container order with the sort columns
// added, every report of the print run ticked, and the prompts answered by the script given.
// Every job starts from the same list and the same settings (the serials move on otherwise).
class CommandHome {
public:
    CommandHome(int records, const QByteArray& answers)
    {
        // ZELMORO_BENCH_KEEP_HOME keeps the home, list and settings as the last run left them, to
        // profile the command by hand.
        if (qEnvironmentVariableIsSet("ZELMORO_BENCH_KEEP_HOME")) {
            m_home.setAutoRemove(false);
            fprintf(stderr, "home kept: %s\n", qPrintable(m_home.path()));
        }
        const QByteArray answersFile = QFile::encodeName(m_home.filePath(QStringLiteral("answers.txt")));
        m_environment = {"HOME=" + QFile::encodeName(m_home.path()), "XDG_RUNTIME_DIR=" + QFile::encodeName(m_home.path()),
                         "ZELMORO_PROMPT_SCRIPT=" + answersFile, "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
        if (!writeWhole(QString::fromLocal8Bit(answersFile), answers)) {
            error = "cannot write the prompt answers";
            return;
        }
        double unused = 0, startPeak = 0;
        const std::vector<QByteArray> start = {ZELMORO_PROGRAM, "--check-start"};
        if (!runChild(argumentsOf(start).data(), environment().data(), unused, startPeak)) {
            error = "the program did not start";
            return;
        }
        m_tables = m_home.path() + QStringLiteral("/.local/share/Zelmoro/tables/");
        using namespace jobdata;
        const QString& t = m_tables;
        const bool set = setHomeLine(t, mailer::entryKind, "1") && setHomeLine(t, mailer::mailerId, "123456")
                         && setHomeLine(t, mailtype::mailClass, "0") && setHomeLine(t, mailtype::sizeCategory, "4")
                         && setHomeLine(t, mailtype::pieceWeight, "8.0000") && setHomeLine(t, prefs::saveResults, "0")
                         && setHomeLine(t, statement::addSortColumns, "t") && setHomeLine(t, prefs::printStatement, "t")
                         && setHomeLine(t, prefs::printInstructions, "t")
                         && setHomeLine(t, prefs::printQualification, "t") && setHomeLine(t, prefs::printTags, "t");
        if (!set) {
            error = "cannot set the mailing up";
            return;
        }
        for (const QString& name : QDir(m_tables).entryList(QDir::Files)) {
            QFile file(m_tables + name);
            if (file.open(QIODevice::ReadOnly))
                m_settings[name] = file.readAll();
        }
        m_list = bench::makeJobList(records, bench::placesInUse());
        m_listPath = m_home.filePath(QStringLiteral("mailing.csv"));
        if (!m_home.autoRemove() && !writeWhole(m_home.filePath(QStringLiteral("original.csv")), m_list))
            fprintf(stderr, "cannot keep the list as it was\n");
    }

    // Empty when the home is ready.
    const char* error = "";

    // Puts the list and the settings back as they were, with no manifest pending (the last run's
    // counts as sent: a pending one would stop the job with its question) and no printed file.
    bool reset()
    {
        bool ready = true;
        for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it)
            ready = ready && writeWhole(m_tables + it.key(), it.value());
        QFile::remove(m_home.path() + QStringLiteral("/.local/share/Zelmoro/ssfFile.manifest"));
        for (const QString& pdf : printedFiles())
            ready = ready && QFile::remove(pdf);
        return ready && writeWhole(m_listPath, m_list);
    }

    // Runs the job; its CPU time is added to cpuMs and its peak memory kept in peakMb, the larger.
    bool runJob(double& cpuMs, double& peakMb)
    {
        const std::vector<QByteArray> job = {ZELMORO_PROGRAM, QFile::encodeName(m_listPath), "NOWARN"};
        return runChild(argumentsOf(job).data(), environment().data(), cpuMs, peakMb);
    }

    // The PDF files the jobs printed, anywhere in the home.
    QStringList printedFiles() const
    {
        QStringList out;
        QDirIterator it(m_home.path(), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next());
        return out;
    }

private:
    std::vector<char*> environment() const { return argumentsOf(m_environment); }

    QTemporaryDir m_home;
    std::vector<QByteArray> m_environment;
    QString m_tables;
    QMap<QString, QByteArray> m_settings;
    QByteArray m_list;
    QString m_listPath;
};

// GNU sort of a list by its ZIP column into a file, bytewise (LC_ALL=C) and by that field alone,
// run as its own process: the yardstick a job's CPU time is held against.
class SortYardstick {
public:
    explicit SortYardstick(int records)
    {
        m_in = QFile::encodeName(m_folder.filePath(QStringLiteral("mailing.csv")));
        m_out = QFile::encodeName(m_folder.filePath(QStringLiteral("sorted.csv")));
        ready = writeWhole(QString::fromLocal8Bit(m_in), bench::makeJobList(records, bench::placesInUse()));
    }
    bool ready = false;

    bool run(double& cpuMs, double& peakMb) const
    {
        const QByteArray field = QByteArray::number(bench::listZipField);
        const std::vector<QByteArray> sort = {"sort", "-t,", "-k" + field + ',' + field, m_in, "-o", m_out};
        const std::vector<QByteArray> environment = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
        return runChild(argumentsOf(sort).data(), argumentsOf(environment).data(), cpuMs, peakMb);
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_in, m_out;
};

// The whole job as a mailer runs it from the command line, `zelmoro <list> NOWARN` in a home of its
// own (start-up, reading and checking, the presort, writing the list back, z$print, z$labels and the
// manifest), the print dialogs answered Cancel, so nothing is printed: its CPU time as cpu_ms and
// peak memory as max_rss_mb, from the accounting of the finished process. Each run is followed,
// untimed, by the sort of the same list (sort_cpu_ms), and sort_ratio is cpu_ms / sort_cpu_ms.
void BM_JobCommand(benchmark::State& state)
{
    const int records = int(state.range(0));
    CommandHome home(records, "Cancel\nCancel\nCancel\nCancel\n");
    SortYardstick sort(records);
    if (*home.error || !sort.ready) {
        state.SkipWithError(*home.error ? home.error : "cannot write the list");
        return;
    }
    double cpuMs = 0, peakMb = 0, sortCpuMs = 0, sortPeakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = home.reset();
        state.ResumeTiming();
        if (!ready || !home.runJob(cpuMs, peakMb)) {
            state.SkipWithError("the job failed");
            return;
        }
        state.PauseTiming();
        const bool sorted = sort.run(sortCpuMs, sortPeakMb);
        state.ResumeTiming();
        if (!sorted) {
            state.SkipWithError("sort failed");
            return;
        }
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["records"] = records;
    state.counters["cpu_ms"] = cpuMs / runs;
    state.counters["max_rss_mb"] = peakMb;
    state.counters["sort_cpu_ms"] = sortCpuMs / runs;
    state.counters["sort_ratio"] = sortCpuMs > 0 ? cpuMs / sortCpuMs : 0;
    state.SetComplexityN(records);
}
BENCHMARK(BM_JobCommand)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The reports in the order the print run prints them, and the labels: the PDF files a printed
// job leaves.
constexpr int printedDocuments = 5;

// The same job with everything printed: every report of the print run and the labels to "Save as
// PDF" (no printer installed in the program's home), every dialog answered OK, on a list of
// records. A run whose five PDF files are not all there fails. Its CPU time is cpu_ms, its peak
// memory max_rss_mb. Each run is followed, untimed, by the unprinted job on ten times the records
// (unprinted_cpu_ms, as BM_JobCommand/100000 measures it): ratio is cpu_ms / unprinted_cpu_ms, so
// that both are measured under the same load of the machine.
void BM_PrintedJobCommand(benchmark::State& state)
{
    const int records = int(state.range(0));
    CommandHome printed(records, QByteArray("OK\n").repeated(16));
    CommandHome unprinted(records * 10, "Cancel\nCancel\nCancel\nCancel\n");
    if (*printed.error || *unprinted.error) {
        state.SkipWithError(*printed.error ? printed.error : unprinted.error);
        return;
    }
    double cpuMs = 0, peakMb = 0, unprintedCpuMs = 0, unprintedPeakMb = 0;
    qsizetype files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = printed.reset() && unprinted.reset();
        state.ResumeTiming();
        if (!ready || !printed.runJob(cpuMs, peakMb)) {
            state.SkipWithError("the printed job failed");
            return;
        }
        state.PauseTiming();
        files = printed.printedFiles().size();
        const bool yardstick = unprinted.runJob(unprintedCpuMs, unprintedPeakMb);
        state.ResumeTiming();
        if (files != printedDocuments) {
            state.SkipWithError("the job did not print every report and the labels to PDF");
            return;
        }
        if (!yardstick) {
            state.SkipWithError("the unprinted job failed");
            return;
        }
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["records"] = records;
    state.counters["pdf_files"] = double(files);
    state.counters["cpu_ms"] = cpuMs / runs;
    state.counters["max_rss_mb"] = peakMb;
    state.counters["unprinted_cpu_ms"] = unprintedCpuMs / runs;
    state.counters["ratio"] = unprintedCpuMs > 0 ? cpuMs / unprintedCpuMs : 0;
}
BENCHMARK(BM_PrintedJobCommand)->Arg(10000)->Unit(benchmark::kMillisecond);

// The sort yardstick on its own.
void BM_SortCommand(benchmark::State& state)
{
    const int records = int(state.range(0));
    const SortYardstick sort(records);
    if (!sort.ready) {
        state.SkipWithError("cannot write the list");
        return;
    }
    double cpuMs = 0, peakMb = 0;
    for (auto _ : state) {
        if (!sort.run(cpuMs, peakMb)) {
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
