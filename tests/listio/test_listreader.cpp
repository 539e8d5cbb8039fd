/*
 * Drives the list reader with small lists written to temporary folders and compares the path it
 * returns, the messages it shows and the record tables it fills. A read runs from the choice of
 * the file through its kind, the count of records and the identification of columns to the reading
 * itself, and the tests stop it at different points along that path. The fixture's mailing,
 * settings, prompts and progress are shared by the reads within a test, so a second read usually
 * needs the messages or the pieces cleared first. A successful read leaves the menus dimmed for
 * the job that follows, while a refusal or a cancelled dialog makes them usable again and leaves
 * no pieces.
 */
#include "jobdata/settingslines.h"
#include "listiotest.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <sys/stat.h>

using listio::Role;
using listiotest::ListTest;

namespace {

// Has to equal the default heading line of listOf, since it is compared with the heading the
// reader keeps.
const QString header = QStringLiteral("NAME,ADDRESS,CITY,STATE,ZIP");

// A comma list with a header line and n records.
QByteArray listOf(int records, const QByteArray& headerLine = "NAME,ADDRESS,CITY,STATE,ZIP")
{
    QByteArray out = headerLine + "\n";
    // An estimate of the line length to avoid repeated growth: a record with a five-digit number
    // takes exactly 40 bytes.
    out.reserve(records * 40);
    for (int i = 1; i <= records; ++i) {
        out += "PERSON ";
        out += QByteArray::number(i);
        out += ",1 MAIN ST,CHICAGO,IL,6060";
        // The last digit of the ZIP code follows the record number, so a test can tell which
        // record it got: record 3 has 60603, records 10 and 100000 have 60600.
        out += char('0' + i % 10);
        out += '\n';
    }
    return out;
}

QString limitMessage()
{
    return QStringLiteral("You have tried to load more than 100,000 zip codes, exceeding the limit of the"
                          " program.");
}

// Takes the bare file name; the message does not show the folder. Workbooks get a longer text,
// with advice about saving the file again in Excel.
QString couldNotRead(const QString& name)
{
    return QStringLiteral("Zelmoro could not read ") + name
           + QStringLiteral(". If the file is already open in another application, try closing it. Also,"
                            " make sure it does not require a password to open.");
}

const QString automaticFailedMessage = QStringLiteral(
    "It looks like the name(s) of one or more of the columns in your mailing list file may have changed."
    " Zelmoro needs your help figuring out which columns to use. You can do this after you click OK on"
    " this message.\r\rThis is unusual when Zelmoro is running as part of another application, so you"
    " should check with your IT person about why this is happening.");

// Scripted answers that also note the folder each open dialog starts in.
class FolderRecordingPrompts : public platform::ScriptedPrompts {
public:
    using platform::ScriptedPrompts::ScriptedPrompts;
    // Notes the folder and leaves the answer to the base class, so queued paths and the recorded
    // captions work as with plain scripted prompts.
    QString openFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        folders.append(folder);
        return platform::ScriptedPrompts::openFile(caption, folder, filter);
    }
    QStringList folders;
};

class ListReader : public ListTest {
protected:
    // Reads a list as a command-line job does ("zelmoro <path> NOSTOP").
    QString readFromCommandLine(const QString& path, const QString& word = QStringLiteral("NOSTOP"))
    {
        // Sets up the pieces before the read, as the reader expects. It does not clear the
        // messages or the pieces of an earlier read, which a test has to do itself.
        mailing.pieces.readSetUp();
        // The word is put in capitals first, so a test may write it either way. The column
        // function is passed along although the job runs from the command line, and the reader
        // does call it: the limit test below sees it run under NOSTOP.
        return listio::fileReader(mailing, context, {QStringLiteral("sort"), path, word.toUpper(), {}, columnDialog});
    }
};

} // namespace

TEST(ListKinds, KindByExtension)
{
    struct Case {
        const char* name;
        QString kind;
    };
    // Capitals do not matter, and a .dbt memo file counts as dBase. An empty kind means that the
    // extension does not settle it, as for text lists, whose kind comes from their contents. The
    // last case has its dot in a folder name, which must not be taken for an extension.
    const Case cases[] = {
        {"ADDRESSES.Xlsx", listio::kindExcel}, {"old.XLS", listio::kindExcel},
        {"list.xlsb", listio::kindExcelBinary}, {"table.dbf", listio::kindDBase},
        {"memo.DBT", listio::kindDBase},         {"deck.SET", listio::kindPave},
        {"list.csv", QString()},                 {"list.txt", QString()},
        {"noextension", QString()},              {"/a.xlsx/list", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listio::kindByExtension(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST_F(ListReader, CommandLineJobReadsWithoutAnyDialog)
{
    const QString path = writeList(QStringLiteral("list.csv"), listOf(3));
    EXPECT_EQ(readFromCommandLine(path), path);
    EXPECT_TRUE(shownTexts().isEmpty());
    // A comma list with a heading line gets this kind; one without a heading is kindAsciiComma, as
    // the one-record test shows.
    EXPECT_EQ(mailing.list.type, listio::kindAsciiMerge);
    EXPECT_EQ(mailing.TColumnRoles[Role::fullName], 0);
    EXPECT_EQ(mailing.TColumnRoles[Role::address], 1);
    EXPECT_EQ(mailing.TColumnRoles[Role::city], 2);
    EXPECT_EQ(mailing.TColumnRoles[Role::state], 3);
    EXPECT_EQ(mailing.TColumnRoles[Role::zip], 4);
    // The heading line is not counted here, unlike in a workbook, where the heading row is record
    // 1.
    EXPECT_EQ(mailing.pieces.pieceCount, 3);
    EXPECT_EQ(mailing.pieces.rejectCount, 0);
    // Index 0 is unused and stays 0; record 1 is at index 1.
    EXPECT_EQ(mailing.pieces.pieceZip, (std::vector<int>{0, 60601, 60602, 60603}));
    EXPECT_EQ(mailing.pieces.pieceRecord.value(3), QStringLiteral("PERSON 3,1 MAIN ST,CHICAGO,IL,60603"));
    EXPECT_EQ(mailing.pieces.mergeHeader, header);
    EXPECT_EQ(mailing.pieces.listPath, path);
    // The names of the columns are remembered for the next list.
    EXPECT_EQ(jobdata::columnName(context.settings, 2), QStringLiteral("NAME"));
    EXPECT_EQ(jobdata::columnName(context.settings, 11), QStringLiteral("ZIP"));
    // Read from the file on disk, because the settings in memory would hold the name even if it
    // had not been saved.
    EXPECT_EQ(platform::readTextLines(context.settings.statementList.path()).value(65), QStringLiteral("ADDRESS"));
    // The main menu stays disabled for the sort that follows.
    EXPECT_TRUE(progress.menuDimmed);
    EXPECT_EQ(progress.undims, 0);
}

TEST_F(ListReader, FailedAutomaticIdentificationAsksForHelp)
{
    // No column name is a ZIP keyword: the automatic run fails, the user is told, and the proposal
    // that the contents give is taken in place of the dialog.
    const QString path = writeList(QStringLiteral("codes.csv"), listOf(3, "NAME,ADDRESS,CITY,STATE,POSTAL ZONE"));
    EXPECT_EQ(readFromCommandLine(path), path);
    EXPECT_EQ(shownTexts(), QStringList{automaticFailedMessage});
    // Column 4 is found by its contents, five-digit codes, since its heading is not one the reader
    // knows.
    EXPECT_EQ(mailing.TColumnRoles[Role::zip], 4);
    EXPECT_EQ(mailing.pieces.pieceCount, 3);
    // Its name is remembered: the next list with such a column is identified without help.
    EXPECT_EQ(jobdata::columnName(context.settings, 11), QStringLiteral("POSTAL ZONE"));
    prompts().clear();
    // The same file once more, now without a message: the heading POSTAL ZONE is recognized by the
    // name remembered from the first read.
    EXPECT_EQ(readFromCommandLine(path), path);
    EXPECT_TRUE(shownTexts().isEmpty());

    // Nothing in the contents looks like a ZIP code either: the list is refused, and says why.
    prompts().clear();
    // The last column holds X1 and X2, so neither its heading nor its contents point to a ZIP
    // code, and no other column can take the role.
    QByteArray bytes = "NAME,ADDRESS,CITY,STATE,POSTAL AREA\nA,1 MAIN,CHICAGO,IL,X1\nB,2 MAIN,CHICAGO,IL,X2\n";
    const QString other = writeList(QStringLiteral("nozip.csv"), bytes);
    EXPECT_EQ(readFromCommandLine(other), QString());
    // Both messages appear, in this order: first that the automatic run failed, then that the
    // contents did not help either.
    EXPECT_EQ(shownTexts(),
              (QStringList{automaticFailedMessage,
                           QStringLiteral("Zelmoro could not tell which column of nozip.csv holds the zip"
                                          " codes.\r\rPlease give the columns of your mailing list"
                                          " headings that Zelmoro recognizes, such as NAME, ADDRESS,"
                                          " CITY, STATE and ZIP, and open the list again.")}));
    // One across three reads: the two successful ones left the menus dimmed, and the refusal alone
    // released them.
    EXPECT_EQ(progress.undims, 1);
    EXPECT_FALSE(progress.menuDimmed);
}

// The dialog that chooses the list offers the kinds the reader reads, together first and then one
// by one, with all files last.
TEST_F(ListReader, TheOpenDialogOffersTheListKinds)
{
    // Real dialogs replace the scripted prompts here, because the filters can be seen on an actual
    // file dialog.
    platform::setPrompts(std::make_unique<platform::DialogPrompts>());
    QStringList offered;
    QString chosen;
    QTimer look;
    look.setInterval(5);
    // The reader does not return while its dialog is open, so the timer does the looking from
    // inside the dialog's own event loop. It fires every 5 ms, does nothing until the file dialog
    // is visible, notes the filters once, then rejects the dialog. Without the rejection the test
    // would hang.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !offered.isEmpty())
            return;
        offered = dialog->nameFilters();
        chosen = dialog->selectedNameFilter();
        dialog->reject();
    });
    look.start();
    mailing.pieces.readSetUp();
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("sort"), {}, {}, {}, columnDialog}), QString());
    EXPECT_EQ(offered, (QStringList{"Mailing lists (*.csv *.txt *.tab *.dbf *.xlsx *.xls *.set)",
                                    "Comma-separated lists (*.csv *.txt)", "Tab-separated lists (*.txt *.tab)",
                                    "dBase tables (*.dbf)", "Excel workbooks (*.xlsx *.xls)",
                                    "USPS test decks (*.set)", "All files (*)"}));
    // The combined filter is also the one selected at first, so a list of another kind is visible
    // without changing the filter.
    EXPECT_EQ(chosen, QStringLiteral("Mailing lists (*.csv *.txt *.tab *.dbf *.xlsx *.xls *.set)"));
}

TEST_F(ListReader, OpenDialogStartsInTheFolderOfTheLastList)
{
    auto owned = std::make_unique<FolderRecordingPrompts>();
    // The reference is taken before ownership moves to the platform, and stays valid as long as
    // these prompts are installed.
    FolderRecordingPrompts& dialogs = *owned;
    platform::setPrompts(std::move(owned));

    const QString path = writeList(QStringLiteral("lists/mailing.csv"), listOf(2));
    dialogs.queue(path);
    mailing.pieces.readSetUp();
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("sort"), {}, {}, {}, columnDialog}), path);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records().at(0).caption, QStringLiteral("Find the mailing list you wish to use"));
    // With no earlier list remembered, the dialog starts in the standard list folder, although the
    // file is then chosen from a folder below it.
    EXPECT_EQ(dialogs.folders.value(0), platform::folders().listFolder);
    EXPECT_EQ(progress.preparing, QStringLiteral("Preparing your mailing ..."));
    // Entry 11 of the saved preferences holds the path of the last list, and it is already on disk
    // when the read returns.
    EXPECT_EQ(platform::readTextLines(context.settings.prefsList.path()).value(11), path);

    // After a restart the dialog starts where the last list was; the same choice saves nothing.
    QStringList onDisk = platform::readTextLines(context.settings.prefsList.path());
    // The marker is written to the file and loaded, then the setting is emptied in memory. From
    // here on memory and file differ, so a save by the reader would wipe out the marker, and
    // finding it afterwards shows that choosing the same list again wrote nothing.
    onDisk[12] = QStringLiteral("marker");
    platform::writeTextLines(context.settings.prefsList.path(), onDisk);
    context.settings.prefsList.load();
    context.settings.prefsList.pad();
    jobdata::prefs::uploadUser.set(context.settings, QString());
    dialogs.queue(path);
    mailing.pieces.clear();
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("verify"), {}, {}, {}, columnDialog}), path);
    EXPECT_EQ(dialogs.records().back().caption, QStringLiteral("Find the mailing list you wish to check"));
    // The dialog now starts in the folder of the remembered file, lists, instead of the standard
    // folder.
    EXPECT_EQ(dialogs.folders.value(1), QFileInfo(path).absolutePath());
    EXPECT_EQ(progress.preparing, QStringLiteral("Checking your list ..."));
    EXPECT_EQ(platform::readTextLines(context.settings.prefsList.path()).value(12), QStringLiteral("marker"));

    // Closing the dialog without a file: empty result, menus usable again, nothing shown.
    const int undims = progress.undims;
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("sort"), {}, {}, {}, columnDialog}), QString());
    EXPECT_EQ(progress.undims, undims + 1);
    // Three dialogs were opened and nothing else was recorded, so no message followed the
    // cancelled one.
    EXPECT_EQ(dialogs.records().size(), 3u);
}

TEST_F(ListReader, Refusals)
{
    const QString folder = platform::folders().listFolder + QStringLiteral("afolder.csv");
    // A folder whose name ends in .csv: the extension alone must not get it as far as being read.
    QDir().mkpath(folder);
    const QString fifo = platform::folders().listFolder + QStringLiteral("pipe.csv");
    // A pipe without a writer would block whoever opens it for reading in the usual way, so a
    // reader that did not check the kind of file first would hang this test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = platform::folders().listFolder + QStringLiteral("big.csv");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the largest size allowed, to test the edge of the limit.
        ASSERT_TRUE(file.resize(listio::maxListFileBytes + 1));   // sparse: no disk space used
    }

    struct Case {
        QString path;
        QStringList messages;
    };
    // The files are created while this table is built, so they exist before the first read. The
    // cases go from kinds refused by extension, through damaged or empty lists, to paths that are
    // no ordinary files, a file over the size limit and one that does not exist. In uneven.csv the
    // heading has 2 fields and the record 3, so no field count fits both lines.
    const Case cases[] = {
        {writeList(QStringLiteral("list.xlsb"), "PK"),
         {QStringLiteral("Sorry, the file you have selected is a special kind of Excel file called an Excel"
                         " Binary file.\r\rZelmoro cannot read Excel Binary files.\r\rPlease use Excel to"
                         " open your file, then save it as an Excel workbook (.xlsx) file. Zelmoro will"
                         " then be able to read and process the .xlsx file without any problems.")}},
        // Any capitalisation of the extension is a workbook; this one is damaged.
        {writeList(QStringLiteral("ADDRESSES.Xlsx"), "PK"),
         {listio::workbookCouldNotReadMessage(platform::folders().listFolder + QStringLiteral("ADDRESSES.Xlsx"))}},
        {writeList(QStringLiteral("table.DBF"), "\x03"),
         {QStringLiteral("Sorry, the file table.DBF is not a complete dBase table: it is shorter than a dBase"
                         " header. Zelmoro has not changed the file.\r\rPlease check the table in your"
                         " database program and try again.")}},
        {writeList(QStringLiteral("deck.SET"), "HEADER\n"),
         {QStringLiteral("Sorry, there were no records found in the file deck.SET. Make sure you have"
                         " chosen a mailing list file in a valid format.\r\rPlease contact us if you are"
                         " unable to solve this problem.")}},
        {writeList(QStringLiteral("header.csv"), "NAME,ADDRESS,CITY,STATE,ZIP\n"),
         {QStringLiteral("Sorry, there were no records found in the file header.csv. Make sure you have"
                         " chosen a mailing list file in a valid format.\r\rPlease contact us if you are"
                         " unable to solve this problem.")}},
        {writeList(QStringLiteral("uneven.csv"), "NAME,ZIP\nA,B,60601\n"),
         {QStringLiteral("Zelmoro cannot read this kind of file. See the Help file for instructions on"
                         " exporting your mailing list to an ascii file.")}},
        {writeList(QStringLiteral("binary.dat"), QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0,", 12)),
         {QStringLiteral("It looks like this file contains some unusual non-text characters. Please open"
                         " your file in TextEdit or WordPad, delete any non-text characters, save and try"
                         " again.")}},
        {folder,
         {QStringLiteral("Sorry, afolder.csv is not a file that Zelmoro can read as a mailing list. Please"
                         " choose a mailing list file.")}},
        {fifo,
         {QStringLiteral("Sorry, pipe.csv is not a file that Zelmoro can read as a mailing list. Please"
                         " choose a mailing list file.")}},
        {QStringLiteral("/dev/zero"),
         {QStringLiteral("Sorry, zero is not a file that Zelmoro can read as a mailing list. Please"
                         " choose a mailing list file.")}},
        {big,
         {QStringLiteral("Sorry, big.csv is too large to be a mailing list (more than 256 MB). Zelmoro"
                         " reads lists of up to 100,000 records.")}},
        {platform::folders().listFolder + QStringLiteral("missing.csv"), {couldNotRead(QStringLiteral("missing.csv"))}},
    };
    for (const Case& c : cases) {
        prompts().clear();
        // The counter grows over the cases, so each is checked against its value just before the
        // read: a refusal releases the menus exactly once.
        const int undims = progress.undims;
        EXPECT_EQ(readFromCommandLine(c.path), QString()) << c.path.toStdString();
        EXPECT_EQ(shownTexts(), c.messages) << c.path.toStdString();
        EXPECT_EQ(progress.undims, undims + 1) << c.path.toStdString();
        EXPECT_EQ(mailing.pieces.pieceCount, 0);
    }
}

TEST_F(ListReader, UspsTestRunReadsTheTestListFromTheResources)
{
    // With no path and no queued answer, test mode by itself has to lead the reader to
    // USPStest.xlsx.
    mailing.uspsTestMode = true;
    mailing.pieces.readSetUp();
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("sort"), {}, {}, {}, columnDialog}), QString());
    // The test list is a workbook, which this reader does not open yet; here it is not installed.
    EXPECT_EQ(shownTexts(), QStringList{couldNotRead(QStringLiteral("USPStest.xlsx"))});
}

TEST_F(ListReader, AListOfOneRecordIsRead)
{
    // One line, no header: nothing to compare the field count with, and a list all the same.
    const QString path = writeList(QStringLiteral("one.csv"), "JOHN SMITH,1 MAIN ST,CHICAGO,IL,60601");
    // Looks at what the dialog is handed before answering. Without a heading the line itself is
    // the first record, so there is 1 record of 5 fields, and with the word GO no roles have been
    // proposed yet: the column of each role is -1.
    columnDialog = [](listio::ColumnHandOver& handOver) {
        EXPECT_EQ(handOver.listType, listio::kindAsciiComma);
        EXPECT_EQ(handOver.recordCount, 1);
        EXPECT_EQ(handOver.fieldCount, 5);
        EXPECT_EQ(handOver.mode, QStringLiteral("verify"));
        EXPECT_EQ(handOver.Tag, 1);
        for (int r = 0; r < listio::roleCount; ++r)
            EXPECT_EQ(handOver.roles.column[size_t(r)], -1);
        handOver.roles[Role::fullName] = 0;
        handOver.roles[Role::address] = 1;
        handOver.roles[Role::city] = 2;
        handOver.roles[Role::state] = 3;
        handOver.roles[Role::zip] = 4;
        handOver.Tag = 1000;
    };
    mailing.pieces.readSetUp();
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("verify"), path, QStringLiteral("GO"), {}, columnDialog}), path);
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(mailing.pieces.pieceCount, 1);
    EXPECT_EQ(mailing.pieces.pieceZip.at(1), 60601);
    EXPECT_EQ(mailing.pieces.pieceCity.at(1), QStringLiteral("CHICAGO IL"));

    // The user cancels the column dialog: empty result, menus usable again.
    columnDialog = [](listio::ColumnHandOver& handOver) { handOver.Tag = 0; };
    // Needed because the first read filled the pieces; without it the count of 0 below would not
    // show that the cancelled read added nothing.
    mailing.pieces.clear();
    EXPECT_EQ(listio::fileReader(mailing, context, {QStringLiteral("sort"), path, QStringLiteral("GO"), {}, columnDialog}), QString());
    // The successful read before this one did not release the menus, so the single release belongs
    // to the cancelled dialog.
    EXPECT_EQ(progress.undims, 1);
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
}

TEST_F(ListReader, AHeaderKindListOf250Lines)
{
    // 249 records and the heading make 250 lines in the file.
    const QByteArray bytes = listOf(249);
    const QString path = writeList(QStringLiteral("list.csv"), bytes);
    EXPECT_EQ(readFromCommandLine(path), path);
    EXPECT_EQ(mailing.pieces.pieceCount, 249);
    // The size of 250 comes from the unused entry 0 plus 249 records. The heading line is kept
    // apart and takes no place in this table or in the two sized alongside it.
    EXPECT_EQ(mailing.pieces.pieceRecord.size(), 250);
    EXPECT_EQ(mailing.pieces.pieceRecord.at(1), QString::fromUtf8(bytes.split('\n').at(1)));
    EXPECT_EQ(mailing.pieces.pieceCity.size(), 250);
    EXPECT_EQ(mailing.pieces.serialNumberList.size(), 250u);
}

TEST_F(ListReader, TheHundredThousandRecordLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString most = dir.filePath(QStringLiteral("most.csv"));
    // Exactly 100,000 records: the limit itself is still accepted, and one more is refused further
    // down.
    testsupport::writeFile(most, listOf(listio::maxRecords));
    EXPECT_EQ(readFromCommandLine(most), most);
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(mailing.pieces.pieceCount, 100000);
    EXPECT_EQ(mailing.pieces.pieceZip.size(), 100001u);
    // Record 100000 ends in the digit 0, hence 60600. The last record thus landed in the last
    // place.
    EXPECT_EQ(mailing.pieces.pieceZip.back(), 60600);
    EXPECT_EQ(mailing.pieces.rejectCount, 0);

    mailing.pieces.clear();
    const QString tooMany = dir.filePath(QStringLiteral("toomany.csv"));
    testsupport::writeFile(tooMany, listOf(listio::maxRecords + 1));
    bool identified = false;
    // Does what automatic identification does and also notes that it was called, to fix the moment
    // at which the limit is told.
    columnDialog = [&](listio::ColumnHandOver& handOver) {
        identified = true;
        listio::identifyColumnsWithoutDialog(handOver);
    };
    EXPECT_EQ(readFromCommandLine(tooMany), QString());
    EXPECT_TRUE(identified);   // the limit is told after the columns are identified
    EXPECT_EQ(shownTexts(), QStringList{limitMessage()});
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
    // One entry is left, the unused one at index 0, so nothing of the refused list stays behind.
    EXPECT_EQ(mailing.pieces.pieceZip.size(), 1u);
}

// A list over the limit whose last line opens a quote it never closes, 32 MB long: refused as any
// list over the limit is, from its first lines only. The rest of the file is never read.
TEST_F(ListReader, AListOverTheLimitIsRefusedFromItsFirstLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("toomany.csv"));
    QByteArray bytes = listOf(listio::maxRecords + 1);
    // The length of the heading and the 100,001 complete records, before the open quote is added.
    // It is compared below with what the reader actually held.
    const qsizetype records = bytes.size();
    bytes += "ZED,\"" + QByteArray(32 << 20, 'A');
    testsupport::writeFile(path, bytes);

    EXPECT_EQ(readFromCommandLine(path), QString());
    EXPECT_EQ(shownTexts(), QStringList{limitMessage()});
    EXPECT_EQ(mailing.pieces.pieceCount, 0);

    // What the reader's opening reads of it: enough lines to tell the limit, none of the open quote.
    listio::ListReadScope reading(listio::maxRecords + 2);
    const listio::TextFile file =
        listio::readTextFile(path, listio::listFileOf(listio::kindAsciiMerge, listio::ListEncoding::Utf8), &reading);
    EXPECT_TRUE(file.cut);
    EXPECT_EQ(file.lines.size(), listio::maxRecords + 2);
    // Adds up the lines with one line end for each. The text is plain ASCII, so characters and
    // bytes agree and the sum must match the length noted before the quote was added.
    qsizetype held = 0;
    for (const QString& line : file.lines)
        held += line.size() + 1;
    EXPECT_EQ(held, records);
    EXPECT_EQ(file.lines.constLast(), QStringLiteral("PERSON 100001,1 MAIN ST,CHICAGO,IL,60601"));

    // Read without the limit (as the list writer reads), the file is read whole.
    const listio::TextFile whole = listio::readTextFile(path, listio::listFileOf(listio::kindAsciiMerge, listio::ListEncoding::Utf8));
    // Without a reading scope nothing is cut: the heading, 100,001 records and the line with the
    // open quote make 100,003 lines.
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.lines.size(), listio::maxRecords + 3);
}

// Records of two lines each (an address with a line break in its quoted field): a list at the
// limit holds twice as many lines and is read whole; one record more is refused, read only so far
// as its records tell.
TEST_F(ListReader, TheLimitCountsRecordsOfSeveralLinesOnce)
{
    // The line break sits inside the quotes and so belongs to the record. The apartment number
    // runs from 1 to 90: for record 100000 the remainder is 10, which gives APT 11.
    const auto twoLineList = [](int records) {
        QByteArray out = "NAME,ADDRESS,CITY,STATE,ZIP\n";
        for (int i = 1; i <= records; ++i)
            out += "PERSON " + QByteArray::number(i) + ",\"1 MAIN ST\nAPT " + QByteArray::number(i % 90 + 1)
                   + "\",CHICAGO,IL,60601\n";
        return out;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString most = dir.filePath(QStringLiteral("most.csv"));
    testsupport::writeFile(most, twoLineList(listio::maxRecords));
    // The file has 200,001 lines for 100,000 records, so a reader that counted lines against the
    // limit would refuse it.
    EXPECT_EQ(readFromCommandLine(most), most);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(mailing.pieces.pieceCount, listio::maxRecords);
    // The record keeps its inner line break and its quotes as they stood in the file.
    EXPECT_EQ(mailing.pieces.pieceRecord.at(listio::maxRecords), QStringLiteral("PERSON 100000,\"1 MAIN ST\nAPT 11\",CHICAGO,IL,60601"));

    mailing.pieces.clear();
    const QString tooMany = dir.filePath(QStringLiteral("toomany.csv"));
    // A thousand records over the limit, followed by 8 MB inside a quote that is not closed. The
    // reader should be able to stop well before that quote.
    testsupport::writeFile(tooMany, twoLineList(listio::maxRecords + 1000) + "ZED,\"" + QByteArray(8 << 20, 'A'));
    EXPECT_EQ(readFromCommandLine(tooMany), QString());
    EXPECT_EQ(shownTexts(), QStringList{limitMessage()});
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
    listio::ListReadScope reading(listio::maxRecords + 2);
    const listio::TextFile records =
        listio::readTextFile(tooMany, listio::listFileOf(listio::kindAsciiMerge, listio::ListEncoding::Utf8), &reading);
    EXPECT_TRUE(records.cut);
    // A lower bound, not an exact number: with records of two lines the reader may hold a few more
    // than it needs before it stops.
    EXPECT_GE(records.lines.size(), listio::maxRecords + 2);
    // A record here has about 50 characters, so a length under 100 shows that none of the 8 MB of
    // the open quote was taken in.
    for (const QString& record : records.lines)
        ASSERT_LT(record.size(), 100);
}

// A dBase table says in its header how many records it holds: one over the limit is refused
// without its records being read.
TEST_F(ListReader, ADBaseTableOverTheLimitIsRefused)
{
    const QList<QByteArray> fields{"NAME", "ADDRESS", "CITY", "STATE", "ZIP"};
    // Builds a complete table in memory, with as many records as its header claims. The refusal
    // can therefore come only from the count and not from a file that is too short.
    const auto table = [&](int records) {
        QByteArray out(32, '\0');
        out[0] = 0x03, out[1] = 126, out[2] = 12, out[3] = 1;
        // For 5 fields the header is 32 + 32 * 5 + 1 = 193 bytes long, the last one being the end
        // mark of the field list, and a record is 1 + 10 * 5 = 51.
        const quint16 headerLength = quint16(32 + 32 * fields.size() + 1);
        const quint16 recordLength = quint16(1 + 10 * fields.size());
        // The record count is stored with its lowest byte first, and so are the two lengths after
        // it.
        for (int i = 0; i < 4; ++i)
            out[4 + i] = char((quint32(records) >> (8 * i)) & 0xFF);
        out[8] = char(headerLength & 0xFF), out[9] = char(headerLength >> 8);
        out[10] = char(recordLength & 0xFF), out[11] = char(recordLength >> 8);
        for (const QByteArray& name : fields) {
            // A field description has 32 bytes: the name at the start, the type at offset 11 (C
            // for characters) and the width at offset 16.
            QByteArray d(32, '\0');
            d.replace(0, name.size(), name);
            d[11] = 'C';
            d[16] = char(10);
            out += d;
        }
        out += '\r';
        // Its first blank marks the record as not deleted; then come five fields of 10 characters,
        // filled up with blanks. The 51 characters must agree with recordLength.
        const QByteArray record = " ANN       1 MAIN ST CHICAGO   IL        60601     ";
        out.reserve(out.size() + qsizetype(records) * record.size() + 1);
        for (int i = 0; i < records; ++i)
            out += record;
        return out + '\x1A';
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("toomany.dbf"));
    testsupport::writeFile(path, table(listio::maxRecords + 1));
    EXPECT_EQ(readFromCommandLine(path), QString());
    EXPECT_EQ(shownTexts(), QStringList{limitMessage()});
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
}

TEST_F(ListReader, AListThatChangesAfterCountingEndsWithAMessage)
{
    const QString path = writeList(QStringLiteral("shrinks.csv"), listOf(5));
    columnDialog = [&](listio::ColumnHandOver& handOver) {
        listio::identifyColumnsWithoutDialog(handOver);
        // The column function runs after the records were counted and before they are read, which
        // makes it the right moment for the change: 5 records were counted and 2 are left.
        testsupport::writeFile(path, listOf(2));   // another program rewrites the list meanwhile
    };
    EXPECT_EQ(readFromCommandLine(path), QString());
    EXPECT_EQ(shownTexts(), QStringList{couldNotRead(QStringLiteral("shrinks.csv"))});
    EXPECT_EQ(progress.undims, 1);
    EXPECT_FALSE(progress.menuDimmed);
    EXPECT_FALSE(progress.readingActive);
    // Even the two records still in the file are not kept; a list that does not match its count is
    // given up as a whole.
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
    EXPECT_EQ(mailing.pieces.pieceZip.size(), 1u);
    // The mailing no longer has a current list, so later steps cannot take the refused one for a
    // list in use.
    EXPECT_TRUE(mailing.list.type.isEmpty());
}

TEST_F(ListReader, ASettingThatIsNoNumberEndsWithAMessage)
{
    const QString path = writeList(QStringLiteral("list.csv"), listOf(2));
    // The file itself is sound; the reader trips over the setting while preparing the pieces. The
    // error ends as a message and the menus are released, as with other refusals.
    jobdata::mailtype::mailClass.set(context.settings, QStringLiteral("x"));
    EXPECT_EQ(readFromCommandLine(path), QString());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("'x' is not a valid whole number.")});
    EXPECT_EQ(progress.undims, 1);
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
}

TEST_F(ListReader, AnsiListWithMacQuotesAndCROnlyLineEnds)
{
    // Lines end in a lone carriage return, and the bytes D2 and D3 are curly quotes on the Mac.
    // The name between them contains a comma: if they did not work as quotes, the record would
    // have 6 fields against 5 in the heading, and the ZIP code would be one column off.
    const QString path = writeList(QStringLiteral("mac.txt"),
                                   "NAME,ADDRESS,CITY,STATE,ZIP\r\xD2SMITH, JOS\xC9\xD3,1 MAIN,CHICAGO,IL,60601\r");
    EXPECT_EQ(readFromCommandLine(path), path);
    EXPECT_EQ(mailing.list.encoding, listio::ListEncoding::Ansi);
    EXPECT_EQ(mailing.pieces.pieceCount, 1);
    EXPECT_EQ(mailing.pieces.pieceZip.at(1), 60601);
    // The quotes show as Ò and Ó because the list is read as Windows text. They stay in the record
    // as they are, while the comma between them does not split the name.
    EXPECT_EQ(mailing.pieces.pieceRecord.at(1), QStringLiteral("ÒSMITH, JOSÉÓ,1 MAIN,CHICAGO,IL,60601"));
}

TEST_F(ListReader, LongFieldsAndUnclosedQuotesAreRead)
{
    // A single field of 2 MB, far beyond ordinary addresses, has to come through whole.
    const QByteArray longAddress(2 * 1024 * 1024, 'A');
    const QByteArray bytes = "NAME,ADDRESS,CITY,STATE,ZIP\n"
                             "ANN,1 MAIN ST,CHICAGO,IL,60601\n"
                             "BOB," + longAddress + ",CHICAGO,IL,60602\n"
                             "CAY,\"12 OAK ST,CHICAGO,IL,60603\n";
    const QString path = writeList(QStringLiteral("long.csv"), bytes);
    EXPECT_EQ(readFromCommandLine(path), path);
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(mailing.pieces.pieceCount, 3);
    // Record 3 gets -200000 in place of a ZIP code. Its open quote swallows the rest of the line,
    // city, state and code included, so just the name and one long address are left.
    EXPECT_EQ(mailing.pieces.pieceZip, (std::vector<int>{0, 60601, 60602, -200000}));
    // The 21 characters besides the address are 4 for the name with its comma and 17 for city,
    // state and ZIP code with theirs.
    EXPECT_EQ(mailing.pieces.pieceRecord.at(2).size(), longAddress.size() + 21);   // "BOB," and ",CHICAGO,IL,60602"
    // The unclosed quote runs to the line end: the record has no ZIP code of its own.
    EXPECT_EQ(mailing.pieces.rejectList.value(1), QStringLiteral("3\t\t\t-2"));
    EXPECT_EQ(mailing.pieces.pieceCity.at(3), QStringLiteral("     "));
}
