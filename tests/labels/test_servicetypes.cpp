/*
 * Checks how a mailing class, a size category and ten extra-service flags become a three-digit
 * service type code and a barcode banner. allCodes() holds the expected results, setLookupClass
 * writes the settings that select a row's class, and the tests compare them with what
 * labels::createStc and labels::createbarcodebanner return. Flags reach createStc by two routes,
 * the lines saved in extrasList or an ExtraFlags array from the dialog, and its second argument
 * picks the route. Settings keep their values between the cases of one test, so each loop over
 * cases clears the flags before setting its own.
 */
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "labelsfixture.h"
#include "platform/text.h"

#include <vector>

namespace {

// One expected result: a class, the services switched on together, and the code and banner they
// must give. Services count from 1 and so name extrasList lines directly, while the matching place
// in an ExtraFlags array is one lower.
struct StcCase {
    const char* mailClass;     // class of the code lookup
    std::vector<int> services; // extrasList lines set to "t"
    const char* code;
    const char* banner;
};

// Mailing class settings that give each lookup class.
void setLookupClass(jobdata::Settings& settings, const QString& lookupClass)
{
    // SMKP and SMP both write mail class "0"; the size category on the last line, "3" against "4",
    // tells them apart. A name outside these five leaves the earlier mail class in place, so a new
    // class needs its own line here.
    if (lookupClass == u"FMP") jobdata::mailtype::mailClass.set(settings, QStringLiteral("1"));
    if (lookupClass == u"SMKP") jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
    if (lookupClass == u"SMP") jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
    if (lookupClass == u"BMP") jobdata::mailtype::mailClass.set(settings, QStringLiteral("3"));
    if (lookupClass == u"LMP") jobdata::mailtype::mailClass.set(settings, QStringLiteral("4"));
    // Written on each call, so that the "3" from an SMKP case can't carry over and turn the SMP
    // case without services from 702 into 703.
    jobdata::mailtype::sizeCategory.set(settings, lookupClass == u"SMKP" ? QStringLiteral("3") : QStringLiteral("4"));
}

// Every code the USPS issues for these classes, written as the services each one stands for
// (1 Tracking, 2 insurance $500 or less, 3 insurance over $500, 4 signature, 5 certified,
// 6 registered, 7 restricted delivery, 8 return receipt for merchandise, 9 paper return receipt,
// 10 electronic return receipt).
const std::vector<StcCase>& allCodes()
{
    // Built once, at the first call, and returned by reference. The service lists are exact
    // combinations, not minimums: First-Class {5} is 071, {5, 9} is 147 and {5, 9, 10} is 155, so
    // one flag more gives another code or none.
    static const std::vector<StcCase> cases = {
        {"FMP", {1}, "001", "USPS TRACKING #"},
        {"FMP", {4}, "021", "USPS SIGNATURE TRACKING #"},
        {"FMP", {5}, "071", "USPS CERTIFIED MAIL"},
        {"FMP", {3}, "073", "USPS SIGNATURE TRACKING #"},
        {"FMP", {5, 9}, "147", "USPS CERTIFIED MAIL"},
        {"FMP", {5, 10}, "148", "USPS CERTIFIED MAIL"},
        {"FMP", {5, 7}, "149", "USPS CERTIFIED MAIL"},
        {"FMP", {5, 7, 9}, "154", "USPS CERTIFIED MAIL"},
        {"FMP", {5, 9, 10}, "155", "USPS CERTIFIED MAIL"},
        {"FMP", {5, 7, 9, 10}, "156", "USPS CERTIFIED MAIL"},
        {"FMP", {2}, "164", "USPS TRACKING #"},
        {"FMP", {3, 9}, "172", "USPS SIGNATURE TRACKING #"},
        {"FMP", {3, 7}, "174", "USPS SIGNATURE TRACKING #"},
        {"FMP", {2, 4}, "177", "USPS SIGNATURE TRACKING #"},
        {"FMP", {6}, "179", "USPS REGISTERED MAIL"},
        {"FMP", {3, 7, 9}, "189", "USPS SIGNATURE TRACKING #"},
        {"FMP", {6, 9}, "192", "USPS REGISTERED MAIL"},
        {"FMP", {6, 10}, "193", "USPS REGISTERED MAIL"},
        {"FMP", {6, 7}, "194", "USPS REGISTERED MAIL"},
        {"FMP", {4, 6}, "195", "USPS REGISTERED MAIL"},
        {"FMP", {4, 6, 9}, "203", "USPS REGISTERED MAIL"},
        {"FMP", {6, 7, 9}, "206", "USPS REGISTERED MAIL"},
        {"FMP", {6, 9, 10}, "207", "USPS REGISTERED MAIL"},
        {"FMP", {6, 7, 9, 10}, "208", "USPS REGISTERED MAIL"},
        {"FMP", {5, 7, 10}, "360", "USPS CERTIFIED MAIL"},
        {"FMP", {4, 7}, "894", "USPS SIGNATURE TRACKING #"},
        {"FMP", {2, 4, 7}, "936", "USPS SIGNATURE TRACKING #"},
        {"FMP", {2, 4, 7, 9}, "938", "USPS SIGNATURE TRACKING #"},
        {"FMP", {4, 7, 9}, "939", "USPS SIGNATURE TRACKING #"},
        {"FMP", {4, 6, 7}, "940", "USPS REGISTERED MAIL"},
        {"FMP", {6, 7, 10}, "983", "USPS REGISTERED MAIL"},
        {"SMKP", {}, "703", "USPS TRACKING #"},
        {"SMKP", {1}, "704", "USPS TRACKING #"},
        {"SMP", {3}, "248", "USPS SIGNATURE TRACKING #"},
        {"SMP", {1, 3}, "253", "USPS SIGNATURE TRACKING #"},
        {"SMP", {3, 9}, "255", "USPS SIGNATURE TRACKING #"},
        {"SMP", {3, 7}, "256", "USPS SIGNATURE TRACKING #"},
        {"SMP", {1, 2}, "259", "USPS TRACKING #"},
        {"SMP", {2}, "265", "USPS TRACKING #"},
        {"SMP", {1}, "269", "USPS TRACKING #"},
        {"SMP", {3, 7, 9}, "286", "USPS SIGNATURE TRACKING #"},
        {"SMP", {2, 8}, "306", "USPS SIGNATURE TRACKING #"},
        {"SMP", {8}, "307", "USPS SIGNATURE TRACKING #"},
        {"SMP", {1, 8}, "308", "USPS SIGNATURE TRACKING #"},
        {"SMP", {}, "702", "USPS TRACKING #"},
        {"SMP", {1, 2, 8}, "991", "USPS SIGNATURE TRACKING #"},
        {"BMP", {1}, "419", "USPS TRACKING #"},
        {"BMP", {4}, "422", "USPS SIGNATURE TRACKING #"},
        {"BMP", {3}, "423", "USPS SIGNATURE TRACKING #"},
        {"BMP", {2}, "431", "USPS TRACKING #"},
        {"BMP", {3, 7, 9}, "452", "USPS SIGNATURE TRACKING #"},
        {"BMP", {3, 9}, "454", "USPS SIGNATURE TRACKING #"},
        {"BMP", {3, 7}, "455", "USPS SIGNATURE TRACKING #"},
        {"BMP", {2, 4}, "457", "USPS SIGNATURE TRACKING #"},
        {"BMP", {2, 8}, "468", "USPS SIGNATURE TRACKING #"},
        {"BMP", {8}, "469", "USPS SIGNATURE TRACKING #"},
        {"BMP", {2, 4, 7}, "958", "USPS SIGNATURE TRACKING #"},
        {"BMP", {4, 7}, "978", "USPS SIGNATURE TRACKING #"},
        {"LMP", {3}, "707", "USPS SIGNATURE TRACKING #"},
        {"LMP", {3, 9}, "709", "USPS SIGNATURE TRACKING #"},
        {"LMP", {3, 7}, "743", "USPS SIGNATURE TRACKING #"},
        {"LMP", {2}, "746", "USPS TRACKING #"},
        {"LMP", {1}, "748", "USPS TRACKING #"},
        {"LMP", {3, 7, 9}, "784", "USPS SIGNATURE TRACKING #"},
        {"LMP", {4}, "835", "USPS SIGNATURE TRACKING #"},
        {"LMP", {2, 4}, "955", "USPS SIGNATURE TRACKING #"},
        {"LMP", {4, 7}, "979", "USPS SIGNATURE TRACKING #"},
        {"LMP", {4, 7, 9}, "980", "USPS SIGNATURE TRACKING #"},
        {"LMP", {2, 4, 7}, "988", "USPS SIGNATURE TRACKING #"},
    };
    return cases;
}

} // namespace

using ServiceTypeCode = LabelSettingsTest;

TEST_F(ServiceTypeCode, EverySavedCombinationGivesItsCodeAndBanner)
{
    // Fatal and ahead of the loop, because the loop can look up only the rows listed here: a code
    // added to labels::stcTable alone would otherwise go unnoticed. A new code needs a row in
    // both.
    ASSERT_EQ(allCodes().size(), labels::stcTable.size());
    for (const StcCase& c : allCodes()) {
        setLookupClass(settings, QString::fromLatin1(c.mailClass));
        // All ten lines go back to "f" first. Without this the second row, {4}, would still carry
        // the Tracking flag of the first and ask for {1, 4}, which has no First-Class row.
        for (int n = 1; n <= 10; ++n)
            settings.extrasList.setLine(n, QStringLiteral("f"));
        for (const int n : c.services)
            settings.extrasList.setLine(n, QStringLiteral("t"));
        SCOPED_TRACE(std::string(c.mailClass) + " " + c.code);
        // With true, createStc reads the flags from the extrasList lines. The banner call is
        // handed no flags, so it too depends on the lines set above.
        EXPECT_EQ(labels::createStc(settings, true), QString::fromLatin1(c.code));
        EXPECT_EQ(labels::createbarcodebanner(settings), QString::fromLatin1(c.banner));

        // The extra services dialog's boxes give the same code for the same choice.
        labels::ExtraFlags boxes{};
        // Box n - 1 stands for service n: {5, 9} ticks boxes 4 and 8. The array is new and all
        // false in each turn, so it needs no clearing.
        for (const int n : c.services)
            boxes[std::size_t(n - 1)] = true;
        EXPECT_EQ(labels::createStc(settings, false, boxes), QString::fromLatin1(c.code));
    }
}

// Works with raw class and size values instead of lookup names, so that it can also ask for
// classes without rows, such as "2" and "9".
TEST_F(ServiceTypeCode, CombinationsWithoutACodeGive000AndNoBanner)
{
    struct Case {
        const char* mailClass;
        const char* size;
        std::vector<int> services;
        const char* code;
        const char* banner;
    };
    // Rows that give 000 stand beside rows that have a code, to show which setting makes the
    // difference. Class "0" without services is 703 at size "3" and 702 at size "4"; First-Class
    // is 000 without services and 021 with {4}.
    const std::vector<Case> cases = {
        {"0", "3", {}, "703", "USPS TRACKING #"},
        {"0", "4", {}, "702", "USPS TRACKING #"},
        {"0", "4", {1, 5}, "000", ""},        // Tracking with certified mail
        {"1", "4", {}, "000", ""},            // First-Class always needs a service
        {"1", "4", {4}, "021", "USPS SIGNATURE TRACKING #"},
        {"3", "4", {4}, "422", "USPS SIGNATURE TRACKING #"},
        {"2", "4", {1}, "000", ""},           // a class without codes
        {"9", "4", {}, "000", ""},
        {"3", "3", {1}, "419", "USPS TRACKING #"}, // the size category matters for Marketing Mail only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mailClass) + "/" + c.size + " -> " + c.code);
        setClass(c.mailClass, c.size);
        // The loop below only adds "t" lines, so the flags of the previous row have to go first.
        // Otherwise the 1 and 5 of the third row would still be set when the fifth asks for {4}
        // alone.
        setExtras({});
        for (const int n : c.services)
            settings.extrasList.setLine(n, QStringLiteral("t"));
        EXPECT_EQ(labels::createStc(settings, true), QString::fromLatin1(c.code));
        EXPECT_EQ(labels::createbarcodebanner(settings), QString::fromLatin1(c.banner));
    }
}

TEST_F(ServiceTypeCode, OnlyAnExactTCountsAsASavedFlag)
{
    // First-Class without a service has no code, so a value that isn't taken as a set flag shows
    // up as 000.
    setClass("1");
    // Upper case, a longer word and a blank on either side: the comparison must neither fold case
    // nor trim.
    for (const char* value : {"T", "true", " t", "t "}) {
        setExtras({});
        jobdata::extras::tracking.set(settings, QString::fromLatin1(value));
        EXPECT_EQ(labels::createStc(settings, true), u"000") << value;
        EXPECT_EQ(labels::createbarcodebanner(settings), QString()) << value;
    }
    // The counter-check: a plain "t" in the same line gives 001, so the 000 results above come
    // from the values, not from the class or the line.
    jobdata::extras::tracking.set(settings, QStringLiteral("t"));
    EXPECT_EQ(labels::createStc(settings, true), u"001");
}

TEST_F(ServiceTypeCode, DialogBoxesAreReadAsTheyStandWhileTheSavedFlagsServeTheTrackingNumbers)
{
    setClass("1");
    // Saved and ticked choices differ on purpose. Service 1 is saved and gives 001, the box for
    // service 4 gives 021, and a mix of the two would match neither.
    setExtras({1});
    labels::ExtraFlags boxes{};
    boxes[3] = true; // signature confirmation ticked, not yet saved
    EXPECT_EQ(labels::createStc(settings, false, boxes), u"021");
    EXPECT_EQ(labels::createStc(settings, true), u"001");
    EXPECT_EQ(labels::serviceTypeCodeCaption(settings, boxes),
              u"The USPS Service Type ID code that will be encoded into your barcode is: 021");
    // No box is ticked, so the caption shows 000 although Tracking is still saved.
    EXPECT_EQ(labels::serviceTypeCodeCaption(settings, labels::ExtraFlags{}),
              u"The USPS Service Type ID code that will be encoded into your barcode is: 000");
}

TEST_F(ServiceTypeCode, FlagKeyPutsBlanksBetweenTheThreeGroups)
{
    labels::ExtraFlags flags{};
    // Flags 0 and 3 open the first two groups and flag 9 closes the third, so a misplaced blank or
    // a reversed order would change the text. The groups are flags 0 to 2, 3 to 6 and 7 to 9.
    flags[0] = flags[3] = flags[9] = true;
    EXPECT_EQ(labels::flagKey(flags), u"tff tfff fft");
    EXPECT_EQ(labels::flagKey(labels::ExtraFlags{}), u"fff ffff fff");
}

TEST_F(ServiceTypeCode, AClassLineThatIsNoNumberEndsTheStep)
{
    // Text that is no number throws, whereas a number without codes, such as class "9" above,
    // gives 000.
    jobdata::mailtype::mailClass.set(settings, QStringLiteral("x"));
    EXPECT_THROW(labels::createStc(settings, true), platform::ConversionError);
}
