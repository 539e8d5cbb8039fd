/*
 * Checks the content identifier number and the content line that the presort code gives for a
 * container level, a mail category and a piece weight. One table-driven test runs every level row
 * against every mailing column, and smaller tests cover the six-ounce limit, the case of level
 * codes and a weight that is not a number. Tests set the category on the fixture and the weight in
 * its context settings before they call cinCode and cinVerbage, because both functions read them
 * from there.
 */
#include "jobdata/context.h"
#include "jobdata/mailcategory.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"
#include "presort/presort.h"

#include <array>
#include <gtest/gtest.h>

namespace {

// The mailings of the columns below: category and piece weight in ounces.
struct Mailing {
    const char* category;
    const char* weight;
};
// The order here is the column order of number and line in the table below, so a new mailing needs
// a larger size in all three arrays and an entry in every row. A row left short still compiles:
// the missing entries are null pointers, which QLatin1String turns into empty text, so they would
// count as expected blanks. The first two entries differ only in weight and sit on either side of
// the six-ounce limit.
const std::array<Mailing, 11> mailings = {{{"SMKP", "6"},
                                           {"SMKP", "5.99"},
                                           {"SIP", "2"},
                                           {"LIP", "2"},
                                           {"SMP", "8"},
                                           {"LMP", "8"},
                                           {"BIP", "20"},
                                           {"BMP", "20"},
                                           {"FIP", "3"},
                                           {"FMP", "3"},
                                           {"", "6"}}};

// Number and content line per level code, one entry per mailing above ("" number: "07" alone).
struct Expected {
    const char* level;
    // Holds only the part before the common ending: the test appends "07", so "674" stands for
    // "67407".
    std::array<const char*, 11> number;
    // Can be blank where the number is not: at 3DG the FIP and FMP columns expect "29007" with an
    // empty line.
    std::array<const char*, 11> line;
};

// The weight limit does not show at every level: at NDC the two SMKP columns expect 673 and 570,
// but at SCF both expect 596. The 5DG and 5DGS rows share their numbers and differ only in the
// "SCH" at the end of the line.
const std::vector<Expected> table = {
    {"MADC",
     {"674", "594", "594", "594", "674", "674", "694", "684", "", "", ""},
     {"STD MACH WKG", "STD IRREG WKG", "STD IRREG WKG", "PSLW IRREG WKG", "STD MACH WKG", "PSLW MACH WKG",
      "PSVC IRREG WKG", "PSVC MACH WKG", "", "", ""}},
    {"MAAD",
     {"674", "594", "594", "594", "674", "674", "694", "684", "", "", ""},
     {"STD MACH WKG", "STD IRREG WKG", "STD IRREG WKG", "PSLW IRREG WKG", "STD MACH WKG", "PSLW MACH WKG",
      "PSVC IRREG WKG", "PSVC MACH WKG", "", "", ""}},
    {"MNDC",
     {"674", "594", "594", "594", "674", "674", "694", "684", "", "", ""},
     {"STD MACH WKG", "STD IRREG WKG", "STD IRREG WKG", "PSLW IRREG WKG", "STD MACH WKG", "PSLW MACH WKG",
      "PSVC IRREG WKG", "PSVC MACH WKG", "", "", ""}},
    {"ADC",
     {"", "", "", "", "", "", "692", "", "", "", ""},
     {"", "", "", "", "", "", "PSVC IRREG ADC", "", "", "", ""}},
    {"NDC",
     {"673", "570", "570", "570", "673", "673", "", "683", "", "", ""},
     {"STD MACH NDC", "STD IRREG NDC", "STD IRREG NDC", "PSLW IRREG NDC", "STD MACH NDC", "PSLW MACH NDC", "",
      "PSVC MACH NDC", "", "", ""}},
    {"ASF",
     {"672", "571", "571", "571", "672", "672", "", "682", "", "", ""},
     {"STD MACH ASF", "STD IRREG ASF", "STD IRREG ASF", "PSLW IRREG ASF", "STD MACH ASF", "PSLW MACH ASF", "",
      "PSVC MACH ASF", "", "", ""}},
    {"SCF",
     {"596", "596", "596", "596", "", "", "696", "", "", "", ""},
     {"STD IRREG SCF", "STD IRREG SCF", "STD IRREG SCF", "PSLW IRREG SCF", "", "", "PSVC IRREG SCF", "", "",
      "", ""}},
    {"3DG",
     {"", "", "", "", "", "", "691", "", "290", "290", ""},
     {"", "", "", "", "", "", "PSVC IRREG 3D", "", "", "", ""}},
    {"5DG",
     {"670", "590", "590", "590", "670", "670", "690", "680", "", "", ""},
     {"STD MACH 5D", "STD IRREG 5D", "STD IRREG 5D", "PSLW IRREG 5D", "STD MACH 5D", "PSLW MACH 5D",
      "PSVC IRREG 5D", "PSVC MACH 5D", "", "", ""}},
    {"5DGS",
     {"670", "590", "590", "590", "670", "670", "690", "680", "", "", ""},
     {"STD MACH 5D SCH", "STD IRREG 5D SCH", "STD IRREG 5D SCH", "PSLW IRREG 5D SCH", "STD MACH 5D SCH",
      "PSLW MACH 5D SCH", "PSVC IRREG 5D SCH", "PSVC MACH 5D SCH", "", "", ""}},
    // Level codes without content identifiers.
    {"3DGS", {"", "", "", "", "", "", "", "", "", "", ""}, {"", "", "", "", "", "", "", "", "", "", ""}},
    {"AADC", {"", "", "", "", "", "", "", "", "", "", ""}, {"", "", "", "", "", "", "", "", "", "", ""}},
    {"OMX", {"", "", "", "", "", "", "", "", "", "", ""}, {"", "", "", "", "", "", "", "", "", "", ""}},
    {"", {"", "", "", "", "", "", "", "", "", "", ""}, {"", "", "", "", "", "", "", "", "", "", ""}},
};

class ContentIdTest : public ::testing::Test {
protected:
    // Puts twenty empty lines in the mailtype list before each test, so the weight is blank until
    // a test sets it.
    void SetUp() override { context.settings.mailtypeList.setLines(QStringList(20)); }
    void TearDown() override { context.settings.mailtypeList.setLines({}); }

    jobdata::MailCategory category;
    jobdata::Context context;
};

} // namespace

TEST_F(ContentIdTest, NumberAndContentLineOfEveryLevelAndCategory)
{
    for (const Expected& row : table) {
        for (std::size_t m = 0; m < mailings.size(); ++m) {
            category.mailCategory = jobdata::categoryFromText(QLatin1String(mailings[m].category));
            jobdata::mailtype::pieceWeight.set(context.settings, QLatin1String(mailings[m].weight));
            // All combinations pass through the same two assertions, so a failure needs this text
            // to tell which level, category and weight it belongs to.
            const QString where = QStringLiteral("%1 for %2 at %3 oz")
                                      .arg(QLatin1String(row.level), jobdata::categoryText(category.mailCategory),
                                           QLatin1String(mailings[m].weight));
            EXPECT_EQ(presort::cinCode(category, context.settings, jobdata::levelFromText(QLatin1String(row.level))),
                      QLatin1String(row.number[m]) + QStringLiteral("07"))
                << where.toStdString();
            EXPECT_EQ(presort::cinVerbage(category, context.settings, jobdata::levelFromText(QLatin1String(row.level))), QLatin1String(row.line[m]))
                << where.toStdString();
        }
    }
}

// A code in another case is no level: it cannot reach the content identifiers at all.
TEST_F(ContentIdTest, ALevelCodeInAnotherCaseIsNoLevel)
{
    EXPECT_THROW(jobdata::levelFromText(QStringLiteral("ndc")), platform::ConversionError);
}

TEST_F(ContentIdTest, SixOuncesIsMachinableForMarketingMailParcels)
{
    category.mailCategory = jobdata::Category::MarketingParcel;
    // The limit itself counts as machinable and 5.9999 falls below it, so rounding the weight
    // would break the second case. The weights must compare as numbers: as text, "15" would sort
    // before "6" and land on the irregular side.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"6.0000", "67307", "STD MACH NDC"},
        {"5.9999", "57007", "STD IRREG NDC"},
        {"15", "67307", "STD MACH NDC"},
        {"0.5", "57007", "STD IRREG NDC"},
    };
    for (const auto& [weight, number, line] : cases) {
        jobdata::mailtype::pieceWeight.set(context.settings, QLatin1String(weight));
        EXPECT_EQ(presort::cinCode(category, context.settings, jobdata::Level::Ndc), QLatin1String(number)) << weight;
        EXPECT_EQ(presort::cinVerbage(category, context.settings, jobdata::Level::Ndc), QLatin1String(line)) << weight;
    }
}

TEST_F(ContentIdTest, AMarketingMailParcelWeightThatIsNoNumberIsAConversionError)
{
    category.mailCategory = jobdata::Category::MarketingParcel;
    // Storing the text must succeed, since this call stands outside the expectation; the error is
    // due only when cinCode reads the weight.
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("six"));
    EXPECT_THROW(presort::cinCode(category, context.settings, jobdata::Level::Ndc), platform::ConversionError);
    // Other categories do not read the weight.
    category.mailCategory = jobdata::Category::MarketingIrregular;
    // The weight is still "six" at this point, so getting a number back instead of an exception
    // shows that it was not converted.
    EXPECT_EQ(presort::cinCode(category, context.settings, jobdata::Level::Ndc), "57007");
}
