#include "tablebuilder/tableset.h"

namespace tablebuilder {

LabelTable::LabelTable(const QString& edition)
{
    m_lines << edition;
}

int LabelTable::lineOf(const QString& label)
{
    const auto found = m_index.constFind(label);
    if (found != m_index.constEnd())
        return found.value();
    const int line = int(m_lines.size());
    m_lines << label;
    m_index.insert(label, line);
    return line;
}

void LabelTable::renameLine(int line, const QString& label)
{
    // The old key is looked up from the line's text, so it must go before that text is
    // overwritten.
    m_index.remove(m_lines.at(line));
    m_lines[line] = label;
    m_index.insert(label, line);
}

} // namespace tablebuilder
