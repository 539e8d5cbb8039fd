/*
 * Loads each source file whole, cuts it at line feeds and turns the lines into typed rows. The
 * TAB-separated lists share readRecords, which drops comments and checks the column count, after
 * which each reader picks its columns by position and checks their content. The zone chart has its
 * own loop because its fields lie at fixed character positions. Any fault throws, so a caller gets
 * either the complete list or nothing.
 */
#include "tablebuilder/sources.h"

#include "tablebuilder/labels.h"

#include <QFile>
#include <QFileInfo>

namespace tablebuilder {

namespace {

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

// Being noreturn, it lets callers use a checked value right after the test, as prefixField does
// when it dereferences the prefix.
[[noreturn]] void fail(const QString& path, int line, const QString& problem)
{
    // The problem text is filled in last, so a percent sign in a quoted field is not taken for a
    // place marker.
    throw SourceError(QStringLiteral("%1 line %2: %3").arg(QFileInfo(path).fileName()).arg(line).arg(problem).toStdString());
}

int prefixField(const QString& path, int line, const QString& field)
{
    const auto prefix = parsePrefix(field);
    if (!prefix)
        fail(path, line, QStringLiteral("\"%1\" is not a 3-digit prefix").arg(field));
    return *prefix;
}

// The records of a TAB-separated file with their 1-based line numbers (comment lines starting
// with "#" and empty lines skipped), each with at least minColumns fields.
struct Record {
    int line;
    QStringList fields;
};

std::vector<Record> readRecords(const QString& path, int minColumns)
{
    const QList<QByteArray> rawLines = readWhole(path).split('\n');
    std::vector<Record> records;
    records.reserve(rawLines.size());
    // The first line gets no special treatment: a line of column names is passed over only because
    // it starts with "#". The empty piece after the final line feed is dropped as an empty line.
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        QByteArray raw = rawLines.at(i);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        // Counted before anything is filtered out, so the number matches the line in the file even
        // after skipped comments.
        const int lineNumber = int(i) + 1;
        // Empty fields are kept, so a blank column does not shift those after it.
        QStringList fields = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        if (fields.size() < minColumns)
            fail(path, lineNumber, QStringLiteral("%1 columns, expected at least %2").arg(fields.size()).arg(minColumns));
        records.push_back({lineNumber, std::move(fields)});
    }
    return records;
}

} // namespace

std::vector<PrefixMatrixRow> readPrefixMatrix(const QString& path)
{
    std::vector<PrefixMatrixRow> rows;
    // Seven columns are needed because the SCF label is read from index 6.
    for (const Record& record : readRecords(path, 7)) {
        const QStringList& f = record.fields;
        // Tested before the other fields are read, so an unassigned prefix may have an empty
        // 3-digit label without failing the file.
        if (f.at(1).trimmed() == QLatin1String("X"))
            continue;
        PrefixMatrixRow row;
        row.prefix = prefixField(path, record.line, f.at(0));
        row.threeDigitLabel = cleanLabel(f.at(2));
        row.schemeLabel = cleanLabel(f.at(4));
        row.inScheme = f.at(5).trimmed() == QLatin1String("S");
        row.scfLabel = cleanLabel(f.at(6));
        if (row.threeDigitLabel.isEmpty())
            fail(path, record.line, QStringLiteral("prefix %1 has no 3-digit label").arg(f.at(0)));
        rows.push_back(row);
    }
    return rows;
}

std::vector<PrefixText> readPrefixTexts(const QString& path)
{
    std::vector<PrefixText> rows;
    for (const Record& record : readRecords(path, 2))
        rows.push_back({prefixField(path, record.line, record.fields.at(0)), cleanLabel(record.fields.at(1))});
    return rows;
}

std::vector<PrefixText> readNdcList(const QString& path)
{
    std::vector<PrefixText> rows;
    for (const Record& record : readRecords(path, 2)) {
        const QStringList& f = record.fields;
        // The footnote column may be absent, since only two columns are required; such a row is
        // kept.
        if (f.size() > 2 && f.at(2).trimmed() == QLatin1String("FT1"))
            continue;
        rows.push_back({prefixField(path, record.line, f.at(0)), cleanLabel(f.at(1))});
    }
    return rows;
}

std::vector<SchemeZip> readFiveSchemes(const QString& path)
{
    std::vector<SchemeZip> rows;
    for (const Record& record : readRecords(path, 2)) {
        const QString zip = record.fields.at(0).trimmed();
        const QString label = cleanLabel(record.fields.at(1));
        if (zip.size() != 5 || !isDigits(zip))
            fail(path, record.line, QStringLiteral("\"%1\" is not a 5-digit ZIP code").arg(zip));
        if (codeForm(label) != CodeForm::FiveDigit)
            fail(path, record.line, QStringLiteral("label \"%1\" does not end in a 5-digit scheme id").arg(label));
        rows.push_back({zip, label});
    }
    return rows;
}

ZoneFile readZoneFile(const QString& path)
{
    const QList<QByteArray> lines = readWhole(path).split('\n');
    ZoneFile zones;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // Splitting yields at least one piece even for an empty file, so that case fails here for
        // want of a stamp. Text after the first eight characters is ignored.
        if (i == 0) {
            zones.stamp = line.left(8);
            if (zones.stamp.size() != 8 || !isDigits(QString::fromLatin1(zones.stamp)))
                fail(path, 1, QStringLiteral("no 8-digit edition stamp"));
            continue;
        }
        if (line.isEmpty())
            continue;
        // The minimum is 3 + 2 * 999 = 2001 characters. Longer lines pass, and the surplus is cut
        // off when the cells are stored.
        if (line.size() < 3 + kZoneCellsLength)
            fail(path, int(i) + 1, QStringLiteral("%1 characters, expected %2").arg(line.size()).arg(3 + kZoneCellsLength));
        const int origin = prefixField(path, int(i) + 1, QString::fromLatin1(line.left(3)));
        zones.rows[origin] = line.mid(3, kZoneCellsLength);
    }
    if (zones.rows.empty())
        fail(path, 1, QStringLiteral("no origin rows"));
    return zones;
}

} // namespace tablebuilder
