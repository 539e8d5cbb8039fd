// Packing a saved worksheet part: the text is packed in blocks on several threads, and the blocks
// joined must be one deflate stream that unpacks to exactly the text, with its checksum and size,
// about as small as the text packed in one piece; a large sheet saved this way reads back whole.
#include "workbooktest.h"

#include "workbook/package.h"

#include <zlib.h>

using namespace workbooktest;
using workbook::PartPacker;

namespace {

// Text like a worksheet's: rows of cells repeating in shape, with varying numbers in them, and
// now and then a run of bytes that do not repeat.
QByteArray sheetLikeText(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 200);
    std::uint32_t state = 12345;
    int row = 0;
    while (text.size() < size) {
        ++row;
        text += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row)
                + "\" t=\"inlineStr\"><is><t>NAME " + QByteArray::number(row * 7919 % 100003) + "</t></is></c>";
        if (row % 50 == 0) {
            for (int i = 0; i < 300; ++i) {
                state = state * 1103515245u + 12345u;
                text += char('A' + (state >> 16) % 26);
            }
        }
        text += "</row>";
    }
    text.truncate(size);
    return text;
}

// The raw deflate stream unpacked; empty with a failure when it is not one whole stream.
QByteArray unpacked(const QByteArray& packed, qsizetype expected)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    QByteArray out(expected + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const qsizetype got = out.size() - qsizetype(stream.avail_out);
    const uInt left = stream.avail_in;
    inflateEnd(&stream);
    EXPECT_EQ(status, Z_STREAM_END) << "the stream does not end where the text does";
    EXPECT_EQ(left, 0u) << "bytes follow the end of the stream";
    out.truncate(got);
    return out;
}

TEST(PartPacker, BlocksJoinedUnpackToTheTextWithItsChecksumAndSize)
{
    const qsizetype block = PartPacker::blockSize;
    const struct {
        qsizetype size;
        qsizetype piece; // the text is added in pieces of this size
    } cases[] = {
        {0, 1},                      // nothing: still a whole stream
        {1, 1},
        {block - 1, 4096},           // one block short of full
        {block, 4096},               // one full block, then an empty last one
        {block + 1, 4096},           // a second block of one byte
        {5 * block + 777, 1000},     // more blocks than threads, pieces straddling the boundaries
        {3 * block + 5, 3 * block + 5}, // added at once: a piece across several blocks
    };
    for (const auto& c : cases) {
        const QByteArray text = sheetLikeText(c.size);
        PartPacker packer;
        for (qsizetype at = 0; at < text.size(); at += c.piece)
            packer.add(QByteArrayView(text).sliced(at, std::min(c.piece, text.size() - at)));
        EXPECT_EQ(packer.position(), std::uint64_t(text.size()));
        packer.finish();
        EXPECT_EQ(packer.size(), std::uint64_t(text.size())) << "size " << c.size;
        EXPECT_EQ(packer.crc(), std::uint32_t(crc32_z(crc32(0L, Z_NULL, 0),
                                                      reinterpret_cast<const Bytef*>(text.constData()),
                                                      z_size_t(text.size()))))
            << "size " << c.size;
        EXPECT_TRUE(unpacked(packer.packed(), text.size()) == text) << "size " << c.size;
    }
}

TEST(PartPacker, BlocksReferToTheTextBeforeThemAndPackAlmostAsTightlyAsOnePiece)
{
    // A stretch of 16 KB that does not repeat within itself, repeated over four blocks: packed in
    // one piece it is stored once; a block that could not refer to the text before it would store
    // it again.
    QByteArray stretch;
    std::uint32_t state = 99;
    for (int i = 0; i < 16 * 1024; ++i) {
        state = state * 1664525u + 1013904223u;
        stretch += char(state >> 24);
    }
    const QByteArray text = stretch.repeated(4 * PartPacker::blockSize / stretch.size());
    PartPacker packer;
    packer.add(text);
    packer.finish();

    QByteArray whole(qsizetype(compressBound(uLong(text.size()))), '\0');
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(whole.data());
    stream.avail_out = uInt(whole.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    const qsizetype onePiece = whole.size() - qsizetype(stream.avail_out);
    deflateEnd(&stream);

    EXPECT_TRUE(unpacked(packer.packed(), text.size()) == text);
    EXPECT_LT(packer.packed().size(), onePiece + onePiece / 50 + 64)
        << "packed in blocks: " << packer.packed().size() << " bytes, in one piece: " << onePiece;
}

class LargeSheetSave : public TempFolder {};

TEST_F(LargeSheetSave, ASheetOfSeveralBlocksIsSavedByteForByteWithOnlyTheWrittenCellsNew)
{
    // 60,000 rows of three cells: a sheet part of nearly 10 MB, five blocks.
    const QString make = QStringLiteral(R"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
rows = "".join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>NAME %d</t></is></c><c r="B%d"><v>%d</v></c><c r="C%d" t="inlineStr"><is><t>%05d</t></is></c></row>' % (r, r, r, r, r * 3, r, r * 7 % 100000) for r in range(1, 60001))
parts = [
("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>'),
("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>'),
("xl/workbook.xml", '<workbook ' + ns + '><sheets><sheet name="List" sheetId="1" r:id="rId1"/></sheets></workbook>'),
("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>'),
("xl/worksheets/sheet1.xml", '<worksheet ' + ns + '><dimension ref="A1:C60000"/><sheetData>' + rows + '</sheetData></worksheet>'),
]
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts:
        z.writestr(name, data)
)PY");
    const QString path = file(QStringLiteral("large.xlsx"));
    python(make, {path});
    {
        workbook::Workbook book(path);
        book.setText(1, 4, QStringLiteral("FIRST"));
        book.setText(30000, 2, QStringLiteral("MIDDLE"));
        book.setText(60000, 3, QStringLiteral("LAST"));
        book.save();
    }
    // The part as Python unpacks it (checking every entry's checksum), against the text made with
    // the three cells changed.
    const QString check = QStringLiteral(R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print("test:", z.testzip())
sheet = z.read("xl/worksheets/sheet1.xml").decode()
rows = []
for r in range(1, 60001):
    a = '<c r="A%d" t="inlineStr"><is><t>NAME %d</t></is></c>' % (r, r)
    b = '<c r="B%d"><v>%d</v></c>' % (r, r * 3)
    c = '<c r="C%d" t="inlineStr"><is><t>%05d</t></is></c>' % (r, r * 7 % 100000)
    if r == 1: c += '<c r="D1" t="inlineStr"><is><t>FIRST</t></is></c>'
    if r == 30000: b = '<c r="B30000" t="inlineStr"><is><t>MIDDLE</t></is></c>'
    if r == 60000: c = '<c r="C60000" t="inlineStr"><is><t>LAST</t></is></c>'
    rows.append('<row r="%d">%s%s%s</row>' % (r, a, b, c))
start = sheet.index("<dimension")
expected = sheet[:start] + '<dimension ref="A1:D60000"/><sheetData>' + "".join(rows) + "</sheetData></worksheet>"
print(len(sheet), sheet == expected)
)PY");
    EXPECT_EQ(python(check, {path}).trimmed(), "test: None\n9687725 True");
    workbook::Workbook again(path);
    EXPECT_EQ(again.text(1, 4), "FIRST");
    EXPECT_EQ(again.text(30000, 2), "MIDDLE");
    EXPECT_EQ(again.text(59999, 3), QStringLiteral("%1").arg(59999 * 7 % 100000, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(again.text(60000, 3), "LAST");
}

} // namespace
