// Cells written into workbooks that other programs made, read back by the independent readers
// (openpyxl, xlrd): the column names of an .xlsx past Z, and the TRUE and FALSE cells of an .xls
// that is saved with its rows moved.
#include "workbooktest.h"

using namespace workbooktest;
using workbook::Workbook;

namespace {

// Every cell of the first sheet that holds a value, as openpyxl names and reads it: "B3=text".
const QString xlsxCellsScript = QStringLiteral(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in ws.iter_rows():
    for cell in row:
        if cell.value is not None:
            print("%s=%s" % (cell.coordinate, cell.value))
)PY");

class WrittenCells : public TempFolder {};

} // namespace

TEST_F(WrittenCells, XlsxColumnsPastZAreNamedAsSpreadsheetsNameThem)
{
    const QString path = file(QStringLiteral("wide.xlsx"));
    python(QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "NAME"
ws["A2"] = "Ann"
wb.save(sys.argv[1])
)PY"),
           {path});
    // Each column at the turn of a letter, and the last column a sheet has.
    const std::vector<std::pair<int, const char*>> columns{{25, "Y"},     {26, "Z"},     {27, "AA"},
                                                           {52, "AZ"},    {53, "BA"},    {702, "ZZ"},
                                                           {703, "AAA"},  {728, "AAZ"},  {16384, "XFD"}};
    {
        Workbook book(path);
        for (const auto& [column, name] : columns)
            book.setText(2, column, QStringLiteral("c%1").arg(column));
        book.save();
    }
    QStringList expected{QStringLiteral("A1=NAME"), QStringLiteral("A2=Ann")};
    for (const auto& [column, name] : columns)
        expected << QStringLiteral("%1%2=c%3").arg(QLatin1String(name)).arg(2).arg(column);
    EXPECT_EQ(QString::fromUtf8(python(xlsxCellsScript, {path})).trimmed().split(u'\n'), expected);

    Workbook again(path);
    for (const auto& [column, name] : columns)
        EXPECT_EQ(again.text(2, column), QStringLiteral("c%1").arg(column)) << name;
}

TEST_F(WrittenCells, XlsBooleansKeepTheirValuesWhenSavedAndMoved)
{
    const QString path = file(QStringLiteral("flags.xls"));
    python(QStringLiteral(R"PY(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("Mailing")
for c, h in enumerate(["NAME", "ZIP", "RESIDENTIAL", "SIGNATURE"]):
    ws.write(0, c, h)
for r, (name, zip5, residential, signature) in enumerate(
        [("Ann", "78701", True, False), ("Bob", "75201", False, True), ("Cy", "78702", True, True)], start=1):
    ws.write(r, 0, name)
    ws.write(r, 1, zip5)
    ws.write(r, 2, residential)
    ws.write(r, 3, signature)
wb.save(sys.argv[1])
)PY"),
           {path});
    const QString dumpScript = QStringLiteral(R"PY(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in range(s.nrows):
    out = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        out.append("bool:%d" % cell.value if cell.ctype == xlrd.XL_CELL_BOOLEAN else str(cell.value))
    print("|".join(out))
)PY");
    {
        Workbook book(path);
        EXPECT_EQ(book.text(2, 3), QStringLiteral("TRUE"));
        EXPECT_EQ(book.text(2, 4), QStringLiteral("FALSE"));
        book.setText(1, 5, QStringLiteral("SEQ"));
        book.setText(2, 5, QStringLiteral("000003"));
        // The rows in another order: Cy, Bob, Ann.
        book.arrangeRows(2, 3, {4, 3, 2});
        book.save();
    }
    EXPECT_EQ(python(dumpScript, {path}).trimmed().toStdString(),
              "NAME|ZIP|RESIDENTIAL|SIGNATURE|SEQ\n"
              "Cy|78702|bool:1|bool:1|\n"
              "Bob|75201|bool:0|bool:1|\n"
              "Ann|78701|bool:1|bool:0|000003");
    Workbook again(path);
    EXPECT_EQ(sheetText(again), "NAME|ZIP|RESIDENTIAL|SIGNATURE|SEQ\n"
                                "Cy|78702|TRUE|TRUE|\n"
                                "Bob|75201|FALSE|TRUE|\n"
                                "Ann|78701|TRUE|FALSE|000003");
}
