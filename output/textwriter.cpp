// Writing the sort information back into a text mailing list.
#include "output/textwriter.h"

#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "listio/columns.h"
#include "listio/textlist.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "presort/presort.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace output {

namespace {

const QString paragraph = QStringLiteral("\r\r");

// A line break inside a value would end the record, and the kind's separator would end the field
// (a TAB in the tab kinds, a bar in the bar kind; none for the comma kinds, which quote). The
// reader never gives a value holding one; should one arise it is written as a blank. The value is
// copied only then.
QStringView carriable(QStringView value, QString& changed, QChar separator = QChar())
{
    const auto breaks = [separator](QChar c) {
        return c == u'\n' || c == u'\r' || (!separator.isNull() && c == separator);
    };
    if (std::none_of(value.begin(), value.end(), breaks))
        return value;
    changed = value.toString();
    for (QChar& c : changed) {
        if (breaks(c))
            c = u' ';
    }
    return changed;
}

// Appends a field of a tab or bar list. The reader takes the quotes off a field that begins and ends with
// one, so such a value gets another pair.
void appendSeparatedField(QString& line, QStringView field, QChar separator)
{
    QString changed;
    const QStringView value = carriable(field, changed, separator);
    const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    if (quoted)
        line += u'"';
    line += value;
    if (quoted)
        line += u'"';
}

// Copies a comma field as it stands; false when it holds a character that is not copied so (a line
// break, a quote, anything beyond ASCII that may be a quote of the code page). Most fields hold
// none; the loop is one the compiler runs over many characters at a time.
bool copyPlain(char16_t* __restrict out, const char16_t* __restrict in, qsizetype n)
{
    unsigned found = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned u = in[i];
        found |= unsigned(u == '\n') | unsigned(u == '\r') | unsigned(u == '"') | unsigned(u >= 0x80);
        out[i] = in[i];
    }
    return found == 0;
}

// Writes a comma field that copyPlain would not copy: every quote character twice, so that the
// reader takes it for one inside the quoted field, and a line break as it stands (a quoted field
// may hold one, as a multi-line address from a spreadsheet does). Gives its end.
char16_t* copyWithCare(char16_t* out, QStringView field, bool ansi)
{
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        *out++ = u;
        if (u == u'"' || (ansi && u >= 0x80 && listio::isQuoteCharacter(c, listio::ListEncoding::Ansi)))
            *out++ = u;
    }
    return out;
}

// Appends the fields of a comma record, each in double quotes, separated by commas, in one
// pass over their characters: every record of a list is written so. ansi: the list was read as
// Windows-1252, whose own quote characters are doubled as well.
void appendCommaFields(QString& line, const QStringView* fields, qsizetype count, bool ansi)
{
    qsizetype most = line.size();
    for (qsizetype j = 0; j < count; ++j)
        most += 2 * fields[j].size() + 3;   // every character doubled, two quotes and a comma
    const qsizetype at = line.size();
    line.resize(most);
    char16_t* const begin = reinterpret_cast<char16_t*>(line.data());
    char16_t* out = begin + at;
    for (qsizetype j = 0; j < count; ++j) {
        if (j > 0)
            *out++ = u',';
        *out++ = u'"';
        const qsizetype n = fields[j].size();
        out = copyPlain(out, fields[j].utf16(), n) ? out + n : copyWithCare(out, fields[j], ansi);
        *out++ = u'"';
    }
    line.truncate(out - begin);
}

// The record line of the fields, each written as the list's kind writes it, over `line` (which keeps
// its room). closingBar: a bar list's line ends with a bar after its last field, as it was read.
void recordOfFields(const jobdata::ListFile& list, QString& line, const QStringView* fields, qsizetype count,
                    bool closingBar = true)
{
    line.resize(0);
    const bool tabs = list.type == listio::kindAsciiTab || list.type == listio::kindAsciiTabMerge;
    const bool bars = list.type == listio::kindAsciiBar;
    if (!tabs && !bars) {
        appendCommaFields(line, fields, count, list.encoding == listio::ListEncoding::Ansi);
        return;
    }
    qsizetype size = 0;
    for (qsizetype j = 0; j < count; ++j)
        size += fields[j].size() + 3;
    line.reserve(size);
    for (qsizetype j = 0; j < count; ++j) {
        if (tabs && j > 0)
            line += u'\t';
        if (bars && j > 0 && !closingBar)
            line += u'|';
        appendSeparatedField(line, fields[j], tabs ? u'\t' : u'|');
        if (bars && closingBar)
            line += u'|';
    }
}

// Whether a line of a bar list as read ends with a bar after its last field; the line is written
// back in the same form.
bool endsWithBar(const jobdata::ListFile& list, QStringView line)
{
    return list.type != listio::kindAsciiBar || line.endsWith(u'|');
}

bool listStartsWithByteOrderMark(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray("\xEF\xBB\xBF");
}

// Whether the list's last line ends with a line break; a list written without one is written back
// without one.
bool lastLineEnded(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || !file.seek(file.size() - 1))
        return true;
    const QByteArray last = file.read(1);
    return last == "\n" || last == "\r";
}

// Appends empty fields to a line of the list: unnamed columns to a heading, empty values to a
// record.
void appendEmptyFields(const QString& kind, QString& line, int count, bool heading)
{
    if (count <= 0)
        return;
    if (kind == listio::kindAsciiBar && !line.endsWith(u'|'))
        line += u'|';   // closes the last field
    const QString empty = listio::isCommaKind(kind)      ? QString::fromLatin1(heading ? "," : ",\"\"")
                          : kind == listio::kindAsciiBar ? QStringLiteral("|")
                                                     : QStringLiteral("\t");
    for (int k = 0; k < count; ++k)
        line += empty;
}

// The reader checks that the first two lines of a list hold as many fields. A record keeps the
// fields it holds beyond the list's own, and the sort may have moved it onto one of those lines;
// the shorter line then gets empty fields up to the longer one, so that the list reads again. A
// blank line is a record without text and stays blank.
void evenFirstTwoLines(const jobdata::ListFile& list, QStringList& lines, bool firstIsHeading)
{
    if (lines.size() < 2 || lines.at(0).isEmpty() || lines.at(1).isEmpty())
        return;
    const int first = listio::countFields(lines.at(0), list.type, list.encoding);
    const int second = listio::countFields(lines.at(1), list.type, list.encoding);
    if (first < second)
        appendEmptyFields(list.type, lines[0], second - first, firstIsHeading);
    else if (second < first)
        appendEmptyFields(list.type, lines[1], first - second, false);
}

// One output column: the role whose column receives the value, and the name a new column gets.
struct OutputColumn {
    listio::Role role;
    QString name;
};

// The values written for one piece, each with the role whose column receives it.
using PieceValues = std::vector<std::pair<listio::Role, QStringView>>;

// The columns written, in the order new ones are added: the sort columns when asked for, then the
// tracking number.
std::vector<OutputColumn> writtenColumns(bool sortColumns)
{
    std::vector<OutputColumn> written;
    if (sortColumns) {
        written.push_back({listio::Role::tray, QStringLiteral("sack")});
        written.push_back({listio::Role::bundle, QStringLiteral("bundle")});
        written.push_back({listio::Role::sort, QStringLiteral("sequence")});
    }
    written.push_back({listio::Role::tracking, QStringLiteral("tracking")});
    return written;
}

// The roles with the columns this program wrote into the list before: a written column that the
// column identification did not take (its box hidden, or cleared) is found by the name it was
// given, so that preparing a list again fills the same columns instead of adding more.
listio::ColumnRoles withWrittenColumnsFound(const jobdata::Mailing& mailing, listio::ColumnRoles roles,
                                            int fieldCount, const std::vector<OutputColumn>& written)
{
    const QString& kind = mailing.list.type;
    if (!listio::kindHasHeaderLine(kind))
        return roles;
    const QStringList names =
        listio::headerNamesOf(listio::columnNamesOfTextList({mailing.pieces.mergeHeader}, mailing.list, fieldCount));
    const auto taken = [&roles](int column) {
        return std::find(roles.column.begin(), roles.column.end(), column) != roles.column.end();
    };
    for (const OutputColumn& column : written) {
        if (roles.has(column.role))
            continue;
        const int at = int(names.indexOf(listio::headerName(column.name)));
        if (at >= 0 && at < fieldCount && !taken(at))
            roles[column.role] = at;
    }
    return roles;
}

// The written columns without a column of their own in the list: they are added after the list's
// fields when the column identification said so.
std::vector<OutputColumn> addedColumns(const std::vector<OutputColumn>& written, bool addColumns,
                                       const listio::ColumnRoles& roles)
{
    std::vector<OutputColumn> added;
    if (addColumns) {
        for (const OutputColumn& column : written) {
            if (!roles.has(column.role))
                added.push_back(column);
        }
    }
    return added;
}

// The list's heading line with the names of the added columns.
QString headingWithAddedColumns(const jobdata::Mailing& mailing, const std::vector<OutputColumn>& added, int fieldCount)
{
    const jobdata::ListFile& list = mailing.list;
    QString heading = mailing.pieces.mergeHeader;
    // A heading of fewer fields than the records (a bar heading that ends with a bar over records
    // that do not) gets its unnamed columns first, so that the new names stand over the new values.
    if (!added.empty() && !heading.isEmpty())
        appendEmptyFields(list.type, heading, fieldCount - listio::countFields(heading, list.type, list.encoding),
                          true);
    // A heading whose last name opens a quote and never closes it would take the new names into
    // that one; the quote is closed first, which leaves the heading's own names as they read.
    if (listio::isCommaKind(list.type) && !added.empty()) {
        const int own = listio::countFields(heading, list.type, list.encoding);
        if (listio::countFields(heading + QStringLiteral(",x"), list.type, list.encoding) != own + 1)
            heading += u'"';
    }
    // A bar heading keeps its form: a bar after every name, or only between names.
    const bool closingBar = heading.isEmpty() || heading.endsWith(u'|');
    for (const OutputColumn& column : added) {
        if (list.type == listio::kindAsciiMerge)
            heading += u',' + column.name;
        else if (list.type == listio::kindAsciiTabMerge)
            heading += u'\t' + column.name;
        else if (closingBar)
            heading += column.name + u'|';
        else
            heading += u'|' + column.name;
    }
    return heading;
}

// Whether the tracking numbers go into the list: into its own column or into an added one.
bool trackingWritten(const listio::ColumnRoles& roles, const std::vector<OutputColumn>& added)
{
    return roles.has(listio::Role::tracking)
           || std::any_of(added.begin(), added.end(),
                          [](const OutputColumn& c) { return c.role == listio::Role::tracking; });
}

// Rebuilds the record lines of the list with a piece's values: each in its role's column, or in
// the new columns between the list's own fields and any the line holds beyond them.
class RecordRebuilder {
public:
    RecordRebuilder(const jobdata::ListFile& list, int fieldCount, const listio::ColumnRoles& roles,
                    const std::vector<OutputColumn>& added)
        : m_list(list), m_fieldCount(fieldCount), m_roles(roles), m_added(added)
    {
    }

    // The record's own fields up to the list's field count, then the added columns, then any fields
    // the record holds beyond the count; the piece's values in the columns of their roles.
    // The line is valid until the next call.
    QStringView operator()(const QStringList& fields, const PieceValues& values, bool closingBar) const
    {
        m_fields.assign(fields.begin(), fields.end());
        return (*this)(std::span<const QStringView>(m_fields), values, closingBar);
    }
    QStringView operator()(std::span<const QStringView> fields, const PieceValues& values, bool closingBar) const
    {
        const qsizetype own = std::min<qsizetype>(qsizetype(fields.size()), m_fieldCount);
        const qsizetype firstNew = own;
        m_cells.assign(fields.begin(), fields.begin() + own);
        m_cells.resize(std::size_t(firstNew) + m_added.size());
        for (const auto& [role, value] : values) {
            if (m_roles.has(role)) {
                if (m_roles[role] >= firstNew)
                    continue;   // the column identification only offers the list's own columns
                m_cells[std::size_t(m_roles[role])] = value;
            } else {
                for (std::size_t a = 0; a < m_added.size(); ++a) {
                    if (m_added[a].role == role)
                        m_cells[std::size_t(firstNew) + a] = value;
                }
            }
        }
        m_cells.insert(m_cells.end(), fields.begin() + own, fields.end());
        recordOfFields(m_list, m_line, m_cells.data(), qsizetype(m_cells.size()), closingBar);
        return m_line;
    }

private:
    const jobdata::ListFile& m_list;
    int m_fieldCount;
    const listio::ColumnRoles& m_roles;
    const std::vector<OutputColumn>& m_added;
    mutable std::vector<QStringView> m_fields;  // a record's fields as views, kept between records
    mutable std::vector<QStringView> m_cells;   // the line's fields, kept between records
    mutable QString m_line;                     // the line, its room kept between records
};

// The pieces that have a record line to write back; the others take no place in the sort order.
std::vector<bool> piecesWithRecords(const jobdata::PieceTable& pieces)
{
    std::vector<bool> eligible(std::size_t(pieces.pieceCount + 1), false);
    for (int i = 1; i <= pieces.pieceCount && i < pieces.pieceRecord.size(); ++i)
        eligible[std::size_t(i)] = !pieces.pieceRecord.at(i).isEmpty();
    return eligible;
}

// The rewritten list, written while its lines are made, in the encoding the list was read in (a
// UTF-8 list that began with a byte-order mark keeps it) and with its line breaks (CR LF, LF or CR). Rows are numbered as the writer places
// them: row 0 the heading, which a kind without one does not have, then one row for every piece;
// a row never given stays an empty line. The first two lines wait for each other, since the reader
// compares their field counts (evenFirstTwoLines); all others go to disk as they come in order.
class ListFile {
public:
    explicit ListFile(const jobdata::Mailing& mailing)
    try : m_read(mailing.list),
          m_firstRow(listio::kindHasHeaderLine(m_read.type) ? 0 : 1),
          m_lines(mailing.pieces.pieceCount + 1 - m_firstRow),
          m_lineBreak(m_read.lineBreak.toLatin1()),
          m_lastEnded(lastLineEnded(mailing.pieces.listPath)),
          m_file(mailing.pieces.listPath, platform::AtLink::follow, m_lines,
                 m_read.encoding == listio::ListEncoding::Utf8 ? platform::appendUtf8 : platform::appendWindows1252,
                 m_read.encoding == listio::ListEncoding::Utf8 && listStartsWithByteOrderMark(mailing.pieces.listPath)
                     ? QByteArrayView("\xEF\xBB\xBF")
                     : QByteArrayView(),
                 m_lastEnded ? QByteArrayView(m_lineBreak) : QByteArrayView()),
          m_path(mailing.pieces.listPath)
    {
        if (!m_lastEnded)
            m_put.assign(std::size_t(std::max<qsizetype>(m_lines, 0)), false);
    } catch (const platform::FileError& e) {
        notSaved(mailing.pieces.listPath, e);
    }

    void put(int row, QStringView line)
    {
        const qsizetype at = row - m_firstRow;
        if (at < 2 && !m_firstTwoWritten) {
            m_firstTwo[at] = line.toString();
            m_given[at] = true;
            if (m_given[0] && (m_given[1] || m_lines < 2))
                writeFirstTwo();
            return;
        }
        putLine(at, line);
    }

    void commit()
    {
        writeFirstTwo();
        // Without line ends of its own the file would join the lines not handed over.
        for (std::size_t k = 0; k < m_put.size(); ++k) {
            if (!m_put[k])
                putLine(qsizetype(k), QStringView());
        }
        try {
            m_file.commit();
        } catch (const platform::FileError& e) {
            notSaved(m_path, e);
        }
    }

private:
    // A list that cannot be written stays as it was, and the job fails saying so.
    [[noreturn]] static void notSaved(const QString& path, const platform::FileError& e)
    {
        throw listio::ListReadError(listNotSavedMessage(QFileInfo(path).fileName(), QString::fromUtf8(e.what())));
    }

    // Line `at` of the file with its line break: every line's, but for the last one of a list
    // whose last line had none.
    void putLine(qsizetype at, QStringView line)
    {
        if (m_lastEnded) {
            m_file.put(at, line);
            return;
        }
        m_put[std::size_t(at)] = true;
        if (at + 1 == m_lines)
            m_file.put(at, line);
        else
            m_file.put(at, line.toString() + QLatin1String(m_lineBreak));
    }

    void writeFirstTwo()
    {
        if (m_firstTwoWritten)
            return;
        m_firstTwoWritten = true;
        QStringList firstTwo{m_firstTwo[0], m_firstTwo[1]};
        firstTwo.resize(std::min<qsizetype>(m_lines, 2));
        evenFirstTwoLines(m_read, firstTwo, m_firstRow == 0);
        for (qsizetype k = 0; k < firstTwo.size(); ++k) {
            if (m_given[k] || !firstTwo.at(k).isEmpty())
                putLine(k, firstTwo.at(k));
        }
    }

    const jobdata::ListFile& m_read;   // the list as it was read: its kind, encoding and line break
    int m_firstRow;
    qsizetype m_lines;
    QByteArray m_lineBreak;
    bool m_lastEnded;                  // false: the last line is written without a line break
    platform::OrderedLineFile m_file;
    QString m_firstTwo[2];
    bool m_given[2] = {false, false};
    bool m_firstTwoWritten = false;
    QString m_path;
    std::vector<bool> m_put;           // the lines handed over, kept only when the last has no line break
};

// The list and label lines while the pieces are written, with the next sequence number and the
// running tracking serial.
struct ListWriting {
    const jobdata::Mailing& mailing;
    int fieldCount;
    bool sortColumns;
    bool byLabelOrder;
    bool created;
    RecordRebuilder rebuilt;
    qint64 serial;
    ListFile& list;
    labels::LabelFileStream& labelFile;
    // The job's tracking strings, with its service type code worked out once for all of them.
    labels::BarcodeMaker barcodes;
    int seq = 1;
    // What is made for every piece, its room kept from piece to piece: the fields of its record,
    // the values written into them, the texts of its numbers and its ZIP code, and its label line.
    listio::RecordFields whole{};
    PieceValues values{};
    NumberText tray{}, bundle{}, sequence{};
    labels::ZipCode zip{};
    std::string labelLine{};   // in the label file's Windows-1252 bytes
};

// The sort values of a piece: container, package and sequence number, when the list gets them.
void sortValues(ListWriting& w, qint64 container, qint64 package)
{
    w.values.clear();
    if (w.sortColumns) {
        w.values.emplace_back(listio::Role::tray, fiveDigits(container, w.tray));
        w.values.emplace_back(listio::Role::bundle, fiveDigits(package, w.bundle));
        w.values.emplace_back(listio::Role::sort, fiveDigits(w.seq, w.sequence));
    }
}

// The records are taken in sort order, which is no order in memory, and between two of them the
// writers stream the list, the label file and their page cache through the processor's caches, so a
// record's text is gone from them by its turn: read one by one there, each would be a wait on
// memory (prefetching ahead of the turn was tried and did not help). So the records of the next
// block of pieces are read in one short loop of loads that do not wait on one another, and the
// pieces of the block then find them in the cache.
constexpr std::size_t warmedRecords = 256;

void warmRecords(const QStringList& records, const std::vector<int>& order, std::size_t from)
{
    constexpr qsizetype cacheLine = 64;
    const std::size_t to = std::min(order.size(), from + warmedRecords);
    unsigned sum = 0;
    for (std::size_t n = from; n < to; ++n) {
        const auto i = qsizetype(order[n]);
        if (i >= records.size())
            continue;
        const QString& record = records.constData()[i];
        const char* text = reinterpret_cast<const char*>(record.constData());
        const qsizetype bytes = record.size() * qsizetype(sizeof(QChar));
        // Every cache line the text touches: one in each 64 bytes, and the one its end is in.
        for (qsizetype b = 0; b < bytes; b += cacheLine)
            sum += static_cast<unsigned char>(text[b]);
        if (bytes > 0)
            sum += static_cast<unsigned char>(text[bytes - 1]);
    }
    // The loads are what is wanted; their sum is stored where the compiler must store it, so that
    // they are made.
    volatile unsigned kept = sum;
    (void)kept;
}

// The placed pieces in sort order: the list takes them in sequence when it gets the sort columns
// (else each stays on its own line), the label file in sequence when labels go in container
// order.
void writePlacedPieces(ListWriting& w, const Placement& placement, const labels::LabelJob& labelJob)
{
    const jobdata::PieceTable& pieces = w.mailing.pieces;
    const int containers = w.mailing.tables.bagCounter() - 1;
    int k = 1;
    const std::vector<int>& order = placement.order;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const int i = order[n];
        if (n % warmedRecords == 0)
            warmRecords(pieces.pieceRecord, order, n);
        const int c = placement.container[std::size_t(i)];
        const int p = placement.package[std::size_t(i)];
        while (containers > 0 && k < 6 && double(k) <= 5.0 * c / containers) {
            ++k;
            jobdata::Envelope(6 - k);
        }
        const qint64 pieceSerialValue = pieceSerial(pieces, i, w.serial, w.created);
        sortValues(w, c, p);
        // The sort columns never hold the ZIP code (the column identification sees to that), so it
        // is read from the record as it stands.
        w.whole.split(w.mailing.list, pieces.pieceRecord.at(i), w.fieldCount);
        const std::span<const QStringView> whole = w.whole.cells();
        const QStringView barcode =
            w.barcodes.make(zipOfPiece(pieces, whole, i, labelJob.columns, w.zip), pieceSerialValue);
        w.values.emplace_back(listio::Role::tracking, trackingNumberIn(barcode));
        w.list.put(w.sortColumns ? w.seq : i,
                   w.rebuilt(whole, w.values, endsWithBar(w.mailing.list, pieces.pieceRecord.at(i))));
        labels::makeLabelLine(w.labelLine, labelJob, c, barcode, p, whole);
        w.labelFile.put(w.byLabelOrder ? w.seq : i, QByteArrayView(w.labelLine));
        ++w.seq;
        if (w.created)
            ++w.serial;
    }
}

// Rejected pieces, and valid ones no group took, follow in list order with empty sort values and
// no label.
void writeUnplacedPieces(ListWriting& w, const Placement& placement)
{
    const jobdata::PieceTable& pieces = w.mailing.pieces;
    for (int i = 1; i <= pieces.pieceCount && i < pieces.pieceRecord.size(); ++i) {
        if (placement.sequence[std::size_t(i)] != 0 || pieces.pieceRecord.at(i).isEmpty())
            continue;
        sortValues(w, 0, 0);
        w.values.emplace_back(listio::Role::tracking, QStringView());
        // A record that splits into more fields than the list's (a comma too many) is rejected
        // like any other and keeps its place: the values go where a placed record's would, its
        // fields beyond the list's after them.
        w.list.put(w.sortColumns ? w.seq : i,
                   w.rebuilt(wholeRecord(w.mailing.list, pieces.pieceRecord.at(i), w.fieldCount), w.values,
                             endsWithBar(w.mailing.list, pieces.pieceRecord.at(i))));
        ++w.seq;
    }
}

} // namespace

QStringList wholeRecord(const jobdata::ListFile& list, const QString& line, int fieldCount)
{
    return listio::allFieldsOfRecord(list, line, fieldCount);
}

QString rebuildRecord(const jobdata::ListFile& list, const QStringList& fields)
{
    std::vector<QStringView> views(fields.begin(), fields.end());
    QString line;
    recordOfFields(list, line, views.data(), qsizetype(views.size()));
    return line;
}

QString textListQuestion(const QString& listFileName, bool trackingWritten, bool sorted)
{
    const QString opening = trackingWritten ? QStringLiteral("Zelmoro has sorted and added tracking numbers to your file named \"")
                            : sorted        ? QStringLiteral("Zelmoro has sorted your file named \"")
                                            : QStringLiteral("Zelmoro has prepared your mailing from your file named \"");
    QString text = opening + listFileName + QStringLiteral("\", and is now ready to print your shipping labels.");
    if (!trackingWritten)
        text += paragraph + noTrackingNumbersWritten();
    return text + paragraph + printQuestionEnding();
}

WriterResult OutFileAscii(const jobdata::Mailing& mailing, const jobdata::Settings& settings, qint64 serial,
                          bool commandLineJob)
{
    const jobdata::PieceTable& pieces = mailing.pieces;
    jobdata::Envelope(5);
    const int fieldCount = fieldCountOfReadList(mailing);
    const bool sortColumns = jobdata::prefs::saveResults.text(settings) == u"0";
    const bool addColumns = jobdata::statement::addSortColumns.text(settings) == u"t";
    const bool byLabelOrder = jobdata::prefs::labelOrder.text(settings) == u"0";
    const bool created = serialsCreated(mailing, settings);
    const std::vector<OutputColumn> written = writtenColumns(sortColumns);
    const listio::ColumnRoles roles = withWrittenColumnsFound(mailing, mailing.TColumnRoles, fieldCount, written);

    const std::vector<OutputColumn> added = addedColumns(written, addColumns, roles);
    // Both files are written while the pieces are visited, each whole or not at all: the list is
    // put in place first, and the label data file only after it.
    ListFile list(mailing);
    labels::LabelFileStream labelFile(mailing, pieces.pieceCount);
    labelFile.put(0, labels::saveLabelHeader(mailing, settings));
    ListWriting writing{mailing, fieldCount, sortColumns, byLabelOrder, created,
                        RecordRebuilder(mailing.list, fieldCount, roles, added),
                        serial, list, labelFile, labels::BarcodeMaker(settings, labels::createStc(settings, true))};
    if (listio::kindHasHeaderLine(mailing.list.type))
        list.put(0, headingWithAddedColumns(mailing, added, fieldCount));

    const Placement placement = placementPass(mailing, piecesWithRecords(pieces));
    writePlacedPieces(writing, placement, labelJobOfSort(mailing, settings));
    writeUnplacedPieces(writing, placement);
    // Another program may have changed the list while the job ran (while a print dialog waited):
    // its changes are not written over with the job's older copy.
    refuseListChangedSinceRead(mailing, QStringLiteral("file"));
    list.commit();
    labelFile.commit();

    WriterResult result;
    result.serial = writing.serial;
    result.printNow = commandLineJob
                      || platform::information(textListQuestion(QFileInfo(pieces.listPath).fileName(),
                                                                trackingWritten(roles, added), sortColumns),
                                               platform::PromptButtons::YesNo)
                             == platform::Answer::Yes;
    return result;
}

} // namespace output
