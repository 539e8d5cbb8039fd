// Writing the sort back into a workbook list, checked by the independent readers: every cell kept
// with its number format, the sort columns, the rows in container order behind the heading row,
// the label data file, the question, and a save that fails leaving the file as it was.
#include "exceltest.h"
#include "listio/excellist.h"
#include "output/excelwriter.h"
#include "outputtest.h"

#include <csignal>
#include <sys/resource.h>

using listio::Role;
using outputtest::tracking;

namespace {

// Rows are separated by "~" and cells by "|". A cell written "n:value:format" is a number with
// that number format, and the others are text. The readers show such a cell as value{format}, so
// Gus's ZIP code reads back as 2138{00000}; a General cell such as Fay's reads back without
// braces. Eve's ABCDE is no ZIP code, which makes her the reject.
const QString records = QStringLiteral("Ann Lee|1 Oak St|Austin|TX|78701-1234|n:5011234:00000-0000~"
                                       "Bob Ray|2 Elm St|Dallas|TX|n:75201:00000~"
                                       "Cy Dee|3 Pine, Apt 4|Austin|TX|n:78701:00000~"
                                       "Eve|5 Bay St|Nowhere|ZZ|ABCDE~"
                                       "Gus|7 Elm St|Boston|MA|n:2138:00000~"
                                       "Fay|6 Oak St|Dallas|TX|n:75201:General");

// Counted from 0, SEQ is column 7, Sack 8, Bundle 9 and Tracking 10, the indexes that SetUp gives
// to the sort roles. Moving a heading here means changing those indexes too.
const QString heading = QStringLiteral("Name|Address|City|State|Zip Code|Plus4|Joined|SEQ|Sack|Bundle|Tracking");
// The three formatted empty rows below the records, which are no pieces and stay as they are.
const QStringList formattedRowsBelow{QString(), QString(), QString()};

// The messages of a job that wrote tracking numbers share this tail. It starts with a comma
// because the callers put it straight after the closing quote of the file name.
QString endOfQuestion()
{
    return QStringLiteral(", and is now ready to print your shipping labels.\r\rIf you want to print your labels"
                          " now, click Yes.\r\rIf you would rather print them later, click No. You can print your"
                          " labels later by choosing that option from the File menu above.");
}

// The parameter is the file extension, and it alone decides which workbook format a test writes
// and reads back. Expected rows are therefore the same for both formats, and a difference between
// the two writers shows up as a failure of one instance.
class ExcelWriter : public outputtest::OutputTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the column answer belongs to the job it
        // prepares. The indexes count from 0 and point at the last four headings of the list.
        OutputTest::SetUp();
        listio::ColumnRoles roles = outputtest::nameAddressCityStateZip();
        roles[Role::sort] = 7;
        roles[Role::tray] = 8;
        roles[Role::bundle] = 9;
        roles[Role::tracking] = 10;
        answerColumns(roles);
    }

    // The extra text is appended directly to the last record, so it has to begin with "~" to start
    // a new row. Each call writes the workbook afresh under the same name, which undoes what an
    // earlier job did to it.
    QString makeList(const QString& more = QString())
    {
        const QString path = platform::folders().listFolder + QStringLiteral("mailing.") + QLatin1String(GetParam());
        // The last argument asks for the three formatted empty rows that the expected sheets end
        // with.
        exceltest::writeWorkbook(path, records + more, 3);
        return path;
    }

    // Containers 1 (Austin) and 2 (Boston and Dallas).
    void austinAndDallasJob()
    {
        // The first list holds the containers, the second the container of each package, and the
        // third the ZIP groups as ZIP code, number of pieces and package. {78701, 2, 1} puts two
        // pieces, Ann and Cy, into package 1 and so into container 1. Groups 2138 and 75201 share
        // package 2, which gives Gus, Bob and Fay in container 2.
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("MADC"), QStringLiteral("ADC DALLAS TX 752")}},
               {1, 2}, {{2138, 1, 2}, {75201, 2, 2}, {78701, 2, 1}});
    }

    // Fields 2 (name) and the tracking string of each label line after the header.
    QStringList labelNamesAndTracking() const
    {
        QStringList out;
        const QList<QByteArray> lines = labelFile().split('\n');
        // Starting at 1 skips the header. A line with too few fields gives an empty string instead
        // of being dropped, so the position in the result still tells the row. The line break at
        // the end of the file adds one more empty entry: 7 rows give 8 entries.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).split('\t');
            out << (fields.size() > 16 ? QString::fromLatin1(fields.at(2) + ' ' + fields.at(16)) : QString());
        }
        return out;
    }
};

} // namespace

TEST_P(ExcelWriter, ContainerOrderMovesTheRowsBehindTheHeadingAndKeepsEveryCell)
{
    const QString path = makeList();
    readForSort(path);
    // The heading row is read as a piece as well: 1 heading and 6 records make 7, while the
    // formatted empty rows add nothing.
    ASSERT_EQ(mailing.pieces.pieceCount, 7);
    austinAndDallasJob();
    // The answer has to be waiting before the job runs, because the print question is asked inside
    // outFile.
    prompts().queue(QStringLiteral("Yes"));

    const output::OutputResult result = outFile();
    EXPECT_TRUE(result.printNow);

    const QString t = QStringLiteral("|||");   // Plus4 and Joined empty
    // Rows come in the order of the containers, and within a container in the order of the ZIP
    // groups: Ann and Cy, then Gus before Bob and Fay. The reject goes last with container and
    // bundle 00000 and no tracking number, yet it still gets a sequence number. The braces show
    // that each number cell kept its format when its row moved.
    EXPECT_EQ(exceltest::sheetRows(path),
              (QStringList{heading,
                           "Ann Lee|1 Oak St|Austin|TX|78701-1234|5011234{00000-0000}||SEQ000001|00001|00001|" + tracking(1),
                           "Cy Dee|3 Pine, Apt 4|Austin|TX|78701{00000}" + t + "SEQ000002|00001|00001|" + tracking(2),
                           "Gus|7 Elm St|Boston|MA|2138{00000}" + t + "SEQ000003|00002|00002|" + tracking(3),
                           "Bob Ray|2 Elm St|Dallas|TX|75201{00000}" + t + "SEQ000004|00002|00002|" + tracking(4),
                           "Fay|6 Oak St|Dallas|TX|75201" + t + "SEQ000005|00002|00002|" + tracking(5),
                           "Eve|5 Bay St|Nowhere|ZZ|ABCDE" + t + "SEQ000006|00000|00000"} + formattedRowsBelow));
    // The label data uses the ZIP code as the cell's format displays it: Gus's number 2138 with
    // format 00000 becomes 02138, so his line has 420, 02138 and 0000 for the absent four digits.
    // Five labels are followed by empty lines for the heading row and the reject, and by the end
    // of the file.
    EXPECT_EQ(labelNamesAndTracking(),
              (QStringList{"ANN LEE 420787011234" + tracking(1), "CY DEE 420787010000" + tracking(2),
                           "GUS 420021380000" + tracking(3), "BOB RAY 420752010000" + tracking(4),
                           "FAY 420752010000" + tracking(5), QString(), QString(), QString()}));
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Zelmoro has sorted and added tracking numbers to the worksheet"
                                                       " named \"Mailing\", in the file named \"mailing.")
                                        + QLatin1String(GetParam()) + u'"' + endOfQuestion()});
    // Serials 1 to 5 went to the five placed pieces; the heading row and the reject use none, so
    // the next job starts at 6.
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("6"));
    EXPECT_EQ(manifestsMade, 1);
    EXPECT_EQ(result.written.list, path);
    // The list folder holds the workbook and nothing else, so the save has left no temporary or
    // backup file beside it.
    EXPECT_EQ(QDir(platform::folders().listFolder).entryList(QDir::Files),
              QStringList{QFileInfo(path).fileName()});
}

TEST_P(ExcelWriter, ListOrderWritesTheCellsAndKeepsTheRows)
{
    const QString path = makeList();
    set(jobdata::prefs::saveResults, QStringLiteral("1"));
    set(jobdata::prefs::labelOrder, QStringLiteral("1"));
    readForSort(path);
    austinAndDallasJob();
    prompts().queue(QStringLiteral("No"));

    EXPECT_FALSE(outFile().printNow);

    const QString t = QStringLiteral("|||");
    // The rows stay where they were, but sequence and tracking numbers still follow the
    // containers: Bob is the second record and carries SEQ000004 and tracking number 4, because
    // Ann, Cy and Gus come before him in the sort.
    EXPECT_EQ(exceltest::sheetRows(path),
              (QStringList{heading,
                           "Ann Lee|1 Oak St|Austin|TX|78701-1234|5011234{00000-0000}||SEQ000001|00001|00001|" + tracking(1),
                           "Bob Ray|2 Elm St|Dallas|TX|75201{00000}" + t + "SEQ000004|00002|00002|" + tracking(4),
                           "Cy Dee|3 Pine, Apt 4|Austin|TX|78701{00000}" + t + "SEQ000002|00001|00001|" + tracking(2),
                           "Eve|5 Bay St|Nowhere|ZZ|ABCDE" + t + "SEQ000006|00000|00000",
                           "Gus|7 Elm St|Boston|MA|2138{00000}" + t + "SEQ000003|00002|00002|" + tracking(3),
                           "Fay|6 Oak St|Dallas|TX|75201" + t + "SEQ000005|00002|00002|" + tracking(5)} + formattedRowsBelow));
    // Labels in list order: line i is row i, the heading row and the reject have none.
    EXPECT_EQ(labelNamesAndTracking(),
              (QStringList{QString(), "ANN LEE 420787011234" + tracking(1), "BOB RAY 420752010000" + tracking(4),
                           "CY DEE 420787010000" + tracking(2), QString(), "GUS 420021380000" + tracking(3),
                           "FAY 420752010000" + tracking(5), QString()}));
    // When the rows are not moved the message says that tracking numbers were saved, and does not
    // claim that the worksheet was sorted.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Zelmoro has saved your tracking numbers in the worksheet named"
                                                       " \"Mailing\", in the file named \"mailing.")
                                        + QLatin1String(GetParam()) + u'"' + endOfQuestion()});
}

// The formatted empty rows below the records are no pieces, but they are the mailer's: the saved
// worksheet still has them, with their format, whether the rows moved or not.
TEST_P(ExcelWriter, TheFormattedEmptyRowsBelowTheListAreKept)
{
    // Heading and records fill 7 rows, so the empty ones are rows 8 to 10. openpyxl counts from 1
    // and reads range(8, 11), xlrd counts from 0 and reads range(7, 10). xlrd loads cell formats
    // only with formatting_info=True; without it the look-up through xf_list would find nothing.
    const QString formatsBelow = QStringLiteral(R"PY(
import sys
path = sys.argv[1]
if path.endswith(".xlsx"):
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    print(ws.max_row, [ws.cell(r, 1).number_format for r in range(8, 11)])
else:
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    ws = book.sheet_by_index(0)
    print(ws.nrows, [book.format_map[book.xf_list[ws.cell_xf_index(r, 0)].format_key].format_str for r in range(7, 10)])
)PY");
    // Choice "0" moves the rows and "1" leaves them in place, so both ways of saving are checked
    // against the same three rows.
    for (const char* order : {"0", "1"}) {
        SCOPED_TRACE(order);
        // The workbook is made again on each pass, so that the second choice starts from the
        // unsorted list and not from the result of the first.
        const QString path = makeList();
        const QByteArray before = workbooktest::python(formatsBelow, {path});
        // Comparing before with after proves nothing if the rows were absent from the start. This
        // pins the starting state: 7 used rows and 3 formatted ones, 10 in all.
        ASSERT_EQ(before.toStdString(), "10 ['00000', '00000', '00000']\n");
        set(jobdata::prefs::saveResults, QString::fromLatin1(order));
        readForSort(path);
        austinAndDallasJob();
        prompts().queue(QStringLiteral("No"));
        outFile();
        EXPECT_EQ(workbooktest::python(formatsBelow, {path}).toStdString(), before.toStdString());
    }
}

TEST_P(ExcelWriter, AFailedSaveSaysSoAndLeavesTheFileAsItWas)
{
    // A long note makes the workbook larger than the file system below will take.
    const QString path = makeList(QStringLiteral("~Zed|") + QString(4000, u'x'));
    readForSort(path);
    austinAndDallasJob();
    // The bytes are taken after the list was read and before the limit is set, so the comparison
    // at the end covers exactly what the failed save did.
    const QByteArray before = testsupport::readFile(path);

    // The file system refuses every file larger than a small one: the workbook cannot be saved.
    rlimit old{};
    // The old limits are kept for two uses: to put them back, and to take over the hard limit
    // unchanged. Only the soft limit is lowered, since a process without privileges could not
    // raise a lowered hard limit again.
    getrlimit(RLIMIT_FSIZE, &old);
    // A write beyond the file size limit sends SIGXFSZ, which by default ends the process and with
    // it the whole test run. With the signal ignored, the write fails with an error instead, as it
    // would on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{3000, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    // The message stays empty if outFile does not throw, and the checks on its text then fail, so
    // a save that unexpectedly succeeds is noticed.
    QString message;
    try {
        outFile();
    } catch (const listio::ListReadError& e) {
        message = QString::fromUtf8(e.what());
    }
    // The limit holds for the whole process, so it is lifted before the checks. It goes back
    // before the signal handler does: in the other order, a write in between could still meet the
    // low limit with the default action in force.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The job fails as a text list's does: the file as it was, nothing asked, no label data kept.
    const QString fileName = QStringLiteral("mailing.") + QLatin1String(GetParam());
    // Beginning and end of the message are checked separately, because the reason between them
    // comes from the failed write and its wording is left open.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Sorry, Zelmoro could not save the sorting information in the file ")
                                   + fileName
                                   + QStringLiteral(", so the file is as it was and the mailing was not prepared.\r\r"
                                                    "Cannot write file \"")
                                   + path + QStringLiteral("\". ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\rThe file may be open in another application, locked or marked"
                                                " read-only, or its disk may be full. You may correct the problem and"
                                                " re-sort the file.")))
        << message.toStdString();
    EXPECT_EQ(shownTexts(), QStringList{});
    // Nothing of the job remains: the workbook has its old bytes, no other file lies beside it,
    // and no label data exists that could be printed for a mailing that was not prepared.
    EXPECT_EQ(testsupport::readFile(path), before);
    EXPECT_EQ(QDir(platform::folders().listFolder).entryList(QDir::Files),
              QStringList{QFileInfo(path).fileName()});
    EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
}

// GoogleTest applies this to every TEST_P of the suite, wherever it stands in the file, so the
// ExcelWriter tests further down also run for both formats.
INSTANTIATE_TEST_SUITE_P(BothFormats, ExcelWriter, ::testing::Values("xlsx", "xls"));

TEST_P(ExcelWriter, ASeparateOutputFileLeavesTheWorkbookAsItWas)
{
    const QString path = makeList();
    set(jobdata::prefs::saveResults, QStringLiteral("2"));
    set(jobdata::prefs::outputFileFormat, QStringLiteral("1"));   // TAB-separated
    readForSort(path);
    // The third value of each output line is the row of the piece's ZIP group in this job: 2138 is
    // row 1, 75201 row 2 and 78701 row 3. Ann's line thus reads 00001, 00001, 00003. Tracking
    // numbers follow the list here, so Bob has number 2, where a job written into the workbook
    // gives him 4.
    austinAndDallasJob();
    const QByteArray before = testsupport::readFile(path);
    prompts().queue(QStringLiteral("No"));

    EXPECT_FALSE(outFile().printNow);

    EXPECT_EQ(testsupport::readFile(path), before);
    // One line per row of the list, the heading row and the reject with empty values; the labels
    // carry the workbook's cells.
    EXPECT_EQ(testsupport::readFile(platform::folders().listFolder + QStringLiteral("Z$Sort1.txt")).toStdString(),
              "00000\t00000\t00000\t\n"
              "00001\t00001\t00003\t" + tracking(1).toStdString() + "\n"
              "00002\t00002\t00002\t" + tracking(2).toStdString() + "\n"
              "00001\t00001\t00003\t" + tracking(3).toStdString() + "\n"
              "00000\t00000\t00000\t\n"
              "00002\t00002\t00001\t" + tracking(4).toStdString() + "\n"
              "00002\t00002\t00002\t" + tracking(5).toStdString() + "\n");
    EXPECT_EQ(labelNamesAndTracking().at(0), "ANN LEE 420787011234" + tracking(1));
}

namespace {

// A worksheet "Mailing" of text cells only, written by the independent writers: rows separated by
// "~", cells by "|".
const QString plainSheetScript = QStringLiteral(R"PY(
import sys
path, rows = sys.argv[1], [r.split("|") for r in sys.argv[2].split("~")]
if path.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Mailing"
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row, start=1):
            if value:
                ws.cell(row=r, column=c, value=value)
    wb.save(path)
else:
    import xlwt
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Mailing")
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value:
                ws.write(r, c, value)
    wb.save(path)
)PY");

// A list without sort columns: Ann's row holds a note in the column after the heading's.
const QString plainRows = QStringLiteral("Name|Address|City|State|Zip Code~"
                                         "Ann Lee|1 Oak St|Austin|TX|78701|gate code 12~"
                                         "Bob Ray|2 Elm St|Dallas|TX|75201~"
                                         "Cy Dee|3 Pine St|Austin|TX|78701~"
                                         "Eve|5 Bay St|Nowhere|ZZ|ABCDE");

// Deriving from ExcelWriter brings the format parameter and the label helpers along. The tests of
// the base suite are not run again for this class, since GoogleTest registers tests under the
// fixture they name.
class WorksheetWithoutSortColumns : public ExcelWriter {
protected:
    void SetUp() override
    {
        // This calls the base of ExcelWriter and passes over ExcelWriter::SetUp, which would
        // assign sort roles to columns 7 to 10 that this worksheet does not have.
        OutputTest::SetUp();
        answerColumns(outputtest::nameAddressCityStateZip());
    }

    // As with makeList, each call replaces the file, so a test can return to the unsorted list
    // without added columns.
    QString makePlainList()
    {
        const QString path = platform::folders().listFolder + QStringLiteral("plain.") + QLatin1String(GetParam());
        workbooktest::python(plainSheetScript, {path, plainRows});
        return path;
    }

    // Austin's container 1, Dallas's container 2.
    void twoContainers()
    {
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("5DG"), QStringLiteral("DALLAS TX 75201")}},
               {1, 2}, {{78701, 2, 1}, {75201, 1, 2}});
    }

    // The opening is the part that varies: it says whether the worksheet was sorted or the mailing
    // was merely prepared from it. The rest tells the user where to find the tracking numbers that
    // the file lacks.
    QString noTrackingQuestion(const QString& opening) const
    {
        return opening + QStringLiteral(" the worksheet named \"Mailing\", in the file named \"plain.")
               + QLatin1String(GetParam())
               + QStringLiteral("\", and is now ready to print your shipping labels.\r\rNo tracking numbers were"
                                " written to the file, since it has no column for them: they are on the shipping"
                                " labels and in the manifest, the tracking file for USPS.\r\rIf you want to print"
                                " your labels now, click Yes.\r\rIf you would rather print them later, click No."
                                " You can print your labels later by choosing that option from the File menu"
                                " above.");
    }
};

} // namespace

TEST_P(ExcelWriter, TheBundleColumnHoldsThePackageNumber)
{
    // Container 1 holds packages 1 (78701) and 2 (2138), container 2 package 3 (75201): no bundle
    // number is its container's.
    const QString path = makeList();
    set(jobdata::prefs::saveResults, QStringLiteral("1"));
    readForSort(path);
    // In austinAndDallasJob package 1 is in container 1 and package 2 in container 2, so mixing up
    // the two columns would go unnoticed. Here Gus has sack 00001 with bundle 00002, and Bob and
    // Fay have sack 00002 with bundle 00003.
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
            {QStringLiteral("MADC"), QStringLiteral("ADC DALLAS TX 752")}},
           {1, 1, 2}, {{78701, 2, 1}, {2138, 1, 2}, {75201, 2, 3}});
    prompts().queue(QStringLiteral("No"));
    EXPECT_FALSE(outFile().printNow);

    const QString t = QStringLiteral("|||");
    EXPECT_EQ(exceltest::sheetRows(path),
              (QStringList{heading,
                           "Ann Lee|1 Oak St|Austin|TX|78701-1234|5011234{00000-0000}||SEQ000001|00001|00001|" + tracking(1),
                           "Bob Ray|2 Elm St|Dallas|TX|75201{00000}" + t + "SEQ000004|00002|00003|" + tracking(4),
                           "Cy Dee|3 Pine, Apt 4|Austin|TX|78701{00000}" + t + "SEQ000002|00001|00001|" + tracking(2),
                           "Eve|5 Bay St|Nowhere|ZZ|ABCDE" + t + "SEQ000006|00000|00000",
                           "Gus|7 Elm St|Boston|MA|2138{00000}" + t + "SEQ000003|00001|00002|" + tracking(3),
                           "Fay|6 Oak St|Dallas|TX|75201" + t + "SEQ000005|00002|00003|" + tracking(5)} + formattedRowsBelow));
}

TEST_P(ExcelWriter, AWorkbookChangedWhileTheJobRanIsNotWrittenOver)
{
    const QString path = makeList();
    readForSort(path);
    austinAndDallasJob();
    // Another program saves the workbook while the job waits.
    exceltest::writeWorkbook(path, records + QStringLiteral("~Hal|8 Elm St|Austin|TX|n:78701:00000"));
    // The reference is the workbook as the other program left it, with Hal's row. The job must
    // keep that row, so comparing with the list as first read would be wrong.
    const QByteArray changed = testsupport::readFile(path);

    try {
        outFile();
        ADD_FAILURE() << "the changed workbook was written";
    } catch (const listio::ListReadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sorry, the workbook mailing.") + QLatin1String(GetParam())
                                   + QStringLiteral(" has changed since Zelmoro read it, so the sorting information"
                                                    " cannot be written into it. Zelmoro has not changed the"
                                                    " file.\r\rPlease prepare the mailing again."));
    }
    EXPECT_EQ(testsupport::readFile(path), changed);
    EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
    // The refusal comes before any result is made: there is no label data, no manifest and no
    // print question for a mailing whose list no longer matches.
    EXPECT_EQ(manifestsMade, 0);
    EXPECT_EQ(shownTexts(), QStringList());
}

TEST_P(WorksheetWithoutSortColumns, GetsTheSortColumnsAfterItsLastUsedColumnWhenListsGetThem)
{
    const QString path = makePlainList();
    readForSort(path);
    ASSERT_EQ(mailing.pieces.pieceCount, 5);
    twoContainers();
    prompts().queue(QStringLiteral("Yes"));
    EXPECT_TRUE(outFile().printNow);

    // This mailing makes no bundles: it gets no bundle column.
    const QString added = QStringLiteral("|sack|sequence|tracking");
    // Ann's note makes the sixth column a used one although it has no heading, so the new columns
    // start at the seventh and the note survives. The heading row shows this as an empty cell
    // before "sack". Eve gets container 00000 and sequence 000004, but no tracking number.
    EXPECT_EQ(exceltest::sheetRows(path),
              (QStringList{"Name|Address|City|State|Zip Code|" + added,
                           "Ann Lee|1 Oak St|Austin|TX|78701|gate code 12|00001|000001|" + tracking(1),
                           "Cy Dee|3 Pine St|Austin|TX|78701||00001|000002|" + tracking(2),
                           "Bob Ray|2 Elm St|Dallas|TX|75201||00002|000003|" + tracking(3),
                           "Eve|5 Bay St|Nowhere|ZZ|ABCDE||00000|000004"}));
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Zelmoro has sorted and added tracking numbers to the worksheet"
                                                       " named \"Mailing\", in the file named \"plain.")
                                        + QLatin1String(GetParam()) + u'"' + endOfQuestion()});

    // Prepared again with the same columns chosen, the worksheet fills the columns it was given.
    prompts().clear();
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    // The next serial was set back to 1, so a repeated job yields the same values and the sheets
    // can be compared. The rows are already in container order, so Ann stays first. No answer is
    // queued this time, and the job then reports that nothing is to be printed now.
    readForSort(path);
    twoContainers();
    EXPECT_FALSE(outFile().printNow);
    const QStringList again = exceltest::sheetRows(path);
    ASSERT_EQ(again.size(), 5);
    // An unchanged heading row shows that the job found its earlier columns and filled them,
    // instead of adding a second set to the right.
    EXPECT_EQ(again.at(0), "Name|Address|City|State|Zip Code|" + added);
    EXPECT_EQ(again.at(1), "Ann Lee|1 Oak St|Austin|TX|78701|gate code 12|00001|000001|" + tracking(1));

    // With the added columns chosen for their roles, as the column names are recognised, the
    // heading "sequence" is no prefix of the sequence numbers.
    prompts().clear();
    listio::ColumnRoles named = outputtest::nameAddressCityStateZip();
    // Counted from 0, the added columns sack, sequence and tracking are 6, 7 and 8, after the five
    // named columns and the one with the note.
    named[Role::tray] = 6;
    named[Role::sort] = 7;
    named[Role::tracking] = 8;
    answerColumns(named);
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    readForSort(path);
    twoContainers();
    EXPECT_FALSE(outFile().printNow);
    // In the other workbook the column headed SEQ holds values such as SEQ000001. Here the numbers
    // must stay plain, 000001, so the whole sheet has to equal that of the previous run.
    EXPECT_EQ(exceltest::sheetRows(path), again);
    // The choice without sort roles is restored, because the next list has no such columns and
    // must be given its own.
    answerColumns(outputtest::nameAddressCityStateZip());

    // Tracking numbers only (output choice "1"): the one column is added, and the rows stay.
    prompts().clear();
    set(jobdata::prefs::saveResults, QStringLiteral("1"));
    const QString second = platform::folders().listFolder + QStringLiteral("second.") + QLatin1String(GetParam());
    // Sections 0 to 2 are the heading, Ann and Bob. The group for 78701 asks for two pieces but
    // finds only Ann, so Bob of the next group takes serial 2.
    workbooktest::python(plainSheetScript, {second, plainRows.section(u'~', 0, 2)});
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    readForSort(second);
    twoContainers();
    EXPECT_FALSE(outFile().printNow);
    EXPECT_EQ(exceltest::sheetRows(second),
              (QStringList{"Name|Address|City|State|Zip Code||tracking",
                           "Ann Lee|1 Oak St|Austin|TX|78701|gate code 12|" + tracking(1),
                           "Bob Ray|2 Elm St|Dallas|TX|75201||" + tracking(2)}));
}

TEST_P(WorksheetWithoutSortColumns, IsToldWhereTheTrackingNumbersAreWhenListsGetNoColumns)
{
    set(jobdata::statement::addSortColumns, QStringLiteral("f"));
    const QString path = makePlainList();
    readForSort(path);
    twoContainers();
    prompts().queue(QStringLiteral("Yes"));
    EXPECT_TRUE(outFile().printNow);
    // The rows are sorted; no column is added.
    EXPECT_EQ(exceltest::sheetRows(path),
              (QStringList{"Name|Address|City|State|Zip Code", "Ann Lee|1 Oak St|Austin|TX|78701|gate code 12",
                           "Cy Dee|3 Pine St|Austin|TX|78701", "Bob Ray|2 Elm St|Dallas|TX|75201",
                           "Eve|5 Bay St|Nowhere|ZZ|ABCDE"}));
    EXPECT_EQ(shownTexts(), QStringList{noTrackingQuestion(QStringLiteral("Zelmoro has sorted"))});
    // The tracking numbers are still assigned and reach the label data, which is what the message
    // promises when the worksheet has no column for them.
    EXPECT_TRUE(labelFile().contains(tracking(1).toLatin1()));

    // Tracking numbers only: nothing is written, and the file is left as it was.
    prompts().clear();
    set(jobdata::prefs::saveResults, QStringLiteral("1"));
    // The first half of the test sorted this file, so it is written again in its original order
    // before its bytes are taken.
    const QString untouched = makePlainList();
    const QByteArray before = testsupport::readFile(untouched);
    readForSort(untouched);
    twoContainers();
    prompts().queue(QStringLiteral("No"));
    EXPECT_FALSE(outFile().printNow);
    // With the rows staying in place and no column to fill, there is nothing to write. The file
    // must be identical byte for byte, not merely hold the same cells.
    EXPECT_EQ(testsupport::readFile(untouched), before);
    EXPECT_EQ(shownTexts(), QStringList{noTrackingQuestion(QStringLiteral("Zelmoro has prepared your mailing from"))});
}

// The derived fixture forms a suite of its own, so the instantiation of ExcelWriter does not cover
// it and its tests would not run without this line.
INSTANTIATE_TEST_SUITE_P(BothFormats, WorksheetWithoutSortColumns, ::testing::Values("xlsx", "xls"));
