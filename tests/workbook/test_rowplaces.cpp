// Formulas that take the list's rows by their place (the fourth row of a range, the row a cell
// stands in, a cell named by a text) would show another record's value once the rows moved: the
// rows then stay in list order and the reason names the formula. Formulas that only name cells
// follow their records, in .xlsx and in .xls alike (the .xls files written by LibreOffice headless
// from the same workbooks), and read back so in an independent reader.
#include "workbooktest.h"

#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <vector>

using namespace workbooktest;
using workbook::Workbook;

namespace {

// A list of five records in rows 2 to 6 (Ann, Bob, Cy, Dee, Eve) on the sheet "My List", a price
// table on "Rates" and an empty "Summary"; argument 2 holds Python lines run before the save.
const QString placesListScript = QStringLiteral(R"PY(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.formatting.rule import FormulaRule
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "My List"
ws.append(["Name", "Qty", "Price"])
for i, n in enumerate(["Ann", "Bob", "Cy", "Dee", "Eve"]):
    ws.append([n, i + 1, (i + 1) * 10])
rates = wb.create_sheet("Rates")
for r in range(1, 4):
    rates.cell(r, 1, r)
    rates.cell(r, 2, r * 100)
s = wb.create_sheet("Summary")
exec(sys.argv[2])
wb.save(sys.argv[1])
)PY");

// Rows 2 to 6 put in the order Cy, Ann, Eve, Bob, Dee.
const std::vector<int> listOrder{4, 2, 6, 3, 5};

struct PlaceCase {
    const char* lines;  // Python lines that add the formula
    std::string reason; // why the rows stay; empty when they move
    bool inXls = true;  // the office keeps it in an .xls file as it is
    const char* xlsReason = nullptr; // the reason in an .xls file, when it names the formula otherwise
};

std::string order(const std::string& what)
{
    return what + " depends on the order of the rows being sorted";
}

std::string cell(const char* name, const char* sheet = "My List")
{
    return "the formula in cell " + std::string(name) + " of the worksheet \"" + sheet + "\"";
}

std::string repeatedKey(const std::string& what)
{
    return what + " looks up a key that occurs more than once among the rows being sorted";
}

std::string approximate(const std::string& what)
{
    return what + " looks up the rows being sorted by an approximate match, which depends on their order";
}

const std::vector<PlaceCase>& placeCases()
{
    static const std::vector<PlaceCase> cases{
        // The n-th row of the list, the place of a match, a lookup by an approximate match.
        {"ws['D8'] = '=INDEX(C2:C6,4)'", order(cell("D8"))},
        {"ws['D8'] = '=MATCH(\"Cy\",A2:A6,0)'", order(cell("D8"))},
        {"s['A1'] = \"=VLOOKUP(3,'My List'!B2:C6,2)\"", approximate(cell("A1", "Summary"))},
        {"s['A1'] = \"=VLOOKUP(3,'My List'!B2:C6,2,TRUE)\"", approximate(cell("A1", "Summary"))},
        {"s['A1'] = \"=INDEX('My List'!C2:C6,MATCH(3,'My List'!B2:B6,1))\"", approximate(cell("A1", "Summary"))},
        {"s['A1'] = \"=MATCH(\\\"Cy\\\",'My List'!A:A,0)\"", order(cell("A1", "Summary"))},
        {"ws['D8'] = '=SUMPRODUCT({1,2,3,4,5},TRANSPOSE(C2:C6))'", order(cell("D8"))},
        // A lookup by an exact match of a key that occurs once finds the same record wherever it
        // stands; one whose key column holds a value twice does not.
        {"s['A1'] = \"=VLOOKUP(3,'My List'!B2:C6,2,FALSE)\"", ""},
        {"s['A1'] = \"=VLOOKUP(\\\"cy\\\",'My List'!A:C,3,0)\"", ""},
        {"s['A1'] = \"=INDEX('My List'!C:C,MATCH(\\\"Cy\\\",'My List'!A:A,0))\"", ""},
        {"s['A1'] = \"=_xlfn.XLOOKUP(\\\"Cy\\\",'My List'!A2:A6,'My List'!C2:C6)\"", "", false},
        {"ws['B4'] = 1\ns['A1'] = \"=VLOOKUP(1,'My List'!B2:C6,2,FALSE)\"", repeatedKey(cell("A1", "Summary"))},
        {"ws['B4'] = 1\ns['A1'] = \"=INDEX('My List'!C2:C6,MATCH(1,'My List'!B2:B6,0))\"",
         repeatedKey(cell("A1", "Summary"))},
        {"s['A1'] = \"=_xlfn.XLOOKUP(\\\"Cy\\\",'My List'!A1:A6,'My List'!C2:C6)\"", order(cell("A1", "Summary")), false},
        // A text key with a wildcard is a pattern: the first record it matches is found.
        {"s['A1'] = \"=VLOOKUP(\\\"c*\\\",'My List'!A:C,3,0)\"", order(cell("A1", "Summary"))},
        {"s['A1'] = \"=INDEX('My List'!C:C,MATCH(\\\"?y\\\",'My List'!A:A,0))\"", order(cell("A1", "Summary"))},
        // The first of tied values, a text made in row order, a function this program does not know.
        {"s['A1'] = \"=MODE('My List'!B2:B6)\"", order(cell("A1", "Summary"))},
        {"s['A1'] = \"=_xlfn.MODE.SNGL('My List'!B2:B6)\"", order(cell("A1", "Summary")), false},
        {"s['A1'] = \"=_xlfn.ARRAYTOTEXT('My List'!A2:A6)\"", order(cell("A1", "Summary")), false},
        {"s['A1'] = \"=_xludf.MYSUM(1)\"", order(cell("A1", "Summary")), false},
        // Counting from a cell, the row of a record elsewhere, a row's own number that picks other
        // cells, a cell named by a text.
        {"s['A1'] = \"=OFFSET('My List'!A1,3,2)\"", order(cell("A1", "Summary"))},
        {"ws['D3'] = '=OFFSET(D3,0,-1)'", order(cell("D3"))},
        {"s['A1'] = \"=ROW('My List'!C5)\"", order(cell("A1", "Summary"))},
        {"for r in range(2, 7):\n    ws.cell(r, 4, '=INDEX(Rates!B1:B3,MOD(ROW(),3)+1)')", order(cell("D2"))},
        {"s['A1'] = '=INDIRECT(\"Rates!B2\")'", order(cell("A1", "Summary"))},
        // Names, conditional formats and validations that do the same; a conditional format is
        // named by its cells.
        {"wb.defined_names.append(DefinedName('Fourth', attr_text=\"INDEX('My List'!$C$2:$C$6,4)\"))\n"
         "s['A1'] = '=Fourth'",
         order("the name \"Fourth\"")},
        {"ws.conditional_formatting.add('A2:C6', FormulaRule(formula=['INDEX($B$2:$B$6,ROW()-1)>2']))",
         order("the conditional format of cells A2:C6 of the worksheet \"My List\""), true,
         "the conditional format of cell A2 depends on the order of the rows being sorted"},
        // What only names cells follows its records: a lookup from each record into another
        // table, a row's own number (the rows are numbered as before), banding by it, a count of
        // the rows, a pick among cells.
        {"for r in range(2, 7):\n    ws.cell(r, 4, '=VLOOKUP(B%d,Rates!A1:B3,2,FALSE)' % r)", ""},
        {"ws['D8'] = '=ROW()'\ns['A1'] = '=ROW(Rates!A3)+INDEX(Rates!B1:B3,2)+OFFSET(Rates!A1,1,1)'", ""},
        {"ws['D4'] = '=ROW()-1'", ""},
        {"for r in range(2, 7):\n    ws.cell(r, 4, '=ROW(A%d)-1' % r)", ""},
        {"ws.conditional_formatting.add('A2:C6', FormulaRule(formula=['MOD(ROW(),2)=0']))", ""},
        {"ws.conditional_formatting.add('A2:C6', FormulaRule(formula=['ROW()=3']))", ""},
        {"ws['D8'] = '=ROWS(C2:C6)+SUM(C2:C6)+CHOOSE(2,C2,C3)+SUMPRODUCT(B2:B6,C2:C6)'", ""},
    };
    return cases;
}

// The list of each case as .xlsx and, converted by LibreOffice in one start, as .xls.
class RowPlaces : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        QStringList arguments{QStringLiteral("-env:UserInstallation=file://%1/profile").arg(s_dir->path()),
                              QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                              QStringLiteral("xls:MS Excel 97"), QStringLiteral("--outdir"), s_dir->path()};
        for (std::size_t k = 0; k < placeCases().size(); ++k) {
            python(placesListScript, {xlsx(k), QString::fromUtf8(placeCases()[k].lines)});
            arguments << xlsx(k);
        }
        QProcess office;
        office.start(QStringLiteral("/usr/bin/soffice"), arguments);
        if (!office.waitForFinished(300000))
            office.kill();
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static QString xlsx(std::size_t k) { return s_dir->filePath(QStringLiteral("case%1.xlsx").arg(k)); }
    static QString xls(std::size_t k) { return s_dir->filePath(QStringLiteral("case%1.xls").arg(k)); }

    static std::string reasonFor(const QString& path)
    {
        Workbook book(path);
        return book.whyRowsCannotMove(2, 5, listOrder).toStdString();
    }

    static std::unique_ptr<QTemporaryDir> s_dir;
};

std::unique_ptr<QTemporaryDir> RowPlaces::s_dir;

} // namespace

TEST_F(RowPlaces, AFormulaThatTakesRowsByTheirPlaceKeepsThemInListOrderAndIsNamed)
{
    for (std::size_t k = 0; k < placeCases().size(); ++k) {
        const PlaceCase& c = placeCases()[k];
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(reasonFor(xlsx(k)), c.reason) << ".xlsx";
        if (!c.inXls)
            continue;
        ASSERT_TRUE(QFile::exists(xls(k))) << "the office wrote no .xls";
        EXPECT_EQ(reasonFor(xls(k)), c.xlsReason ? c.xlsReason : c.reason) << ".xls";
    }
}
