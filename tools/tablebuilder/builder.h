#pragma once
// Builds both reference-table sets, from the USPS data folder or, when that folder is absent, as a
// small demo; writes them below the share folder and checks what was written.
#include "tablebuilder/lists.h"
#include "tablebuilder/sources.h"
#include "tablebuilder/tableset.h"

#include <QString>
#include <QTextStream>
#include <optional>
#include <vector>

namespace tablebuilder {

// Everything one set is made from, already read and typed.
struct SetSources {
    QString name;  // "firsttables" or "secondtables"
    std::vector<PrefixMatrixRow> matrix;
    std::vector<PrefixText> threeSchemes;
    std::vector<PrefixText> scfLabels;
    std::vector<PrefixText> adcLabels;
    std::vector<PrefixText> ndcLabels;
    std::vector<SchemeZip> fiveSchemes;
    ZoneFile zones;
    QString zonesName;  // the zone chart's source, for notes
    std::optional<ZoneFile> zoneFallback;  // zones of another edition for pairs this one lacks
    QString zoneFallbackName;
    std::vector<AsfArea> asfAreas = standardAsfAreas();
    // Line 0 of the lists: the edition each was taken from.
    QString matrixEdition, adcEdition, ndcEdition, zoneEdition;
    SetNotes notes;  // header and sources; what is made up is added while building
};

TableSet buildSet(const SetSources& sources);

struct TableSets {
    TableSet first;
    TableSet second;
};

// Reads the USPS files of uspsFolder (throws SourceError when one is missing or malformed).
TableSets buildFromUsps(const QString& uspsFolder);
// A small, self-consistent demo standing in for the USPS data that was not found at missingFolder.
TableSets buildDemo(const QString& missingFolder);

// Builds both sets (the demo when uspsFolder does not exist), writes them to
// shareFolder/firsttables and shareFolder/secondtables and validates them. Reports to out and err;
// returns 0 when both sets were written and passed, 1 otherwise.
int runBuilder(const QString& uspsFolder, const QString& shareFolder, QTextStream& out, QTextStream& err);
// Validates existing set folders; returns 0 when all pass.
int runValidator(const QStringList& folders, QTextStream& out, QTextStream& err);

} // namespace tablebuilder
