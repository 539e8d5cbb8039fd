/*
 * Feeds single records and small list files to listio and compares what it leaves in the mailing's
 * piece table. RecordCheck::check() passes one record to badZipFinder, which adds a row to the
 * table whether the record is accepted or rejected, and returns that newest row with its reject
 * line. The later tests cover how city and state are put together, the pre-pass ckLeadingZeroes,
 * and the reading loop inputRdr, which is run after that pre-pass. Mailing and context come from
 * the ListTest fixture and live for one test, so rows, remembered serials and reject lines pile up
 * across the cases of a table, and the order of such cases can matter.
 */
#include "jobdata/settingslines.h"
#include "listiotest.h"

using listio::Role;
using listiotest::ListTest;

namespace {

// Columns of the records the check tests are given.
constexpr int zipColumn = 0;
constexpr int zip4Column = 1;
constexpr int dpColumn = 2;
constexpr int serialColumn = 3;
constexpr int trackingColumn = 4;

class RecordCheck : public ListTest {
protected:
    // The base set-up runs first, and the values below go on top of it. A text list type is chosen
    // so that record 1, the default number in check(), is judged as data and not as a workbook
    // heading. The case 99901 in the first test needs prefix 999 marked as not in use.
    void SetUp() override
    {
        ListTest::SetUp();
        mailing.list.type = listio::kindAsciiMerge;
        context.references.threeDigitChart[999] = 0;   // prefix 999 is not in use
        mailing.TColumnRoles[Role::zip] = zipColumn;
    }

    struct Outcome {
        // The ZIP code as a number when the record is accepted, so 00501 shows as 501. When it is
        // rejected, the reject code times 100000 less the ZIP code: code -2 with 12345 gives
        // -200000 - 12345 = -212345. If no ZIP code could be read, the ZIP part is 0, as in
        // -200000.
        int pieceValue;
        // 0 when no serial was accepted or none was asked for. It is 64 bits wide because a
        // ten-digit serial such as 9999999999 does not fit in 32 bits.
        qint64 serial;
        QString rejectLine;   // empty when the record is not listed
    };

    // Checks one record and returns what it added to the piece table.
    Outcome check(std::vector<QString> fields, const QString& state = QStringLiteral("  "),
                  int recordNumber = 1)
    {
        // Columns the caller left out become empty strings, so even trackingColumn, index 4, can
        // be read. The record is taken by value, so changes badZipFinder makes to the fields don't
        // reach the caller; a test that looks at those must call badZipFinder itself.
        fields.resize(5);
        const qsizetype rejectsBefore = mailing.pieces.rejectList.size();
        const size_t rowsBefore = mailing.pieces.pieceZip.size();
        listio::badZipFinder(mailing, context, fields, state, recordNumber);
        // A rejected record takes a row too. That keeps both lists in step, and the record number
        // can serve as the index when records come in order from 1.
        EXPECT_EQ(mailing.pieces.pieceZip.size(), rowsBefore + 1);
        EXPECT_EQ(mailing.pieces.serialNumberList.size(), rowsBefore + 1);
        Outcome out{mailing.pieces.pieceZip.back(), mailing.pieces.serialNumberList.back(), QString()};
        // The sizes are compared because back() alone would return the line of an earlier record
        // when this one added none.
        if (mailing.pieces.rejectList.size() > rejectsBefore)
            out.rejectLine = mailing.pieces.rejectList.back();
        EXPECT_LE(mailing.pieces.rejectList.size(), rejectsBefore + 1);
        return out;
    }

    // A reject line holds the record number, the ZIP code as found, the delivery point and the
    // reject code, parted by tabs. "1|501||-2" is therefore record 1, ZIP 501, no delivery point,
    // code -2.
    static QString line(const char* text) { return QString::fromUtf8(text).replace(u'|', u'\t'); }
};

// A 22-digit tracking number: "92" or "93", service type 055, Mailer ID, serial, check digit.
QString tracking(const char* mailerId, const char* serial)
{
    // Both forms come to 22 digits: 2 + 3 + 9 + 7 + 1 with a nine-digit Mailer ID, 2 + 3 + 6 + 10
    // + 1 with a six-digit one. The caller must pass a serial of the matching width. The last
    // digit is 7 whatever the serial is; 777 and 778 are both accepted with it, so the results
    // below don't hang on the check digit.
    return QString::fromLatin1(strlen(mailerId) == 9 ? "92" : "93") + QStringLiteral("055")
           + QString::fromLatin1(mailerId) + QString::fromLatin1(serial) + QStringLiteral("7");
}

} // namespace

// A short ZIP code is accepted only where the state allows the missing zeros: 501 with NY is read
// as 00501, while 501 with TX gets code -2. A well-formed ZIP code whose prefix is not in use gets
// code -5 instead.
TEST_F(RecordCheck, ZipCodesTheirRepairAndTheirForms)
{
    struct Case {
        const char* zip;
        const char* zip4;     // nullptr: no ZIP+4 column
        const char* state;
        // These two flags are normally learnt by ckLeadingZeroes. When one is set, a short value
        // in that column can't have lost its zeros, so it is rejected and not repaired.
        bool zipKeepsZero;
        bool zip4KeepsZero;
        int pieceValue;
        const char* rejectLine;   // "|" stands for TAB
    };
    // Where the first five digits are readable, a faulty add-on still leaves them in the piece
    // value: 60601-12 gives -260601, but 6060 gives -200000. A hyphen with nothing after it is
    // accepted. The 19-digit value shows that the reject line carries at most its first 15
    // characters. In a column of its own, an add-on may lack one or two zeros, so 789 and 89 pass
    // and 7 does not; the reject line joins the two columns with a hyphen, as in 12345-7.
    const Case cases[] = {
        {"60601", nullptr, "IL", false, false, 60601, ""},
        {" 60601 ", nullptr, "IL", false, false, 60601, ""},
        {"606011234", nullptr, "IL", false, false, 60601, ""},
        {"60601-1234", nullptr, "IL", false, false, 60601, ""},
        // Spreadsheets drop leading zeros; the state tells how many there were.
        {"501", nullptr, "NY", false, false, 501, ""},
        {"501", nullptr, "NY", true, false, -200000, "1|501||-2"},   // the column keeps its zeros
        {"601", nullptr, "PR", false, false, 601, ""},
        {"802", nullptr, "VI", false, false, 802, ""},
        {"501", nullptr, "TX", false, false, -200000, "1|501||-2"},
        {"2886", nullptr, "RI", false, false, 2886, ""},
        {"4101", nullptr, "ME", false, false, 4101, ""},
        {"1001", nullptr, "MA", false, false, 1001, ""},
        {"3031", nullptr, "NH", false, false, 3031, ""},
        {"5401", nullptr, "VT", false, false, 5401, ""},
        {"6101", nullptr, "CT", false, false, 6101, ""},
        {"7102", nullptr, "NJ", false, false, 7102, ""},
        {"9002", nullptr, "AE", false, false, 9002, ""},
        {"1234", nullptr, "TX", false, false, -200000, "1|1234||-2"},
        {"5401", nullptr, "NY", false, false, -200000, "1|5401||-2"},
        // Prefixes not in use.
        {"00412", nullptr, "NY", false, false, -500412, "1|00412||-5"},
        {"99901", nullptr, "AK", false, false, -599901, "1|99901||-5"},
        // Malformed.
        {"", nullptr, "  ", false, false, -200000, "1|||-2"},
        {"6060", nullptr, "IL", false, false, -200000, "1|6060||-2"},
        {"60601-", nullptr, "IL", false, false, 60601, ""},
        {"60601-12", nullptr, "IL", false, false, -260601, "1|60601-12||-2"},
        {"ABCDE", nullptr, "IL", false, false, -200000, "1|ABCDE||-2"},
        {"1234567890123456789", nullptr, "IL", false, false, -212345, "1|123456789012345||-2"},
        // The add-on in a column of its own.
        {"12345", "", "NY", false, false, 12345, ""},
        {"12345", "6789", "NY", false, false, 12345, ""},
        {"12345", "7", "NY", false, false, -212345, "1|12345-7||-2"},
        {"12345", "89", "NY", false, false, 12345, ""},          // 0089
        {"12345", "789", "NY", false, false, 12345, ""},         // 0789
        {"12345", "89", "NY", false, true, -212345, "1|12345-89||-2"},
        {"501", "1234", "NY", false, false, 501, ""},
    };
    for (const Case& c : cases) {
        mailing.pieces.zipKeepsLeadingZero = c.zipKeepsZero;
        mailing.pieces.zip4KeepsLeadingZero = c.zip4KeepsZero;
        // All roles are cleared for each case, since the zip role from SetUp or from the case
        // before would otherwise stay assigned beside zip5 and zip4.
        mailing.TColumnRoles = listio::ColumnRoles();
        if (c.zip4) {
            mailing.TColumnRoles[Role::zip5] = zipColumn;
            mailing.TColumnRoles[Role::zip4] = zip4Column;
        } else {
            mailing.TColumnRoles[Role::zip] = zipColumn;
        }
        // A null zip4 is passed as an empty field, but no role points to that column then, which
        // differs from the case "" where the column exists and is blank.
        const Outcome out = check({QString::fromUtf8(c.zip), QString::fromUtf8(c.zip4 ? c.zip4 : "")},
                                  QString::fromUtf8(c.state));
        EXPECT_EQ(out.pieceValue, c.pieceValue) << c.zip << " " << (c.zip4 ? c.zip4 : "-");
        EXPECT_EQ(out.rejectLine, line(c.rejectLine)) << c.zip;
        // Takes the packed value apart and puts it together again. For -212345 the parts are -2
        // and 12345, giving -200000 - 12345. An accepted 60601 has code 0, so the sum is -60601,
        // which is why the sign is turned for values that are not negative.
        EXPECT_EQ(jobdata::rejectCodeOf(out.pieceValue) * 100000 - jobdata::rejectZipOf(out.pieceValue),
                  out.pieceValue < 0 ? out.pieceValue : -out.pieceValue);
    }
}

TEST_F(RecordCheck, FieldsAreTrimmedAndPaddedInPlace)
{
    mailing.TColumnRoles = listio::ColumnRoles();
    mailing.TColumnRoles[Role::zip5] = zipColumn;
    mailing.TColumnRoles[Role::zip4] = zip4Column;
    mailing.TColumnRoles[Role::dp] = dpColumn;
    // All five columns are given by hand, because this test needs the very vector that
    // badZipFinder has changed and so can't go through check().
    std::vector<QString> fields{QStringLiteral(" 501 "), QStringLiteral(" 89 "), QStringLiteral(" 12 "),
                                QString(), QString()};
    listio::badZipFinder(mailing, context, fields, QStringLiteral("NY"), 1);
    EXPECT_EQ(fields[0], QStringLiteral("501"));    // trimmed, but not repaired
    // Unlike the ZIP code, the add-on is written back with its lost zeros. The repaired ZIP code
    // appears only in the piece value.
    EXPECT_EQ(fields[1], QStringLiteral("0089"));
    EXPECT_EQ(fields[2], QStringLiteral("12"));
    EXPECT_EQ(mailing.pieces.pieceZip.back(), 501);
}

// A three-digit value ends in a check digit that must bring the sum of all digits, ZIP+4 included,
// to a multiple of ten. How a shorter value is read depends on the two flags, so the same "12" can
// pass or fail.
TEST_F(RecordCheck, DeliveryPoints)
{
    mailing.TColumnRoles[Role::dp] = dpColumn;
    struct Case {
        const char* zip;
        const char* dp;
        // Set when the column holds three-digit values. A shorter value is then taken to have lost
        // zeros, unless keepsZero is set: "12" is read as 012, and 45 + 3 = 48 fails, while with
        // keepsZero it stands as a plain two-digit delivery point and passes.
        bool hasThreeDigits;
        bool keepsZero;
        bool passes;
    };
    // 12345-6789 has the digit sum 45.
    const Case cases[] = {
        {"12345-6789", "", false, false, true},
        {"12345-6789", "122", false, false, true},     // 45 + 5 = 50
        {"12345-6789", "123", false, false, false},    // 45 + 6 = 51
        {"123456789", "122", false, false, true},
        {"12345-6789", "1234", false, false, false},
        {"12345-6789", "1A", false, false, false},
        {"12345-6789", "12", false, false, true},      // a plain two-digit delivery point
        {"12345-6789", "14", true, false, true},       // 014 with its zero lost: 45 + 5 = 50
        {"12345-6789", "12", true, false, false},
        {"12345-6789", "12", true, true, true},
        {"12345-6789", "5", true, false, true},        // check digit of 00: 45 + 5 = 50
        {"12345-6789", "4", true, false, false},
        {"12345-6789", "5", false, false, true},       // 05 with its zero lost
        {"12345-6789", "5", false, true, false},       // the column keeps its zeros
        // Without the add-on there is no digit sum to test: the value passes on its form.
        {"12345", "123", false, false, true},
        {"12345", "5", true, false, true},
        {"12345", "12A", false, false, false},
    };
    for (const Case& c : cases) {
        mailing.pieces.dpHasThreeDigits = c.hasThreeDigits;
        mailing.pieces.dpKeepsLeadingZero = c.keepsZero;
        const Outcome out = check({QString::fromUtf8(c.zip), QString(), QString::fromUtf8(c.dp)});
        // The first five characters are enough for each form used here: 12345-6789, 123456789 and
        // 12345 all give 12345. A failing case then expects -700000 - 12345 = -712345.
        const int zip5 = QString::fromUtf8(c.zip).left(5).toInt();
        if (c.passes) {
            EXPECT_EQ(out.pieceValue, zip5) << c.zip << " " << c.dp;
            EXPECT_TRUE(out.rejectLine.isEmpty());
        } else {
            EXPECT_EQ(out.pieceValue, -700000 - zip5) << c.zip << " " << c.dp;
            EXPECT_EQ(out.rejectLine, QStringLiteral("1\t%1\t%2\t-7").arg(c.zip, c.dp));
        }
    }
}

// A heading in the first row of a workbook gets code -3 and no reject line. The row still enters
// the piece table, so the rows of the table stay in line with those of the sheet.
TEST_F(RecordCheck, WorkbookHeadingRow)
{
    mailing.list.type = listio::kindExcel;
    Outcome out = check({QStringLiteral("Zip Code")}, QStringLiteral("  "), 1);
    EXPECT_EQ(out.pieceValue, -300000);
    EXPECT_TRUE(out.rejectLine.isEmpty());
    // The heading is counted although it is not listed, so rejectCount can be higher than the
    // number of reject lines.
    EXPECT_EQ(mailing.pieces.rejectCount, 1);
    // The same heading further down is an ordinary reject.
    out = check({QStringLiteral("Zip Code")}, QStringLiteral("  "), 2);
    EXPECT_EQ(out.pieceValue, -200000);
    EXPECT_EQ(out.rejectLine, QStringLiteral("2\tZip Code\t\t-2"));
    EXPECT_EQ(mailing.pieces.rejectCount, 2);
    // In a text list the first record is not a heading.
    mailing.list.type = listio::kindAsciiComma;
    out = check({QStringLiteral("POSTAL")}, QStringLiteral("  "), 1);
    EXPECT_EQ(out.pieceValue, -200000);
    EXPECT_EQ(out.rejectLine, QStringLiteral("1\tPOSTAL\t\t-2"));
}

// The length of the Mailer ID sets the range of the serial: up to 9999999 with nine digits, up to
// 9999999999 with six. Code -8 stands for a serial that is missing, zero, malformed or out of
// range, code -9 for one already used.
TEST_F(RecordCheck, SerialNumbersFromASerialColumn)
{
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("2"));
    mailing.TColumnRoles[Role::serialread] = serialColumn;
    struct Case {
        const char* mailerId;
        const char* serial;
        qint64 accepted;   // 0: rejected
        int code;
    };
    // The order matters, because accepted serials are remembered from case to case. "0000123" is a
    // duplicate only because "123" came before it, which also shows that serials are compared as
    // numbers and not as text.
    const Case cases[] = {
        {"123456789", "123", 123, 0},
        {"123456789", " 0000124 ", 124, 0},
        {"123456789", "0000123", 0, -9},          // 123 again
        {"123456789", "9999999", 9999999, 0},
        {"123456789", "10000000", 0, -8},         // too large for a 9-digit Mailer ID
        {"123456", "10000000", 10000000, 0},
        {"123456", "4000000000", 4000000000LL, 0},
        {"123456789", "4000000001", 0, -8},
        {"123456", "9999999999", 9999999999LL, 0},
        {"123456", "12345678901", 0, -8},         // more than 10 digits
        {"123456789", "0", 0, -8},
        {"123456789", "", 0, -8},
        {"123456789", "12A", 0, -8},
        {"123456789", "-5", 0, -8},
    };
    int record = 0;
    for (const Case& c : cases) {
        // Set anew before each check, since the same text can be good or bad by this setting
        // alone: 10000000 is rejected with 123456789 and accepted with 123456.
        jobdata::mailer::mailerId.set(context.settings, QString::fromUtf8(c.mailerId));
        ++record;
        std::vector<QString> fields{QStringLiteral("60601"), QString(), QString(), QString::fromUtf8(c.serial)};
        const Outcome out = check(fields, QStringLiteral("IL"), record);
        EXPECT_EQ(out.serial, c.accepted) << c.serial;
        // The ZIP code is good in all these cases, so it stays in the packed value when the serial
        // is at fault: -8 * 100000 - 60601 = -860601.
        EXPECT_EQ(out.pieceValue, c.code == 0 ? 60601 : c.code * 100000 - 60601) << c.serial;
        const QString expectedLine =
            c.code == 0 ? QString() : QStringLiteral("%1\t60601\t\t%2").arg(record).arg(c.code);
        EXPECT_EQ(out.rejectLine, expectedLine) << c.serial;
    }
    // Without the serial source "2" the serial column is not looked at.
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("0"));
    // "junk" would get code -8 under source "2"; here the record passes and its serial stays 0.
    const Outcome out = check({QStringLiteral("60601"), QString(), QString(), QStringLiteral("junk")});
    EXPECT_EQ(out.pieceValue, 60601);
    EXPECT_EQ(out.serial, 0);
}

// With source "1" the serial is cut from a tracking number, so only the known lengths are
// accepted: 22 digits, or 30 and 34 with a routing part of 8 or 12 digits in front. Each accepted
// case sets the same Mailer ID as the one inside its number.
TEST_F(RecordCheck, SerialNumbersFromEarlierTrackingNumbers)
{
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));
    mailing.TColumnRoles[Role::tracking] = trackingColumn;
    struct Case {
        const char* mailerId;
        QString trackingNumber;
        qint64 accepted;
        int code;
    };
    const QString nine = tracking("123456789", "0123456");
    const QString six = tracking("123456", "0000654321");
    // In nine, the seven digits after the Mailer ID are 0123456, hence serial 123456; its second
    // use is a duplicate and gets code -9. The number with blanks comes to 22 digits once they are
    // dropped, and its serial part 0000776 gives 776. The case starting with 99999 has 27 digits,
    // so it is rejected although a complete number stands at its end.
    const Case cases[] = {
        {"123456789", nine, 123456, 0},
        {"123456", six, 654321, 0},
        {"123456789", nine, 0, -9},
        // The package barcode with its routing part: "420" and the ZIP code or ZIP+4.
        {"123456", QStringLiteral("42060601") + tracking("123456", "0000000777"), 777, 0},
        {"123456", QStringLiteral("420606011234") + tracking("123456", "0000000778"), 778, 0},
        // Blanks between digit groups.
        {"123456789", QStringLiteral("9205 5123 4567 8900 0077 67"), 776, 0},
        // Any other length is rejected, never cut into another serial.
        {"123456789", nine.left(21), 0, -8},
        {"123456789", nine + u'1', 0, -8},
        {"123456789", QStringLiteral("12345"), 0, -8},
        {"123456789", QString(), 0, -8},
        {"123456789", QStringLiteral("92055123456789012345X7"), 0, -8},
        {"123456789", QStringLiteral("99999") + tracking("123456", "0000000779"), 0, -8},
        {"123456789", tracking("123456789", "0000000"), 0, -8},   // serial 0
    };
    int record = 0;
    for (const Case& c : cases) {
        jobdata::mailer::mailerId.set(context.settings, QString::fromUtf8(c.mailerId));
        ++record;
        std::vector<QString> fields{QStringLiteral("60601"), QString(), QString(), QString(), c.trackingNumber};
        const Outcome out = check(fields, QStringLiteral("IL"), record);
        EXPECT_EQ(out.serial, c.accepted) << c.trackingNumber.toStdString();
        EXPECT_EQ(out.pieceValue, c.code == 0 ? 60601 : c.code * 100000 - 60601)
            << c.trackingNumber.toStdString();
    }

    // A USPS test-label run makes its own numbers: the column is not checked.
    mailing.uspsTestMode = true;
    // Outside test mode an "x" in this column would be rejected with code -8.
    Outcome out = check({QStringLiteral("60601"), QString(), QString(), QString(), QStringLiteral("x")});
    EXPECT_EQ(out.pieceValue, 60601);
    mailing.uspsTestMode = false;
}

// The ZIP code is judged first, and a reject there ends the check. The piece value holds a single
// code, and a serial must not be used up by a piece that is rejected for its ZIP code.
TEST_F(RecordCheck, ARejectedZipCodeSkipsTheSerialCheck)
{
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("2"));
    mailing.TColumnRoles[Role::serialread] = serialColumn;
    Outcome out = check({QStringLiteral("1234"), QString(), QString(), QStringLiteral("55")},
                        QStringLiteral("TX"), 1);
    EXPECT_EQ(out.pieceValue, -200000);
    EXPECT_EQ(out.serial, 0);
    // Its serial was not remembered, so the next record may use it.
    out = check({QStringLiteral("60601"), QString(), QString(), QStringLiteral("55")}, QStringLiteral("IL"), 2);
    EXPECT_EQ(out.pieceValue, 60601);
    EXPECT_EQ(out.serial, 55);
    // Entry 0 of the reject list is an empty placeholder, so the first real line is at index 1.
    EXPECT_EQ(mailing.pieces.rejectList, (QStringList{QString(), QStringLiteral("1\t1234\t\t-2")}));
    EXPECT_EQ(mailing.pieces.rejectCount, 1);

    // After the table is emptied for the next job, the same serial is new again.
    mailing.pieces.clear();
    out = check({QStringLiteral("60601"), QString(), QString(), QStringLiteral("55")}, QStringLiteral("IL"), 1);
    EXPECT_EQ(out.serial, 55);
}

// The row is the city in capitals, cut to 18 characters, then a blank and the two-character state.
// A blank or missing city leaves three blanks before the state. A missing state becomes two
// blanks, but with no column assigned at all both results are empty.
TEST_F(ListTest, CityAndState)
{
    struct Case {
        // A value of -1 means that the role has no column in the list.
        int cityColumn, stateColumn, cityStateColumn;
        const char16_t* value;   // the value of the first column named
        const char16_t* other;   // the state when city and state have columns of their own
        const char16_t* row;
        const char16_t* state;
    };
    // In a combined value, trailing blanks are dropped and the last two characters are the state.
    // The character before them goes too, then a comma or semicolon at the end of the city.
    // "Zürich;" thus yields state "H;" and city "ZÜRI". "AL 35" ends in digits, so its state comes
    // from the front and the whole value stays as the city. A city with a tab inside is treated as
    // blank. Ten "ß" become 20 letters and are cut to 18, so the cut has to follow the change to
    // capitals.
    const Case cases[] = {
        {-1, -1, 0, u"SPRINGFIELD, IL", u"", u"SPRINGFIELD IL", u"IL"},
        {-1, -1, 0, u"NEW YORK, NY  ", u"", u"NEW YORK NY", u"NY"},
        {-1, -1, 0, u"SPRINGFIELD,IL", u"", u"SPRINGFIELD IL", u"IL"},
        {-1, -1, 0, u"Oak Park; il", u"", u"OAK PARK IL", u"IL"},
        {-1, -1, 0, u"AL 35", u"", u"AL 35 AL", u"AL"},
        {-1, -1, 0, u"", u"", u"     ", u"  "},
        {0, 1, -1, u"chicago", u"il", u"CHICAGO IL", u"IL"},
        {0, 1, -1, u"chicago ", u"", u"CHICAGO   ", u"  "},
        {0, 1, -1, u"A CITY OF TWENTY FIVE CHR", u"IL", u"A CITY OF TWENTY F IL", u"IL"},
        {0, 1, -1, u"CHI\tCAGO", u"IL", u"   IL", u"IL"},
        {-1, 1, -1, u"", u"TX", u"   TX", u"TX"},
        {-1, -1, -1, u"CHICAGO", u"IL", u"", u""},
        // Letters outside ASCII, some of whose upper case is longer ("ß" is "SS").
        {0, 1, -1, u"ñandú straße ", u"tx", u"ÑANDÚ STRASSE TX", u"TX"},
        {0, 1, -1, u"ßßßßßßßßßß", u"il", u"SSSSSSSSSSSSSSSSSS IL", u"IL"},
        {-1, -1, 0, u"straße, by", u"", u"STRASSE BY", u"BY"},
        {-1, -1, 0, u"Zürich;  ", u"", u"ZÜRI H;", u"H;"},
    };
    for (const Case& c : cases) {
        mailing.TColumnRoles = listio::ColumnRoles();
        mailing.TColumnRoles[Role::city] = c.cityColumn;
        mailing.TColumnRoles[Role::state] = c.stateColumn;
        mailing.TColumnRoles[Role::citystate] = c.cityStateColumn;
        std::vector<QString> fields{QString::fromUtf16(c.value), QString::fromUtf16(c.other)};
        const listio::CityAndState place = listio::cityAndState(mailing.TColumnRoles, fields);
        EXPECT_EQ(place.row, QString::fromUtf16(c.row)) << QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(place.state, QString::fromUtf16(c.state)) << QString::fromUtf16(c.value).toStdString();
    }
    // A city-state value with trailing blanks is shortened in the record too.
    mailing.TColumnRoles = listio::ColumnRoles();
    mailing.TColumnRoles[Role::citystate] = 0;
    // The field is changed through the reference. Only the trailing blanks go; the comma stays, as
    // it is left out of the returned row alone.
    std::vector<QString> fields{QStringLiteral("NEW YORK, NY  ")};
    listio::cityAndState(mailing.TColumnRoles, fields);
    EXPECT_EQ(fields[0], QStringLiteral("NEW YORK, NY"));
}

// One value with a leading zero is enough to show that a column keeps its zeros; 501 by itself
// proves nothing. One three-digit delivery point likewise marks the column as three-digit. Values
// are trimmed first, so " 01234 " counts.
TEST_F(ListTest, PrePassLearnsWhetherTheListKeepsItsLeadingZeros)
{
    mailing.list.type = listio::kindAsciiMerge;
    mailing.list.encoding = listio::ListEncoding::Utf8;
    struct Case {
        const char* list;
        bool zip, zip4, dp3, dpZero;
    };
    // All cases share one mailing, so the pre-pass has to reset what it learnt before: the first
    // case sets the ZIP flag and the second expects it cleared, and both delivery point flags are
    // likewise set in one case and cleared in a later one.
    const Case cases[] = {
        {"ZIP,DP\n501,12\n01234,5\n", true, false, false, false},
        {"ZIP,DP\n501,012\n", false, false, true, true},
        {"ZIP,DP\n501,12\n60601,123\n", false, false, true, false},
        {"ZIP,DP\n501,05\n", false, false, false, true},
        {"ZIP,DP\n 01234 , 05 \n", true, false, false, true},
    };
    for (const Case& c : cases) {
        const QString path = writeList(QStringLiteral("flags.csv"), c.list);
        mailing.TColumnRoles = listio::ColumnRoles();
        mailing.TColumnRoles[Role::zip] = 0;
        mailing.TColumnRoles[Role::dp] = 1;
        // The header line of a merge list is not a record. The first text has three line breaks,
        // so two records. This relies on each text ending in a line break.
        const int records = QString::fromUtf8(c.list).count(u'\n') - 1;
        listio::ckLeadingZeroes(mailing, path, records, 2);
        EXPECT_EQ(mailing.pieces.zipKeepsLeadingZero, c.zip) << c.list;
        EXPECT_EQ(mailing.pieces.dpHasThreeDigits, c.dp3) << c.list;
        EXPECT_EQ(mailing.pieces.dpKeepsLeadingZero, c.dpZero) << c.list;
        EXPECT_EQ(mailing.pieces.mergeHeader, QStringLiteral("ZIP,DP"));
        EXPECT_EQ(mailing.pieces.listPath, path);
    }
    // The ZIP code in two columns: the add-on's zeros are learnt as well.
    const QString path = writeList(QStringLiteral("split.csv"), "ZIP,ZIP4\n501,89\n01234,0089\n");
    mailing.TColumnRoles = listio::ColumnRoles();
    mailing.TColumnRoles[Role::zip5] = 0;
    mailing.TColumnRoles[Role::zip4] = 1;
    // The second record decides both flags: 01234 for the ZIP code and 0089 for the add-on.
    listio::ckLeadingZeroes(mailing, path, 2, 2);
    EXPECT_TRUE(mailing.pieces.zipKeepsLeadingZero);
    EXPECT_TRUE(mailing.pieces.zip4KeepsLeadingZero);
}

// A comma list has no header, so its ten lines are ten records. Record 4 has the ZIP code 1234,
// which IL does not allow to be repaired, so the loop must go on past a reject.
TEST_F(ListTest, ReadingLoopFillsThePieceTableAndReportsProgress)
{
    mailing.list.type = listio::kindAsciiComma;
    mailing.list.encoding = listio::ListEncoding::Utf8;
    QByteArray bytes;
    for (int i = 1; i <= 10; ++i)
        bytes += QByteArray("NAME ") + QByteArray::number(i) + ",CHICAGO,IL," + (i == 4 ? "1234" : "60601") + "\n";
    const QString path = writeList(QStringLiteral("ten.csv"), bytes);
    mailing.TColumnRoles[Role::fullName] = 0;
    mailing.TColumnRoles[Role::city] = 1;
    mailing.TColumnRoles[Role::state] = 2;
    mailing.TColumnRoles[Role::zip] = 3;
    mailing.pieces.pieceCount = 10;
    // The pre-pass comes first because the ZIP check goes by the flags it sets.
    listio::ckLeadingZeroes(mailing, path, 10, 4);
    listio::inputRdr(mailing, context, path, 10, 4);

    // The count runs down and has to end at 0, with six steps for the ten records.
    EXPECT_EQ(progress.frames, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(progress.status, QStringLiteral("Reading Mailing List File"));
    EXPECT_EQ(progress.dims, 1);
    EXPECT_EQ(progress.stageChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(progress.panelShown, 1);

    // Ten records and a placeholder at index 0, so record n is found at index n. The placeholder
    // differs by list: pieceCity[0] is the text "0", while pieceRecord[0] is empty in the next
    // test.
    ASSERT_EQ(mailing.pieces.pieceZip.size(), 11u);
    EXPECT_EQ(mailing.pieces.pieceZip[1], 60601);
    EXPECT_EQ(mailing.pieces.pieceZip[4], -200000);
    EXPECT_EQ(mailing.pieces.pieceCity[1], QStringLiteral("CHICAGO IL"));
    EXPECT_EQ(mailing.pieces.pieceCity[0], QStringLiteral("0"));
    EXPECT_EQ(mailing.pieces.pieceRecord[1], QStringLiteral("NAME 1,CHICAGO,IL,60601"));
    EXPECT_EQ(mailing.pieces.pieceRecord.size(), 11);
    EXPECT_EQ(mailing.pieces.rejectList, (QStringList{QString(), QStringLiteral("4\t1234\t\t-2")}));
    EXPECT_EQ(mailing.pieces.rejectCount, 1);
    // A reject does not lower the piece count; it is counted in rejectCount alone.
    EXPECT_EQ(mailing.pieces.pieceCount, 10);
}

TEST_F(ListTest, TheReadingLoopNotesTheLineBreakAndStampInTheMailingItFills)
{
    // A CR LF list: the line break and the stamp the writer goes by are noted in that mailing's
    // list file.
    const QString path = writeList(QStringLiteral("crlf.csv"), "NAME,ZIP\r\nANN,60601\r\nBOB,1234\r\n");
    mailing.list.type = listio::kindAsciiMerge;
    mailing.TColumnRoles[Role::fullName] = 0;
    mailing.TColumnRoles[Role::zip] = 1;
    mailing.pieces.pieceCount = 2;
    listio::ckLeadingZeroes(mailing, path, 2, 2);
    listio::inputRdr(mailing, context, path, 2, 2);

    EXPECT_EQ(mailing.pieces.pieceZip, (std::vector<int>{0, 60601, -200000}));
    // The stored records carry neither CR nor LF, so the line break has to be kept separately in
    // lineBreak.
    EXPECT_EQ(mailing.pieces.pieceRecord, (QStringList{QString(), "ANN,60601", "BOB,1234"}));
    EXPECT_EQ(mailing.pieces.rejectList, (QStringList{QString(), QStringLiteral("2\t1234\t\t-2")}));
    EXPECT_EQ(mailing.pieces.mergeHeader, QStringLiteral("NAME,ZIP"));
    EXPECT_EQ(mailing.list.lineBreak, QStringLiteral("\r\n"));
    // The file has not changed since it was read, so a stamp taken now must equal the one noted
    // while reading.
    EXPECT_EQ(mailing.list.stampAsRead, listio::fileStampOf(path));
}

TEST_F(ListTest, SerialsSeenEarlierInTheSameMailingAreDuplicatesAndThoseOfAnotherAreNot)
{
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("2"));
    mailing.list.type = listio::kindAsciiMerge;
    mailing.TColumnRoles[Role::zip] = 0;
    mailing.TColumnRoles[Role::serialread] = 1;
    std::vector<QString> fields{QStringLiteral("60601"), QStringLiteral("55")};
    listio::badZipFinder(mailing, context, fields, u"IL", 1);
    // The record is filled again before each call because badZipFinder may change its fields in
    // place.
    fields = {QStringLiteral("60601"), QStringLiteral("55")};
    listio::badZipFinder(mailing, context, fields, u"IL", 2);
    EXPECT_EQ(mailing.pieces.serialNumberList, (std::vector<qint64>{0, 55, 0}));
    // The second record has the same serial, so it gets -9 * 100000 - 60601 = -960601 and serial
    // 0.
    EXPECT_EQ(mailing.pieces.pieceZip, (std::vector<int>{0, 60601, -960601}));

    // Another mailing has its own serials.
    jobdata::Mailing other;
    other.TColumnRoles = mailing.TColumnRoles;   // a list with the same columns
    fields = {QStringLiteral("60601"), QStringLiteral("55")};
    // Context is shared by both mailings, so this passes only if used serials are kept with the
    // mailing and not in the context.
    listio::badZipFinder(other, context, fields, u"IL", 1);
    EXPECT_EQ(other.pieces.serialNumberList, (std::vector<qint64>{0, 55}));
    EXPECT_EQ(other.pieces.pieceZip, (std::vector<int>{0, 60601}));
}
