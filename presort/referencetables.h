#pragma once
// The reference tables of the table set in force: charts that map a 3-digit ZIP prefix to a line
// of their list, the label lists, the 5-digit scheme list and the zone label list.
#include <QString>
#include <QStringList>
#include <vector>

namespace presort {

// A chart holds one value for each 3-digit prefix 0 to 999.
using Chart = std::vector<int>;

extern Chart threeDigitChart;    // tdchrt.dat: line of tdlist.dat (absolute value); 0 = prefix not in use
extern Chart scfChart;           // scfchrt.dat
extern Chart threeSchemeChart;   // tdscchrt.dat
extern Chart adcChart;           // adcschrt.dat
extern Chart madcChart;          // madschrt.dat
extern Chart ndcChart;           // ndcchrt.dat
extern Chart asfChart;           // asfchrt.dat

extern QStringList threeDigitList;   // tdlist.dat
extern QStringList scfList;          // scflist.dat
extern QStringList threeSchemeList;  // tdsclist.dat
extern QStringList adcList;          // adclist.dat
extern QStringList madcList;         // madclist.dat
extern QStringList ndcList;          // ndclist.dat
extern QStringList asfList;          // asflist.dat
extern QStringList fiveSchemeList;   // schemeL606.dat
extern QStringList zoneList;         // zonelist.dat

// The chart's value for a prefix; 0 (none) for a prefix outside 0 to 999 or a short chart.
int chartValue(const Chart& chart, int prefix);
// Line n of a list; empty when the list has no such line.
QString listLine(const QStringList& list, int n);

} // namespace presort
