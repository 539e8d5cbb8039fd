// .xlsx packages: read through libzip, and saved by writing the package anew beside the file and
// putting it in the file's place: the changed worksheets are written from the model (every element
// that did not change copied as it was read), every other part is copied as its packed bytes.
#include "workbook/model.h"
#include "workbook/package.h"
#include "workbook/xmlscan.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSaveFile>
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

namespace {

// No part of a workbook we read may unpack to more than this, nor, when larger than the bound of
// the ratio, expand more than the ratio. Below that bound a part unpacks whatever its ratio: a
// long text of one character repeated (a cell of megabytes) packs near deflate's limit.
constexpr qint64 maxPartSize = 256LL * 1024 * 1024;
constexpr qint64 maxRatio = 500; // worksheets pack 10 to 50 times; deflate's limit is about 1032
constexpr qint64 ratioBound = 16LL * 1024 * 1024;
constexpr int maxSheets = 4096;

const QString relationshipsNamespacePrefix = QStringLiteral("/relationships");

// Whether a name or value read is the literal; compared inline, as each of a sheet's tags is.
template <std::size_t N>
bool is(QByteArrayView bytes, const char (&literal)[N])
{
    return bytes.size() == qsizetype(N - 1) && std::memcmp(bytes.data(), literal, N - 1) == 0;
}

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

class UnpackingAhead;

struct PartReader {
    Workbook::Book& book;

    zip_int64_t find(const QByteArray& name) const
    {
        return zip_name_locate(book.archive, name.constData(), 0);
    }

    // The whole part, bounded in size and compression ratio; throws Error when it is missing,
    // damaged or too large.
    QByteArray read(const QByteArray& name) const
    {
        const zip_int64_t index = find(name);
        if (index < 0)
            throw Error(QStringLiteral("The workbook is damaged: its part %1 is missing.")
                            .arg(QString::fromUtf8(name)));
        return read(index, name);
    }

    // ahead: where a large deflated part is unpacked while it is read (else it is unpacked here).
    QByteArray read(zip_int64_t index, const QByteArray& name, UnpackingAhead* ahead = nullptr) const
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(book.archive, zip_uint64_t(index), 0, &st) != 0
            || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            throw Error(QStringLiteral("The workbook is damaged: its part %1 cannot be read.")
                            .arg(QString::fromUtf8(name)));
        const qint64 size = qint64(st.size), packed = qint64(st.comp_size);
        if (size > maxPartSize)
            throw Error(QStringLiteral("The workbook is too large to read: its part %1 unpacks to more than %2 MB.")
                            .arg(QString::fromUtf8(name))
                            .arg(maxPartSize / (1024 * 1024)));
        if (size > ratioBound && size > packed * maxRatio)
            throw Error(QStringLiteral("The workbook is refused: its part %1 is packed more tightly than any "
                                       "workbook is (%2 MB in %3 KB).")
                            .arg(QString::fromUtf8(name))
                            .arg(size / (1024 * 1024))
                            .arg(packed / 1024));
        const bool plainDeflate = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE
                                  && (st.valid & ZIP_STAT_CRC)
                                  && (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE);
        zip_file_t* file = zip_fopen_index(book.archive, zip_uint64_t(index), plainDeflate ? ZIP_FL_COMPRESSED : 0);
        if (!file)
            throw Error(QStringLiteral("The workbook is damaged: its part %1 cannot be read (%2).")
                            .arg(QString::fromUtf8(name), QString::fromUtf8(zip_strerror(book.archive))));
        if (plainDeflate)
            return unpack(file, name, st, ahead);
        QByteArray data(size, Qt::Uninitialized);
        qint64 got = 0;
        bool failed = false;
        while (got < size) {
            const zip_int64_t n = zip_fread(file, data.data() + got, zip_uint64_t(size - got));
            if (n <= 0) {
                failed = n < 0 || got < size;
                break;
            }
            got += n;
        }
        char extra = 0;
        if (!failed && zip_fread(file, &extra, 1) != 0) // more data than the directory declares
            failed = true;
        const QString reason = QString::fromUtf8(zip_file_strerror(file));
        zip_fclose(file);
        if (failed)
            throw Error(QStringLiteral("The workbook is damaged: its part %1 cannot be read (%2).")
                            .arg(QString::fromUtf8(name), reason));
        return data;
    }

    // A deflated part, its packed bytes read from the open file (which this closes), unpacked
    // in one pass into room of the part's size at out, its checksum taken on each step while it is
    // still in the cache. libzip's own reader hands a part over in small pieces through several
    // copies, which for a 30 MB worksheet costs as much again as the unpacking. Faults are those
    // libzip reports: more or fewer bytes than the directory declares, bad packed data, a wrong
    // checksum. arriving, when given, is told of each step's bytes; the unpacking stops early
    // when its reader gives up.
    static void unpackInto(zip_file_t* file, const QByteArray& name, const zip_stat_t& st, char* out,
                           ArrivingBytes* arriving)
    {
        struct Unpacking {
            zip_file_t* file;
            z_stream stream{};
            bool started = false;
            ~Unpacking()
            {
                if (started)
                    inflateEnd(&stream);
                zip_fclose(file);
            }
        } u{file};
        if (inflateInit2(&u.stream, -MAX_WBITS) != Z_OK) // raw deflate, as zip entries hold it
            throw std::bad_alloc();
        u.started = true;
        constexpr qint64 step = 256 * 1024;
        const qint64 size = qint64(st.size);
        QByteArray packed(qsizetype(std::clamp<zip_uint64_t>(st.comp_size, 1, step)), Qt::Uninitialized);
        zip_uint64_t packedLeft = st.comp_size;
        qint64 made = 0;
        char beyond = 0; // room for one byte past the declared size, to catch a part that holds more
        std::uint32_t crc = std::uint32_t(crc32(0L, Z_NULL, 0));
        for (;;) {
            if (u.stream.avail_in == 0 && packedLeft > 0) {
                const zip_int64_t n = zip_fread(file, packed.data(), std::min<zip_uint64_t>(packedLeft, zip_uint64_t(packed.size())));
                if (n <= 0)
                    partDamaged(name, ZIP_ER_READ);
                packedLeft -= zip_uint64_t(n);
                u.stream.next_in = reinterpret_cast<Bytef*>(packed.data());
                u.stream.avail_in = uInt(n);
            }
            const qint64 room = std::min(size - made, step);
            u.stream.next_out = room > 0 ? reinterpret_cast<Bytef*>(out + made) : reinterpret_cast<Bytef*>(&beyond);
            u.stream.avail_out = room > 0 ? uInt(room) : 1u;
            const uInt packedBefore = u.stream.avail_in;
            const int status = inflate(&u.stream, Z_NO_FLUSH);
            if (room == 0 && u.stream.avail_out == 0)
                partDamaged(name, ZIP_ER_INCONS); // more than declared
            const qint64 got = room - qint64(u.stream.avail_out);
            if (room > 0) {
                crc = std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(out + made), z_size_t(got)));
                made += got;
                if (arriving && !arriving->arrived(made))
                    return;
            }
            if (status == Z_STREAM_END)
                break;
            if (status == Z_BUF_ERROR && u.stream.avail_in == 0 && packedLeft == 0)
                partDamaged(name, ZIP_ER_COMPRESSED_DATA); // the packed data ends before its stream
            if (status == Z_BUF_ERROR && got == 0 && u.stream.avail_in == packedBefore && packedBefore > 0)
                partDamaged(name, ZIP_ER_COMPRESSED_DATA); // no step forward can be made
            if (status != Z_OK && status != Z_BUF_ERROR)
                partDamaged(name, ZIP_ER_COMPRESSED_DATA);
        }
        if (made != size)
            partDamaged(name, ZIP_ER_INCONS);
        if (crc != std::uint32_t(st.crc))
            partDamaged(name, ZIP_ER_CRC);
    }

private:
    static QByteArray unpack(zip_file_t* file, const QByteArray& name, const zip_stat_t& st, UnpackingAhead* ahead);
};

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

struct Relationship {
    QString type, target;
    bool external = false;
};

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

bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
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

// ---- rows moved with everything that refers to them ----

// A tag in a stretch of XML read for a few of its attributes and texts: the small parts, a cell's
// element, and the part of a sheet after its cells.
struct Tag {
    qsizetype begin = 0, end = 0; // the whole tag
    QByteArrayView name;          // without its namespace prefix
    bool closing = false, selfClosing = false;
};

class TagWalker {
public:
    explicit TagWalker(QByteArrayView data, qsizetype from = 0) : m_data(data), m_pos(from) {}
    bool next(Tag& tag)
    {
        const qsizetype n = m_data.size();
        for (;;) {
            const qsizetype lt = m_data.indexOf('<', m_pos);
            if (lt < 0 || lt + 1 >= n)
                return false;
            const QByteArrayView rest = m_data.sliced(lt);
            if (rest.startsWith("<!--")) {
                skipPast("-->", lt);
                continue;
            }
            if (rest.startsWith("<![CDATA[")) {
                skipPast("]]>", lt);
                continue;
            }
            if (rest.startsWith("<?") || rest.startsWith("<!")) {
                skipPast(">", lt);
                continue;
            }
            tag = Tag();
            tag.begin = lt;
            qsizetype p = lt + 1;
            if (m_data[p] == '/') {
                tag.closing = true;
                ++p;
            }
            const qsizetype nameBegin = p;
            while (p < n && !isTagSpace(m_data[p]) && m_data[p] != '>' && m_data[p] != '/')
                ++p;
            const QByteArrayView qualified = m_data.sliced(nameBegin, p - nameBegin);
            const qsizetype colon = qualified.lastIndexOf(':');
            tag.name = colon >= 0 ? qualified.sliced(colon + 1) : qualified;
            char quote = 0;
            for (; p < n; ++p) {
                const char c = m_data[p];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (p >= n)
                return false;
            tag.selfClosing = m_data[p - 1] == '/';
            tag.end = p + 1;
            m_pos = tag.end;
            return true;
        }
    }
    // The character data from the end of tag to the next tag.
    QByteArrayView textAfter(const Tag& tag) const
    {
        const qsizetype lt = m_data.indexOf('<', tag.end);
        return m_data.sliced(tag.end, (lt < 0 ? m_data.size() : lt) - tag.end);
    }

private:
    void skipPast(const char* end, qsizetype from)
    {
        const qsizetype at = m_data.indexOf(end, from);
        m_pos = at < 0 ? m_data.size() : at + qsizetype(std::strlen(end));
    }
    QByteArrayView m_data;
    qsizetype m_pos;
};

// Calls each(qualified name, value, where the value begins) for the attributes of a start tag.
template <typename Each>
void forEachAttribute(QByteArrayView tag, Each each)
{
    const qsizetype n = tag.size();
    qsizetype p = 1;
    while (p < n && !isTagSpace(tag[p]) && tag[p] != '>' && tag[p] != '/')
        ++p;
    for (;;) {
        while (p < n && isTagSpace(tag[p]))
            ++p;
        if (p >= n || tag[p] == '>' || tag[p] == '/')
            return;
        const qsizetype nameBegin = p;
        while (p < n && tag[p] != '=' && !isTagSpace(tag[p]))
            ++p;
        const QByteArrayView name = tag.sliced(nameBegin, p - nameBegin);
        while (p < n && tag[p] != '"' && tag[p] != '\'')
            ++p;
        if (p >= n)
            return;
        const char quote = tag[p];
        const qsizetype valueBegin = p + 1;
        const qsizetype valueEnd = tag.indexOf(quote, valueBegin);
        if (valueEnd < 0)
            return;
        each(name, tag.sliced(valueBegin, valueEnd - valueBegin), valueBegin);
        p = valueEnd + 1;
    }
}

// An attribute's value in a start tag by its qualified name; null when missing. valueBegin, when
// given, is set to where the value begins in the tag.
QByteArrayView attributeIn(QByteArrayView tag, QByteArrayView name, qsizetype* valueBegin = nullptr)
{
    QByteArrayView found;
    forEachAttribute(tag, [&](QByteArrayView n, QByteArrayView value, qsizetype begin) {
        if (found.isNull() && n == name) {
            found = value;
            if (valueBegin)
                *valueBegin = begin;
        }
    });
    return found;
}

// Changes to a text: bytes begin .. end - 1 become text.
struct Edit {
    qsizetype begin, end;
    QByteArray text;
};

QByteArray withEdits(QByteArrayView data, std::vector<Edit>& edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    QByteArray out;
    out.reserve(data.size() + 64);
    qsizetype at = 0;
    for (const Edit& e : edits) {
        out += data.sliced(at, e.begin - at);
        out += e.text;
        at = e.end;
    }
    out += data.sliced(at);
    return out;
}

// The formula element of a cell's element, when it has one.
struct FormulaElement {
    qsizetype begin = 0, end = 0; // the whole element in the cell's bytes
    QByteArrayView startTag;
    QByteArrayView text;          // as it stands in the part
    QByteArrayView type, ref, si;
};

bool findFormula(QByteArrayView cell, FormulaElement& f)
{
    TagWalker walker(cell);
    Tag tag;
    if (!walker.next(tag) || tag.selfClosing) // the cell's own start tag
        return false;
    while (walker.next(tag)) {
        if (tag.closing || tag.name != "f")
            continue;
        f = FormulaElement();
        f.begin = tag.begin;
        f.startTag = cell.sliced(tag.begin, tag.end - tag.begin);
        f.type = attributeIn(f.startTag, "t");
        f.ref = attributeIn(f.startTag, "ref");
        f.si = attributeIn(f.startTag, "si");
        if (tag.selfClosing) {
            f.end = tag.end;
            return true;
        }
        const Tag start = tag;
        f.text = walker.textAfter(start);
        while (walker.next(tag))
            if (tag.closing && tag.name == "f") {
                f.end = tag.end;
                return true;
            }
        return false;
    }
    return false;
}

// The new elements of formula cells whose formulas change, by cell.
using RewrittenCells = std::unordered_map<const Cell*, QByteArray>;

// A cell by its row and column as the sheet part last read or saved places it.
struct CellPlace {
    int row, column;
    bool operator==(const CellPlace&) const = default;
};

// The cells of each shared formula of a sheet written out cell by cell.
using ExpandedGroups = std::vector<std::vector<CellPlace>>;

// A sheet whose rows moved, by its name.
struct Moved {
    QString sheet;
    const RowMove* move;
};

QString cellOfSheet(const QString& sheet, int row, int column)
{
    return QStringLiteral("the formula in cell %1 of the worksheet \"%2\"")
        .arg(QString::fromLatin1(cellName(row, column)), sheet);
}

// The formula text followed through every move: false when it cannot follow. The first move also
// takes the context's shift.
bool followThrough(QByteArrayView text, FollowContext context, const std::vector<Moved>& moves, QByteArray& out)
{
    QByteArray current = text.toByteArray();
    for (const Moved& m : moves) {
        context.movedSheet = m.sheet;
        context.move = m.move;
        if (!followFormula(current, context, out))
            return false;
        current = out;
        context.rowShift = context.columnShift = 0;
    }
    out = current;
    return true;
}

// The move of the sheet's own rows among the moves; null when its rows stay.
const RowMove* ownMoveOf(const Sheet& sheet, const std::vector<Moved>& moves)
{
    const RowMove* ownMove = nullptr;
    for (const Moved& m : moves)
        if (m.sheet == sheet.name)
            ownMove = m.move;
    return ownMove;
}

// A formula cell of a sheet and what following the moves makes of its formula.
struct FoundFormula {
    const Cell* cell;
    QByteArrayView raw;
    int row, column;
    FormulaElement f;
    QByteArray followed;
    bool changed = false;
};

// The cell that holds a shared formula's text, and that text.
struct SharedMaster {
    int row, column;
    QByteArray text;
};
using SharedMasters = QHash<QByteArray, SharedMaster>; // by the group's si

// The formula cells of a sheet, and the masters of its shared formulas.
std::vector<FoundFormula> findSheetFormulas(const Sheet& sheet, QByteArrayView source, SharedMasters& masters)
{
    const QByteArray fTag = "<" + sheet.prefix + "f";
    std::vector<FoundFormula> found;
    for (const Row& row : sheet.rows)
        for (const Cell& cell : row.cells) {
            if (!cell.rawLength)
                continue;
            const QByteArrayView raw = source.sliced(cell.rawBegin, cell.rawLength);
            if (!raw.contains(fTag))
                continue;
            FormulaElement f;
            if (!findFormula(raw, f))
                continue;
            int r = row.number, c = cell.column;
            const qsizetype cellTagEnd = raw.indexOf('>');
            const QByteArrayView reference = attributeIn(raw.first(cellTagEnd + 1), "r");
            if (!reference.isNull())
                parseReference(reference, r, c);
            if (is(f.type, "shared") && !f.ref.isNull() && !f.si.isNull())
                masters.insert(f.si.toByteArray(), {r, c, xmlDecoded(f.text)});
            found.push_back({&cell, raw, r, c, f, {}, false});
        }
    return found;
}

// Follows one formula through the moves into x.followed, noting in expanded a shared group that
// is to be written out cell by cell. Returns a reason when it cannot follow.
QString followFoundFormula(const Sheet& sheet, FoundFormula& x, const SharedMasters& masters,
                           const std::vector<Moved>& moves, const RowMove* ownMove, QSet<QByteArray>& expanded)
{
    FollowContext context;
    context.ownSheet = sheet.name;
    QByteArray text;
    if (is(x.f.type, "shared")) {
        const auto master = masters.constFind(x.f.si.toByteArray());
        if (master == masters.constEnd())
            return cellOfSheet(sheet.name, x.row, x.column) + QStringLiteral(" shares a formula the worksheet does not hold");
        text = master->text;
        context.rowShift = x.row - master->row;
        context.columnShift = x.column - master->column;
        if (ownMove)
            expanded.insert(x.f.si.toByteArray());
    } else if (is(x.f.type, "dataTable")) {
        if (ownMove)
            return QStringLiteral("the worksheet \"%1\" holds a data table").arg(sheet.name);
        return {};
    } else {
        text = xmlDecoded(x.f.text);
    }
    QByteArray unmoved;
    if (!followFormula(text, context, unmoved)) // the shared formula taken to this cell only
        return cellOfSheet(sheet.name, x.row, x.column) + QStringLiteral(" cannot be read");
    RowPlaces places;
    context.places = &places;
    if (!followThrough(text, context, moves, x.followed))
        return cutThroughReason(cellOfSheet(sheet.name, x.row, x.column));
    if (places.dependOnOrder(ownMove && x.row >= ownMove->first && x.row <= ownMove->last()))
        return orderReason(cellOfSheet(sheet.name, x.row, x.column));
    x.changed = x.followed != unmoved;
    if (x.changed && is(x.f.type, "shared"))
        expanded.insert(x.f.si.toByteArray());
    if (is(x.f.type, "array") && ownMove && !x.f.ref.isNull()) {
        QByteArray ref;
        if (!followRangeList(x.f.ref, *ownMove, ref))
            return cutThroughReason(cellOfSheet(sheet.name, x.row, x.column));
    }
    return {};
}

// The formula element of a cell as it is written after the moves: a shared formula written out
// for its cell alone, an array's range following its rows.
QByteArray followedFormulaElement(const FoundFormula& x, const QByteArray& prefix, bool shared, bool array,
                                  const RowMove* ownMove)
{
    QByteArray element = "<" + prefix + "f";
    forEachAttribute(x.f.startTag, [&](QByteArrayView name, QByteArrayView value, qsizetype) {
        if (shared && (name == "t" || name == "ref" || name == "si"))
            return;
        element += ' ';
        element += name;
        element += "=\"";
        if (array && name == "ref") {
            QByteArray ref;
            followRangeList(value, *ownMove, ref);
            element += ref;
        } else {
            element += value;
        }
        element += '"';
    });
    element += '>';
    element += xmlEncoded(x.followed);
    element += "</" + prefix + "f>";
    return element;
}

// Notes a cell of a shared group written out in its group's place in groups.
void noteExpandedCell(const FoundFormula& x, ExpandedGroups& groups, QHash<QByteArray, std::size_t>& groupOf)
{
    const QByteArray si = x.f.si.toByteArray();
    auto group = groupOf.constFind(si);
    if (group == groupOf.constEnd()) {
        group = groupOf.insert(si, groups.size());
        groups.emplace_back();
    }
    groups[*group].push_back({x.row, x.column});
}

// Follows the formulas of a sheet through the moves. Gives the new element of each cell whose
// formula changes in out (when given) and returns a reason when a formula cannot follow. A shared
// formula is written out cell by cell when one of its cells changes, and always in a sheet whose
// rows moved, since its cells no longer stand where the group says; the cells of each group written
// out so are given in groups (when given).
QString followSheetFormulas(const Sheet& sheet, QByteArrayView source, const std::vector<Moved>& moves,
                            RewrittenCells* out, ExpandedGroups* groups = nullptr)
{
    const RowMove* ownMove = ownMoveOf(sheet, moves);
    SharedMasters masters;
    std::vector<FoundFormula> found = findSheetFormulas(sheet, source, masters);
    QSet<QByteArray> expanded; // shared groups written out cell by cell
    for (FoundFormula& x : found)
        if (QString reason = followFoundFormula(sheet, x, masters, moves, ownMove, expanded); !reason.isEmpty())
            return reason;
    if (!out)
        return {};
    QHash<QByteArray, std::size_t> groupOf; // a written-out group's place in groups, by its si
    for (const FoundFormula& x : found) {
        const bool shared = is(x.f.type, "shared");
        const bool array = is(x.f.type, "array") && ownMove && !x.f.ref.isNull();
        if (!(shared ? expanded.contains(x.f.si.toByteArray()) : x.changed || array))
            continue;
        if (shared && groups)
            noteExpandedCell(x, *groups, groupOf);
        QByteArray cellElement = x.raw.first(x.f.begin).toByteArray();
        cellElement += followedFormulaElement(x, sheet.prefix, shared, array, ownMove);
        cellElement += x.raw.sliced(x.f.end);
        out->emplace(x.cell, std::move(cellElement));
    }
    return {};
}

// The first row a range list names ("C2:C9 E4" -> 2); 0 for none.
int topRowOf(QByteArrayView ranges)
{
    const QByteArrayView trimmed = ranges.trimmed();
    const qsizetype space = trimmed.indexOf(' ');
    const QByteArrayView first = space < 0 ? trimmed : trimmed.first(space);
    qsizetype i = 0;
    while (i < first.size() && ((first[i] >= 'A' && first[i] <= 'Z') || first[i] == '$'))
        ++i;
    int row = 0;
    while (i < first.size() && first[i] >= '0' && first[i] <= '9' && row < maxRows)
        row = row * 10 + (first[i++] - '0');
    return row;
}

// What an element that names cells of a sheet is, in the user's words.
QString kindOfRange(QByteArrayView element)
{
    if (element == "conditionalFormatting")
        return QStringLiteral("conditional format");
    if (element == "dataValidation")
        return QStringLiteral("validation");
    if (element == "autoFilter" || element == "sortState" || element == "sortCondition")
        return QStringLiteral("filter");
    if (element == "protectedRange")
        return QStringLiteral("protected range");
    return QStringLiteral("range");
}

// Whether a formula's references, taken in the moved sheet, stay as they are when its rows move.
// ownRow as FollowContext says.
bool formulaStays(QByteArrayView xmlText, const QString& sheetName, const RowMove& move, int ownRow = 0,
                  RowPlaces* places = nullptr)
{
    FollowContext context;
    context.ownSheet = context.movedSheet = sheetName;
    context.move = &move;
    context.ownRow = ownRow;
    context.places = places;
    const QByteArray decoded = xmlDecoded(xmlText);
    QByteArray followed;
    return followFormula(decoded, context, followed) && followed == decoded;
}

// Whether a range list takes any of the moved rows.
bool rangesTakeMovedRows(QByteArrayView ranges, const RowMove& move)
{
    RowPlaces places;
    FollowContext context;
    context.ownSheet = context.movedSheet = QStringLiteral("-");
    context.move = &move;
    context.places = &places;
    QByteArray followed;
    followFormula(ranges, context, followed);
    return places.movedRange || places.movedRow;
}

// The moved sheet's elements after its cells, with the cells its merges and hyperlinks name
// following their rows (into out, when given); a reason when something there refers to the rows
// and cannot follow: conditional formats, validations, filters and the like stay where they are,
// so they must name all the moved rows or none.
QString followSheetTail(QByteArrayView tail, const QString& sheetName, const RowMove& move, QByteArray* out)
{
    std::vector<Edit> edits;
    TagWalker walker(tail);
    Tag tag;
    int ownRow = 0; // the first row of the conditional format or validation being read
    bool ownOverMovedRows = false; // and whether its cells hold moved rows
    const auto unchanged = [&](QByteArrayView ranges) {
        QByteArray followed;
        return followRangeList(ranges, move, followed) && followed == ranges;
    };
    while (walker.next(tag)) {
        const QByteArrayView whole = tail.sliced(tag.begin, tag.end - tag.begin);
        if (tag.closing) {
            if (tag.name == "conditionalFormatting" || tag.name == "dataValidation")
                ownRow = 0;
            continue;
        }
        if (tag.name == "mergeCell" || tag.name == "hyperlink") {
            const bool merge = tag.name == "mergeCell";
            qsizetype at = 0;
            const QByteArrayView ref = attributeIn(whole, "ref", &at);
            QByteArray followed;
            if (!ref.isNull()) {
                if (!followRangeList(ref, move, followed))
                    return merge ? QStringLiteral("cells %1 are merged across rows being sorted").arg(QString::fromUtf8(ref))
                                 : cutThroughReason(QStringLiteral("the hyperlink of cells %1").arg(QString::fromUtf8(ref)));
                if (followed != ref)
                    edits.push_back({tag.begin + at, tag.begin + at + ref.size(), followed});
            }
            const QByteArrayView location = merge ? QByteArrayView() : attributeIn(whole, "location", &at);
            if (!location.isNull()) {
                FollowContext context;
                context.ownSheet = context.movedSheet = sheetName;
                context.move = &move;
                const QByteArray decoded = xmlDecoded(location);
                if (!followFormula(decoded, context, followed))
                    return cutThroughReason(QStringLiteral("the hyperlink of cell %1").arg(QString::fromUtf8(ref)));
                if (followed != decoded)
                    edits.push_back({tag.begin + at, tag.begin + at + location.size(), xmlEncoded(followed)});
            }
            continue;
        }
        if (tag.name == "ignoredError") { // dismissed error checks belong to each cell on its own
            qsizetype at = 0;
            const QByteArrayView ranges = attributeIn(whole, "sqref", &at);
            QByteArray followed;
            if (ranges.isNull())
                continue;
            if (!followCellMarks(ranges, move, followed))
                return cutThroughReason(QStringLiteral("the error checks of cells %1").arg(QString::fromUtf8(ranges)));
            if (followed != ranges)
                edits.push_back({tag.begin + at, tag.begin + at + ranges.size(), followed});
            continue;
        }
        if (tag.name == "cellWatch" || tag.name == "cellSmartTags") { // they belong to one cell
            qsizetype at = 0;
            const QByteArrayView ref = attributeIn(whole, "r", &at);
            QByteArray followed;
            if (!ref.isNull() && followRangeList(ref, move, followed) && followed != ref)
                edits.push_back({tag.begin + at, tag.begin + at + ref.size(), followed});
            continue;
        }
        // Where the window shows the sheet and which cells are selected stay on the screen as a
        // sort in a spreadsheet program leaves them.
        if (tag.name == "selection" || tag.name == "pane")
            continue;
        if (tag.name == "formula" || tag.name == "formula1" || tag.name == "formula2" || tag.name == "f") {
            if (tag.selfClosing)
                continue;
            RowPlaces places;
            if (!formulaStays(walker.textAfter(tag), sheetName, move, ownRow, &places))
                return cutThroughReason(QStringLiteral("a conditional format or validation of the worksheet"));
            // Whose cells it is evaluated in is known when its ranges came first.
            if (places.dependOnOrder(ownRow == 0 || ownOverMovedRows))
                return orderReason(QStringLiteral("a conditional format or validation of the worksheet"));
            continue;
        }
        if (tag.name == "sqref") {
            if (!tag.selfClosing && !unchanged(walker.textAfter(tag)))
                return cutThroughReason(QStringLiteral("a conditional format or validation of cells %1")
                                      .arg(QString::fromUtf8(walker.textAfter(tag))));
            continue;
        }
        for (const char* name : {"ref", "sqref"}) {
            const QByteArrayView ranges = attributeIn(whole, name);
            if (ranges.isNull())
                continue;
            if (!unchanged(ranges))
                return cutThroughReason(QStringLiteral("the %1 of cells %2").arg(kindOfRange(tag.name), QString::fromUtf8(ranges)));
            if (tag.name == "conditionalFormatting" || tag.name == "dataValidation") {
                ownRow = topRowOf(ranges);
                ownOverMovedRows = rangesTakeMovedRows(ranges, move);
            }
        }
    }
    if (out)
        *out = withEdits(tail, edits);
    return {};
}

// The elements after the cells of a sheet whose rows stay, as they refer to the rows that moved in
// other sheets: a hyperlink to a moved cell follows it (into out, when given), and a reason is given
// when a conditional format or validation takes values from some of the moved rows, since it
// cannot be told which of its own cells would then look where.
QString followOtherSheetTail(QByteArrayView tail, const QString& sheetName, const std::vector<Moved>& moves,
                             QByteArray* out)
{
    std::vector<Edit> edits;
    TagWalker walker(tail);
    Tag tag;
    FollowContext context;
    context.ownSheet = sheetName;
    while (walker.next(tag)) {
        if (tag.closing)
            continue;
        const QByteArrayView whole = tail.sliced(tag.begin, tag.end - tag.begin);
        QByteArray followed;
        if (tag.name == "hyperlink") {
            qsizetype at = 0;
            const QByteArrayView location = attributeIn(whole, "location", &at);
            if (location.isNull())
                continue;
            const QByteArray decoded = xmlDecoded(location);
            if (!followThrough(decoded, context, moves, followed))
                return cutThroughReason(QStringLiteral("the hyperlink of cell %1 of the worksheet \"%2\"")
                                      .arg(QString::fromUtf8(attributeIn(whole, "ref")), sheetName));
            if (followed != decoded)
                edits.push_back({tag.begin + at, tag.begin + at + location.size(), xmlEncoded(followed)});
        } else if ((tag.name == "formula" || tag.name == "formula1" || tag.name == "formula2" || tag.name == "f")
                   && !tag.selfClosing) {
            const QByteArray decoded = xmlDecoded(walker.textAfter(tag));
            RowPlaces places;
            context.places = &places;
            const bool follows = followThrough(decoded, context, moves, followed);
            context.places = nullptr;
            if (!follows || followed != decoded)
                return cutThroughReason(QStringLiteral("a conditional format or validation of the worksheet \"%1\"").arg(sheetName));
            if (places.dependOnOrder(false))
                return orderReason(QStringLiteral("a conditional format or validation of the worksheet \"%1\"").arg(sheetName));
        }
    }
    if (out && !edits.empty())
        *out = withEdits(tail, edits);
    return {};
}

// The notes of a moved sheet (its comments part), each on the cell its row went to.
QString followNotes(QByteArrayView part, const RowMove& move, QByteArray* out)
{
    std::vector<Edit> edits;
    TagWalker walker(part);
    Tag tag;
    while (walker.next(tag)) {
        if (tag.closing || tag.name != "comment")
            continue;
        qsizetype at = 0;
        const QByteArrayView ref = attributeIn(part.sliced(tag.begin, tag.end - tag.begin), "ref", &at);
        if (ref.isNull())
            continue;
        QByteArray followed;
        if (!followRangeList(ref, move, followed))
            return cutThroughReason(QStringLiteral("the note of cells %1").arg(QString::fromUtf8(ref)));
        if (followed != ref)
            edits.push_back({tag.begin + at, tag.begin + at + ref.size(), followed});
    }
    if (out)
        *out = withEdits(part, edits);
    return {};
}

// A note box's anchor ("left column, offset, top row, offset, right column, offset, bottom row,
// offset") moved down by delta rows with its note. A box some writers anchor above its note's
// cell whatever row the note is in stops at the first row rather than going above it.
QByteArray boxMovedBy(QByteArrayView anchor, int delta)
{
    QList<QByteArray> numbers = anchor.toByteArray().split(',');
    if (numbers.size() < 8)
        return anchor.toByteArray();
    delta = std::max(delta, -numbers[2].trimmed().toInt());
    for (const int k : {2, 6}) {
        const QByteArray& n = numbers[k];
        qsizetype lead = 0;
        while (lead < n.size() && isTagSpace(n[lead]))
            ++lead;
        numbers[k] = n.left(lead) + QByteArray::number(n.trimmed().toInt() + delta);
    }
    return numbers.join(',');
}

// The shapes that show a moved sheet's notes: each note's row (counted from 0) and the rows its
// box is anchored to move with the note's cell.
QByteArray followNoteShapes(QByteArrayView part, const RowMove& move)
{
    std::vector<Edit> edits;
    TagWalker walker(part);
    Tag tag;
    qsizetype anchorBegin = -1, anchorEnd = -1, rowBegin = -1, rowEnd = -1;
    while (walker.next(tag)) {
        if (!tag.closing && !tag.selfClosing && (tag.name == "Anchor" || tag.name == "Row")) {
            const QByteArrayView text = walker.textAfter(tag);
            (tag.name == "Anchor" ? anchorBegin : rowBegin) = tag.end;
            (tag.name == "Anchor" ? anchorEnd : rowEnd) = tag.end + text.size();
            continue;
        }
        if (!tag.closing || tag.name != "ClientData")
            continue;
        if (rowBegin >= 0) {
            bool ok = false;
            const int row = part.sliced(rowBegin, rowEnd - rowBegin).trimmed().toInt(&ok);
            const int delta = ok ? move.rowAfter(row + 1) - (row + 1) : 0;
            if (delta != 0) {
                edits.push_back({rowBegin, rowEnd, QByteArray::number(row + delta)});
                if (anchorBegin >= 0)
                    edits.push_back({anchorBegin, anchorEnd,
                                     boxMovedBy(part.sliced(anchorBegin, anchorEnd - anchorBegin), delta)});
            }
        }
        anchorBegin = anchorEnd = rowBegin = rowEnd = -1;
    }
    return withEdits(part, edits);
}

// A sheet as the calculation chain names it, by its sheet id.
struct ChainSheet {
    int index = 0;                          // its place among the book's sheets
    const RowMove* move = nullptr;          // how its rows moved; null when they stay
    const ExpandedGroups* groups = nullptr; // its shared formulas written out cell by cell
};

// The calculation chain with every cell it lists on its row's new place. A shared formula written
// out cell by cell is a formula in each of its cells: when the chain listed some of the group's
// cells, the others are listed after the last of them, where they inherit its sheet. Every other
// byte of the part stays.
QByteArray followCalcChain(QByteArrayView part, const QHash<int, ChainSheet>& sheets)
{
    const auto keyOf = [](int sheet, const CellPlace& cell) {
        return (quint64(sheet) << 34) | (quint64(cell.row) << 14) | quint64(cell.column);
    };
    std::vector<Edit> edits;
    std::unordered_map<quint64, qsizetype> listedEnd; // where each cell listed ends in the part
    QByteArray entryName;                             // the entries' element name with its prefix
    TagWalker walker(part);
    Tag tag;
    const ChainSheet* sheet = nullptr; // an entry without a sheet id is on the sheet of the one before
    quint64 lastKey = 0;
    bool lastListed = false;
    while (walker.next(tag)) {
        if (tag.name != "c")
            continue;
        if (tag.closing) { // an entry written as a start and an end tag ends here
            if (lastListed)
                listedEnd[lastKey] = tag.end;
            continue;
        }
        lastListed = false;
        const QByteArrayView whole = part.sliced(tag.begin, tag.end - tag.begin);
        const QByteArrayView id = attributeIn(whole, "i");
        if (!id.isNull()) {
            bool ok = false;
            const auto found = sheets.constFind(id.trimmed().toInt(&ok));
            sheet = ok && found != sheets.constEnd() ? &*found : nullptr;
        }
        qsizetype at = 0;
        const QByteArrayView reference = attributeIn(whole, "r", &at);
        CellPlace cell{};
        if (!sheet || reference.isNull() || !parseReference(reference, cell.row, cell.column))
            continue;
        if (entryName.isEmpty())
            entryName = whole.sliced(1, tag.name.data() + tag.name.size() - whole.data() - 1).toByteArray();
        lastKey = keyOf(sheet->index, cell);
        lastListed = true;
        listedEnd[lastKey] = tag.end;
        const int to = sheet->move ? sheet->move->rowAfter(cell.row) : cell.row;
        if (to != cell.row)
            edits.push_back({tag.begin + at, tag.begin + at + reference.size(), cellName(to, cell.column)});
    }
    std::map<qsizetype, QByteArray> added; // entries added, by where they go
    for (const ChainSheet& s : sheets) {
        if (!s.groups)
            continue;
        for (const std::vector<CellPlace>& group : *s.groups) {
            qsizetype last = -1;
            bool missing = false;
            for (const CellPlace& cell : group) {
                const auto found = listedEnd.find(keyOf(s.index, cell));
                if (found == listedEnd.end())
                    missing = true;
                else
                    last = std::max(last, found->second);
            }
            if (last < 0 || !missing)
                continue;
            std::vector<CellPlace> unlisted; // on their new places, in the sheet's order
            for (const CellPlace& cell : group)
                if (!listedEnd.contains(keyOf(s.index, cell)))
                    unlisted.push_back({s.move ? s.move->rowAfter(cell.row) : cell.row, cell.column});
            std::sort(unlisted.begin(), unlisted.end(), [](const CellPlace& a, const CellPlace& b) {
                return std::tie(a.row, a.column) < std::tie(b.row, b.column);
            });
            QByteArray& entries = added[last];
            for (const CellPlace& cell : unlisted)
                entries += "<" + entryName + " r=\"" + cellName(cell.row, cell.column) + "\"/>";
        }
    }
    for (auto& [where, entries] : added)
        edits.push_back({where, where, std::move(entries)});
    return withEdits(part, edits);
}

// Whether the part a drawing describes anchors a picture or chart on one of the moved rows (its
// rows count from 0).
bool anchorsOnRows(QByteArrayView drawing, const RowMove& move)
{
    TagWalker walker(drawing);
    Tag tag;
    while (walker.next(tag)) {
        if (tag.closing || tag.selfClosing || tag.name != "row")
            continue;
        bool ok = false;
        const int row = walker.textAfter(tag).trimmed().toInt(&ok) + 1;
        if (ok && row >= move.first && row <= move.last())
            return true;
    }
    return false;
}

// The reason given for a control, or an object embedded from another program, drawn over the rows:
// it would stay where it is while its record moves away.
QString controlOnRows()
{
    return QStringLiteral("a control or embedded object lies on the rows being sorted");
}

// Why the controls of the moved sheet (check boxes, buttons, lists drawn over its cells) cannot
// stay where they are: one lies on the moved rows, or takes its value from or puts it into one of
// their cells. part: the shapes that draw them, among which the notes follow their cells
// (followNoteShapes), or one control's properties. Empty when they can stay.
QString whyControlsCannotStay(QByteArrayView part, const QString& sheetName, const RowMove& move)
{
    const QString namesRows = cutThroughReason(QStringLiteral("a control of the worksheet \"%1\"").arg(sheetName));
    TagWalker walker(part);
    Tag tag;
    bool control = false; // within the data of a shape that is not a note
    while (walker.next(tag)) {
        const QByteArrayView whole = part.sliced(tag.begin, tag.end - tag.begin);
        if (tag.name == "ClientData") {
            control = !tag.closing && attributeIn(whole, "ObjectType").compare("Note", Qt::CaseInsensitive) != 0;
            continue;
        }
        if (tag.closing)
            continue;
        if (tag.name == "formControlPr") {
            bool stays = true;
            forEachAttribute(whole, [&](QByteArrayView name, QByteArrayView value, qsizetype) {
                if (name.startsWith("fmla") && name != "fmlaMacro" && !formulaStays(value, sheetName, move))
                    stays = false;
            });
            if (!stays)
                return namesRows;
            continue;
        }
        if (!control || tag.selfClosing)
            continue;
        const QByteArrayView text = walker.textAfter(tag);
        if (tag.name == "Anchor") { // columns and rows from 0, each with an offset: rows at 2 and 6
            const QList<QByteArray> numbers = text.toByteArray().split(',');
            for (const int k : {2, 6}) {
                bool ok = false;
                const int row = k < numbers.size() ? numbers[k].trimmed().toInt(&ok) + 1 : 0;
                if (ok && row >= move.first && row <= move.last())
                    return controlOnRows();
            }
        } else if (tag.name.startsWith("Fmla") && tag.name != "FmlaMacro" && !formulaStays(text, sheetName, move)) {
            return namesRows;
        }
    }
    return {};
}

// Whether every range and formula of a part that refers to the moved sheet (a chart's series, a
// pivot cache's source, a table's range) stays as it is when the rows move.
bool partStays(QByteArrayView part, const QString& movedSheet, const RowMove& move, bool ownSheet)
{
    TagWalker walker(part);
    Tag tag;
    FollowContext context;
    context.ownSheet = ownSheet ? movedSheet : QString();
    context.movedSheet = movedSheet;
    context.move = &move;
    while (walker.next(tag)) {
        if (tag.closing)
            continue;
        const QByteArrayView whole = part.sliced(tag.begin, tag.end - tag.begin);
        if (tag.name == "f" && !tag.selfClosing) {
            const QByteArray decoded = xmlDecoded(walker.textAfter(tag));
            QByteArray followed;
            if (!followFormula(decoded, context, followed) || followed != decoded)
                return false;
        }
        const QByteArrayView sheet = attributeIn(whole, "sheet");
        const bool here = ownSheet ? sheet.isNull() : QString::fromUtf8(xmlDecoded(sheet)).compare(movedSheet, Qt::CaseInsensitive) == 0;
        if (!here)
            continue;
        for (const char* name : {"ref", "sqref"}) {
            const QByteArrayView ranges = attributeIn(whole, name);
            QByteArray followed;
            if (!ranges.isNull() && (!followRangeList(ranges, move, followed) || followed != ranges))
                return false;
        }
    }
    return true;
}

// The sheet part as last read or saved.
QByteArray sheetSource(const PartReader& reader, const Sheet& sheet)
{
    return sheet.text.isNull() ? reader.read(sheet.part) : sheet.text;
}

// A name of the workbook as the user knows it: the names a spreadsheet program keeps for a sheet's
// print area, printed headings and filter by what they are.
QString nameInWords(QByteArrayView name, const QString& sheet)
{
    const QString text = QString::fromUtf8(xmlDecoded(name));
    const auto ofSheet = [&](const QString& what) {
        return sheet.isEmpty() ? what : QStringLiteral("%1 of the worksheet \"%2\"").arg(what, sheet);
    };
    if (text.compare(u"_xlnm.Print_Area", Qt::CaseInsensitive) == 0)
        return ofSheet(QStringLiteral("the print area"));
    if (text.compare(u"_xlnm.Print_Titles", Qt::CaseInsensitive) == 0)
        return ofSheet(QStringLiteral("the rows printed on every page"));
    if (text.compare(u"_xlnm._FilterDatabase", Qt::CaseInsensitive) == 0)
        return ofSheet(QStringLiteral("the filter"));
    return QStringLiteral("the name \"%1\"").arg(text);
}

// Why rows cannot move in the sheet as moves say with all that refers to them following; empty
// when they can.
QString whyCannotFollow(Workbook::Book& book, const std::vector<Moved>& moves)
{
    const PartReader reader{book};
    for (const Sheet& sheet : book.sheets) {
        const bool moved = std::any_of(moves.begin(), moves.end(), [&](const Moved& m) { return m.sheet == sheet.name; });
        if (!sheet.worksheet || (moved && !sheet.hasFormulas)) // a moved sheet's tail is read below
            continue;
        const QByteArray source = sheetSource(reader, sheet);
        QString reason = sheet.hasFormulas ? followSheetFormulas(sheet, source, moves, nullptr) : QString();
        if (reason.isEmpty() && !moved)
            reason = followOtherSheetTail(QByteArrayView(source).sliced(sheet.sheetDataEnd), sheet.name, moves, nullptr);
        if (!reason.isEmpty())
            return reason;
    }
    // Names refer to cells by the sheet's name, or by none when they belong to it.
    {
        const QByteArray part = reader.read(book.workbookPart);
        TagWalker walker(part);
        Tag tag;
        while (walker.next(tag)) {
            if (tag.closing || tag.selfClosing || tag.name != "definedName")
                continue;
            const QByteArrayView whole = QByteArrayView(part).sliced(tag.begin, tag.end - tag.begin);
            bool ok = false;
            const int local = attributeIn(whole, "localSheetId").toInt(&ok);
            FollowContext context;
            if (ok && local >= 0 && std::size_t(local) < book.sheets.size())
                context.ownSheet = book.sheets[std::size_t(local)].name;
            const QByteArray decoded = xmlDecoded(walker.textAfter(tag));
            QByteArray followed;
            RowPlaces places;
            context.places = &places;
            if (!followThrough(decoded, context, moves, followed) || followed != decoded)
                return cutThroughReason(nameInWords(attributeIn(whole, "name"), context.ownSheet));
            if (places.dependOnOrder(false))
                return orderReason(nameInWords(attributeIn(whole, "name"), context.ownSheet));
        }
    }
    for (const Moved& m : moves) {
        const Sheet* sheet = nullptr;
        for (const Sheet& s : book.sheets)
            if (s.name == m.sheet)
                sheet = &s;
        if (!sheet)
            continue;
        const QByteArray source = sheetSource(reader, *sheet);
        const QByteArrayView tail = QByteArrayView(source).sliced(sheet->sheetDataEnd);
        QString reason = followSheetTail(tail, m.sheet, *m.move, nullptr);
        if (!reason.isEmpty())
            return reason;
        if (anchorsOnRows(tail, *m.move)) // the anchors of its controls and embedded objects
            return controlOnRows();
        for (const Relationship& r : readRelationships(reader, sheet->part, false)) {
            if (r.external)
                continue;
            const QByteArray part = resolveTarget(sheet->part, r.target);
            if (part.isEmpty() || reader.find(part) < 0)
                continue;
            if (r.type.endsWith(u"/comments")) {
                reason = followNotes(reader.read(part), *m.move, nullptr);
                if (!reason.isEmpty())
                    return reason;
            } else if (r.type.endsWith(u"/threadedComment")) {
                return QStringLiteral("the worksheet \"%1\" holds threaded comments").arg(m.sheet);
            } else if (r.type.endsWith(u"/drawing")) {
                if (anchorsOnRows(reader.read(part), *m.move))
                    return QStringLiteral("a picture or chart lies on the rows being sorted");
            } else if (r.type.endsWith(u"/vmlDrawing") || r.type.endsWith(u"/ctrlProp")) {
                reason = whyControlsCannotStay(reader.read(part), m.sheet, *m.move);
                if (!reason.isEmpty())
                    return reason;
            } else if (r.type.endsWith(u"/table") || r.type.endsWith(u"/pivotTable")) {
                if (!partStays(reader.read(part), m.sheet, *m.move, true))
                    return cutThroughReason(QStringLiteral("a table of the worksheet \"%1\"").arg(m.sheet));
            }
        }
        // Charts and pivot tables anywhere in the workbook may take their data from the sheet.
        const zip_int64_t entries = zip_get_num_entries(book.archive, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            const char* name = zip_get_name(book.archive, zip_uint64_t(i), 0);
            if (!name)
                continue;
            const QByteArray entry(name);
            if (!entry.endsWith(".xml")
                || !(entry.startsWith("xl/charts/") || entry.startsWith("xl/pivotCache/")
                     || entry.startsWith("xl/chartsheets/")))
                continue;
            if (!partStays(reader.read(i, entry), m.sheet, *m.move, false))
                return cutThroughReason(QStringLiteral("a chart or pivot table"));
        }
    }
    return {};
}

// The sheets of the book by the sheet ids its main part gives them, as its calculation chain names
// them.
QHash<int, ChainSheet> chainSheetsOf(const Workbook::Book& book, const PartReader& reader,
                                     const std::vector<ExpandedGroups>& groups)
{
    QHash<int, ChainSheet> sheets;
    const QByteArray part = reader.read(book.workbookPart);
    TagWalker walker(part);
    Tag tag;
    std::size_t k = 0;
    while (walker.next(tag) && k < book.sheets.size()) {
        if (tag.closing || tag.name != "sheet")
            continue;
        const Sheet& sheet = book.sheets[k];
        bool ok = false;
        const int id = attributeIn(QByteArrayView(part).sliced(tag.begin, tag.end - tag.begin), "sheetId").toInt(&ok);
        if (ok)
            sheets.insert(id, {int(k), sheet.move.isEmpty() ? nullptr : &sheet.move, groups[k].empty() ? nullptr : &groups[k]});
        ++k;
    }
    return sheets;
}

// The moves made in the book since it was read or saved.
std::vector<Moved> movesOf(const Workbook::Book& book)
{
    std::vector<Moved> moves;
    for (const Sheet& sheet : book.sheets)
        if (!sheet.move.isEmpty())
            moves.push_back({sheet.name, &sheet.move});
    return moves;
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

// The file's size and time of change, to tell whether another program changed it.
void noteFileState(Workbook::Book& book)
{
    const QFileInfo info(book.path);
    book.fileSize = info.size();
    book.fileModified = info.lastModified().toMSecsSinceEpoch();
}

} // namespace

QByteArray cellName(int row, int column)
{
    char name[24];
    return QByteArray(name, putCellName(name, row, column) - name);
}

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

QString xlsxWhyRowsCannotMove(Workbook::Book& book, std::size_t sheet, const RowMove& move)
{
    std::vector<Moved> moves = movesOf(book);
    RowMove joined = book.sheets[sheet].move;
    joined.then(move);
    bool found = false;
    for (Moved& m : moves)
        if (m.sheet == book.sheets[sheet].name) {
            m.move = &joined;
            found = true;
        }
    if (!found)
        moves.push_back({book.sheets[sheet].name, &joined});
    return whyCannotFollow(book, moves);
}

namespace {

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
        QSaveFile file(m_book.path);
        // Unbuffered: a buffered QSaveFile commits a short file when its last flush fails.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(m_fileName, file.errorString()));
        try {
            writePackage(m_book.archive, replaced, file);
        } catch (const Error& e) {
            file.cancelWriting();
            throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(m_fileName, QString::fromUtf8(e.what())));
        }
        if (!file.commit())
            throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(m_fileName, file.errorString()));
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

} // namespace

void saveXlsx(Workbook::Book& book)
{
    XlsxSaver(book).save();
}

} // namespace workbook
