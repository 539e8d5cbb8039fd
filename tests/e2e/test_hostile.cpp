// Broken and hostile inputs in every form the program reads, each run through the program as a
// command line runs it: the program must end by its own exit status with the message a user can act
// on, within a time limit and a memory bound, and leave the file it was given as it was.
#include "programhome.h"
#include "workbook/biffbuilder.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <zip.h>

#include <functional>
#include <memory>

namespace {

// These columns and the three records below are the good list that most other inputs are derived
// from, so an expected count of 3 pieces rests on them.
const QByteArray heading = "NAME,ADDRESS,CITY,STATE,ZIP\n";
const QByteArray houstonRecords = "ANN LEE,1 MAIN ST,HOUSTON,TX,77002\n"
                                  "BOB RAY,2 MAIN ST,HOUSTON,TX,77005\n"
                                  "CY DEE,3 MAIN ST,HOUSTON,TX,77019\n";

// Bytes of every value in a fixed pseudo-random order, so a "binary" file is the same on every run.
QByteArray binaryBytes(int size)
{
    // Calls of different sizes share their beginning: the first 4096 bytes of a 64 KB result are
    // the whole of a 4096 byte one.
    QByteArray out(size, '\0');
    // The state must not start at zero, because shifts and exclusive ors of zero give zero and
    // every byte would then be the same.
    quint32 x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // Only the low eight bits are kept, so NUL bytes, line breaks and quotes can turn up
        // anywhere in the result.
        c = char(x & 0xFF);
    }
    return out;
}

QByteArray utf16(const QByteArray& text)
{
    // Latin-1 maps each byte to one 16-bit unit, so the size doubles: "NAME" becomes 4E 00 41 00
    // 4D 00 45 00. The units are copied in the host's byte order, which agrees with the FF FE mark
    // on a little-endian machine.
    const QString s = QString::fromLatin1(text);
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray columns(int count)
{
    // Builds one line of numbered names: a count of 3 gives "COLUMN1,COLUMN2,COLUMN3" and a line
    // break. The last name takes the line break in place of a comma, so there is no empty column
    // at the end.
    QByteArray out;
    for (int c = 1; c <= count; ++c)
        out += "COLUMN" + QByteArray::number(c) + (c < count ? "," : "\n");
    return out;
}

// A dBase III table of character fields: its header as the table's own or as given.
struct DbfHeader {
    // The three sizes a reader depends on to find the records. They are kept apart from the real
    // data so that a case can claim any value without the rest of the table changing.
    quint32 records;
    quint16 headerLength;
    quint16 recordLength;
};

QByteArray dbase(const QList<QByteArray>& fields, int fieldLength, const QList<QList<QByteArray>>& records,
                 std::optional<DbfHeader> lie = {})
{
    // A 32 byte header, 32 bytes for each field and one terminator byte: five fields give 32 + 160
    // + 1 = 193.
    const quint16 headerLength = quint16(32 + 32 * fields.size() + 1);
    // The extra byte is the deletion flag in front of each record: five fields of 30 characters
    // give 151.
    const quint16 recordLength = quint16(1 + fieldLength * fields.size());
    // Only the header takes the false figures. The descriptors and records below are written from
    // the arguments either way, so a lying table still holds its true contents.
    const DbfHeader h = lie.value_or(DbfHeader{quint32(records.size()), headerLength, recordLength});
    QByteArray out(32, '\0');
    out[0] = 0x03, out[1] = 126, out[2] = 12, out[3] = 1;
    // Numbers are stored low byte first: a claim of 1000000000 records, 0x3B9ACA00, is written as
    // 00 CA 9A 3B.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((h.records >> (8 * i)) & 0xFF);
    out[8] = char(h.headerLength & 0xFF), out[9] = char(h.headerLength >> 8);
    out[10] = char(h.recordLength & 0xFF), out[11] = char(h.recordLength >> 8);
    for (const QByteArray& name : fields) {
        QByteArray d(32, '\0');
        // Overwrites the start of the zero-filled descriptor and keeps its 32 bytes. A name should
        // have at most ten characters, so that a zero still ends it before the type letter at byte
        // 11.
        d.replace(0, name.size(), name);
        d[11] = 'C';
        // The width is a single byte, so a field can be at most 255 wide. Zero is passed on
        // purpose by one case; each value is then cut to nothing and a record is its flag alone.
        d[16] = char(fieldLength);
        out += d;
    }
    // This terminator is the last byte of the header, at headerLength - 1, which is where the case
    // without a terminator overwrites it.
    out += '\r';
    for (const QList<QByteArray>& r : records) {
        // A space marks a live record and an asterisk a deleted one. Each value after it is padded
        // or cut to exactly fieldLength, so records stay at a fixed distance from each other.
        out += ' ';
        for (const QByteArray& v : r)
            out += v.leftJustified(fieldLength, ' ', true);
    }
    // The end-of-file mark follows the last record and is counted in none of the header's lengths.
    out += '\x1A';
    return out;
}

QList<QList<QByteArray>> houstonTable()
{
    QList<QList<QByteArray>> out;
    // The text ends with a line break, so the split yields a last empty piece, which must be
    // skipped or the table would gain a fourth record. Splitting at commas is enough because no
    // value here is quoted.
    for (const QByteArray& line : houstonRecords.split('\n'))
        if (!line.isEmpty())
            out << line.split(',');
    return out;
}

// The same names in the same order as the text heading. The dBase tables and the worksheets share
// them, so that the columns can be told from their names in each format.
const QList<QByteArray> dbaseFields{"NAME", "ADDRESS", "CITY", "STATE", "ZIP"};

// The good Houston table with some of its bytes changed: the header's version byte, the field
// list's terminator, or the deletion flag of every record.
QByteArray houstonDbase(const std::function<void(QByteArray&)>& change)
{
    // The change is made on the finished bytes, so it can break one spot and leave all else valid.
    // It finds its spot through the two length constants below, which must match the five fields
    // of width 30 used here.
    QByteArray table = dbase(dbaseFields, 30, houstonTable());
    change(table);
    return table;
}
// Comes to 193, the value dbase() computes for five fields. The first record's deletion flag is at
// this offset and the field list's terminator one byte before it.
constexpr int dbaseHeaderLength = 32 + 32 * 5 + 1;
constexpr int dbaseRecordLength = 1 + 30 * 5;

// A zip archive of the given entries, written by libzip; an entry of `zeros` bytes of zeros is
// streamed into it so that a small archive can hold a huge part.
struct ZipEntry {
    // Stored in the archive exactly as given; workbookWithSheet() puts its own name in place of
    // the caller's.
    QByteArray name;
    QByteArray bytes;
    // When above zero it decides the contents and the bytes above are ignored.
    qint64 zeros = 0;
};

// The callback through which libzip pulls the zeros. The state is a heap-allocated count of the
// bytes still to give, so a part of 1 GB never exists in memory here.
zip_int64_t zerosSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* left = static_cast<qint64*>(state);
    switch (cmd) {
    // Opening does not restore the count, so one source gives its zeros once.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_READ: {
        // Gives at most what libzip asked for and at most what is left. With 10 bytes left and a
        // buffer of 8, the reads return 8, then 2, then 0, and the 0 ends the entry.
        const qint64 n = std::min<qint64>(*left, qint64(len));
        memset(data, 0, size_t(n));
        *left -= n;
        return n;
    }
    // No field is marked as valid, so the size is reported as unknown and libzip learns it by
    // reading to the end.
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        return sizeof(*st);
    }
    case ZIP_SOURCE_FREE:
        // The count was allocated in writeZip() and belongs to the source, so it is released when
        // libzip gives the source up, not by the caller.
        delete left;
        return 0;
    // Tells libzip which commands it may send. Seeking is not among them, so the data is read
    // strictly from front to back. The list of commands must end with -1.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// Fails the running test if the archive cannot be made. The assertions return from this function
// only, which is why it returns void; the case then goes on with whatever is at the path.
void writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    int error = 0;
    // Truncation makes an archive left at this path by an earlier case start empty instead of
    // gaining entries.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipEntry& e : entries) {
        // The last argument of zip_source_buffer is 0, so libzip neither owns nor frees the bytes.
        // They are read as late as zip_close(), and the entries must stay alive and unchanged
        // until then.
        zip_source_t* source = e.zeros > 0 ? zip_source_function(archive, zerosSource, new qint64(e.zeros))
                                           : zip_source_buffer(archive, e.bytes.constData(), zip_uint64_t(e.bytes.size()), 0);
        ASSERT_NE(source, nullptr);
        // On success the archive takes over the source, so it is not freed here.
        const zip_int64_t index = zip_file_add(archive, e.name.constData(), source, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0);
        // Level 1 is the quickest, and long runs of zeros shrink to a small fraction even so.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // Compression and writing happen here, not in the loop above, so an error in a source or on
    // the disk first shows at this call.
    ASSERT_EQ(zip_close(archive), 0);
}

// This and the three parts after it are the smallest package around one sheet. A reader goes from
// the root relationships to xl/workbook.xml, and from its sheet's rId1 through the workbook's
// relationships to worksheets/sheet1.xml.
const QByteArray contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
    "content-types\"><Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
const QByteArray rootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
    "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
// The sheet is named only by r:id, so rId1 here must equal the Id in workbookRels. The two rId1
// values in the package are unrelated, since each relationships part has its own numbering.
const QByteArray workbookXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
    "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"List\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray workbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
    "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

// Wraps one worksheet part, good or broken, in an otherwise sound package, so that the sheet is
// the only thing a case tests.
QList<ZipEntry> workbookWithSheet(ZipEntry sheet)
{
    // Must match the target in workbookRels. Callers pass an empty name because it is replaced
    // here.
    sheet.name = "xl/worksheets/sheet1.xml";
    // The order matters to callers: two of them change the workbook's relationships through index
    // 3.
    return {{"[Content_Types].xml", contentTypes}, {"_rels/.rels", rootRels}, {"xl/workbook.xml", workbookXml},
            {"xl/_rels/workbook.xml.rels", workbookRels}, sheet};
}

// Ends in the 11 characters of the sheetData tag. The deeply nested case chops exactly those off
// to put its elements before the sheet data, so nothing may be added after the tag.
const QByteArray sheetStart = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray sheetEnd = "</sheetData></worksheet>";

// A row of inline text cells, columns from A.
QByteArray textRow(int row, const QList<QByteArray>& cells)
{
    // Cell texts go in without escaping. The entity case relies on this: its "&c;" has to reach
    // the parser as a reference, not as text.
    QByteArray out = "<row r=\"" + QByteArray::number(row) + "\">";
    // The column letter is 'A' plus the index, so a row may have at most 26 cells. The second cell
    // of row 3 is named B3.
    for (qsizetype c = 0; c < cells.size(); ++c)
        out += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(row) + "\" t=\"inlineStr\"><is><t>" + cells[c]
               + "</t></is></c>";
    return out + "</row>";
}

// The Houston list as worksheet rows, its heading first.
QByteArray houstonRows()
{
    // The heading takes row 1 and the three records rows 2 to 4, so cases can add a row of their
    // own further down.
    QByteArray rows = textRow(1, dbaseFields);
    int r = 2;
    for (const QList<QByteArray>& record : houstonTable())
        rows += textRow(r++, record);
    return rows;
}

// The Houston list through a shared string table that claims four billion strings.
QList<ZipEntry> workbookWithLyingStrings()
{
    // Both counts are false: the table really holds 20 strings, 4 rows of 5 cells. A reader that
    // reserved memory by the count would run past the peak bound checked in finish().
    QByteArray strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4000000000\" "
                         "uniqueCount=\"4000000000\">";
    QByteArray rows;
    int index = 0;
    QList<QList<QByteArray>> table = houstonTable();
    table.prepend(dbaseFields);
    for (qsizetype r = 0; r < table.size(); ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (qsizetype c = 0; c < table[r].size(); ++c) {
            // A string is added for every cell, repeated ones such as HOUSTON too, so the running
            // index and the position in the table stay equal. The first record's name, in cell A2,
            // has index 5.
            strings += "<si><t>" + table[r][c] + "</t></si>";
            rows += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r + 1) + "\" t=\"s\"><v>"
                    + QByteArray::number(index++) + "</v></c>";
        }
        rows += "</row>";
    }
    QList<ZipEntry> entries = workbookWithSheet({"", sheetStart + rows + sheetEnd});
    // Index 3 is the workbook's relationships part. A copy is changed because the constant serves
    // the other packages too; without rId2 a reader could not find the strings.
    entries[3].bytes = QByteArray(workbookRels).replace(
        "</Relationships>", "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    entries.append({"xl/sharedStrings.xml", strings + "</sst>"});
    return entries;
}

// A package of many empty entries and no workbook.
QList<ZipEntry> manyEntries(int count)
{
    // The names run from x/0 upward and no entry has contents, so the cost of reading such an
    // archive lies in its directory alone.
    QList<ZipEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({"x/" + QByteArray::number(i), {}});
    return entries;
}

// .xls workbooks of a BIFF8 stream in an OLE2 compound file (written with libgsf).
QByteArray xlsGlobals()
{
    // Sixteen format records numbered 0 to 15, of which only the last is made with a false flag.
    // The label cells in houstonXls() refer to number 15, so the count must not drop below
    // sixteen.
    QByteArray globals;
    for (int i = 0; i < 16; ++i)
        globals += biff::xf(0, i < 15);
    return globals;
}

// The Houston list in label cells, behind a shared string table that claims 2^31 - 1 strings.
QByteArray houstonXls()
{
    using namespace biff;
    // The cells carry their text themselves and none points into the shared string table, so the
    // list is complete whatever that table claims. That is why this case expects three pieces and
    // not an error.
    QList<QList<QByteArray>> table = houstonTable();
    table.prepend(dbaseFields);
    QByteArray cells;
    for (qsizetype r = 0; r < table.size(); ++r)
        for (qsizetype c = 0; c < table[r].size(); ++c)
            cells += record(0x0204, cellHead(int(r), int(c), 15) + text16(QString::fromLatin1(table[r][c])));
    // The string table's record gives a total of 1 and a unique count of 0x7FFFFFFF, yet holds the
    // single string "only".
    return compoundFile("Workbook", workbookStream(xlsGlobals(), QStringLiteral("List"),
                                                   record(0x00FC, le32(1) + le32(0x7FFFFFFF) + text16(QStringLiteral("only"))),
                                                   cells));
}

// A compound file whose Workbook stream's chain of sectors leads back to its own start.
QByteArray xlsWithSectorLoop()
{
    // The 6000 bytes push the stream over the 4096 byte limit below which a compound file keeps
    // streams in its mini stream. Only a larger stream has a chain in the main sector table, which
    // is the one changed below.
    QByteArray bytes = biff::compoundFile("Workbook", biff::workbookStream(xlsGlobals(), QStringLiteral("List"), {},
                                                                           QByteArray(6000, '\0')));
    // Reads a number stored low byte first. The cast to an unsigned byte comes before the shift,
    // as a plain char of 0x80 or more could be negative and would set all higher bits.
    const auto u32 = [&](qsizetype at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8
               | std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    // The header holds the number of the first allocation table sector here. It is a sector number
    // and not an offset: sector n begins at (n + 1) * 512, because the header fills the first 512
    // bytes.
    const std::uint32_t fatSector = u32(0x4C);
    // The Workbook stream's directory entry is the one after the root.
    const qsizetype entry = (qsizetype(u32(0x30)) + 1) * 512 + 128;
    // Guards the assumption about the directory's layout. If the entry were another one, the patch
    // would damage some other stream and the case would no longer test a loop.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + entry), 8), QStringLiteral("Workbook"));
    // Offset 0x74 of a directory entry holds the stream's first sector.
    const std::uint32_t start = u32(entry + 0x74);
    // Each table entry is four bytes and names the sector that follows. If the stream starts at
    // sector 5, entry 6 is made to say 5, so the chain runs 5, 6, 5, 6 without end. This takes the
    // stream's first two sectors to be neighbours.
    bytes.replace((qsizetype(fatSector) + 1) * 512 + 4 * qsizetype(start + 1), 4, biff::le32(start));
    return bytes;
}

// An OLE2 compound file's signature and header, cut short after its first sector.
QByteArray truncatedCompoundFile()
{
    QByteArray out = QByteArray::fromHex("D0CF11E0A1B11AE1");
    out += QByteArray(16, '\0');
    out += QByteArray::fromHex("3E000300FEFF0900060000000000000000000000010000000100000000000000001000000200000001000000FEFFFFFF00000000");
    // Fills the header up to one whole sector of 512 bytes. The 700 bytes added after it make one
    // full sector and 188 bytes of another, so the file ends inside a sector.
    out = out.leftJustified(512, '\xFF');
    return out + binaryBytes(700);
}

// A USPS test deck: records of 136 characters, the ZIP code in positions 98 to 102.
QByteArray deckLine(const QByteArray& zip)
{
    // Positions count from 1: after 97 characters of name and padding the five digits fill 98 to
    // 102. The line is then padded to 136 characters and the line break comes on top, 137 bytes in
    // all.
    QByteArray line = QByteArray("JOHN DOE").leftJustified(97, ' ') + zip;
    return line.leftJustified(136, ' ') + "\n";
}

// A file written in the documents folder; a folder or a named pipe made there; a device or a path
// that does not exist, named as it is; a symbolic link in the documents folder to a file written
// beside the folder (or to nothing, or to a second link back to it).
enum class Input { File, Folder, Fifo, Device, Missing, Link, DanglingLink, LinkLoop };
// Where the user reads the answer: a message box (its log line), or, for a run that ended, the
// summary on the standard output or the line on the error output.
enum class Where { Log, Out, Err };

// The catalogue fills this by position, so the order of the members is part of its meaning. A case
// that sets a late member has to spell out those before it, even when they keep their defaults.
struct Case {
    const char* what;
    // For a device this is the whole path, and the documents folder is not put in front of it.
    QString fileName;                                 // in the documents folder
    std::function<void(const QString& path)> make;    // writes the input; none for special files
    // What the user gets; %1 stands for the input's path, %f its name, %s the support folder.
    QByteArray message;
    // Also selects the checks on the file: after 0 the list must have been written back, after any
    // other status it must be byte for byte what it was.
    int exitCode;
    Where where = Where::Log;
    // A settings file of the support folder's tables given broken contents; the list is then a good one.
    const char* settingsFile = nullptr;
    // Decides what start() creates at the path and which checks finish() makes on it afterwards.
    Input input = Input::File;
    // The command line's mode word: NOWARN keeps quiet about a list with nothing to mail, NOSTOP says so.
    const char* mode = "NOWARN";
    // Bytes a list written back must still hold: its own encoding kept.
    QByteArray keptInList = {};
};

std::function<void(const QString&)> bytes(QByteArray b)
{
    // The bytes are moved into the function object, so a case keeps its own contents after the
    // catalogue's local variables are gone.
    return [b = std::move(b)](const QString& path) { testsupport::writeFile(path, b); };
}

std::function<void(const QString&)> zip(QList<ZipEntry> entries)
{
    // The archive is built only when the case starts, so the catalogue holds the entries and not
    // finished packages.
    return [entries = std::move(entries)](const QString& path) { writeZip(path, entries); };
}

// %f stands for the input's file name.
const QByteArray workbookUnreadable =
    "Zelmoro could not read %f. If the file is already open in another application, try closing it. Also, make "
    "sure it does not require a password to open.\\n\\nYou might also try opening the file in Excel, making a "
    "change in any cell, then saving the file again.  This often corrects bugs in the file.";

// The message texts are searched for byte for byte in what the program writes, so a change of
// wording or spelling there has to be repeated here.
const QByteArray nonText = "It looks like this file contains some unusual non-text characters. Please open your file in "
                          "TextEdit or WordPad, delete any non-text characters, save and try again.";
const QByteArray unknownFormat = "Zelmoro cannot figure out the format of the of the file you opened.  Please make sure it "
                                 "is a type that Zelmoro can read, or send a copy of the file to "
                                 "support@zelmoro.example for help.";
const QByteArray unevenFields = "Zelmoro cannot read this kind of file. See the Help file for instructions on exporting "
                                "your mailing list to an ascii file.";
// The second argument is the part that differs between cases; the sentence around it is common to
// all the damaged tables.
QByteArray incompleteTable(const char* file, const char* why)
{
    return "Sorry, the file " + QByteArray(file) + " is not a complete dBase table: " + why
           + ". Zelmoro has not changed the file.\\n\\nPlease check the table in your database program and try again.";
}
// Takes the bare file name without its folder, so /dev/zero is expected to be reported as "zero".
QByteArray notAList(const char* name)
{
    return "Sorry, " + QByteArray(name) + " is not a file that Zelmoro can read as a mailing list. Please choose a "
           "mailing list file.";
}
// The line number is fixed at 2, so a case using this must have its first bad line there, as the
// deck of short lines does by putting a good line first.
QByteArray deckWithoutZip(const char* file)
{
    return "Sorry, line 2 of the USPS test deck " + QByteArray(file) + " holds no ZIP code in positions 98 to 102, so "
           "Zelmoro cannot read the deck. Please check the file and try again.";
}
const QByteArray couldNotRead = "Zelmoro could not read %f. If the file is already open in another application, try "
                                "closing it. Also, make sure it does not require a password to open.";
// The caller chooses between a bare name and "%1", which finish() turns into the full path. Both
// forms are in use.
QByteArray noRecords(const QByteArray& file)
{
    return "Sorry, there were no records found in the file " + file + ". Make sure you have chosen a mailing list "
           "file in a valid format.\\n\\nPlease contact us if you are unable to solve this problem.";
}
// Both lines have to appear together with this exact spacing. Rejected records count as read: a
// list of two with one rejected is prepared(2, 1).
QByteArray prepared(int pieces, int rejected)
{
    return "  pieces read:      " + QByteArray::number(pieces) + "\n  rejected:         " + QByteArray::number(rejected) + "\n";
}

std::vector<Case> catalogue()
{
    // One field of just over 10 MB in a record that is otherwise good, so the mailing is expected
    // to succeed with one piece.
    const QByteArray tenMegabyteLine = heading + "ANN " + QByteArray(10 * 1024 * 1024, 'A') + ",1 MAIN ST,HOUSTON,TX,77002\n";
    const QByteArray good = heading + houstonRecords;
    // Sizes in the cases follow from the helpers. The table cut at 193 + 151 + 40 bytes ends 40
    // bytes into its second record. A claimed record length of 20 is reported as 19 because the
    // deletion flag is left out. Texts with a NUL byte give their length, 35, as they would
    // otherwise end at the NUL.
    return {
        // Text lists.
        {"an empty list", "empty.csv", bytes({}),
         "The file empty.csv is empty: there is no mailing list in it. Please check that you chose the right file, or"
         " save your mailing list into it again, and try again.", 1},
        {"a heading and no records", "heading.csv", bytes(heading),
         "Sorry, there were no records found in the file heading.csv. Make sure you have chosen a mailing list file in "
         "a valid format.\\n\\nPlease contact us if you are unable to solve this problem.", 1},
        {"binary bytes", "binary.csv", bytes(binaryBytes(64 * 1024)), unknownFormat, 1},
        {"UTF-16 text", "wide.txt", bytes(utf16(good)), nonText, 1},
        {"a record of 10 MB", "long.csv", bytes(tenMegabyteLine), prepared(1, 0), 0, Where::Out},
        {"an unclosed quote", "quote.csv", bytes(heading + "\"ANN LEE,1 MAIN ST,HOUSTON,TX,77002\nBOB,2 MAIN ST,HOUSTON,TX,77005\n"), unevenFields, 1},
        // A NUL byte rejects its record; an unattended run with nothing left to mail says so on its error output.
        {"NUL bytes in the only record", "nul.csv", bytes(heading + QByteArray("ANN\0LEE,1 MAIN ST,HOUSTON,TX,77002\n", 35)),
         "Zelmoro: Preparation Cancelled; the mailing was not prepared.\n", 1, Where::Err},
        {"NUL bytes in one record of two", "nul2.csv",
         bytes(heading + QByteArray("ANN\0LEE,1 MAIN ST,HOUSTON,TX,77002\n", 35) + "BOB,2 MAIN ST,HOUSTON,TX,77005\n"),
         prepared(2, 1), 0, Where::Out},
        {"300 columns", "wide.csv", bytes(columns(300) + columns(300)),
         "Sorry, Zelmoro could not tell the columns of %1 from their names, and no one is at the screen to choose "
         "them. The mailing was not prepared.", 1},
        {"lines ended by CR alone", "mac.csv", bytes(QByteArray(good).replace('\n', '\r')), prepared(3, 0), 0, Where::Out},
        {"a bar list of binary bytes", "bars.txt", bytes("NAME|ADDRESS|CITY|STATE|ZIP\n" + binaryBytes(4096)), unevenFields, 1},
        {"a UTF-8 byte order mark before the heading", "bom.csv", bytes("\xEF\xBB\xBF" + good), prepared(3, 0), 0, Where::Out,
         nullptr, Input::File, "NOWARN", "\xEF\xBB\xBFNAME,ADDRESS,CITY,STATE,ZIP,sack,"},
        {"Latin-1 letters that are not UTF-8", "latin1.csv", bytes(heading + "ZO\xCB \xC9LAN,1 MAIN ST,HOUSTON,TX,77002\n"),
         prepared(1, 0), 0, Where::Out, nullptr, Input::File, "NOWARN", "\n\"ZO\xCB \xC9LAN\",\"1 MAIN ST\""},
        {"a last record without a line break", "noeol.csv", bytes(good.chopped(1)), prepared(3, 0), 0, Where::Out},
        {"a record of a million commas", "commas.csv", bytes(heading + "ANN" + QByteArray(1000000, ',') + "\n" + houstonRecords),
         unevenFields, 1},
        {"a heading and 200000 empty lines", "blank.csv", bytes(heading + QByteArray(200000, '\n')), unevenFields, 1},
        {"a heading of 4 MB", "longhead.csv", bytes(QByteArray(4 * 1024 * 1024, 'N') + "\n" + houstonRecords), unknownFormat, 1},
        {"nothing but 100000 carriage returns", "returns.csv", bytes(QByteArray(100000, '\r')),
         "It looks like there are one or more blank lines at the beginning of the file yuo opened.  Please remove any "
         "blank lines and try again.", 1},
        // A quoted value may hold a line break (a spreadsheet's two-line cell); a quote that is never
        // closed takes no further lines and leaves a record of one field.
        {"a quote opened and never closed", "quotenl.csv", bytes(heading + "\"ANN\nLEE,1 MAIN ST,HOUSTON,TX,77002\n" + houstonRecords),
         unevenFields, 1},
        {"a tab list of uneven records", "tabs.txt",
         bytes("NAME\tADDRESS\tCITY\tSTATE\tZIP\nANN\t1 MAIN\tHOUSTON\nBOB\t2 MAIN\tHOUSTON\tTX\t77005\tX\tY\n"), unevenFields, 1},
        // dBase tables.
        {"a dBase header claiming a billion records", "lying.dbf",
         bytes(dbase(dbaseFields, 30, houstonTable(), DbfHeader{1000000000u, 193, 151})),
         incompleteTable("lying.dbf", "it ends before the last of its 1000000000 records"), 1},
        {"a dBase header longer than the file", "longhead.dbf",
         bytes(dbase(dbaseFields, 30, houstonTable(), DbfHeader{3, 60000, 151})),
         incompleteTable("longhead.dbf", "its header length does not fit the file"), 1},
        {"a dBase table cut inside its records", "cut.dbf", bytes(dbase(dbaseFields, 30, houstonTable()).left(193 + 151 + 40)),
         incompleteTable("cut.dbf", "it ends before the last of its 3 records"), 1},
        {"a dBase table cut inside its fields", "cuthead.dbf", bytes(dbase(dbaseFields, 30, houstonTable()).left(100)),
         incompleteTable("cuthead.dbf", "its header length does not fit the file"), 1},
        {"a dBase file shorter than its header", "tiny.dbf", bytes("\x03\x7e\x0c"),
         incompleteTable("tiny.dbf", "it is shorter than a dBase header"), 1},
        {"a dBase header giving records no length", "reclen0.dbf",
         bytes(dbase(dbaseFields, 30, houstonTable(), DbfHeader{3, dbaseHeaderLength, 0})),
         incompleteTable("reclen0.dbf", "its fields are 150 bytes wide, but its records 0 bytes"), 1},
        {"a dBase header giving records less than their fields", "reclen.dbf",
         bytes(dbase(dbaseFields, 30, houstonTable(), DbfHeader{3, dbaseHeaderLength, 20})),
         incompleteTable("reclen.dbf", "its fields are 150 bytes wide, but its records 19 bytes"), 1},
        {"a dBase field list without its terminator", "noterm.dbf",
         bytes(houstonDbase([](QByteArray& t) { t[dbaseHeaderLength - 1] = 'X'; })),
         incompleteTable("noterm.dbf", "its field descriptors do not end inside its header"), 1},
        {"dBase fields of no width", "nowidth.dbf", bytes(dbase(dbaseFields, 0, houstonTable())),
         incompleteTable("nowidth.dbf", "its field NAME has no width"), 1},
        {"a FoxPro table", "fox.dbf", bytes(houstonDbase([](QByteArray& t) { t[0] = '\x30'; })),
         "Sorry, the file fox.dbf is a FoxPro table, which Zelmoro cannot read.\\n\\nPlease save the table from your "
         "database program as a dBase III or dBase IV table (.dbf), or as a comma-separated text file, and open that "
         "file instead.", 1},
        {"a dBase table of deleted records only", "deleted.dbf",
         bytes(houstonDbase([](QByteArray& t) {
             // The flags of the three records lie at 193, 344 and 495, each one record length
             // after the last. Only the flag changes and the data stays in place.
             for (int r = 0; r < 3; ++r)
                 t[dbaseHeaderLength + r * dbaseRecordLength] = '*';
         })),
         noRecords("%1"), 1, Where::Log, nullptr, Input::File, "NOSTOP"},
        {"dBase field names of binary bytes", "names.dbf", bytes(dbase({"\xFF\xFE\x01", "A\x7F"}, 30, {{"X", "Y"}})),
         "Sorry, Zelmoro could not tell the columns of %1 from their names, and no one is at the screen to choose "
         "them. The mailing was not prepared.", 1},
        // Workbooks.
        {"an .xlsx that is not a zip", "notzip.xlsx", bytes(binaryBytes(2048)), workbookUnreadable, 1},
        {"an .xlsx zip without a workbook", "empty.xlsx", zip({{"readme.txt", "no workbook here"}}), workbookUnreadable, 1},
        {"an .xlsx sheet of malformed XML", "broken.xlsx",
         zip(workbookWithSheet({"", "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>NAME</t></row>"})),
         workbookUnreadable, 1},
        {"an .xlsx sheet that inflates to 1 GB", "bomb.xlsx", zip(workbookWithSheet({"", {}, qint64(1) << 30})), workbookUnreadable, 1},
        {"an .xls that is not a compound file", "notole.xls", bytes(binaryBytes(4096)), workbookUnreadable, 1},
        {"an .xls cut short", "cut.xls", bytes(truncatedCompoundFile()), workbookUnreadable, 1},
        {"an .xlsx sheet declaring entities that expand a billion times", "laughs.xlsx",
         zip(workbookWithSheet({"", "<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                    "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                    + sheetStart + textRow(1, {"&c;"}) + sheetEnd})),
         workbookUnreadable, 1},
        {"an .xlsx sheet nested 100000 elements deep", "deep.xlsx",
         zip(workbookWithSheet({"", sheetStart.chopped(11) + QByteArray("<a>").repeated(100000)
                                        + QByteArray("</a>").repeated(100000) + "<sheetData/></worksheet>"})),
         workbookUnreadable, 1},
        {"an .xlsx whose workbook names a part outside the file", "outside.xlsx",
         zip([] {
             // The sheet itself is a good list, so the relationship's target is the only thing
             // wrong with the package.
             QList<ZipEntry> entries = workbookWithSheet({"", sheetStart + houstonRows() + sheetEnd});
             entries[3].bytes.replace("worksheets/sheet1.xml", "../../../etc/passwd");
             return entries;
         }()),
         workbookUnreadable, 1},
        {"an .xlsx of 5000 entries and no workbook", "entries.xlsx", zip(manyEntries(5000)), workbookUnreadable, 1},
        {"an .xlsx list with a cell in its last row and column", "corner.xlsx",
         zip(workbookWithSheet({"", sheetStart + houstonRows()
                                        + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>" + sheetEnd})),
         "You have tried to load more than 100,000 zip codes, exceeding the limit of the program.", 1},
        // A workbook's heading row is the worksheet's, not a piece.
        {"an .xlsx list whose shared strings claim four billion entries", "strings.xlsx", zip(workbookWithLyingStrings()),
         prepared(3, 0), 0, Where::Out},
        {"an encrypted .xlsx (a compound file)", "locked.xlsx",
         bytes(biff::compoundFile("EncryptedPackage", binaryBytes(6000))), workbookUnreadable, 1},
        {"an .xls list whose shared strings claim two billion entries", "strings.xls", bytes(houstonXls()),
         prepared(3, 0), 0, Where::Out},
        {"an .xls whose chain of sectors loops", "loop.xls", bytes(xlsWithSectorLoop()), workbookUnreadable, 1},
        {"an .xls protected with a password", "locked.xls",
         bytes(biff::compoundFile("Workbook", biff::bof(0x0600, 5) + biff::record(0x002F, QByteArray(54, '\0'))
                                                  + biff::record(0x000A, {}))),
         workbookUnreadable, 1},
        {"an .xls compound file without a workbook", "word.xls", bytes(biff::compoundFile("WordDocument", binaryBytes(5000))),
         workbookUnreadable, 1},
        // USPS test decks.
        {"a test deck of short lines", "SHORT.SET", bytes(deckLine("77002") + "JOHN DOE 77002\n" + deckLine("77005")),
         deckWithoutZip("SHORT.SET"), 1},
        {"a test deck of binary bytes", "BINARY.SET", bytes(binaryBytes(136 * 20)), deckWithoutZip("BINARY.SET"), 1},
        {"an empty test deck", "EMPTY.SET", bytes({}), noRecords("EMPTY.SET"), 1},
        {"a test deck line of 4 MB", "LONG.SET", bytes(deckLine("77002") + QByteArray(4 * 1024 * 1024, 'X') + "\n"),
         deckWithoutZip("LONG.SET"), 1},
        // Settings files, with a good list.
        {"a binary mail type settings file", "good.csv", bytes(good),
         "Sorry, the piece weight in Zelmoro's mail type settings is not a number, so Zelmoro cannot price or sort the "
         "mailing. Please enter the weight of one piece in the mail type settings and try again.", 1, Where::Log,
         "mailtype.dat"},
        {"a mail type settings file whose serial is damaged", "good.csv", bytes(good),
         "Sorry, the next tracking serial number in Zelmoro's mail type settings is not a whole number, so Zelmoro "
         "cannot give the pieces their tracking numbers. Please enter the next serial number in the mail type settings "
         "and try again.", 1, Where::Log, "serial/mailtype.dat"},
        {"a 20 MB preferences file", "good.csv", bytes(good), prepared(3, 0), 0, Where::Out, "prefs.dat"},
        {"a statement settings file of three lines", "good.csv", bytes(good), prepared(3, 0), 0, Where::Out, "statement.dat"},
        {"an empty mail type settings file", "good.csv", bytes(good),
         "Sorry, the most weight to carry in a sack in Zelmoro's mail type settings is not a number, so Zelmoro cannot "
         "sort the mailing into sacks. Please enter the most weight you want to carry in any sack in the mail type "
         "settings and try again.", 1, Where::Log, "empty/mailtype.dat"},
        {"a binary preferences file", "good.csv", bytes(good),
         "Sorry, the starting sack serial number in Zelmoro's preferences is not a whole number, so Zelmoro cannot "
         "number the sacks. Please enter the starting sack serial number in the preferences and try again.", 1,
         Where::Log, "binary/prefs.dat"},
        {"a binary mailer settings file", "good.csv", bytes(good),
         "Sorry, but you have not yet entered a valid USPS Mailer ID, which you need to do before you can prepare a "
         "mailing list.\\n\\nPlease use the Preparation Wizard to set up your mailing, before prepararing a list "
         "without using the Wizard.", 1, Where::Log, "binary/mailer.dat"},
        {"mail type settings with Windows line ends", "good.csv", bytes(good), prepared(3, 0), 0, Where::Out,
         "crlf/mailtype.dat"},
        {"a folder in place of the mailer settings", "good.csv", bytes(good),
         "Cannot open file \"%stables/mailer.dat\". file to open is a directory", 1, Where::Log, "folder/mailer.dat"},
        // Special files.
        {"a folder named like a list", "folder.csv", {}, notAList("folder.csv"), 1, Where::Log, nullptr, Input::Folder},
        {"a named pipe", "pipe.csv", {}, notAList("pipe.csv"), 1, Where::Log, nullptr, Input::Fifo},
        {"the endless /dev/zero", "/dev/zero", {}, notAList("zero"), 1, Where::Log, nullptr, Input::Device},
        {"the empty /dev/null", "/dev/null", {}, notAList("null"), 1, Where::Log, nullptr, Input::Device},
        {"a list that is not there", "missing.csv", {}, couldNotRead, 1, Where::Log, nullptr, Input::Missing},
        {"a link to nothing", "dangling.csv", {}, couldNotRead, 1, Where::Log, nullptr, Input::DanglingLink},
        {"a link to a link back to it", "loop.csv", {}, couldNotRead, 1, Where::Log, nullptr, Input::LinkLoop},
        {"a link to a list, written through", "link.csv", bytes(good), prepared(3, 0), 0, Where::Out, nullptr, Input::Link},
        {"a list named with a line break and letters beyond ASCII", QStringLiteral("Zo\u00EB\nlist.csv"), bytes(good),
         prepared(3, 0), 0, Where::Out},
    };
}

// Returns the damaged contents for one settings file. The part of the name before the slash picks
// the kind of damage and is not a real folder: start() writes the result under the last part of
// the name.
QByteArray brokenSettings(const char* file, const QByteArray& original)
{
    const QByteArray name(file);
    if (name == "mailtype.dat")
        return binaryBytes(4096);
    // Only the tenth line is replaced, and the rest of the file stays as it was, so the fault can
    // lie in the serial number alone. The original must have at least ten lines.
    if (name == "serial/mailtype.dat") {
        QList<QByteArray> lines = original.split('\n');
        lines[9] = "12\x01\xFE";
        return lines.join('\n');
    }
    // The original settings come first and remain intact; the 20 MB form one extra line after
    // them. The case therefore expects a normal mailing.
    if (name == "prefs.dat")
        return original + QByteArray(20 * 1024 * 1024, 'x') + "\n";
    if (name == "empty/mailtype.dat")
        return {};
    if (name.startsWith("binary/"))
        return binaryBytes(4096);
    if (name == "crlf/mailtype.dat")
        return QByteArray(original).replace("\n", "\r\n");
    // The remaining name, statement.dat, is cut to its first three lines with no line break at the
    // end. The folder case does not get here, because start() handles it without asking for
    // contents.
    return original.split('\n').mid(0, 3).join('\n');
}

// One home folder and the run now going on in it. Lanes share no files of their own, so their runs
// can overlap, while the cases within a lane follow each other and reuse the same folder.
struct Lane {
    // Declared before the process, so it is destroyed after it and the folder outlives the run.
    std::unique_ptr<e2e::ProgramHome> home;
    // Full path to contents, read once before the first case and written back before each one, so
    // damage done by one case does not reach the next.
    std::map<QString, QByteArray> tables;   // the settings as the first start made them
    std::unique_ptr<QProcess> process;
    // Points into the test's vector of cases, which must not change while a lane is in use. Null
    // means that the lane is free.
    const Case* running = nullptr;
    QString input;
    // The list as it was just before the run, for the comparison in finish(); empty for inputs
    // that are not read as lists.
    QByteArray inputBytes;
    QElapsedTimer clock;
};

// Inputs whose bytes the program reads as a list (through the link for a link).
bool readsFile(Input input)
{
    // Guards each reading of the input in the test itself: opening a pipe would block and
    // /dev/zero has no end.
    return input == Input::File || input == Input::Link;
}

// Lies in the home folder and outside the documents folder, so the measurement is not among the
// user's files.
QString rssFile(const Lane& lane) { return lane.home->home.path() + QStringLiteral("/rss.txt"); }

// Sets up one case in a free lane and launches the program without waiting for it. A failed
// assertion returns before running is set, so the lane stays free and can take another case.
void start(Lane& lane, const Case& c)
{
    e2e::ProgramHome& home = *lane.home;
    for (const auto& [path, b] : lane.tables) {
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        // A folder left by the case that puts one in place of a settings file has been removed
        // just above, since no file could be written over it.
        testsupport::writeFile(path, b);
    }
    // Comes after the restore, which would overwrite anything this puts in the tables, and before
    // the damage further down, which works on the files as they are by then.
    home.houstonMailing();
    // Each case starts as if the lane's last mailing had been sent: no question about its manifest.
    QFile::remove(home.support() + QStringLiteral("ssfFile.manifest"));
    switch (c.input) {
    case Input::File:
        lane.input = home.documents() + c.fileName;
        // Several cases use the same name, good.csv among them, so an earlier result may still be
        // there.
        QFile::remove(lane.input);
        c.make(lane.input);
        break;
    case Input::Folder:
        lane.input = home.documents() + c.fileName;
        QDir().mkpath(lane.input);
        break;
    case Input::Fifo:
        lane.input = home.documents() + c.fileName;
        // Fails if the name is already taken, which is why finish() removes the pipe after its
        // checks.
        ASSERT_EQ(::mkfifo(QFile::encodeName(lane.input).constData(), 0600), 0);
        break;
    case Input::Device:
        lane.input = c.fileName;
        break;
    case Input::Missing:
        lane.input = home.documents() + c.fileName;
        break;
    case Input::Link:
    case Input::DanglingLink:
    case Input::LinkLoop: {
        lane.input = home.documents() + c.fileName;
        // A good link's file lies beside the documents folder. The dangling link points into a
        // folder that is not created here, and the loop uses a second name ending in ".back".
        const QString target = c.input == Input::Link           ? home.home.path() + QStringLiteral("/linked-") + c.fileName
                               : c.input == Input::DanglingLink ? home.home.path() + QStringLiteral("/gone/") + c.fileName
                                                                : lane.input + QStringLiteral(".back");
        // Both names are cleared first because QFile::link() does not replace an existing file.
        QFile::remove(lane.input);
        QFile::remove(target);
        if (c.input == Input::Link)
            c.make(target);
        if (c.input == Input::LinkLoop) {
            // The first argument is what the link points to and the second is the link itself.
            // This one leads from ".back" to the input and the next from the input to ".back",
            // which closes the circle.
            ASSERT_TRUE(QFile::link(lane.input, target));
        }
        ASSERT_TRUE(QFile::link(target, lane.input));
        break;
    }
    }
    if (c.settingsFile) {
        // Only the last part of the name is used: "serial/mailtype.dat" damages
        // tables/mailtype.dat.
        const QString path = home.support() + QStringLiteral("tables/") + QFileInfo(QLatin1String(c.settingsFile)).fileName();
        if (QByteArray(c.settingsFile).startsWith("folder/")) {
            // The file has to go first, as a folder cannot be made under a name that is taken.
            QFile::remove(path);
            QDir().mkpath(path);
        } else {
            // The current contents are read before the file is opened for writing, so the damage
            // can be built from the real settings.
            testsupport::writeFile(path, brokenSettings(c.settingsFile, testsupport::readFile(path)));
        }
    }
    // Read after the input is complete and before the launch. For a link the bytes are those of
    // the file it leads to.
    lane.inputBytes = readsFile(c.input) ? testsupport::readFile(lane.input) : QByteArray();
    lane.running = &c;
    lane.process = std::make_unique<QProcess>();
    home.prepare(*lane.process, {});
    // GNU time runs the program, passes on its exit status and reports its peak memory in
    // kilobytes. The report goes to a file of its own, so it does not mix with the error output
    // that cases compare.
    lane.process->start(QStringLiteral("/usr/bin/time"),
                        QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), rssFile(lane),
                                    e2e::ProgramHome::program(), lane.input, QLatin1String(c.mode)});
    lane.clock.start();
}

// The sanitizer build's shadow memory and quarantine add to the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 peakKilobytesBound = 1536 * 1024;
#else
// In kilobytes, as time reports it: 512000. The part meant to inflate to 1 GB would be twice this
// if it were held whole.
constexpr qint64 peakKilobytesBound = 500 * 1024;
#endif
constexpr int timeLimitMs = 60000;

// Checks a run that has ended against its case, then frees the lane. Expectations are used rather
// than assertions, so one failure does not hide the others or leave the lane occupied.
void finish(Lane& lane)
{
    const Case& c = *lane.running;
    SCOPED_TRACE(c.what);
    QProcess& p = *lane.process;
    const QByteArray stats = testsupport::readFile(rssFile(lane));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The process watched here is time, which can exit normally although the program crashed. A
    // signal then shows only as this phrase in its report.
    EXPECT_FALSE(stats.contains("terminated by signal")) << stats.toStdString();
    const QByteArray log = testsupport::readFile(lane.home->log());
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    // Fills the placeholders with this run's values, since the home folder differs between lanes.
    // A message without placeholders passes through unchanged.
    const QByteArray message = QByteArray(c.message)
                                   .replace("%1", lane.input.toUtf8())
                                   .replace("%f", QFileInfo(lane.input).fileName().toUtf8())
                                   .replace("%s", lane.home->support().toUtf8());
    EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
    switch (c.where) {
    case Where::Log:
        // The tabs on both sides require the message to be a whole field of a log line, so a
        // longer text that merely contains it does not pass.
        EXPECT_TRUE(log.contains("\t" + message + "\t")) << log.left(3000).toStdString();
        break;
    case Where::Out:
        EXPECT_TRUE(out.contains(message)) << out.toStdString() << log.left(3000).toStdString();
        break;
    case Where::Err:
        EXPECT_TRUE(err.contains(message)) << err.toStdString();
        break;
    }
    // After a non-zero exit status time writes a line about it before the figure, so the figure is
    // the last line. A report of such a line followed by 48000 gives 48000, which is under the
    // bound.
    EXPECT_LT(stats.trimmed().split('\n').last().toLongLong(), peakKilobytesBound) << "peak memory in kB";
    // A prepared list is written back by design, every record kept; any other is left as it was.
    if (readsFile(c.input) && c.exitCode == 0) {
        EXPECT_TRUE(out.contains("  written list:     " + lane.input.toUtf8() + "\n")) << out.toStdString();
        const QByteArray written = testsupport::readFile(lane.input);
        // An empty value is contained in any text, so this checks something only for the cases
        // that set it.
        EXPECT_TRUE(written.contains(c.keptInList)) << written.left(300).toStdString();
    }
    if (readsFile(c.input) && c.exitCode != 0) {
        // The program has ended by now, so this sees the final state of the list.
        EXPECT_EQ(testsupport::readFile(lane.input), lane.inputBytes) << "the list was changed";
    }
    if (c.input == Input::Link || c.input == Input::DanglingLink || c.input == Input::LinkLoop) {
        // A program that saves by renaming a new file over the old one would leave a plain file
        // here. The check looks at the link itself, so it works for links that lead nowhere too.
        EXPECT_TRUE(QFileInfo(lane.input).isSymLink()) << "the link was replaced";
    }
    if (c.input == Input::Missing) {
        EXPECT_FALSE(QFileInfo::exists(lane.input)) << "a list was made where there was none";
    }
    if (c.input == Input::Folder) {
        EXPECT_TRUE(QFileInfo(lane.input).isDir());
    }
    if (c.input == Input::Fifo) {
        struct stat st {};
        // Asks for the type without opening the pipe, since opening it to read would wait for a
        // writer.
        EXPECT_EQ(::stat(QFile::encodeName(lane.input).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        QFile::remove(lane.input);
    }
    // Marks the lane as free; the test's loop takes this as leave to start the next case in it.
    lane.running = nullptr;
}

} // namespace

// Runs the whole catalogue over three lanes at once. One loop polls the lanes in turn, checks what
// has ended and hands out the next case, so cases may finish in another order than they are
// listed.
TEST(HostileInput, EveryBrokenInputIsAnsweredWithItsMessageAndLeftAsItWas)
{
    // Filled completely before any lane points into it, and kept until the lanes are destroyed.
    const std::vector<Case> cases = catalogue();
    std::vector<Lane> lanes(3);
    for (Lane& lane : lanes) {
        lane.home = std::make_unique<e2e::ProgramHome>();
        // Takes the files directly in the tables folder, before any case has touched them;
        // subfolders are not entered.
        QDirIterator it(lane.home->support() + QStringLiteral("tables"), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            lane.tables[path] = testsupport::readFile(path);
        }
    }
    std::size_t next = 0;
    for (;;) {
        bool busy = false;
        for (Lane& lane : lanes) {
            if (lane.running) {
                // The state comes first because waitForFinished() returns false for a process that
                // is no longer running. The wait of at most 20 ms also lets QProcess notice the
                // end, as no event loop runs here, and keeps the loop from spinning.
                if (lane.process->state() == QProcess::NotRunning || lane.process->waitForFinished(20)) {
                    finish(lane);
                } else if (lane.clock.elapsed() > timeLimitMs) {
                    ADD_FAILURE() << lane.running->what << " did not end within " << timeLimitMs << " ms";
                    lane.process->kill();
                    lane.process->waitForFinished(10000);
                    // The lane is freed without finish(), because a killed run has no result to
                    // compare and the time limit has already been reported.
                    lane.running = nullptr;
                }
            }
            // Follows the check in the same pass, so a lane that has just finished gets its next
            // case at once.
            if (!lane.running && next < cases.size())
                start(lane, cases[next++]);
            // Computed after the start, so a lane that was given a case in this pass keeps the
            // loop going.
            busy = busy || lane.running;
        }
        if (!busy)
            break;
    }
}
