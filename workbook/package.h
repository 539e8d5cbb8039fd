#pragma once
// Writing an .xlsx package anew in one pass: every entry that is not replaced is copied from the
// open package as its compressed bytes (never unpacked and packed again), and a replaced part is
// packed from text handed over piece by piece, so that a large worksheet is never held unpacked
// in a second copy.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
struct zip;

namespace workbook {

// Packs text into a raw deflate stream at the fastest level (a large sheet part is saved in a
// fraction of the default level's time, at a few per cent more bytes), keeping its checksum. The
// text is gathered in blocks of 2 MB, and each full block is packed on a thread of its own while
// the next is filled: every block but the last ends on a byte boundary without ending the stream
// (a sync flush) and starts with the 32 KB of text before it as its dictionary, so that the blocks
// joined are one deflate stream of the whole text, packed almost as tightly as in one piece.
class PartPacker {
public:
    static constexpr qsizetype blockSize = 2 * 1024 * 1024;

    PartPacker();
    ~PartPacker();
    PartPacker(const PartPacker&) = delete;
    PartPacker& operator=(const PartPacker&) = delete;

    // Room for this many packed bytes, so that the packed part seldom moves as it grows.
    void reserve(qsizetype bytes) { m_packed.reserve(bytes); }
    void add(QByteArrayView text)
    {
        if (!addToBlock(text)) [[unlikely]]
            addAcrossBlocks(text);
    }
    // Adds text that fits in the block being filled; false (nothing added) when it does not.
    bool addToBlock(QByteArrayView text)
    {
        if (text.size() > blockSize - m_filled)
            return false;
        std::memcpy(m_block.get() + m_filled, text.data(), std::size_t(text.size()));
        m_filled += text.size();
        return true;
    }
    // The number of text bytes added so far.
    std::uint64_t position() const { return m_handed + std::uint64_t(m_filled); }
    // Ends the stream and waits for every block; the packed bytes, checksum and sizes are final
    // afterwards. Throws Error when a block could not be packed.
    void finish();

    const QByteArray& packed() const { return m_packed; }
    std::uint32_t crc() const { return m_crc; }
    std::uint64_t size() const { return m_size; }

    struct Block;
    struct Buffer {
        void operator()(char* data) const;
    };
    using BlockBuffer = std::unique_ptr<char, Buffer>;

private:
    void addAcrossBlocks(QByteArrayView text);
    // Hands the block being filled to a thread and starts a new one.
    void packBlock(bool last);
    // Takes the oldest block's packed bytes into the part.
    void collectOldest();

    BlockBuffer m_block;
    qsizetype m_filled = 0;
    std::uint64_t m_handed = 0;
    std::deque<std::future<std::unique_ptr<Block>>> m_inFlight;
    std::vector<BlockBuffer> m_spare;
    QByteArray m_dictionary; // the last 32 KB of the text handed over
    std::size_t m_threads = 1;
    QByteArray m_packed;
    std::uint32_t m_crc = 0;
    std::uint64_t m_size = 0;
    bool m_finished = false;
};

// Writes the package of archive's entries to out, in their order, the entries in replaced (by
// index) taken from their packers. Throws Error whose message is the reason (to be put into the
// could-not-be-saved message) when an entry cannot be copied, the package would need the 64-bit
// zip extensions, or out cannot be written.
void writePackage(zip* archive, const std::map<std::int64_t, const PartPacker*>& replaced, QIODevice& out);

} // namespace workbook
