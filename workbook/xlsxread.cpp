// .xlsx packages read through libzip: the package's parts bounded in size, its relationships,
// shared strings, styles and worksheets into the model.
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

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

zip_t* openArchive(const QString& path)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CHECKCONS, &code);
    if (archive)
        return archive;
    if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
        throw Error(QStringLiteral("The workbook %1 could not be opened.").arg(fileNameOf(path)));
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw Error(QStringLiteral("The workbook %1 is damaged: %2.").arg(fileNameOf(path), reason));
}

[[noreturn]] void partDamaged(const QByteArray& name, int zipErrorCode)
{
    zip_error_t error;
    zip_error_init_with_code(&error, zipErrorCode);
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw Error(QStringLiteral("The workbook is damaged: its part %1 cannot be read (%2).").arg(QString::fromUtf8(name), reason));
}

// A large worksheet unpacked on a thread of its own while this one reads it, the reader taking the
// bytes as they are written (ArrivingBytes): the unpacking costs about as much as the reading.
// The part's damage (packed data that is bad, too short or too long, a wrong checksum) is known
// once the unpacking ends: finish() waits for that and throws it, and is asked first when reading
// fails, so that a damaged part is reported as such, not by the fault it makes.
class UnpackingAhead {
public:
    UnpackingAhead() = default;
    UnpackingAhead(const UnpackingAhead&) = delete;
    UnpackingAhead& operator=(const UnpackingAhead&) = delete;
    // The thread is never left running, nor its room freed while it writes.
    ~UnpackingAhead()
    {
        if (m_thread.joinable()) {
            m_arriving->giveUp();
            m_thread.join();
        }
    }

    // Parts up to this size are unpacked before they are read: a thread would save little.
    static constexpr qint64 threshold = 1024 * 1024;

    // Starts unpacking the part into room of its size, returned; false (nothing started, the file
    // left open) when no thread is to be had.
    bool start(zip_file_t* file, const QByteArray& name, const zip_stat_t& st, QByteArray& data)
    {
        m_data = QByteArray(qsizetype(st.size), Qt::Uninitialized);
        char* const out = m_data.data(); // taken before the room is shared, so that it never moves
        m_arriving.emplace(out, m_data.size());
        try {
            m_thread = std::thread([this, file, name, st, out] {
                try {
                    PartReader::unpackInto(file, name, st, out, &*m_arriving);
                } catch (...) {
                    m_failure = std::current_exception();
                    m_arriving->failed(m_failure);
                }
            });
        } catch (const std::system_error&) {
            m_arriving.reset();
            m_data = QByteArray();
            return false;
        }
        data = m_data;
        return true;
    }
    // The bytes being unpacked; null when the part was unpacked before reading.
    ArrivingBytes* bytes() { return m_arriving ? &*m_arriving : nullptr; }
    // Waits for the unpacking to end; throws the part's damage.
    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    QByteArray m_data; // the room written, kept until the thread has ended
    std::optional<ArrivingBytes> m_arriving;
    std::exception_ptr m_failure; // written by the thread, read once it has ended
    std::thread m_thread;
};

QByteArray PartReader::unpack(zip_file_t* file, const QByteArray& name, const zip_stat_t& st, UnpackingAhead* ahead)
{
    QByteArray data;
    try {
        if (ahead && qint64(st.size) > UnpackingAhead::threshold && ahead->start(file, name, st, data))
            return data;
        data = QByteArray(qsizetype(st.size), Qt::Uninitialized);
    } catch (...) { // no room for the part: the file is closed here, as unpacking would have
        zip_fclose(file);
        throw;
    }
    unpackInto(file, name, st, data.data(), nullptr);
    return data;
}

[[noreturn]] void xmlFailure(const QXmlStreamReader& xml, const QByteArray& part)
{
    throw Error(QStringLiteral("The workbook is damaged: %1 in %2, line %3.")
                    .arg(xml.errorString(), QString::fromUtf8(part))
                    .arg(xml.lineNumber()));
}

// Reads the next token of a small part; a document type declaration is refused.
QXmlStreamReader::TokenType nextToken(QXmlStreamReader& xml, const QByteArray& part)
{
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::DTD)
        throw Error(QStringLiteral("The workbook is damaged: it declares a document type, which "
                                   "workbooks never do in %1.")
                        .arg(QString::fromUtf8(part)));
    if (xml.hasError())
        xmlFailure(xml, part);
    return token;
}

// A package-relative part name from a relationship target, or empty when it leads outside.
QByteArray resolveTarget(const QByteArray& sourcePart, const QString& target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList segments;
    QString path = decoded;
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    } else {
        const qsizetype slash = sourcePart.lastIndexOf('/');
        if (slash >= 0)
            path = QString::fromUtf8(sourcePart.left(slash + 1)) + path;
    }
    for (const QString& segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            if (segments.isEmpty())
                return {};
            segments.removeLast();
            continue;
        }
        segments.push_back(segment);
    }
    return segments.join(u'/').toUtf8();
}

QByteArray relationshipsPartOf(const QByteArray& part)
{
    const qsizetype slash = part.lastIndexOf('/');
    return part.left(slash + 1) + "_rels/" + part.mid(slash + 1) + ".rels";
}

QHash<QString, Relationship> readRelationships(const PartReader& reader, const QByteArray& part,
                                               bool required)
{
    QHash<QString, Relationship> out;
    const QByteArray relsPart = relationshipsPartOf(part);
    if (!required && reader.find(relsPart) < 0)
        return out;
    QXmlStreamReader xml(reader.read(relsPart));
    while (nextToken(xml, relsPart) != QXmlStreamReader::EndDocument) {
        if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        out.insert(a.value(QLatin1StringView("Id")).toString(),
                   {a.value(QLatin1StringView("Type")).toString(), a.value(QLatin1StringView("Target")).toString(),
                    a.value(QLatin1StringView("TargetMode")).compare(u"External", Qt::CaseInsensitive) == 0});
    }
    return out;
}

// Whether text holds "_x", which may start an _xHHHH_ escape.
bool mayHoldEscape(QByteArrayView text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '_', std::size_t(end - p)));
        if (!p)
            return false;
        if (++p < end && *p == 'x')
            return true;
    }
    return false;
}

// The text of a string item or an inline string, gathered from its text pieces. A text that
// stands in the part as it is (one piece, no references, no _xHHHH_ escapes) is kept as its place
// in the part rather than as a copy, and is not copied while it is gathered either.
class GatheredText {
public:
    void clear()
    {
        if (!m_bytes.isEmpty())
            m_bytes.resize(0); // keeps its room for the next text
        m_text = {};
        m_pieces = 0;
        m_inPart = false;
    }
    void add(const XmlScanner& xml, QByteArrayView data)
    {
        if (m_pieces++ == 0 && xml.textStandsAsIs()) {
            m_begin = xml.begin();
            m_text = data.sliced(m_begin, xml.end() - m_begin);
            m_inPart = true;
            return;
        }
        if (m_inPart)
            m_bytes.append(m_text.data(), m_text.size());
        m_inPart = false;
        xml.appendText(m_bytes);
        m_text = m_bytes;
    }
    // The whole text is the one piece at begin in the part, read by the caller itself.
    void takePlace(qsizetype begin, QByteArrayView text)
    {
        m_begin = begin;
        m_text = text;
        m_inPart = true;
        m_pieces = 1;
    }
    QByteArrayView bytes() const { return m_text; }
    std::uint32_t addTo(StringPool& pool, std::uint32_t store) const
    {
        const bool escaped = mayHoldEscape(m_text);
        if (m_inPart && !escaped)
            return pool.addPlace(store, m_begin, m_text.size());
        return escaped ? pool.add(unescapeSpreadsheetText(m_text)) : pool.addUtf8(m_text);
    }

private:
    QByteArray m_bytes;     // the text when it had to be resolved or joined
    QByteArrayView m_text;  // the text gathered: in the part or in m_bytes
    qsizetype m_begin = 0;
    int m_pieces = 0;
    bool m_inPart = false;
};

void readSharedStrings(Workbook::Book& book, const QByteArray& part, const QByteArray& data)
{
    XmlScanner xml(data, QString::fromUtf8(part));
    const std::uint32_t store = book.strings.addStore(data);
    GatheredText text;
    bool inItem = false, capture = false;
    int phonetic = 0;
    for (XmlScanner::Token t = xml.next(); t != XmlScanner::EndOfDocument; t = xml.next()) {
        if (t == XmlScanner::StartElement) {
            if (xml.depth() == 1 && !is(xml.name(), "sst"))
                xml.fail(QStringLiteral("the shared string table is missing"), xml.begin());
            if (xml.depth() == 2 && is(xml.name(), "si")) {
                inItem = true;
                text.clear();
            } else if (inItem && is(xml.name(), "rPh")) {
                ++phonetic;
            } else if (inItem && !phonetic && is(xml.name(), "t")) {
                capture = true;
            }
        } else if (t == XmlScanner::Text) {
            if (capture)
                text.add(xml, data);
        } else {
            if (xml.depth() == 1 && is(xml.name(), "si")) {
                text.addTo(book.strings, store);
                inItem = false;
            } else if (is(xml.name(), "rPh")) {
                --phonetic;
            } else if (is(xml.name(), "t")) {
                capture = false;
            }
        }
    }
}

void readStyles(Workbook::Book& book, const QByteArray& part, const QByteArray& data)
{
    QHash<int, QString> custom;
    std::vector<int> xfIds;
    QXmlStreamReader xml(data);
    QString parent;
    int depth = 0;
    QStringList path;
    while (nextToken(xml, part) != QXmlStreamReader::EndDocument) {
        if (xml.tokenType() == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = xml.name().toString();
            if (depth == 3 && name == u"numFmt" && path.value(1) == u"numFmts") {
                bool ok = false;
                const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt(&ok);
                if (ok)
                    custom.insert(id, xml.attributes().value(QLatin1StringView("formatCode")).toString());
            } else if (depth == 3 && name == u"xf" && path.value(1) == u"cellXfs") {
                xfIds.push_back(xml.attributes().value(QLatin1StringView("numFmtId")).toInt());
            }
            path.push_back(name);
        } else if (xml.tokenType() == QXmlStreamReader::EndElement) {
            --depth;
            path.removeLast();
        }
    }
    QHash<int, std::uint32_t> indexOfId;
    for (int id : xfIds) {
        auto found = indexOfId.find(id);
        if (found == indexOfId.end()) {
            FormatEntry entry;
            entry.id = id;
            entry.code = custom.contains(id) ? custom.value(id) : builtinFormatCode(id);
            entry.compiled = NumberFormat(entry.code);
            book.formats.push_back(std::move(entry));
            found = indexOfId.insert(id, std::uint32_t(book.formats.size() - 1));
        }
        book.xfFormat.push_back(*found);
    }
}

QByteArrayView clip(QByteArrayView v, qsizetype n)
{
    return v.first(std::min(v.size(), n));
}

bool parseInt(QByteArrayView digits, int max, int& out)
{
    if (digits.isEmpty() || digits.size() > 9)
        return false;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return v >= 1 && v <= max;
}

// "B12" -> column 2, row 12; false for a reference that is not a cell within the limits.
bool parseReference(QByteArrayView ref, int& row, int& column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) {
        col = col * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > maxColumns)
        return false;
    column = col;
    return parseInt(ref.sliced(i), maxRows, row);
}

double serialFromIsoDate(const QString& text, bool date1904, bool& ok)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    ok = dt.isValid();
    if (!ok)
        return 0;
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double days = double(base.daysTo(dt.date()));
    if (!date1904 && days < 61)
        days -= 1; // before the day the 1900 system counts in
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// A cell element in its plain form, read straight from the part's bytes.
struct PlainCell {
    enum Content { None, Value, Inline } content = None;
    QByteArrayView r, s, t;  // its attributes (null when missing)
    QByteArrayView text;     // of its value or inline string
    qsizetype textBegin = 0;
    qsizetype endTag = 0;    // where its end tag starts (after "/>" for an empty element)
    qsizetype end = 0;       // one past the element
    bool ranOut = false;     // the bytes ended before the form was told: more may tell it
};

// Whether the bytes at `at` are the literal; when there are too few of them to tell, notes that
// the bytes ran out.
template <std::size_t N>
bool startsWithAt(QByteArrayView data, qsizetype at, const char (&literal)[N], PlainCell& cell)
{
    if (data.size() - at < qsizetype(N - 1)) [[unlikely]] {
        cell.ranOut = true;
        return false;
    }
    return std::memcmp(data.data() + at, literal, N - 1) == 0;
}

// Reads the cell element at `at` when it has the plain form that spreadsheet programs write:
// <c> with only r, s and t attributes in double quotes and single spaces, empty, or holding
// <v>text</v> or <is><t>text</t></is> (t perhaps with xml:space="preserve"), the text without
// references and carriage returns. Such an element is well-formed as it stands, and reads as it
// would token by token. False for any other form, which the caller reads token by token.
// The bytes may be the first of a part still arriving: ranOut then tells whether it is worth
// asking again with more.
bool readPlainCell(QByteArrayView data, qsizetype at, PlainCell& cell)
{
    const char* s = data.data();
    const qsizetype n = data.size();
    cell.ranOut = false;
    if (!startsWithAt(data, at, "<c ", cell))
        return false;
    cell = PlainCell();
    // Whether the bytes before end are there to look at.
    const auto here = [&](qsizetype end) {
        if (end <= n) [[likely]]
            return true;
        cell.ranOut = true;
        return false;
    };
    qsizetype p = at + 2;
    while (here(p + 5) && s[p] == ' ') {
        QByteArrayView* attribute = s[p + 1] == 'r' ? &cell.r : s[p + 1] == 's' ? &cell.s : s[p + 1] == 't' ? &cell.t : nullptr;
        if (!attribute || !attribute->isNull() || s[p + 2] != '=' || s[p + 3] != '"')
            return false;
        qsizetype q = p + 4;
        while (here(q + 1) && s[q] != '"') {
            if (s[q] == '<' || s[q] == '&')
                return false;
            ++q;
        }
        if (q >= n)
            return false;
        *attribute = data.sliced(p + 4, q - p - 4);
        p = q + 1;
    }
    if (startsWithAt(data, p, "/>", cell)) {
        cell.endTag = cell.end = p + 2;
        return true;
    }
    if (!here(p + 1) || s[p] != '>')
        return false;
    ++p;
    if (startsWithAt(data, p, "</c>", cell)) {
        cell.endTag = p;
        cell.end = p + 4;
        return true;
    }
    bool inlineText = true;
    if (startsWithAt(data, p, "<v>", cell)) {
        cell.content = PlainCell::Value;
        cell.textBegin = p + 3;
        inlineText = false;
    } else if (startsWithAt(data, p, "<is><t>", cell)) {
        cell.content = PlainCell::Inline;
        cell.textBegin = p + 7;
    } else if (startsWithAt(data, p, "<is><t xml:space=\"preserve\">", cell)) {
        cell.content = PlainCell::Inline;
        cell.textBegin = p + 28;
    } else {
        return false;
    }
    // Cell texts are short: one look at each byte finds the end and any reference or carriage
    // return.
    qsizetype textEnd = cell.textBegin;
    while (here(textEnd + 1) && s[textEnd] != '<') {
        if (s[textEnd] == '&' || s[textEnd] == '\r')
            return false;
        ++textEnd;
    }
    cell.text = data.sliced(cell.textBegin, textEnd - cell.textBegin);
    const bool closed = inlineText ? startsWithAt(data, textEnd, "</t></is></c>", cell) : startsWithAt(data, textEnd, "</v></c>", cell);
    if (!closed)
        return false;
    cell.end = textEnd + (inlineText ? 13 : 8);
    cell.endTag = cell.end - 4;
    return true;
}

// Reads the rows and cells of a worksheet part into its sheet, with the places of its sheet data
// and dimension elements.
class WorksheetReader {
public:
    // arriving: the part's bytes as they are unpacked, when they are (data then is their room).
    WorksheetReader(Workbook::Book& book, Sheet& sheet, const QByteArray& data, std::uint32_t sharedCount,
                    ArrivingBytes* arriving)
        : m_book(book), m_sheet(sheet), m_sharedCount(sharedCount), m_partName(QString::fromUtf8(sheet.part)),
          m_xml(arriving ? XmlScanner(*arriving, m_partName) : XmlScanner(data, m_partName)),
          m_store(book.strings.addStore(data))
    {
    }

    void read()
    {
        for (;;) {
            if (readPlainCellsHere())
                continue;
            const XmlScanner::Token token = m_xml.next();
            if (token == XmlScanner::EndOfDocument)
                break;
            if (token == XmlScanner::StartElement)
                startElement();
            else if (token == XmlScanner::Text)
                addText();
            else
                endElement();
        }
        if (!m_sawSheetData)
            throw Error(QStringLiteral("The workbook is damaged: the worksheet %1 has no sheet data.").arg(m_partName));
    }

private:
    enum class In { Other, Value, Inline };

    // Inside a row the cells are mostly in their plain form, and read straight from the bytes; any
    // other form is read token by token. True when a plain cell was read here, or when more bytes
    // are to come that may show one.
    bool readPlainCellsHere()
    {
        if (!m_row || m_xml.depth() != 3 || !m_sheet.prefix.isEmpty())
            return false;
        const qsizetype at = m_xml.position();
        if (at >= 0 && readPlainCell(m_xml.bytes(), at, m_plain)) {
            takePlainCell(at);
            return true;
        }
        return at >= 0 && m_plain.ranOut && m_xml.awaitMore(at); // the cell may yet prove plain
    }

    void takePlainCell(qsizetype at)
    {
        startCell(m_plain.r, m_plain.s, m_plain.t, at);
        m_hasValue = m_plain.content == PlainCell::Value;
        m_hasInline = m_plain.content == PlainCell::Inline;
        if (!m_plain.text.isEmpty())
            m_text.takePlace(m_plain.textBegin, m_plain.text);
        endCell(m_plain.endTag, m_plain.end);
        m_xml.resumeAt(m_plain.end);
    }

    void startElement()
    {
        const int depth = m_xml.depth();
        const QByteArrayView name = m_xml.name();
        if (depth == 1) {
            if (!is(name, "worksheet"))
                m_xml.fail(QStringLiteral("the worksheet is missing"), m_xml.begin());
        } else if (depth == 2) {
            startWorksheetChild(name);
        } else if (m_inSheetData && depth == 3 && is(name, "row")) {
            startRow();
        } else if (m_row && depth == 4 && is(name, "c")) {
            startCell(m_xml.attribute("r"), m_xml.attribute("s"), m_xml.attribute("t"), m_xml.begin());
        } else if (m_row && depth == 5) {
            startCellChild(name);
        } else if (m_in == In::Inline && depth >= 6) {
            if (is(name, "rPh"))
                ++m_phonetic;
            else if (is(name, "t") && !m_phonetic)
                m_capture = true;
        }
    }

    void startWorksheetChild(QByteArrayView name)
    {
        if (is(name, "sheetData")) {
            if (m_sawSheetData)
                m_xml.fail(QStringLiteral("there are two sheet data elements"), m_xml.begin());
            m_inSheetData = m_sawSheetData = true;
            m_sheet.sheetDataBegin = m_xml.begin();
            m_sheet.prefix = m_xml.qualifiedName().first(m_xml.qualifiedName().size() - name.size()).toByteArray();
        } else if (is(name, "dimension") && !m_sawSheetData) {
            m_sheet.dimensionBegin = m_xml.begin();
        }
    }

    void startRow()
    {
        int number = m_lastRow + 1;
        const QByteArrayView r = m_xml.attribute("r");
        if (!r.isNull() && !parseInt(r, maxRows, number))
            m_xml.fail(QStringLiteral("the row number \"%1\" is not between 1 and %2")
                           .arg(QString::fromUtf8(clip(r, 20)))
                           .arg(maxRows),
                       m_xml.begin());
        if (number <= m_lastRow)
            m_xml.fail(QStringLiteral("row %1 comes after row %2").arg(number).arg(m_lastRow), m_xml.begin());
        m_lastRow = number;
        m_lastColumn = 0;
        Row& added = m_sheet.rows.emplace_back();
        added.number = number;
        added.rawBegin = std::uint32_t(m_xml.begin());
        added.rawLength = std::uint32_t(m_xml.end() - (m_xml.selfClosing() ? 2 : 1) - m_xml.begin());
        const QByteArrayView hidden = m_xml.attribute("hidden");
        added.hidden = hidden == "1" || hidden == "true";
        m_row = &added;
    }

    void startCellChild(QByteArrayView name)
    {
        if (is(name, "v")) {
            m_in = In::Value;
            m_hasValue = m_capture = true;
        } else if (is(name, "is")) {
            m_in = In::Inline;
            m_hasInline = true;
        } else if (is(name, "f")) {
            m_sheet.hasFormulas = true;
        }
    }

    void addText()
    {
        if (m_capture)
            m_text.add(m_xml, m_xml.bytes());
    }

    // An end tag: the depth is that of its parent.
    void endElement()
    {
        const int depth = m_xml.depth();
        const QByteArrayView name = m_xml.name();
        if (depth == 1 && is(name, "sheetData")) {
            m_inSheetData = false;
            m_row = nullptr;
            m_sheet.sheetDataEnd = m_xml.end();
        } else if (depth == 1 && is(name, "dimension") && m_sheet.dimensionBegin >= 0 && m_sheet.dimensionEnd < 0) {
            m_sheet.dimensionEnd = m_xml.end();
        } else if (m_row && depth == 2 && is(name, "row")) {
            keepCells(*m_row);
            m_row = nullptr;
        } else if (m_row && depth == 3 && is(name, "c")) {
            endCell(m_xml.begin(), m_xml.end());
        } else if (m_row && depth == 4) {
            m_capture = false;
            m_in = In::Other;
        } else if (m_in == In::Inline && depth >= 5) {
            if (is(name, "rPh"))
                --m_phonetic;
            else if (is(name, "t"))
                m_capture = false;
        }
    }

    // Keeps the cells gathered in one allocation for the row. A row gets room for as many cells
    // as the widest row before it (up to 64), so that the columns a list writer fills in later
    // seldom move a row's cells again.
    void keepCells(Row& into)
    {
        if (m_rowCells.empty())
            return;
        m_widest = std::max(m_widest, m_rowCells.size());
        into.cells.reserve(std::max(m_rowCells.size(), std::min<std::size_t>(m_widest, 64)));
        into.cells.assign(m_rowCells.begin(), m_rowCells.end());
        m_rowCells.clear();
    }

    void cellFailure(const QString& what)
    {
        m_xml.fail(QStringLiteral("cell %1 %2").arg(QString::fromLatin1(cellName(m_cellRow, m_cell.column)), what),
                   m_cellAt);
    }

    // The column of a cell starting at begin, from its reference r when it has one.
    int cellColumn(QByteArrayView r, qsizetype begin)
    {
        int column = m_lastColumn + 1;
        if (!r.isNull()) {
            int refRow = 0;
            if (!parseReference(r, refRow, column))
                m_xml.fail(QStringLiteral("the cell reference \"%1\" lies beyond row %2 or column %3")
                               .arg(QString::fromUtf8(clip(r, 20)))
                               .arg(maxRows)
                               .arg(maxColumns),
                           begin);
            if (refRow != m_row->number)
                m_xml.fail(QStringLiteral("the cell %1 lies outside its row %2")
                               .arg(QString::fromUtf8(clip(r, 20)))
                               .arg(m_row->number),
                           begin);
        }
        if (column > maxColumns)
            m_xml.fail(QStringLiteral("row %1 has a cell beyond column %2").arg(m_row->number).arg(maxColumns), begin);
        if (column <= m_lastColumn)
            m_xml.fail(QStringLiteral("the cells of row %1 are out of order").arg(m_row->number), begin);
        return column;
    }

    // A cell's start tag at begin, with its attributes r, s and t (null when missing).
    void startCell(QByteArrayView r, QByteArrayView s, QByteArrayView t, qsizetype begin)
    {
        m_cell = Cell();
        m_cellRow = m_row->number;
        m_cellAt = begin;
        const int column = cellColumn(r, begin);
        m_lastColumn = column;
        m_cell.column = std::uint16_t(column);
        m_cell.rawBegin = std::uint32_t(begin);
        int xf = 0;
        if (!s.isNull() && !is(s, "0") && !parseInt(s, 2147483647, xf))
            cellFailure(QStringLiteral("has a bad style number"));
        m_cell.xf = std::uint32_t(xf);
        m_type = t;
        m_text.clear();
        m_hasValue = m_hasInline = m_capture = false;
        m_phonetic = 0;
        m_in = In::Other;
    }

    // The cell's end tag from endTag to end.
    void endCell(qsizetype endTag, qsizetype end)
    {
        m_cellAt = endTag;
        takeCellValue();
        m_cell.rawLength = std::uint32_t(end - m_cell.rawBegin);
        m_rowCells.push_back(m_cell);
    }

    // Gives the cell its value as its type tells.
    void takeCellValue()
    {
        const QByteArrayView t = m_type;
        if (is(t, "s")) {
            if (m_hasValue)
                takeSharedString();
        } else if (is(t, "inlineStr")) {
            if (m_hasInline)
                takeText();
        } else if (is(t, "str")) {
            if (m_hasValue)
                takeText();
        } else if (is(t, "b")) {
            if (m_hasValue)
                takeBool();
        } else if (is(t, "e")) {
            if (m_hasValue)
                takeError();
        } else if (is(t, "d")) {
            if (m_hasValue)
                takeDate();
        } else if (t.isEmpty() || is(t, "n")) {
            takeNumber();
        } else {
            cellFailure(QStringLiteral("has the unknown type \"%1\"").arg(QString::fromUtf8(clip(t, 20))));
        }
    }

    void takeSharedString()
    {
        int index = 0;
        const QByteArrayView digits = m_text.bytes().trimmed();
        if (is(digits, "0"))
            index = 0;
        else if (!parseInt(digits, 2147483647, index))
            cellFailure(QStringLiteral("has a bad shared string number"));
        if (std::uint32_t(index) >= m_sharedCount)
            cellFailure(QStringLiteral("refers to shared string %1, but there are only %2").arg(index).arg(m_sharedCount));
        m_cell.kind = CellKind::Text;
        m_cell.value.index = std::uint32_t(index);
    }

    void takeText()
    {
        m_cell.kind = CellKind::Text;
        m_cell.value.index = m_text.addTo(m_book.strings, m_store);
    }

    void takeBool()
    {
        const QByteArrayView value = m_text.bytes().trimmed();
        m_cell.kind = CellKind::Bool;
        m_cell.value.index = is(value, "1") || is(value, "true") ? 1 : 0;
    }

    void takeError()
    {
        m_cell.kind = CellKind::Error;
        m_cell.value.index = m_book.addString(QString::fromUtf8(m_text.bytes().trimmed()));
    }

    // A date as ISO text becomes its serial number; a date that cannot be read stays text.
    void takeDate()
    {
        const QString value = QString::fromUtf8(m_text.bytes().trimmed());
        bool ok = false;
        const double serial = serialFromIsoDate(value, m_book.date1904, ok);
        if (ok) {
            m_cell.kind = CellKind::Number;
            m_cell.value.number = serial;
        } else {
            m_cell.kind = CellKind::Text;
            m_cell.value.index = m_book.addString(value);
        }
    }

    void takeNumber()
    {
        const QByteArrayView number = m_text.bytes().trimmed();
        if (!m_hasValue || number.isEmpty())
            return;
        double v = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
        if (ec != std::errc() || end != number.data() + number.size())
            cellFailure(QStringLiteral("holds \"%1\" where a number belongs").arg(QString::fromUtf8(clip(number, 40))));
        m_cell.kind = CellKind::Number;
        m_cell.value.number = v;
    }

    Workbook::Book& m_book;
    Sheet& m_sheet;
    const std::uint32_t m_sharedCount;
    const QString m_partName;
    XmlScanner m_xml;
    const std::uint32_t m_store;
    GatheredText m_text; // of the cell's value, inline string or formula text
    bool m_inSheetData = false, m_sawSheetData = false;
    Row* m_row = nullptr;
    std::vector<Cell> m_rowCells; // of the row being read
    std::size_t m_widest = 0;
    int m_lastRow = 0, m_lastColumn = 0;
    PlainCell m_plain;
    // The cell being read.
    Cell m_cell;
    int m_cellRow = 0;
    QByteArrayView m_type; // a view into the part's bytes, which outlive the scanner's tokens
    bool m_hasValue = false, m_hasInline = false, m_capture = false;
    int m_phonetic = 0;
    In m_in = In::Other;
    qsizetype m_cellAt = 0; // where a fault of the cell is reported: its start tag, then its end tag
};

// arriving: the part's bytes as they are unpacked, when they are (data then is their room).
void readWorksheet(Workbook::Book& book, Sheet& sheet, const QByteArray& data, std::uint32_t sharedCount,
                   ArrivingBytes* arriving)
{
    WorksheetReader(book, sheet, data, sharedCount, arriving).read();
}

// The file's size and time of change, to tell whether another program changed it.
void noteFileState(Workbook::Book& book)
{
    const QFileInfo info(book.path);
    book.fileSize = info.size();
    book.fileModified = info.lastModified().toMSecsSinceEpoch();
}

} // namespace xlsx

using namespace xlsx;

void readXlsx(Workbook::Book& book)
{
    book.archive = openArchive(book.path);
    noteFileState(book);
    const PartReader reader{book};

    // The package's main part, through the package relationships.
    QByteArray workbookPart = "xl/workbook.xml";
    for (const Relationship& r : readRelationships(reader, QByteArray(), false))
        if (r.type.endsWith(u"/officeDocument") && !r.external) {
            workbookPart = resolveTarget(QByteArray(), r.target);
            break;
        }
    if (reader.find(workbookPart) < 0)
        throw Error(QStringLiteral("The file %1 is not an Excel workbook.").arg(fileNameOf(book.path)));
    book.workbookPart = workbookPart;

    struct SheetEntry {
        QString name, id;
    };
    std::vector<SheetEntry> entries;
    {
        QXmlStreamReader xml(reader.read(workbookPart));
        while (nextToken(xml, workbookPart) != QXmlStreamReader::EndDocument) {
            if (xml.tokenType() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"workbookPr") {
                const QStringView v = xml.attributes().value(QLatin1StringView("date1904"));
                book.date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == u"id" && a.namespaceUri().endsWith(relationshipsNamespacePrefix))
                        id = a.value().toString();
                entries.push_back({xml.attributes().value(QLatin1StringView("name")).toString(), id});
                if (entries.size() > std::size_t(maxSheets))
                    throw Error(QStringLiteral("The workbook has more than %1 sheets.").arg(maxSheets));
            }
        }
    }
    if (entries.empty())
        throw Error(QStringLiteral("The workbook %1 has no worksheet.").arg(fileNameOf(book.path)));

    const QHash<QString, Relationship> relationships = readRelationships(reader, workbookPart, true);
    auto partOf = [&](const Relationship& r) {
        const QByteArray part = r.external ? QByteArray() : resolveTarget(workbookPart, r.target);
        if (part.isEmpty())
            throw Error(QStringLiteral("The workbook is damaged: it names the part \"%1\", which lies "
                                       "outside the file.")
                            .arg(r.target));
        return part;
    };
    std::uint32_t sharedCount = 0;
    for (const Relationship& r : relationships) {
        if (r.type.endsWith(u"/sharedStrings")) {
            const QByteArray part = partOf(r);
            readSharedStrings(book, part, reader.read(part));
            sharedCount = std::uint32_t(book.strings.size());
        }
    }
    for (const Relationship& r : relationships)
        if (r.type.endsWith(u"/styles")) {
            const QByteArray part = partOf(r);
            readStyles(book, part, reader.read(part));
        }

    for (const SheetEntry& entry : entries) {
        Sheet& sheet = book.sheets.emplace_back();
        sheet.name = entry.name;
        const auto found = relationships.find(entry.id);
        if (found == relationships.end())
            throw Error(QStringLiteral("The workbook is damaged: the sheet \"%1\" has no part.").arg(entry.name));
        if (!found->type.endsWith(u"/worksheet")) {
            sheet.worksheet = false; // a chart or macro sheet: no cells
            continue;
        }
        sheet.part = partOf(*found);
        const zip_int64_t index = reader.find(sheet.part);
        if (index < 0)
            throw Error(QStringLiteral("The workbook is damaged: the part %1 of the worksheet \"%2\" is missing.")
                            .arg(QString::fromUtf8(sheet.part), entry.name));
        UnpackingAhead unpacking;
        sheet.text = reader.read(index, sheet.part, &unpacking);
        sheet.partSize = sheet.text.size();
        try {
            readWorksheet(book, sheet, sheet.text, sharedCount, unpacking.bytes());
        } catch (const Error&) {
            unpacking.finish(); // a damaged part is reported as such, not by the fault it makes
            throw;
        }
        unpacking.finish();
    }
}

} // namespace workbook
