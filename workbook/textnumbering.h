#pragma once
// Numbers distinct texts in the order they are first seen, as an .xls file's shared string table
// holds them: each text once, cells referring to it by number. A saved mailing list has hundreds of
// thousands of text cells, so a text is found by a hash of its bytes in an open table of slots that
// hold only a number and the hash, not by a general-purpose map that copies or re-hashes keys.
#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace workbook {

class TextNumbering {
public:
    TextNumbering();
    // The number of an equal text seen before, else the next number (from 0). The bytes are not
    // copied: they must stay where they are while the numbering is in use.
    std::uint32_t number(QByteArrayView text);
    // The texts by number.
    const std::vector<QByteArrayView>& texts() const { return m_texts; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t numberPlusOne = 0; // 0: the slot is free
    };
    static std::uint32_t hashOf(QByteArrayView text);
    void grow();

    std::vector<Slot> m_slots; // a power of two of them, never more than half in use
    std::vector<QByteArrayView> m_texts;
};

} // namespace workbook
