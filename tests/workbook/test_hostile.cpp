// Damaged and hostile files are refused with a message that says what is wrong, in bounded time
// and memory, and opening never changes them.
#include "biffbuilder.h"
#include "workbooktest.h"

using namespace workbooktest;

namespace {

// Changes one part of a package in place, in its local and central headers: "size N" declares
// N bytes unpacked; "checksum" changes the checksum both headers declare; "data" overwrites bytes
// amid its packed data; "cut" makes its packed data end early (the directory declaring the
// shorter size).
const QString patchPartScript = QStringLiteral(R"PY(
import sys, struct
data = bytearray(open(sys.argv[1], "rb").read())
name = sys.argv[2].encode()
how = sys.argv[3]
i = 0
while True:
    i = data.find(name, i + 1)
    if i < 0:
        break
    if data[i - 46:i - 42] == b"PK\x01\x02":
        h, crc, packed, size = i - 46, 16, 20, 24
    elif data[i - 30:i - 26] == b"PK\x03\x04":
        h, crc, packed, size = i - 30, 14, 18, 22
        start = h + 30 + struct.unpack_from("<H", data, h + 26)[0] + struct.unpack_from("<H", data, h + 28)[0]
        length = struct.unpack_from("<I", data, h + packed)[0]
        if how == "data":
            data[start + length // 2:start + length // 2 + 8] = b"\xff" * 8
    else:
        continue
    if how == "size":
        struct.pack_into("<I", data, h + size, int(sys.argv[4]))
    if how == "checksum":
        struct.pack_into("<I", data, h + crc, struct.unpack_from("<I", data, h + crc)[0] ^ 1)
    if how == "cut":
        struct.pack_into("<I", data, h + packed, struct.unpack_from("<I", data, h + packed)[0] // 2)
open(sys.argv[1], "wb").write(data)
)PY");

// Both makers write under one fixed name for each format, and the expected messages quote that
// name. A path kept from an earlier call therefore names the latest file, so a test must be done
// with one file before it makes the next.
class Hostile : public TempFolder {
protected:
    // The sheet and the workbook are Python expressions, not plain XML: the tests join in ns,
    // repeat strings with * and write line breaks as \\n for Python to turn into real ones.
    // sheetStart leaves a quoted string open, and sheetEnd or a closing apostrophe ends it.
    QString package(const QString& sheet, const QString& workbook = {}, const QString& target = {})
    {
        const QString path = file(QStringLiteral("bad.xlsx"));
        python(xlsxPackageScript, {path, sheet, workbook, target});
        return path;
    }
    // The bytes go out just as given, so the caller wraps a stream in a compound file first, and
    // may cut or patch the result.
    QString xls(const QByteArray& bytes)
    {
        const QString path = file(QStringLiteral("bad.xls"));
        writeAll(path, bytes);
        return path;
    }
    // The worksheet's packed bytes damaged each way: each refusal names its fault (bytes
    // overwritten amid the data end its stream early, here).
    void expectPackedDamagesNamed(const QString& sheet)
    {
        // "checksum" flips one bit of the declared value and leaves the packed data whole, so the
        // fault shows only when the unpacked bytes are summed. "cut" halves the packed size in
        // both headers, so they agree with each other and the stream stops before its end.
        const struct {
            const char* how;
            const char* reason;
        } damages[] = {
            {"checksum", "CRC error"},
            {"data", "Zip archive inconsistent"},
            {"cut", "Compressed data invalid"},
        };
        for (const auto& d : damages) {
            // Made anew for each damage, because the script patches the file in place: without
            // this, "data" and "cut" would run on a part whose checksum is already wrong.
            const QString damaged = package(sheet);
            // The script looks for this name and patches only where a zip header's signature
            // stands the right distance before it, so the same name inside another part's text is
            // passed over.
            python(patchPartScript, {damaged, QStringLiteral("xl/worksheets/sheet1.xml"), QString::fromLatin1(d.how)});
            EXPECT_EQ(refusal(damaged), std::string("The workbook is damaged: its part xl/worksheets/sheet1.xml cannot "
                                                    "be read (")
                                            + d.reason + ").")
                << d.how;
        }
    }
    // The message of opening, which must leave the file unchanged.
    std::string refusal(const QString& path)
    {
        // Read before the opening, so that a write made even while refusing shows up as a
        // difference.
        const QByteArray before = readAll(path);
        const QString message = openingError(path);
        EXPECT_EQ(readAll(path), before);
        // An empty message means that opening succeeded. This is EXPECT, not ASSERT, as
        // googletest's fatal checks cannot be used in a function that returns a value; the empty
        // text goes back and fails the caller's comparison too.
        EXPECT_FALSE(message.isEmpty()) << "the file was opened";
        return message.toStdString();
    }
};

// A sound workbook stream with one sheet "S", into which the given bytes go unchecked as its cell
// records. They may be malformed, or empty for a sheet without cells.
QByteArray sheetWithCell(const QByteArray& cellRecord)
{
    using namespace biff;
    // Sixteen format records, the flag set on 0 to 14 and clear on 15, which is the index the
    // tests' cell heads use.
    QByteArray globals;
    for (int i = 0; i < 16; ++i)
        globals += xf(0, i < 15);
    // The shared text table claims 4294967295 texts but holds one, "only". A reader must count
    // what is there: index 0 is good and index 1 is the first one out of range.
    return workbookStream(globals, QStringLiteral("S"), record(0x00FC, le32(1) + le32(0xFFFFFFFF) + text16(QStringLiteral("only"))),
                          cellRecord);
}

} // namespace

TEST_F(Hostile, DamagedXmlIsRefused)
{
    const struct {
        QString sheet;
        const char* message;
    } cases[] = {
        {sheetStart + "<row r=\"1\"><c r=\"A1\"></row>" + sheetEnd,
         "The workbook is damaged: <c> is closed by </row> in xl/worksheets/sheet1.xml, line 1."},
        {sheetStart + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>'",
         "The workbook is damaged: the file ends before <sheetData> is closed in xl/worksheets/sheet1.xml, line 1."},
        {sheetStart + "<row r=\"1\" spans=1:2></row>" + sheetEnd,
         "The workbook is damaged: the value of the attribute spans is not quoted in xl/worksheets/sheet1.xml, line 1."},
        {sheetStart + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&bomb;</t></is></c></row>" + sheetEnd,
         "The workbook is damaged: the reference \"&bomb;\" is not allowed in xl/worksheets/sheet1.xml, line 1."},
        // At the line where it stands, in a text and in an attribute.
        {sheetStart + "\\n<row r=\"1\">\\n<c r=\"A1\" t=\"inlineStr\"><is><t>&bomb;</t></is></c></row>" + sheetEnd,
         "The workbook is damaged: the reference \"&bomb;\" is not allowed in xl/worksheets/sheet1.xml, line 3."},
        {sheetStart + "\\n\\n\\n<row r=\"1\" x=\"&bomb;\"></row>" + sheetEnd,
         "The workbook is damaged: the reference \"&bomb;\" is not allowed in xl/worksheets/sheet1.xml, line 4."},
        {QStringLiteral("'<?xml version=\"1.0\"?>\\n<!DOCTYPE lol [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>\\n<worksheet/>'"),
         "The workbook is damaged: it declares a document type, which workbooks never do in xl/worksheets/sheet1.xml, line 2."},
        {QStringLiteral("'<worksheet ' + ns + '><sheetData/></worksheet><worksheet/>'"),
         "The workbook is damaged: there is a second root element <worksheet> in xl/worksheets/sheet1.xml, line 1."},
        {QStringLiteral("'<worksheet ' + ns + '>' + '<a>' * 300 + '</a>' * 300 + '<sheetData/></worksheet>'"),
         "The workbook is damaged: elements are nested too deeply in xl/worksheets/sheet1.xml, line 1."},
        {QStringLiteral("'<worksheet ' + ns + '/>'"),
         "The workbook is damaged: the worksheet xl/worksheets/sheet1.xml has no sheet data."},
        {QStringLiteral("'<chartsheet ' + ns + '><sheetData/></chartsheet>'"),
         "The workbook is damaged: the worksheet is missing in xl/worksheets/sheet1.xml, line 1."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(package(c.sheet)), c.message) << c.sheet.toStdString();
    // The small parts are read with Qt's reader, which refuses the same.
    EXPECT_EQ(refusal(package(sheetStart + sheetEnd,
                              QStringLiteral("'<!DOCTYPE x [<!ENTITY a \"b\">]><workbook ' + ns + '><sheets/></workbook>'"))),
              "The workbook is damaged: it declares a document type, which workbooks never do in xl/workbook.xml.");
    // The words "Premature end of document." are Qt's own, full stop included, so a Qt release
    // that words them otherwise fails this check though the file is still refused.
    EXPECT_EQ(refusal(package(sheetStart + sheetEnd, QStringLiteral("'<workbook ' + ns + '><sheets>'"))),
              "The workbook is damaged: Premature end of document. in xl/workbook.xml, line 1.");
}

TEST_F(Hostile, CellsBeyondTheLimitsAndCountsThatLieAreRefused)
{
    // The references sit just past the limits: XFD is column 16384, so XFE is 24*676 + 6*26 + 5 =
    // 16385, and row 1048577 is one too many. Text that merely begins with digits, as "12abc"
    // does, is no number.
    const struct {
        QString rows;
        const char* message;
    } cases[] = {
        {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>",
         "The workbook is damaged: the cell reference \"XFE1\" lies beyond row 1048576 or column 16384 in "
         "xl/worksheets/sheet1.xml, line 1."},
        {"<row r=\"1048577\"></row>",
         "The workbook is damaged: the row number \"1048577\" is not between 1 and 1048576 in "
         "xl/worksheets/sheet1.xml, line 1."},
        {"<row r=\"2\"></row><row r=\"1\"></row>",
         "The workbook is damaged: row 1 comes after row 2 in xl/worksheets/sheet1.xml, line 1."},
        {"<row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row>",
         "The workbook is damaged: the cells of row 1 are out of order in xl/worksheets/sheet1.xml, line 1."},
        {"<row r=\"1\"><c r=\"A2\"/></row>",
         "The workbook is damaged: the cell A2 lies outside its row 1 in xl/worksheets/sheet1.xml, line 1."},
        {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>",
         "The workbook is damaged: cell A1 refers to shared string 1, but there are only 1 in "
         "xl/worksheets/sheet1.xml, line 1."},
        {"<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>",
         "The workbook is damaged: cell A1 holds \"12abc\" where a number belongs in xl/worksheets/sheet1.xml, line 1."},
    };
    // The rows are set inside the quoted string that sheetStart opens, so they must hold no
    // apostrophe.
    for (const auto& c : cases)
        EXPECT_EQ(refusal(package(sheetStart + c.rows + sheetEnd)), c.message) << c.rows.toStdString();
    // A shared string table claiming four billion entries holds one: it is read as one.
    workbook::Workbook book(package(sheetStart + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + sheetEnd));
    EXPECT_EQ(book.text(1, 1), "only");
}

TEST_F(Hostile, PartsOutsideThePackageMissingOrOversizedAreRefused)
{
    // Targets are taken relative to xl/, one folder deep, so three steps up climb out of the
    // package. The message quotes the target as written, while the next check names the resolved
    // part, xl/worksheets/sheet9.xml.
    EXPECT_EQ(refusal(package(sheetStart + sheetEnd, {}, QStringLiteral("../../../etc/passwd"))),
              "The workbook is damaged: it names the part \"../../../etc/passwd\", which lies outside the file.");
    EXPECT_EQ(refusal(package(sheetStart + sheetEnd, {}, QStringLiteral("worksheets/sheet9.xml"))),
              "The workbook is damaged: the part xl/worksheets/sheet9.xml of the worksheet \"S\" is missing.");
    // An empty list of sheets is well-formed, so the message says what is lacking and does not
    // call the file damaged.
    EXPECT_EQ(refusal(package(sheetStart + sheetEnd, QStringLiteral("'<workbook ' + ns + '><sheets/></workbook>'"))),
              "The workbook bad.xlsx has no worksheet.");

    // A part that declares more than the limit is refused before anything is unpacked.
    const QString declared = package(sheetStart + sheetEnd);
    // 300 MB is 314572800 bytes, which still fits the header's 32-bit field. The part really
    // unpacks to very little, so only the declared size can cause this refusal.
    python(patchPartScript, {declared, QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("size"), QString::number(300 * 1024 * 1024)});
    EXPECT_EQ(refusal(declared),
              "The workbook is too large to read: its part xl/worksheets/sheet1.xml unpacks to more than 256 MB.");
    // A part that holds more than it declares is caught while reading.
    const QString lying = package(sheetStart + QString(200, u' ') + sheetEnd);
    // The 200 blanks alone exceed the 60 bytes declared. So small a size passes the limit check,
    // which leaves the fault to be found during unpacking.
    python(patchPartScript, {lying, QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("size"), QStringLiteral("60")});
    // rfind with position 0 tests for a beginning: it gives 0 only if the message starts with
    // these words. The reason in the brackets is left open.
    EXPECT_EQ(refusal(lying).rfind("The workbook is damaged: its part xl/worksheets/sheet1.xml cannot be read (", 0), 0u);
    // Packed bytes that do not unpack to what the headers declare.
    QString rows;
    // The multiplication scatters the values (7919, 5831, 3743, ...), and as 10007 is prime none
    // repeats in 400 rows. Such rows pack less tightly than equal ones would, leaving packed data
    // long enough to be damaged in its middle.
    for (int r = 1; r <= 400; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c></row>").arg(r).arg(r * 7919 % 10007);
    expectPackedDamagesNamed(sheetStart + rows + sheetEnd);
    // A zip bomb: 40 MB of blanks packed into a few kilobytes.
    EXPECT_EQ(refusal(package(sheetStart + "' + ' ' * 40000000 + '" + sheetEnd)),
              "The workbook is refused: its part xl/worksheets/sheet1.xml is packed more tightly than any workbook "
              "is (38 MB in 38 KB).");
}

TEST_F(Hostile, FilesThatAreNoWorkbookOrCutShortAreRefused)
{
    writeAll(file(QStringLiteral("text.xlsx")), "NAME,ZIP\nMARY,00501\n");
    EXPECT_EQ(refusal(file(QStringLiteral("text.xlsx"))), "The file text.xlsx is not an Excel workbook.");
    // openingError() is called directly, since refusal() would first read the file to compare its
    // bytes, and here there is none.
    EXPECT_EQ(openingError(file(QStringLiteral("missing.xlsx"))), "The workbook missing.xlsx could not be opened.");

    const QString whole = package(sheetStart + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + sheetEnd);
    const QByteArray bytes = readAll(whole);
    // A zip keeps its directory at the end, so the first half alone has none and is not recognised
    // as an archive.
    writeAll(whole, bytes.left(bytes.size() / 2));
    EXPECT_EQ(refusal(whole), "The workbook bad.xlsx is damaged: Not a zip archive.");
    // This replaces the cut file with a sound zip that holds no workbook, which must be told apart
    // from damage: the message changes from "damaged" to "not an Excel workbook".
    python(QStringLiteral("import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'w').writestr('word/document.xml', '<w/>')"),
           {whole});
    EXPECT_EQ(refusal(whole), "The file bad.xlsx is not an Excel workbook.");

    const QByteArray made = biff::compoundFile("Workbook", sheetWithCell({}));
    // 700 bytes are more than one 512-byte sector, so the loss reaches beyond the last sector.
    // Only the beginning of the message is fixed, not which fault is met first.
    EXPECT_EQ(refusal(xls(made.left(made.size() - 700))).rfind("The workbook bad.xls is damaged: ", 0), 0u);
    // The container is sound here and only the stream's name is wrong, so this is another kind of
    // document and not a damaged workbook.
    EXPECT_EQ(refusal(xls(biff::compoundFile("WordDocument", QByteArray(5000, 'x')))),
              "The file bad.xls is not an Excel workbook.");
}

TEST_F(Hostile, DamagedBiffRecordsAreRefused)
{
    using namespace biff;
    // The first five cases put the fault in the cell records of an otherwise sound stream; the
    // last three write the whole stream, as their fault comes before the sheet. Lengths lie in
    // both directions: one record declares 4000 bytes and brings only its cell head, another
    // claims 60000 characters and holds five, and the sheet's offset 99999 lies past the end.
    const struct {
        QByteArray stream;
        const char* message;
    } cases[] = {
        {sheetWithCell(record(0x00FD, cellHead(0, 0, 15) + le32(1))),
         "The workbook bad.xls is damaged: a cell refers to shared text 1, but there are only 1."},
        {sheetWithCell(record(0x0203, cellHead(0, 300, 15) + f64(1))),
         "The workbook bad.xls is damaged: the sheet \"S\" has a cell beyond column 256."},
        {sheetWithCell(record(0x0203, cellHead(0, 0, 15))),
         "The workbook bad.xls is damaged: a cell record of the sheet \"S\" is too short."},
        {sheetWithCell(le16(0x0203) + le16(4000) + cellHead(0, 0, 15)),
         "The workbook bad.xls is damaged: it ends in the middle of a record."},
        {sheetWithCell(record(0x0204, cellHead(0, 0, 15) + le16(60000) + QByteArray(1, '\0') + "short")),
         "The workbook bad.xls is damaged: a record is shorter than its content."},
        {bof(0x0600, 5) + record(0x002F, QByteArray(54, '\0')) + record(0x000A, {}),
         "The workbook bad.xls is protected with a password."},
        {bof(0x0600, 5) + record(0x0085, le32(99999) + QByteArray(2, '\0') + QByteArray("\x01\0S", 3)) + record(0x000A, {}),
         "The workbook bad.xls is damaged: the sheet \"S\" cannot be found."},
        {record(0x0809, le16(0x0400) + le16(5)) + record(0x000A, {}),
         "The workbook bad.xls was made by a version of Excel this program cannot read."},
    };
    // Wrapped in a sound compound file, so that the refusal comes from the records and not from
    // the container.
    for (const auto& c : cases)
        EXPECT_EQ(refusal(xls(compoundFile("Workbook", c.stream))), c.message) << c.message;
}

// Sector n of a compound file starts at (n + 1) * 512, after the header, and a table of 4-byte
// links names the sector that follows each one. A reader that trusts those links without a bound
// would never finish. The 6000 zero bytes make the stream long enough to span several sectors, so
// there is a second link to bend.
TEST_F(Hostile, AnOle2SectorLoopEndsInBoundedTime)
{
    // A stream whose chain of sectors points back at itself.
    QByteArray bytes = biff::compoundFile("Workbook", sheetWithCell(QByteArray(6000, '\0')));
    // Reads a little-endian number. Each byte passes through uint8_t first, as a plain char of
    // 0x80 or more may be negative and would spread its sign over the higher bits.
    auto u32 = [&](qsizetype at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8
               | std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    const std::uint32_t fatSector = u32(0x4C);
    const std::uint32_t directorySector = u32(0x30);
    // The Workbook stream's directory entry is the one after the root.
    const qsizetype entry = (qsizetype(directorySector) + 1) * 512 + 128;
    // Checks the computed offset by the UTF-16 name that begins the entry, and stops the test if
    // it is wrong, before other bytes are patched by mistake.
    ASSERT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + entry), 8), "Workbook");
    const std::uint32_t start = u32(entry + 0x74);
    // Takes the stream's second sector to be the one right after its first, and its link to lie in
    // the first sector of the table. With that table in sector 0 and a start of 2, the link is at
    // 512 + 4 * 3 = 524.
    const qsizetype link = (qsizetype(fatSector) + 1) * 512 + 4 * qsizetype(start + 1);
    bytes.replace(link, 4, biff::le32(start)); // the second sector leads back to the first
    const std::string message = refusal(xls(bytes));
    // Reaching this line at all shows that the loop ended; the wording after the prefix is left
    // open.
    EXPECT_EQ(message.rfind("The workbook bad.xls is damaged: ", 0), 0u) << message;
}

TEST_F(Hostile, ALargePartIsRefusedForWhatASmallOneIs)
{
    // Parts of more than a megabyte are unpacked while they are read: a fault found in the bytes
    // unpacked so far, or at the very end, reads as in a small part, on its line, and damaged packed
    // data is reported as such however far the reading got.
    const QString rows = QStringLiteral("''.join('<row r=\"%d\"><c r=\"A%d\"><v>%d</v></c></row>\\n' % (r, r, r * 7919 % 10007) "
                                        "for r in range(1, 30001))");
    // Closes the quoted string, joins the rows and opens it again, so Python makes the 30000 rows
    // and they need not be passed as an argument. At about 50 bytes each they come to some 1.5 MB,
    // past the size at which reading goes piecewise.
    const QString start = sheetStart + "' + " + rows + " + '";
    const struct {
        QString sheet;
        const char* message;
    } cases[] = {
        {start + "<row r=\"30001\"><c r=\"A30001\"></row>" + sheetEnd,
         "The workbook is damaged: <c> is closed by </row> in xl/worksheets/sheet1.xml, line 30001."},
        {start + "<row r=\"30001\" spans=1:2></row>" + sheetEnd,
         "The workbook is damaged: the value of the attribute spans is not quoted in xl/worksheets/sheet1.xml, line 30001."},
        {start + "<row r=\"30001\"><c r=\"A30001\" s=\"x\"><v>1</v></c></row>" + sheetEnd,
         "The workbook is damaged: cell A30001 has a bad style number in xl/worksheets/sheet1.xml, line 30001."},
        {start + "\\n\\n'",
         "The workbook is damaged: the file ends before <sheetData> is closed in xl/worksheets/sheet1.xml, line 30003."},
        {start + "<row r=\"30001\"><c r=\"A30001\" t=\"inlineStr\"><is><t>cut'",
         "The workbook is damaged: the file ends before <t> is closed in xl/worksheets/sheet1.xml, line 30001."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(package(c.sheet)), c.message) << c.message;

    // Here many good rows can be read before the damage is met, yet the messages must equal those
    // for the 400-row sheet and not complain of XML that breaks off.
    expectPackedDamagesNamed(start + sheetEnd);
}
