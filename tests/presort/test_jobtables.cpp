/*
 * Tests the tables that a sort fills: ZIP groups, packages and containers, linked by row number
 * from group to package and from package to container. Rows are added in that order, because a
 * package names the groups it takes and a container the packages it takes, and both must exist
 * already. Row 0 of each table is a placeholder, so a link of 0 means "none". The tables and
 * running totals are shared by the whole program, which is why the fixture resets them around each
 * test. jobTableProblems then checks links, counts and totals against each other.
 */
#include "platform/text.h"
#include "presort/presort.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class JobTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        presort::emptyJobTables();
        // emptyJobTables leaves the running totals as they are, so they are cleared here by hand.
        // Otherwise the sums of one test would carry over into the next.
        presort::piecesInPackages = 0;
        presort::piecesInBags = 0;
    }
    void TearDown() override { presort::emptyJobTables(); }
};

// The caller gives the piece count, which has to equal the sum of the packages put in the sack;
// jobTableProblems reports a difference.
presort::Bag sack(const char* level, int count)
{
    presort::Bag b;
    b.bagLevel = QLatin1String(level);
    b.bagType = QStringLiteral("S");
    b.bagEntry = QStringLiteral("None");
    b.bagCount = count;
    return b;
}

presort::Package pack(const char* level, int count)
{
    presort::Package p;
    p.pkgLevel = QLatin1String(level);
    p.pkgCount = count;
    p.pkgBag = 99;  // appending resets it
    return p;
}

// Three ZIP groups, three packages, three containers: 4 + 3 + 5 pieces.
void buildSmallSort()
{
    // The groups come first, since appendPackage refuses a group number that has no row.
    // Afterwards group n is in package n and package n in container n, and both running totals
    // have risen by 12.
    presort::zipGroups.push_back({501, 4, 0});
    presort::zipGroups.push_back({77001, 3, 0});
    presort::zipGroups.push_back({77002, 5, 0});
    presort::appendPackage(pack("5DG", 4), {1});
    presort::appendPackage(pack("5DG", 3), {2});
    presort::appendPackage(pack("3DG", 5), {3});
    presort::appendBag(sack("5DG", 4), {1});
    presort::appendBag(sack("5DG", 3), {2});
    presort::appendBag(sack("3DG", 5), {3});
}

} // namespace

TEST_F(JobTablesTest, EmptyTablesHoldOnlyTheirPlaceholderRow)
{
    buildSmallSort();
    presort::levelRows.push_back({7, 3, 1});
    presort::levelMode = QStringLiteral("Sacks");
    presort::jobId = QStringLiteral("JOB1");
    presort::firstBagSerial = 41;

    presort::emptyJobTables();

    // zipGroupTotal leaves out the placeholder row, but pkgCounter and bagCounter include it: the
    // same empty state reads 0 here and 1 below.
    EXPECT_EQ(presort::zipGroupTotal(), 0);
    EXPECT_EQ(presort::pkgCounter(), 1);
    EXPECT_EQ(presort::bagCounter(), 1);
    ASSERT_EQ(presort::zipGroups.size(), 1u);
    ASSERT_EQ(presort::packages.size(), 1u);
    ASSERT_EQ(presort::bags.size(), 1u);
    ASSERT_EQ(presort::levelRows.size(), 1u);
    const presort::ZipGroup& z = presort::zipGroups[0];
    EXPECT_EQ(std::tuple(z.zipGroupZip, z.zipGroupCount, z.zipGroupPkg), std::tuple(0, 0, 0));
    const presort::Package& p = presort::packages[0];
    EXPECT_EQ(QStringList({p.pkgLevel, p.pkgDest, p.pkgLabel, p.pkgPrice, presort::pkgNegText(p.pkgNeg)}),
              QStringList({"", "", "", "", "0"}));
    EXPECT_EQ(std::tuple(p.pkgBag, p.pkgCount), std::tuple(0, 0));
    const presort::Bag& b = presort::bags[0];
    EXPECT_EQ(QStringList({b.bagLevel, b.bagDest, b.bagLabel, b.bagType, b.bagEntry}), QStringList(5));
    EXPECT_EQ(b.bagCount, 0);
    const presort::LevelKey& k = presort::levelRows[0];
    EXPECT_EQ(std::tuple(k.levelKeys, k.levelCounts, k.levelPkgs), std::tuple(0, 0, 0));
    // What the next sort or a restore sets stays as it was.
    EXPECT_EQ(presort::levelMode, "Sacks");
    EXPECT_EQ(presort::jobId, "JOB1");
    EXPECT_EQ(presort::firstBagSerial, 41);
    EXPECT_EQ(presort::piecesInBags, 12);
}

TEST_F(JobTablesTest, MakingPackagesAndContainersLinksTheRowsAndRaisesTheTotals)
{
    // Rejected pieces count in the package total but never reach a container. That gives 2 + 12 =
    // 14 against 12, and jobTableProblems is told of the 2 so that it accepts the gap.
    presort::piecesInPackages = 2;  // the rejected pieces
    buildSmallSort();
    EXPECT_EQ(presort::piecesInPackages, 14);
    EXPECT_EQ(presort::piecesInBags, 12);
    EXPECT_EQ(presort::zipGroup(3).zipGroupPkg, 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(presort::package(p).pkgBag, p);
    EXPECT_TRUE(presort::jobTableProblems(14, 2).isEmpty()) << presort::jobTableProblems(14, 2).join('\n').toStdString();
}

TEST_F(JobTablesTest, InsertingAContainerMovesTheLaterContainersUp)
{
    buildSmallSort();
    presort::zipGroups.push_back({77003, 2, 0});
    // The new package gets row 4 and takes group 4, the 77003 just added. Its row number is passed
    // on to the container.
    const int p = presort::appendPackage(pack("5DG", 2), {4});
    presort::insertBag(2, sack("5DG", 2), {p});

    ASSERT_EQ(presort::bagCounter(), 5);
    EXPECT_EQ(presort::bags[2].bagCount, 2);
    EXPECT_EQ(presort::bags[3].bagCount, 3);
    EXPECT_EQ(presort::bags[4].bagLevel, "3DG");
    std::vector<int> bagOfPackage;
    for (int n = 1; n < presort::pkgCounter(); ++n)
        bagOfPackage.push_back(presort::package(n).pkgBag);
    // The old containers 2 and 3 became 3 and 4, so the links of packages 2 and 3 have to move
    // with them. Package 4 points to the inserted container 2.
    EXPECT_EQ(bagOfPackage, (std::vector<int>{1, 3, 4, 2}));
    EXPECT_TRUE(presort::jobTableProblems(14, 0).isEmpty());

    // Position 0 belongs to the placeholder, and 6 would leave a gap after the five rows. The
    // third call names package 9, which doesn't exist. A refused call must not leave a row behind.
    EXPECT_THROW(presort::insertBag(0, sack("5DG", 0)), std::out_of_range);
    EXPECT_THROW(presort::insertBag(6, sack("5DG", 0)), std::out_of_range);
    EXPECT_THROW(presort::appendBag(sack("5DG", 0), {9}), std::out_of_range);
    EXPECT_EQ(presort::bagCounter(), 5);
}

TEST_F(JobTablesTest, RowsOutsideATableAreRefused)
{
    buildSmallSort();
    // Row 0 is in the vector but is no real group, so the checked access refuses it just like a
    // row past the end.
    EXPECT_THROW(presort::zipGroup(0), std::out_of_range);
    EXPECT_THROW(presort::zipGroup(4), std::out_of_range);
    EXPECT_THROW(presort::package(-1), std::out_of_range);
    EXPECT_THROW(presort::bag(4), std::out_of_range);
    EXPECT_FALSE(presort::isPackage(0));
    EXPECT_TRUE(presort::isBag(3));
    // Group 2 is valid and 7 is not. The call must fail before it changes anything: group 2 still
    // points to package 2 instead of a package 4 that was never added.
    EXPECT_THROW(presort::appendPackage(pack("5DG", 1), {2, 7}), std::out_of_range);
    EXPECT_EQ(presort::pkgCounter(), 4);
    EXPECT_EQ(presort::zipGroup(2).zipGroupPkg, 2);
}

TEST_F(JobTablesTest, ProblemsOfAnUnfinishedSortAreNamed)
{
    buildSmallSort();
    // This group brings the pieces to 4 + 3 + 5 + 1 = 13, while packages and containers stay at
    // 12. That accounts for the last three messages.
    presort::zipGroups.push_back({77099, 1, -1});
    presort::package(2).pkgBag = 0;
    presort::bag(2).bagCount = 3;  // still matches, but package 2 is outside it now
    EXPECT_EQ(presort::jobTableProblems(13, 0).join(u'\n').toStdString(),
              "ZIP group 4 (77099) is in no package (-1).\n"
              "Package 2 is in no container (0).\n"
              "Container 2 counts 3 pieces, its packages 0.\n"
              "The packages hold 12 pieces, 13 were expected.\n"
              "The containers hold 12 pieces, 13 were expected.\n"
              "12 pieces were put in containers, 13 were expected.");
}

TEST_F(JobTablesTest, TheNegativeMarkReadsAndWritesItsThreeTexts)
{
    // Empty text is a state of its own and not the same as "0", so reading and writing must keep
    // the two apart. Any unknown text is an error and gets no default.
    for (const auto& [text, mark] : {std::pair{"", presort::PkgNeg::Empty}, std::pair{"0", presort::PkgNeg::No},
                                     std::pair{"1", presort::PkgNeg::Yes}}) {
        EXPECT_EQ(presort::pkgNegFromText(QLatin1String(text)), mark);
        EXPECT_EQ(presort::pkgNegText(mark), QLatin1String(text));
    }
    EXPECT_THROW(presort::pkgNegFromText("2"), platform::ConversionError);
}
