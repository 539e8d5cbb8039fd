// Lists this program writes read back with the fields they were written with: awkward values in
// every text kind and both encodings, on the first record and elsewhere, first through the record
// line builder and then through a whole sort written back into the list, whose container order
// moves a record onto the first lines the field count check compares.
#include "jobdata/settingslines.h"
#include "outputtest.h"

using listio::ListEncoding;

namespace {

// A value that is hard to carry in some text kind, and what comes back where the kind cannot carry
// it (nullptr: the value itself).
//  - Comma kinds carry every value: it is quoted and a quote character in it is written twice. In
//    Windows-1252 text "Ò" and "Ó" are quote characters too (the curly quotes of old Mac text); in
//    UTF-8 they are letters.
//  - Tab kinds: a TAB would start another field; it is written as a blank.
//  - Bar kind: a "|" would end the field; it is written as a blank.
//  - A line break stays inside its quoted field in the comma kinds; in the tab and bar kinds it
//    would start another record, and is written as a blank.
struct Awkward {
    const char16_t* value;
    const char16_t* comma = nullptr;       // comma kinds, UTF-8
    const char16_t* commaAnsi = nullptr;   // comma kinds, Windows-1252
    const char16_t* tab = nullptr;
    const char16_t* bar = nullptr;
};

const Awkward awkwardValues[] = {
    {u"O\"Neil"},                                               // an odd number of quotes
    {u"Dan O\"Neil Jr"},
    {u"5\" x 7\" card"},                                        // two quotes in the middle
    {u"5\""},                                                   // a quote at the end
    {u"Al \"Big\""},
    {u"\"Big\" Al"},                  // a quote at the start
    {u"\""},
    {u"\"\""},
    {u"\"Quoted\""},
    {u" \"x"},                                                  // a blank before the quote
    {u"Smith, John"},
    {u","},
    {u"Smith,"},
    {u"Acme \"Best\" Parts, Inc."},                             // as spreadsheets quote it
    {u"\"\"\","},
    {u"O\"Neil, Dan"},                                         // a quote and a comma
    {u"a\tb", nullptr, nullptr, u"a b"},
    {u"\t", nullptr, nullptr, u" "},
    {u"a|b", nullptr, nullptr, nullptr, u"a b"},
    {u"ends with bar|", nullptr, nullptr, nullptr, u"ends with bar "},
    {u"|", nullptr, nullptr, nullptr, u" "},
    {u"ÒSmith, JohnÓ"},
    {u"Óscar"},
    {u"José Ó"},
    {u"MÓNICA O\"NEIL"},
    {u"Ò\"Ó"},
    {u""},
    {u"  blanks around  "},
    {u"two\r\nlines", nullptr, nullptr, u"two  lines", u"two  lines"},
    {u"a\nthree\rline value", nullptr, nullptr, u"a three line value", u"a three line value"},
};

struct Kind {
    QString kind;
    const char* heading;         // nullptr: the kind has no heading line
    const char* sortedHeading;   // the heading with the sort columns added
};

const Kind textKinds[] = {
    {listio::kindAsciiMerge, "Name,Address,City,State,Zip,Note",
     "Name,Address,City,State,Zip,Note,sack,bundle,sequence,tracking"},
    {listio::kindAsciiComma, nullptr, nullptr},
    {listio::kindAsciiTabMerge, "Name\tAddress\tCity\tState\tZip\tNote",
     "Name\tAddress\tCity\tState\tZip\tNote\tsack\tbundle\tsequence\ttracking"},
    {listio::kindAsciiTab, nullptr, nullptr},
    {listio::kindAsciiBar, "Name|Address|City|State|Zip|Note|",
     "Name|Address|City|State|Zip|Note|sack|bundle|sequence|tracking|"},
};

const ListEncoding encodings[] = {ListEncoding::Utf8, ListEncoding::Ansi};

QString valueBack(const Awkward& a, const QString& kind, ListEncoding encoding)
{
    const char16_t* back = nullptr;
    if (listio::isCommaKind(kind))
        back = encoding == ListEncoding::Utf8 ? a.comma : a.commaAnsi;
    else if (kind == listio::kindAsciiBar)
        back = a.bar;
    else
        back = a.tab;
    return QString::fromUtf16(back != nullptr ? back : a.value);
}

const char* encodingName(ListEncoding encoding)
{
    return encoding == ListEncoding::Utf8 ? "UTF-8" : "Windows-1252";
}

// A list file as the reader sees it.
struct ListRead {
    QString kind;
    ListEncoding encoding = ListEncoding::Utf8;
    int fieldCount = 0;
    QList<QStringList> records;
    QStringList messages;
};

class TextRoundTrip : public outputtest::OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        answerColumns(outputtest::nameAddressCityStateZip());
    }

    // Reads a list file the way the list reader does: its kind and encoding, the field count of
    // its first lines, and every record split into that many fields.
    ListRead readBack(const QString& path)
    {
        prompts().clear();
        ListRead read;
        jobdata::ListFile list;
        read.kind = listio::asciiType(path, list);
        read.encoding = list.encoding;
        if (!read.kind.isEmpty()) {
            list.type = read.kind;
            read.fieldCount = listio::AsciiFldCtr(path, list);
            const QStringList lines = listio::readTextFile(path, list).lines;
            for (qsizetype i = listio::kindHasHeaderLine(read.kind) ? 1 : 0; i < lines.size(); ++i) {
                QStringList fields;
                listio::parseAsciiRecord(list, read.fieldCount, lines.at(i), fields);
                read.records.append(fields);
            }
        }
        read.messages = shownTexts();
        return read;
    }

    // Writes a list of the given kind whose records the record line builder made from `records`,
    // in the encoding given.
    QString writeBuiltList(const Kind& kind, ListEncoding encoding, const QList<QStringList>& records)
    {
        const jobdata::ListFile built = listio::listFileOf(kind.kind, encoding);
        QStringList lines;
        if (kind.heading != nullptr)
            lines.append(QLatin1String(kind.heading));
        for (const QStringList& record : records)
            lines.append(output::rebuildRecord(built, record));
        const QString text = lines.join(u'\n') + u'\n';
        return writeList(QStringLiteral("list.txt"),
                         encoding == ListEncoding::Utf8 ? text.toUtf8() : platform::toWindows1252(text));
    }

    // Container 1 holds the Austin records (78701), container 2 the Dallas ones (75201), so a sort
    // in container order puts the Austin records first. Tracking serials start at 1.
    void austinFirstJob(int austin, int dallas)
    {
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("5DG"), QStringLiteral("DALLAS TX 75201")}},
               {1, 2}, {{75201, dallas, 2}, {78701, austin, 1}});
    }
};

// Records as readable text for the failure output: one record a line, every field in brackets,
// TAB, CR and LF spelled out.
std::string shown(const QList<QStringList>& records)
{
    QString out;
    for (const QStringList& fields : records) {
        for (QString field : fields) {
            field.replace(u'\t', QStringLiteral("\\t")).replace(u'\r', QStringLiteral("\\r"));
            out += u'[' + field.replace(u'\n', QStringLiteral("\\n")) + u']';
        }
        out += u'\n';
    }
    return out.toStdString();
}

QStringList operator+(QStringList fields, const char* more)
{
    fields.append(QString::fromUtf8(more));
    return fields;
}

} // namespace

TEST_F(TextRoundTrip, BuiltRecordsReadBackWithTheirFields)
{
    for (const Kind& kind : textKinds) {
        for (const ListEncoding encoding : encodings) {
            for (const Awkward& a : awkwardValues) {
                const QString v = QString::fromUtf16(a.value);
                const QString back = valueBack(a, kind.kind, encoding);
                // First record, first column; then a middle and the last column of a later record
                // ("é" keeps a Windows-1252 file from reading as UTF-8).
                const QString path = writeBuiltList(
                    kind, encoding,
                    {{v, "1 Oak St", "Austin", "TX", "78701", ""},
                     {"Bob", v, "Austin", "TX", "78701", "2 Café St"},
                     {"Cy", "3 Elm St", "Austin", "TX", "78701", v}});
                const ListRead read = readBack(path);
                SCOPED_TRACE(kind.kind.toStdString() + ", " + encodingName(encoding) + ", value "
                             + v.toStdString());
                EXPECT_EQ(read.messages.join(u'\n').toStdString(), "");
                EXPECT_EQ(read.kind, kind.kind);
                EXPECT_EQ(read.encoding, encoding);
                EXPECT_EQ(read.fieldCount, 6);
                EXPECT_EQ(shown(read.records), shown({{back, "1 Oak St", "Austin", "TX", "78701", ""},
                                                      {"Bob", back, "Austin", "TX", "78701", "2 Café St"},
                                                      {"Cy", "3 Elm St", "Austin", "TX", "78701", back}}));
            }
        }
    }
}

TEST_F(TextRoundTrip, ASortedListReadsBackWithTheFieldsItWasReadWith)
{
    for (const Kind& kind : textKinds) {
        for (const ListEncoding encoding : encodings) {
            for (const Awkward& a : awkwardValues) {
                const QString back = valueBack(a, kind.kind, encoding);
                // The Austin record comes last in the list and first after the sort, where the
                // field count check looks at it.
                const QString path = writeBuiltList(kind, encoding,
                                                    {{"Ann", "1 Oak St", "Dallas", "TX", "75201", ""},
                                                     {"Bob", "2 Café St", "Dallas", "TX", "75201", back},
                                                     {back, back, "Austin", "TX", "78701", ""}});
                SCOPED_TRACE(kind.kind.toStdString() + ", " + encodingName(encoding) + ", value "
                             + back.toStdString());
                readForSort(path);
                ASSERT_EQ(mailing.pieces.pieceCount, 3);
                austinFirstJob(1, 2);
                outFile();
                output::emptyTables(mailing);

                const ListRead read = readBack(path);
                EXPECT_EQ(read.messages.join(u'\n').toStdString(), "");
                EXPECT_EQ(read.kind, kind.kind);
                EXPECT_EQ(read.encoding, encoding);
                EXPECT_EQ(read.fieldCount, 10);
                const QStringList ann{"Ann", "1 Oak St", "Dallas", "TX", "75201", ""};
                const QStringList bob{"Bob", "2 Café St", "Dallas", "TX", "75201", back};
                const QStringList austin{back, back, "Austin", "TX", "78701", ""};
                EXPECT_EQ(shown(read.records),
                          shown({austin + "00001" + "00001" + "00001" + "9300112345600000000019",
                                              ann + "00002" + "00002" + "00002" + "9300112345600000000026",
                                              bob + "00002" + "00002" + "00003" + "9300112345600000000033"}));
                if (kind.heading != nullptr) {
                    EXPECT_EQ(testsupport::readFile(path).split('\n').at(0), QByteArray(kind.sortedHeading));
                }
            }
        }
    }
}

TEST_F(TextRoundTrip, ARecordWithFieldsBeyondTheListMayComeFirst)
{
    for (const Kind& kind : textKinds) {
        SCOPED_TRACE(kind.kind.toStdString());
        // The Austin record holds a field beyond the list's six; the sort puts it first.
        const QString path = writeBuiltList(kind, ListEncoding::Utf8,
                                            {{"Ann", "1 Oak St", "Dallas", "TX", "75201", ""},
                                             {"Bob", "2 Elm St", "Dallas", "TX", "75201", ""},
                                             {"Cy", "3 Pine St", "Austin", "TX", "78701", "", "extra"}});
        readForSort(path);
        ASSERT_EQ(mailing.pieces.pieceCount, 3);
        austinFirstJob(1, 2);
        outFile();
        output::emptyTables(mailing);

        const ListRead read = readBack(path);
        EXPECT_EQ(read.messages.join(u'\n').toStdString(), "");
        EXPECT_EQ(read.kind, kind.kind);
        EXPECT_EQ(read.fieldCount, 11);
        const QStringList ann{"Ann", "1 Oak St", "Dallas", "TX", "75201", ""};
        const QStringList bob{"Bob", "2 Elm St", "Dallas", "TX", "75201", ""};
        const QStringList cy{"Cy", "3 Pine St", "Austin", "TX", "78701", ""};
        EXPECT_EQ(shown(read.records),
                  shown({cy + "00001" + "00001" + "00001" + "9300112345600000000019" + "extra",
                                      ann + "00002" + "00002" + "00002" + "9300112345600000000026" + "",
                                      bob + "00002" + "00002" + "00003" + "9300112345600000000033" + ""}));
    }

    // The bytes: a heading gets an unnamed column, a record an empty field.
    const QString path = writeList(QStringLiteral("extra.csv"), "Name,Address,City,State,Zip\n"
                                                                "Ann,1 Oak St,Dallas,TX,75201\n"
                                                                "Cy,3 Pine St,Austin,TX,78701,extra\n");
    readForSort(path);
    austinFirstJob(1, 1);
    outFile();
    EXPECT_EQ(testsupport::readFile(path),
              "Name,Address,City,State,Zip,sack,bundle,sequence,tracking,\n"
              "\"Cy\",\"3 Pine St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\",\"00001\","
              "\"9300112345600000000019\",\"extra\"\n"
              "\"Ann\",\"1 Oak St\",\"Dallas\",\"TX\",\"75201\",\"00002\",\"00002\",\"00002\","
              "\"9300112345600000000026\"\n");
}

TEST_F(TextRoundTrip, AUserListWithQuotesAndBarsInsideValuesIsSortedAndReadAgain)
{
    // Windows-1252 with the curly quotes of old Mac text, and a bare name holding a straight quote
    // on the first record line.
    const QString commas = writeList(QStringLiteral("mac.csv"), "Name,Address,City,State,Zip\r\n"
                                                                "Dan O\"Neil,\xD2" "Apt 4, 1 Oak St\xD3,Austin,TX,78701\r\n"
                                                                "\xD2Smith, Jos\xE9\xD3,2 Elm St,Dallas,TX,75201\r\n");
    const QList<QStringList> commaRecords{{"Dan O\"Neil", "Apt 4, 1 Oak St", "Austin", "TX", "78701"},
                                          {"Smith, José", "2 Elm St", "Dallas", "TX", "75201"}};
    ListRead read = readBack(commas);
    EXPECT_EQ(read.messages.join(u'\n').toStdString(), "");
    EXPECT_EQ(read.encoding, ListEncoding::Ansi);
    EXPECT_EQ(shown(read.records), shown(commaRecords));

    readForSort(commas);
    austinFirstJob(1, 1);
    outFile();
    output::emptyTables(mailing);
    EXPECT_EQ(testsupport::readFile(commas),
              "Name,Address,City,State,Zip,sack,bundle,sequence,tracking\r\n"
              "\"Dan O\"\"Neil\",\"Apt 4, 1 Oak St\",\"Austin\",\"TX\",\"78701\",\"00001\",\"00001\",\"00001\","
              "\"9300112345600000000019\"\r\n"
              "\"Smith, Jos\xE9\",\"2 Elm St\",\"Dallas\",\"TX\",\"75201\",\"00002\",\"00002\",\"00002\","
              "\"9300112345600000000026\"\r\n");
    read = readBack(commas);
    EXPECT_EQ(read.messages.join(u'\n').toStdString(), "");
    EXPECT_EQ(read.encoding, ListEncoding::Ansi);
    EXPECT_EQ(shown(read.records),
              shown({commaRecords.at(0) + "00001" + "00001" + "00001" + "9300112345600000000019",
                     commaRecords.at(1) + "00002" + "00002" + "00002" + "9300112345600000000026"}));

    // A tab list whose first record holds a "|".
    const QString tabs = writeList(QStringLiteral("tabs.txt"), "Name\tAddress\tCity\tState\tZip\n"
                                                               "A|B Corp\t1 Oak St\tAustin\tTX\t78701\n"
                                                               "Cy\t2 Elm St|Rear\tDallas\tTX\t75201\n");
    readForSort(tabs);
    austinFirstJob(1, 1);
    outFile();
    read = readBack(tabs);
    EXPECT_EQ(read.messages.join(u'\n').toStdString(), "");
    EXPECT_EQ(read.kind, listio::kindAsciiTabMerge);
    EXPECT_EQ(shown(read.records),
              shown({{"A|B Corp", "1 Oak St", "Austin", "TX", "78701", "00001", "00001", "00001",
                      "9300112345600000000019"},
                     {"Cy", "2 Elm St|Rear", "Dallas", "TX", "75201", "00002", "00002", "00002",
                      "9300112345600000000026"}}));
}
