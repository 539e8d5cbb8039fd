#pragma once
// Zones: the distance band between the post office of mailing and a destination, read from the
// local zone chart of the context, and the zones present in a selection of the sorted pieces.
#include "jobdata/context.h"
#include "jobdata/jobtables.h"

#include <QString>
#include <vector>

namespace presort {

// The zone of a destination ZIP code (its sign is ignored): "1" to "9", or "1-2" when merge is
// set and the zone is 1 or 2. Some Pacific ZIP codes are zone "8" from any post office outside
// prefixes 962 to 969. Throws platform::ConversionError when the post office ZIP (mailer line 3)
// or the chart's line for the destination is not a number.
QString zoneFinder(const jobdata::Context& context, int zip, bool merge);

// The zones of the ZIP groups selected by package number (0 any), price level (NotSet any) and
// destination entry of the package's container (NotSet any), as "1-2", "3" ... "9" joined by
// "/" in that order; empty when nothing is selected. Adds the selected pieces to zonePieces (and,
// for packages marked negative, to zoneNegPieces) by zone, zones 1 and 2 together in the entry
// of zone 2. A zone outside 1 to 9 on the chart throws platform::ConversionError rather than
// leave pieces out of the tallies.
QString zonepkg(jobdata::JobTables& tables, const jobdata::Context& context, int pkg, jobdata::PriceLevel price,
                jobdata::DestinationEntry entry);

// The zone text of every package (index = package number, entry 0 empty) in one pass over the
// ZIP groups, as zonepkg would give it for each package alone; the tallies are not touched. For
// reports that list the zones of every package.
std::vector<QString> zonesOfEveryPackage(const jobdata::JobTables& tables, const jobdata::Context& context);

} // namespace presort
