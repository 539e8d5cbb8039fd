#pragma once
// What the benchmarks share: the file of real ZIP codes, cities and states their mailings are
// made from, the names of the generated addressees, the generated comma list, and the CPU-time
// and peak-memory counters.
#include "platform/memory.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <vector>

namespace bench {

// One row of the ZIP code file: the 5-digit ZIP code, the city as the file writes it, the state.
struct Place {
    QByteArray zip, city, state;
};

// The ZIP code file (a TSV of zip5, city, state, ...): ZELMORO_BENCH_ZIPS when set, else the one
// of the USPS data folder the build was configured with.
inline QString zipFile()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORO_BENCH_ZIPS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef ZELMORO_USPS_DIR
    const QString folder = QStringLiteral(ZELMORO_USPS_DIR);
#else
    const QString folder = QFileInfo(QStringLiteral(__FILE__)).absolutePath()
                           + QStringLiteral("/../../shared/usps");
#endif
    return folder + QStringLiteral("/zip5_city_state_latlon_zipcodes-8.0.0.tsv");
}

// The rows of the ZIP code file, comment lines and rows of fewer than three fields left out;
// none when the file cannot be read.
inline std::vector<Place> readPlaces()
{
    std::vector<Place> out;
    QFile file(zipFile());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().split('\t');
        if (parts.size() >= 3 && !parts[0].startsWith('#'))
            out.push_back({parts[0], parts[1], parts[2].trimmed()});
    }
    return out;
}

// Appends "FIRST,LAST", the name of the i-th generated addressee (a hundred names in turn).
inline void appendPersonName(QByteArray& out, int i)
{
    static const char* const first[] = {"MARY", "JAMES", "PATRICIA", "ROBERT", "JENNIFER", "MICHAEL",
                                        "LINDA", "DAVID", "ELIZABETH", "WILLIAM"};
    static const char* const last[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA",
                                       "MILLER", "DAVIS", "RODRIGUEZ", "MARTINEZ"};
    out += first[i % 10];
    out += ',';
    out += last[(i / 10) % 10];
}

// A comma list with a header line: a tenth of the records in a few ZIP codes near the Houston post
// office (enough for 5-digit containers), the rest spread over the country (the places given).
inline QByteArray makeJobList(int records, const std::vector<Place>& at)
{
    static const char* const houston[] = {"77002", "77005", "77019", "77024", "77056", "77070", "77084"};
    QByteArray out = "FIRST NAME,LAST NAME,COMPANY,ADDRESS,CITY,STATE,ZIP\n";
    out.reserve(records * 70);
    for (int i = 0; i < records; ++i) {
        appendPersonName(out, i);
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

// The list's ZIP code column, as sort numbers its fields.
constexpr int listZipField = 7;

// Fonts, printing and windows need the application object; the benchmark program has none of its
// own, so the first benchmark that needs one makes it (offscreen unless a platform is set). False
// when another kind of application object is already in place.
inline bool ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_zelmoro";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The heap as the program arranges it first thing in main (large pages for its first 128 MB), so
// that a whole job run in process costs what it costs in the program. Once per process.
inline void heapAsInTheProgram()
{
    static const bool done = (platform::useLargePagesForHeap(std::size_t(128) << 20), true);
    (void)done;
}

// The CPU time (user and system) this process has used so far, in milliseconds.
inline double ownCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Reports the peak memory of the process so far as the counter max_rss_mb.
inline void countPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace bench
