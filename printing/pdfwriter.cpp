#include "printing/pdfwriter.h"

#include "platform/clock.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLine>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unistd.h>
#include <zlib.h>

namespace printing {

namespace {

// Page streams, fonts and pictures are compressed at a level that keeps the file small without
// letting the compressor take most of the time of a long label run.
constexpr int streamCompression = 2;
// Texts are placed to a millionth of a device unit: glyph positions are laid out in 64ths of one,
// and a reader that sets a page as lines of text compares the places of its characters closely.
constexpr int placeDecimals = 6;
// The file is written in pieces of this size.
constexpr qsizetype flushSize = 1 << 20;

quint16 be16(const QByteArray& data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return quint16((uchar(data[at]) << 8) | uchar(data[at + 1]));
}

quint32 be32(const QByteArray& data, qsizetype at)
{
    return (quint32(be16(data, at)) << 16) | be16(data, at + 2);
}

void put16(QByteArray& data, quint16 value)
{
    data.append(char(value >> 8)).append(char(value & 0xff));
}

void put32(QByteArray& data, quint32 value)
{
    put16(data, quint16(value >> 16));
    put16(data, quint16(value & 0xffff));
}

void set16(QByteArray& data, qsizetype at, quint16 value)
{
    if (at + 2 <= data.size()) {
        data[at] = char(value >> 8);
        data[at + 1] = char(value & 0xff);
    }
}

void set32(QByteArray& data, qsizetype at, quint32 value)
{
    set16(data, at, quint16(value >> 16));
    set16(data, at + 2, quint16(value & 0xffff));
}

// A text as a PDF string in UTF-16 with its byte order mark, in hexadecimal.
QByteArray utf16Hex(const QString& text)
{
    PdfBytes out;
    out << "<FEFF";
    out.utf16(text) << '>';
    return out.bytes();
}

// A name made of letters and digits only, as a font's name in the file.
QByteArray fontName(const QRawFont& raw)
{
    QByteArray name;
    for (const QChar c : raw.familyName() + u'-' + raw.styleName()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            name += char(c.unicode());
    }
    return name.isEmpty() ? QByteArray("Font") : name;
}

// The tables of a TrueType font the embedded subset keeps, in the order of their tags: those a
// reader draws the glyphs with (names, character maps and the like are the PDF's own business).
constexpr const char* keptTables[] = {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};

} // namespace

// ---- PdfBytes ----

PdfBytes& PdfBytes::operator<<(const char* text)
{
    m_bytes.append(text);
    return *this;
}

PdfBytes& PdfBytes::operator<<(const QByteArray& bytes)
{
    m_bytes.append(bytes);
    return *this;
}

PdfBytes& PdfBytes::operator<<(char c)
{
    m_bytes.append(c);
    return *this;
}

PdfBytes& PdfBytes::operator<<(int value)
{
    return *this << qint64(value);
}

PdfBytes& PdfBytes::operator<<(qint64 value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_bytes.append(buffer, end - buffer);
    return *this;
}

PdfBytes& PdfBytes::fixed(double value, int decimals)
{
    static constexpr qint64 powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    decimals = std::clamp(decimals, 0, 6);
    const qint64 unit = powers[decimals];
    const double scaled = std::round(value * double(unit));
    if (!std::isfinite(scaled) || std::abs(scaled) >= 1e15)
        return *this << '0';
    qint64 n = qint64(scaled);
    if (n < 0) {
        m_bytes.append('-');
        n = -n;
    }
    *this << n / unit;
    qint64 fraction = n % unit;
    if (fraction != 0) {
        char digits[8];
        int length = decimals;
        for (int i = decimals - 1; i >= 0; --i, fraction /= 10)
            digits[i] = char('0' + fraction % 10);
        while (digits[length - 1] == '0')
            --length;
        m_bytes.append('.').append(digits, length);
    }
    return *this;
}

PdfBytes& PdfBytes::nineDigits(double value)
{
    if (!std::isfinite(value) || std::abs(value) >= 1e9)
        return *this << '0';
    if (value < 0) {
        m_bytes.append('-');
        value = -value;
    }
    auto whole = quint32(value);
    qint64 fraction = qint64((value - double(whole)) * 1000000000);
    if (fraction >= 1000000000) {
        ++whole;
        fraction = 0;
    }
    *this << qint64(whole);
    // The whole part's digits leave the rest of the nine to the fraction.
    qint64 unit = 100000000;
    for (quint32 w = whole; w != 0; w /= 10) {
        unit /= 10;
        fraction /= 10;
    }
    if (fraction != 0 && unit != 0) {
        m_bytes.append('.');
        for (; unit != 0; unit /= 10)
            m_bytes.append(char('0' + (fraction / unit) % 10));
    }
    return *this;
}

namespace {
constexpr char hexDigits[] = "0123456789ABCDEF";
} // namespace

PdfBytes& PdfBytes::hex4(unsigned code)
{
    const char out[4] = {hexDigits[(code >> 12) & 15], hexDigits[(code >> 8) & 15], hexDigits[(code >> 4) & 15],
                         hexDigits[code & 15]};
    m_bytes.append(out, 4);
    return *this;
}

PdfBytes& PdfBytes::utf16(const QString& text)
{
    for (const QChar c : text)
        hex4(c.unicode());
    return *this;
}

PdfBytes& PdfBytes::hex2(unsigned code)
{
    const char out[2] = {hexDigits[(code >> 4) & 15], hexDigits[code & 15]};
    m_bytes.append(out, 2);
    return *this;
}

// ---- fonts ----

// A font of the document. A TrueType font is embedded as itself with only the glyphs used (glyph
// numbers kept, so a text's glyph codes are its glyph numbers); any other font is embedded as
// drawings of its glyphs, 256 to a font object, coded in the order they are first used.
struct PdfWriter::Font {
    QRawFont raw;
    QByteArray name;
    // Embedded as a composite font of its own outlines: TrueType outlines, or CFF outlines (cff).
    bool composite = false;
    bool cff = false;
    QByteArray cffTable;
    std::vector<quint16> cids;   // CFF: each glyph's CID in a CID-keyed font (empty: its glyph number)
    // TrueType: its tables and the metrics read from them.
    QByteArray head, hhea, hmtx, loca, glyf, maxp;
    int unitsPerEm = 1000;
    int glyphCount = 0;
    int metricCount = 0;
    bool longOffsets = false;
    int resource = 0;          // the "/F<n>" of the TrueType font
    int object = 0;
    std::vector<bool> used;
    // Other fonts: each glyph's font object (a resource number) and code.
    struct Drawn {
        int resource;
        int code;
    };
    QHash<quint32, Drawn> drawn;
    QRawFont sized;                       // the font at 1000 pixels: its outlines and advances
    double sizedScale = 1;                // thousandths of the font's size per unit of sized
    // Qt's stand-in for characters that no installed font covers: a face of its own with no name,
    // tables or outlines, which draws every glyph as a filled box as wide as its em, its size in
    // device units. Its glyphs are drawn as those boxes.
    bool boxes = false;
    double em = 0;
    mutable QHash<quint32, double> advances;
    struct Part {
        int resource;
        int object;
        std::vector<quint32> glyphs;   // by code
    };
    std::vector<Part> parts;
    // The character each glyph stands for, when the font's character map has one: the first
    // character that maps to it, so a glyph that several characters share reads as the first.
    QHash<quint32, char32_t> characters;

    // The glyph's advance in thousandths of the font's size.
    double width(quint32 glyph) const;
    QString text(quint32 glyph) const;
};

double PdfWriter::Font::width(quint32 glyph) const
{
    if (composite) {
        if (metricCount <= 0)
            return 0;
        const quint32 entry = std::min<quint32>(glyph, quint32(metricCount - 1));
        // Whole thousandths, as readers that place the characters of a text by these widths expect.
        return std::round(be16(hmtx, qsizetype(entry) * 4) * 1000.0 / unitsPerEm);
    }
    const auto known = advances.constFind(glyph);
    if (known != advances.constEnd())
        return *known;
    const QList<QPointF> measured = sized.advancesForGlyphIndexes(QList<quint32>{glyph});
    const double advance = measured.isEmpty() ? 0 : std::round(measured.first().x() * sizedScale * 100) / 100;
    advances.insert(glyph, advance);
    return advance;
}

QString PdfWriter::Font::text(quint32 glyph) const
{
    const auto found = characters.constFind(glyph);
    if (found == characters.constEnd())
        return {};
    const char32_t c = *found;
    return QString::fromUcs4(&c, 1);
}

namespace {

// The first character of a font's character map ('cmap' table) that maps to each glyph: from its
// Unicode subtable of segments (format 4), or else of groups (format 12).
QHash<quint32, char32_t> charactersOfGlyphs(const QByteArray& cmap)
{
    QHash<quint32, char32_t> out;
    qsizetype segments = -1, groups = -1;
    const int count = be16(cmap, 2);
    for (int i = 0; i < count; ++i) {
        const quint16 platform = be16(cmap, 4 + i * 8);
        const quint16 encoding = be16(cmap, 6 + i * 8);
        const qsizetype at = be32(cmap, 8 + i * 8);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode || at <= 0 || at >= cmap.size())
            continue;
        if (be16(cmap, at) == 4 && segments < 0)
            segments = at;
        else if (be16(cmap, at) == 12 && groups < 0)
            groups = at;
    }
    auto note = [&](quint32 glyph, char32_t c) {
        if (glyph != 0 && !out.contains(glyph))
            out.insert(glyph, c);
    };
    if (segments >= 0) {
        const qsizetype twice = be16(cmap, segments + 6);
        const qsizetype ends = segments + 14, starts = ends + twice + 2, deltas = starts + twice,
                        ranges = deltas + twice;
        for (qsizetype s = 0; s < twice / 2; ++s) {
            const quint32 last = be16(cmap, ends + s * 2), first = be16(cmap, starts + s * 2);
            const quint16 delta = be16(cmap, deltas + s * 2), range = be16(cmap, ranges + s * 2);
            for (quint32 c = first; c <= last && c < 0xffff; ++c) {
                quint32 glyph;
                if (range == 0) {
                    glyph = (c + delta) & 0xffff;
                } else {
                    glyph = be16(cmap, ranges + s * 2 + range + qsizetype(c - first) * 2);
                    if (glyph != 0)
                        glyph = (glyph + delta) & 0xffff;
                }
                note(glyph, c);
            }
        }
    } else if (groups >= 0) {
        const quint32 n = be32(cmap, groups + 12);
        for (quint32 g = 0; g < n && groups + 16 + qsizetype(g) * 12 + 12 <= cmap.size(); ++g) {
            const qsizetype at = groups + 16 + qsizetype(g) * 12;
            const quint32 first = be32(cmap, at), last = std::min<quint32>(be32(cmap, at + 4), 0x10ffff);
            for (quint32 c = first; c <= last && c - first < 0x10000; ++c)
                note(be32(cmap, at + 8) + (c - first), c);
        }
    }
    return out;
}

} // namespace


// ---- CFF outlines ----
//
// A font of CFF outlines is embedded as a CFF font program of its own: the font's tables and
// subroutines as they are, with the outlines of the glyphs a document uses and an empty outline
// for every other glyph, so the glyph numbers (and a CID-keyed font's CIDs) stay as they are.

namespace cff {

// An INDEX: where it begins and ends, and where each of its items begins (and the last ends).
struct Index {
    qsizetype start = 0;
    qsizetype end = 0;
    std::vector<qsizetype> items;
    int count() const { return items.empty() ? 0 : int(items.size() - 1); }
};

bool readIndex(const QByteArray& d, qsizetype at, Index& out)
{
    out = Index{};
    out.start = at;
    if (at < 0 || at + 2 > d.size())
        return false;
    const int count = be16(d, at);
    if (count == 0) {
        out.end = at + 2;
        return true;
    }
    if (at + 3 > d.size())
        return false;
    const int offSize = uchar(d[at + 2]);
    if (offSize < 1 || offSize > 4 || at + 3 + qsizetype(count + 1) * offSize > d.size())
        return false;
    const qsizetype base = at + 3 + qsizetype(count + 1) * offSize - 1;
    out.items.reserve(size_t(count) + 1);
    for (int i = 0; i <= count; ++i) {
        quint32 offset = 0;
        for (int b = 0; b < offSize; ++b)
            offset = (offset << 8) | uchar(d[at + 3 + qsizetype(i) * offSize + b]);
        const qsizetype item = base + offset;
        if (offset < 1 || item > d.size() || (!out.items.empty() && item < out.items.back()))
            return false;
        out.items.push_back(item);
    }
    out.end = out.items.back();
    return true;
}

// An INDEX of the items, with four-byte offsets.
void writeIndex(QByteArray& out, const std::vector<QByteArray>& items)
{
    put16(out, quint16(items.size()));
    if (items.empty())
        return;
    out.append(char(4));
    quint32 offset = 1;
    put32(out, offset);
    for (const QByteArray& item : items)
        put32(out, offset += quint32(item.size()));
    for (const QByteArray& item : items)
        out.append(item);
}

// One operator of a DICT with its operands: their bytes as written and their integer values.
struct Entry {
    int op;
    QByteArray operands;
    std::vector<qint64> values;
};

constexpr int opCharset = 15, opEncoding = 16, opCharStrings = 17, opPrivate = 18, opSubrs = 19;
constexpr int opROS = 1230, opFDArray = 1236, opFDSelect = 1237;

bool readDict(const QByteArray& d, qsizetype from, qsizetype to, std::vector<Entry>& out)
{
    out.clear();
    Entry entry{0, {}, {}};
    qsizetype at = from;
    while (at < to) {
        const int b = uchar(d[at]);
        const qsizetype begin = at;
        if (b <= 21) {
            entry.op = b;
            at += 1;
            if (b == 12) {
                if (at >= to)
                    return false;
                entry.op = 1200 + uchar(d[at]);
                at += 1;
            }
            out.push_back(std::move(entry));
            entry = Entry{0, {}, {}};
            continue;
        }
        qint64 value = 0;
        if (b == 28 && at + 3 <= to) {
            value = qint16(be16(d, at + 1));
            at += 3;
        } else if (b == 29 && at + 5 <= to) {
            value = qint32(be32(d, at + 1));
            at += 5;
        } else if (b == 30) {
            // A real number, its nibbles up to the one that ends it.
            ++at;
            while (at < to && (uchar(d[at]) & 0x0f) != 0x0f && (uchar(d[at]) >> 4) != 0x0f)
                ++at;
            ++at;
        } else if (b >= 32 && b <= 246) {
            value = b - 139;
            at += 1;
        } else if (b >= 247 && b <= 250 && at + 2 <= to) {
            value = (b - 247) * 256 + uchar(d[at + 1]) + 108;
            at += 2;
        } else if (b >= 251 && b <= 254 && at + 2 <= to) {
            value = -(b - 251) * 256 - uchar(d[at + 1]) - 108;
            at += 2;
        } else {
            return false;
        }
        if (at > to)
            return false;
        entry.operands.append(d.constData() + begin, at - begin);
        entry.values.push_back(value);
    }
    return entry.operands.isEmpty();
}

const Entry* find(const std::vector<Entry>& dict, int op)
{
    // An operator without operands, which a damaged font may hold, gives nothing to read.
    for (const Entry& e : dict)
        if (e.op == op)
            return e.values.empty() ? nullptr : &e;
    return nullptr;
}

// An integer operand in five bytes, whatever its value, so offsets can be set after the sizes.
void putInt(QByteArray& out, qint64 value)
{
    out.append(char(29));
    put32(out, quint32(qint32(value)));
}

void putOp(QByteArray& out, int op)
{
    if (op >= 1200)
        out.append(char(12)).append(char(op - 1200));
    else
        out.append(char(op));
}

// A DICT with the operands of some operators replaced.
template <typename Replace>
QByteArray writeDict(const std::vector<Entry>& dict, Replace replace)
{
    QByteArray out;
    for (const Entry& e : dict) {
        if (!replace(e, out))
            out.append(e.operands);
        putOp(out, e.op);
    }
    return out;
}

// The length of a charset of glyphs glyphs at at (0 when it cannot be read), and each glyph's CID.
qsizetype readCharset(const QByteArray& d, qsizetype at, int glyphs, std::vector<quint16>& cids)
{
    cids.assign(1, 0);
    if (at <= 2 || at >= d.size())
        return 0;
    const int format = uchar(d[at]);
    qsizetype p = at + 1;
    while (int(cids.size()) < glyphs) {
        if (format == 0) {
            if (p + 2 > d.size())
                return 0;
            cids.push_back(be16(d, p));
            p += 2;
        } else if (format == 1 || format == 2) {
            const qsizetype step = format == 1 ? 3 : 4;
            if (p + step > d.size())
                return 0;
            const quint32 first = be16(d, p);
            const quint32 left = format == 1 ? uchar(d[p + 2]) : be16(d, p + 2);
            for (quint32 i = 0; i <= left && int(cids.size()) < glyphs; ++i)
                cids.push_back(quint16(first + i));
            p += step;
        } else {
            return 0;
        }
    }
    return p - at;
}

// The font DICT each glyph is drawn with.
std::vector<int> fdOfGlyphs(const QByteArray& select, int glyphs)
{
    std::vector<int> out(size_t(glyphs), 0);
    if (select.isEmpty())
        return out;
    if (select[0] == 0) {
        for (int g = 0; g < glyphs && g + 1 < select.size(); ++g)
            out[size_t(g)] = uchar(select[g + 1]);
    } else {
        const int ranges = be16(select, 1);
        for (int r = 0; r < ranges; ++r) {
            const int first = be16(select, 3 + r * 3), next = be16(select, 3 + (r + 1) * 3);
            for (int g = first; g < next && g < glyphs; ++g)
                out[size_t(g)] = uchar(select[3 + r * 3 + 2]);
        }
    }
    return out;
}

qsizetype fdSelectLength(const QByteArray& d, qsizetype at, int glyphs)
{
    if (at <= 2 || at >= d.size())
        return 0;
    const int format = uchar(d[at]);
    if (format == 0)
        return at + 1 + glyphs <= d.size() ? 1 + glyphs : 0;
    if (format == 3 && at + 3 <= d.size()) {
        const qsizetype length = 1 + 2 + qsizetype(be16(d, at + 1)) * 3 + 2;
        return at + length <= d.size() ? length : 0;
    }
    return 0;
}

// The local subroutines of a Private DICT, if it has any.
bool localSubrs(const QByteArray& d, qint64 size, qint64 offset, Index& out)
{
    out = Index{};
    std::vector<Entry> dict;
    if (size < 0 || offset < 0 || offset + size > d.size() || !readDict(d, offset, offset + size, dict))
        return false;
    const Entry* e = find(dict, opSubrs);
    return e && !e->values.empty() && readIndex(d, offset + e->values.back(), out);
}

// An INDEX of subroutines with only those kept: every other one a bare "return", so the numbers
// of the kept ones stay as they are. All are kept when keep is empty.
QByteArray keptSubrs(const QByteArray& d, const Index& subrs, const std::vector<bool>& keep)
{
    if (keep.empty())
        return d.mid(subrs.start, subrs.end - subrs.start);
    std::vector<QByteArray> items;
    items.reserve(size_t(subrs.count()));
    for (int i = 0; i < subrs.count(); ++i) {
        if (size_t(i) < keep.size() && keep[size_t(i)])
            items.push_back(d.mid(subrs.items[size_t(i)], subrs.items[size_t(i) + 1] - subrs.items[size_t(i)]));
        else
            items.push_back(QByteArray(1, char(11)));
    }
    QByteArray out;
    writeIndex(out, items);
    return out;
}

// A Private DICT with its local subroutines, made to stand on its own: the subroutines follow it.
// Only the subroutines kept are written, none when the DICT draws no glyph used.
bool privateBlock(const QByteArray& d, qint64 size, qint64 offset, bool drawsGlyphs, const std::vector<bool>& keep,
                  QByteArray& out, qsizetype& dictSize)
{
    if (size < 0 || offset < 0 || offset + size > d.size())
        return false;
    std::vector<Entry> dict;
    if (!readDict(d, offset, offset + size, dict))
        return false;
    if (!drawsGlyphs)
        std::erase_if(dict, [](const Entry& e) { return e.op == opSubrs; });
    QByteArray subrs;
    if (const Entry* e = find(dict, opSubrs); e && !e->values.empty()) {
        Index index;
        if (!readIndex(d, offset + e->values.back(), index))
            return false;
        subrs = keptSubrs(d, index, keep);
    }
    // The subroutines' offset is the DICT's own length, which the five-byte operand keeps fixed.
    const QByteArray sized = writeDict(dict, [](const Entry& e, QByteArray& o) {
        if (e.op != opSubrs)
            return false;
        putInt(o, 0);
        return true;
    });
    out = writeDict(dict, [&](const Entry& e, QByteArray& o) {
        if (e.op != opSubrs)
            return false;
        putInt(o, sized.size());
        return true;
    });
    dictSize = out.size();
    out.append(subrs);
    return true;
}

// The subroutines a glyph's outline calls, found by walking its charstring as a renderer does:
// numbers onto the stack, a subroutine's number taken from it, the hint masks skipped by the count
// of stems declared before them.
class SubrWalk {
public:
    SubrWalk(const QByteArray& d, const Index& global, std::vector<bool>& globalUsed)
        : m_d(d), m_global(global), m_globalUsed(globalUsed)
    {
    }

    void glyph(qsizetype from, qsizetype to, const Index* local, std::vector<bool>* localUsed)
    {
        m_local = local;
        m_localUsed = localUsed;
        m_stack.clear();
        m_stems = 0;
        m_steps = 0;
        run(from, to, 0);
    }

    // Whether an outline could not be read to its end: then every subroutine is kept.
    bool failed() const { return m_failed; }

private:
    static int bias(int count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

    // False when the outline ended (endchar) or cannot be read on.
    bool run(qsizetype at, qsizetype to, int depth)
    {
        if (depth > 10 || ++m_steps > 100000)
            return fail();
        while (at < to) {
            if (++m_steps > 100000)
                return fail();
            const int b = uchar(m_d[at]);
            if (b == 28 && at + 3 <= to) {
                m_stack.push_back(qint16(be16(m_d, at + 1)));
                at += 3;
            } else if (b >= 32 && b <= 246) {
                m_stack.push_back(b - 139);
                at += 1;
            } else if (b >= 247 && b <= 250 && at + 2 <= to) {
                m_stack.push_back((b - 247) * 256 + uchar(m_d[at + 1]) + 108);
                at += 2;
            } else if (b >= 251 && b <= 254 && at + 2 <= to) {
                m_stack.push_back(-(b - 251) * 256 - uchar(m_d[at + 1]) - 108);
                at += 2;
            } else if (b == 255 && at + 5 <= to) {
                m_stack.push_back(qint32(be32(m_d, at + 1)) >> 16);
                at += 5;
            } else if (b == 1 || b == 3 || b == 18 || b == 23) {   // stem hints
                m_stems += int(m_stack.size() / 2);
                m_stack.clear();
                at += 1;
            } else if (b == 19 || b == 20) {   // hintmask, cntrmask: stems given just before count too
                m_stems += int(m_stack.size() / 2);
                m_stack.clear();
                at += 1 + (m_stems + 7) / 8;
            } else if (b == 10 || b == 29) {   // callsubr, callgsubr
                const bool global = b == 29;
                const Index* subrs = global ? &m_global : m_local;
                std::vector<bool>* used = global ? &m_globalUsed : m_localUsed;
                if (m_stack.empty() || !subrs || !used || used->size() != size_t(subrs->count()))
                    return fail();
                const qint64 n = m_stack.back() + bias(subrs->count());
                m_stack.pop_back();
                if (n < 0 || n >= subrs->count())
                    return fail();
                (*used)[size_t(n)] = true;
                if (!run(subrs->items[size_t(n)], subrs->items[size_t(n) + 1], depth + 1))
                    return false;
                at += 1;
            } else if (b == 11) {   // return
                return true;
            } else if (b == 14) {   // endchar
                return false;
            } else if (b == 12) {
                m_stack.clear();
                at += 2;
            } else {
                m_stack.clear();
                at += 1;
            }
        }
        return true;
    }

    bool fail()
    {
        m_failed = true;
        return false;
    }

    const QByteArray& m_d;
    const Index& m_global;
    std::vector<bool>& m_globalUsed;
    const Index* m_local = nullptr;
    std::vector<bool>* m_localUsed = nullptr;
    std::vector<qint64> m_stack;
    int m_stems = 0;
    int m_steps = 0;
    bool m_failed = false;
};

} // namespace cff

namespace {

// Whether a CFF table can be embedded as a font program of its own, and each glyph's CID when
// it is CID-keyed (left empty when not: its glyph numbers are its codes).
bool cffGlyphCids(const QByteArray& d, int glyphCount, std::vector<quint16>& cids)
{
    cids.clear();
    cff::Index names, top;
    if (d.size() < 4 || !cff::readIndex(d, uchar(d[2]), names) || !cff::readIndex(d, names.end, top) || top.count() != 1)
        return false;
    std::vector<cff::Entry> dict;
    if (!cff::readDict(d, top.items[0], top.items[1], dict))
        return false;
    const cff::Entry* charStrings = cff::find(dict, cff::opCharStrings);
    cff::Index glyphs;
    if (!charStrings || charStrings->values.empty() || !cff::readIndex(d, charStrings->values.back(), glyphs)
        || glyphs.count() != glyphCount || glyphCount <= 0)
        return false;
    if (cff::find(dict, cff::opROS)) {
        const cff::Entry* charset = cff::find(dict, cff::opCharset);
        if (!charset || charset->values.empty() || cff::readCharset(d, charset->values.back(), glyphCount, cids) == 0)
            return false;
    }
    return true;
}

// The CFF font program of the glyphs used: the font's own, with every other glyph's outline empty.
QByteArray cffSubset(const QByteArray& d, const std::vector<bool>& used)
{
    using namespace cff;
    Index names, top, strings, globalSubrs, glyphs;
    if (!readIndex(d, uchar(d[2]), names) || !readIndex(d, names.end, top) || top.count() != 1
        || !readIndex(d, top.end, strings) || !readIndex(d, strings.end, globalSubrs))
        return {};
    std::vector<Entry> dict;
    if (!readDict(d, top.items[0], top.items[1], dict))
        return {};
    const Entry* charStrings = find(dict, opCharStrings);
    if (!charStrings || !readIndex(d, charStrings->values.back(), glyphs))
        return {};
    const int glyphCount = glyphs.count();
    const bool cidKeyed = find(dict, opROS) != nullptr;
    // Subroutines are kept only when a glyph used calls them (all when no glyph is named).
    std::vector<bool> globalUsed(used.empty() ? 0 : size_t(globalSubrs.count()), false);

    // The parts after the strings and global subroutines, each standing on its own.
    QByteArray charset, fdSelect, privateDict;
    qsizetype privateSize = 0;
    std::vector<QByteArray> fonts;      // the font DICTs of a CID-keyed font
    std::vector<QByteArray> privates;   // their Private DICTs, each with its subroutines
    std::vector<qsizetype> privateSizes;
    std::vector<std::vector<Entry>> fontDicts;
    if (const Entry* e = find(dict, opCharset); e && e->values.back() > 2) {
        std::vector<quint16> cids;
        const qsizetype length = readCharset(d, e->values.back(), glyphCount, cids);
        if (length == 0)
            return {};
        charset = d.mid(e->values.back(), length);
    }
    if (cidKeyed) {
        const Entry* select = find(dict, opFDSelect);
        const Entry* array = find(dict, opFDArray);
        Index fdArray;
        if (!select || !array || !readIndex(d, array->values.back(), fdArray))
            return {};
        const qsizetype length = fdSelectLength(d, select->values.back(), glyphCount);
        if (length == 0)
            return {};
        fdSelect = d.mid(select->values.back(), length);
        const std::vector<int> fdOf = fdOfGlyphs(fdSelect, glyphCount);
        for (int i = 0; i < fdArray.count(); ++i) {
            std::vector<Entry> fd;
            if (!readDict(d, fdArray.items[size_t(i)], fdArray.items[size_t(i) + 1], fd))
                return {};
            fontDicts.push_back(std::move(fd));
        }
        // The subroutines the glyphs used call, in each font DICT.
        std::vector<Index> locals(fontDicts.size());
        std::vector<std::vector<bool>> localUsed(fontDicts.size());
        std::vector<bool> drawing(fontDicts.size(), false);
        for (size_t i = 0; i < fontDicts.size(); ++i) {
            const Entry* priv = find(fontDicts[i], opPrivate);
            if (!priv || priv->values.size() != 2)
                return {};
            if (localSubrs(d, priv->values[0], priv->values[1], locals[i]) && !used.empty())
                localUsed[i].assign(size_t(locals[i].count()), false);
        }
        SubrWalk walk(d, globalSubrs, globalUsed);
        for (int g = 0; g < glyphCount && !used.empty(); ++g) {
            const size_t fd = size_t(fdOf[size_t(g)]);
            if (size_t(g) >= used.size() || !used[size_t(g)] || fd >= fontDicts.size())
                continue;
            drawing[fd] = true;
            walk.glyph(glyphs.items[size_t(g)], glyphs.items[size_t(g) + 1], &locals[fd], &localUsed[fd]);
        }
        if (walk.failed()) {
            globalUsed.clear();
            for (auto& kept : localUsed)
                kept.clear();
        }
        for (size_t i = 0; i < fontDicts.size(); ++i) {
            const Entry* priv = find(fontDicts[i], opPrivate);
            QByteArray block;
            qsizetype size = 0;
            if (!privateBlock(d, priv->values[0], priv->values[1], used.empty() || drawing[i], localUsed[i], block, size))
                return {};
            privates.push_back(block);
            privateSizes.push_back(size);
        }
    } else {
        const Entry* priv = find(dict, opPrivate);
        if (!priv || priv->values.size() != 2)
            return {};
        Index local;
        std::vector<bool> localUsed;
        if (localSubrs(d, priv->values[0], priv->values[1], local) && !used.empty())
            localUsed.assign(size_t(local.count()), false);
        SubrWalk walk(d, globalSubrs, globalUsed);
        for (int g = 0; g < glyphCount && !used.empty(); ++g)
            if (size_t(g) < used.size() && used[size_t(g)])
                walk.glyph(glyphs.items[size_t(g)], glyphs.items[size_t(g) + 1], &local, &localUsed);
        if (walk.failed()) {
            globalUsed.clear();
            localUsed.clear();
        }
        if (!privateBlock(d, priv->values[0], priv->values[1], true, localUsed, privateDict, privateSize))
            return {};
    }
    const QByteArray globalSubrsKept = keptSubrs(d, globalSubrs, globalUsed);
    std::vector<QByteArray> outlines(size_t(glyphCount), QByteArray(1, char(14)));   // endchar
    for (int g = 0; g < glyphCount; ++g)
        if (size_t(g) < used.size() && used[size_t(g)])
            outlines[size_t(g)] = d.mid(glyphs.items[size_t(g)], glyphs.items[size_t(g) + 1] - glyphs.items[size_t(g)]);
    QByteArray charStringsIndex;
    writeIndex(charStringsIndex, outlines);

    // The Top DICT's offsets are five-byte operands: its size is known before where things go.
    auto topDict = [&](qint64 charsetAt, qint64 fdSelectAt, qint64 charStringsAt, qint64 privateAt, qint64 fdArrayAt) {
        return writeDict(dict, [&](const Entry& e, QByteArray& o) {
            switch (e.op) {
            case opCharset: if (charset.isEmpty()) return false; putInt(o, charsetAt); return true;
            case opEncoding: putInt(o, 0); return true;   // codes are glyph numbers: the standard one does
            case opCharStrings: putInt(o, charStringsAt); return true;
            case opPrivate: putInt(o, privateSize); putInt(o, privateAt); return true;
            case opFDSelect: putInt(o, fdSelectAt); return true;
            case opFDArray: putInt(o, fdArrayAt); return true;
            default: return false;
            }
        });
    };
    const qsizetype topSize = topDict(0, 0, 0, 0, 0).size();
    qsizetype at = names.end + 2 + 1 + 8 + topSize + (strings.end - strings.start) + globalSubrsKept.size();
    const qsizetype charsetAt = at;
    at += charset.size();
    const qsizetype fdSelectAt = at;
    at += fdSelect.size();
    const qsizetype privateAt = at;
    at += privateDict.size();
    std::vector<qsizetype> privatesAt;
    for (const QByteArray& block : privates) {
        privatesAt.push_back(at);
        at += block.size();
    }
    const qsizetype charStringsAt = at;
    at += charStringsIndex.size();
    const qsizetype fdArrayAt = at;
    for (size_t i = 0; i < fontDicts.size(); ++i) {
        // Each font DICT's Private DICT is the block made for it.
        fonts.push_back(writeDict(fontDicts[i], [&](const Entry& e, QByteArray& o) {
            if (e.op != opPrivate)
                return false;
            putInt(o, privateSizes[i]);
            putInt(o, privatesAt[i]);
            return true;
        }));
    }
    QByteArray out = d.left(names.end);
    writeIndex(out, {topDict(charsetAt, fdSelectAt, charStringsAt, privateAt, fdArrayAt)});
    out.append(d.mid(strings.start, strings.end - strings.start));
    out.append(globalSubrsKept);
    out.append(charset).append(fdSelect).append(privateDict);
    for (const QByteArray& block : privates)
        out.append(block);
    out.append(charStringsIndex);
    if (cidKeyed)
        writeIndex(out, fonts);
    return out;
}

} // namespace

namespace {

// Whether a font of a laid-out text is Qt's stand-in for characters no installed font covers. That
// face has no name (asking for it ends the program), no tables and no size of its own: a font
// that has a face always has a size.
bool isBoxFace(const QRawFont& raw)
{
    return raw.pixelSize() < 0;
}

} // namespace

PdfWriter::Font& PdfWriter::fontOf(const QRawFont& raw)
{
    // Every text of a document asks for its fonts: the font at its size is known at once, and a
    // face met at another size is the font already made for it.
    if (Font* known = m_fontsByRaw.value(raw))
        return *known;
    if (isBoxFace(raw))
        return boxFontOf(raw);
    const QString key = raw.familyName() + u'\n' + raw.styleName() + u'\n' + QString::number(raw.weight())
                        + u'\n' + QString::number(int(raw.style()));
    if (Font* known = m_fontsByName.value(key)) {
        m_fontsByRaw.insert(raw, known);
        return *known;
    }
    auto font = std::make_unique<Font>();
    font->raw = raw;
    font->name = fontName(raw);
    font->head = raw.fontTable("head");
    font->glyf = raw.fontTable("glyf");
    font->loca = raw.fontTable("loca");
    font->maxp = raw.fontTable("maxp");
    font->hhea = raw.fontTable("hhea");
    font->hmtx = raw.fontTable("hmtx");
    const bool metrics = font->head.size() >= 54 && font->maxp.size() >= 6 && font->hhea.size() >= 36
                         && !font->hmtx.isEmpty();
    font->composite = metrics && !font->glyf.isEmpty() && !font->loca.isEmpty();
    if (metrics && !font->composite) {
        // CFF outlines are embedded as they are, so every reader draws them with its own rasteriser.
        font->cffTable = raw.fontTable("CFF ");
        font->cff = font->composite = cffGlyphCids(font->cffTable, be16(font->maxp, 4), font->cids)
                                      && !cffSubset(font->cffTable, {}).isEmpty();
        if (!font->cff)
            font->cids.clear();
    }
    if (font->composite) {
        font->unitsPerEm = std::max<int>(be16(font->head, 18), 16);
        font->longOffsets = be16(font->head, 50) != 0;
        font->glyphCount = be16(font->maxp, 4);
        font->metricCount = std::min<int>(be16(font->hhea, 34), int(font->hmtx.size() / 4));
        font->used.assign(size_t(font->glyphCount), false);
        font->resource = ++m_fontResources;
        font->object = newObject();
        if (font->glyphCount > 0)
            font->used[0] = true;
    }
    if (!font->composite) {
        font->sized = raw;
        font->sized.setPixelSize(1000);
    }
    font->characters = charactersOfGlyphs(raw.fontTable("cmap"));
    Font* made = font.get();
    m_fonts.push_back(std::move(font));
    m_fontsByName.insert(key, made);
    m_fontsByRaw.insert(raw, made);
    return *made;
}

// The stand-in face's boxes at one em: one font for each size the document draws them at, since
// the box keeps a margin of whole device units.
PdfWriter::Font& PdfWriter::boxFontOf(const QRawFont& raw)
{
    // Its em is its size in device units, the advance of each of its boxes.
    const QList<QPointF> advance = raw.advancesForGlyphIndexes(QList<quint32>{1});
    const double em = std::max<double>(raw.unitsPerEm() > 0 ? raw.unitsPerEm() : advance.value(0).x(), 1);
    const QString key = QStringLiteral("\nboxes\n") + QString::number(em);
    if (Font* known = m_fontsByName.value(key)) {
        m_fontsByRaw.insert(raw, known);
        return *known;
    }
    auto font = std::make_unique<Font>();
    font->raw = raw;
    font->name = "Boxes";
    font->boxes = true;
    font->em = em;
    font->sized = raw;
    font->sizedScale = 1000 / em;
    Font* made = font.get();
    m_fonts.push_back(std::move(font));
    m_fontsByName.insert(key, made);
    m_fontsByRaw.insert(raw, made);
    return *made;
}

// ---- the file ----

PdfWriter::PdfWriter() = default;

PdfWriter::~PdfWriter()
{
    if (m_zlib) {
        deflateEnd(static_cast<z_streamp>(m_zlib));
        delete static_cast<z_streamp>(m_zlib);
    }
}

bool PdfWriter::open(const QString& path, const QString& title)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    m_offsets.assign(1, 0);
    m_out.reserve(flushSize + flushSize / 4);
    m_out.append("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    m_info = newObject();
    startObject(m_info);
    PdfBytes info;
    info << "<<\n/Title " << utf16Hex(title) << "\n/Creator " << utf16Hex(QStringLiteral("Zelmoro"))
         << "\n/Producer " << utf16Hex(QStringLiteral("Zelmoro"))
         << "\n/CreationDate (D:" << platform::now().toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
         << "Z)\n>>\nendobj\n";
    m_out.append(info.bytes());
    m_resources = newObject();
    m_pagesRoot = newObject();
    return true;
}

int PdfWriter::newObject()
{
    m_offsets.push_back(-1);
    return int(m_offsets.size() - 1);
}

void PdfWriter::startObject(int number)
{
    m_offsets[size_t(number)] = m_written + m_out.size();
    PdfBytes head;
    head << number << " 0 obj\n";
    m_out.append(head.bytes());
}

void PdfWriter::flush(bool force)
{
    if (m_out.isEmpty() || (!force && m_out.size() < flushSize))
        return;
    if (!m_failed && m_file.write(m_out) != m_out.size())
        m_failed = true;
    m_written += m_out.size();
    m_out.resize(0);   // its room is kept for the next piece
}

const QByteArray& PdfWriter::deflated(const QByteArray& data)
{
    auto* stream = static_cast<z_streamp>(m_zlib);
    if (!stream) {
        stream = new z_stream{};
        if (deflateInit(stream, streamCompression) != Z_OK) {
            delete stream;
            m_failed = true;
            m_deflated.resize(0);
            return m_deflated;
        }
        m_zlib = stream;
    } else {
        deflateReset(stream);
    }
    // One buffer serves every stream of the file.
    m_deflated.resize(qsizetype(deflateBound(stream, uLong(data.size()))));
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream->avail_in = uInt(data.size());
    stream->next_out = reinterpret_cast<Bytef*>(m_deflated.data());
    stream->avail_out = uInt(m_deflated.size());
    if (deflate(stream, Z_FINISH) != Z_STREAM_END) {
        m_failed = true;
        m_deflated.resize(0);
        return m_deflated;
    }
    m_deflated.resize(qsizetype(stream->total_out));
    return m_deflated;
}

void PdfWriter::writeStream(int number, const QByteArray& data, const QByteArray& extraKeys)
{
    const QByteArray& body = deflated(data);
    startObject(number);
    PdfBytes head;
    head << "<<\n/Length " << body.size() << "\n/Filter /FlateDecode\n" << extraKeys << ">>\nstream\n";
    m_out.append(head.bytes()).append(body).append("\nendstream\nendobj\n");
    flush(false);
}

void PdfWriter::beginPage(const QSizeF& paperPoints, const QPoint& origin, int dpi)
{
    endPage();
    m_inPage = true;
    m_paper = paperPoints;
    m_fillSet = false;
    m_strokeSet = false;
    m_content.bytes().resize(0);
    // Device units to points, the y axis turned to run down the page from its top edge.
    const double scale = 72.0 / std::max(dpi, 1);
    char matrix[128];
    const auto end = std::to_chars(matrix, matrix + sizeof matrix, scale, std::chars_format::general, 12).ptr;
    const QByteArray s(matrix, end - matrix);
    m_content << s << " 0 0 -" << s << ' ' << origin.x() * scale << ' ' << paperPoints.height() - origin.y() * scale
              << " cm\n2 M 0 j 0 J\n";
}

void PdfWriter::endPage()
{
    if (!m_inPage)
        return;
    m_inPage = false;
    const int content = newObject();
    writeStream(content, m_content.bytes(), {});
    const int page = newObject();
    startObject(page);
    PdfBytes out;
    out << "<<\n/Type /Page\n/Parent " << m_pagesRoot << " 0 R\n/MediaBox [0 0 " << m_paper.width() << ' '
        << m_paper.height() << "]\n/Resources " << m_resources << " 0 R\n/Contents " << content << " 0 R\n>>\nendobj\n";
    m_out.append(out.bytes());
    m_pages.push_back(page);
    m_content.bytes().resize(0);
}

bool PdfWriter::finish()
{
    if (!m_file.isOpen())
        return false;
    endPage();
    writeFonts();
    PdfBytes out;
    startObject(m_resources);
    out << "<<\n/Font <<";
    for (const auto& font : m_fonts) {
        if (font->composite)
            out << " /F" << font->resource << ' ' << font->object << " 0 R";
        for (const Font::Part& part : font->parts)
            out << " /F" << part.resource << ' ' << part.object << " 0 R";
    }
    out << " >>\n/XObject <<";
    for (size_t i = 0; i < m_images.size(); ++i)
        out << " /Im" << int(i + 1) << ' ' << m_images[i].object << " 0 R";
    out << " >>\n>>\nendobj\n";
    m_out.append(out.bytes());

    out.bytes().clear();
    startObject(m_pagesRoot);
    out << "<<\n/Type /Pages\n/Kids [";
    for (const int page : m_pages)
        out << page << " 0 R ";
    out << "]\n/Count " << m_pages.size() << "\n>>\nendobj\n";
    m_out.append(out.bytes());

    const int catalog = newObject();
    out.bytes().clear();
    startObject(catalog);
    out << "<<\n/Type /Catalog\n/Pages " << m_pagesRoot << " 0 R\n>>\nendobj\n";
    m_out.append(out.bytes());

    const qint64 xref = m_written + m_out.size();
    out.bytes().clear();
    out << "xref\n0 " << m_offsets.size() << "\n0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        char entry[40];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(std::max<qint64>(m_offsets[i], 0)));
        out << entry;
    }
    out << "trailer\n<<\n/Size " << m_offsets.size() << "\n/Info " << m_info << " 0 R\n/Root " << catalog
        << " 0 R\n>>\nstartxref\n" << xref << "\n%%EOF\n";
    m_out.append(out.bytes());
    flush(true);
    // On the disk before it takes its name, as every file the program writes.
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0)
        m_failed = true;
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        m_failed = true;
    // Every object reserved must have been written.
    if (std::any_of(m_offsets.begin() + 1, m_offsets.end(), [](qint64 at) { return at < 0; }))
        m_failed = true;
    return !m_failed;
}

// ---- drawing ----

void PdfWriter::setColor(const QColor& color, bool stroke)
{
    const QColor rgb = color.toRgb();
    m_content.nineDigits(rgb.redF()) << ' ';
    m_content.nineDigits(rgb.greenF()) << ' ';
    m_content.nineDigits(rgb.blueF()) << (stroke ? " RG\n" : " rg\n");
}

void PdfWriter::setFillColor(const QColor& color)
{
    if (m_fillSet && m_fill == color)
        return;
    setColor(color, false);
    m_fill = color;
    m_fillSet = true;
}

void PdfWriter::setStroke(const QColor& color, double width, Qt::PenStyle style)
{
    if (!m_strokeSet || m_strokeColor != color)
        setColor(color, true);
    if (!m_strokeSet || m_strokeWidth != width || m_strokeStyle != style) {
        m_content.nineDigits(width) << " w [";
        // Dashes in the pen's own proportions, measured in line widths.
        const double unit = std::max(width, 1.0);
        auto dashes = [&](std::initializer_list<int> pattern) {
            for (const int length : pattern)
                m_content.nineDigits(length * unit) << ' ';
        };
        switch (style) {
        case Qt::DashLine: dashes({4, 2}); break;
        case Qt::DotLine: dashes({1, 2}); break;
        case Qt::DashDotLine: dashes({4, 2, 1, 2}); break;
        case Qt::DashDotDotLine: dashes({4, 2, 1, 2, 1, 2}); break;
        default: break;
        }
        m_content << "] 0 d\n";
    }
    m_strokeColor = color;
    m_strokeWidth = width;
    m_strokeStyle = style;
    m_strokeSet = true;
}

void PdfWriter::fillRects(const QRect* rects, qsizetype count)
{
    if (count <= 0)
        return;
    for (qsizetype i = 0; i < count; ++i)
        m_content << rects[i].x() << ' ' << rects[i].y() << ' ' << rects[i].width() << ' ' << rects[i].height() << " re\n";
    m_content << "f\n";
}

void PdfWriter::strokeRect(const QRectF& rect)
{
    m_content << rect.x() << ' ' << rect.y() << ' ' << rect.width() << ' ' << rect.height() << " re S\n";
}

void PdfWriter::strokeLine(const QPointF& from, const QPointF& to)
{
    m_content << from.x() << ' ' << from.y() << " m " << to.x() << ' ' << to.y() << " l S\n";
}

namespace {
// The rows of a picture of one byte per channel, without the padding at their ends.
QByteArray imageBytes(const QImage& pixels, int channels)
{
    QByteArray data;
    const int rowBytes = pixels.width() * channels;
    data.reserve(qsizetype(rowBytes) * pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        data.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), rowBytes);
    return data;
}

QByteArray imageKeys(const QSize& size, const char* colourSpace)
{
    PdfBytes keys;
    keys << "/Type /XObject\n/Subtype /Image\n/Width " << size.width() << "\n/Height " << size.height()
         << "\n/ColorSpace " << colourSpace << "\n/BitsPerComponent 8\n";
    return keys.bytes();
}
} // namespace

void PdfWriter::drawImage(const QRect& target, const QImage& image)
{
    if (image.isNull() || target.isEmpty())
        return;
    const qint64 key = image.cacheKey();
    auto found = std::find_if(m_images.begin(), m_images.end(), [&](const Image& i) { return i.key == key; });
    if (found == m_images.end()) {
        const bool gray = image.allGray();
        QByteArray keys = imageKeys(image.size(), gray ? "/DeviceGray" : "/DeviceRGB");
        if (image.hasAlphaChannel()) {
            const int mask = newObject();
            writeStream(mask, imageBytes(image.convertToFormat(QImage::Format_Alpha8), 1),
                        imageKeys(image.size(), "/DeviceGray"));
            keys += "/SMask " + QByteArray::number(mask) + " 0 R\n";
        }
        const int object = newObject();
        writeStream(object,
                    imageBytes(image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888),
                               gray ? 1 : 3),
                    keys);
        m_images.push_back({key, object});
        found = m_images.end() - 1;
    }
    // The picture's unit square, its first row at the top of the target.
    m_content << "q " << target.width() << " 0 0 " << -target.height() << ' ' << target.x() << ' '
              << target.y() + target.height() << " cm /Im" << int(found - m_images.begin() + 1) << " Do Q\n";
}

// ---- text ----

// The resource and code a glyph of a font is shown with; the glyph is noted as used.
PdfWriter::GlyphCode PdfWriter::codeOf(Font& font, quint32 glyph)
{
    if (font.composite) {
        if (glyph < font.used.size())
            font.used[glyph] = true;
        return {font.resource, font.cids.empty() ? glyph : font.cids[glyph < font.cids.size() ? glyph : 0]};
    }
    auto drawn = font.drawn.find(glyph);
    if (drawn == font.drawn.end()) {
        if (font.parts.empty() || font.parts.back().glyphs.size() == 256)
            font.parts.push_back({++m_fontResources, newObject(), {}});
        Font::Part& part = font.parts.back();
        drawn = font.drawn.insert(glyph, {part.resource, int(part.glyphs.size())});
        part.glyphs.push_back(glyph);
    }
    return {drawn->resource, unsigned(drawn->code)};
}

namespace {
// The line under a run of glyphs: across their advance, at the font's underline position.
QRectF underlineOf(const QRawFont& raw, const QList<quint32>& glyphs, const QList<QPointF>& positions)
{
    const qreal left = positions.first().x();
    const QList<QPointF> advance = raw.advancesForGlyphIndexes(QList<quint32>{glyphs.last()});
    const qreal right = positions.last().x() + (advance.isEmpty() ? 0 : advance.first().x());
    const qreal thickness = std::max<qreal>(raw.lineThickness(), 1);
    return QRectF(left, positions.first().y() + raw.underlinePosition() - thickness / 2, right - left, thickness);
}
} // namespace

PdfText PdfWriter::encodeText(const QTextLine& line, const QString& text)
{
    PdfText made;
    PdfBytes ops;
    bool needsActualText = false;
    QPointF lineStart(0, 0);   // where the last Td put the start of the text line
    bool started = false;
    int currentResource = 0;
    double currentSize = -1;
    const QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (glyphs.isEmpty() || positions.size() != glyphs.size())
            continue;
        Font& font = fontOf(raw);
        const double size = font.boxes ? font.em : raw.pixelSize();

        // A glyph that no character of the font's map stands for (a substituted form) makes the
        // whole text carry its characters beside the glyphs, for those who copy or search it.
        for (const quint32 glyph : glyphs)
            needsActualText = needsActualText || !font.characters.contains(glyph);

        bool inString = false;
        bool inArray = false;
        double pen = 0;
        double lineY = std::nan("");
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const quint32 glyph = glyphs[i];
            const auto [resource, code] = codeOf(font, glyph);
            const QPointF at = positions[i];
            const bool newLine = resource != currentResource || size != currentSize || at.y() != lineY;
            if (newLine) {
                if (inString)
                    ops << '>';
                if (inArray)
                    ops << "] TJ\n";
                inString = inArray = false;
                if (resource != currentResource || size != currentSize)
                    ops << "/F" << resource << ' ' << size << " Tf ";
                currentResource = resource;
                currentSize = size;
                // The first glyph is placed where the text is drawn (made.start); the others
                // from it.
                if (started) {
                    ops.fixed(at.x() - lineStart.x(), placeDecimals) << ' ';
                    ops.fixed(lineStart.y() - at.y(), placeDecimals) << " Td ";
                } else {
                    made.start = at;
                    started = true;
                }
                ops << '[';
                inArray = true;
                lineStart = at;
                lineY = at.y();
                pen = at.x();
            } else {
                // The glyph's place as laid out, against where the one before leaves the pen.
                const double adjust = std::round((pen - at.x()) * 1000 / size * 1000) / 1000;
                if (adjust != 0) {
                    if (inString)
                        ops << '>';
                    inString = false;
                    ops.fixed(adjust, 3);
                    pen -= adjust * size / 1000;
                }
            }
            if (!inString)
                ops << '<';
            inString = true;
            if (font.composite)
                ops.hex4(code);
            else
                ops.hex2(code);
            pen += font.width(glyph) * size / 1000;
        }
        if (inString)
            ops << '>';
        if (inArray)
            ops << "] TJ\n";

        if (run.underline())
            made.underlines.push_back(underlineOf(raw, glyphs, positions));
    }
    if (needsActualText && !ops.bytes().isEmpty())
        made.operators = "/Span <</ActualText " + utf16Hex(text) + ">> BDC\n" + ops.bytes() + "EMC\n";
    else
        made.operators = std::move(ops.bytes());
    return made;
}

void PdfWriter::drawText(const QPointF& at, const PdfText& text)
{
    // Glyphs are placed in 64ths of a device unit, as the layout places them: the origin is cut
    // to that grid as the painter cuts it, so a text stands where it stands on a printer's page.
    const QPointF origin(std::trunc(at.x() * 64) / 64, std::trunc(at.y() * 64) / 64);
    if (!text.operators.isEmpty()) {
        // The text's first glyph is placed in one step from the page's origin: a reader that sets
        // the page as lines of text compares the baselines it works out from these numbers.
        m_content << "BT 1 0 0 -1 0 0 Tm ";
        m_content.nineDigits(origin.x() + text.start.x()) << ' ';
        m_content.nineDigits(-(origin.y() + text.start.y())) << " Td\n" << text.operators << "ET\n";
    }
    for (const QRectF& line : text.underlines)
        m_content << origin.x() + line.x() << ' ' << origin.y() + line.y() << ' ' << line.width() << ' '
                  << line.height() << " re f\n";
}

// ---- the embedded fonts ----

void PdfWriter::writeFonts()
{
    for (const auto& font : m_fonts)
        writeFont(*font);
}

namespace {

// The glyphs a composite glyph is made of.
void addComponents(const QByteArray& glyph, std::vector<quint32>& out)
{
    if (glyph.size() < 10 || qint16(be16(glyph, 0)) >= 0)
        return;
    qsizetype at = 10;
    for (;;) {
        const quint16 flags = be16(glyph, at);
        out.push_back(be16(glyph, at + 2));
        at += 4 + ((flags & 0x1) ? 4 : 2);
        if (flags & 0x8)
            at += 2;
        else if (flags & 0x40)
            at += 4;
        else if (flags & 0x80)
            at += 8;
        if (!(flags & 0x20) || at >= glyph.size())
            break;
    }
}

quint32 tableChecksum(const QByteArray& table)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b)
            word = (word << 8) | (at + b < table.size() ? uchar(table[at + b]) : 0);
        sum += word;
    }
    return sum;
}

QByteArray cmapOf(const std::vector<std::pair<unsigned, QString>>& codes, bool twoBytes)
{
    PdfBytes out;
    out << "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
        << (twoBytes ? "<0000> <FFFF>" : "<00> <FF>") << "\nendcodespacerange\n";
    for (size_t from = 0; from < codes.size(); from += 100) {
        const size_t to = std::min(codes.size(), from + 100);
        out << int(to - from) << " beginbfchar\n";
        for (size_t i = from; i < to; ++i) {
            out << '<';
            if (twoBytes)
                out.hex4(codes[i].first);
            else
                out.hex2(codes[i].first);
            out << "> <";
            out.utf16(codes[i].second) << ">\n";
        }
        out << "endbfchar\n";
    }
    out << "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out.bytes();
}

} // namespace

void PdfWriter::writeFont(Font& font)
{
    if (font.composite)
        writeTrueTypeFont(font);
    else
        writeDrawnFont(font);
}

namespace {

// The box the stand-in face draws for a glyph at an em of em device units, in thousandths of the
// em, the y axis down as in a glyph's outline: square, three device units short of the em, its
// left edge at the pen and its bottom three units above the baseline.
QPainterPath boxOf(double em)
{
    const double unit = 1000 / em;
    const double side = std::max(em - 3, 0.0) * unit;
    QPainterPath box;
    box.addRect(QRectF(0, -1000, side, side));
    return box;
}

} // namespace

// A font of other outlines: its glyphs drawn as Type 3 fonts of 256 glyphs each.
void PdfWriter::writeDrawnFont(Font& font)
{
    // Each glyph drawn as its outline, in thousandths of the font's size.
    const QRawFont& sized = font.sized;
    for (Font::Part& part : font.parts) {
        PdfBytes procs, widths, differences;
        std::vector<std::pair<unsigned, QString>> codes;
        QRectF bounds;
        for (size_t code = 0; code < part.glyphs.size(); ++code) {
            const quint32 glyph = part.glyphs[code];
            const double width = font.width(glyph);
            const QPainterPath path = font.boxes ? boxOf(font.em) : sized.pathForGlyph(glyph);
            // The glyph's box in the font's units, the y axis turned up.
            const QRectF box = path.boundingRect();
            bounds = bounds.united(QRectF(box.left(), -box.bottom(), box.width(), box.height()));
            PdfBytes drawing;
            drawing << width << " 0 " << std::floor(box.left()) << ' ' << std::floor(-box.bottom()) << ' '
                    << std::ceil(box.right()) << ' ' << std::ceil(-box.top()) << " d1\n";
            for (int e = 0; e < path.elementCount(); ++e) {
                const QPainterPath::Element element = path.elementAt(e);
                if (element.isMoveTo()) {
                    drawing << element.x << ' ' << -element.y << " m\n";
                } else if (element.isLineTo()) {
                    drawing << element.x << ' ' << -element.y << " l\n";
                } else if (element.isCurveTo() && e + 2 < path.elementCount()) {
                    const QPainterPath::Element c2 = path.elementAt(e + 1);
                    const QPainterPath::Element end = path.elementAt(e + 2);
                    drawing << element.x << ' ' << -element.y << ' ' << c2.x << ' ' << -c2.y << ' ' << end.x << ' '
                            << -end.y << " c\n";
                    e += 2;
                }
            }
            drawing << "f\n";
            const int proc = newObject();
            writeStream(proc, drawing.bytes(), {});
            procs << "/g" << int(code) << ' ' << proc << " 0 R ";
            differences << "/g" << int(code) << ' ';
            widths << width << ' ';
            codes.emplace_back(unsigned(code), font.text(glyph));
        }
        std::erase_if(codes, [](const auto& c) { return c.second.isEmpty(); });
        const int toUnicode = newObject();
        writeStream(toUnicode, cmapOf(codes, false), {});
        startObject(part.object);
        PdfBytes out;
        out << "<<\n/Type /Font\n/Subtype /Type3\n/FontBBox [" << std::floor(bounds.left()) << ' '
            << std::floor(bounds.top()) << ' ' << std::ceil(bounds.right()) << ' ' << std::ceil(bounds.bottom())
            << "]\n/FontMatrix [0.001 0 0 0.001 0 0]\n"
            << "/CharProcs << " << procs.bytes() << ">>\n/Encoding << /Type /Encoding /Differences [0 "
            << differences.bytes() << "] >>\n/FirstChar 0\n/LastChar " << int(part.glyphs.size() - 1)
            << "\n/Widths [" << widths.bytes() << "]\n/Resources << >>\n/ToUnicode " << toUnicode << " 0 R\n>>\nendobj\n";
        m_out.append(out.bytes());
    }
}

// The font file of a TrueType font with the glyphs used, their glyph numbers kept.
QByteArray PdfWriter::trueTypeSubset(Font& font)
{
    // The glyphs used, with the glyphs their composites are made of.
    auto glyphData = [&](quint32 glyph) -> QByteArray {
        const qsizetype from = font.longOffsets ? be32(font.loca, qsizetype(glyph) * 4) : qsizetype(be16(font.loca, qsizetype(glyph) * 2)) * 2;
        const qsizetype to = font.longOffsets ? be32(font.loca, qsizetype(glyph + 1) * 4) : qsizetype(be16(font.loca, qsizetype(glyph + 1) * 2)) * 2;
        if (from < 0 || to <= from || to > font.glyf.size())
            return {};
        return font.glyf.mid(from, to - from);
    };
    std::vector<quint32> pending;
    for (quint32 g = 0; g < font.used.size(); ++g)
        if (font.used[g])
            pending.push_back(g);
    while (!pending.empty()) {
        const quint32 glyph = pending.back();
        pending.pop_back();
        std::vector<quint32> parts;
        addComponents(glyphData(glyph), parts);
        for (const quint32 part : parts) {
            if (part < font.used.size() && !font.used[part]) {
                font.used[part] = true;
                pending.push_back(part);
            }
        }
    }
    // Glyph numbers are kept, and the font ends with the last glyph used.
    quint32 glyphsKept = 1;
    for (quint32 g = 0; g < font.used.size(); ++g)
        if (font.used[g])
            glyphsKept = g + 1;
    QByteArray glyf, loca;
    for (quint32 g = 0; g < glyphsKept; ++g) {
        put32(loca, quint32(glyf.size()));
        if (font.used[g]) {
            glyf.append(glyphData(g));
            while (glyf.size() % 4)
                glyf.append('\0');
        }
    }
    put32(loca, quint32(glyf.size()));
    QByteArray head = font.head;
    set32(head, 8, 0);     // checkSumAdjustment: not kept for a subset
    set16(head, 50, 1);    // long offsets
    QByteArray maxp = font.maxp;
    set16(maxp, 4, quint16(glyphsKept));
    QByteArray hhea = font.hhea;
    const qsizetype metricsKept = std::min<qsizetype>(font.metricCount, glyphsKept);
    set16(hhea, 34, quint16(metricsKept));
    const QByteArray hmtx = font.hmtx.left(metricsKept * 4 + (qsizetype(glyphsKept) - metricsKept) * 2);

    std::vector<std::pair<QByteArray, QByteArray>> tables;
    for (const char* tag : keptTables) {
        QByteArray data;
        const QByteArray name(tag);
        if (name == "glyf")
            data = glyf;
        else if (name == "loca")
            data = loca;
        else if (name == "head")
            data = head;
        else if (name == "maxp")
            data = maxp;
        else if (name == "hhea")
            data = hhea;
        else if (name == "hmtx")
            data = hmtx;
        else
            data = font.raw.fontTable(tag);
        if (!data.isEmpty())
            tables.emplace_back(name, data);
    }
    QByteArray file;
    put32(file, 0x00010000);
    const int count = int(tables.size());
    int power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    put16(file, quint16(count));
    put16(file, quint16(power * 16));
    put16(file, quint16(log));
    put16(file, quint16(count * 16 - power * 16));
    quint32 offset = quint32(12 + 16 * count);
    for (const auto& [tag, data] : tables) {
        file.append(tag);
        put32(file, tableChecksum(data));
        put32(file, offset);
        put32(file, quint32(data.size()));
        offset += quint32((data.size() + 3) & ~3);
    }
    for (const auto& [tag, data] : tables) {
        file.append(data);
        while (file.size() % 4)
            file.append('\0');
    }

    return file;
}

// A TrueType font as a composite font of glyph codes, with its widths and characters.
void PdfWriter::writeTrueTypeFont(Font& font)
{
    const QByteArray file = font.cff ? cffSubset(font.cffTable, font.used) : trueTypeSubset(font);
    // A six-letter tag marks the font as a subset; it differs from one font of the file to the next.
    QByteArray subsetTag;
    for (int n = font.resource, i = 0; i < 6; ++i, n /= 26)
        subsetTag += char('A' + n % 26);
    const QByteArray baseName = subsetTag + '+' + font.name;

    const int fontFile = newObject();
    PdfBytes fileKeys;
    if (font.cff)
        fileKeys << "/Subtype /CIDFontType0C\n";
    else
        fileKeys << "/Length1 " << file.size() << '\n';
    writeStream(fontFile, file, fileKeys.bytes());

    const double perUnit = 1000.0 / font.unitsPerEm;
    const QByteArray os2 = font.raw.fontTable("OS/2");
    const QByteArray post = font.raw.fontTable("post");
    const double ascent = qint16(be16(font.hhea, 4)) * perUnit;
    const double descent = qint16(be16(font.hhea, 6)) * perUnit;
    const double capHeight = os2.size() >= 90 ? qint16(be16(os2, 88)) * perUnit : ascent;
    const double italicAngle = post.size() >= 8 ? double(qint32(be32(post, 4))) / 65536 : 0;
    const int descriptor = newObject();
    startObject(descriptor);
    PdfBytes out;
    out << "<<\n/Type /FontDescriptor\n/FontName /" << baseName << "\n/Flags 4\n/FontBBox [";
    for (const int at : {36, 38, 40, 42})
        out.nineDigits(qint16(be16(font.head, at)) * perUnit) << (at == 42 ? "]" : " ");
    out << "\n/ItalicAngle " << italicAngle << "\n/Ascent ";
    out.nineDigits(ascent) << "\n/Descent ";
    out.nineDigits(descent) << "\n/CapHeight ";
    out.nineDigits(capHeight) << "\n/StemV 80\n" << (font.cff ? "/FontFile3 " : "/FontFile2 ") << fontFile
                              << " 0 R\n>>\nendobj\n";
    m_out.append(out.bytes());

    const int cidFont = newObject();
    out.bytes().clear();
    startObject(cidFont);
    // A glyph's code is its glyph number, or in a CID-keyed CFF font its CID.
    out << "<<\n/Type /Font\n/Subtype " << (font.cff ? "/CIDFontType0" : "/CIDFontType2") << "\n/BaseFont /" << baseName
        << "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n/FontDescriptor "
        << descriptor << " 0 R\n" << (font.cff ? "" : "/CIDToGIDMap /Identity\n") << "/DW 0\n/W [";
    std::vector<std::pair<unsigned, QString>> codes;
    for (quint32 g = 0; g < font.used.size(); ++g) {
        if (!font.used[g])
            continue;
        const unsigned code = font.cids.empty() ? g : font.cids[g];
        out << int(code) << " [" << font.width(g) << "] ";
        if (font.characters.contains(g))
            codes.emplace_back(code, font.text(g));
    }
    std::sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out << "]\n>>\nendobj\n";
    m_out.append(out.bytes());

    const int toUnicode = newObject();
    writeStream(toUnicode, cmapOf(codes, true), {});

    out.bytes().clear();
    startObject(font.object);
    out << "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" << baseName << "\n/Encoding /Identity-H\n/DescendantFonts ["
        << cidFont << " 0 R]\n/ToUnicode " << toUnicode << " 0 R\n>>\nendobj\n";
    m_out.append(out.bytes());
    flush(false);
}

} // namespace printing
