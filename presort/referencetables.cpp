/*
 * Turns the files of a table set into the charts and label lists the sort levels look prefixes up
 * in, and edits some of them in memory for labeling footnotes. A switch of edition runs from
 * useTableSetFor through reloadlabellists: readTableSet fills a separate TableSet, installTableSet
 * moves it into the ReferenceTables, and only then is the local zone chart checked against the new
 * stamp. ZIP scheme lookups go through one process-wide hash index that follows whichever list it
 * is asked about. Footnotes overwrite the live charts, so a FootnoteState has to be captured
 * before the first of them and restored after the sort.
 */
#include "presort/referencetables.h"

#include "jobdata/context.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "presort/zonechart.h"

#include <QFile>
#include <QHash>
#include <array>
#include <utility>

namespace presort {

// The bound is the chart's own size, so a chart not loaded yet answers 0 for every prefix instead
// of being read out of range.
int chartValue(const Chart& chart, int prefix)
{
    return prefix >= 0 && prefix < int(chart.size()) ? chart[std::size_t(prefix)] : 0;
}

QString listLine(const QStringList& list, int n)
{
    return n >= 0 && n < list.size() ? list.at(n) : QString();
}

namespace {

// One file of a set and where it goes: a chart or a list.
struct TableFile {
    // Exactly one of the two member pointers is set in a row. readTableSet tests the chart first
    // and otherwise follows the list without a test, so a row with both null would break it.
    const char* name;
    Chart TableSet::*chart;
    QStringList TableSet::*list;
};

// The load order of the set.
const std::array<TableFile, 16>& tableFiles()
{
    static const std::array<TableFile, 16> files = {{
        {"tdchrt.dat", &TableSet::threeDigitChart, nullptr},
        {"tdlist.dat", nullptr, &TableSet::threeDigitList},
        {"scfchrt.dat", &TableSet::scfChart, nullptr},
        {"scflist.dat", nullptr, &TableSet::scfList},
        {"tdscchrt.dat", &TableSet::threeSchemeChart, nullptr},
        {"tdsclist.dat", nullptr, &TableSet::threeSchemeList},
        {"adcschrt.dat", &TableSet::adcChart, nullptr},
        {"adclist.dat", nullptr, &TableSet::adcList},
        {"madclist.dat", nullptr, &TableSet::madcList},
        {"madschrt.dat", &TableSet::madcChart, nullptr},
        {"ndclist.dat", nullptr, &TableSet::ndcList},
        {"ndcchrt.dat", &TableSet::ndcChart, nullptr},
        {"asflist.dat", nullptr, &TableSet::asfList},
        {"asfchrt.dat", &TableSet::asfChart, nullptr},
        {"schemeL606.dat", nullptr, &TableSet::fiveSchemeList},
        {"zonelist.dat", nullptr, &TableSet::zoneList},
    }};
    return files;
}

// A chart's lines as whole numbers: exactly one per prefix 0 to 999. Blank lines after the
// thousandth are tolerated (a final empty line of an edited file); anything else is an error.
Chart parseChart(const QString& path, const QStringList& lines)
{
    if (lines.size() < chartLines)
        throw platform::ConversionError(
            QStringLiteral("The table file \"%1\" is damaged: it has %2 lines, a chart needs %3.")
                .arg(path)
                .arg(lines.size())
                .arg(chartLines));
    for (qsizetype n = chartLines; n < lines.size(); ++n) {
        if (!lines.at(n).trimmed().isEmpty())
            throw platform::ConversionError(
                QStringLiteral("The table file \"%1\" is damaged: it has more than %2 lines.")
                    .arg(path)
                    .arg(chartLines));
    }
    Chart chart(chartLines, 0);
    for (int n = 0; n < chartLines; ++n) {
        if (!platform::tryInteger(lines.at(n), &chart[std::size_t(n)]))
            throw platform::ConversionError(
                QStringLiteral("The table file \"%1\" is damaged: line %2 (prefix %3) is not a "
                               "number: \"%4\".")
                    .arg(path)
                    .arg(n + 1)
                    .arg(n, 3, 10, QLatin1Char('0'))
                    .arg(lines.at(n)));
    }
    return chart;
}

// The scheme index: the first line of a scheme list for each 5-character ZIP key. It is rebuilt
// whenever it is asked about another list than the one it was built from (another set, or a list
// changed in place), which a shared copy of the list detects cheaply: any change detaches one of
// the two. It is a cache of what the reference tables already hold, not data of a job, so one
// serves the whole process.
struct SchemeIndex {
    // Shares its buffer with the indexed list. Holding this copy also keeps that buffer alive, so
    // a later list cannot turn up at the same address and be mistaken for it.
    QStringList source;
    QHash<QString, int> lineOf;
};

SchemeIndex& schemeIndex()
{
    static SchemeIndex index;
    return index;
}

// The result refers to the one shared index, so a later call with a different list rewrites the
// hash under a reference still held. Use it before asking about another list.
const QHash<QString, int>& schemeIndexOf(const QStringList& fiveSchemeList)
{
    SchemeIndex& index = schemeIndex();
    // Only the buffer address and the size are compared, never the lines, which keeps the test
    // cheap enough to make on every lookup.
    if (index.source.constData() != fiveSchemeList.constData()
        || index.source.size() != fiveSchemeList.size()) {
        index.source = fiveSchemeList;
        index.lineOf.clear();
        index.lineOf.reserve(fiveSchemeList.size());
        // The first line of a ZIP code is the one found: walking backwards, it is inserted last.
        for (int n = int(fiveSchemeList.size()) - 1; n >= 0; --n) {
            const QString& line = fiveSchemeList.at(n);
            if (line.size() >= 5)
                index.lineOf.insert(line.left(5), n);
        }
    }
    return index.lineOf;
}

// A position outside the chart is ignored, so the footnotes can write their fixed prefixes even to
// an empty chart.
void setChartEntry(Chart& chart, int n, int value)
{
    if (n >= 0 && n < int(chart.size()))
        chart[std::size_t(n)] = value;
}

} // namespace

// Derived from the loader's own table, so a file added there appears here without a second list to
// maintain.
const QStringList& tableFileNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const TableFile& f : tableFiles())
            list.append(QLatin1String(f.name));
        return list;
    }();
    return names;
}

TableSet readTableSet(const QString& folder)
{
    TableSet set;
    set.folder = folder;
    for (const TableFile& f : tableFiles()) {
        const QString path = folder + QLatin1String(f.name);
        QStringList lines = platform::readTextLines(path);
        // Only charts are checked for shape; a list is taken with whatever lines it has. Nothing
        // here compares chart values with the length of their list, which is why the NDC levels
        // test a key with isLabelLine before using it.
        if (f.chart)
            set.*(f.chart) = parseChart(path, lines);
        else
            set.*(f.list) = std::move(lines);
    }
    set.zoneFileStamp = presort::zoneFileStampIn(folder);
    return set;
}

// Takes the set by value so its tables can be moved rather than copied. The zone file stamp is not
// kept in the reference tables; a caller that needs it must copy it out first.
void installTableSet(jobdata::ReferenceTables& references, TableSet set)
{
    references.threeDigitChart = std::move(set.threeDigitChart);
    references.scfChart = std::move(set.scfChart);
    references.threeSchemeChart = std::move(set.threeSchemeChart);
    references.adcChart = std::move(set.adcChart);
    references.madcChart = std::move(set.madcChart);
    references.ndcChart = std::move(set.ndcChart);
    references.asfChart = std::move(set.asfChart);
    references.threeDigitList = std::move(set.threeDigitList);
    references.scfList = std::move(set.scfList);
    references.threeSchemeList = std::move(set.threeSchemeList);
    references.adcList = std::move(set.adcList);
    references.madcList = std::move(set.madcList);
    references.ndcList = std::move(set.ndcList);
    references.asfList = std::move(set.asfList);
    references.fiveSchemeList = std::move(set.fiveSchemeList);
    references.zoneList = std::move(set.zoneList);
    references.loadedFolder = set.folder;
    // Built once here rather than at the first lookup of a sort.
    schemeIndexOf(references.fiveSchemeList);
}

void loadReferenceTables(jobdata::ReferenceTables& references, const QString& folder)
{
    // The argument is evaluated before the call, so an exception while reading leaves the
    // reference tables untouched.
    installTableSet(references, readTableSet(folder));
}

QString loadedTableFolder(const jobdata::ReferenceTables& references)
{
    return references.loadedFolder;
}

QDateTime tableChangeMoment()
{
    return jobdata::tableChangeDate.startOfDay();
}

QString tableFolderFor(const QDateTime& moment)
{
    return platform::folders().resourceFolder
           + (moment < tableChangeMoment() ? QStringLiteral("firsttables/")
                                           : QStringLiteral("secondtables/"));
}

void reloadlabellists(jobdata::ReferenceTables& references, const jobdata::Settings& settings)
{
    platform::Folders& folders = platform::folders();
    const QString wanted = folders.tableFolder;
    TableSet set;
    try {
        set = readTableSet(wanted);
    } catch (...) {
        // The folder in force stays the one whose tables are in memory.
        if (!references.loadedFolder.isEmpty())
            folders.tableFolder = references.loadedFolder;
        throw;
    }
    // Copied now because the set is moved away on the next step, while the zone chart test needs
    // the stamp after the new tables are in place.
    const QString stamp = set.zoneFileStamp;
    installTableSet(references, std::move(set));
    folders.tableFolder = wanted;
    if (presort::zoneChartOutOfDate(references, settings, stamp))
        presort::InstallLocalZoneChart(references, settings);
}

bool useTableSetFor(jobdata::ReferenceTables& references, const jobdata::Settings& settings,
                    const QDate& mailingDate)
{
    const QString wanted = tableFolderFor(mailingDate.startOfDay());
    platform::Folders& folders = platform::folders();
    // Both folders must match: the folder setting alone may name a set that was never read, since
    // loadedFolder stays empty until the first load.
    if (wanted == folders.tableFolder && wanted == references.loadedFolder)
        return false;
    const QString previous = folders.tableFolder;
    // reloadlabellists takes no folder argument but reads this setting, so it has to be changed
    // before the call.
    folders.tableFolder = wanted;
    try {
        reloadlabellists(references, settings);
    } catch (...) {
        // With a set in memory, the setting goes back to that set's folder. Before any set was
        // loaded there is none to name, so the value from before this call returns.
        folders.tableFolder = references.loadedFolder.isEmpty() ? previous : references.loadedFolder;
        throw;
    }
    return true;
}

QString fiveSchemeFinder(const jobdata::ReferenceTables& references, const QString& zip)
{
    QString key = zip;
    // One leading hyphen is removed before padding, so "-501" becomes "501" and then "00501".
    if (key.startsWith(u'-'))
        key.remove(0, 1);
    // Short codes are padded but long ones are not cut. The index holds 5-character keys only, so
    // a ZIP+4 string finds nothing.
    while (key.size() < 5)
        key.prepend(u'0');
    const QHash<QString, int>& index = schemeIndexOf(references.fiveSchemeList);
    const auto it = index.constFind(key);
    if (it == index.constEnd())
        return {};
    return references.fiveSchemeList.at(it.value()).toUpper();
}

// Writes straight into the context's live tables, so the change is seen by every later lookup
// until FootnoteState::restore puts the old values back.
void ndcasffootnotes(jobdata::Context& context, const QString& name)
{
    jobdata::ReferenceTables& references = context.references;
    Chart& asfChart = references.asfChart;
    Chart& ndcChart = references.ndcChart;
    QStringList& ndcList = references.ndcList;
    const QStringList& asfList = references.asfList;
    if (name == u"PR") {
        const int origin = platform::integerValue(
            platform::firstChars(jobdata::mailer::postOfficeZip.text(context.settings), 3));
        const QString entry = jobdata::mailer::entryKind.text(context.settings);
        // Applies only to origins 006 to 009, and not when the entry kind is already "2"; in
        // either case the NDC list and chart stay as they are.
        if (origin < 6 || origin > 9 || entry == u"2")
            return;
        const QString sanJuan = QStringLiteral("SCF SAN JUAN PR 006");
        ndcList.append(sanJuan);
        // Finds the first equal line, not necessarily the one just appended. In a list of 30 lines
        // without this text the new line is number 30 and prefixes 006 to 009 point to it; if the
        // text was there before, they point to the earlier line.
        const int k = int(ndcList.indexOf(sanJuan));
        for (int n = 6; n <= 9; ++n)
            setChartEntry(ndcChart, n, k);
        // SCF entry at such a post office sorts as NDC entry.
        if (entry == u"1")
            jobdata::mailer::entryKind.set(context.settings, QStringLiteral("2"));
    } else if (name == u"BUFFALO") {
        int k = 0;
        for (int n = int(asfList.size()) - 1; n >= 1; --n) {
            if (asfList.at(n).contains(QLatin1String("BUFFALO"))) {
                k = n;
                break;
            }
        }
        if (k == 0)
            return;
        // With its ASF value cleared, such a prefix is treated by asfndcEntrySort as lying in no
        // ASF and is looked up in the NDC chart instead.
        for (int n = 1; n < int(asfChart.size()); ++n) {
            if (asfChart[std::size_t(n)] == k)
                asfChart[std::size_t(n)] = 0;
        }
    } else if (name == u"OFFSHORE") {
        // Clearing both charts leaves these prefixes with neither an ASF nor an NDC.
        for (const int n : {6, 7, 8, 9, 967, 968, 969, 995, 996, 997, 998, 999}) {
            setChartEntry(asfChart, n, 0);
            setChartEntry(ndcChart, n, 0);
        }
    }
}

// Must cover everything ndcasffootnotes writes. A footnote that changes another table or setting
// needs a copy here and a matching line in restore, or its change outlives the sort.
FootnoteState FootnoteState::capture(const jobdata::Context& context)
{
    FootnoteState state;
    state.m_asfChart = context.references.asfChart;
    state.m_ndcChart = context.references.ndcChart;
    state.m_ndcList = context.references.ndcList;
    state.m_entryKind = jobdata::mailer::entryKind.text(context.settings);
    return state;
}

void FootnoteState::restore(jobdata::Context& context) const
{
    context.references.asfChart = m_asfChart;
    context.references.ndcChart = m_ndcChart;
    context.references.ndcList = m_ndcList;
    // Written back only when it differs, so a sort in which "PR" left the entry kind alone does
    // not touch the setting.
    if (jobdata::mailer::entryKind.text(context.settings) != m_entryKind)
        jobdata::mailer::entryKind.set(context.settings, m_entryKind);
}

} // namespace presort
