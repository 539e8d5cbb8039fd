#include "listiotest.h"

using listio::ListEncoding;
using listiotest::ListTest;

namespace {

const QString blankLineMessage = QStringLiteral(
    "It looks like there are one or more blank lines at the beginning of the file yuo opened.  Please"
    " remove any blank lines and try again.");
const QString formatMessage = QStringLiteral(
    "Zelmoro cannot figure out the format of the of the file you opened.  Please make sure it is a type"
    " that Zelmoro can read, or send a copy of the file to support@zelmoro.example for help.");
const QString nonTextMessage = QStringLiteral(
    "It looks like this file contains some unusual non-text characters. Please open your file in"
    " TextEdit or WordPad, delete any non-text characters, save and try again.");
const QString fieldCountMessage = QStringLiteral(
    "Zelmoro cannot read this kind of file. See the Help file for instructions on exporting your"
    " mailing list to an ascii file.");

QStringList split(const QString& kind, ListEncoding encoding, int fieldCount, const QString& line)
{
    QStringList fields{QStringLiteral("stale")};
    listio::parseAsciiRecord(listio::listFileOf(kind, encoding), fieldCount, line, fields);
    return fields;
}

} // namespace

TEST(TextKinds, FirstLineDecidesTheKind)
{
    struct Case {
        const char16_t* line;
        QString kind;
    };
    const Case cases[] = {
        {u"NAME,ADDRESS,CITY,ST,ZIP", listio::kindAsciiMerge},
        {u"JOHN SMITH,12 OAK ST,SPRINGFIELD,IL,62701", listio::kindAsciiComma},
        {u"\"JOHN SMITH\"", listio::kindAsciiComma},                 // a quote alone is enough
        {u"Name\tStreet\tPostal", listio::kindAsciiTabMerge},
        {u"Name\tStreet\tZipCode\tCity", listio::kindAsciiTabMerge},
        {u"JOHN\t12 OAK ST\t62701", listio::kindAsciiTab},
        {u"NAME|CITY|", listio::kindAsciiBar},                      // always a header line
        {u"JOHN|62701|", listio::kindAsciiBar},
        {u"A|B\tC", listio::kindAsciiTab},                           // a TAB wins over "|"
        // A TAB or "|" inside the quoted fields of a comma line leaves it a comma line.
        {u"\"ACME | PARTS\",\"1 MAIN ST\",\"AUSTIN\",\"TX\",\"78701\"", listio::kindAsciiComma},
        {u"\"A\tB\",1 MAIN ST,AUSTIN", listio::kindAsciiComma},
        {u"\"ACME \"\"A|B\"\" CO\",\"Zip Lane\",\"|\"", listio::kindAsciiMerge},
        {u"JOHN,\"OPEN | QUOTE", listio::kindAsciiComma},             // an unclosed quote runs on
        {u"\"A|B\"|C|", listio::kindAsciiBar},                         // a bar between fields
        {u"\"SMITH, JOHN\"\t12 OAK ST\t62701", listio::kindAsciiTab},
        {u"\"A\",B|C", listio::kindAsciiBar},                           // a bar outside quotes
        {u"\"ACME|PARTS\"", listio::kindAsciiBar},                     // one field: no comma line
        {u"60601", listio::kindAsciiTab},                            // a single column of ZIP codes
        {u"60601-1234", listio::kindAsciiTab},
        {u"606 01", listio::kindAsciiTab},
        {u"JOHN SMITH", QString()},
        {u"", QString()},
        {u"ÓSCAR SMITH", QString()},                                 // a letter in UTF-8 text
    };
    for (const Case& c : cases)
        EXPECT_EQ(listio::kindOfFirstLine(QString::fromUtf16(c.line), ListEncoding::Utf8), c.kind)
            << QString::fromUtf16(c.line).toStdString();
    // Read as Windows-1252 the same character is an old Mac quote.
    EXPECT_EQ(listio::kindOfFirstLine(QStringLiteral("ÓSCAR SMITH"), ListEncoding::Ansi),
              listio::kindAsciiComma);
    EXPECT_TRUE(listio::kindHasHeaderLine(listio::kindAsciiBar));
    EXPECT_FALSE(listio::kindHasHeaderLine(listio::kindAsciiComma));
}

TEST(TextKinds, SplittingExamples)
{
    struct Case {
        QString kind;
        ListEncoding encoding;
        int fieldCount;
        const char16_t* line;
        QStringList fields;
    };
    const QString comma = listio::kindAsciiMerge;
    const QString tab = listio::kindAsciiTab;
    const QString bar = listio::kindAsciiBar;
    const auto utf8 = ListEncoding::Utf8;
    const auto ansi = ListEncoding::Ansi;
    const Case cases[] = {
        {comma, utf8, 3, u"\"SMITH\",\"12 OAK ST\",60601", {"SMITH", "12 OAK ST", "60601"}},
        {comma, utf8, 3, u"A,,60601", {"A", "", "60601"}},
        {comma, utf8, 3, u"\"SMITH, JOHN\",1 MAIN,60601", {"SMITH, JOHN", "1 MAIN", "60601"}},
        {comma, utf8, 3, u"A,B", {"A", "B", ""}},                       // missing fields stay empty
        {comma, utf8, 2, u"A,B,C,D", {"A", "B"}},                       // fields beyond are not read
        {comma, utf8, 3, u"", {"", "", ""}},                            // a blank line
        {comma, utf8, 3, u"A,\"OPEN QUOTE,60601", {"A", "OPEN QUOTE,60601", ""}},
        {comma, utf8, 3, u"\"A\"B,C", {"A", "", "C"}},                  // text after a closing quote
        // Inside a quoted field a doubled quote is one quote of the value, as spreadsheets write it.
        {comma, utf8, 2, u"\"SAY \"\"HI\"\"\",X", {"SAY \"HI\"", "X"}},
        {comma, utf8, 3, u"\"Acme \"\"Best\"\" Parts, Inc.\",77001,X", {"Acme \"Best\" Parts, Inc.", "77001", "X"}},
        {comma, utf8, 3, u"\"\"\"\",\"\",X", {"\"", "", "X"}},           // a lone quote; an empty field
        {comma, utf8, 2, u"\"\"\"Big\"\" Al\",X", {"\"Big\" Al", "X"}},   // a value that begins with one
        {comma, utf8, 2, u"\"A\"\"", {"A\"", ""}},                   // unclosed after a doubled quote
        {comma, utf8, 2, u"A\"\"B,C", {"A\"\"B", "C"}},              // a bare field keeps its quotes
        {comma, ansi, 2, u"ÒA ÓÓ B, CÓ,X", {"A Ó B, C", "X"}},           // doubled curly quotes
        {comma, ansi, 3, u"\"SMITH, JOHNÓ,1 MAIN,60601", {"SMITH, JOHN", "1 MAIN", "60601"}},
        {comma, ansi, 2, u"ÒSMITH, JOHNÓ,60601", {"SMITH, JOHN", "60601"}},
        {comma, utf8, 2, u"ÓSCAR,60601", {"ÓSCAR", "60601"}},           // a letter in UTF-8
        {comma, utf8, 2, u"ÒSMITH, JOHNÓ,60601", {"ÒSMITH", " JOHNÓ"}},
        {tab, utf8, 3, u"\"A\"\tB\tC", {"A", "B", "C"}},
        {tab, utf8, 3, u"A|B\tC\tD", {"A|B", "C", "D"}},                // "|" is data to the splitter
        {tab, utf8, 3, u"\"\tB\t\"C", {"\"", "B", "\"C"}},
        {tab, utf8, 3, u"A\t\tC", {"A", "", "C"}},
        {bar, utf8, 3, u"A|B|C|", {"A", "B", "C"}},
        {bar, utf8, 3, u"A|\"B\"|C|", {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        QStringList expected = c.fields;
        while (expected.size() < c.fieldCount)
            expected.append(QString());
        EXPECT_EQ(split(c.kind, c.encoding, c.fieldCount, QString::fromUtf16(c.line)), expected)
            << QString::fromUtf16(c.line).toStdString();
    }
}

TEST(TextKinds, FieldCountsAreTheFieldsTheLineSplitsInto)
{
    struct Case {
        QString kind;
        ListEncoding encoding;
        const char16_t* line;
        QStringList fields;
    };
    const QString comma = listio::kindAsciiComma;
    const QString tab = listio::kindAsciiTab;
    const QString bar = listio::kindAsciiBar;
    const auto utf8 = ListEncoding::Utf8;
    const auto ansi = ListEncoding::Ansi;
    const Case cases[] = {
        {comma, utf8, u"A,\"B, C\",D", {"A", "B, C", "D"}},
        // A quote character that does not begin a field is data.
        {comma, utf8, u"Dan O\"Neil,4 Ash St,78702", {"Dan O\"Neil", "4 Ash St", "78702"}},
        {comma, utf8, u"5\" x, 7\" box,A", {"5\" x", " 7\" box", "A"}},
        {comma, utf8, u"\"A\"B,C", {"A", "", "C"}},        // what follows a closing quote ends the field
        {comma, utf8, u"A,\"B, C", {"A", "B, C"}},           // an unclosed quote runs to the line end
        {comma, utf8, u"\"Acme \"\"Best\"\" Parts, Inc.\",1 Main,TX", {"Acme \"Best\" Parts, Inc.", "1 Main", "TX"}},
        {comma, utf8, u"\"x\"\",\"\",y\",z", {"x\",\",y", "z"}},   // doubled quotes around a comma
        {comma, utf8, u"A,", {"A", ""}},
        {comma, utf8, u"", {""}},
        {comma, utf8, u"A,ÓB, CÓ", {"A", "ÓB", " CÓ"}},      // letters in UTF-8
        {comma, ansi, u"A,ÓB, CÓ", {"A", "B, C"}},            // quotes in Windows-1252
        {comma, ansi, u"JOSÓ,60601,X", {"JOSÓ", "60601", "X"}},
        {comma, ansi, u"ÒSMITH, JOHNÓ,60601", {"SMITH, JOHN", "60601"}},
        {tab, utf8, u"A\tB|C\tD", {"A", "B|C", "D"}},       // a bar is data in a tab list
        {tab, utf8, u"A\t\t", {"A", "", ""}},
        {tab, utf8, u"\"A\"\tB", {"A", "B"}},
        {bar, utf8, u"A|B|C|", {"A", "B", "C"}},               // the last bar closes the last field
        {bar, utf8, u"A|B|C", {"A", "B", "C"}},
        {bar, utf8, u"A||", {"A", ""}},
        {bar, utf8, u"A\tB|C|", {"A\tB", "C"}},              // a TAB is data in a bar list
        {bar, utf8, u"", {""}},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        const int count = listio::countFields(line, c.kind, c.encoding);
        EXPECT_EQ(count, c.fields.size()) << line.toStdString();
        EXPECT_EQ(split(c.kind, c.encoding, count, line), c.fields) << line.toStdString();
    }
}

TEST(TextKinds, SplitterEmptiesWhatTheLineBeforeFilled)
{
    listio::FieldSplitter splitter(listio::kindAsciiComma, ListEncoding::Utf8, 4);
    std::vector<QString> fields;
    splitter.split(QStringLiteral("A,B,C,D"), fields);
    EXPECT_EQ(fields, (std::vector<QString>{"A", "B", "C", "D"}));
    splitter.split(QStringLiteral("E"), fields);
    EXPECT_EQ(fields, (std::vector<QString>{"E", "", "", ""}));
    // A caller that wrote into a role column beyond what the line filled gets it emptied too.
    splitter.alsoClearUpTo(3);
    fields[3] = QStringLiteral("written by the check");
    splitter.split(QStringLiteral("F"), fields);
    EXPECT_EQ(fields, (std::vector<QString>{"F", "", "", ""}));

    // A header naming a great many columns: every record still gets every field.
    listio::FieldSplitter wide(listio::kindAsciiTab, ListEncoding::Utf8, 50000);
    wide.split(QStringLiteral("X\tY"), fields);
    ASSERT_EQ(fields.size(), 50000u);
    EXPECT_EQ(fields[1], QStringLiteral("Y"));
    EXPECT_TRUE(fields[49999].isEmpty());
}

TEST(TextKinds, SplitterThatKeepsSomeColumnsLeavesTheOthersEmpty)
{
    listio::FieldSplitter splitter(listio::kindAsciiComma, ListEncoding::Utf8, 5);
    splitter.keepOnlyColumns({1, 3, 7, -1});   // columns the list does not have are no matter
    std::vector<QString> fields;
    splitter.split(QStringLiteral("A,\"B, \"\"b\"\"\",C,D,E"), fields);
    EXPECT_EQ(fields, (std::vector<QString>{"", "B, \"b\"", "", "D", ""}));
    // What a caller wrote into any column is gone with the next line.
    fields[0] = QStringLiteral("written");
    fields[3] = QStringLiteral("written");
    splitter.split(QStringLiteral("F,G"), fields);
    EXPECT_EQ(fields, (std::vector<QString>{"", "G", "", "", ""}));
}

TEST(TextKinds, SeparatorsAndQuotesAreFoundWhereverTheyStandInALongLine)
{
    // Lines are searched several characters at a time: a separator or a closing quote at any
    // place, near the start, across a step and in the last characters, ends its field there.
    for (int at = 0; at <= 24; ++at) {
        const QString before(at, u'x');
        const QString after(24 - at, u'y');
        const QStringList two{before, after};
        EXPECT_EQ(split(listio::kindAsciiComma, ListEncoding::Utf8, 2, before + u',' + after), two) << at;
        EXPECT_EQ(split(listio::kindAsciiTab, ListEncoding::Utf8, 2, before + u'\t' + after), two) << at;
        EXPECT_EQ(split(listio::kindAsciiBar, ListEncoding::Utf8, 2, before + u'|' + after), two) << at;
        EXPECT_EQ(split(listio::kindAsciiComma, ListEncoding::Utf8, 2, QStringLiteral("\"") + before + QStringLiteral("\",") + after), two) << at;
        EXPECT_EQ(listio::countFields(before + u',' + after, listio::kindAsciiComma, ListEncoding::Utf8), 2) << at;
    }
}

TEST_F(ListTest, AsciiTypeMessages)
{
    struct Case {
        QByteArray bytes;
        QString kind;
        QStringList messages;
    };
    const Case cases[] = {
        {"NAME,ADDRESS,CITY,ST,ZIP\nA,B,C,D,60601\n", listio::kindAsciiMerge, {}},
        {"\nNAME,ZIP\n", QString(), {blankLineMessage, formatMessage}},
        {"JOHN SMITH\n12 OAK ST\n", QString(), {formatMessage}},
        // An empty file is called empty.
        {"", QString(),
         {QStringLiteral("The file kind3.txt is empty: there is no mailing list in it. Please check that you chose"
                         " the right file, or save your mailing list into it again, and try again.")}},
        // A stray NUL in a record is that record's matter; UTF-16 and binary files are not text.
        {QByteArray("NAME,ZIP\nA\0B,60601\n", 19), listio::kindAsciiMerge, {}},
        {QByteArray("\xFF\xFEN\0A\0M\0E\0", 10), QString(), {nonTextMessage}},
        {QByteArray("\xFE\xFF\0N\0A\0M\0E", 10), QString(), {nonTextMessage}},
        {QByteArray("N\0A\0M\0E\0,\0Z\0I\0P\0\n\0A\0,\0\x31\0\n\0", 26), QString(), {nonTextMessage}},
        {QByteArray("\0N\0A\0M\0E\0,\0Z\0I\0P\0\n", 18), QString(), {nonTextMessage}},
        {QByteArray("NAME\0,ZIP\nA,60601\n", 19), QString(), {nonTextMessage}},
        // A first line that names ZIP or POSTAL yet holds a ZIP code where the next line holds one is
        // a record (a list without heading, sorted); a real heading still makes a heading kind.
        {"ZIPPY CARS,2 MAIN ST,77002\nPOSTAL PLUS,1 MAIN ST,77019\n", listio::kindAsciiComma, {}},
        {"ZIPPY\t77002-1234\nACME\t770191234\n", listio::kindAsciiTab, {}},
        {"ZIP,NAME\n77002,ZIPPY\n", listio::kindAsciiMerge, {}},
        {"ZIPPY CARS,77002\nACME,no zip\n", listio::kindAsciiMerge, {}},
    };
    int i = 0;
    for (const Case& c : cases) {
        prompts().clear();
        const QString path = writeList(QStringLiteral("kind%1.txt").arg(i++), c.bytes);
        jobdata::ListFile list;
        EXPECT_EQ(listio::asciiType(path, list), c.kind) << c.bytes.toStdString();
        EXPECT_EQ(shownTexts(), c.messages) << c.bytes.toStdString();
    }
}

TEST_F(ListTest, EncodingsLineEndsAndByteOrderMark)
{
    // UTF-8, with a byte-order mark and CR-only line ends (old Mac files).
    QString path = writeList(QStringLiteral("utf8.csv"),
                             "\xEF\xBB\xBFZIP,NAME\r60601,JOS\xC3\x89\r60602,\"\xC3\x93SCAR\"\r");
    jobdata::ListFile list;
    EXPECT_EQ(listio::asciiType(path, list), listio::kindAsciiMerge);
    EXPECT_EQ(list.encoding, ListEncoding::Utf8);
    list.type = listio::kindAsciiMerge;
    listio::TextFile file = listio::readTextFile(path, list);
    ASSERT_EQ(file.lines.size(), 3);
    EXPECT_EQ(file.lines.at(0), QStringLiteral("ZIP,NAME"));   // no mark in the first column name
    QStringList fields;
    listio::parseAsciiRecord(list, 2, file.lines.at(1), fields);
    EXPECT_EQ(fields.at(1), QStringLiteral("JOSÉ"));
    listio::parseAsciiRecord(list, 2, file.lines.at(2), fields);
    EXPECT_EQ(fields.at(1), QStringLiteral("ÓSCAR"));          // the quotes are straight ones

    // Windows-1252: é is one byte, and the curly quotes of Mac text read as Ò and Ó.
    path = writeList(QStringLiteral("ansi.csv"),
                     "ZIP,NAME\r\n60601,JOS\xC9\r\n60602,\xD2SMITH, JOHN\xD3\r\n");
    EXPECT_EQ(listio::asciiType(path, list), listio::kindAsciiMerge);
    EXPECT_EQ(list.encoding, ListEncoding::Ansi);
    file = listio::readTextFile(path, list);
    ASSERT_EQ(file.lines.size(), 3);
    listio::parseAsciiRecord(list, 2, file.lines.at(1), fields);
    EXPECT_EQ(fields.at(1), QStringLiteral("JOSÉ"));
    EXPECT_EQ(listio::AsciiFldCtr(file.lines, list), 2);
    listio::parseAsciiRecord(list, 2, file.lines.at(2), fields);
    EXPECT_EQ(fields.at(1), QStringLiteral("SMITH, JOHN"));

    // A 1252 byte that is a character of its own (0x80 is the euro sign).
    path = writeList(QStringLiteral("euro.txt"), "ZIP\tPRICE\n60601\t\x80 5\n");
    EXPECT_EQ(listio::asciiType(path, list), listio::kindAsciiTabMerge);
    list.type = listio::kindAsciiTabMerge;
    EXPECT_EQ(listio::readTextFile(path, list).lines.at(1), QStringLiteral("60601\t€ 5"));
}

TEST_F(ListTest, FieldCountCheck)
{
    jobdata::ListFile list = listio::listFileOf(listio::kindAsciiMerge, ListEncoding::Utf8);
    const QString twelve = QStringLiteral("A,B,C,D,E,F,G,H,I,J,K,ZIP");
    const QString eleven = QStringLiteral("1,2,3,4,5,6,7,8,9,10,11");
    EXPECT_EQ(listio::AsciiFldCtr(QStringList{twelve, eleven}, list), 0);
    EXPECT_EQ(shownTexts(), QStringList{fieldCountMessage});

    prompts().clear();
    // A comma inside a quoted name is no separator; the second line has as many fields.
    EXPECT_EQ(listio::AsciiFldCtr(QStringList{QStringLiteral("NAME,ZIP"),
                                              QStringLiteral("\"SMITH, JOHN\",60601")}, list), 2);
    // A list of one line is a list of one record, not an unreadable file.
    EXPECT_EQ(listio::AsciiFldCtr(QStringList{QStringLiteral("NAME,ZIP")}, list), 2);
    // Lines the splitter reads with the heading's fields are not refused: a bare value holding a
    // quote in a comma list, a "|" in the data of a tab list, a bar record without its last bar.
    EXPECT_EQ(listio::AsciiFldCtr(QStringList{QStringLiteral("NAME,ADDRESS,ZIP"),
                                              QStringLiteral("Dan O\"Neil,4 Ash St,78702")}, list), 3);
    list.type = listio::kindAsciiTab;
    EXPECT_EQ(listio::AsciiFldCtr(QStringList{QStringLiteral("A\tB"), QStringLiteral("A|X\tB")}, list), 2);
    list.type = listio::kindAsciiBar;
    EXPECT_EQ(listio::AsciiFldCtr(QStringList{QStringLiteral("NAME|ZIP|"), QStringLiteral("A|60601")}, list), 2);
    EXPECT_EQ(shownTexts(), QStringList());

    // Bar lines with as many bars, one closing its last field with a bar and the other not, are
    // lines of one list of the larger count: a heading whose last column has no name, or a record
    // whose last field is empty. Lines of other bar counts are still refused.
    struct BarCase {
        const char16_t* heading;
        const char16_t* record;
        int count;
    };
    const BarCase barCases[] = {
        {u"NAME|ZIP|", u"A|60601|555-0100", 3},
        {u"NAME|ZIP|PHONE", u"A|60601|", 3},
        {u"|NAME|ZIP", u"|A|60601|", 3},
        {u"NAME|ZIP|", u"A|B|60601|X", 0},
        {u"NAME|ZIP", u"A|60601|X|", 0},
    };
    for (const BarCase& c : barCases) {
        prompts().clear();
        SCOPED_TRACE(QString::fromUtf16(c.record).toStdString());
        EXPECT_EQ(listio::AsciiFldCtr(QStringList{QString::fromUtf16(c.heading), QString::fromUtf16(c.record)}, list),
                  c.count);
        EXPECT_EQ(shownTexts(), c.count == 0 ? QStringList{fieldCountMessage} : QStringList());
    }
    prompts().clear();

    // A line that splits into more fields than the heading is refused, even when its extra field
    // comes from text after a closing quote (the splitter would put the ZIP code in a third column).
    list.type = listio::kindAsciiMerge;
    EXPECT_EQ(listio::AsciiFldCtr(QStringList{QStringLiteral("NAME,ZIP"),
                                              QStringLiteral("\"SMITH\" JR,60601")}, list), 0);
    EXPECT_EQ(shownTexts(), QStringList{fieldCountMessage});
}

TEST_F(ListTest, LinesOfAFileOfAsciiOnly)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"A,B\nCC,DDD\n\nE", {"A,B", "CC,DDD", "", "E"}},       // LF only; no final line break
        {"A,B\r\nC\rD\n\r\n", {"A,B", "C", "D", ""}},              // CR LF, CR and LF mixed
        {"A,B\r", {"A,B"}},
        {"A,B\n\n\nX\n", {"A,B", "", "", "X"}},
        {QByteArray("A,B\nC\0D,E\n", 10), {"A,B", QString::fromUtf16(u"C\0D,E", 5)}},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString path = writeList(QStringLiteral("ascii%1.csv").arg(i++), c.bytes);
        const listio::TextFile file = listio::readTextFile(path);
        EXPECT_EQ(file.lines, c.lines) << c.bytes.toStdString();
        EXPECT_EQ(file.encoding, ListEncoding::Utf8) << c.bytes.toStdString();
    }
}

TEST_F(ListTest, AQuotedFieldOfACommaListMayRunOverLineBreaks)
{
    struct Case {
        const char* kind;
        QByteArray bytes;
        QStringList records;
        const char* lineBreak;
    };
    const Case cases[] = {
        // A spreadsheet's export: LF inside the cell, CR LF between records.
        {"Ascii Merge", "Name,Address,Zip\r\n\"Ann\",\"1 Oak St\nSuite 4\",78701\r\nBob,2 Elm St,75201\r\n",
         {"Name,Address,Zip", "\"Ann\",\"1 Oak St\nSuite 4\",78701", "Bob,2 Elm St,75201"}, "\r\n"},
        // LF throughout, a field of three lines, a doubled quote just before a break.
        {"Ascii Merge", "Name,Address,Zip\n\"Ann\",\"1 Oak St\nRear \"\"B\"\"\nSuite 4\",78701\n\"Cy \"\"C\"\"\n\",x,1\n",
         {"Name,Address,Zip", "\"Ann\",\"1 Oak St\nRear \"\"B\"\"\nSuite 4\",78701", "\"Cy \"\"C\"\"\n\",x,1"}, "\n"},
        // CR LF inside the cell is kept as it stands; a list without a heading.
        {"Ascii Comma-Delimited", "\"Ann\",\"1 Oak St\r\nSuite 4\",78701\r\nBob,2 Elm St,75201\r\n",
         {"\"Ann\",\"1 Oak St\r\nSuite 4\",78701", "Bob,2 Elm St,75201"}, "\r\n"},
        // CR only, as old Mac text ends its lines.
        {"Ascii Merge", "Name,Address,Zip\r\"Ann\",\"1 Oak St\rSuite 4\",78701\r", {"Name,Address,Zip", "\"Ann\",\"1 Oak St\rSuite 4\",78701"}, "\r"},
        // A quote left open by mistake runs to its line's end and takes no other record: the line
        // it would close on gives a record of other fields, and the last one never closes.
        {"Ascii Merge", "Name,Address,Zip\n\"Ann,1 Oak St,78701\n\"Bob\",\"2 Elm St\",\"75201\"\nCy,\"3 Pine,78702\n",
         {"Name,Address,Zip", "\"Ann,1 Oak St,78701", "\"Bob\",\"2 Elm St\",\"75201\"", "Cy,\"3 Pine,78702"}, "\n"},
        // A heading whose last name opens a quote takes no records into it.
        {"Ascii Merge", "Name,Address,\"Zip\nAnn,1 Oak,78701\n\"Bob\",2 Elm,75201\nCy,3 Pine,78702\n",
         {"Name,Address,\"Zip", "Ann,1 Oak,78701", "\"Bob\",2 Elm,75201", "Cy,3 Pine,78702"}, "\n"},
        // A quote inside a bare value is data, and opens nothing.
        {"Ascii Merge", "Name,Address,Zip\nDan O\"Neil,4 Ash St,78702\nEve,5 Bay St,78703\n",
         {"Name,Address,Zip", "Dan O\"Neil,4 Ash St,78702", "Eve,5 Bay St,78703"}, "\n"},
        // A tab list splits at every line break: its quotes open no field.
        {"Ascii Tab-Merge", "Name\tZip\n\"Ann\n\"\t78701\n", {"Name\tZip", "\"Ann", "\"\t78701"}, "\n"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString path = writeList(QStringLiteral("multi%1.csv").arg(i++), c.bytes);
        const listio::TextFile file =
            listio::readTextFile(path, listio::listFileOf(QString::fromLatin1(c.kind), ListEncoding::Utf8));
        EXPECT_EQ(file.lines, c.records) << c.bytes.toStdString();
        EXPECT_EQ(file.lineBreak, QLatin1String(c.lineBreak)) << c.bytes.toStdString();
    }
}

TEST_F(ListTest, AListWithAMultiLineAddressIsReadAsItsRecords)
{
    const QString path = writeList(QStringLiteral("export.csv"),
                                   "Name,Address,City,State,Zip\r\n"
                                   "\"Ann Lee\",\"SHIPPING DEPT\n1 Oak St\",\"Austin\",\"TX\",\"78701\"\r\n"
                                   "\"Bob Ray\",\"2 Elm St\",\"Dallas\",\"TX\",\"75201\"\r\n");
    columnDialog = [](listio::ColumnHandOver& handOver) {
        listio::ColumnRoles roles;
        roles[listio::Role::fullName] = 0;
        roles[listio::Role::address] = 1;
        roles[listio::Role::city] = 2;
        roles[listio::Role::state] = 3;
        roles[listio::Role::zip] = 4;
        handOver.roles = roles;
        handOver.Tag = 1000;
    };
    prompts().queue(path);
    mailing.pieces.readSetUp();
    ASSERT_EQ(listio::fileReader(mailing, context, {QStringLiteral("sort"), {}, {}, {}, columnDialog}), path) << shownTexts().join(u'\n').toStdString();
    EXPECT_EQ(mailing.pieces.pieceCount, 2);
    EXPECT_EQ(mailing.pieces.rejectCount, 0);
    EXPECT_EQ(mailing.pieces.pieceCity.mid(1), (QStringList{"AUSTIN TX", "DALLAS TX"}));
    EXPECT_EQ(mailing.pieces.pieceRecord.mid(1),
              (QStringList{"\"Ann Lee\",\"SHIPPING DEPT\n1 Oak St\",\"Austin\",\"TX\",\"78701\"",
                           "\"Bob Ray\",\"2 Elm St\",\"Dallas\",\"TX\",\"75201\""}));
    EXPECT_EQ(mailing.list.lineBreak, QStringLiteral("\r\n"));
}

// The writers read each record's fields as views (RecordFields) where they once took copies
// (allFieldsOfRecord): both give the same fields for every kind, also where a field is no slice of
// the line (quotes written twice, in several fields, so that the copies' room grows while the
// record is split) and where the record holds fewer fields than asked for.
TEST(RecordFields, GiveTheFieldsAllFieldsOfRecordGives)
{
    struct Case {
        QString kind;
        const char16_t* line;
        int atLeast;
    };
    const Case cases[] = {
        {listio::kindAsciiComma, u"JOHN,\"12 OAK ST\",SPRINGFIELD,IL,62701", 5},
        {listio::kindAsciiComma, u"\"SAY \"\"HI\"\"\",\"A \"\"B\"\"\",\"\"\"C\"\"\",\"D\"\"\",E", 5},
        {listio::kindAsciiComma, u"JOHN,\"OPEN \"\"QUOTE", 2},
        {listio::kindAsciiComma, u"ONE,,\"\"", 6},
        {listio::kindAsciiMerge, u"JOHN,,EXTRA,FIELDS,BEYOND", 3},
        {listio::kindAsciiTab, u"\"JOHN\"\t12 OAK ST\t\tIL", 6},
        {listio::kindAsciiBar, u"JOHN|12 OAK ST|", 4},
    };
    listio::RecordFields views;
    for (const Case& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        const jobdata::ListFile list = listio::listFileOf(c.kind, ListEncoding::Utf8);
        const QStringList copies = listio::allFieldsOfRecord(list, line, c.atLeast);
        views.split(list, line, c.atLeast);
        QStringList fromViews;
        for (const QStringView cell : views.cells())
            fromViews.append(cell.toString());
        EXPECT_EQ(fromViews, copies) << line.toStdString();
        ASSERT_EQ(views.cells().size(), std::size_t(copies.size())) << line.toStdString();
        for (qsizetype k = 0; k < copies.size(); ++k)
            EXPECT_EQ(views.cells()[std::size_t(k)].isNull(), copies.at(k).isNull()) << line.toStdString() << " field " << k;
    }
}
