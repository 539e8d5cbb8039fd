#pragma once
// What the benchmarks share: the file of real ZIP codes, cities and states their mailings are
// made from, the names of the generated addressees, and the peak-memory counter.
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

// Reports the peak memory of the process so far as the counter max_rss_mb.
inline void countPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace bench
