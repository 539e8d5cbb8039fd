#pragma once
// Readers of the USPS source files: TAB-separated lists whose first line names the columns, and
// the national zone charts in their fixed-width layout. Each reader checks the shape of what it
// reads and throws SourceError naming the file and line of the first fault.
#include "tablebuilder/tableset.h"

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace tablebuilder {

class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of the 3-digit ZIP code prefix matrix.
struct PrefixMatrixRow {
    int prefix = 0;
    QString threeDigitLabel;  // column A, cleaned
    QString schemeLabel;      // column B, cleaned
    bool inScheme = false;    // column B is a 3-digit scheme label
    QString scfLabel;         // column C, cleaned; empty when the list gives none
};

// A prefix and one text of a per-prefix list (a facility label or name).
struct PrefixText {
    int prefix = 0;
    QString text;
};

// One ZIP code of a 5-digit scheme.
struct SchemeZip {
    QString zip;    // five digits
    QString label;  // cleaned, ends in the scheme id
};

// The prefix matrix; prefixes flagged unassigned ("X") are left out.
std::vector<PrefixMatrixRow> readPrefixMatrix(const QString& path);
// A list of prefix and text (column 2): scheme labels, SCF or ADC labels, NDC names.
std::vector<PrefixText> readPrefixTexts(const QString& path);
// The NDC list: column 2 by prefix. Rows whose footnote column is "FT1" apply only to mail from
// the same area and are left out (the presort adds that case itself).
std::vector<PrefixText> readNdcList(const QString& path);
// The 5-digit scheme list: ZIP code and label; the label must end in the scheme id.
std::vector<SchemeZip> readFiveSchemes(const QString& path);
// A national zone chart: 8-character stamp line, then per origin 3 prefix characters and
// 2 characters per destination 1 to 999. CR LF or LF line ends. A later row of the same origin
// replaces an earlier one.
ZoneFile readZoneFile(const QString& path);

} // namespace tablebuilder
