// The output driver: the separate output file in both formats, the label-only path, the next
// tracking serial, the print question, the manifest, and the job tables emptied afterwards.
#include "jobdata/settingslines.h"
#include "outputtest.h"

#include <QDir>

using listio::Role;
using outputtest::tracking;

namespace {

const QByteArray list = "Name,Address,City,State,Zip\n"
                        "Ann Lee,1 Oak St,Austin,TX,78701-1234\n"
                        "Bob Ray,2 Elm St,Dallas,TX,75201\n"
                        "Cy Dee,3 Pine St,Austin,TX,78701\n"
                        "Dan Oh,4 Ash St,Austin,TX,78702\n"
                        "Eve,5 Bay St,Nowhere,ZZ,ABCDE\n"
                        "Fay,6 Oak St,Dallas,TX,75201\n";

// A list of n records of one ZIP code, numbered in their names.
QByteArray listOf(int n, const char* zip)
{
    QByteArray out = "Name,Address,City,State,Zip\n";
    for (int i = 1; i <= n; ++i)
        out += "Person " + QByteArray::number(i) + ",1 Main St,Austin,TX," + zip + "\n";
    return out;
}

const QString questionEnding = QStringLiteral(
    "\r\rIf you want to print your labels now, click Yes.\r\rIf you would rather print them later, click"
    " No. You can print your labels later by choosing that option from the File menu above.");

class OutputDriver : public outputtest::OutputTest {
protected:
    // The results go to the label data in list order, and the list's sixth column holds its serials.
    void serialColumnIsTheSixth()
    {
        set(jobdata::prefs::saveResults, QStringLiteral("3"));
        set(jobdata::prefs::labelOrder, QStringLiteral("1"));
        listio::ColumnRoles roles = outputtest::nameAddressCityStateZip();
        roles[Role::serialread] = 5;
        answerColumns(roles);
    }

    void SetUp() override
    {
        OutputTest::SetUp();
        answerColumns(outputtest::nameAddressCityStateZip());
    }

    // Writes the list into the Documents folder and reads it for a sort.
    void read(const QByteArray& bytes)
    {
        path = writeList(QStringLiteral("mailing.csv"), bytes);
        readForSort(path);
    }

    // Container 1 holds package 1 (Austin), container 2 package 2 (Dallas).
    void austinAndDallasJob()
    {
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("5DG"), QStringLiteral("DALLAS TX 75201")}},
               {1, 2}, {{75201, 2, 2}, {78701, 2, 1}, {78702, 1, 1}});
    }

    QString defaultOutput() const { return platform::folders().listFolder + QStringLiteral("Z$Sort1.txt"); }
    QStringList labelLines() const
    {
        return QString::fromLatin1(labelFile()).split(u'\n');
    }

    QString path;
};

} // namespace

TEST_F(OutputDriver, SeparateCommaFileFollowsTheListAndLabelsFollowTheContainers)
{
    read(list);
    austinAndDallasJob();
    set(jobdata::prefs::saveResults, QStringLiteral("2"));
    prompts().queue(QStringLiteral("No"));

    EXPECT_FALSE(outFile().printNow);

    // Sequence is the ZIP group's row; serials follow the list.
    EXPECT_EQ(testsupport::readFile(defaultOutput()),
              "sack,bundle,sequence,tracking\n"
              "\"00001\",\"00001\",\"00002\",\"9300112345600000000019\"\n"
              "\"00002\",\"00002\",\"00001\",\"9300112345600000000026\"\n"
              "\"00001\",\"00001\",\"00002\",\"9300112345600000000033\"\n"
              "\"00001\",\"00001\",\"00003\",\"9300112345600000000040\"\n"
              "\"00000\",\"00000\",\"00000\",\"\"\n"
              "\"00002\",\"00002\",\"00001\",\"9300112345600000000057\"\n");
    EXPECT_EQ(testsupport::readFile(path), list);
    // Labels in container order: Austin's 78701 (Ann, Cy), 78702 (Dan), then Dallas (Bob, Fay).
    const QStringList labels = labelLines();
    ASSERT_EQ(labels.size(), 8);
    EXPECT_EQ(labels[0].toLatin1(), outputtest::labelHeader());
    EXPECT_TRUE(labels[1].startsWith(QStringLiteral("\t\tANN LEE\t")));
    EXPECT_TRUE(labels[1].contains(QStringLiteral("\t1\t\t420787011234") + tracking(1) + u'\t'));
    EXPECT_TRUE(labels[2].startsWith(QStringLiteral("\t\tCY DEE\t")));
    EXPECT_TRUE(labels[3].startsWith(QStringLiteral("\t\tDAN OH\t")));
    EXPECT_TRUE(labels[4].startsWith(QStringLiteral("\t\tBOB RAY\t")));
    EXPECT_TRUE(labels[4].contains(QStringLiteral("\t2\t\t420752010000") + tracking(2) + u'\t'));
    EXPECT_TRUE(labels[5].startsWith(QStringLiteral("\t\tFAY\t")));
    EXPECT_TRUE(labels[6].isEmpty());
    EXPECT_TRUE(labels[7].isEmpty());

    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Zelmoro has saved sorting information in the file \"")
                                        + defaultOutput()
                                        + QStringLiteral("\", and is ready to print your shipping labels.")
                                        + questionEnding});
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("\rSaving Output File and Labels"));
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("6"));
    EXPECT_EQ(manifestsMade, 1);
}

TEST_F(OutputDriver, SplitZipGroupsTakeThePiecesInListOrderInTheTabFile)
{
    read(listOf(3, "78701") + "Eve,5 Bay St,Nowhere,ZZ,ABCDE\n");
    // The first group of 78701 (row 1) went into container 2, the second into container 1.
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
            {QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}},
           {1, 2}, {{78701, 2, 2}, {78701, 1, 1}});
    set(jobdata::prefs::saveResults, QStringLiteral("2"));
    set(jobdata::prefs::outputFileFormat, QStringLiteral("1"));

    EXPECT_TRUE(outFile(true).printNow);   // a command-line job asks nothing

    EXPECT_EQ(testsupport::readFile(defaultOutput()),
              "sack\tbundle\tsequence\ttracking\n"
              "00002\t00002\t00001\t9300112345600000000019\n"
              "00002\t00002\t00001\t9300112345600000000026\n"
              "00001\t00001\t00002\t9300112345600000000033\n"
              "00000\t00000\t00000\t\n");
    const QStringList labels = labelLines();
    ASSERT_EQ(labels.size(), 6);
    EXPECT_TRUE(labels[1].startsWith(QStringLiteral("\t\tPERSON 3\t")));
    EXPECT_TRUE(labels[1].contains(QStringLiteral("\t1\t\t420787010000") + tracking(3)));
    EXPECT_TRUE(labels[2].startsWith(QStringLiteral("\t\tPERSON 1\t")));
    EXPECT_TRUE(labels[2].contains(QStringLiteral("\t2\t\t420787010000") + tracking(1)));
    EXPECT_TRUE(labels[3].startsWith(QStringLiteral("\t\tPERSON 2\t")));
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_F(OutputDriver, LabelsOnlyWritesNoListAndAsksInItsOwnWords)
{
    read(list);
    austinAndDallasJob();
    set(jobdata::prefs::saveResults, QStringLiteral("3"));
    set(jobdata::prefs::labelOrder, QStringLiteral("1"));
    prompts().queue(QStringLiteral("Yes"));

    EXPECT_TRUE(outFile().printNow);
    EXPECT_EQ(testsupport::readFile(path), list);
    EXPECT_FALSE(QFile::exists(defaultOutput()));
    const QStringList labels = labelLines();
    ASSERT_EQ(labels.size(), 8);
    EXPECT_TRUE(labels[2].startsWith(QStringLiteral("\t\tBOB RAY\t")));   // list order
    EXPECT_TRUE(labels[5].isEmpty());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Zelmoro has saved the label information, and is ready"
                                                       " to print your shipping labels.")
                                        + questionEnding});
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("\rSaving Labels"));
}

TEST_F(OutputDriver, TheSaveDialogNamesTheOutputFileAndItsCancelKeepsTheDefault)
{
    set(jobdata::prefs::saveResults, QStringLiteral("2"));
    set(jobdata::prefs::outputFileName, QStringLiteral("1"));
    const QString chosen = home.path() + QStringLiteral("/chosen");

    read(list);
    austinAndDallasJob();
    prompts().queue(chosen);
    prompts().queue(QStringLiteral("No"));
    outFile();
    EXPECT_TRUE(QFile::exists(chosen + QStringLiteral(".txt")));
    ASSERT_FALSE(prompts().records().empty());
    EXPECT_EQ(prompts().records().front().kind, platform::PromptKind::SaveFile);
    EXPECT_EQ(prompts().records().front().caption,
              QStringLiteral("Choose or name a file for the sorting information"));

    read(list);
    austinAndDallasJob();
    prompts().queue(QString());   // Cancel
    prompts().queue(QStringLiteral("No"));
    outFile();
    EXPECT_TRUE(testsupport::readFile(defaultOutput()).startsWith("sack,bundle,sequence,tracking\n"));
}

TEST_F(OutputDriver, AnOutputFileThatCannotBeMadeEndsWithoutLabelsOrManifest)
{
    read(list);
    austinAndDallasJob();
    set(jobdata::prefs::saveResults, QStringLiteral("2"));
    set(jobdata::prefs::outputFileName, QStringLiteral("1"));
    testsupport::writeFile(labels::labelFilePath(mailing), "the last job's labels\n");
    testsupport::writeFile(support("ssfFile.manifest"), "the last job's manifest\n");
    prompts().queue(home.path() + QStringLiteral("/no such folder/out.txt"));

    const output::OutputResult result = outFile();
    EXPECT_FALSE(result.printNow);
    ASSERT_EQ(prompts().records().size(), 2u);
    EXPECT_EQ(prompts().records().at(1).kind, platform::PromptKind::Warning);
    EXPECT_EQ(prompts().records().at(1).text, QStringLiteral("Zelmoro could not create this output file."));
    // The last job's labels and manifest are gone: nothing can print or send them as this job's.
    EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
    EXPECT_FALSE(QFile::exists(support("ssfFile.manifest")));
    EXPECT_EQ(manifestsMade, 0);
    EXPECT_TRUE(result.written.labelFile.isEmpty());
}

TEST_F(OutputDriver, TheNextSerialWrapsAtTheMailerIdsLimit)
{
    struct Case {
        const char* mailerId;
        const char* nextSerial;
        const char* savedNext;
        QByteArray firstTracking;
    };
    // 9-digit Mailer ID: 9,999,990 + 20 pieces would pass 9,999,999, so the pieces start at 1. The
    // check digit of 92 001 912345678 0000001: 3×1 + 8 + 3×7 + 6 + 3×5 + 4 + 3×3 + 2 + 3×1 + 9 + 3×1
    // + 2 + 3×9 = 112, so 8. A 6-digit Mailer ID goes on to 10,000,009: the serial 0009999990 adds
    // 3×(9+9+9) + (9+9+9) to the 78 of 93 001 123456: 186, so 4.
    const std::vector<Case> cases = {
        {"912345678", "9999990", "21", "9200191234567800000018"},
        {"123456", "9999990", "10000010", "9300112345600099999904"},
        {"123456", "", "21", "9300112345600000000019"},
    };
    for (const Case& c : cases) {
        set(jobdata::mailer::mailerId, QLatin1String(c.mailerId));
        set(jobdata::mailtype::nextSerial, QLatin1String(c.nextSerial));
        set(jobdata::prefs::saveResults, QStringLiteral("3"));
        set(jobdata::prefs::labelOrder, QStringLiteral("1"));
        read(listOf(20, "78701"));
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 20, 1}});
        prompts().queue(QStringLiteral("No"));
        outFile();
        EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QLatin1String(c.savedNext)) << c.mailerId << " " << c.nextSerial;
        EXPECT_TRUE(savedMailtype().contains("\n" + QByteArray(c.savedNext) + "\n0\n")) << c.savedNext;
        EXPECT_TRUE(labelFile().split('\n').at(1).contains("420787010000" + c.firstTracking)) << c.mailerId;
    }
}

TEST_F(OutputDriver, SerialsFromTheListLeaveTheNextSerialAlone)
{
    set(jobdata::mailtype::serialSource, QStringLiteral("2"));
    set(jobdata::mailtype::nextSerial, QStringLiteral("500"));
    serialColumnIsTheSixth();
    read("Name,Address,City,State,Zip,Serial\n"
         "Ann,1 Oak St,Austin,TX,78701,7\n"
         "Bob,2 Oak St,Austin,TX,78701,5\n");
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 2, 1}});
    prompts().queue(QStringLiteral("No"));
    outFile();

    const QList<QByteArray> lines = labelFile().split('\n');
    EXPECT_TRUE(lines.at(1).contains("420787010000" + tracking(7).toLatin1()));
    EXPECT_TRUE(lines.at(2).contains("420787010000" + tracking(5).toLatin1()));
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("500"));
    EXPECT_FALSE(QFile::exists(context.settings.mailtypeList.path()));
}

// A serial that an earlier record of the same list has, also written with leading zeros, is
// rejected as used twice: its record gets no tracking number, and the label data holds each
// serial's tracking number once.
TEST_F(OutputDriver, ASerialUsedTwiceInTheListIsRejectedAndLabelledOnce)
{
    set(jobdata::mailtype::serialSource, QStringLiteral("2"));
    serialColumnIsTheSixth();
    read("Name,Address,City,State,Zip,Serial\n"
         "Ann,1 Oak St,Austin,TX,78701,7\n"
         "Bob,2 Oak St,Austin,TX,78701,5\n"
         "Cy,3 Oak St,Austin,TX,78701,007\n"
         "Di,4 Oak St,Austin,TX,78701,8\n");
    EXPECT_EQ(mailing.pieces.rejectCount, 1);
    EXPECT_EQ(mailing.pieces.rejectList, (QStringList{QString(), QStringLiteral("3\t78701\t\t-9")}));
    EXPECT_EQ(mailing.pieces.serialNumberList, (std::vector<qint64>{0, 7, 5, 0, 8}));
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 3, 1}});
    prompts().queue(QStringLiteral("No"));
    outFile();

    const QByteArray labels = labelFile();
    EXPECT_EQ(labels.count("420787010000" + tracking(7).toLatin1()), 1) << labels.toStdString();
    EXPECT_EQ(labels.count("420787010000" + tracking(5).toLatin1()), 1) << labels.toStdString();
    EXPECT_EQ(labels.count("420787010000" + tracking(8).toLatin1()), 1) << labels.toStdString();
}

TEST_F(OutputDriver, AnUnknownOutputChoiceWritesNothing)
{
    read(list);
    austinAndDallasJob();
    set(jobdata::prefs::saveResults, QStringLiteral("7"));
    testsupport::writeFile(labels::labelFilePath(mailing), "the last job's labels\n");
    EXPECT_FALSE(outFile().printNow);
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(testsupport::readFile(path), list);
    EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
    EXPECT_EQ(manifestsMade, 0);
}

TEST_F(OutputDriver, EmptyTablesLeavesOnlyThePlaceholderRowsAndTheCounts)
{
    read(list);
    austinAndDallasJob();
    output::emptyTables(mailing);
    EXPECT_EQ(mailing.tables.zipGroupTotal(), 0);
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
    EXPECT_EQ(mailing.pieces.pieceZip, std::vector<int>{0});
    EXPECT_EQ(mailing.pieces.serialNumberList, std::vector<qint64>{0});
    EXPECT_EQ(mailing.pieces.pieceCity, QStringList{QStringLiteral("0")});
    EXPECT_EQ(mailing.pieces.rejectList, QStringList{QString()});
    EXPECT_TRUE(mailing.pieces.pieceRecord.isEmpty());
    EXPECT_TRUE(mailing.list.type.isEmpty());
    EXPECT_EQ(mailing.pieces.pieceCount, 6);
    EXPECT_EQ(mailing.pieces.rejectCount, 1);
}

TEST_F(OutputDriver, PlacementFollowsContainersPackagesAndGroups)
{
    read(listOf(5, "78701"));
    // Package 2 is in container 1 and package 1 in container 2; the ZIP is split 2 + 3.
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
            {QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}},
           {2, 1}, {{78701, 2, 1}, {78701, 3, 2}});
    const output::Placement p = output::placementPass(mailing);
    EXPECT_EQ(p.order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(p.container, (std::vector<int>{0, 1, 1, 1, 2, 2}));
    EXPECT_EQ(p.package, (std::vector<int>{0, 2, 2, 2, 1, 1}));
    EXPECT_EQ(p.sequence, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // A piece left out of the pass is not placed; the group takes the next one of its ZIP.
    const output::Placement q = output::placementPass(mailing, {false, true, false, true, true, true});
    EXPECT_EQ(q.order, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(q.sequence[2], 0);
}

TEST_F(OutputDriver, AGroupOfAZipCodeNoPieceHasPlacesNothing)
{
    read(listOf(3, "78701"));
    // A ZIP beyond five digits, then the pieces' own: only the second group takes pieces.
    setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1, 1}, {{178701, 3, 1}, {78701, 2, 2}});
    const output::Placement p = output::placementPass(mailing);
    EXPECT_EQ(p.order, (std::vector<int>{1, 2}));
    EXPECT_EQ(p.package, (std::vector<int>{0, 2, 2, 0}));
}

// The placement and the label data builder work on the mailing they are handed, not on the mailing
// of the job in hand: a reprint or a second job beside the first places its own pieces.
TEST(PlacementOfAMailing, PlacesThePiecesOfTheMailingItIsHanded)
{
    jobdata::Mailing mailing;
    jobdata::PieceTable& pieces = mailing.pieces;
    pieces.pieceZip = {0, 78701, 75201, jobdata::pieceValueOf(jobdata::rejectZipForm, 78701), 78701, 75201};
    pieces.pieceCount = 5;
    pieces.rejectCount = 1;
    // Container 1 holds package 1 (both Dallas pieces), container 2 package 2 (one Austin piece of two).
    jobdata::JobTables& tables = mailing.tables;
    tables.bags.resize(3);
    tables.packages.resize(3);
    tables.packages[1].pkgBag = 1;
    tables.packages[1].pkgLabel = QStringLiteral("DALLAS");
    tables.packages[2].pkgBag = 2;
    tables.packages[2].pkgLabel = QStringLiteral("AUSTIN");
    tables.zipGroups.push_back({75201, 2, 1});
    tables.zipGroups.push_back({78701, 1, 2});

    const output::Placement p = output::placementPass(mailing);
    EXPECT_EQ(p.order, (std::vector<int>{2, 5, 1}));
    EXPECT_EQ(p.container, (std::vector<int>{0, 2, 1, 0, 0, 1}));
    EXPECT_EQ(p.package, (std::vector<int>{0, 2, 1, 0, 0, 1}));
    EXPECT_EQ(p.sequence, (std::vector<int>{0, 3, 1, 0, 0, 2}));

    const jobdata::Settings settings;
    const labels::LabelJob job = output::labelJobOfSort(mailing, settings);
    EXPECT_EQ(job.packageLabel(1), QStringLiteral("DALLAS"));
    EXPECT_EQ(job.packageLabel(2), QStringLiteral("AUSTIN"));
}

TEST(FiveDigits, PadsWithZerosToFiveAndKeepsLongerNumbersWhole)
{
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "00000"}, {7, "00007"}, {4321, "04321"}, {99999, "99999"}, {100000, "100000"},
        {1234567890123LL, "1234567890123"}, {-5, "000-5"},
    };
    for (const auto& [value, text] : cases) {
        output::NumberText buffer;
        EXPECT_EQ(output::fiveDigits(value, buffer), QLatin1String(text)) << value;
        EXPECT_EQ(output::fiveDigits(value), QLatin1String(text)) << value;
    }
}

TEST_F(OutputDriver, ATestLabelRunStepsThroughItsCombinationsAndKeepsTheUsersSettings)
{
    read(listOf(3, "78701"));
    setJob({{QStringLiteral("MADC"), QStringLiteral("ADC DALLAS TX 752")}}, {1}, {{78701, 3, 1}});
    // The user's own mailing: Marketing Mail parcels, written back into the list.
    set(jobdata::mailtype::mailClass, QStringLiteral("0"));
    set(jobdata::mailtype::sizeCategory, QStringLiteral("3"));
    mailing.category.mailCategory = jobdata::Category::MarketingParcel;
    mailing.uspsTestMode = true;
    prompts().queue(QStringLiteral("No"));

    outFile();
    mailing.uspsTestMode = false;

    // Labels only, in list order; pieces 1 and 2 carry USPS Tracking (001), piece 3 signature
    // tracking (021): 9 3 0 2 1 1 2 3 4 5 6 weigh 80, and serial 3 adds 9, so the check digit is 1.
    EXPECT_EQ(testsupport::readFile(path), listOf(3, "78701"));
    const QStringList labels = labelLines();
    ASSERT_EQ(labels.size(), 5);
    EXPECT_TRUE(labels[0].startsWith(QStringLiteral("USPS\t")));
    EXPECT_TRUE(labels[1].contains(QStringLiteral("420787010000") + tracking(1)));
    EXPECT_TRUE(labels[2].contains(QStringLiteral("420787010000") + tracking(2)));
    EXPECT_TRUE(labels[3].contains(QStringLiteral("4207870100009302112345600000000031")));
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("\rSaving Labels"));

    // The user's class and services are back, in memory (the test cycle steps the job's settings)
    // and in the saved file; the serials are spent.
    EXPECT_EQ(jobdata::mailtype::mailClass.text(context.settings), QStringLiteral("0"));
    EXPECT_EQ(jobdata::mailtype::sizeCategory.text(context.settings), QStringLiteral("3"));
    EXPECT_EQ(mailing.category.mailCategory, jobdata::Category::MarketingParcel);
    EXPECT_EQ(jobdata::extras::tracking.text(context.settings), QStringLiteral("t"));
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("4"));
    const QList<QByteArray> saved = savedMailtype().split('\n');
    EXPECT_EQ(saved.value(1), "0");
    EXPECT_EQ(saved.value(3), "3");
    EXPECT_EQ(saved.value(9), "4");
}

// In a USPS test run a container's code carries the fixed serial of the mail category of the piece
// it is made for: one container holding pieces of several categories gives each its own serial.
TEST_F(OutputDriver, TestRunContainerCodesCarryTheSerialOfEachPiecesCategory)
{
    setJob({{QStringLiteral("MADC"), QStringLiteral("ADC DALLAS TX 752")}}, {1}, {{78701, 3, 1}});
    mailing.uspsTestMode = true;
    const labels::LabelJob job = output::labelJobOfSort(mailing, context.settings);
    const struct {
        int piece;
        const char* serial;
    } cases[] = {{1, "000010011"}, {33, "000010021"}, {40, "000010031"}, {50, "000010041"}, {65, "000010051"},
                 {2, "000010011"}};
    for (const auto& c : cases) {
        labels::uspstestcycle(mailing.category, context.settings, c.piece);
        EXPECT_TRUE(job.containerCode(1).endsWith(QLatin1String(c.serial)))
            << "piece " << c.piece << ": " << job.containerCode(1).toStdString();
    }
    mailing.uspsTestMode = false;
}

TEST_F(OutputDriver, KindsWithoutAWriterAreRefusedBeforeAnythingIsWritten)
{
    read(list);
    austinAndDallasJob();
    mailing.list.type = listio::kindExcelBinary;   // read by no reader, written by no writer
    testsupport::writeFile(labels::labelFilePath(mailing), "the last job's labels\n");
    try {
        outFile();
        ADD_FAILURE() << "a workbook was written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Sorry, this version of Zelmoro cannot write sorting information into Excel"
                                 " Binary files yet.\r\rPlease save your mailing list as a comma-separated or"
                                 " tab-separated text file and prepare that file instead."));
    }
    EXPECT_EQ(testsupport::readFile(path), list);
    // The last mailing's label data stays until a mailing is prepared whole.
    EXPECT_EQ(testsupport::readFile(labels::labelFilePath(mailing)), "the last job's labels\n");
    EXPECT_EQ(manifestsMade, 0);
}

TEST_F(OutputDriver, TheLastPieceMayTakeTheHighestSerialButNoneGoesPastIt)
{
    struct Case {
        const char* mailerId;
        const char* nextSerial;
        const char* firstSerial;   // of the first piece, as its tracking number carries it
        const char* lastSerial;    // of the twentieth piece
        const char* savedNext;
    };
    const std::vector<Case> cases = {
        // The last piece takes exactly the highest serial; the next job starts again at 1.
        {"912345678", "9999980", "9999980", "9999999", "1"},
        {"123456", "9999999980", "9999999980", "9999999999", "1"},
        // One more would pass it: the job starts at 1 instead.
        {"912345678", "9999981", "0000001", "0000020", "21"},
        {"123456", "9999999981", "0000000001", "0000000020", "21"},
        // The next serial lands exactly on the limit and is kept for the next job.
        {"912345678", "9999979", "9999979", "9999998", "9999999"},
        {"123456", "9999999979", "9999999979", "9999999998", "9999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mailerId) + " from " + c.nextSerial);
        set(jobdata::mailer::mailerId, QLatin1String(c.mailerId));
        set(jobdata::mailtype::nextSerial, QLatin1String(c.nextSerial));
        set(jobdata::prefs::saveResults, QStringLiteral("3"));
        set(jobdata::prefs::labelOrder, QStringLiteral("1"));
        read(listOf(20, "78701"));
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")}}, {1}, {{78701, 20, 1}});
        prompts().queue(QStringLiteral("No"));
        outFile();
        const QByteArray start = "420787010000" + QByteArray(strlen(c.mailerId) == 9 ? "92001" : "93001") + c.mailerId;
        const QList<QByteArray> lines = labelFile().split('\n');
        ASSERT_EQ(lines.size(), 22);   // the header, 20 pieces and the end of the last line
        EXPECT_TRUE(lines.at(1).contains(start + c.firstSerial)) << lines.at(1).toStdString();
        EXPECT_TRUE(lines.at(20).contains(start + c.lastSerial)) << lines.at(20).toStdString();
        EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QLatin1String(c.savedNext));
        EXPECT_TRUE(savedMailtype().contains("\n" + QByteArray(c.savedNext) + "\n0\n")) << savedMailtype().toStdString();
    }
}

// The manifest fails after the list was written back and the label data made: the list is put back
// byte for byte, the last mailing's label data and manifest stay, and the job's serials are free
// again. The next job then writes all of its files.
TEST_F(OutputDriver, AJobWhoseManifestFailsLeavesTheListAndTheLastMailingAsTheyWere)
{
    read(list);
    austinAndDallasJob();
    testsupport::writeFile(labels::labelFilePath(mailing), "the last job's labels\n");
    testsupport::writeFile(support("ssfFile.manifest"), "the last job's manifest\n");
    bool listWritten = false;
    const auto failingManifest = [&] {
        listWritten = testsupport::readFile(path) != list;
        throw platform::FileError(QStringLiteral("the manifest could not be written"));
    };
    EXPECT_THROW(output::OutFile(mailing, context, {true, failingManifest}), platform::FileError);
    EXPECT_TRUE(listWritten) << "the manifest came before the list was written";
    EXPECT_EQ(testsupport::readFile(path), list);
    EXPECT_EQ(testsupport::readFile(labels::labelFilePath(mailing)), "the last job's labels\n");
    EXPECT_EQ(testsupport::readFile(support("ssfFile.manifest")), "the last job's manifest\n");
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("1"));
    EXPECT_EQ(QDir(presort::jobFolder()).entryList(QDir::Files), QStringList());

    read(list);
    austinAndDallasJob();
    EXPECT_TRUE(output::OutFile(mailing, context, {true, [this] { ++manifestsMade; }}).printNow);
    EXPECT_EQ(manifestsMade, 1);
    EXPECT_TRUE(testsupport::readFile(path).contains(tracking(1).toLatin1()));
    EXPECT_TRUE(labelFile().contains(tracking(1).toLatin1()));
    // The job made no manifest of its own here: the last mailing's is not passed off as this one's.
    EXPECT_FALSE(QFile::exists(support("ssfFile.manifest")));
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("6"));
}
