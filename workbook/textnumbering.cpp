#include "workbook/textnumbering.h"

#include <cstring>

namespace workbook {

namespace {

constexpr std::size_t firstSlots = 1024;

// A 64-bit mixer whose every output bit depends on every input bit: texts that differ in one digit
// (sequence numbers, tracking numbers) land far apart.
std::uint64_t mixed(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

} // namespace

TextNumbering::TextNumbering() : m_slots(firstSlots) {}

std::uint32_t TextNumbering::hashOf(QByteArrayView text)
{
    const char* p = text.data();
    qsizetype left = text.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ std::uint64_t(left);
    // Eight bytes at a time: most texts of a list take one to three steps.
    while (left >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        p += 8;
        left -= 8;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        if (text.size() >= 8) // the last eight bytes, some hashed already: the length is in the seed
            std::memcpy(&word, text.data() + text.size() - 8, 8);
        else
            for (qsizetype i = 0; i < left; ++i)
                word |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    }
    return std::uint32_t(mixed(h));
}

std::uint32_t TextNumbering::number(QByteArrayView text)
{
    const std::uint32_t hash = hashOf(text);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.numberPlusOne == 0) {
            const auto number = std::uint32_t(m_texts.size());
            slot = {hash, number + 1};
            m_texts.push_back(text);
            if (m_texts.size() * 2 > m_slots.size())
                grow();
            return number;
        }
        if (slot.hash == hash && m_texts[slot.numberPlusOne - 1] == text)
            return slot.numberPlusOne - 1;
    }
}

void TextNumbering::grow()
{
    std::vector<Slot> wider(m_slots.size() * 2);
    const std::size_t mask = wider.size() - 1;
    for (const Slot& slot : m_slots) {
        if (slot.numberPlusOne == 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (wider[i].numberPlusOne != 0)
            i = (i + 1) & mask;
        wider[i] = slot;
    }
    m_slots.swap(wider);
}

} // namespace workbook
