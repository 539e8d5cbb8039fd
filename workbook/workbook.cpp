/*
 * Opens an Excel workbook by its leading bytes, keeps it in memory as a Book, answers for and
 * edits its active sheet, and passes it to the .xlsx or .xls writer on save. A sheet keeps rows
 * sorted by number and cells sorted by column, with absent entries standing for empty ones, so
 * lookups are binary searches and edits must insert in order. A text cell holds an index into the
 * book's StringPool, and its format is applied when the text is asked for. Edits check their
 * arguments before they touch the rows and then mark the sheet as changed; arrangeRows() also
 * records where the rows went.
 */
#include "workbook/workbook.h"

#include "workbook/model.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <iterator>
#include <zip.h>

namespace workbook {

namespace {

// An .xls file is read whole; no mailing list comes near this.
constexpr qint64 maxXlsFile = 512LL * 1024 * 1024;

// Error messages name the file without its folders.
QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Gives the first row whose number is not below the one asked for, which may be a later row or the
// end. Callers that need the very row must compare its number; callers that insert can use the
// result as the place that keeps the order.
std::vector<Row>::iterator rowAt(std::vector<Row>& rows, int number)
{
    // A list's rows mostly follow each other without a gap: then the row stands where its number
    // says, and no search is needed.
    if (!rows.empty()) {
        // Subtracting in 64 bits and then casting turns a number before the first row into a huge
        // index, which the size check rejects. With rows 1, 2, 3 and 5, number 3 gives index 2 and
        // hits; number 5 gives index 4, past the end, and is left to the search.
        const std::size_t guess = std::size_t(std::int64_t(number) - rows.front().number);
        if (guess < rows.size() && rows[guess].number == number)
            return rows.begin() + std::ptrdiff_t(guess);
    }
    return std::lower_bound(rows.begin(), rows.end(), number,
                            [](const Row& r, int n) { return r.number < n; });
}

// Works like rowAt() without the guess: the result is the cell itself, or the place where a cell
// of that column belongs.
std::vector<Cell>::iterator cellAt(std::vector<Cell>& cells, int column)
{
    return std::lower_bound(cells.begin(), cells.end(), column,
                            [](const Cell& c, int n) { return c.column < n; });
}

// Tells a cell that shows content from one kept for its format. An empty text counts as no value,
// while a number counts even when it is 0, as do booleans and errors.
bool holdsValue(const Workbook::Book& book, const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::Blank: return false;
    case CellKind::Text: return !book.strings.isEmpty(cell.value.index);
    default: return true;
    }
}

} // namespace

Error::Error(const QString& message) : platform::FileError(message) {}

Workbook::Book::~Book()
{
    // A book without a zip archive has none to release. zip_discard() closes the archive without
    // writing any pending change to the file.
    if (archive)
        zip_discard(archive);
}

// Goes from a cell's xf through xfFormat to an entry of formats. An index out of range at either
// step gives a default entry instead of an error, so a damaged format reference does not keep a
// cell from being shown.
const FormatEntry& Workbook::Book::formatOf(std::uint32_t xf) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const FormatEntry general;
    if (xf < xfFormat.size() && xfFormat[xf] < formats.size())
        return formats[xfFormat[xf]];
    return general;
}

// Finds the format with this id or appends one made from the built-in code. Entries are added at
// the end, so the indexes already held in xfFormat stay right.
std::uint32_t Workbook::Book::formatIndexForId(int id)
{
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].id == id)
            return std::uint32_t(i);
    FormatEntry entry;
    entry.id = id;
    entry.code = builtinFormatCode(id);
    // Compiled at once, since shownText() and putShownText() use the compiled form and not the
    // code.
    entry.compiled = NumberFormat(entry.code);
    formats.push_back(std::move(entry));
    return std::uint32_t(formats.size() - 1);
}

std::uint32_t Workbook::Book::addString(const QString& text)
{
    return strings.add(text);
}

// Store 0 is there from the start and takes the texts added one at a time by add() and addUtf8();
// addStore() therefore gives numbers from 1.
StringPool::StringPool() : m_stores(1) {}

// Takes in a whole buffer; the returned number is what addPlace() needs to mark texts lying inside
// it.
std::uint32_t StringPool::addStore(const QByteArray& bytes)
{
    m_stores.push_back(bytes);
    return std::uint32_t(m_stores.size() - 1);
}

// Records where a text lies and returns its index, which is what a cell keeps. Places hold offsets
// and not pointers, because store 0 may be moved in memory whenever it grows.
std::uint32_t StringPool::addPlace(std::uint32_t store, qsizetype begin, qsizetype length)
{
    // Places count in 32 bits: a book's texts never come near 4 GB (parts are read up to 256 MB).
    if (m_count == 0xFFFFFFFFu || begin + length > qsizetype(0xFFFFFFFFu))
        throw Error(QStringLiteral("The workbook holds more text than this program can keep."));
    const std::uint32_t index = m_count;
    // The index's upper bits pick the block and its lower bits the place within it. A new block is
    // needed just when the index is the first one past the existing blocks; places already written
    // stay where they are, as a full block is not enlarged.
    if ((index >> blockBits) == m_blocks.size())
        m_blocks.push_back(std::make_unique_for_overwrite<Place[]>(std::size_t(1) << blockBits));
    // Indexes are given out in order, so the new place lies in the last block. The block's memory
    // starts uninitialized, and a place must not be read before it is written here.
    m_blocks.back()[index & ((1u << blockBits) - 1)] = {std::uint32_t(begin), std::uint32_t(length), store};
    ++m_count;
    return index;
}

// Appends the bytes unchecked; bytes that are not valid UTF-8 are dealt with when the text is
// shown.
std::uint32_t StringPool::addUtf8(QByteArrayView utf8)
{
    QByteArray& own = m_stores.front();
    const qsizetype begin = own.size();
    own.append(utf8.data(), utf8.size());
    return addPlace(0, begin, utf8.size());
}

std::uint32_t StringPool::add(const QString& text)
{
    QByteArray& own = m_stores.front();
    const qsizetype begin = own.size();
    // UTF-8 takes at most three bytes for each UTF-16 unit.
    own.resize(begin + 3 * text.size());
    // Encodes straight into the store, without a temporary array, and cuts off the unused room
    // afterwards. A single "é" reserves three bytes, takes two, and leaves the store two bytes
    // longer.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype length = encoder.appendToBuffer(own.data() + begin, text) - (own.data() + begin);
    own.resize(begin + length);
    return addPlace(0, begin, length);
}

// The leading bytes decide the format and the file's extension plays no part. On any failure an
// Error is thrown and no Workbook comes to exist.
Workbook::Workbook(const QString& path) : m_book(std::make_unique<Book>())
{
    Book& book = *m_book;
    book.path = path;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The workbook %1 could not be opened.").arg(fileNameOf(path)));
    // peek() leaves the position at the start, so that readAll() below still gets the whole file.
    // A file shorter than a signature matches neither and is refused.
    const QByteArray magic = file.peek(8);
    if (magic.startsWith("PK\x03\x04")) {
        file.close();
        book.format = FileFormat::Excel2007;
        readXlsx(book);
    } else if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        if (file.size() > maxXlsFile)
            throw Error(QStringLiteral("The workbook %1 is too large to read.").arg(fileNameOf(path)));
        const QByteArray bytes = file.readAll();
        file.close();
        // A short read would otherwise pass for a complete but damaged workbook.
        if (bytes.size() != file.size())
            throw Error(QStringLiteral("The workbook %1 could not be read.").arg(fileNameOf(path)));
        readXls(book, bytes);
    } else {
        throw Error(QStringLiteral("The file %1 is not an Excel workbook.").arg(fileNameOf(path)));
    }
    // The other methods index the active sheet without a check, so a book needs at least one.
    if (book.sheets.empty())
        throw Error(QStringLiteral("The workbook %1 has no worksheet.").arg(fileNameOf(path)));
}

// Makes a book in memory with one sheet; nothing reaches the path before save(). The sheet is
// marked as changed although no cell has been set.
Workbook Workbook::newExcel97(const QString& path, const QString& sheetName)
{
    Workbook made;
    made.m_book->path = path;
    made.m_book->format = FileFormat::Excel97;
    Sheet sheet;
    sheet.name = sheetName;
    sheet.changed = true;
    made.m_book->sheets.push_back(std::move(sheet));
    return made;
}

Workbook::Workbook() : m_book(std::make_unique<Book>()) {}

Workbook::~Workbook() = default;
// A moved-from workbook has no Book, and its methods use the pointer unchecked: it may be
// destroyed or assigned to, but not asked anything.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

QString Workbook::path() const
{
    return m_book->path;
}

FileFormat Workbook::fileFormat() const
{
    return m_book->format;
}

int Workbook::sheetCount() const
{
    return int(m_book->sheets.size());
}

// Sheets are numbered from 1 for callers and from 0 inside the book.
static void checkSheet(const Workbook::Book& book, int sheet)
{
    if (sheet < 1 || sheet > int(book.sheets.size()))
        throw Error(QStringLiteral("The workbook has no sheet %1.").arg(sheet));
}

QString Workbook::sheetName(int sheet) const
{
    checkSheet(*m_book, sheet);
    return m_book->sheets[std::size_t(sheet - 1)].name;
}

int Workbook::activeSheet() const
{
    return m_book->active + 1;
}

// Switches the sheet that the row, cell and text methods work on from here on.
void Workbook::setActiveSheet(int sheet)
{
    checkSheet(*m_book, sheet);
    m_book->active = sheet - 1;
}

// The last stored row's number, not how many rows are stored: rows 1 and 9 alone give 9. Rows
// holding just blank cells count too; lastRowWithValue() passes over them.
int Workbook::rowCount() const
{
    const Sheet& sheet = m_book->sheets[std::size_t(m_book->active)];
    return sheet.rows.empty() ? 0 : sheet.rows.back().number;
}

int Workbook::lastRowWithValue() const
{
    const Sheet& sheet = m_book->sheets[std::size_t(m_book->active)];
    for (auto row = sheet.rows.rbegin(); row != sheet.rows.rend(); ++row)
        for (const Cell& cell : row->cells)
            if (holdsValue(*m_book, cell))
                return row->number;
    return 0;
}

// Takes the file's present size and modification time as the book's own record of it. Books in the
// .xls format keep theirs untouched.
void Workbook::acceptFileAsOpened()
{
    if (m_book->format != FileFormat::Excel2007)
        return;
    const QFileInfo info(m_book->path);
    m_book->fileSize = info.size();
    m_book->fileModified = info.lastModified().toMSecsSinceEpoch();
}

// Counts stored rows, so a row without an entry is not counted as hidden. Both ends of the range
// are included.
int Workbook::hiddenRows(int first, int last) const
{
    const Sheet& sheet = m_book->sheets[std::size_t(m_book->active)];
    return int(std::count_if(sheet.rows.begin(), sheet.rows.end(),
                             [&](const Row& row) { return row.hidden && row.number >= first && row.number <= last; }));
}

// A blank cell kept for its format counts here as well, unlike in columnCount().
bool Workbook::columnHasCells(int column, int first, int last) const
{
    const Sheet& sheet = m_book->sheets[std::size_t(m_book->active)];
    return std::any_of(sheet.rows.begin(), sheet.rows.end(), [&](const Row& row) {
        if (row.number < first || row.number > last)
            return false;
        const auto cell = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                                           [](const Cell& c, int col) { return c.column < col; });
        return cell != row.cells.end() && cell->column == column;
    });
}

// Visits stored cells, blank ones included, row by row and from left to right. The callback must
// not add or remove rows or cells, as the loop holds iterators into both.
void Workbook::forEachCell(int first, int last, int from, int to, const std::function<void(int, int)>& visit) const
{
    const Sheet& sheet = m_book->sheets[std::size_t(m_book->active)];
    for (const Row& row : sheet.rows) {
        if (row.number < first || row.number > last)
            continue;
        auto cell = std::lower_bound(row.cells.begin(), row.cells.end(), from,
                                     [](const Cell& c, int col) { return c.column < col; });
        for (; cell != row.cells.end() && cell->column <= to; ++cell)
            visit(row.number, cell->column);
    }
}

// Walks each row from its right end and stops at the first value, so trailing blank cells do not
// widen the result. A sheet without values gives 0.
int Workbook::columnCount() const
{
    const Sheet& sheet = m_book->sheets[std::size_t(m_book->active)];
    int last = 0;
    for (const Row& row : sheet.rows)
        for (auto cell = row.cells.rbegin(); cell != row.cells.rend(); ++cell)
            if (holdsValue(*m_book, *cell)) {
                last = std::max<int>(last, cell->column);
                break;
            }
    return last;
}

// The row of the active sheet with this number; nullptr for none.
static const Row* rowOf(Workbook::Book& book, int row)
{
    Sheet& sheet = book.sheets[std::size_t(book.active)];
    const auto r = rowAt(sheet.rows, row);
    return r == sheet.rows.end() || r->number != row ? nullptr : &*r;
}

// The cell at row and column of the active sheet; nullptr for none.
static const Cell* cellOf(Workbook::Book& book, int row, int column)
{
    const Row* r = rowOf(book, row);
    if (!r)
        return nullptr;
    // cellAt() takes a non-const vector; the cast serves the search alone and nothing is written
    // through it.
    auto& cells = const_cast<std::vector<Cell>&>(r->cells);
    const auto c = cellAt(cells, column);
    return c == cells.end() || c->column != column ? nullptr : &*c;
}

// A cell's value as the sheet displays it.
static QString shownText(const Workbook::Book& book, const Cell& c)
{
    switch (c.kind) {
    case CellKind::Blank: return {};
    case CellKind::Number: return book.formatOf(c.xf).compiled.format(c.value.number, book.date1904);
    case CellKind::Text: return book.formatOf(c.xf).compiled.formatText(book.strings.text(c.value.index));
    // For a boolean, the index field holds the truth value itself and not a place in the pool.
    case CellKind::Bool: return c.value.index ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // An error's wording is kept in the pool like a text, but is shown without the cell's format.
    case CellKind::Error: return book.strings.text(c.value.index);
    }
    return {};
}

// Puts UTF-8 text into out. Most list text is ASCII, which is widened into out's room as it is;
// anything else is decoded by Qt, which also mends bytes that are not UTF-8.
static void assignUtf8(QString& out, QByteArrayView utf8)
{
    const qsizetype n = utf8.size();
    out.resize(n);
    if (n == 0)
        return; // data() would make room for nothing
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) {
            // One byte outside ASCII starts the text over and replaces what was widened so far.
            // "Zoë" is four bytes: two are widened, the third leads here, and out ends up with
            // three characters.
            out = QString::fromUtf8(utf8);
            return;
        }
        to[i] = c;
    }
}

// A cell's displayed value (empty for none) put into out; text shown as it is, the common case,
// is written into out's own room.
static void putShownText(const Workbook::Book& book, const Cell* c, QString& out)
{
    // Comes first because the branches below read the cell. resize(0) empties the text while
    // letting out keep its room for the next one.
    if (!c || c->kind == CellKind::Blank)
        out.resize(0);
    else if (c->kind == CellKind::Text && book.formatOf(c->xf).compiled.showsTextAsIs())
        assignUtf8(out, book.strings.utf8(c->value.index));
    else
        out = shownText(book, *c);
}

void Workbook::textInto(int row, int column, QString& out) const
{
    putShownText(*m_book, cellOf(*m_book, row, column), out);
}

// The texts of a row's columns 1 to columns that `wanted` takes, into out; the others emptied.
template <typename Wanted>
static void putRowTexts(Workbook::Book& book, int row, int columns, QString* out, Wanted wanted)
{
    const Row* r = rowOf(book, row);
    // The row's cells stand in column order: one walk along them serves every column.
    auto cell = r ? r->cells.begin() : std::vector<Cell>::const_iterator();
    // For a missing row both iterators are equal, so every wanted column is found empty without a
    // separate case.
    const auto end = r ? r->cells.end() : cell;
    for (int column = 1; column <= columns; ++column) {
        if (!wanted(column)) {
            out[column - 1].resize(0);
            continue;
        }
        // May pass several cells, as skipped columns leave the walk behind. With cells in columns
        // 2 and 5 and only 5 wanted, it steps over 2 here.
        while (cell != end && cell->column < column)
            ++cell;
        putShownText(book, cell != end && cell->column == column ? &*cell : nullptr, out[column - 1]);
    }
}

void Workbook::rowTextsInto(int row, int columns, QString* out) const
{
    putRowTexts(*m_book, row, columns, out, [](int) { return true; });
}

void Workbook::rowTextsInto(int row, int columns, QString* out, const std::vector<bool>& wanted) const
{
    // Columns past the end of wanted are taken as not wanted, so a short list is allowed.
    putRowTexts(*m_book, row, columns, out,
                [&wanted](int column) { return std::size_t(column - 1) < wanted.size() && wanted[std::size_t(column - 1)]; });
}

QString Workbook::text(int row, int column) const
{
    const Cell* c = cellOf(*m_book, row, column);
    return c ? shownText(*m_book, *c) : QString();
}

// Brings a row nearer to the processor ahead of its reading, one level of pointers per stage: 0
// the row, 1 its cells, 2 the places of its texts, any other the texts themselves. Stages are
// meant to run in that order with other work between them, since each reads what the one before
// fetched. It has no effect on results, and a row not standing where its number says is passed
// over.
void Workbook::prefetchRow(int row, int stage) const
{
    const std::vector<Row>& rows = m_book->sheets[std::size_t(m_book->active)].rows;
    if (rows.empty())
        return;
    // Where rowAt looks first: rows without a gap stand where their numbers say.
    const std::size_t at = std::size_t(std::int64_t(row) - rows.front().number);
    if (at >= rows.size())
        return;
    const Row& r = rows[at];
    // Returns before r.number is read, because reading it would wait for the very memory being
    // fetched.
    if (stage == 0) {
        __builtin_prefetch(&r);
        return;
    }
    if (r.number != row)
        return;
    if (stage == 1) {
        const char* cells = reinterpret_cast<const char*>(r.cells.data());
        // Fetches at most 256 bytes in steps of 64, so a wide row does not crowd out other data.
        const std::size_t bytes = std::min<std::size_t>(r.cells.size() * sizeof(Cell), 4 * 64);
        for (std::size_t b = 0; b < bytes; b += 64)
            __builtin_prefetch(cells + b);
        return;
    }
    for (const Cell& c : r.cells) {
        if (c.kind != CellKind::Text)
            continue;
        if (stage == 2)
            m_book->strings.prefetchPlace(c.value.index);
        else
            m_book->strings.prefetchText(c.value.index);
    }
}

// Every edit of rows or cells gets its sheet here, so sheets of other kinds are refused before
// anything is altered.
static Sheet& writableSheet(Workbook::Book& book)
{
    Sheet& sheet = book.sheets[std::size_t(book.active)];
    if (!sheet.worksheet)
        throw Error(QStringLiteral("The sheet \"%1\" is not a worksheet and cannot be changed.").arg(sheet.name));
    return sheet;
}

static void checkCellPlace(int row, int column)
{
    if (row < 1 || row > maxRows || column < 1 || column > maxColumns)
        throw Error(QStringLiteral("Row %1, column %2 lies outside the worksheet.").arg(row).arg(column));
}

[[noreturn]] static void cellTextTooLong()
{
    throw Error(QStringLiteral("A cell holds at most %1 characters.").arg(maxCellText));
}

// The cell at row and column of the active sheet, made a text cell to be given its text and
// saved anew; for empty text, the cell is emptied (kept for its format, else removed) and nullptr
// returned.
static Cell* cellToWrite(Workbook::Book& book, int row, int column, bool empty)
{
    Sheet& sheet = writableSheet(book);
    auto r = rowAt(sheet.rows, row);
    if (r == sheet.rows.end() || r->number != row) {
        // Emptying a cell that does not exist changes nothing: no row is added and the sheet is
        // not marked as changed.
        if (empty)
            return nullptr;
        Row added;
        added.number = row;
        // rowAt() gave the place that keeps the rows sorted. The insertion may move the rows in
        // memory, so r is taken anew from it.
        r = sheet.rows.insert(r, std::move(added));
    }
    auto c = cellAt(r->cells, column);
    if (c == r->cells.end() || c->column != column) {
        if (empty)
            return nullptr;
        Cell added;
        added.column = std::uint16_t(column);
        c = r->cells.insert(c, added);
    }
    sheet.changed = true;
    c->rawLength = 0;
    if (empty) {
        // A cell with xf 0 has no format worth keeping. Its row stays even when this was its last
        // cell, so rowCount() still counts it.
        if (c->xf == 0)
            r->cells.erase(c);
        else
            c->kind = CellKind::Blank;
        return nullptr;
    }
    c->kind = CellKind::Text;
    // The pointer holds until cells or rows are next added or removed; callers set the index
    // through it at once, since the cell still carries its former value.
    return &*c;
}

// The text gets a new place in the pool even if an equal one is there, and a replaced text stays
// in the pool.
void Workbook::setText(int row, int column, const QString& value)
{
    checkCellPlace(row, column);
    if (value.size() > maxCellText)
        cellTextTooLong();
    if (Cell* c = cellToWrite(*m_book, row, column, value.isEmpty()))
        c->value.index = m_book->addString(value);
}

void Workbook::setUtf8(int row, int column, QByteArrayView utf8)
{
    checkCellPlace(row, column);
    // UTF-8 takes at least one byte for each UTF-16 unit: only a long text needs counting.
    if (utf8.size() > maxCellText && QString::fromUtf8(utf8).size() > maxCellText)
        cellTextTooLong();
    if (Cell* c = cellToWrite(*m_book, row, column, utf8.isEmpty()))
        c->value.index = m_book->strings.addUtf8(utf8);
}

void Workbook::deleteRows(int first, int count)
{
    // Compares count with the rows left from first on, as first + count could overflow for a large
    // count.
    if (first < 1 || count < 0 || first > maxRows || count > maxRows - first + 1)
        throw Error(QStringLiteral("Rows %1 to %2 lie outside the worksheet.").arg(first).arg(first + count - 1));
    if (count == 0)
        return;
    Sheet& sheet = writableSheet(*m_book);
    // Both ends are found by number, so missing rows in the range do no harm. Deleting 3 rows from
    // row 10 removes 10 to 12, and row 13 becomes 10.
    const auto from = rowAt(sheet.rows, first);
    const auto to = rowAt(sheet.rows, first + count);
    const auto next = sheet.rows.erase(from, to);
    for (auto r = next; r != sheet.rows.end(); ++r)
        r->number -= count;
    sheet.changed = true;
}

void Workbook::insertCopiedRows(int first, int count, int destination)
{
    if (first < 1 || count < 0 || first > maxRows || count > maxRows - first + 1 || destination < 1
        || destination > maxRows)
        throw Error(QStringLiteral("Rows %1 to %2 cannot be copied to row %3.")
                        .arg(first)
                        .arg(first + count - 1)
                        .arg(destination));
    if (count == 0)
        return;
    Sheet& sheet = writableSheet(*m_book);
    const int last = rowCount();
    // Existing rows are pushed down only if some stand at or after the destination; the last of
    // them must still fit.
    if (last >= destination && last > maxRows - count)
        throw Error(QStringLiteral("Copying %1 rows would move rows beyond row %2.").arg(count).arg(maxRows));
    if (destination > maxRows - count + 1)
        throw Error(QStringLiteral("Copying %1 rows to row %2 would reach beyond row %3.")
                        .arg(count)
                        .arg(destination)
                        .arg(maxRows));
    // Copied before anything is renumbered, so the destination may lie inside the source. Copying
    // rows 2 and 3 to row 3 gives copies numbered 3 and 4, while the former row 3 becomes 5. Gaps
    // among the source rows stay gaps in the copy.
    std::vector<Row> copies(rowAt(sheet.rows, first), rowAt(sheet.rows, first + count));
    for (Row& copy : copies)
        copy.number = copy.number - first + destination;
    const auto at = rowAt(sheet.rows, destination);
    for (auto r = at; r != sheet.rows.end(); ++r)
        r->number += count;
    sheet.rows.insert(at, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    sheet.changed = true;
}

// The move that order makes of rows first .. first + count - 1 when it names each of them once;
// none otherwise.
static RowMove moveOfOrder(int first, int count, const std::vector<int>& order)
{
    RowMove move;
    if (order.size() != std::size_t(count))
        return move;
    move.first = first;
    move.to.assign(std::size_t(count), 0);
    int place = first;
    for (const int n : order) {
        // Element i is the new number of row first + i, and 0 means not yet named, as row numbers
        // start at 1. With the right length and no repeats, every row is named. For first 5 and
        // order 7, 5, 6 the result is 6, 7, 5.
        int& to = move.to[std::size_t(n - first)];
        if (to != 0)
            return RowMove();
        to = place++;
    }
    move.trim();
    return move;
}

// Asks the code of the book's format without moving anything. An order with rows outside the range
// gets an empty answer here; arrangeRows() is what refuses it.
QString Workbook::whyRowsCannotMove(int first, int count, const std::vector<int>& order)
{
    Book& book = *m_book;
    if (first < 1 || count < 1)
        return {};
    for (const int n : order)
        if (n < first || n >= first + count)
            return {};
    if (book.format == FileFormat::Excel2007)
        return xlsxWhyRowsCannotMove(book, std::size_t(book.active), moveOfOrder(first, count, order));
    // An .xls save starts from the stream as read: the rows follow every move since.
    RowMove move = book.sheets[std::size_t(book.active)].move;
    move.then(moveOfOrder(first, count, order));
    return xlsWhyRowsCannotMove(book, std::size_t(book.active), move);
}

// Replaces the range by the rows that order names, in that order: a row named twice is duplicated,
// one left out is deleted, and later rows shift by the difference. With first 2, count 3 and order
// 4, 2, 2, old row 4 becomes 2, old row 2 becomes 3 and 4, and row 3 is gone.
void Workbook::arrangeRows(int first, int count, const std::vector<int>& order)
{
    if (first < 1 || count < 0 || first > maxRows || count > maxRows - first + 1)
        throw Error(QStringLiteral("Rows %1 to %2 lie outside the worksheet.").arg(first).arg(first + count - 1));
    for (const int n : order)
        if (n < first || n >= first + count)
            throw Error(QStringLiteral("Row %1 lies outside rows %2 to %3.").arg(n).arg(first).arg(first + count - 1));
    Sheet& sheet = writableSheet(*m_book);
    const qint64 shift = qint64(order.size()) - count;
    // Rows after the range matter only when the order is longer than the range and pushes them
    // down.
    if (shift > 0 && qint64(rowCount()) >= first + count && rowCount() + shift > maxRows)
        throw Error(QStringLiteral("Arranging the rows would move rows beyond row %1.").arg(maxRows));
    if (shift > 0 && first + qint64(order.size()) - 1 > maxRows)
        throw Error(QStringLiteral("Arranging the rows would reach beyond row %1.").arg(maxRows));

    std::vector<Row>& rows = sheet.rows;
    const auto begin = rowAt(rows, first);
    const auto end = rowAt(rows, first + count);
    // The rows of the range by number (an empty row has none), and how often each is named: the
    // last naming takes the row itself, any earlier one a copy.
    std::vector<Row*> byNumber(std::size_t(count), nullptr);
    for (auto r = begin; r != end; ++r)
        byNumber[std::size_t(r->number - first)] = &*r;
    std::vector<int> uses(std::size_t(count), 0);
    for (const int n : order)
        ++uses[std::size_t(n - first)];

    std::vector<Row> arranged;
    arranged.reserve(std::size_t(begin - rows.begin()) + order.size() + std::size_t(rows.end() - end));
    std::move(rows.begin(), begin, std::back_inserter(arranged));
    int number = first;
    for (const int n : order) {
        const std::size_t k = std::size_t(n - first);
        if (Row* source = byNumber[k]) {
            // A moved row is left without its cells, so it may be moved only when no later naming
            // needs it.
            if (--uses[k] == 0)
                arranged.push_back(std::move(*source));
            else
                arranged.push_back(*source);
            arranged.back().number = number;
        }
        // Counts on for an empty row too, so it keeps its place in the new order as a gap.
        ++number;
    }
    for (auto r = end; r != rows.end(); ++r) {
        r->number = std::int32_t(r->number + shift);
        arranged.push_back(std::move(*r));
    }
    rows.swap(arranged);
    sheet.changed = true;
    // The move is kept for books that are saved on the basis of what was read; an .xls book
    // without a stream has nothing for it to refer to.
    if (m_book->format == FileFormat::Excel2007 || !m_book->xlsStream.isEmpty())
        sheet.move.then(moveOfOrder(first, count, order));
}

void Workbook::save()
{
    Book& book = *m_book;
    // The format set on opening or by newExcel97() picks the writer, whatever the path's
    // extension.
    if (book.format == FileFormat::Excel2007)
        saveXlsx(book);
    else
        saveXls(book);
}

} // namespace workbook
