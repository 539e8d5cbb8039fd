#pragma once
// Checks a written table set by reading its files back, as the presort will read them.
#include <QString>
#include <QStringList>

namespace tablebuilder {

// One text per problem found in the set folder; empty when the set is sound. Checked:
// - every file is there, plain text with LF line ends and a final line feed;
// - every chart has exactly 1000 lines, each a whole number naming a line of its list;
// - every prefix in use (a non-zero 3-digit chart value) has an SCF, an ADC, a mixed ADC and an NDC;
// - list lines have an edition in line 0 and end in a code the levels read (3-digit labels must
//   not, as the 3-digit level appends the prefix), and are used by some prefix; the code of an
//   SCF, NDC or ASF line names one of that facility's own prefixes;
// - exactly one ASF label contains "BUFFALO";
// - every 5-digit scheme line is well formed and every scheme id has its own line;
// - the zone file has an 8-digit stamp and a row for every origin in use with zones 1 to 9 for every
//   destination in use; the default local zone chart has 1001 lines, the default origin, the zone
//   file's stamp and its zones, 1 to 9 for every prefix in use;
// - the default post office ZIP code resolves to an SCF and an NDC.
QStringList validateSetFolder(const QString& folder);

} // namespace tablebuilder
