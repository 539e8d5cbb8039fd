/*
 * Turns the UTF-8 XML of a workbook part into start tags, end tags and text, as views and offsets
 * into the caller's bytes, and converts text to and from its escaped form. next() runs
 * scanToken(), which skips comments and processing instructions and hands tags to scanStartTag()
 * and scanEndTag(); a stack of open names checks nesting. When the bytes come from another thread,
 * ArrivingBytes passes the written count and a failure across. A token that runs short is read
 * again from its start by next(), so the scan functions change the name stack only once a tag is
 * complete.
 */
#include "workbook/xmlscan.h"

#include "workbook/workbook.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace workbook {

namespace {

// Open elements allowed at once: the 256th nested element is accepted, the 257th fails.
constexpr int maxDepth = 256;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What a byte may be in a name, looked up rather than worked out: names are most of a sheet's
// markup, and every byte of them is tested.
enum : unsigned char { nameStart = 1, nameChar = 2 };
constexpr std::array<unsigned char, 256> nameBytes = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        // Bytes from 0x80 up count as name bytes, so names with multi-byte UTF-8 characters pass
        // without being decoded.
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool inside = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        // Two bits per byte: "A" gets both (3), "5" only nameChar (2), so it may continue a name
        // but not begin one.
        table[std::size_t(c)] = (start ? nameStart : 0) | (inside ? nameChar : 0);
    }
    return table;
}();

// Takes unsigned char because a plain char may be negative and would index outside the table;
// callers cast.
bool isNameStart(unsigned char c)
{
    return nameBytes[c] & nameStart;
}

bool isNameChar(unsigned char c)
{
    return nameBytes[c] & nameChar;
}

// The name after its last ":" (the whole name when it has no prefix). Names are a few bytes long:
// a plain loop costs less than a call.
QByteArrayView localPart(QByteArrayView qualified)
{
    for (qsizetype i = qualified.size(); i-- > 0;)
        if (qualified[i] == ':')
            return qualified.sliced(i + 1);
    return qualified;
}

bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    // The sizes go first: std::equal reads as many bytes of b as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool holds(QByteArrayView bytes, char c)
{
    // An empty view may have a null pointer, which memchr must not be given even for no bytes.
    return !bytes.isEmpty() && std::memchr(bytes.data(), c, std::size_t(bytes.size()));
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a code that isXmlChar accepted. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Counts from the start of the data at each call, which is affordable because only fail() uses it.
int lineAt(QByteArrayView data, qsizetype at)
{
    int line = 1;
    for (qsizetype i = 0; i < at && i < data.size(); ++i)
        line += data[i] == '\n' ? 1 : 0;
    return line;
}

QString shown(QByteArrayView name)
{
    // Cuts by bytes to keep messages short; a character split at the cut decodes to a replacement
    // mark.
    return QString::fromUtf8(name.first(std::min<qsizetype>(name.size(), 60)));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// count is the total from the start, not the size of the last step: after 4096 bytes and 4096
// more, pass 8192. Once the reader has given up nothing more is published, so it must not wait
// again.
bool ArrivingBytes::arrived(qsizetype count)
{
    // Relaxed is enough, since the flag guards no other data; seeing it late costs the writer one
    // more step.
    if (m_givenUp.load(std::memory_order_relaxed))
        return false;
    {
        // Published under the lock, so that a reader about to wait sees it or is woken by it.
        const std::lock_guard<std::mutex> lock(m_lock);
        m_ready.store(count, std::memory_order_release); // the bytes before count are written
    }
    // Notified after the lock is released, so the woken reader does not at once block on it. One
    // notification serves one waiting reader.
    m_moreArrived.notify_one();
    return true;
}

void ArrivingBytes::giveUp()
{
    m_givenUp.store(true, std::memory_order_relaxed);
}

void ArrivingBytes::failed(std::exception_ptr reason)
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Stored before m_failed is set, so a reader that sees the flag finds the reason in place.
        m_failure = reason;
        m_failed.store(true, std::memory_order_release);
    }
    m_moreArrived.notify_one();
}

QByteArrayView ArrivingBytes::awaitMore(qsizetype want)
{
    // Without this limit, a request past the end of the part would wait for bytes that never come.
    want = std::min(want, m_size);
    // When enough bytes are here already, the lock is not touched.
    qsizetype ready = m_ready.load(std::memory_order_acquire);
    if (ready < want) {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate also updates ready, which is used after the wait.
        m_moreArrived.wait(lock, [&] {
            ready = m_ready.load(std::memory_order_acquire);
            return ready >= want || m_failed.load(std::memory_order_acquire);
        });
        // A failure matters only if the wanted bytes are lacking: those that arrived before it can
        // still be read.
        if (ready < want)
            std::rethrow_exception(m_failure);
    }
    // Covers everything written, which may be more than was asked for.
    return QByteArrayView(m_data, ready);
}

// The scanner holds only a view: the bytes must outlive it and the names and values it hands out.
XmlScanner::XmlScanner(QByteArrayView data, const QString& part) : m_data(data), m_part(part)
{
    // Skips a UTF-8 byte order mark. Offsets still count its three bytes, so they fit the data as
    // given.
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    m_attributes.reserve(16);
}

XmlScanner::XmlScanner(ArrivingBytes& arriving, const QString& part)
    : m_arriving(&arriving), m_complete(arriving.size() == 0), m_part(part)
{
    // The byte order mark can be judged only with three bytes here, or with the whole of a shorter
    // part.
    while (m_data.size() < 3 && awaitMore(0)) {
    }
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    m_attributes.reserve(16);
}

bool XmlScanner::awaitMore(qsizetype from)
{
    if (m_complete)
        return false;
    // At least as many bytes more as the token read so far holds: a long token is then read
    // again only a few times, however small the steps it arrives in.
    const qsizetype have = m_data.size();
    // With 1000 bytes here and a token begun at 400, asks for 1600. The view grows but starts at
    // the same address, so earlier offsets and the views on the stack stay valid.
    m_data = m_arriving->awaitMore(have + std::max<qsizetype>(1, have - from));
    m_complete = m_data.size() == m_arriving->size();
    return true;
}

void XmlScanner::fail(const QString& what, qsizetype at) const
{
    throw Error(QStringLiteral("The workbook is damaged: %1 in %2, line %3.")
                    .arg(what, m_part)
                    .arg(lineAt(m_data, at)));
}

// Compares the name with its prefix as written, and returns the first match. A missing attribute
// gives a null view, an empty value a view of no bytes that still points into the data.
QByteArrayView XmlScanner::attribute(QByteArrayView qualifiedName) const
{
    for (const Attribute& a : m_attributes)
        if (sameBytes(a.name, qualifiedName))
            return a.value;
    return {};
}

// Returns the offset just past the name. In an arriving part, a name that touches the last byte
// written throws ShortOfBytes, as it may go on.
qsizetype XmlScanner::scanName(qsizetype at) const
{
    qsizetype p = at;
    if (beyond(p) || !isNameStart(static_cast<unsigned char>(m_data[p])))
        fail(QStringLiteral("a name is missing"), at);
    ++p;
    while (!beyond(p) && isNameChar(static_cast<unsigned char>(m_data[p])))
        ++p;
    return p;
}

// Copies runs of plain bytes whole and stops only at "&" and carriage returns. Output is appended,
// so out may hold a part of the text when a bad reference throws. offset serves only to find the
// line for the message.
void XmlScanner::resolve(QByteArrayView raw, QByteArray& out, qsizetype offset) const
{
    const char* s = raw.data();
    const qsizetype n = raw.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype run = i;
        while (run < n && s[run] != '&' && s[run] != '\r')
            ++run;
        out.append(s + i, run - i);
        i = run;
        if (i >= n)
            break;
        if (s[i] == '\r') { // line ends read as a line feed
            out += '\n';
            // "\r\n" becomes one line feed and so does a lone "\r". A carriage return written as a
            // reference is kept, since resolved bytes are not looked at again.
            i += (i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const qsizetype semicolon = raw.indexOf(';', i);
        const QByteArrayView name = semicolon < 0 ? QByteArrayView() : raw.sliced(i + 1, semicolon - i - 1);
        auto bad = [&]() {
            // Reported at the line of the text or tag that holds it.
            fail(QStringLiteral("the reference \"%1\" is not allowed").arg(shown(raw.sliced(i, std::min<qsizetype>(n - i, 12)))),
                 offset);
        };
        // The length limit also catches a bare "&" whose next semicolon lies far off in the text.
        // bad() throws, so the code below can rely on a name of 1 to 10 bytes.
        if (semicolon < 0 || name.isEmpty() || name.size() > 10)
            bad();
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name[0] == '#') {
            // "&#x41;" has the digits "41": 4 * 16 + 1 = 65, which is "A". Only a small "x" marks
            // hexadecimal.
            const bool hex = name.size() > 1 && name[1] == 'x';
            const QByteArrayView digits = name.sliced(hex ? 2 : 1);
            if (digits.isEmpty())
                bad();
            char32_t code = 0;
            for (char c : digits) {
                const int d = hex ? hexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (d < 0)
                    bad();
                code = code * (hex ? 16 : 10) + char32_t(d);
                // Checked after each digit, so code stays small enough that the next
                // multiplication cannot overflow 32 bits.
                if (code > 0x10FFFF)
                    bad();
            }
            if (!isXmlChar(code))
                bad();
            appendUtf8(out, code);
        } else {
            bad();
        }
        i = semicolon + 1;
    }
}

// Meaningful only while the current token is Text: tags leave m_cdata as the last text set it.
bool XmlScanner::textStandsAsIs() const
{
    const QByteArrayView raw = m_data.sliced(m_begin, m_end - m_begin);
    return m_cdata || (!holds(raw, '&') && !holds(raw, '\r'));
}

void XmlScanner::appendText(QByteArray& out) const
{
    const QByteArrayView raw = m_data.sliced(m_begin, m_end - m_begin);
    if (textStandsAsIs())
        out.append(raw.data(), raw.size());
    else
        resolve(raw, out, m_begin);
}

void XmlScanner::scanStartTag()
{
    const qsizetype n = m_data.size();
    const char* s = m_data.data();
    m_begin = m_pos;
    qsizetype p = scanName(m_pos + 1);
    m_qualified = m_data.sliced(m_pos + 1, p - m_pos - 1);
    // An empty stack after a root was seen means that the root is closed already.
    if (m_rootSeen && m_stack.empty())
        fail(QStringLiteral("there is a second root element <%1>").arg(shown(m_qualified)), m_begin);
    m_attributes.clear();
    for (;;) {
        // Remembers where the white space began: if none is skipped and the tag does not end, as
        // in a="1"b="2", the tag is malformed.
        const qsizetype before = p;
        while (!beyond(p) && isSpace(s[p]))
            ++p;
        if (beyond(p))
            fail(QStringLiteral("the file ends inside the tag <%1>").arg(shown(m_qualified)), m_begin);
        if (s[p] == '>') {
            ++p;
            m_selfClosing = false;
            break;
        }
        if (s[p] == '/') {
            if (beyond(p + 1) || s[p + 1] != '>')
                fail(QStringLiteral("the tag <%1> is malformed").arg(shown(m_qualified)), m_begin);
            p += 2;
            m_selfClosing = true;
            break;
        }
        if (p == before)
            fail(QStringLiteral("the tag <%1> is malformed").arg(shown(m_qualified)), m_begin);
        const qsizetype nameBegin = p;
        p = scanName(p);
        const QByteArrayView name = m_data.sliced(nameBegin, p - nameBegin);
        while (!beyond(p) && isSpace(s[p]))
            ++p;
        if (beyond(p) || s[p] != '=')
            fail(QStringLiteral("the attribute %1 has no value").arg(shown(name)), m_begin);
        ++p;
        while (!beyond(p) && isSpace(s[p]))
            ++p;
        if (beyond(p) || (s[p] != '"' && s[p] != '\''))
            fail(QStringLiteral("the value of the attribute %1 is not quoted").arg(shown(name)), m_begin);
        const char quote = s[p];
        const void* close = std::memchr(s + p + 1, quote, size_t(n - p - 1));
        if (!close) {
            // Throws ShortOfBytes unless the part is whole; only then is the missing quote an
            // error.
            need(n + 1); // the quote may be in bytes still to come
            fail(QStringLiteral("the file ends inside the tag <%1>").arg(shown(m_qualified)), m_begin);
        }
        const qsizetype valueEnd = static_cast<const char*>(close) - s;
        const QByteArrayView value = m_data.sliced(p + 1, valueEnd - p - 1);
        // One pass looks for both bytes, so most values need no second look.
        bool lessThan = false, reference = false;
        for (const char c : value) {
            lessThan = lessThan || c == '<';
            reference = reference || c == '&';
        }
        if (lessThan)
            fail(QStringLiteral("the value of the attribute %1 holds \"<\"").arg(shown(name)), m_begin);
        if (reference) {
            // Resolved only to have a bad reference fail here, at its tag. The result is dropped,
            // and the attribute keeps the raw value for readers to resolve.
            QByteArray scratch;
            resolve(value, scratch, m_begin);
        }
        m_attributes.push_back({name, value});
        p = valueEnd + 1;
    }
    m_end = p;
    m_pos = p;
    m_local = localPart(m_qualified);
    if (int(m_stack.size()) >= maxDepth)
        fail(QStringLiteral("elements are nested too deeply"), m_begin);
    // Done after the last check that can run short, so a tag read again is not pushed twice. A
    // self-closing element is pushed too, and its EndElement pops it.
    m_stack.push_back(m_qualified);
    m_rootSeen = true;
    m_pendingEnd = m_selfClosing;
}

void XmlScanner::scanEndTag()
{
    const qsizetype n = m_data.size();
    m_begin = m_pos;
    // Nearly every end tag is "</" and the open element's name and ">": taken as it stands, its
    // name needs no scanning, and the comparison is the scan.
    if (!m_stack.empty()) {
        const QByteArrayView open = m_stack.back();
        // With "row" open and "</row>" at 10, the ">" is expected at 10 + 2 + 3 = 15. Forms such
        // as "</row >", wrong names and tags still incomplete fall through to the full scan.
        const qsizetype close = m_pos + 2 + open.size();
        if (close < n && m_data[close] == '>' && sameBytes(m_data.sliced(m_pos + 2, open.size()), open)) {
            m_stack.pop_back();
            m_qualified = m_data.sliced(m_pos + 2, open.size());
            m_local = localPart(m_qualified);
            m_end = close + 1;
            m_pos = m_end;
            return;
        }
    }
    qsizetype p = scanName(m_pos + 2);
    const QByteArrayView name = m_data.sliced(m_pos + 2, p - m_pos - 2);
    while (!beyond(p) && isSpace(m_data[p]))
        ++p;
    if (beyond(p) || m_data[p] != '>')
        fail(QStringLiteral("the end tag </%1> is malformed").arg(shown(name)), m_begin);
    if (m_stack.empty())
        fail(QStringLiteral("the end tag </%1> closes nothing").arg(shown(name)), m_begin);
    if (!sameBytes(m_stack.back(), name))
        fail(QStringLiteral("<%1> is closed by </%2>").arg(shown(m_stack.back()), shown(name)), m_begin);
    // Popped only when the tag is whole and matches, so that reading it again finds the name still
    // open.
    m_stack.pop_back();
    m_qualified = name;
    m_local = localPart(name);
    m_end = p + 1;
    m_pos = m_end;
}

XmlScanner::Token XmlScanner::next()
{
    for (;;) {
        const qsizetype from = m_pos;
        try {
            // In an arriving part the wait happens out here, not in the scan, so m_data stays the
            // same for the whole of one attempt.
            return scanToken();
        } catch (const ShortOfBytes&) {
            // Nothing is kept of a token read short but where it starts.
            m_pos = from;
            // Rethrows the writer's failure if the missing bytes will not come. Comments skipped
            // before the short token are scanned again as well.
            awaitMore(from);
        }
    }
}

XmlScanner::Token XmlScanner::scanToken()
{
    // Gives the second token of an empty element without reading a byte. For "<c/>" at 20 to 24 it
    // begins and ends at 24, and the name is still that of the start tag.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_stack.pop_back();
        m_begin = m_end;
        m_selfClosing = false;
        return EndElement;
    }
    const qsizetype n = m_data.size();
    const char* s = m_data.data();
    for (;;) {
        // m_pos stays at the end, so further calls give EndOfDocument again.
        if (beyond(m_pos)) {
            if (!m_stack.empty())
                fail(QStringLiteral("the file ends before <%1> is closed").arg(shown(m_stack.back())), n);
            if (!m_rootSeen)
                fail(QStringLiteral("there is no element"), n);
            return EndOfDocument;
        }
        if (s[m_pos] != '<') {
            const qsizetype start = m_pos;
            const void* lt = std::memchr(s + m_pos, '<', size_t(n - m_pos));
            // Past this line a missing "<" means that the text runs to the end of the part. Within
            // an element it is returned as Text, and the next call reports the unclosed element.
            if (!lt)
                need(n + 1); // the text may go on in bytes still to come
            m_pos = lt ? static_cast<const char*>(lt) - s : n;
            // White space around the root gives no token; other text there is an error.
            if (m_stack.empty()) {
                for (qsizetype i = start; i < m_pos; ++i)
                    if (!isSpace(s[i]))
                        fail(QStringLiteral("there is text outside the root element"), i);
                continue;
            }
            m_begin = start;
            m_end = m_pos;
            m_cdata = false;
            const QByteArrayView raw = m_data.sliced(start, m_pos - start);
            if (holds(raw, '&')) {
                // As with attributes, a bad reference fails when the token is read, even if the
                // caller does not call appendText().
                QByteArray scratch;
                resolve(raw, scratch, start);
            }
            return Text;
        }
        if (beyond(m_pos + 1))
            fail(QStringLiteral("the file ends inside a tag"), m_pos);
        const char c = s[m_pos + 1];
        if (c == '/') {
            scanEndTag();
            return EndElement;
        }
        if (c == '?') {
            // Searches behind the "<?", so that "<?>" does not close itself with its own question
            // mark.
            const qsizetype close = m_data.indexOf("?>", m_pos + 2);
            if (close < 0) {
                need(n + 1);
                fail(QStringLiteral("the file ends inside a processing instruction"), m_pos);
            }
            m_pos = close + 2;
            continue;
        }
        if (c == '!') {
            need(m_pos + 9); // "<![CDATA[" is the longest opening told apart here
            const QByteArrayView rest = m_data.sliced(m_pos);
            if (rest.startsWith("<!--")) {
                // Starts behind the opening, so "<!-->" is not a whole comment. A comment splits
                // text: "ab<!--x-->cd" gives two Text tokens, which a reader has to join.
                const qsizetype close = m_data.indexOf("-->", m_pos + 4);
                if (close < 0) {
                    need(n + 1);
                    fail(QStringLiteral("the file ends inside a comment"), m_pos);
                }
                m_pos = close + 3;
                continue;
            }
            if (rest.startsWith("<![CDATA[")) {
                if (m_stack.empty())
                    fail(QStringLiteral("there is text outside the root element"), m_pos);
                const qsizetype close = m_data.indexOf("]]>", m_pos + 9);
                if (close < 0) {
                    need(n + 1);
                    fail(QStringLiteral("the file ends inside a CDATA section"), m_pos);
                }
                // The offsets enclose the content without its markers: "<![CDATA[a<b]]>" at 0
                // gives 9 and 12, and the next token starts at 15. An empty section still gives a
                // Text token.
                m_begin = m_pos + 9;
                m_end = close;
                m_pos = close + 3;
                m_cdata = true;
                return Text;
            }
            if (rest.startsWith("<!DOCTYPE"))
                fail(QStringLiteral("it declares a document type, which workbooks never do"), m_pos);
            fail(QStringLiteral("a markup declaration is malformed"), m_pos);
        }
        scanStartTag();
        return StartElement;
    }
}

// Works on UTF-16 units. A carriage return is written as _x000D_, since a raw one would be read
// back as a line feed. A literal "_x0041_" becomes "_x005F_x0041_": only its first underscore is
// replaced, which unescapeSpreadsheetText() turns back.
void appendEscapedText(QByteArray& out, const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate without its partner has no UTF-8 form, so it is escaped like a control
        // character; a proper pair is copied unit by unit.
        bool lonely = false;
        if (QChar::isHighSurrogate(c))
            lonely = !(i + 1 < n && text[i + 1].isLowSurrogate());
        else if (QChar::isLowSurrogate(c))
            lonely = !(i > 0 && text[i - 1].isHighSurrogate());
        if (c == u'&')
            escaped += u"&amp;";
        else if (c == u'<')
            escaped += u"&lt;";
        else if (c == u'>')
            escaped += u"&gt;";
        else if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF || lonely)
            escaped += QStringLiteral("_x") + QString::number(int(c), 16).toUpper().rightJustified(4, u'0') + u'_';
        else if (c == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_'
                 && hexValue(char(text[i + 2].unicode() < 128 ? text[i + 2].unicode() : 'g')) >= 0
                 && hexValue(char(text[i + 3].unicode() < 128 ? text[i + 3].unicode() : 'g')) >= 0
                 && hexValue(char(text[i + 4].unicode() < 128 ? text[i + 4].unicode() : 'g')) >= 0
                 && hexValue(char(text[i + 5].unicode() < 128 ? text[i + 5].unicode() : 'g')) >= 0)
            escaped += u"_x005F_";
        else
            escaped += QChar(c);
    }
    // Converted in one go, so that both halves of a surrogate pair are encoded together as one
    // character.
    out += escaped.toUtf8();
}

// Expects XML references to be resolved already, as it handles only the _xHHHH_ form.
QString unescapeSpreadsheetText(QByteArrayView utf8)
{
    QString text = QString::fromUtf8(utf8);
    // Text without "_x" cannot hold an escape, so the copying loop is skipped.
    if (!utf8.contains("_x"))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int code = 0;
            bool ok = true;
            // Both cases of hex digits are accepted. At the first other character the loop stops,
            // code is ignored and the underscore is copied as ordinary text.
            for (int k = 2; k < 6 && ok; ++k) {
                const char16_t c = text[i + k].unicode();
                const int d = c < 128 ? hexValue(char(c)) : -1;
                ok = d >= 0;
                code = code * 16 + d;
            }
            if (ok) {
                // Adds one UTF-16 unit, so two neighbouring escapes can form a surrogate pair.
                out += QChar(char16_t(code));
                // With the loop's own step this passes all seven characters. The closing
                // underscore is thus used up and cannot open another escape: "_x005F_x0041_" gives
                // "_" and then the plain "x0041_".
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace workbook
