// Saving .xlsx workbooks: the package written anew keeps every other entry's stored bytes, order,
// storage and comments; a file changed by another program is not overwritten; rows arranged in
// one pass come out as copying and deleting them would; inline texts read as their escapes say.
// Packages are made and checked with Python's zipfile and openpyxl, independent of the program.
#include "workbooktest.h"

#include <QFileInfo>
#include <QThread>

using namespace workbooktest;
using workbook::Workbook;

namespace {

// Each test makes a real package with Python, edits it through Workbook, saves it, and then looks
// at the result from outside, with a Python script, or by opening the file again. makePackage
// writes the file from the row markup that cellXml builds, and entriesExcept cuts the edited sheet
// out of an entry listing so that the rest can be compared before and after. The files lie in the
// fixture's temporary folder, so a test may write the same name twice without touching another
// test's files. The namespace text here goes to the package script as an argument, because both
// the workbook part and the sheet part declare it.
const QString ns = QStringLiteral(
    R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")");

// A package whose parts come stored and deflated, with an archive comment, an entry comment and an
// image part, the sheet holding the given sheet data.
const QString packageScript = QStringLiteral(R"PY(
import sys, zipfile
ns = sys.argv[3]
merges = int(sys.argv[4]) if len(sys.argv) > 4 else 0
merged = '<mergeCells count="%d">%s</mergeCells>' % (merges, "".join('<mergeCell ref="C%d:D%d"/>' % (i, i) for i in range(1, merges + 1))) if merges else ""
parts = [
("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>', zipfile.ZIP_STORED, b""),
("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>', zipfile.ZIP_DEFLATED, b""),
("xl/workbook.xml", '<workbook ' + ns + '><sheets><sheet name="List" sheetId="1" r:id="rId1"/></sheets></workbook>', zipfile.ZIP_DEFLATED, b"the main part"),
("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>', zipfile.ZIP_DEFLATED, b""),
("xl/worksheets/sheet1.xml", '<worksheet ' + ns + '><dimension ref="A1"/><sheetData>' + sys.argv[2] + '</sheetData>' + merged + '</worksheet>', zipfile.ZIP_DEFLATED, b""),
("xl/media/image1.bin", bytes(range(256)) * 40, zipfile.ZIP_STORED, b""),
]
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.comment = b"made for the test"
    for name, data, method, comment in parts:
        info = zipfile.ZipInfo(name, (2020, 5, 17, 10, 30, 0))
        info.compress_type = method
        info.comment = comment
        z.writestr(info, data)
)PY");

// Per entry: name, storage, comment, date and the SHA-256 of its stored (packed) bytes; then the
// archive comment and whether every entry unpacks with its checksum.
const QString entriesScript = QStringLiteral(R"PY(
import sys, zipfile, hashlib, struct
raw = open(sys.argv[1], "rb").read()
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        n, e = struct.unpack("<HH", raw[i.header_offset + 26:i.header_offset + 30])
        start = i.header_offset + 30 + n + e
        packed = hashlib.sha256(raw[start:start + i.compress_size]).hexdigest()[:16]
        print(i.filename, i.compress_type, i.comment.decode(), i.date_time[:3], packed)
    print("comment:", z.comment.decode(), "test:", z.testzip())
)PY");

// merges: merged cell ranges after the sheet data, each some 30 bytes of the sheet part.
QString makePackage(const QString& path, const QString& sheetData, int merges = 0)
{
    // The order of the arguments is what the script reads as sys.argv[1] to sys.argv[4]. The
    // script opens the path in mode "w", so a second call with the same path replaces the package
    // there, which the test of a changed file relies on. Sheet data goes in as raw XML and must
    // already be escaped.
    python(packageScript, {path, sheetData, ns, QString::number(merges)});
    return path;
}

// Drops the listing's line for one part and keeps the others in order, so comparing two results
// also compares the order of the entries and the closing line with the archive comment.
QStringList entriesExcept(const QByteArray& listing, const QByteArray& part)
{
    // The space after the part's name makes the whole name match, not just the start of a longer
    // one. Empty lines come from the newline that ends Python's output.
    QStringList out;
    for (const QByteArray& line : listing.split('\n'))
        if (!line.isEmpty() && !line.startsWith(part + ' '))
            out << QString::fromUtf8(line);
    return out;
}

// inner is markup, not plain text, and goes into the cell unescaped, so a test can put entities,
// CDATA or rich text runs there.
QString cellXml(int row, const char* column, const QString& inner)
{
    // The inner markup is filled in last: a percent sign followed by a digit inside it is then not
    // taken for a place still to be filled.
    return QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is>%3</is></c>").arg(QLatin1String(column)).arg(row).arg(inner);
}

// Every test gets its own fixture object and with it a fresh folder, which is removed with its
// files when the test ends.
class XlsxSave : public TempFolder {};

TEST_F(XlsxSave, EveryOtherEntryKeepsItsPackedBytesOrderStorageAndComments)
{
    // The sheet starts with row 1 alone, so writing to row 2 below has to add a row and not just
    // change a cell.
    const QString path = makePackage(file(QStringLiteral("list.xlsx")),
                                     QStringLiteral("<row r=\"1\">") + cellXml(1, "A", QStringLiteral("<t>ZIP</t>"))
                                         + QStringLiteral("</row>"));
    const QByteArray before = python(entriesScript, {path});
    {
        // The inner scope closes the book before the package is listed again.
        Workbook book(path);
        book.setText(2, 1, QStringLiteral("60601"));
        book.save();
    }
    const QByteArray after = python(entriesScript, {path});
    // Only the sheet part may differ. An entry unpacked and packed anew could change its stored
    // bytes, and the hash in its line would show it even if the content were the same.
    EXPECT_EQ(entriesExcept(after, "xl/worksheets/sheet1.xml"), entriesExcept(before, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(after.contains("comment: made for the test test: None")) << after.toStdString();
    // The sheet is the fifth of the six parts the script writes, hence index 4. The 27 characters
    // are the 24 of its name and " 8 ", where 8 is zipfile's number for deflate.
    EXPECT_EQ(after.split('\n').at(4).left(27), "xl/worksheets/sheet1.xml 8 ") << "the sheet keeps its place, deflated";
    // openpyxl reads the saved file independently of the program: both cells must be there, and
    // the used range must have grown to the new row.
    EXPECT_EQ(python(QStringLiteral("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "print(ws['A1'].value, ws['A2'].value, ws.dimensions)"),
                     {path})
                  .trimmed(),
              "ZIP 60601 A1:A2");
}

TEST_F(XlsxSave, ASheetPartLongerThanTheWritingBufferIsSavedWhole)
{
    // 60,000 merged ranges after the sheet data: nearly 2 MB that follow the cells in one piece.
    const QString path = makePackage(file(QStringLiteral("merged.xlsx")),
                                     QStringLiteral("<row r=\"1\">") + cellXml(1, "A", QStringLiteral("<t>ZIP</t>"))
                                         + QStringLiteral("</row>"),
                                     60000);
    // Prints three fields: the length of the part, the number of merged ranges and whether the
    // last one still ends the part. The space in '<mergeCell ' keeps the enclosing mergeCells
    // element out of the count. The part is plain ASCII, so its length in characters is its length
    // in bytes.
    const QString count = QStringLiteral(
        "import sys, zipfile\nsheet = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode()\n"
        "print(len(sheet), sheet.count('<mergeCell '), sheet.endswith('<mergeCell ref=\"C60000:D60000\"/></mergeCells></worksheet>'))");
    const QList<QByteArray> before = python(count, {path}).trimmed().split(' ');
    {
        Workbook book(path);
        book.setText(2, 1, QStringLiteral("60601"));
        book.save();
    }
    const QList<QByteArray> after = python(count, {path}).trimmed().split(' ');
    // An assertion that stops the test here, since the checks below index the three fields.
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.at(1), "60000");
    EXPECT_EQ(after.at(2), "True");
    const QByteArray added = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>60601</t></is></c></row>";
    // The new row is 66 bytes, and the dimension grows from "A1" to "A1:A2", 3 more, so the part
    // must be exactly 69 bytes longer. A piece lost or written twice at a buffer's edge would
    // change that sum even where the count of ranges still came out right.
    EXPECT_EQ(after.at(0).toLongLong(), before.at(0).toLongLong() + added.size() + 3) // and the dimension's ":A2"
        << "every byte of the part is kept, and only the new row and the dimension are added";
    EXPECT_EQ(Workbook(path).text(2, 1), "60601");
}

TEST_F(XlsxSave, AFileChangedByAnotherProgramSinceItWasOpenedIsNotOverwritten)
{
    const QString path = makePackage(file(QStringLiteral("list.xlsx")),
                                     QStringLiteral("<row r=\"1\">") + cellXml(1, "A", QStringLiteral("<t>ZIP</t>"))
                                         + QStringLiteral("</row>"));
    // The book must be open before the second makePackage: that is the state the save is to
    // compare the file with.
    Workbook book(path);
    book.setText(2, 1, QStringLiteral("mine"));
    // Sets the modification times of the two packages apart, so that the second writing does not
    // fall into the same instant as the first.
    QThread::msleep(20);
    makePackage(path, QStringLiteral("<row r=\"1\">") + cellXml(1, "A", QStringLiteral("<t>THEIRS</t>"))
                          + QStringLiteral("</row>"));
    // The other program's bytes are kept as they are now, to show afterwards that the refused save
    // changed nothing.
    const QByteArray theirs = readAll(path);
    try {
        book.save();
        ADD_FAILURE() << "the other program's file was overwritten";
    } catch (const workbook::Error& e) {
        // The whole message is compared, and it names the file without its folder, so the text
        // stays the same wherever the temporary folder lies.
        EXPECT_STREQ(e.what(), "The workbook list.xlsx could not be saved: it was changed by another program "
                               "since it was opened.");
    }
    EXPECT_EQ(readAll(path), theirs);
    EXPECT_EQ(Workbook(path).text(1, 1), "THEIRS");
}

TEST_F(XlsxSave, RowsArrangedInOnePassComeOutAsCopyingThemBelowAndDeletingWould)
{
    // Column A holds the row's first number as text and column B holds it as a number, so after
    // any move each line of the sheet still tells which row it came from.
    QString rows;
    for (int r = 1; r <= 6; ++r)
        rows += QStringLiteral("<row r=\"%1\">").arg(r) + cellXml(r, "A", QStringLiteral("<t>ROW %1</t>").arg(r))
                + QStringLiteral("<c r=\"B%1\"><v>%1</v></c></row>").arg(r);
    // order holds row numbers of the sheet, counted from 1, not offsets into the range. The range
    // becomes as many rows as order names: in the second case five rows replace three, and rows 5
    // and 6 end up as 7 and 8.
    const struct {
        int first, count;
        std::vector<int> order;
    } cases[] = {
        {2, 3, {4, 2, 3}},       // a new order
        {2, 3, {3, 3, 2, 4, 3}}, // a row named thrice is copied: the rows below move down
        {1, 4, {4, 1}},          // rows not named are dropped: the rows below move up
        {3, 2, {}},              // nothing named: the range goes
        {5, 2, {6, 5}},          // the last rows, nothing below
    };
    for (const auto& c : cases) {
        const QString arrangedPath = makePackage(file(QStringLiteral("arranged.xlsx")), rows);
        const QString copiedPath = makePackage(file(QStringLiteral("copied.xlsx")), rows);
        Workbook arranged(arrangedPath);
        arranged.arrangeRows(c.first, c.count, c.order);
        Workbook copied(copiedPath);
        int copies = 0;
        // The copies go below the range one after another, so the source rows above them keep
        // their numbers. For rows 2 to 4 in the order 4, 2, 3 they land in rows 5, 6 and 7, which
        // gives 1 2 3 4 4 2 3 5 6.
        for (const int source : c.order)
            copied.insertCopiedRows(source, 1, c.first + c.count + copies++);
        // Deleting comes last, since the copies need their sources. In the same example, taking
        // out rows 2 to 4 leaves 1 4 2 3 5 6.
        copied.deleteRows(c.first, c.count);
        // Compared once in memory and once more below from the saved files, so a fault that
        // appears only in writing is found too.
        EXPECT_EQ(sheetText(arranged), sheetText(copied)) << "first " << c.first << ", count " << c.count;
        arranged.save();
        copied.save();
        EXPECT_EQ(sheetText(Workbook(arrangedPath)), sheetText(Workbook(copiedPath)));
    }

    Workbook book(makePackage(file(QStringLiteral("refused.xlsx")), rows));
    try {
        // Row 2 is a good source and row 5 is not: the call must refuse the whole order before it
        // moves anything.
        book.arrangeRows(2, 3, {2, 5});
        ADD_FAILURE() << "a row outside the range was taken";
    } catch (const workbook::Error& e) {
        EXPECT_STREQ(e.what(), "Row 5 lies outside rows 2 to 4.");
    }
    // Rows count from 1, so a range starting at row 0 is refused even though nothing is named for
    // it.
    EXPECT_THROW(book.arrangeRows(0, 1, {}), workbook::Error);
    // After both refusals the six rows stand as they were made.
    EXPECT_EQ(lines(sheetText(book), 0, 5), "ROW 1|1\nROW 2|2\nROW 3|3\nROW 4|4\nROW 5|5\nROW 6|6");
}

TEST_F(XlsxSave, InlineTextsReadAsTheirEscapesSayAndSurviveSavesUntouched)
{
    // Each pair is the markup inside the cell and the text it must read as. An escape is resolved
    // once: _x005F_ gives an underscore, and the x0041_ after it stays as it is instead of turning
    // into an A. A carriage return written as _x000D_ survives, while a raw one before a line feed
    // is dropped, as XML's line-end rule says.
    const struct {
        const char* inner;
        const char* shown;
    } texts[] = {
        {"<t>PLAIN</t>", "PLAIN"},
        {"<t>A&amp;B &lt;C&gt; &#x41;&#66;</t>", "A&B <C> AB"},
        {"<t>line_x000D_break</t>", "line\rbreak"},
        {"<t>_x005F_x0041_</t>", "_x0041_"},
        {"<t><![CDATA[<raw> & text]]></t>", "<raw> & text"},
        {"<t xml:space=\"preserve\">  padded  </t>", "  padded  "},
        {"<r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r>", "rich text"},
        {"<t>Caf\xc3\xa9 \xe2\x98\x83</t>", "Caf\u00e9 \u2603"},
        {"<t>two\r\nlines</t>", "two\nlines"},
        {"<t></t>", ""},
    };
    QString rows;
    int r = 0;
    for (const auto& t : texts) {
        ++r;
        rows += QStringLiteral("<row r=\"%1\">").arg(r) + cellXml(r, "A", QString::fromUtf8(t.inner))
                + QStringLiteral("</row>");
    }
    const QString path = makePackage(file(QStringLiteral("texts.xlsx")), rows);
    {
        Workbook book(path);
        // Text i, counted from 0, was put into row i + 1.
        for (std::size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(book.text(int(i) + 1, 1), QString::fromUtf8(texts[i].shown)) << texts[i].inner;
        // A written cell and rows moved: the texts read are copied as they stand.
        book.setText(1, 2, QStringLiteral("new & <written>"));
        // The order 10, 9, and so on to 1 turns the sheet upside down: text i moves from row i + 1
        // to row n - i.
        std::vector<int> reversed;
        for (int n = int(std::size(texts)); n >= 1; --n)
            reversed.push_back(n);
        book.arrangeRows(1, int(std::size(texts)), reversed);
        book.save();
        // A second save from the same open book: the file its own first save wrote must not be
        // taken for a change by another program.
        book.setText(1, 3, QStringLiteral("second save"));
        book.save();
    }
    Workbook again(path);
    const int n = int(std::size(texts));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(again.text(n - i, 1), QString::fromUtf8(texts[i].shown)) << texts[i].inner;
    // Written beside the first text before the rows were turned, this cell moved with it to the
    // last row. The cell checked next was written afterwards, so it stays in row 1.
    EXPECT_EQ(again.text(n, 2), "new & <written>");
    EXPECT_EQ(again.text(1, 3), "second save");
    // The raw part is read as well, because a correct text alone would not show whether the cell's
    // markup had been written anew.
    const QString sheet = QString::fromUtf8(python(
        QStringLiteral("import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode())"),
        {path}));
    // The escaped underscore is text 3, so it now stands in row n - 3, that is row 7. Only the row
    // number in its reference may have changed.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A%1\" t=\"inlineStr\"><is><t>_x005F_x0041_</t></is></c>").arg(n - 3)))
        << "a cell read is saved as it was written";
}

} // namespace
