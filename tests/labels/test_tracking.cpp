/*
 * Pins down the digit strings that go on labels: the mod-10 check digit, the 34-digit tracking
 * barcode, the nine-digit ZIP code taken from a list record, and the container code. Parcel and
 * container cases run on a fixture whose mailer ID, class and extra services have to be set before
 * a string is asked for. A barcode is 420, nine ZIP digits, a two-digit channel, a three-digit
 * service code, the mailer ID, the serial and the check digit. Where the expected string is a
 * literal, a field that shifts by one place shows at once.
 */
#include "labels/labels.h"
#include "labelsfixture.h"
#include "platform/text.h"

#include <vector>

using TrackingNumber = LabelSettingsTest;

// Container codes of the fixture's mailing, whose first container serial each case sets.
class ContainerCode : public LabelSettingsTest {
protected:
    // The serial in the code is the first bag serial plus the container number less one: first
    // serial 100 and container 3 give 00102. The first serial stays in the fixture's mailing, so
    // every call sets it again.
    QString sackCode(int container, const QString& bagLabel, const QString& cinCode, int firstBagSerial)
    {
        mailing.tables.firstBagSerial = firstBagSerial;
        return labels::createSackCode(mailing, settings, container, bagLabel, cinCode);
    }
};

// The check digit is what the weighted sum lacks to the next multiple of ten, and 0 when it lacks
// nothing.
TEST(Mod10, CheckDigitsWorkedByHand)
{
    // 920019123456780000001: triple weights 9+0+1+1+3+5+7+0+0+0+1 = 27 -> 81, others 31; 112 -> 8.
    EXPECT_EQ(labels::mod10checksum(QStringLiteral("920019123456780000001")), u"8");
    // 930011234560000000042: 3 x 24 + 16 = 88 -> 2.
    EXPECT_EQ(labels::mod10checksum(QStringLiteral("930011234560000000042")), u"2");
    // 934191234561234567890: 3 x 54 + 38 = 200 -> 0, not 10.
    EXPECT_EQ(labels::mod10checksum(QStringLiteral("934191234561234567890")), u"0");
    // 3 x (5 + 3 + 1) + (4 + 2) = 33, and 7 more make 40.
    EXPECT_EQ(labels::mod10checksum(QStringLiteral("12345")), u"7");
    EXPECT_EQ(labels::mod10checksum(QString(21, u'0')), u"0");
}

// In the 21 digits of a tracking number the weights fall the same from either end, because the
// length is odd. An even length such as 1234 is what tells the two directions apart.
TEST(Mod10, WeightThreeStartsAtTheRightmostDigitForEveryLength)
{
    // 1234: 3 x (4 + 2) + (3 + 1) = 22 -> 8 (weighting from the left would give 2).
    EXPECT_EQ(labels::mod10checksum(QStringLiteral("1234")), u"8");
    // The same digits behind a leading zero keep their digit.
    EXPECT_EQ(labels::mod10checksum(QStringLiteral("01234")), u"8");
}

TEST(Mod10, ACharacterThatIsNoDigitIsAConversionError)
{
    // A letter or a blank must stop the calculation; skipping it would give the digit of a
    // different, shorter number.
    EXPECT_THROW(labels::mod10checksum(QStringLiteral("12a4")), platform::ConversionError);
    EXPECT_THROW(labels::mod10checksum(QStringLiteral("12 4")), platform::ConversionError);
}

TEST_F(TrackingNumber, NineDigitMailerIdTakesChannel92AndASevenDigitSerial)
{
    // The string reads 420, 770011234, 92, 001, 912345678, 0000001, 8. Raising the serial to 2
    // adds 3 to the weighted sum, 112 to 115, so the check digit falls from 8 to 5.
    setMailerId("912345678");
    setClass("1");
    setExtras({1}); // First-Class with USPS Tracking: 001
    const QString s = labels::createBarcode(settings, QStringLiteral("770011234"), 1);
    EXPECT_EQ(s, u"4207700112349200191234567800000018");
    EXPECT_EQ(s.mid(12), u"9200191234567800000018"); // what the list's tracking column receives
    EXPECT_EQ(labels::createBarcode(settings, QStringLiteral("770011234"), 2),
              u"4207700112349200191234567800000025");
    // A five-digit ZIP code is filled up with 0000. The check digit is still 8, since it is worked
    // out from the digits after the ZIP code.
    EXPECT_EQ(labels::createBarcode(settings, QStringLiteral("77001"), 1),
              u"4207700100009200191234567800000018");
}

TEST_F(TrackingNumber, SixDigitMailerIdTakesChannel93AndATenDigitSerial)
{
    // Mailer ID and serial share sixteen digits, 9 + 7 or 6 + 10, which keeps both layouts at 34
    // characters.
    setMailerId("123456");
    setClass("1");
    setExtras({1});
    EXPECT_EQ(labels::createBarcode(settings, QStringLiteral("77001"), 42),
              u"4207700100009300112345600000000422");
    setClass("3"); // Bound Printed Matter with USPS Tracking: 419
    EXPECT_EQ(labels::createBarcode(settings, QStringLiteral("606611234"), 1234567890),
              u"4206066112349341912345612345678900");
    // The largest ten-digit serial does not fit 32 bits, hence the LL; here only the length is
    // checked.
    EXPECT_EQ(labels::createBarcode(settings, QStringLiteral("606611234"), 9999999999LL).size(), 34);
}

TEST_F(TrackingNumber, ServiceTypeCodeFollowsTheSavedSettings)
{
    // With no extras this class gives 703. Its check digit: 3 x 36 + 31 = 139, so 1.
    setMailerId("912345678");
    setClass("0", "3");
    setExtras({});
    EXPECT_EQ(labels::createBarcode(settings, QStringLiteral("770011234"), 1),
              u"4207700112349270391234567800000011");
    setMailerId("987654321");
    setClass("0", "4");
    setExtras({1}); // 269
    // The largest serial of seven digits fills its field without padding: 3 x 76 + 60 = 288, so 2.
    EXPECT_EQ(labels::createBarcode(settings, QStringLiteral("100010001"), 9999999),
              u"4201000100019226998765432199999992");
}

TEST_F(TrackingNumber, ValuesThatWouldMakeAMalformedNumberAreRefused)
{
    setMailerId("912345678");
    setClass("1");
    setExtras({1});
    // Only five or nine bare digits pass. The hyphen of a ZIP+4 has to be gone before this call;
    // combineZipCode returns the code without it.
    for (const char* zip : {"", "7700", "770011", "77001123", "7700112345", "77001-123", "7700A"})
        EXPECT_THROW(labels::createBarcode(settings, QString::fromLatin1(zip), 1), labels::TrackingError) << zip;
    // 10000000 is the first serial that needs an eighth digit, which would push the string to 35
    // characters.
    EXPECT_THROW(labels::createBarcode(settings, QStringLiteral("77001"), 10000000), labels::TrackingError);
    EXPECT_THROW(labels::createBarcode(settings, QStringLiteral("77001"), -1), labels::TrackingError);
    // Seven digits fit neither the six-digit nor the nine-digit layout, so no channel can be
    // chosen.
    setMailerId("1234567");
    EXPECT_THROW(labels::createBarcode(settings, QStringLiteral("77001"), 1), labels::TrackingError);
    setMailerId("");
    EXPECT_THROW(labels::createBarcode(settings, QStringLiteral("77001"), 1), labels::TrackingError);
}

TEST_F(TrackingNumber, OneMakerForAJobGivesEveryPieceTheStringOfItsOwn)
{
    setMailerId("912345678");
    setClass("1");
    setExtras({1});
    // The maker writes each string over the last: a 5-digit ZIP after a 9-digit one, and a short
    // serial after a long one, leave nothing of the piece before.
    labels::BarcodeMaker maker(settings, labels::createStc(settings, true));
    // Each result is held against a string made from scratch, so anything left over from the piece
    // before shows as a difference.
    for (const auto& [zip, serial] : std::vector<std::pair<const char*, qint64>>{
             {"770011234", 9999999}, {"77001", 1}, {"606611234", 2}, {"00501", 1234567}}) {
        EXPECT_EQ(maker.make(QString::fromLatin1(zip), serial), labels::createBarcode(settings, QString::fromLatin1(zip), serial))
            << zip;
    }
    EXPECT_EQ(maker.make(u"77001", 1), u"4207700100009200191234567800000018");
    // A refused value leaves the maker able to make the next string.
    EXPECT_THROW(maker.make(u"7700", 1), labels::TrackingError);
    EXPECT_EQ(maker.make(u"770011234", 2), u"4207700112349200191234567800000025");
}

TEST_F(TrackingNumber, AServiceTypeCodeThatIsNoNumberIsRefusedAsTheCheckDigitRefusesIt)
{
    setMailerId("912345678");
    // The letter is not caught as a bad tracking value; it surfaces as a ConversionError, and the
    // maker and the one-off call have to agree on that.
    labels::BarcodeMaker maker(settings, QStringLiteral("0A1"));
    EXPECT_THROW(maker.make(u"77001", 1), platform::ConversionError);
    EXPECT_THROW(labels::createBarcode(settings, QStringLiteral("77001"), 1, QStringLiteral("0A1")), platform::ConversionError);
}

TEST(CombineZipCode, ZipColumnShapes)
{
    // With a single ZIP column the result is either nine digits, 0000 standing for a missing
    // ZIP+4, or an empty string. The hyphen counts only after the fifth digit, so 7700-11234 is
    // refused although it has nine digits.
    labels::LabelColumns columns;
    columns.zip = 1;
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"77001-1234", "770011234"},
        {"770011234", "770011234"},
        {"77001", "770010000"},
        {"00501", "005010000"},
        {" 77001", "770010000"},      // blanks around a ZIP the list reader accepted
        {"77001-1234 ", "770011234"},
        {"77001-", "770010000"},      // the ZIP+4 column of the record was empty
        {"7700", ""},
        {"770011", ""},
        {"7700-11234", ""},
        {"77001 1234", ""},
        {"ABCDE", ""},
        {"", ""},
    };
    for (const auto& [cell, expected] : cases) {
        const QStringList cells = {QStringLiteral("name"), QString::fromLatin1(cell)};
        EXPECT_EQ(labels::combineZipCode(cells, columns), QString::fromLatin1(expected)) << cell;
    }
}

TEST(CombineZipCode, Zip5AndZip4ColumnsArePaddedWithZeros)
{
    labels::LabelColumns columns;
    columns.zip5 = 0;
    columns.zip4 = 2;
    // The middle cell is filler, which puts the two parts at columns 0 and 2.
    const auto combined = [&columns](const char* zip5, const char* zip4) {
        return labels::combineZipCode(
            {QString::fromLatin1(zip5), QStringLiteral("x"), QString::fromLatin1(zip4)}, columns);
    };
    // Each part is padded on the left by itself: 501 becomes 00501 and 12 becomes 0012, as for
    // cells that have lost their leading zeros.
    EXPECT_EQ(combined("501", "12"), u"005010012");
    EXPECT_EQ(combined(" 77001 ", "1234"), u"770011234");
    EXPECT_EQ(combined("77001", ""), u"770010000");
    EXPECT_EQ(combined("770AB", "1234"), QString());
    EXPECT_EQ(combined("77001", "12345"), QString());
    // Cells far longer than a ZIP code, alone or together.
    EXPECT_EQ(combined("7700112345678", ""), QString());
    // An overlong ZIP+4 cell must not pass as a whole ZIP code just because the other cell is
    // empty.
    EXPECT_EQ(combined("", "77001123456"), QString());
    EXPECT_EQ(combined("770011", "1234"), QString());

    columns.zip4 = -1; // no ZIP+4 column at all
    EXPECT_EQ(labels::combineZipCode({QStringLiteral("77001")}, columns), u"770010000");
    // A record shorter than the columns reads the missing cells as empty.
    columns.zip4 = 7;
    EXPECT_EQ(labels::combineZipCode({QStringLiteral("77001")}, columns), u"770010000");
}

TEST_F(ContainerCode, DestinationIsReadFromTheContainerLabel)
{
    setMailerId("912345678");
    struct Case {
        const char* label;
        const char* cin;
        int firstSerial;
        int container;
        const char* code;
    };
    // The first code reads 77001, 6807, 912345678, 00102, 8. A three-digit ZIP is filled up to
    // 75000, and the five-digit CIN goes in without the 0 in its fourth place, 67307 as 6737.
    const std::vector<Case> cases = {
        // A 5-digit container's label ends in its ZIP code.
        {"HOUSTON TX 77001", "68007", 100, 3, "770016807912345678001028"},
        // A facility's label ends in a blank and its 3-digit ZIP.
        {"NDC DALLAS TX 750", "67307", 1, 1, "750006737912345678000018"},
        // Three digits and "!" before the facility name the prefix of a 3-digit scheme.
        {"3D SCHEME 775! 770", "69107", 99999, 1, "775006917912345678999998"},
        // Text after "*" is a mark for the content line.
        {"MIXED NDC DALLAS TX 750*DNDC", "67407", 5, 2, "750006747912345678000068"},
        {"HOUSTON TX 77001*NOTE 123", "68007", 1, 1, "770016807912345678000018"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sackCode(c.container, QString::fromLatin1(c.label),
                                         QString::fromLatin1(c.cin), c.firstSerial),
                  QString::fromLatin1(c.code))
            << c.label;
    }
}

TEST_F(ContainerCode, SixDigitMailerIdTakesAnEightDigitSerialAndFinalOne)
{
    // Here the code reads 75000, 6737, 123456, 12345678, 1: three digits fewer of mailer ID, three
    // more of serial, still 24 in all.
    setMailerId("123456");
    EXPECT_EQ(sackCode(1, QStringLiteral("NDC DALLAS TX 750"), QStringLiteral("67307"),
                                     12345678),
              u"750006737123456123456781");
}

TEST_F(ContainerCode, SerialsWrapRoundInsideTheirField)
{
    const QString label = QStringLiteral("HOUSTON TX 77001");
    const QString cin = QStringLiteral("68007");
    setMailerId("912345678");
    // Serials run from 1 to 99999 and start again at 1, never at 0. So 100000 gives 1, 199999
    // gives 1 after two full rounds, and the next container gives 2. The serial starts at position
    // 18, after 5 + 4 + 9 digits.
    EXPECT_EQ(sackCode(1, label, cin, 99999).mid(18, 5), u"99999");
    EXPECT_EQ(sackCode(1, label, cin, 100000).mid(18, 5), u"00001");
    EXPECT_EQ(sackCode(1, label, cin, 199999).mid(18, 5), u"00001");
    EXPECT_EQ(sackCode(2, label, cin, 199999).mid(18, 5), u"00002");
    EXPECT_EQ(sackCode(1, label, cin, 250000).size(), 24);
    setMailerId("123456");
    // With the shorter mailer ID the serial starts at 5 + 4 + 6 = 15 and wraps after 99999999.
    EXPECT_EQ(sackCode(1, label, cin, 100000000).mid(15, 8), u"00000001");
    EXPECT_EQ(sackCode(1, label, cin, 99999999).mid(15, 8), u"99999999");
}

TEST_F(ContainerCode, UspsTestRunTakesTheFixedSerialOfTheCategory)
{
    setMailerId("912345678");
    mailing.uspsTestMode = true;
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"FMP", "01001"}, {"SMKP", "01002"}, {"SMP", "01003"}, {"BMP", "01004"}, {"LMP", "01005"}};
    for (const auto& [category, serial] : cases) {
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(category));
        // Two container numbers and a first serial of 40 show that neither has a say in a test
        // run.
        for (const int container : {1, 7}) {
            const QString code = sackCode(container, QStringLiteral("HOUSTON TX 77001"),
                                                        QStringLiteral("68007"), 40);
            EXPECT_EQ(code, QStringLiteral("770016807912345678") + QString::fromLatin1(serial) + u'8')
                << category;
        }
    }
    // With test mode off the count is back: 40 + 7 - 1 = 46.
    mailing.uspsTestMode = false;
    mailing.category.mailCategory = jobdata::Category::BoundPrintedMachinable;
    EXPECT_EQ(sackCode(7, QStringLiteral("HOUSTON TX 77001"), QStringLiteral("68007"), 40)
                  .mid(18, 5),
              u"00046");
}

TEST_F(ContainerCode, ShortLabelsAreReadWithoutRunningOffTheText)
{
    setMailerId("912345678");
    // A label shorter than five characters adds just what it has, and the code comes out shorter:
    // 22 characters for 770, 19 for an empty label.
    EXPECT_EQ(sackCode(1, QStringLiteral("770"), QStringLiteral("68007"), 1),
              u"7706807912345678000018");
    EXPECT_EQ(sackCode(1, QString(), QStringLiteral("68007"), 1),
              u"6807912345678000018");
}
