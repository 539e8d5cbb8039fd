#pragma once
// The reference tables in force: the charts that map a 3-digit ZIP prefix to a line of their list,
// the label lists, the 5-digit scheme list, the zone label list and the local zone chart. The presort
// layer reads them from a table set (presort/referencetables.h, presort/zonechart.h); this is only
// the data.
#include <QString>
#include <QStringList>
#include <vector>

namespace jobdata {

// A chart holds one value for each 3-digit prefix 0 to 999.
using Chart = std::vector<int>;

struct ReferenceTables {
    Chart threeDigitChart;    // tdchrt.dat: line of tdlist.dat (absolute value); 0 = prefix not in use
    Chart scfChart;           // scfchrt.dat
    Chart threeSchemeChart;   // tdscchrt.dat
    Chart adcChart;           // adcschrt.dat
    Chart madcChart;          // madschrt.dat
    Chart ndcChart;           // ndcchrt.dat
    Chart asfChart;           // asfchrt.dat
    QStringList threeDigitList;   // tdlist.dat
    QStringList scfList;          // scflist.dat
    QStringList threeSchemeList;  // tdsclist.dat
    QStringList adcList;          // adclist.dat
    QStringList madcList;         // madclist.dat
    QStringList ndcList;          // ndclist.dat
    QStringList asfList;          // asflist.dat
    QStringList fiveSchemeList;   // schemeL606.dat
    QStringList zoneList;         // zonelist.dat
    // The folder of the set in force, ending in "/"; empty before any set was loaded.
    QString loadedFolder;
    // The local zone chart: line 0 the origin, lines 1 to 999 the zone of each destination prefix,
    // line 1000 the edition stamp of the zone file it was cut from.
    QStringList zoneChart;
};

} // namespace jobdata
