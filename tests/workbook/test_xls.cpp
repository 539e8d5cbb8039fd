// .xls workbooks: BIFF8 as other programs write it (xlwt) and as hand-made records, BIFF5, and our
// own saved files read back with xlrd, an independent reader.
#include "biffbuilder.h"
#include "workbooktest.h"

#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

using namespace workbooktest;
using workbook::Workbook;

namespace {

// A mailing list as xlwt writes it; enough distinct texts for the shared string table to go on in
// CONTINUE records.
const QString mailingScript = QStringLiteral(R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Mailing")
zip5 = xlwt.easyxf(num_format_str="00000")
zip4 = xlwt.easyxf(num_format_str="[<=99999]00000;00000-0000")
day = xlwt.easyxf(num_format_str="m/d/yyyy")
text = xlwt.easyxf(num_format_str="@")
for c, h in enumerate(["NAME", "ZIP", "ZIP+4", "JOINED", "NOTE", "AMOUNT"]):
    ws.write(0, c, h)
rows = [("MARY SMITH", 501, 5011234, datetime.date(2024, 1, 1), "Caf\u00e9 \u2603", 12.5),
        ("JAMES JONES", 60601, 606011234, datetime.date(2023, 12, 31), "", 3),
        ("LINDA BROWN", 2134, 21341, datetime.date(2024, 2, 29), "00123", 0.1 + 0.2)]
for r, values in enumerate(rows, start=1):
    ws.write(r, 0, values[0])
    ws.write(r, 1, values[1], zip5)
    ws.write(r, 2, values[2], zip4)
    ws.write(r, 3, values[3], day)
    if values[4]:
        ws.write(r, 4, values[4], text)
    ws.write(r, 5, values[5])
for i in range(int(sys.argv[2])):
    ws.write(4 + i, 0, "FILLER NUMBER %06d WITH A LONGER NAME" % i)
    ws.write(4 + i, 1, 10000 + i, zip5)
wb.add_sheet("Second").write(0, 0, "second sheet")
wb.save(sys.argv[1])
)PY");

// Every cell xlrd reads from a sheet ("" for empty), one line per row, with "{format}" after a
// number whose format is not General.
const QString dumpScript = QStringLiteral(R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_name(sys.argv[2])
print("datemode", b.datemode)
for r in range(s.nrows):
    out = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        v = cell.value
        if cell.ctype == xlrd.XL_CELL_NUMBER or cell.ctype == xlrd.XL_CELL_DATE:
            v = repr(v)
            f = b.format_map[b.xf_list[cell.xf_index].format_key].format_str
            if f != "General":
                v += "{" + f + "}"
        elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
            v = "bool:%d" % v
        elif cell.ctype == xlrd.XL_CELL_ERROR:
            v = "error:%d" % v
        out.append(str(v))
    print("|".join(out))
)PY");

// The tests share two steps: makeMailing() has xlwt write the input, and dump() has xlrd read a
// file back. Workbook's reading and writing are thus held against other programs and not only
// against each other.
class Xls : public TempFolder {
protected:
    // Sheet "Mailing" gets a header, three records and then the fillers, so its row count is 4 +
    // fillers: 2000 fillers give 2004 rows. A second call in the same test writes over the first
    // file, as the name is fixed.
    QString makeMailing(int fillers = 0)
    {
        const QString path = file(QStringLiteral("mailing.xls"));
        python(mailingScript, {path, QString::number(fillers)});
        return path;
    }
    std::string dump(const QString& path, const QString& sheet = QStringLiteral("Mailing"))
    {
        return python(dumpScript, {path, sheet}).trimmed().toStdString();
    }
};

// Records of a sheet and its globals that no writer is asked to produce: numbers in MULRK and RK,
// formula results of every kind, a shared text cut between records with its second half in
// UTF-16, a chart inside the sheet, the 1904 date system.
QByteArray handMadeStream()
{
    using namespace biff;
    // 8306 characters, more than the 8224 bytes a BIFF8 record may hold even at one byte each. The
    // two characters past the run of "a" make the end of the text need UTF-16.
    const QString longText = QString(8300, u'a') + QString::fromUtf8("\u00fc\u2603 end");
    // Record 0x0022 with 1 switches the workbook to the 1904 date system, and 0x041E defines
    // number format 164 as "00000", which the format entry 16 below refers to.
    QByteArray globals = record(0x0022, le16(1)) + record(0x041E, le16(164) + text16(QStringLiteral("00000")));
    // These take the indexes 0 to 14, so that the entries for cells start at 15. The cell records
    // below name their format by this position, and an entry more or less here would shift all of
    // them.
    for (int i = 0; i < 15; ++i)
        globals += xf(0, true);
    globals += xf(0) + xf(164) + xf(14); // 15 General, 16 ZIP, 17 date
    // The string table: "ZIP", the long text starting in bytes and going on in UTF-16, "after".
    QByteArray sst = le32(4) + le32(3) + text16(QStringLiteral("ZIP"));
    // The length counts characters of the whole text, also those in the next record. The zero flag
    // byte says that the characters start out as one byte each.
    sst += le16(std::uint32_t(longText.size())) + QByteArray(1, '\0');
    // Fills the record exactly to its limit of 8224 bytes. What fits is less than the 8300 leading
    // "a", so the cut falls inside that run and toLatin1() below loses nothing.
    const int firstPart = 8224 - int(sst.size());
    sst += longText.left(firstPart).toLatin1();
    // A text cut among its characters goes on in the next record with a new flag byte; 1 means
    // that the rest takes two bytes a character. A reader that keeps the first flag, or takes this
    // byte for text, gets the remainder wrong.
    QByteArray rest(1, '\x01');
    for (QChar c : longText.mid(firstPart))
        rest += le16(c.unicode());
    // The next string follows at once, with its own length and flags and no extra flag byte, since
    // it is not cut.
    rest += text16(QStringLiteral("after"));
    const QByteArray tables = record(0x00FC, sst) + record(0x003C, rest);

    // An RK number keeps two flags in its lowest bits: 2 marks an integer and 1 a value to divide
    // by 100. The integer 501 becomes 501 * 4 + 2 = 2006.
    auto rk = [](int integer) { return le32(std::uint32_t(integer) << 2 | 2); };
    QByteArray cells;
    // A ROW record for the first row only. The other rows have cells without one, so a reader has
    // to take the rows from the cells themselves.
    cells += record(0x0208, le16(0) + le16(0) + le16(3) + le16(0xFF) + le32(0) + le16(0x0100) + le16(15));
    cells += record(0x00FD, cellHead(0, 0, 15) + le32(0));
    cells += record(0x00FD, cellHead(0, 1, 15) + le32(1));
    cells += record(0x00FD, cellHead(0, 2, 15) + le32(2));
    // MULRK holds one row's neighbouring cells: row, first column, a format and number for each
    // cell, last column. 125 with both flags set reads as 125 / 100 = 1.25, and 0 in the date
    // format is the first day of the 1904 system, 1/1/1904.
    cells += record(0x00BD, le16(1) + le16(0) + le16(16) + rk(501) + le16(15) + le32(125u << 2 | 3) + le16(17)
                                + rk(0) + le16(2));
    cells += record(0x0203, cellHead(2, 0, 16) + f64(60601));
    // The end of a FORMULA record: options, a reserved field and a token length of 0. With no
    // tokens to compute from, a reader can show only the stored result.
    const QByteArray formulaTail = le16(0) + le32(0) + le16(0);
    cells += record(0x0006, cellHead(2, 1, 15) + f64(3.5) + formulaTail);
    // A result whose last two bytes are 0xFF is no number; its first byte tells the kind. Kind 0
    // is a text, which is not in this record but in the STRING record (0x0207) that must come
    // next.
    cells += record(0x0006, cellHead(2, 2, 15) + QByteArray("\0\0\0\0\0\0\xFF\xFF", 8) + formulaTail);
    cells += record(0x0207, text16(QStringLiteral("from formula")));
    // The chart is a stream of records of its own within the sheet, from its BOF to its EOF
    // (0x000A). That EOF must not be taken for the end of the sheet, or the last three rows would
    // be lost.
    cells += bof(0x0600, 0x0020) + record(0x00FD, cellHead(0, 0, 15) + le32(0)) + record(0x000A, {});
    // Kind 1 is a boolean and kind 2 on the next line an error code, each with its value in the
    // third byte: here TRUE, and 0x2A (42), which is #N/A.
    cells += record(0x0006, cellHead(3, 0, 15) + QByteArray("\x01\0\x01\0\0\0\xFF\xFF", 8) + formulaTail);
    cells += record(0x0006, cellHead(3, 1, 15) + QByteArray("\x02\0\x2A\0\0\0\xFF\xFF", 8) + formulaTail);
    // In a BOOLERR record the first byte is the value and the second tells booleans (0) from
    // errors (1), so two zero bytes mean FALSE.
    cells += record(0x0205, cellHead(3, 2, 15) + QByteArray("\0\0", 2));
    // MULBLANK gives a row of cells a format but no value: columns 0 to 2 of the fifth row. They
    // read as empty texts, yet the row still counts.
    cells += record(0x00BE, le16(4) + le16(0) + le16(16) + le16(16) + le16(16) + le16(2));
    // A LABEL record carries its text itself instead of pointing into the shared string table.
    cells += record(0x0204, cellHead(5, 0, 15) + text16(QString::fromUtf8("label \u00fc")));
    cells += record(0x027E, cellHead(5, 1, 15) + rk(7));
    return workbookStream(globals, QStringLiteral("Hand"), tables, cells);
}

QByteArray handMadeWorkbook()
{
    // BIFF8 workbooks lie in a stream called "Workbook"; the Excel 95 test uses "Book", the name
    // BIFF5 goes by.
    return biff::compoundFile("Workbook", handMadeStream());
}

// A compound file of the given streams; a name with a "/" puts its stream in a storage.
QByteArray compoundFileOf(const std::vector<std::pair<const char*, QByteArray>>& streams)
{
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    for (const auto& [name, bytes] : streams) {
        // One level of storage is made: the first part of the path names the storage and the last
        // part the stream. A name without "/" goes straight into the root.
        const QList<QByteArray> path = QByteArray(name).split('/');
        GsfOutfile* storage = path.size() > 1 ? GSF_OUTFILE(gsf_outfile_new_child(ole, path[0].constData(), TRUE)) : nullptr;
        GsfOutput* child = gsf_outfile_new_child(storage ? storage : ole, path.back().constData(), FALSE);
        gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData()));
        // Closed from the inside out: the stream first, then its storage, then the whole file,
        // because libgsf finishes a container only once its children are done. Dropping the
        // reference does not replace the close.
        gsf_output_close(child);
        g_object_unref(child);
        if (storage) {
            gsf_output_close(GSF_OUTPUT(storage));
            g_object_unref(storage);
        }
    }
    // The file is complete in memory only after this close, so the bytes are taken after it.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    // QByteArray copies the bytes here, which it must do before the memory output that owns them
    // is released.
    const QByteArray out(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                         qsizetype(gsf_output_size(memory)));
    g_object_unref(memory);
    return out;
}

// Every stream of a compound file by its path, as xlrd's reader of compound files finds them.
const QString streamsScript = QStringLiteral(R"PY(
import sys, hashlib, xlrd.compdoc
doc = xlrd.compdoc.CompDoc(open(sys.argv[1], "rb").read())
for name in sys.argv[2:]:
    s = doc.get_named_stream(name)
    print(name, None if s is None else hashlib.sha256(bytes(s)).hexdigest()[:16])
)PY");

// A worksheet of three records: the numbers 10, 20 and 30 in column A, a formula A<row>*2 beside
// each, a total SUM(A1:A3) in C4 and (when cut) SUM(A1:A2) in C5, the rows indexed by INDEX and
// DBCELL records as spreadsheet programs write them.
QByteArray formulaSheet(bool cut)
{
    using namespace biff;
    QByteArray globals;
    for (int i = 0; i < 15; ++i)
        globals += xf(0, true);
    globals += xf(0);
    // Cell head (6 bytes), value (8), options (2), reserved (4) and token length (2) put the
    // tokens at byte 22, where formulaRowsScript looks for them.
    auto formula = [](int row, int column, double value, const QByteArray& tokens) {
        return record(0x0006, cellHead(row, column, 15) + f64(value) + le16(0) + le32(0) + le16(std::uint32_t(tokens.size())) + tokens);
    };
    // Token 0x24 is a reference to one cell. The two top bits of the column (0xC000) mark row and
    // column as relative. With its row and column the token takes 5 bytes.
    auto cellRef = [](int row, int column) { return QByteArray(1, '\x24') + le16(std::uint32_t(row)) + le16(0xC000u | std::uint32_t(column)); };
    // Token 0x25 is an area: first row, last row, first column, last column, 9 bytes in all. The
    // columns are 0 without the relative bits, so the area is absolute, in column A. Rows count
    // from 0: area(0, 2) is A1:A3.
    auto area = [](int r1, int r2) { return QByteArray(1, '\x25') + le16(std::uint32_t(r1)) + le16(std::uint32_t(r2)) + le16(0) + le16(0); };
    // In postfix order: the integer 2 (0x1E), then multiply (0x05), to follow the reference it
    // applies to. The length is given because the zero byte would end the literal early.
    const QByteArray times2 = QByteArray("\x1E\x02\x00\x05", 4);
    // Token 0x22 calls a function with 1 argument, function number 4, which is SUM. It takes the
    // area that stands before it.
    const QByteArray sum = QByteArray("\x22\x01\x04\x00", 4);
    const int rows = cut ? 5 : 4;
    QByteArray cells;
    for (int r = 0; r < rows; ++r)
        cells += record(0x0208, le16(std::uint32_t(r)) + le16(0) + le16(3) + le16(0xFF) + le32(0) + le16(0x0100) + le16(15));
    const qsizetype firstRow = 0;
    // Where the first cell record of each row starts within cells, collected while they are
    // appended; the DBCELL record is worked out from these.
    std::vector<qsizetype> firstCells;
    for (int r = 0; r < 3; ++r) {
        firstCells.push_back(cells.size());
        // A1 to A3 get 10, 20 and 30, and the formulas beside them the stored results 20, 40 and
        // 60. The totals below, 60 and 30, agree with them, so that a moved value can be told by
        // its number.
        cells += record(0x0203, cellHead(r, 0, 15) + f64(10.0 * (r + 1)));
        cells += formula(r, 1, 20.0 * (r + 1), cellRef(r, 0) + times2);
    }
    firstCells.push_back(cells.size());
    cells += formula(3, 2, 60, area(0, 2) + sum);
    if (cut) {
        firstCells.push_back(cells.size());
        cells += formula(4, 2, 30, area(0, 1) + sum);
    }
    QByteArray offsets = le32(0); // filled in below
    // The first offset counts from the end of the first ROW record (20 bytes), the others from the
    // first cell of the row before. With four rows the ROW records take 80 bytes, giving 80 - 20 =
    // 60, then 53 for each further row: 18 for its number and 35 for its formula.
    qsizetype previous = firstRow + 20;
    for (const qsizetype at : firstCells) {
        offsets += le16(std::uint32_t(at - previous));
        previous = at;
    }
    const qsizetype dbCellAt = cells.size();
    // DBCELL begins with the distance from itself back to the block's first ROW record, known only
    // now that the cells are in place.
    offsets.replace(0, 4, le32(std::uint32_t(dbCellAt - firstRow)));
    cells += record(0x00D7, offsets);
    // INDEX comes first in the sheet: its positions count from the sheet's BOF, fixed below.
    const QByteArray head = record(0x020B, le32(0) + le32(0) + le32(std::uint32_t(rows)) + le32(0) + le32(0))
                            + record(0x0200, le32(0) + le32(std::uint32_t(rows)) + le16(0) + le16(3) + le16(0));
    // The position that INDEX needs depends on how long the globals are, so the stream is put
    // together first and patched afterwards. The patch replaces 4 bytes with 4 and moves nothing.
    QByteArray stream = workbookStream(globals, QStringLiteral("Hand"), {}, head + cells);
    // The bytes are the head of the INDEX record: its type 0x020B and its length of 20. It follows
    // right after the sheet's BOF, which takes 20 bytes with its head.
    const qsizetype sheetAt = stream.indexOf(QByteArray("\x0B\x02\x14\x00", 4)) - 20; // its BOF
    const qsizetype cellsAt = sheetAt + 20 + head.size();
    // Skips the BOF (20), the head of INDEX (4) and its first four fields (16) to reach the
    // position of the DBCELL record. The value counts from the start of the stream, and
    // formulaRowsScript follows it that way.
    stream.replace(sheetAt + 20 + 4 + 16, 4, le32(std::uint32_t(cellsAt + dbCellAt)));
    return compoundFile("Workbook", stream);
}

// The formula records of a file: their row and the rows their references name, one per line.
const QString formulaRowsScript = QStringLiteral(R"PY(
import sys, struct, xlrd, xlrd.compdoc
w = bytes(xlrd.compdoc.CompDoc(open(sys.argv[1], "rb").read()).get_named_stream("Workbook"))
at, out = 0, []
while at + 4 <= len(w):
    t, n = struct.unpack_from("<HH", w, at)
    b = w[at + 4:at + 4 + n]
    if t == 0x0006:
        tokens, refs, k = b[22:22 + struct.unpack_from("<H", b, 20)[0]], [], 0
        while k < len(tokens):
            if tokens[k] == 0x24:
                refs.append(str(struct.unpack_from("<H", tokens, k + 1)[0])); k += 5
            elif tokens[k] == 0x25:
                refs.append("%d:%d" % struct.unpack_from("<HH", tokens, k + 1)); k += 9
            else:
                k += {0x1E: 3, 0x05: 1, 0x22: 4}[tokens[k]]
        out.append("%d %d %s %r" % (struct.unpack_from("<H", b, 0)[0], struct.unpack_from("<H", b, 2)[0], " ".join(refs), struct.unpack_from("<d", b, 6)[0]))
    if t == 0x020B:
        for k in range(16, n, 4):
            p = struct.unpack_from("<I", b, k)[0]
            out.append("index points at %04X" % struct.unpack_from("<H", w, p)[0])
    if t == 0x00D7:
        out.append("block of rows from %04X" % struct.unpack_from("<H", w, at - struct.unpack_from("<I", b, 0)[0])[0])
    at += 4 + n
print("\n".join(out))
)PY");

} // namespace

// The expected texts are what a user sees, not the stored numbers: 501 under 00000 is 00501, and
// the conditional ZIP+4 format shows 5011234 as 00501-1234 but 21341, not above 99999, with five
// digits. The amount 0.1 + 0.2 shows as 0.3.
TEST_F(Xls, ReadsAWorkbookAsAnotherProgramWritesIt)
{
    // With 2000 distinct filler names the string table far outgrows one record, so this also reads
    // texts across CONTINUE records.
    const QString path = makeMailing(2000);
    const QByteArray before = readAll(path);
    Workbook book(path);
    EXPECT_EQ(book.fileFormat(), workbook::FileFormat::Excel97);
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheetName(1), "Mailing");
    EXPECT_EQ(book.sheetName(2), "Second");
    EXPECT_EQ(book.rowCount(), 2004);
    EXPECT_EQ(book.columnCount(), 6);
    EXPECT_EQ(lines(sheetText(book), 0, 3), "NAME|ZIP|ZIP+4|JOINED|NOTE|AMOUNT\n"
                                            "MARY SMITH|00501|00501-1234|1/1/2024|Caf\u00e9 \u2603|12.5\n"
                                            "JAMES JONES|60601|60601-1234|12/31/2023||3\n"
                                            "LINDA BROWN|02134|21341|2/29/2024|00123|0.3");
    // The script writes filler i to row 4 + i counted from 0, so i = 1999 is row 2004 here, with
    // the ZIP 10000 + 1999 = 11999.
    EXPECT_EQ(book.text(2004, 1), "FILLER NUMBER 001999 WITH A LONGER NAME");
    EXPECT_EQ(book.text(2004, 2), "11999");
    EXPECT_EQ(readAll(path), before) << "opening must never write the file";
}

// xlrd first confirms the hand-made file, so a difference further down lies with Workbook and not
// with the records.
TEST_F(Xls, ReadsEveryKindOfCellRecord)
{
    const QString path = file(QStringLiteral("hand.xls"));
    writeAll(path, handMadeWorkbook());
    const QString longText = QString(8300, u'a') + QString::fromUtf8("\u00fc\u2603 end");
    // The file itself is sound: xlrd reads the same values.
    EXPECT_EQ(dump(path, QStringLiteral("Hand")),
              "datemode 1\n"
              "ZIP|" + longText.toStdString() + "|after\n"
              "501.0{00000}|1.25|0.0{m/d/yy}\n"
              "60601.0{00000}|3.5|from formula\n"
              "bool:1|error:42|bool:0\n"
              "||\n"
              "label \u00fc|7.0|");
    Workbook book(path);
    EXPECT_EQ(book.sheetName(1), "Hand");
    // The same cells as shown texts: the day number 0 becomes 1/1/1904 because of the date system,
    // and error 42 becomes #N/A. The row of blank cells stays as "||".
    EXPECT_EQ(sheetText(book), "ZIP|" + longText.toStdString() + "|after\n"
                               "00501|1.25|1/1/1904\n"
                               "60601|3.5|from formula\n"
                               "TRUE|#N/A|FALSE\n"
                               "||\n"
                               "label \u00fc|7|");
}

// Edits, moves and deletions are mixed before one save, and another edit and save follow on the
// same object, so a save must leave the book usable and in step with its file.
TEST_F(Xls, SavedWorkbooksReadBackInXlrdWithTheirFormats)
{
    const QString path = makeMailing(2000);
    {
        Workbook book(path);
        book.setText(1, 7, QStringLiteral("SEQ"));
        book.setText(2, 7, QStringLiteral("SEQ000002"));
        book.setText(3, 5, QString::fromUtf8("\u00fcber \u2603"));
        // Move row 4 above row 2 and drop the fillers.
        book.insertCopiedRows(4, 1, 2);
        // The copy put above row 2 pushed the original from row 4 to row 5, so that is the one to
        // delete.
        book.deleteRows(5, 1);
        // 2004 rows are left at this point; taking 2000 from row 5 on leaves the header and three
        // records.
        book.deleteRows(5, book.rowCount() - 4);
        book.save();
        EXPECT_EQ(book.fileFormat(), workbook::FileFormat::Excel97);
        // Row 4 is JAMES JONES by now, as LINDA BROWN moved above the other two records.
        book.setText(4, 7, QStringLiteral("second save"));
        book.save();
    }
    // xlrd shows the stored values: the amount is still 0.30000000000000004 and not the 0.3 on
    // display, the dates are still day numbers, and each cell took its format along to its new
    // row.
    EXPECT_EQ(dump(path), "datemode 0\n"
                          "NAME|ZIP|ZIP+4|JOINED|NOTE|AMOUNT|SEQ\n"
                          "LINDA BROWN|2134.0{00000}|21341.0{[<=99999]00000;00000-0000}|45351.0{m/d/yyyy}|00123|0.30000000000000004|\n"
                          "MARY SMITH|501.0{00000}|5011234.0{[<=99999]00000;00000-0000}|45292.0{m/d/yyyy}|Caf\u00e9 \u2603|12.5|SEQ000002\n"
                          "JAMES JONES|60601.0{00000}|606011234.0{[<=99999]00000;00000-0000}|45291.0{m/d/yyyy}|\u00fcber \u2603|3.0|second save");
    EXPECT_EQ(dump(path, QStringLiteral("Second")), "datemode 0\nsecond sheet");
    Workbook again(path);
    EXPECT_EQ(lines(sheetText(again), 1, 1), "LINDA BROWN|02134|21341|2/29/2024|00123|0.3|");
}

TEST_F(Xls, ALongSharedStringTableIsWrittenInContinueRecords)
{
    const QString path = file(QStringLiteral("hand.xls"));
    writeAll(path, handMadeWorkbook());
    QStringList written;
    {
        Workbook book(path);
        // Texts of every length around the record size, some wide, none repeated.
        for (int i = 0; i < 400; ++i) {
            // The number in front keeps the texts distinct. 37 and 300 share no factor, so the
            // first 300 texts have each filler length from 0 to 299 once. Every third text is made
            // of two-byte characters.
            QString text = QStringLiteral("%1 ").arg(i) + QString((i * 37) % 300, QChar(i % 3 ? u'x' : u'\u2603'));
            // 18,000 characters that cannot fit one record in any form. The first half would fit
            // one byte each, but the second half needs two.
            if (i == 200)
                text = QString(9000, u'\u00e9') + QString(9000, u'\u4e2d');
            written << text;
            book.setText(10 + i, 1, text);
        }
        book.save();
    }
    const QString readBack = QStringLiteral(R"PY(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
sys.stdout.buffer.write("\n".join(s.cell_value(r, 0) for r in range(9, s.nrows)).encode("utf-8"))
)PY");
    // Not trimmed, since the texts themselves may end in a space, as the first one ("0 ") does.
    // The script starts at row 9 counted from 0, which is row 10 here.
    EXPECT_EQ(QString::fromUtf8(python(readBack, {path})), written.join(u'\n'));
    Workbook again(path);
    EXPECT_EQ(again.text(210, 1), written[200]);
    // The text that came in cut between two records, half in bytes and half in UTF-16, must
    // survive being written into the new table.
    EXPECT_EQ(again.text(1, 2), QString(8300, u'a') + QString::fromUtf8("\u00fc\u2603 end"));
}

// The shared string table of a saved file as it lies in the stream: its counts, its records and
// the texts xlrd's reader of the table finds in them; then whether each entry of its index (EXTSST) points at the start of
// the string it names, both in the stream and within that string's record.
const QString sharedTableScript = QStringLiteral(R"PY(
import sys, struct, xlrd
from xlrd import compdoc
stream = compdoc.CompDoc(open(sys.argv[1], "rb").read()).get_named_stream("Workbook")
records, pos = [], 0
while pos < len(stream):
    kind, size = struct.unpack("<HH", stream[pos:pos + 4])
    records.append((kind, pos, size))
    pos += 4 + size
first = [i for i, r in enumerate(records) if r[0] == 0x00FC][0]
table = [records[first]]
for r in records[first + 1:]:
    if r[0] != 0x003C:
        break
    table.append(r)
references, unique = struct.unpack("<II", stream[table[0][1] + 4:table[0][1] + 12])
texts = xlrd.book.unpack_SST_table([stream[r[1] + 4:r[1] + 4 + r[2]] for r in table], unique)[0]
print("references %d unique %d read %d records %d largest %d" % (references, unique, len(texts), len(table), max(r[2] for r in table)))
index = [r for r in records if r[0] == 0x00FF][0]
bucket = struct.unpack("<H", stream[index[1] + 4:index[1] + 6])[0]
bad = []
for k in range((index[2] - 2) // 8):
    at, within = struct.unpack("<IH", stream[index[1] + 6 + 8 * k:index[1] + 12 + 8 * k])
    holder = [r for r in table if r[1] < at <= r[1] + 4 + r[2]][0]
    if struct.unpack("<H", stream[at:at + 2])[0] != len(texts[k * bucket]) or within != at - holder[1]:
        bad.append(k)
print("index entries %d every %d wrong %s" % ((index[2] - 2) // 8, bucket, bad))
sys.stdout.buffer.write("\n".join(texts).encode("utf-8"))
)PY");

TEST_F(Xls, EachTextIsSharedOnceInTheOrderOfFirstUseAndLongTextsGoOnInContinueRecords)
{
    const QString path = file(QStringLiteral("shared.xls"));
    // 1,500 distinct short texts, each written into three cells of its own; long texts of one-byte
    // ASCII, of one-byte Latin-1 and of two-byte characters, each longer than a record.
    QStringList firstUse;
    const QStringList longTexts = {QString(9000, u'a') + QStringLiteral("z"), QString(9000, u'\u00e9'),
                                   QString(5000, u'\u4e2d') + QStringLiteral("end")};
    {
        Workbook book = Workbook::newExcel97(path, QStringLiteral("Texts"));
        for (int row = 1; row <= 4500; ++row) {
            // 7 and 1500 share no factor, so rows 1 to 1500 get 1500 different texts, out of
            // numeric order, and rows 1501 to 4500 repeat them twice in the same order. A table
            // sorted by text would not match firstUse.
            const QString text = QStringLiteral("TEXT %1").arg(row * 7 % 1500);
            if (row <= 1500)
                firstUse << text;
            book.setText(row, 1, text);
        }
        // Each long text goes into two cells, so these three are shared as well and add 6
        // references but only 3 texts.
        for (int i = 0; i < longTexts.size(); ++i) {
            book.setText(4501 + i, 1, longTexts[i]);
            book.setText(4501 + i, 2, longTexts[i]);
        }
        book.save();
    }
    firstUse += longTexts;
    const QString table = QString::fromUtf8(python(sharedTableScript, {path}));
    const QStringList header = table.section(u'\n', 0, 1).split(u'\n');
    ASSERT_EQ(header.size(), 2);
    // 4500 + 6 references and 1500 + 3 texts. The table takes 44,914 bytes with one byte for each
    // character that allows it, more than five records of 8224 hold (41,120), hence 6.
    EXPECT_EQ(header[0], "references 4506 unique 1503 read 1503 records 6 largest 8224");
    // One index entry for every 8 texts: 1503 / 8 rounds up to 188. The empty list says that each
    // entry leads to the start of its string.
    EXPECT_EQ(header[1], "index entries 188 every 8 wrong []");
    EXPECT_EQ(table.section(u'\n', 2), firstUse.join(u'\n'));

    // Read again: texts that lie whole in one record and texts cut between records alike.
    Workbook again(path);
    // Row 1 holds 1 * 7 = 7, and row 4500 holds 31500 % 1500 = 0.
    EXPECT_EQ(again.text(1, 1), QStringLiteral("TEXT 7"));
    EXPECT_EQ(again.text(4500, 1), QStringLiteral("TEXT 0"));
    for (int i = 0; i < longTexts.size(); ++i) {
        EXPECT_EQ(again.text(4501 + i, 1), longTexts[i]);
        EXPECT_EQ(again.text(4501 + i, 2), longTexts[i]);
    }
}

TEST_F(Xls, Excel95WorkbooksAreReadAndStayExcel95WorkbooksWhenSaved)
{
    using namespace biff;
    // BIFF5 has no Unicode texts: record 0x0042 names code page 1252 for its bytes, and a format
    // is an index, a one-byte length and the bytes.
    QByteArray globals = record(0x0042, le16(1252)) + record(0x041E, le16(164) + QByteArray(1, 5) + "00000");
    for (int i = 0; i < 15; ++i)
        globals += record(0x00E0, le16(0) + le16(0) + le16(0xFFF5) + QByteArray(10, '\0'));
    // The sixteenth entry, index 15, is the one for cells and uses format 164, which shows 501 as
    // 00501.
    globals += record(0x00E0, le16(0) + le16(164) + le16(0x0001) + QByteArray(10, '\0'));
    // The bytes 0xE9, 0x93 and 0x94 are é and the curly quotes in code page 1252. The space at the
    // end counts towards the length of 10 and has to come through reading and saving.
    const QByteArray cells = record(0x0204, cellHead(0, 0, 15) + le16(10) + QByteArray("Caf\xE9 \x93ok\x94 ", 10))
                             + record(0x027E, cellHead(1, 0, 15) + le32(501u << 2 | 2));
    const QString path = file(QStringLiteral("old.xls"));
    const QByteArray stream = workbookStream(globals, QStringLiteral("Old"), {}, cells, 0x0500);
    writeAll(path, compoundFile("Book", stream));
    Workbook book(path);
    EXPECT_EQ(book.fileFormat(), workbook::FileFormat::Excel95);
    EXPECT_EQ(book.sheetName(1), "Old");
    EXPECT_EQ(sheetText(book), "Caf\u00e9 \u201cok\u201d \n00501");
    // These characters all exist in code page 1252, so the text can be written without leaving the
    // old format.
    book.setText(3, 1, QString::fromUtf8("added \u201ccaf\u00e9\u201d"));
    book.save();
    EXPECT_EQ(book.fileFormat(), workbook::FileFormat::Excel95);
    EXPECT_EQ(dump(path, QStringLiteral("Old")), "datemode 0\nCaf\u00e9 \u201cok\u201d \n501.0{00000}\nadded \u201ccaf\u00e9\u201d");
    // The stream keeps its name, its version and every record as it was; the written text is a
    // cell record of the format's own, in its code page.
    const QByteArray kept = python(QStringLiteral(R"PY(
import sys, xlrd.compdoc
doc = xlrd.compdoc.CompDoc(open(sys.argv[1], "rb").read())
sys.stdout.buffer.write(bytes(doc.get_named_stream("Book")))
)PY"), {path});
    // The literal is split after \x93 because the letters "caf" are hex digits too and would be
    // read as part of the escape. The new cell takes format 15, and its text is 12 bytes long.
    const QByteArray added = record(0x0204, cellHead(2, 0, 15) + le16(12) + QByteArray("added \x93" "caf\xE9\x94", 12));
    // The last 4 bytes are the sheet's EOF record, a head without data. The new cell must stand
    // before it, and nothing else in the stream may differ. Hex makes a difference readable in the
    // failure message.
    EXPECT_EQ(kept.toHex().toStdString(), (stream.chopped(4) + added + record(0x000A, {})).toHex().toStdString());
}

TEST_F(Xls, SavingRefusesMoreRowsThanTheFormatHoldsAndAFailedSaveKeepsTheFile)
{
    const QString path = makeMailing(2000);
    const QByteArray before = readAll(path);
    Workbook book(path);
    // One row past the 65,536 the format holds. The cell itself is accepted; only save() refuses.
    book.setText(65537, 1, QStringLiteral("too far"));
    try {
        book.save();
        ADD_FAILURE() << "saved beyond the last row of the format";
    } catch (const workbook::Error& e) {
        EXPECT_STREQ(e.what(), "The workbook mailing.xls could not be saved: an Excel 97 worksheet holds at most "
                               "65,536 rows and 256 columns, and the worksheet \"Mailing\" has more.");
    }
    EXPECT_EQ(readAll(path), before);
    // Takes away the row that is too far, so the next save can fail only because of the file size
    // limit.
    book.deleteRows(65537, 1);
    book.setText(2, 1, QStringLiteral("CHANGED"));

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. While it is
    // ignored, the write fails with an error that save() can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, to 16 KiB. The hard limit stays, since an ordinary process
    // could not raise it again afterwards.
    rlimit small{16 * 1024, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    QString message;
    try {
        book.save();
    } catch (const workbook::Error& e) {
        // The message is only kept here and checked after the limit and the handler are back, so
        // that nothing else in the test runs under them. If save() does not throw, it stays empty
        // and the check fails.
        message = QString::fromUtf8(e.what());
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot write file \"") + path + QStringLiteral("\". ")))
        << message.toStdString();
    EXPECT_EQ(readAll(path), before);
    // A failed save may not leave a partly written file beside the workbook.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mailing.xls")});
    // The same object saves once there is room again, and the change made before the failure is
    // still in it.
    book.save();
    // rfind() with position 0 looks only at the start of the line, so 0 means that the row begins
    // with these two cells.
    EXPECT_EQ(lines(dump(path), 2, 2).rfind("CHANGED|501.0{00000}|", 0), 0u);
}

TEST_F(Xls, ASaveKeepsFormulasMergesColumnWidthsAndHiddenSheets)
{
    // What xlrd sees of the workbook: the sheets' visibility, the merges, the first column's width,
    // and the formula records with their computed values.
    const QString keptScript = QStringLiteral(R"PY(
import sys, struct, xlrd, xlrd.compdoc
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in b.sheets():
    print(s.name, "visibility", s.visibility, "merged", s.merged_cells, "width", s.colinfo_map[0].width if 0 in s.colinfo_map else None)
doc = xlrd.compdoc.CompDoc(open(sys.argv[1], "rb").read())
w, at = bytes(doc.get_named_stream("Workbook")), 0
while at + 4 <= len(w):
    t, n = struct.unpack_from("<HH", w, at)
    if t == 6:
        print("formula", w[at + 4:at + 4 + n].hex())
    at += 4 + n
)PY");
    // Each case has Python statements to run on the mailing workbook and the lines keptScript must
    // print for it, both before and after the save.
    const struct {
        const char* what;
        const char* python;
        const char* kept;
    } cases[] = {
        {"a formula", "ws.write(1, 6, xlwt.Formula('F2*2'))",
         "Mailing visibility 0 merged [] width None\nSecond visibility 0 merged [] width None\n"
         "formula 010006001100030000000000ffff000000000000090044010005c01e020005"},
        {"merged cells", "ws.write_merge(1, 1, 6, 7, 'merged')",
         "Mailing visibility 0 merged [(1, 2, 6, 8)] width None\nSecond visibility 0 merged [] width None"},
        {"a hidden sheet and a wide column", "wb.get_sheet(1).visibility = 1\nws.col(0).width = 6000",
         "Mailing visibility 0 merged [] width 6000\nSecond visibility 1 merged [] width None"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("kept.xls"));
        // The cases share one file name, so the file of the case before is removed first.
        QFile::remove(path);
        // The case's statements come in as the third argument and run just before the script
        // saves, when both sheets exist. replace() changes the string it works on, hence the copy
        // of the constant.
        python(QString(mailingScript).replace(QStringLiteral("wb.save(sys.argv[1])"), QStringLiteral("exec(sys.argv[3])\nwb.save(sys.argv[1])")),
               {path, QStringLiteral("0"), QString::fromUtf8(c.python)});
        const std::string before = python(keptScript, {path}).trimmed().toStdString();
        EXPECT_EQ(before, c.kept);
        Workbook book(path);
        // Column 9 lies beyond the cells the cases add in columns 7 and 8, so the edit cannot be
        // the reason if one of them changes.
        book.setText(2, 9, QStringLiteral("SEQ000001"));
        book.save();
        // Compared with the output from before the save, formula records included byte for byte.
        EXPECT_EQ(python(keptScript, {path}).trimmed().toStdString(), before);
        const std::string written = lines(dump(path), 2, 2);
        // Only both ends of the row are checked, as the cells between differ from case to case.
        EXPECT_TRUE(written.starts_with("MARY SMITH|501.0{00000}|") && written.ends_with("|SEQ000001")) << written;
    }
}

TEST_F(Xls, OtherStreamsAndStoragesOfTheFileAreKept)
{
    const QString path = file(QStringLiteral("streams.xls"));
    // Two sizes on purpose: a compound file keeps streams under 4096 bytes apart, in small
    // sectors. These 6000 bytes lie in ordinary sectors, the 560 of the macro stream in small
    // ones.
    QByteArray summary(6000, '\0');
    // The pattern repeats after 251 bytes, which does not line up with the sectors, so a lost or
    // swapped sector changes the hash.
    for (int i = 0; i < summary.size(); ++i)
        summary[i] = char(i * 7 % 251);
    writeAll(path, compoundFileOf({{"Workbook", handMadeStream()},
                                   {"\x05SummaryInformation", summary},
                                   {"_VBA_PROJECT_CUR/VBA", QByteArray("macro project ", 14).repeated(40)}}));
    const QStringList names{QStringLiteral("\x05SummaryInformation"), QStringLiteral("_VBA_PROJECT_CUR/VBA")};
    const QByteArray before = python(streamsScript, QStringList{path} + names);
    // The script prints None for a stream it cannot find. Without this check, two streams missing
    // both before and after would compare as equal.
    EXPECT_EQ(before.count("None"), 0) << before.toStdString();
    Workbook book(path);
    book.setText(6, 3, QStringLiteral("written"));
    book.save();
    EXPECT_EQ(python(streamsScript, QStringList{path} + names).toStdString(), before.toStdString());
    EXPECT_EQ(lines(dump(path, QStringLiteral("Hand")), 6, 6), "label \u00fc|7.0|written");
}

TEST_F(Xls, AWrittenCellOfARecordOfSeveralCellsLeavesItsNeighboursTheirValuesAndFormats)
{
    const QString path = file(QStringLiteral("hand.xls"));
    writeAll(path, handMadeWorkbook());
    Workbook book(path);
    // The middle cell of the MULRK record. It turns into a text, so the numbers on either side
    // need records that still give them their own formats.
    book.setText(2, 2, QStringLiteral("between"));
    // The last cell of the MULBLANK record; the two blanks before it have to stay.
    book.setText(5, 3, QStringLiteral("blank no more"));
    book.save();
    const std::string saved = dump(path, QStringLiteral("Hand"));
    EXPECT_EQ(lines(saved, 2, 2), "501.0{00000}|between|0.0{m/d/yy}");
    EXPECT_EQ(lines(saved, 5, 5), "||blank no more");
    EXPECT_EQ(lines(sheetText(Workbook(path)), 1, 1), "00501|between|1/1/1904");
}

TEST_F(Xls, MovedRowsTakeTheirCellsAndEveryFormulaFollowsThem)
{
    const QString path = file(QStringLiteral("moved.xls"));
    writeAll(path, formulaSheet(false));
    // Each formula line gives row, column, the rows referred to and the stored result, counted
    // from 0. The first and last lines show that INDEX leads to the DBCELL record (00D7) and
    // DBCELL back to a ROW record (0208).
    EXPECT_EQ(python(formulaRowsScript, {path}).trimmed().toStdString(),
              "index points at 00D7\n0 1 0 20.0\n1 1 1 40.0\n2 1 2 60.0\n3 2 0:2 60.0\nblock of rows from 0208");
    Workbook book(path);
    // Each place names the old row that goes there: old row 3 comes first, then 1 and 2, which
    // puts 30, 10 and 20 in column A.
    const std::vector<int> order{3, 1, 2};
    // An empty answer means that the rows can move; otherwise it is the reason they cannot. The
    // sheet's only area, A1:A3, takes in all three rows.
    EXPECT_EQ(book.whyRowsCannotMove(1, 3, order).toStdString(), "");
    book.arrangeRows(1, 3, order);
    // Row 1 now means the moved row, so the text must end up beside 30 and not beside 10.
    book.setText(1, 4, QStringLiteral("SEQ1"));
    book.save();
    // Each record's formula names its own row where it now stands, the total takes them all, and
    // the rows' index points at the rows' blocks.
    EXPECT_EQ(python(formulaRowsScript, {path}).trimmed().toStdString(),
              "index points at 00D7\n0 1 0 60.0\n1 1 1 20.0\n2 1 2 40.0\n3 2 0:2 60.0\nblock of rows from 0208");
    EXPECT_EQ(dump(path, QStringLiteral("Hand")), "datemode 0\n30.0|60.0||SEQ1\n10.0|20.0||\n20.0|40.0||\n||60.0|");

    // A formula that takes some of the rows but not all keeps them where they are; two rows that
    // stay together take it with them.
    writeAll(path, formulaSheet(true));
    Workbook cut(path);
    // C5 sums old rows 1 and 2. This order sends them to places 3 and 1, with old row 3 between
    // them, and no single area would cover just those two.
    EXPECT_EQ(cut.whyRowsCannotMove(1, 3, {2, 3, 1}).toStdString(),
              "the formula in cell C5 of the worksheet \"Hand\" refers to some of the rows being sorted but not to all of them");
    // Here old rows 1 and 2 go to places 2 and 3, still side by side, so one area can go on naming
    // them.
    EXPECT_EQ(cut.whyRowsCannotMove(1, 3, order).toStdString(), "");
    EXPECT_EQ(cut.whyRowsCannotMove(1, 3, {1, 2, 3}).toStdString(), "") << "rows that stay need nothing to follow";
}

// A hyperlink to another record of the list, as an office program writes one into an .xls (a place
// in the workbook, no address), leads to the same record once the rows moved.
TEST_F(Xls, AHyperlinkToARecordOfTheListLeadsToTheRecordWhereItWent)
{
    // openpyxl writes no .xls, so the links are made in an .xlsx that an office program then
    // converts.
    const QString xlsx = file(QStringLiteral("links.xlsx"));
    python(QStringLiteral(R"PY(
import sys, openpyxl
from openpyxl.worksheet.hyperlink import Hyperlink
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "My List"
ws.append(["Name", "Next"])
for name in ["Ann", "Bob", "Cy"]:
    ws.append([name, "next"])
ws["B2"].hyperlink = Hyperlink(ref="B2", location="'My List'!A3", display="next")
ws["B3"].hyperlink = Hyperlink(ref="B3", location="'My List'!A4:B4", display="next")
ws["B4"].hyperlink = "https://example.com/cy"
wb.save(sys.argv[1])
)PY"),
           {xlsx});
    // The office program gets a profile inside the test's folder, so it neither uses nor changes
    // the user's own and does not meet an instance that is already running.
    QProcess office;
    office.start(QStringLiteral("/usr/bin/soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + file(QStringLiteral("office")), QStringLiteral("--headless"),
                  QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), QFileInfo(xlsx).absolutePath(), xlsx});
    // Up to three minutes, as the first start has to set up the new profile. Finishing does not
    // yet mean that the file was converted, which the next check settles.
    ASSERT_TRUE(office.waitForFinished(180000));
    const QString path = file(QStringLiteral("links.xls"));
    ASSERT_TRUE(QFile::exists(path)) << office.readAllStandardError().toStdString();
    // Each link is printed with the name in its row, so a link is known by its record and not by
    // its place. textmark is the target within the workbook; a web link has none and shows its
    // address.
    const QString links = QStringLiteral(R"PY(
import sys, xlrd
ws = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for h in sorted(ws.hyperlink_list, key=lambda h: h.frowx):
    print(ws.cell_value(h.frowx, 0), h.type, h.textmark or h.url_or_path)
)PY");
    ASSERT_EQ(python(links, {path}).toStdString(),
              "Ann workbook 'My List'!A3\nBob workbook 'My List'!A4:B4\nCy url https://example.com/cy\n");
    {
        Workbook book(path);
        // Old row 4 goes to row 2, old row 2 to row 3 and old row 3 to row 4.
        const std::vector<int> order{4, 2, 3}; // Cy, Ann, Bob
        EXPECT_EQ(book.whyRowsCannotMove(2, 3, order).toStdString(), "");
        book.arrangeRows(2, 3, order);
        book.save();
    }
    // Ann's link led to Bob in row 3, who is now in row 4, so A3 becomes A4. Bob's led to Cy, who
    // went from row 4 to row 2, so A4:B4 becomes A2:B2. Cy's web link moves with its row and keeps
    // its target.
    EXPECT_EQ(python(links, {path}).toStdString(),
              "Cy url https://example.com/cy\nAnn workbook 'My List'!A4\nBob workbook 'My List'!A2:B2\n");
}
