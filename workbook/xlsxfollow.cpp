// Rows moved in an .xlsx workbook, with everything that refers to them followed: the formulas of
// every sheet, names, conditional formats, validations, hyperlinks, merges, notes and their boxes,
// controls, tables, charts and pivot caches, and the calculation chain; or why they cannot follow.
#include "workbook/xlsxparts.h"

#include "workbook/model.h"
#include "workbook/package.h"
#include "workbook/xmlscan.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <algorithm>
#include <zip.h>
#include <zlib.h>

namespace workbook {

namespace xlsx {

// ---- rows moved with everything that refers to them ----

// An attribute's value in a start tag by its qualified name; null when missing. valueBegin, when
// given, is set to where the value begins in the tag.
QByteArrayView attributeIn(QByteArrayView tag, QByteArrayView name, qsizetype* valueBegin)
{
    QByteArrayView found;
    forEachAttribute(tag, [&](QByteArrayView n, QByteArrayView value, qsizetype begin) {
        if (found.isNull() && n == name) {
            found = value;
            if (valueBegin)
                *valueBegin = begin;
        }
    });
    return found;
}

QByteArray withEdits(QByteArrayView data, std::vector<Edit>& edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    QByteArray out;
    out.reserve(data.size() + 64);
    qsizetype at = 0;
    for (const Edit& e : edits) {
        out += data.sliced(at, e.begin - at);
        out += e.text;
        at = e.end;
    }
    out += data.sliced(at);
    return out;
}

bool findFormula(QByteArrayView cell, FormulaElement& f)
{
    TagWalker walker(cell);
    Tag tag;
    if (!walker.next(tag) || tag.selfClosing) // the cell's own start tag
        return false;
    while (walker.next(tag)) {
        if (tag.closing || tag.name != "f")
            continue;
        f = FormulaElement();
        f.begin = tag.begin;
        f.startTag = cell.sliced(tag.begin, tag.end - tag.begin);
        f.type = attributeIn(f.startTag, "t");
        f.ref = attributeIn(f.startTag, "ref");
        f.si = attributeIn(f.startTag, "si");
        if (tag.selfClosing) {
            f.end = tag.end;
            return true;
        }
        const Tag start = tag;
        f.text = walker.textAfter(start);
        while (walker.next(tag))
            if (tag.closing && tag.name == "f") {
                f.end = tag.end;
                return true;
            }
        return false;
    }
    return false;
}

QString cellOfSheet(const QString& sheet, int row, int column)
{
    return QStringLiteral("the formula in cell %1 of the worksheet \"%2\"")
        .arg(QString::fromLatin1(cellName(row, column)), sheet);
}

// The formula text followed through every move: false when it cannot follow. The first move also
// takes the context's shift.
bool followThrough(QByteArrayView text, FollowContext context, const std::vector<Moved>& moves, QByteArray& out)
{
    QByteArray current = text.toByteArray();
    for (const Moved& m : moves) {
        context.movedSheet = m.sheet;
        context.move = m.move;
        if (!followFormula(current, context, out))
            return false;
        current = out;
        context.rowShift = context.columnShift = 0;
    }
    out = current;
    return true;
}

// The move of the sheet's own rows among the moves; null when its rows stay.
const RowMove* ownMoveOf(const Sheet& sheet, const std::vector<Moved>& moves)
{
    const RowMove* ownMove = nullptr;
    for (const Moved& m : moves)
        if (m.sheet == sheet.name)
            ownMove = m.move;
    return ownMove;
}

// A formula cell of a sheet and what following the moves makes of its formula.
struct FoundFormula {
    const Cell* cell;
    QByteArrayView raw;
    int row, column;
    FormulaElement f;
    QByteArray followed;
    bool changed = false;
};

// The cell that holds a shared formula's text, and that text.
struct SharedMaster {
    int row, column;
    QByteArray text;
};
using SharedMasters = QHash<QByteArray, SharedMaster>; // by the group's si

// The formula cells of a sheet, and the masters of its shared formulas.
std::vector<FoundFormula> findSheetFormulas(const Sheet& sheet, QByteArrayView source, SharedMasters& masters)
{
    const QByteArray fTag = "<" + sheet.prefix + "f";
    std::vector<FoundFormula> found;
    for (const Row& row : sheet.rows)
        for (const Cell& cell : row.cells) {
            if (!cell.rawLength)
                continue;
            const QByteArrayView raw = source.sliced(cell.rawBegin, cell.rawLength);
            if (!raw.contains(fTag))
                continue;
            FormulaElement f;
            if (!findFormula(raw, f))
                continue;
            int r = row.number, c = cell.column;
            const qsizetype cellTagEnd = raw.indexOf('>');
            const QByteArrayView reference = attributeIn(raw.first(cellTagEnd + 1), "r");
            if (!reference.isNull())
                parseReference(reference, r, c);
            if (is(f.type, "shared") && !f.ref.isNull() && !f.si.isNull())
                masters.insert(f.si.toByteArray(), {r, c, xmlDecoded(f.text)});
            found.push_back({&cell, raw, r, c, f, {}, false});
        }
    return found;
}

// What the judging of a formula's calls is given: the row it is evaluated in, the key columns of
// the moved sheet (one sheet moves at a time) and the names that refer to it.
void preparePlaces(RowPlaces& places, const std::vector<Moved>& moves, int formulaRow)
{
    places.formulaRow = formulaRow;
    for (const Moved& m : moves)
        if (m.keys)
            places.keys = m.keys.get();
    places.movedNames = moves.size() == 1 && moves.front().keys ? &moves.front().keys->names : nullptr;
}

// Follows one formula through the moves into x.followed, noting in expanded a shared group that
// is to be written out cell by cell. Returns a reason when it cannot follow.
QString followFoundFormula(const Sheet& sheet, FoundFormula& x, const SharedMasters& masters,
                           const std::vector<Moved>& moves, const RowMove* ownMove, QSet<QByteArray>& expanded)
{
    FollowContext context;
    context.ownSheet = sheet.name;
    QByteArray text;
    if (is(x.f.type, "shared")) {
        const auto master = masters.constFind(x.f.si.toByteArray());
        if (master == masters.constEnd())
            return cellOfSheet(sheet.name, x.row, x.column) + QStringLiteral(" shares a formula the worksheet does not hold");
        text = master->text;
        context.rowShift = x.row - master->row;
        context.columnShift = x.column - master->column;
        if (ownMove)
            expanded.insert(x.f.si.toByteArray());
    } else if (is(x.f.type, "dataTable")) {
        if (ownMove)
            return QStringLiteral("the worksheet \"%1\" holds a data table").arg(sheet.name);
        return {};
    } else {
        text = xmlDecoded(x.f.text);
    }
    QByteArray unmoved;
    if (!followFormula(text, context, unmoved)) // the shared formula taken to this cell only
        return cellOfSheet(sheet.name, x.row, x.column) + QStringLiteral(" cannot be read");
    RowPlaces places;
    preparePlaces(places, moves, ownMove ? x.row : 0);
    context.places = &places;
    if (!followThrough(text, context, moves, x.followed))
        return cutThroughReason(cellOfSheet(sheet.name, x.row, x.column));
    if (const OrderDependence why = places.dependence(ownMove && x.row >= ownMove->first && x.row <= ownMove->last());
        why != OrderDependence::None)
        return orderReason(cellOfSheet(sheet.name, x.row, x.column), why);
    x.changed = x.followed != unmoved;
    if (x.changed && is(x.f.type, "shared"))
        expanded.insert(x.f.si.toByteArray());
    if (is(x.f.type, "array") && ownMove && !x.f.ref.isNull()) {
        QByteArray ref;
        if (!followRangeList(x.f.ref, *ownMove, ref))
            return cutThroughReason(cellOfSheet(sheet.name, x.row, x.column));
    }
    return {};
}

// The formula element of a cell as it is written after the moves: a shared formula written out
// for its cell alone, an array's range following its rows.
QByteArray followedFormulaElement(const FoundFormula& x, const QByteArray& prefix, bool shared, bool array,
                                  const RowMove* ownMove)
{
    QByteArray element = "<" + prefix + "f";
    forEachAttribute(x.f.startTag, [&](QByteArrayView name, QByteArrayView value, qsizetype) {
        if (shared && (name == "t" || name == "ref" || name == "si"))
            return;
        element += ' ';
        element += name;
        element += "=\"";
        if (array && name == "ref") {
            QByteArray ref;
            followRangeList(value, *ownMove, ref);
            element += ref;
        } else {
            element += value;
        }
        element += '"';
    });
    element += '>';
    element += xmlEncoded(x.followed);
    element += "</" + prefix + "f>";
    return element;
}

// Notes a cell of a shared group written out in its group's place in groups.
void noteExpandedCell(const FoundFormula& x, ExpandedGroups& groups, QHash<QByteArray, std::size_t>& groupOf)
{
    const QByteArray si = x.f.si.toByteArray();
    auto group = groupOf.constFind(si);
    if (group == groupOf.constEnd()) {
        group = groupOf.insert(si, groups.size());
        groups.emplace_back();
    }
    groups[*group].push_back({x.row, x.column});
}

// Follows the formulas of a sheet through the moves. Gives the new element of each cell whose
// formula changes in out (when given) and returns a reason when a formula cannot follow. A shared
// formula is written out cell by cell when one of its cells changes, and always in a sheet whose
// rows moved, since its cells no longer stand where the group says; the cells of each group written
// out so are given in groups (when given).
QString followSheetFormulas(const Sheet& sheet, QByteArrayView source, const std::vector<Moved>& moves,
                            RewrittenCells* out, ExpandedGroups* groups)
{
    const RowMove* ownMove = ownMoveOf(sheet, moves);
    SharedMasters masters;
    std::vector<FoundFormula> found = findSheetFormulas(sheet, source, masters);
    QSet<QByteArray> expanded; // shared groups written out cell by cell
    for (FoundFormula& x : found)
        if (QString reason = followFoundFormula(sheet, x, masters, moves, ownMove, expanded); !reason.isEmpty())
            return reason;
    if (!out)
        return {};
    QHash<QByteArray, std::size_t> groupOf; // a written-out group's place in groups, by its si
    for (const FoundFormula& x : found) {
        const bool shared = is(x.f.type, "shared");
        const bool array = is(x.f.type, "array") && ownMove && !x.f.ref.isNull();
        if (!(shared ? expanded.contains(x.f.si.toByteArray()) : x.changed || array))
            continue;
        if (shared && groups)
            noteExpandedCell(x, *groups, groupOf);
        QByteArray cellElement = x.raw.first(x.f.begin).toByteArray();
        cellElement += followedFormulaElement(x, sheet.prefix, shared, array, ownMove);
        cellElement += x.raw.sliced(x.f.end);
        out->emplace(x.cell, std::move(cellElement));
    }
    return {};
}

// The first row a range list names ("C2:C9 E4" -> 2); 0 for none.
int topRowOf(QByteArrayView ranges)
{
    const QByteArrayView trimmed = ranges.trimmed();
    const qsizetype space = trimmed.indexOf(' ');
    const QByteArrayView first = space < 0 ? trimmed : trimmed.first(space);
    qsizetype i = 0;
    while (i < first.size() && ((first[i] >= 'A' && first[i] <= 'Z') || first[i] == '$'))
        ++i;
    int row = 0;
    while (i < first.size() && first[i] >= '0' && first[i] <= '9' && row < maxRows)
        row = row * 10 + (first[i++] - '0');
    return row;
}

// What an element that names cells of a sheet is, in the user's words.
QString kindOfRange(QByteArrayView element)
{
    if (element == "conditionalFormatting")
        return QStringLiteral("conditional format");
    if (element == "dataValidation")
        return QStringLiteral("validation");
    if (element == "autoFilter" || element == "sortState" || element == "sortCondition")
        return QStringLiteral("filter");
    if (element == "protectedRange")
        return QStringLiteral("protected range");
    return QStringLiteral("range");
}

// Whether a formula's references, taken in the moved sheet, stay as they are when its rows move.
// ownRow as FollowContext says.
bool formulaStays(QByteArrayView xmlText, const QString& sheetName, const RowMove& move, int ownRow = 0,
                  RowPlaces* places = nullptr)
{
    FollowContext context;
    context.ownSheet = context.movedSheet = sheetName;
    context.move = &move;
    context.ownRow = ownRow;
    context.places = places;
    const QByteArray decoded = xmlDecoded(xmlText);
    QByteArray followed;
    return followFormula(decoded, context, followed) && followed == decoded;
}

// Whether a range list takes any of the moved rows.
bool rangesTakeMovedRows(QByteArrayView ranges, const RowMove& move)
{
    RowPlaces places;
    FollowContext context;
    context.ownSheet = context.movedSheet = QStringLiteral("-");
    context.move = &move;
    context.places = &places;
    QByteArray followed;
    followFormula(ranges, context, followed);
    return places.movedRange || places.movedRow;
}

// The moved sheet's elements after its cells, with the cells its merges and hyperlinks name
// following their rows (into out, when given); a reason when something there refers to the rows
// and cannot follow: conditional formats, validations, filters and the like stay where they are,
// so they must name all the moved rows or none.
QString followSheetTail(QByteArrayView tail, const QString& sheetName, const RowMove& move, QByteArray* out)
{
    std::vector<Edit> edits;
    TagWalker walker(tail);
    Tag tag;
    int ownRow = 0; // the first row of the conditional format or validation being read
    bool ownOverMovedRows = false; // and whether its cells hold moved rows
    QString rule = QStringLiteral("a conditional format or validation of the worksheet \"%1\"").arg(sheetName);
    const auto unchanged = [&](QByteArrayView ranges) {
        QByteArray followed;
        return followRangeList(ranges, move, followed) && followed == ranges;
    };
    while (walker.next(tag)) {
        const QByteArrayView whole = tail.sliced(tag.begin, tag.end - tag.begin);
        if (tag.closing) {
            if (tag.name == "conditionalFormatting" || tag.name == "dataValidation") {
                ownRow = 0;
                rule = QStringLiteral("a conditional format or validation of the worksheet \"%1\"").arg(sheetName);
            }
            continue;
        }
        if (tag.name == "mergeCell" || tag.name == "hyperlink") {
            const bool merge = tag.name == "mergeCell";
            qsizetype at = 0;
            const QByteArrayView ref = attributeIn(whole, "ref", &at);
            QByteArray followed;
            if (!ref.isNull()) {
                if (!followRangeList(ref, move, followed))
                    return merge ? QStringLiteral("cells %1 are merged across rows being sorted").arg(QString::fromUtf8(ref))
                                 : cutThroughReason(QStringLiteral("the hyperlink of cells %1").arg(QString::fromUtf8(ref)));
                if (followed != ref)
                    edits.push_back({tag.begin + at, tag.begin + at + ref.size(), followed});
            }
            const QByteArrayView location = merge ? QByteArrayView() : attributeIn(whole, "location", &at);
            if (!location.isNull()) {
                FollowContext context;
                context.ownSheet = context.movedSheet = sheetName;
                context.move = &move;
                const QByteArray decoded = xmlDecoded(location);
                if (!followFormula(decoded, context, followed))
                    return cutThroughReason(QStringLiteral("the hyperlink of cell %1").arg(QString::fromUtf8(ref)));
                if (followed != decoded)
                    edits.push_back({tag.begin + at, tag.begin + at + location.size(), xmlEncoded(followed)});
            }
            continue;
        }
        if (tag.name == "ignoredError") { // dismissed error checks belong to each cell on its own
            qsizetype at = 0;
            const QByteArrayView ranges = attributeIn(whole, "sqref", &at);
            QByteArray followed;
            if (ranges.isNull())
                continue;
            if (!followCellMarks(ranges, move, followed))
                return cutThroughReason(QStringLiteral("the error checks of cells %1").arg(QString::fromUtf8(ranges)));
            if (followed != ranges)
                edits.push_back({tag.begin + at, tag.begin + at + ranges.size(), followed});
            continue;
        }
        if (tag.name == "cellWatch" || tag.name == "cellSmartTags") { // they belong to one cell
            qsizetype at = 0;
            const QByteArrayView ref = attributeIn(whole, "r", &at);
            QByteArray followed;
            if (!ref.isNull() && followRangeList(ref, move, followed) && followed != ref)
                edits.push_back({tag.begin + at, tag.begin + at + ref.size(), followed});
            continue;
        }
        // Where the window shows the sheet and which cells are selected stay on the screen as a
        // sort in a spreadsheet program leaves them.
        if (tag.name == "selection" || tag.name == "pane")
            continue;
        if (tag.name == "formula" || tag.name == "formula1" || tag.name == "formula2" || tag.name == "f") {
            if (tag.selfClosing)
                continue;
            RowPlaces places;
            places.formulaRow = ownRow;
            if (!formulaStays(walker.textAfter(tag), sheetName, move, ownRow, &places))
                return cutThroughReason(rule);
            // Whose cells it is evaluated in is known when its ranges came first.
            if (const OrderDependence why = places.dependence(ownRow == 0 || ownOverMovedRows);
                why != OrderDependence::None)
                return orderReason(rule, why);
            continue;
        }
        if (tag.name == "sqref") {
            if (!tag.selfClosing && !unchanged(walker.textAfter(tag)))
                return cutThroughReason(QStringLiteral("a conditional format or validation of cells %1")
                                      .arg(QString::fromUtf8(walker.textAfter(tag))));
            continue;
        }
        for (const char* name : {"ref", "sqref"}) {
            const QByteArrayView ranges = attributeIn(whole, name);
            if (ranges.isNull())
                continue;
            if (!unchanged(ranges))
                return cutThroughReason(QStringLiteral("the %1 of cells %2").arg(kindOfRange(tag.name), QString::fromUtf8(ranges)));
            if (tag.name == "conditionalFormatting" || tag.name == "dataValidation") {
                ownRow = topRowOf(ranges);
                ownOverMovedRows = rangesTakeMovedRows(ranges, move);
                rule = QStringLiteral("the %1 of cells %2 of the worksheet \"%3\"")
                           .arg(kindOfRange(tag.name), QString::fromUtf8(ranges), sheetName);
            }
        }
    }
    if (out)
        *out = withEdits(tail, edits);
    return {};
}

// The elements after the cells of a sheet whose rows stay, as they refer to the rows that moved in
// other sheets: a hyperlink to a moved cell follows it (into out, when given), and a reason is given
// when a conditional format or validation takes values from some of the moved rows, since it
// cannot be told which of its own cells would then look where.
QString followOtherSheetTail(QByteArrayView tail, const QString& sheetName, const std::vector<Moved>& moves,
                             QByteArray* out)
{
    std::vector<Edit> edits;
    TagWalker walker(tail);
    Tag tag;
    FollowContext context;
    context.ownSheet = sheetName;
    QString rule = QStringLiteral("a conditional format or validation of the worksheet \"%1\"").arg(sheetName);
    while (walker.next(tag)) {
        if (tag.closing) {
            if (tag.name == "conditionalFormatting" || tag.name == "dataValidation")
                rule = QStringLiteral("a conditional format or validation of the worksheet \"%1\"").arg(sheetName);
            continue;
        }
        const QByteArrayView whole = tail.sliced(tag.begin, tag.end - tag.begin);
        QByteArray followed;
        if (tag.name == "hyperlink") {
            qsizetype at = 0;
            const QByteArrayView location = attributeIn(whole, "location", &at);
            if (location.isNull())
                continue;
            const QByteArray decoded = xmlDecoded(location);
            if (!followThrough(decoded, context, moves, followed))
                return cutThroughReason(QStringLiteral("the hyperlink of cell %1 of the worksheet \"%2\"")
                                      .arg(QString::fromUtf8(attributeIn(whole, "ref")), sheetName));
            if (followed != decoded)
                edits.push_back({tag.begin + at, tag.begin + at + location.size(), xmlEncoded(followed)});
        } else if ((tag.name == "formula" || tag.name == "formula1" || tag.name == "formula2" || tag.name == "f")
                   && !tag.selfClosing) {
            const QByteArray decoded = xmlDecoded(walker.textAfter(tag));
            RowPlaces places;
            preparePlaces(places, moves, 0);
            context.places = &places;
            const bool follows = followThrough(decoded, context, moves, followed);
            context.places = nullptr;
            if (!follows || followed != decoded)
                return cutThroughReason(rule);
            if (const OrderDependence why = places.dependence(false); why != OrderDependence::None)
                return orderReason(rule, why);
        } else if (tag.name == "conditionalFormatting" || tag.name == "dataValidation") {
            const QByteArrayView ranges = attributeIn(whole, "sqref");
            if (!ranges.isNull())
                rule = QStringLiteral("the %1 of cells %2 of the worksheet \"%3\"")
                           .arg(kindOfRange(tag.name), QString::fromUtf8(ranges), sheetName);
        }
    }
    if (out && !edits.empty())
        *out = withEdits(tail, edits);
    return {};
}

// The notes of a moved sheet (its comments part), each on the cell its row went to.
QString followNotes(QByteArrayView part, const RowMove& move, QByteArray* out)
{
    std::vector<Edit> edits;
    TagWalker walker(part);
    Tag tag;
    while (walker.next(tag)) {
        if (tag.closing || tag.name != "comment")
            continue;
        qsizetype at = 0;
        const QByteArrayView ref = attributeIn(part.sliced(tag.begin, tag.end - tag.begin), "ref", &at);
        if (ref.isNull())
            continue;
        QByteArray followed;
        if (!followRangeList(ref, move, followed))
            return cutThroughReason(QStringLiteral("the note of cells %1").arg(QString::fromUtf8(ref)));
        if (followed != ref)
            edits.push_back({tag.begin + at, tag.begin + at + ref.size(), followed});
    }
    if (out)
        *out = withEdits(part, edits);
    return {};
}

// A note box's anchor ("left column, offset, top row, offset, right column, offset, bottom row,
// offset") moved down by delta rows with its note. A box some writers anchor above its note's
// cell whatever row the note is in stops at the first row rather than going above it.
QByteArray boxMovedBy(QByteArrayView anchor, int delta)
{
    QList<QByteArray> numbers = anchor.toByteArray().split(',');
    if (numbers.size() < 8)
        return anchor.toByteArray();
    delta = std::max(delta, -numbers[2].trimmed().toInt());
    for (const int k : {2, 6}) {
        const QByteArray& n = numbers[k];
        qsizetype lead = 0;
        while (lead < n.size() && isTagSpace(n[lead]))
            ++lead;
        numbers[k] = n.left(lead) + QByteArray::number(n.trimmed().toInt() + delta);
    }
    return numbers.join(',');
}

// The shapes that show a moved sheet's notes: each note's row (counted from 0) and the rows its
// box is anchored to move with the note's cell.
QByteArray followNoteShapes(QByteArrayView part, const RowMove& move)
{
    std::vector<Edit> edits;
    TagWalker walker(part);
    Tag tag;
    qsizetype anchorBegin = -1, anchorEnd = -1, rowBegin = -1, rowEnd = -1;
    while (walker.next(tag)) {
        if (!tag.closing && !tag.selfClosing && (tag.name == "Anchor" || tag.name == "Row")) {
            const QByteArrayView text = walker.textAfter(tag);
            (tag.name == "Anchor" ? anchorBegin : rowBegin) = tag.end;
            (tag.name == "Anchor" ? anchorEnd : rowEnd) = tag.end + text.size();
            continue;
        }
        if (!tag.closing || tag.name != "ClientData")
            continue;
        if (rowBegin >= 0) {
            bool ok = false;
            const int row = part.sliced(rowBegin, rowEnd - rowBegin).trimmed().toInt(&ok);
            const int delta = ok ? move.rowAfter(row + 1) - (row + 1) : 0;
            if (delta != 0) {
                edits.push_back({rowBegin, rowEnd, QByteArray::number(row + delta)});
                if (anchorBegin >= 0)
                    edits.push_back({anchorBegin, anchorEnd,
                                     boxMovedBy(part.sliced(anchorBegin, anchorEnd - anchorBegin), delta)});
            }
        }
        anchorBegin = anchorEnd = rowBegin = rowEnd = -1;
    }
    return withEdits(part, edits);
}

// The calculation chain with every cell it lists on its row's new place. A shared formula written
// out cell by cell is a formula in each of its cells: when the chain listed some of the group's
// cells, the others are listed after the last of them, where they inherit its sheet. Every other
// byte of the part stays.
QByteArray followCalcChain(QByteArrayView part, const QHash<int, ChainSheet>& sheets)
{
    const auto keyOf = [](int sheet, const CellPlace& cell) {
        return (quint64(sheet) << 34) | (quint64(cell.row) << 14) | quint64(cell.column);
    };
    std::vector<Edit> edits;
    std::unordered_map<quint64, qsizetype> listedEnd; // where each cell listed ends in the part
    QByteArray entryName;                             // the entries' element name with its prefix
    TagWalker walker(part);
    Tag tag;
    const ChainSheet* sheet = nullptr; // an entry without a sheet id is on the sheet of the one before
    quint64 lastKey = 0;
    bool lastListed = false;
    while (walker.next(tag)) {
        if (tag.name != "c")
            continue;
        if (tag.closing) { // an entry written as a start and an end tag ends here
            if (lastListed)
                listedEnd[lastKey] = tag.end;
            continue;
        }
        lastListed = false;
        const QByteArrayView whole = part.sliced(tag.begin, tag.end - tag.begin);
        const QByteArrayView id = attributeIn(whole, "i");
        if (!id.isNull()) {
            bool ok = false;
            const auto found = sheets.constFind(id.trimmed().toInt(&ok));
            sheet = ok && found != sheets.constEnd() ? &*found : nullptr;
        }
        qsizetype at = 0;
        const QByteArrayView reference = attributeIn(whole, "r", &at);
        CellPlace cell{};
        if (!sheet || reference.isNull() || !parseReference(reference, cell.row, cell.column))
            continue;
        if (entryName.isEmpty())
            entryName = whole.sliced(1, tag.name.data() + tag.name.size() - whole.data() - 1).toByteArray();
        lastKey = keyOf(sheet->index, cell);
        lastListed = true;
        listedEnd[lastKey] = tag.end;
        const int to = sheet->move ? sheet->move->rowAfter(cell.row) : cell.row;
        if (to != cell.row)
            edits.push_back({tag.begin + at, tag.begin + at + reference.size(), cellName(to, cell.column)});
    }
    std::map<qsizetype, QByteArray> added; // entries added, by where they go
    for (const ChainSheet& s : sheets) {
        if (!s.groups)
            continue;
        for (const std::vector<CellPlace>& group : *s.groups) {
            qsizetype last = -1;
            bool missing = false;
            for (const CellPlace& cell : group) {
                const auto found = listedEnd.find(keyOf(s.index, cell));
                if (found == listedEnd.end())
                    missing = true;
                else
                    last = std::max(last, found->second);
            }
            if (last < 0 || !missing)
                continue;
            std::vector<CellPlace> unlisted; // on their new places, in the sheet's order
            for (const CellPlace& cell : group)
                if (!listedEnd.contains(keyOf(s.index, cell)))
                    unlisted.push_back({s.move ? s.move->rowAfter(cell.row) : cell.row, cell.column});
            std::sort(unlisted.begin(), unlisted.end(), [](const CellPlace& a, const CellPlace& b) {
                return std::tie(a.row, a.column) < std::tie(b.row, b.column);
            });
            QByteArray& entries = added[last];
            for (const CellPlace& cell : unlisted)
                entries += "<" + entryName + " r=\"" + cellName(cell.row, cell.column) + "\"/>";
        }
    }
    for (auto& [where, entries] : added)
        edits.push_back({where, where, std::move(entries)});
    return withEdits(part, edits);
}

// Whether the part a drawing describes anchors a picture or chart on one of the moved rows (its
// rows count from 0).
bool anchorsOnRows(QByteArrayView drawing, const RowMove& move)
{
    TagWalker walker(drawing);
    Tag tag;
    while (walker.next(tag)) {
        if (tag.closing || tag.selfClosing || tag.name != "row")
            continue;
        bool ok = false;
        const int row = walker.textAfter(tag).trimmed().toInt(&ok) + 1;
        if (ok && row >= move.first && row <= move.last())
            return true;
    }
    return false;
}

// The reason given for a control, or an object embedded from another program, drawn over the rows:
// it would stay where it is while its record moves away.
QString controlOnRows()
{
    return QStringLiteral("a control or embedded object lies on the rows being sorted");
}

// Why the controls of the moved sheet (check boxes, buttons, lists drawn over its cells) cannot
// stay where they are: one lies on the moved rows, or takes its value from or puts it into one of
// their cells. part: the shapes that draw them, among which the notes follow their cells
// (followNoteShapes), or one control's properties. Empty when they can stay.
QString whyControlsCannotStay(QByteArrayView part, const QString& sheetName, const RowMove& move)
{
    const QString namesRows = cutThroughReason(QStringLiteral("a control of the worksheet \"%1\"").arg(sheetName));
    TagWalker walker(part);
    Tag tag;
    bool control = false; // within the data of a shape that is not a note
    while (walker.next(tag)) {
        const QByteArrayView whole = part.sliced(tag.begin, tag.end - tag.begin);
        if (tag.name == "ClientData") {
            control = !tag.closing && attributeIn(whole, "ObjectType").compare("Note", Qt::CaseInsensitive) != 0;
            continue;
        }
        if (tag.closing)
            continue;
        if (tag.name == "formControlPr") {
            bool stays = true;
            forEachAttribute(whole, [&](QByteArrayView name, QByteArrayView value, qsizetype) {
                if (name.startsWith("fmla") && name != "fmlaMacro" && !formulaStays(value, sheetName, move))
                    stays = false;
            });
            if (!stays)
                return namesRows;
            continue;
        }
        if (!control || tag.selfClosing)
            continue;
        const QByteArrayView text = walker.textAfter(tag);
        if (tag.name == "Anchor") { // columns and rows from 0, each with an offset: rows at 2 and 6
            const QList<QByteArray> numbers = text.toByteArray().split(',');
            for (const int k : {2, 6}) {
                bool ok = false;
                const int row = k < numbers.size() ? numbers[k].trimmed().toInt(&ok) + 1 : 0;
                if (ok && row >= move.first && row <= move.last())
                    return controlOnRows();
            }
        } else if (tag.name.startsWith("Fmla") && tag.name != "FmlaMacro" && !formulaStays(text, sheetName, move)) {
            return namesRows;
        }
    }
    return {};
}

// Whether every range and formula of a part that refers to the moved sheet (a chart's series, a
// pivot cache's source, a table's range) stays as it is when the rows move.
bool partStays(QByteArrayView part, const QString& movedSheet, const RowMove& move, bool ownSheet)
{
    TagWalker walker(part);
    Tag tag;
    FollowContext context;
    context.ownSheet = ownSheet ? movedSheet : QString();
    context.movedSheet = movedSheet;
    context.move = &move;
    while (walker.next(tag)) {
        if (tag.closing)
            continue;
        const QByteArrayView whole = part.sliced(tag.begin, tag.end - tag.begin);
        if (tag.name == "f" && !tag.selfClosing) {
            const QByteArray decoded = xmlDecoded(walker.textAfter(tag));
            QByteArray followed;
            if (!followFormula(decoded, context, followed) || followed != decoded)
                return false;
        }
        const QByteArrayView sheet = attributeIn(whole, "sheet");
        const bool here = ownSheet ? sheet.isNull() : QString::fromUtf8(xmlDecoded(sheet)).compare(movedSheet, Qt::CaseInsensitive) == 0;
        if (!here)
            continue;
        for (const char* name : {"ref", "sqref"}) {
            const QByteArrayView ranges = attributeIn(whole, name);
            QByteArray followed;
            if (!ranges.isNull() && (!followRangeList(ranges, move, followed) || followed != ranges))
                return false;
        }
    }
    return true;
}

// The sheet part as last read or saved.
QByteArray sheetSource(const PartReader& reader, const Sheet& sheet)
{
    return sheet.text.isNull() ? reader.read(sheet.part) : sheet.text;
}

// A name of the workbook as the user knows it: the names a spreadsheet program keeps for a sheet's
// print area, printed headings and filter by what they are.
QString nameInWords(QByteArrayView name, const QString& sheet)
{
    const QString text = QString::fromUtf8(xmlDecoded(name));
    const auto ofSheet = [&](const QString& what) {
        return sheet.isEmpty() ? what : QStringLiteral("%1 of the worksheet \"%2\"").arg(what, sheet);
    };
    if (text.compare(u"_xlnm.Print_Area", Qt::CaseInsensitive) == 0)
        return ofSheet(QStringLiteral("the print area"));
    if (text.compare(u"_xlnm.Print_Titles", Qt::CaseInsensitive) == 0)
        return ofSheet(QStringLiteral("the rows printed on every page"));
    if (text.compare(u"_xlnm._FilterDatabase", Qt::CaseInsensitive) == 0)
        return ofSheet(QStringLiteral("the filter"));
    return QStringLiteral("the name \"%1\"").arg(text);
}

// Why rows cannot move in the sheet as moves say with all that refers to them following; empty
// when they can.
QString whyCannotFollow(Workbook::Book& book, const std::vector<Moved>& moves)
{
    const PartReader reader{book};
    for (const Sheet& sheet : book.sheets) {
        const bool moved = std::any_of(moves.begin(), moves.end(), [&](const Moved& m) { return m.sheet == sheet.name; });
        if (!sheet.worksheet || (moved && !sheet.hasFormulas)) // a moved sheet's tail is read below
            continue;
        const QByteArray source = sheetSource(reader, sheet);
        QString reason = sheet.hasFormulas ? followSheetFormulas(sheet, source, moves, nullptr) : QString();
        if (reason.isEmpty() && !moved)
            reason = followOtherSheetTail(QByteArrayView(source).sliced(sheet.sheetDataEnd), sheet.name, moves, nullptr);
        if (!reason.isEmpty())
            return reason;
    }
    // Names refer to cells by the sheet's name, or by none when they belong to it.
    {
        const QByteArray part = reader.read(book.workbookPart);
        TagWalker walker(part);
        Tag tag;
        while (walker.next(tag)) {
            if (tag.closing || tag.selfClosing || tag.name != "definedName")
                continue;
            const QByteArrayView whole = QByteArrayView(part).sliced(tag.begin, tag.end - tag.begin);
            bool ok = false;
            const int local = attributeIn(whole, "localSheetId").toInt(&ok);
            FollowContext context;
            if (ok && local >= 0 && std::size_t(local) < book.sheets.size())
                context.ownSheet = book.sheets[std::size_t(local)].name;
            const QByteArray decoded = xmlDecoded(walker.textAfter(tag));
            QByteArray followed;
            RowPlaces places;
            preparePlaces(places, moves, 0);
            context.places = &places;
            if (!followThrough(decoded, context, moves, followed) || followed != decoded)
                return cutThroughReason(nameInWords(attributeIn(whole, "name"), context.ownSheet));
            if (const OrderDependence why = places.dependence(false); why != OrderDependence::None)
                return orderReason(nameInWords(attributeIn(whole, "name"), context.ownSheet), why);
        }
    }
    for (const Moved& m : moves) {
        const Sheet* sheet = nullptr;
        for (const Sheet& s : book.sheets)
            if (s.name == m.sheet)
                sheet = &s;
        if (!sheet)
            continue;
        const QByteArray source = sheetSource(reader, *sheet);
        const QByteArrayView tail = QByteArrayView(source).sliced(sheet->sheetDataEnd);
        QString reason = followSheetTail(tail, m.sheet, *m.move, nullptr);
        if (!reason.isEmpty())
            return reason;
        if (anchorsOnRows(tail, *m.move)) // the anchors of its controls and embedded objects
            return controlOnRows();
        for (const Relationship& r : readRelationships(reader, sheet->part, false)) {
            if (r.external)
                continue;
            const QByteArray part = resolveTarget(sheet->part, r.target);
            if (part.isEmpty() || reader.find(part) < 0)
                continue;
            if (r.type.endsWith(u"/comments")) {
                reason = followNotes(reader.read(part), *m.move, nullptr);
                if (!reason.isEmpty())
                    return reason;
            } else if (r.type.endsWith(u"/threadedComment")) {
                return QStringLiteral("the worksheet \"%1\" holds threaded comments").arg(m.sheet);
            } else if (r.type.endsWith(u"/drawing")) {
                if (anchorsOnRows(reader.read(part), *m.move))
                    return QStringLiteral("a picture or chart lies on the rows being sorted");
            } else if (r.type.endsWith(u"/vmlDrawing") || r.type.endsWith(u"/ctrlProp")) {
                reason = whyControlsCannotStay(reader.read(part), m.sheet, *m.move);
                if (!reason.isEmpty())
                    return reason;
            } else if (r.type.endsWith(u"/table") || r.type.endsWith(u"/pivotTable")) {
                if (!partStays(reader.read(part), m.sheet, *m.move, true))
                    return cutThroughReason(QStringLiteral("a table of the worksheet \"%1\"").arg(m.sheet));
            }
        }
        // Charts and pivot tables anywhere in the workbook may take their data from the sheet.
        const zip_int64_t entries = zip_get_num_entries(book.archive, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            const char* name = zip_get_name(book.archive, zip_uint64_t(i), 0);
            if (!name)
                continue;
            const QByteArray entry(name);
            if (!entry.endsWith(".xml")
                || !(entry.startsWith("xl/charts/") || entry.startsWith("xl/pivotCache/")
                     || entry.startsWith("xl/chartsheets/")))
                continue;
            if (!partStays(reader.read(i, entry), m.sheet, *m.move, false))
                return cutThroughReason(QStringLiteral("a chart or pivot table"));
        }
    }
    return {};
}

// The sheets of the book by the sheet ids its main part gives them, as its calculation chain names
// them.
QHash<int, ChainSheet> chainSheetsOf(const Workbook::Book& book, const PartReader& reader,
                                     const std::vector<ExpandedGroups>& groups)
{
    QHash<int, ChainSheet> sheets;
    const QByteArray part = reader.read(book.workbookPart);
    TagWalker walker(part);
    Tag tag;
    std::size_t k = 0;
    while (walker.next(tag) && k < book.sheets.size()) {
        if (tag.closing || tag.name != "sheet")
            continue;
        const Sheet& sheet = book.sheets[k];
        bool ok = false;
        const int id = attributeIn(QByteArrayView(part).sliced(tag.begin, tag.end - tag.begin), "sheetId").toInt(&ok);
        if (ok)
            sheets.insert(id, {int(k), sheet.move.isEmpty() ? nullptr : &sheet.move, groups[k].empty() ? nullptr : &groups[k]});
        ++k;
    }
    return sheets;
}

// The key columns of a sheet whose rows move, and the names of the book that lie in it.
std::shared_ptr<const SheetKeys> keysOf(const Workbook::Book& book, const Sheet& sheet)
{
    auto keys = std::make_shared<SheetKeys>(sheet, book.strings);
    const PartReader reader{const_cast<Workbook::Book&>(book)};
    const QByteArray part = reader.read(book.workbookPart);
    TagWalker walker(part);
    Tag tag;
    RowMove everyRow; // a move of every row, so that any reference into the sheet is noted
    everyRow.first = 1;
    everyRow.to = {2};
    while (walker.next(tag)) {
        if (tag.closing || tag.selfClosing || tag.name != "definedName")
            continue;
        const QByteArrayView whole = QByteArrayView(part).sliced(tag.begin, tag.end - tag.begin);
        FollowContext context;
        bool ok = false;
        const int local = attributeIn(whole, "localSheetId").toInt(&ok);
        if (ok && local >= 0 && std::size_t(local) < book.sheets.size())
            context.ownSheet = book.sheets[std::size_t(local)].name;
        context.movedSheet = sheet.name;
        context.move = &everyRow;
        RowPlaces places;
        context.places = &places;
        QByteArray followed;
        if (!followFormula(xmlDecoded(walker.textAfter(tag)), context, followed) || places.movedSheet)
            keys->names.insert(QString::fromUtf8(xmlDecoded(attributeIn(whole, "name"))).toUpper());
    }
    return keys;
}

// The moves made in the book since it was read or saved.
std::vector<Moved> movesOf(const Workbook::Book& book)
{
    std::vector<Moved> moves;
    for (const Sheet& sheet : book.sheets)
        if (!sheet.move.isEmpty())
            moves.push_back({sheet.name, &sheet.move, keysOf(book, sheet)});
    return moves;
}

} // namespace xlsx

using namespace xlsx;

bool SheetKeys::unique(int column, int r1, int r2) const
{
    const auto key = std::make_tuple(column, r1, r2);
    if (const auto known = m_known.find(key); known != m_known.end())
        return known->second;
    // Each value once: numbers by their value, texts in upper case (a lookup ignores letter case);
    // empty cells are no keys.
    std::unordered_map<double, int> numbers;
    QSet<QString> texts;
    bool once = column > 0;
    for (const Row& row : m_sheet.rows) {
        if (!once)
            break;
        if (r1 > 0 && (row.number < r1 || row.number > r2))
            continue;
        const auto cell = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                                           [](const Cell& c, int col) { return c.column < col; });
        if (cell == row.cells.end() || cell->column != column)
            continue;
        if (cell->kind == CellKind::Number || cell->kind == CellKind::Bool) {
            const double value = cell->kind == CellKind::Number ? cell->value.number : double(cell->value.index) + 0.5;
            once = ++numbers[value] == 1;
        } else if (cell->kind == CellKind::Text && !m_strings.isEmpty(cell->value.index)) {
            const QString text = m_strings.text(cell->value.index).toUpper();
            once = !texts.contains(text);
            texts.insert(text);
        }
    }
    m_known.emplace(key, once);
    return once;
}

QString xlsxWhyRowsCannotMove(Workbook::Book& book, std::size_t sheet, const RowMove& move)
{
    std::vector<Moved> moves = movesOf(book);
    RowMove joined = book.sheets[sheet].move;
    joined.then(move);
    bool found = false;
    for (Moved& m : moves)
        if (m.sheet == book.sheets[sheet].name) {
            m.move = &joined;
            found = true;
        }
    if (!found)
        moves.push_back({book.sheets[sheet].name, &joined});
    for (Moved& m : moves)
        if (m.sheet == book.sheets[sheet].name)
            m.keys = keysOf(book, book.sheets[sheet]);
    return whyCannotFollow(book, moves);
}

} // namespace workbook
