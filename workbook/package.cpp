// Writing an .xlsx package anew: local headers and data in the entries' order, then the central
// directory. The plain zip format suffices; a package that would need its 64-bit extensions is
// refused (no workbook comes near 4 GB).
#include "workbook/package.h"

#include "workbook/littleendian.h"
#include "workbook/workbook.h"

#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>
#include <zip.h>
#include <zlib.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace workbook {

namespace {

constexpr std::uint64_t plainLimit = 0xFFFFFFFFu; // sizes and offsets without the 64-bit extensions
constexpr qsizetype copyChunk = 256 * 1024;

// The entry as the central directory and its local header describe it.
struct EntryHeader {
    QByteArray name;
    std::uint16_t flags = 0;
    std::uint16_t method = ZIP_CM_DEFLATE;
    std::uint16_t dosTime = 0, dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0, size = 0;
    std::uint8_t system = ZIP_OPSYS_DEFAULT;
    std::uint32_t externalAttributes = 0;
    QByteArray localExtra, centralExtra, comment;
    std::uint64_t offset = 0;
};

// The DOS date and time of the zip format, in local time as zip tools keep it; before 1980 (the
// format's first year) as 1 January 1980.
void setDosTime(EntryHeader& header, std::time_t when)
{
    std::tm t{};
    if (!localtime_r(&when, &t) || t.tm_year < 80) {
        header.dosDate = (1 << 5) | 1;
        header.dosTime = 0;
        return;
    }
    header.dosDate = std::uint16_t(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    header.dosTime = std::uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

std::uint16_t versionNeeded(std::uint16_t method)
{
    switch (method) {
    case ZIP_CM_STORE: return 10;
    case ZIP_CM_BZIP2: return 46;
    case ZIP_CM_LZMA:
    case ZIP_CM_XZ: return 63;
    default: return 20;
    }
}

bool isUtf8Beyond7Bits(const QByteArray& text)
{
    bool wide = false;
    for (char c : text)
        wide = wide || (c & 0x80);
    if (!wide)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    (void)decoder.decode(text);
    return !decoder.hasError();
}

class Writer {
public:
    explicit Writer(QIODevice& out) : m_out(out) {}

    void write(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        if (m_out.write(bytes.data(), bytes.size()) != bytes.size())
            throw Error(m_out.errorString());
        m_position += std::uint64_t(bytes.size());
    }

    void beginEntry(EntryHeader& header)
    {
        if (header.packedSize >= plainLimit || header.size >= plainLimit || m_position >= plainLimit)
            throw Error(QStringLiteral("the package would be larger than 4 GB"));
        header.offset = m_position;
        QByteArray local;
        local.reserve(30 + header.name.size() + header.localExtra.size());
        put32(local, 0x04034b50);
        put16(local, versionNeeded(header.method));
        put16(local, header.flags);
        put16(local, header.method);
        put16(local, header.dosTime);
        put16(local, header.dosDate);
        put32(local, header.crc);
        put32(local, std::uint32_t(header.packedSize));
        put32(local, std::uint32_t(header.size));
        put16(local, std::uint32_t(header.name.size()));
        put16(local, std::uint32_t(header.localExtra.size()));
        local += header.name;
        local += header.localExtra;
        write(local);
        m_entries.push_back(header);
    }

    void finish(const QByteArray& archiveComment)
    {
        const std::uint64_t directoryOffset = m_position;
        QByteArray directory;
        for (const EntryHeader& h : m_entries) {
            put32(directory, 0x02014b50);
            put16(directory, (std::uint32_t(h.system) << 8) | 20);
            put16(directory, versionNeeded(h.method));
            put16(directory, h.flags);
            put16(directory, h.method);
            put16(directory, h.dosTime);
            put16(directory, h.dosDate);
            put32(directory, h.crc);
            put32(directory, std::uint32_t(h.packedSize));
            put32(directory, std::uint32_t(h.size));
            put16(directory, std::uint32_t(h.name.size()));
            put16(directory, std::uint32_t(h.centralExtra.size()));
            put16(directory, std::uint32_t(h.comment.size()));
            put16(directory, 0); // disk
            put16(directory, 0); // internal attributes
            put32(directory, h.externalAttributes);
            put32(directory, std::uint32_t(h.offset));
            directory += h.name;
            directory += h.centralExtra;
            directory += h.comment;
        }
        const std::uint64_t directorySize = std::uint64_t(directory.size());
        if (m_entries.size() >= 0xFFFF || directoryOffset + directorySize >= plainLimit)
            throw Error(QStringLiteral("the package would be larger than 4 GB"));
        put32(directory, 0x06054b50);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, std::uint32_t(m_entries.size()));
        put16(directory, std::uint32_t(m_entries.size()));
        put32(directory, std::uint32_t(directorySize));
        put32(directory, std::uint32_t(directoryOffset));
        put16(directory, std::uint32_t(archiveComment.size()));
        directory += archiveComment;
        write(directory);
    }

private:
    QIODevice& m_out;
    std::uint64_t m_position = 0;
    std::vector<EntryHeader> m_entries;
};

[[noreturn]] void entryFailure(zip_t* archive, const char* name)
{
    throw Error(QStringLiteral("its part %1 cannot be copied (%2)")
                    .arg(QString::fromUtf8(name), QString::fromUtf8(zip_strerror(archive))));
}

// The extra fields libzip leaves to its callers (it handles the 64-bit and name encoding ones
// itself), in the local header or the central directory.
QByteArray extraFields(zip_t* archive, zip_uint64_t index, zip_flags_t where)
{
    QByteArray out;
    const zip_int16_t count = zip_file_extra_fields_count(archive, index, where);
    for (zip_int16_t i = 0; i < count; ++i) {
        zip_uint16_t id = 0, length = 0;
        const zip_uint8_t* data = zip_file_extra_field_get(archive, index, zip_uint16_t(i), &id, &length, where);
        if (!data)
            continue;
        put16(out, id);
        put16(out, length);
        out.append(reinterpret_cast<const char*>(data), length);
    }
    return out;
}

// The header of an entry as it stands in the open package; its sizes and checksum are those of
// its stored bytes, which are copied as they are.
EntryHeader headerOf(zip_t* archive, zip_uint64_t index, const zip_stat_t& st)
{
    EntryHeader header;
    header.name = QByteArray(zip_get_name(archive, index, ZIP_FL_ENC_RAW));
    zip_uint32_t commentLength = 0;
    if (const char* comment = zip_file_get_comment(archive, index, &commentLength, ZIP_FL_ENC_RAW))
        header.comment = QByteArray(comment, qsizetype(commentLength));
    if (isUtf8Beyond7Bits(header.name) || isUtf8Beyond7Bits(header.comment))
        header.flags |= 1 << 11;
    zip_uint8_t system = ZIP_OPSYS_DEFAULT;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        header.system = system;
        header.externalAttributes = attributes;
    }
    setDosTime(header, (st.valid & ZIP_STAT_MTIME) ? st.mtime : std::time(nullptr));
    header.localExtra = extraFields(archive, index, ZIP_FL_LOCAL);
    header.centralExtra = extraFields(archive, index, ZIP_FL_CENTRAL);
    return header;
}

void copyEntry(zip_t* archive, zip_uint64_t index, Writer& writer)
{
    zip_stat_t st;
    zip_stat_init(&st);
    const char* name = zip_get_name(archive, index, 0);
    if (!name || zip_stat_index(archive, index, 0, &st) != 0)
        entryFailure(archive, name ? name : "?");
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    if ((st.valid & needed) != needed)
        entryFailure(archive, name);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw Error(QStringLiteral("its part %1 is encrypted").arg(QString::fromUtf8(name)));
    EntryHeader header = headerOf(archive, index, st);
    header.method = st.comp_method;
    header.crc = st.crc;
    header.packedSize = st.comp_size;
    header.size = st.size;
    writer.beginEntry(header);

    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (!file)
        entryFailure(archive, name);
    QByteArray chunk(qsizetype(std::min<zip_uint64_t>(st.comp_size, copyChunk)), Qt::Uninitialized);
    zip_uint64_t copied = 0;
    while (copied < st.comp_size) {
        const zip_int64_t n = zip_fread(file, chunk.data(), zip_uint64_t(chunk.size()));
        if (n <= 0)
            break;
        const zip_uint64_t take = std::min<zip_uint64_t>(zip_uint64_t(n), st.comp_size - copied);
        try {
            writer.write(QByteArrayView(chunk.constData(), qsizetype(take)));
        } catch (...) {
            zip_fclose(file);
            throw;
        }
        copied += take;
    }
    const QString reason = QString::fromUtf8(zip_file_strerror(file));
    zip_fclose(file);
    if (copied != st.comp_size)
        throw Error(QStringLiteral("its part %1 cannot be copied (%2)").arg(QString::fromUtf8(name), reason));
}

} // namespace

namespace {

constexpr qsizetype window = 32 * 1024; // how far back deflate refers

// A block's buffer, 2 MB aligned to 2 MB and asking for one large page: a save fills a few of them
// over and over, and touching fresh memory page by page costs more than packing it on some
// machines. Its own mapping, so that the advice goes with it.
PartPacker::BlockBuffer newBlockBuffer()
{
    constexpr std::size_t size = std::size_t(PartPacker::blockSize);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    void* mapped = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (at + size - 1) & ~std::uintptr_t(size - 1);
    if (aligned > at)
        munmap(mapped, aligned - at);
    if (at + 2 * size > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), at + 2 * size - (aligned + size));
    (void)madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE); // advice only
    return PartPacker::BlockBuffer(reinterpret_cast<char*>(aligned));
#else
    void* data = std::aligned_alloc(size, size);
    if (!data)
        throw std::bad_alloc();
    return PartPacker::BlockBuffer(static_cast<char*>(data));
#endif
}

} // namespace

void PartPacker::Buffer::operator()(char* data) const
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    munmap(data, std::size_t(PartPacker::blockSize));
#else
    std::free(data);
#endif
}

struct PartPacker::Block {
    BlockBuffer text;
    qsizetype size = 0;
    QByteArray dictionary; // the text before the block, up to 32 KB
    bool last = false;
    QByteArray packed;
    std::uint32_t crc = 0;
    bool failed = false;
};

namespace {

std::unique_ptr<PartPacker::Block> packBlockText(std::unique_ptr<PartPacker::Block> block)
{
    PartPacker::Block& b = *block;
    const auto* text = reinterpret_cast<const Bytef*>(b.text.get());
    b.crc = std::uint32_t(crc32_z(crc32(0L, Z_NULL, 0), text, z_size_t(b.size)));
    z_stream stream{};
    // Raw deflate (no zlib wrapper), as zip entries hold it.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        b.failed = true;
        return block;
    }
    if (!b.dictionary.isEmpty()
        && deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(b.dictionary.constData()),
                                uInt(b.dictionary.size()))
               != Z_OK) {
        deflateEnd(&stream);
        b.failed = true;
        return block;
    }
    // The bound holds a block packed to its end; a sync flush adds a few bytes at most.
    qsizetype room = qsizetype(deflateBound(&stream, uLong(b.size))) + 64;
    b.packed.resize(room);
    stream.next_in = const_cast<Bytef*>(text);
    stream.avail_in = uInt(b.size);
    stream.next_out = reinterpret_cast<Bytef*>(b.packed.data());
    stream.avail_out = uInt(room);
    const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int status = deflate(&stream, flush);
        if (b.last ? status == Z_STREAM_END : status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0)
            break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            b.failed = true;
            break;
        }
        // Out of room: more, and on.
        const qsizetype used = room - qsizetype(stream.avail_out);
        room *= 2;
        b.packed.resize(room);
        stream.next_out = reinterpret_cast<Bytef*>(b.packed.data() + used);
        stream.avail_out = uInt(room - used);
    }
    b.packed.resize(room - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    return block;
}

} // namespace

PartPacker::PartPacker() : m_block(newBlockBuffer())
{
    // A few threads: the text is made on this one, and packing takes about as long as making it.
    m_threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

PartPacker::~PartPacker() = default; // the futures wait for the blocks in flight

void PartPacker::addAcrossBlocks(QByteArrayView text)
{
    while (!text.isEmpty()) {
        const qsizetype n = std::min(text.size(), blockSize - m_filled);
        std::memcpy(m_block.get() + m_filled, text.data(), std::size_t(n));
        m_filled += n;
        text = text.sliced(n);
        if (m_filled == blockSize)
            packBlock(false);
    }
}

void PartPacker::packBlock(bool last)
{
    auto block = std::make_unique<Block>();
    const char* text = m_block.get();
    block->size = m_filled;
    block->dictionary = m_dictionary;
    block->last = last;
    if (m_filled >= window) {
        m_dictionary = QByteArray(text + m_filled - window, window);
    } else {
        m_dictionary.append(text, m_filled);
        if (m_dictionary.size() > window)
            m_dictionary = m_dictionary.right(window);
    }
    block->text = std::move(m_block);
    m_handed += std::uint64_t(m_filled);
    m_filled = 0;
    while (m_inFlight.size() >= m_threads)
        collectOldest();
    // The block stays in a box of its own until the packing runs: a thread that cannot be started
    // destroys the copy of the task it was given, and the block must survive that.
    auto box = std::make_shared<std::unique_ptr<Block>>(std::move(block));
    auto pack = [box] { return packBlockText(std::move(*box)); };
    try {
        m_inFlight.push_back(std::async(std::launch::async, pack));
    } catch (const std::system_error&) {
        // No thread to be had: the block is packed here, when it is collected.
        m_inFlight.push_back(std::async(std::launch::deferred, pack));
    }
    if (last)
        return;
    if (m_spare.empty()) {
        m_block = newBlockBuffer();
    } else {
        m_block = std::move(m_spare.back());
        m_spare.pop_back();
    }
}

void PartPacker::collectOldest()
{
    const std::unique_ptr<Block> block = m_inFlight.front().get();
    m_inFlight.pop_front();
    if (block->failed)
        throw Error(QStringLiteral("the worksheet could not be packed"));
    m_packed += block->packed;
    m_crc = std::uint32_t(crc32_combine(m_crc, block->crc, z_off_t(block->size)));
    m_size += std::uint64_t(block->size);
    m_spare.push_back(std::move(block->text));
}

void PartPacker::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    packBlock(true);
    while (!m_inFlight.empty())
        collectOldest();
    m_spare.clear();
}

void writePackage(zip_t* archive, const std::map<std::int64_t, const PartPacker*>& replaced, QIODevice& out)
{
    Writer writer(out);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto packer = replaced.find(index);
        if (packer == replaced.end()) {
            copyEntry(archive, zip_uint64_t(index), writer);
            continue;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0)
            entryFailure(archive, "?");
        st.valid &= ~ZIP_STAT_MTIME; // a part written now carries the time of the save
        EntryHeader header = headerOf(archive, zip_uint64_t(index), st);
        const PartPacker& part = *packer->second;
        header.method = ZIP_CM_DEFLATE;
        header.crc = part.crc();
        header.packedSize = std::uint64_t(part.packed().size());
        header.size = part.size();
        writer.beginEntry(header);
        writer.write(part.packed());
    }
    int commentLength = 0;
    const char* comment = zip_get_archive_comment(archive, &commentLength, ZIP_FL_ENC_RAW);
    writer.finish(comment ? QByteArray(comment, commentLength) : QByteArray());
}

} // namespace workbook
