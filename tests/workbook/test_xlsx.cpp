// .xlsx workbooks: read as displayed, edited in place, saved atomically, every untouched part kept;
// results are read back with openpyxl, an independent reader.
#include "workbooktest.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

using namespace workbooktest;
using workbook::Workbook;

namespace {

// A mailing list as a spreadsheet program writes it: ZIP codes formatted to keep their zeros, a
// ZIP+4 number, a date, texts with markup characters, three sheets, formatted empty rows below.
const QString mailingScript = QStringLiteral(R"PY(
import sys, datetime, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Mailing"
ws.append(["NAME", "ZIP", "ZIP+4", "JOINED", "NOTE", "AMOUNT", "ZIP TEXT"])
ws.append(["MARY SMITH", 501, 5011234, datetime.date(2024, 1, 1), "Caf\u00e9 & <Co>", 12.5, "00501"])
ws.append(["JAMES JONES", 60601, 606011234, datetime.date(2023, 12, 31), None, 3, "60601"])
ws.append(["LINDA BROWN", 2134, 21341, datetime.date(2024, 2, 29), "  padded  ", 0.1 + 0.2, "02134"])
for r in range(2, 5):
    ws.cell(row=r, column=2).number_format = "00000"
    ws.cell(row=r, column=3).number_format = "[<=99999]00000;00000-0000"
    ws.cell(row=r, column=4).number_format = "mm/dd/yy"
    ws.cell(row=r, column=7).number_format = "@"
for r in range(5, 8):
    ws.cell(row=r, column=1).font = Font(bold=True)
ws.row_dimensions[9].height = 20
wb.create_sheet("Second")["A1"] = "second sheet"
wb.create_sheet("\u0422\u0440\u0435\u0442\u0438\u0439")["B2"] = 7
extra = int(sys.argv[2]) if len(sys.argv) > 2 else 0
for i in range(extra):
    ws.append(["FILLER %d" % i, 10000 + i, None, None, "note %d " % (i * 7919) * 5])
wb.save(sys.argv[1])
)PY");

// The values openpyxl reads from a sheet, one line per row, cells joined by "|".
const QString dumpScript = QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb[sys.argv[2]]
for row in ws.iter_rows(min_row=1, max_row=ws.max_row):
    print("|".join("" if c.value is None else str(c.value) for c in row))
)PY");

// Name and SHA-256 of the content of every part of a package.
const QString partsScript = QStringLiteral(R"PY(
import sys, zipfile, hashlib
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        print(info.filename, hashlib.sha256(z.read(info.filename)).hexdigest())
)PY");

// Lists each part as a line of name and hash, in package order, leaving out the given part.
// Comparing two such lists therefore catches a part that was added, removed, moved within the
// package or changed by one byte.
QStringList partsExcept(const QString& path, const QString& part)
{
    QStringList out;
    // The script's output ends with a newline, so the split yields an empty last piece, which is
    // skipped. The part is matched together with the space that follows its name, so a longer name
    // that merely begins the same way stays in the list.
    for (const QByteArray& line : python(partsScript, {path}).split('\n'))
        if (!line.isEmpty() && !line.startsWith(part.toUtf8() + ' '))
            out << QString::fromUtf8(line);
    return out;
}

class Xlsx : public TempFolder {
protected:
    // Writes the mailing list, with extraRows filler rows after it, under one fixed name, so a
    // second call in the same test would write over the first file.
    QString makeMailing(int extraRows = 0)
    {
        const QString path = file(QStringLiteral("mailing.xlsx"));
        python(mailingScript, {path, QString::number(extraRows)});
        return path;
    }
    // Shows the stored values, not the displayed ones: a ZIP code reads 501 here and 00501 through
    // Workbook. Only white space at the two ends of the whole output is trimmed, so a trailing row
    // of empty cells would still show as a line of "|".
    std::string dump(const QString& path, const QString& sheet = QStringLiteral("Mailing"))
    {
        return python(dumpScript, {path, sheet}).trimmed().toStdString();
    }
};

} // namespace

TEST_F(Xlsx, ReadsSheetsAndCellsAsDisplayed)
{
    const QString path = makeMailing();
    const QByteArray before = readAll(path);
    Workbook book(path);
    EXPECT_EQ(book.fileFormat(), workbook::FileFormat::Excel2007);
    ASSERT_EQ(book.sheetCount(), 3);
    EXPECT_EQ(book.sheetName(1), "Mailing");
    EXPECT_EQ(book.sheetName(2), "Second");
    EXPECT_EQ(book.sheetName(3), QString::fromUtf8("\u0422\u0440\u0435\u0442\u0438\u0439"));
    EXPECT_EQ(book.activeSheet(), 1);
    // Rows 5 to 7 hold only formatted empty cells and row 9 only a height: they count as rows,
    // not as columns holding data.
    EXPECT_EQ(book.rowCount(), 9);
    // Columns count only up to the last one holding data, here "ZIP TEXT" in column 7.
    EXPECT_EQ(book.columnCount(), 7);
    // lines() counts from 0 and includes both ends, so 0 to 3 are sheet rows 1 to 4. The ZIP+4
    // format picks its pattern by value: 5011234 is above 99999 and shows as 00501-1234, while
    // 21341 is not and shows as five plain digits.
    EXPECT_EQ(lines(sheetText(book), 0, 3),
              std::string("NAME|ZIP|ZIP+4|JOINED|NOTE|AMOUNT|ZIP TEXT\n"
                                "MARY SMITH|00501|00501-1234|01/01/24|Caf\u00e9 & <Co>|12.5|00501\n"
                                "JAMES JONES|60601|60601-1234|12/31/23||3|60601\n"
                                "LINDA BROWN|02134|21341|02/29/24|  padded  |0.3|02134"));
    // A cell that holds only a format and a cell far outside the sheet both read as empty text;
    // reading, unlike choosing a sheet, does not throw for a position beyond the data.
    EXPECT_EQ(book.text(5, 1), QString());
    EXPECT_EQ(book.text(100, 100), QString());
    book.setActiveSheet(3);
    // The third sheet holds a single cell, B2. The counts are the numbers of the last row and
    // column in use, not how many are filled, and they follow the active sheet.
    EXPECT_EQ(book.rowCount(), 2);
    EXPECT_EQ(book.columnCount(), 2);
    EXPECT_EQ(book.text(2, 2), "7");
    // Sheets are numbered from 1, so with three sheets both 4 and 0 are out of range.
    EXPECT_THROW(book.setActiveSheet(4), workbook::Error);
    EXPECT_THROW(book.sheetName(0), workbook::Error);
    EXPECT_EQ(readAll(path), before) << "opening must never write the file";
}

TEST_F(Xlsx, EditsAreSavedInPlaceAndEveryOtherPartIsKept)
{
    const QString path = makeMailing();
    // The edited sheet is the one part that may differ after saving; all the others are recorded
    // by hash before the workbook is opened.
    const QStringList partsBefore = partsExcept(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    {
        Workbook book(path);
        // Column 8 lies beyond the seven columns of the sheet, so this cell has to be added to a
        // row that ends before it.
        book.setText(1, 8, QStringLiteral("SEQ"));
        book.setText(2, 8, QStringLiteral("SEQ000002"));
        // Covers in one text the characters that need escaping in XML, letters outside ASCII and a
        // carriage return, which an XML reader would turn into a line feed if it were stored raw.
        book.setText(2, 5, QStringLiteral("A&B <tag> \"q\" \u00fc\u2603 \r line"));
        book.setText(3, 1, QStringLiteral(" lead and trail "));
        book.setText(2, 6, QString()); // the value goes, the cell's format stays
        book.save();
        EXPECT_EQ(book.fileFormat(), workbook::FileFormat::Excel2007);
        // Still usable after saving: read, change and save again.
        EXPECT_EQ(book.text(2, 2), "00501");
        // The second save must build on the first: the dump below has to show both SEQ000002 and
        // this text.
        book.setText(4, 8, QStringLiteral("second save"));
        book.save();
    }
    // A carriage return is stored escaped, as spreadsheet programs store it; openpyxl shows the
    // escape as it stands.
    EXPECT_EQ(lines(dump(path), 0, 3),
              std::string("NAME|ZIP|ZIP+4|JOINED|NOTE|AMOUNT|ZIP TEXT|SEQ\n"
                                "MARY SMITH|501|5011234|2024-01-01 00:00:00|A&B <tag> \"q\" \u00fc\u2603 _x000D_ line||00501|SEQ000002\n"
                                " lead and trail |60601|606011234|2023-12-31 00:00:00||3|60601|\n"
                                "LINDA BROWN|2134|21341|2024-02-29 00:00:00|  padded  |0.3|02134|second save"));
    // Equal hashes also mean that the shared strings and styles parts were not touched, so the new
    // texts must be stored within the sheet's own part.
    EXPECT_EQ(partsExcept(path, QStringLiteral("xl/worksheets/sheet1.xml")), partsBefore);
    Workbook again(path);
    EXPECT_EQ(again.text(2, 2), "00501") << "the number format of an untouched cell is kept";
    EXPECT_EQ(again.text(2, 5), QString::fromUtf8("A&B <tag> \"q\" \u00fc\u2603 \r line"));
    // The new column is counted on reopening, so its cells were saved as part of the rows and not
    // just kept in memory.
    EXPECT_EQ(again.columnCount(), 8);
}

// Reorders rows by appending copies and then deleting the rows they came from, so that no row is
// overwritten before it has been copied.
TEST_F(Xlsx, RowsCopiedInsertedAndDeletedAsTheListWriterMovesThem)
{
    const QString path = makeMailing();
    {
        Workbook book(path);
        // Drop the formatted empty rows below the data, as the reader does.
        while (book.rowCount() > 4) {
            // Each turn looks at the last row across all columns and deletes it only when it is
            // empty. Rows 9 down to 5 go this way, and as the deletion works from the bottom, no
            // row with data moves.
            bool empty = true;
            for (int c = 1; c <= book.columnCount(); ++c)
                empty = empty && book.text(book.rowCount(), c).isEmpty();
            ASSERT_TRUE(empty);
            book.deleteRows(book.rowCount(), 1);
        }
        EXPECT_EQ(book.rowCount(), 4);
        // Put rows 4, 2, 3 after the data in that order, then delete the originals.
        for (int source : {4, 2, 3}) {
            // Taken anew on each turn because every copy lengthens the sheet: the copies go to
            // rows 5, 6 and 7. As they land below the data, the source numbers 4, 2 and 3 stay
            // valid throughout the loop.
            const int destination = book.rowCount() + 1;
            book.insertCopiedRows(source, 1, destination);
        }
        // Removing rows 2 to 4 pulls the copies from rows 5 to 7 up to rows 2 to 4, which gives
        // the order LINDA, MARY, JAMES under the heading.
        book.deleteRows(2, 3);
        EXPECT_EQ(book.rowCount(), 4);
        EXPECT_EQ(book.text(2, 1), "LINDA BROWN");
        EXPECT_EQ(book.text(2, 2), "02134");
        // An insertion in the middle moves the rows below down.
        book.insertCopiedRows(1, 1, 3);
        // The heading was copied to row 3, so MARY SMITH moved from row 3 to row 4. The copy is
        // deleted again below, to leave the saved file with just the reordered list.
        EXPECT_EQ(book.rowCount(), 5);
        EXPECT_EQ(book.text(3, 1), "NAME");
        EXPECT_EQ(book.text(4, 1), "MARY SMITH");
        book.deleteRows(3, 1);
        book.save();
    }
    // The whole dump is compared, not a range of lines, so the formatted empty rows dropped above
    // must be gone from the file too.
    EXPECT_EQ(dump(path), std::string("NAME|ZIP|ZIP+4|JOINED|NOTE|AMOUNT|ZIP TEXT\n"
                                            "LINDA BROWN|2134|21341|2024-02-29 00:00:00|  padded  |0.3|02134\n"
                                            "MARY SMITH|501|5011234|2024-01-01 00:00:00|Caf\u00e9 & <Co>|12.5|00501\n"
                                            "JAMES JONES|60601|606011234|2023-12-31 00:00:00||3|60601"));
    Workbook again(path);
    EXPECT_EQ(again.rowCount(), 4);
    EXPECT_EQ(again.text(3, 3), "00501-1234") << "copied cells keep their format";
}

TEST_F(Xlsx, RowOperationsRefuseRangesOutsideTheSheet)
{
    Workbook book(makeMailing());
    // Each pair breaks one limit by exactly one, with the other number valid, so that a check left
    // out for any single edge would show.
    const struct {
        int row, column;
    } outside[] = {{0, 1}, {1, 0}, {workbook::maxRows + 1, 1}, {1, workbook::maxColumns + 1}};
    for (const auto& cell : outside)
        EXPECT_THROW(book.setText(cell.row, cell.column, QStringLiteral("x")), workbook::Error);
    // One character over the limit for a cell's text is refused whole, not cut to fit.
    EXPECT_THROW(book.setText(1, 1, QString(workbook::maxCellText + 1, u'x')), workbook::Error);
    EXPECT_THROW(book.deleteRows(0, 1), workbook::Error);
    EXPECT_THROW(book.insertCopiedRows(1, 1, workbook::maxRows + 1), workbook::Error);
    // With a text in the very last row, inserting even a single row anywhere above would push data
    // off the sheet.
    book.setText(workbook::maxRows, 1, QStringLiteral("last row"));
    // The call is wrapped by hand instead of in EXPECT_THROW because the wording of the error is
    // checked as well.
    try {
        book.insertCopiedRows(1, 1, 2);
        ADD_FAILURE() << "rows moved past the last row";
    } catch (const workbook::Error& e) {
        EXPECT_STREQ(e.what(), "Copying 1 rows would move rows beyond row 1048576.");
    }
    // The refusal must come before any row is moved, so the last row still holds its text.
    EXPECT_EQ(book.text(workbook::maxRows, 1), "last row");
}

TEST_F(Xlsx, AFailedSaveLeavesTheFileAsItWasAndTheWorkbookUsable)
{
    // The 3000 filler rows make the file larger than 64 KB, four times the write limit set below,
    // so that the save is sure to run into it. The assertion after this guards that assumption.
    const QString path = makeMailing(3000);
    const QByteArray before = readAll(path);
    ASSERT_GT(before.size(), 64 * 1024);
    Workbook book(path);
    book.setText(2, 1, QStringLiteral("CHANGED"));

    // Writing more than 16 KB to any file fails for the moment (this works for root too).
    rlimit old{};
    // The old limit is kept so that it can be put back, and its hard limit is reused below: only
    // the soft limit is lowered, since a process without privileges could not raise a lowered hard
    // limit again.
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error, which is what save() has to report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{16 * 1024, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    // Only stored here and checked after the limit is back to normal. If save() did not throw, the
    // text stays empty and the check of its beginning fails.
    QString message;
    try {
        book.save();
    } catch (const workbook::Error& e) {
        message = QString::fromUtf8(e.what());
    }
    // Must come before the checks, because the limit holds for every file this process writes and
    // is inherited by the Python processes it starts. The signal is restored after the limit, so
    // that no write in between can end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot write file \"") + path + QStringLiteral("\". ")))
        << message.toStdString();
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mailing.xlsx")})
        << "no temporary file is left behind";
    EXPECT_EQ(book.text(2, 1), "CHANGED");
    // The same workbook object is saved again with room to write, which shows that the failed
    // attempt did not lose the change or leave the object unable to save.
    book.save();
    // rfind with position 0 looks only at the start of the text, so this says that sheet row 2
    // begins with the new name followed by its untouched ZIP code.
    EXPECT_EQ(lines(dump(path), 1, 1).rfind("CHANGED|501|", 0), 0u);
}

// The sheet's target climbs out of book/ and has an escaped space, so it resolves to "parts/data
// sheet.xml", while the styles target starts at the package root. A row or cell without a
// reference takes the place after the one before it.
TEST_F(Xlsx, HandMadePackageWithRelativeTargetsSharedStringsAndPrefixes)
{
    // What other writers produce: relative targets that climb, a namespace prefix on every
    // element, shared strings with rich text, phonetic runs and escapes, formulas with cached
    // values, cells and rows without references, a date system starting in 1904.
    const QString script = QStringLiteral(R"PY(
import sys, zipfile
ns = 'xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
parts = {
"[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/></Types>',
"_rels/.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="book/main.xml"/></Relationships>',
"book/main.xml": '<?xml version="1.0"?>\r\n<x:workbook ' + ns + '><x:workbookPr date1904="1"/><x:sheets><x:sheet name="Data" sheetId="1" r:id="rA"/><x:sheet name="Chart" sheetId="2" r:id="rC"/></x:sheets></x:workbook>',
"book/_rels/main.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="../parts/./data%20sheet.xml"/><Relationship Id="rC" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="charts/c.xml"/><Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/><Relationship Id="rT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/book/styles.xml"/></Relationships>',
"book/strings.xml": '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="99" uniqueCount="99"><si><t>ZIP</t></si><si><r><rPr><b/></rPr><t>Rich </t></r><r><t xml:space="preserve">text </t></r><rPh sb="0" eb="1"><t>PHONETIC</t></rPh></si><si><t>line_x000D_break &amp; &#x41;&#66;</t></si><si><t><![CDATA[<raw> & text]]></t></si></sst>',
"book/styles.xml": '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="170" formatCode="00000-0000"/></numFmts><cellStyleXfs count="1"><xf numFmtId="49"/></cellStyleXfs><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="170"/><xf numFmtId="14"/><xf numFmtId="1"/></cellXfs><dxfs count="1"><dxf><numFmt numFmtId="171" formatCode="0.000"/></dxf></dxfs></styleSheet>',
"parts/data sheet.xml": '<x:worksheet ' + ns + '><x:dimension ref="A1:C3"/><x:sheetData>'
  '<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c t="s"><x:v>2</x:v></x:c><x:c t="s"><x:v>3</x:v></x:c></x:row>'
  '<x:row><x:c s="1"><x:v>5011234</x:v></x:c><x:c s="2"><x:v>0</x:v></x:c><x:c s="3"><x:f>A2/1000</x:f><x:v>5011.234</x:v></x:c><x:c t="str"><x:f>"A"&amp;"B"</x:f><x:v>AB</x:v></x:c></x:row>'
  '<x:row r="4"><x:c r="A4" t="b"><x:v>1</x:v></x:c><x:c r="B4" t="e"><x:v>#DIV/0!</x:v></x:c><x:c r="C4" t="inlineStr"><x:is><x:r><x:t>in</x:t></x:r><x:r><x:t>line</x:t></x:r></x:is></x:c><x:c r="D4" t="d"><x:v>1904-01-02T12:00:00</x:v></x:c></x:row>'
  '</x:sheetData><x:mergeCells count="1"><x:mergeCell ref="A1:B1"/></x:mergeCells></x:worksheet>',
"book/charts/c.xml": '<chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>',
}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
)PY");
    const QString path = file(QStringLiteral("made.xlsx"));
    python(script, {path});
    Workbook book(path);
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheetName(2), "Chart");
    // Day 0 is 1/1/1904 in this date system, so noon on 1904-01-02 reads as 1.5. Style 3 shows the
    // cached 5011.234 as 5011, phonetic text is left out, and row 3, which has no element in the
    // file, reads as empty cells.
    EXPECT_EQ(sheetText(book), std::string("ZIP|Rich text |line\rbreak & AB|<raw> & text\n"
                                              "00501-1234|1/1/1904|5011|AB\n"
                                              "|||\n"
                                              "TRUE|#DIV/0!|inline|1.5"));
    // Row 3 does not exist in the file, so a row element has to be made between rows 2 and 4. The
    // insertion at row 1 then moves everything down by one, and "new" ends up in row 4.
    book.setText(3, 2, QStringLiteral("new"));
    book.insertCopiedRows(2, 1, 1);
    book.save();
    // A chart sheet is listed and can be made active, but it has no cells: it counts no rows and
    // refuses to be written.
    book.setActiveSheet(2);
    EXPECT_EQ(book.rowCount(), 0);
    EXPECT_THROW(book.setText(1, 1, QStringLiteral("x")), workbook::Error);

    const QString check = QStringLiteral(R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
sheet = z.read("parts/data sheet.xml").decode()
print(sheet.count("<x:row"), "<x:mergeCells" in sheet, '<x:dimension ref="A1:D5"/>' in sheet, sheet.count("<c"))
)PY");
    // Three rows in the file, the one made for "new" and the inserted copy make 5. The stored area
    // grows from A1:C3 to A1:D5, and the final 0 means that no cell was written without the
    // prefix.
    EXPECT_EQ(python(check, {path}).trimmed(), "5 True True 0") << "the prefix is kept on every new element";
    Workbook again(path);
    // The copied row shows the cached values of its formulas, the same as its source, which now
    // stands in row 3.
    EXPECT_EQ(sheetText(again), std::string("00501-1234|1/1/1904|5011|AB\n"
                                               "ZIP|Rich text |line\rbreak & AB|<raw> & text\n"
                                               "00501-1234|1/1/1904|5011|AB\n"
                                               "|new||\n"
                                               "TRUE|#DIV/0!|inline|1.5"));
}

TEST_F(Xlsx, CellsReadTheSameInTheirPlainFormAndInEveryOtherForm)
{
    // Row 1 in the form spreadsheet programs write; row 2 the same values in forms read token by
    // token (quotes, spaces, other attributes, references, split text, a carriage return); the
    // cells stand on lines of their own, so that a cell's end is found after text on two lines.
    const QString rows = QStringLiteral(
        "<row r=\"1\">\\n<c r=\"A1\" t=\"inlineStr\"><is><t>one</t></is></c>\\n"
        "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> two\\nlines </t></is></c>"
        "<c r=\"C1\" t=\"s\"><v>0</v></c><c r=\"D1\"/><c r=\"E1\"><v>12.5</v></c><c r=\"F1\" t=\"b\"><v>1</v></c>"
        "<c r=\"G1\" t=\"inlineStr\"><is><t></t></is></c><c r=\"H1\" t=\"inlineStr\"><is><t>Caf\u00e9 \u20ac</t></is></c>"
        "<c r=\"I1\" t=\"str\"><v>x_y</v></c><c r=\"J1\" t=\"str\"><v>a_x0041_</v></c></row>"
        "<row r=\"2\"><c r=\\'A2\\' t=\\'inlineStr\\'><is><t>o</t><t>ne</t></is></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> two&#10;lines\\r</t></is></c>"
        "<c  r=\"C2\" t=\"s\"><v>0</v></c><c r=\"D2\"></c><c r=\"E2\" cm=\"1\"><v>12.5</v></c><c r=\"F2\" t=\"b\" ><v>1</v></c>"
        "<c r=\"G2\" t=\"inlineStr\"><is><t/></is></c><c r=\"H2\" t=\"inlineStr\"><is><t>Caf&#233; \u20ac</t></is></c>"
        "<c r=\"I2\" t=\"str\"><f>A1</f><v>x_y</v></c><c r=\"J2\" t=\"str\" ><v>a_x0041_</v></c></row>");
    // The rows are passed on inside a Python string literal in single quotes. That is why line
    // breaks, carriage returns and single quotes carry a second backslash above: Python, not C++,
    // turns them into the real characters.
    const QString path = file(QStringLiteral("forms.xlsx"));
    python(xlsxPackageScript, {path, sheetStart + rows + sheetEnd});
    Workbook book(path);
    // The raw carriage return in B2 reads as a line feed, as XML requires, hence the extra break
    // in the second row. In column J the escape _x0041_ becomes "A", giving "aA", while the plain
    // underscore of "x_y" stays.
    EXPECT_EQ(sheetText(book), std::string("one| two\nlines |only||12.5|TRUE||Caf\u00e9 \u20ac|x_y|aA\n"
                                              "one| two\nlines\n|only||12.5|TRUE||Caf\u00e9 \u20ac|x_y|aA"));

    // Saved with the rows swapped, every cell is kept as it was written but for its reference.
    book.arrangeRows(1, 2, {2, 1});
    book.save();
    const QString sheet = QString::fromUtf8(python(QStringLiteral(R"PY(
import sys, zipfile
print(zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode(), end="")
)PY"),
                                                  {path}));
    // B1 became B2 with its real line break kept. The two checks below do the same for a cell with
    // single quotes and split text, and for one with an extra attribute.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> two\nlines </t></is></c>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r='A1' t='inlineStr'><is><t>o</t><t>ne</t></is></c>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"E1\" cm=\"1\"><v>12.5</v></c>")));
    Workbook again(path);
    // The text of B1 contains a line break, so the first line of the sheet's text ends in the
    // middle of that cell.
    EXPECT_EQ(lines(sheetText(again), 0, 0), "one| two");
}

TEST_F(Xlsx, FaultsOfPlainCellsAreReportedWhereTheCellIs)
{
    // A cell's value is judged at its end tag, which may stand lines below its start.
    const struct {
        // Written as in the test above: the doubled backslash leaves the line break for Python to
        // make.
        const char* rows;
        const char* message;
    } cases[] = {
        {"<row r=\"1\">\\n<c r=\"A1\" t=\"s\"><v>x\\n\\n</v></c></row>",
         "The workbook is damaged: cell A1 has a bad shared string number in xl/worksheets/sheet1.xml, line 4."},
        {"<row r=\"1\">\\n<c r=\"A1\" t=\"s\" ><v>x\\n\\n</v></c></row>",
         "The workbook is damaged: cell A1 has a bad shared string number in xl/worksheets/sheet1.xml, line 4."},
        {"<row r=\"1\">\\n\\n<c r=\"A1\" s=\"x\"><v>1</v></c></row>",
         "The workbook is damaged: cell A1 has a bad style number in xl/worksheets/sheet1.xml, line 3."},
        {"<row r=\"1\"><c r=\"A1\" t=\"z\"/>\\n</row>",
         "The workbook is damaged: cell A1 has the unknown type \"z\" in xl/worksheets/sheet1.xml, line 1."},
        {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></row>",
         "The workbook is damaged: <c> is closed by </row> in xl/worksheets/sheet1.xml, line 1."},
        {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></row>",
         "The workbook is damaged: <c> is closed by </row> in xl/worksheets/sheet1.xml, line 1."},
    };
    for (const auto& c : cases) {
        // The same file is written anew for each case; the rows are printed on failure to tell the
        // cases apart.
        const QString path = file(QStringLiteral("bad.xlsx"));
        python(xlsxPackageScript, {path, sheetStart + QString::fromUtf8(c.rows) + sheetEnd});
        EXPECT_EQ(openingError(path).toStdString(), c.message) << c.rows;
    }
}

TEST_F(Xlsx, TextsPutIntoStringsAreTheTextsShownAndReuseTheirRoom)
{
    const QString path = makeMailing();
    Workbook book(path);
    const int columns = book.columnCount();
    // Cache hints for any row, in any stage, change nothing (rows beyond the sheet and in its gaps
    // included).
    for (int r = -2; r <= book.rowCount() + 3; ++r)
        for (int stage = 0; stage < Workbook::prefetchStages; ++stage)
            book.prefetchRow(r, stage);
    // Every string starts with a long leftover, so a cell that is not written, or written over
    // without being shortened, shows up in the comparison.
    std::vector<QString> row(std::size_t(columns), QStringLiteral("a longer text left from before"));
    // Runs one row past the end of the sheet, where the strings must be emptied and not left as
    // they were.
    for (int r = 1; r <= book.rowCount() + 1; ++r) {
        book.rowTextsInto(r, columns, row.data());
        for (int c = 1; c <= columns; ++c) {
            EXPECT_EQ(row[std::size_t(c - 1)], book.text(r, c)) << r << ":" << c;
            QString one = QStringLiteral("x");
            book.textInto(r, c, one);
            EXPECT_EQ(one, book.text(r, c)) << r << ":" << c;
        }
    }
    // Only the columns wanted are read; the others are emptied.
    std::vector<bool> wanted(std::size_t(columns - 1), false);
    // With seven columns the list has six entries, of which 0, 2 and 4 are set. Column 7 would be
    // next in the pattern but has no entry.
    for (std::size_t c = 0; c < wanted.size(); c += 2)
        wanted[c] = true;   // columns 1, 3, 5, ...; the last column lies beyond the list
    for (int r = 1; r <= book.rowCount(); ++r) {
        // Filled again for each row, since an emptied string from the row before would hide a
        // column that was passed over.
        std::fill(row.begin(), row.end(), QStringLiteral("left from before"));
        book.rowTextsInto(r, columns, row.data(), wanted);
        for (int c = 1; c <= columns; ++c) {
            // States the rule being tested: a column past the end of the list counts as not
            // wanted. The bounds check must come first, as the list is shorter than the row.
            const bool read = std::size_t(c - 1) < wanted.size() && wanted[std::size_t(c - 1)];
            EXPECT_EQ(row[std::size_t(c - 1)], read ? book.text(r, c) : QString()) << r << ":" << c;
        }
    }
    // An unshared string is written over in its own room.
    QString reused;
    // Reserves more than the ten characters of "MARY SMITH", so the text fits without a new
    // allocation. constData() does not detach the string, so an equal address afterwards means
    // that the same buffer was written.
    reused.reserve(64);
    const QChar* room = reused.constData();
    book.textInto(2, 1, reused);
    EXPECT_EQ(reused, "MARY SMITH");
    EXPECT_EQ(reused.constData(), room);
}

TEST_F(Xlsx, TextGivenAsUtf8IsWrittenAsTextGivenAsAString)
{
    const QString path = makeMailing();
    Workbook book(path);
    book.setUtf8(2, 1, "Z\u00fcrich & <Co>");
    // Digits given as text must stay text: read back as a number they would lose their zeros.
    // Column 9 also leaves a gap, as column 8 is never written.
    book.setUtf8(3, 9, "00042");
    // An empty view clears the cell, as an empty string does for setText.
    book.setUtf8(4, 1, QByteArrayView());
    EXPECT_THROW(book.setUtf8(1, 0, "x"), workbook::Error);
    // In ASCII bytes and characters are the same number, so this is one over the limit by either
    // count; the euro signs below tell the two counts apart.
    EXPECT_THROW(book.setUtf8(1, 1, QByteArray(workbook::maxCellText + 1, 'x')), workbook::Error);
    // Three bytes a character: within the limit in characters though not in bytes.
    book.setUtf8(5, 1, QString(workbook::maxCellText, QChar(0x20AC)).toUtf8());
    book.save();
    Workbook again(path);
    EXPECT_EQ(again.text(2, 1), "Z\u00fcrich & <Co>");
    EXPECT_EQ(again.text(3, 9), "00042");
    EXPECT_EQ(again.text(4, 1), "");
    EXPECT_EQ(again.text(5, 1).size(), workbook::maxCellText);
    // The row ends in two empty cells because the text in I3 widened the sheet to nine columns.
    EXPECT_EQ(lines(dump(path), 1, 1), "Z\u00fcrich & <Co>|501|5011234|2024-01-01 00:00:00|Caf\u00e9 & <Co>|12.5|00501||");
}

TEST_F(Xlsx, ALargeSheetUnpackedWhileItIsReadReadsAsStoredUnpacked)
{
    // Parts of more than a megabyte are unpacked while they are read, so that cells, comments and
    // texts are cut where the bytes unpacked so far end, the long texts many times over; the same
    // part stored unpacked in the package is read whole.
    const QString rows = QStringLiteral(
        "''.join(('<row r=\"%d\"><c r=\"A%d\" t=\"inlineStr\"><is><t>NAME %d</t></is></c><c r=\"B%d\"><v>%d</v></c></row>\\n' "
        "if r % 50 else '<row r=\"%d\"><c t=\"inlineStr\" r=\"A%d\"><is><t>NAME</t><t> %d &amp;</t></is></c>"
        "<!-- a comment --><c r=\"B%d\" s=\"0\"><v> %d </v></c></row>\\n') % (r, r, r, r, r * 7919 % 100003) for r in range(1, 40001))"
        " + '<row r=\"40001\"><c r=\"A40001\" t=\"inlineStr\"><is><t><![CDATA[' + 'long text ' * 60000 + ']]></t></is></c>"
        "<c r=\"B40001\" t=\"inlineStr\"><is><t>' + 'x' * 700000 + '</t></is></c></row>'");
    // The quotes around the rows close and reopen Python's string literal, so Python evaluates the
    // expression and builds the 40001 rows itself; only the short expression is passed as an
    // argument.
    const QString packed = file(QStringLiteral("packed.xlsx"));
    python(xlsxPackageScript, {packed, sheetStart + "' + " + rows + " + '" + sheetEnd});
    // Holds the same parts byte for byte, only without compression, so any difference in the final
    // comparison comes from the way of reading.
    const QString stored = file(QStringLiteral("stored.xlsx"));
    python(QStringLiteral(R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_STORED) as out:
    for info in z.infolist():
        out.writestr(info.filename, z.read(info.filename))
)PY"),
           {packed, stored});
    Workbook book(packed);
    ASSERT_EQ(book.rowCount(), 40001);
    EXPECT_EQ(book.text(1, 1), "NAME 1");
    // Every fiftieth row is written in a less plain form: type before reference, text in two
    // pieces with an entity, a comment between the cells and spaces around the number. Rows 50 and
    // 40000 are of this kind.
    EXPECT_EQ(book.text(50, 1), "NAME 50 &");
    // The stored number has a space on either side, which must not show: 50 * 7919 is 395950, and
    // modulo 100003 that leaves 95941.
    EXPECT_EQ(book.text(50, 2), QString::number(50 * 7919 % 100003));
    EXPECT_EQ(book.text(40000, 1), "NAME 40000 &");
    EXPECT_EQ(book.text(40001, 1), QString(QStringLiteral("long text ")).repeated(60000));
    EXPECT_EQ(book.text(40001, 2), QString(700000, u'x'));
    // The checks above are samples; this one compares every cell of the two workbooks.
    EXPECT_EQ(sheetText(book), sheetText(Workbook(stored)));
}

TEST_F(Xlsx, ACellOfMegabytesIsReadSharedOrInlineAndKeptWhenSaved)
{
    // One character repeated packs near the limit of deflate (a thousand to one), tighter than any
    // sheet of a list: a cell of 2 MB is read all the same, from the shared strings (A1) or inline
    // (B1), and kept whole when another cell is written.
    const QString path = file(QStringLiteral("big.xlsx"));
    // As above, the quotes step out of Python's string literal, so that Python makes the two
    // million characters of B1.
    python(xlsxPackageScript,
           {path, sheetStart + QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>' "
                                              "+ 'z' * 2000000 + '</t></is></c></row>")
                      + sheetEnd});
    // All parts are read into memory first, because the package is then written anew under the
    // same name. The content types and root relationships are added for openpyxl, which reads the
    // saved file at the end.
    python(QStringLiteral(R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = {n: z.read(n) for n in z.namelist()}
parts["xl/sharedStrings.xml"] = parts["xl/sharedStrings.xml"].replace(b"only", b"y" * 2000000)
# What a reader needs beside the workbook's parts to find them.
main = "application/vnd.openxmlformats-officedocument.spreadsheetml."
parts["[Content_Types].xml"] = (
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" ContentType="' + main + 'sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="' + main + 'worksheet+xml"/>'
    '<Override PartName="/xl/sharedStrings.xml" ContentType="' + main + 'sharedStrings+xml"/></Types>')
parts["_rels/.rels"] = (
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"'
    ' Target="xl/workbook.xml"/></Relationships>')
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
)PY"),
           {path});
    {
        Workbook book(path);
        EXPECT_EQ(book.text(1, 1), QString(2000000, u'y'));
        EXPECT_EQ(book.text(1, 2), QString(2000000, u'z'));
        // Row 2 is new, so the sheet's part has to be rewritten with the two megabytes of B1 in
        // it, while A1 only refers to the shared strings.
        book.setText(2, 1, QStringLiteral("Ann"));
        book.save();
    }
    // The comparison is made within Python, so that two truth values are printed and not megabytes
    // of text. The output is not trimmed here, hence the line feed in the expected text.
    EXPECT_EQ(python(QStringLiteral(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws["A1"].value == "y" * 2000000, ws["B1"].value == "z" * 2000000, ws["A2"].value)
)PY"),
                     {path})
                  .toStdString(),
              "True True Ann\n");
}
