#include "listio/browsedlist.h"

#include "listio/textlist.h"
#include "platform/text.h"

#include <QFile>

namespace listio {

namespace {

WorkbookBrowserFactory& workbookBrowser()
{
    static WorkbookBrowserFactory factory;
    return factory;
}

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
    TextListRows(const QString& kind, const QString& path, int columnCount)
        : m_lines(readTextFile(path, listEncoding).lines),
          m_columnCount(columnCount),
          m_firstRecordLine(kindHasHeaderLine(kind) ? 1 : 0),
          m_hasNames(kindHasHeaderLine(kind)),
          m_splitter(kind, listEncoding, columnCount)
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

quint16 little16(const QByteArray& bytes, int at)
{
    return quint16(quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8));
}

// A dBase table, open for reading while it is browsed.
class DBaseRows : public BrowsedList {
public:
    DBaseRows(const QString& path, int columnCount) : m_file(path), m_columnCount(columnCount)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw ListReadError(couldNotReadMessage(path));
        const QByteArray header = m_file.read(32);
        if (header.size() < 32)
            throw ListReadError(couldNotReadMessage(path));
        // Where the records start is the header's own word: tables with padded headers (and
        // those of some writers) have more than the descriptors and their terminator before it.
        m_headerLength = little16(header, 8);
        m_recordLength = little16(header, 10);
        if (columnCount < 0 || qint64(32) * (columnCount + 1) + 1 > m_headerLength)
            throw ListReadError(couldNotReadMessage(path));
        const QByteArray descriptors = m_file.read(qint64(32) * columnCount);
        if (descriptors.size() < 32 * columnCount)
            throw ListReadError(couldNotReadMessage(path));
        int recordBytes = 1;   // the deletion flag
        bool ended = false;
        for (int i = 0; i < columnCount; ++i) {
            // Past the descriptors' terminator there are no more fields, whatever the count says.
            ended = ended || descriptors.at(32 * i) == '\r';
            if (ended) {
                m_names.append(QString());
                m_widths.push_back(0);
                continue;
            }
            QByteArray name = descriptors.mid(32 * i, 10);
            const qsizetype nul = name.indexOf('\0');
            if (nul >= 0)
                name.truncate(nul);
            while (name.endsWith(' '))
                name.chop(1);
            m_names.append(platform::fromWindows1252(name));
            const int width = quint8(descriptors.at(32 * i + 16));
            m_widths.push_back(width);
            recordBytes += width;
        }
        if (recordBytes > m_recordLength)
            throw ListReadError(couldNotReadMessage(path));
    }

    QStringList row(int n) override
    {
        if (n <= 0)
            return m_names;
        QStringList values;
        values.reserve(m_columnCount);
        QByteArray record;
        if (m_file.seek(m_headerLength + qint64(n - 1) * m_recordLength))
            record = m_file.read(m_recordLength);
        if (record.size() < m_recordLength)
            record.clear();   // beyond the last record
        int at = 1;
        for (int width : m_widths) {
            values.append(record.isEmpty() ? QString() : platform::fromWindows1252(record.mid(at, width)));
            at += width;
        }
        return values;
    }

    QStringList columnNames() override { return m_names; }
    std::vector<int> fieldWidths() const override { return m_widths; }

private:
    QFile m_file;
    int m_columnCount;
    qint64 m_headerLength = 0;
    int m_recordLength = 0;
    QStringList m_names;
    std::vector<int> m_widths;
};

} // namespace

std::unique_ptr<BrowsedList> openBrowsedList(const QString& kind, const QString& path, int columnCount)
{
    if (isTextKind(kind))
        return std::make_unique<TextListRows>(kind, path, columnCount);
    if (kind == kindDBase)
        return std::make_unique<DBaseRows>(path, columnCount);
    if (kind == kindExcel && workbookBrowser())
        return workbookBrowser()(path, columnCount);
    throw ListReadError(couldNotReadMessage(path));
}

void setWorkbookBrowser(WorkbookBrowserFactory factory)
{
    workbookBrowser() = std::move(factory);
}

} // namespace listio
