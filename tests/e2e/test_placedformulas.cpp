// Workbook lists prepared by the zelmoro program: a formula that takes its records by their place
// keeps them in their list order (each still gets its sort values) and the message says which
// formula kept them so; notes typed beside the list are not scattered; title rows above the
// column names and rows the worksheet hides are told in words.
#include "exceltest.h"
#include "programhome.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A Houston list of five records (rows 2 to 6) with a column of formulas: argument 2 the formula of
// J2 (in .xlsx written by openpyxl, in .xls by xlwt); argument 3 Python lines run before the save
// (on the sheet ws of either library).
const QString placedListScript = QStringLiteral(R"PY(
import sys
path, formula = sys.argv[1], sys.argv[2]
extra = sys.argv[3] if len(sys.argv) > 3 else ""
heading = ["NAME", "ADDRESS", "CITY", "STATE", "ZIP", "SACK", "BUNDLE", "SEQUENCE", "TRACKING", "REF"]
rows = [["ANN LEE", "1 MAIN ST", "HOUSTON", "TX", "77005"], ["BOB RAY", "2 MAIN ST", "HOUSTON", "TX", "77002"],
        ["DAN OH", "4 MAIN ST", "HOUSTON", "TX", "77019"], ["EVE FOX", "5 MAIN ST", "HOUSTON", "TX", "77002"],
        ["FAY GO", "6 MAIN ST", "HOUSTON", "TX", "77005"]]
if path.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Mailing"; ws.append(heading)
    for r, row in enumerate(rows, start=2):
        ws.append(row)
    if formula:
        ws["J2"] = "=" + formula
    exec(extra)
else:
    import xlwt
    wb = xlwt.Workbook(); ws = wb.add_sheet("Mailing")
    for c, name in enumerate(heading): ws.write(0, c, name)
    for r, row in enumerate(rows, start=1):
        for c, cell in enumerate(row): ws.write(r, c, cell)
    if formula:
        ws.write(1, 9, xlwt.Formula(formula))
    exec(extra)
wb.save(path)
)PY");

struct RunOutcome {
    int exitCode = -1;
    QByteArray log;
    QString out, err;
};

// Prepares the list in the home with NOWARN, answering its questions with OK and No.
RunOutcome prepare(e2e::ProgramHome& home, const QString& list)
{
    QProcess program;
    home.prepare(program, "OK\nNo\n");
    program.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
    EXPECT_TRUE(program.waitForFinished(300000));
    return {program.exitCode(), testsupport::readFile(home.log()), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

// The message's text, as the prompt log writes it, for rows left in their order because of `why`.
QByteArray keptBecause(const char* why)
{
    return QByteArray("\\n\\nThe rows were left in their list order, as ") + why
           + ". Sort the worksheet by its sequence column to put them in mailing order.\\n\\n";
}

// The records stand where they stood, each with its sequence.
void expectRowsInListOrder(const QStringList& before, const QStringList& after)
{
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype r = 1; r < after.size(); ++r) {
        EXPECT_EQ(after[r].section(u'|', 0, 4).toStdString(), before[r].section(u'|', 0, 4).toStdString());
        EXPECT_TRUE(after[r].section(u'|', 7, 7).startsWith(QStringLiteral("SEQUENCE"))) << after[r].toStdString();
    }
}

} // namespace

TEST(PlacedFormulas, AFormulaThatTakesRecordsByTheirPlaceKeepsThemInListOrderAndIsNamed)
{
    struct Case {
        const char* extension;
        const char* formula;
        const char* why;
    };
    const Case cases[] = {
        // The fourth record's ZIP code.
        {"xlsx", "INDEX(E2:E6,4)", "the formula in cell J2 of the worksheet \"Mailing\" depends on the order of the rows being sorted"},
        {"xls", "INDEX(E2:E6,4)", "the formula in cell J2 of the worksheet \"Mailing\" depends on the order of the rows being sorted"},
        // The most frequent ZIP code: of two as frequent, the first.
        {"xlsx", "MODE(E2:E6)", "the formula in cell J2 of the worksheet \"Mailing\" depends on the order of the rows being sorted"},
        {"xls", "MODE(E2:E6)", "the formula in cell J2 of the worksheet \"Mailing\" depends on the order of the rows being sorted"},
        // An exact lookup whose key column holds a value twice (77002 and 77005), though not the key
        // looked up: which record a repeated key finds depends on the order.
        {"xlsx", "VLOOKUP(77019,E2:E6,1,FALSE)",
         "the formula in cell J2 of the worksheet \"Mailing\" looks up a key that occurs more than once among the rows"
         " being sorted"},
        {"xls", "VLOOKUP(\"77019\",E2:E6,1,FALSE)",
         "the formula in cell J2 of the worksheet \"Mailing\" looks up a key that occurs more than once among the rows"
         " being sorted"},
        // A lookup by an approximate match.
        {"xlsx", "VLOOKUP(\"DAN OH\",A2:E6,5,TRUE)",
         "the formula in cell J2 of the worksheet \"Mailing\" looks up the rows being sorted by an approximate match,"
         " which depends on their order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + c.formula);
        e2e::ProgramHome home;
        home.houstonMailing();
        const QString list = home.documents() + QStringLiteral("placed.") + QLatin1String(c.extension);
        workbooktest::python(placedListScript, {list, QLatin1String(c.formula)});
        const QStringList before = exceltest::sheetRows(list);

        const RunOutcome run = prepare(home, list);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(keptBecause(c.why))) << run.log.toStdString();
        expectRowsInListOrder(before, exceltest::sheetRows(list));
    }
}

TEST(PlacedFormulas, NotesBesideTheListKeepTheRowsInListOrderAndAreNamed)
{
    e2e::ProgramHome home;
    home.houstonMailing();
    const QString list = home.documents() + QStringLiteral("notes.xlsx");
    // Lines of instructions in column M, two empty columns right of the list's last named column;
    // a value right next to the named columns is a field of its record.
    workbooktest::python(placedListScript,
                         {list, QString(), QStringLiteral("ws['M3'] = 'Ship by Friday'\nws['M4'] = 'Call first'\n"
                                                          "ws['K2'] = 'gift'")});
    const QStringList before = exceltest::sheetRows(list);

    const RunOutcome run = prepare(home, list);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(keptBecause("the cells M3:M4, right of the list's last named column, would be moved"
                                             " with its rows")))
        << run.log.toStdString();
    const QStringList after = exceltest::sheetRows(list);
    expectRowsInListOrder(before, after);
    EXPECT_EQ(after.value(2).section(u'|', 12, 12).toStdString(), "Ship by Friday");
    EXPECT_EQ(after.value(3).section(u'|', 12, 12).toStdString(), "Call first");
}

TEST(PlacedFormulas, ColumnNamesBelowTitleRowsAreRefusedSayingWhereTheyMustStand)
{
    e2e::ProgramHome home;
    home.houstonMailing();
    const QString list = home.documents() + QStringLiteral("titled.xlsx");
    // The names stand in row 4, under a merged title and a blank row.
    workbooktest::python(placedListScript,
                         {list, QString(), QStringLiteral("ws.insert_rows(1, 3)\nws['A1'] = 'Spring mailing'\n"
                                                          "ws.merge_cells('A1:E1')\nws['A2'] = 'Prepared by the office'")});
    const QByteArray before = testsupport::readFile(list);

    QProcess program;
    home.prepare(program, "OK\nNo\n");
    program.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOSTOP")});
    ASSERT_TRUE(program.waitForFinished(300000));
    EXPECT_EQ(program.exitCode(), 1);
    const QByteArray log = testsupport::readFile(home.log());
    EXPECT_TRUE(log.contains("\tSorry, Zelmoro could not tell the columns of " + list.toUtf8()
                             + " from their names, which must stand in the first row of the worksheet, and no one is"
                               " at the screen to choose them. The mailing was not prepared.\t"))
        << log.toStdString();
    EXPECT_EQ(testsupport::readFile(list), before);
}

TEST(PlacedFormulas, RowsTheWorksheetHidesArePreparedAndCounted)
{
    // The worksheet's own filter shows only the records of 77005: rows 3, 4 and 5 are hidden.
    const std::pair<const char*, QString> books[] = {
        {"xlsx", QStringLiteral("ws.auto_filter.ref = 'A1:E6'\nws.auto_filter.add_filter_column(4, ['77005'])\n"
                                "for r in (3, 4, 5):\n    ws.row_dimensions[r].hidden = True")},
        {"xls", QStringLiteral("for r in (3, 4, 5):\n    ws.row(r - 1).hidden = True")},
    };
    for (const auto& [extension, lines] : books) {
        SCOPED_TRACE(extension);
        e2e::ProgramHome home;
        home.houstonMailing();
        const QString list = home.documents() + QStringLiteral("filtered.") + QLatin1String(extension);
        workbooktest::python(placedListScript, {list, QString(), lines});

        const RunOutcome run = prepare(home, list);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("  pieces read:      5\n    hidden rows:    3 (prepared with the others)\n")))
            << run.out.toStdString();
        EXPECT_TRUE(run.log.contains("\\n\\n3 rows of the worksheet are hidden; they were prepared with the others.\\n\\n"))
            << run.log.toStdString();
    }
}
