#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "labels/labels.h"
#include "labelsfixture.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "presort/jobfiles.h"
#include "testsupport.h"

#include <QDir>
#include <stdexcept>
#include <vector>

namespace {

// A sorted job of three containers and four packages; package 4 carries a bundle label. The
// container codes are those of the mailing's container serials.
labels::LabelJob sampleJob(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    static const std::vector<QString> bagLabel = {
        QString(), QStringLiteral("NDC DALLAS TX 750"), QStringLiteral("HOUSTON TX 77001"),
        QStringLiteral("HOUSTON TX 77002*SPLIT")};
    static const std::vector<QString> pkgLabel = {QString(), QString(), QString(), QString(),
                                                  QStringLiteral("5D 77001")};
    labels::LabelJob job{settings};
    job.containerCode = [&mailing, &settings](int container) {
        const QString cin = container == 1 ? QStringLiteral("68307") : QStringLiteral("68007");
        return labels::createSackCode(mailing, settings, container, bagLabel.at(std::size_t(container)), cin);
    };
    job.packageLabel = [](int package) { return pkgLabel.at(std::size_t(package)); };
    return job;
}

labels::LabelColumns addressColumns()
{
    labels::LabelColumns c;
    c.firstName = 0;
    c.lastName = 1;
    c.company = 2;
    c.address = 3;
    c.city = 4;
    c.state = 5;
    c.zip = 6;
    c.dp = 7;
    c.orderInfo = 8;
    return c;
}

} // namespace

class LabelData : public LabelSettingsTest {
protected:
    void SetUp() override
    {
        LabelSettingsTest::SetUp();
        setMailerId("912345678");
        setClass("3"); // Bound Printed Matter
        setExtras({1}); // with USPS Tracking: 419
        mailing.tables.firstBagSerial = 100;
    }
};

TEST_F(LabelData, HeaderLineHoldsTheMailingWideValues)
{
    jobdata::extras::endorsement.set(settings, QStringLiteral("Return Service Requested"));
    jobdata::mailer::returnName.set(settings, QStringLiteral(" acme inc "));
    jobdata::mailer::returnAddress1.set(settings, QStringLiteral("12 main st"));
    jobdata::mailer::returnAddress2.set(settings, QString());
    jobdata::mailer::returnCityStZip.set(settings, QStringLiteral("springfield il 62701"));
    jobdata::mailer::permitCity.set(settings, QStringLiteral(" houston "));
    jobdata::mailer::permitState.set(settings, QStringLiteral("tx"));
    jobdata::mailer::permitNumber.set(settings, QStringLiteral(" ab12 "));
    jobdata::statement::postageType.set(settings, QStringLiteral("meter"));

    mailing.tables.firstBagSerial = 17;
    EXPECT_EQ(labels::saveLabelHeader(mailing, settings),
              u"3\tUSPS TRACKING #\tReturn Service Requested\tACME INC\t12 MAIN ST\t\t"
              "SPRINGFIELD IL 62701\tmeter\tHOUSTON\tTX\tab12\t17");

    mailing.uspsTestMode = true;
    EXPECT_TRUE(labels::saveLabelHeader(mailing, settings).startsWith(u"USPS\tUSPS TRACKING #\t"));
    mailing.uspsTestMode = false;

    // A combination without a code leaves the banner empty; the field is still there.
    setExtras({});
    setClass("1");
    const QStringList fields = labels::saveLabelHeader(mailing, settings).split(u'\t');
    ASSERT_EQ(fields.size(), labels::headerFieldCount);
    EXPECT_EQ(fields[labels::HeaderClass], u"1");
    EXPECT_EQ(fields[labels::HeaderBanner], QString());
}

TEST_F(LabelData, HeaderValuesCannotShiftTheFields)
{
    jobdata::mailer::returnName.set(settings, QStringLiteral("acme\tinc|east"));
    jobdata::extras::endorsement.set(settings, QStringLiteral("line one\rline two"));
    const QStringList fields = labels::saveLabelHeader(mailing, settings).split(u'\t');
    ASSERT_EQ(fields.size(), labels::headerFieldCount);
    EXPECT_EQ(fields[labels::HeaderReturnName], u"ACME INC EAST");
    EXPECT_EQ(fields[labels::HeaderEndorsement], u"line one line two");
}

TEST_F(LabelData, PieceLineOfASackedMailingWithoutBundleLabels)
{
    labels::LabelJob job = sampleJob(mailing, settings);
    job.columns = addressColumns();
    const QStringList cells = {QStringLiteral(" ann "), QStringLiteral("lee"), QStringLiteral("acme inc"),
                               QStringLiteral("12 main st"), QStringLiteral("houston"),
                               QStringLiteral("tx"), QStringLiteral("77001-1234"), QStringLiteral("5"),
                               QStringLiteral("order 7")};
    const QString zip = labels::combineZipCode(cells, job.columns);
    EXPECT_EQ(labels::saveLabelData(job, 2, 1, zip, QStringLiteral("3"), cells),
              u"ANN\tLEE\t\tACME INC\t12 MAIN ST\t\tHOUSTON\tTX\t\t77001-1234\t\t\t05\tORDER 7\t2\t"
              "770016807912345678001018\t4207700112349241991234567800000011\t\t");

    // Split at TABs the line still gives 19 fields, the last two empty.
    const QStringList fields = labels::saveLabelData(job, 2, 1, zip, QStringLiteral("3"), cells)
                                   .split(u'\t');
    ASSERT_EQ(fields.size(), labels::labelFieldCount);
    EXPECT_EQ(fields[labels::FieldPackage], QString());
    EXPECT_EQ(fields[labels::FieldPackageLabel], QString());
}

TEST_F(LabelData, PieceLineEndsInThePackageAndItsLabelWhenThePackageHasOne)
{
    labels::LabelJob job = sampleJob(mailing, settings);
    job.columns.fullName = 0;
    job.columns.zip = 1;
    const QStringList cells = {QStringLiteral("Ann Lee"), QStringLiteral("77001")};
    const QString line = labels::saveLabelData(job, 3, 1, QStringLiteral("77001"),
                                               QStringLiteral("4"), cells);
    EXPECT_EQ(line, u"\t\tANN LEE\t\t\t\t\t\t\t77001\t\t\t\t\t3\t770026807912345678001028\t"
                    "4207700100009241991234567800000011\t4\t5D 77001");
}

TEST_F(LabelData, FirstClassPiecesCarryNoContainerCode)
{
    setClass("1");
    labels::LabelJob job = sampleJob(mailing, settings);
    job.columns.zip = 0;
    // First-Class containers are never looked up, so a container without a row does no harm.
    job.containerCode = [](int) -> QString { throw std::out_of_range("no container"); };
    const QStringList fields = labels::saveLabelData(job, 1, 1, QStringLiteral("770011234"),
                                                     QStringLiteral("1"), {QStringLiteral("77001-1234")})
                                   .split(u'\t');
    ASSERT_EQ(fields.size(), labels::labelFieldCount);
    EXPECT_EQ(fields[labels::FieldContainer], u"1");
    EXPECT_EQ(fields[labels::FieldContainerCode], QString());
    EXPECT_EQ(fields[labels::FieldTracking], u"4207700112349200191234567800000018");
}

TEST_F(LabelData, ZipAndDeliveryPointFieldsArePaddedOrCut)
{
    labels::LabelJob job = sampleJob(mailing, settings);
    job.columns.zip5 = 0;
    job.columns.zip4 = 1;
    job.columns.dp = 2;
    struct Case {
        const char* zip5;
        const char* zip4;
        const char* dp;
        const char* fields; // fields 10 to 12 joined by "|"
    };
    const Case cases[] = {
        {"501", "12", "123", "00501|0012|12"},
        {"", "", "5", "00000||05"},
        {" 77001 ", " 1234 ", " 12 ", "77001|1234|12"},
        {"77001", "1234", "1234", "77001|1234|1234"},
        {"77001", "1234", "", "77001|1234|"},
    };
    for (const Case& c : cases) {
        const QStringList cells = {QString::fromLatin1(c.zip5), QString::fromLatin1(c.zip4),
                                   QString::fromLatin1(c.dp)};
        const QStringList fields = labels::saveLabelData(job, 1, 1, QStringLiteral("770011234"),
                                                         QStringLiteral("1"), cells)
                                       .split(u'\t');
        ASSERT_EQ(fields.size(), labels::labelFieldCount);
        EXPECT_EQ(fields.mid(labels::FieldZip, 4).join(u'|'), QStringLiteral("|") + QString::fromLatin1(c.fields))
            << c.zip5 << "/" << c.zip4 << "/" << c.dp;
    }
}

TEST_F(LabelData, SeparatorsAndLineBreaksInsideCellsBecomeBlanks)
{
    labels::LabelJob job = sampleJob(mailing, settings);
    job.columns = addressColumns();
    const QStringList cells = {QStringLiteral("ann"), QStringLiteral("lee"),
                               QStringLiteral("acme\tinc"), QStringLiteral("12 main st|apt 4"),
                               QStringLiteral("hous\r\nton"), QStringLiteral("tx"),
                               QStringLiteral("77001"), QString(), QStringLiteral("a|b")};
    const QString line = labels::saveLabelData(job, 1, 1, QStringLiteral("77001"),
                                               QStringLiteral("1"), cells);
    EXPECT_FALSE(line.contains(u'|'));
    EXPECT_FALSE(line.contains(u'\r'));
    EXPECT_FALSE(line.contains(u'\n'));
    const QStringList fields = labels::splitLabelLine(line, labels::labelFieldCount);
    EXPECT_EQ(fields[labels::FieldCompany], u"ACME INC");
    EXPECT_EQ(fields[labels::FieldAddress], u"12 MAIN ST APT 4");
    EXPECT_EQ(fields[labels::FieldCity], u"HOUS  TON");
    EXPECT_EQ(fields[labels::FieldOrderInfo], u"A B");
    EXPECT_EQ(fields[labels::FieldTracking].size(), 34);
}

// Letters beyond ASCII get their capitals, also where the capital is two letters, and keep the
// blanks that stand for separators.
TEST_F(LabelData, LettersBeyondAsciiGetTheirCapitals)
{
    labels::LabelJob job = sampleJob(mailing, settings);
    job.columns = addressColumns();
    const QStringList cells = {QString::fromUtf8(" josé "), QStringLiteral("lee"), QString::fromUtf8("müller\tgmbh"),
                               QString::fromUtf8("12 hauptstraße"), QStringLiteral("houston"),
                               QStringLiteral("tx"), QStringLiteral("77001"), QString(), QString::fromUtf8("ñ|1")};
    const QStringList fields = labels::splitLabelLine(
        labels::saveLabelData(job, 1, 1, QStringLiteral("77001"), QStringLiteral("1"), cells), labels::labelFieldCount);
    EXPECT_EQ(fields[labels::FieldFirstName], QString::fromUtf8("JOSÉ"));
    EXPECT_EQ(fields[labels::FieldCompany], QString::fromUtf8("MÜLLER GMBH"));
    EXPECT_EQ(fields[labels::FieldAddress], QString::fromUtf8("12 HAUPTSTRASSE"));
    EXPECT_EQ(fields[labels::FieldOrderInfo], QString::fromUtf8("Ñ 1"));
}

// The writers make each line straight as the label file's Windows-1252 bytes: the same line as the
// text one, letters the code page lacks as '?' (each half of a pair of UTF-16 units on its own),
// the five bytes the code page leaves undefined as themselves, and capitals found beyond Latin-1.
TEST_F(LabelData, PieceLineMadeAsBytesIsTheTextLineInTheWindowsCodePage)
{
    labels::LabelJob job = sampleJob(mailing, settings);
    job.columns = addressColumns();
    job.columns.zip5 = 9;
    job.packageLabel = [](int) { return QString::fromUtf8("5D \u201c77001\u201d"); };
    struct Case {
        const char* what;
        QStringList cells;
        QByteArray fields;   // fields 0 to 13 of the line
    };
    const Case cases[] = {
        {"plain ASCII",
         {QStringLiteral(" ann "), QStringLiteral("lee"), QStringLiteral("acme\tinc"), QStringLiteral("12 main st"),
          QStringLiteral("houston"), QStringLiteral("tx"), QStringLiteral("77001"), QStringLiteral("5"),
          QStringLiteral("a|b"), QStringLiteral("501")},
         "ANN\tLEE\t\tACME INC\t12 MAIN ST\t\tHOUSTON\tTX\t\t77001\t00501\t\t05\tA B"},
        {"Latin-1 letters, and capitals beyond Latin-1",
         {QString::fromUtf8(" jos\u00e9 "), QString::fromUtf8("m\u00fcller\u00ff"),
          QString::fromUtf8("\u0153uvre|stra\u00dfe"), QString::fromUtf8("\u201c12\u201d main \u2013 st"),
          QString::fromUtf8("\u00b5m"), QStringLiteral("tx"), QString::fromUtf8("77001\u00a0"), QString(),
          QString::fromUtf8("\u20ac 5"), QString::fromUtf8("50\u00e9")},
         "JOS\xC9\tM\xDCLLER\x9F\t\t\x8CUVRE STRASSE\t\x93" "12\x94 MAIN \x96 ST\t\t?M\tTX\t\t77001\t0050\xE9"
         "\t\t\t\x80 5"},
        {"letters the code page lacks, and its undefined bytes",
         {QString::fromUtf8("\u4e2d\u6587"), QString::fromUtf8("a\U0001F600b"),
          QString::fromUtf8("x\u0081\u008d\u008f\u0090\u009dy"), QString(), QString(), QString(),
          QStringLiteral("77001"), QString(), QString::fromUtf8("\u0142\u00f3d\u017a"), QString()},
         "??\tA??B\t\tX\x81\x8D\x8F\x90\x9DY\t\t\t\t\t\t77001\t00000\t\t\t?\xD3" "D?"},
    };
    std::string bytes = "left from the last line";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = labels::saveLabelData(job, 1, 1, QStringLiteral("77001"), QStringLiteral("1"), c.cells);
        labels::makeLabelLine(bytes, job, 1, labels::createBarcode(settings, QStringLiteral("77001"), 1), 1, c.cells);
        const QByteArray made(bytes.data(), qsizetype(bytes.size()));
        EXPECT_EQ(made, platform::toWindows1252(text));
        const QList<QByteArray> fields = made.split('\t');
        ASSERT_EQ(fields.size(), labels::labelFieldCount);
        EXPECT_EQ(fields.mid(0, labels::FieldContainer).join('\t'), c.fields);
        EXPECT_EQ(fields[labels::FieldTracking], "4207700100009241991234567800000011");
        EXPECT_EQ(fields[labels::FieldPackageLabel], "5D \x93" "77001\x94");
    }
}

TEST_F(LabelData, ShortRecordsAndMissingRowsAreHandled)
{
    labels::LabelJob job = sampleJob(mailing, settings);
    job.columns = addressColumns();
    // A record with fewer cells than columns: the missing cells are empty.
    const QStringList fields = labels::saveLabelData(job, 1, 1, QStringLiteral("77001"),
                                                     QStringLiteral("1"), {QStringLiteral("ann")})
                                   .split(u'\t');
    ASSERT_EQ(fields.size(), labels::labelFieldCount);
    EXPECT_EQ(fields[labels::FieldFirstName], u"ANN");
    EXPECT_EQ(fields[labels::FieldLastName], QString());

    EXPECT_THROW(labels::saveLabelData(job, 1, 1, QStringLiteral("77001"), QStringLiteral("x"), {}),
                 platform::ConversionError);
    EXPECT_THROW(labels::saveLabelData(job, 1, 1, QStringLiteral("77001"), QStringLiteral("5"), {}),
                 std::out_of_range);
    EXPECT_THROW(labels::saveLabelData(job, 4, 1, QStringLiteral("77001"), QStringLiteral("1"), {}),
                 std::out_of_range);
    EXPECT_THROW(labels::saveLabelData(job, 1, 1, QString(), QStringLiteral("1"), {}),
                 labels::TrackingError);
}

TEST(LabelLine, SplitsAtTabsAndBarsIntoAFixedNumberOfFields)
{
    EXPECT_EQ(labels::splitLabelLine(QStringLiteral("a\tb|c"), 5),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(), QString()}));
    EXPECT_EQ(labels::splitLabelLine(QStringLiteral("a\tb\tc\td"), 2),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(labels::splitLabelLine(QStringLiteral("a\t\t"), 3),
              (QStringList{QStringLiteral("a"), QString(), QString()}));
    EXPECT_EQ(labels::splitLabelLine(QString(), 2), (QStringList{QString(), QString()}));
}

TEST(LabelFile, SavedWholeInTheWindowsCodePageWithLineFeeds)
{
    testsupport::TempHome home;
    const jobdata::Mailing mailing;
    platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/bin"));
    ASSERT_TRUE(platform::makeFolder(platform::folders().supportFolder, true));
    EXPECT_EQ(labels::labelFilePath(mailing), platform::folders().supportFolder + QStringLiteral("z$labels"));

    // A header, ten record slots of which two (rejects) stay empty at the end.
    QStringList lines = {QStringLiteral("1\tUSPS TRACKING #")};
    for (int i = 1; i <= 8; ++i)
        lines.append(QStringLiteral("JOS\u00c9\t%1\t\u20ac\u4e2d").arg(i));
    lines.append(QString());
    lines.append(QString());
    labels::saveLabelFile(mailing, lines);

    QByteArray expected = "1\tUSPS TRACKING #\n";
    for (int i = 1; i <= 8; ++i)
        expected += "JOS\xc9\t" + QByteArray::number(i) + "\t\x80?\n";
    expected += "\n\n";
    EXPECT_EQ(testsupport::readFile(labels::labelFilePath(mailing)), expected);

    const QStringList read = labels::loadLabelFile(mailing);
    ASSERT_EQ(read.size(), 11);
    EXPECT_EQ(read[1], QStringLiteral("JOS\u00c9\t1\t\u20ac?"));
    EXPECT_EQ(read[10], QString());

    // A new job replaces the file whole.
    labels::saveLabelFile(mailing, {QStringLiteral("3")});
    EXPECT_EQ(testsupport::readFile(labels::labelFilePath(mailing)), QByteArray("3\n"));
    EXPECT_FALSE(QDir(platform::folders().supportFolder).entryList(QDir::Files).size() > 1);
}

TEST(LabelFile, AMissingFileIsAFileError)
{
    testsupport::TempHome home;
    const jobdata::Mailing mailing;
    platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/bin"));
    EXPECT_THROW(labels::loadLabelFile(mailing), platform::FileError);
    // No support folder to write into.
    EXPECT_THROW(labels::saveLabelFile(mailing, {QStringLiteral("1")}), platform::FileError);
}

// While a job prepares its files its label data goes into the job folder, and the last mailing's
// file stays in place for whatever reads that mailing's labels meanwhile (a reprint): each mailing
// reads and writes its own file.
TEST(LabelFile, EachMailingReadsAndWritesItsOwnFile)
{
    testsupport::TempHome home;
    platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/bin"));
    ASSERT_TRUE(platform::makeFolder(platform::folders().supportFolder, true));
    const QString inPlace = platform::folders().supportFolder + QStringLiteral("z$labels");
    const QString staged = presort::jobFolder() + QStringLiteral("z$labels");

    const jobdata::Mailing last;
    labels::saveLabelFile(last, {QStringLiteral("1\tlast"), QStringLiteral("ANN"), QString()});
    jobdata::Mailing job;
    presort::openJobFiles(job);
    EXPECT_EQ(labels::labelFilePath(last), inPlace);
    EXPECT_EQ(labels::labelFilePath(job), staged);

    labels::LabelFileStream stream(job, 3);
    stream.put(0, QStringLiteral("1\tnew"));
    stream.put(2, QStringLiteral("BOB"));
    stream.put(3, QStringLiteral("CY"));
    stream.commit();
    EXPECT_EQ(testsupport::readFile(staged), "1\tnew\n\nBOB\nCY\n");
    EXPECT_EQ(testsupport::readFile(inPlace), "1\tlast\nANN\n\n");

    EXPECT_EQ(labels::loadLabelFile(last), (QStringList{QStringLiteral("1\tlast"), QStringLiteral("ANN"), QString()}));
    EXPECT_EQ(labels::loadLabelFile(job).value(2), u"BOB");
    EXPECT_EQ(labels::labelLineCount(last), 1);
    EXPECT_EQ(labels::labelLineCount(job), 2);
    EXPECT_EQ(labels::nonEmptyLabelLines(last), 2);
    EXPECT_EQ(labels::nonEmptyLabelLines(job), 3);
    QStringList lines;
    labels::forEachLabelLine(job, [&lines](qsizetype number, QByteArrayView line) {
        lines << QString::number(number) + u':' + platform::fromWindows1252(line);
    });
    EXPECT_EQ(lines, (QStringList{QStringLiteral("0:1\tnew"), QStringLiteral("1:"), QStringLiteral("2:BOB"),
                                  QStringLiteral("3:CY")}));
}
