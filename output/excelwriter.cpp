// Writing the sort information into the worksheet of an Excel list.
#include "output/excelwriter.h"

#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "listio/columns.h"
#include "listio/excellist.h"
#include "listio/textlist.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "workbook/workbook.h"

#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace output {

namespace {

using listio::Role;

const QString paragraph = QStringLiteral("\r\r");

// The sort values written into a row's cells, as UTF-8 made in one buffer. Each is valid until the
// next is made.
class CellValue {
public:
    // A sort value: prefix, then value with zeros before it up to width digits (a longer number in
    // full), the digits fiveDigits gives.
    QByteArrayView make(QByteArrayView prefix, qint64 value, int width)
    {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const qsizetype length = end - digits;
        const qsizetype zeros = std::max<qsizetype>(width - length, 0);
        m_bytes.resize(prefix.size() + zeros + length);
        char* out = m_bytes.data();
        if (!prefix.isEmpty()) // an empty view may have no data at all
            std::memcpy(out, prefix.data(), std::size_t(prefix.size()));
        std::memset(out + prefix.size(), '0', std::size_t(zeros));
        std::memcpy(out + prefix.size() + zeros, digits, std::size_t(length));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
};

// Row 1 is a heading row when the ZIP column's cell there names the column (rows: the list's).
bool firstRowIsHeading(const workbook::Workbook& book, const listio::ColumnRoles& roles, int rows)
{
    const int column = roles.has(Role::zip) ? roles[Role::zip] : roles[Role::zip5];
    if (column < 0 || rows < 1)
        return false;
    const QString text = book.text(1, column + 1).toUpper();
    return text.contains(QStringLiteral("ZIP")) || text.contains(QStringLiteral("POSTAL"));
}

// The last column whose heading cell holds a name: the list ends there.
int lastNamedColumn(const workbook::Workbook& book, int lastUsed)
{
    for (int c = lastUsed; c >= 1; --c)
        if (!book.text(1, c).trimmed().isEmpty())
            return c;
    return 0;
}

// A column's letters ("P").
QString columnLetters(int column)
{
    QString letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters;
}

// The cells right of the list's last named column, in columns up to lastUsed, that hold a value in
// rows first .. last and stand beyond a column without any cell there (notes typed beside the
// list), as the range around them ("P2:P9"); empty when there are none. Cells in the columns right
// next to the named ones (values, formulas) are fields of their records without a name.
QString cellsBesideList(const workbook::Workbook& book, int lastNamed, int lastUsed, int first, int last)
{
    int top = 0, bottom = 0, left = 0, right = 0;
    int c = lastNamed + 1;
    while (c <= lastUsed && book.columnHasCells(c, first, last))
        ++c;
    book.forEachCell(first, last, c + 1, lastUsed, [&](int r, int column) {
        if (book.text(r, column).isEmpty())
            return;
        top = top ? std::min(top, r) : r;
        bottom = std::max(bottom, r);
        left = left ? std::min(left, column) : column;
        right = std::max(right, column);
    });
    if (!top)
        return {};
    const QString from = columnLetters(left) + QString::number(top),
                  to = columnLetters(right) + QString::number(bottom);
    return from == to ? from : from + u':' + to;
}

// The sort columns a worksheet gets when it has none of its own for them and the settings add them
// to lists, in this order after its last used column, each headed by its name in a heading row:
// sack, bundle (where the mailing makes bundles) and sequence only with the sort columns (output
// choice "0"), and the tracking number.
struct AddedColumn {
    Role role;
    const char* name;
};
constexpr AddedColumn addableColumns[] = {
    {Role::tray, "sack"}, {Role::bundle, "bundle"}, {Role::sort, "sequence"}, {Role::tracking, "tracking"}};

// The roles with the columns added. A column this program added before, which the column
// identification did not take, is found by its heading, so that preparing the worksheet again
// fills it instead of adding another.
listio::ColumnRoles withAddedColumns(const jobdata::Mailing& mailing, const jobdata::Settings& settings,
                                     workbook::Workbook& book, listio::ColumnRoles roles, bool sortColumns,
                                     bool heading)
{
    const int lastUsed = book.columnCount();
    const auto taken = [&roles](int column) {
        return std::find(roles.column.begin(), roles.column.end(), column) != roles.column.end();
    };
    // Only the columns the mailing has: the column identification offers a box for each of them
    // (a bundle box only where the mailing makes bundles).
    const listio::RoleBoxes boxes = listio::roleBoxesFromSettings(mailing, settings, listio::kindExcel);
    const auto offered = [&](Role role) {
        return role == Role::tracking ? boxes.outputPanel : role == Role::bundle ? boxes.bundle : boxes.sortAndTray;
    };
    int next = lastUsed;   // 0-based: the column after the last used one
    for (const AddedColumn& added : addableColumns) {
        if (roles.has(added.role) || (!sortColumns && added.role != Role::tracking) || !offered(added.role))
            continue;
        const QString name = QString::fromLatin1(added.name);
        int found = -1;
        for (int c = 1; heading && c <= lastUsed && found < 0; ++c) {
            if (!taken(c - 1) && listio::headerName(book.text(1, c)) == listio::headerName(name))
                found = c - 1;
        }
        if (found < 0) {
            found = next++;
            if (heading)
                book.setText(1, found + 1, name);
        }
        roles[added.role] = found;
    }
    return roles;
}

// The cells of one worksheet row that the roles name.
class RowCells {
public:
    RowCells(workbook::Workbook& book, const listio::ColumnRoles& roles) : m_book(book), m_roles(roles) {}
    void put(int row, Role role, const QString& value)
    {
        if (m_roles.has(role))
            m_book.setText(row, m_roles[role] + 1, value);
    }
    void put(int row, Role role, QByteArrayView utf8)
    {
        if (m_roles.has(role))
            m_book.setUtf8(row, m_roles[role] + 1, utf8);
    }

private:
    workbook::Workbook& m_book;
    const listio::ColumnRoles& m_roles;
};

// The rows in container order: each placed row in sequence, then each row left unplaced in list
// order, to take the place of the rows as they stand from row first on to row count. The heading
// row stays first.
std::vector<int> containerOrder(const Placement& placement, int first, int count)
{
    std::vector<int> order;
    if (count < first)
        return order;
    order.reserve(std::size_t(count - first + 1));
    int step = 1;
    for (const int i : placement.order) {
        while (step < 6 && qint64(step) * count <= 5LL * qint64(order.size() + 1)) {
            ++step;
            jobdata::Envelope(6 - step);
        }
        order.push_back(i);
    }
    for (int i = first; i <= count; ++i) {
        if (placement.sequence[std::size_t(i)] == 0)
            order.push_back(i);
    }
    return order;
}

// The rows are written in sort order, which is no order in memory: each row, its cells and their
// texts are asked for ahead of their turn, a stage at a time, each stage some pieces after the
// one whose reads it needs.
void prefetchRowsAhead(const workbook::Workbook& book, const std::vector<int>& order, std::size_t n,
                       std::size_t end)
{
    constexpr std::size_t spacing = 6;
    for (int stage = 0; stage < workbook::Workbook::prefetchStages; ++stage) {
        const std::size_t ahead = n + spacing * std::size_t(workbook::Workbook::prefetchStages - stage);
        if (ahead < end)
            book.prefetchRow(order[ahead], stage);
    }
}

// The label lines and tracking numbers of a run of pieces in sort order, one after another.
class MadeLabels {
public:
    void clear()
    {
        m_lines.clear();
        m_lineEnds.clear();
        m_numbers.resize(0);
        m_numberEnds.clear();
    }
    void add(const std::string& line, QStringView trackingNumber)
    {
        m_lines += line;
        m_lineEnds.push_back(m_lines.size());
        platform::appendUtf8(m_numbers, trackingNumber);
        m_numberEnds.push_back(m_numbers.size());
    }
    std::size_t count() const { return m_lineEnds.size(); }
    QByteArrayView line(std::size_t k) const { return slice(QByteArrayView(m_lines), m_lineEnds, k); }
    QByteArrayView trackingNumber(std::size_t k) const { return slice(QByteArrayView(m_numbers), m_numberEnds, k); }

private:
    static QByteArrayView slice(QByteArrayView all, const std::vector<std::size_t>& ends, std::size_t k)
    {
        const std::size_t begin = k == 0 ? 0 : ends[k - 1];
        return all.sliced(qsizetype(begin), qsizetype(ends[k] - begin));
    }

    std::string m_lines;   // in the label file's Windows-1252 bytes
    std::vector<std::size_t> m_lineEnds;
    QByteArray m_numbers;  // UTF-8
    std::vector<std::size_t> m_numberEnds;
};

// Makes the label line and tracking number of each piece from its row. It only reads the
// worksheet and the job, so that several threads can use it at once, each with a maker of its own.
struct PieceLabelMaker {
    const jobdata::PieceTable& pieces;
    const labels::LabelJob& job;
    const labels::BarcodeMaker& barcodes;
    const std::vector<bool>& labelColumns;
    int fieldCount;
    qint64 firstSerial;
    bool serialsCreated;

    // Pieces order[from] to order[to - 1] into made.
    void make(const workbook::Workbook& book, const std::vector<int>& order, const Placement& placement,
              std::size_t from, std::size_t to, MadeLabels& made) const
    {
        made.clear();
        labels::BarcodeMaker maker = barcodes;
        QStringList fields;
        labels::ZipCode zip{};
        std::string labelLine;
        for (std::size_t n = from; n < to; ++n) {
            prefetchRowsAhead(book, order, n, to);
            const int i = order[n];
            const qint64 serial = serialsCreated ? firstSerial + qint64(n) : pieceSerial(pieces, i, 0, false);
            listio::workbookRowInto(i, fieldCount, fields, labelColumns);
            const QStringView barcode = maker.make(zipOfPiece(pieces, fields, i, job.columns, zip), serial);
            labels::makeLabelLine(labelLine, job, placement.container[std::size_t(i)], barcode,
                                  placement.package[std::size_t(i)], fields);
            made.add(labelLine, trackingNumberIn(barcode));
        }
    }
};

// Pieces are labelled a stretch at a time, which bounds the room their labels take.
constexpr std::size_t labelStretch = 16384;

// How many threads make the labels of this many pieces: one for every couple of thousand, up to
// four, as starting a thread costs more than labelling a few pieces.
std::size_t labelMakingParts(std::size_t pieces)
{
    constexpr std::size_t piecesPerThread = 2048;
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    return std::clamp<std::size_t>(pieces / piecesPerThread, 1, threads);
}

// The container codes of the placed pieces, made here once: the label maker's threads then only
// read them. A code that cannot be made is left to fail where its piece's label is made.
void knowContainerCodes(const jobdata::Settings& settings, const labels::LabelJob& job, const Placement& placement)
{
    if (jobdata::mailtype::mailClass.text(settings) == u"1")
        return; // First-Class Package Service labels carry no container code
    int last = 0;
    for (const int i : placement.order) {
        const int c = placement.container[std::size_t(i)];
        if (c == last)
            continue;
        last = c;
        try {
            job.containerCode(c);
        } catch (const std::exception&) {
        }
    }
}

// Makes the labels of pieces order[from] to order[to - 1] into made, split evenly into as many
// runs as made holds, each on a thread of its own (the first on this one). A failure is the one the
// first failing piece gives.
void makeLabelsInParts(const workbook::Workbook& book, const std::vector<int>& order, const Placement& placement,
                       const PieceLabelMaker& maker, std::size_t from, std::size_t to, std::vector<MadeLabels>& made)
{
    const std::size_t parts = made.size();
    const std::size_t each = (to - from + parts - 1) / parts;
    std::vector<std::exception_ptr> failures(parts);
    const auto makePart = [&](std::size_t part) {
        const std::size_t begin = std::min(to, from + part * each);
        const std::size_t end = std::min(to, begin + each);
        try {
            maker.make(book, order, placement, begin, end, made[part]);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    std::size_t started = 1;
    try {
        for (; started < parts; ++started)
            threads.emplace_back(makePart, started);
    } catch (const std::system_error&) {
        // No more threads to be had: this one makes the parts left.
    }
    makePart(0);
    for (std::size_t part = started; part < parts; ++part)
        makePart(part);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// The columns (0-based) a label line and a tracking number are made from: the only ones the
// writer reads back of each row.
std::vector<bool> columnsOfLabels(const labels::LabelColumns& c, int fieldCount)
{
    return listio::wantedColumns({c.firstName, c.lastName, c.fullName, c.company, c.address, c.address2, c.city,
                                  c.state, c.citystate, c.zip, c.zip5, c.zip4, c.dp, c.orderInfo},
                                 fieldCount);
}

} // namespace

QString worksheetQuestion(bool rowsMoved, bool sortColumns, const QString& sheet, const QString& fileName,
                          bool trackingWritten, bool sortValuesWritten, const QString& rowsKeptBecause, int hiddenRows)
{
    QString opening;
    if (trackingWritten)
        opening = rowsMoved     ? QStringLiteral("Zelmoro has sorted and added tracking numbers to the worksheet named ")
                  : sortColumns ? QStringLiteral("Zelmoro has saved your sorting information and tracking numbers in"
                                                 " the worksheet named ")
                                : QStringLiteral("Zelmoro has saved your tracking numbers in the worksheet named ");
    else
        opening = rowsMoved ? QStringLiteral("Zelmoro has sorted the worksheet named ")
                  : sortColumns && sortValuesWritten
                      ? QStringLiteral("Zelmoro has saved your sorting information in the worksheet named ")
                      : QStringLiteral("Zelmoro has prepared your mailing from the worksheet named ");
    QString text = opening + u'"' + sheet + QStringLiteral("\", in the file named \"") + fileName
                   + QStringLiteral("\", and is now ready to print your shipping labels.");
    if (!rowsKeptBecause.isEmpty())
        text += paragraph + QStringLiteral("The rows were left in their list order, as ") + rowsKeptBecause
                + QStringLiteral(". Sort the worksheet by its sequence column to put them in mailing order.");
    // Rows the worksheet hides (its filter, or by hand) are records like the others: the mailer is
    // told they were prepared too.
    if (hiddenRows == 1)
        text += paragraph + QStringLiteral("1 row of the worksheet is hidden; it was prepared with the others.");
    else if (hiddenRows > 1)
        text += paragraph
                + QStringLiteral("%1 rows of the worksheet are hidden; they were prepared with the others.")
                      .arg(hiddenRows);
    if (!trackingWritten)
        text += paragraph + noTrackingNumbersWritten();
    return text + paragraph + printQuestionEnding();
}

namespace {

// The text before the sequence numbers: what the sequence column's heading cell holds, as the user
// may have numbered the rows with letters before them. The heading this program gives an added
// sequence column is no prefix of the numbers below it.
QByteArray sequencePrefix(const workbook::Workbook& book, const listio::ColumnRoles& roles, bool heading)
{
    QByteArray prefix = heading && roles.has(Role::sort)
                            ? book.text(1, roles[Role::sort] + 1).trimmed().toUtf8()
                            : QByteArray();
    if (prefix == "sequence")
        prefix.clear();
    return prefix;
}

// Which rows are pieces the sort may place: all but a heading row.
std::vector<bool> piecesOfRows(int count, bool heading)
{
    std::vector<bool> eligible(std::size_t(count + 1), true);
    if (heading)
        eligible[1] = false;   // a heading, not a piece
    return eligible;
}

// Where the sort values of a row go: its cells, its line of the label data file, and the text
// before its sequence number.
struct RowOutput {
    RowCells& cells;
    labels::LabelFileStream& labelFile;
    const QByteArray& prefix;
};

// The placed rows in sequence: their sort values and tracking numbers into their cells, their
// label lines into the label data file (in sequence or list order, as the labels are printed).
// Returns the sequence number the next row takes.
int writePlacedRows(const jobdata::Mailing& mailing, const jobdata::Settings& settings, const workbook::Workbook& book,
                    const Placement& placement, const RowOutput& out, qint64 serial, bool created)
{
    const bool byLabelOrder = jobdata::prefs::labelOrder.text(settings) == u"0";
    const int fieldCount = listio::workbookFieldCount();
    out.labelFile.put(0, labels::saveLabelHeader(mailing, settings));
    const labels::LabelJob labelJob = labelJobOfSort(mailing, settings);
    // The job's tracking strings, with its service type code worked out once for all of them.
    const labels::BarcodeMaker barcodes{settings, labels::createStc(settings, true)};
    const std::vector<bool> labelColumns = columnsOfLabels(labelJob.columns, fieldCount);
    const std::vector<int>& order = placement.order;
    knowContainerCodes(settings, labelJob, placement);
    const PieceLabelMaker labelMaker{mailing.pieces, labelJob, barcodes, labelColumns, fieldCount, serial, created};
    std::vector<MadeLabels> made;
    CellValue value;
    int seq = 1;
    // A stretch of pieces at a time: their labels made by several threads, as that only reads the
    // worksheet, then their values written into their rows.
    for (std::size_t from = 0; from < order.size(); from += labelStretch) {
        const std::size_t to = std::min(order.size(), from + labelStretch);
        made.resize(labelMakingParts(to - from));
        makeLabelsInParts(book, order, placement, labelMaker, from, to, made);
        std::size_t n = from;
        for (const MadeLabels& part : made) {
            for (std::size_t k = 0; k < part.count(); ++k, ++n) {
                prefetchRowsAhead(book, order, n, to);
                const int i = order[n];
                out.cells.put(i, Role::sort, value.make(out.prefix, seq, 6));
                out.cells.put(i, Role::tray, value.make({}, placement.container[std::size_t(i)], 5));
                out.cells.put(i, Role::bundle, value.make({}, placement.package[std::size_t(i)], 5));
                out.cells.put(i, Role::tracking, part.trackingNumber(k));
                out.labelFile.put(byLabelOrder ? seq : i, part.line(k));
                ++seq;
            }
        }
    }
    return seq;
}

// Rejected rows, and valid ones no group took, from row first on to row count: they continue the
// sequence in list order, in no container and with no tracking number.
void writeUnplacedRows(RowCells& cells, const Placement& placement, int first, int count, const QByteArray& prefix,
                       int seq)
{
    CellValue value;
    for (int i = first; i <= count; ++i) {
        if (placement.sequence[std::size_t(i)] != 0)
            continue;
        cells.put(i, Role::sort, value.make(prefix, seq, 6));
        cells.put(i, Role::tray, QByteArrayView("00000"));
        cells.put(i, Role::bundle, QByteArrayView("00000"));
        cells.put(i, Role::tracking, QByteArrayView());
        ++seq;
    }
}

// Whether the rows were put in container order, and if not although asked, why.
struct RowArrangement {
    bool rowsMoved = false;
    QString keptBecause;
};

// The rows (count of them) move only when everything in the workbook that refers to them can
// follow them; otherwise they stay in list order and the message says why.
// The cells beside a list with a heading row (besideList) stay where they are: were they moved with
// the rows, notes typed beside the list would be scattered among them.
RowArrangement arrangeRows(workbook::Workbook& book, const Placement& placement, int count, bool heading, bool wanted,
                           const QString& besideList)
{
    RowArrangement arranged{wanted, QString()};
    if (!wanted)
        return arranged;
    const int first = heading ? 2 : 1;
    const std::vector<int> rowOrder = containerOrder(placement, first, count);
    if (rowOrder.empty())
        return arranged;
    arranged.keptBecause = book.whyRowsCannotMove(first, count - first + 1, rowOrder);
    if (arranged.keptBecause.isEmpty() && !besideList.isEmpty())
        arranged.keptBecause =
            QStringLiteral("the cells %1, right of the list's last named column, would be moved with its rows")
                .arg(besideList);
    if (arranged.keptBecause.isEmpty())
        book.arrangeRows(first, count - first + 1, rowOrder);
    else
        arranged.rowsMoved = false;
    return arranged;
}

// Saves the workbook when the job changed it and asks whether to print the labels now. True to
// print now. A workbook that cannot be saved (a full disk, a folder that takes no writes) fails the
// job as a text list does: the file stays as it was, and no serial, label or manifest is kept.
bool saveAndAskToPrint(workbook::Workbook& book, bool changed, const QString& question, const QString& fileName)
{
    if (changed) {
        try {
            book.save();
        } catch (const workbook::Error& e) {
            throw listio::ListReadError(listNotSavedMessage(fileName, QString::fromUtf8(e.what())));
        }
    }
    return platform::information(question, platform::PromptButtons::YesNo) == platform::Answer::Yes;
}

} // namespace

WriterResult OutFileExcel(const jobdata::Mailing& mailing, const jobdata::Settings& settings, qint64 serial)
{
    const jobdata::PieceTable& pieces = mailing.pieces;
    workbook::Workbook* book = listio::openWorkbook();
    if (!book)
        throw listio::ListReadError(listio::workbookCouldNotReadMessage(pieces.listPath));
    const int count = pieces.pieceCount;
    const bool sortColumns = jobdata::prefs::saveResults.text(settings) == u"0";
    // An old-format workbook this long would pass the 65,536 rows of its format while its rows are
    // copied below the list: its rows keep their order.
    const bool bigOldWorkbook = pieces.listPath.right(4).toUpper() == u".XLS" && count >= 32768;
    const bool created = serialsCreated(mailing, settings);
    jobdata::Envelope(5);

    const bool heading = firstRowIsHeading(*book, mailing.TColumnRoles, count);
    // Notes beside the list, found before any sort column is added.
    const int lastUsed = book->columnCount();
    const QString besideList =
        heading ? cellsBesideList(*book, lastNamedColumn(*book, lastUsed), lastUsed, 2, count) : QString();
    const QByteArray prefix = sequencePrefix(*book, mailing.TColumnRoles, heading);
    const listio::ColumnRoles roles =
        jobdata::statement::addSortColumns.text(settings) == u"t"
            ? withAddedColumns(mailing, settings, *book, mailing.TColumnRoles, sortColumns, heading)
            : mailing.TColumnRoles;
    const bool sortValuesWritten = roles.has(Role::sort) || roles.has(Role::tray) || roles.has(Role::bundle);
    const Placement placement = placementPass(mailing, piecesOfRows(count, heading));

    RowCells cells(*book, roles);
    // The label data file is written while its lines are made, and put in place after the save.
    labels::LabelFileStream labelFile(mailing, count);
    const int seq = writePlacedRows(mailing, settings, *book, placement, {cells, labelFile, prefix}, serial, created);
    if (created)
        serial += qint64(placement.order.size());
    writeUnplacedRows(cells, placement, heading ? 2 : 1, count, prefix, seq);

    // Moving the rows reads the workbook's parts from its file: a file another program changed is
    // said to have changed, not to be damaged.
    refuseListChangedSinceRead(mailing, QStringLiteral("workbook"));
    RowArrangement arranged;
    try {
        arranged = arrangeRows(*book, placement, count, heading, sortColumns && !bigOldWorkbook, besideList);
    } catch (const workbook::Error&) {
        refuseListChangedSinceRead(mailing, QStringLiteral("workbook"));
        throw;
    }
    const QString fileName = QFileInfo(pieces.listPath).fileName();
    const QString question =
        worksheetQuestion(arranged.rowsMoved, sortColumns, mailing.list.sheetName, fileName, roles.has(Role::tracking),
                          sortValuesWritten, arranged.keptBecause, listio::workbookHiddenRows());
    jobdata::Envelope(0);

    // A workbook another program changed while the job ran is not written over with the job's copy.
    refuseListChangedSinceRead(mailing, QStringLiteral("workbook"));
    if (listio::fileStampOf(pieces.listPath) != mailing.list.stampAsRead)
        book->acceptFileAsOpened(); // only touched: the same bytes
    WriterResult result;
    result.serial = serial;
    // A worksheet that got no value and whose rows stay is left as it is.
    const bool changed = arranged.rowsMoved || sortValuesWritten || roles.has(Role::tracking);
    result.printNow = saveAndAskToPrint(*book, changed, question, fileName);
    result.listWritten = changed;
    labelFile.commit();
    return result;
}

} // namespace output
