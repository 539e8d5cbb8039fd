// Excel workbooks as mailing lists.
#include "listio/excellist.h"
#include "listio/records.h"

#include "jobdata/mailing.h"
#include "listio/browsedlist.h"
#include "listio/tabledlog.h"
#include "listio/textlist.h"
#include "platform/prompts.h"
#include "workbook/workbook.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>

namespace listio {


namespace {

const QString paragraph = QStringLiteral("\r\r");

struct OpenList {
    std::unique_ptr<workbook::Workbook> book;
    int fieldCount = 0;
    int recordCount = 0;
};

OpenList& openList()
{
    static OpenList list;
    return list;
}

SheetChooser& chooser()
{
    static SheetChooser installed;
    return installed;
}

QString fileNameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString unchosenWorksheetMessage(const QString& path)
{
    return QStringLiteral("Sorry, the workbook ") + fileNameOf(path)
           + QStringLiteral(" holds several worksheets, and no one is at the screen to choose the one to use,"
                            " so the list was not read.")
           + paragraph
           + QStringLiteral("To prepare one of its worksheets with nobody at the screen, name the worksheet after"
                            " NOSTOP: zelmoro \"")
           + path + QStringLiteral("\" NOSTOP \"<worksheet>\".");
}

int chooseWithWindow(const QString& path, const QStringList& names)
{
    // Nobody could answer the window in an unattended run (the command ends with a message), and a
    // program without windows has none.
    if (platform::runIsUnattended()) {
        platform::warning(unchosenWorksheetMessage(path));
        return -1;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    TTableDlog dialog(QApplication::activeWindow());
    return dialog.choose(names);
}

// The worksheet the command line names, compared without regard to case; 0 when it names none.
int sheetNamedOnCommandLine(const workbook::Workbook& book, const SheetRequest& request)
{
    const bool mayName = request.modeWord == u"NOSTOP" || request.modeWord == u"IDATA";
    if (!mayName || request.worksheet.isEmpty())
        return 0;
    for (int s = 1; s <= book.sheetCount(); ++s) {
        if (book.sheetName(s).compare(request.worksheet, Qt::CaseInsensitive) == 0)
            return s;
    }
    return 0;
}

bool rowIsEmpty(const workbook::Workbook& book, int row, int columns)
{
    for (int c = 1; c <= columns; ++c) {
        if (!book.text(row, c).isEmpty())
            return false;
    }
    return true;
}

// The number of the last row that shows a value in columns 1 to `columns`. Rows below it (empty,
// perhaps formatted) are not records. The search starts at the last row holding a value, so that a
// formatted cell far down the sheet costs nothing.
int lastRowWithData(const workbook::Workbook& book, int columns)
{
    int rows = book.lastRowWithValue();
    while (rows > 0 && rowIsEmpty(book, rows, columns))
        --rows;
    return rows;
}

// The rows of the open workbook for the column identification.
class WorkbookRows : public BrowsedList {
public:
    WorkbookRows(const workbook::Workbook& book, int columnCount) : m_book(book), m_columnCount(columnCount) {}
    explicit WorkbookRows(std::unique_ptr<workbook::Workbook> own, int columnCount)
        : m_own(std::move(own)), m_book(*m_own), m_columnCount(columnCount)
    {
    }

    // Row 1 is the row of column names and record 1 alike.
    QStringList row(int n) override { return rowTexts(m_book, n <= 0 ? 1 : n); }
    QStringList columnNames() override { return rowTexts(m_book, 1); }

private:
    QStringList rowTexts(const workbook::Workbook& book, int n) const
    {
        QStringList values;
        values.reserve(m_columnCount);
        const bool inList = n <= (m_own ? book.rowCount() : openList().recordCount);
        for (int c = 1; c <= m_columnCount; ++c)
            values.append(inList ? book.text(n, c) : QString());
        return values;
    }

    std::unique_ptr<workbook::Workbook> m_own;
    const workbook::Workbook& m_book;
    int m_columnCount;
};

std::unique_ptr<BrowsedList> browseWorkbook(const QString& path, int columnCount)
{
    OpenList& list = openList();
    if (list.book && list.book->path() == path)
        return std::make_unique<WorkbookRows>(*list.book, columnCount);
    try {
        return std::make_unique<WorkbookRows>(std::make_unique<workbook::Workbook>(path), columnCount);
    } catch (const workbook::Error&) {
        throw ListReadError(workbookCouldNotReadMessage(path));
    }
}

// The column identification browses workbooks through this reader.
const bool browsingInstalled = [] {
    setWorkbookBrowser(&browseWorkbook);
    return true;
}();

class ExcelRecordSource : public RecordSource {
public:
    ExcelRecordSource(const QString& path, int recordCount, int fieldCount, int lastRoleColumn,
                      const std::vector<int>& checked)
        : m_path(path), m_fieldCount(fieldCount), m_width(std::max(fieldCount, lastRoleColumn + 1))
    {
        const OpenList& list = openList();
        // The list was counted at its opening; it must still be that workbook with those records.
        if (!list.book || list.book->path() != path || list.recordCount < recordCount)
            throw ListReadError(workbookCouldNotReadMessage(path));
        m_book = list.book.get();
        m_checked = wantedColumns(checked, fieldCount);
    }

    bool next(std::vector<QString>& fields, QString* line) override
    {
        if (line)
            line->clear();
        if (fields.size() < std::size_t(m_width))
            fields.resize(std::size_t(m_width));
        ++m_row;
        // Each field the check reads is written over the last record's, in its room.
        const int shown = std::min(m_fieldCount, int(fields.size()));
        m_book->rowTextsInto(m_row, shown, fields.data(), m_checked);
        for (std::size_t c = std::size_t(shown); c < fields.size(); ++c)
            fields[c].resize(0);
        return true;
    }

private:
    QString m_path;
    const workbook::Workbook* m_book = nullptr;
    int m_fieldCount;
    int m_width;
    int m_row = 0;
    std::vector<bool> m_checked; // by column: read by the check
};

} // namespace

workbook::Workbook* openWorkbook()
{
    return openList().book.get();
}

int workbookFieldCount()
{
    return openList().fieldCount;
}

int workbookRecordCount()
{
    return openList().recordCount;
}

int workbookHiddenRows()
{
    const OpenList& list = openList();
    return list.book ? list.book->hiddenRows(1, list.recordCount) : 0;
}

void releaseWorkbook()
{
    openList() = OpenList();
}

void setSheetChooser(SheetChooser chosen)
{
    chooser() = std::move(chosen);
}

QString workbookCouldNotReadMessage(const QString& path)
{
    return couldNotReadMessage(path) + paragraph
           + QStringLiteral("You might also try opening the file in Excel, making a change in any cell, then"
                            " saving the file again.  This often corrects bugs in the file.");
}


int openExcelList(jobdata::ListFile& list, const QString& path, const SheetRequest& request, int* fieldCount)
{
    *fieldCount = 0;
    releaseWorkbook();
    list.sheetIndex = 0;
    list.sheetName.clear();
    std::unique_ptr<workbook::Workbook> book;
    try {
        list.stampAsRead = fileStampOf(path);
        book = std::make_unique<workbook::Workbook>(path);
        rememberListContent(path, list.stampAsRead);
    } catch (const workbook::Error&) {
        throw ListReadError(workbookCouldNotReadMessage(path));
    }

    if (book->fileFormat() == workbook::FileFormat::Excel95)
        platform::warning(fileNameOf(path) + QStringLiteral(" was created by a version of Excel before Excel 97.")
                          + QStringLiteral(" Zelmoro may not handle this file correctly. You should use Excel to"
                                           " convert this file to a newer version of Excel.")
                          + QStringLiteral(" You can cancel on the next screen if you wish to update your file."));

    QStringList names;
    for (int s = 1; s <= book->sheetCount(); ++s)
        names.append(book->sheetName(s));
    int chosen = 1;
    if (names.size() > 1) {
        chosen = sheetNamedOnCommandLine(*book, request);
        if (chosen == 0) {
            const int row = chooser() ? chooser()(names) : chooseWithWindow(path, names);
            if (row < 0 || row >= names.size())
                return 0;   // cancelled: refused without a message
            chosen = row + 1;
        }
    }
    book->setActiveSheet(chosen);
    list.sheetIndex = chosen;
    list.sheetName = names.at(chosen - 1);

    // The empty rows at the end (often only formatted) are no records; they are left out here but
    // stay in the workbook, so that neither opening the list nor saving the sort into it loses them.
    const int columns = book->columnCount();
    const int records = columns > 0 ? lastRowWithData(*book, columns) : 0;
    if (records == 0) {
        platform::warning(QStringLiteral("Sorry, but the Excel worksheet you opened seems to have no data. Please"
                                         " check it and try again."));
        return 0;
    }

    OpenList& open = openList();
    open.book = std::move(book);
    open.fieldCount = columns;
    open.recordCount = records;
    *fieldCount = columns;
    return records;
}

QStringList workbookRow(int row, int columns)
{
    QStringList values;
    values.reserve(columns);
    const workbook::Workbook* book = openWorkbook();
    for (int c = 1; c <= columns; ++c)
        values.append(book ? book->text(row, c) : QString());
    return values;
}

// values sized to `columns` and filled by put from the open workbook; emptied without one.
template <typename Put>
static void putWorkbookRow(int columns, QStringList& values, Put put)
{
    values.resize(columns);
    if (const workbook::Workbook* book = openWorkbook())
        put(*book);
    else
        for (QString& value : values)
            value.resize(0);
}

void workbookRowInto(int row, int columns, QStringList& values)
{
    putWorkbookRow(columns, values,
                   [&](const workbook::Workbook& book) { book.rowTextsInto(row, columns, values.data()); });
}

void workbookRowInto(int row, int columns, QStringList& values, const std::vector<bool>& wanted)
{
    putWorkbookRow(columns, values,
                   [&](const workbook::Workbook& book) { book.rowTextsInto(row, columns, values.data(), wanted); });
}

std::vector<bool> wantedColumns(const std::vector<int>& columns, int fieldCount)
{
    std::vector<bool> wanted(std::size_t(std::max(fieldCount, 0)), false);
    for (const int column : columns) {
        if (column >= 0 && column < fieldCount)
            wanted[std::size_t(column)] = true;
    }
    return wanted;
}

std::unique_ptr<RecordSource> openExcelRecordSource(const QString& path, int recordCount, int fieldCount,
                                                    int lastRoleColumn, const std::vector<int>& checked)
{
    return std::make_unique<ExcelRecordSource>(path, recordCount, fieldCount, lastRoleColumn, checked);
}

} // namespace listio
