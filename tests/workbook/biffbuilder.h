#pragma once
// Hand-made .xls files for the tests: BIFF records put together byte by byte and stored in an OLE2
// compound file with libgsf, for record kinds and damage no writer produces on request.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

namespace biff {

inline QByteArray le16(std::uint32_t v)
{
    QByteArray b;
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
    return b;
}

inline QByteArray le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

inline QByteArray f64(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return le32(std::uint32_t(bits)) + le32(std::uint32_t(bits >> 32));
}

inline QByteArray record(std::uint16_t type, const QByteArray& body)
{
    return le16(type) + le16(std::uint32_t(body.size())) + body;
}

inline QByteArray bof(std::uint16_t version, std::uint16_t kind)
{
    return record(0x0809, le16(version) + le16(kind) + le16(0) + le16(0) + le32(0) + le32(0));
}

inline QByteArray cellHead(int row, int column, int xf)
{
    return le16(std::uint32_t(row)) + le16(std::uint32_t(column)) + le16(std::uint32_t(xf));
}

// A BIFF8 text with a 16-bit length: Latin-1 stored in bytes, anything else in UTF-16.
inline QByteArray text16(const QString& s)
{
    QByteArray b = le16(std::uint32_t(s.size()));
    bool wide = false;
    for (QChar c : s)
        wide = wide || c.unicode() > 0xFF;
    b += char(wide ? 1 : 0);
    for (QChar c : s)
        b += wide ? le16(c.unicode()) : QByteArray(1, char(c.unicode()));
    return b;
}

// A BIFF8 cell format with the given number format.
inline QByteArray xf(int format, bool style = false)
{
    return record(0x00E0, le16(0) + le16(std::uint32_t(format)) + le16(style ? 0xFFF5 : 0x0001)
                              + QByteArray(6, '\0') + le32(0) + le16(0x20C0) + QByteArray(2, '\0'));
}

// An OLE2 compound file holding one stream.
inline QByteArray compoundFile(const char* streamName, const QByteArray& stream)
{
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* child = gsf_outfile_new_child(ole, streamName, FALSE);
    gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const QByteArray out(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                         qsizetype(gsf_output_size(memory)));
    g_object_unref(memory);
    return out;
}

// Globals and one sheet: the sheet entry's position is filled in.
inline QByteArray workbookStream(const QByteArray& globalsBeforeSheets, const QString& sheetName,
                                 const QByteArray& globalsAfterSheets, const QByteArray& sheetRecords,
                                 std::uint16_t version = 0x0600)
{
    QByteArray name;
    if (version == 0x0600)
        name = QByteArray(1, char(sheetName.size())) + QByteArray(1, '\0') + sheetName.toLatin1();
    else
        name = QByteArray(1, char(sheetName.size())) + sheetName.toLatin1();
    QByteArray globals = bof(version, 0x0005) + globalsBeforeSheets;
    const qsizetype entry = globals.size() + 4;
    globals += record(0x0085, le32(0) + QByteArray(2, '\0') + name);
    globals += globalsAfterSheets + record(0x000A, {});
    const QByteArray position = le32(std::uint32_t(globals.size()));
    globals.replace(entry, 4, position);
    return globals + bof(version, 0x0010) + sheetRecords + record(0x000A, {});
}

} // namespace biff
