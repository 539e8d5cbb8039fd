#pragma once
// The pieces the steps of an .xlsx workbook share: its package's parts read (xlsxread.cpp), the
// references to rows moved followed (xlsxfollow.cpp), and the workbook saved (xlsxwrite.cpp). For
// those files only.
#include "workbook/model.h"
#include "workbook/xmlscan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace workbook::xlsx {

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

QString fileNameOf(const QString& path);
zip_t* openArchive(const QString& path);
[[noreturn]] void partDamaged(const QByteArray& name, int zipErrorCode);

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

struct Relationship {
    QString type, target;
    bool external = false;
};

// A package-relative part name from a relationship target, or empty when it leads outside.
QByteArray resolveTarget(const QByteArray& sourcePart, const QString& target);
QHash<QString, Relationship> readRelationships(const PartReader& reader, const QByteArray& part, bool required);
// "B12" -> column 2, row 12; false for a reference that is not a cell within the limits.
bool parseReference(QByteArrayView ref, int& row, int& column);
// The file's size and time of change, to tell whether another program changed it.
void noteFileState(Workbook::Book& book);

inline bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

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
QByteArrayView attributeIn(QByteArrayView tag, QByteArrayView name, qsizetype* valueBegin = nullptr);

// Changes to a text: bytes begin .. end - 1 become text.
struct Edit {
    qsizetype begin, end;
    QByteArray text;
};

QByteArray withEdits(QByteArrayView data, std::vector<Edit>& edits);

// The formula element of a cell's element, when it has one.
struct FormulaElement {
    qsizetype begin = 0, end = 0; // the whole element in the cell's bytes
    QByteArrayView startTag;
    QByteArrayView text;          // as it stands in the part
    QByteArrayView type, ref, si;
};

bool findFormula(QByteArrayView cell, FormulaElement& f);

// The new elements of formula cells whose formulas change, by cell.
using RewrittenCells = std::unordered_map<const Cell*, QByteArray>;

// A cell by its row and column as the sheet part last read or saved places it.
struct CellPlace {
    int row, column;
    bool operator==(const CellPlace&) const = default;
};

// The cells of each shared formula of a sheet written out cell by cell.
using ExpandedGroups = std::vector<std::vector<CellPlace>>;

// A sheet whose rows moved, by its name, with its key columns.
struct Moved {
    QString sheet;
    const RowMove* move;
    std::shared_ptr<const SheetKeys> keys = {};
};

// A sheet as the calculation chain names it, by its sheet id.
struct ChainSheet {
    int index = 0;                          // its place among the book's sheets
    const RowMove* move = nullptr;          // how its rows moved; null when they stay
    const ExpandedGroups* groups = nullptr; // its shared formulas written out cell by cell
};

// Follows the formulas of a sheet through the moves (xlsxfollow.cpp says how).
QString followSheetFormulas(const Sheet& sheet, QByteArrayView source, const std::vector<Moved>& moves,
                            RewrittenCells* out, ExpandedGroups* groups = nullptr);
QString followSheetTail(QByteArrayView tail, const QString& sheetName, const RowMove& move, QByteArray* out);
QString followOtherSheetTail(QByteArrayView tail, const QString& sheetName, const std::vector<Moved>& moves,
                             QByteArray* out);
QString followNotes(QByteArrayView part, const RowMove& move, QByteArray* out);
QByteArray followNoteShapes(QByteArrayView part, const RowMove& move);
QByteArray followCalcChain(QByteArrayView part, const QHash<int, ChainSheet>& sheets);
// The sheet part as last read or saved.
QByteArray sheetSource(const PartReader& reader, const Sheet& sheet);
QString whyCannotFollow(Workbook::Book& book, const std::vector<Moved>& moves);
QHash<int, ChainSheet> chainSheetsOf(const Workbook::Book& book, const PartReader& reader,
                                     const std::vector<ExpandedGroups>& groups);
std::vector<Moved> movesOf(const Workbook::Book& book);

} // namespace workbook::xlsx
