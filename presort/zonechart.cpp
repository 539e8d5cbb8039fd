#include "presort/zonechart.h"

#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/wholefile.h"

#include <QByteArrayView>
#include <QFile>

namespace presort {

namespace {

constexpr int stampLength = 8;
constexpr int destinations = 999;
// The zone of destination d stands at character 4 + 2 * (d - 1), counting from 1; the last one
// (d = 999) is character 2000, so a row needs at least that many characters to be read whole.
constexpr int rowLengthNeeded = 3 + 2 * (destinations - 1) + 1;

QString defaultChartPath(const QString& fileName)
{
    return platform::folders().tableFolder + fileName;
}

QString userChartPath(const QString& fileName)
{
    return platform::folders().userTablesFolder + fileName;
}

QString zoneFilePath()
{
    return platform::folders().tableFolder + QLatin1String(zoneFileName);
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::FileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}

// Calls visit(lineNumber, line) for every line of the bytes, lines ended by CR LF, LF or CR, in
// one pass; stops early when visit returns false.
template <typename Visit>
void forEachLine(QByteArrayView bytes, Visit visit)
{
    qsizetype start = 0;
    int number = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        if (!visit(number++, bytes.sliced(start, i - start)))
            return;
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        visit(number, bytes.sliced(start));
}

QString stampOf(QByteArrayView firstLine)
{
    return platform::firstChars(QString::fromUtf8(firstLine), stampLength);
}

bool threeDigits(QByteArrayView line, int* value)
{
    if (line.size() < 3)
        return false;
    int v = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        v = v * 10 + (line[i] - '0');
    }
    *value = v;
    return true;
}

} // namespace

QString zoneChartWarning()
{
    return QStringLiteral("Sorry, your zone chart could not be installed. Please make sure your "
                          "mailing zip code on the mailer information screen is correct.");
}

bool installzonefile(const QString& fileName)
{
    const QString defaultPath = defaultChartPath(fileName);
    if (!QFile::exists(defaultPath))
        return false;
    const QByteArray defaultBytes = readWholeFile(defaultPath);
    const QString userPath = userChartPath(fileName);

    bool copy = !QFile::exists(userPath);
    if (!copy) {
        QStringList userLines;
        try {
            userLines = platform::readTextLines(userPath);
        } catch (const platform::FileError&) {
            // An unreadable copy is as good as none; the default replaces it.
        }
        const QStringList defaultLines = platform::splitLines(QString::fromUtf8(defaultBytes));
        copy = userLines.isEmpty() || userLines.at(0) != defaultLines.value(0);
    }
    if (copy)
        platform::writeWholeFile(userPath, defaultBytes, platform::AtLink::replace);
    return copy;
}

void loadZoneChart(jobdata::ReferenceTables& references)
{
    const QString path = userChartPath(QLatin1String(zoneChartFileName));
    QStringList lines;
    if (QFile::exists(path))
        lines = platform::readTextLines(path);
    while (lines.size() < zoneChartLineCount)
        lines.append(QString());
    references.zoneChart = lines;
}

QString zoneFileStamp()
{
    return zoneFileStampIn(platform::folders().tableFolder);
}

QString zoneFileStampIn(const QString& folder)
{
    const QString path = folder + QLatin1String(zoneFileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::FileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // The stamp is at the start of the first line; a short read is enough.
    QByteArray head = file.read(256);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    QByteArrayView first(head);
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (first[i] == '\n' || first[i] == '\r') {
            first = first.first(i);
            break;
        }
    }
    return stampOf(first);
}

bool zoneChartOutOfDate(const jobdata::ReferenceTables& references, const jobdata::Settings& settings,
                        const QString& stamp)
{
    const QString postOfficeZip = jobdata::mailer::postOfficeZip.text(settings);
    const QStringList& zoneChart = references.zoneChart;
    if (postOfficeZip.isEmpty())
        return false;
    return stamp != zoneChart.value(zoneChartLineCount - 1)
           || platform::firstChars(postOfficeZip, 3) != zoneChart.value(0);
}

bool bringZoneChartUpToDate(jobdata::ReferenceTables& references, const jobdata::Settings& settings)
{
    if (!zoneChartOutOfDate(references, settings, zoneFileStamp()))
        return false;
    return InstallLocalZoneChart(references, settings);
}

bool InstallLocalZoneChart(jobdata::ReferenceTables& references, const jobdata::Settings& settings)
{
    const QByteArray bytes = readWholeFile(zoneFilePath());
    const QString origin = platform::firstChars(jobdata::mailer::postOfficeZip.text(settings), 3);
    int originValue = 0;
    const bool originIsNumber = platform::tryInteger(origin, &originValue);

    // The new chart is built apart and put in place only when the origin was found, so a failed
    // rebuild never leaves the old origin's zones under the new origin's name.
    QStringList chart(zoneChartLineCount);
    chart[0] = origin;
    bool found = false;
    forEachLine(bytes, [&](int number, QByteArrayView line) {
        if (number == 0) {
            chart[zoneChartLineCount - 1] = stampOf(line);
            return originIsNumber;
        }
        int rowOrigin = 0;
        if (!threeDigits(line, &rowOrigin) || rowOrigin != originValue)
            return true;
        const QString row = QString::fromUtf8(line);
        if (row.size() < rowLengthNeeded)
            return true;  // a cut-off row cannot give every zone; it is not used
        for (int d = 1; d <= destinations; ++d)
            chart[d] = row.at(3 + 2 * (d - 1));
        found = true;  // a later row of the same origin overwrites this one
        return true;
    });

    if (!found) {
        platform::warning(zoneChartWarning());
        return false;
    }
    platform::writeTextLines(userChartPath(QLatin1String(zoneChartFileName)), chart);
    references.zoneChart = chart;
    return true;
}

} // namespace presort
