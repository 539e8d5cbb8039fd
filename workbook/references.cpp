#include "workbook/references.h"

#include "workbook/workbook.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace workbook {

namespace {

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters of a name, a function, a number or a reference as a formula writes them.
bool isWordChar(char c)
{
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?'
           || static_cast<unsigned char>(c) >= 0x80;
}

// One end of a reference: "$B$12", "B12", "$B" (of a column range), "12" (of a row range).
struct End {
    bool hasColumn = false, hasRow = false;
    bool columnFixed = false, rowFixed = false;
    int column = 0, row = 0;
};

bool parseEnd(QByteArrayView word, End& end)
{
    qsizetype i = 0;
    const qsizetype n = word.size();
    end = End();
    if (i < n && word[i] == '$') {
        end.columnFixed = true;
        ++i;
    }
    const qsizetype lettersBegin = i;
    int column = 0;
    while (i < n && isLetter(word[i]) && i - lettersBegin < 3) {
        column = column * 26 + ((word[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    if (i > lettersBegin) {
        if (column > maxColumns)
            return false;
        end.hasColumn = true;
        end.column = column;
    } else if (end.columnFixed) {
        // "$12": a fixed row of a row range
        end.columnFixed = false;
        end.rowFixed = true;
    }
    if (i < n && word[i] == '$') {
        if (end.rowFixed || !end.hasColumn)
            return false;
        end.rowFixed = true;
        ++i;
    }
    const qsizetype digitsBegin = i;
    qint64 row = 0;
    while (i < n && isDigit(word[i]) && i - digitsBegin < 8) {
        row = row * 10 + (word[i] - '0');
        ++i;
    }
    if (i != n)
        return false;
    if (i > digitsBegin) {
        if (row < 1 || row > maxRows)
            return false;
        end.hasRow = true;
        end.row = int(row);
    } else if (end.rowFixed) {
        return false;
    }
    return end.hasColumn || end.hasRow;
}

void appendColumn(QByteArray& out, int column)
{
    char letters[4];
    int n = 0;
    for (; column > 0 && n < 4; column = (column - 1) / 26)
        letters[n++] = char('A' + (column - 1) % 26);
    while (n > 0)
        out += letters[--n];
}

void appendEnd(QByteArray& out, const End& end)
{
    if (end.hasColumn) {
        if (end.columnFixed)
            out += '$';
        appendColumn(out, end.column);
    }
    if (end.hasRow) {
        if (end.rowFixed)
            out += '$';
        out += QByteArray::number(end.row);
    }
}

qsizetype wordEnd(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isWordChar(text[at]))
        ++at;
    return at;
}

// A sheet name, quoted ('My List') or not, as a formula writes it before "!".
QString sheetNameOf(QByteArrayView qualifier)
{
    if (qualifier.size() >= 2 && qualifier.front() == '\'') {
        QByteArray name = qualifier.sliced(1, qualifier.size() - 2).toByteArray();
        name.replace("''", "'");
        return QString::fromUtf8(name);
    }
    return QString::fromUtf8(qualifier);
}

class Follower {
public:
    Follower(QByteArrayView text, const FollowContext& context, QByteArray& out)
        : m_text(text), m_context(context), m_out(out)
    {
    }

    bool run()
    {
        m_out.clear();
        m_out.reserve(m_text.size() + 8);
        qsizetype i = 0;
        const qsizetype n = m_text.size();
        while (i < n) {
            const char c = m_text[i];
            if (c == '"') {
                const qsizetype end = stringEnd(i);
                m_out += m_text.sliced(i, end - i);
                i = end;
            } else if (c == '[') {
                // An outside workbook ("[1]Sheet1!A1") or a table's columns ("Table1[Zip]"):
                // nothing of the moved sheet.
                const qsizetype end = bracketEnd(i);
                m_out += m_text.sliced(i, end - i);
                i = end;
                if (c == '[' && i < n && (isWordChar(m_text[i]) || m_text[i] == '\'')) {
                    const qsizetype q = m_text[i] == '\'' ? quotedEnd(i) : wordEnd(m_text, i);
                    if (q < n && m_text[q] == '!') {
                        m_out += m_text.sliced(i, q + 1 - i);
                        i = q + 1;
                        if (!reference(i, QString(), true))
                            return false;
                    }
                }
            } else if (c == '\'') {
                const qsizetype end = quotedEnd(i);
                if (end >= n || m_text[end] != '!') {
                    m_out += m_text.sliced(i, end - i);
                    i = end;
                    continue;
                }
                const QByteArrayView qualifier = m_text.sliced(i, end - i);
                m_out += m_text.sliced(i, end + 1 - i);
                i = end + 1;
                if (!qualified(i, qualifier))
                    return false;
            } else if (isWordChar(c)) {
                const qsizetype end = wordEnd(m_text, i);
                if (end < n && m_text[end] == '!') {
                    const QByteArrayView qualifier = m_text.sliced(i, end - i);
                    m_out += m_text.sliced(i, end + 1 - i);
                    i = end + 1;
                    if (!qualified(i, qualifier))
                        return false;
                } else if (end < n && m_text[end] == '(') {
                    m_out += m_text.sliced(i, end - i); // a function's name
                    if (m_context.places)
                        m_context.places->noteFunction(m_text.sliced(i, end - i));
                    i = end;
                } else if (!reference(i, m_context.ownSheet, false)) {
                    return false;
                }
            } else {
                m_out += c;
                ++i;
            }
        }
        return true;
    }

private:
    qsizetype stringEnd(qsizetype at) const
    {
        qsizetype i = at + 1;
        while (i < m_text.size()) {
            if (m_text[i] == '"') {
                if (i + 1 < m_text.size() && m_text[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return i;
    }
    qsizetype quotedEnd(qsizetype at) const
    {
        qsizetype i = at + 1;
        while (i < m_text.size()) {
            if (m_text[i] == '\'') {
                if (i + 1 < m_text.size() && m_text[i + 1] == '\'') {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return i;
    }
    qsizetype bracketEnd(qsizetype at) const
    {
        int depth = 0;
        qsizetype i = at;
        while (i < m_text.size()) {
            if (m_text[i] == '\'' && i + 1 < m_text.size()) { // a table column escapes with '
                i += 2;
                continue;
            }
            if (m_text[i] == '[')
                ++depth;
            else if (m_text[i] == ']' && --depth == 0)
                return i + 1;
            ++i;
        }
        return i;
    }

    // A reference after a sheet name and "!".
    bool qualified(qsizetype& i, QByteArrayView qualifier)
    {
        const QString sheet = sheetNameOf(qualifier);
        // A reference through several sheets ("Jan:Dec!B2") may pass through the moved one: its
        // rows cannot be told apart there.
        if (sheet.contains(u':') && m_context.move)
            return false;
        return reference(i, sheet, true);
    }

    bool pointsIntoMovedSheet(const QString& sheet) const
    {
        return m_context.move && !m_context.move->isEmpty()
               && sheet.compare(m_context.movedSheet, Qt::CaseInsensitive) == 0;
    }

    void shift(End& end) const
    {
        if (end.hasColumn && !end.columnFixed)
            end.column += m_context.columnShift;
        if (end.hasRow && !end.rowFixed)
            end.row += m_context.rowShift;
    }
    static bool inSheet(const End& end)
    {
        return (!end.hasColumn || (end.column >= 1 && end.column <= maxColumns))
               && (!end.hasRow || (end.row >= 1 && end.row <= maxRows));
    }

    // The word at i: a reference (or range) into sheet, followed and appended; any other word
    // (a name, a number, TRUE) appended as it is. required: a sheet name came before it.
    bool reference(qsizetype& i, const QString& sheet, bool required)
    {
        const qsizetype n = m_text.size();
        qsizetype end = i;
        while (end < n && (isLetter(m_text[end]) || isDigit(m_text[end]) || m_text[end] == '$'))
            ++end;
        const qsizetype wordStop = wordEnd(m_text, i);
        End first, second;
        bool range = false;
        qsizetype stop = end;
        const bool firstParsed = end == wordStop && end > i && parseEnd(m_text.sliced(i, end - i), first);
        if (firstParsed && end < n && m_text[end] == ':') {
            const qsizetype secondEnd = wordEnd(m_text, end + 1);
            if (secondEnd > end + 1 && parseEnd(m_text.sliced(end + 1, secondEnd - end - 1), second)
                && second.hasColumn == first.hasColumn && second.hasRow == first.hasRow) {
                range = true;
                stop = secondEnd;
            }
        }
        const bool isReference = firstParsed && (range || (first.hasColumn && first.hasRow));
        if (!isReference) {
            if (required && wordStop == i)
                return true; // "#REF!" and the like follow some sheet names
            m_out += m_text.sliced(i, wordStop - i);
            i = wordStop;
            return true;
        }
        if (!range)
            second = first;
        const bool shifted = m_context.rowShift != 0 || m_context.columnShift != 0;
        const bool moved = pointsIntoMovedSheet(sheet) && first.hasRow;
        if (m_context.places && pointsIntoMovedSheet(sheet)) {
            End a = first, b = second;
            shift(a);
            shift(b);
            m_context.places->noteRows(*m_context.move, first.hasRow ? a.row : 0, first.hasRow ? b.row : 0);
        }
        if (!shifted && !moved) {
            m_out += m_text.sliced(i, stop - i);
            i = stop;
            return true;
        }
        if (shifted) {
            shift(first);
            shift(second);
            if (!inSheet(first) || !inSheet(second))
                return false;
        }
        if (moved) {
            // Each row of a conditional format or validation evaluates a relative reference from
            // itself: one into its own row goes with it, one into another row would not.
            const bool relative = m_context.ownRow && (!first.rowFixed || !second.rowFixed);
            const bool ownRow = relative && first.row == m_context.ownRow && second.row == m_context.ownRow;
            if (relative && !ownRow)
                return false;
            if (!ownRow) {
                int r1 = std::min(first.row, second.row), r2 = std::max(first.row, second.row);
                if (!m_context.move->rangeAfter(r1, r2))
                    return false;
                if (first.row <= second.row) {
                    first.row = r1;
                    second.row = r2;
                } else {
                    first.row = r2;
                    second.row = r1;
                }
            }
        }
        appendEnd(m_out, first);
        if (range) {
            m_out += ':';
            appendEnd(m_out, second);
        }
        i = stop;
        return true;
    }

    QByteArrayView m_text;
    const FollowContext& m_context;
    QByteArray& m_out;
};

// Functions whose value depends on where rows stand, beside the rows their references name.
enum class PlaceKind { None, Order, OwnRow, Steps, Text };

struct PlaceFunction {
    std::string_view name;
    int biffNumber; // -1: none in .xls formulas
    PlaceKind kind;
};

// Taking rows by their place or order: the n-th row of a range, the place of a match, the first
// match of a search (a sorted search too), a text or an array made in row order, a value weighed
// by its place (NPV, IRR). CHOOSE and the totals of a range do not care about the order.
constexpr std::array placeFunctions{
    PlaceFunction{"INDEX", 29, PlaceKind::Order},      PlaceFunction{"MATCH", 64, PlaceKind::Order},
    PlaceFunction{"LOOKUP", 28, PlaceKind::Order},     PlaceFunction{"VLOOKUP", 102, PlaceKind::Order},
    PlaceFunction{"HLOOKUP", 101, PlaceKind::Order},   PlaceFunction{"NPV", 11, PlaceKind::Order},
    PlaceFunction{"MIRR", 61, PlaceKind::Order},       PlaceFunction{"IRR", 62, PlaceKind::Order},
    PlaceFunction{"TRANSPOSE", 83, PlaceKind::Order},  PlaceFunction{"XMATCH", -1, PlaceKind::Order},
    PlaceFunction{"XLOOKUP", -1, PlaceKind::Order},    PlaceFunction{"TEXTJOIN", -1, PlaceKind::Order},
    PlaceFunction{"CONCAT", -1, PlaceKind::Order},     PlaceFunction{"PHONETIC", -1, PlaceKind::Order},
    PlaceFunction{"SERIESSUM", -1, PlaceKind::Order},  PlaceFunction{"FILTER", -1, PlaceKind::Order},
    PlaceFunction{"SORT", -1, PlaceKind::Order},       PlaceFunction{"SORTBY", -1, PlaceKind::Order},
    PlaceFunction{"UNIQUE", -1, PlaceKind::Order},     PlaceFunction{"TAKE", -1, PlaceKind::Order},
    PlaceFunction{"DROP", -1, PlaceKind::Order},       PlaceFunction{"CHOOSEROWS", -1, PlaceKind::Order},
    PlaceFunction{"TOCOL", -1, PlaceKind::Order},      PlaceFunction{"TOROW", -1, PlaceKind::Order},
    PlaceFunction{"WRAPROWS", -1, PlaceKind::Order},   PlaceFunction{"WRAPCOLS", -1, PlaceKind::Order},
    PlaceFunction{"VSTACK", -1, PlaceKind::Order},     PlaceFunction{"HSTACK", -1, PlaceKind::Order},
    PlaceFunction{"ROW", 8, PlaceKind::OwnRow},        PlaceFunction{"CELL", 125, PlaceKind::OwnRow},
    PlaceFunction{"OFFSET", 78, PlaceKind::Steps},    PlaceFunction{"INDIRECT", 148, PlaceKind::Text},
};

void note(RowPlaces& places, PlaceKind kind)
{
    switch (kind) {
    case PlaceKind::Order: places.byOrder = true; break;
    case PlaceKind::OwnRow: places.byOwnRow = true; break;
    case PlaceKind::Steps: places.bySteps = true; break;
    case PlaceKind::Text: places.byText = true; break;
    case PlaceKind::None: break;
    }
}

} // namespace

void RowPlaces::noteFunction(QByteArrayView name)
{
    // Functions newer than the file format carry a prefix in the file ("_xlfn._xlws.SORT").
    for (const QByteArrayView prefix : {QByteArrayView("_xlfn."), QByteArrayView("_xlws.")})
        if (name.size() > prefix.size() && name.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0)
            name = name.sliced(prefix.size());
    for (const PlaceFunction& f : placeFunctions)
        if (name.compare(QByteArrayView(f.name.data(), qsizetype(f.name.size())), Qt::CaseInsensitive) == 0)
            note(*this, f.kind);
}

void RowPlaces::noteBiffFunction(int number)
{
    for (const PlaceFunction& f : placeFunctions)
        if (f.biffNumber == number)
            note(*this, f.kind);
}

void RowPlaces::noteRows(const RowMove& move, int r1, int r2)
{
    if (move.isEmpty())
        return;
    movedSheet = true;
    if (r1 == 0 || r2 == 0) { // a whole column holds every row
        movedRange = true;
        return;
    }
    if (r1 > r2)
        std::swap(r1, r2);
    if (r2 < move.first || r1 > move.last())
        return;
    (r1 == r2 ? movedRow : movedRange) = true;
}

bool RowPlaces::dependOnOrder(bool standsInMovedRows) const
{
    return byText || (byOrder && movedRange) || (byOwnRow && (standsInMovedRows || movedRange || movedRow))
           || (bySteps && (standsInMovedRows || movedSheet));
}

QString cutThroughReason(const QString& what)
{
    return QStringLiteral("%1 refers to some of the rows being sorted but not to all of them").arg(what);
}

QString orderReason(const QString& what)
{
    return QStringLiteral("%1 depends on the order of the rows being sorted").arg(what);
}

bool RowMove::rangeAfter(int& r1, int& r2) const
{
    if (r1 == r2) {
        r1 = r2 = rowAfter(r1);
        return true;
    }
    if (isEmpty() || r2 < first || r1 > last() || (r1 <= first && r2 >= last()))
        return true;
    // A short range whose rows went together keeps them together.
    if (r1 < first || r2 > last() || r2 - r1 > 64)
        return false;
    const int begin = rowAfter(r1), span = r2 - r1;
    for (int r = r1 + 1; r <= r2; ++r)
        if (rowAfter(r) != begin + (r - r1))
            return false;
    r1 = begin;
    r2 = begin + span;
    return true;
}

void RowMove::then(const RowMove& next)
{
    if (next.isEmpty())
        return;
    if (isEmpty()) {
        *this = next;
        trim();
        return;
    }
    const int from = std::min(first, next.first), until = std::max(last(), next.last());
    std::vector<int> joined(std::size_t(until - from + 1));
    for (int r = from; r <= until; ++r)
        joined[std::size_t(r - from)] = next.rowAfter(rowAfter(r));
    first = from;
    to.swap(joined);
    trim();
}

void RowMove::trim()
{
    std::size_t begin = 0, end = to.size();
    while (begin < end && to[begin] == first + int(begin))
        ++begin;
    while (end > begin && to[end - 1] == first + int(end - 1))
        --end;
    to.erase(to.begin() + std::ptrdiff_t(end), to.end());
    to.erase(to.begin(), to.begin() + std::ptrdiff_t(begin));
    first = to.empty() ? 0 : first + int(begin);
}

bool followFormula(QByteArrayView formula, const FollowContext& context, QByteArray& out)
{
    return Follower(formula, context, out).run();
}

bool followRangeList(QByteArrayView ranges, const RowMove& move, QByteArray& out)
{
    FollowContext context;
    context.ownSheet = context.movedSheet = QStringLiteral("-");
    context.move = &move;
    return followFormula(ranges, context, out);
}

bool followCellMarks(QByteArrayView ranges, const RowMove& move, QByteArray& out)
{
    out.clear();
    for (const QByteArrayView range : QByteArrayView(ranges).trimmed().toByteArray().split(' ')) {
        if (range.isEmpty())
            continue;
        QByteArray followed;
        if (followRangeList(range, move, followed)) {
            if (!out.isEmpty())
                out += ' ';
            out += followed;
            continue;
        }
        // A range that cuts through the moved rows: one range per row, each where its row went.
        const qsizetype colon = range.indexOf(':');
        End first, last;
        if (!parseEnd(colon < 0 ? range : range.first(colon), first)
            || !parseEnd(colon < 0 ? range : range.sliced(colon + 1), last) || !first.hasRow || !last.hasRow
            || !first.hasColumn || !last.hasColumn || first.row > last.row)
            return false;
        for (int row = first.row; row <= last.row; ++row) {
            End left = first, right = last;
            left.row = right.row = move.rowAfter(row);
            if (!out.isEmpty())
                out += ' ';
            appendEnd(out, left);
            if (colon >= 0) {
                out += ':';
                appendEnd(out, right);
            }
        }
    }
    return true;
}

QByteArray xmlDecoded(QByteArrayView text)
{
    if (!text.contains('&'))
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const qsizetype semicolon = c == '&' ? text.indexOf(';', i) : -1;
        if (semicolon < 0) {
            out += c;
            ++i;
            continue;
        }
        const QByteArrayView name = text.sliced(i + 1, semicolon - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.startsWith('#')) {
            bool ok = false;
            const uint code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X') ? name.sliced(2).toUInt(&ok, 16)
                                                                                    : name.sliced(1).toUInt(&ok, 10);
            if (ok) {
                const char32_t u = char32_t(code);
                out += QString::fromUcs4(&u, 1).toUtf8();
            } else {
                out += text.sliced(i, semicolon + 1 - i);
            }
        } else {
            out += text.sliced(i, semicolon + 1 - i);
        }
        i = semicolon + 1;
    }
    return out;
}

QByteArray xmlEncoded(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace workbook
