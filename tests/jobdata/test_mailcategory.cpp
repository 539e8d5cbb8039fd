/*
 * Checks how the mail type lines of the settings turn into a mail category with its flags, and
 * into the largest number of pieces for one package. Both tests write the lines with one helper,
 * run the functions under test and read the result from a category object that is reused from case
 * to case. A value left over from the case before would therefore show up as a failure.
 */
#include "app/app.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailcategory.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"

#include <gtest/gtest.h>

namespace {

void setMailtypeLines(jobdata::Settings& settings, const char* mailClass, const char* size,
                      const char* machinability, const char* weight = "1.0000", const char* stack = "100")
{
    // The empty text fills index 0, so that the index of a text is its line number: class 1, size
    // 3, weight flag 4, weight 5, stack 6, machinability 8.
    QStringList lines{"", mailClass, "0", size, "1", weight, stack, "70", machinability, "1", "0"};
    settings.mailtypeList.setLines(lines);
}

} // namespace

TEST(MailCategory, CodesAndFlags)
{
    jobdata::Settings settings;
    jobdata::MailCategory category;
    // The "before" text is the category held when the functions run. It matters where class and
    // size give no category and the old one has to stay.
    struct Case {
        const char* mailClass; const char* size; const char* machinability; const char* before;
        const char* expected; bool marketing; bool firstClass; bool bound; bool lightweight;
    };
    const Case cases[] = {
        {"0", "3", "1", "", "SMKP", true, false, false, false},   // machinability does not matter
        {"0", "3", "0", "", "SMKP", true, false, false, false},
        {"0", "4", "0", "", "SMP", true, false, false, false},
        {"0", "4", "1", "", "SIP", true, false, false, false},
        {"0", "5", "0", "FMP", "FMP", false, true, false, false},  // unknown size: unchanged
        {"1", "4", "0", "", "FMP", false, true, false, false},
        {"1", "4", "1", "", "FIP", false, true, false, false},
        {"3", "4", "0", "", "BMP", false, false, true, false},
        {"3", "4", "1", "", "BIP", false, false, true, false},
        {"4", "4", "0", "", "LMP", false, false, false, true},
        {"4", "4", "1", "", "LIP", false, false, false, true},
        {"2", "4", "0", "FMP", "FMP", false, true, false, false}, // class 2 is not offered
        {"9", "4", "0", "", "", false, false, false, false},
    };
    for (const Case& c : cases) {
        // The order counts: setMailtype picks the category from the lines, then
        // setMailtypeCategories derives the flags from it. With class "0", size "5" and FMP
        // before, the kept FMP makes the mailing First-Class although the class line says
        // otherwise.
        category.mailCategory = jobdata::categoryFromText(QString::fromUtf8(c.before));
        setMailtypeLines(settings, c.mailClass, c.size, c.machinability);
        jobdata::setMailtype(category, settings);
        jobdata::setMailtypeCategories(category);
        EXPECT_EQ(jobdata::categoryText(category.mailCategory), QString::fromUtf8(c.expected)) << c.mailClass << c.size << c.machinability;
        EXPECT_EQ(category.isMarketingMail, c.marketing) << c.expected;
        EXPECT_EQ(category.isFirstClass, c.firstClass) << c.expected;
        EXPECT_EQ(category.isBoundPrinted, c.bound) << c.expected;
        EXPECT_EQ(category.isLightweight, c.lightweight) << c.expected;
    }
}

TEST(MailCategory, LargestBundle)
{
    jobdata::Settings settings;
    jobdata::MailCategory category;
    struct Case {
        const char* mailClass; const char* machinability; const char* weight; const char* stack; int expected;
    };
    // The expected count is the stack value times 1.2, cut to a whole number: 7 gives 8.4 and so
    // 8. The ounce cap applies to class "3" with machinability "1", and only if it lowers that
    // count.
    const Case cases[] = {
        {"1", "0", "1.0000", "100", 120},
        {"1", "0", "1.0000", "35", 42},
        {"1", "0", "1.0000", "7", 8},
        {"1", "0", "1.0000", "10.5", 12},     // 12.6 -> 12
        {"3", "1", "4.0", "100", 80},         // 120 x 4 = 480 > 320 ounces: 320 / 4
        {"3", "1", "2.5", "100", 120},        // 300 ounces: no cap
        {"3", "1", "3.0", "100", 106},        // 320 / 3 = 106.7
        {"3", "1", "160", "100", 120},        // 160 ounces or more: no cap
        {"3", "1", "", "100", 120},           // no weight: no cap
        {"3", "0", "4.0", "100", 120},        // machinable: no cap
        {"0", "1", "4.0", "100", 120},        // not Bound Printed Matter
        {"1", "0", "1.0000", "0", 1},         // never below one piece
        {"3", "1", "400", "1", 1},
    };
    for (const Case& c : cases) {
        setMailtypeLines(settings, c.mailClass, "4", c.machinability, c.weight, c.stack);
        // No setMailtype call comes before this, so the result has to follow from the settings
        // lines alone.
        jobdata::setuptraysizes(category, settings);
        EXPECT_EQ(category.maxPiecesPerPackage, c.expected) << c.mailClass << " " << c.weight << " " << c.stack;
    }
    setMailtypeLines(settings, "3", "4", "1", "4.0", "100");
    // With the flag at "1" these lines give 80, as in the table above (320 / 4.0). Switching it
    // off must bring back the uncapped 120 although the weight is still there.
    jobdata::mailtype::weightFlag.set(settings, QStringLiteral("0"));   // the weight rules apply only while line 4 is "1"
    jobdata::setuptraysizes(category, settings);
    EXPECT_EQ(category.maxPiecesPerPackage, 120);
}
