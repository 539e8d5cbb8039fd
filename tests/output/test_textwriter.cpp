// Writing the sort back into a text list: the rewritten list and the label data file byte for
// byte, in container order and in list order, in each text kind and encoding, and lists that read
// back with the same fields.
#include "jobdata/settingslines.h"
#include "outputtest.h"

using listio::Role;
using outputtest::tracking;

namespace {

// A comma list with a heading: a ZIP+4, a quoted comma, a bare quote, a reject, a record with a
// field beyond the heading's, and a ZIP that lost its leading zero.
const QByteArray mergeList = "Name,Address,City,State,Zip\n"
                             "\"Ann Lee\",\"1 Oak St\",\"Austin\",\"TX\",\"78701-1234\"\n"
                             "Bob Ray,2 Elm St,Dallas,TX,75201\n"
                             "\"Cy Dee\",\"3 Pine, Apt 4\",\"Austin\",\"TX\",\"78701\"\n"
                             "Dan O\"Neil,4 Ash St,Austin,TX,78702\n"
                             "Eve,5 Bay St,Nowhere,ZZ,ABCDE\n"
                             "Fay,6 Oak St,Dallas,TX,75201,EXTRA\n"
                             "Gus,7 Elm St,Boston,MA,2138\n";

// A piece line of the label data file for a list whose columns are name, address, city, state
// and ZIP: fields 0 to 13 by role, the container, no container code (First-Class), the tracking
// string, and no package label.
QByteArray labelLine(const char* name, const char* address, const char* city, const char* state,
                     const char* zip, const char* zip9, int container, int serial)
{
    // The tabs fix the field numbers: two before the name put it in field 2, the address is 4, the
    // city 6, the state 7, the ZIP 9, and the five tabs after the ZIP put the container in 14.
    // Field 16 joins 420, the nine-digit ZIP and the tracking number. Eighteen tabs make nineteen
    // fields, so one tab more or less here shifts whatever follows it. Callers pass the texts in
    // capitals, as the label file holds them.
    return QByteArray("\t\t") + name + "\t\t" + address + "\t\t" + city + "\t" + state + "\t\t" + zip
           + "\t\t\t\t\t" + QByteArray::number(container) + "\t\t420" + zip9 + tracking(serial).toLatin1()
           + "\t\t";
}

// The tests that write a list share one course: writeList makes the file, readForSort reads it,
// setJob supplies a finished sort, and outFile rewrites the list and makes the labels and the
// manifest. The job may be set before or after the reading; both orders occur below. The next
// serial starts at 1 and moves on with the labelled pieces, so a test that runs outFile again and
// expects the same tracking numbers first sets nextSerial back to 1.
class TextWriter : public outputtest::OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        columnDialog = [this](listio::ColumnHandOver& handOver) {
            handOver.roles = roles;
            handOver.Tag = 1000;
        };
    }

    // Containers 1 (Austin) and 2 (Dallas and Boston); ZIP 2138 is the first group of package 2.
    void austinAndDallasJob()
    {
        // A group is a ZIP, its number of pieces and its package. The counts must match the
        // accepted records of mergeList: one for 2138 (Gus), two for 75201 (Bob, Fay), two for
        // 78701 (Ann, Cy) and one for 78702 (Dan), six in all. The groups stand in ZIP order while
        // the serials follow the containers, so package 1 takes serials 1 to 3 although its groups
        // come last.
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("MADC"), QStringLiteral("ADC DALLAS TX 752")}},
               {1, 2},
               {{2138, 1, 2}, {75201, 2, 2}, {78701, 2, 1}, {78702, 1, 1}});
    }

    // By default only the five address columns are assigned. The sort roles go by other names in a
    // heading the writer extends: tray is written as sack and sort as sequence.
    listio::ColumnRoles roles = outputtest::nameAddressCityStateZip();
};

} // namespace

TEST_F(TextWriter, ContainerOrderWritesEverySortColumnAndAddsTheMissingOnes)
{
    const QString path = writeList(QStringLiteral("mailing.csv"), mergeList);
    readForSort(path);
    // The reject is one of the seven pieces, not an eighth. These counts are asserted because the
    // expected bytes below rest on six placed records and one rejected.
    ASSERT_EQ(mailing.pieces.pieceCount, 7);
    ASSERT_EQ(mailing.pieces.rejectCount, 1);
    austinAndDallasJob();
    prompts().queue(QStringLiteral("Yes"));

    // The answer has to be queued before this call, since the question is shown while outFile runs
    // and printNow carries the reply.
    EXPECT_TRUE(outFile().printNow);

    // The old heading is kept as it was and gains four bare names, while the values of the records
    // are quoted and a quote inside one is doubled. Added columns come before a field beyond the
    // heading's, so EXTRA stays last. The reject goes to the end with container and bundle 00000
    // and no tracking number, yet it takes the next sequence, 00007. The last digit of a tracking
    // number is a check digit: serial 1 ends in 19, serial 2 in 26, serial 3 in 33.
    EXPECT_EQ(testsupport::readFile(path),
              "Name,Address,City,State,Zip,sack,bundle,sequence,tracking\n"
              "\"Ann Lee\",\"1 Oak St\",\"Austin\",\"TX\",\"78701-1234\",\"00001\",\"00001\",\"00001\","
              "\"9300112345600000000019\"\n"
              "\"Cy Dee\",\"3 Pine, Apt 4\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\",\"00002\","
              "\"9300112345600000000026\"\n"
              "\"Dan O\"\"Neil\",\"4 Ash St\",\"Austin\",\"TX\",\"78702\",\"00001\",\"00001\",\"00003\","
              "\"9300112345600000000033\"\n"
              "\"Gus\",\"7 Elm St\",\"Boston\",\"MA\",\"2138\",\"00002\",\"00002\",\"00004\","
              "\"9300112345600000000040\"\n"
              "\"Bob Ray\",\"2 Elm St\",\"Dallas\",\"TX\",\"75201\",\"00002\",\"00002\",\"00005\","
              "\"9300112345600000000057\"\n"
              "\"Fay\",\"6 Oak St\",\"Dallas\",\"TX\",\"75201\",\"00002\",\"00002\",\"00006\","
              "\"9300112345600000000064\",\"EXTRA\"\n"
              "\"Eve\",\"5 Bay St\",\"Nowhere\",\"ZZ\",\"ABCDE\",\"00000\",\"00000\",\"00007\",\"\"\n");

    // A missing ZIP+4 is filled with zeros in the tracking string, so 78701 gives 787010000 and
    // 78701-1234 gives 787011234. The lone line break at the end is the empty line that stands for
    // the reject, which keeps the label file at one line for each piece.
    EXPECT_EQ(labelFile(),
              outputtest::labelHeader() + "\n"
                  + labelLine("ANN LEE", "1 OAK ST", "AUSTIN", "TX", "78701-1234", "787011234", 1, 1) + "\n"
                  + labelLine("CY DEE", "3 PINE, APT 4", "AUSTIN", "TX", "78701", "787010000", 1, 2) + "\n"
                  + labelLine("DAN O\"NEIL", "4 ASH ST", "AUSTIN", "TX", "78702", "787020000", 1, 3) + "\n"
                  // The record says 2138; the tracking string carries the ZIP code the check repaired.
                  + labelLine("GUS", "7 ELM ST", "BOSTON", "MA", "2138", "021380000", 2, 4) + "\n"
                  + labelLine("BOB RAY", "2 ELM ST", "DALLAS", "TX", "75201", "752010000", 2, 5) + "\n"
                  + labelLine("FAY", "6 OAK ST", "DALLAS", "TX", "75201", "752010000", 2, 6) + "\n"
                  + "\n");

    EXPECT_EQ(shownTexts(),
              QStringList{QStringLiteral(
                  "Zelmoro has sorted and added tracking numbers to your file named \"mailing.csv\", and is"
                  " now ready to print your shipping labels.\r\rIf you want to print your labels now,"
                  " click Yes.\r\rIf you would rather print them later, click No. You can print your"
                  " labels later by choosing that option from the File menu above.")});
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("\rSaving Sorted File and Labels"));
    // Six serials were used, 1 to 6; the reject took none, so the next is 7 although there are
    // seven pieces.
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("7"));
    EXPECT_TRUE(savedMailtype().contains("\n7\n0\n"));   // lines 9 and 10 of mailtype.dat
    EXPECT_EQ(manifestsMade, 1);
}

// With saveResults at 1 the list gains a tracking column but no sack, bundle or sequence, and the
// records are not moved. The numbers still come from the container order: Bob stands second in the
// list but has serial 5, because Ann, Cy, Dan and Gus go before him in the containers.
TEST_F(TextWriter, ListOrderWritesOnlyTheTrackingNumbers)
{
    const QString path = writeList(QStringLiteral("mailing.csv"), mergeList);
    set(jobdata::prefs::saveResults, QStringLiteral("1"));
    set(jobdata::prefs::labelOrder, QStringLiteral("1"));
    readForSort(path);
    austinAndDallasJob();
    prompts().queue(QStringLiteral("No"));

    EXPECT_FALSE(outFile().printNow);

    // Serials follow the containers; the records keep their places, the reject too.
    EXPECT_EQ(testsupport::readFile(path),
              "Name,Address,City,State,Zip,tracking\n"
              "\"Ann Lee\",\"1 Oak St\",\"Austin\",\"TX\",\"78701-1234\",\"9300112345600000000019\"\n"
              "\"Bob Ray\",\"2 Elm St\",\"Dallas\",\"TX\",\"75201\",\"9300112345600000000057\"\n"
              "\"Cy Dee\",\"3 Pine, Apt 4\",\"Austin\",\"TX\",\"78701\",\"9300112345600000000026\"\n"
              "\"Dan O\"\"Neil\",\"4 Ash St\",\"Austin\",\"TX\",\"78702\",\"9300112345600000000033\"\n"
              "\"Eve\",\"5 Bay St\",\"Nowhere\",\"ZZ\",\"ABCDE\",\"\"\n"
              "\"Fay\",\"6 Oak St\",\"Dallas\",\"TX\",\"75201\",\"9300112345600000000064\",\"EXTRA\"\n"
              "\"Gus\",\"7 Elm St\",\"Boston\",\"MA\",\"2138\",\"9300112345600000000040\"\n");
    const QList<QByteArray> labelLines = labelFile().split('\n');
    ASSERT_EQ(labelLines.size(), 9);   // header, seven pieces, and the end of the last line
    EXPECT_TRUE(labelLines[2].startsWith("\t\tBOB RAY\t"));
    EXPECT_TRUE(labelLines[5].isEmpty());
    // The string is 420, then 021380000 for the repaired ZIP 2138, then the tracking number of
    // serial 4.
    EXPECT_TRUE(labelLines[7].contains("4200213800009300112345600000000040"));
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("\rSaving Tracking #s and Labels"));
}

// The writer's output must be valid input for the reader: quotes doubled on writing are folded
// again, added columns count as the list's own, and a later sort fills them rather than adding
// more.
TEST_F(TextWriter, TheRewrittenListReadsBackWithTheSameFields)
{
    const QString path = writeList(QStringLiteral("mailing.csv"), mergeList);
    readForSort(path);
    austinAndDallasJob();
    outFile();
    output::emptyTables(mailing);

    // The second reading sees the sort columns as columns 5 to 8 and every value as first written.
    roles[Role::tray] = 5;
    roles[Role::bundle] = 6;
    roles[Role::sort] = 7;
    roles[Role::tracking] = 8;
    readForSort(path);
    EXPECT_EQ(mailing.list.type, listio::kindAsciiMerge);
    EXPECT_EQ(mailing.pieces.pieceCount, 7);
    EXPECT_EQ(mailing.pieces.rejectCount, 1);
    // The records now stand in container order and pieceRecord is counted from 1: Ann is 1, Cy 2,
    // Dan 3, Gus 4, Bob 5 and Fay 6. The 9 is the five old columns and the four new ones. Fay's
    // record has ten fields, so her last one is still EXTRA.
    const QStringList dan = output::wholeRecord(mailing.list, mailing.pieces.pieceRecord.at(3), 9);
    EXPECT_EQ(dan, (QStringList{QStringLiteral("Dan O\"Neil"), QStringLiteral("4 Ash St"), QStringLiteral("Austin"),
                                QStringLiteral("TX"), QStringLiteral("78702"), QStringLiteral("00001"),
                                QStringLiteral("00001"), QStringLiteral("00003"), tracking(3)}));
    EXPECT_EQ(output::wholeRecord(mailing.list, mailing.pieces.pieceRecord.at(2), 9).at(1), QStringLiteral("3 Pine, Apt 4"));
    EXPECT_EQ(output::wholeRecord(mailing.list, mailing.pieces.pieceRecord.at(6), 9).last(), QStringLiteral("EXTRA"));

    // Sorting it again writes into the columns it now has and adds none.
    austinAndDallasJob();
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    outFile();
    const QList<QByteArray> lines = testsupport::readFile(path).split('\n');
    EXPECT_EQ(lines[0], "Name,Address,City,State,Zip,sack,bundle,sequence,tracking");
    EXPECT_EQ(lines[3], "\"Dan O\"\"Neil\",\"4 Ash St\",\"Austin\",\"TX\",\"78702\",\"00001\",\"00001\",\"00003\","
                        "\"9300112345600000000033\"");
    EXPECT_EQ(lines[6], "\"Fay\",\"6 Oak St\",\"Dallas\",\"TX\",\"75201\",\"00002\",\"00002\",\"00006\","
                        "\"9300112345600000000064\",\"EXTRA\"");
}

// The splitting and rebuilding functions are tested here without a file or a job; they need no
// more from the mailing than its list type and encoding.
TEST_F(TextWriter, SplitFieldsOfEachKindComeBackAsTheyWereRead)
{
    struct Case {
        const char* kind;
        const char* line;
        // The least number of fields to return. A shorter record is filled up with empty fields,
        // as a|b with 3 gives a third one, and a longer record keeps its extra fields, as the tab
        // line with 2 gives four.
        int fieldCount;
        QStringList fields;
        // The rebuilt line need not equal the one read: a comma list has its values quoted on
        // writing, so a,b, becomes "a","b","". What must hold is that it splits into the same
        // fields again.
        const char* rebuilt;
    };
    // In a tab list quotes are treated by position. A value that starts with a quote is written
    // with its quotes doubled, because "b" written plainly would be read back as b, while the inch
    // mark in 5" x stays single. In a bar list the last bar closes the final field instead of
    // opening another, so a|b|c| has three fields.
    const std::vector<Case> cases = {
        {"Ascii Comma-Delimited", "a,\"b, c\",d", 2, {"a", "b, c", "d"}, "\"a\",\"b, c\",\"d\""},
        {"Ascii Comma-Delimited", "a,b,", 3, {"a", "b", ""}, "\"a\",\"b\",\"\""},
        {"Ascii Comma-Delimited", "a,\"b, c", 2, {"a", "b, c"}, "\"a\",\"b, c\""},          // unclosed
        {"Ascii Comma-Delimited", "a,O\"Neil", 4, {"a", "O\"Neil", "", ""}, "\"a\",\"O\"\"Neil\",\"\",\"\""},
        {"Ascii Comma-Delimited", "\"Acme \"\"Best\"\", Inc.\",x", 2, {"Acme \"Best\", Inc.", "x"},
         "\"Acme \"\"Best\"\", Inc.\",\"x\""},
        {"Ascii Tab-Delimited", "a\t\"\"b\"\"\tc\td", 2, {"a", "\"b\"", "c", "d"}, "a\t\"\"b\"\"\tc\td"},
        {"Ascii Tab-Delimited", "\"a\"\t5\" x", 2, {"a", "5\" x"}, "a\t5\" x"},
        {"Ascii Bar-Delimited", "a|b|c|", 2, {"a", "b", "c"}, "a|b|c|"},
        {"Ascii Bar-Delimited", "a|b", 3, {"a", "b", ""}, "a|b||"},
    };
    QStringList reused;   // split into again and again, as the writer does for every piece
    for (const Case& c : cases) {
        mailing.list.type = QLatin1String(c.kind);
        const QStringList fields = output::wholeRecord(mailing.list, QLatin1String(c.line), c.fieldCount);
        EXPECT_EQ(fields, c.fields) << c.kind << " " << c.line;
        // The list passed in still holds the fields of the case before. The O"Neil line leaves
        // four in it and the next line has two, so fields left over from the longer record would
        // show here.
        listio::allFieldsOfRecord(mailing.list, QLatin1String(c.line), c.fieldCount, reused);
        // This stops the test on a mismatch, because the loop below reads reused by index and must
        // not run past its end.
        ASSERT_EQ(reused, c.fields) << c.kind << " " << c.line;
        // Qt treats a null string and an empty one as equal, so the comparisons above cannot tell
        // them apart. The two functions must agree on this as well.
        for (qsizetype k = 0; k < fields.size(); ++k)
            EXPECT_EQ(reused.at(k).isNull(), fields.at(k).isNull()) << c.line << " field " << k;
        EXPECT_EQ(output::rebuildRecord(mailing.list, fields), QLatin1String(c.rebuilt)) << c.kind << " " << c.line;
        // What is written splits into the same fields again.
        EXPECT_EQ(output::wholeRecord(mailing.list, output::rebuildRecord(mailing.list, fields), c.fieldCount), c.fields) << c.line;
    }

    // A line break inside a value stays in its quoted field; in a list read as Windows-1252 the
    // Mac quote characters are quotes, written twice, and in UTF-8 they are letters.
    mailing.list.type = listio::kindAsciiComma;
    // The first letter is byte D3 in Windows-1252, and in Mac Roman that byte is a closing double
    // quote. The same value is therefore written with the letter doubled in an Ansi list and left
    // alone in a UTF-8 list.
    const QStringList values = {QString::fromUtf8("\u00D3SCAR"), QStringLiteral("a\r\nb")};
    mailing.list.encoding = listio::ListEncoding::Ansi;
    EXPECT_EQ(output::rebuildRecord(mailing.list, values), QString::fromUtf8("\"\u00D3\u00D3SCAR\",\"a\r\nb\""));
    mailing.list.encoding = listio::ListEncoding::Utf8;
    EXPECT_EQ(output::rebuildRecord(mailing.list, values), QString::fromUtf8("\"\u00D3SCAR\",\"a\r\nb\""));
    mailing.list.type = listio::kindAsciiTab;
    // Tab lists are written without enclosing quotes, so a tab or line break left in a value would
    // start a new field or record. Each of them becomes a space here, and this is a change that
    // reading back does not undo.
    EXPECT_EQ(output::rebuildRecord(mailing.list, {QStringLiteral("a\tb"), QStringLiteral("c\nd")}), QStringLiteral("a b\tc d"));
}

TEST_F(TextWriter, TabAndBarListsGainTheirColumnsInTheirOwnForm)
{
    // One container with one package and a single group of two pieces at 78701, which fits the two
    // records of each list that follows.
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 2, 1}});

    // The first name starts with doubled quotes and must come back with them, while the quotes
    // around Quoted only enclose the value and are dropped. The inch mark in the second address is
    // neither doubled nor taken as an opening quote.
    const QString tabs = writeList(QStringLiteral("tabs.txt"),
                                   "Name\tAddress\tCity\tState\tZip\n"
                                   "\"\"Big\"\" Al\t9 Oak St\tAustin\tTX\t78701\n"
                                   "\"Quoted\"\t5\" pipe\tAustin\tTX\t78701\n");
    readForSort(tabs);
    ASSERT_EQ(mailing.list.type, listio::kindAsciiTabMerge);
    outFile();
    EXPECT_EQ(testsupport::readFile(tabs),
              "Name\tAddress\tCity\tState\tZip\tsack\tbundle\tsequence\ttracking\n"
              "\"\"Big\"\" Al\t9 Oak St\tAustin\tTX\t78701\t00001\t00001\t00001\t9300112345600000000019\n"
              "Quoted\t5\" pipe\tAustin\tTX\t78701\t00001\t00001\t00002\t9300112345600000000026\n");

    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 2, 1}});
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    // The bar at the end of these lines is no sign of a sixth column. The new columns go in front
    // of it, and the line still ends in one bar.
    const QString bars = writeList(QStringLiteral("bars.txt"),
                                   "Name|Address|City|State|Zip|\n"
                                   "Ann Lee|1 Oak St|Austin|TX|78701|\n"
                                   "Cy Dee|3 Pine St|Austin|TX|78701|\n");
    readForSort(bars);
    ASSERT_EQ(mailing.list.type, listio::kindAsciiBar);
    outFile();
    EXPECT_EQ(testsupport::readFile(bars),
              "Name|Address|City|State|Zip|sack|bundle|sequence|tracking|\n"
              "Ann Lee|1 Oak St|Austin|TX|78701|00001|00001|00001|9300112345600000000019|\n"
              "Cy Dee|3 Pine St|Austin|TX|78701|00001|00001|00002|9300112345600000000026|\n");

    // A bar list without a bar after its last field keeps that form in every line: with added
    // columns, and with sort columns of its own.
    struct BarCase {
        const char* list;
        const char* written;
    };
    // The first list has to gain four columns; the second already has them, under capitalised
    // names, and its old values a to d and x to w must be overwritten with the heading untouched.
    const BarCase barCases[] = {
        {"Name|Address|City|State|Zip\nAnn Lee|1 Oak St|Austin|TX|78701\nCy Dee|3 Pine St|Austin|TX|78701\n",
         "Name|Address|City|State|Zip|sack|bundle|sequence|tracking\n"
         "Ann Lee|1 Oak St|Austin|TX|78701|00001|00001|00001|9300112345600000000019\n"
         "Cy Dee|3 Pine St|Austin|TX|78701|00001|00001|00002|9300112345600000000026\n"},
        {"Name|Address|City|State|Zip|Sack|Bundle|Sequence|Tracking\n"
         "Ann Lee|1 Oak St|Austin|TX|78701|a|b|c|d\nCy Dee|3 Pine St|Austin|TX|78701|x|y|z|w\n",
         "Name|Address|City|State|Zip|Sack|Bundle|Sequence|Tracking\n"
         "Ann Lee|1 Oak St|Austin|TX|78701|00001|00001|00001|9300112345600000000019\n"
         "Cy Dee|3 Pine St|Austin|TX|78701|00001|00001|00002|9300112345600000000026\n"},
    };
    for (const BarCase& c : barCases) {
        SCOPED_TRACE(c.list);
        // The test by address works because the loop variable is a reference; a copy would never
        // match. The roles stay set afterwards, so a case placed after this one would inherit
        // columns 5 to 8.
        if (&c == &barCases[1]) { // the list's own sort columns
            roles[Role::tray] = 5;
            roles[Role::bundle] = 6;
            roles[Role::sort] = 7;
            roles[Role::tracking] = 8;
        }
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 2, 1}});
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        const QString open = writeList(QStringLiteral("openbars.txt"), c.list);
        readForSort(open);
        ASSERT_EQ(mailing.list.type, listio::kindAsciiBar);
        outFile();
        EXPECT_EQ(testsupport::readFile(open).toStdString(), std::string(c.written));
    }
}

// A role with a column has its value written over the old one there, and a role without one is
// added at the end or left out, depending on addSortColumns. Both outcomes are checked on the same
// list.
TEST_F(TextWriter, AssignedColumnsAreWrittenInPlaceAndNothingIsAdded)
{
    const QString path = writeList(QStringLiteral("sorted.csv"),
                                   "Name,Address,City,State,Zip,Sack,Seq,Tracking\n"
                                   "Ann,1 Oak St,Austin,TX,78701,x,y,old\n");
    // The bundle role is left without a column on purpose. Since the others have theirs, bundle is
    // the single name added to the heading, and its value comes after the tracking number.
    roles[Role::tray] = 5;
    roles[Role::sort] = 6;
    roles[Role::tracking] = 7;
    readForSort(path);
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 1, 1}});
    outFile();
    // The bundle has no column of its own and is added; the others go where they belong.
    EXPECT_EQ(testsupport::readFile(path),
              "Name,Address,City,State,Zip,Sack,Seq,Tracking,bundle\n"
              "\"Ann\",\"1 Oak St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\","
              "\"9300112345600000000019\",\"00001\"\n");

    // Without the add-columns choice a role without a column is not written at all.
    set(jobdata::statement::addSortColumns, QStringLiteral("f"));
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    // The first run changed the file, so the original is put back before it is read again.
    // Otherwise the list would already have its bundle column and the setting would make no
    // difference.
    testsupport::writeFile(path, "Name,Address,City,State,Zip,Sack,Seq,Tracking\n"
                                 "Ann,1 Oak St,Austin,TX,78701,x,y,old\n");
    readForSort(path);
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 1, 1}});
    outFile();
    EXPECT_EQ(testsupport::readFile(path),
              "Name,Address,City,State,Zip,Sack,Seq,Tracking\n"
              "\"Ann\",\"1 Oak St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\","
              "\"9300112345600000000019\"\n");
}

TEST_F(TextWriter, SpreadsheetQuotesComeBackAsTheyWereAndASecondRunFillsTheSameColumns)
{
    // Spreadsheets write a quote inside a quoted value twice. The first record holds such a value
    // with a comma; the third has a comma too many (its ZIP column holds the state), is rejected and
    // keeps its place with the values of a rejected record, its field beyond the list's after them.
    const QByteArray list = "Name,Address,City,State,Zip\n"
                            "\"Acme \"\"Best\"\" Parts, Inc.\",\"1 Oak St\",\"Austin\",\"TX\",\"78701\"\n"
                            "Bob \"\"Ray\"\",2 Elm St,Dallas,TX,75201\n"
                            "\"Cy \"\"Ace\"\" Dee\",3 Pine St, Apt 4,Austin,TX,78701\n";
    // In the second record the name is not enclosed in quotes, so its doubled quotes are plain
    // characters: the value holds four of them and is written with eight. In the third, the comma
    // in the address moves TX into the ZIP column and 78701 into a sixth field. That field follows
    // the added columns, and the space before Apt 4 is kept.
    const QByteArray written =
        "Name,Address,City,State,Zip,sack,bundle,sequence,tracking\n"
        "\"Acme \"\"Best\"\" Parts, Inc.\",\"1 Oak St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\",\"00001\","
        "\"9300112345600000000019\"\n"
        "\"Bob \"\"\"\"Ray\"\"\"\"\",\"2 Elm St\",\"Dallas\",\"TX\",\"75201\",\"00002\",\"00002\",\"00002\","
        "\"9300112345600000000026\"\n"
        "\"Cy \"\"Ace\"\" Dee\",\"3 Pine St\",\" Apt 4\",\"Austin\",\"TX\",\"00000\",\"00000\",\"00003\",\"\","
        "\"78701\"\n";
    // The groups cover two pieces although the list has three, because the reject belongs to no
    // package. It still gets sequence 00003, after the two placed records.
    const auto job = [this] {
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("5DG"), QStringLiteral("DALLAS TX 75201")}},
               {1, 2}, {{78701, 1, 1}, {75201, 1, 2}});
    };
    const QString path = writeList(QStringLiteral("spreadsheet.csv"), list);
    readForSort(path);
    ASSERT_EQ(mailing.pieces.pieceCount, 3);
    ASSERT_EQ(mailing.pieces.rejectCount, 1);
    job();
    outFile();
    EXPECT_EQ(testsupport::readFile(path), written);
    EXPECT_TRUE(labelFile().contains("\tACME \"BEST\" PARTS, INC.\t")) << labelFile().toStdString();

    // Prepared again, the list keeps its columns: the sort columns written before are found by their
    // names (bundle has no box for this mailing, yet gets no second column).
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    // The roles handed over still name just the address columns. The rewritten reject now has ten
    // fields, and it must be rejected again and have its sort values refilled in place.
    readForSort(path);
    ASSERT_EQ(mailing.pieces.pieceCount, 3);
    job();
    outFile();
    // Equal bytes show that a second run adds no columns, does not double the quotes again and
    // leaves the reject's extra field where it was. This needs the serial set back to 1, as done
    // above.
    EXPECT_EQ(testsupport::readFile(path), written);
}

// If the names were simply appended, the open quote before Zip would take them all in as part of
// one field. The quote is closed first, so that sack starts a column of its own.
TEST_F(TextWriter, AHeadingEndingInAnOpenQuoteKeepsTheNewColumnNamesApart)
{
    const QString path = writeList(QStringLiteral("open.csv"), "Name,Address,City,State,\"Zip\n"
                                                               "Ann,1 Oak St,Austin,TX,78701\n");
    readForSort(path);
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 1, 1}});
    outFile();
    EXPECT_EQ(testsupport::readFile(path),
              "Name,Address,City,State,\"Zip\",sack,bundle,sequence,tracking\n"
              "\"Ann\",\"1 Oak St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\",\"00001\","
              "\"9300112345600000000019\"\n");
}

TEST_F(TextWriter, AListWithoutHeadingKeepsItsBlankLine)
{
    const QByteArray list = "Ann Lee\t1 Oak St\tAustin\tTX\t78701\n"
                            "Bob Ray\t2 Elm St\tDallas\tTX\t75201\n"
                            "\n"
                            "Cy Dee\t3 Pine St\tAustin\tTX\t78701\n";
    // Austin is package 1, so its two pieces take serials 1 and 2 and Bob in Dallas takes 3,
    // although he stands second in the list. The groups count three pieces; the blank line is in
    // none of them.
    const auto job = [this] {
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("5DG"), QStringLiteral("DALLAS TX 75201")}},
               {1, 2}, {{75201, 1, 2}, {78701, 2, 1}});
    };

    // List order: the blank line stays where it was, and takes no serial.
    set(jobdata::prefs::saveResults, QStringLiteral("1"));
    const QString path = writeList(QStringLiteral("plain.txt"), list);
    readForSort(path);
    ASSERT_EQ(mailing.list.type, listio::kindAsciiTab);
    // The blank line is counted as a piece, which is what lets the writer put it out again in
    // either order.
    ASSERT_EQ(mailing.pieces.pieceCount, 4);
    job();
    outFile();
    // There is no heading, so no line of column names is made. The blank line stays wholly empty,
    // without even a tab for the new column.
    EXPECT_EQ(testsupport::readFile(path),
              "Ann Lee\t1 Oak St\tAustin\tTX\t78701\t9300112345600000000019\n"
              "Bob Ray\t2 Elm St\tDallas\tTX\t75201\t9300112345600000000033\n"
              "\n"
              "Cy Dee\t3 Pine St\tAustin\tTX\t78701\t9300112345600000000026\n");

    // Container order: the blank line goes to the end.
    set(jobdata::prefs::saveResults, QStringLiteral("0"));
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    // The list is put back as it was first, since the run in list order has already given the file
    // a tracking column.
    testsupport::writeFile(path, list);
    readForSort(path);
    job();
    outFile();
    EXPECT_EQ(testsupport::readFile(path),
              "Ann Lee\t1 Oak St\tAustin\tTX\t78701\t00001\t00001\t00001\t9300112345600000000019\n"
              "Cy Dee\t3 Pine St\tAustin\tTX\t78701\t00001\t00001\t00002\t9300112345600000000026\n"
              "Bob Ray\t2 Elm St\tDallas\tTX\t75201\t00002\t00002\t00003\t9300112345600000000033\n"
              "\n");
}

TEST_F(TextWriter, TheListIsWrittenInTheEncodingItWasReadIn)
{
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 2, 1}});
    // UTF-8 with a byte-order mark, holding letters the single-byte code page does not have.
    const QByteArray utf8 = "\xEF\xBB\xBFName,Address,City,State,Zip\n"
                            "\"\xC5\x81ucja \xC5\xBB" "ak\",\"1 \xC3\x93rbita St\",\"Austin\",\"TX\",\"78701\"\n"
                            "\"Zo\xC3\xAB M\xC3\xBCller\",\"2 Oak St\",\"Austin\",\"TX\",\"78701\"\n";
    const QString path = writeList(QStringLiteral("utf8.csv"), utf8);
    readForSort(path);
    ASSERT_EQ(mailing.list.encoding, listio::ListEncoding::Utf8);
    outFile();
    // The byte-order mark must come back once, in front of the heading. The literal is split after
    // \xBB because a hex escape takes in the hex digits that follow it, and the a of "ak" is one.
    EXPECT_EQ(testsupport::readFile(path),
              "\xEF\xBB\xBFName,Address,City,State,Zip,sack,bundle,sequence,tracking\n"
              "\"\xC5\x81ucja \xC5\xBB" "ak\",\"1 \xC3\x93rbita St\",\"Austin\",\"TX\",\"78701\",\"00001\","
              "\"00001\",\"00001\",\"9300112345600000000019\"\n"
              "\"Zo\xC3\xAB M\xC3\xBCller\",\"2 Oak St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\","
              "\"00002\",\"9300112345600000000026\"\n");
    // The label data file is single-byte: what the code page lacks becomes "?".
    EXPECT_TRUE(labelFile().split('\n').at(1).startsWith("\t\t?UCJA ?AK\t\t1 \xD3RBITA ST\t"));

    // A list in the single-byte code page stays in it.
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 1, 1}});
    set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
    // An E9 byte followed by a space is not valid UTF-8, so these bytes suit the single-byte
    // reading asserted below. Each must come back as the one byte E9, not as the two bytes UTF-8
    // would use.
    const QString ansi = writeList(QStringLiteral("ansi.csv"), "Name,Address,City,State,Zip\n"
                                                               "Ren\xE9 Dubois,1 Caf\xE9 St,Austin,TX,78701\n");
    readForSort(ansi);
    ASSERT_EQ(mailing.list.encoding, listio::ListEncoding::Ansi);
    outFile();
    EXPECT_EQ(testsupport::readFile(ansi),
              "Name,Address,City,State,Zip,sack,bundle,sequence,tracking\n"
              "\"Ren\xE9 Dubois\",\"1 Caf\xE9 St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\",\"00001\","
              "\"9300112345600000000019\"\n");
}

// The label file has no quoting, so a tab, bar or line break inside a cell would be taken for its
// own structure. They become spaces in the label, though the list itself may hold them.
TEST_F(TextWriter, SeparatorsAndLineBreaksInACellDoNotShiftTheLabelFields)
{
    const QString path = writeList(QStringLiteral("odd.csv"), "Name,Address,City,State,Zip\n"
                                                              "\"Ann\tLee\",\"1 Oak | St\",Austin,TX,78701\n");
    readForSort(path);
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 1, 1}});
    outFile();
    const QByteArray line = labelFile().split('\n').at(1);
    // The tab in the name becomes one space. The bar in the address becomes a space between the
    // two already beside it, which gives three in a row.
    EXPECT_EQ(line, labelLine("ANN LEE", "1 OAK   ST", "AUSTIN", "TX", "78701", "787010000", 1, 1));
    EXPECT_EQ(line.count('\t'), labels::labelFieldCount - 1);
    EXPECT_EQ(labels::splitLabelLine(QString::fromLatin1(line), labels::labelFieldCount).at(labels::FieldTracking),
              QStringLiteral("420787010000") + tracking(1));
}

// When the list cannot be replaced, nothing else may be touched: the earlier labels and manifest
// stay readable and no serial is used up. A change that writes the labels or the manifest ahead of
// the list would break this.
TEST_F(TextWriter, AListThatCannotBeSavedLeavesTheLastMailingsLabelsAndManifest)
{
    const QString path = writeList(QStringLiteral("locked.csv"), mergeList);
    readForSort(path);
    austinAndDallasJob();
    testsupport::writeFile(labels::labelFilePath(mailing), "the last job's labels\n");
    testsupport::writeFile(support("ssfFile.manifest"), "the last job's manifest\n");
    // Something that is not a file has taken the list's place, so the list cannot be replaced.
    ASSERT_TRUE(QFile::remove(path));
    // A directory under the list's name makes the save fail without relying on file permissions.
    // It raises a FileError, unlike a list that is simply gone, which raises a ListReadError in a
    // later test.
    ASSERT_TRUE(QDir().mkdir(path));

    EXPECT_THROW(outFile(), platform::FileError);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(testsupport::readFile(labels::labelFilePath(mailing)), "the last job's labels\n");
    EXPECT_EQ(testsupport::readFile(support("ssfFile.manifest")), "the last job's manifest\n");
    EXPECT_EQ(manifestsMade, 0);
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("1"));
}

TEST_F(TextWriter, ASpreadsheetExportKeepsItsLineBreaksAndItsMultiLineAddresses)
{
    // As a spreadsheet exports a list: CR LF between records, LF inside a cell of two lines.
    const QByteArray exported = "Name,Address,City,State,Zip\r\n"
                                "Bob Ray,\"SHIPPING DEPT\n2 Elm St\",Dallas,TX,75201\r\n"
                                "Ann Lee,1 Oak St,Austin,TX,78701\r\n"
                                "\"Cy \"\"Doc\"\" Dee\",\"3 Pine\nApt 4\",Austin,TX,78701\r\n";
    // Both orders are run, since each puts the records together in its own way: 0 sorts by
    // container and adds four columns, 1 keeps the list's order and adds one.
    for (const char* choice : {"0", "1"}) {
        SCOPED_TRACE(choice);
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("5DG"), QStringLiteral("DALLAS TX 75201")}},
               {1, 2}, {{78701, 2, 1}, {75201, 1, 2}});
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        set(jobdata::prefs::saveResults, QLatin1String(choice));
        const QString path = writeList(QStringLiteral("export.csv"), exported);
        readForSort(path);
        ASSERT_EQ(mailing.pieces.pieceCount, 3);
        ASSERT_EQ(mailing.pieces.rejectCount, 0);
        outFile();
        const QByteArray ann = "\"Ann Lee\",\"1 Oak St\",\"Austin\",\"TX\",\"78701\"";
        const QByteArray cy = "\"Cy \"\"Doc\"\" Dee\",\"3 Pine\nApt 4\",\"Austin\",\"TX\",\"78701\"";
        const QByteArray bob = "\"Bob Ray\",\"SHIPPING DEPT\n2 Elm St\",\"Dallas\",\"TX\",\"75201\"";
        // CR LF ends the records while the bare LF inside a cell is kept, so the two kinds of
        // break must not be made alike. Austin's pieces take serials 1 and 2 and Bob takes 3,
        // whichever order the file is in.
        const QByteArray expected =
            QLatin1String(choice) == u"0"
                ? "Name,Address,City,State,Zip,sack,bundle,sequence,tracking\r\n"
                      + ann + ",\"00001\",\"00001\",\"00001\",\"9300112345600000000019\"\r\n"
                      + cy + ",\"00001\",\"00001\",\"00002\",\"9300112345600000000026\"\r\n"
                      + bob + ",\"00002\",\"00002\",\"00003\",\"9300112345600000000033\"\r\n"
                : "Name,Address,City,State,Zip,tracking\r\n"
                      + bob + ",\"9300112345600000000033\"\r\n"
                      + ann + ",\"9300112345600000000019\"\r\n"
                      + cy + ",\"9300112345600000000026\"\r\n";
        EXPECT_EQ(testsupport::readFile(path), expected);
        // The label of the two-line address carries it on one line.
        EXPECT_TRUE(labelFile().contains("\t\tCY \"DOC\" DEE\t\t3 PINE APT 4\t")) << labelFile().toStdString();

        // Read again, the list gives the same three records and their two-line addresses.
        mailing.list.type = listio::kindAsciiMerge;
        // The file is read directly here, without a new sort. Four lines, the heading and three
        // records, show that an LF inside quotes does not end a record.
        const listio::TextFile again =
            listio::readTextFile(path, listio::listFileOf(listio::kindAsciiMerge, listio::ListEncoding::Utf8));
        ASSERT_EQ(again.lines.size(), 4);
        // The last record is Bob in container order and Cy in list order. Taking the first five
        // fields leaves out the columns the writer added.
        EXPECT_EQ(output::wholeRecord(mailing.list, again.lines.at(3), 5).mid(0, 5),
                  QLatin1String(choice) == u"0" ? (QStringList{"Bob Ray", "SHIPPING DEPT\n2 Elm St", "Dallas", "TX", "75201"})
                                                : (QStringList{"Cy \"Doc\" Dee", "3 Pine\nApt 4", "Austin", "TX", "78701"}));
        prompts().clear();
    }
}

// The writer uses the line break it found in the list, not the platform's own. The bare CR of old
// Mac files is covered here, and CR LF in the spreadsheet test above.
TEST_F(TextWriter, AListOfLineFeedsOrCarriageReturnsKeepsThem)
{
    for (const char* lineBreak : {"\n", "\r"}) {
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 1, 1}});
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        const QString path = writeList(QStringLiteral("breaks.csv"),
                                       QByteArray("Name,Address,City,State,Zip") + lineBreak
                                           + "Ann,1 Oak St,Austin,TX,78701" + lineBreak);
        readForSort(path);
        outFile();
        EXPECT_EQ(testsupport::readFile(path),
                  QByteArray("Name,Address,City,State,Zip,sack,bundle,sequence,tracking") + lineBreak
                      + "\"Ann\",\"1 Oak St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\",\"00001\","
                        "\"9300112345600000000019\"" + lineBreak);
        prompts().clear();
    }
}

TEST_F(TextWriter, AListWithoutALineBreakAtItsEndGetsNoneAfterItsLastLine)
{
    for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
        // The break is traced in hex, as 0a, 0d0a or 0d, because the characters themselves would
        // be invisible in a failure message.
        SCOPED_TRACE(QByteArray(lineBreak).toHex().toStdString());
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 1, 1}});
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        // The last record ends at the end of the file. The writer has to keep that form, so its
        // output ends with the closing quote of the tracking number.
        const QString path = writeList(QStringLiteral("unended.csv"), QByteArray("Name,Address,City,State,Zip")
                                                                         + lineBreak + "Ann,1 Oak St,Austin,TX,78701");
        readForSort(path);
        outFile();
        EXPECT_EQ(testsupport::readFile(path),
                  QByteArray("Name,Address,City,State,Zip,sack,bundle,sequence,tracking") + lineBreak
                      + "\"Ann\",\"1 Oak St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\",\"00001\","
                        "\"9300112345600000000019\"");
        prompts().clear();
    }
}

TEST_F(TextWriter, AListDeletedWhileTheJobRanIsNotMadeAgain)
{
    const QString path = writeList(QStringLiteral("mailing.csv"), mergeList);
    readForSort(path);
    austinAndDallasJob();
    ASSERT_TRUE(QFile::remove(path));
    // The exception is caught by hand, because EXPECT_THROW would check its type but not the
    // wording the user sees. The ADD_FAILURE after the call fails the test if nothing is thrown.
    try {
        outFile();
        ADD_FAILURE() << "the deleted list was written";
    } catch (const listio::ListReadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sorry, the file mailing.csv is no longer where Zelmoro read it: it was"
                                              " deleted, moved or renamed since. The sorting information cannot be"
                                              " written into it, and Zelmoro has not made the file again.\r\rPlease"
                                              " prepare the mailing again."));
    }
    // The list folder must hold no files at all, so neither a new list nor a temporary copy may be
    // left behind.
    EXPECT_EQ(QDir(platform::folders().listFolder).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
    EXPECT_EQ(manifestsMade, 0);
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("1"));
}

TEST_F(TextWriter, ARecordRejectedForAFieldTooManyKeepsItsPlaceAndGetsTheUnplacedValues)
{
    // A comma too many puts the state where the ZIP code belongs: the record is rejected.
    QByteArray list = mergeList;
    // The new record splits into Hal, Jr, 8 Elm St, Austin, TX and 78701, so TX lands in the ZIP
    // column. It goes in before Eve to give two rejects whose order can be checked, and the job's
    // six placed pieces stay valid.
    list.insert(list.indexOf("Eve,"), "Hal, Jr,8 Elm St,Austin,TX,78701\n");
    for (const char* choice : {"0", "1"}) {
        SCOPED_TRACE(choice);
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        set(jobdata::prefs::saveResults, QLatin1String(choice));
        const QString path = writeList(QStringLiteral("extra.csv"), list);
        readForSort(path);
        ASSERT_EQ(mailing.pieces.pieceCount, 8);
        ASSERT_EQ(mailing.pieces.rejectCount, 2);
        austinAndDallasJob();
        outFile();
        const QList<QByteArray> lines = testsupport::readFile(path).split('\n');
        // The heading, eight records and the empty piece after the last line break make ten.
        ASSERT_EQ(lines.size(), 10);
        if (QLatin1String(choice) == u"0") {
            // After the six placed records, the two rejects in list order with the next sequence
            // numbers; its field beyond the list's follows the added columns, as a placed record's does.
            EXPECT_EQ(lines.at(7), "\"Hal\",\" Jr\",\"8 Elm St\",\"Austin\",\"TX\",\"00000\",\"00000\",\"00007\",\"\",\"78701\"");
            EXPECT_EQ(lines.at(8), "\"Eve\",\"5 Bay St\",\"Nowhere\",\"ZZ\",\"ABCDE\",\"00000\",\"00000\",\"00008\",\"\"");
        } else {
            // List order leaves Hal in fifth place. The one added column is empty for a reject,
            // and his sixth field comes after it.
            EXPECT_EQ(lines.at(5), "\"Hal\",\" Jr\",\"8 Elm St\",\"Austin\",\"TX\",\"\",\"78701\"");
            EXPECT_EQ(lines.at(6), "\"Eve\",\"5 Bay St\",\"Nowhere\",\"ZZ\",\"ABCDE\",\"\"");
        }
        prompts().clear();
    }
}

TEST_F(TextWriter, AListChangedWhileTheJobRanIsNotWrittenOver)
{
    const QString path = writeList(QStringLiteral("mailing.csv"), mergeList);
    readForSort(path);
    austinAndDallasJob();
    // Another program saves the list while the job waits (the same length, other bytes).
    QByteArray changed = mergeList;
    // Lee and Lim have the same length, so a check of the file's size alone would miss the change.
    changed.replace("Ann Lee", "Ann Lim");
    testsupport::writeFile(path, changed);

    try {
        outFile();
        ADD_FAILURE() << "the changed list was written";
    } catch (const listio::ListReadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sorry, the file mailing.csv has changed since Zelmoro read it, so the"
                                              " sorting information cannot be written into it. Zelmoro has not"
                                              " changed the file.\r\rPlease prepare the mailing again."));
    }
    // The other program's version must survive byte for byte. The checks after it make sure that
    // no labels, manifest or serials come from a run that was refused.
    EXPECT_EQ(testsupport::readFile(path), changed);
    EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
    EXPECT_EQ(manifestsMade, 0);
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("1"));
    EXPECT_EQ(QDir(platform::folders().listFolder).entryList(QDir::Files), QStringList{"mailing.csv"});
}

// With addSortColumns at f and no tracking role assigned, the numbers have nowhere to go in the
// list. The message then has to say where they are instead of claiming they were added to the
// file.
TEST_F(TextWriter, AListWithoutATrackingColumnIsToldWhereTheTrackingNumbersAre)
{
    set(jobdata::statement::addSortColumns, QStringLiteral("f"));
    const QString ending = QStringLiteral(", and is now ready to print your shipping labels.\r\rNo tracking numbers were"
                                          " written to the file, since it has no column for them: they are on the"
                                          " shipping labels and in the manifest, the tracking file for USPS.\r\rIf you"
                                          " want to print your labels now, click Yes.\r\rIf you would rather print"
                                          " them later, click No. You can print your labels later by choosing that"
                                          " option from the File menu above.");
    for (const char* choice : {"0", "1"}) {
        SCOPED_TRACE(choice);
        set(jobdata::prefs::saveResults, QLatin1String(choice));
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        const QString path = writeList(QStringLiteral("mailing.csv"), mergeList);
        readForSort(path);
        austinAndDallasJob();
        prompts().queue(QStringLiteral("Yes"));
        EXPECT_TRUE(outFile().printNow);
        // The opening differs by order, since a list kept in its own order was prepared and not
        // sorted. The rest of the message is the same for both.
        EXPECT_EQ(shownTexts(), QStringList{(QLatin1String(choice) == u"0"
                                                 ? QStringLiteral("Zelmoro has sorted your file named \"mailing.csv\"")
                                                 : QStringLiteral("Zelmoro has prepared your mailing from your file"
                                                                  " named \"mailing.csv\""))
                                            + ending});
        // These digits begin the tracking numbers used in these tests, so their absence shows that
        // none got into the list, while the label file still carries them.
        EXPECT_FALSE(testsupport::readFile(path).contains("93001123456"));
        EXPECT_TRUE(labelFile().contains("9300112345600000000019"));
        // The shown texts are compared as a list of exactly one, so those of this pass must be
        // gone before the next begins.
        prompts().clear();
    }
}
