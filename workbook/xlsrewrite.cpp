// Saving an .xls workbook read from a file: its stream written anew record by record from the
// stream as read, the rows moved and every record that names them following them.
#include "workbook/xlsrecords.h"
#include "workbook/biffformula.h"
#include "workbook/textnumbering.h"

#include <optional>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace workbook {

using namespace biff;

namespace {

// ---- saving a workbook read from a file ----
// The stream is written anew record by record from the stream as read: every record is copied as
// it stands but for the cells written, the rows moved and what names them (formulas, merges,
// hyperlinks, notes, conditional formats, validations, the comment boxes), the row blocks' index
// records, the sheets' places in the stream and the texts added to the shared string table.

struct RawRecord {
    std::uint16_t type = 0;
    qsizetype offset = 0; // of the header in the stream
    QByteArrayView body;
    qsizetype end() const { return offset + 4 + body.size(); }
};

// The records of stream[begin .. end), one at a time (a sheet's cells are far too many to list).
class RecordCursor {
public:
    RecordCursor(QByteArrayView stream, qsizetype begin, qsizetype end) : m_stream(stream), m_at(begin), m_end(end) {}
    bool next(RawRecord& r)
    {
        if (m_at + 4 > m_end)
            return false;
        const std::uint16_t length = u16(m_stream.data() + m_at + 2);
        if (m_at + 4 + length > m_end)
            return false;
        r = {u16(m_stream.data() + m_at), m_at, m_stream.sliced(m_at + 4, length)};
        m_at += 4 + length;
        return true;
    }

private:
    QByteArrayView m_stream;
    qsizetype m_at;
    qsizetype m_end;
};

bool isCellRecord(std::uint16_t type)
{
    switch (type) {
    case rFormula: case rBlank: case rNumber: case rLabel: case rBoolErr: case rRk: case rMulRk:
    case rMulBlank: case rLabelSst: case rRString:
        return true;
    default:
        return false;
    }
}

// Records that belong to the cell record before them.
bool followsCell(std::uint16_t type)
{
    return type == rString || type == rSharedFormula || type == rArray || type == rTable || type == rContinue;
}

void set16(QByteArray& bytes, qsizetype at, std::uint32_t v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char((v >> 8) & 0xFF);
}

void set32(QByteArray& bytes, qsizetype at, std::uint32_t v)
{
    set16(bytes, at, v & 0xFFFF);
    set16(bytes, at + 2, v >> 16);
}

void appendRecord(QByteArray& out, std::uint16_t type, QByteArrayView body)
{
    put16(out, type);
    put16(out, std::uint32_t(body.size()));
    out.append(body.data(), body.size());
}

QString rangeName(int r1, int c1, int r2, int c2)
{
    const QByteArray first = cellName(r1, c1);
    if (r1 == r2 && c1 == c2)
        return QString::fromLatin1(first);
    return QString::fromLatin1(first + ':' + cellName(r2, c2));
}

// Cannot go on: the reason is in why.
struct CannotFollow {};

class XlsRewrite {
public:
    XlsRewrite(const Workbook::Book& book, std::size_t movedSheet, const RowMove* move)
        : m_book(book), m_in(book.xlsStream), m_biff8(book.format == FileFormat::Excel97),
          m_moved(move && !move->isEmpty() ? movedSheet : book.sheets.size()), m_move(move)
    {
        m_context.version = m_biff8 ? BiffVersion::Biff8 : BiffVersion::Biff5;
        m_context.move = m_move;
        m_context.sheetOf3d = [this](int index) { return sheetOf3d(index); };
        m_context.sheetOf3dBiff5 = [this](int index, int first, int last) {
            return index < 0 ? sheetSpan(first, last) : 0;
        };
        if (moving())
            m_keys.emplace(book.sheets[m_moved], book.strings);
    }

    // The new stream; empty with why set when something cannot follow the rows.
    QByteArray run()
    {
        try {
            return build();
        } catch (const CannotFollow&) {
            return {};
        }
    }
    QString why;

private:
    // A sheet being written at the end of the new stream, from base on.
    struct SheetOut {
        QByteArray& bytes;
        qsizetype base;
        std::vector<qsizetype> rebased; // where 32-bit stream positions relative to base lie
    };
    // A shared formula, array formula or table, by the cell that anchors it.
    struct Anchored {
        std::uint16_t type;
        int firstRow, lastRow, firstColumn, lastColumn; // from 0
        QByteArrayView tokens, extra;
    };

    bool moving() const { return m_moved < m_book.sheets.size(); }

    [[noreturn]] void fail(const QString& reason)
    {
        why = reason;
        throw CannotFollow();
    }

    int sheetSpan(int first, int last) const
    {
        const int moved = int(m_moved);
        if (first > last)
            std::swap(first, last);
        if (first == moved && last == moved)
            return 1;
        return first <= moved && moved <= last ? -1 : 0;
    }
    int sheetOf3d(int index) const
    {
        if (index < 0 || std::size_t(index) >= m_externSheets.size())
            return 0;
        const ExternSheet& x = m_externSheets[std::size_t(index)];
        if (!x.ownBook || x.first >= 0xFFFE || x.last >= 0xFFFE)
            return 0;
        return sheetSpan(x.first, x.last);
    }

    // The formula's tokens followed through the move; false when they cannot follow. Fails with
    // what when its value depends on the order of the moved rows.
    bool follow(QByteArrayView tokens, QByteArrayView extra, int row, int column, bool ownSheet, BiffFormulaPlace place,
                QByteArray& tokensOut, QByteArray& extraOut, const QString& what)
    {
        m_context.row = row;
        m_context.column = column;
        m_context.ownSheetMoves = ownSheet;
        m_context.place = place;
        BiffFormulaFacts facts;
        if (!followBiffFormula(tokens, extra, m_context, tokensOut, extraOut, &facts))
            return false;
        // A conditional format or validation of the moved sheet is evaluated in its rows.
        const bool standsInMovedRows =
            ownSheet && m_move
            && (place == BiffFormulaPlace::RangeRule
                || (place == BiffFormulaPlace::Cell && row + 1 >= m_move->first && row + 1 <= m_move->last()));
        facts.places.formulaRow = ownSheet && m_move ? row + 1 : 0;
        facts.places.keys = m_keys ? &*m_keys : nullptr;
        if (const OrderDependence why = facts.places.dependence(standsInMovedRows); why != OrderDependence::None)
            fail(orderReason(what, why));
        return true;
    }
    // Why a formula that does not follow fails: it cannot be read at all, or it cuts through.
    [[noreturn]] void formulaFails(const QString& what, QByteArrayView tokens, QByteArrayView extra, int row, int column)
    {
        BiffFormulaContext still = m_context;
        still.move = nullptr;
        still.row = row;
        still.column = column;
        QByteArray t, e;
        if (!followBiffFormula(tokens, extra, still, t, e))
            fail(what + QStringLiteral(" cannot be read"));
        fail(cutThroughReason(what));
    }
    // Follows tokens in place (a formula keeps its length); fails with what. A shared formula's
    // tokens count from each of its cells: they cannot change for all of them at once.
    void followInPlace(QByteArray& out, qsizetype tokensAt, qsizetype count, qsizetype extraEnd, int row, int column,
                       bool ownSheet, BiffFormulaPlace place, const QString& what, bool shared = false)
    {
        if (!moving() || count <= 0 || tokensAt + count > out.size())
            return;
        const QByteArray tokens = out.mid(tokensAt, count);
        const QByteArray extra = out.mid(tokensAt + count, extraEnd - tokensAt - count);
        QByteArray t, e;
        if (!follow(tokens, extra, row, column, ownSheet, place, t, e, what))
            formulaFails(what, tokens, extra, row, column);
        if (t.size() != count || (shared && t != tokens))
            fail(cutThroughReason(what));
        out.replace(tokensAt, count, t);
    }

    // The data of a chart (its series' ranges), wherever the chart lies.
    const QString chartWhat = QStringLiteral("a chart");

    QString cellFormula(std::size_t sheet, int row, int column) const
    {
        return QStringLiteral("the formula in cell %1 of the worksheet \"%2\"")
            .arg(QString::fromLatin1(cellName(row + 1, column + 1)), m_book.sheets[sheet].name);
    }

    // ---- globals ----

    void readExternSheets(const std::vector<RawRecord>& globals)
    {
        std::vector<bool> ownBook;
        for (const RawRecord& r : globals) {
            if (r.type == rSupBook)
                ownBook.push_back(r.body.size() == 4 && u16(r.body.data() + 2) == 0x0401);
            else if (r.type == rExternSheet && m_biff8 && r.body.size() >= 2) {
                const int count = u16(r.body.data());
                for (int i = 0; i < count && 2 + 6 * (i + 1) <= r.body.size(); ++i) {
                    const char* x = r.body.data() + 2 + 6 * i;
                    const std::size_t book = u16(x);
                    m_externSheets.push_back({book < ownBook.size() && ownBook[book], u16(x + 2), u16(x + 4)});
                }
            }
        }
    }

    QString nameOf(QByteArrayView body) const
    {
        const int length = std::uint8_t(body[3]);
        const bool builtin = u16(body.data()) & 0x0020;
        QString name;
        if (m_biff8 && body.size() > 14) {
            const bool wide = body[14] & 1;
            for (int i = 0; i < length && 15 + (i + 1) * (wide ? 2 : 1) <= body.size(); ++i)
                name += wide ? QChar(u16(body.data() + 15 + 2 * i)) : QChar(std::uint8_t(body[15 + i]));
        } else {
            name = QString::fromLatin1(body.sliced(14, std::min<qsizetype>(length, body.size() - 14)));
        }
        if (builtin && !name.isEmpty()) {
            static const char* const builtins[] = {"Consolidate_Area", "Auto_Open", "Auto_Close", "Extract",
                                                   "Database", "Criteria", "Print_Area", "Print_Titles",
                                                   "Recorder", "Data_Form", "Auto_Activate", "Auto_Deactivate",
                                                   "Sheet_Title", "_FilterDatabase"};
            const int code = name.at(0).unicode();
            name = code < 14 ? QString::fromLatin1(builtins[code]) : QStringLiteral("built-in name %1").arg(code);
        }
        return name;
    }

    // A name's formula followed in place.
    void followName(QByteArray& out, qsizetype bodyAt, QByteArrayView body)
    {
        if (body.size() < 14)
            return;
        const int length = std::uint8_t(body[3]);
        const int count = u16(body.data() + 4);
        qsizetype tokensAt = 14 + length;
        if (m_biff8 && length > 0)
            tokensAt = 15 + qsizetype(length) * ((body[14] & 1) ? 2 : 1);
        if (tokensAt + count > body.size())
            return;
        followInPlace(out, bodyAt + tokensAt, count, bodyAt + body.size(), 0, 0, false, BiffFormulaPlace::Name,
                      QStringLiteral("the name \"%1\"").arg(nameOf(body)));
    }

    // The shared string table with the new texts after the texts it held, and its index.
    void putStrings(QByteArray& out, const std::vector<RawRecord>& sst, const RawRecord* extSst,
                    std::int64_t referencesChange)
    {
        const qsizetype sstAt = out.size();
        m_sstAt = sstAt;
        for (const RawRecord& r : sst)
            appendRecord(out, r.type, r.body);
        const std::vector<QByteArrayView>& added = m_newTexts.texts();
        const std::uint32_t kept = std::uint32_t(m_book.sstStarts.size());
        const std::uint32_t unique = kept + std::uint32_t(added.size());
        const std::uint32_t total = std::uint32_t(std::max<std::int64_t>(0, std::int64_t(m_book.sstTotal) + referencesChange));
        // A new table holds its first texts itself; one that was there goes on in CONTINUE records.
        ContinuedRecords records(out, sst.empty() ? rSst : rContinue);
        if (sst.empty()) {
            records.put32(total);
            records.put32(unique);
        } else {
            set32(out, sstAt + 4, total);
            set32(out, sstAt + 8, unique);
        }
        // Where each bucket of the index starts: the texts kept moved with the table.
        const qsizetype shift = sstAt - (sst.empty() ? 0 : sst.front().offset);
        std::uint32_t bucket = extSst && extSst->body.size() >= 2 ? std::max<std::uint32_t>(1, u16(extSst->body.data())) : 8;
        if (2 + 8 * ((qsizetype(unique) + bucket - 1) / bucket) > maxRecordData)
            bucket = std::max<std::uint32_t>(8, std::uint32_t((unique + 1023) / 1024));
        QByteArray index;
        put16(index, bucket);
        for (std::uint32_t i = 0; i < kept; i += bucket) {
            const std::uint64_t start = m_book.sstStarts[i];
            put32(index, std::uint32_t(qsizetype(start >> 16) + shift));
            put16(index, std::uint32_t(start & 0xFFFF));
            put16(index, 0);
        }
        for (std::size_t k = 0; k < added.size(); ++k) {
            putSharedText(records, index, SharedText(added[k]), (kept + k) % bucket == 0);
        }
        if (records.used() > 0 || sst.empty())
            records.flush();
        if (extSst || sst.empty())
            appendRecord(out, rExtSst, index);
    }

    QByteArray globalsOut(const std::vector<RawRecord>& globals, std::vector<qsizetype>& sheetEntries,
                          std::int64_t referencesChange)
    {
        QByteArray out;
        out.reserve(m_book.sheets.empty() ? m_in.size() : m_book.sheets.front().biffBegin + 4096);
        const bool textsAdded = !m_newTexts.texts().empty();
        bool stringsPut = false;
        for (std::size_t i = 0; i < globals.size(); ++i) {
            const RawRecord& r = globals[i];
            const qsizetype bodyAt = out.size() + 4;
            if (r.offset == m_book.sstBegin) {
                std::vector<RawRecord> sst{r};
                while (i + 1 < globals.size() && globals[i + 1].type == rContinue)
                    sst.push_back(globals[++i]);
                const RawRecord* ext = i + 1 < globals.size() && globals[i + 1].type == rExtSst ? &globals[++i] : nullptr;
                if (textsAdded || (ext && bodyAt - 4 != r.offset))
                    putStrings(out, sst, ext, referencesChange);
                else {
                    m_sstAt = out.size();
                    for (const RawRecord& s : sst)
                        appendRecord(out, s.type, s.body);
                    if (ext)
                        appendRecord(out, ext->type, ext->body);
                }
                stringsPut = true;
                continue;
            }
            if (r.type == rEof && textsAdded && !stringsPut && m_biff8)
                putStrings(out, {}, nullptr, referencesChange);
            appendRecord(out, r.type, r.body);
            if (r.type == rBoundSheet)
                sheetEntries.push_back(bodyAt);
            else if (r.type == rName)
                followName(out, bodyAt, r.body);
        }
        return out;
    }

    // ---- sheets ----

    // A sheet no cell of which was written and whose rows stay: copied, its formulas followed into
    // the moved sheet.
    std::vector<qsizetype> keptSheet(const Sheet& sheet, QByteArray& out)
    {
        SheetOut s{out, out.size(), {}};
        out.append(m_in.data() + sheet.biffBegin, sheet.biffEnd - sheet.biffBegin);
        int nested = 0;
        const std::size_t self = std::size_t(&sheet - m_book.sheets.data());
        RecordCursor cursor(m_in, sheet.biffBegin, sheet.biffEnd);
        for (RawRecord r; cursor.next(r);) {
            const qsizetype at = r.offset - sheet.biffBegin + 4 + s.base;
            if (r.type == rBof && r.offset != sheet.biffBegin)
                ++nested;
            else if (r.type == rEof && nested > 0)
                --nested;
            if (r.type == rChartSource && moving() && r.body.size() >= 8)
                followInPlace(s.bytes, at + 8, u16(r.body.data() + 6), at + r.body.size(), 0, 0, false,
                              BiffFormulaPlace::Cell, chartWhat);
            if (nested > 0)
                continue;
            if (r.type == rIndex)
                rebaseIndex(s, at, r.body, sheet);
            else if (moving() && r.type == rFormula && r.body.size() >= 22)
                followInPlace(s.bytes, at + 22, u16(r.body.data() + 20), at + r.body.size(), u16(r.body.data()),
                              u16(r.body.data() + 2), false, BiffFormulaPlace::Cell,
                              cellFormula(self, u16(r.body.data()), u16(r.body.data() + 2)));
            else if (moving() && (r.type == rSharedFormula || r.type == rArray) && r.body.size() >= 14) {
                const qsizetype tokensAt = r.type == rArray ? 14 : 10;
                followInPlace(s.bytes, at + tokensAt, u16(r.body.data() + tokensAt - 2), at + r.body.size(),
                              u16(r.body.data()), std::uint8_t(r.body[4]), false, BiffFormulaPlace::Cell,
                              cellFormula(self, u16(r.body.data()), std::uint8_t(r.body[4])), r.type == rSharedFormula);
            }
        }
        return s.rebased;
    }

    // The positions an INDEX record holds, made relative to its sheet for the sheet's new place.
    void rebaseIndex(SheetOut& s, qsizetype bodyAt, QByteArrayView body, const Sheet& sheet)
    {
        const qsizetype first = m_biff8 ? 12 : 8;
        for (qsizetype k = first; k + 4 <= body.size(); k += 4) {
            const std::uint32_t v = u32(body.data() + k);
            if (qsizetype(v) < sheet.biffBegin || qsizetype(v) >= sheet.biffEnd)
                continue;
            set32(s.bytes, bodyAt + k, std::uint32_t(v - sheet.biffBegin));
            s.rebased.push_back(bodyAt + k);
        }
    }

    // A sheet's records as a sheet made anew takes them: those before the cell table, those among
    // its cells that are none of theirs, and those after it; the cell table itself is read again
    // from the rows' own places.
    struct SheetParts {
        std::vector<RawRecord> before, strays, after;
        std::unordered_map<std::uint32_t, Anchored> anchored;
        std::unordered_set<qsizetype> sharedAnchors; // the FORMULA records shared formulas follow
        bool seenTable = false, blocked = false;
        qsizetype lastFormula = -1;
    };

    // A sheet with written cells or moved rows: its cell table made anew from its rows.
    std::vector<qsizetype> madeSheet(const Sheet& sheet, QByteArray& out)
    {
        const std::size_t self = std::size_t(&sheet - m_book.sheets.data());
        const bool moved = self == m_moved;
        const RowMove* move = moved ? m_move : nullptr;
        SheetParts records = sheetRecords(sheet, move);
        if (!records.seenTable)
            placeEmptyCellTable(records);
        for (const RawRecord& r : records.before)
            records.blocked = records.blocked || r.type == rIndex;
        const bool expandShared = moved || sharedFormulaWrittenOver(sheet, records.sharedAnchors);

        SheetOut s{out, out.size(), {}};
        qsizetype indexAt = -1, defColWidthAt = -1;
        putBeforeCells(s, records.before, sheet, indexAt, defColWidthAt);
        std::vector<qsizetype> blocks;
        putCellTable(s.bytes, sheet, self, move, records.anchored, expandShared, records.blocked, blocks);
        // Records among the cells that are none of theirs keep their order after them.
        for (const RawRecord& r : records.strays)
            appendRecord(s.bytes, r.type, r.body);
        putTail(s.bytes, records.after, sheet, move);
        if (indexAt >= 0)
            fillIndex(s, indexAt, defColWidthAt, blocks, sheet);
        return s.rebased;
    }

    // Sorts the sheet's records around its cell table.
    SheetParts sheetRecords(const Sheet& sheet, const RowMove* move)
    {
        SheetParts records;
        int nested = 0;
        bool inTable = false;
        RecordCursor cursor(m_in, sheet.biffBegin, sheet.biffEnd);
        for (RawRecord r; cursor.next(r);) {
            if (r.type == rBof && r.offset != sheet.biffBegin)
                ++nested;
            else if (r.type == rEof && nested > 0)
                --nested;
            // The cell table: rows, cells, the records that go with a cell, the blocks' indexes.
            const bool table = nested == 0
                               && (r.type == rRow || r.type == rDbCell || isCellRecord(r.type)
                                   || (followsCell(r.type) && inTable));
            inTable = table;
            if (!table) {
                (records.seenTable ? records.after : records.before).push_back(r);
                continue;
            }
            records.seenTable = true;
            records.strays.insert(records.strays.end(), records.after.begin(), records.after.end());
            records.after.clear();
            takeCellTableRecord(records, r, sheet, move);
        }
        return records;
    }

    void takeCellTableRecord(SheetParts& records, const RawRecord& r, const Sheet& sheet, const RowMove* move)
    {
        if (r.type == rDbCell)
            records.blocked = true;
        if (r.type == rLabelSst)
            ++m_labelSstRead;
        if (r.type == rFormula)
            records.lastFormula = r.offset;
        if ((r.type == rSharedFormula || r.type == rArray || r.type == rTable) && r.body.size() >= 6)
            takeAnchored(records, r, sheet, move);
    }

    // A shared formula, array formula or table by the cell that anchors it. Arrays and tables
    // cannot follow rows being sorted.
    void takeAnchored(SheetParts& records, const RawRecord& r, const Sheet& sheet, const RowMove* move)
    {
        const char* p = r.body.data();
        Anchored a{r.type, u16(p), u16(p + 2), std::uint8_t(p[4]), std::uint8_t(p[5]), {}, {}};
        const qsizetype tokensAt = r.type == rArray ? 14 : r.type == rSharedFormula ? 10 : -1;
        if (tokensAt > 0 && r.body.size() >= tokensAt) {
            const qsizetype count = std::min<qsizetype>(u16(p + tokensAt - 2), r.body.size() - tokensAt);
            a.tokens = r.body.sliced(tokensAt, count);
            a.extra = r.body.sliced(tokensAt + count);
        }
        records.anchored[std::uint32_t(a.firstRow) << 16 | std::uint32_t(a.firstColumn)] = a;
        if (r.type == rSharedFormula && records.lastFormula >= 0)
            records.sharedAnchors.insert(records.lastFormula);
        if (!move || r.type == rSharedFormula)
            return;
        const int r1 = a.firstRow + 1, r2 = a.lastRow + 1;
        if (r1 <= move->last() && r2 >= move->first)
            fail(QStringLiteral("the worksheet \"%1\" holds %2 on the rows being sorted")
                     .arg(sheet.name, r.type == rArray ? QStringLiteral("an array formula") : QStringLiteral("a data table")));
    }

    // A sheet without cells gets its cell table after its DIMENSIONS record.
    static void placeEmptyCellTable(SheetParts& records)
    {
        std::vector<RawRecord>& before = records.before;
        const auto dimensions = std::find_if(before.begin(), before.end(),
                                             [](const RawRecord& r) { return r.type == rDimensions; });
        const auto split = dimensions == before.end() ? before.begin() + std::min<std::ptrdiff_t>(1, std::ssize(before))
                                                      : dimensions + 1;
        records.after.assign(split, before.end());
        before.erase(split, before.end());
    }

    // Whether a cell a shared formula follows was written over: the formula is then written out
    // cell by cell, as it is where rows move.
    static bool sharedFormulaWrittenOver(const Sheet& sheet, const std::unordered_set<qsizetype>& sharedAnchors)
    {
        if (sharedAnchors.empty())
            return false;
        std::unordered_set<qsizetype> kept;
        for (const Row& row : sheet.rows)
            for (const Cell& c : row.cells)
                if (c.rawLength)
                    kept.insert(c.rawBegin);
        bool writtenOver = false;
        for (const qsizetype a : sharedAnchors)
            writtenOver = writtenOver || !kept.contains(a);
        return writtenOver;
    }

    // The records before the cell table, the INDEX record given room for the new row blocks;
    // notes where the INDEX record's body and the DEFCOLWIDTH record lie.
    void putBeforeCells(SheetOut& s, const std::vector<RawRecord>& before, const Sheet& sheet, qsizetype& indexAt,
                        qsizetype& defColWidthAt)
    {
        for (const RawRecord& r : before) {
            const qsizetype bodyAt = s.bytes.size() + 4;
            if (r.type == rIndex) {
                indexAt = bodyAt;
                const qsizetype head = m_biff8 ? 16 : 12;
                QByteArray body(r.body.data(), std::min<qsizetype>(head, r.body.size()));
                body.resize(head + 4 * qsizetype((sheet.rows.size() + 31) / 32), '\0');
                appendRecord(s.bytes, rIndex, body);
                continue;
            }
            if (r.type == rDefColWidth)
                defColWidthAt = bodyAt - 4 - s.base;
            appendRecord(s.bytes, r.type, r.body);
            if (r.type == rDimensions)
                widenDimensions(s.bytes, bodyAt, r.body, sheet);
        }
    }

    // The INDEX record at indexAt filled in: the rows, and the places of DEFCOLWIDTH and of the
    // row blocks.
    void fillIndex(SheetOut& s, qsizetype indexAt, qsizetype defColWidthAt, const std::vector<qsizetype>& blocks,
                   const Sheet& sheet)
    {
        const qsizetype head = m_biff8 ? 16 : 12;
        const int firstRow = sheet.rows.empty() ? 0 : sheet.rows.front().number - 1;
        const int endRow = sheet.rows.empty() ? 0 : sheet.rows.back().number;
        if (m_biff8) {
            set32(s.bytes, indexAt + 4, std::uint32_t(firstRow));
            set32(s.bytes, indexAt + 8, std::uint32_t(endRow));
        } else {
            set16(s.bytes, indexAt + 4, std::uint32_t(firstRow));
            set16(s.bytes, indexAt + 6, std::uint32_t(endRow));
        }
        if (defColWidthAt >= 0) {
            set32(s.bytes, indexAt + head - 4, std::uint32_t(defColWidthAt));
            s.rebased.push_back(indexAt + head - 4);
        }
        for (std::size_t b = 0; b < blocks.size() && head + 4 * qsizetype(b + 1) <= u16(s.bytes.constData() + indexAt - 2); ++b) {
            set32(s.bytes, indexAt + head + 4 * qsizetype(b), std::uint32_t(blocks[b] - s.base));
            s.rebased.push_back(indexAt + head + 4 * qsizetype(b));
        }
    }

    void widenDimensions(QByteArray& out, qsizetype at, QByteArrayView body, const Sheet& sheet)
    {
        if (sheet.rows.empty())
            return;
        int firstColumn = maxColumns, endColumn = 0;
        for (const Row& row : sheet.rows)
            if (!row.cells.empty()) {
                firstColumn = std::min<int>(firstColumn, row.cells.front().column - 1);
                endColumn = std::max<int>(endColumn, row.cells.back().column);
            }
        const int firstRow = sheet.rows.front().number - 1, endRow = sheet.rows.back().number;
        if (m_biff8 && body.size() >= 12) {
            set32(out, at, std::min<std::uint32_t>(u32(body.data()), std::uint32_t(firstRow)));
            set32(out, at + 4, std::max<std::uint32_t>(u32(body.data() + 4), std::uint32_t(endRow)));
            if (endColumn > 0) {
                set16(out, at + 8, std::min<std::uint32_t>(u16(body.data() + 8), std::uint32_t(firstColumn)));
                set16(out, at + 10, std::max<std::uint32_t>(u16(body.data() + 10), std::uint32_t(endColumn)));
            }
        } else if (!m_biff8 && body.size() >= 8) {
            set16(out, at, std::min<std::uint32_t>(u16(body.data()), std::uint32_t(firstRow)));
            set16(out, at + 2, std::max<std::uint32_t>(u16(body.data() + 2), std::uint32_t(endRow)));
            if (endColumn > 0) {
                set16(out, at + 4, std::min<std::uint32_t>(u16(body.data() + 4), std::uint32_t(firstColumn)));
                set16(out, at + 6, std::max<std::uint32_t>(u16(body.data() + 6), std::uint32_t(endColumn)));
            }
        }
    }

    // The rows in blocks of 32: their ROW records, their cells, and the block's DBCELL record when
    // the sheet had them.
    void putCellTable(QByteArray& out, const Sheet& sheet, std::size_t self, const RowMove* move,
                      const std::unordered_map<std::uint32_t, Anchored>& anchored, bool expandShared,
                      bool blocked, std::vector<qsizetype>& blocks)
    {
        const std::vector<Row>& rows = sheet.rows;
        // A row new to the sheet gets a ROW record when the sheet's rows have them.
        const bool rowRecords = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.rawLength > 0; });
        std::vector<qsizetype> firstCells;
        for (std::size_t first = 0; first < rows.size(); first += 32) {
            const std::size_t end = std::min(first + 32, rows.size());
            qsizetype firstRowRecord = -1, afterFirstRowRecord = -1;
            for (std::size_t i = first; i < end; ++i) {
                const Row& row = rows[i];
                bool written = rowRecords && row.rawLength == 0;
                for (const Cell& c : row.cells)
                    written = written && c.rawLength == 0;
                if (row.rawLength == 0 && !written)
                    continue; // the row had none
                const qsizetype at = out.size();
                putRowRecord(out, row);
                if (firstRowRecord < 0) {
                    firstRowRecord = at;
                    afterFirstRowRecord = out.size();
                }
            }
            firstCells.clear();
            for (std::size_t i = first; i < end; ++i) {
                const qsizetype at = out.size();
                putCells(out, rows[i], self, move, anchored, expandShared);
                firstCells.push_back(out.size() > at ? at : -1);
            }
            if (!blocked)
                continue; // the file had no index of its blocks
            const qsizetype dbCell = out.size();
            QByteArray body;
            put32(body, firstRowRecord < 0 ? 0 : std::uint32_t(dbCell - firstRowRecord));
            qsizetype previous = afterFirstRowRecord;
            for (const qsizetype cellAt : firstCells) {
                if (cellAt < 0 || previous < 0) {
                    put16(body, 0);
                    continue;
                }
                put16(body, std::uint32_t(cellAt - previous));
                previous = cellAt;
            }
            blocks.push_back(dbCell);
            appendRecord(out, rDbCell, body);
        }
    }

    void putRowRecord(QByteArray& out, const Row& row)
    {
        const int firstColumn = row.cells.empty() ? 0 : row.cells.front().column - 1;
        const int endColumn = row.cells.empty() ? 0 : row.cells.back().column;
        if (row.rawLength >= 4 + 16) {
            const qsizetype at = out.size();
            out.append(m_in.data() + row.rawBegin, row.rawLength);
            set16(out, at + 4, std::uint32_t(row.number - 1));
            if (!row.cells.empty()) {
                const std::uint32_t was1 = u16(out.constData() + at + 6), was2 = u16(out.constData() + at + 8);
                if (was1 == was2) { // it named no cells
                    set16(out, at + 6, std::uint32_t(firstColumn));
                    set16(out, at + 8, std::uint32_t(endColumn));
                } else {
                    set16(out, at + 6, std::min<std::uint32_t>(was1, std::uint32_t(firstColumn)));
                    set16(out, at + 8, std::max<std::uint32_t>(was2, std::uint32_t(endColumn)));
                }
            }
            return;
        }
        SmallRecord b(rRow);
        b.put16(std::uint32_t(row.number - 1));
        b.put16(std::uint32_t(firstColumn));
        b.put16(std::uint32_t(endColumn));
        for (std::uint32_t v : {0xFFu, 0u, 0u, 0x0100u, m_book.defaultCellXf})
            b.put16(v);
        putSmall(out, b);
    }

    static void putSmall(QByteArray& out, const SmallRecord& b)
    {
        put16(out, b.type);
        put16(out, std::uint32_t(b.size));
        out.append(b.body, b.size);
    }

    // A record of the stream copied with the row it names.
    void putMovedRecord(QByteArray& out, const RawRecord& r, int row)
    {
        const qsizetype at = out.size();
        appendRecord(out, r.type, r.body);
        if (r.body.size() >= 2)
            set16(out, at + 4, std::uint32_t(row - 1));
    }

    RawRecord recordAt(qsizetype offset) const
    {
        return {u16(m_in.data() + offset), offset, m_in.sliced(offset + 4, u16(m_in.data() + offset + 2))};
    }

    void putCells(QByteArray& out, const Row& row, std::size_t self, const RowMove* move,
                  const std::unordered_map<std::uint32_t, Anchored>& anchored, bool expandShared)
    {
        const std::vector<Cell>& cells = row.cells;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const Cell& c = cells[k];
            if (c.rawLength == 0) {
                putWrittenCell(out, row.number, c);
                continue;
            }
            const RawRecord r = recordAt(c.rawBegin);
            if (r.type == rMulRk || r.type == rMulBlank) {
                const qsizetype each = r.type == rMulRk ? 6 : 2;
                const std::size_t count = std::size_t((r.body.size() - 6) / each);
                std::size_t run = 0;
                while (k + run < cells.size() && cells[k + run].rawBegin == c.rawBegin
                       && cells[k + run].rawLength == run + 1)
                    ++run;
                if (run == count && c.rawLength == 1) {
                    putMovedRecord(out, r, row.number);
                    k += run - 1;
                    continue;
                }
                // Some of its cells were written: the others go on as cells of their own.
                const std::size_t part = c.rawLength - 1;
                SmallRecord b(r.type == rMulRk ? rRk : rBlank);
                b.put16(std::uint32_t(row.number - 1));
                b.put16(std::uint32_t(c.column - 1));
                b.put16(u16(r.body.data() + 4 + each * qsizetype(part)));
                if (r.type == rMulRk)
                    b.put32(u32(r.body.data() + 6 + 6 * qsizetype(part)));
                putSmall(out, b);
                continue;
            }
            if (r.type == rLabelSst)
                ++m_labelSstKept;
            if (r.type == rFormula)
                putFormula(out, r, row.number, self, move, anchored, expandShared);
            else
                putMovedRecord(out, r, row.number);
            // The records that belong to the cell go with it.
            qsizetype next = r.end();
            bool droppingShared = false;
            while (next + 4 <= qsizetype(m_in.size())) {
                const RawRecord t = recordAt(next);
                if (!followsCell(t.type))
                    break;
                if (t.type == rSharedFormula)
                    droppingShared = expandShared;
                else if (t.type != rContinue)
                    droppingShared = false;
                if (!droppingShared) {
                    const qsizetype at = out.size() + 4;
                    appendRecord(out, t.type, t.body);
                    if (t.type == rArray && t.body.size() >= 14)
                        followInPlace(out, at + 14, u16(t.body.data() + 12), at + t.body.size(), u16(t.body.data()),
                                      std::uint8_t(t.body[4]), move != nullptr, BiffFormulaPlace::Cell,
                                      cellFormula(self, u16(t.body.data()), std::uint8_t(t.body[4])));
                    else if (t.type == rSharedFormula && t.body.size() >= 10)
                        followInPlace(out, at + 10, u16(t.body.data() + 8), at + t.body.size(), u16(t.body.data()),
                                      std::uint8_t(t.body[4]), false, BiffFormulaPlace::Cell,
                                      cellFormula(self, u16(t.body.data()), std::uint8_t(t.body[4])), true);
                }
                next = t.end();
            }
        }
    }

    void putFormula(QByteArray& out, const RawRecord& r, int newRow, std::size_t self, const RowMove* move,
                    const std::unordered_map<std::uint32_t, Anchored>& anchored, bool expandShared)
    {
        if (r.body.size() < 22 || (!moving() && !expandShared)) {
            putMovedRecord(out, r, newRow);
            return;
        }
        const int row = u16(r.body.data()), column = u16(r.body.data() + 2);
        const QString what = cellFormula(self, row, column);
        const qsizetype count = std::min<qsizetype>(u16(r.body.data() + 20), r.body.size() - 22);
        QByteArrayView tokens = r.body.sliced(22, count), extra = r.body.sliced(22 + count);
        QByteArray expanded;
        bool shared = false;
        if (count == 5 && (tokens[0] == 0x01 || tokens[0] == 0x02)) { // a cell of a shared or array formula or table
            const auto a = anchored.find(std::uint32_t(u16(tokens.data() + 1)) << 16 | u16(tokens.data() + 3));
            if (a == anchored.end())
                fail(what + QStringLiteral(" shares a formula the worksheet does not hold"));
            if (a->second.type == rSharedFormula && expandShared) {
                BiffFormulaContext here = m_context;
                here.row = row;
                here.column = column;
                here.move = nullptr;
                if (!expandSharedFormula(a->second.tokens, here, expanded))
                    fail(what + QStringLiteral(" cannot be read"));
                tokens = expanded;
                extra = a->second.extra;
                shared = true;
            } else {
                putMovedRecord(out, r, newRow);
                return;
            }
        }
        QByteArray t = tokens.toByteArray(), e = extra.toByteArray();
        if (moving() && !follow(tokens, extra, row, column, move != nullptr, BiffFormulaPlace::Cell, t, e, what))
            formulaFails(what, tokens, extra, row, column);
        QByteArray body(r.body.data(), 22);
        set16(body, 0, std::uint32_t(newRow - 1));
        if (shared)
            set16(body, 14, u16(body.constData() + 14) & ~0x0008u);
        set16(body, 20, std::uint32_t(t.size()));
        body += t;
        body += e;
        if (body.size() > maxRecordData)
            fail(what + QStringLiteral(" is too long to be written out"));
        appendRecord(out, rFormula, body);
    }

    void putWrittenCell(QByteArray& out, int rowNumber, const Cell& c)
    {
        const std::uint32_t xf = c.xf ? c.xf : m_book.defaultCellXf;
        if (c.kind == CellKind::Text && !m_biff8) {
            QByteArray text = platform::toWindows1252(m_book.strings.text(c.value.index).left(255));
            QByteArray body;
            put16(body, std::uint32_t(rowNumber - 1));
            put16(body, std::uint32_t(c.column - 1));
            put16(body, xf);
            put16(body, std::uint32_t(text.size()));
            body += text;
            appendRecord(out, rLabel, body);
            return;
        }
        std::uint32_t sharedIndex = 0;
        if (c.kind == CellKind::Text) {
            sharedIndex = m_nextWrittenText < m_writtenTexts.size() ? m_writtenTexts[m_nextWrittenText++] : 0;
            ++m_labelSstKept;
        }
        putSmall(out, cellRecord(rowNumber, c, xf, sharedIndex));
    }

    // A range of the moved sheet (rows and columns from 0 as the file holds them) after the move.
    bool rangeFollows(QByteArray& out, qsizetype rowsAt, const RowMove* move, QString& name, int c1, int c2)
    {
        const int r1 = u16(out.constData() + rowsAt) + 1;
        const int r2 = u16(out.constData() + rowsAt + 2) + 1;
        name = rangeName(r1, c1 + 1, r2, c2 + 1);
        if (!move)
            return true;
        int n1 = r1, n2 = r2;
        if (!move->rangeAfter(n1, n2))
            return false;
        set16(out, rowsAt, std::uint32_t(n1 - 1));
        set16(out, rowsAt + 2, std::uint32_t(n2 - 1));
        return true;
    }

    // A list of Ref8U ranges (first row, last row, first column, last column) followed in place.
    void followRefs(QByteArray& out, qsizetype at, int count, qsizetype end, const RowMove* move, const QString& what)
    {
        for (int k = 0; k < count && at + 8 * (k + 1) <= end; ++k) {
            const qsizetype ref = at + 8 * k;
            QString name;
            if (!rangeFollows(out, ref, move, name, u16(out.constData() + ref + 4), u16(out.constData() + ref + 6)))
                fail(cutThroughReason(what.arg(name)));
        }
    }

    // A hyperlink to a place in this workbook ("'My List'!A6", written without a moniker) leads to
    // the record it led to; the hyperlink record, the last one in out, is written anew when the
    // place's text changes length.
    void followHyperlinkPlace(QByteArray& out, qsizetype bodyAt, const QString& sheetName, const RowMove& move)
    {
        constexpr std::uint32_t hasMoniker = 0x01, hasPlace = 0x08, hasDisplayName = 0x10, hasFrameName = 0x80;
        const QByteArray body = out.mid(bodyAt);
        if (body.size() < 32)
            return;
        const std::uint32_t flags = u32(body.constData() + 28);
        if (!(flags & hasPlace) || (flags & hasMoniker))
            return; // no place, or a place in another file
        qsizetype at = 32;
        // A string of the record: its length in characters with the closing NUL, then UTF-16.
        const auto stringLength = [&](qsizetype from) -> qint64 {
            if (from + 4 > body.size())
                return -1;
            const qint64 n = u32(body.constData() + from);
            return n <= (body.size() - from - 4) / 2 ? n : -1;
        };
        for (const std::uint32_t field : {hasDisplayName, hasFrameName}) {
            if (!(flags & field))
                continue;
            const qint64 n = stringLength(at);
            if (n < 0)
                return;
            at += 4 + 2 * n;
        }
        const qint64 n = stringLength(at);
        if (n < 1)
            return;
        QString place(qsizetype(n - 1), Qt::Uninitialized);
        for (qint64 i = 0; i < n - 1; ++i)
            place[qsizetype(i)] = QChar(char16_t(u16(body.constData() + at + 4 + 2 * i)));
        FollowContext context;
        context.ownSheet = context.movedSheet = sheetName;
        context.move = &move;
        const QByteArray text = place.toUtf8();
        QByteArray followed;
        if (!followFormula(text, context, followed))
            fail(cutThroughReason(QStringLiteral("the hyperlink of cell %1")
                                .arg(QString::fromLatin1(cellName(u16(body.constData()) + 1, u16(body.constData() + 4) + 1)))));
        if (followed == text)
            return;
        const QString now = QString::fromUtf8(followed);
        QByteArray rewritten = body.first(at);
        put32(rewritten, std::uint32_t(now.size() + 1));
        for (const QChar c : now)
            put16(rewritten, c.unicode());
        put16(rewritten, 0);
        rewritten += body.sliced(at + 4 + 2 * n);
        out.truncate(bodyAt - 4);
        appendRecord(out, rHyperlink, rewritten);
    }

    // A drawing's client anchor in the sheet being written.
    struct Anchor {
        qsizetype at; // of the anchor's top row in out
    };
    // What the records after the cells tell about the records that follow them.
    struct TailState {
        std::vector<Anchor> pending;                             // since the last OBJ record
        std::unordered_map<int, std::vector<Anchor>> noteAnchors; // by object id
        std::vector<std::pair<int, int>> noteMoves;              // object id, rows moved by
        int cfRow = 0, cfColumn = 0;                             // of the last conditional format
    };

    // The records after the cells: merges, hyperlinks, notes, conditional formats, validations
    // and drawings follow the rows.
    void putTail(QByteArray& out, const std::vector<RawRecord>& records, const Sheet& sheet, const RowMove* move)
    {
        TailState state;
        int nested = 0;
        for (const RawRecord& r : records) {
            const qsizetype bodyAt = out.size() + 4;
            appendRecord(out, r.type, r.body);
            if (r.type == rBof)
                ++nested;
            else if (r.type == rEof && nested > 0)
                --nested;
            if (r.type == rChartSource && move && r.body.size() >= 8)
                followInPlace(out, bodyAt + 8, u16(r.body.data() + 6), bodyAt + r.body.size(), 0, 0, true,
                              BiffFormulaPlace::Cell, chartWhat);
            if (nested > 0 || !move)
                continue;
            followTailRecord(out, r, bodyAt, sheet, *move, state);
        }
        moveNoteBoxes(out, state);
    }

    // Follows the moved rows in the record just put at bodyAt.
    void followTailRecord(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const Sheet& sheet,
                          const RowMove& move, TailState& state)
    {
        const qsizetype end = bodyAt + r.body.size();
        switch (r.type) {
        case rMergedCells: followMerges(out, r, bodyAt, move); break;
        case rHyperlink:
            followRefs(out, bodyAt, 1, end, &move, QStringLiteral("the hyperlink of cells %1"));
            followHyperlinkPlace(out, bodyAt, sheet.name, move);
            break;
        case rHyperlinkTip: followRefs(out, bodyAt + 2, 1, end, &move, QStringLiteral("the hyperlink of cells %1")); break;
        case rNote: followNote(out, r, bodyAt, move, state); break;
        case rCondFmt: followConditionalRanges(out, r, bodyAt, move, state); break;
        case rCf: followConditionalRule(out, r, bodyAt, state); break;
        case rDv:
            if (m_biff8)
                followValidation(out, bodyAt, r.body, &move, sheet);
            break;
        case rMsoDrawing:
            if (m_biff8)
                findAnchors(out, bodyAt, r.body.size(), state.pending);
            break;
        case rObj: takeObject(out, r, move, state); break;
        default: break;
        }
    }

    void followMerges(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const RowMove& move)
    {
        if (r.body.size() < 2)
            return;
        for (int k = 0; k < u16(r.body.data()) && 2 + 8 * (k + 1) <= r.body.size(); ++k) {
            const qsizetype ref = bodyAt + 2 + 8 * k;
            QString name;
            if (!rangeFollows(out, ref, &move, name, u16(out.constData() + ref + 4), u16(out.constData() + ref + 6)))
                fail(QStringLiteral("cells %1 are merged across rows being sorted").arg(name));
        }
    }

    // A note follows its cell's row; its box is moved with it once the boxes are known.
    void followNote(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const RowMove& move, TailState& state)
    {
        if (r.body.size() < 4 || u16(r.body.data()) == 0xFFFF)
            return;
        const int was = u16(r.body.data()) + 1, now = move.rowAfter(was);
        set16(out, bodyAt, std::uint32_t(now - 1));
        if (m_biff8 && r.body.size() >= 8 && now != was)
            state.noteMoves.push_back({u16(r.body.data() + 6), now - was});
    }

    // Conditional formats and validations came with Excel 97.
    void followConditionalRanges(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const RowMove& move,
                                 TailState& state)
    {
        if (!m_biff8 || r.body.size() < 14)
            return;
        const qsizetype end = bodyAt + r.body.size();
        state.cfRow = u16(r.body.data() + 4);
        state.cfColumn = u16(r.body.data() + 8);
        followRefs(out, bodyAt + 4, 1, end, &move, QStringLiteral("the conditional format of cells %1"));
        followRefs(out, bodyAt + 14, u16(r.body.data() + 12), end, &move, QStringLiteral("the conditional format of cells %1"));
    }

    // The two formulas of a conditional format's rule, at the end of its record.
    void followConditionalRule(QByteArray& out, const RawRecord& r, qsizetype bodyAt, const TailState& state)
    {
        if (!m_biff8 || r.body.size() < 6)
            return;
        const qsizetype end = bodyAt + r.body.size();
        const int first = u16(r.body.data() + 2), second = u16(r.body.data() + 4);
        const QString what = QStringLiteral("the conditional format of cell %1")
                                 .arg(QString::fromLatin1(cellName(state.cfRow + 1, state.cfColumn + 1)));
        if (first + second + 6 > r.body.size())
            return;
        followInPlace(out, end - first - second, first, end - second, state.cfRow, state.cfColumn, true,
                      BiffFormulaPlace::RangeRule, what);
        followInPlace(out, end - second, second, end, state.cfRow, state.cfColumn, true, BiffFormulaPlace::RangeRule, what);
    }

    // Whether an object (the body of its OBJ record) is a drop-down button of the sheet's filter: a
    // combo box whose list data (ftLbsData, the last part of the record) is of the filter's kind.
    static bool isFilterButton(QByteArrayView body)
    {
        constexpr int comboBox = 0x14, ftLbsData = 0x13, filterList = 0x03;
        if (body.size() < 8 || u16(body.data() + 4) != comboBox)
            return false;
        qsizetype p = 0;
        while (p + 4 <= body.size()) {
            const int ft = u16(body.data() + p), size = u16(body.data() + p + 2);
            if (ft == ftLbsData) {
                // Its formula's size, the formula, the line count and selection, then its flags,
                // whose high byte says what kind of list it shows.
                const qsizetype formulaSize = p + 6 <= body.size() ? u16(body.data() + p + 4) : 0;
                const qsizetype kindAt = p + 11 + formulaSize;
                return kindAt < body.size() && std::uint8_t(body[kindAt]) == filterList;
            }
            if (ft == 0)
                return false;
            p += 4 + size;
        }
        return false;
    }

    // An object takes the anchors of the drawing before it: a note's box is noted by its id; the
    // filter's drop-down buttons belong to its heading and stay; any other object may not lie on
    // the rows being sorted.
    void takeObject(const QByteArray& out, const RawRecord& r, const RowMove& move, TailState& state)
    {
        if (r.body.size() >= 8 && u16(r.body.data()) == 0x15) {
            const int kind = u16(r.body.data() + 4), id = u16(r.body.data() + 6);
            if (kind == 0x19) {
                state.noteAnchors[id] = state.pending;
            } else if (!isFilterButton(r.body)) {
                for (const Anchor& a : state.pending) {
                    const int top = u16(out.constData() + a.at) + 1, bottom = u16(out.constData() + a.at + 8) + 1;
                    if (top <= move.last() && bottom >= move.first)
                        fail(QStringLiteral("a picture or chart lies on the rows being sorted"));
                }
            }
        }
        state.pending.clear();
    }

    // A note's box goes with its cell.
    static void moveNoteBoxes(QByteArray& out, const TailState& state)
    {
        for (const auto& [id, by] : state.noteMoves) {
            const auto found = state.noteAnchors.find(id);
            if (found == state.noteAnchors.end())
                continue;
            for (const Anchor& a : found->second)
                for (const qsizetype at : {a.at, a.at + 8})
                    set16(out, at, std::uint32_t(std::clamp<int>(u16(out.constData() + at) + by, 0, 0xFFFF)));
        }
    }

    // The client anchors (top row at offset 6 of their 18 bytes, bottom row at 14) of the drawing
    // records in out[at .. at + size).
    template <typename Anchors>
    static void findAnchors(const QByteArray& out, qsizetype at, qsizetype size, Anchors& found)
    {
        const qsizetype end = at + size;
        qsizetype p = at;
        while (p + 8 <= end) {
            const std::uint16_t version = u16(out.constData() + p) & 0x000F;
            const std::uint16_t type = u16(out.constData() + p + 2);
            const std::uint32_t length = u32(out.constData() + p + 4);
            if (version == 0x000F) { // a container: its records follow
                p += 8;
                continue;
            }
            if (type == 0xF010 && length >= 18 && p + 8 + 18 <= end)
                found.push_back({p + 8 + 6});
            if (length > std::uint32_t(end - p - 8))
                break;
            p += 8 + qsizetype(length);
        }
    }

    void followValidation(QByteArray& out, qsizetype bodyAt, QByteArrayView body, const RowMove* move, const Sheet& sheet)
    {
        const QString what = QStringLiteral("a validation of the worksheet \"%1\"").arg(sheet.name);
        qsizetype p = 4;
        for (int k = 0; k < 4; ++k) {
            if (p + 3 > body.size())
                fail(what + QStringLiteral(" cannot be read"));
            const qsizetype count = u16(body.data() + p);
            p += 3 + count * ((body[p + 2] & 1) ? 2 : 1);
        }
        qsizetype formulas[2][2];
        for (auto& f : formulas) {
            if (p + 4 > body.size())
                fail(what + QStringLiteral(" cannot be read"));
            f[1] = u16(body.data() + p);
            f[0] = p + 4;
            p += 4 + f[1];
        }
        if (p + 2 > body.size())
            fail(what + QStringLiteral(" cannot be read"));
        const int ranges = u16(body.data() + p);
        const int row = p + 10 <= body.size() ? u16(body.data() + p + 2) : 0;
        const int column = p + 10 <= body.size() ? u16(body.data() + p + 6) : 0;
        followRefs(out, bodyAt + p + 2, ranges, bodyAt + body.size(), move, QStringLiteral("the validation of cells %1"));
        for (const auto& f : formulas)
            followInPlace(out, bodyAt + f[0], f[1], bodyAt + f[0] + f[1], row, column, true, BiffFormulaPlace::RangeRule, what);
    }

    QByteArray build()
    {
        const std::vector<Sheet>& sheets = m_book.sheets;
        qsizetype globalsEnd = 0;
        std::vector<RawRecord> globals;
        RecordCursor cursor(m_in, 0, m_in.size());
        for (RawRecord r; cursor.next(r);) {
            globals.push_back(r);
            if (r.type == rEof) {
                globalsEnd = r.end();
                break;
            }
        }
        if (moving())
            readExternSheets(globals);
        // Sheets in the order they lie in the stream.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].biffBegin >= 0)
                order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return sheets[a].biffBegin < sheets[b].biffBegin; });
        // The texts the sheets made anew write, numbered in the order they are written, for the
        // shared string table that comes before them.
        if (m_biff8)
            for (const std::size_t i : order)
                if (sheets[i].changed || i == m_moved)
                    for (const Row& row : sheets[i].rows)
                        for (const Cell& c : row.cells)
                            if (c.rawLength == 0 && c.kind == CellKind::Text)
                                m_writtenTexts.push_back(std::uint32_t(m_book.sstStarts.size())
                                                         + m_newTexts.number(m_book.strings.utf8(c.value.index)));
        std::vector<qsizetype> entries;
        QByteArray out = globalsOut(globals, entries, 0);
        // Written at once into the stream: a list's cells are most of it.
        out.reserve(out.size() + m_in.size() - globalsEnd + 64 * 1024
                    + 24 * qsizetype(m_writtenTexts.size()));
        qsizetype readUpTo = globalsEnd;
        std::vector<qsizetype> starts(sheets.size(), 0);
        for (const std::size_t i : order) {
            const Sheet& sheet = sheets[i];
            if (sheet.biffBegin > readUpTo)
                out.append(m_in.data() + readUpTo, sheet.biffBegin - readUpTo);
            readUpTo = std::max(readUpTo, sheet.biffEnd);
            starts[i] = out.size();
            const std::vector<qsizetype> rebased = sheet.changed || i == m_moved ? madeSheet(sheet, out) : keptSheet(sheet, out);
            for (const qsizetype at : rebased)
                set32(out, at, std::uint32_t(u32(out.constData() + at) + starts[i]));
        }
        if (m_sstAt >= 0)
            set32(out, m_sstAt + 4, std::uint32_t(std::max<std::int64_t>(0, std::int64_t(m_book.sstTotal) + m_labelSstKept
                                                                                  - m_labelSstRead)));
        if (readUpTo < m_in.size())
            out.append(m_in.data() + readUpTo, m_in.size() - readUpTo);
        for (std::size_t i = 0; i < entries.size() && i < sheets.size(); ++i)
            if (sheets[i].biffBegin >= 0)
                set32(out, entries[i], std::uint32_t(starts[i]));
        return out;
    }

    struct ExternSheet {
        bool ownBook;
        int first, last;
    };

    const Workbook::Book& m_book;
    QByteArrayView m_in;
    bool m_biff8;
    std::size_t m_moved;
    const RowMove* m_move;
    std::optional<SheetKeys> m_keys; // the moved sheet's key columns, for lookups among its rows
    BiffFormulaContext m_context;
    std::vector<ExternSheet> m_externSheets;
    TextNumbering m_newTexts;
    // Shared text cells of the sheets made anew, as read and as written (those of sheets copied
    // stay as they were).
    std::int64_t m_labelSstRead = 0, m_labelSstKept = 0;
    // The shared string table's numbers of the texts written, in the order they are written.
    std::vector<std::uint32_t> m_writtenTexts;
    std::size_t m_nextWrittenText = 0;
    qsizetype m_sstAt = -1; // where the shared string table's SST record lies in the new stream
};

} // namespace

QString xlsWhyRowsCannotMove(const Workbook::Book& book, std::size_t sheet, const RowMove& move)
{
    if (book.xlsStream.isEmpty() || !book.xlsRefersToRows || move.isEmpty() || sheet >= book.sheets.size())
        return {};
    XlsRewrite rewrite(book, sheet, &move);
    rewrite.run();
    return rewrite.why;
}

QByteArray rewrittenXlsStream(const Workbook::Book& book)
{
    std::size_t moved = book.sheets.size();
    for (std::size_t i = 0; i < book.sheets.size(); ++i)
        if (!book.sheets[i].move.isEmpty())
            moved = i;
    XlsRewrite rewrite(book, moved, moved < book.sheets.size() ? &book.sheets[moved].move : nullptr);
    QByteArray stream = rewrite.run();
    if (stream.isEmpty())
        throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(fileNameOf(book.path), rewrite.why));
    return stream;
}

} // namespace workbook
