// Rows of an .xlsx list put in a new order, as the list writer puts them in container order: every
// formula that refers to a moved row (in its own sheet or another, relative or absolute, filled down
// as one shared formula), every note, hyperlink and merge on it, and its height go with it; what
// cannot follow is told before anything moves. Workbooks are made and read back with openpyxl.
#include "workbooktest.h"

using namespace workbooktest;
using workbook::Workbook;

namespace {

// A list as a mailer keeps it: per record a total over its own cells (filled down as one shared
// formula, as a spreadsheet program writes a filled-down column), its share of the total row, and
// a text made from its cells; a note, two hyperlinks, a merged pair of cells and a taller row on
// records; a second sheet that takes values of single records and of the whole list. Argument 2:
// Python lines run on the workbook before it is saved, to add what a case needs; argument 3: lines
// run on its parts (parts, by name) before they are written, for what openpyxl does not write.
const QString listScript = QStringLiteral(R"PY(
import sys, re, zipfile, shutil, openpyxl
from openpyxl.comments import Comment
from openpyxl.worksheet.hyperlink import Hyperlink
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "My List"
ws.append(["Name", "Qty", "Price", "Total", "Share", "Label"])
for r, (name, qty, price) in enumerate([("Ann", 1, 10), ("Bob", 2, 20), ("Cy", 3, 30), ("Dee", 4, 40), ("Eve", 5, 50)], start=2):
    ws.cell(r, 1, name); ws.cell(r, 2, qty); ws.cell(r, 3, price)
    ws.cell(r, 4, "=B%d*C%d" % (r, r))
    ws.cell(r, 5, "=D%d/$D$7" % r)
    ws.cell(r, 6, '=IF(B%d>2,"big "&A%d,A%d)' % (r, r, r))
ws["A7"] = "Total"
ws["B7"] = "=SUM($B$2:$B$6)"
ws["D7"] = "=SUM(D2:D6)"
ws["B3"].comment = Comment("Bob pays late", "clerk")
ws["A4"].hyperlink = "https://example.com/cy"
ws["C5"].hyperlink = Hyperlink(ref="C5", location="'My List'!A6", display="next")
ws.merge_cells("G5:H5")
ws["G5"] = "merged for Dee"
ws.row_dimensions[4].height = 30
s = wb.create_sheet("Summary")
s["A1"] = "='My List'!D3"
s["A2"] = "=SUM('My List'!B2:B6)"
s["A3"] = "='My List'!$A$5&\" and \"&'My List'!A2"
exec(sys.argv[2] if len(sys.argv) > 2 else "")
wb.save(sys.argv[1])
# The total column filled down as one shared formula.
z = zipfile.ZipFile(sys.argv[1])
parts = {n: z.read(n) for n in z.namelist()}
z.close()
sheet = parts["xl/worksheets/sheet1.xml"].decode()
sheet = sheet.replace("<f>B2*C2</f>", '<f t="shared" ref="D2:D6" si="0">B2*C2</f>')
for r in range(3, 7):
    sheet = sheet.replace("<f>B%d*C%d</f>" % (r, r), '<f t="shared" si="0"/>')
parts["xl/worksheets/sheet1.xml"] = sheet.encode()
exec(sys.argv[3] if len(sys.argv) > 3 else "")
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
)PY");

// What openpyxl reads back: each cell's value or formula, the notes, hyperlinks, merges and row
// heights of the list, and the second sheet.
const QString readBackScript = QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["My List"]
for row in ws.iter_rows(min_row=2, max_row=7, max_col=6):
    print("|".join("" if c.value is None else str(c.value) for c in row))
print("notes", sorted((c.coordinate, c.comment.text) for row in ws.iter_rows() for c in row if c.comment))
print("links", sorted((h.ref, h.target or "", h.location or "") for h in ws._hyperlinks) or
      sorted((c.coordinate, c.hyperlink.target or "", c.hyperlink.location or "") for row in ws.iter_rows() for c in row if c.hyperlink))
print("merged", sorted(str(m) for m in ws.merged_cells.ranges), ws["G2"].value, ws["G5"].value)
print("heights", sorted((r, d.height) for r, d in ws.row_dimensions.items() if d.height))
s = wb["Summary"]
print("summary", s["A1"].value, s["A2"].value, s["A3"].value)
)PY");

// Python lines for the list's parts that add the cache of a pivot table whose data are the cells
// ref of the list.
std::string pivotCacheOf(const char* ref)
{
    return std::string("parts['xl/pivotCache/pivotCacheDefinition1.xml'] = ('<pivotCacheDefinition "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" refreshOnLoad=\"1\">"
                       "<cacheSource type=\"worksheet\"><worksheetSource ref=\"")
        + ref
        + "\" sheet=\"My List\"/></cacheSource><cacheFields count=\"1\"><cacheField name=\"Name\" numFmtId=\"0\"/>"
          "</cacheFields></pivotCacheDefinition>').encode()";
}

// Python lines that put argument 2 into the list's sheet part before its drawing of notes, for
// what openpyxl does not write.
const QString addToSheetScript = QStringLiteral(R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
parts = {n: z.read(n) for n in z.namelist()}
z.close()
sheet = parts["xl/worksheets/sheet1.xml"].decode()
assert "<legacyDrawing" in sheet
sheet = sheet.replace("<legacyDrawing", sys.argv[2] + "<legacyDrawing")
parts["xl/worksheets/sheet1.xml"] = sheet.encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
)PY");

// The first stretch of the list's sheet part that the regular expression (argument 2) matches.
const QString sheetPartMatchScript = QStringLiteral(R"PY(
import sys, re, zipfile
sheet = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(re.search(sys.argv[2], sheet).group(0))
)PY");

// Rows 2 to 6 (Ann, Bob, Cy, Dee, Eve) put in the order Dee, Eve, Ann, Bob, Cy.
const std::vector<int> newOrder{5, 6, 2, 3, 4};

class RowsFollow : public TempFolder {
protected:
    QString makeList(const QString& more = QString(), const QString& parts = QString())
    {
        const QString path = file(QStringLiteral("list.xlsx"));
        QFile::remove(path);
        python(listScript, {path, more, parts});
        return path;
    }
};

} // namespace

TEST_F(RowsFollow, FormulasNotesLinksMergesAndHeightsGoWithTheirRows)
{
    const QString path = makeList();
    {
        Workbook book(path);
        EXPECT_EQ(book.whyRowsCannotMove(2, 5, newOrder).toStdString(), "");
        book.arrangeRows(2, 5, newOrder);
        book.save();
    }
    EXPECT_EQ(python(readBackScript, {path}).toStdString(),
              "Dee|4|40|=B2*C2|=D2/$D$7|=IF(B2>2,\"big \"&A2,A2)\n"
              "Eve|5|50|=B3*C3|=D3/$D$7|=IF(B3>2,\"big \"&A3,A3)\n"
              "Ann|1|10|=B4*C4|=D4/$D$7|=IF(B4>2,\"big \"&A4,A4)\n"
              "Bob|2|20|=B5*C5|=D5/$D$7|=IF(B5>2,\"big \"&A5,A5)\n"
              "Cy|3|30|=B6*C6|=D6/$D$7|=IF(B6>2,\"big \"&A6,A6)\n"
              "Total|=SUM($B$2:$B$6)||=SUM(D2:D6)||\n"
              "notes [('B5', 'Bob pays late')]\n"
              "links [('A6', 'https://example.com/cy', ''), ('C2', '', \"'My List'!A3\")]\n"
              "merged ['G2:H2'] merged for Dee None\n"
              "heights [(6, 30.0)]\n"
              "summary ='My List'!D5 =SUM('My List'!B2:B6) ='My List'!$A$2&\" and \"&'My List'!A4\n");
}

TEST_F(RowsFollow, RowsMovedTwiceBeforeASaveFollowBothMoves)
{
    const QString path = makeList();
    {
        Workbook book(path);
        book.arrangeRows(2, 5, {6, 5, 4, 3, 2}); // Eve, Dee, Cy, Bob, Ann
        book.arrangeRows(2, 5, {3, 2, 6, 5, 4}); // Dee, Eve, Ann, Bob, Cy
        book.save();
    }
    const std::string text = python(readBackScript, {path}).toStdString();
    EXPECT_EQ(lines(text, 0, 0), "Dee|4|40|=B2*C2|=D2/$D$7|=IF(B2>2,\"big \"&A2,A2)");
    EXPECT_EQ(lines(text, 4, 4), "Cy|3|30|=B6*C6|=D6/$D$7|=IF(B6>2,\"big \"&A6,A6)");
    EXPECT_EQ(lines(text, 10, 10), "summary ='My List'!D5 =SUM('My List'!B2:B6) ='My List'!$A$2&\" and \"&'My List'!A4");
}

TEST_F(RowsFollow, WhatWouldPointAtOtherRowsKeepsTheRowsWhereTheyAre)
{
    const struct {
        const char* what;
        const char* python;
        const char* reason;
        std::string parts = "";
    } cases[] = {
        {"a sum over some of the rows", "s['A4'] = \"=SUM('My List'!B3:B5)\"",
         "the formula in cell A4 of the worksheet \"Summary\" refers to some of the rows being sorted but not to all of them"},
        {"a formula of the list over two of its rows", "ws['I3'] = '=B3+B4'", ""},
        {"a sum over records that stay together", "s['A4'] = \"=SUM('My List'!B2:B4)\"", ""},
        {"a range over two of its rows", "ws['I3'] = '=SUM(B4:B5)'",
         "the formula in cell I3 of the worksheet \"My List\" refers to some of the rows being sorted but not to all of them"},
        {"a name of one record",
         "from openpyxl.workbook.defined_name import DefinedName\n"
         "wb.defined_names.append(DefinedName('Bobs', attr_text=\"'My List'!$B$3\"))",
         "the name \"Bobs\" refers to some of the rows being sorted but not to all of them"},
        {"a name of the whole list",
         "from openpyxl.workbook.defined_name import DefinedName\n"
         "wb.defined_names.append(DefinedName('All', attr_text=\"'My List'!$A$1:$F$7\"))",
         ""},
        {"cells merged across two records that stay together", "ws.merge_cells('I3:I4')", ""},
        {"cells merged across two records", "ws.merge_cells('I4:I5')",
         "cells I4:I5 are merged across rows being sorted"},
        {"a conditional format of two rows",
         "from openpyxl.formatting.rule import CellIsRule\n"
         "ws.conditional_formatting.add('B3:B4', CellIsRule(operator='greaterThan', formula=['2']))",
         "the conditional format of cells B3:B4 refers to some of the rows being sorted but not to all of them"},
        {"a conditional format of the column, each row by its own cells",
         "from openpyxl.formatting.rule import FormulaRule\n"
         "ws.conditional_formatting.add('A2:A6', FormulaRule(formula=['$B2>2']))",
         ""},
        {"a conditional format that looks at the row above",
         "from openpyxl.formatting.rule import FormulaRule\n"
         "ws.conditional_formatting.add('A2:A6', FormulaRule(formula=['$B1>2']))",
         "the conditional format of cells A2:A6 of the worksheet \"My List\" refers to some of the rows being sorted but"
         " not to all of them"},
        {"a validation of one record",
         "from openpyxl.worksheet.datavalidation import DataValidation\n"
         "dv = DataValidation(type='whole', operator='greaterThan', formula1='0')\n"
         "ws.add_data_validation(dv)\ndv.add('B4')",
         "the validation of cells B4 refers to some of the rows being sorted but not to all of them"},
        {"a filter over the whole list", "ws.auto_filter.ref = 'A1:F7'", ""},
        {"a pivot table over the whole list", "", "", pivotCacheOf("A1:F7")},
        {"a pivot table over two records", "",
         "a chart or pivot table refers to some of the rows being sorted but not to all of them", pivotCacheOf("A3:F4")},
        {"a conditional format of another sheet that looks at one record",
         "from openpyxl.formatting.rule import FormulaRule\n"
         "s.conditional_formatting.add('B1', FormulaRule(formula=[\"'My List'!$B$3>2\"]))",
         "the conditional format of cells B1 of the worksheet \"Summary\" refers to some of the rows being sorted but "
         "not to all of them"},
        {"a validation of another sheet that offers every record's name",
         "from openpyxl.worksheet.datavalidation import DataValidation\n"
         "dv = DataValidation(type='list', formula1=\"'My List'!$A$2:$A$6\")\n"
         "s.add_data_validation(dv)\ndv.add('B1')",
         ""},
        {"a filter over two of its rows", "ws.auto_filter.ref = 'A3:F4'",
         "the filter of the worksheet \"My List\" refers to some of the rows being sorted but not to all of them"},
        {"a table over the whole list",
         "from openpyxl.worksheet.table import Table\nws.add_table(Table(displayName='Records', ref='A1:F7'))", ""},
        {"a table over two of its rows",
         "from openpyxl.worksheet.table import Table\nws.add_table(Table(displayName='Records', ref='A3:F4'))",
         "a table of the worksheet \"My List\" refers to some of the rows being sorted but not to all of them"},
        {"a print area of the whole list and its heading printed on each page",
         "ws.print_area = 'A1:F7'\nws.print_title_rows = '1:1'", ""},
        {"a print area of two records", "ws.print_area = 'A3:F4'",
         "the print area of the worksheet \"My List\" refers to some of the rows being sorted but not to all of them"},
        {"a chart of the whole list placed below it",
         "from openpyxl.chart import BarChart, Reference\n"
         "chart = BarChart()\nchart.add_data(Reference(ws, min_col=4, min_row=1, max_row=6), titles_from_data=True)\n"
         "ws.add_chart(chart, 'B12')",
         ""},
        {"a chart placed on the records",
         "from openpyxl.chart import BarChart, Reference\n"
         "chart = BarChart()\nchart.add_data(Reference(ws, min_col=4, min_row=1, max_row=6), titles_from_data=True)\n"
         "ws.add_chart(chart, 'J4')",
         "a picture or chart lies on the rows being sorted"},
        {"a chart of one record",
         "from openpyxl.chart import BarChart, Reference\n"
         "chart = BarChart()\nchart.add_data(Reference(ws, min_col=2, max_col=3, min_row=3, max_row=3))\n"
         "ws.add_chart(chart, 'B12')",
         "a chart or pivot table refers to some of the rows being sorted but not to all of them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = makeList(QString::fromUtf8(c.python), QString::fromStdString(c.parts));
        const QByteArray before = readAll(path);
        Workbook book(path);
        EXPECT_EQ(book.whyRowsCannotMove(2, 5, newOrder).toStdString(), c.reason);
        // Nothing of the file changes by asking.
        EXPECT_EQ(readAll(path), before);
    }
}

TEST_F(RowsFollow, AListWithoutFormulasMovesAndKeepsItsOtherParts)
{
    const QString path = file(QStringLiteral("plain.xlsx"));
    python(QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for r in range(1, 7):
    ws.append(["name %d" % r, r])
wb.create_sheet("Other")["A1"] = "=Sheet!A3"
wb.save(sys.argv[1])
)PY"),
           {path});
    {
        Workbook book(path);
        EXPECT_EQ(book.whyRowsCannotMove(1, 6, {6, 5, 4, 3, 2, 1}).toStdString(), "");
        book.arrangeRows(1, 6, {6, 5, 4, 3, 2, 1});
        book.save();
    }
    EXPECT_EQ(python(QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(",".join(str(c.value) for c in wb["Sheet"]["A"]), wb["Other"]["A1"].value)
)PY"),
                     {path})
                  .toStdString(),
              "name 6,name 5,name 4,name 3,name 2,name 1 =Sheet!A4\n");
}

TEST_F(RowsFollow, AWatchedCellAndACellsSmartTagsGoWithTheirRow)
{
    const QString path = makeList();
    python(addToSheetScript, {path, QStringLiteral("<cellWatches><cellWatch r=\"B3\"/><cellWatch r=\"D7\"/></cellWatches>"
                                                 "<smartTags><cellSmartTags r=\"A4\"><cellSmartTag type=\"0\"/>"
                                                 "</cellSmartTags></smartTags>")});
    {
        Workbook book(path);
        EXPECT_EQ(book.whyRowsCannotMove(2, 5, newOrder).toStdString(), "");
        book.arrangeRows(2, 5, newOrder);
        book.save();
    }
    EXPECT_EQ(python(sheetPartMatchScript, {path, QStringLiteral("<cellWatches>.*</smartTags>")}).toStdString(),
              "<cellWatches><cellWatch r=\"B5\"/><cellWatch r=\"D7\"/></cellWatches>"
              "<smartTags><cellSmartTags r=\"A6\"><cellSmartTag type=\"0\"/></cellSmartTags></smartTags>\n");
}

// A dismissed error check (a ZIP code kept as text, say) is a mark of its cell alone: it never keeps
// the rows from moving, and a range of them that the move cuts through goes row by row with its rows.
TEST_F(RowsFollow, DismissedErrorChecksGoWithTheirCells)
{
    const QString path = makeList();
    python(addToSheetScript, {path, QStringLiteral("<ignoredErrors><ignoredError sqref=\"B3 D4:E5 A2:F7\" "
                                                 "numberStoredAsText=\"1\"/><ignoredError sqref=\"$C$6\" "
                                                 "formula=\"1\"/></ignoredErrors>")});
    {
        Workbook book(path);
        EXPECT_EQ(book.whyRowsCannotMove(2, 5, newOrder).toStdString(), "");
        book.arrangeRows(2, 5, newOrder);
        book.save();
    }
    // Rows 2 to 6 went to 4, 5, 6, 2, 3; a range over all of them stays as it is.
    EXPECT_EQ(python(sheetPartMatchScript, {path, QStringLiteral("<ignoredErrors>.*</ignoredErrors>")}).toStdString(),
              "<ignoredErrors><ignoredError sqref=\"B5 D6:E6 D2:E2 A2:F7\" numberStoredAsText=\"1\"/>"
              "<ignoredError sqref=\"$C$3\" formula=\"1\"/></ignoredErrors>\n");
}

TEST_F(RowsFollow, AControlOnTheRowsOrNamingSomeOfTheirCellsKeepsTheRowsWhereTheyAre)
{
    // Controls drawn over the list as a spreadsheet program keeps them: a shape beside the notes'
    // shapes (argument 2: its anchor, columns and rows from 0; argument 3: the cells it names), and
    // a control with its own properties part (argument 4: the cell it sets) anchored in the sheet
    // (argument 5: its top row from 0). An empty argument leaves that one out.
    const QString addControls = QStringLiteral(R"PY(
import sys, zipfile
path, anchor, names, link, top = sys.argv[1:6]
z = zipfile.ZipFile(path)
parts = {n: z.read(n) for n in z.namelist()}
z.close()
if anchor:
    vml = parts["xl/drawings/commentsDrawing1.vml"].decode()
    parts["xl/drawings/commentsDrawing1.vml"] = vml.replace("</xml>",
        '<v:shape xmlns:v="urn:schemas-microsoft-com:vml" id="_x0000_s1100" type="#_x0000_t201">'
        '<x:ClientData xmlns:x="urn:schemas-microsoft-com:office:excel" ObjectType="Checkbox">'
        '<x:Anchor>' + anchor + '</x:Anchor>' + names + '<x:Checked>1</x:Checked></x:ClientData></v:shape></xml>').encode()
if link:
    parts["xl/ctrlProps/ctrlProp1.xml"] = ('<formControlPr xmlns="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" '
        'objectType="CheckBox" fmlaLink="' + link + '" lct="nil"/>').encode()
    rels = parts["xl/worksheets/_rels/sheet1.xml.rels"].decode()
    parts["xl/worksheets/_rels/sheet1.xml.rels"] = rels.replace("</Relationships>",
        '<Relationship Id="rIdCtrl" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/ctrlProp" '
        'Target="../ctrlProps/ctrlProp1.xml"/></Relationships>').encode()
    sheet = parts["xl/worksheets/sheet1.xml"].decode()
    parts["xl/worksheets/sheet1.xml"] = sheet.replace("</worksheet>",
        '<controls xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<control shapeId="1100" r:id="rIdCtrl" name="Check Box 1"><controlPr defaultSize="0" autoPict="0">'
        '<anchor moveWithCells="1"><from><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>' + top +
        '</xdr:row><xdr:rowOff>0</xdr:rowOff></from><to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>' + top +
        '</xdr:row><xdr:rowOff>18</xdr:rowOff></to></anchor></controlPr></control></controls></worksheet>').encode()
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
)PY");
    const QString onRows = QStringLiteral("a control or embedded object lies on the rows being sorted");
    const QString namesRows = QStringLiteral(
        "a control of the worksheet \"My List\" refers to some of the rows being sorted but not to all of them");
    const struct {
        const char* what;
        QStringList arguments;
        QString reason;
    } cases[] = {
        {"a check box in a record's row", {"8, 0, 2, 2, 9, 0, 2, 18", "", "", ""}, onRows},
        {"a check box reaching down into the first record's row", {"8, 0, 0, 2, 9, 0, 1, 18", "", "", ""}, onRows},
        {"a check box below the list that sets a record's cell",
         {"8, 0, 10, 2, 9, 0, 10, 18", "<x:FmlaLink>$I$3</x:FmlaLink>", "", ""}, namesRows},
        {"a list box below the list that takes its entries from every record and sets a cell below it",
         {"8, 0, 10, 2, 9, 0, 10, 18", "<x:FmlaRange>$A$2:$A$6</x:FmlaRange><x:FmlaLink>$I$12</x:FmlaLink>", "", ""},
         ""},
        {"a control whose properties set a record's cell", {"", "", "$I$3", "10"}, namesRows},
        {"a control anchored on a record's row that sets a cell below the list", {"", "", "$I$12", "3"}, onRows},
        {"a control below the list that sets a cell below it", {"", "", "'My List'!$I$12", "10"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = makeList();
        python(addControls, QStringList{path} + c.arguments);
        Workbook book(path);
        EXPECT_EQ(book.whyRowsCannotMove(2, 5, newOrder).toStdString(), c.reason.toStdString());
    }
}

TEST_F(RowsFollow, AHyperlinkOfAnotherSheetLeadsToTheRecordItLedTo)
{
    // One on the sheet that holds formulas over the list, some on a sheet without formulas.
    const QString path = makeList(QStringLiteral(
        "s['B1'].hyperlink = Hyperlink(ref='B1', location=\"'My List'!A3\", display='Bob')\n"
        "index = wb.create_sheet('Index')\n"
        "index['A1'].hyperlink = Hyperlink(ref='A1', location=\"'My List'!B5:C6\", display='Dee and Eve')\n"
        "index['A2'].hyperlink = Hyperlink(ref='A2', location=\"'My List'!A7\", display='Total')\n"
        "index['A3'].hyperlink = Hyperlink(ref='A3', location='Summary!A1', display='Summary')\n"
        "index['A4'].hyperlink = 'https://example.com/list'\n"));
    {
        Workbook book(path);
        EXPECT_EQ(book.whyRowsCannotMove(2, 5, newOrder).toStdString(), "");
        book.arrangeRows(2, 5, newOrder);
        book.save();
    }
    EXPECT_EQ(python(QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for name in ("Summary", "Index"):
    print(name, sorted((h.ref, h.location or h.target or "") for h in wb[name]._hyperlinks) or
          sorted((c.coordinate, c.hyperlink.location or c.hyperlink.target or "") for row in wb[name].iter_rows() for c in row if c.hyperlink))
)PY"),
                     {path})
                  .toStdString(),
              "Summary [('B1', \"'My List'!A5\")]\n"
              "Index [('A1', \"'My List'!B2:C3\"), ('A2', \"'My List'!A7\"), ('A3', 'Summary!A1'), ('A4', 'https://example.com/list')]\n");
}

// What a reference is is told apart from what only looks like one: a row fixed with "$" in a formula
// filled down stays that row in every cell; a sheet named in other letters is the same sheet; a
// text in quotes is text; a column past ZZ is a column.
TEST_F(RowsFollow, FixedRowsSheetNamesInOtherLettersQuotedTextAndLongColumnsAreToldApart)
{
    const QString path = makeList(QStringLiteral(R"PY(
ws["C9"] = 2
ws["AAA3"] = "Bob's mark"
ws["A9"] = '="A3 is "&A3'
ws["A10"] = "=AAA3"
s["A4"] = "='my list'!A3"
)PY"),
                                  QStringLiteral(R"PY(
sheet = parts["xl/worksheets/sheet1.xml"]
assert b'si="0">B2*C2</f>' in sheet
parts["xl/worksheets/sheet1.xml"] = sheet.replace(b'si="0">B2*C2</f>', b'si="0">B2*C2*$C$9</f>')
)PY"));
    {
        Workbook book(path);
        ASSERT_EQ(book.whyRowsCannotMove(2, 5, newOrder).toStdString(), "");
        book.arrangeRows(2, 5, newOrder);
        book.save();
    }
    EXPECT_EQ(python(QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["My List"]
print(" ".join(ws.cell(r, 4).value for r in range(2, 7)))
print(ws["A9"].value, ws["A10"].value, ws["AAA5"].value, wb["Summary"]["A4"].value)
)PY"),
                     {path})
                  .toStdString(),
              "=B2*C2*$C$9 =B3*C3*$C$9 =B4*C4*$C$9 =B5*C5*$C$9 =B6*C6*$C$9\n"
              "=\"A3 is \"&A5 =AAA5 Bob's mark ='my list'!A5\n");
}
