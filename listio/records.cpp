// Reading the records of a list into the piece table: the reset, the pre-pass that learns whether
// the list kept its leading zeros, and the reading loop with the city and state of every record.
#include "jobdata/progress.h"
#include "listio/dbase.h"
#include "listio/excellist.h"
#include "listio/records.h"
#include "listio/recordsource.h"
#include "listio/textlist.h"
#include "listio/valuetext.h"
#include "platform/prompts.h"

#include <QFileInfo>

#include <algorithm>

namespace listio {

// ---- the text reader ----

// A text list's other columns are not copied out of its lines: the text writer takes each record
// whole from its line. A workbook's are read again where its writer needs them.
std::vector<int> checkedColumns(const ColumnRoles& roles)
{
    std::vector<int> columns;
    for (const Role role : {Role::city, Role::state, Role::citystate, Role::zip, Role::zip5, Role::zip4,
                            Role::dp, Role::serialread, Role::tracking})
        columns.push_back(roles[role]);
    return columns;
}

namespace {

class TextRecordSource : public RecordSource {
public:
    TextRecordSource(jobdata::ListFile& list, const ColumnRoles& roles, const QString& path, int recordCount,
                     int fieldCount, int lastRoleColumn, ListReadScope* reading)
        : m_path(path), m_splitter(list.type, list.encoding, fieldCount)
    {
        m_file = readTextFile(path, list, reading);
        list.lineBreak = m_file.lineBreak;
        list.stampAsRead = m_file.stamp;
        rememberListContent(path, m_file.stamp, m_file.digest);
        m_next = kindHasHeaderLine(list.type) ? 1 : 0;
        if (m_next == 1 && !m_file.lines.isEmpty())
            m_header = m_file.lines.constFirst();
        // The list was counted before its columns were chosen; it must still hold every record.
        if (m_file.lines.size() - m_next < recordCount)
            throw ListReadError(couldNotReadMessage(path));
        m_splitter.alsoClearUpTo(lastRoleColumn);
        m_splitter.keepOnlyColumns(checkedColumns(roles));
    }

    bool next(std::vector<QString>& fields, QString* line) override
    {
        if (m_next >= m_file.lines.size())
            throw ListReadError(couldNotReadMessage(m_path));
        const QString& text = m_file.lines.at(m_next++);
        if (line)
            *line = text;
        m_splitter.split(text, fields);
        return true;
    }

    QString header() const override { return m_header; }

private:
    QString m_path;
    TextFile m_file;
    qsizetype m_next = 0;
    FieldSplitter m_splitter;
    QString m_header;
};

int lastRoleColumn(const ColumnRoles& roles)
{
    return *std::max_element(roles.column.begin(), roles.column.end());
}

void ensurePlaceholderRows(jobdata::PieceTable& pieces)
{
    if (pieces.pieceZip.empty())
        pieces.pieceZip.push_back(0);
    if (pieces.pieceCity.isEmpty())
        pieces.pieceCity.append(QStringLiteral("0"));
    if (pieces.pieceRecord.isEmpty())
        pieces.pieceRecord.append(QString());
    if (pieces.serialNumberList.empty())
        pieces.serialNumberList.push_back(0);
    if (pieces.rejectList.isEmpty())
        pieces.rejectList.append(QString());
}

// "^0\d{n-1}$"
bool zeroThenDigits(const QString& value, int length)
{
    return value.size() == length && value.at(0) == u'0' && allDigits(value);
}

} // namespace

std::unique_ptr<RecordSource> openRecordSource(jobdata::ListFile& list, const ColumnRoles& roles,
                                               const QString& path, int recordCount, int fieldCount,
                                               ListReadScope* reading)
{
    const int lastColumn = lastRoleColumn(roles);
    if (isTextKind(list.type))
        return std::make_unique<TextRecordSource>(list, roles, path, recordCount, fieldCount, lastColumn, reading);
    if (list.type == kindDBase)
        return openDBaseRecordSource(list, path, recordCount, fieldCount, lastColumn);
    if (list.type == kindExcel)
        return openExcelRecordSource(path, recordCount, fieldCount, lastColumn, checkedColumns(roles));
    // The readers of other kinds plug in here.
    throw ListReadError(couldNotReadMessage(path));
}

// ---- the pre-pass ----

void ckLeadingZeroes(jobdata::Mailing& mailing, const QString& path, int recordCount, int fieldCount,
                     ListReadScope* reading)
{
    jobdata::PieceTable& pieces = mailing.pieces;
    pieces.deletedRecordCount = 0;
    pieces.zipKeepsLeadingZero = false;
    pieces.zip4KeepsLeadingZero = false;
    pieces.dpHasThreeDigits = false;
    pieces.dpKeepsLeadingZero = false;
    pieces.listPath = path;

    const ColumnRoles& roles = mailing.TColumnRoles;
    auto source = openRecordSource(mailing.list, roles, path, recordCount, fieldCount, reading);
    if (kindHasHeaderLine(mailing.list.type))
        pieces.mergeHeader = source->header();

    std::vector<QString> fields;
    for (int n = 1; n <= recordCount; ++n) {
        if (!source->next(fields, nullptr)) {
            ++pieces.deletedRecordCount;
            continue;
        }
        if (roles.has(Role::zip)) {
            if (zeroThenDigits(trimBlanks(fieldAt(fields, roles[Role::zip])), 5))
                pieces.zipKeepsLeadingZero = true;
        } else {
            if (zeroThenDigits(trimBlanks(fieldAt(fields, roles[Role::zip5])), 5))
                pieces.zipKeepsLeadingZero = true;
            if (roles.has(Role::zip4) && zeroThenDigits(trimBlanks(fieldAt(fields, roles[Role::zip4])), 4))
                pieces.zip4KeepsLeadingZero = true;
        }
        if (roles.has(Role::dp)) {
            const QString dp = trimBlanks(fieldAt(fields, roles[Role::dp]));
            if (dp.size() == 3 && allDigits(dp)) {
                pieces.dpHasThreeDigits = true;
                if (dp.at(0) == u'0')
                    pieces.dpKeepsLeadingZero = true;
            } else if (zeroThenDigits(dp, 2)) {
                pieces.dpKeepsLeadingZero = true;
            }
        }
        // Stop as soon as nothing further can change what the check does.
        const bool zipSettled =
            (roles.has(Role::zip) && pieces.zipKeepsLeadingZero)
            || (roles.has(Role::zip5) && pieces.zipKeepsLeadingZero
                && (!roles.has(Role::zip4) || pieces.zip4KeepsLeadingZero));
        const bool dpSettled = !roles.has(Role::dp) || (pieces.dpKeepsLeadingZero && pieces.dpHasThreeDigits);
        if (zipSettled && dpSettled)
            break;
    }
}

// ---- city and state ----

namespace {

bool hasControl(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 32; });
}

bool isAscii(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The field of a column as a view; empty for a column the record does not have (or none, -1).
QStringView fieldView(const std::vector<QString>& fields, int column)
{
    return column >= 0 && size_t(column) < fields.size() ? QStringView(fields[size_t(column)]) : QStringView();
}

QStringView withoutTrailingBlanks(QStringView s)
{
    while (s.size() > 1 && s.endsWith(u' '))
        s.chop(1);
    return s;
}

char16_t* upperAsciiInto(char16_t* out, QStringView s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        *out++ = u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
    }
    return out;
}

// The city and state of the roles, upper-cased by the rules below. Any text: values with letters
// outside ASCII, whose upper case may be longer than they are ("ß" is "SS").
CityAndState cityAndStateOfAnyText(const ColumnRoles& roles, std::vector<QString>& fields)
{
    QString city;
    QString state;
    if (!roles.has(Role::citystate)) {
        if (roles.has(Role::city))
            city = fieldAt(fields, roles[Role::city]).toUpper();
        if (roles.has(Role::state))
            state = fieldAt(fields, roles[Role::state]).toUpper();
    } else {
        QString v = fieldAt(fields, roles[Role::citystate]);
        if (v.size() < 6) {
            city = v.toUpper();
            state = city;
        } else {
            bool shortened = false;
            while (v.endsWith(u' ') && v.size() > 6) {
                v.chop(1);
                shortened = true;
            }
            if (shortened)
                setFieldAt(fields, roles[Role::citystate], v);
            state = v.right(2).toUpper();
            city = v.left(v.size() - 3).toUpper();
            while (city.size() > 3
                   && (city.endsWith(u' ') || city.endsWith(u',') || city.endsWith(u';')))
                city.chop(1);
        }
    }
    while (state.size() > 1 && state.endsWith(u' '))
        state.chop(1);
    while (city.size() > 1 && city.endsWith(u' '))
        city.chop(1);

    if (!roles.has(Role::state) && !roles.has(Role::city) && !roles.has(Role::citystate))
        return {};

    city = city.left(18);
    if (hasControl(city))
        city.clear();
    state = state.left(2);
    if (hasControl(state))
        state.clear();
    if (city.isEmpty())
        city = QStringLiteral("  ");
    if (state.isEmpty())
        state = QStringLiteral("  ");
    return {city + u' ' + state, state};
}

// The same rules for ASCII values, whose upper case is as long as they are: they work on views of
// the fields, and the row is the one string made. False, with nothing done, when a value holds a
// character outside ASCII.
bool cityRowOfAscii(const ColumnRoles& roles, std::vector<QString>& fields, QString& row, qsizetype& stateLength)
{
    QStringView city;
    QStringView state;
    qsizetype shortenedTo = -1;   // the city-state field without its trailing blanks
    if (!roles.has(Role::citystate)) {
        city = fieldView(fields, roles[Role::city]);
        state = fieldView(fields, roles[Role::state]);
        if (!isAscii(city) || !isAscii(state))
            return false;
    } else {
        QStringView v = fieldView(fields, roles[Role::citystate]);
        if (!isAscii(v))
            return false;
        if (v.size() < 6) {
            city = v;
            state = v;
        } else {
            qsizetype n = v.size();
            while (n > 6 && v.at(n - 1) == u' ')
                --n;
            if (n < v.size())
                shortenedTo = n;
            v = v.first(n);
            state = v.last(2);
            city = v.first(n - 3);
            while (city.size() > 3 && (city.endsWith(u' ') || city.endsWith(u',') || city.endsWith(u';')))
                city.chop(1);
        }
    }
    state = withoutTrailingBlanks(state);
    city = withoutTrailingBlanks(city);

    if (!roles.has(Role::state) && !roles.has(Role::city) && !roles.has(Role::citystate)) {
        row = QString();
        stateLength = 0;
        return true;
    }
    city = city.first(std::min<qsizetype>(city.size(), 18));
    if (hasControl(city))
        city = QStringView();
    state = state.first(std::min<qsizetype>(state.size(), 2));
    if (hasControl(state))
        state = QStringView();
    const QStringView blanks = u"  ";
    if (city.isEmpty())
        city = blanks;
    if (state.isEmpty())
        state = blanks;
    row = QString(city.size() + 1 + state.size(), Qt::Uninitialized);
    char16_t* out = upperAsciiInto(reinterpret_cast<char16_t*>(row.data()), city);
    *out++ = u' ';
    upperAsciiInto(out, state);
    stateLength = state.size();
    // Last, as the views above may look into this field.
    if (shortenedTo >= 0)
        fields[size_t(roles[Role::citystate])].truncate(shortenedTo);
    return true;
}

// The pieceCity row of the record; its state is its last stateLength characters.
QString cityRow(const ColumnRoles& roles, std::vector<QString>& fields, qsizetype& stateLength)
{
    QString row;
    if (cityRowOfAscii(roles, fields, row, stateLength))
        return row;
    CityAndState place = cityAndStateOfAnyText(roles, fields);
    stateLength = place.state.size();
    return std::move(place.row);
}

} // namespace

CityAndState cityAndState(const ColumnRoles& roles, std::vector<QString>& fields)
{
    qsizetype stateLength = 0;
    QString row = cityRow(roles, fields, stateLength);
    QString state = row.right(stateLength);
    return {std::move(row), std::move(state)};
}

// ---- the reading loop ----

void inputRdr(jobdata::Mailing& mailing, const jobdata::Context& context, const QString& path, int recordCount,
              int fieldCount, ListReadScope* reading)
{
    jobdata::PieceTable& pieces = mailing.pieces;
    jobdata::dimMainMenu();
    jobdata::setStatusText(QStringLiteral("Reading Mailing List File"));
    jobdata::showProgressPanel();
    jobdata::setStageActive(jobdata::Stage::ReadingFile, true);
    jobdata::Envelope(5);
    try {
        pieces.deletedRecordCount = 0;
        pieces.listPath = path;
        ensurePlaceholderRows(pieces);
        auto source = openRecordSource(mailing.list, mailing.TColumnRoles, path, recordCount, fieldCount, reading);
        if (kindHasHeaderLine(mailing.list.type))
            pieces.mergeHeader = source->header();

        const bool text = isTextKind(mailing.list.type);
        const size_t rows = pieces.pieceZip.size() + size_t(std::max(recordCount, 0));
        pieces.pieceZip.reserve(rows);
        pieces.serialNumberList.reserve(rows);
        pieces.pieceCity.reserve(qsizetype(rows));
        if (text)
            pieces.pieceRecord.reserve(qsizetype(rows));
        RecordCheck check(mailing, context);

        std::vector<QString> fields;
        QString line;
        std::vector<int> nulRecords;
        int step = 1;
        for (int n = 1; n <= recordCount; ++n) {
            // Five more frames over the list, one at each fifth of it.
            while (step < 6 && qint64(step) * recordCount <= 5LL * n) {
                ++step;
                jobdata::Envelope(6 - step);
            }
            if (!source->next(fields, text ? &line : nullptr)) {
                ++pieces.deletedRecordCount;
                continue;
            }
            if (text) {
                pieces.pieceRecord.append(line);
                // A stray NUL byte leaves the record unreadable: its fields count as empty, so
                // that it is rejected and the list goes on, and the user is told why.
                if (line.contains(QChar(u'\0'))) {
                    std::fill(fields.begin(), fields.end(), QString());
                    nulRecords.push_back(n);
                }
            }
            qsizetype stateLength = 0;
            const QString row = cityRow(mailing.TColumnRoles, fields, stateLength);
            pieces.pieceCity.append(row);
            check.badZipFinder(fields, QStringView(row).last(stateLength), n);
        }
        pieces.pieceCount -= pieces.deletedRecordCount;
        if (!nulRecords.empty())
            platform::warning(nulRecordsMessage(path, nulRecords));
    } catch (...) {
        jobdata::setStageActive(jobdata::Stage::ReadingFile, false);
        throw;
    }
    jobdata::setStageActive(jobdata::Stage::ReadingFile, false);
}

QString nulRecordsMessage(const QString& path, const std::vector<int>& records)
{
    // At most ten numbers are named; the rest are counted.
    constexpr std::size_t named = 10;
    const std::size_t shown = std::min(records.size(), named);
    QString numbers;
    for (std::size_t k = 0; k < shown; ++k) {
        if (k > 0)
            numbers += k + 1 == shown && records.size() <= named ? QStringLiteral(" and ") : QStringLiteral(", ");
        numbers += QString::number(records[k]);
    }
    if (records.size() > named)
        numbers += QStringLiteral(" and %1 more").arg(records.size() - named);
    const bool one = records.size() == 1;
    return (one ? QStringLiteral("Record ") : QStringLiteral("Records ")) + numbers + QStringLiteral(" of the file ")
           + QFileInfo(path).fileName() + (one ? QStringLiteral(" holds") : QStringLiteral(" hold"))
           + QStringLiteral(" a NUL character, which does not belong in a text file, so Zelmoro could not read ")
           + (one ? QStringLiteral("it and has put it") : QStringLiteral("them and has put them"))
           + QStringLiteral(" with the rejected records. Please remove the character (or export your mailing list"
                            " again) and prepare the mailing again if ")
           + (one ? QStringLiteral("that record is") : QStringLiteral("those records are"))
           + QStringLiteral(" to be mailed.");
}

} // namespace listio
