#include "workbook/biffformula.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace workbook {

namespace {

// Token codes without their class bits (operands and functions come in a reference, a value and an
// array class: 0x2n/0x3n, 0x4n/0x5n, 0x6n/0x7n).
enum Ptg : unsigned char {
    ptgExp = 0x01,
    ptgTbl = 0x02,
    ptgLastOperator = 0x16, // 0x03..0x16: operators, parentheses, missing argument
    ptgStr = 0x17,
    ptgAttr = 0x19,
    ptgErr = 0x1C,
    ptgBool = 0x1D,
    ptgInt = 0x1E,
    ptgNum = 0x1F,
    ptgArray = 0x20,
    ptgFunc = 0x21,
    ptgFuncVar = 0x22,
    ptgName = 0x23,
    ptgRef = 0x24,
    ptgArea = 0x25,
    ptgMemArea = 0x26,
    ptgMemErr = 0x27,
    ptgMemNoMem = 0x28,
    ptgMemFunc = 0x29,
    ptgRefErr = 0x2A,
    ptgAreaErr = 0x2B,
    ptgRefN = 0x2C,
    ptgAreaN = 0x2D,
    ptgMemAreaN = 0x2E,
    ptgMemNoMemN = 0x2F,
    ptgNameX = 0x39,
    ptgRef3d = 0x3A,
    ptgArea3d = 0x3B,
    ptgRefErr3d = 0x3C,
    ptgAreaErr3d = 0x3D,
};

constexpr unsigned char attrChoose = 0x04;
constexpr unsigned char attrSum = 0x10;

unsigned read16(const QByteArray& b, qsizetype at)
{
    return unsigned(static_cast<unsigned char>(b[at])) | unsigned(static_cast<unsigned char>(b[at + 1])) << 8;
}

void write16(QByteArray& b, qsizetype at, unsigned v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

// Where the parts of one end of a cell reference lie in the token bytes, and what they hold. Excel 97
// keeps the row in 16 bits and the relative flags beside a 16-bit column; Excel 5 keeps them in the
// two top bits of a 14-bit row beside an 8-bit column.
struct RefEnd {
    qsizetype rowAt = 0, columnAt = 0;
    int row = 0, column = 0;
    bool rowRelative = false, columnRelative = false;
};

struct Layout {
    BiffVersion version;
    int rows() const { return version == BiffVersion::Biff8 ? 65536 : 16384; }
    static int columns() { return 256; }

    RefEnd end(const QByteArray& b, qsizetype rowAt, qsizetype columnAt) const
    {
        RefEnd e;
        e.rowAt = rowAt;
        e.columnAt = columnAt;
        if (version == BiffVersion::Biff8) {
            const unsigned column = read16(b, columnAt);
            e.row = int(read16(b, rowAt));
            e.column = int(column & 0xFF);
            e.rowRelative = column & 0x8000;
            e.columnRelative = column & 0x4000;
        } else {
            const unsigned row = read16(b, rowAt);
            e.row = int(row & 0x3FFF);
            e.column = static_cast<unsigned char>(b[columnAt]);
            e.rowRelative = row & 0x8000;
            e.columnRelative = row & 0x4000;
        }
        return e;
    }

    void writeRow(QByteArray& b, const RefEnd& e) const
    {
        if (version == BiffVersion::Biff8)
            write16(b, e.rowAt, unsigned(e.row));
        else
            write16(b, e.rowAt, (read16(b, e.rowAt) & 0xC000) | unsigned(e.row));
    }

    void writeColumn(QByteArray& b, const RefEnd& e) const
    {
        if (version == BiffVersion::Biff8)
            write16(b, e.columnAt, (read16(b, e.columnAt) & 0xC000) | unsigned(e.column));
        else
            b[e.columnAt] = char(e.column);
    }

    // Byte sizes after the token code.
    qsizetype refSize() const { return version == BiffVersion::Biff8 ? 4 : 3; }
    qsizetype areaSize() const { return version == BiffVersion::Biff8 ? 8 : 6; }
    // 3-D references: the sheet part before the cell part.
    qsizetype sheetPartSize() const { return version == BiffVersion::Biff8 ? 2 : 14; }
    qsizetype nameSize() const { return version == BiffVersion::Biff8 ? 4 : 14; }
    qsizetype nameXSize() const { return version == BiffVersion::Biff8 ? 6 : 24; }

    // The ends of a single cell reference whose cell part starts at at.
    RefEnd cell(const QByteArray& b, qsizetype at) const { return end(b, at, at + 2); }
    // The two ends of an area whose cell part starts at at.
    void area(const QByteArray& b, qsizetype at, RefEnd& first, RefEnd& last) const
    {
        if (version == BiffVersion::Biff8) {
            first = end(b, at, at + 4);
            last = end(b, at + 2, at + 6);
        } else {
            first = end(b, at, at + 4);
            last = end(b, at + 2, at + 5);
        }
    }
};

int wrapped(int value, int count)
{
    value %= count;
    return value < 0 ? value + count : value;
}

// One pass over a formula's tokens: copies them and rewrites the rows (following a move) or the
// relative parts (expanding a shared formula) of their references in place. Every token keeps its
// size, so the jump tables of IF and CHOOSE stay right.
class TokenWalk {
public:
    enum class Mode { Follow, Expand };

    // A walk that follows reads the trailing data with the tokens (it must hold exactly what the
    // tokens call for); one that expands leaves it alone.
    TokenWalk(QByteArrayView tokens, QByteArrayView extra, const BiffFormulaContext& context, Mode mode)
        : m_out(tokens.toByteArray()), m_extra(extra.toByteArray()), m_context(context), m_layout{context.version},
          m_mode(mode)
    {
    }

    bool run(BiffFormulaFacts& facts)
    {
        m_facts = &facts;
        // The calls are read from the tokens a follower meets, for what the formula asks of where
        // the moved rows stand.
        facts.places.tokens.clear();
        facts.places.readByCalls = m_mode == Mode::Follow;
        facts.places.postfix = true;
        qsizetype i = 0;
        const qsizetype n = m_out.size();
        while (i < n) {
            closeSubexpressions(i);
            const unsigned char code = static_cast<unsigned char>(m_out[i]);
            qsizetype size = 0;
            if (m_failed || !token(code, i + 1, size))
                return false;
            i += 1 + size;
        }
        closeSubexpressions(n);
        return !m_failed && m_openMemAreas.empty() && (!walksExtra() || m_extraAt == m_extra.size());
    }

    const QByteArray& tokens() const { return m_out; }
    const QByteArray& extra() const { return m_extra; }

private:
    // A ptgMemArea whose subexpression is being walked.
    struct MemArea {
        qsizetype at;    // its first area in the trailing data
        qsizetype count; // its areas
        qsizetype end;   // where its subexpression ends in the tokens
        bool touched;    // the subexpression refers into the moved rows
    };

    bool walksExtra() const { return m_mode == Mode::Follow; }

    bool has(qsizetype at, qsizetype size) const { return at >= 0 && size >= 0 && at + size <= m_out.size(); }

    // The token at at - 1 with code; size: its bytes after the code.
    bool token(unsigned char code, qsizetype at, qsizetype& size)
    {
        if (code == ptgExp || code == ptgTbl) {
            m_facts->places.readByCalls = false; // the formula itself stands elsewhere
            size = 4;
            if (!has(at, size))
                return false;
            (code == ptgExp ? m_facts->sharedOrArray : m_facts->table) = true;
            m_facts->anchorRow = int(read16(m_out, at));
            m_facts->anchorColumn = int(read16(m_out, at + 2));
            return true;
        }
        if (code >= 0x03 && code <= ptgLastOperator) {
            operatorToken(code);
            return true;
        }
        switch (code) {
        case ptgStr: {
            const bool read = string(at, size);
            // The text itself is not needed, only whether a lookup would take it as a pattern.
            addToken(FormulaToken::Literal, read && holdsWildcard(at, size) ? "\"*\"" : "\"\"");
            return read;
        }
        case ptgAttr:
            if (has(at, 1) && (static_cast<unsigned char>(m_out[at]) & attrSum))
                addFunction("SUM", 1);
            return attr(at, size);
        case ptgErr:
            addToken(FormulaToken::Literal, "#ERR");
            size = 1;
            return has(at, size);
        case ptgBool:
            size = 1;
            if (!has(at, size))
                return false;
            addToken(FormulaToken::Literal, m_out[at] ? "TRUE" : "FALSE");
            return true;
        case ptgInt:
            size = 2;
            if (!has(at, size))
                return false;
            addToken(FormulaToken::Literal, QByteArray::number(read16(m_out, at)));
            return true;
        case ptgNum: {
            size = 8;
            if (!has(at, size))
                return false;
            double value = 0;
            std::memcpy(&value, m_out.constData() + at, sizeof value);
            addToken(FormulaToken::Literal, QByteArray::number(value, 'g', 17));
            return true;
        }
        default: break;
        }
        if (code < 0x20 || code > 0x7F)
            return false; // ptgExtend, ptgSheet, ptgEndSheet and unused codes
        const unsigned char base = 0x20 | (code & 0x1F);
        switch (base) {
        case ptgArray:
            size = 7;
            addToken(FormulaToken::ArrayOpen);
            m_facts->arrayConstant = true;
            return has(at, size) && skipArrayConstant();
        case ptgFunc:
            size = 2;
            if (!has(at, size))
                return false;
            m_facts->places.noteBiffFunction(int(read16(m_out, at)));
            addFunction(biffFunctionName(int(read16(m_out, at))), biffFixedArguments(int(read16(m_out, at))));
            return true;
        case ptgFuncVar:
            size = 3;
            if (!has(at, size))
                return false;
            m_facts->places.noteBiffFunction(int(read16(m_out, at + 1) & 0x7FFF));
            addFunction(biffFunctionName(int(read16(m_out, at + 1) & 0x7FFF)),
                        static_cast<unsigned char>(m_out[at]) & 0x7F);
            return true;
        case ptgName:
            addToken(FormulaToken::Name);
            size = m_layout.nameSize();
            return has(at, size);
        case ptgNameX:
            addToken(FormulaToken::Name);
            size = m_layout.nameXSize();
            return has(at, size);
        case ptgRef:
        case ptgRefN:
            size = m_layout.refSize();
            return has(at, size) && reference(base, at, false, Target::OwnSheet);
        case ptgArea:
        case ptgAreaN:
            size = m_layout.areaSize();
            return has(at, size) && reference(base, at, true, Target::OwnSheet);
        case ptgRef3d:
        case ptgArea3d: {
            const bool area = base == ptgArea3d;
            size = m_layout.sheetPartSize() + (area ? m_layout.areaSize() : m_layout.refSize());
            return has(at, size) && reference(base, at + m_layout.sheetPartSize(), area, sheetOf(at));
        }
        case ptgRefErr:
            addToken(FormulaToken::Literal, "#REF!");
            size = m_layout.refSize();
            return has(at, size);
        case ptgAreaErr:
            addToken(FormulaToken::Literal, "#REF!");
            size = m_layout.areaSize();
            return has(at, size);
        case ptgRefErr3d:
            addToken(FormulaToken::Literal, "#REF!");
            size = m_layout.sheetPartSize() + m_layout.refSize();
            return has(at, size);
        case ptgAreaErr3d:
            addToken(FormulaToken::Literal, "#REF!");
            size = m_layout.sheetPartSize() + m_layout.areaSize();
            return has(at, size);
        case ptgMemArea:
            size = 6;
            return has(at, size) && memArea(at + 4 + 2 + qsizetype(read16(m_out, at + 4)));
        case ptgMemErr:
        case ptgMemNoMem: size = 6; return has(at, size);
        case ptgMemFunc: size = 2; return has(at, size);
        case ptgMemAreaN:
        case ptgMemNoMemN:
            size = 2;
            if (!has(at, size))
                return false;
            // Without a cell to count from, these become the plain "compute the subexpression"
            // token of the same size.
            if (m_mode == Mode::Expand)
                m_out[at - 1] = char((code & 0x60) | (ptgMemFunc & 0x1F));
            return true;
        default: return false;
        }
    }

    bool string(qsizetype at, qsizetype& size) const
    {
        if (!has(at, 1))
            return false;
        const qsizetype length = static_cast<unsigned char>(m_out[at]);
        if (m_layout.version == BiffVersion::Biff5) {
            size = 1 + length;
        } else {
            if (!has(at, 2))
                return false;
            size = 2 + ((m_out[at + 1] & 0x01) ? 2 * length : length);
        }
        return has(at, size);
    }

    // Whether a string operand read by string() holds "*", "?" or "~".
    bool holdsWildcard(qsizetype at, qsizetype size) const
    {
        const bool biff5 = m_layout.version == BiffVersion::Biff5;
        const bool wide = !biff5 && (m_out[at + 1] & 0x01);
        const qsizetype step = wide ? 2 : 1;
        for (qsizetype i = at + (biff5 ? 1 : 2); i + step <= at + size; i += step) {
            const char c = m_out[i];
            if ((c == '*' || c == '?' || c == '~') && (!wide || m_out[i + 1] == 0))
                return true;
        }
        return false;
    }

    bool attr(qsizetype at, qsizetype& size) const
    {
        size = 3;
        if (!has(at, size))
            return false;
        if (static_cast<unsigned char>(m_out[at]) & attrChoose)
            size += 2 * (qsizetype(read16(m_out, at + 1)) + 1); // the jump table
        return has(at, size);
    }

    // The values of an array constant in the trailing data, which stay as they are.
    bool skipArrayConstant()
    {
        if (!walksExtra())
            return true;
        if (m_extraAt + 3 > m_extra.size())
            return false;
        // Excel 97 keeps the counts less one; Excel 5 keeps them as they are, 0 columns for 256.
        qsizetype columns = qsizetype(static_cast<unsigned char>(m_extra[m_extraAt]));
        qsizetype rows = qsizetype(read16(m_extra, m_extraAt + 1));
        if (m_layout.version == BiffVersion::Biff8) {
            ++columns;
            ++rows;
        } else if (columns == 0) {
            columns = 256;
        }
        m_extraAt += 3;
        for (qsizetype k = 0; k < columns * rows; ++k) {
            if (m_extraAt + 1 > m_extra.size())
                return false;
            const unsigned char kind = static_cast<unsigned char>(m_extra[m_extraAt++]);
            qsizetype size = 8;
            if (kind == 0x02) { // a string
                if (m_layout.version == BiffVersion::Biff5) {
                    if (m_extraAt + 1 > m_extra.size())
                        return false;
                    size = 1 + qsizetype(static_cast<unsigned char>(m_extra[m_extraAt]));
                } else {
                    if (m_extraAt + 3 > m_extra.size())
                        return false;
                    const qsizetype length = qsizetype(read16(m_extra, m_extraAt));
                    size = 3 + ((m_extra[m_extraAt + 2] & 0x01) ? 2 * length : length);
                }
            } else if (kind != 0x00 && kind != 0x01 && kind != 0x04 && kind != 0x10) {
                return false;
            }
            if (m_extraAt + size > m_extra.size())
                return false;
            m_extraAt += size;
        }
        return true;
    }

    // ptgMemArea: the areas its subexpression came to are kept in the trailing data; they follow the
    // rows when the subexpression (the tokens up to end) refers into the moved rows.
    bool memArea(qsizetype end)
    {
        if (end > m_out.size())
            return false;
        if (!walksExtra())
            return true;
        if (m_extraAt + 2 > m_extra.size())
            return false;
        const qsizetype count = qsizetype(read16(m_extra, m_extraAt));
        const qsizetype each = m_layout.version == BiffVersion::Biff8 ? 8 : 6;
        if (m_extraAt + 2 + count * each > m_extra.size())
            return false;
        m_openMemAreas.push_back(MemArea{m_extraAt + 2, count, end, false});
        m_extraAt += 2 + count * each;
        return true;
    }

    void closeSubexpressions(qsizetype at)
    {
        while (!m_openMemAreas.empty() && m_openMemAreas.back().end <= at) {
            const MemArea memArea = m_openMemAreas.back();
            m_openMemAreas.pop_back();
            if (memArea.touched)
                followMemAreas(memArea);
        }
    }

    void followMemAreas(const MemArea& memArea)
    {
        const qsizetype each = m_layout.version == BiffVersion::Biff8 ? 8 : 6;
        for (qsizetype k = 0; k < memArea.count; ++k) {
            const qsizetype at = memArea.at + k * each;
            int r1 = int(read16(m_extra, at)) + 1, r2 = int(read16(m_extra, at + 2)) + 1;
            if (!m_context.move->rangeAfter(r1, r2) || r1 > m_layout.rows() || r2 > m_layout.rows()) {
                m_failed = true;
                return;
            }
            write16(m_extra, at, unsigned(r1 - 1));
            write16(m_extra, at + 2, unsigned(r2 - 1));
        }
    }

    enum class Target { OwnSheet, MovedSheet, OtherSheet, Unknown };

    Target sheetOf(qsizetype at) const
    {
        int answer = -2;
        if (m_layout.version == BiffVersion::Biff8) {
            if (m_context.sheetOf3d)
                answer = m_context.sheetOf3d(int(read16(m_out, at)));
        } else if (m_context.sheetOf3dBiff5) {
            answer = m_context.sheetOf3dBiff5(int(qint16(read16(m_out, at))), int(qint16(read16(m_out, at + 10))),
                                              int(qint16(read16(m_out, at + 12))));
        }
        return answer == 1 ? Target::MovedSheet : answer == 0 ? Target::OtherSheet : Target::Unknown;
    }

    bool moving() const { return m_context.move && !m_context.move->isEmpty(); }

    // Whether the reference's relative parts are offsets from the evaluating cell.
    bool counted(unsigned char base) const
    {
        if (base == ptgRefN || base == ptgAreaN)
            return true;
        const bool threeD = base == ptgRef3d || base == ptgArea3d;
        return threeD && (m_mode == Mode::Expand || m_context.place != BiffFormulaPlace::Cell);
    }

    bool reference(unsigned char base, qsizetype at, bool area, Target target)
    {
        RefEnd first, last;
        if (area)
            m_layout.area(m_out, at, first, last);
        else
            first = last = m_layout.cell(m_out, at);
        if (m_mode == Mode::Expand) {
            if (counted(base)) {
                expand(first);
                if (area)
                    expand(last);
                if (base == ptgRefN || base == ptgAreaN)
                    m_out[at - 1] = char(m_out[at - 1] - (ptgRefN - ptgRef));
            }
            return true;
        }
        // A name's reference without a sheet points into whichever sheet uses the name.
        if (target == Target::OwnSheet && m_context.place == BiffFormulaPlace::Name)
            target = Target::Unknown;
        else if (target == Target::OwnSheet)
            target = m_context.ownSheetMoves ? Target::MovedSheet : Target::OtherSheet;
        referenceToken(base, first, last, area, target);
        if (moving() && target != Target::OtherSheet)
            notePlaces(base, first, last, area);
        if (!moving() || target == Target::OtherSheet || (area && wholeColumns(first, last)))
            return true;
        if (target == Target::Unknown)
            return unmoved(base, first, last);
        for (MemArea& memArea : m_openMemAreas)
            memArea.touched = true;
        return counted(base) ? followCounted(base, first, last, area) : followPlain(first, last, area);
    }

    void addToken(FormulaToken::Kind kind, QByteArrayView text = {}) const
    {
        FormulaToken token;
        token.kind = kind;
        token.text = text.toByteArray();
        m_facts->places.tokens.push_back(std::move(token));
    }
    void addFunction(QByteArrayView name, int arguments) const
    {
        if (arguments < 0)
            m_facts->places.readByCalls = false; // how many it takes is not known
        FormulaToken token;
        token.kind = FormulaToken::Function;
        token.text = name.toByteArray().toUpper();
        token.arguments = arguments;
        m_facts->places.tokens.push_back(std::move(token));
    }
    // Operators (0x03 to 0x11 between two operands, 0x12 to 0x14 after one), parentheses round the
    // operand before them, an argument left out.
    void operatorToken(unsigned char code) const
    {
        if (code == 0x15) {
            addToken(FormulaToken::Open);
        } else if (code == 0x16) {
            addToken(FormulaToken::Separator);
        } else {
            FormulaToken token;
            token.kind = FormulaToken::Operator;
            token.text = code == 0x04 || code == 0x13 ? QByteArray("-") : QByteArray("#");
            token.unary = code >= 0x12;
            m_facts->places.tokens.push_back(std::move(token));
        }
    }
    // A reference as the reading of calls takes it: its rows (0 for whole columns) and columns,
    // and where it lies against the moved rows.
    void referenceToken(unsigned char base, const RefEnd& first, const RefEnd& last, bool area, Target target) const
    {
        FormulaToken token;
        token.kind = FormulaToken::Reference;
        const auto row = [&](const RefEnd& e) {
            return (counted(base) && e.rowRelative ? wrapped(m_context.row + e.row, m_layout.rows()) : e.row) + 1;
        };
        const auto column = [&](const RefEnd& e) {
            return (counted(base) && e.columnRelative ? wrapped(m_context.column + e.column, Layout::columns())
                                                      : e.column)
                   + 1;
        };
        const bool whole = area && wholeColumns(first, last);
        token.r1 = whole ? 0 : std::min(row(first), row(area ? last : first));
        token.r2 = whole ? 0 : std::max(row(first), row(area ? last : first));
        token.c1 = std::min(column(first), column(area ? last : first));
        token.c2 = std::max(column(first), column(area ? last : first));
        if (moving() && target != Target::OtherSheet) {
            RowPlaces noted;
            noted.noteRows(*m_context.move, token.r1, token.r2);
            token.movedSheet = true;
            token.movedRange = noted.movedRange;
            token.movedRow = noted.movedRow;
        }
        m_facts->places.tokens.push_back(std::move(token));
    }

    // The rows a reference into the moved sheet names (a relative row of a shared or range formula
    // counted from its cell), for what the formula asks of where they stand.
    void notePlaces(unsigned char base, const RefEnd& first, const RefEnd& last, bool area) const
    {
        if (area && wholeColumns(first, last)) {
            m_facts->places.noteRows(*m_context.move, 0, 0);
            return;
        }
        const auto row = [&](const RefEnd& e) {
            return (counted(base) && e.rowRelative ? wrapped(m_context.row + e.row, m_layout.rows()) : e.row) + 1;
        };
        m_facts->places.noteRows(*m_context.move, row(first), area ? row(last) : row(first));
    }

    void expand(RefEnd& e)
    {
        if (e.rowRelative) {
            e.row = wrapped(m_context.row + e.row, m_layout.rows());
            m_layout.writeRow(m_out, e);
        }
        if (e.columnRelative) {
            e.column = wrapped(m_context.column + e.column, Layout::columns());
            m_layout.writeColumn(m_out, e);
        }
    }

    // An area from the first row of the sheet to the last names every row however it is counted:
    // it stays (some writers set the relative flag on its last row).
    bool wholeColumns(const RefEnd& first, const RefEnd& last) const
    {
        return first.row == 0 && last.row == m_layout.rows() - 1;
    }

    // Whether a reference that may or may not name the moved sheet (a span of sheets holding it)
    // names rows the move leaves where they are, or a range that holds all the moved rows.
    bool unmoved(unsigned char base, const RefEnd& first, const RefEnd& last) const
    {
        if ((counted(base) || m_context.place == BiffFormulaPlace::Name) && (first.rowRelative || last.rowRelative))
            return false;
        int r1 = first.row, r2 = last.row;
        return rowsAfter(r1, r2) && r1 == first.row && r2 == last.row;
    }

    // Rows r1..r2 (from 0) after the move, still one range; false when they cannot follow.
    bool rowsAfter(int& r1, int& r2) const
    {
        const bool reversed = r1 > r2;
        int low = (reversed ? r2 : r1) + 1, high = (reversed ? r1 : r2) + 1;
        if (!m_context.move->rangeAfter(low, high) || high > m_layout.rows())
            return false;
        r1 = (reversed ? high : low) - 1;
        r2 = (reversed ? low : high) - 1;
        return true;
    }

    // A reference whose rows are where they point: both a relative and an absolute row follow the
    // row they name, as cutting and pasting rows does. In a range rule a relative row counts from
    // the range's top left cell.
    bool followPlain(RefEnd& first, RefEnd& last, bool area)
    {
        if (m_context.place == BiffFormulaPlace::RangeRule && (first.rowRelative || last.rowRelative))
            return first.rowRelative && last.rowRelative && first.row == m_context.row && last.row == m_context.row;
        if (m_context.place == BiffFormulaPlace::Name && (first.rowRelative || last.rowRelative))
            return false;
        int r1 = first.row, r2 = last.row;
        if (!rowsAfter(r1, r2))
            return false;
        first.row = r1;
        last.row = r2;
        m_layout.writeRow(m_out, first);
        if (area)
            m_layout.writeRow(m_out, last);
        return true;
    }

    // A reference whose relative rows are offsets from the evaluating cell.
    bool followCounted(unsigned char base, RefEnd& first, RefEnd& last, bool area)
    {
        const bool relative = first.rowRelative || last.rowRelative;
        if (relative && m_context.place != BiffFormulaPlace::Cell) {
            // An offset of 0 names the evaluating cell's own row, which goes with it: kept, in a
            // range rule of the moved sheet into its own sheet. Anything else would name other rows.
            // A range from a fixed row to the own row would have to change with each cell.
            const bool ownRow = first.rowRelative && last.rowRelative && first.row == 0 && last.row == 0;
            const bool ownSheet = base == ptgRefN || base == ptgAreaN;
            return m_context.place == BiffFormulaPlace::RangeRule && ownSheet && m_context.ownSheetMoves && ownRow;
        }
        // A cell's own formula counting from its cell: find the rows it names, follow them, and
        // count again from where the cell goes.
        const int rows = m_layout.rows();
        const int cell = m_context.row;
        int r1 = first.rowRelative ? wrapped(cell + first.row, rows) : first.row;
        int r2 = last.rowRelative ? wrapped(cell + last.row, rows) : last.row;
        if (!area)
            r2 = r1;
        int cellAfter = cell, cellEnd = cell;
        if (relative && m_context.ownSheetMoves && !rowsAfter(cellAfter, cellEnd))
            return false;
        if (!rowsAfter(r1, r2))
            return false;
        first.row = first.rowRelative ? wrapped(r1 - cellAfter, rows) : r1;
        last.row = last.rowRelative ? wrapped(r2 - cellAfter, rows) : r2;
        m_layout.writeRow(m_out, first);
        if (area)
            m_layout.writeRow(m_out, last);
        return true;
    }

    QByteArray m_out, m_extra;
    const BiffFormulaContext& m_context;
    Layout m_layout;
    Mode m_mode;
    BiffFormulaFacts* m_facts = nullptr;
    qsizetype m_extraAt = 0;
    std::vector<MemArea> m_openMemAreas;
    bool m_failed = false;
};

} // namespace

bool followBiffFormula(QByteArrayView tokens, QByteArrayView extra, const BiffFormulaContext& context,
                       QByteArray& tokensOut, QByteArray& extraOut, BiffFormulaFacts* facts)
{
    BiffFormulaFacts seen;
    TokenWalk walk(tokens, extra, context, TokenWalk::Mode::Follow);
    if (!walk.run(seen))
        return false;
    tokensOut = walk.tokens();
    extraOut = walk.extra();
    seen.changed = tokensOut != tokens || extraOut != extra;
    if (facts)
        *facts = seen;
    return true;
}

bool expandSharedFormula(QByteArrayView tokens, const BiffFormulaContext& context, QByteArray& out)
{
    BiffFormulaFacts seen;
    TokenWalk walk(tokens, QByteArrayView(), context, TokenWalk::Mode::Expand);
    // The trailing data is not needed to expand; array constants and ptgMemArea areas stay as
    // they are, so their data is not walked.
    if (!walk.run(seen))
        return false;
    out = walk.tokens();
    return true;
}

} // namespace workbook
