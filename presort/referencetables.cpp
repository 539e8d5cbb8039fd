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

Chart& threeDigitChart = jobdata::currentContext().references.threeDigitChart;
Chart& scfChart = jobdata::currentContext().references.scfChart;
Chart& threeSchemeChart = jobdata::currentContext().references.threeSchemeChart;
Chart& adcChart = jobdata::currentContext().references.adcChart;
Chart& madcChart = jobdata::currentContext().references.madcChart;
Chart& ndcChart = jobdata::currentContext().references.ndcChart;
Chart& asfChart = jobdata::currentContext().references.asfChart;

QStringList& threeDigitList = jobdata::currentContext().references.threeDigitList;
QStringList& scfList = jobdata::currentContext().references.scfList;
QStringList& threeSchemeList = jobdata::currentContext().references.threeSchemeList;
QStringList& adcList = jobdata::currentContext().references.adcList;
QStringList& madcList = jobdata::currentContext().references.madcList;
QStringList& ndcList = jobdata::currentContext().references.ndcList;
QStringList& asfList = jobdata::currentContext().references.asfList;
QStringList& fiveSchemeList = jobdata::currentContext().references.fiveSchemeList;
QStringList& zoneList = jobdata::currentContext().references.zoneList;

int chartValue(const Chart& chart, int prefix)
{
    return prefix >= 0 && prefix < int(chart.size()) ? chart[std::size_t(prefix)] : 0;
}

QString listLine(const QStringList& list, int n)
{
    return n >= 0 && n < list.size() ? list.at(n) : QString();
}

namespace {

// The folder of the set in force, while the tables are still reached by name.
QString& g_loadedFolder = jobdata::currentContext().references.loadedFolder;

// One file of a set and where it goes: a chart or a list.
struct TableFile {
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

// The scheme index: the first line of fiveSchemeList for each 5-character ZIP key. It is rebuilt
// whenever fiveSchemeList is no longer the list it was built from (a new set, or a list changed
// in place), which a shared copy of the list detects cheaply: any change detaches one of the two.
struct SchemeIndex {
    QStringList source;
    QHash<QString, int> lineOf;
};

SchemeIndex& schemeIndex()
{
    static SchemeIndex index;
    return index;
}

const QHash<QString, int>& currentSchemeIndex()
{
    SchemeIndex& index = schemeIndex();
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

void setChartEntry(Chart& chart, int n, int value)
{
    if (n >= 0 && n < int(chart.size()))
        chart[std::size_t(n)] = value;
}

} // namespace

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
        if (f.chart)
            set.*(f.chart) = parseChart(path, lines);
        else
            set.*(f.list) = std::move(lines);
    }
    set.zoneFileStamp = presort::zoneFileStampIn(folder);
    return set;
}

void installTableSet(TableSet set)
{
    threeDigitChart = std::move(set.threeDigitChart);
    scfChart = std::move(set.scfChart);
    threeSchemeChart = std::move(set.threeSchemeChart);
    adcChart = std::move(set.adcChart);
    madcChart = std::move(set.madcChart);
    ndcChart = std::move(set.ndcChart);
    asfChart = std::move(set.asfChart);
    threeDigitList = std::move(set.threeDigitList);
    scfList = std::move(set.scfList);
    threeSchemeList = std::move(set.threeSchemeList);
    adcList = std::move(set.adcList);
    madcList = std::move(set.madcList);
    ndcList = std::move(set.ndcList);
    asfList = std::move(set.asfList);
    fiveSchemeList = std::move(set.fiveSchemeList);
    zoneList = std::move(set.zoneList);
    g_loadedFolder = set.folder;
    currentSchemeIndex();  // built once here rather than at the first lookup of a sort
}

void loadReferenceTables(const QString& folder)
{
    installTableSet(readTableSet(folder));
}

QString loadedTableFolder()
{
    return g_loadedFolder;
}

QDateTime tableChangeMoment()
{
    // Start-up sets the change date; the same day stands here for runs that have not started up.
    const QDate day =
        jobdata::tableChangeDate.isValid() ? jobdata::tableChangeDate : platform::usShortDate(QStringLiteral("12/1/18"));
    return day.startOfDay();
}

QString tableFolderFor(const QDateTime& moment)
{
    return platform::folders().resourceFolder
           + (moment < tableChangeMoment() ? QStringLiteral("firsttables/")
                                           : QStringLiteral("secondtables/"));
}

void reloadlabellists()
{
    platform::Folders& folders = platform::folders();
    const QString wanted = folders.tableFolder;
    TableSet set;
    try {
        set = readTableSet(wanted);
    } catch (...) {
        // The folder in force stays the one whose tables are in memory.
        if (!g_loadedFolder.isEmpty())
            folders.tableFolder = g_loadedFolder;
        throw;
    }
    const QString stamp = set.zoneFileStamp;
    installTableSet(std::move(set));
    folders.tableFolder = wanted;
    if (presort::zoneChartOutOfDate(stamp))
        presort::InstallLocalZoneChart();
}

bool useTableSetFor(const QDate& mailingDate)
{
    const QString wanted = tableFolderFor(mailingDate.startOfDay());
    platform::Folders& folders = platform::folders();
    if (wanted == folders.tableFolder && wanted == g_loadedFolder)
        return false;
    const QString previous = folders.tableFolder;
    folders.tableFolder = wanted;
    try {
        reloadlabellists();
    } catch (...) {
        folders.tableFolder = g_loadedFolder.isEmpty() ? previous : g_loadedFolder;
        throw;
    }
    return true;
}

QString fiveSchemeFinder(const QString& zip)
{
    QString key = zip;
    if (key.startsWith(u'-'))
        key.remove(0, 1);
    while (key.size() < 5)
        key.prepend(u'0');
    const QHash<QString, int>& index = currentSchemeIndex();
    const auto it = index.constFind(key);
    if (it == index.constEnd())
        return {};
    return fiveSchemeList.at(it.value()).toUpper();
}

void ndcasffootnotes(const QString& name)
{
    if (name == u"PR") {
        const int origin = platform::integerValue(platform::firstChars(jobdata::mailer::postOfficeZip.text(), 3));
        const QString entry = jobdata::mailer::entryKind.text();
        if (origin < 6 || origin > 9 || entry == u"2")
            return;
        const QString sanJuan = QStringLiteral("SCF SAN JUAN PR 006");
        ndcList.append(sanJuan);
        const int k = int(ndcList.indexOf(sanJuan));
        for (int n = 6; n <= 9; ++n)
            setChartEntry(ndcChart, n, k);
        // SCF entry at such a post office sorts as NDC entry.
        if (entry == u"1")
            jobdata::mailer::entryKind.set(QStringLiteral("2"));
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
        for (int n = 1; n < int(asfChart.size()); ++n) {
            if (asfChart[std::size_t(n)] == k)
                asfChart[std::size_t(n)] = 0;
        }
    } else if (name == u"OFFSHORE") {
        for (const int n : {6, 7, 8, 9, 967, 968, 969, 995, 996, 997, 998, 999}) {
            setChartEntry(asfChart, n, 0);
            setChartEntry(ndcChart, n, 0);
        }
    }
}

FootnoteState FootnoteState::capture()
{
    FootnoteState state;
    state.m_asfChart = asfChart;
    state.m_ndcChart = ndcChart;
    state.m_ndcList = ndcList;
    state.m_entryKind = jobdata::mailer::entryKind.text();
    return state;
}

void FootnoteState::restore() const
{
    asfChart = m_asfChart;
    ndcChart = m_ndcChart;
    ndcList = m_ndcList;
    if (jobdata::mailer::entryKind.text() != m_entryKind)
        jobdata::mailer::entryKind.set(m_entryKind);
}

} // namespace presort
