#pragma once
// The reference tables (jobdata::ReferenceTables) read from a table set: charts that map a 3-digit
// ZIP prefix to a line of their list, the label lists, the 5-digit scheme list and the zone label
// list; and the lookups and footnotes that work on them. The loaders fill the ReferenceTables they
// are given; everything else reads the tables it is handed.
//
// Two dated sets ship side by side in the resource folder, "firsttables/" and "secondtables/".
// A set is always read whole into a TableSet first and only then put in force, so a set that
// fails to load part-way never leaves two editions mixed in memory.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "jobdata/context.h"
#include "jobdata/referencedata.h"

namespace presort {

// A chart holds one value for each 3-digit prefix 0 to 999.
using Chart = jobdata::Chart;
inline constexpr int chartLines = 1000;

// The chart's value for a prefix; 0 (none) for a prefix outside 0 to 999 or a short chart.
int chartValue(const Chart& chart, int prefix);
// Line n of a list; empty when the list has no such line.
QString listLine(const QStringList& list, int n);

// ---- Table sets ---------------------------------------------------------------------------

// One complete set as read from its folder, not yet in force.
struct TableSet {
    QString folder;  // the folder it was read from, ending in "/"
    Chart threeDigitChart, scfChart, threeSchemeChart, adcChart, madcChart, ndcChart, asfChart;
    QStringList threeDigitList, scfList, threeSchemeList, adcList, madcList, ndcList, asfList;
    QStringList fiveSchemeList, zoneList;
    QString zoneFileStamp;  // the first 8 characters of the first line of zonefile.dat
};

// The 16 table files of a set, in the order they are loaded.
const QStringList& tableFileNames();

// Reads every file of the set in folder (ending in "/"), plus the stamp of its zonefile.dat.
// Throws platform::FileError when a file cannot be opened and platform::ConversionError when a
// chart is shorter than 1000 lines or holds something other than a whole number; both messages
// name the file (and the line). Nothing in force changes.
TableSet readTableSet(const QString& folder);

// Puts a set that was read whole in force in the reference tables.
void installTableSet(jobdata::ReferenceTables& references, TableSet set);

// Reads the set in folder and puts it in force in the reference tables (start-up). On failure
// the tables stay as they were. Does not touch the local zone chart.
void loadReferenceTables(jobdata::ReferenceTables& references, const QString& folder);

// The folder of the set in force in the reference tables; empty before any set was loaded.
QString loadedTableFolder(const jobdata::ReferenceTables& references);

// From this moment (1 December 2018, midnight, local time) the second set applies.
QDateTime tableChangeMoment();
// The table folder in force at a moment: resourceFolder + "firsttables/" before the change,
// resourceFolder + "secondtables/" from it on.
QString tableFolderFor(const QDateTime& moment);

// Loads the 16 lists from tableFolder into the reference tables and brings their local zone
// chart up to date (rebuilt when the zone file's stamp or the post office ZIP of the settings no
// longer match it). The set is read whole before it is put in force; on failure the set in
// force, and tableFolder with it, stay as they were and the error is thrown on.
void reloadlabellists(jobdata::ReferenceTables& references, const jobdata::Settings& settings);

// Makes the set of the mailing date the one in force, reloading (with reloadlabellists) only when
// the date lies on the other side of the change from the set in force. Returns true when the set
// was switched. On failure nothing changes and the error is thrown on.
bool useTableSetFor(jobdata::ReferenceTables& references, const jobdata::Settings& settings,
                    const QDate& mailingDate);

// ---- Lookups and footnotes -----------------------------------------------------------------

// The scheme line of a ZIP code, upper-cased; empty when the ZIP code belongs to no scheme.
// A leading "-" is dropped and the code padded with leading zeros to 5 characters ("501" looks
// up "00501"). Looked up through an index built from fiveSchemeList, not by a scan.
QString fiveSchemeFinder(const jobdata::ReferenceTables& references, const QString& zip);

// Applies a labeling-list footnote to the charts and lists of the context in memory: "PR",
// "BUFFALO" or "OFFSHORE"; any other name changes nothing. Reads the origin prefix and the entry
// kind from mailer lines 3 and 4; "PR" may set mailer line 4 to "2" in memory.
void ndcasffootnotes(jobdata::Context& context, const QString& name);

// What the footnotes change, kept so that it can be put back after the sort. Putting back these
// copies is the same as reading asfchrt.dat, ndcchrt.dat, ndclist.dat and mailer.dat again, but
// needs no file and cannot fail half-way.
class FootnoteState {
public:
    // Copies the ASF and NDC charts, the NDC list and mailer line 4 as they stand now.
    static FootnoteState capture(const jobdata::Context& context);
    void restore(jobdata::Context& context) const;

private:
    Chart m_asfChart;
    Chart m_ndcChart;
    QStringList m_ndcList;
    QString m_entryKind;
};

// Captures the footnote state of a context when made and restores it when it goes out of scope,
// so the footnotes are undone on every path out of a sort, an error included. Make it after the
// table set for the sort is in force and before the first footnote.
class FootnoteGuard {
public:
    explicit FootnoteGuard(jobdata::Context& context)
        : m_context(context), m_state(FootnoteState::capture(context))
    {
    }
    ~FootnoteGuard() { m_state.restore(m_context); }
    FootnoteGuard(const FootnoteGuard&) = delete;
    FootnoteGuard& operator=(const FootnoteGuard&) = delete;

private:
    jobdata::Context& m_context;
    FootnoteState m_state;
};

} // namespace presort
