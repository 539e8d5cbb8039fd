#include "listio/textlist.h"

#include "jobdata/mailing.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace listio {


namespace {

// The address the format message sends users to.
const QString supportAddress = QStringLiteral("support@zelmoro.example");

QString fileNameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

FieldSeparation separationOf(const QString& kind)
{
    if (isCommaKind(kind))
        return FieldSeparation::Comma;
    return kind == kindAsciiBar ? FieldSeparation::Bar : FieldSeparation::Tab;
}

// The first position at or after `from` that holds c, or -1. Fields are short: a library search
// costs more to set up than the few characters it would skip, so eight characters are compared
// in one step where the processor can, and the rest one by one.
qsizetype indexOfChar(const char16_t* text, qsizetype from, qsizetype length, char16_t c)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= length; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int matches = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, wanted));
        if (matches != 0)
            return i + __builtin_ctz(static_cast<unsigned>(matches)) / 2;
    }
#endif
    for (; i < length; ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// The one tokenizer of text list lines: splits a line by the kind's rules and hands each field to
// `out` (field number, text); returns the number of fields handed over. Fields beyond fieldCount
// are not read. With no limit it hands over every field the line holds, which is how the field
// count is taken, so a list is never counted one way and split another.
template <typename Out>
int splitLine(FieldSeparation separation, ListEncoding encoding, int fieldCount, QStringView line, Out&& out)
{
    const char16_t* text = line.utf16();
    const qsizetype length = line.size();
    const auto slice = [&](qsizetype from, qsizetype size) { return QStringView(text + from, size); };
    int f = 0;
    if (separation == FieldSeparation::Comma) {
        const bool macQuotes = encoding == ListEncoding::Ansi;
        const auto isQuote = [&](char16_t c) { return c == u'"' || (macQuotes && (c == 0x00D2 || c == 0x00D3)); };
        auto nextQuote = [&](qsizetype from) -> qsizetype {
            if (!macQuotes)
                return indexOfChar(text, from, length, u'"');
            for (qsizetype i = from; i < length; ++i) {
                if (isQuote(text[i]))
                    return i;
            }
            return -1;
        };
        // p counts characters from 1; 0 stands before the first one. A quote character opens a
        // quoted field only as a field's first character; anywhere else it is data.
        qsizetype p = 0;
        while (f < fieldCount && p <= length) {
            ++p;
            if (p > length || text[p - 1] == u',') {
                out(f++, QStringView());
                continue;
            }
            if (isQuote(text[p - 1])) {
                // Inside a quoted field a quote character written twice stands for one of it, as
                // spreadsheets write a quote inside a quoted value. Most fields hold none, and
                // are handed over as a slice of the line.
                qsizetype close = nextQuote(p);
                const bool doubled = close >= 0 && close + 1 < length && text[close + 1] == text[close];
                if (!doubled) {
                    if (close < 0) {
                        out(f++, slice(p, length - p));   // an unclosed quote runs to the line end
                        p = length + 1;
                    } else {
                        out(f++, slice(p, close - p));
                        // On the character after the closing quote, which ends the field as a
                        // comma would, whatever it is.
                        p = close + 2;
                    }
                } else {
                    QString value;
                    qsizetype from = p;
                    while (close >= 0 && close + 1 < length && text[close + 1] == text[close]) {
                        value += slice(from, close + 1 - from);   // the text and one quote
                        from = close + 2;
                        close = nextQuote(from);
                    }
                    if (close < 0) {
                        value += slice(from, length - from);
                        p = length + 1;
                    } else {
                        value += slice(from, close - from);
                        p = close + 2;
                    }
                    out(f++, QStringView(value));
                }
            } else {
                const qsizetype comma = indexOfChar(text, p, length, u',');
                if (comma < 0) {
                    out(f++, slice(p - 1, length - (p - 1)));
                    p = length + 1;
                } else {
                    out(f++, slice(p - 1, comma - (p - 1)));
                    p = comma + 1;           // on the comma
                }
            }
        }
        return f;
    }

    // The tab kinds split at TAB only and the bar kind at "|" only; the other character is data.
    const bool bar = separation == FieldSeparation::Bar;
    const char16_t separator = bar ? u'|' : u'\t';
    qsizetype start = 0;
    while (f < fieldCount && start <= length) {
        // In the bar kind a bar at the line end closes the last field; no empty field follows.
        if (bar && f > 0 && start == length)
            break;
        qsizetype end = indexOfChar(text, start, length, separator);
        if (end < 0)
            end = length;
        qsizetype from = start;
        qsizetype size = end - start;
        if (size >= 2 && text[from] == u'"' && text[end - 1] == u'"') {
            ++from;
            size -= 2;
        }
        out(f++, slice(from, size));
        start = end + 1;
    }
    return f;
}

// Copies the value into the field, into the room the field has when no other string shares it (a
// shared one would first be copied, only to be written over).
void copyInto(QString& field, QStringView value)
{
    if (field.isDetached() && field.capacity() >= value.size()) {
        field.resize(value.size());
        std::copy(value.begin(), value.end(), field.data());
    } else {
        field = value.toString();
    }
}

template <typename Out>
int splitLine(const QString& kind, ListEncoding encoding, int fieldCount, QStringView line, Out&& out)
{
    return splitLine(separationOf(kind), encoding, fieldCount, line, std::forward<Out>(out));
}

} // namespace

bool isTextKind(const QString& kind)
{
    return kind == kindAsciiMerge || kind == kindAsciiTabMerge || kind == kindAsciiBar
           || kind == kindAsciiTab || kind == kindAsciiComma;
}

bool kindHasHeaderLine(const QString& kind)
{
    return kind == kindAsciiMerge || kind == kindAsciiTabMerge || kind == kindAsciiBar;
}

bool isCommaKind(const QString& kind)
{
    return kind == kindAsciiMerge || kind == kindAsciiComma;
}

bool isQuoteCharacter(QChar c, ListEncoding encoding)
{
    if (c == u'"')
        return true;
    // In UTF-8 text these are letters (a name such as ÓSCAR), never quotes.
    return encoding == ListEncoding::Ansi && (c == QChar(0x00D2) || c == QChar(0x00D3));
}

ListReadError::ListReadError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString couldNotReadMessage(const QString& path)
{
    return QStringLiteral("Zelmoro could not read ") + fileNameOf(path)
           + QStringLiteral(". If the file is already open in another application, try closing it."
                            " Also, make sure it does not require a password to open.");
}

namespace {
QString tooLargeMessage(const QString& path)
{
    return QStringLiteral("Sorry, ") + fileNameOf(path)
           + QStringLiteral(" is too large to be a mailing list (more than 256 MB)."
                            " Zelmoro reads lists of up to 100,000 records.");
}
} // namespace

QString listFileProblem(const QString& path)
{
    std::error_code error;
    const std::filesystem::path p(QFile::encodeName(path).toStdString());
    const auto status = std::filesystem::status(p, error);
    if (error || !std::filesystem::exists(status))
        return couldNotReadMessage(path);
    if (!std::filesystem::is_regular_file(status))
        return QStringLiteral("Sorry, ") + fileNameOf(path)
               + QStringLiteral(" is not a file that Zelmoro can read as a mailing list."
                                " Please choose a mailing list file.");
    const auto size = std::filesystem::file_size(p, error);
    if (error)
        return couldNotReadMessage(path);
    if (size > std::uintmax_t(maxListFileBytes))
        return tooLargeMessage(path);
    return {};
}

namespace {

// A multi-line address has a few lines; a quote left open by mistake is not let run further.
constexpr qsizetype mostLinesOfARecord = 50;
// How far ahead of a record joining its quoted line breaks looks: its own lines, and for the first
// record those of the record after it. A record that begins this many lines before the end of
// what was read is joined as it would be in the whole file.
constexpr qsizetype joinLookahead = 2 * mostLinesOfARecord + 1;

// Opens a list to be read and returns the bytes it holds now, never more than the limit (even
// when it grows while it is read); a list that cannot be read, or is too large, is refused.
qint64 openListFile(QFile& file)
{
    const QString path = file.fileName();
    const QString problem = listFileProblem(path);
    if (!problem.isEmpty())
        throw ListReadError(problem);
    if (!file.open(QIODevice::ReadOnly))
        throw ListReadError(couldNotReadMessage(path));
    const qint64 size = file.size();
    if (size > maxListFileBytes)
        throw ListReadError(tooLargeMessage(path));
    return size;
}

QByteArray readListBytes(const QString& path)
{
    QFile file(path);
    const qint64 size = openListFile(file);
    QByteArray bytes = file.read(size);
    if (file.error() != QFileDevice::NoError || bytes.size() != size)
        throw ListReadError(couldNotReadMessage(path));
    return bytes;
}

// UTF-16 text: a byte-order mark, or, in its first bytes, NUL at (nearly) every even or every odd
// byte, as the Latin letters of UTF-16 text have them.
bool looksLikeUtf16(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    const qsizetype pairs = std::min<qsizetype>(bytes.size(), 4096) / 2;
    if (pairs == 0)
        return false;
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenNuls += bytes[2 * i] == '\0';
        oddNuls += bytes[2 * i + 1] == '\0';
    }
    return std::max(evenNuls, oddNuls) * 10 >= pairs * 9;
}

bool firstLineHoldsNul(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c == '\n' || c == '\r')
            return false;
        if (c == '\0')
            return true;
    }
    return false;
}

// The line breaks of the bytes, in order. The next CR and the next LF are each found with memchr,
// which looks at many bytes at a time, and each is searched for again only once it is passed: a
// file without any CR is searched for one just once.
class LineBreaks {
public:
    explicit LineBreaks(QByteArrayView bytes) : m_bytes(bytes) {}

    // The position of the first CR or LF at or after `from`, or the end of the bytes.
    qsizetype next(qsizetype from)
    {
        if (m_cr < from)
            m_cr = find('\r', from);
        if (m_lf < from)
            m_lf = find('\n', from);
        return std::min(m_cr, m_lf);
    }

private:
    qsizetype find(char c, qsizetype from) const
    {
        const char* data = m_bytes.data();
        const void* at = std::memchr(data + from, c, size_t(m_bytes.size() - from));
        return at ? static_cast<const char*>(at) - data : m_bytes.size();
    }

    QByteArrayView m_bytes;
    qsizetype m_cr = -1;
    qsizetype m_lf = -1;
};

// Splits the bytes into lines at CR LF, LF or CR (a final line break adds no line), each decoded on
// its own so that the whole text is never held decoded beside its lines. A file of ASCII only, as
// most lists are, is widened byte by byte: UTF-8 and Windows-1252 both read ASCII so.
// The characters of each line break, by its number in TextFile::breaks.
const QString lineBreakTexts[] = {QString(), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n")};

QStringList decodedLines(QByteArrayView bytes, bool ascii, bool utf8, std::vector<std::uint8_t>& lineBreaks)
{
    const auto decode = [&](QByteArrayView line) {
        if (ascii && !line.isEmpty())
            return QString::fromLatin1(line);
        return utf8 ? platform::fromUtf8(line) : platform::fromWindows1252(line);
    };
    QStringList lines;
    // About one line in forty bytes, so that the list seldom grows while it is filled.
    lines.reserve(bytes.size() / 40 + 1);
    const qsizetype n = bytes.size();
    LineBreaks breaks(bytes);
    qsizetype start = 0;
    while (start < n) {
        const qsizetype end = breaks.next(start);
        lines.append(decode(bytes.sliced(start, end - start)));
        start = end + 1;
        if (end + 1 < n && bytes[end] == '\r' && bytes[end + 1] == '\n') {
            ++start;
            lineBreaks.push_back(3);
        } else {
            lineBreaks.push_back(end >= n ? 0 : bytes[end] == '\r' ? 2 : 1);
        }
    }
    return lines;
}

TextFile decode(QByteArray bytes, const ListEncoding* forced)
{
    TextFile out;
    out.notText = looksLikeUtf16(bytes) || firstLineHoldsNul(bytes);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    QByteArrayView body(bytes);
    if (bom)
        body = body.sliced(3);

    // ASCII is valid UTF-8: a file of ASCII only needs no further look.
    const bool ascii = platform::isAscii(body);
    const bool utf8 = forced != nullptr ? *forced == ListEncoding::Utf8 : ascii || body.isValidUtf8();
    out.encoding = utf8 ? ListEncoding::Utf8 : ListEncoding::Ansi;
    out.lines = decodedLines(body, ascii, utf8, out.breaks);
    if (!out.breaks.empty() && out.breaks.front() != 0)
        out.lineBreak = lineBreakTexts[out.breaks.front()];
    return out;
}

} // namespace

namespace {

// The file read without a scope: nothing of it is kept.
TextFile readAndDecode(const QString& path, const ListEncoding* forced, bool commaRecords)
{
    TextFile file;
    const FileStamp stamp = fileStampOf(path);
    const QByteArray bytes = readListBytes(path);
    file = decode(bytes, forced);
    file.stamp = stamp;
    file.digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    if (commaRecords)
        joinQuotedLineBreaks(file, file.encoding);
    return file;
}

// The records among those joined from the start of a file that are joined as they would be in the
// whole file: all of them when none of the last lines read ends inside a quoted field (no record
// can run on into the lines not read), else those that begin before the last lines.
qsizetype settledRecords(const TextFile& start, const TextFile& records)
{
    const qsizetype lines = start.lines.size();
    for (qsizetype i = std::max<qsizetype>(0, lines - joinLookahead); i < lines; ++i)
        if (endsInsideQuotedField(start.lines.at(i), start.encoding))
            return records.lines.size() - joinLookahead;
    return records.lines.size();
}

// The file read for an opening that refuses more than mostRecords records: whole when it holds no
// more, else only its first lines, as many as hold more records than that, read a block at a time
// (the file is then cut). A record is counted only once it is joined as in the whole file, so a
// list of multi-line records within the limit is never taken for one over it. What is held stays
// within what a list at the limit needs, whatever follows (a quote left open over the rest of a
// large file is never read).
TextFile readAtMost(const QString& path, const ListEncoding* forced, qsizetype mostRecords)
{
    const FileStamp stamp = fileStampOf(path);
    QFile file(path);
    const qint64 size = openListFile(file);
    constexpr qint64 block = 1024 * 1024;
    QByteArray bytes;
    // Line feeds and carriage returns read so far: the larger is about the number of lines.
    qsizetype feeds = 0;
    qsizetype returns = 0;
    qsizetype wantedLines = mostRecords;
    for (;;) {
        while (std::max(feeds, returns) < wantedLines && bytes.size() < size) {
            const qsizetype old = bytes.size();
            const qint64 n = std::min<qint64>(block, size - old);
            bytes.resize(old + qsizetype(n));
            if (file.read(bytes.data() + old, n) != n)
                throw ListReadError(couldNotReadMessage(path));
            feeds += std::count(bytes.cbegin() + old, bytes.cend(), '\n');
            returns += std::count(bytes.cbegin() + old, bytes.cend(), '\r');
        }
        if (bytes.size() >= size) {
            // The whole file: its digest tells later whether a newer time stamp changed anything.
            const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
            TextFile whole = decode(std::move(bytes), forced);
            whole.stamp = stamp;
            whole.digest = digest;
            return whole;
        }
        // The whole lines read, up to the last line break.
        qsizetype end = bytes.size();
        while (end > 0 && bytes.at(end - 1) != '\n' && bytes.at(end - 1) != '\r')
            --end;
        TextFile start = decode(bytes.first(end), forced);
        TextFile records = start;
        joinQuotedLineBreaks(records, records.encoding);
        const qsizetype settled = settledRecords(start, records);
        if (settled >= mostRecords) {
            start.stamp = stamp;
            start.cut = true;
            return start;
        }
        // Records of several lines each, or a quote still open: read on, as many lines again as
        // the records counted so far took for each.
        const qsizetype lines = start.lines.size();
        wantedLines = settled > 0 ? qsizetype(double(lines) * double(mostRecords) / double(settled)) + 2 * joinLookahead
                                  : 2 * lines + 2 * joinLookahead;
    }
}

TextFile readOnce(ListReadScope* reading, const QString& path, const ListEncoding* forced, bool commaRecords)
{
    return reading != nullptr ? reading->read(path, forced, commaRecords) : readAndDecode(path, forced, commaRecords);
}

} // namespace

TextFile ListReadScope::read(const QString& path, const ListEncoding* forced, bool commaRecords)
{
    if (!m_path.isEmpty() && m_path == path && (forced == nullptr || *forced == m_text.encoding)) {
        const QFileInfo now(path);
        if (now.size() == m_size && now.lastModified() == m_changed) {
            if (!commaRecords)
                return m_text;
            if (!m_recordsMade) {
                m_records = m_text;
                joinQuotedLineBreaks(m_records, m_records.encoding);
                m_recordsMade = true;
            }
            return m_records;
        }
    }
    const QFileInfo before(path);
    TextFile file = m_mostRecords > 0 ? readAtMost(path, forced, m_mostRecords) : readAndDecode(path, forced, false);
    m_path = path;
    m_text = file;
    m_recordsMade = false;
    m_size = before.size();
    m_changed = before.lastModified();
    if (commaRecords) {
        joinQuotedLineBreaks(file, file.encoding);
        m_records = file;
        m_recordsMade = true;
    }
    return file;
}

TextFile readTextFile(const QString& path, ListReadScope* reading)
{
    return readOnce(reading, path, nullptr, false);
}

TextFile readTextFile(const QString& path, const jobdata::ListFile& list, ListReadScope* reading)
{
    return readOnce(reading, path, &list.encoding, isCommaKind(list.type));
}

namespace {

struct ContentAsRead {
    QString path;
    FileStamp stamp;
    QByteArray digest;
};

ContentAsRead& contentAsRead()
{
    static ContentAsRead content;
    return content;
}

// The digest of the file's bytes; empty when it cannot be read.
QByteArray digestOfFile(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

void rememberListContent(const QString& path, const FileStamp& stamp, const QByteArray& digest)
{
    contentAsRead() = {path, stamp, digest};
}

void rememberListContent(const QString& path, const FileStamp& stamp)
{
    contentAsRead() = {};
    const QByteArray digest = digestOfFile(path);
    if (!digest.isEmpty() && fileStampOf(path) == stamp)
        contentAsRead() = {path, stamp, digest};
}

bool listUnchangedSinceRead(const QString& path, const FileStamp& asRead)
{
    const FileStamp now = fileStampOf(path);
    if (now == asRead)
        return true;
    if (now.size < 0 || now.size != asRead.size)
        return false;
    const ContentAsRead& read = contentAsRead();
    if (read.path != path || read.stamp != asRead || read.digest.isEmpty())
        return false;
    return digestOfFile(path) == read.digest;
}

FileStamp fileStampOf(const QString& path)
{
    FileStamp stamp;
#if defined(Q_OS_UNIX)
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    stamp.size = qint64(status.st_size);
#if defined(Q_OS_DARWIN)
    stamp.modified = qint64(status.st_mtimespec.tv_sec) * 1000000000 + status.st_mtimespec.tv_nsec;
#else
    stamp.modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#endif
    stamp.inode = quint64(status.st_ino);
    stamp.device = quint64(status.st_dev);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

bool endsInsideQuotedField(QStringView line, ListEncoding encoding)
{
    const char16_t* text = line.utf16();
    const qsizetype length = line.size();
    // Most lines hold no quote at all.
    if (encoding == ListEncoding::Utf8 && indexOfChar(text, 0, length, u'"') < 0)
        return false;
    const auto nextQuote = [&](qsizetype from) -> qsizetype {
        for (qsizetype i = from; i < length; ++i) {
            if (isQuoteCharacter(QChar(text[i]), encoding))
                return i;
        }
        return -1;
    };
    qsizetype p = 0;   // the first character of a field
    while (p < length) {
        if (isQuoteCharacter(QChar(text[p]), encoding)) {
            qsizetype close = nextQuote(p + 1);
            while (close >= 0 && close + 1 < length && text[close + 1] == text[close])
                close = nextQuote(close + 2);
            if (close < 0)
                return true;
            p = close + 2;   // the character after the closing quote ends the field
            continue;
        }
        const qsizetype comma = indexOfChar(text, p, length, u',');
        if (comma < 0)
            return false;
        p = comma + 1;
    }
    return false;
}

void joinQuotedLineBreaks(TextFile& file, ListEncoding encoding)
{
    const QStringList& lines = file.lines;
    const auto breakAfter = [&](qsizetype i) { return size_t(i) < file.breaks.size() ? file.breaks[size_t(i)] : 0; };
    qsizetype first = 0;
    while (first < lines.size() && !endsInsideQuotedField(lines.at(first), encoding))
        ++first;
    if (first == lines.size())
        return;
    const auto fieldsOf = [&](const QString& record) {
        return splitLine(FieldSeparation::Comma, encoding, std::numeric_limits<int>::max(), record,
                         [](int, QStringView) {});
    };
    // The record that begins on line i, up to the line that closes its open quote: its text and its
    // last line (i itself when the quote does not close within reach).
    const auto recordFrom = [&](qsizetype i, QString& record) {
        record = lines.at(i);
        if (!endsInsideQuotedField(record, encoding))
            return i;
        QString joined = record;
        for (qsizetype j = i + 1; j < lines.size() && j - i < mostLinesOfARecord && breakAfter(j - 1) != 0; ++j) {
            joined += lineBreakTexts[breakAfter(j - 1)];
            joined += lines.at(j);
            if (!endsInsideQuotedField(joined, encoding)) {
                record = joined;
                return j;
            }
        }
        return i;
    };

    QStringList records(lines.begin(), lines.begin() + first);
    records.reserve(lines.size());
    std::vector<std::uint8_t> breaks(file.breaks.begin(),
                                     file.breaks.begin() + std::min<size_t>(size_t(first), file.breaks.size()));
    int firstRecordFields = first > 0 ? fieldsOf(lines.at(0)) : -1;
    QString record, next;
    for (qsizetype i = first; i < lines.size();) {
        qsizetype last = recordFrom(i, record);
        if (last > i) {
            // One record, when it splits as the list's records do: as the first record, or (the
            // first record itself) as the record after it.
            int like = firstRecordFields;
            if (like < 0)
                like = last + 1 < lines.size() ? (recordFrom(last + 1, next), fieldsOf(next)) : -1;
            if (fieldsOf(record) != like) {
                record = lines.at(i);
                last = i;
            }
        }
        if (firstRecordFields < 0)
            firstRecordFields = fieldsOf(record);
        records.append(record);
        breaks.push_back(breakAfter(last));
        i = last + 1;
    }
    file.lines = records;
    file.breaks = breaks;
    if (!breaks.empty() && breaks.front() != 0)
        file.lineBreak = lineBreakTexts[breaks.front()];
}

namespace {

// A comma line whose every TAB and "|" stands inside a quoted field, with at least one comma
// between fields: a record such as "Acme | Parts","1 Main St",... that this program (or a
// spreadsheet) wrote, whose separators are the commas. Fields are walked as splitLine walks them.
bool commaLineWithQuotedSeparators(QStringView line, ListEncoding encoding)
{
    const auto separator = [](QChar c) { return c == u'\t' || c == u'|'; };
    const qsizetype length = line.size();
    int commas = 0;
    qsizetype p = 0;   // the first character of a field
    while (p <= length) {
        if (p < length && isQuoteCharacter(line.at(p), encoding)) {
            qsizetype close = p + 1;
            for (;; close += 2) {
                while (close < length && !isQuoteCharacter(line.at(close), encoding))
                    ++close;
                // A quote written twice is part of the value.
                if (close + 1 >= length || line.at(close + 1) != line.at(close))
                    break;
            }
            if (close + 1 >= length)
                return commas > 0;   // the quote runs to the line end, or closes the last field
            // The character after the closing quote ends the field, whatever it is.
            if (separator(line.at(close + 1)))
                return false;
            commas += line.at(close + 1) == u',';
            p = close + 2;
            continue;
        }
        qsizetype end = p;
        while (end < length && line.at(end) != u',') {
            if (separator(line.at(end)))
                return false;
            ++end;
        }
        if (end == length)
            return commas > 0;
        ++commas;
        p = end + 1;
    }
    return commas > 0;
}

} // namespace

QString kindOfFirstLine(const QString& firstLine, ListEncoding encoding)
{
    // A TAB or "|" makes a tab or bar list, unless each stands inside a quoted field of a comma
    // line.
    const bool separators = (firstLine.contains(u'\t') || firstLine.contains(u'|'))
                            && !commaLineWithQuotedSeparators(firstLine, encoding);
    const bool tab = separators && firstLine.contains(u'\t');
    const bool bar = separators && firstLine.contains(u'|');
    const QString upper = firstLine.toUpper();
    const bool namesZip = upper.contains(QStringLiteral("ZIP")) || upper.contains(QStringLiteral("POSTAL"));
    if (tab || bar) {
        if (!tab)
            return kindAsciiBar;
        return namesZip ? kindAsciiTabMerge : kindAsciiTab;
    }
    bool commaOrQuote = false;
    for (const QChar c : firstLine) {
        if (c == u',' || isQuoteCharacter(c, encoding)) {
            commaOrQuote = true;
            break;
        }
    }
    if (commaOrQuote)
        return namesZip ? kindAsciiMerge : kindAsciiComma;
    // A single column of ZIP codes.
    if (firstLine.isEmpty())
        return {};
    for (const QChar c : firstLine) {
        if (!isAsciiDigit(c) && c != u'-' && c != u' ')
            return {};
    }
    return kindAsciiTab;
}

namespace {

// A ZIP code as a list holds it: five digits, or a ZIP+4 with or without its dash.
bool looksLikeZipCode(QStringView value)
{
    value = value.trimmed();
    const auto digits = [](QStringView v) { return std::all_of(v.begin(), v.end(), isAsciiDigit); };
    if (value.size() == 5 || value.size() == 9)
        return digits(value);
    return value.size() == 10 && value.at(5) == u'-' && digits(value.first(5)) && digits(value.sliced(6));
}

// A first line that names ZIP or POSTAL is taken for a heading; but a heading names its columns, and
// never holds a ZIP code where the next line holds one too. Such a first line is a record (the
// first record of a list without a heading that was sorted, a company such as "Zipline Corp").
bool firstLineIsARecord(const QStringList& lines, const QString& kind, ListEncoding encoding)
{
    if (lines.size() < 2)
        return false;
    std::vector<bool> zipAt;
    splitLine(kind, encoding, std::numeric_limits<int>::max(), lines.at(0),
              [&](int, QStringView value) { zipAt.push_back(looksLikeZipCode(value)); });
    bool both = false;
    splitLine(kind, encoding, int(zipAt.size()), lines.at(1),
              [&](int f, QStringView value) { both = both || (zipAt[size_t(f)] && looksLikeZipCode(value)); });
    return both;
}

} // namespace

QString emptyListMessage(const QString& path)
{
    return QStringLiteral("The file ") + QFileInfo(path).fileName()
           + QStringLiteral(" is empty: there is no mailing list in it. Please check that you chose the right"
                            " file, or save your mailing list into it again, and try again.");
}

QString asciiType(const QString& path, jobdata::ListFile& list, ListReadScope* reading)
{
    TextFile file;
    try {
        file = readTextFile(path, reading);
    } catch (const ListReadError& e) {
        platform::warning(e.message());
        list.type.clear();
        return {};
    }
    list.encoding = file.encoding;
    if (file.lines.isEmpty() && !file.notText) {
        platform::warning(emptyListMessage(path));
        return {};
    }
    if (file.notText) {
        platform::warning(QStringLiteral(
            "It looks like this file contains some unusual non-text characters. Please open your file"
            " in TextEdit or WordPad, delete any non-text characters, save and try again."));
        return {};
    }
    const QString& first = file.lines.constFirst();
    if (first.isEmpty())
        platform::warning(QStringLiteral("It looks like there are one or more blank lines at the beginning"
                                         " of the file yuo opened.  Please remove any blank lines and try"
                                         " again."));
    const QString kind = kindOfFirstLine(first, file.encoding);
    if (kind.isEmpty()) {
        platform::warning(QStringLiteral("Zelmoro cannot figure out the format of the of the file you"
                                         " opened.  Please make sure it is a type that Zelmoro can read,"
                                         " or send a copy of the file to ")
                          + supportAddress + QStringLiteral(" for help."));
        return {};
    }
    if (kind == kindAsciiMerge && firstLineIsARecord(file.lines, kind, file.encoding))
        return kindAsciiComma;
    if (kind == kindAsciiTabMerge && firstLineIsARecord(file.lines, kind, file.encoding))
        return kindAsciiTab;
    return kind;
}

int countFields(const QString& line, const QString& kind, ListEncoding encoding)
{
    return splitLine(kind, encoding, std::numeric_limits<int>::max(), line, [](int, QStringView) {});
}

namespace {

// Two lines of a bar list with as many bars, one of them ending with a bar and the other not: the
// bar at the end closes the last field of the one, and the other has one more field after its
// last bar (a heading whose last column has no name, or records that close no field at the end).
// They are lines of one list, of the larger field count.
bool sameBarsEndedOtherwise(const QString& first, const QString& second, const QString& kind)
{
    return kind == kindAsciiBar && first.count(u'|') == second.count(u'|')
           && first.endsWith(u'|') != second.endsWith(u'|');
}

} // namespace

int AsciiFldCtr(const QStringList& lines, const jobdata::ListFile& list)
{
    int count = lines.isEmpty() ? 0 : countFields(lines.at(0), list.type, list.encoding);
    // A list of one line has no second line to compare with; it is a list of one record.
    if (lines.size() > 1) {
        const int second = countFields(lines.at(1), list.type, list.encoding);
        if (second != count)
            count = sameBarsEndedOtherwise(lines.at(0), lines.at(1), list.type) ? std::max(count, second) : 0;
    }
    if (count <= 0) {
        platform::warning(QStringLiteral("Zelmoro cannot read this kind of file. See the Help file for"
                                         " instructions on exporting your mailing list to an ascii file."));
        return 0;
    }
    return count;
}

int AsciiFldCtr(const QString& path, const jobdata::ListFile& list)
{
    return AsciiFldCtr(readTextFile(path, list).lines, list);
}

void parseAsciiRecord(const jobdata::ListFile& list, int fieldCount, const QString& line, QStringList& fields)
{
    while (fields.size() < fieldCount)
        fields.append(QString());
    for (QString& field : fields)
        field.clear();
    splitLine(list.type, list.encoding, fieldCount, line,
              [&](int f, QStringView value) { fields[f] = value.toString(); });
}

QStringList allFieldsOfRecord(const jobdata::ListFile& list, const QString& line, int atLeast)
{
    QStringList fields;
    fields.reserve(std::max(atLeast, 1));
    allFieldsOfRecord(list, line, atLeast, fields);
    return fields;
}

void allFieldsOfRecord(const jobdata::ListFile& list, const QString& line, int atLeast, QStringList& fields)
{
    qsizetype n = 0;
    const auto take = [&](QStringView value) {
        if (n == fields.size())
            fields.append(value.toString());
        else if (value.isEmpty())
            fields[n] = value.toString();   // null or empty as the value is, as toString gives it
        else
            copyInto(fields[n], value);
        ++n;
    };
    splitLine(list.type, list.encoding, std::numeric_limits<int>::max(), line, [&](int, QStringView value) { take(value); });
    while (n < atLeast)
        take(QStringView());
    fields.resize(n);
}

void RecordFields::split(const jobdata::ListFile& list, const QString& line, int atLeast)
{
    m_cells.clear();
    m_unquoted.clear();
    const QStringView whole(line);
    const auto inLine = [&whole](QStringView value) {
        return value.isEmpty()
               || (value.utf16() >= whole.utf16() && value.utf16() + value.size() <= whole.utf16() + whole.size());
    };
    splitLine(list.type, list.encoding, std::numeric_limits<int>::max(), line, [&](int, QStringView value) {
        if (inLine(value)) {
            m_cells.push_back(value);
        } else {
            // A string of its own keeps its characters where they are when the vector grows.
            m_unquoted.push_back(value.toString());
            m_cells.push_back(m_unquoted.back());
        }
    });
    while (m_cells.size() < std::size_t(std::max(atLeast, 0)))
        m_cells.push_back(QStringView());
}

FieldSplitter::FieldSplitter(QString kind, ListEncoding encoding, int fieldCount)
    : m_separation(separationOf(kind)), m_encoding(encoding), m_fieldCount(std::max(fieldCount, 0))
{
}

void FieldSplitter::alsoClearUpTo(int lastColumn)
{
    m_alwaysClear = std::max(m_alwaysClear, lastColumn + 1);
}

void FieldSplitter::keepOnlyColumns(const std::vector<int>& columns)
{
    m_keep.assign(size_t(m_fieldCount), false);
    for (const int column : columns) {
        if (column >= 0 && column < m_fieldCount)
            m_keep[size_t(column)] = true;
    }
}

void FieldSplitter::split(const QString& line, std::vector<QString>& fields)
{
    const bool fresh = m_filled < 0 || fields.size() < size_t(m_fieldCount);
    if (fresh)
        fields.assign(size_t(m_fieldCount), QString());
    // The line's fields are written over the last line's, in order from the first.
    const bool all = m_keep.empty();
    const int filled = splitLine(m_separation, m_encoding, m_fieldCount, line, [&](int f, QStringView value) {
        QString& field = fields[size_t(f)];
        if (!all && !m_keep[size_t(f)]) {
            if (!field.isEmpty())
                field.resize(0);
            return;
        }
        copyInto(field, value);
    });
    if (!fresh) {
        // The rest of what the last line filled is emptied but not freed: the next record's
        // values reuse its room.
        const size_t clear = std::min(fields.size(), size_t(std::max(m_filled, m_alwaysClear)));
        for (size_t i = size_t(filled); i < clear; ++i)
            fields[i].resize(0);
    }
    m_filled = filled;
}

} // namespace listio
