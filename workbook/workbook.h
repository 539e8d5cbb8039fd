#pragma once
// Spreadsheet workbooks (.xls and .xlsx) as the mailing-list reader and writers use them: sheets by
// number and name, cells read as they are displayed, cells written as text, whole rows copied and
// deleted, and the workbook saved over its file in the format it was opened in.
#include "platform/text.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace workbook {

// A workbook that cannot be opened, read or saved; the message says why in the user's terms.
class Error : public platform::FileError {
public:
    explicit Error(const QString& message);
};

// The kind of file a workbook was read from.
enum class FileFormat {
    Excel95,   // .xls from Excel 5.0/95 (BIFF5)
    Excel97,   // .xls, Excel 97 to 2003 (BIFF8)
    Excel2007, // .xlsx (Office Open XML)
};

// Limits of a worksheet, as in Excel 2007 and later.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;
// The most characters a cell holds.
constexpr int maxCellText = 32767;

class Workbook {
public:
    // Opens the workbook at path; the kind of file is told by its content. Opening never writes the
    // file. Throws Error for a file that is missing, not a workbook, damaged or beyond the limits.
    explicit Workbook(const QString& path);
    // A new Excel 97 workbook (.xls) of one empty worksheet, in memory until it is saved to path.
    static Workbook newExcel97(const QString& path, const QString& sheetName);
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    QString path() const;
    FileFormat fileFormat() const;

    // Sheets count from 1, in workbook order. A number out of range throws Error.
    int sheetCount() const;
    QString sheetName(int sheet) const;
    int activeSheet() const;
    void setActiveSheet(int sheet);

    // Of the active sheet: the last row that holds a cell or a row format (formatted empty rows
    // count), and the last column in which some cell holds a value (counted anew on each call: keep
    // it while reading).
    int rowCount() const;
    int columnCount() const;
    // Of the active sheet: the last row in which some cell holds a value (0 when none does); the
    // rows below it are empty, perhaps formatted.
    int lastRowWithValue() const;
    // Of the active sheet: how many of rows first .. last are hidden (by a filter or by hand).
    int hiddenRows(int first, int last) const;
    // Of the active sheet: whether any of rows first .. last has a cell in the column (one with a
    // value, a formula or only a format).
    bool columnHasCells(int column, int first, int last) const;
    // Calls visit(row, column) for each cell the sheet holds in rows first .. last and columns
    // from .. to, row by row: the cost of the cells there, not of the area.
    void forEachCell(int first, int last, int from, int to, const std::function<void(int, int)>& visit) const;

    // The cell's value as the sheet displays it with the cell's number format ("00501" for 501
    // formatted 00000); empty for an empty cell or one outside the sheet. Rows and columns count
    // from 1.
    QString text(int row, int column) const;
    // The same text put into out in place of what it held, in out's own room when out is not
    // shared: a reader of many cells reuses a few strings rather than making one for each cell.
    void textInto(int row, int column, QString& out) const;
    // The texts of columns 1 to columns of a row, put into out[0] .. out[columns - 1] as textInto
    // puts them.
    void rowTextsInto(int row, int columns, QString* out) const;
    // The same for the columns c with wanted[c - 1] only (a reader that needs a few of a row's
    // texts); the other entries of out are emptied.
    void rowTextsInto(int row, int columns, QString* out, const std::vector<bool>& wanted) const;
    // Asks for a row of the active sheet to be brought into the cache ahead of its use, for a
    // caller that walks the rows in an order of its own (a list written in sort order), where each
    // row would otherwise be a wait on memory. In stages, each of which reads what the one before
    // asked for: 0 the row, 1 its cells, 2 where their texts lie, 3 the texts. A hint only: it
    // changes nothing and skips a row that is not where it is looked for.
    static constexpr int prefetchStages = 4;
    void prefetchRow(int row, int stage) const;
    // Writes text into a cell, keeping its format; empty text leaves the cell without a value.
    void setText(int row, int column, const QString& value);
    // The same for text given as UTF-8, so that a writer that makes its values as bytes need not
    // make strings of them.
    void setUtf8(int row, int column, QByteArrayView utf8);

    // Deletes rows first .. first + count - 1; the rows below move up.
    void deleteRows(int first, int count);
    // Inserts a copy of rows first .. first + count - 1 (every cell and format) before row
    // destination; the rows from destination on move down.
    void insertCopiedRows(int first, int count, int destination);

    // Puts rows first .. first + count - 1 in a new order: order names, by number, the rows that
    // stand there from row first on (a row named twice is copied, a row not named is dropped), and
    // the rows below move by the difference. The same as inserting copies of the named rows below
    // the range and deleting the range, but a row named once is moved, not copied.
    // In a workbook read from a file, when order names each row once, everything that refers to
    // the rows follows them when the workbook is saved: formulas (shared ones are written out cell
    // by cell), those of other sheets and names, hyperlinks, merged cells and notes; a row keeps its
    // height and format.
    void arrangeRows(int first, int count, const std::vector<int>& order);
    // Why arranging the rows so would leave something that refers to them pointing at other rows:
    // a formula, name, conditional format or validation that takes some of the rows but not all,
    // or that takes them by their place (INDEX, MATCH, ROW, OFFSET, INDIRECT, ...), a picture on
    // them, or a workbook kind whose references this program cannot follow. Empty when everything
    // follows, as in a workbook without any of these.
    QString whyRowsCannotMove(int first, int count, const std::vector<int>& order);

    // Saves the workbook over the file it was opened from, in the same format, whole and
    // atomically: when saving fails, the file is left as it was and Error is thrown. An .xls file
    // keeps its other streams and every record but those of the cells written and the rows moved
    // and what names them.
    void save();
    // Takes the file on disk as the one opened, once the caller found that it holds the same bytes
    // (another program only touched it): its newer time then does not count as a change at the save.
    void acceptFileAsOpened();

    struct Book;

private:
    Workbook();
    std::unique_ptr<Book> m_book;
};

} // namespace workbook
