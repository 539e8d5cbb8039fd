/*
 * Drives the job tables of a mailing through a sort: ZIP groups go into packages and packages into
 * containers, and the checks follow the links and piece totals that result. Row 0 of a table is a
 * placeholder, so real rows count from 1 and a link of 0 means no package or container. The
 * fixture empties the tables before each test, which puts the placeholders in place that the
 * helpers build on. After a change, jobTableProblems goes over links and totals together and gives
 * one text per mismatch, or an empty list.
 */
#include "jobdata/mailing.h"
#include "platform/text.h"
#include "presort/presort.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class JobTablesTest : public ::testing::Test {
protected:
    void SetUp() override { tables.emptyJobTables(); }

    // The mailing must stay declared before the reference, because members are initialised in
    // order and the reference binds to a part of it.
    jobdata::Mailing mailing;
    jobdata::JobTables& tables = mailing.tables;
};

jobdata::Bag sack(const char* level, int count)
{
    jobdata::Bag b;
    b.bagLevel = jobdata::levelFromText(QLatin1String(level));
    b.bagType = jobdata::ContainerKind::Sack;
    b.bagEntry = jobdata::DestinationEntry::None;
    b.bagCount = count;
    return b;
}

jobdata::Package pack(const char* level, int count)
{
    jobdata::Package p;
    p.pkgLevel = jobdata::levelFromText(QLatin1String(level));
    p.pkgCount = count;
    // The 99 is no container of these tests, so a link that still shows it would prove that
    // appendPackage kept the caller's value.
    p.pkgBag = 99;  // appending resets it
    return p;
}

// Three ZIP groups, three packages, three containers: 4 + 3 + 5 pieces.
void buildSmallSort(jobdata::JobTables& tables)
{
    // The rows are ZIP, piece count and package. Pushed behind the placeholder, they become groups
    // 1 to 3, which is why the tables must have been emptied first.
    tables.zipGroups.push_back({501, 4, 0});
    tables.zipGroups.push_back({77001, 3, 0});
    tables.zipGroups.push_back({77002, 5, 0});
    // The list names the rows one level down: ZIP groups for a package, and packages for a
    // container.
    tables.appendPackage(pack("5DG", 4), {1});
    tables.appendPackage(pack("5DG", 3), {2});
    tables.appendPackage(pack("3DG", 5), {3});
    tables.appendBag(sack("5DG", 4), {1});
    tables.appendBag(sack("5DG", 3), {2});
    tables.appendBag(sack("3DG", 5), {3});
}

} // namespace

TEST_F(JobTablesTest, EmptyTablesHoldOnlyTheirPlaceholderRow)
{
    buildSmallSort(tables);
    tables.levelRows.push_back({7, 3, 1});
    tables.levelMode = QStringLiteral("Sacks");
    mailing.jobId = QStringLiteral("JOB1");
    tables.firstBagSerial = 41;

    tables.emptyJobTables();

    EXPECT_EQ(tables.zipGroupTotal(), 0);
    EXPECT_EQ(tables.pkgCounter(), 1);
    EXPECT_EQ(tables.bagCounter(), 1);
    // The counters give the next free number, so 1 goes with a size of 1. The sizes are asserted
    // because row 0 is read directly below.
    ASSERT_EQ(tables.zipGroups.size(), 1u);
    ASSERT_EQ(tables.packages.size(), 1u);
    ASSERT_EQ(tables.bags.size(), 1u);
    ASSERT_EQ(tables.levelRows.size(), 1u);
    const jobdata::ZipGroup& z = tables.zipGroups[0];
    EXPECT_EQ(std::tuple(z.zipGroupZip, z.zipGroupCount, z.zipGroupPkg), std::tuple(0, 0, 0));
    const jobdata::Package& p = tables.packages[0];
    // A blank package reads "0" for its negative mark, not an empty text, unlike the other four
    // texts.
    EXPECT_EQ(QStringList({jobdata::levelText(p.pkgLevel), p.pkgDest, p.pkgLabel, jobdata::priceLevelText(p.pkgPrice),
                           jobdata::pkgNegText(p.pkgNeg)}),
              QStringList({"", "", "", "", "0"}));
    EXPECT_EQ(std::tuple(p.pkgBag, p.pkgCount), std::tuple(0, 0));
    const jobdata::Bag& b = tables.bags[0];
    EXPECT_EQ(QStringList({jobdata::levelText(b.bagLevel), b.bagDest, b.bagLabel, jobdata::containerKindText(b.bagType),
                           jobdata::destinationEntryText(b.bagEntry)}), QStringList(5));
    EXPECT_EQ(b.bagCount, 0);
    const jobdata::LevelKey& k = tables.levelRows[0];
    EXPECT_EQ(std::tuple(k.levelKeys, k.levelCounts, k.levelPkgs), std::tuple(0, 0, 0));
    // What the next sort or a restore sets stays as it was.
    EXPECT_EQ(tables.levelMode, "Sacks");
    EXPECT_EQ(mailing.jobId, "JOB1");
    EXPECT_EQ(tables.firstBagSerial, 41);
    // The 12 comes from buildSmallSort (4 + 3 + 5). Emptying the rows leaves this running total
    // alone.
    EXPECT_EQ(tables.piecesInBags, 12);
}

TEST_F(JobTablesTest, MakingPackagesAndContainersLinksTheRowsAndRaisesTheTotals)
{
    tables.piecesInPackages = 2;  // the rejected pieces
    buildSmallSort(tables);
    // Appending adds to what is already there: 2 + 4 + 3 + 5 = 14, while the container total
    // started from 0 and ends at 12.
    EXPECT_EQ(tables.piecesInPackages, 14);
    EXPECT_EQ(tables.piecesInBags, 12);
    EXPECT_EQ(tables.zipGroup(3).zipGroupPkg, 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(tables.package(p).pkgBag, p);
    // Of 14 expected pieces 2 are rejected, so packages and containers have to hold the other 12.
    EXPECT_TRUE(tables.jobTableProblems(14, 2).isEmpty()) << tables.jobTableProblems(14, 2).join('\n').toStdString();
}

TEST_F(JobTablesTest, InsertingAContainerMovesTheLaterContainersUp)
{
    buildSmallSort(tables);
    tables.zipGroups.push_back({77003, 2, 0});
    const int p = tables.appendPackage(pack("5DG", 2), {4});
    // The new container takes number 2, so the old 2 and 3 become 3 and 4. The links of packages 2
    // and 3 must move along, while package 4 points to the new row.
    tables.insertBag(2, sack("5DG", 2), {p});

    ASSERT_EQ(tables.bagCounter(), 5);
    EXPECT_EQ(tables.bags[2].bagCount, 2);
    EXPECT_EQ(tables.bags[3].bagCount, 3);
    EXPECT_EQ(tables.bags[4].bagLevel, jobdata::Level::ThreeDigit);
    std::vector<int> bagOfPackage;
    for (int n = 1; n < tables.pkgCounter(); ++n)
        bagOfPackage.push_back(tables.package(n).pkgBag);
    EXPECT_EQ(bagOfPackage, (std::vector<int>{1, 3, 4, 2}));
    EXPECT_TRUE(tables.jobTableProblems(14, 0).isEmpty());

    // Number 0 belongs to the placeholder, and 6 lies past the next free number, 5. The third call
    // names a package 9 that does not exist. The counter below shows that a refused call adds no
    // row.
    EXPECT_THROW(tables.insertBag(0, sack("5DG", 0)), std::out_of_range);
    EXPECT_THROW(tables.insertBag(6, sack("5DG", 0)), std::out_of_range);
    EXPECT_THROW(tables.appendBag(sack("5DG", 0), {9}), std::out_of_range);
    EXPECT_EQ(tables.bagCounter(), 5);
}

TEST_F(JobTablesTest, RowsOutsideATableAreRefused)
{
    buildSmallSort(tables);
    // Row 0 exists in the vector, yet the checked access refuses it like a number past the end.
    EXPECT_THROW(tables.zipGroup(0), std::out_of_range);
    EXPECT_THROW(tables.zipGroup(4), std::out_of_range);
    EXPECT_THROW(tables.package(-1), std::out_of_range);
    EXPECT_THROW(tables.bag(4), std::out_of_range);
    EXPECT_FALSE(tables.isPackage(0));
    EXPECT_TRUE(tables.isBag(3));
    // Group 2 is valid and 7 is not. The call must leave no half-made package: the counter stays
    // at 4 and group 2 keeps its link to package 2.
    EXPECT_THROW(tables.appendPackage(pack("5DG", 1), {2, 7}), std::out_of_range);
    EXPECT_EQ(tables.pkgCounter(), 4);
    EXPECT_EQ(tables.zipGroup(2).zipGroupPkg, 2);
}

TEST_F(JobTablesTest, ProblemsOfAnUnfinishedSortAreNamed)
{
    buildSmallSort(tables);
    tables.zipGroups.push_back({77099, 1, -1});
    tables.package(2).pkgBag = 0;
    tables.bag(2).bagCount = 3;  // still matches, but package 2 is outside it now
    // The three rows make 12 pieces and the loose group holds the 13th, so the totals miss by one.
    // Container 2 still counts its 3 pieces, but with package 2 unlinked the packages in it add up
    // to 0.
    EXPECT_EQ(tables.jobTableProblems(13, 0).join(u'\n').toStdString(),
              "ZIP group 4 (77099) is in no package (-1).\n"
              "Package 2 is in no container (0).\n"
              "Container 2 counts 3 pieces, its packages 0.\n"
              "The packages hold 12 pieces, 13 were expected.\n"
              "The containers hold 12 pieces, 13 were expected.\n"
              "12 pieces were put in containers, 13 were expected.");
}

TEST_F(JobTablesTest, TheNegativeMarkReadsAndWritesItsThreeTexts)
{
    // Empty and "0" are separate marks, so the empty text must not come back as "0".
    for (const auto& [text, mark] : {std::pair{"", jobdata::PkgNeg::Empty}, std::pair{"0", jobdata::PkgNeg::No},
                                     std::pair{"1", jobdata::PkgNeg::Yes}}) {
        EXPECT_EQ(jobdata::pkgNegFromText(QLatin1String(text)), mark);
        EXPECT_EQ(jobdata::pkgNegText(mark), QLatin1String(text));
    }
    EXPECT_THROW(jobdata::pkgNegFromText("2"), platform::ConversionError);
}
