#include "labels/labels.h"

#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "platform/filestream.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "presort/jobfiles.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

namespace labels {

namespace {

const QChar tab = u'\t';

// The readers split lines at TAB and "|", and a line break would end the line: inside a value
// each of them becomes a blank.
QString fieldText(QString value)
{
    const auto breaks = [](QChar c) { return c == u'\t' || c == u'|' || c == u'\r' || c == u'\n'; };
    // Most values hold none; such a value, often shared with a table, is not copied.
    if (std::none_of(value.cbegin(), value.cend(), breaks))
        return value;
    for (QChar& c : value) {
        if (breaks(c))
            c = u' ';
    }
    return value;
}

QString trimmedUpper(const QString& value)
{
    return fieldText(value.trimmed().toUpper());
}

QString trimmedField(const QString& value)
{
    return fieldText(value.trimmed());
}

// Delivery point: a three-character value carries its check digit, which the label does not
// print; a single digit lost its leading zero.
QString deliveryPoint(const QString& value)
{
    const QString dp = trimmedField(value);
    if (dp.size() == 3)
        return dp.left(2);
    if (dp.size() == 1)
        return QStringLiteral("0") + dp;
    return dp;
}

} // namespace

QString saveLabelHeader(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    const jobdata::SettingsList& mailer = settings.mailerList;
    const QStringList fields = {
        mailing.uspsTestMode ? QStringLiteral("USPS") : fieldText(jobdata::mailtype::mailClass.text(settings)),
        createbarcodebanner(settings),
        fieldText(jobdata::extras::endorsement.text(settings)),
        trimmedUpper(mailer.line(9)),
        trimmedUpper(mailer.line(10)),
        trimmedUpper(mailer.line(11)),
        trimmedUpper(mailer.line(12)),
        fieldText(jobdata::postageType(settings)),
        trimmedUpper(mailer.line(13)),
        trimmedUpper(mailer.line(14)),
        trimmedField(mailer.line(16)),
        QString::number(mailing.tables.firstBagSerial),
    };
    return fields.join(tab);
}

QString saveLabelData(const LabelJob& job, int container, qint64 serial, const QString& zip,
                      const QString& package, const QStringList& cells)
{
    const int p = platform::integerValue(package);
    return saveLabelLine(job, container, createBarcode(job.settings, zip, serial), p, cells);
}

namespace {

// A label line being made in a buffer kept from line to line: UTF-16 text for saveLabelLine, or the
// Windows-1252 bytes of the label data file for the writers, which make one for every piece and so
// encode each value once, as it is appended. Both are made by the same code: only text() differs.
// The buffer's own size serves as room: a value is stored past the end of the line and the end
// moved, without a resize of the string for every value; the string is cut to the line when the
// line is made.
template <class Line>
class LineWriter {
public:
    using Char = typename Line::value_type;

    explicit LineWriter(Line& line) : m_line(line) {}

    // Room for n more characters at the end of the line, which they then end.
    Char* extend(std::size_t n)
    {
        if (m_end + n > m_line.size())
            m_line.resize(std::max(2 * m_line.size(), m_end + n));
        Char* const at = m_line.data() + m_end;
        m_end += n;
        return at;
    }
    // Gives back the room of the last n characters.
    void takeBack(std::size_t n) { m_end -= n; }

    void text(QStringView value);
    void tab() { *extend(1) = Char('\t'); }
    void number(long long value)
    {
        char digits[24];
        const char* const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        std::copy(static_cast<const char*>(digits), end, extend(std::size_t(end - digits)));
    }
    // Cuts the buffer to the line made.
    void finish() { m_line.resize(m_end); }

private:
    Line& m_line;
    std::size_t m_end = 0;
};

template <>
void LineWriter<std::u16string>::text(QStringView value)
{
    std::copy_n(value.utf16(), value.size(), extend(std::size_t(value.size())));
}

// Each character is one byte, as platform::appendWindows1252 gives it for the line whole.
template <>
void LineWriter<std::string>::text(QStringView value)
{
    if (!value.isEmpty())
        platform::writeWindows1252(extend(std::size_t(value.size())), value);
}

// QStringView::trimmed, which a value that begins and ends in a printable ASCII character (no
// blank among them) does not need.
QStringView trimmedValue(QStringView value)
{
    const auto printable = [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; };
    if (!value.isEmpty() && printable(value.front()) && printable(value.back()))
        return value;
    return value.trimmed();
}

// What each ASCII character becomes in a label field: a blank for TAB, "|" and the line breaks, and
// with upper its capital. ASCII is the same in UTF-16 and Windows-1252.
struct AsciiTreatment {
    char16_t kept[128];
    char16_t upper[128];

    constexpr AsciiTreatment() : kept(), upper()
    {
        for (char16_t u = 0; u < 128; ++u) {
            const bool breaks = u == u'\t' || u == u'|' || u == u'\r' || u == u'\n';
            kept[u] = breaks ? u' ' : u;
            upper[u] = u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : kept[u];
        }
    }
};
constexpr AsciiTreatment asciiTreatment;

// Copies a plain ASCII value treated as the table says; false, with out half written, when the
// value is not plain ASCII.
template <class Char>
bool treatAscii(Char* __restrict out, const char16_t* __restrict in, qsizetype n, bool upper)
{
    const char16_t* const table = upper ? asciiTreatment.upper : asciiTreatment.kept;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i];
        if (u >= 0x80)
            return false;
        out[i] = Char(table[u]);
    }
    return true;
}

// What trimmedField and trimmedUpper give, appended to the line without the copies they make. Most
// values are plain ASCII and are treated here in one pass; any other value goes the long way, for
// the letters whose capital is more than one character.
template <class Line>
void appendTreated(LineWriter<Line>& line, QStringView value, bool upper)
{
    if (value.isEmpty())
        return;   // a role without a column, or an empty cell: nothing to trim
    value = trimmedValue(value);
    const auto n = std::size_t(value.size());
    if (treatAscii(line.extend(n), value.utf16(), value.size(), upper))
        return;
    line.takeBack(n);
    line.text(fieldText(upper ? value.toString().toUpper() : value.toString()));
}

// Cells: a QStringList or a span of views, each cell of the record by its column.
template <class Line, class Cells>
void makeLine(Line& buffer, const LabelJob& job, int container, QStringView barcode, int package, const Cells& cells)
{
    const LabelColumns& c = job.columns;
    // The cell of a role; a role without a column, or a record without the cell, gives nothing.
    const auto cell = [&cells](int column) {
        return column >= 0 && column < qsizetype(cells.size()) ? QStringView(cells[column]) : QStringView();
    };
    const auto field = [&](int column, QString (*treat)(const QString&)) {
        return column < 0 ? QString() : treat(cell(column).toString());
    };

    LineWriter<Line> line(buffer);
    // Fields 0 to 13, each treated by its role.
    for (const int column : {c.firstName, c.lastName, c.fullName, c.company, c.address,
                             c.address2, c.city, c.state, c.citystate}) {
        appendTreated(line, cell(column), true);
        line.tab();
    }
    appendTreated(line, cell(c.zip), false);
    line.tab();
    line.text(field(c.zip5, [](const QString& v) { return trimmedField(v).rightJustified(5, u'0'); }));
    line.tab();
    line.text(field(c.zip4, [](const QString& v) {
        const QString zip4 = trimmedField(v);
        return zip4.isEmpty() ? zip4 : zip4.rightJustified(4, u'0');
    }));
    line.tab();
    line.text(field(c.dp, deliveryPoint));
    line.tab();
    appendTreated(line, cell(c.orderInfo), true);
    line.tab();

    line.number(container);
    line.tab();
    // First-Class Package Service labels carry no container code. Read for each piece: the USPS
    // test cycle changes the class from piece to piece.
    if (jobdata::mailtype::mailClass.text(job.settings) != u"1")
        line.text(job.containerCode(container));
    line.tab();
    line.text(barcode);
    line.tab();

    const QString packageLabel = fieldText(job.packageLabel(package));
    if (!packageLabel.isEmpty()) {
        line.number(package);
        line.tab();
        line.text(packageLabel);
    } else {
        line.tab();
    }
    line.finish();
}

} // namespace

void makeLabelLine(std::u16string& line, const LabelJob& job, int container, QStringView barcode, int package,
                   const QStringList& cells)
{
    makeLine(line, job, container, barcode, package, cells);
}

void makeLabelLine(std::string& bytes, const LabelJob& job, int container, QStringView barcode, int package,
                   const QStringList& cells)
{
    makeLine(bytes, job, container, barcode, package, cells);
}

void makeLabelLine(std::string& bytes, const LabelJob& job, int container, QStringView barcode, int package,
                   std::span<const QStringView> cells)
{
    makeLine(bytes, job, container, barcode, package, cells);
}

QString saveLabelLine(const LabelJob& job, int container, const QString& barcode, int package,
                      const QStringList& cells)
{
    thread_local std::u16string line;
    makeLabelLine(line, job, container, barcode, package, cells);
    return QString(reinterpret_cast<const QChar*>(line.data()), qsizetype(line.size()));
}

QString labelFilePath(const jobdata::Mailing& mailing)
{
    return presort::workingFilePath(mailing, presort::labelFileName);
}

void saveLabelFile(const jobdata::Mailing& mailing, const QStringList& lines)
{
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    QByteArray bytes;
    bytes.reserve(size);
    for (const QString& line : lines) {
        bytes += platform::toWindows1252(line);
        bytes += '\n';
    }
    platform::writeWholeFile(labelFilePath(mailing), bytes, platform::AtLink::replace);
}

LabelFileStream::LabelFileStream(const jobdata::Mailing& mailing, qsizetype pieceLines)
    : m_file(labelFilePath(mailing), platform::AtLink::replace, pieceLines + 1, platform::appendWindows1252)
{
}

QStringList loadLabelFile(const jobdata::Mailing& mailing)
{
    const QString path = labelFilePath(mailing);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    return platform::splitLines(QByteArrayView(bytes), platform::fromWindows1252);
}

void forEachLabelLine(const jobdata::Mailing& mailing, const std::function<void(qsizetype, QByteArrayView)>& take)
{
    qsizetype number = 0;
    platform::forEachFileLine(labelFilePath(mailing), [&](QByteArrayView line) { take(number++, line); });
}

int labelLineCount(const jobdata::Mailing& mailing)
{
    int count = 0;
    forEachLabelLine(mailing, [&count](qsizetype number, QByteArrayView line) { count += number > 0 && !line.isEmpty(); });
    return count;
}

int nonEmptyLabelLines(const jobdata::Mailing& mailing)
{
    int count = 0;
    platform::forEachFileLine(labelFilePath(mailing), [&count](QByteArrayView line) { count += !line.isEmpty(); });
    return count;
}

QStringList splitLabelLine(const QString& line, int fieldCount)
{
    QStringList fields;
    fields.reserve(fieldCount);
    QString current;
    for (const QChar c : line) {
        if (c == u'\t' || c == u'|') {
            fields.append(current);
            current.clear();
            if (fields.size() == fieldCount)
                return fields;
        } else {
            current += c;
        }
    }
    fields.append(current);
    while (fields.size() < fieldCount)
        fields.append(QString());
    while (fields.size() > fieldCount)
        fields.removeLast();
    return fields;
}

} // namespace labels
