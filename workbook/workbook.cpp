#include "workbook/workbook.h"

#include "workbook/model.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <zip.h>

namespace workbook {

namespace {

// An .xls file is read whole; no mailing list comes near this.
constexpr qint64 maxXlsFile = 512LL * 1024 * 1024;

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

std::vector<Row>::iterator rowAt(std::vector<Row>& rows, int number)
{
    return std::lower_bound(rows.begin(), rows.end(), number,
                            [](const Row& r, int n) { return r.number < n; });
}

std::vector<Cell>::iterator cellAt(std::vector<Cell>& cells, int column)
{
    return std::lower_bound(cells.begin(), cells.end(), column,
                            [](const Cell& c, int n) { return c.column < n; });
}

bool holdsValue(const Workbook::Book& book, const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::Blank: return false;
    case CellKind::Text: return !book.strings[cell.value.index].isEmpty();
    default: return true;
    }
}

} // namespace

Error::Error(const QString& message) : platform::FileError(message) {}

Workbook::Book::~Book()
{
    if (archive)
        zip_discard(archive);
}

const FormatEntry& Workbook::Book::formatOf(std::uint32_t xf) const
{
    static const FormatEntry general;
    if (xf < xfFormat.size() && xfFormat[xf] < formats.size())
        return formats[xfFormat[xf]];
    return general;
}

std::uint32_t Workbook::Book::formatIndexForId(int id)
{
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].id == id)
            return std::uint32_t(i);
    FormatEntry entry;
    entry.id = id;
    entry.code = builtinFormatCode(id);
    entry.compiled = NumberFormat(entry.code);
    formats.push_back(std::move(entry));
    return std::uint32_t(formats.size() - 1);
}

std::uint32_t Workbook::Book::addString(const QString& text)
{
    strings.push_back(text);
    return std::uint32_t(strings.size() - 1);
}

Workbook::Workbook(const QString& path) : m_book(std::make_unique<Book>())
{
    Book& book = *m_book;
    book.path = path;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The workbook %1 could not be opened.").arg(fileNameOf(path)));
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
        if (bytes.size() != file.size())
            throw Error(QStringLiteral("The workbook %1 could not be read.").arg(fileNameOf(path)));
        readXls(book, bytes);
    } else {
        throw Error(QStringLiteral("The file %1 is not an Excel workbook.").arg(fileNameOf(path)));
    }
    if (book.sheets.empty())
        throw Error(QStringLiteral("The workbook %1 has no worksheet.").arg(fileNameOf(path)));
}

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

void Workbook::setActiveSheet(int sheet)
{
    checkSheet(*m_book, sheet);
    m_book->active = sheet - 1;
}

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

QString Workbook::text(int row, int column) const
{
    Sheet& sheet = m_book->sheets[std::size_t(m_book->active)];
    const auto r = rowAt(sheet.rows, row);
    if (r == sheet.rows.end() || r->number != row)
        return {};
    const auto c = cellAt(r->cells, column);
    if (c == r->cells.end() || c->column != column)
        return {};
    const Book& book = *m_book;
    switch (c->kind) {
    case CellKind::Blank: return {};
    case CellKind::Number: return book.formatOf(c->xf).compiled.format(c->value.number, book.date1904);
    case CellKind::Text: return book.formatOf(c->xf).compiled.formatText(book.strings[c->value.index]);
    case CellKind::Bool: return c->value.index ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellKind::Error: return book.strings[c->value.index];
    }
    return {};
}

static Sheet& writableSheet(Workbook::Book& book)
{
    Sheet& sheet = book.sheets[std::size_t(book.active)];
    if (!sheet.worksheet)
        throw Error(QStringLiteral("The sheet \"%1\" is not a worksheet and cannot be changed.").arg(sheet.name));
    return sheet;
}

void Workbook::setText(int row, int column, const QString& value)
{
    if (row < 1 || row > maxRows || column < 1 || column > maxColumns)
        throw Error(QStringLiteral("Row %1, column %2 lies outside the worksheet.").arg(row).arg(column));
    if (value.size() > maxCellText)
        throw Error(QStringLiteral("A cell holds at most %1 characters.").arg(maxCellText));
    Sheet& sheet = writableSheet(*m_book);
    auto r = rowAt(sheet.rows, row);
    if (r == sheet.rows.end() || r->number != row) {
        if (value.isEmpty())
            return;
        Row added;
        added.number = row;
        r = sheet.rows.insert(r, std::move(added));
    }
    auto c = cellAt(r->cells, column);
    if (c == r->cells.end() || c->column != column) {
        if (value.isEmpty())
            return;
        Cell added;
        added.column = std::uint16_t(column);
        c = r->cells.insert(c, added);
    }
    sheet.changed = true;
    c->rawLength = 0;
    if (value.isEmpty()) {
        if (c->xf == 0)
            r->cells.erase(c);
        else
            c->kind = CellKind::Blank;
        return;
    }
    c->kind = CellKind::Text;
    c->value.index = m_book->addString(value);
}

void Workbook::deleteRows(int first, int count)
{
    if (first < 1 || count < 0 || first > maxRows || count > maxRows - first + 1)
        throw Error(QStringLiteral("Rows %1 to %2 lie outside the worksheet.").arg(first).arg(first + count - 1));
    if (count == 0)
        return;
    Sheet& sheet = writableSheet(*m_book);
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
    if (last >= destination && last > maxRows - count)
        throw Error(QStringLiteral("Copying %1 rows would move rows beyond row %2.").arg(count).arg(maxRows));
    if (destination > maxRows - count + 1)
        throw Error(QStringLiteral("Copying %1 rows to row %2 would reach beyond row %3.")
                        .arg(count)
                        .arg(destination)
                        .arg(maxRows));
    std::vector<Row> copies(rowAt(sheet.rows, first), rowAt(sheet.rows, first + count));
    for (Row& copy : copies)
        copy.number = copy.number - first + destination;
    const auto at = rowAt(sheet.rows, destination);
    for (auto r = at; r != sheet.rows.end(); ++r)
        r->number += count;
    sheet.rows.insert(at, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    sheet.changed = true;
}

void Workbook::save()
{
    Book& book = *m_book;
    if (book.format == FileFormat::Excel2007)
        saveXlsx(book);
    else
        saveXls(book);
}

} // namespace workbook
