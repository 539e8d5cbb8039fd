// .xlsx workbooks saved by writing the package anew beside the file and putting it in the file's
// place: the changed worksheets are written from the model (every element that did not change
// copied as it was read), every other part is copied as its packed bytes.
#include "workbook/xlsxparts.h"

#include "workbook/model.h"
#include "workbook/package.h"
#include "workbook/xmlscan.h"
#include "platform/wholefile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <cerrno>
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

// The text of a sheet part being written, put straight into the packer's blocks with plain
// copies, so that the whole text is never held.
class SheetOutput {
public:
    SheetOutput(PartPacker& packer, const QString& sheetName) : m_packer(packer), m_sheetName(sheetName) {}
    qint64 position() const { return qint64(m_packer.position()); }
    // Called for each piece of every element written: kept inline.
    [[gnu::always_inline]] SheetOutput& operator+=(QByteArrayView bytes)
    {
        if (!m_packer.addToBlock(bytes)) [[unlikely]]
            addAcrossBlocks(bytes);
        return *this;
    }
    SheetOutput& operator+=(char c) { return *this += QByteArrayView(&c, 1); }
    // A part this program could not read again is not written.
    void checkSize() const
    {
        if (position() > maxPartSize)
            throw Error(QStringLiteral("The worksheet \"%1\" is too large to save.").arg(m_sheetName));
    }

private:
    [[gnu::noinline]] void addAcrossBlocks(QByteArrayView bytes)
    {
        m_packer.add(bytes);
        checkSize();
    }
    PartPacker& m_packer;
    const QString& m_sheetName;
};

void appendNumber(SheetOutput& out, std::uint64_t value)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    out += QByteArrayView(digits, end - digits);
}

// Puts the column's letters ("XFD" at most) at to; returns the end.
char* putColumnName(char* to, int column)
{
    char letters[4];
    int n = 0;
    for (; column > 0 && n < 4; column = (column - 1) / 26)
        letters[n++] = char('A' + (column - 1) % 26);
    while (n > 0)
        *to++ = letters[--n];
    return to;
}

// Puts the A1-style name of a cell ("B12") at to; returns the end (at most 24 bytes on).
char* putCellName(char* to, int row, int column)
{
    char* end = putColumnName(to, column);
    return std::to_chars(end, to + 24, std::uint64_t(row)).ptr;
}

void appendCellName(SheetOutput& out, int row, int column)
{
    char name[24];
    out += QByteArrayView(name, putCellName(name, row, column) - name);
}

// A row's number as text, worked out once for the row's every cell reference.
class RowNumber {
public:
    explicit RowNumber(int row) : m_end(std::to_chars(m_digits, m_digits + sizeof m_digits, std::uint64_t(row)).ptr) {}
    QByteArrayView digits() const { return QByteArrayView(m_digits, m_end - m_digits); }

private:
    char m_digits[12];
    char* m_end;
};

// The A1-style name of the cell in this column of the row.
void appendCellName(SheetOutput& out, const RowNumber& row, int column)
{
    char name[24];
    char* end = putColumnName(name, column);
    const QByteArrayView digits = row.digits();
    std::memcpy(end, digits.data(), std::size_t(digits.size()));
    out += QByteArrayView(name, end + digits.size() - name);
}

// Appends a start tag (or a whole element) with its "r" attribute set to the reference that
// appendReference appends.
template <typename AppendReference>
void appendWithReference(SheetOutput& out, QByteArrayView tag, AppendReference appendReference)
{
    const qsizetype n = tag.size();
    qsizetype p = 1;
    while (p < n && !isTagSpace(tag[p]) && tag[p] != '>' && tag[p] != '/')
        ++p;
    const qsizetype nameEnd = p;
    // Most cells and rows name their reference first: ` r="..."` right after the name.
    if (n - nameEnd > 4 && std::memcmp(tag.data() + nameEnd, " r=\"", 4) == 0) {
        const auto* quote = static_cast<const char*>(std::memchr(tag.data() + nameEnd + 4, '"', std::size_t(n - nameEnd - 4)));
        const qsizetype valueEnd = quote ? quote - tag.data() : -1;
        if (valueEnd >= 0) {
            out += tag.first(nameEnd + 4);
            appendReference(out);
            out += tag.sliced(valueEnd);
            return;
        }
    }
    for (;;) {
        while (p < n && isTagSpace(tag[p]))
            ++p;
        if (p >= n || tag[p] == '>' || tag[p] == '/')
            break;
        const qsizetype attributeBegin = p;
        while (p < n && tag[p] != '=' && !isTagSpace(tag[p]))
            ++p;
        const QByteArrayView attribute = tag.sliced(attributeBegin, p - attributeBegin);
        while (p < n && tag[p] != '"' && tag[p] != '\'')
            ++p;
        if (p >= n)
            break;
        const char quote = tag[p];
        const qsizetype valueBegin = p + 1;
        const qsizetype valueEnd = tag.indexOf(quote, valueBegin);
        if (valueEnd < 0)
            break;
        if (attribute == "r") {
            out += tag.first(valueBegin);
            appendReference(out);
            out += tag.sliced(valueEnd);
            return;
        }
        p = valueEnd + 1;
    }
    out += tag.first(nameEnd);
    out += " r=\"";
    appendReference(out);
    out += '"';
    out += tag.sliced(nameEnd);
}

// Whether text stands in element content as it is: printable ASCII, tabs and line feeds, without
// the characters XML or the spreadsheet escapes (&, <, >, and "_" that could start "_xHHHH_").
bool isPlainText(QByteArrayView utf8)
{
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x7F || (u < 0x20 && u != '\t' && u != '\n') || u == '&' || u == '<' || u == '>' || u == '_')
            return false;
    }
    return true;
}

// An element's start or end tag with the sheet's namespace prefix: "<" or "</", prefix, name.
void appendTagStart(SheetOutput& out, const QByteArray& prefix, const char* name, bool end = false)
{
    out += end ? "</" : "<";
    out += prefix;
    out += name;
}

// The tags of rows and cells, with the sheet's namespace prefix, made once for a sheet's many
// elements.
struct Tags {
    explicit Tags(const QByteArray& p)
        : rowStart("<" + p + "row r=\""), rowEnd("</" + p + "row>"), cellStart("<" + p + "c r=\""),
          cellEnd("</" + p + "c>"), valueStart("<" + p + "v>"), valueEnd("</" + p + "v>"),
          inlineStart("<" + p + "is><" + p + "t"), inlineEnd("</" + p + "t></" + p + "is></" + p + "c>")
    {
    }
    const QByteArray rowStart, rowEnd, cellStart, cellEnd, valueStart, valueEnd;
    const QByteArray inlineStart; // "<is><t", its attributes to follow
    const QByteArray inlineEnd;   // "</t></is></c>"
};

// Appends text escaped for element content.
void appendEscaped(SheetOutput& out, const QString& text)
{
    QByteArray escaped;
    appendEscapedText(escaped, text);
    out += escaped;
}

void appendNewCell(SheetOutput& out, const Workbook::Book& book, const Cell& cell, const RowNumber& row,
                   const Tags& tags)
{
    out += tags.cellStart;
    appendCellName(out, row, cell.column);
    out += '"';
    if (cell.xf) {
        out += " s=\"";
        appendNumber(out, cell.xf);
        out += '"';
    }
    const auto closeValue = [&] {
        out += tags.valueEnd;
        out += tags.cellEnd;
    };
    switch (cell.kind) {
    case CellKind::Blank:
        out += "/>";
        return;
    case CellKind::Text: {
        const QByteArrayView utf8 = book.strings.utf8(cell.value.index);
        const bool plain = isPlainText(utf8);
        const QString text = plain ? QString() : QString::fromUtf8(utf8);
        out += " t=\"inlineStr\">";
        out += tags.inlineStart;
        const bool edgeSpace = plain ? !utf8.isEmpty() && (isTagSpace(utf8.front()) || isTagSpace(utf8.back()))
                                     : !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
        if (edgeSpace)
            out += " xml:space=\"preserve\"";
        out += '>';
        if (plain)
            out += utf8;
        else
            appendEscaped(out, text);
        out += tags.inlineEnd;
        return;
    }
    case CellKind::Number:
        out += '>';
        out += tags.valueStart;
        out += QByteArray::number(cell.value.number, 'g', 17);
        closeValue();
        return;
    case CellKind::Bool:
        out += " t=\"b\">";
        out += tags.valueStart;
        out += cell.value.index ? '1' : '0';
        closeValue();
        return;
    case CellKind::Error:
        out += " t=\"e\">";
        out += tags.valueStart;
        appendEscaped(out, book.strings.text(cell.value.index));
        closeValue();
        return;
    }
}

// Where each row and cell went in a rewritten sheet part, applied once the save succeeded.
struct NewLayout {
    std::vector<std::uint32_t> offsets; // per row: begin, length; per cell: begin, length
    qint64 dimensionBegin = -1, dimensionEnd = -1, sheetDataBegin = 0, sheetDataEnd = 0;
    qint64 size = 0;
};

// rewritten: the new elements of cells whose formulas follow moved rows; tail: the elements after
// the cells as they follow moved rows (null: as they are).
void writeSheet(const Workbook::Book& book, const Sheet& sheet, const QByteArray& source, NewLayout& layout,
                SheetOutput& output, const RewrittenCells& rewritten, const QByteArray* tail)
{
    const QByteArray& p = sheet.prefix;
    SheetOutput& out = output;
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    std::size_t places = 0;
    for (const Row& row : sheet.rows) {
        places += 2 + 2 * row.cells.size();
        for (const Cell& cell : row.cells) {
            if (!firstRow)
                firstRow = row.number;
            lastRow = row.number;
            if (!firstColumn || cell.column < firstColumn)
                firstColumn = cell.column;
            lastColumn = std::max<int>(lastColumn, cell.column);
        }
    }
    layout.offsets.reserve(places);
    if (sheet.dimensionBegin >= 0 && sheet.dimensionEnd > sheet.dimensionBegin) {
        out += QByteArrayView(source).first(sheet.dimensionBegin);
        layout.dimensionBegin = output.position();
        appendTagStart(out, p, "dimension ref=\"");
        if (firstRow) {
            appendCellName(out, firstRow, firstColumn);
            if (lastRow != firstRow || lastColumn != firstColumn) {
                out += ':';
                appendCellName(out, lastRow, lastColumn);
            }
        } else {
            out += "A1";
        }
        out += "\"/>";
        layout.dimensionEnd = output.position();
        out += QByteArrayView(source).sliced(sheet.dimensionEnd, sheet.sheetDataBegin - sheet.dimensionEnd);
    } else {
        out += QByteArrayView(source).first(sheet.sheetDataBegin);
    }
    layout.sheetDataBegin = output.position();
    appendTagStart(out, p, "sheetData>");
    const QByteArrayView raw(source);
    const Tags tags(p);
    for (const Row& row : sheet.rows) {
        const qint64 rowBegin = output.position();
        const RowNumber number(row.number);
        const auto appendRowNumber = [&](SheetOutput& to) { to += number.digits(); };
        if (row.rawLength) {
            appendWithReference(out, raw.sliced(row.rawBegin, row.rawLength), appendRowNumber);
        } else {
            out += tags.rowStart;
            appendRowNumber(out);
            out += '"';
        }
        layout.offsets.push_back(std::uint32_t(rowBegin));
        layout.offsets.push_back(std::uint32_t(output.position() - rowBegin));
        out += '>';
        for (const Cell& cell : row.cells) {
            const qint64 cellBegin = output.position();
            const auto rewrittenCell = rewritten.empty() ? rewritten.end() : rewritten.find(&cell);
            if (cell.rawLength)
                appendWithReference(out,
                                    rewrittenCell != rewritten.end() ? QByteArrayView(rewrittenCell->second)
                                                                     : raw.sliced(cell.rawBegin, cell.rawLength),
                                    [&](SheetOutput& to) { appendCellName(to, number, cell.column); });
            else
                appendNewCell(out, book, cell, number, tags);
            layout.offsets.push_back(std::uint32_t(cellBegin));
            layout.offsets.push_back(std::uint32_t(output.position() - cellBegin));
        }
        out += tags.rowEnd;
    }
    appendTagStart(out, p, "sheetData>", true);
    layout.sheetDataEnd = output.position();
    out += tail ? QByteArrayView(*tail) : QByteArrayView(source).sliced(sheet.sheetDataEnd);
    layout.size = output.position();
    output.checkSize();
}

void applyLayout(Sheet& sheet, const NewLayout& layout)
{
    std::size_t k = 0;
    for (Row& row : sheet.rows) {
        row.rawBegin = layout.offsets[k++];
        row.rawLength = layout.offsets[k++];
        for (Cell& cell : row.cells) {
            cell.rawBegin = layout.offsets[k++];
            cell.rawLength = layout.offsets[k++];
        }
    }
    sheet.dimensionBegin = layout.dimensionBegin;
    sheet.dimensionEnd = layout.dimensionEnd;
    sheet.sheetDataBegin = layout.sheetDataBegin;
    sheet.sheetDataEnd = layout.sheetDataEnd;
    sheet.partSize = layout.size;
    sheet.text = QByteArray(); // the part written is read anew when it is saved again
    sheet.changed = false;
}

// Saves an opened workbook: rows moved since the last save are followed by every formula, merge,
// hyperlink, note and calculation chain that refers to them, every changed sheet is packed before
// the file is touched, and the package is then written whole beside the file and put in its place.
class XlsxSaver {
public:
    explicit XlsxSaver(Workbook::Book& book)
        : m_book(book), m_fileName(fileNameOf(book.path)), m_reader{book}, m_moves(movesOf(book)),
          m_rewritten(book.sheets.size()), m_expanded(book.sheets.size()), m_tails(book.sheets.size()),
          m_sources(book.sheets.size())
    {
    }

    void save()
    {
        for (std::size_t k = 0; k < m_book.sheets.size() && !m_moves.empty(); ++k)
            if (m_book.sheets[k].worksheet)
                followMovesIn(k);
        if (!m_moves.empty())
            followCalculationChain();
        if (!findChangedSheets())
            return;
        const QFileInfo info(m_book.path);
        if (info.size() != m_book.fileSize || info.lastModified().toMSecsSinceEpoch() != m_book.fileModified)
            throw changedMeanwhile();
        writeFile(packedParts());
        reopen();
    }

private:
    // A changed sheet part and its new text.
    struct Written {
        Sheet* sheet;
        zip_int64_t index;
        NewLayout layout;
        std::unique_ptr<PartPacker> packer;
    };

    Error changedMeanwhile() const
    {
        return Error(QStringLiteral("The workbook %1 could not be saved: it was changed by another program "
                                    "since it was opened.")
                         .arg(m_fileName));
    }

    Error cannotFollow(const QString& reason) const
    {
        return Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(m_fileName, reason));
    }

    static std::unique_ptr<PartPacker> packed(const QByteArray& text)
    {
        auto packer = std::make_unique<PartPacker>();
        packer->add(text);
        packer->finish();
        return packer;
    }

    // Follows the moves through sheet k. Its part is unpacked once here: it serves its formulas,
    // its tail and, when the sheet changes, its writing.
    void followMovesIn(std::size_t k)
    {
        Sheet& sheet = m_book.sheets[k];
        const QByteArray source = sheetSource(m_reader, sheet);
        if (sheet.hasFormulas)
            followFormulasOf(k, source);
        if (sheet.move.isEmpty())
            followLinksOfStayingSheet(k, source);
        if (sheet.changed)
            m_sources[k] = source;
        if (sheet.move.isEmpty())
            return;
        QByteArray tail;
        const QString reason = followSheetTail(QByteArrayView(source).sliced(sheet.sheetDataEnd), sheet.name, sheet.move, &tail);
        if (!reason.isEmpty())
            throw cannotFollow(reason);
        m_tails[k] = std::move(tail);
        followNotesOf(sheet);
    }

    void followFormulasOf(std::size_t k, const QByteArray& source)
    {
        Sheet& sheet = m_book.sheets[k];
        const QString reason = followSheetFormulas(sheet, source, m_moves, &m_rewritten[k], &m_expanded[k]);
        if (!reason.isEmpty())
            throw cannotFollow(reason);
        if (!m_rewritten[k].empty())
            sheet.changed = true;
    }

    // Hyperlinks of a sheet whose rows stay may lead to moved rows.
    void followLinksOfStayingSheet(std::size_t k, const QByteArray& source)
    {
        Sheet& sheet = m_book.sheets[k];
        QByteArray tail;
        const QString reason = followOtherSheetTail(QByteArrayView(source).sliced(sheet.sheetDataEnd), sheet.name, m_moves, &tail);
        if (!reason.isEmpty())
            throw cannotFollow(reason);
        if (!tail.isNull()) {
            m_tails[k] = std::move(tail);
            sheet.changed = true;
        }
    }

    // The notes of a sheet whose rows moved, and the shapes that show them, follow its rows.
    void followNotesOf(const Sheet& sheet)
    {
        for (const Relationship& r : readRelationships(m_reader, sheet.part, false)) {
            const bool notes = r.type.endsWith(u"/comments"), shapes = r.type.endsWith(u"/vmlDrawing");
            if (r.external || !(notes || shapes))
                continue;
            const QByteArray part = resolveTarget(sheet.part, r.target);
            const zip_int64_t index = part.isEmpty() ? -1 : m_reader.find(part);
            if (index < 0)
                continue;
            QByteArray followed;
            if (notes) {
                const QString reason = followNotes(m_reader.read(index, part), sheet.move, &followed);
                if (!reason.isEmpty())
                    throw cannotFollow(reason);
            } else {
                followed = followNoteShapes(m_reader.read(index, part), sheet.move);
            }
            m_otherParts.emplace_back(index, packed(followed));
        }
    }

    // The calculation chain names the formula cells by their places.
    void followCalculationChain()
    {
        for (const Relationship& r : readRelationships(m_reader, m_book.workbookPart, false)) {
            const QByteArray part = r.external || !r.type.endsWith(u"/calcChain") ? QByteArray()
                                                                                 : resolveTarget(m_book.workbookPart, r.target);
            const zip_int64_t index = part.isEmpty() ? -1 : m_reader.find(part);
            if (index < 0)
                continue;
            const QByteArray chain = m_reader.read(index, part);
            const QByteArray followed = followCalcChain(chain, chainSheetsOf(m_book, m_reader, m_expanded));
            if (followed != chain)
                m_otherParts.emplace_back(index, packed(followed));
        }
    }

    // Whether any sheet changed; notes each changed sheet to be written.
    bool findChangedSheets()
    {
        for (Sheet& sheet : m_book.sheets) {
            if (!sheet.changed)
                continue;
            const zip_int64_t index = m_reader.find(sheet.part);
            if (index < 0)
                throw changedMeanwhile();
            m_written.push_back({&sheet, index, {}, std::make_unique<PartPacker>()});
        }
        return !m_written.empty();
    }

    void packSheet(Written& w)
    {
        const std::size_t k = std::size_t(w.sheet - m_book.sheets.data());
        const QByteArray source = !m_sources[k].isNull()  ? std::exchange(m_sources[k], QByteArray())
                                  : w.sheet->text.isNull() ? m_reader.read(w.index, w.sheet->part)
                                                           : w.sheet->text;
        if (source.size() != w.sheet->partSize)
            throw changedMeanwhile();
        // Worksheet text packs some 8 to 10 times at the fastest level; the sort values written
        // make it longer.
        w.packer->reserve(source.size() / 6);
        SheetOutput output(*w.packer, w.sheet->name);
        writeSheet(m_book, *w.sheet, source, w.layout, output, m_rewritten[k], m_tails[k] ? &*m_tails[k] : nullptr);
        w.packer->finish();
    }

    // Every changed part packed, by its index in the package.
    std::map<std::int64_t, const PartPacker*> packedParts()
    {
        std::map<std::int64_t, const PartPacker*> replaced;
        try {
            for (Written& w : m_written) {
                packSheet(w);
                replaced.emplace(w.index, w.packer.get());
            }
            for (const auto& [index, packer] : m_otherParts)
                replaced.emplace(index, packer.get());
        } catch (const std::bad_alloc&) {
            throw Error(QStringLiteral("The workbook %1 could not be saved: there is not enough memory.").arg(m_fileName));
        }
        return replaced;
    }

    void writeFile(const std::map<std::int64_t, const PartPacker*>& replaced)
    {
        // The user's workbook: where a link leads, the file it leads to is replaced.
        platform::WholeFile file(m_book.path, platform::AtLink::follow);
        if (!file.open())
            throw Error(file.failureMessage());
        try {
            writePackage(m_book.archive, replaced, file.file());
        } catch (const Error& e) {
            // A file that took no more bytes (the package writer then says what the file said, which
            // is nothing when a write was cut short) says why; a package that could not be made,
            // its own.
            const int error = errno;   // the system's error of a write cut short, read before any other call
            if (file.file().error() != QFileDevice::NoError || QString::fromUtf8(e.what()) == file.file().errorString()) {
                file.writeFailed(error);
                throw Error(file.failureMessage());
            }
            throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(m_fileName, QString::fromUtf8(e.what())));
        }
        if (!file.commit())
            throw Error(file.failureMessage());
    }

    // The package now read is the one just written.
    void reopen()
    {
        zip_discard(m_book.archive);
        m_book.archive = nullptr;
        for (Written& w : m_written)
            applyLayout(*w.sheet, w.layout);
        for (Sheet& sheet : m_book.sheets)
            sheet.move = RowMove();
        m_book.archive = openArchive(m_book.path);
        noteFileState(m_book);
    }

    Workbook::Book& m_book;
    const QString m_fileName;
    const PartReader m_reader;
    const std::vector<Moved> m_moves; // rows moved since the last save
    std::vector<RewrittenCells> m_rewritten;
    std::vector<ExpandedGroups> m_expanded;
    std::vector<std::optional<QByteArray>> m_tails;
    std::vector<QByteArray> m_sources; // of the sheets read while following the moves
    // The notes and the calculation chain, when they follow the rows.
    std::vector<std::pair<zip_int64_t, std::unique_ptr<PartPacker>>> m_otherParts;
    std::vector<Written> m_written;
};

} // namespace xlsx

using namespace xlsx;

void saveXlsx(Workbook::Book& book)
{
    XlsxSaver(book).save();
}

QByteArray cellName(int row, int column)
{
    char name[24];
    return QByteArray(name, putCellName(name, row, column) - name);
}

} // namespace workbook
