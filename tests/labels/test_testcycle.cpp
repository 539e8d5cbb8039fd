/*
 * Checks the USPS test cycle, in which a piece number from 1 to 70 picks a service type code.
 * labels::uspstestcycle overwrites the category, mail class, size, weight and extra services for
 * that number, and createStc then reads the code from the changed settings. Because the call works
 * on the user's own settings, a snapshot is taken before the cycle and restored after it. For a
 * list, labels::testCycleNumber first turns the record number into a piece number.
 */
#include "jobdata/piecetable.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "labelsfixture.h"

using TestCycle = LabelSettingsTest;

TEST_F(TestCycle, SeventyPiecesCarryEveryServiceTypeCode)
{
    // 69 different codes fill 70 pieces because 001 stands twice at the start. The codes run class
    // by class: pieces 1 to 32 are First-Class, from 001 to 983.
    const QStringList expected = QStringLiteral(
        "001 001 021 071 073 147 148 149 154 155 156 164 172 174 177 179 189 192 193 194 195 203 "
        "206 207 208 360 894 936 938 939 940 983 703 704 248 253 255 256 259 265 269 286 306 307 "
        "308 702 991 419 422 423 431 452 454 455 457 468 469 958 978 707 709 743 746 748 784 835 "
        "955 979 980 988").split(u' ');
    // Has to hold before the loop, which reads up to entry 69.
    ASSERT_EQ(expected.size(), 70);
    for (int i = 1; i <= 70; ++i) {
        labels::uspstestcycle(mailing.category, settings, i);
        EXPECT_EQ(labels::createStc(settings, true), expected[i - 1]) << "piece " << i;
        EXPECT_FALSE(labels::createbarcodebanner(settings).isEmpty()) << "piece " << i;
    }
    // Numbers outside the cycle still give a code: 71 falls to Parcel Select Lightweight with
    // Tracking, and 0 to First-Class with Tracking.
    labels::uspstestcycle(mailing.category, settings, 71);
    EXPECT_EQ(labels::createStc(settings, true), u"748");
    EXPECT_EQ(mailing.category.mailCategory, jobdata::Category::LightweightMachinable);
    labels::uspstestcycle(mailing.category, settings, 0);
    EXPECT_EQ(labels::createStc(settings, true), u"001");
    EXPECT_EQ(mailing.category.mailCategory, jobdata::Category::FirstClassMachinable);
}

TEST_F(TestCycle, EachRangeSetsItsClassAndCategory)
{
    struct Case {
        int piece;
        const char* category;
        const char* mailClass;
        const char* price;  // line 2 after the call, starting from "7"
        const char* size;
    };
    // The first and last piece of each class's range, so that a limit moved by one shows up.
    const Case cases[] = {
        {1, "FMP", "1", "7", "4"},  {32, "FMP", "1", "7", "4"}, {33, "SMKP", "0", "0", "3"},
        {34, "SMKP", "0", "0", "3"}, {35, "SMP", "0", "1", "4"}, {47, "SMP", "0", "1", "4"},
        {48, "BMP", "3", "7", "4"}, {59, "BMP", "3", "7", "4"}, {60, "LMP", "4", "7", "4"},
        {70, "LMP", "4", "7", "4"},
    };
    for (const Case& c : cases) {
        // Both lines get a known value before each call to show whether it writes them. The price
        // stays "7" for FMP, BMP and LMP but becomes "0" for SMKP and "1" for SMP; the weight
        // changes to 8.0000 in each case.
        jobdata::mailtype::priceCategory.set(settings, QStringLiteral("7"));
        jobdata::mailtype::pieceWeight.set(settings, QStringLiteral("1.0000"));
        labels::uspstestcycle(mailing.category, settings, c.piece);
        EXPECT_EQ(jobdata::categoryText(mailing.category.mailCategory), QString::fromLatin1(c.category)) << c.piece;
        EXPECT_EQ(jobdata::mailtype::mailClass.text(settings), QString::fromLatin1(c.mailClass)) << c.piece;
        EXPECT_EQ(jobdata::mailtype::priceCategory.text(settings), QString::fromLatin1(c.price)) << c.piece;
        EXPECT_EQ(jobdata::mailtype::sizeCategory.text(settings), QString::fromLatin1(c.size)) << c.piece;
        EXPECT_EQ(jobdata::mailtype::pieceWeight.text(settings), u"8.0000") << c.piece;
    }
    // Piece 50 lies in the Bound Printed Matter range, 48 to 59, and the flags must change along
    // with the category.
    labels::uspstestcycle(mailing.category, settings, 50);
    EXPECT_TRUE(mailing.category.isBoundPrinted);
    EXPECT_FALSE(mailing.category.isFirstClass);
}

TEST_F(TestCycle, InsuredAndRegisteredValuesFollowTheFlags)
{
    // Starting values that differ from the expected ones, so that 600.00 and 50.00 must come from
    // the call.
    jobdata::extras::insuredValue.set(settings, QStringLiteral("123.00"));
    jobdata::extras::registeredValue.set(settings, QStringLiteral("9.00"));
    labels::uspstestcycle(mailing.category, settings, 35); // Marketing Mail, insurance over $500: 248
    EXPECT_EQ(labels::createStc(settings, true), u"248");
    EXPECT_EQ(jobdata::extras::insuredValue.text(settings), u"600.00");
    // Set although piece 35 doesn't have the registered flag.
    EXPECT_EQ(jobdata::extras::registeredValue.text(settings), u"50.00");
    EXPECT_EQ(settings.extrasList.lines().mid(1, 10).join(QString()), u"fftfffffff");

    labels::uspstestcycle(mailing.category, settings, 12); // First-Class, insurance $500 or less: 164
    EXPECT_EQ(jobdata::extras::insuredValue.text(settings), u"50.00");
    // The code is 748 only if the insurance flag of piece 12 was cleared. The insured value still
    // reads 50.00, as after that piece.
    labels::uspstestcycle(mailing.category, settings, 64); // Parcel Select Lightweight with USPS Tracking only
    EXPECT_EQ(labels::createStc(settings, true), u"748");
    EXPECT_EQ(jobdata::extras::insuredValue.text(settings), u"50.00");
}

TEST_F(TestCycle, SnapshotPutsTheUsersSettingsBackButKeepsTheSpentSerials)
{
    setClass("0", "3");
    jobdata::mailtype::priceCategory.set(settings, QStringLiteral("0"));
    jobdata::mailtype::pieceWeight.set(settings, QStringLiteral("4.5"));
    jobdata::mailtype::nextSerial.set(settings, QStringLiteral("100"));
    setExtras({1});
    jobdata::extras::insuredValue.set(settings, QStringLiteral("10.00"));
    mailing.category.mailCategory = jobdata::Category::MarketingParcel;
    jobdata::setMailtypeCategories(mailing.category);
    const QStringList mailtype = settings.mailtypeList.lines();
    const QStringList extras = settings.extrasList.lines();

    const labels::TestCycleSnapshot snapshot = labels::takeTestCycleSnapshot(mailing.category, settings);
    for (int i = 1; i <= 70; ++i)
        labels::uspstestcycle(mailing.category, settings, i);
    // Stands for the serials used by the 70 pieces, 100 + 70. It is set before the restore, which
    // must keep it because the last argument is true.
    jobdata::mailtype::nextSerial.set(settings, QStringLiteral("170"));
    labels::restoreTestCycleSnapshot(mailing.category, settings, snapshot, true);

    QStringList expectedMailtype = mailtype;
    // Entry 9 is the nextSerial line, the one difference allowed here.
    expectedMailtype[9] = QStringLiteral("170");
    EXPECT_EQ(settings.mailtypeList.lines(), expectedMailtype);
    EXPECT_EQ(settings.extrasList.lines(), extras);
    EXPECT_EQ(mailing.category.mailCategory, jobdata::Category::MarketingParcel);
    // Piece 70 left the category at Parcel Select Lightweight, so the flags have to come back
    // together with it.
    EXPECT_TRUE(mailing.category.isMarketingMail);
    EXPECT_FALSE(mailing.category.isLightweight);

    labels::uspstestcycle(mailing.category, settings, 3);
    // The same snapshot serves a second time. With false the serial returns to 100 too, so the
    // whole list matches.
    labels::restoreTestCycleSnapshot(mailing.category, settings, snapshot, false);
    EXPECT_EQ(settings.mailtypeList.lines(), mailtype);
}

// The test workbook's heading row is record 1 of the piece table: the 70 test pieces are counted
// from the record below it, so the last two still carry 980 and 988, not one code further on.
TEST_F(TestCycle, PiecesAreCountedFromTheRecordBelowAWorkbooksHeadingRow)
{
    // This entry lands at index 1, as the later write to pieceZip[1] shows, so a record's number
    // is also its index.
    mailing.pieces.pieceZip.push_back(jobdata::pieceValueOf(jobdata::rejectExcelHeading, 0));
    for (int i = 0; i < 70; ++i)
        mailing.pieces.pieceZip.push_back(77001);
    EXPECT_EQ(mailing.pieces.headingRows(), 1);
    const struct {
        int record;
        const char* code;
    } cases[] = {{2, "001"}, {3, "001"}, {4, "021"}, {70, "980"}, {71, "988"}};
    // Record 2 is piece 1, record 70 is piece 69 with 980, and record 71 is piece 70 with 988.
    for (const auto& c : cases) {
        labels::uspstestcycle(mailing.category, settings, labels::testCycleNumber(mailing.pieces, c.record));
        EXPECT_EQ(labels::createStc(settings, true), QLatin1String(c.code)) << "record " << c.record;
    }

    // A list without a heading row counts from its first record.
    mailing.pieces.pieceZip[1] = 77001;
    EXPECT_EQ(mailing.pieces.headingRows(), 0);
    // Record 70 is now piece 70, so it gives 988 where it gave 980 with the heading in place.
    labels::uspstestcycle(mailing.category, settings, labels::testCycleNumber(mailing.pieces, 70));
    EXPECT_EQ(labels::createStc(settings, true), u"988");
}
