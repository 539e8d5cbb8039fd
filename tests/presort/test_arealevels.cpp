// The 3-digit, SCF and ADC levels: their packages, containers, order, labels and minimums, and
// chart values that name no label line.
#include "presorttest.h"

namespace {

using presorttest::bagRows;
using presorttest::groupRows;
using presorttest::packageRows;
using presorttest::Piece;
using presorttest::pieces;
using presorttest::repeat;

class AreaLevelsTest : public presorttest::PresortTest {
protected:
    // The 5-digit level and the levels of Bound Printed Matter irregular parcels up to `last`.
    void sortBoundPrintedUpTo(const char* last)
    {
        groupsOnly();
        for (const auto& [name, level] : std::vector<std::pair<const char*, presort::LevelProcedure>>{
                 {"threeSort", &presort::threeSort},
                 {"scfSort", &presort::scfSort},
                 {"adcSort", &presort::adcSort}}) {
            level(mailing, context);
            if (QLatin1String(name) == QLatin1String(last))
                return;
        }
    }
};

QStringList levelRowTexts(const jobdata::JobTables& tables)
{
    QStringList rows;
    for (std::size_t r = 1; r < tables.levelRows.size(); ++r) {
        const jobdata::LevelKey& k = tables.levelRows[r];
        rows << QStringLiteral("%1|%2|%3").arg(k.levelKeys).arg(k.levelCounts).arg(k.levelPkgs);
    }
    return rows;
}

} // namespace

TEST_F(AreaLevelsTest, AreasBelowTheThreeDigitMinimumWaitForTheAdcLevel)
{
    // 20 ounces: bundles of 8 pieces or more, sacks of 10 or more.
    useCategory("BIP");
    setWeight("20");
    setPieces(pieces({{10001, 5}, {10101, 4}, {14001, 2}, {14201, 3}}));

    sortBoundPrintedUpTo("threeSort");
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|5|-1", "10101|4|-1", "14001|2|-1", "14201|3|-1"}));
    EXPECT_EQ(levelRowTexts(mailing.tables), QStringList({"100|5|0", "101|4|0", "140|2|0", "142|3|0"}));
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);

    // New York's areas together reach the ADC bundle minimum but not its sack minimum; Buffalo's
    // do not reach either and return to the pool.
    presort::scfSort(mailing, context);
    presort::adcSort(mailing, context);
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|5|1", "10101|4|1", "14001|2|0", "14201|3|0"}));
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"ADC|100|9|0|ALL FOR ADC 100|PRESORT|0"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList());
    EXPECT_EQ(statusLines(),
              QStringList({"Building 5-digit Bundles and Sacks", "Building 3-digit Bundles and Sacks",
                           "Building SCF Bundles and Sacks", "Building ADC Bundles and Sacks"}));
}

TEST_F(AreaLevelsTest, ABundleThatMissedItsSacksTravelsInItsAdcSack)
{
    // 40 ounces: bundles of 4 pieces or more, sacks of 8 or more.
    useCategory("BIP");
    setWeight("40");
    setPieces(pieces({{77010, 5}, {77020, 2}, {77301, 3}}));
    sortBoundPrintedUpTo("adcSort");
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"5DG|77010|5|1|5-DIGIT 77010|PRESORT|0",
                                          "ADC|77315|5|1|ALL FOR ADC 77315|PRESORT|0"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"ADC|77315|ADC NORTH HOUSTON TX 77315|S|10|None"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"77010|5|1", "77020|2|2", "77301|3|2"}));
}

TEST_F(AreaLevelsTest, AdcPackagesAndSacksStandInTheOrderOfTheAdcCodes)
{
    // New York's ADC code becomes 20001, after Buffalo's 140 (14000); a three-digit code counts
    // with "00" appended among the five-digit ones.
    context.references.adcList[3] = QStringLiteral("ADC NEW YORK NY 20001");
    useCategory("BIP");
    setWeight("16");
    setPieces(pieces({{10001, 6}, {10101, 5}, {14001, 6}, {14201, 5}, {77020, 6}, {77301, 5},
                      {96701, 6}, {96801, 6}}));
    sortBoundPrintedUpTo("adcSort");
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"ADC|140|11|1|ALL FOR ADC 140|PRESORT|0",
                                          "ADC|20001|11|2|ALL FOR ADC 20001|PRESORT|0",
                                          "ADC|77315|11|3|ALL FOR ADC 77315|PRESORT|0",
                                          "ADC|967|12|4|ALL FOR ADC 967|PRESORT|0"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"ADC|140|ADC BUFFALO NY 140|S|11|None",
                                      "ADC|20001|ADC NEW YORK NY 20001|S|11|None",
                                      "ADC|77315|ADC NORTH HOUSTON TX 77315|S|11|None",
                                      "ADC|967|ADC HONOLULU HI 967|S|12|None"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|6|2", "10101|5|2", "14001|6|1", "14201|5|1",
                                        "77020|6|3", "77301|5|3", "96701|6|4", "96801|6|4"}));
    // The keys stay in the order they were met; their packages moved with the insertions.
    EXPECT_EQ(levelRowTexts(mailing.tables), QStringList({"3|11|2", "4|11|1", "5|11|3", "6|12|4"}));

    // At 160 ounces and more the bundles are sack groups without labels, whose minimum is the
    // sack minimum (2 pieces).
    setWeight("200");
    setPieces(pieces({{10001, 1}, {10101, 1}, {14001, 1}}));
    sortBoundPrintedUpTo("adcSort");
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"ADC|20001|2|1||PRESORT|0"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"ADC|20001|ADC NEW YORK NY 20001|S|2|None"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|1|1", "10101|1|1", "14001|1|0"}));
}

TEST_F(AreaLevelsTest, ScfSacksOfBoundPrintedMatterStandInTheOrderOfTheirCodes)
{
    useCategory("BIP");
    setWeight("40");  // sacks of 8 or more
    mailing.tables.levelMode = QStringLiteral("Bundles and Sacks");
    // A negative chart value names the line of its absolute value; 0 names none.
    context.references.scfChart[140] = -4;
    context.references.scfChart[100] = 0;
    mailing.tables.zipGroups = {{}, {10001, 9, 4}, {14001, 9, 3}, {96701, 9, 2}, {96910, 9, 1}};
    const auto bundle = [this](const char* level, const char* dest, std::vector<int> rows) {
        jobdata::Package p;
        p.pkgLevel = jobdata::levelFromText(QLatin1String(level));
        p.pkgDest = QLatin1String(dest);
        p.pkgPrice = jobdata::PriceLevel::Presort;
        p.pkgCount = 9;
        mailing.tables.appendPackage(p, rows);
    };
    bundle("5DGS", "96910", {4});
    bundle("3DG", "967", {3});
    bundle("3DG", "140", {2});
    bundle("3DG", "100", {1});
    presort::scfSort(mailing, context);
    // Barrigada's line "... 969! 967" orders by 969, the sack's own destination, after Honolulu
    // (967); its destination code is still the last three characters.
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"SCF|140|SCF BUFFALO NY 140|S|9|None",
                                      "SCF|967|SCF HONOLULU HI 967|S|9|None",
                                      "SCF|967|SCF BARRIGADA GU 969! 967|S|9|None"}));
    QList<int> bagOfPackage;
    for (int p = 1; p < mailing.tables.pkgCounter(); ++p)
        bagOfPackage << mailing.tables.packages[std::size_t(p)].pkgBag;
    EXPECT_EQ(bagOfPackage, QList<int>({3, 2, 1, 0}));
    EXPECT_EQ(mailing.tables.piecesInBags, 27);
}

TEST_F(AreaLevelsTest, AChartValueThatNamesNoLineGivesNoSack)
{
    useCategory("BIP");
    setWeight("16");  // bundles and sacks of 10 or more
    for (const int value : {0, -99, 99}) {
        SCOPED_TRACE(value);
        startWith("secondtables");
        context.references.threeDigitChart[770] = value;
        context.references.scfChart[770] = value;
        context.references.adcChart[770] = value;
        context.references.adcChart[140] = value;
        setPieces(pieces({{14001, 3}, {77003, 6}, {77004, 6}, {77301, 7}, {77302, 4}}));
        sortBoundPrintedUpTo("adcSort");
        // The 3-digit bundle of 770 is made but finds no 3-digit, SCF or ADC sack and waits for
        // the mixed level; 140's pieces find no ADC and go back to the pool.
        EXPECT_EQ(packageRows(mailing.tables), QStringList({"3DG|770|12|0|3-DIGIT 770|PRESORT|0",
                                              "3DG|773|11|1|3-DIGIT 773|PRESORT|0"}));
        EXPECT_EQ(bagRows(mailing.tables), QStringList({"3DG|773|THE WOODLANDS TX 773|S|11|None"}));
        EXPECT_EQ(groupRows(mailing.tables), QStringList({"14001|3|0", "77003|6|1", "77004|6|1", "77301|7|2",
                                            "77302|4|2"}));
    }
}

TEST_F(AreaLevelsTest, MarketingScfLevelAtAnScfEntryOfficeWithANegativeChartValue)
{
    // The entry office's SCF number is -5: its prefixes are those that carry -5 too, and the
    // sack is labelled from line 5.
    useCategory("SMKP");
    setWeight("4");  // 40 pieces make the SCF package
    setEntry("1");
    context.references.scfChart[770] = -5;
    setPieces(pieces({{77020, 20}, {77030, 20}, {77301, 50}}));
    groupsOnly();
    presort::scfSort(mailing, context);
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"SCF|770|40|1||SCF|"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"SCF|770|HOUSTON TX 770|S|40|DSCF"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"77020|20|1", "77030|20|1", "77301|50|0"}));

    // An entry office in no SCF serves none.
    context.references.scfChart[770] = 0;
    groupsOnly();
    presort::scfSort(mailing, context);
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
}

TEST_F(AreaLevelsTest, MarketingScfLevelAtAnAsfServesTheScfsOfTheAsf)
{
    // Honolulu's ASF holds the SCFs of Honolulu (967) and Barrigada, whose line ends in
    // "969! 967". 20 pieces make a package.
    useCategory("SIP");
    setWeight("8");
    setEntry("2");
    setPostOffice("96701");
    setPieces(pieces({{96801, 19}, {96911, 12}, {96912, 10}, {99501, 25}}));
    groupsOnly();
    presort::scfSort(mailing, context);
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"SCF|967|22|1||SCF|"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"SCF|967|BARRIGADA GU 969! 967|S|22|DNDC"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"96801|19|0", "96911|12|1", "96912|10|1", "99501|25|0"}));
}

TEST_F(AreaLevelsTest, MarketingScfLevelAtAnOfficeInNoNdcServesNoScf)
{
    // Were the office's NDC value 0 taken at its word, every SCF whose own prefix lies in no NDC
    // and no ASF (Mid-Island's 117) would count as served.
    useCategory("SIP");
    setWeight("4");
    setEntry("2");
    context.references.ndcChart[770] = 0;
    setPieces(pieces({{501, 40}}));
    groupsOnly();
    presort::scfSort(mailing, context);
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
    EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building SCF Sacks"}));
}
