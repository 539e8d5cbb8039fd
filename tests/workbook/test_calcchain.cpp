// The calculation chain of an .xlsx workbook (the part that lists every formula cell, each by its
// sheet id and its place) when the list writer moves rows: each listed cell is named at its row's
// new place, the part otherwise stays as it was, and a filled-down formula written out cell by cell
// is listed whole. Workbooks are made with openpyxl, their chain written as spreadsheet programs
// write it, and read back with Python's zipfile and an XML parser.
#include "workbooktest.h"

using namespace workbooktest;
using workbook::Workbook;

namespace {

// A list with formulas on some of its records and a filled-down (shared) total, and a sheet before
// it that takes values of records, one of them filled down over two cells; the sheets' ids are not their places ("My List" has id 1,
// "Front" id 4), as in a workbook whose sheets were reordered. Argument 2: the chain's entries, as
// they stand between its start and end tags; argument 3 (optional): the namespace prefix the chain
// is written with.
const QString chainedListScript = QStringLiteral(R"PY(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
front = wb.active
front.title = "Front"
front["A1"] = 1
front["B1"] = "=A1*2"
front["A2"] = "='My List'!D3"
front["C1"] = "='My List'!B2"
front["C2"] = "='My List'!B3"
ws = wb.create_sheet("My List")
ws.append(["Name", "Qty", "Price", "Total", "Note"])
for r, (name, qty, price) in enumerate([("Ann", 1, 10), ("Bob", 2, 20), ("Cy", 3, 30), ("Dee", 4, 40), ("Eve", 5, 50)], start=2):
    ws.cell(r, 1, name); ws.cell(r, 2, qty); ws.cell(r, 3, price)
    ws.cell(r, 4, "=B%d*C%d" % (r, r))
ws["E3"] = '=A3&" pays late"'
ws["E5"] = '=A5&" moved"'
ws["A7"] = "Total"
ws["D7"] = "=SUM(D2:D6)"
wb.save(sys.argv[1])
z = zipfile.ZipFile(sys.argv[1])
parts = {n: z.read(n) for n in z.namelist()}
z.close()
sheet = parts["xl/worksheets/sheet2.xml"].decode()
sheet = sheet.replace("<f>B2*C2</f>", '<f t="shared" ref="D2:D6" si="0">B2*C2</f>')
for r in range(3, 7):
    sheet = sheet.replace("<f>B%d*C%d</f>" % (r, r), '<f t="shared" si="0"/>')
parts["xl/worksheets/sheet2.xml"] = sheet.encode()
sheet = parts["xl/worksheets/sheet1.xml"].decode()
sheet = sheet.replace("<f>'My List'!B2</f>", '<f t="shared" ref="C1:C2" si="0">\'My List\'!B2</f>')
sheet = sheet.replace("<f>'My List'!B3</f>", '<f t="shared" si="0"/>')
parts["xl/worksheets/sheet1.xml"] = sheet.encode()
book = parts["xl/workbook.xml"].decode()
book = book.replace('sheetId="1"', 'sheetId="4"').replace('sheetId="2"', 'sheetId="1"')
parts["xl/workbook.xml"] = book.encode()
rels = parts["xl/_rels/workbook.xml.rels"].decode()
parts["xl/_rels/workbook.xml.rels"] = rels.replace("</Relationships>",
    '<Relationship Id="rIdChain" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>').encode()
types = parts["[Content_Types].xml"].decode()
parts["[Content_Types].xml"] = types.replace("</Types>",
    '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>').encode()
p = sys.argv[3] if len(sys.argv) > 3 else ""
parts["xl/calcChain.xml"] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    '<' + p + 'calcChain xmlns' + (":" + p[:-1] if p else "") + '="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    + sys.argv[2] + '</' + p + 'calcChain>').encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
)PY");

// What a consumer that checks the chain sees: the chain's entries as sheet!cell in their order
// (an entry without a sheet id is on the sheet of the one before), the formula cells of every
// sheet, and the entries that name a cell without a formula.
const QString chainCheckScript = QStringLiteral(R"PY(
import sys, zipfile, posixpath
import xml.etree.ElementTree as ET
M = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
z = zipfile.ZipFile(sys.argv[1])
rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))}
names, formulas = {}, []
for s in ET.fromstring(z.read("xl/workbook.xml")).iter(M + "sheet"):
    names[s.get("sheetId")] = s.get("name")
    target = rels[s.get(R + "id")]
    part = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join("xl", target))
    for c in ET.fromstring(z.read(part)).iter(M + "c"):
        if c.find(M + "f") is not None:
            formulas.append(s.get("name") + "!" + c.get("r"))
chain, sheet = [], None
for c in ET.fromstring(z.read("xl/calcChain.xml")).iter(M + "c"):
    sheet = c.get("i", sheet)
    chain.append(names[sheet] + "!" + c.get("r"))
print("chain", " ".join(chain))
print("formulas", " ".join(sorted(formulas)))
print("not formulas", " ".join(e for e in chain if e not in formulas) or "none")
)PY");

// The chain's part as it stands in the package.
const QString chainBytesScript = QStringLiteral(R"PY(
import sys, zipfile
sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("xl/calcChain.xml").decode())
)PY");

// Rows 2 to 6 (Ann, Bob, Cy, Dee, Eve) put in the order Dee, Eve, Ann, Bob, Cy: old row 5 goes to
// 2, 6 to 3, 2 to 4, 3 to 5 and 4 to 6.
const std::vector<int> newOrder{5, 6, 2, 3, 4};

class CalcChain : public TempFolder {
protected:
    QString makeList(const QString& entries, const QString& prefix = QString())
    {
        const QString path = file(QStringLiteral("list.xlsx"));
        QFile::remove(path);
        python(chainedListScript, {path, entries, prefix});
        return path;
    }
    static void moveRows(const QString& path)
    {
        Workbook book(path);
        book.setActiveSheet(2);
        ASSERT_EQ(book.whyRowsCannotMove(2, 5, newOrder).toStdString(), "");
        book.arrangeRows(2, 5, newOrder);
        book.save();
    }
};

// Every formula cell listed, as a spreadsheet program lists them: the sheet id only where the sheet
// changes, some entries starting a new level of dependence.
const char* const fullChain = R"(<c r="D2" i="1"/><c r="D3"/><c r="D4"/><c r="D5"/><c r="D6"/><c r="E3" l="1"/>)"
                              R"(<c r="E5"/><c r="D7" l="1"/><c r="A2" i="4"/><c r="B1"/><c r="C1"/><c r="C2"/>)";

// The formula cells of the saved workbook, each named by the chain and no other.
const char* const savedFormulas =
    "formulas Front!A2 Front!B1 Front!C1 Front!C2 My List!D2 My List!D3 My List!D4 My List!D5 My List!D6 "
    "My List!D7 My List!E2 My List!E5\n"
    "not formulas none\n";

} // namespace

TEST_F(CalcChain, EachListedCellIsNamedAtItsRowsNewPlaceAndNothingElseOfThePartChanges)
{
    const QString path = makeList(QString::fromLatin1(fullChain));
    moveRows(path);
    EXPECT_EQ(python(chainBytesScript, {path}).toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
              "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
              "<c r=\"D4\" i=\"1\"/><c r=\"D5\"/><c r=\"D6\"/><c r=\"D2\"/><c r=\"D3\"/><c r=\"E5\" l=\"1\"/>"
              "<c r=\"E2\"/><c r=\"D7\" l=\"1\"/><c r=\"A2\" i=\"4\"/><c r=\"B1\"/><c r=\"C1\"/><c r=\"C2\"/></calcChain>");
    EXPECT_EQ(python(chainCheckScript, {path}).toStdString(),
              std::string("chain My List!D4 My List!D5 My List!D6 My List!D2 My List!D3 My List!E5 My List!E2 "
                          "My List!D7 Front!A2 Front!B1 Front!C1 Front!C2\n")
                  + savedFormulas);
}

TEST_F(CalcChain, AFilledDownFormulaWrittenOutCellByCellIsListedWhole)
{
    const struct {
        const char* what;
        const char* entries;
        const char* chain;
    } cases[] = {
        {"only the cell that holds the formula listed",
         R"(<c r="D2" i="1"/><c r="E3"/><c r="E5"/><c r="D7"/><c r="A2" i="4"/><c r="B1"/><c r="C1"/><c r="C2"/>)",
         "chain My List!D4 My List!D2 My List!D3 My List!D5 My List!D6 My List!E5 My List!E2 My List!D7 "
         "Front!A2 Front!B1 Front!C1 Front!C2\n"},
        {"some of its cells listed, in the chain's own order, entries written with end tags",
         R"(<c r="E3" i="1"></c><c r="D5"></c><c r="D3"></c><c r="E5"/><c r="D7"/><c r="B1" i="4"/><c r="A2"/>)"
         R"(<c r="C2"/><c r="C1"/>)",
         "chain My List!E5 My List!D2 My List!D5 My List!D3 My List!D4 My List!D6 My List!E2 My List!D7 "
         "Front!B1 Front!A2 Front!C2 Front!C1\n"},
        {"the groups listed on the sheet of the entry before, one of them on a sheet whose rows stay",
         R"(<c r="A2" i="4"/><c r="C1"/><c r="B1"/><c r="E3" i="1"/><c r="E5"/><c r="D7"/><c r="D6"/>)",
         "chain Front!A2 Front!C1 Front!C2 Front!B1 My List!E5 My List!E2 My List!D7 My List!D3 My List!D2 "
         "My List!D4 My List!D5 My List!D6\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = makeList(QString::fromLatin1(c.entries));
        moveRows(path);
        EXPECT_EQ(python(chainCheckScript, {path}).toStdString(), c.chain + std::string(savedFormulas));
    }
}

TEST_F(CalcChain, AChainThatLeavesAFilledDownFormulaOutGetsNoneOfItsCells)
{
    // A chain need not list every formula; what it did not list it does not get.
    const QString path = makeList(QStringLiteral(R"(<c r="E3" i="1"/><c r="E5"/><c r="D7"/>)"));
    moveRows(path);
    EXPECT_EQ(python(chainBytesScript, {path}).toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
              "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
              "<c r=\"E5\" i=\"1\"/><c r=\"E2\"/><c r=\"D7\"/></calcChain>");
}

TEST_F(CalcChain, AChainWithNothingOnTheMovedRowsIsKeptAsItWas)
{
    const QString entries = QStringLiteral(R"(<c r="D7" i="1"/><c r="B1" i="4"/>)");
    const QString path = makeList(entries);
    const QByteArray before = python(chainBytesScript, {path});
    moveRows(path);
    EXPECT_EQ(python(chainBytesScript, {path}).toStdString(), before.toStdString());
}

TEST_F(CalcChain, AChainWrittenWithAPrefixAndLineBreaksKeepsThemAndItsQuotes)
{
    const QString path = makeList(QStringLiteral("\n  <x:c i='1' r='D2'/>\n  <x:c r='E3' />\n  <x:c r='D7'/>\n"),
                                  QStringLiteral("x:"));
    moveRows(path);
    EXPECT_EQ(python(chainBytesScript, {path}).toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
              "<x:calcChain xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
              "  <x:c i='1' r='D4'/><x:c r=\"D2\"/><x:c r=\"D3\"/><x:c r=\"D5\"/><x:c r=\"D6\"/>\n"
              "  <x:c r='E5' />\n"
              "  <x:c r='D7'/>\n"
              "</x:calcChain>");
}
