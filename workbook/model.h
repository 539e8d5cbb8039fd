#pragma once
// The workbook as it is held in memory: per sheet an ascending vector of rows, per row an ascending
// vector of compact cells. Texts live once in the book's string pool; cells refer to them.
#include "workbook/numberformat.h"
#include "workbook/references.h"
#include "workbook/workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QSet>
#include <cstdint>
#include <map>
#include <tuple>
#include <memory>
#include <vector>

struct zip;

namespace workbook {

enum class CellKind : std::uint8_t { Blank, Number, Text, Bool, Error };

struct Cell {
    std::uint16_t column = 0; // from 1
    CellKind kind = CellKind::Blank;
    std::uint32_t xf = 0;     // the cell's format record
    union {
        double number;        // Number
        std::uint32_t index;  // Text, Error: the string pool entry; Bool: 0 or 1
    } value{0.0};
    // .xlsx: where the cell's element lies in the sheet part as last read or saved; a length of 0
    // means the cell was written and is saved anew. .xls: rawBegin is where the cell's record lies
    // in the workbook stream as read and rawLength the cell's place in it from 1 (a record of
    // several cells holds more than one); 0 for a cell written since.
    std::uint32_t rawBegin = 0;
    std::uint32_t rawLength = 0;
};

struct Row {
    std::int32_t number = 0;  // from 1
    // .xlsx: the row's start tag in the sheet part, without its closing ">" or "/>" (0: none).
    // .xls: the row's ROW record in the workbook stream, and its length (0: none).
    std::uint32_t rawBegin = 0;
    std::uint32_t rawLength = 0;
    bool hidden = false; // hidden, by a filter or by hand
    std::vector<Cell> cells;
};

struct Sheet {
    QString name;
    bool worksheet = true;     // chart and macro sheets hold no cells and cannot be written
    std::vector<Row> rows;
    bool changed = false;
    // .xlsx: the sheet part, its size, and where its dimension and sheet data lie in it.
    QByteArray part;
    qint64 partSize = 0;
    // .xlsx: the part's text as read, which the first save copies untouched elements from (empty
    // once saved: a later save reads the part anew).
    QByteArray text;
    qint64 dimensionBegin = -1, dimensionEnd = -1;
    qint64 sheetDataBegin = 0, sheetDataEnd = 0;
    QByteArray prefix;         // the namespace prefix of the sheet's elements with its ":", if any
    // .xlsx: some cell holds a formula.
    bool hasFormulas = false;
    // How the rows were put in a new order since the sheet was read (.xls, whose saves all start
    // from the stream as read) or saved (.xlsx); the save makes every reference to them follow.
    RowMove move;
    // .xls: the sheet's records in the workbook stream as read, from its BOF to the end of its EOF.
    qsizetype biffBegin = -1, biffEnd = -1;
};

// The texts of a book as UTF-8 bytes in a few stores: the parts read (held whole, so that a text
// standing in one as it is needs no copy of its own) and one store of the book's own for texts
// that were decoded or written. A text is a place in one of them.
class StringPool {
public:
    StringPool();
    // Adds a store (a part's text, kept alive by the pool) and returns its number.
    std::uint32_t addStore(const QByteArray& bytes);
    // A text that stands in a store as it is, bytes begin .. begin + length - 1.
    std::uint32_t addPlace(std::uint32_t store, qsizetype begin, qsizetype length);
    // A text copied into the book's own store.
    std::uint32_t addUtf8(QByteArrayView utf8);
    std::uint32_t add(const QString& text);

    QByteArrayView utf8(std::uint32_t index) const
    {
        const Place& p = place(index);
        return QByteArrayView(m_stores[p.store]).sliced(p.begin, p.length);
    }
    QString text(std::uint32_t index) const { return QString::fromUtf8(utf8(index)); }
    bool isEmpty(std::uint32_t index) const { return place(index).length == 0; }
    // Cache hints for a text about to be read: where it lies, then (that known) its bytes.
    void prefetchPlace(std::uint32_t index) const
    {
        if (index < m_count)
            __builtin_prefetch(&place(index));
    }
    void prefetchText(std::uint32_t index) const
    {
        if (index >= m_count)
            return;
        const Place& p = place(index);
        __builtin_prefetch(m_stores[p.store].constData() + p.begin);
    }
    std::uint32_t size() const { return m_count; }

private:
    struct Place {
        std::uint32_t begin;
        std::uint32_t length;
        std::uint32_t store;
    };
    // Places are kept in blocks that never move: a pool of a million texts grows without copying
    // what it holds.
    static constexpr int blockBits = 16;
    const Place& place(std::uint32_t index) const
    {
        return m_blocks[index >> blockBits][index & ((1u << blockBits) - 1)];
    }
    std::vector<QByteArray> m_stores; // 0: the book's own
    std::vector<std::unique_ptr<Place[]>> m_blocks;
    std::uint32_t m_count = 0;
};

// A number format as a file declares it: its id and its code.
struct FormatEntry {
    int id = 0;
    QString code;
    NumberFormat compiled;
};

struct Workbook::Book {
    QString path;
    FileFormat format = FileFormat::Excel2007;
    bool date1904 = false;
    std::vector<Sheet> sheets;
    int active = 0;            // from 0
    StringPool strings;
    std::vector<FormatEntry> formats;
    std::vector<std::uint32_t> xfFormat; // format record -> index into formats
    zip* archive = nullptr;    // .xlsx: the package, open from opening to the end
    QByteArray workbookPart;   // .xlsx: the package's main part
    // .xls as read: the compound file (whose other streams a save keeps), the name and bytes of its
    // workbook stream, where the shared string table lies in it (from the SST record to the end of
    // its last CONTINUE record; -1 when it has none), its counts, and for each of its texts where it
    // starts (stream offset << 16 | offset in its record), which the table's index is made from.
    QByteArray xlsFile;
    QByteArray xlsStreamName;
    QByteArray xlsStream;
    qsizetype sstBegin = -1, sstEnd = -1;
    std::uint32_t sstTotal = 0;
    std::vector<std::uint64_t> sstStarts;
    // .xls: the workbook holds something that refers to rows (a formula, name, merge, hyperlink,
    // note, conditional format, validation or drawing), which moving rows must make follow.
    bool xlsRefersToRows = false;
    // .xls: the format record a cell written anew takes (the file's first cell format).
    std::uint32_t defaultCellXf = 15;
    // .xlsx: the file's size and time of change as opened or last saved, so that a save notices a
    // file another program changed meanwhile.
    qint64 fileSize = -1;
    qint64 fileModified = 0;   // ms since the epoch

    ~Book();
    const FormatEntry& formatOf(std::uint32_t xf) const;
    // The index of the format with this id, added from the built-in table when missing.
    std::uint32_t formatIndexForId(int id);
    std::uint32_t addString(const QString& text);
};

// The values of the key columns of a sheet whose rows move, as a lookup finds them: a number by
// its value, a text in any letter case. Which columns hold each value once is worked out at the
// first question about them.
class SheetKeys : public KeyColumns {
public:
    SheetKeys(const Sheet& sheet, const StringPool& strings) : m_sheet(sheet), m_strings(strings) {}
    bool unique(int column, int r1, int r2) const override;
    // The names of the workbook whose cells lie in the sheet.
    QSet<QString> names;

private:
    const Sheet& m_sheet;
    const StringPool& m_strings;
    mutable std::map<std::tuple<int, int, int>, bool> m_known;
};

// Reading and writing of each file kind.
void readXlsx(Workbook::Book& book);
void saveXlsx(Workbook::Book& book);
void readXls(Workbook::Book& book, const QByteArray& file);
void saveXls(Workbook::Book& book);
// Why rows of an .xlsx sheet cannot be moved as move says with everything that refers to them
// following; empty when they can.
QString xlsxWhyRowsCannotMove(Workbook::Book& book, std::size_t sheet, const RowMove& move);
// The same for an .xls sheet.
QString xlsWhyRowsCannotMove(const Workbook::Book& book, std::size_t sheet, const RowMove& move);
// The workbook stream of an .xls file read, with the cells written since and the rows moved: every
// record it need not change as it was. Throws Error when something cannot follow the rows.
QByteArray rewrittenXlsStream(const Workbook::Book& book);

// The A1-style name of a cell ("B12").
QByteArray cellName(int row, int column);

} // namespace workbook
