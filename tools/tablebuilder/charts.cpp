// Helpers shared by the chart builders, and the lists taken straight from the prefix matrix.
#include "tablebuilder/labels.h"
#include "tablebuilder/lists.h"

#include <algorithm>

namespace tablebuilder {

// The matrix alone decides which prefixes count as in use. Its prefixes index the vector directly,
// so they must lie in 0 to 999.
PrefixSet prefixesInUse(const std::vector<PrefixMatrixRow>& matrix)
{
    PrefixSet inUse(kChartLines, false);
    for (const PrefixMatrixRow& row : matrix)
        inUse[row.prefix] = true;
    return inUse;
}

// Only direct successors extend a run, so the list should be ascending and free of duplicates: 10,
// 11, 11, 12 gives "010-011, 011-012". An empty list gives an empty text.
QString prefixRuns(const std::vector<int>& prefixes)
{
    QStringList runs;
    std::size_t i = 0;
    while (i < prefixes.size()) {
        std::size_t j = i;
        while (j + 1 < prefixes.size() && prefixes[j + 1] == prefixes[j] + 1)
            ++j;
        runs << (j == i ? pad3(prefixes[i]) : pad3(prefixes[i]) + QLatin1Char('-') + pad3(prefixes[j]));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

QString prefixCount(const std::vector<int>& prefixes)
{
    return (prefixes.size() == 1 ? QStringLiteral("prefix ") : QStringLiteral("prefixes ")) + prefixRuns(prefixes);
}

// The search widens one step at a time in both directions. Say 100, 101, 102 and 104 are in use
// and only 100 and 104 have values: 102 passes over 101, which was empty in the source, finds both
// 100 and 104 at distance 2, and takes 100. If no prefix in use has a value, nothing is filled and
// the result is empty.
std::vector<std::pair<int, int>> fillFromNearest(LabelTable& table, const PrefixSet& inUse)
{
    // Look up the neighbours in the chart as it came from the source, not in values filled here.
    const std::vector<int> original = table.chart;
    std::vector<std::pair<int, int>> filled;
    for (int p = 0; p < kChartLines; ++p) {
        if (!inUse[p] || original[p] != 0)
            continue;
        for (int distance = 1; distance < kChartLines; ++distance) {
            int source = -1;
            if (p - distance >= 0 && inUse[p - distance] && original[p - distance] != 0)
                source = p - distance;
            else if (p + distance < kChartLines && inUse[p + distance] && original[p + distance] != 0)
                source = p + distance;
            if (source >= 0) {
                table.chart[p] = original[source];
                filled.emplace_back(p, source);
                break;
            }
        }
    }
    return filled;
}

// No use test is needed, since the matrix rows themselves define the prefixes in use. "DALLAS TX
// 752" is stored as "DALLAS TX".
LabelTable buildThreeDigit(const std::vector<PrefixMatrixRow>& matrix, const QString& edition)
{
    LabelTable table(edition);
    for (const PrefixMatrixRow& row : matrix)
        table.chart[row.prefix] = table.lineOf(withoutTrailingCode(row.threeDigitLabel));
    return table;
}

// A prefix without a scheme stays at 0. That is a normal state here, so gaps are neither filled
// nor noted, unlike in the ADC and NDC charts.
LabelTable buildThreeScheme(const std::vector<PrefixText>& schemes, const PrefixSet& inUse, const QString& edition)
{
    LabelTable table(edition);
    for (const PrefixText& row : schemes) {
        if (inUse[row.prefix] && !row.text.isEmpty())
            table.chart[row.prefix] = table.lineOf(row.text);
    }
    return table;
}

QStringList buildFiveSchemes(const std::vector<SchemeZip>& zips, const PrefixSet& inUse, QStringList& madeUp)
{
    // These point into zips, which must stay unchanged until the lines have been written.
    std::vector<const SchemeZip*> kept;
    kept.reserve(zips.size());
    int notInUse = 0;
    for (const SchemeZip& zip : zips) {
        // The first three characters are the prefix, so the ZIP text must keep its leading zeros:
        // "00501" belongs to prefix 5.
        if (inUse[QStringView(zip.zip).left(3).toInt()])
            kept.push_back(&zip);
        else
            ++notInUse;
    }
    // The sort must be stable: among equal ZIP codes the source order decides which line is kept.
    std::stable_sort(kept.begin(), kept.end(), [](const SchemeZip* a, const SchemeZip* b) { return a->zip < b->zip; });
    QStringList lines;
    int duplicates = 0;
    for (const SchemeZip* zip : kept) {
        // The presort takes the first line of a ZIP code; a second one could never be read.
        if (!lines.isEmpty() && lines.constLast().startsWith(zip->zip)) {
            // Equal ZIP codes are neighbours after the sort, so looking at the last line written
            // is enough. Three lines of one ZIP code count as two repeats.
            ++duplicates;
            continue;
        }
        lines << zip->zip + QLatin1Char(' ') + zip->label;
    }
    if (notInUse > 0)
        madeUp << (notInUse == 1 ? QStringLiteral("schemeL606.dat: 1 ZIP code of a prefix not in use left out")
                                 : QStringLiteral("schemeL606.dat: %1 ZIP codes of prefixes not in use left out").arg(notInUse));
    if (duplicates > 0)
        madeUp << QStringLiteral("schemeL606.dat: %1 repeated ZIP code lines left out (the first line of each ZIP code kept)")
                      .arg(duplicates);
    return lines;
}

QStringList buildZoneList(const QString& edition)
{
    QStringList lines{edition};
    for (int zone = 1; zone <= 9; ++zone)
        lines << QStringLiteral("ZONE %1").arg(zone);
    return lines;
}

} // namespace tablebuilder
