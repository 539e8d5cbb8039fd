#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "listiotest.h"

using listio::ColumnRoles;
using listio::Role;
using listio::RoleBoxes;
using listiotest::ListTest;

namespace {

QStringList names(const char* commaSeparated)
{
    return listio::headerNamesOf(QString::fromUtf8(commaSeparated).split(u';'));
}

// Nothing remembered: start-up writes "-1" into every line.
QStringList nothingRemembered()
{
    return QStringList(listio::roleCount, QStringLiteral("-1"));
}

RoleBoxes listOrderBoxes()   // sort information into the list in list order ("1")
{
    RoleBoxes b;
    b.outputPanel = true;
    return b;
}

RoleBoxes sackOrderBoxes()   // sort information into the list sorted by sack ("0")
{
    RoleBoxes b;
    b.outputPanel = true;
    b.sortAndTray = true;
    return b;
}

// The roles as "role=column" for the roles that have one, in role order.
std::string describe(const ColumnRoles& roles)
{
    static const char* const roleNames[] = {"firstName", "lastName", "fullName", "company", "address",
                                            "address2", "serialread", "OrderInfo", "city", "state",
                                            "citystate", "zip", "zip5", "zip4", "dp", "tracking",
                                            "sort", "tray", "bundle"};
    std::string out;
    for (int r = 0; r < listio::roleCount; ++r) {
        if (roles.column[size_t(r)] >= 0)
            out += std::string(out.empty() ? "" : " ") + roleNames[r] + "="
                   + std::to_string(roles.column[size_t(r)]);
    }
    return out;
}

} // namespace

TEST(ColumnGuessing, HeaderNamesAreUpperCasedAndTrimmed)
{
    EXPECT_EQ(listio::headerName(QStringLiteral("  Zip Code\t\r")), QStringLiteral("ZIP CODE"));
    EXPECT_EQ(listio::headerName(QStringLiteral("\x01state ")), QStringLiteral("STATE"));
    EXPECT_EQ(listio::headerName(QStringLiteral("café")), QStringLiteral("CAFé"));   // a to z only
}

TEST(ColumnGuessing, HeadersOfCommonListPrograms)
{
    struct Case {
        const char* header;
        RoleBoxes boxes;
        const char* roles;
    };
    const Case cases[] = {
        // A spreadsheet export.
        {"First Name;Last Name;Company;Address;Address2;City;State;ZIP", listOrderBoxes(),
         "firstName=0 lastName=1 company=2 address=3 address2=4 city=5 state=6 zip=7"},
        // A CASS-certified export with bracketed field names.
        {"Name;[DELIVERY_LINE_1];[DELIVERY_LINE_2];[CITY_NAME];[STATE_ABBREVIATION];[FULL_ZIPCODE];"
         "[DELIVERY_POINT]",
         listOrderBoxes(), "fullName=0 address=1 address2=2 city=3 state=4 zip=5 dp=6"},
        // A presort program's field names, ZIP code split in two.
        {"MNSADD1;MNSADD2;MNSCITY;MNSSTATE;MNSZIP;MNSZIP4;MNSDPBC;FIRM", listOrderBoxes(),
         "company=7 address=0 address2=1 city=2 state=3 zip5=4 zip4=5 dp=6"},
        // A tax roll: city and state together.
        {"OWNER NAME;TAXPAYERADDR1;TAXPAYERADDR4;TAXPAYERZIP", listOrderBoxes(),
         "address=1 citystate=2 zip=3"},
        // Underscored names and a sequence and sack column for the sort information.
        {"FULL_NAME;STREET_ADDRESS;CITY_STATE;ZIP_CODE;DELIVERY_POINT;SORT_ORDER;SACK_NUMBER;TRACKING_NO",
         sackOrderBoxes(),
         "fullName=0 address=1 citystate=2 zip=3 dp=4 tracking=7 sort=5 tray=6"},
        // Full name beats first and last names.
        {"FIRST NAME;LAST NAME;NAME;ADDRESS;CITY;STATE;ZIP", listOrderBoxes(),
         "fullName=2 address=3 city=4 state=5 zip=6"},
        // ZIP and ZIP4: the first five digits and the add-on.
        {"NAME;ZIP;ZIP4", listOrderBoxes(), "fullName=0 zip5=1 zip4=2"},
        // ZIP and ZIP CODE: the later keyword wins.
        {"NAME;ZIP;ZIP CODE", listOrderBoxes(), "fullName=0 zip=2"},
        // Whole names only: no keyword is found inside a longer name.
        {"NAME;ZIP CODE 2;CITY NAME", listOrderBoxes(), "fullName=0"},
        // Equal names: the leftmost counts.
        {"ZIP;NAME;ZIP", listOrderBoxes(), "fullName=1 zip=0"},
        // "ORDER" is order information and, while the sequence box is shown, the sequence too.
        {"NAME;ORDER", sackOrderBoxes(), "fullName=0 OrderInfo=1 sort=1"},
        {"NAME;ORDER", listOrderBoxes(), "fullName=0 OrderInfo=1"},
        // Output columns only while their boxes are shown.
        {"NAME;TRACKING;SACK", RoleBoxes(), "fullName=0"},
    };
    for (const Case& c : cases) {
        const ColumnRoles roles = listio::nameMatches(names(c.header), nothingRemembered(), c.boxes);
        EXPECT_EQ(describe(roles), std::string(c.roles)) << c.header;
    }
}

TEST(ColumnGuessing, RememberedNames)
{
    RoleBoxes serialBox = listOrderBoxes();
    serialBox.serial = true;

    // COMPANY remembered for the serial role: the company role loses it, the serial role takes it.
    QStringList remembered = nothingRemembered();
    remembered[int(Role::serialread)] = QStringLiteral("COMPANY");
    ColumnRoles roles = listio::nameMatches(names("NAME;COMPANY;ZIP"), remembered, serialBox);
    EXPECT_EQ(describe(roles), "fullName=0 serialread=1 zip=2");
    // Without the serial box the column goes to no role at all.
    roles = listio::nameMatches(names("NAME;COMPANY;ZIP"), remembered, listOrderBoxes());
    EXPECT_EQ(describe(roles), "fullName=0 zip=2");

    // A name no keyword knows, remembered for the address, is found regardless of case.
    remembered = nothingRemembered();
    remembered[int(Role::address)] = QStringLiteral("STREET");
    roles = listio::nameMatches(names("NAME;Street;ZIP"), remembered, listOrderBoxes());
    EXPECT_EQ(describe(roles), "fullName=0 address=1 zip=2");

    // The role's own remembered name beats its keywords.
    remembered[int(Role::zip)] = QStringLiteral("POST CODE");
    roles = listio::nameMatches(names("ZIP;NAME;Street;Post Code"), remembered, listOrderBoxes());
    EXPECT_EQ(describe(roles), "fullName=1 address=2 zip=3");

    // Empty lines (roles without a column last time) remember nothing either.
    roles = listio::nameMatches(names("NAME;;ZIP"), QStringList(listio::roleCount, QString()),
                                listOrderBoxes());
    EXPECT_EQ(describe(roles), "fullName=0 zip=2");
}

TEST(ColumnGuessing, AColumnHeadedMinusOneTakesNoRole)
{
    // Start-up remembers "-1" for every role; a column of that name must not take them all.
    const ColumnRoles roles =
        listio::nameMatches(names("-1;NAME;ADDRESS;CITY;STATE;ZIP"), nothingRemembered(), sackOrderBoxes());
    EXPECT_EQ(describe(roles), "fullName=1 address=2 city=3 state=4 zip=5");
}

TEST(ColumnGuessing, ContentGuesses)
{
    struct Case {
        std::vector<QStringList> records;
        bool trackingBox;
        const char* roles;
    };
    const Case cases[] = {
        // ZIP and ZIP+4 in one column; a state column with the city on its left; a delivery point.
        {{{"JOHN", "SPRINGFIELD", "IL", "12345", "12"},
          {"ANN", "DECATUR", "IL", "12345-6789", "34"},
          {"BOB", "PEORIA", "IL", "ABCDE", "5"}},
         false, "city=1 state=2 zip=3 dp=4"},
        // The first five digits and the add-on in two columns.
        {{{"77001", "A", "1234"}, {"77002", "B", "5678"}, {"77003", "C", "9012"}}, false,
         "zip5=0 zip4=2"},
        // Without the add-on column the 5-digit column is the whole ZIP code.
        {{{"77001", "A"}, {"77002", "B"}, {"77003", "C"}}, false, "zip=0"},
        // Nine digits in one column.
        {{{"770011234"}, {"770025678"}, {"77003"}}, false, "zip=0"},
        // City and state together; a three-digit delivery point.
        {{{"SPRINGFIELD, IL", "123"}, {"NEW YORK, NY", "456"}, {"X", "7"}}, false, "citystate=0 dp=1"},
        {{{"SPRINGFIELD IL"}, {"NEW YORK NY"}, {"OAK PARK IL"}}, false, "citystate=0"},
        // A state column first: nothing left of it to test for the city.
        {{{"IL", "SPRINGFIELD"}, {"NY", "ALBANY"}, {"TX", "AUSTIN"}}, false, "state=0"},
        // A 20-digit tracking number column, only while the tracking box is shown.
        {{{"12345678901234567890"}, {"12345678901234567891"}, {"1"}}, true, "tracking=0"},
        {{{"12345678901234567890"}, {"12345678901234567891"}, {"1"}}, false, ""},
        // One match of three is not enough; short lists give empty samples.
        {{{"12345"}, {"HELLO"}}, false, ""},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        RoleBoxes boxes;
        boxes.outputPanel = c.trackingBox;
        ColumnRoles roles;
        listio::SampleValues samples = listio::fillTryRows(c.records, roles, boxes);
        listio::contentGuesses(roles, samples, boxes);
        EXPECT_EQ(describe(roles), std::string(c.roles)) << c.roles;
    }
}

TEST(ColumnGuessing, ContentGuessesOnlyFillRolesStillOpen)
{
    // Header matching gave the ZIP code to column 1: its samples are not looked at again, and the
    // first 5-digit column is left alone.
    ColumnRoles roles;
    roles[Role::zip] = 1;
    const std::vector<QStringList> records = {{"60601", "60601", "IL"}, {"60602", "60602", "IL"},
                                              {"60603", "60603", "IL"}};
    listio::SampleValues samples = listio::fillTryRows(records, roles, RoleBoxes());
    EXPECT_TRUE(samples[0][1].isEmpty());
    listio::contentGuesses(roles, samples, RoleBoxes());
    EXPECT_EQ(describe(roles), "state=2 zip=1");

    // Trailing blanks are dropped, but a value of blanks keeps one.
    samples = listio::fillTryRows({{"IL  ", "   "}}, ColumnRoles(), RoleBoxes());
    EXPECT_EQ(samples[0][0], QStringLiteral("IL"));
    EXPECT_EQ(samples[0][1], QStringLiteral(" "));
}

TEST(ColumnGuessing, ChoiceCheckRules)
{
    auto with = [](std::initializer_list<std::pair<Role, int>> set) {
        ColumnRoles roles;
        for (const auto& [role, column] : set)
            roles[role] = column;
        return roles;
    };
    const ColumnRoles complete = with({{Role::fullName, 0}, {Role::address, 1}, {Role::city, 2},
                                       {Role::state, 3}, {Role::zip, 4}});
    RoleBoxes none;
    EXPECT_EQ(listio::columnChoiceProblem(complete, listio::kindAsciiMerge, none), 0);

    // Neither names nor a ZIP code: the ZIP rule is the one reported.
    EXPECT_EQ(listio::columnChoiceProblem(with({{Role::address, 1}, {Role::city, 2}, {Role::state, 3}}),
                                          listio::kindAsciiMerge, none), 6);
    ColumnRoles roles = complete;
    roles[Role::fullName] = -1;
    roles[Role::firstName] = 0;
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindAsciiMerge, none), 1);
    roles[Role::company] = 5;   // an organization column alone is enough
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindAsciiMerge, none), 0);

    roles = complete;
    roles[Role::address] = -1;
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindAsciiMerge, none), 2);
    RoleBoxes serial;
    serial.serial = true;
    EXPECT_EQ(listio::columnChoiceProblem(complete, listio::kindAsciiMerge, serial), 3);
    roles = complete;
    roles[Role::city] = -1;
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindAsciiMerge, none), 4);
    roles[Role::state] = -1;
    roles[Role::citystate] = 2;   // city and state together satisfy both rules
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindAsciiMerge, none), 0);
    roles = complete;
    roles[Role::state] = -1;
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindAsciiMerge, none), 5);
    roles = complete;
    roles[Role::zip] = -1;
    roles[Role::zip5] = 4;        // the first five digits without the add-on
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindAsciiMerge, none), 6);
    roles[Role::zip4] = 5;
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindAsciiMerge, none), 0);

    RoleBoxes tracking;
    tracking.outputPanel = true;
    tracking.trackingRequired = true;
    EXPECT_EQ(listio::columnChoiceProblem(complete, listio::kindAsciiMerge, tracking), 7);

    // dBase fields too narrow for the output columns.
    roles = complete;
    roles[Role::tracking] = 5;
    roles[Role::sort] = 6;
    std::vector<int> widths{30, 30, 20, 2, 5, 20, 5};
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindDBase, none, widths), 8);
    widths[5] = 22;
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindDBase, none, widths), 9);
    widths[6] = 6;
    EXPECT_EQ(listio::columnChoiceProblem(roles, listio::kindDBase, none, widths), 0);
}

TEST_F(ListTest, StoringAChoiceRemembersTheColumnNames)
{
    ColumnRoles roles;
    roles[Role::fullName] = 0;
    roles[Role::address] = 1;
    roles[Role::zip] = 2;
    const QStringList headerNames = names("NAME;Street;Zip");

    // A text list without column names leaves the remembered names as they were.
    listio::storeColumnChoice(mailing, context.settings, roles, listio::kindAsciiComma, QStringList(), true);
    EXPECT_EQ(jobdata::columnName(context.settings, 2), QStringLiteral("-1"));
    EXPECT_EQ(jobdata::statement::addSortColumns.text(context.settings), QStringLiteral("t"));

    context.settings.currentSetupFile = platform::folders().setupsFolder + QStringLiteral("acme.dat");
    ASSERT_TRUE(platform::makeFolder(platform::folders().setupsFolder, true));
    listio::storeColumnChoice(mailing, context.settings, roles, listio::kindAsciiMerge, headerNames, false);
    EXPECT_EQ(jobdata::statement::firstColumnName.text(context.settings), QString());
    EXPECT_EQ(jobdata::columnName(context.settings, 2), QStringLiteral("NAME"));
    EXPECT_EQ(jobdata::columnName(context.settings, 4), QStringLiteral("STREET"));
    EXPECT_EQ(jobdata::columnName(context.settings, 11), QStringLiteral("ZIP"));
    EXPECT_EQ(jobdata::statement::addSortColumns.text(context.settings), QStringLiteral("f"));
    // Saved to statement.dat and to the setup in use, which is then forgotten.
    const QStringList saved = platform::readTextLines(context.settings.statementList.path());
    EXPECT_EQ(saved.value(65), QStringLiteral("STREET"));
    EXPECT_EQ(platform::readTextLines(platform::folders().setupsFolder + QStringLiteral("acme.dat")), saved);
    EXPECT_TRUE(context.settings.currentSetupFile.isEmpty());

    // Earlier tracking numbers named in the serial box, with a separate output file.
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));
    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("2"));
    roles[Role::serialread] = 1;
    const ColumnRoles stored = listio::storeColumnChoice(mailing, context.settings, roles, listio::kindAsciiMerge, headerNames, false);
    EXPECT_EQ(stored[Role::tracking], 1);
    EXPECT_EQ(stored[Role::serialread], -1);
    EXPECT_EQ(jobdata::columnName(context.settings, 15), QStringLiteral("STREET"));
    EXPECT_EQ(jobdata::columnName(context.settings, 6), QString());
}

TEST_F(ListTest, BoxesFollowTheSettings)
{
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));
    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("2"));
    RoleBoxes b = listio::roleBoxesFromSettings(mailing, context.settings, listio::kindAsciiMerge);
    EXPECT_TRUE(b.serial);
    EXPECT_TRUE(b.serialIsTracking);
    EXPECT_FALSE(b.outputPanel);
    EXPECT_FALSE(b.trackingRequired);

    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("0"));
    mailing.category.mailCategory = jobdata::Category::BoundPrintedIrregular;
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("159.99"));
    b = listio::roleBoxesFromSettings(mailing, context.settings, listio::kindAsciiMerge);
    EXPECT_FALSE(b.serial);
    EXPECT_TRUE(b.outputPanel);
    EXPECT_TRUE(b.trackingRequired);
    EXPECT_TRUE(b.sortAndTray);
    EXPECT_TRUE(b.bundle);
    EXPECT_TRUE(b.addColumns);
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("160"));
    EXPECT_FALSE(listio::roleBoxesFromSettings(mailing, context.settings, listio::kindAsciiMerge).bundle);

    mailing.uspsTestMode = true;
    b = listio::roleBoxesFromSettings(mailing, context.settings, listio::kindAsciiMerge);
    EXPECT_FALSE(b.serial);
    EXPECT_FALSE(b.outputPanel);
}
