#pragma once
// The in-memory form of one reference-table set: seven chart/list pairs, the 5-digit scheme list,
// the zone label list, the national zone file and the default local zone chart, plus the notes
// that say where each part came from.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace tablebuilder {

// Charts have one line per 3-digit prefix 0 to 999.
constexpr int kChartLines = 1000;
// Destinations of a zone file row: prefixes 1 to 999, two characters each (zone, flag).
constexpr int kZoneDestinations = 999;
constexpr int kZoneCellsLength = 2 * kZoneDestinations;

// A chart (prefix -> list line) with its list of label lines. Line 0 of the list is the edition
// text; a chart value of 0 refers to no line.
class LabelTable {
public:
    explicit LabelTable(const QString& edition = QString());

    // The line holding this label, appended when the list does not hold it yet.
    int lineOf(const QString& label);
    // Changes the text of an existing label line (keeps the index consistent).
    void renameLine(int line, const QString& label);

    std::vector<int> chart = std::vector<int>(kChartLines, 0);
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
    QHash<QString, int> m_index;
};

// The national zone file: an 8-character edition stamp and one row per origin prefix. A row's
// cells hold, for destination d (1 to 999), the zone character at 2*(d-1) and a flag after it.
struct ZoneFile {
    QByteArray stamp;
    std::map<int, QByteArray> rows;
};

// Where a part of a set came from: printed into the set's notes.
struct SetNotes {
    QStringList header;
    QStringList sources;
    QStringList madeUp;
};

struct TableSet {
    QString name;  // "firsttables" or "secondtables"
    LabelTable threeDigit, scf, threeScheme, adc, mixedAdc, ndc, asf;
    QStringList fiveScheme;  // "ZIPCODE LABEL...SCHEMEID", ascending by ZIP code
    QStringList zoneList;    // line 0 edition, lines 1 to 9 the zone labels
    ZoneFile zoneFile;
    QStringList localZoneChart;  // 1001 lines for the default post office
    SetNotes notes;
};

// The post office the default local zone chart is cut for.
inline constexpr const char* kDefaultPostOfficeZip = "77001";

} // namespace tablebuilder
