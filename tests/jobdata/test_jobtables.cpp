#include "platform/text.h"
#include "presort/presort.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class JobTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jobdata::emptyJobTables();
        jobdata::piecesInPackages = 0;
        jobdata::piecesInBags = 0;
    }
    void TearDown() override { jobdata::emptyJobTables(); }
};

jobdata::Bag sack(const char* level, int count)
{
    jobdata::Bag b;
    b.bagLevel = QLatin1String(level);
    b.bagType = QStringLiteral("S");
    b.bagEntry = QStringLiteral("None");
    b.bagCount = count;
    return b;
}

jobdata::Package pack(const char* level, int count)
{
    jobdata::Package p;
    p.pkgLevel = QLatin1String(level);
    p.pkgCount = count;
    p.pkgBag = 99;  // appending resets it
    return p;
}

// Three ZIP groups, three packages, three containers: 4 + 3 + 5 pieces.
void buildSmallSort()
{
    jobdata::zipGroups.push_back({501, 4, 0});
    jobdata::zipGroups.push_back({77001, 3, 0});
    jobdata::zipGroups.push_back({77002, 5, 0});
    jobdata::appendPackage(pack("5DG", 4), {1});
    jobdata::appendPackage(pack("5DG", 3), {2});
    jobdata::appendPackage(pack("3DG", 5), {3});
    jobdata::appendBag(sack("5DG", 4), {1});
    jobdata::appendBag(sack("5DG", 3), {2});
    jobdata::appendBag(sack("3DG", 5), {3});
}

} // namespace

TEST_F(JobTablesTest, EmptyTablesHoldOnlyTheirPlaceholderRow)
{
    buildSmallSort();
    jobdata::levelRows.push_back({7, 3, 1});
    jobdata::levelMode = QStringLiteral("Sacks");
    jobdata::jobId = QStringLiteral("JOB1");
    jobdata::firstBagSerial = 41;

    jobdata::emptyJobTables();

    EXPECT_EQ(jobdata::zipGroupTotal(), 0);
    EXPECT_EQ(jobdata::pkgCounter(), 1);
    EXPECT_EQ(jobdata::bagCounter(), 1);
    ASSERT_EQ(jobdata::zipGroups.size(), 1u);
    ASSERT_EQ(jobdata::packages.size(), 1u);
    ASSERT_EQ(jobdata::bags.size(), 1u);
    ASSERT_EQ(jobdata::levelRows.size(), 1u);
    const jobdata::ZipGroup& z = jobdata::zipGroups[0];
    EXPECT_EQ(std::tuple(z.zipGroupZip, z.zipGroupCount, z.zipGroupPkg), std::tuple(0, 0, 0));
    const jobdata::Package& p = jobdata::packages[0];
    EXPECT_EQ(QStringList({p.pkgLevel, p.pkgDest, p.pkgLabel, p.pkgPrice, jobdata::pkgNegText(p.pkgNeg)}),
              QStringList({"", "", "", "", "0"}));
    EXPECT_EQ(std::tuple(p.pkgBag, p.pkgCount), std::tuple(0, 0));
    const jobdata::Bag& b = jobdata::bags[0];
    EXPECT_EQ(QStringList({b.bagLevel, b.bagDest, b.bagLabel, b.bagType, b.bagEntry}), QStringList(5));
    EXPECT_EQ(b.bagCount, 0);
    const jobdata::LevelKey& k = jobdata::levelRows[0];
    EXPECT_EQ(std::tuple(k.levelKeys, k.levelCounts, k.levelPkgs), std::tuple(0, 0, 0));
    // What the next sort or a restore sets stays as it was.
    EXPECT_EQ(jobdata::levelMode, "Sacks");
    EXPECT_EQ(jobdata::jobId, "JOB1");
    EXPECT_EQ(jobdata::firstBagSerial, 41);
    EXPECT_EQ(jobdata::piecesInBags, 12);
}

TEST_F(JobTablesTest, MakingPackagesAndContainersLinksTheRowsAndRaisesTheTotals)
{
    jobdata::piecesInPackages = 2;  // the rejected pieces
    buildSmallSort();
    EXPECT_EQ(jobdata::piecesInPackages, 14);
    EXPECT_EQ(jobdata::piecesInBags, 12);
    EXPECT_EQ(jobdata::zipGroup(3).zipGroupPkg, 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(jobdata::package(p).pkgBag, p);
    EXPECT_TRUE(jobdata::jobTableProblems(14, 2).isEmpty()) << jobdata::jobTableProblems(14, 2).join('\n').toStdString();
}

TEST_F(JobTablesTest, InsertingAContainerMovesTheLaterContainersUp)
{
    buildSmallSort();
    jobdata::zipGroups.push_back({77003, 2, 0});
    const int p = jobdata::appendPackage(pack("5DG", 2), {4});
    jobdata::insertBag(2, sack("5DG", 2), {p});

    ASSERT_EQ(jobdata::bagCounter(), 5);
    EXPECT_EQ(jobdata::bags[2].bagCount, 2);
    EXPECT_EQ(jobdata::bags[3].bagCount, 3);
    EXPECT_EQ(jobdata::bags[4].bagLevel, "3DG");
    std::vector<int> bagOfPackage;
    for (int n = 1; n < jobdata::pkgCounter(); ++n)
        bagOfPackage.push_back(jobdata::package(n).pkgBag);
    EXPECT_EQ(bagOfPackage, (std::vector<int>{1, 3, 4, 2}));
    EXPECT_TRUE(jobdata::jobTableProblems(14, 0).isEmpty());

    EXPECT_THROW(jobdata::insertBag(0, sack("5DG", 0)), std::out_of_range);
    EXPECT_THROW(jobdata::insertBag(6, sack("5DG", 0)), std::out_of_range);
    EXPECT_THROW(jobdata::appendBag(sack("5DG", 0), {9}), std::out_of_range);
    EXPECT_EQ(jobdata::bagCounter(), 5);
}

TEST_F(JobTablesTest, RowsOutsideATableAreRefused)
{
    buildSmallSort();
    EXPECT_THROW(jobdata::zipGroup(0), std::out_of_range);
    EXPECT_THROW(jobdata::zipGroup(4), std::out_of_range);
    EXPECT_THROW(jobdata::package(-1), std::out_of_range);
    EXPECT_THROW(jobdata::bag(4), std::out_of_range);
    EXPECT_FALSE(jobdata::isPackage(0));
    EXPECT_TRUE(jobdata::isBag(3));
    EXPECT_THROW(jobdata::appendPackage(pack("5DG", 1), {2, 7}), std::out_of_range);
    EXPECT_EQ(jobdata::pkgCounter(), 4);
    EXPECT_EQ(jobdata::zipGroup(2).zipGroupPkg, 2);
}

TEST_F(JobTablesTest, ProblemsOfAnUnfinishedSortAreNamed)
{
    buildSmallSort();
    jobdata::zipGroups.push_back({77099, 1, -1});
    jobdata::package(2).pkgBag = 0;
    jobdata::bag(2).bagCount = 3;  // still matches, but package 2 is outside it now
    EXPECT_EQ(jobdata::jobTableProblems(13, 0).join(u'\n').toStdString(),
              "ZIP group 4 (77099) is in no package (-1).\n"
              "Package 2 is in no container (0).\n"
              "Container 2 counts 3 pieces, its packages 0.\n"
              "The packages hold 12 pieces, 13 were expected.\n"
              "The containers hold 12 pieces, 13 were expected.\n"
              "12 pieces were put in containers, 13 were expected.");
}

TEST_F(JobTablesTest, TheNegativeMarkReadsAndWritesItsThreeTexts)
{
    for (const auto& [text, mark] : {std::pair{"", jobdata::PkgNeg::Empty}, std::pair{"0", jobdata::PkgNeg::No},
                                     std::pair{"1", jobdata::PkgNeg::Yes}}) {
        EXPECT_EQ(jobdata::pkgNegFromText(QLatin1String(text)), mark);
        EXPECT_EQ(jobdata::pkgNegText(mark), QLatin1String(text));
    }
    EXPECT_THROW(jobdata::pkgNegFromText("2"), platform::ConversionError);
}
