// The SCF chart and list.
#include "tablebuilder/labels.h"
#include "tablebuilder/lists.h"

#include <map>

namespace tablebuilder {

namespace {

QString withoutScfWord(const QString& label)
{
    static const QString word = QStringLiteral("SCF ");
    return label.startsWith(word) ? label.mid(word.size()) : label;
}

} // namespace

LabelTable buildScf(const std::vector<PrefixText>& scfLabels, const std::vector<PrefixMatrixRow>& matrix,
                    const std::vector<PrefixText>& adcLabels, const QString& edition, QStringList& madeUp)
{
    const PrefixSet inUse = prefixesInUse(matrix);
    LabelTable table(edition);
    for (const PrefixText& row : scfLabels) {
        if (inUse[row.prefix] && !row.text.isEmpty())
            table.chart[row.prefix] = table.lineOf(withoutScfWord(row.text));
    }

    // Prefixes in use without an SCF (the military prefixes): one SCF for each group of them that
    // shares an ADC, named after the 3-digit label of the group's lowest prefix.
    std::vector<QString> adcOf(kChartLines);
    for (const PrefixText& row : adcLabels)
        adcOf[row.prefix] = row.text;
    std::vector<QString> threeDigitOf(kChartLines);
    for (const PrefixMatrixRow& row : matrix)
        threeDigitOf[row.prefix] = row.threeDigitLabel;
    std::map<int, std::vector<int>> groups;  // lowest prefix -> members
    std::map<QString, int> groupOfAdc;
    for (int p = 0; p < kChartLines; ++p) {
        if (!inUse[p] || table.chart[p] != 0)
            continue;
        const QString key = adcOf[p].isEmpty() ? QStringLiteral("#%1").arg(p) : adcOf[p];
        const auto known = groupOfAdc.find(key);
        const int lowest = known == groupOfAdc.end() ? p : known->second;
        groupOfAdc.emplace(key, lowest);
        groups[lowest].push_back(p);
    }
    for (const auto& [lowest, members] : groups) {
        QString label = threeDigitOf[lowest];
        if (codeForm(label) != CodeForm::ThreeDigit)
            label += QLatin1Char(' ') + pad3(lowest);
        const int line = table.lineOf(label);
        for (const int p : members)
            table.chart[p] = line;
        madeUp << QStringLiteral("scflist.dat: the SCF list gives %1 no SCF; made up the SCF \"%2\"")
                      .arg(prefixCount(members), label);
    }

    // The SCF levels read the last three characters of a line as a prefix of that SCF; a facility
    // code that is not one of its own prefixes moves in front of a "!" mark.
    std::vector<int> lowestOfLine(table.lines().size(), -1);
    for (int p = kChartLines - 1; p >= 0; --p) {
        if (table.chart[p] > 0)
            lowestOfLine[table.chart[p]] = p;
    }
    for (int line = 1; line < int(table.lines().size()); ++line) {
        const QString text = table.lines().at(line);
        const int lowest = lowestOfLine[line];
        if (codeForm(text) == CodeForm::ThreeDigit) {
            const int code = QStringView(text).right(3).toInt();
            if (table.chart[code] == line)
                continue;
            table.renameLine(line, text + QStringLiteral("! ") + pad3(lowest));
        } else {
            table.renameLine(line, text + QLatin1Char(' ') + pad3(lowest));
        }
        madeUp << QStringLiteral("scflist.dat: \"%1\" does not end in one of its own prefixes; written \"%2\"")
                      .arg(text, table.lines().at(line));
    }
    return table;
}

} // namespace tablebuilder
