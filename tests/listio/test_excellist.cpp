// Workbooks as mailing lists: cells read as the sheet displays them, the worksheet chosen by the
// command line or the chooser, empty rows at the end left out without touching the file, and the
// refusals of workbooks that cannot be used.
#include "exceltest.h"
#include "workbook/biffbuilder.h"
#include "listio/excellist.h"
#include "listio/tabledlog.h"
#include "listiotest.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>

using listio::Role;

namespace {

// Rows are separated by ~ and cells by |. A cell is plain text, or a number (n:) or date serial
// (d:) followed by its display format, so n:501:00000 has to read as 00501 and d:46357:mm/dd/yyyy
// as 12/01/2026. Cy Dee's cells are text throughout, including a ZIP code and a date that must
// come through untouched. The heading row is not in here; writeWorkbook puts it above these three.
const QString records =
    QStringLiteral("Ann Lee|1 Oak St|Holtsville|NY|n:501:00000|n:5011234:00000-0000|d:46357:mm/dd/yyyy~"
                   "Bob Ray|2 Elm St|Chicago|IL|n:60601:General|n:606011234:[<=99999]00000;00000-0000|d:45292:m/d/yy~"
                   "Cy Dee|3 Pine St|Austin|TX|78701|78701-0001|Jan 5");

// Runs its tests once for each workbook format. The parameter is the file extension without the
// dot; it goes into the list's name and also picks the branch of the Python script that writes the
// empty workbook.
class ExcelList : public listiotest::ListTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // Answers in place of the column dialog. A Tag of 2 is handed back unchanged and anything
        // else becomes 1000, the value these tests use to accept the columns; a Tag of 0 would
        // cancel the list.
        columnDialog = [](listio::ColumnHandOver& handOver) {
            handOver.roles = roles();
            handOver.Tag = handOver.Tag == 2 ? 2 : 1000;
        };
    }

    static listio::ColumnRoles roles()
    {
        // Columns are counted from 0. Columns 5 and 6 of the test rows, the long ZIP code and the
        // date, are given no role here.
        listio::ColumnRoles roles;
        roles[Role::fullName] = 0;
        roles[Role::address] = 1;
        roles[Role::city] = 2;
        roles[Role::state] = 3;
        roles[Role::zip] = 4;
        return roles;
    }

    // The extension has to come from the parameter, so that the same test body writes and opens an
    // .xlsx file in one run and an .xls file in the other.
    QString listPath(const char* base = "mailing") const
    {
        return platform::folders().listFolder + QLatin1String(base) + u'.' + QLatin1String(GetParam());
    }

    QString read(const QString& path, const QString& mode, const QString& word = QStringLiteral("NOSTOP"),
                 const QString& sheet = QString())
    {
        // Records are counted from 1, so the list starts with one blank entry at index 0 and
        // record 1 lands at index 1.
        mailing.pieces.pieceRecord = QStringList{QString()};
        mailing.pieces.readSetUp();
        return listio::fileReader(mailing, context, {mode, path, word, sheet, columnDialog});
    }
};

} // namespace

TEST_P(ExcelList, CellsReadAsDisplayedAndTheFileIsNeverWritten)
{
    const QString path = listPath();
    exceltest::writeWorkbook(path, records, 5);
    // Taken after the workbook is written and before the reader sees it; the comparison near the
    // end of the test relies on that order.
    const QByteArray before = testsupport::readFile(path);

    // An ASSERT, because the checks below look into the workbook this read leaves open. On failure
    // the messages shown to the user are printed, which usually tell why the list was refused.
    ASSERT_EQ(read(path, QStringLiteral("verify")), path) << shownTexts().join(u'\n').toStdString();
    EXPECT_EQ(mailing.list.type, listio::kindExcel);
    EXPECT_EQ(mailing.list.sheetName, QStringLiteral("Mailing"));
    // The heading row is record 1; the five formatted empty rows at the end are no records.
    EXPECT_EQ(mailing.pieces.pieceCount, 4);
    // The one reject is the heading row: it counts as a record, but its ZIP cell holds the words
    // Zip Code. The three people below it are accepted.
    EXPECT_EQ(mailing.pieces.rejectCount, 1);
    EXPECT_EQ(listio::workbookFieldCount(), 11);
    // The second argument limits the row to its first 7 cells out of 11. The numbers 501 and
    // 5011234 get their leading zeros back from the formats 00000 and 00000-0000.
    EXPECT_EQ(listio::workbookRow(2, 7), (QStringList{"Ann Lee", "1 Oak St", "Holtsville", "NY", "00501",
                                                      "00501-1234", "12/01/2026"}));
    // The ZIP format has two sections: up to 99999 it shows five digits, above that nine with a
    // hyphen. 606011234 is above, so it reads 60601-1234. Date serial 45292 under m/d/yy gives
    // 1/1/24, without padding.
    EXPECT_EQ(listio::workbookRow(3, 7),
              (QStringList{"Bob Ray", "2 Elm St", "Chicago", "IL", "60601", "60601-1234", "1/1/24"}));
    EXPECT_EQ(listio::workbookRow(4, 7),
              (QStringList{"Cy Dee", "3 Pine St", "Austin", "TX", "78701", "78701-0001", "Jan 5"}));
    // Record 2 is the first person, since the heading is record 1. The code is held as a number
    // here, so 00501 becomes 501 and its zeros survive only in the text of the row.
    EXPECT_EQ(mailing.pieces.pieceZip.at(2), 501);
    EXPECT_EQ(mailing.pieces.pieceZip.at(3), 60601);
    EXPECT_EQ(mailing.pieces.pieceZip.at(4), 78701);
    // City and state are joined with a blank and in capitals, although the sheet says Holtsville.
    EXPECT_EQ(mailing.pieces.pieceCity.at(2), QStringLiteral("HOLTSVILLE NY"));
    EXPECT_TRUE(mailing.pieces.zipKeepsLeadingZero);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'\n').toStdString();

    // Opening, counting, the column identification and the reading left the file as it was.
    EXPECT_EQ(testsupport::readFile(path), before);
    // The workbook is still the sole file in the folder, so the read left no lock file, copy or
    // converted list beside it.
    EXPECT_EQ(QDir(platform::folders().listFolder).entryList(QDir::Files),
              QStringList{QFileInfo(path).fileName()});
}

TEST_P(ExcelList, TheColumnIdentificationBrowsesTheWorksheet)
{
    const QString path = listPath();
    exceltest::writeWorkbook(path, records);
    std::vector<QStringList> seen;
    // Replaces the dialog of SetUp with one that opens the list as the browsing grid would, from
    // what the hand-over carries. The rows are copied into seen because the browsed list is gone
    // once this function returns.
    columnDialog = [&](listio::ColumnHandOver& handOver) {
        auto rows = listio::openBrowsedList(handOver.listType, mailing.list.encoding, handOver.path, handOver.fieldCount);
        // Row recordCount + 1 is one past the end: the heading and three people make 4 records, so
        // row 5 is asked for.
        seen = {rows->columnNames(), rows->row(1), rows->row(2), rows->row(handOver.recordCount + 1)};
        handOver.Tag = 0;   // cancelled
    };
    EXPECT_EQ(read(path, QStringLiteral("sort"), QString()), QString());
    // Shows that the dialog was reached at all, and keeps the indexing below within bounds.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].mid(0, 5), (QStringList{"Name", "Address", "City", "State", "Zip Code"}));
    EXPECT_EQ(seen[1], seen[0]);   // row 1 is both the names and record 1
    EXPECT_EQ(seen[2].at(4), QStringLiteral("00501"));
    // A row outside the list comes back as 11 blank cells, the full field count, so a grid can ask
    // for it without a check of its own.
    EXPECT_EQ(seen[3], QStringList(11, QString()));   // beyond the list
    EXPECT_EQ(listio::openWorkbook(), nullptr) << "a cancelled list keeps no workbook open";
}

TEST_P(ExcelList, WorksheetChosenByTheCommandLineOrTheChooser)
{
    const QString path = listPath();
    // The two extra worksheets go in front of Mailing, which makes Mailing the third sheet. A
    // reader that fell back to the first sheet would be noticed.
    exceltest::writeWorkbook(path, records, 0, QStringLiteral("First,Second"));
    struct Case {
        const char* word;
        const char* sheet;
        int answer;             // the chooser's answer; unused when it is not shown
        bool chooserShown;
        const char* expected;   // the sheet in use; empty: refused without a message
    };
    // A sheet named with NOSTOP or IDATA is matched without regard to case and used at once.
    // NOWARN brings up the chooser even though the name exists, and so does a name that matches
    // nothing. The chooser answers with a row counted from 0, so 1 means Second, and -1 means it
    // was closed without a choice.
    const Case cases[] = {
        {"NOSTOP", "mailing", -1, false, "Mailing"},
        {"IDATA", "MAILING", -1, false, "Mailing"},
        {"NOWARN", "Mailing", 2, true, "Mailing"},
        {"NOSTOP", "Nothing", 1, true, "Second"},
        {"NOSTOP", "Nothing", -1, true, ""},
        {"", "", -1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.sheet);
        QStringList offered;
        // The chooser captures variables of this round of the loop by reference, so it must be
        // replaced before they are gone and a workbook is opened again. The next round does that,
        // and so does the chooser set after the loop.
        listio::setSheetChooser([&](const QStringList& names) {
            offered = names;
            return c.answer;
        });
        prompts().clear();
        // The column dialog sees the sheet in use.
        QString inUse;
        columnDialog = [&](listio::ColumnHandOver& handOver) {
            inUse = mailing.list.sheetName;
            handOver.roles = roles();
            handOver.Tag = handOver.Tag == 2 ? 2 : 1000;
        };
        const QString result = read(path, QStringLiteral("verify"), QLatin1String(c.word), QLatin1String(c.sheet));
        // An empty expected name means a refusal, which shows as an empty path.
        EXPECT_EQ(result, *c.expected ? path : QString());
        // The variable is filled in by the column dialog, so for a refused case it stays empty:
        // the list is turned down before the user is asked about columns.
        EXPECT_EQ(inUse, QLatin1String(c.expected));
        EXPECT_EQ(offered, c.chooserShown ? (QStringList{"First", "Second", "Mailing"}) : QStringList());
        EXPECT_TRUE(shownTexts().isEmpty());
        // Closes the workbook, so that the next case opens the file and picks its sheet afresh
        // instead of starting from the sheet of this one.
        listio::releaseWorkbook();
    }
    // A worksheet that reads: its own cells, not those of the first sheet.
    listio::setSheetChooser([](const QStringList&) { return 2; });
    int fields = 0;
    // With no sheet named, the chooser's answer 2 picks the third sheet. The return value is the
    // number of records: the heading and three people make 4.
    EXPECT_EQ(listio::openExcelList(mailing.list, path, {QStringLiteral("NOWARN"), QString()}, &fields), 4);
    EXPECT_EQ(mailing.list.sheetName, QStringLiteral("Mailing"));
    // The sheet index is counted from 1, while the chooser's answer is counted from 0; the same
    // sheet is 2 there and 3 here.
    EXPECT_EQ(mailing.list.sheetIndex, 3);
    EXPECT_EQ(listio::workbookRow(2, 1), QStringList{"Ann Lee"});
    // Moves from Mailing to Second while the same file is in use. The chooser would still answer
    // 2, so getting Second shows that the name on the command line decided, again without regard
    // to case.
    EXPECT_EQ(listio::openExcelList(mailing.list, path, {QStringLiteral("NOSTOP"), QStringLiteral("second")}, &fields), 1);
    EXPECT_EQ(listio::workbookRow(1, 1), QStringList{"other Second"});
}

TEST_P(ExcelList, WorkbooksThatCannotBeUsedAreRefusedAndLeftAsTheyWere)
{
    const QString couldNot =
        QStringLiteral(". If the file is already open in another application, try closing it. Also, make sure"
                       " it does not require a password to open.\r\rYou might also try opening the file in"
                       " Excel, making a change in any cell, then saving the file again.  This often corrects"
                       " bugs in the file.");
    const QString name = QFileInfo(listPath()).fileName();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The bytes are written under a workbook extension in both runs. The comma list matters most:
    // its text could be read as a list, but the extension makes it a workbook, so it has to be
    // refused as one.
    const Case cases[] = {
        {"truncated", QByteArray::fromHex("504b0304140000000800") + QByteArray(40, 'x')},
        {"not a workbook", QByteArray("Name,Zip\nAnn,60601\n")},
        {"an OLE2 header and nothing else", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the messages of the case before, since the check below compares the whole list of
        // messages.
        prompts().clear();
        const QString path = writeList(name, c.bytes);
        EXPECT_EQ(read(path, QStringLiteral("sort")), QString());
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Zelmoro could not read ") + name + couldNot});
        EXPECT_EQ(testsupport::readFile(path), c.bytes);
        // A refusal has to give the menus back, or the user could not choose another list.
        EXPECT_FALSE(progress.menuDimmed);
    }

    // A worksheet of formatted empty rows only: nothing to mail, and the file stays as it was.
    prompts().clear();
    const QString empty = platform::folders().listFolder + QStringLiteral("empty.") + QLatin1String(GetParam());
    // Puts a number format, but no value, on five cells of column B. openpyxl counts rows and
    // columns from 1 and xlwt from 0, hence the different numbers for the same cells. The script
    // stays at the left margin because its indentation is Python syntax.
    workbooktest::python(QStringLiteral(R"PY(
import sys
if sys.argv[1].endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Mailing"
    for r in range(1, 6): ws.cell(row=r, column=2).number_format = "00000"
    wb.save(sys.argv[1])
else:
    import xlwt
    wb = xlwt.Workbook(); ws = wb.add_sheet("Mailing")
    for r in range(5): ws.write(r, 1, None, xlwt.easyxf(num_format_str="00000"))
    wb.save(sys.argv[1])
)PY"),
                         {empty});
    const QByteArray before = testsupport::readFile(empty);
    EXPECT_EQ(read(empty, QStringLiteral("sort")), QString());
    // The message differs from the one for damaged files: this workbook opens without trouble and
    // merely holds no data, so advice about passwords or other applications would mislead.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Sorry, but the Excel worksheet you opened seems to have no"
                                                       " data. Please check it and try again.")});
    EXPECT_EQ(testsupport::readFile(empty), before);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ExcelList, ::testing::Values("xlsx", "xls"));

TEST(WorksheetChooser, NextTakesTheSelectedRowOnly)
{
    listio::TTableDlog dialog;
    dialog.FormShow({QStringLiteral("Customers"), QStringLiteral("Mailing"), QStringLiteral("Notes")});
    ASSERT_EQ(dialog.TablesGrid->rowCount(), 3);
    EXPECT_EQ(dialog.TablesGrid->item(1, 0)->text(), QStringLiteral("Mailing"));
    // No row is preselected, so the user cannot accept the first sheet by pressing Next without
    // looking.
    EXPECT_TRUE(dialog.TablesGrid->selectedItems().isEmpty());

    dialog.nextBtn->click();   // nothing selected: nothing happens
    EXPECT_EQ(dialog.chosenRow(), -1);
    // Qt uses 0 for a rejected dialog as well as for one that has not finished, so the chosen row
    // of -1 is checked beside it.
    EXPECT_EQ(dialog.result(), 0);

    dialog.TablesGrid->selectRow(1);
    dialog.nextBtn->click();
    EXPECT_EQ(dialog.chosenRow(), 1);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

    // Showing the dialog again must forget the row chosen before. Otherwise row 1 of the earlier
    // names would count as a choice among the new ones.
    dialog.FormShow({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(dialog.chosenRow(), -1);
    dialog.TablesGrid->selectRow(0);
    // A row is selected, yet Cancel must not take it over: callers can rely on -1 for a cancelled
    // dialog.
    dialog.CancelBtn->click();
    EXPECT_EQ(dialog.chosenRow(), -1);
    // Optional: with the variable set to a file name, the dialog is saved as a picture for looking
    // at. No check depends on it.
    if (qEnvironmentVariableIsSet("ZELMORO_SAVE_PNG"))
        dialog.grab().save(qEnvironmentVariable("ZELMORO_SAVE_PNG"));
}

TEST(ShippedLists, TheUspsTestListIsReadWithoutTheUserInATestRun)
{
    jobdata::Mailing mailing;
    jobdata::Context context;
    listiotest::RecordingProgress progress;
    testsupport::TempHome home;
    platform::Folders f = platform::computeFolders(home.path() + QStringLiteral("/bin"));
    platform::folders() = f;
    ASSERT_TRUE(platform::makeFolder(f.userTablesFolder, true));
    ASSERT_TRUE(QDir().mkpath(f.resourceFolder));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMORO_SHARE_DIR "/USPStest.xlsx"), f.resourceFolder + "USPStest.xlsx"));
    // Stands on its own without the fixture, so the settings are filled with their defaults here.
    // The reader parses some of them as numbers and refuses the list when one is not.
    for (jobdata::SettingsList* list : context.settings.all()) {
        list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        list->pad();
    }
    context.references.threeDigitChart.assign(1000, 1);
    mailing.pieces.clear();
    // The display is held through a plain pointer to a local object, so it has to be set back to
    // null before this function returns. An ASSERT added below this line would leave early and
    // skip that.
    jobdata::setProgressDisplay(&progress);
    mailing.uspsTestMode = true;
    mailing.pieces.pieceRecord = QStringList{QString()};
    mailing.pieces.readSetUp();

    // Neither a path, a word nor a column dialog is passed: test mode supplies the workbook, and
    // the columns have to be identified from the list itself.
    const QString path = listio::fileReader(mailing, context, {QStringLiteral("sort"), {}, {}});
    mailing.uspsTestMode = false;
    EXPECT_EQ(path, f.resourceFolder + "USPStest.xlsx") << home.prompts().texts().join(u'\n').toStdString();
    // The heading row and one record for each of the 70 test pieces, every ZIP code accepted.
    EXPECT_EQ(mailing.pieces.pieceCount, 71);
    EXPECT_EQ(mailing.pieces.rejectCount, 1);
    EXPECT_EQ(mailing.TColumnRoles[Role::zip], 6);
    // Record 23 is the 22nd test piece, because the heading row takes number 1.
    EXPECT_EQ(mailing.pieces.pieceZip.at(23), 63101);
    EXPECT_EQ(mailing.pieces.pieceCity.at(23), QStringLiteral("SAINT LOUIS MO"));
    EXPECT_TRUE(home.prompts().texts().isEmpty());

    listio::releaseWorkbook();
    jobdata::setProgressDisplay(nullptr);
    mailing.pieces.clear();
    mailing.list.type.clear();
}

TEST(ShippedLists, TheSampleListHasAHeadingAndRealPlaces)
{
    const workbook::Workbook book(QStringLiteral(ZELMORO_SHARE_DIR "/Zelmoro Sample.xls"));
    EXPECT_EQ(book.fileFormat(), workbook::FileFormat::Excel97);
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.rowCount(), 41);
    // The first 56 characters hold seven whole headings and the first four letters of the eighth.
    EXPECT_EQ(workbooktest::sheetText(book).substr(0, 56), "FIRST NAME|LAST NAME|COMPANY|ADDRESS|CITY|STATE|ZIP|ORDE");
    // Boston keeps its leading zero.
    EXPECT_NE(workbooktest::sheetText(book).find("|BOSTON|MA|02108|"), std::string::npos);
}

// Linux lists the files mapped into a process in this file, shared libraries among them. The names
// are passed with a leading slash and without a version, so that they match the start of a file
// name whatever version number follows. If the list cannot be opened the answer is false.
bool libraryIsLoaded(const char* file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(file);
}

// The .xlsx library (with the cryptography library it brings) and the .xls library (with GObject
// and GIO) are loaded when the first workbook of their kind is opened, not with the program: every
// start, and every job on a text or dBase list, would otherwise pay for loading them. The check
// runs in a program started afresh for it, so that no workbook an earlier test opened in this one
// can have loaded them already; both workbooks must still read as they do.
TEST(ShippedLists, TheWorkbookLibrariesAreLoadedWithTheFirstWorkbookOfTheirKind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, whose failed checks the parent would not see, so the
    // exit code tells what went wrong: 2 a library was there at the start, 3 the .xlsx did not
    // read, 4 the wrong libraries were loaded after it, 5 the .xls did not read, 6 its library is
    // not reported as loaded. The order matters: the .xls must be opened after the check that
    // libgsf is still absent.
    EXPECT_EXIT(
        {
            const bool atStart = libraryIsLoaded("/libzip.so") || libraryIsLoaded("/libgsf-1.so");
            const workbook::Workbook xlsx(QStringLiteral(ZELMORO_SHARE_DIR "/USPStest.xlsx"));
            const bool xlsxRead = xlsx.fileFormat() == workbook::FileFormat::Excel2007 && xlsx.rowCount() > 1;
            const bool zipOnly = libraryIsLoaded("/libzip.so") && !libraryIsLoaded("/libgsf-1.so");
            const workbook::Workbook xls(QStringLiteral(ZELMORO_SHARE_DIR "/Zelmoro Sample.xls"));
            const bool xlsRead = workbooktest::sheetText(xls).substr(0, 21) == "FIRST NAME|LAST NAME|";
            std::_Exit(atStart ? 2 : !xlsxRead ? 3 : !zipOnly ? 4 : !xlsRead ? 5 : !libraryIsLoaded("/libgsf-1.so") ? 6 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(OldWorkbooks, AnExcel95ListIsReadAfterTheWarningAndNotWritten)
{
    jobdata::Mailing mailing;
    jobdata::Context context;
    using namespace biff;
    listiotest::RecordingProgress progress;
    testsupport::TempHome home;
    platform::Folders f = platform::computeFolders(home.path() + QStringLiteral("/bin"));
    platform::folders() = f;
    ASSERT_TRUE(platform::makeFolder(f.userTablesFolder, true));
    ASSERT_TRUE(platform::makeFolder(f.listFolder, false));
    for (jobdata::SettingsList* list : context.settings.all()) {
        list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        list->pad();
    }
    context.references.threeDigitChart.assign(1000, 1);
    mailing.pieces.clear();
    jobdata::setProgressDisplay(&progress);
    const listio::ColumnDialog columnDialog = [](listio::ColumnHandOver& handOver) {
        handOver.roles[Role::zip] = 0;
        handOver.Tag = 1000;
    };

    // One column: the heading ZIP and the number 501 formatted 00000.
    QByteArray globals = record(0x0042, le16(1252)) + record(0x041E, le16(164) + QByteArray(1, 5) + "00000");
    // Fills cell formats 0 to 14, so that the one added after the loop gets index 15, the index
    // both cells name.
    for (int i = 0; i < 15; ++i)
        globals += record(0x00E0, le16(0) + le16(0) + le16(0xFFF5) + QByteArray(10, '\0'));
    // Ties cell format 15 to number format 164, the 00000 defined above, through which 501 is
    // displayed as 00501.
    globals += record(0x00E0, le16(0) + le16(164) + le16(0x0001) + QByteArray(10, '\0'));
    // The number is packed into 32 bits above two flag bits, of which 2 marks an integer: 501
    // becomes 501 * 4 + 2 = 2006.
    const QByteArray cells = record(0x0204, cellHead(0, 0, 15) + le16(3) + QByteArray("ZIP"))
                             + record(0x027E, cellHead(1, 0, 15) + le32(501u << 2 | 2));
    const QString path = f.listFolder + QStringLiteral("old list.xls");
    // The stream name Book and version 0x0500 mark the file as older than Excel 97, whose stream
    // is called Workbook. This is what brings up the warning.
    const QByteArray bytes = compoundFile("Book", workbookStream(globals, QStringLiteral("Old"), {}, cells, 0x0500));
    testsupport::writeFile(path, bytes);

    mailing.pieces.pieceRecord = QStringList{QString()};
    mailing.pieces.readSetUp();
    // No path is given and no answer is queued, so the open dialog closes without a file and the
    // read ends quietly.
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("verify"), {}, {}, {}, columnDialog}), QString()) << "no file chosen yet";
    home.prompts().clear();
    home.prompts().queue(path);
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("verify"), {}, {}, {}, columnDialog}), path);
    // The open dialog (no text), then the warning.
    EXPECT_EQ(home.prompts().texts(),
              (QStringList{QString(), QStringLiteral("old list.xls was created by a version of Excel before Excel 97. Zelmoro may not"
                                         " handle this file correctly. You should use Excel to convert this file to a"
                                         " newer version of Excel. You can cancel on the next screen if you wish to"
                                         " update your file.")}));
    EXPECT_EQ(mailing.pieces.pieceCount, 2);
    EXPECT_EQ(mailing.pieces.pieceZip.at(2), 501);
    EXPECT_EQ(testsupport::readFile(path), bytes);

    // The open workbook and the progress display outlive this test, so both are let go before the
    // local objects they may refer to are destroyed.
    listio::releaseWorkbook();
    jobdata::setProgressDisplay(nullptr);
    mailing.pieces.clear();
    mailing.list.type.clear();
}
