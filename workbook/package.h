#pragma once
// Writing an .xlsx package anew in one pass: every entry that is not replaced is copied from the
// open package as its compressed bytes (never unpacked and packed again), and a replaced part is
// packed from text handed over piece by piece, so that a large worksheet is never held unpacked
// in a second copy.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

class QIODevice;
struct zip;
struct z_stream_s;

namespace workbook {

// Packs text into a raw deflate stream at the fastest level (a large sheet part is saved in a
// fraction of the default level's time, at a few per cent more bytes), keeping its checksum.
class PartPacker {
public:
    PartPacker();
    ~PartPacker();
    PartPacker(const PartPacker&) = delete;
    PartPacker& operator=(const PartPacker&) = delete;

    // Room for this many packed bytes, so that the packed part seldom moves as it grows.
    void reserve(qsizetype bytes) { m_packed.reserve(bytes); }
    void add(QByteArrayView text);
    // Ends the stream; the packed bytes, checksum and sizes are final afterwards.
    void finish();

    const QByteArray& packed() const { return m_packed; }
    std::uint32_t crc() const { return m_crc; }
    std::uint64_t size() const { return m_size; }

private:
    void run(int flush);

    std::unique_ptr<z_stream_s> m_stream;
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
