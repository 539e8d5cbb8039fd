// A whole job on 100,000 records held in a dBase table, side by side with the same records as a
// comma list: reading and checking, the presort with the built table set, writing the sequence,
// sack and tracking values back into the list's own columns, and the label data file. Both lists
// have the same columns, so the two runs differ only in the list's kind. The time of each part is
// reported as read_ms, sort_ms and write_ms, and the peak memory as max_rss_mb.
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
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::Place;

struct Column {
    const char* name;
    int width;
};
const Column columns[] = {{"FIRST", 12}, {"LAST", 12}, {"COMPANY", 20}, {"ADDRESS", 30}, {"CITY", 28},
                          {"STATE", 2},  {"ZIP", 10},  {"SEQUENCE", 6}, {"SACK", 5},     {"TRACKING", 22}};

// The values of record i: a tenth in a few ZIP codes near the post office, the rest spread over
// the country; the sort columns empty.
std::vector<QByteArray> recordValues(int i, const std::vector<Place>& at)
{
    static const char* const first[] = {"MARY", "JAMES", "PATRICIA", "ROBERT", "JENNIFER"};
    static const char* const last[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA"};
    static const char* const houston[] = {"77002", "77005", "77019", "77024", "77056", "77070", "77084"};
    const bool near = i % 10 == 0;
    const Place& p = at[size_t(i) * 7919 % at.size()];
    return {first[i % 5], last[i % 6], "", QByteArray::number(100 + i % 9800) + " MAIN ST",
            near ? QByteArray("HOUSTON") : p.city.toUpper().left(28), near ? QByteArray("TX") : p.state,
            near ? QByteArray(houston[(i / 10) % 7]) : p.zip, "", "", ""};
}

QByteArray commaList(int records, const std::vector<Place>& at)
{
    QByteArray out;
    for (const Column& c : columns)
        out += QByteArray(c.name) + (&c == &columns[9] ? '\n' : ',');
    for (int i = 0; i < records; ++i) {
        const std::vector<QByteArray> values = recordValues(i, at);
        out += QByteArrayList(values.begin(), values.end()).join(',') + '\n';
    }
    return out;
}

void putLittle(QByteArray& bytes, int at, quint32 value, int size)
{
    for (int k = 0; k < size; ++k)
        bytes[at + k] = char((value >> (8 * k)) & 0xFF);
}

QByteArray dBaseTable(int records, const std::vector<Place>& at)
{
    const int fields = int(std::size(columns));
    int recordLength = 1;
    for (const Column& c : columns)
        recordLength += c.width;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    putLittle(out, 4, quint32(records), 4);
    putLittle(out, 8, quint32(32 * (fields + 1) + 1), 2);
    putLittle(out, 10, quint32(recordLength), 2);
    for (const Column& c : columns) {
        QByteArray d(32, '\0');
        d.replace(0, int(qstrlen(c.name)), c.name);
        d[11] = 'C';
        d[16] = char(c.width);
        out += d;
    }
    out += '\r';
    out.reserve(out.size() + qsizetype(records) * recordLength + 1);
    for (int i = 0; i < records; ++i) {
        out += ' ';
        const std::vector<QByteArray> values = recordValues(i, at);
        for (int f = 0; f < fields; ++f)
            out += values[size_t(f)].leftJustified(columns[f].width, ' ', true);
    }
    out += '\x1a';
    return out;
}

// Argument 0: the comma list; 1: the dBase table.
void BM_WholeJobByListKind(benchmark::State& state)
{
    bench::JobHome home;
    jobdata::Mailing& mailing = home.mailing;
    jobdata::Context& context = home.context;
    // Marketing Mail parcels of 8 ounces entered at the Houston SCF, written back in the list's
    // own sort columns.
    jobdata::statement::addSortColumns.set(context.settings, QStringLiteral("f"));

    const int records = 100000;
    const bool dBase = state.range(0) == 1;
    const std::vector<Place> places = bench::placesInUse();
    const QByteArray list = dBase ? dBaseTable(records, places) : commaList(records, places);
    const QString path = home.folders.listFolder + (dBase ? QStringLiteral("mailing.dbf") : QStringLiteral("mailing.csv"));

    double readMs = 0, sortMs = 0, writeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size()) {
            state.SkipWithError("cannot write the list");
            break;
        }
        file.close();
        state.ResumeTiming();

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
        sortMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        if (!output::OutFile(mailing, context, {true, {}}).printNow) {
            state.SkipWithError("the list was not written");
            break;
        }
        output::emptyTables(mailing);
        writeMs += double(clock.nsecsElapsed()) / 1e6;
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetLabel(dBase ? "dBase table" : "comma list");
    state.counters["read_ms"] = readMs / runs;
    state.counters["sort_ms"] = sortMs / runs;
    state.counters["write_ms"] = writeMs / runs;
    bench::countPeakMemory(state);
}
BENCHMARK(BM_WholeJobByListKind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
