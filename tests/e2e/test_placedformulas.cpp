// A workbook list with a formula that takes its records by their place, prepared by the zelmoro
// program: the records keep their list order, each gets its sort values, and the message says
// which formula kept them so.
#include "exceltest.h"
#include "programhome.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A Houston list of five records (rows 2 to 6) with a column of formulas: in .xlsx each record's
// number from its row, in .xls (written by xlwt) the fourth record's ZIP code in the first record.
const QString placedListScript = QStringLiteral(R"PY(
import sys
path = sys.argv[1]
heading = ["NAME", "ADDRESS", "CITY", "STATE", "ZIP", "SACK", "BUNDLE", "SEQUENCE", "TRACKING", "REF"]
rows = [["ANN LEE", "1 MAIN ST", "HOUSTON", "TX", "77005"], ["BOB RAY", "2 MAIN ST", "HOUSTON", "TX", "77002"],
        ["DAN OH", "4 MAIN ST", "HOUSTON", "TX", "77019"], ["EVE FOX", "5 MAIN ST", "HOUSTON", "TX", "77002"],
        ["FAY GO", "6 MAIN ST", "HOUSTON", "TX", "77005"]]
if path.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Mailing"; ws.append(heading)
    for r, row in enumerate(rows, start=2):
        ws.append(row + [None] * 4 + ["=ROW()-1"])
else:
    import xlwt
    wb = xlwt.Workbook(); ws = wb.add_sheet("Mailing")
    for c, name in enumerate(heading): ws.write(0, c, name)
    for r, row in enumerate(rows, start=1):
        for c, cell in enumerate(row): ws.write(r, c, cell)
    ws.write(1, 9, xlwt.Formula("INDEX(E2:E6,4)"))
wb.save(path)
)PY");

} // namespace

TEST(PlacedFormulas, AFormulaThatTakesRecordsByTheirPlaceKeepsThemInListOrderAndIsNamed)
{
    for (const char* extension : {"xlsx", "xls"}) {
        SCOPED_TRACE(extension);
        e2e::ProgramHome home;
        home.houstonMailing();
        const QString name = QStringLiteral("placed.") + QLatin1String(extension);
        const QString list = home.documents() + name;
        workbooktest::python(placedListScript, {list});
        const QStringList before = exceltest::sheetRows(list);

        QProcess program;
        home.prepare(program, "OK\nNo\n");
        program.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
        ASSERT_TRUE(program.waitForFinished(300000));
        const QByteArray log = testsupport::readFile(home.log());
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString() << log.toStdString();
        EXPECT_TRUE(log.contains("\\n\\nThe rows were left in their list order, as the formula in cell J2"
                                 " of the worksheet \"Mailing\" depends on the order of the rows being sorted. Sort "
                                   "the worksheet by its sequence column to put them in mailing order.\\n\\n"))
            << log.toStdString();

        // The records stand where they stood, each with its sequence.
        const QStringList after = exceltest::sheetRows(list);
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype r = 1; r < after.size(); ++r) {
            EXPECT_EQ(after[r].section(u'|', 0, 4).toStdString(), before[r].section(u'|', 0, 4).toStdString());
            EXPECT_TRUE(after[r].section(u'|', 7, 7).startsWith(QStringLiteral("SEQUENCE"))) << after[r].toStdString();
        }
    }
}
