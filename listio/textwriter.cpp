// Writing the sort information back into a text mailing list.
#include "listio/textwriter.h"

#include "app/progress.h"
#include "app/settings.h"
#include "app/startup.h"
#include "labels/labels.h"
#include "listio/columns.h"
#include "listio/piecetable.h"
#include "listio/textlist.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "presort/presort.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace listio {

namespace {

const QString paragraph = QStringLiteral("\r\r");

// A character that no list line holds: it marks the end of a line handed to the reader's split, so
// that the fields the line really has can be told from the empty ones the split pads with.
const QChar endMark(0xFDD0);

bool hasQuoteCharacter(const QString& value)
{
    return std::any_of(value.begin(), value.end(),
                       [](QChar c) { return isQuoteCharacter(c, listEncoding); });
}

// Appends a field of a comma list. A quoted field ends at the next quote character, so a value holding one
// is written bare: the reader takes a bare field up to the next comma, whatever it holds. The
// reader never gives a value that holds both a quote character and a comma, or that begins with a
// quote character; should one arise, its quote characters become apostrophes.
void appendCommaField(QString& line, const QString& value)
{
    if (!hasQuoteCharacter(value)) {
        line += u'"';
        line += value;
        line += u'"';
        return;
    }
    if (!value.contains(u',') && !isQuoteCharacter(value.at(0), listEncoding)) {
        line += value;
        return;
    }
    line += u'"';
    for (const QChar c : value)
        line += isQuoteCharacter(c, listEncoding) ? QChar(u'\'') : c;
    line += u'"';
}

// Appends a field of a tab or bar list. The reader takes the quotes off a field that begins and ends with
// one, so such a value gets another pair.
void appendSeparatedField(QString& line, const QString& value)
{
    const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    if (quoted)
        line += u'"';
    line += value;
    if (quoted)
        line += u'"';
}

bool listStartsWithByteOrderMark(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray("\xEF\xBB\xBF");
}

// The list's lines as bytes in the encoding the list was read in, each ended by a line feed.
QByteArray listBytes(const QStringList& lines, bool byteOrderMark)
{
    QByteArray bytes;
    if (listEncoding == ListEncoding::Utf8) {
        if (byteOrderMark)
            bytes += "\xEF\xBB\xBF";
        for (const QString& line : lines) {
            bytes += line.toUtf8();
            bytes += '\n';
        }
    } else {
        for (const QString& line : lines) {
            bytes += platform::toWindows1252(line);
            bytes += '\n';
        }
    }
    return bytes;
}

// One output column: the role whose column receives the value, and the name a new column gets.
struct OutputColumn {
    Role role;
    QString name;
};

} // namespace

QStringList wholeRecord(const QString& line, int fieldCount)
{
    QStringList fields;
    if (isCommaKind(listType)) {
        if (!line.contains(endMark)) {
            // Every field but the last ends at a comma, so the marked line has at most this many.
            const int most = int(line.count(u',')) + 2;
            parseAsciiRecord(std::max(fieldCount, most), line + u',' + endMark, fields);
            int count = -1;
            for (int j = 0; j < fields.size(); ++j) {
                if (fields.at(j).size() == 1 && fields.at(j).at(0) == endMark) {
                    count = j;
                    break;
                }
            }
            if (count < 0) {
                // An unclosed quote runs to the line end and took the mark with it.
                const QString tail = QStringLiteral(",") + endMark;
                for (int j = int(fields.size()) - 1; j >= 0; --j) {
                    if (fields.at(j).endsWith(tail)) {
                        fields[j].chop(2);
                        count = j + 1;
                        break;
                    }
                }
            }
            if (count >= 0) {
                fields.resize(count);   // drops the mark and the padding after it
                while (fields.size() < fieldCount)
                    fields.append(QString());
                return fields;
            }
        }
        parseAsciiRecord(fieldCount, line, fields);
        return fields;
    }
    const QChar separator = listType == kindAsciiBar ? QChar(u'|') : QChar(u'\t');
    int count = int(line.count(separator)) + 1;
    if (listType == kindAsciiBar && line.endsWith(u'|'))
        --count;   // the bar after the last field ends it; no empty field follows
    count = std::max(count, fieldCount);
    parseAsciiRecord(count, line, fields);
    fields.resize(count);
    return fields;
}

QString rebuildRecord(const QStringList& fields)
{
    QString line;
    qsizetype size = 0;
    for (const QString& field : fields)
        size += field.size() + 3;
    line.reserve(size);
    if (listType == kindAsciiTab || listType == kindAsciiTabMerge) {
        for (qsizetype j = 0; j < fields.size(); ++j) {
            if (j > 0)
                line += u'\t';
            appendSeparatedField(line, fields.at(j));
        }
    } else if (listType == kindAsciiBar) {
        for (const QString& field : fields) {
            appendSeparatedField(line, field);
            line += u'|';
        }
    } else {
        for (qsizetype j = 0; j < fields.size(); ++j) {
            if (j > 0)
                line += u',';
            appendCommaField(line, fields.at(j));
        }
    }
    return line;
}

QString textListQuestion(const QString& listFileName)
{
    return QStringLiteral("Zelmoro has sorted and added tracking numbers to your file named \"") + listFileName
           + QStringLiteral("\", and is now ready to print your shipping labels.") + paragraph
           + printQuestionEnding();
}

WriterResult OutFileAscii(qint64 serial)
{
    app::Envelope(5);
    const int fieldCount = fieldCountOfReadList();
    const bool sortColumns = app::prefsList.line(6) == u"0";
    const bool addColumns = app::statementList.line(80) == u"t";
    const bool byLabelOrder = app::prefsList.line(9) == u"0";
    const bool created = serialsCreated();
    const ColumnRoles& roles = TColumnRoles;

    // The columns written, in the order new ones are added; those without a column of their own
    // are added after the list's fields when the column identification said so.
    std::vector<OutputColumn> written;
    if (sortColumns) {
        written.push_back({Role::tray, QStringLiteral("sack")});
        written.push_back({Role::bundle, QStringLiteral("bundle")});
        written.push_back({Role::sort, QStringLiteral("sequence")});
    }
    written.push_back({Role::tracking, QStringLiteral("tracking")});
    std::vector<OutputColumn> added;
    if (addColumns) {
        for (const OutputColumn& column : written) {
            if (!roles.has(column.role))
                added.push_back(column);
        }
    }

    QStringList out;
    out.reserve(pieceCount + 1);
    for (int i = 0; i <= pieceCount; ++i)
        out.append(QString());
    QStringList labelList = emptyLabelList();

    if (kindHasHeaderLine(listType)) {
        QString heading = mergeHeader;
        if (listType == kindAsciiBar && !added.empty() && !heading.isEmpty() && !heading.endsWith(u'|'))
            heading += u'|';
        for (const OutputColumn& column : added) {
            if (listType == kindAsciiMerge)
                heading += u',' + column.name;
            else if (listType == kindAsciiTabMerge)
                heading += u'\t' + column.name;
            else
                heading += column.name + u'|';
        }
        out[0] = heading;
    }

    // The record line with the piece's values: each in its role's column, or in the new columns
    // between the list's own fields and any the line holds beyond them.
    const auto rebuilt = [&](QStringList fields, const std::vector<std::pair<Role, QString>>& values) {
        QStringList beyond;
        if (fields.size() > fieldCount) {
            beyond = fields.mid(fieldCount);
            fields.resize(fieldCount);
        }
        const qsizetype firstNew = fields.size();
        fields.resize(firstNew + qsizetype(added.size()));
        for (const auto& [role, value] : values) {
            if (roles.has(role)) {
                if (roles[role] >= firstNew)
                    continue;   // the column identification only offers the list's own columns
                fields[roles[role]] = value;
            } else {
                for (std::size_t a = 0; a < added.size(); ++a) {
                    if (added[a].role == role)
                        fields[firstNew + qsizetype(a)] = value;
                }
            }
        }
        if (!beyond.isEmpty())
            fields.append(beyond);
        return rebuildRecord(fields);
    };

    std::vector<bool> eligible(std::size_t(pieceCount + 1), false);
    for (int i = 1; i <= pieceCount && i < pieceRecord.size(); ++i)
        eligible[std::size_t(i)] = !pieceRecord.at(i).isEmpty();
    const Placement placement = placementPass(eligible);
    const labels::LabelJob labelJob = labelJobOfSort();

    const int containers = presort::bagCounter() - 1;
    int k = 1;
    int seq = 1;
    for (const int i : placement.order) {
        const int c = placement.container[std::size_t(i)];
        const int p = placement.package[std::size_t(i)];
        while (containers > 0 && k < 6 && double(k) <= 5.0 * c / containers) {
            ++k;
            app::Envelope(6 - k);
        }
        const qint64 pieceSerialValue = pieceSerial(i, serial);
        std::vector<std::pair<Role, QString>> values;
        if (sortColumns) {
            values.emplace_back(Role::tray, fiveDigits(c));
            values.emplace_back(Role::bundle, fiveDigits(p));
            values.emplace_back(Role::sort, fiveDigits(seq));
        }
        // The sort columns never hold the ZIP code (the column identification sees to that), so it
        // is read from the record as it stands.
        const QStringList whole = wholeRecord(pieceRecord.at(i), fieldCount);
        const QString zip9 = zipOfPiece(whole, i);
        values.emplace_back(Role::tracking, trackingNumber(zip9, pieceSerialValue));
        out[sortColumns ? seq : i] = rebuilt(whole, values);
        labelList[byLabelOrder ? seq : i] =
            labels::saveLabelData(labelJob, c, pieceSerialValue, zip9, QString::number(p), whole);
        ++seq;
        if (created)
            ++serial;
    }

    // Rejected pieces, and valid ones no group took, follow in list order with empty sort values.
    for (int i = 1; i <= pieceCount && i < pieceRecord.size(); ++i) {
        if (placement.sequence[std::size_t(i)] != 0 || pieceRecord.at(i).isEmpty())
            continue;
        std::vector<std::pair<Role, QString>> values;
        if (sortColumns) {
            values.emplace_back(Role::tray, QStringLiteral("00000"));
            values.emplace_back(Role::bundle, QStringLiteral("00000"));
            values.emplace_back(Role::sort, fiveDigits(seq));
        }
        values.emplace_back(Role::tracking, QString());
        out[sortColumns ? seq : i] = rebuilt(wholeRecord(pieceRecord.at(i), fieldCount), values);
        ++seq;
    }
    if (!kindHasHeaderLine(listType))
        out.removeFirst();
    platform::writeFileAtomically(listPath, listBytes(out, listStartsWithByteOrderMark(listPath)));
    labels::saveLabelFile(labelList);

    WriterResult result;
    result.serial = serial;
    result.printNow = app::commandLineHasCommand()
                      || platform::information(textListQuestion(QFileInfo(listPath).fileName()),
                                               platform::PromptButtons::YesNo)
                             == platform::ResultYes;
    return result;
}

} // namespace listio
