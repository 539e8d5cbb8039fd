#include "presort/referencetables.h"

namespace presort {

Chart threeDigitChart;
Chart scfChart;
Chart threeSchemeChart;
Chart adcChart;
Chart madcChart;
Chart ndcChart;
Chart asfChart;

QStringList threeDigitList;
QStringList scfList;
QStringList threeSchemeList;
QStringList adcList;
QStringList madcList;
QStringList ndcList;
QStringList asfList;
QStringList fiveSchemeList;
QStringList zoneList;

int chartValue(const Chart& chart, int prefix)
{
    return prefix >= 0 && prefix < int(chart.size()) ? chart[std::size_t(prefix)] : 0;
}

QString listLine(const QStringList& list, int n)
{
    return n >= 0 && n < list.size() ? list.at(n) : QString();
}

} // namespace presort
