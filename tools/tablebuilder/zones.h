#pragma once
// The national zone file of a set and the default local zone chart cut from it.
#include "tablebuilder/lists.h"
#include "tablebuilder/tableset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace tablebuilder {

// The zone character of a destination prefix (1 to 999) in a row's cells.
inline char zoneCell(const QByteArray& cells, int destination)
{
    return cells.at(2 * (destination - 1));
}

// Makes every zone that the presort can meet a digit from 1 to 9: a code that is not a digit, or a
// "0" for a destination prefix in use, takes the zone of the same pair in the fallback file when
// that is 1 to 9, else 8. Origins in use that have no row take the fallback's row. Returns the
// notes on what was changed.
QStringList repairZoneFile(ZoneFile& zones, const QString& sourceName, const ZoneFile* fallback,
                           const QString& fallbackName, const PrefixSet& inUse);

// The local zone chart for a post office ZIP code: line 0 its first three characters, line d the
// zone of prefix d from the origin's row, line 1000 the file's stamp. Throws std::runtime_error
// when the file has no row for that origin.
QStringList localZoneChart(const ZoneFile& zones, const QString& postOfficeZip);

// The zone file's bytes: the stamp line, then one line per origin, each ended by a line feed.
QByteArray zoneFileText(const ZoneFile& zones);

// Zone by distance between the SCFs of origin and destination, in miles.
int zoneForMiles(double miles);
double milesBetween(double latitude1, double longitude1, double latitude2, double longitude2);

} // namespace tablebuilder
