// The pending manifest: whole files of fixture mailings against records written out field by
// field, the postage and fee rules piece by piece, and what happens when the data does not fit.
#include "shippingtest.h"

#include "labels/labels.h"
#include "shipping/manifest.h"

#include <vector>

using shippingtest::pieceLine;
using shippingtest::record;

namespace {

using Fields = std::vector<std::pair<int, const char*>>;

// Positions are the 1-based columns of the record layout. List a is written first and b over it,
// so fields common to all records can be shared and a single record can add or override some.
// Columns named by neither list stay blank, so a comparison also proves that nothing was written
// there.
QByteArray recordOf(int length, const Fields& a, const Fields& b = {})
{
    QByteArray r(length, ' ');
    for (const Fields* f : {&a, &b})
        for (const auto& [first, text] : *f) {
            // The text ends at its null byte, and the same number of bytes is replaced as is put
            // in, so the fields behind it keep their columns. A shorter text leaves the rest of
            // its field blank.
            const QByteArray t(text);
            // Layout columns count from 1 and bytes from 0: {47, "77001"} fills bytes 46 to 50.
            // The mid() calls in the tests below are shifted in the same way.
            r.replace(first - 1, t.size(), t);
        }
    // A text that runs past the last column makes the array longer, so the record is cut back to
    // its fixed length.
    return r.left(length);
}

// Fixture of all the tests here. The mailing, the context and the helpers that fill them come from
// the base class; a test changes the settings it cares about, writes the job files and then runs
// the manifest code on them.
class Manifest : public shippingtest::ShippingTest {
protected:
    // Reads the file anew at each call, so it shows what is on disk at that moment. A test that
    // compares before and after must call it again.
    QByteArray pending() { return testsupport::readFile(shipping::pendingManifestPath(mailing)); }
};

// ---- whole files ----

// Marketing Parcels, commercial, 8 ounces, entered at the SCF, with USPS Tracking and insurance of
// $75: four containers of every destination entry, one of them at a level without a price; names
// and ZIP codes in each of the forms the list may give them; one rejected piece (an empty line).
TEST_F(Manifest, MarketingParcelsMailingIsWrittenRecordByRecord)
{
    setClass("0", "3");
    // Eight ounces is half a pound: it shows up as 000005000 in column 363 (pounds with four
    // implied decimals) and as the factor .5 in the postage.
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("8"));
    // Entry kind 1 gives the letter S in column 52 of the header and in column 56 of each detail
    // record.
    jobdata::mailer::entryKind.set(context.settings, QStringLiteral("1"));
    jobdata::mailer::ownerMailerId.set(context.settings, QStringLiteral("123456"));  // the mailer's own: not written
    // No permit number with the mailer: the statement's permit line serves, not the agency cost code.
    jobdata::mailer::permitNumber.set(context.settings, QString());
    // Expected in column 275, filled with zeros on the left to ten digits: 0000000567. The 999 of
    // the next line must not turn up anywhere in the file.
    jobdata::statement::permitNo.set(context.settings, QStringLiteral("567"));
    jobdata::statement::fedCode.set(context.settings, QStringLiteral("999"));
    jobdata::extras::tracking.set(context.settings, QStringLiteral("t"));
    // Tracking and insurance fill the first two of five service slots: 920 with 39 cents and 930
    // with $2.70. The other three keep a blank code and the fee 000000.
    jobdata::extras::insuredUpTo500.set(context.settings, QStringLiteral("t"));
    jobdata::extras::insuredValue.set(context.settings, QStringLiteral("75.00"));
    // Containers are numbered from 1 in this order, and field 14 of a label line refers to that
    // number. The entry decides column 375 (DSCF gives S, DNDC gives B, None gives N) and the
    // package level decides the rate indicator in column 373.
    setContainers({{"DSCF", {"5D", "SCF"}}, {"DNDC", {"SCF"}}, {"None", {"MNDC"}}, {"DSCF", {"NDC"}}});
    // The first line is a heading and not a piece. The pieces cover the choices among the name
    // fields: a first and last name win over "occupant" in field 2, and "Or Current Resident"
    // gives way to the company. The ZIP code comes from field 9, with or without a hyphen, and
    // from field 10 when field 9 is empty.
    writeJobFiles({
        "0\tUSPS TRACKING #",
        pieceLine({{2, "JANE DOE"}, {4, "1 MAIN ST"}, {5, "APT 2"}, {9, "77001-1234"}, {12, "12"}, {14, "1"},
                   {15, "990770016800712345600041"}, {16, "4207700112349300112345600000000019"}}),
        pieceLine({{0, "ANN"}, {1, "LEE"}, {2, "occupant"}, {4, "2 OAK AVE"}, {9, "773011234"}, {12, "34"},
                   {14, "2"}, {15, "990773016800712345600042"}, {16, "4207730112349300112345600000000026"}}),
        "",
        pieceLine({{0, "Or Current Resident"}, {3, "ACME CO"}, {4, "3 ELM RD"}, {10, "77401"}, {11, ""},
                   {14, "3"}, {15, "990774016800712345600043"}, {16, "4207740100009300112345600000000033"}}),
        pieceLine({{2, "BOB"}, {4, "4 PINE LN"}, {9, "77002"}, {14, "4"}, {15, "990770026800712345600044"},
                   {16, "4207700200009300112345600000000040"}}),
    });

    shipping::createSsfFile(mailing, context);

    // The count in column 102 is 5: four detail records and the header itself. Neither the heading
    // line nor the empty line of the rejected piece is counted.
    const QByteArray header = record(130, {{1, "H1"}, {3, "93"}, {5, "750"}, {8, "123456"}, {14, "0000450907"},
                                           {24, "2"}, {37, "2"}, {52, "S"}, {53, "77001"}, {58, "0000"},
                                           {67, "000000"}, {75, "017"}, {78, "202602140905"}, {90, "9130"},
                                           {94, "M3.1.1"}, {102, "000000005"}, {111, "123456"}});
    // The columns that are the same in all four detail records; recordOf lays each piece's own
    // fields over them. From here on the name hides the fixture's mailing, so the call that needs
    // the mailing has to stand above this line.
    const Fields mailing = {
        {1, "D1"}, {37, "S2"}, {43, "C01 "}, {56, "S"}, {127, "SK"}, {261, "00000000"}, {269, "000000"},
        {275, "0000000567"}, {285, "01"}, {287, "77001"}, {325, "P"}, {362, "1"}, {363, "000005000"}, {372, "3"},
        {376, "00"}, {378, "00000"}, {383, "00000"}, {388, "00000"}, {393, "000000"},
        {399, "920"}, {402, "000039"}, {408, "930"}, {411, "000270"}, {420, "000000"}, {429, "000000"},
        {438, "000000"}, {444, "0007500"}, {451, "000000"}, {457, "0000"}, {463, "0000000"}, {472, "0000000"},
        {483, "0000000"}, {490, "000000000"}, {500, "1"}, {503, "N"}, {505, "1"},
        {703, "MY ADDRESS LINE 1 MY ADDRESS LINE 2"}, {751, "CITY"}, {779, "ST"}, {781, "77001"}};
    // Postage: piece price of the level plus the pound price of the entry for half a pound,
    // rounded up to the next tenth of a cent: .599 + .663 x .5 = .9305; .692 + .905 x .5 = 1.1445;
    // 1.340 + 1.150 x .5 = 1.915; an NDC package in a DSCF container, for which the category has no
    // line, pays what the statement charges it, the NDC price without entry: 1.006 + 1.150 x .5.
    const QByteArray expected = header + '\n'
        + recordOf(888, mailing,
                   {{3, "4207700112349300112345600000000019"}, {39, "001 "}, {47, "77001"}, {52, "1234"},
                    {93, "990770016800712345600041"}, {318, "0000931"}, {373, "5D"}, {375, "S"}, {506, "12"},
                    {579, "JANE DOE"}, {627, "1 MAIN ST APT 2"}})
        + '\n'
        + recordOf(888, mailing,
                   {{3, "4207730112349300112345600000000026"}, {39, "001 "}, {47, "77301"}, {52, "1234"},
                    {93, "990773016800712345600042"}, {318, "0001145"}, {373, "3D"}, {375, "B"}, {506, "34"},
                    {579, "ANN LEE"}, {627, "2 OAK AVE"}})
        + '\n'
        + recordOf(888, mailing,
                   {{3, "4207740100009300112345600000000033"}, {39, "001 "}, {47, "77401"},
                    {93, "990774016800712345600043"}, {318, "0001915"}, {373, "MB"}, {375, "N"},
                    {579, "ACME CO"}, {627, "3 ELM RD"}})
        + '\n'
        + recordOf(888, mailing,
                   {{3, "4207700200009300112345600000000040"}, {39, "001 "}, {47, "77002"},
                    {93, "990770026800712345600044"}, {318, "0001581"}, {373, "BM"}, {375, "S"}, {579, "BOB"},
                    {627, "4 PINE LN"}})
        + '\n';
    // The whole file is compared, so a stray byte in a blank column, a missing line feed or a
    // record too many fails as surely as a wrong field.
    EXPECT_EQ(pending(), expected);
}

// First-Class Package Service, irregular, 3.2 ounces, paid by meter, a nine-digit Mailer ID and a
// mail owner of its own; certified mail with restricted delivery and both return receipts; the
// return address ends in a ZIP+4.
TEST_F(Manifest, FirstClassMeteredMailingWithNineDigitMailerId)
{
    setClass("1", "4");
    // Machinability 1 makes the piece irregular, which adds .20 to the price.
    jobdata::mailtype::machinability.set(context.settings, QStringLiteral("1"));
    // The weight field and the price step differ here: 3.2 / 16 = .2 pound is written as
    // 000002000, while the postage is that of the next full ounce, 4.
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("3.2"));
    // A nine-digit ID fills columns 8 to 16 of the header and leaves seven digits for the number
    // behind it (0450907). With six digits that number starts at column 14 and has ten
    // (0000450907). Either way it ends at column 23, so column 24 and what follows never move.
    jobdata::mailer::mailerId.set(context.settings, QStringLiteral("901234567"));
    // This differs from the mailer's own ID, so it is written in column 84, unlike in the test
    // above.
    jobdata::mailer::ownerMailerId.set(context.settings, QStringLiteral("987654321"));
    jobdata::mailer::entryKind.set(context.settings, QStringLiteral("0"));
    // Goes to column 287 of the detail record only; the ZIP code in column 53 of the header stays
    // 77001.
    jobdata::mailer::permitZip.set(context.settings, QStringLiteral("77002"));
    // Written in column 292, filled with zeros on the left to twenty digits. Column 275, where the
    // first test has its permit number, stays blank for metered mail.
    jobdata::mailer::meterSerial.set(context.settings, QStringLiteral("12345678"));
    // The leading blanks must go: column 703 starts with the 1 of "100 STATE ST". With the second
    // line empty, nothing is joined behind it.
    jobdata::mailer::returnAddress1.set(context.settings, QStringLiteral("  100 STATE ST"));
    jobdata::mailer::returnAddress2.set(context.settings, QString());
    jobdata::mailer::returnCityStZip.set(context.settings, QStringLiteral("SPRINGFIELD IL 62701-1234"));
    jobdata::statement::postageType.set(context.settings, QStringLiteral("meter"));
    jobdata::statement::ownerCrid.set(context.settings, QStringLiteral("7654321"));
    // Four flags give three codes, because restricted delivery (7) merges with certified mail (5)
    // into 911 at $8.55. The two return receipts follow as 955 and 957.
    setExtras({5, 7, 9, 10});
    setContainers({{"None", {""}}});
    writeJobFiles({
        "1\tUSPS CERTIFIED MAIL",
        pieceLine({{2, "SAM ROE"}, {4, "9 BAY ST"}, {9, "10001"}, {12, "99"}, {14, "1"},
                   {15, "990100016800790123456700001"}, {16, "4201000100009290390123456700000014"}}),
    });

    shipping::createSsfFile(mailing, context);

    // Two records in all, the header and one detail. Column 52 is blank because entry kind 0 has
    // no letter.
    const QByteArray header = record(130, {{1, "H1"}, {3, "92"}, {5, "750"}, {8, "901234567"}, {17, "0450907"},
                                           {24, "7"}, {37, "2"}, {53, "77001"}, {58, "0000"}, {67, "000000"},
                                           {75, "017"}, {78, "202602140905"}, {90, "9130"}, {94, "M3.1.1"},
                                           {102, "000000002"}, {111, "901234567"}});
    // 4 ounces' price 2.66 and the irregular surcharge .20; no container code for First-Class.
    const QByteArray detail = record(
        888, {{1, "D1"}, {3, "4201000100009290390123456700000014"}, {37, "FC"}, {39, "903 "}, {43, "C01 "},
              {47, "10001"}, {84, "987654321"}, {127, "SK"}, {201, "7654321"}, {261, "00000000"}, {269, "000000"},
              {285, "06"}, {287, "77002"}, {292, "00000000000012345678"}, {318, "0002860"}, {325, "P"}, {362, "1"},
              {363, "000002000"}, {372, "4"}, {373, "SP"}, {375, "N"}, {376, "00"}, {378, "00000"}, {383, "00000"},
              {388, "00000"}, {393, "000000"}, {399, "911"}, {402, "000855"}, {408, "955"}, {411, "000275"},
              {417, "957"}, {420, "000150"}, {429, "000000"}, {438, "000000"}, {444, "0000000"}, {451, "000000"},
              {457, "0000"}, {463, "0000000"}, {472, "0000000"}, {483, "0000000"}, {490, "000000000"}, {500, "1"},
              {503, "N"}, {505, "1"}, {506, "99"}, {579, "SAM ROE"}, {627, "9 BAY ST"}, {703, "100 STATE ST"},
              {751, "SPRINGFIELD"}, {779, "IL"}, {781, "62701"}});
    EXPECT_EQ(pending(), header + '\n' + detail + '\n');
}

// Bound Printed Matter, 1.5 pounds, not presorted, entered at the NDC of an ASF area; USPS Tracking
// has no fee for it; the zone is written.
TEST_F(Manifest, BoundPrintedMatterWritesTheZoneAndTheHalfPoundStep)
{
    setClass("3", "4");
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("24"));
    // Entry kind 2 combined with the ASF mark set below gives the letter F in both the header and
    // the detail record.
    jobdata::mailer::entryKind.set(context.settings, QStringLiteral("2"));
    jobdata::mailer::homeZip.set(context.settings, QStringLiteral("77001"));
    // The chart is indexed by the first three digits of a ZIP code; 770 is the prefix of the home
    // ZIP code 77001 set just above, so the two lines must be changed together.
    context.references.asfChart[770] = 1;
    setExtras({1});
    // The container says PRESORT, yet the piece is charged and marked as not presorted (NP): the
    // number of pieces decides that, and one piece is far below the 300 that the postage table
    // below shows to be needed.
    setContainers({{"DNDC", {"PRESORT"}}});
    writeJobFiles({"3", pieceLine({{2, "PAT"}, {4, "5 SEA RD"}, {9, "77301"}, {14, "1"},
                                   {15, "990773016800712345600041"}, {16, "4207730100009392012345600000000019"}})});

    shipping::createSsfFile(mailing, context);

    const QList<QByteArray> lines = pending().split('\n');
    // Splitting at line feeds gives one entry more than there are records, because the last record
    // ends with a line feed too. The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].mid(51, 1), "F");  // entry facility type in the header
    const QByteArray& d = lines[1];
    EXPECT_EQ(d.mid(36, 2), "BB");
    EXPECT_EQ(d.mid(55, 1), "F");
    // 1.5 lb in zone 5: the 1.5-lb step of the not-presorted prices.
    EXPECT_EQ(d.mid(317, 7), "0002840");
    // 24 ounces are 1.5 pounds, and with four implied decimals that is 15000 in nine digits.
    EXPECT_EQ(d.mid(362, 9), "000015000");
    // Four neighbouring fields read at once: 4 in column 372, the rate indicator NP, the entry B
    // for DNDC and the zone 05. The parcels and First-Class records above carry 00 in the zone's
    // place.
    EXPECT_EQ(d.mid(371, 6), "4NPB05");
    // The first two service slots, nine columns each: tracking is still declared as 920 although
    // its fee is zero, and the unused second slot has a blank code but a fee of zeros.
    EXPECT_EQ(d.mid(398, 18), "920000000   000000");
}

TEST_F(Manifest, CountHeaderEmptyLinesAndNoSortResults)
{
    setClass("1", "4");
    setExtras({});
    setContainers({{"None", {""}}});
    // The same line serves for both pieces; what matters here is how many records come out, not
    // what they hold.
    const QByteArray piece = pieceLine({{2, "A"}, {9, "10001"}, {14, "1"}, {16, "4201000100009300112345600000000019"}});
    writeJobFiles({"1", piece, "", piece});
    shipping::createSsfFile(mailing, context);
    const QList<QByteArray> lines = pending().split('\n');
    ASSERT_EQ(lines.size(), 4);  // header, two details, nothing after the last line feed
    // One header and two details; the empty line between the pieces adds nothing to the count.
    EXPECT_EQ(lines[0].mid(101, 9), "000000003");
    EXPECT_EQ(lines[1].size(), 888);
    EXPECT_EQ(lines[2].size(), 888);
    EXPECT_EQ(lines[3], "");
    // Extra services not chosen: five empty pairs.
    EXPECT_EQ(lines[1].mid(398, 45), QByteArray("   000000").repeated(5));

    // Without the sort results file nothing is written.
    QFile::remove(support(QStringLiteral("z$print")));
    // The manifest of the first run has to go, or the check below would find that file and say
    // nothing about the second run. The run without sort results is expected to return quietly,
    // not to throw.
    QFile::remove(shipping::pendingManifestPath(mailing));
    shipping::createSsfFile(mailing, context);
    EXPECT_FALSE(QFile::exists(shipping::pendingManifestPath(mailing)));
}

// Names and addresses in the label data file's code page reach the manifest byte for byte, cut at
// the field's width like any other text; the manifest of the same lines as text is the same file.
TEST_F(Manifest, NamesAndAddressesKeepTheirWindows1252Letters)
{
    setClass("1", "4");
    setExtras({});
    setContainers({{"None", {""}}});
    // Four bytes, 43 letters and three more bytes make 50. The cut at 48 keeps the first \xC9 and
    // drops \x93\xC9, so a letter beyond ASCII sits exactly on the last column.
    const QByteArray longName = "ZO\xCB " + QByteArray(43, 'A') + "\xC9\x93\xC9";   // 50 bytes
    // Literals such as "N\xDA\xD1" "EZ" are split because a hexadecimal escape takes in every
    // hexadecimal digit that follows it; unsplit, the E would become part of the escape.
    const QList<QByteArray> lines = {
        "1",
        pieceLine({{0, "JOS\xC9"}, {1, "N\xDA\xD1" "EZ"}, {4, "12 RUE DE L\x92\xC9GLISE"}, {5, "\x80 5"},
                   {9, "10001"}, {14, "1"}, {16, "4201000100009300112345600000000019"}}),
        pieceLine({{2, longName.constData()}, {4, "1 MAIN ST"}, {9, "10001"}, {14, "1"},
                   {16, "4201000100009300112345600000000026"}}),
        pieceLine({{0, "occupant"}, {3, "CAF\xC9 \x93LUNA\x94"}, {4, "\x8A\x9A \xFF\x81"}, {9, "10001"}, {14, "1"},
                   {16, "4201000100009300112345600000000033"}}),
    };
    writeJobFiles(lines);
    shipping::createSsfFile(mailing, context);
    const QList<QByteArray> records = pending().split('\n');
    ASSERT_EQ(records.size(), 5);
    struct Case {
        QByteArray name;
        QByteArray address;
    };
    // The bytes are expected unchanged, with one exception: \x81 has no character in the code page
    // and becomes a question mark, while \xFF beside it is a proper letter and stays.
    const Case cases[] = {
        {"JOS\xC9 N\xDA\xD1" "EZ", "12 RUE DE L\x92\xC9GLISE \x80 5"},
        {longName.left(48), "1 MAIN ST"},
        {"CAF\xC9 \x93LUNA\x94", "\x8A\x9A \xFF?"},
    };
    // Name and address are 48 columns each, from 579 and 627, padded with blanks. Record 0 is the
    // header, hence k + 1.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(records[k + 1].mid(578, 48), cases[k].name.leftJustified(48, ' ')) << k;
        EXPECT_EQ(records[k + 1].mid(626, 48), cases[k].address.leftJustified(48, ' ')) << k;
    }
    // The same lines decoded to text and given to manifestBytes must yield the very bytes that
    // createSsfFile wrote from the file, so the two ways in cannot drift apart unnoticed.
    QStringList text;
    for (const QByteArray& line : lines)
        text.append(platform::fromWindows1252(line));
    EXPECT_EQ(shipping::manifestBytes(mailing, context, text), pending());
}

// A TAB or a "|" ends a field, in any mix; text after the last field is ignored. The container is
// found from its number however the number is written.
TEST_F(Manifest, FieldsEndAtTabOrBarAndContainersAreFoundByTheirNumber)
{
    setClass("0", "3");
    setExtras({});
    setContainers({{"DSCF", {"5D"}}, {"DNDC", {"SCF"}}});
    QByteArray bars = pieceLine({{0, "ANN"}, {1, "LEE"}, {4, "2 OAK AVE"}, {5, "UNIT 9"}, {9, "77301-1234"},
                                 {12, "34"}, {14, "2"}, {15, "990773016800712345600042"},
                                 {16, "4207730112349300112345600000000026"}, {18, "LABEL"}});
    // Each separator is exchanged one for one, so the fields keep their numbers.
    bars.replace('\t', '|');
    // The container number is written "002" here and " 1 " in the last piece below. Both must be
    // read as numbers: comparing the text would find neither container.
    QByteArray mixed = pieceLine({{2, "BOB"}, {4, "4 PINE LN"}, {9, "77002"}, {14, "002"},
                                  {16, "4207700200009300112345600000000040"}});
    // Four separators are replaced by four, so no field moves. The tabs left over around them give
    // a line with both kinds side by side and empty fields between them.
    mixed.replace("\t\t\t\t", "\t|\t|");
    writeJobFiles({
        "0",
        bars + "|EXTRA|FIELDS",
        mixed,
        pieceLine({{2, "CY"}, {9, "77401"}, {14, " 1 "}, {16, "4207740100009300112345600000000033"}}),
    });
    shipping::createSsfFile(mailing, context);
    const QList<QByteArray> records = pending().split('\n');
    ASSERT_EQ(records.size(), 5);
    struct Case {
        const char* tracking;
        const char* name;
        const char* address;
        const char* zip;
        const char* rateAndEntry;  // positions 373-375
    };
    // Containers 1 and 2 differ in both level and entry, so 5DS against 3DB shows which one was
    // found. A five-digit ZIP code leaves the four columns behind it blank.
    const Case cases[] = {
        {"4207730112349300112345600000000026", "ANN LEE", "2 OAK AVE UNIT 9", "773011234", "3DB"},
        {"4207700200009300112345600000000040", "BOB", "4 PINE LN", "77002    ", "3DB"},
        {"4207740100009300112345600000000033", "CY", "", "77401    ", "5DS"},
    };
    for (int k = 0; k < 3; ++k) {
        const QByteArray& r = records[k + 1];
        ASSERT_EQ(r.size(), 888) << k;
        EXPECT_EQ(r.mid(2, 34), cases[k].tracking) << k;
        EXPECT_EQ(r.mid(46, 9), cases[k].zip) << k;
        EXPECT_EQ(r.mid(372, 3), cases[k].rateAndEntry) << k;
        EXPECT_EQ(r.mid(578, 48), QByteArray(cases[k].name).leftJustified(48, ' ')) << k;
        EXPECT_EQ(r.mid(626, 48), QByteArray(cases[k].address).leftJustified(48, ' ')) << k;
    }
    EXPECT_EQ(records[1].mid(505, 2), "34");
    // Field 15 goes to a column group 34 wide; its 24 digits stand at the left and blanks fill the
    // rest.
    EXPECT_EQ(records[1].mid(92, 34), QByteArray("990773016800712345600042").leftJustified(34, ' '));
}

// The five bytes the code page leaves undefined become '?' wherever they lie in a field, also in
// the second of two joined texts; what is cut off at the field's width is not looked at.
TEST_F(Manifest, UndefinedBytesBecomeQuestionMarksAnywhereInAField)
{
    setClass("1", "4");
    setExtras({});
    setContainers({{"None", {""}}});
    // The text is 64 bytes long. Its first 23, with \x81 and \x8D among them, and 25 of the forty
    // X fit into the 48 columns. The \x9D at the very end lies beyond the cut and must leave no
    // trace.
    const QByteArray longAddress = "1\x81 MAIN STREET NORTH \x8D\xE9" + QByteArray(40, 'X') + "\x9D";
    // The undefined bytes stand first, last, inside, five in a row, and at the end of the second
    // of two joined texts. A replacement that stops after the first hit or looks at one text only
    // would fail here.
    writeJobFiles({
        "1",
        pieceLine({{0, "\x8FJO"}, {1, "SMITH-JONES \x90"}, {4, longAddress.constData()}, {9, "10001"},
                   {14, "1"}, {16, "4201000100009300112345600000000019"}}),
        pieceLine({{3, "ACME\x9D\x81\x8D\x8F\x90 AND SONS \x93LTD\x94"}, {4, "2 ELM"}, {5, "SUITE \x81"},
                   {9, "10001"}, {14, "1"}, {16, "4201000100009300112345600000000026"}}),
    });
    shipping::createSsfFile(mailing, context);
    const QList<QByteArray> records = pending().split('\n');
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[1].mid(578, 48), QByteArray("?JO SMITH-JONES ?").leftJustified(48, ' '));
    EXPECT_EQ(records[1].mid(626, 48), "1? MAIN STREET NORTH ?\xE9" + QByteArray(25, 'X'));
    EXPECT_EQ(records[2].mid(578, 48), QByteArray("ACME????? AND SONS \x93LTD\x94").leftJustified(48, ' '));
    EXPECT_EQ(records[2].mid(626, 48), QByteArray("2 ELM SUITE ?").leftJustified(48, ' '));
}

// The records of a large mailing reach the file in blocks of about a megabyte: a record that
// does not fit in one block goes whole into the next.
TEST_F(Manifest, RecordsAcrossTheWriteBlocksStayWholeAndInOrder)
{
    setClass("1", "4");
    setExtras({});
    setContainers({{"None", {""}}});
    // 2500 records of 889 bytes are 2,222,500 bytes, which is enough to cross the limit of a block
    // more than once. Far fewer pieces would fit into one block and test nothing.
    const int pieces = 2500;  // about 2.2 MB of records
    QList<QByteArray> lines = {"1"};
    for (int i = 0; i < pieces; ++i) {
        // Five digits at all times, so the tracking number keeps its 34 digits and each record can
        // be told from its neighbours.
        const QByteArray number = QByteArray::number(i).rightJustified(5, '0');
        lines.append(pieceLine({{2, "ADDRESSEE " + number}, {9, "10001"}, {14, "1"},
                                {16, "42010001000093001123456000000" + number}}));
    }
    writeJobFiles(lines);
    shipping::createSsfFile(mailing, context);
    const QByteArray file = pending();
    // 130 bytes of header and 888 of a detail record, each with its line feed. The size is checked
    // first, because the loop below finds the records by their offset alone.
    ASSERT_EQ(file.size(), 131 + pieces * 889);
    for (int i = 0; i < pieces; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(5, '0');
        const QByteArray r = file.mid(131 + qsizetype(i) * 889, 889);
        // "D1" and the 34 digits of the tracking number, which hold the piece's place in the list.
        // One byte lost or doubled at a block limit would shift this and every later record.
        ASSERT_EQ(r.left(36), "D142010001000093001123456000000" + number) << i;
        ASSERT_EQ(r.mid(578, 15), "ADDRESSEE " + number) << i;
        ASSERT_EQ(r.back(), '\n') << i;
    }
}

// ---- faults: nothing half-written, nothing from another mailing ----

TEST_F(Manifest, LabelDataOfAnotherSortIsRefusedAndTheFileLeftAlone)
{
    setClass("1", "4");
    setExtras({});
    setContainers({{"None", {""}}});
    // The sort has container 1 only, so 7 must come from other label data.
    writeJobFiles({"1", pieceLine({{2, "A"}, {9, "10001"}, {14, "7"}, {16, "4201000100009300112345600000000019"}})});
    // An earlier manifest is put in place first, so the test can tell a file left alone from one
    // that was emptied, removed or replaced.
    testsupport::writeFile(shipping::pendingManifestPath(mailing), "earlier\n");
    try {
        shipping::createSsfFile(mailing, context);
        FAIL() << "a container the sort does not have was accepted";
    } catch (const shipping::ManifestError& e) {
        EXPECT_STREQ(e.what(), "The label data file names container \"7\", which the sorted mailing does not have, "
                               "so no manifest was written. Please sort the mailing list again.");
    }
    EXPECT_EQ(pending(), "earlier\n");
}

TEST_F(Manifest, MissingInsuredOrRegisteredValueStopsWithAMessage)
{
    setClass("0", "3");
    setContainers({{"None", {"NDC"}}});
    writeJobFiles({"0", pieceLine({{2, "A"}, {9, "10001"}, {14, "1"}, {16, "4201000100009300112345600000000019"}})});
    struct Case {
        int flag;
        const char* text;
    };
    // Flag 2 needs the insured value and flag 6 the registered one. Both values are cleared each
    // time, so the message also shows that only the value of the chosen service is asked for.
    for (const Case& c : {Case{2, "The insured value in the extra services is missing or is not an amount of money, "
                                  "so the manifest could not be written. Please set it in the extra services and "
                                  "sort again."},
                          Case{6, "The registered value in the extra services is missing or is not an amount of "
                                  "money, so the manifest could not be written. Please set it in the extra "
                                  "services and sort again."}}) {
        setExtras({c.flag});
        jobdata::extras::insuredValue.set(context.settings, QString());
        jobdata::extras::registeredValue.set(context.settings, QString());
        try {
            shipping::createSsfFile(mailing, context);
            ADD_FAILURE() << "flag " << c.flag;
        } catch (const shipping::ManifestError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromLatin1(c.text));
        }
        // The error must come before a file appears at the manifest's path. This matters for the
        // second case as well, which would otherwise meet a leftover of the first.
        EXPECT_FALSE(QFile::exists(shipping::pendingManifestPath(mailing)));
    }
}

// ---- fields ----

TEST_F(Manifest, FixedInsertPadsCutsAndNeverMovesAField)
{
    struct Case {
        const char* value;
        const char* record;
        int first;
        int last;
        const char* result;
    };
    // Both first and last belong to the field, counted from 1, so its width is last - first + 1:
    // columns 3 to 6 take four characters. An empty value blanks the field instead of leaving the
    // old text there.
    const Case cases[] = {
        {"AB", "..........", 3, 6, "..AB  ...."},
        {"ABCDEFG", "..........", 3, 6, "..ABCD...."},
        {"", "..........", 1, 2, "  ........"},
        {"XY", "....", 3, 6, "..XY  "},  // a short record grows with blanks
    };
    for (const Case& c : cases)
        EXPECT_EQ(shipping::fixedinsert(QString::fromLatin1(c.value), QString::fromLatin1(c.record), c.first, c.last),
                  QString::fromLatin1(c.result))
            << c.value << " " << c.first;
}

TEST_F(Manifest, WeightTextInPoundsWithFourImpliedDecimals)
{
    struct Case {
        const char* ounces;
        const char* text;
    };
    // Ounces / 16 x 10000, rounded to the nearest unit: 1 ounce gives 625, and 3.3 ounces give
    // 2062.5, which goes up to 2063. An empty setting counts as zero and is not an error.
    for (const Case& c : {Case{"1.0000", "000000625"}, Case{"16", "000010000"}, Case{"", "000000000"},
                          Case{"3.3", "000002063"}, Case{"3.4", "000002125"}, Case{"8", "000005000"}}) {
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(c.ounces));
        EXPECT_EQ(shipping::manifestWeightText(mailing, context.settings), QString::fromLatin1(c.text)) << c.ounces;
    }
    // In a test run the weight is fixed at half a pound whatever the setting says; 12 ounces would
    // otherwise give 000007500.
    mailing.uspsTestMode = true;
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("12"));
    EXPECT_EQ(shipping::manifestWeightText(mailing, context.settings), QStringLiteral("000005000"));
}

// A weight nine digits cannot carry stops the manifest with a message of a readable length, however
// wild the number a damaged settings file holds.
TEST_F(Manifest, AWeightTooLargeForNineDigitsIsRefusedInAShortMessage)
{
    struct Case {
        const char* ounces;
        const char* shown;
    };
    // The limit applies to the rounded number: 1599999.9992 ounces are 999999999.5 units, which
    // round up to ten digits and are refused. The message shows at most 15 significant digits,
    // with an exponent for huge values; written out in full, 1e308 would run to 309 digits.
    for (const Case& c : {Case{"1e308", "1e+308"}, Case{"1600000", "1600000"}, Case{"1599999.9992", "1599999.9992"},
                          Case{"1.7976931348623157e308", "1.79769313486232e+308"}}) {
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(c.ounces));
        try {
            shipping::manifestWeightText(mailing, context.settings);
            ADD_FAILURE() << c.ounces << " gave a weight text";
        } catch (const shipping::ManifestError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("The piece weight in the mail type settings (%1 ounces) is more than a manifest "
                                     "can carry, so the manifest could not be written. Please enter the weight of "
                                     "one piece in ounces and sort the mailing again.")
                          .arg(QLatin1String(c.shown)));
        }
    }
    // The heaviest weight the field carries still goes in.
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("1599999.9984"));
    // 1599999.9984 / 16 is 99999.9999 pounds, which is exactly nine nines.
    EXPECT_EQ(shipping::manifestWeightText(mailing, context.settings), QStringLiteral("999999999"));
}

TEST_F(Manifest, ReturnAddressAndZipForms)
{
    setClass("1", "4");
    setExtras({});
    setContainers({{"None", {""}}});
    struct Case {
        const char* returnLine;
        const char* city;
        const char* state;
        const char* zip;
    };
    // The line is read from its end: the last word is the ZIP code, the one before it the state,
    // and the rest is the city, so "NEW YORK" keeps its blank. The ZIP field has five columns and
    // drops the +4.
    for (const Case& c : {Case{"SPRINGFIELD IL 62701-1234", "SPRINGFIELD", "IL", "62701"},
                          Case{"SPRINGFIELD IL 62701", "SPRINGFIELD", "IL", "62701"},
                          Case{"NEW YORK NY 10001", "NEW YORK", "NY", "10001"}}) {
        jobdata::mailer::returnCityStZip.set(context.settings, QString::fromLatin1(c.returnLine));
        // The final argument is the number of lines in the label data with the heading included,
        // so one piece is passed as 2.
        const QString d =
            shipping::ssfdetail(mailing, context, QString::fromLatin1(pieceLine({{9, "12345-6789"}, {14, "1"}})),
                                QStringLiteral("000000625"), 2);
        EXPECT_EQ(d.mid(750, 28), QString::fromLatin1(c.city).leftJustified(28)) << c.returnLine;
        EXPECT_EQ(d.mid(778, 2), QString::fromLatin1(c.state));
        EXPECT_EQ(d.mid(780, 5), QString::fromLatin1(c.zip));
        // The addressee's ZIP+4 is written without its hyphen, nine digits in nine columns.
        EXPECT_EQ(d.mid(46, 9), QStringLiteral("123456789"));
    }
}

// ---- postage ----

struct RateCase {
    // Printed when a check fails; it also gives the price rule that the row is there for.
    const char* what;
    // As setClass takes it: "0" Marketing Mail, "1" First-Class, "3" Bound Printed Matter, "4" the
    // PSLW rows.
    const char* mailClass;
    const char* size;
    const char* nonprofit;
    // "1" for irregular, "0" for machinable; it is stored as the machinability setting.
    const char* irregular;
    const char* ounces;
    const char* entry;
    // The package level of the container; empty when it has none.
    const char* level;
    // Pieces without the heading line; the loop adds one for it where the code expects lines.
    int pieces;
    const char* zip;
    // Seven digits in tenths of a cent: 0000786 is $.786.
    const char* postage;
    // Columns 373 and 374 of the detail record, two blanks where there is no package level.
    const char* indicator;
};

TEST_F(Manifest, PostageOfEachClassLevelEntryAndWeight)
{
    // Light Marketing parcels pay a piece price alone up to and including 3.3 ounces. The rows at
    // 3.3 and 3.3001 share the weight text 000002063, so the step has to be decided from the
    // ounces in the settings: the irregular parcel pays .739 at 3.3, but .626 + .549 x .2063 =
    // .7393, rounded up to .740, just above it. Machinable pieces pay by the pound even at 1
    // ounce: .626 + .549 x .0625 = .6603, so .661.
    const RateCase cases[] = {
        {"MM parcels 3.3 oz: piece price only", "0", "3", "0", "0", "3.3", "DNDC", "5D", 10, "77301", "0000786", "5D"},
        {"MM parcels 3.4 oz: .599 + .905 x .2125", "0", "3", "0", "0", "3.4", "DNDC", "5D", 10, "77301", "0000792",
         "5D"},
        {"MM parcels nonprofit light", "0", "3", "1", "0", "3.3", "None", "NDC", 10, "77301", "0001106", "ND"},
        {"MM parcels 3.3001 oz: .599 + .905 x .2063", "0", "3", "0", "0", "3.3001", "DNDC", "5D", 10, "77301",
         "0000786", "5D"},
        {"MM irregular parcels light: the nonprofit set", "0", "4", "1", "1", "3.3", "DSCF", "5D", 10, "77301",
         "0000739", "N5"},
        {"MM irregular parcels 3.3001 oz: .626 + .549 x .2063", "0", "4", "1", "1", "3.3001", "DSCF", "5D", 10,
         "77301", "0000740", "N5"},
        {"MM machinable 1 oz: .626 + .549 x .0625", "0", "4", "1", "0", "1", "DSCF", "5D", 10, "77301", "0000661",
         "N5"},
        {"MM machinable 3.3 oz: .626 + .549 x .2063", "0", "4", "1", "0", "3.3", "DSCF", "5D", 10, "77301",
         "0000740", "N5"},
        {"MM machinable at SCF: the NDC price without entry, .912 + 1.057 x .5", "0", "4", "1", "0", "8", "DSCF",
         "SCF", 10, "77301", "0001441", "NT"},
        {"MM irregular heavy: .788 + .549 x .5", "0", "4", "0", "1", "8", "DSCF", "SCF", 10, "77301", "0001063",
         "3D"},
        {"MM parcels nonprofit heavy: 1.246 + .941 x .5", "0", "3", "1", "0", "8", "None", "MNDC", 10, "77301",
         "0001717", "NM"},
        {"MM 5D without entry: the NDC price, 1.006 + 1.150 x .5", "0", "3", "0", "0", "8", "None", "5D", 10,
         "77301", "0001581", "5D"},
        {"MM container without package level: the NDC price", "0", "3", "0", "0", "8", "None", "", 10, "77301",
         "0001581", "  "},
        {"FC 3.2 oz takes 4 oz", "1", "4", "0", "0", "3.2", "None", "", 10, "77301", "0002660", "SP"},
        {"FC 4.0 oz irregular", "1", "4", "0", "1", "4.0", "None", "", 10, "77301", "0002860", "SP"},
        {"FC 16 oz", "1", "4", "0", "0", "16", "None", "", 10, "77301", "0004940", "SP"},
        {"PSLW irregular 5 oz DNDC SCF", "4", "4", "0", "1", "5", "DNDC", "SCF", 10, "77301", "0002390", "DE"},
        {"PSLW machinable 5 oz DNDC SCF: no SCF line, the NDC price", "4", "4", "0", "0", "5", "DNDC", "SCF", 10,
         "77301", "0002710", "DE"},
        {"PSLW 4.5 oz takes 5 oz, DSCF 5D", "4", "4", "0", "0", "4.5", "DSCF", "5D", 10, "77301", "0001750", "DF"},
        {"PSLW SCF without entry: the NDC price", "4", "4", "0", "0", "5", "None", "SCF", 10, "77301", "0003070",
         "DE"},
        {"BPM 299 pieces not presorted", "3", "4", "0", "0", "24", "None", "", 299, "77301", "0002840", "NP"},
        {"BPM 300 pieces presorted: 1.469 + .334 x 1.5", "3", "4", "0", "0", "24", "None", "", 300, "77301",
         "0001970", "PR"},
        {"BPM presorted half pound pays one pound", "3", "4", "0", "0", "8", "None", "", 300, "77301", "0001803",
         "PR"},
        {"BPM zone 1 as zones 1-2", "3", "4", "0", "0", "16", "None", "", 10, "10001", "0002580", "NP"},
        {"BPM zone 2 as zones 1-2", "3", "4", "0", "0", "16", "None", "", 10, "20001", "0002580", "NP"},
        {"BPM zone 9 as zones 8-9", "3", "4", "0", "0", "16", "None", "", 10, "30001", "0003180", "NP"},
        {"BPM 1.3 lb takes 1.5", "3", "4", "0", "0", "20.8", "None", "", 10, "77301", "0002840", "NP"},
        {"BPM 1.7 lb takes 2", "3", "4", "0", "0", "27.2", "None", "", 10, "77301", "0002980", "NP"},
        {"BPM 5.3 lb takes 6", "3", "4", "0", "0", "84.8", "None", "", 10, "77301", "0004540", "NP"},
    };
    setExtras({});
    for (const RateCase& c : cases) {
        setClass(c.mailClass, c.size);
        jobdata::mailtype::priceCategory.set(context.settings, QString::fromLatin1(c.nonprofit));
        jobdata::mailtype::machinability.set(context.settings, QString::fromLatin1(c.irregular));
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(c.ounces));
        // Puts this case's container in as number 1, the number that both calls below ask for.
        setContainers({{c.entry, {c.level}}});
        // Must follow the setting of the ounces above, since the text is derived from them.
        const QString weight = shipping::manifestWeightText(mailing, context.settings);
        // The code receives the line count, so the limit of 300 pieces lies between 300 and 301
        // here: 299 pieces passed as 300 are still not presorted.
        EXPECT_EQ(shipping::ssfRateCalc(mailing, context, QStringLiteral("1"), QString::fromLatin1(c.zip), weight,
                                        c.pieces + 1),
                  QString::fromLatin1(c.postage))
            << c.what;
        // The indicator is read from a full detail record, so the rate written and the rate
        // charged are checked for the same piece.
        const QString d = shipping::ssfdetail(mailing, context, QString::fromLatin1(pieceLine({{9, c.zip}, {14, "1"}})),
                                              weight, c.pieces + 1);
        EXPECT_EQ(d.mid(372, 2), QString::fromLatin1(c.indicator)) << c.what;
    }
}

TEST_F(Manifest, PostageRoundsUpToTheNextTenthOfACent)
{
    setClass("1", "4");
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("1"));
    setContainers({{"None", {""}}});
    struct Case {
        const char* price;
        const char* postage;
    };
    // An excess of .00001 is dropped (1.23401 stays 1.234), while .000011 already takes the next
    // step, 1.235. Small noise from the arithmetic therefore does not raise a price. A price that
    // is empty counts as zero.
    for (const Case& c : {Case{"1.234", "0001234"}, Case{"1.2341", "0001235"}, Case{"1.2346", "0001235"},
                          Case{"1.23401", "0001234"}, Case{"1.234011", "0001235"}, Case{"0", "0000000"},
                          Case{"", "0000000"}}) {
        // Entry 0 is the price for the first ounce, the weight set above, so the bare price
        // reaches the rounding with nothing added.
        context.prices.fcPackagePrices[0] = QString::fromLatin1(c.price);
        EXPECT_EQ(shipping::ssfRateCalc(mailing, context, QStringLiteral("1"), QStringLiteral("77301"),
                                        QStringLiteral("000000625"), 2),
                  QString::fromLatin1(c.postage))
            << c.price;
    }
}

// ---- extra services ----

TEST_F(Manifest, ExtraServiceCodesAndFeesInCents)
{
    struct Case {
        std::initializer_list<int> flags;
        const char* insured;
        const char* registered;
        const char* codes;
        const char* fees;  // six digits per code
    };
    // Insurance costs $9.15 at $600 and $1.30 more for each further $100 begun: 650 and 700 give
    // 10.45, 750 gives 11.75. Restricted delivery has no code of its own; it changes the code of
    // one other service and adds $5.05, as in 10.45 + 5.05 = 15.50. Certified mail is the
    // exception, at 8.55 instead of 8.50. Beside both signature confirmation and registered mail
    // it goes with the registered one, 941.
    const Case cases[] = {
        {{1}, "", "", "920", "000039"},                                // Marketing Parcels tracking
        {{3}, "650.00", "", "931", "001045"},                          // 9.15 + 1.30
        {{3, 7}, "650.00", "", "934", "001550"},                       // and restricted delivery 5.05
        {{3}, "700.00", "", "931", "001045"},                          // still one further $100
        {{3}, "750.00", "", "931", "001175"},                          // two
        {{2}, "50.00", "", "930", "000210"},
        {{2}, "50.01", "", "930", "000270"},
        {{2}, "600.00", "", "930", "000915"},
        {{6}, "", "0.00", "940", "001190"},
        {{6}, "", "1000.00", "940", "001615"},
        {{6}, "", "1500.00", "940", "001775"},
        {{6, 7}, "", "1500.00", "941", "002280"},
        {{4}, "", "", "921", "000255"},
        {{4, 7}, "", "", "924", "000760"},
        {{4, 6, 7}, "", "100.00", "921941", "000255001765"},
        {{5}, "", "", "910", "000345"},
        {{5, 7}, "", "", "911", "000855"},
        {{8, 9, 10}, "", "", "960955957", "000420000275000150"},
    };
    setClass("0", "3");
    for (const Case& c : cases) {
        setExtras(c.flags);
        jobdata::extras::insuredValue.set(context.settings, QString::fromLatin1(c.insured));
        jobdata::extras::registeredValue.set(context.settings, QString::fromLatin1(c.registered));
        const QString codes = shipping::createExtras(context);
        EXPECT_EQ(codes, QString::fromLatin1(c.codes));
        QString fees;
        // The codes come as one string of three digits each, so it is cut in threes and each fee
        // is looked up separately. The joined fees then line up with the codes.
        for (int i = 0; i + 3 <= codes.size(); i += 3)
            fees += shipping::extrasRate(context, codes.mid(i, 3));
        EXPECT_EQ(fees, QString::fromLatin1(c.fees)) << c.codes;
    }
    // USPS Tracking costs nothing extra outside Marketing Mail; on every Marketing Mail parcel it
    // costs what the statement charges.
    setClass("3", "4");
    EXPECT_EQ(shipping::extrasRate(context, QStringLiteral("920")), QStringLiteral("000000"));
    setClass("0", "4");
    EXPECT_EQ(shipping::extrasRate(context, QStringLiteral("920")), QStringLiteral("000039"));

    // Restricted delivery goes with one service only, so a piece declares it once: with signature
    // confirmation beside insurance over $500 it is the signature's, and certified mail with it has
    // its own combined fee.
    setClass("4", "4");
    // The rows leave 931, 930 and 921 unchanged beside the code that carries the restriction. The
    // last one also shows that the codes come in their own order and not in that of the flags
    // given: 921 stands before 911.
    const Case once[] = {
        {{3, 4, 7}, "650.00", "", "931924", "001045000760"},
        {{2, 4, 7}, "100.00", "", "930924", "000270000760"},
        {{5, 4, 7}, "", "", "921911", "000255000855"},
    };
    for (const Case& c : once) {
        setExtras(c.flags);
        jobdata::extras::insuredValue.set(context.settings, QString::fromLatin1(c.insured));
        jobdata::extras::registeredValue.set(context.settings, QString::fromLatin1(c.registered));
        const QString codes = shipping::createExtras(context);
        EXPECT_EQ(codes, QString::fromLatin1(c.codes));
        QString fees;
        for (int i = 0; i + 3 <= codes.size(); i += 3)
            fees += shipping::extrasRate(context, codes.mid(i, 3));
        EXPECT_EQ(fees, QString::fromLatin1(c.fees)) << c.codes;
    }
}

TEST_F(Manifest, OnlyTheFirstFiveServicesAndTheInsuredValueAreWritten)
{
    setClass("0", "3");
    setContainers({{"None", {"NDC"}}});
    // Seven services are chosen but a record has five slots, so the last two, 8 and 9, are left
    // out without an error.
    setExtras({1, 2, 4, 5, 6, 8, 9});
    jobdata::extras::insuredValue.set(context.settings, QStringLiteral("600"));
    jobdata::extras::registeredValue.set(context.settings, QStringLiteral("0"));
    const QString d = shipping::ssfdetail(mailing, context, QString::fromLatin1(pieceLine({{9, "77301"}, {14, "1"}})),
                                          QStringLiteral("000005000"), 2);
    // Five slots of nine columns fill 399 to 443 completely, and the insured value begins at
    // column 444 right behind them.
    EXPECT_EQ(d.mid(398, 45), QStringLiteral("920000039930000915921000255910000345940001190"));
    // $600 in cents, even when typed without decimals.
    EXPECT_EQ(d.mid(443, 7), QStringLiteral("0060000"));
}

// ---- a USPS test run ----

TEST_F(Manifest, TestRunDescribesEachTestPieceAndPutsTheSettingsBack)
{
    setClass("1", "4");
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("12"));
    setExtras({});
    mailing.uspsTestMode = true;
    // A category at odds with the class set above, so the checks at the end can tell the mailing's
    // own category from one left behind by the test cycle.
    mailing.category.mailCategory = jobdata::Category::MarketingMachinable;
    // Derives the yes/no marks of the category, such as isMarketingMail, from the value just set;
    // without it those marks would not match the category that the end of the test expects.
    jobdata::setMailtypeCategories(mailing.category);
    setContainers({{"None", {"5D"}}});
    const QByteArray piece = pieceLine({{2, "A"}, {9, "77301"}, {14, "1"}, {16, "4207730100009300112345600000000019"}});
    writeJobFiles({"USPS", piece, piece, piece, piece, piece, piece});
    const jobdata::Context& program = context;
    // Copies taken before the run. The test cycle works by changing these settings from piece to
    // piece, so they are the only record of what must be put back.
    const QStringList mailtypeBefore = program.settings.mailtypeList.lines();
    const QStringList extrasBefore = program.settings.extrasList.lines();

    shipping::createSsfFile(mailing, context);

    const QList<QByteArray> lines = pending().split('\n');
    ASSERT_EQ(lines.size(), 8);
    for (int i = 1; i <= 6; ++i) {
        // Weight and the column behind it read together: 000005000 instead of the 000007500 that
        // 12 ounces would give, then the 3.
        EXPECT_EQ(lines[i].mid(362, 10), "0000050003") << i;  // fixed weight, "3" in a test run
    }
    // Pieces 1, 4, 5 and 6 of the test cycle carry their own services.
    EXPECT_EQ(lines[1].mid(398, 3), "920");
    EXPECT_EQ(lines[4].mid(398, 3), "910");
    EXPECT_EQ(lines[5].mid(398, 3), "931");
    EXPECT_EQ(lines[6].mid(398, 12), "910000345955");
    // Compares the second to the ninth line of the mail type list; the first line is not covered
    // here, whereas the extra services are compared in full.
    EXPECT_EQ(program.settings.mailtypeList.lines().mid(1, 8), mailtypeBefore.mid(1, 8));
    EXPECT_EQ(program.settings.extrasList.lines(), extrasBefore);
    // The test cycle's categories went to the mailing written and it has its own back.
    EXPECT_EQ(mailing.category.mailCategory, jobdata::Category::MarketingMachinable);
    // The derived marks must come back along with the category itself, or later code would treat
    // the mailing as First-Class.
    EXPECT_TRUE(mailing.category.isMarketingMail);
    EXPECT_FALSE(mailing.category.isFirstClass);
}

// The test cycle changes the class from piece to piece: pieces of one container get the rate
// indicator of their own class, not that of the container's first piece.
TEST_F(Manifest, TestRunPiecesOfOneContainerTakeTheirOwnClassRate)
{
    setClass("1", "4");
    setExtras({});
    mailing.uspsTestMode = true;
    setContainers({{"DSCF", {"5D"}}});
    const QByteArray piece = pieceLine({{2, "A"}, {9, "77301"}, {14, "1"}, {16, "4207730100009300112345600000000019"}});
    QList<QByteArray> lines = {"USPS"};
    // The cycle changes class only after piece 32 and again at 35, so a shorter list would never
    // leave First-Class.
    for (int i = 0; i < 36; ++i)
        lines.append(piece);
    writeJobFiles(lines);

    shipping::createSsfFile(mailing, context);

    const QList<QByteArray> records = pending().split('\n');
    ASSERT_EQ(records.size(), 38);
    // First-Class to piece 32, Marketing commercial for 33 and 34, nonprofit from 35.
    const std::pair<int, const char*> cases[] = {{1, "SP"}, {32, "SP"}, {33, "5D"}, {34, "5D"}, {35, "N5"},
                                                 {36, "N5"}};
    // All the pieces lie in one DSCF container with 5-digit packages, so the S in column 375 stays
    // the same and only the two letters before it follow the class. An indicator remembered per
    // container would show SP from the first piece to the last.
    for (const auto& [i, rate] : cases)
        EXPECT_EQ(records[i].mid(372, 3), QByteArray(rate) + 'S') << i;
}

} // namespace

// ---- a manifest kept when a new mailing's takes its place ----

// The kept name carries the transaction number of the header, or the time the file was written when
// the header has none, and never the name of a file that is there already.
TEST_F(Manifest, AnUnsentManifestIsKeptUnderItsTransactionNumberAndAFreeName)
{
    // The folder comes with its closing separator, since file names are appended to it directly.
    // The variable below hides the fixture's pending(), so this test reads files by their path.
    const QString folder = support(QString());
    const QString pending = folder + QStringLiteral("ssfFile.manifest");
    // Twelve digits from column 78 are the transaction number that the kept name takes over.
    const QByteArray header = recordOf(shipping::headerLength, {{1, "H1"}, {78, "202503050807"}});
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList there;   // kept files already in the folder
        const char* kept;    // the name chosen; empty: the file's time
    };
    // When the name is taken, the count starts at 2 and goes up until a free one is found. The
    // last three rows fall back to the file's time: a header too short to reach column 78, one
    // where the twelfth character is no digit, and an empty file.
    const Case cases[] = {
        {"header", header + "\n" + QByteArray(888, 'D') + "\n", {}, "ssfFile_202503050807_unsent.manifest"},
        {"taken once", header + "\n", {QStringLiteral("ssfFile_202503050807_unsent.manifest")},
         "ssfFile_202503050807_unsent_2.manifest"},
        {"taken twice", header + "\n",
         {QStringLiteral("ssfFile_202503050807_unsent.manifest"), QStringLiteral("ssfFile_202503050807_unsent_2.manifest")},
         "ssfFile_202503050807_unsent_3.manifest"},
        {"header cut short", "H1 2025\n", {}, ""},
        {"no transaction number", recordOf(shipping::headerLength, {{78, "20250305080X"}}) + "\n", {}, ""},
        {"empty file", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept files of the case before would otherwise count as taken names and push the number
        // up.
        for (const QString& name : QDir(folder).entryList({QStringLiteral("ssfFile_*")}, QDir::Files))
            QFile::remove(folder + name);
        testsupport::writeFile(pending, c.bytes);
        for (const QString& name : c.there)
            testsupport::writeFile(folder + name, "kept before\n");
        // The seconds do not appear in the name, so 23:59:41 gives 2359. A date far from both the
        // header's number and today shows where the name came from.
        const QDateTime written(QDate(2024, 11, 30), QTime(23, 59, 41));
        QFile file(pending);
        // The time can be set only on an open file, and only after the content has been written,
        // since writing sets it anew.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(written, QFileDevice::FileModificationTime));
        file.close();
        const QString expected = *c.kept ? QLatin1String(c.kept) : QStringLiteral("ssfFile_202411302359_unsent.manifest");
        EXPECT_EQ(shipping::unsentManifestKeptPath(pending), folder + expected);
        // Finding a name must not touch the files that hold the earlier ones.
        for (const QString& name : c.there)
            EXPECT_EQ(testsupport::readFile(folder + name), "kept before\n");
    }
}
