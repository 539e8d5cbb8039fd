// Lists as LibreOffice (run headless) saves them, with a filter on their heading and notes on their
// records: the rows move, and what the office drew for them stays where a reader expects it.
#include "workbooktest.h"

#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <vector>

using namespace workbooktest;
using workbook::Workbook;

namespace {

// A list of five records in rows 2 to 6 (Ann, Bob, Cy, Dee, Eve) with a filter over it and notes
// on Ann's and Eve's names.
const QString filteredListScript = QStringLiteral(R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "List"
ws.append(["Name", "Zip"])
for i, n in enumerate(["Ann", "Bob", "Cy", "Dee", "Eve"]):
    ws.append([n, "7700%d" % i])
ws["A2"].comment = Comment("first", "clerk")
ws["A6"].comment = Comment("last", "clerk")
ws.auto_filter.ref = "A1:B6"
wb.save(sys.argv[1])
)PY");

// Rows 2 to 6 put in the order Cy, Ann, Eve, Bob, Dee: Ann goes down a row, Eve up two.
const std::vector<int> listOrder{4, 2, 6, 3, 5};

// Runs LibreOffice headless on source, converting it to format into folder; the converted path.
QString convertedByOffice(const QString& source, const QString& format, const QString& folder, const QString& profile)
{
    QDir().mkpath(folder);
    QProcess office;
    office.start(QStringLiteral("/usr/bin/soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                  QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), folder, source});
    if (!office.waitForFinished(300000))
        office.kill();
    return folder + u'/' + QFileInfo(source).completeBaseName() + u'.' + format.section(u':', 0, 0);
}

class OfficeFiles : public TempFolder {
protected:
    // The filtered list as the office saves it in format.
    QString officeList(const QString& format)
    {
        const QString source = file(QStringLiteral("list.xlsx"));
        python(filteredListScript, {source});
        const QString path = convertedByOffice(source, format, file(QStringLiteral("office")), file(QStringLiteral("profile")));
        EXPECT_TRUE(QFile::exists(path)) << "the office wrote no " << format.toStdString();
        return path;
    }
    // Moves the list's rows, which must move, and saves.
    static void moveRows(const QString& path)
    {
        Workbook book(path);
        ASSERT_EQ(book.whyRowsCannotMove(2, 5, listOrder).toStdString(), "");
        book.arrangeRows(2, 5, listOrder);
        book.save();
    }
};

} // namespace

// The office draws the filter's drop-down buttons as objects on the heading row of an .xls; they
// are not pictures, and the rows move under them.
TEST_F(OfficeFiles, AnXlsWithAFilterMovesItsRowsUnderTheFiltersButtons)
{
    const QString path = officeList(QStringLiteral("xls:MS Excel 97"));
    const QString readBack = QStringLiteral(R"PY(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
ws = book.sheet_by_index(0)
print(",".join(ws.cell_value(r, 0) for r in range(ws.nrows)), ",".join(ws.cell_value(r, 1) for r in range(ws.nrows)))
)PY");
    ASSERT_EQ(python(readBack, {path}).toStdString(), "Name,Ann,Bob,Cy,Dee,Eve Zip,77000,77001,77002,77003,77004\n");
    moveRows(path);
    EXPECT_EQ(python(readBack, {path}).toStdString(), "Name,Cy,Ann,Eve,Bob,Dee Zip,77002,77000,77004,77001,77003\n");
}

// The office anchors every note's box in an .xlsx at the top of the sheet, whatever the note's row:
// the boxes move with their notes and never above the first row.
TEST_F(OfficeFiles, TheNoteBoxesOfAnOfficeXlsxMoveWithTheirNotesAndStayOnTheSheet)
{
    const QString path = officeList(QStringLiteral("xlsx:Calc MS Excel 2007 XML"));
    // Per note shape: the row of its cell (from 0), its box's top row and the box's height in rows.
    const QString boxes = QStringLiteral(R"PY(
import sys, re, zipfile, openpyxl
z = zipfile.ZipFile(sys.argv[1])
vml = [z.read(n).decode() for n in z.namelist() if n.startswith("xl/drawings/vmlDrawing")][0]
for shape in re.findall(r"<x:ClientData.*?</x:ClientData>", vml, re.S):
    row = int(re.search(r"<x:Row>\s*(-?\d+)", shape).group(1))
    anchor = [int(v) for v in re.search(r"<x:Anchor>([^<]*)</x:Anchor>", shape).group(1).split(",")]
    print(row, "top", anchor[2], "height", anchor[6] - anchor[2])
ws = openpyxl.load_workbook(sys.argv[1]).active
print(sorted((c.coordinate, c.value, c.comment.text.strip()) for row in ws.iter_rows() for c in row if c.comment))
)PY");
    const std::string before = python(boxes, {path}).toStdString();
    ASSERT_EQ(before, "1 top 0 height 4\n5 top 0 height 4\n[('A2', 'Ann', 'first'), ('A6', 'Eve', 'last')]\n");
    moveRows(path);
    EXPECT_EQ(python(boxes, {path}).toStdString(),
              "2 top 1 height 4\n3 top 0 height 4\n[('A3', 'Ann', 'first'), ('A4', 'Eve', 'last')]\n");
}
