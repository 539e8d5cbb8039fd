// The origin NDC level and the mixed level: what they gather, their labels, destinations and
// prices, and post offices whose prefix names no facility.
#include "presorttest.h"

namespace {

using presorttest::bagRows;
using presorttest::groupRows;
using presorttest::packageRows;

class MixedLevelsTest : public presorttest::PresortTest {};

jobdata::Package fiveDigitPackage(const char* dest, int count, const char* price = "")
{
    jobdata::Package p;
    p.pkgLevel = jobdata::Level::FiveDigit;
    p.pkgDest = QLatin1String(dest);
    p.pkgCount = count;
    // An empty text leaves the package without a price, which lets the mixed level set one later.
    p.pkgPrice = jobdata::priceLevelFromText(QLatin1String(price));
    return p;
}

} // namespace

TEST_F(MixedLevelsTest, OriginNdcTakesEvenASinglePiece)
{
    useCategory("SIP");
    // The post office is 77001, in the Dallas NDC. 77301 belongs to the same NDC and gets a sack
    // although it is alone; 10001 belongs elsewhere and keeps package 0 for the mixed level.
    setPieces({{77301, "Conroe TX"}, {10001, "New York NY"}});
    groupsOnly();
    presort::originNDCSort(mailing, context);
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"NDC|752|1|1||MNDC|"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"NDC|752|NDC DALLAS TX 752|S|1|None"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|1|0", "77301|1|1"}));
    EXPECT_EQ(statusLines(), QStringList({"Building Origin NDC Sacks"}));
}

TEST_F(MixedLevelsTest, FacilityCodesOfListLines)
{
    struct Case {
        const char* line;
        const char* shortCode;
        const char* lastWord;
    };
    // The code is what follows the last blank, with three digits or five. In the line for Guam
    // that is 967, not the "969!" before it.
    const std::vector<Case> cases = {
        {"NDC DALLAS TX 752", "752", "752"},
        {"NDC NEW JERSEY NJ 07097", "07097", "07097"},
        {"SCF BARRIGADA GU 969! 967", "967", "967"},
        {"ADC NORTH HOUSTON TX 77315", "77315", "77315"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(presort::shortCode(QLatin1String(c.line)), QLatin1String(c.shortCode)) << c.line;
        EXPECT_EQ(presort::lastWord(QLatin1String(c.line)), QLatin1String(c.lastWord)) << c.line;
    }

    // A five-digit code becomes the destination of the origin and mixed containers.
    context.references.ndcList[4] = QStringLiteral("NDC DALLAS TX 75299");
    useCategory("LMP");
    setPieces({{77301, "Conroe TX"}, {10001, "New York NY"}});
    groupsOnly();
    // The order matters: the origin level claims 77301 first, and mixedSort gathers only what is
    // still free, here the one piece for 10001.
    presort::originNDCSort(mailing, context);
    presort::mixedSort(mailing, context);
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"NDC|75299|NDC DALLAS TX 75299|S|1|None",
                                      "MNDC|75299|MXD NDC DALLAS TX 75299|S|1|None"}));
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"NDC|75299|1|1||MNDC|", "MNDC|75299|1|2||MNDC|0"}));
}

TEST_F(MixedLevelsTest, AnOriginPrefixThatNamesNoNdcLineLeavesItsPiecesToTheMixedLevel)
{
    useCategory("SMKP");
    // A chart value is the number of a line in ndcList. None of these four leads to a line that
    // can label a sack, and a negative or too large one must not be used as an index.
    for (const int value : {0, -4, 6, 250}) {
        SCOPED_TRACE(value);
        startWith("secondtables");
        context.references.ndcChart[770] = value;
        // The prefix of the post office and that of the piece get the same value. Comparing the
        // two values alone would match them and gather the pieces, so the value itself has to be
        // checked too.
        context.references.ndcChart[773] = value;
        setPieces({{77301, "Conroe TX"}, {77010, "Houston TX"}, {10001, "New York NY"}});
        jobdata::setStatusText(QString());
        groupsOnly();
        presort::originNDCSort(mailing, context);
        EXPECT_EQ(mailing.tables.pkgCounter(), 1);
        EXPECT_EQ(mailing.tables.bagCounter(), 1);
        EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|1|0", "77010|1|0", "77301|1|0"}));
        EXPECT_EQ(statusLines(), QStringList({"Building Origin NDC Sacks"}));

        // The mixed sack cannot be labelled either: the sort stops with a message.
        try {
            presort::mixedSort(mailing, context);
            // Reached only if mixedSort returns normally; without it the test would pass although
            // no error was raised.
            ADD_FAILURE() << "a mixed sack was made without a label";
        } catch (const presort::SortError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      "Sorry, the labeling lists name no mixed NDC for the post office ZIP code "
                      "77001, so the mixed sack cannot be labelled. Please check the post office "
                      "ZIP code in the mailer settings.");
        }
        // The error has to come before the sack is added, so that the container table still holds
        // its placeholder alone.
        EXPECT_EQ(mailing.tables.bagCounter(), 1);
    }
}

TEST_F(MixedLevelsTest, WholeSortStopsWhenThePostOfficeHasNoMixedAdc)
{
    useCategory("BIP");
    // Runs the complete sort instead of single levels, to show that the error of the mixed level
    // reaches the caller of SortSequence.
    mailing.uspsTestMode = true;
    setWeight("20");
    context.references.madcChart[770] = 0;
    // One piece of 20 ounces is below the bundle minimum of 8, so nothing takes it before the
    // mixed level, where the missing mixed ADC is noticed.
    setPieces({{10001, "New York NY"}});
    try {
        presort::SortSequence(mailing, context, QStringLiteral("list.txt"));
        ADD_FAILURE() << "sorted";
    } catch (const presort::SortError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Sorry, the labeling lists name no mixed ADC for the post office ZIP code "
                  "77001, so the mixed sack cannot be labelled. Please check the post office ZIP "
                  "code in the mailer settings.");
    }
    // The sort stops before it writes its results, so a failed run leaves no results file that
    // could be taken for a finished one.
    EXPECT_EQ(sortResultsText(), "<no sort results file>");
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
}

TEST_F(MixedLevelsTest, PackagesLeftWithoutContainerShareTheMixedSack)
{
    useCategory("SMKP");
    // Both groups are already in packages, so the mixed level has no loose pieces and makes no
    // package of its own. It only collects the two packages that have no container.
    mailing.tables.zipGroups = {{}, {77010, 5, 1}, {77020, 3, 2}};
    mailing.tables.appendPackage(fiveDigitPackage("77010", 5, "5D"), {1});
    mailing.tables.appendPackage(fiveDigitPackage("77020", 3), {2});
    presort::mixedSort(mailing, context);
    // A price that is already set stays (5D), and the empty one becomes MNDC. Level and
    // destination of both packages are kept; only the container number changes.
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"5DG|77010|5|1||5D|0", "5DG|77020|3|1||MNDC|0"}));
    // The sack counts 5 + 3 = 8 pieces, the sum of the packages it took over.
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"MNDC|752|MXD NDC DALLAS TX 752|S|8|None"}));
    EXPECT_EQ(mailing.tables.piecesInBags, 8);
}

TEST_F(MixedLevelsTest, MixedBundlesOfBoundPrintedMatterAreLabelledForTheMixedAdc)
{
    struct Case {
        const char* weight;
        bool testRun;
        const char* label;
    };
    // The label is that of the bundle and not of the sack, whose text is the same in all three
    // cases. It appears at 100 ounces but not at 160, where the 5-digit level too works in sacks
    // without bundle labels, and not in a test run.
    const std::vector<Case> cases = {
        {"100", false, "MIXED ADC 752"}, {"160", false, ""}, {"100", true, ""}};
    useCategory("BIP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        setWeight(c.weight);
        mailing.uspsTestMode = c.testRun;
        // Single pieces for New York and Guam are below every minimum of the 5-digit level, so
        // both go into one mixed package.
        setPieces({{10001, "New York NY"}, {96910, "Barrigada GU"}});
        groupsOnly();
        presort::mixedSort(mailing, context);
        EXPECT_EQ(packageRows(mailing.tables), QStringList({QStringLiteral("MADC|752|2|1|%1|PRESORT|0")
                                                  .arg(QLatin1String(c.label))}));
        EXPECT_EQ(bagRows(mailing.tables), QStringList({"MADC|752|MXD ADC DALLAS TX 752|S|2|None"}));
    }
}

TEST_F(MixedLevelsTest, FirstClassMixedSackHasNoLabelAndItsPackagesTheMixedPrice)
{
    useCategory("FIP");
    setPieces({{10001, "New York NY"}, {96910, "Barrigada GU"}});
    groupsOnly();
    presort::mixedSort(mailing, context);
    // First-Class leaves destination and label empty, unlike the categories above, whose mixed
    // sacks are labelled from the list line of the post office. The price is MD instead of PRESORT
    // or MNDC.
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"MADC||2|1||MD|0"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"MADC|||S|2|None"}));
    EXPECT_EQ(statusLines(), QStringList({"Building Mixed Sacks"}));
}

TEST_F(MixedLevelsTest, MixedSackEnteredAtTheNdcEarnsDndcWhenAllItsPiecesAreInTheNdc)
{
    useCategory("SMP");
    setEntry("2");
    // Both prefixes, 770 and 773, belong to the NDC where the mail is entered, so the whole sack
    // earns the entry code.
    setPieces({{77010, "Houston TX"}, {77301, "Conroe TX"}});
    groupsOnly();
    presort::mixedSort(mailing, context);
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"MNDC|752|MXD NDC DALLAS TX 752|S|2|DNDC"}));

    // One piece for 10001 lies outside that NDC and costs the sack its code. The entry applies to
    // a container as a whole and is not split by piece.
    setPieces({{77010, "Houston TX"}, {10001, "New York NY"}});
    groupsOnly();
    presort::mixedSort(mailing, context);
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"MNDC|752|MXD NDC DALLAS TX 752|S|2|None"}));
}
