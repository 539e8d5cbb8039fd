/*
 * Renders a finished TableSet to bytes in memory and stores it as the files of one folder.
 * writeSet makes the folder, then passes the output of chartText, linesText, zoneFileText and
 * notesText to writeBytes, one file after another. The first failure throws WriteError and ends
 * the run, so files already written are new and the later ones keep their old content.
 */
#include "tablebuilder/writer.h"

#include "tablebuilder/zones.h"

#include <QDir>
#include <QSaveFile>

namespace tablebuilder {

const QStringList& tableFileNames()
{
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // run. The names must match those writeSet uses.
    static const QStringList names{
        QStringLiteral("tdchrt.dat"),   QStringLiteral("tdlist.dat"),   QStringLiteral("scfchrt.dat"),
        QStringLiteral("scflist.dat"),  QStringLiteral("tdscchrt.dat"), QStringLiteral("tdsclist.dat"),
        QStringLiteral("adcschrt.dat"), QStringLiteral("adclist.dat"),  QStringLiteral("madclist.dat"),
        QStringLiteral("madschrt.dat"), QStringLiteral("ndclist.dat"),  QStringLiteral("ndcchrt.dat"),
        QStringLiteral("asflist.dat"),  QStringLiteral("asfchrt.dat"),  QStringLiteral("schemeL606.dat"),
        QStringLiteral("zonelist.dat"), QStringLiteral("zonefile.dat"), QStringLiteral("zonechrt.dat"),
    };
    return names;
}

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that replaces the target at commit(). If opening or
    // writing fails, or the write is short, commit() is not reached and the target stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw WriteError(QStringLiteral("%1: cannot be written (%2)").arg(path, file.errorString()).toStdString());
}

QByteArray linesText(const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines) {
        text += line.toUtf8();
        text += '\n';
    }
    return text;
}

QByteArray chartText(const std::vector<int>& chart)
{
    QByteArray text;
    // Room for three digits and a line feed per value; longer numbers only make the buffer grow.
    text.reserve(qsizetype(chart.size()) * 4);
    for (const int value : chart) {
        text += QByteArray::number(value);
        text += '\n';
    }
    return text;
}

} // namespace

QString notesText(const SetNotes& notes)
{
    QString text = notes.header.join(QLatin1Char('\n')) + QStringLiteral("\n\nSources\n");
    for (const QString& line : notes.sources)
        text += QStringLiteral("- ") + line + QLatin1Char('\n');
    text += QStringLiteral("\nMade up or changed by the table builder\n");
    // Keeps the heading from standing without an entry when nothing was made up.
    if (notes.madeUp.isEmpty())
        text += QStringLiteral("- nothing\n");
    for (const QString& line : notes.madeUp)
        text += QStringLiteral("- ") + line + QLatin1Char('\n');
    return text;
}

void writeSet(const TableSet& set, const QString& folder)
{
    // mkpath also succeeds when the folder already exists, so a set can be written over an earlier
    // one.
    if (!QDir().mkpath(folder))
        throw WriteError(QStringLiteral("%1: cannot create the folder").arg(folder).toStdString());
    const QDir dir(folder);
    // Chart values are line numbers in the list, so both files must come from the same LabelTable.
    const auto pair = [&](const LabelTable& table, const char* chartName, const char* listName) {
        writeBytes(dir.filePath(QString::fromLatin1(chartName)), chartText(table.chart));
        writeBytes(dir.filePath(QString::fromLatin1(listName)), linesText(table.lines()));
    };
    pair(set.threeDigit, "tdchrt.dat", "tdlist.dat");
    pair(set.scf, "scfchrt.dat", "scflist.dat");
    pair(set.threeScheme, "tdscchrt.dat", "tdsclist.dat");
    pair(set.adc, "adcschrt.dat", "adclist.dat");
    pair(set.mixedAdc, "madschrt.dat", "madclist.dat");
    pair(set.ndc, "ndcchrt.dat", "ndclist.dat");
    pair(set.asf, "asfchrt.dat", "asflist.dat");
    writeBytes(dir.filePath(QStringLiteral("schemeL606.dat")), linesText(set.fiveScheme));
    writeBytes(dir.filePath(QStringLiteral("zonelist.dat")), linesText(set.zoneList));
    writeBytes(dir.filePath(QStringLiteral("zonefile.dat")), zoneFileText(set.zoneFile));
    writeBytes(dir.filePath(QStringLiteral("zonechrt.dat")), linesText(set.localZoneChart));
    // The notes go last, so they are replaced only after the other files have been committed.
    writeBytes(dir.filePath(QString::fromLatin1(kNotesFileName)), notesText(set.notes).toUtf8());
}

} // namespace tablebuilder
