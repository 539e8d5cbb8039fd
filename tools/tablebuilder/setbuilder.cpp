// Turns the typed sources of one set into its tables.
#include "tablebuilder/builder.h"
#include "tablebuilder/zones.h"

namespace tablebuilder {

TableSet buildSet(const SetSources& sources)
{
    TableSet set;
    set.name = sources.name;
    set.notes = sources.notes;
    // Refers to the notes inside the set, after they were copied from the sources: entries the
    // sources already hold stay in front, and the build steps below add theirs behind them.
    QStringList& madeUp = set.notes.madeUp;
    const PrefixSet inUse = prefixesInUse(sources.matrix);

    set.threeDigit = buildThreeDigit(sources.matrix, sources.matrixEdition);
    set.threeScheme = buildThreeScheme(sources.threeSchemes, inUse, sources.matrixEdition);
    set.scf = buildScf(sources.scfLabels, sources.matrix, sources.adcLabels, sources.matrixEdition, madeUp);
    set.adc = buildAdc(sources.adcLabels, inUse, sources.adcEdition, madeUp);
    // Works from the finished ADC table, as buildAsf does from the finished NDC table, so those
    // two must be built first.
    set.mixedAdc = buildMixedAdc(set.adc, sources.matrixEdition, madeUp);
    set.ndc = buildNdc(sources.ndcLabels, inUse, sources.ndcEdition, madeUp);
    set.asf = buildAsf(sources.asfAreas, set.ndc, inUse, sources.matrixEdition, madeUp);
    set.fiveScheme = buildFiveSchemes(sources.fiveSchemes, inUse, madeUp);
    set.zoneList = buildZoneList(sources.zoneEdition);

    // The repair gets the set's own copy, and sources.zones keeps the cells as read.
    set.zoneFile = sources.zones;
    madeUp << repairZoneFile(set.zoneFile, sources.zonesName, sources.zoneFallback ? &*sources.zoneFallback : nullptr,
                             sources.zoneFallbackName, inUse);
    // Cut after the repair, so that the local chart agrees with the zone file of the same set; the
    // validator compares the two cell by cell.
    set.localZoneChart = localZoneChart(set.zoneFile, QString::fromLatin1(kDefaultPostOfficeZip));
    return set;
}

} // namespace tablebuilder
