#pragma once
// The local zone chart: the zone of every destination 3-digit prefix for the one origin that the
// post office of mailing names, cut from the national zone file of the table set in force.
//
// The chart (jobdata::ReferenceTables::zoneChart) holds 1001 lines: line 0 the origin (the first three characters of the post office
// ZIP code), line d (1 to 999) the zone digit of destination prefix d, line 1000 the edition stamp
// of the zone file it was cut from. The user's copy is userTablesFolder + "zonechrt.dat"; a
// default copy lies in every table folder.
#include "jobdata/referencedata.h"
#include "jobdata/settings.h"

#include <QString>
#include <QStringList>

namespace presort {

inline constexpr int zoneChartLineCount = 1001;
inline constexpr const char* zoneChartFileName = "zonechrt.dat";
inline constexpr const char* zoneFileName = "zonefile.dat";

// Shown when the post office's origin is not in the national zone file.
QString zoneChartWarning();

// Copies the default chart fileName from tableFolder into userTablesFolder when the user's copy
// is missing, has no lines, or names another origin on line 0 than the default. Returns true when
// it copied. Nothing happens when the table folder has no default chart. Throws
// platform::FileError when the copy cannot be written.
bool installzonefile(const QString& fileName);

// Loads the zone chart of the reference tables from userTablesFolder + "zonechrt.dat" and pads
// it to 1001 lines (a missing file gives 1001 empty lines, which the out-of-date test then
// rebuilds). Throws platform::FileError when the file exists but cannot be read.
void loadZoneChart(jobdata::ReferenceTables& references);

// The edition stamp of tableFolder + "zonefile.dat": the first 8 characters of its first line.
// Reads only that line. Throws platform::FileError when the file cannot be opened.
QString zoneFileStamp();
// The same for the zone file of the given table folder.
QString zoneFileStampIn(const QString& folder);

// True when the post office ZIP (mailer line 3) is set and the chart was cut for another zone
// file edition (line 1000) or another origin (line 0).
bool zoneChartOutOfDate(const jobdata::ReferenceTables& references, const jobdata::Settings& settings,
                        const QString& stamp);

// The out-of-date test against tableFolder's zone file, rebuilding the chart when it fails.
// Returns true when the chart was rebuilt. Throws platform::FileError when the zone file cannot
// be read.
bool bringZoneChartUpToDate(jobdata::ReferenceTables& references, const jobdata::Settings& settings);

// Rebuilds the zone chart from tableFolder + "zonefile.dat" for the post office ZIP's origin and saves
// it to the user's "zonechrt.dat". When the zone file has no usable row for the origin, shows
// zoneChartWarning() and leaves both the chart in memory and the file unchanged. Returns true
// when the chart was rebuilt. Throws platform::FileError when the zone file cannot be read or the
// chart cannot be saved (the chart in memory then stays unchanged too).
bool InstallLocalZoneChart(jobdata::ReferenceTables& references, const jobdata::Settings& settings);

} // namespace presort
