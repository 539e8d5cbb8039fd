/*
 * Repairs the national zone table, cuts one origin's chart from it, renders it to bytes and works
 * out zones from distance. A row holds two bytes per destination, with the zone of destination d
 * at byte 2 * (d - 1). repairZoneFile changes the rows in place, while localZoneChart and
 * zoneFileText only read them, so both must run after the repair if chart and file are to agree.
 * milesBetween and zoneForMiles keep no state; the miles from the first can be fed to the second.
 */
#include "tablebuilder/zones.h"

#include "tablebuilder/labels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tablebuilder {

QStringList repairZoneFile(ZoneFile& zones, const QString& sourceName, const ZoneFile* fallback,
                           const QString& fallbackName, const PrefixSet& inUse)
{
    QStringList notes;
    std::vector<int> copiedOrigins;
    // Without a fallback, origins in use that lack a row stay missing, and the bad codes found
    // below become 8.
    if (fallback) {
        for (int origin = 0; origin < kChartLines; ++origin) {
            // An existing row is not overwritten here, even if its codes are bad; those are mended
            // cell by cell below.
            if (!inUse[origin] || zones.rows.count(origin))
                continue;
            const auto row = fallback->rows.find(origin);
            if (row == fallback->rows.end())
                continue;
            zones.rows[origin] = row->second;
            copiedOrigins.push_back(origin);
        }
    }
    if (!copiedOrigins.empty())
        notes << QStringLiteral("zonefile.dat: %1 has no row for origin %2; taken from %3")
                     .arg(sourceName, prefixRuns(copiedOrigins), fallbackName);

    // Per replaced code: how many took the fallback's zone and how many took 8.
    std::map<char, std::pair<int, int>> replaced;
    // Copied rows pass through this loop too. A bad code in one meets the same bad code in the
    // fallback and so ends as 8.
    for (auto& [origin, cells] : zones.rows) {
        const QByteArray* fallbackCells = nullptr;
        if (fallback) {
            const auto row = fallback->rows.find(origin);
            if (row != fallback->rows.end())
                fallbackCells = &row->second;
        }
        for (int d = 1; d <= kZoneDestinations; ++d) {
            const char zone = zoneCell(cells, d);
            // A "0" may stay for a destination not in use. For example, "0" at d = 5 is kept while
            // inUse[5] is false and replaced when it is true.
            const bool readable = (zone >= '1' && zone <= '9') || (zone == '0' && !inUse[d]);
            if (readable)
                continue;
            // With no fallback row, "0" stands in, fails the range test below and leads to 8.
            const char other = fallbackCells ? zoneCell(*fallbackCells, d) : '0';
            if (other >= '1' && other <= '9') {
                // Changes just the zone byte and leaves the second byte of the pair alone. The
                // variable zone is a copy, so the count still goes under the old code.
                cells[2 * (d - 1)] = other;
                ++replaced[zone].first;
            } else {
                cells[2 * (d - 1)] = '8';
                ++replaced[zone].second;
            }
        }
    }
    // One note per replaced code, in code order. With counts 5 and 2, the note reports 7 codes: 5
    // by the fallback's zone, 2 by 8.
    for (const auto& [code, counts] : replaced) {
        QString how;
        if (counts.first > 0)
            how = QStringLiteral("%1 by the zone of the same pair in %2").arg(counts.first).arg(fallbackName);
        if (counts.second > 0) {
            if (!how.isEmpty())
                how += QStringLiteral(", ");
            how += QStringLiteral("%1 by 8").arg(counts.second);
        }
        notes << QStringLiteral("zonefile.dat: %1 zone codes \"%2\" %3 replaced: %4")
                     .arg(counts.first + counts.second)
                     .arg(QChar::fromLatin1(code))
                     .arg(code == '0' ? QStringLiteral("of prefixes in use") : QStringLiteral("(not a zone digit)"))
                     .arg(how);
    }
    return notes;
}

QStringList localZoneChart(const ZoneFile& zones, const QString& postOfficeZip)
{
    const QString originText = postOfficeZip.left(3);
    const auto origin = parsePrefix(originText);
    // An unreadable prefix is mapped to end(), so it raises the same error as an origin without a
    // row.
    const auto row = origin ? zones.rows.find(*origin) : zones.rows.end();
    if (row == zones.rows.end())
        throw std::runtime_error(QStringLiteral("the zone file has no row for origin %1").arg(originText).toStdString());
    QStringList chart{originText};
    for (int d = 1; d <= kZoneDestinations; ++d)
        chart << QString(QChar::fromLatin1(zoneCell(row->second, d)));
    chart << QString::fromLatin1(zones.stamp);
    return chart;
}

QByteArray zoneFileText(const ZoneFile& zones)
{
    QByteArray text;
    // Three origin digits and a line feed make the 4 per row; the 9 covers an 8-character stamp
    // and its line feed.
    text.reserve(qsizetype(zones.rows.size()) * (4 + kZoneCellsLength) + 9);
    text += zones.stamp;
    text += '\n';
    for (const auto& [origin, cells] : zones.rows) {
        text += pad3(origin).toLatin1();
        text += cells;
        text += '\n';
    }
    return text;
}

int zoneForMiles(double miles)
{
    // Upper limits of zones 1 to 7, each inclusive: 50 miles is zone 1, 50.1 is zone 2, 1800 is
    // zone 7, and anything above is zone 8.
    static const double limits[] = {50, 150, 300, 600, 1000, 1400, 1800};
    int zone = 1;
    for (const double limit : limits) {
        if (miles <= limit)
            return zone;
        ++zone;
    }
    return 8;
}

// Great-circle distance by the haversine formula, treating the earth as a sphere. Arguments are in
// degrees.
double milesBetween(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double earthRadiusMiles = 3958.8;
    constexpr double toRadians = 3.14159265358979323846 / 180.0;
    const double dLat = (latitude2 - latitude1) * toRadians;
    const double dLon = (longitude2 - longitude1) * toRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(latitude1 * toRadians) * std::cos(latitude2 * toRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root just above 1 for nearly opposite points, where asin would return
    // NaN. From pole to pole a is 1 and the result about 12,437 miles.
    return 2 * earthRadiusMiles * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace tablebuilder
