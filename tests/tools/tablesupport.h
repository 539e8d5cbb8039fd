#pragma once
// Helpers of the table-builder tests: reading a set's files the way the presort reads them.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

namespace tabletest {

// The lines of a table file (a final line feed adds no empty line).
inline QStringList lines(const QString& folder, const QString& name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
}

// The label a chart gives a prefix: line |chart[prefix]| of the list.
inline QString labelOf(const QString& folder, const QString& chart, const QString& list, int prefix)
{
    const QStringList values = lines(folder, chart);
    const QStringList labels = lines(folder, list);
    if (prefix >= values.size())
        return QStringLiteral("<no chart line>");
    const int line = std::abs(values.at(prefix).toInt());
    if (line == 0 || line >= labels.size())
        return QStringLiteral("<none>");
    return labels.at(line);
}

// Rewrites a file through an edit of its lines, with LF line ends.
inline void editLines(const QString& folder, const QString& name, const std::function<void(QStringList&)>& edit)
{
    QStringList content = lines(folder, name);
    edit(content);
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write((content.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

inline QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace tabletest
