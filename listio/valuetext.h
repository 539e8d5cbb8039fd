#pragma once
// Small helpers for the values of list fields.
#include <QString>
#include <vector>

namespace listio {

// The value without leading and trailing blanks and control characters.
inline QString trimBlanks(const QString& value)
{
    qsizetype from = 0;
    qsizetype to = value.size();
    while (from < to && value.at(from).unicode() <= 32)
        ++from;
    while (to > from && value.at(to - 1).unicode() <= 32)
        --to;
    return from == 0 && to == value.size() ? value : value.mid(from, to - from);
}

// All characters ASCII digits (false for the empty text).
inline bool allDigits(const QString& value)
{
    if (value.isEmpty())
        return false;
    for (const QChar c : value) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The field of a column; empty for a column the record does not have (or none, -1).
inline QString fieldAt(const std::vector<QString>& fields, int column)
{
    return column >= 0 && size_t(column) < fields.size() ? fields[size_t(column)] : QString();
}

inline void setFieldAt(std::vector<QString>& fields, int column, const QString& value)
{
    if (column >= 0 && size_t(column) < fields.size())
        fields[size_t(column)] = value;
}

} // namespace listio
