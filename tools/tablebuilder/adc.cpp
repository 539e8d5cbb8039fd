// The ADC chart and list, and the mixed ADC chart and list made from them.
#include "tablebuilder/labels.h"
#include "tablebuilder/lists.h"

namespace tablebuilder {

// Labels from the list go into the chart first and the gaps are closed afterwards, so a filled
// prefix borrows a line that the ADC list itself supplied.
LabelTable buildAdc(const std::vector<PrefixText>& adcLabels, const PrefixSet& inUse, const QString& edition,
                    QStringList& madeUp)
{
    LabelTable table(edition);
    std::vector<int> retired;
    for (const PrefixText& row : adcLabels) {
        // A row without text is skipped before the use test: it sets no chart value and is not
        // reported as retired. If its prefix is in use and no other row names it, it is filled
        // below.
        if (row.text.isEmpty())
            continue;
        if (inUse[row.prefix])
            table.chart[row.prefix] = table.lineOf(row.text);
        else
            retired.push_back(row.prefix);
    }
    if (!retired.empty())
        madeUp << QStringLiteral("adcschrt.dat: %1 of the ADC list %2 no longer in use and left out")
                      .arg(prefixCount(retired), retired.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    // The chart is already filled when the notes are written, so the chart value of prefix leads
    // to the borrowed label.
    for (const auto& [prefix, source] : fillFromNearest(table, inUse)) {
        madeUp << QStringLiteral("adcschrt.dat: prefix %1 is in use but missing from the ADC list; it takes the ADC of "
                                 "prefix %2, \"%3\"")
                      .arg(pad3(prefix), pad3(source), table.lines().at(table.chart[prefix]));
    }
    return table;
}

LabelTable buildMixedAdc(const LabelTable& adc, const QString& edition, QStringList& madeUp)
{
    LabelTable table(edition);
    for (int origin = 0; origin < kChartLines; ++origin) {
        // The new table numbers its lines by itself, so the label text is carried over, not the
        // chart number. An origin without an ADC stays at 0.
        if (adc.chart[origin] > 0)
            table.chart[origin] = table.lineOf(adc.lines().at(adc.chart[origin]));
    }
    madeUp << QStringLiteral("madschrt.dat, madclist.dat: no mixed ADC list was available; made up: the mixed ADC "
                             "of mail from an origin prefix is the ADC that serves that prefix (%1 labels, taken from "
                             "adclist.dat)")
                  .arg(table.lines().size() - 1);
    return table;
}

} // namespace tablebuilder
