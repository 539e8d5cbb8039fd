#pragma once
// Builders of the chart/list pairs, the 5-digit scheme list and the zone label list of a set.
// Each takes the typed source records, keeps only prefixes in use (those of the prefix matrix),
// and appends to madeUp a line for everything it had to invent or change.
#include "tablebuilder/sources.h"
#include "tablebuilder/tableset.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tablebuilder {

using PrefixSet = std::vector<bool>;  // indexed by prefix 0 to 999

PrefixSet prefixesInUse(const std::vector<PrefixMatrixRow>& matrix);
// "005, 010-012, 090-099": the prefixes of a list condensed into runs, for notes.
QString prefixRuns(const std::vector<int>& prefixes);
// "prefix 876" or "prefixes 771, 872".
QString prefixCount(const std::vector<int>& prefixes);
// Gives every prefix in use that has no chart value the value of its nearest prefix in use that has
// one (the lower one first at equal distance). Returns the pairs (filled prefix, source prefix).
std::vector<std::pair<int, int>> fillFromNearest(LabelTable& table, const PrefixSet& inUse);

// 3-digit chart and list: column A of the prefix matrix without its final prefix, which the
// 3-digit level appends itself.
LabelTable buildThreeDigit(const std::vector<PrefixMatrixRow>& matrix, const QString& edition);
// 3-digit scheme chart and list (printed sorting lists only).
LabelTable buildThreeScheme(const std::vector<PrefixText>& schemes, const PrefixSet& inUse, const QString& edition);

// SCF chart and list. Lines read "CITY ST NNN" (the sorting list and the SCF level put "SCF " in
// front themselves). Prefixes in use that the SCF list leaves out get an SCF of their own, one per
// ADC they share, named by the 3-digit label of its lowest prefix. An SCF whose code is not one of
// its own prefixes is written "CITY ST NNN! DDD", DDD being its lowest prefix.
LabelTable buildScf(const std::vector<PrefixText>& scfLabels, const std::vector<PrefixMatrixRow>& matrix,
                    const std::vector<PrefixText>& adcLabels, const QString& edition, QStringList& madeUp);

// ADC chart and list; prefixes in use that the ADC list misses take the ADC of their nearest neighbour.
LabelTable buildAdc(const std::vector<PrefixText>& adcLabels, const PrefixSet& inUse, const QString& edition,
                    QStringList& madeUp);
// Mixed ADC chart and list, keyed by the origin prefix of the mail: the ADC that serves the origin.
LabelTable buildMixedAdc(const LabelTable& adc, const QString& edition, QStringList& madeUp);

// NDC chart and list from labels by prefix.
LabelTable buildNdc(const std::vector<PrefixText>& ndcLabels, const PrefixSet& inUse, const QString& edition,
                    QStringList& madeUp);
// Turns NDC names by prefix ("Dallas NDC") into label lines: each name takes the "NDC " label of a
// later list that covers most of its prefixes; a name without one gets a label made from its own
// prefixes ("NDC ATLANTA GA 303").
std::vector<PrefixText> ndcLabelsFromNames(const std::vector<PrefixText>& names, const std::vector<PrefixText>& labels,
                                           const std::vector<PrefixMatrixRow>& matrix, const QString& labelsSource,
                                           QStringList& madeUp);

// An auxiliary service facility: its label, the prefix it stands in, and the range of prefixes it
// may serve (only those sharing the facility's NDC are given to it).
struct AsfArea {
    QString label;
    int facilityPrefix;
    int first;
    int last;
};
const std::vector<AsfArea>& standardAsfAreas();
LabelTable buildAsf(const std::vector<AsfArea>& areas, const LabelTable& ndc, const PrefixSet& inUse,
                    const QString& edition, QStringList& madeUp);

// 5-digit scheme lines "ZIPCODE LABEL", ascending by ZIP code, for ZIP codes of prefixes in use.
QStringList buildFiveSchemes(const std::vector<SchemeZip>& zips, const PrefixSet& inUse, QStringList& madeUp);
// Zone label list: the edition, then "ZONE 1" to "ZONE 9".
QStringList buildZoneList(const QString& edition);

} // namespace tablebuilder
