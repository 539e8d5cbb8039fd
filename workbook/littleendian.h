#pragma once
// Little-endian numbers appended to bytes, as both workbook formats store them (the records of an
// .xls stream, the headers of an .xlsx package).
#include <QByteArray>
#include <cstdint>

namespace workbook {

inline void put16(QByteArray& out, std::uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace workbook
