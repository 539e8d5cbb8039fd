// The NDC chart and list.
#include "tablebuilder/labels.h"
#include "tablebuilder/lists.h"

#include <map>

namespace tablebuilder {

// Rows of prefixes not in use are dropped without a note, unlike in buildAdc. If a prefix has
// several rows with text, the last one sets its chart value.
LabelTable buildNdc(const std::vector<PrefixText>& ndcLabels, const PrefixSet& inUse, const QString& edition,
                    QStringList& madeUp)
{
    LabelTable table(edition);
    for (const PrefixText& row : ndcLabels) {
        if (inUse[row.prefix] && !row.text.isEmpty())
            table.chart[row.prefix] = table.lineOf(row.text);
    }
    for (const auto& [prefix, source] : fillFromNearest(table, inUse)) {
        madeUp << QStringLiteral("ndcchrt.dat: prefix %1 is in use but missing from the NDC list; it takes the NDC of "
                                 "prefix %2, \"%3\"")
                      .arg(pad3(prefix), pad3(source), table.lines().at(table.chart[prefix]));
    }
    return table;
}

namespace {

// "St. Louis NDC" -> "ST LOUIS"
QString cityOfName(const QString& name)
{
    QString city = name;
    // The ending is cut before the text is put in capitals, since this test is case-sensitive.
    if (city.endsWith(QLatin1String(" NDC")))
        city.chop(4);
    city.remove(QLatin1Char('.'));
    return cleanLabel(city.toUpper());
}

// A label for an NDC that no later list names: its city as the name gives it, the state and prefix
// of the first of its prefixes whose 3-digit label names that city (else of its lowest prefix).
QString madeUpNdcLabel(const QString& name, const std::vector<int>& prefixes, const std::vector<QString>& threeDigitOf)
{
    const QString city = cityOfName(name);
    // The list must not be empty. Its front is the first prefix in the order of the source rows,
    // which is the lowest one when those rows ascend.
    int chosen = prefixes.front();
    for (const int p : prefixes) {
        const QString place = labelName(threeDigitOf[p]);  // "ATLANTA GA"
        // Dropping the last word removes the state, so "ST LOUIS MO" matches the city "ST LOUIS".
        // A prefix that is not in the matrix has an empty label here and cannot match.
        if (place.section(QLatin1Char(' '), 0, -2) == city) {
            chosen = p;
            break;
        }
    }
    const QString state = labelName(threeDigitOf[chosen]).section(QLatin1Char(' '), -1);
    return QStringLiteral("NDC %1 %2 %3").arg(city, state, pad3(chosen));
}

} // namespace

// Works in three passes: it collects the prefixes and votes of each name, settles one label per
// name, then writes that label to every row of the name. Names are matched by their exact text, so
// two spellings count as two NDCs.
std::vector<PrefixText> ndcLabelsFromNames(const std::vector<PrefixText>& names, const std::vector<PrefixText>& labels,
                                           const std::vector<PrefixMatrixRow>& matrix, const QString& labelsSource,
                                           QStringList& madeUp)
{
    std::vector<QString> labelOf(kChartLines);
    for (const PrefixText& row : labels)
        labelOf[row.prefix] = row.text;
    std::vector<QString> threeDigitOf(kChartLines);
    for (const PrefixMatrixRow& row : matrix)
        threeDigitOf[row.prefix] = row.threeDigitLabel;

    // Per name: its prefixes, and how many of them each later "NDC " label covers.
    QStringList order;
    std::map<QString, std::vector<int>> prefixesOf;
    std::map<QString, std::map<QString, int>> votes;
    for (const PrefixText& row : names) {
        // The map sorts by name, so order separately keeps the sequence of first appearance, and
        // the notes follow the source.
        if (!prefixesOf.count(row.text))
            order << row.text;
        prefixesOf[row.text].push_back(row.prefix);
        const QString& label = labelOf[row.prefix];
        // A prefix that the later list lacks, or whose label begins otherwise, casts no vote but
        // still belongs to the name.
        if (label.startsWith(QLatin1String("NDC ")))
            ++votes[row.text][label];
    }

    std::map<QString, QString> labelOfName;
    for (const QString& name : order) {
        QString best;
        int bestCount = 0;
        for (const auto& [label, count] : votes[name]) {
            // The label with the most votes wins, even without a majority: with counts of 3, 2 and
            // 2, the 3 is enough. Because the comparison is strict, a tie goes to the label that
            // sorts first.
            if (count > bestCount) {
                best = label;
                bestCount = count;
            }
        }
        // Still empty only when none of the name's prefixes cast a vote.
        if (best.isEmpty()) {
            best = madeUpNdcLabel(name, prefixesOf[name], threeDigitOf);
            madeUp << QStringLiteral("ndclist.dat: \"%1\" has no NDC label in %2; made up \"%3\"")
                          .arg(name, labelsSource, best);
        }
        labelOfName[name] = best;
    }

    // One row comes out for each row that went in, in the same order. Prefixes not in use are
    // still among them; buildNdc is what drops those.
    std::vector<PrefixText> result;
    result.reserve(names.size());
    for (const PrefixText& row : names)
        result.push_back({row.prefix, labelOfName[row.text]});
    return result;
}

} // namespace tablebuilder
