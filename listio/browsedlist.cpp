/*
 * Opens a mailing list for browsing and hands out single rows, each cut or filled to the list's
 * column count. openBrowsedList picks the implementation by kind: text lines held in memory, a
 * dBase file read record by record, or a workbook browser made by a registered factory. A kind
 * without an implementation, or a workbook before its factory is registered, ends in
 * ListReadError.
 */
#include "listio/browsedlist.h"

#include "listio/dbase.h"
#include "listio/textlist.h"
#include "platform/text.h"

#include <QFile>

namespace listio {

namespace {

// A static inside the function is constructed on first use, so a factory can be registered even
// while other globals are still being initialised.
WorkbookBrowserFactory& workbookBrowser()
{
    static WorkbookBrowserFactory factory;
    return factory;
}

// Moves the strings out of values, so the caller must not use them afterwards. For three columns,
// two fields gain an empty third and five fields lose the last two.
QStringList exactly(std::vector<QString>& values, int columnCount)
{
    QStringList out;
    out.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c)
        out.append(size_t(c) < values.size() ? std::move(values[size_t(c)]) : QString());
    return out;
}

class TextListRows : public BrowsedList {
public:
    TextListRows(const QString& kind, ListEncoding encoding, const QString& path, int columnCount,
                 ListReadScope* reading)
        : m_lines(readTextFile(path, listFileOf(kind, encoding), reading).lines),
          m_columnCount(columnCount),
          m_firstRecordLine(kindHasHeaderLine(kind) ? 1 : 0),
          m_hasNames(kindHasHeaderLine(kind)),
          m_splitter(kind, encoding, columnCount)
    {
    }

    QStringList row(int n) override
    {
        if (n == 0 && !m_hasNames)
            return QStringList(m_columnCount, QString());
        return splitLine(n == 0 ? 0 : m_firstRecordLine + n - 1);
    }

    QStringList columnNames() override { return m_hasNames ? splitLine(0) : QStringList(); }

private:
    QStringList splitLine(int index)
    {
        std::vector<QString> fields;
        // An index outside the file leaves fields empty, which exactly turns into a full row of
        // blanks.
        if (index >= 0 && index < m_lines.size())
            m_splitter.split(m_lines.at(index), fields);
        return exactly(fields, m_columnCount);
    }

    QStringList m_lines;
    int m_columnCount;
    int m_firstRecordLine;
    bool m_hasNames;
    FieldSplitter m_splitter;
};

// A dBase table, open for reading while it is browsed. Its header is checked as the reader checks
// it, so the dialog never shows fields the table does not have.
class DBaseRows : public BrowsedList {
public:
    DBaseRows(const QString& path, int columnCount)
        : m_file(path), m_header(readDBaseHeader(path)), m_columnCount(columnCount)
    {
        // Refuses the table before any row is asked for; row relies on this check when it indexes
        // starts and widths up to m_columnCount.
        if (m_header.fieldCount() != columnCount || !m_file.open(QIODevice::ReadOnly))
            throw ListReadError(couldNotReadMessage(path));
    }

    QStringList row(int n) override
    {
        if (n <= 0)
            return m_header.names;
        QByteArray record;
        // Records have a fixed length, so the offset is computed: with a header of 97 bytes and
        // records of 50, record 3 starts at 197. The qint64 cast keeps the product from
        // overflowing int in a large table.
        if (n <= m_header.recordCount
            && m_file.seek(m_header.headerLength + qint64(n - 1) * m_header.recordLength))
            record = m_file.read(m_header.recordLength);
        QStringList values;
        values.reserve(m_columnCount);
        for (int f = 0; f < m_columnCount; ++f) {
            // A record past the end, a failed seek and a short read all fail this length test and
            // give empty values, never part of a record.
            values.append(record.size() == m_header.recordLength
                              ? platform::fromWindows1252(record.mid(m_header.starts[size_t(f)], m_header.widths[size_t(f)]))
                              : QString());
        }
        return values;
    }

    QStringList columnNames() override { return m_header.names; }
    std::vector<int> fieldWidths() const override { return m_header.widths; }

private:
    QFile m_file;
    DBaseHeader m_header;
    int m_columnCount;
};

} // namespace

std::unique_ptr<BrowsedList> openBrowsedList(const QString& kind, ListEncoding encoding, const QString& path,
                                             int columnCount, ListReadScope* reading)
{
    if (isTextKind(kind))
        return std::make_unique<TextListRows>(kind, encoding, path, columnCount, reading);
    if (kind == kindDBase)
        return std::make_unique<DBaseRows>(path, columnCount);
    // An empty factory is tested first, since calling an empty std::function would throw
    // std::bad_function_call instead of the list error.
    if (kind == kindExcel && workbookBrowser())
        return workbookBrowser()(path, columnCount);
    throw ListReadError(couldNotReadMessage(path));
}

// Replaces any factory set earlier; passing an empty one makes workbooks unreadable again.
void setWorkbookBrowser(WorkbookBrowserFactory factory)
{
    workbookBrowser() = std::move(factory);
}

} // namespace listio
