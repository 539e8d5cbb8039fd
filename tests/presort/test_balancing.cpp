// Container balancing and the table operations behind it. The balancing works on the whole
// tables at once; a literal one-split-at-a-time version built from the row operations serves as
// its yardstick on many random tables.
#include "jobdata/settingslines.h"
#include "presorttest.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

using presorttest::bagRows;
using presorttest::groupRows;
using presorttest::packageRows;

class BalancingTest : public presorttest::PresortTest {
protected:
    // Builds tables from containers, each a list of packages, each a list of ZIP group counts. ZIP
    // codes rise from 10001 in the order given; every package and container gets its sum.
    void buildTables(const std::vector<std::vector<std::vector<int>>>& containers, const char* level = "NDC")
    {
        mailing.tables.emptyJobTables();
        mailing.tables.piecesInBags = 0;
        int zip = 10001;
        for (const auto& packagesOfBag : containers) {
            jobdata::Bag b;
            b.bagLevel = jobdata::levelFromText(QLatin1String(level));
            b.bagDest = QStringLiteral("752");
            b.bagLabel = QStringLiteral("NDC DALLAS TX 752");
            b.bagType = jobdata::ContainerKind::Sack;
            b.bagEntry = jobdata::DestinationEntry::None;
            std::vector<int> members;
            for (const auto& groups : packagesOfBag) {
                jobdata::Package p;
                p.pkgLevel = jobdata::levelFromText(QLatin1String(level));
                p.pkgDest = QStringLiteral("752");
                p.pkgPrice = jobdata::PriceLevel::MixedNdc;
                std::vector<int> rows;
                for (const int count : groups) {
                    mailing.tables.zipGroups.push_back({zip++, count, 0});
                    rows.push_back(mailing.tables.zipGroupTotal());
                    p.pkgCount += count;
                }
                members.push_back(mailing.tables.appendPackage(p, rows));
                b.bagCount += p.pkgCount;
            }
            mailing.tables.appendBag(b, members);
        }
    }

    QList<int> bagCounts()
    {
        QList<int> counts;
        for (int b = 1; b < mailing.tables.bagCounter(); ++b)
            counts << mailing.tables.bags[std::size_t(b)].bagCount;
        return counts;
    }

    QList<int> packageCounts()
    {
        QList<int> counts;
        for (int p = 1; p < mailing.tables.pkgCounter(); ++p)
            counts << mailing.tables.packages[std::size_t(p)].pkgCount;
        return counts;
    }

    int totalPieces()
    {
        int n = 0;
        for (int g = 1; g <= mailing.tables.zipGroupTotal(); ++g)
            n += mailing.tables.zipGroups[std::size_t(g)].zipGroupCount;
        return n;
    }

    void expectConsistent()
    {
        const int n = totalPieces();
        mailing.tables.piecesInBags = n;
        EXPECT_EQ(mailing.tables.jobTableProblems(n, 0), QStringList());
    }

    // The balancing as a sequence of row operations, one split at a time, with the same two rules
    // for what the literal steps leave undefined: no sacks when a sack carries no more than a
    // bundle, and a sack whose share cannot hold a bundle keeps its share rather than nothing.
    void stepwiseBagShuffle()
    {
        const double w = presort::pieceWeight(context.settings);
        const bool bip = mailing.category.mailCategory == jobdata::Category::BoundPrintedIrregular && w < 160;
        const long long a = mailing.category.isBoundPrinted ? presort::bpmSackMinimum(w) : presort::poundMinimum(w);
        const long long m = bip ? presort::bpmBundleMinimum(w) : 1;
        const long long C = (long long)(std::trunc(jobdata::mailtype::sackWeight.text(context.settings).toDouble() * 16 / w)) - m;
        if (C < 1)
            return;
        const int mx = std::max(1, mailing.category.maxPiecesPerPackage);
        const int mm = int(std::min<long long>(m, mx));
        for (int b = 1; b < mailing.tables.bagCounter(); ++b) {
            const long long n = mailing.tables.bag(b).bagCount;
            if (n < 2 * a || n <= C)
                continue;
            const long long k = std::max<long long>(2, (n + m + C - 1) / C);
            const long long per = n / k;
            if (bip) {
                for (int i = 1; i < mailing.tables.pkgCounter(); ++i) {
                    if (mailing.tables.package(i).pkgBag != b)
                        continue;
                    while (mailing.tables.package(i).pkgCount > mx) {
                        const int c = mailing.tables.package(i).pkgCount;
                        presort::pkgSplit(mailing.tables, i, c >= mx + mm ? c - mx : c - mm >= mm ? mm : c - mm, b);
                        ++i;
                    }
                }
            }
            mailing.tables.bag(b).bagCount = 0;
            bool inserted = false;
            bool spilled = false;
            for (int i = 1; i < mailing.tables.pkgCounter(); ++i) {
                if (mailing.tables.package(i).pkgBag != b)
                    continue;
                if (!inserted) {
                    presort::InsertEmptyBag(mailing.tables, b);
                    inserted = true;
                }
                const int c = mailing.tables.package(i).pkgCount;
                const int s = mailing.tables.bag(b).bagCount;
                if (!spilled && s + c < per + m) {
                    mailing.tables.bag(b).bagCount = s + c;
                } else if (!spilled && (per - s >= m || s == 0)) {
                    const long long here = per - s >= m ? per - s : std::max<long long>(per, 1);
                    if (c > here) {
                        presort::pkgSplit(mailing.tables, i, int(c - here), b + 1);
                        mailing.tables.bag(b).bagCount = int(s + here);
                        mailing.tables.bag(b + 1).bagCount = mailing.tables.package(i + 1).pkgCount;
                    } else {
                        mailing.tables.bag(b).bagCount = s + c;
                    }
                    spilled = true;
                } else {
                    mailing.tables.package(i).pkgBag = b + 1;
                    mailing.tables.bag(b + 1).bagCount += c;
                    spilled = true;
                }
            }
        }
    }

    // Random tables: groups of 1 to 40 pieces spread over packages and containers, the packages of
    // a container not necessarily next to each other.
    void randomTables(QRandomGenerator& random)
    {
        const int bagTotal = 1 + random.bounded(4);
        const int packageTotal = bagTotal + random.bounded(6);
        const int groupTotal = packageTotal + random.bounded(25);
        mailing.tables.emptyJobTables();
        mailing.tables.bags.resize(std::size_t(bagTotal) + 1);
        for (int b = 1; b <= bagTotal; ++b) {
            jobdata::Bag& c = mailing.tables.bags[std::size_t(b)];
            c.bagLevel = b % 2 ? jobdata::Level::MixedAdc : jobdata::Level::Ndc;
            c.bagDest = QString::number(b);
            c.bagLabel = QStringLiteral("LABEL %1").arg(b);
            c.bagType = jobdata::ContainerKind::Sack;
            c.bagEntry = jobdata::DestinationEntry::None;
        }
        mailing.tables.packages.resize(std::size_t(packageTotal) + 1);
        for (int p = 1; p <= packageTotal; ++p) {
            jobdata::Package& k = mailing.tables.packages[std::size_t(p)];
            k.pkgLevel = jobdata::Level::FiveDigit;
            k.pkgDest = QString::number(p);
            k.pkgBag = p <= bagTotal ? p : 1 + random.bounded(bagTotal);
        }
        int zip = 501;
        for (int g = 1; g <= groupTotal; ++g) {
            const int p = g <= packageTotal ? g : 1 + random.bounded(packageTotal);
            const int count = 1 + random.bounded(40);
            zip += random.bounded(3);  // some neighbours share a ZIP code
            mailing.tables.zipGroups.push_back({zip, count, p});
            mailing.tables.packages[std::size_t(p)].pkgCount += count;
        }
        for (int p = 1; p <= packageTotal; ++p)
            mailing.tables.bags[std::size_t(mailing.tables.packages[std::size_t(p)].pkgBag)].bagCount +=
                mailing.tables.packages[std::size_t(p)].pkgCount;
    }
};

} // namespace

TEST_F(BalancingTest, AnOverfullSackBecomesSacksOfAboutEqualSize)
{
    // 16-ounce pieces in 70-pound sacks: sack minimum 10, a sack carries 70 - 1 = 69.
    useCategory("BMP");
    setWeight("16");
    buildTables({{{150}}});
    presort::bagShuffle(mailing, context);
    EXPECT_EQ(bagCounts(), QList<int>({50, 50, 50}));
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"NDC|752|50|1||MNDC|0", "NDC|752|50|2||MNDC|0",
                                          "NDC|752|50|3||MNDC|0"}));
    EXPECT_EQ(bagRows(mailing.tables).first(), "NDC|752|NDC DALLAS TX 752|S|50|None");
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|50|1", "10001|50|2", "10001|50|3"}));
    expectConsistent();

    buildTables({{{80}, {70}}});
    presort::bagShuffle(mailing, context);
    EXPECT_EQ(bagCounts(), QList<int>({50, 50, 50}));
    EXPECT_EQ(packageCounts(), QList<int>({50, 30, 20, 50}));
    expectConsistent();
}

TEST_F(BalancingTest, WhichSacksAreSplit)
{
    // Marketing parcels of 12.5 ounces: sack minimum 13, so 25 pieces never split.
    useCategory("SMKP");
    setWeight("12.5");
    setSackPounds("10");  // 12 pieces a sack, 11 after the bundle minimum of 1
    buildTables({{{25}}});
    presort::bagShuffle(mailing, context);
    EXPECT_EQ(bagCounts(), QList<int>({25}));

    // One-ounce parcels in 70-pound sacks carry 1119: exactly that many stay together.
    setWeight("1");
    setSackPounds("70");
    buildTables({{{1119}}, {{1120}}});
    presort::bagShuffle(mailing, context);
    EXPECT_EQ(bagCounts(), QList<int>({1119, 560, 560}));
    expectConsistent();
}

TEST_F(BalancingTest, PiecesTooHeavyForAnySplitLeaveTheSackWhole)
{
    // 201-ounce parcels in 25-pound sacks: one piece a sack, the bundle minimum 1 leaves none.
    useCategory("BIP");
    setWeight("201");
    setSackPounds("25");
    buildTables({{{3, 4}, {5}}});
    presort::bagShuffle(mailing, context);
    EXPECT_EQ(bagCounts(), QList<int>({12}));
    EXPECT_EQ(packageCounts(), QList<int>({7, 5}));

    // A piece heavier than the sack itself.
    useCategory("SMP");
    setWeight("500");
    buildTables({{{40}}});
    presort::bagShuffle(mailing, context);
    EXPECT_EQ(bagCounts(), QList<int>({40}));
}

TEST_F(BalancingTest, ASackWhoseShareCannotHoldABundleKeepsItsShare)
{
    // 100-ounce bundles in 25-pound sacks: 4 pieces a sack, bundle minimum 2, so 2 a sack; the
    // share of 8 pieces is 1, below the bundle minimum.
    useCategory("BIP");
    setWeight("100");
    setSackPounds("25");
    buildTables({{{4}, {4}}});
    presort::bagShuffle(mailing, context);
    EXPECT_EQ(bagCounts(), QList<int>({1, 7}));
    EXPECT_EQ(packageCounts(), QList<int>({1, 3, 4}));
    expectConsistent();
}

TEST_F(BalancingTest, OverlongBundlesAreSplitBeforeTheSackIsDealt)
{
    // The worked example of the bundle rule: largest bundle 15, bundle minimum 10.
    useCategory("BIP");
    setWeight("16");
    mailing.category.maxPiecesPerPackage = 15;
    buildTables({{{40}}, {{16}, {24}}}, "ADC");
    presort::splitLongBundles(mailing, context);
    EXPECT_EQ(packageCounts(), QList<int>({15, 15, 10, 10, 6, 14, 10}));
    QList<int> bagOfPackage;
    for (int p = 1; p < mailing.tables.pkgCounter(); ++p)
        bagOfPackage << mailing.tables.packages[std::size_t(p)].pkgBag;
    EXPECT_EQ(bagOfPackage, QList<int>({1, 1, 1, 2, 2, 2, 2}));
    expectConsistent();

    // No bundle larger than 1 when the stack count allows none.
    mailing.category.maxPiecesPerPackage = 0;
    buildTables({{{3}}});
    presort::splitLongBundles(mailing, context);
    EXPECT_EQ(packageCounts(), QList<int>({1, 1, 1}));
}

TEST_F(BalancingTest, RowOperations)
{
    // pkgSplit moves whole groups from the end while they fit, then splits the last one left.
    buildTables({{{5, 3, 8, 2}}, {{4}}});
    presort::pkgSplit(mailing.tables, 1, 6, 2);
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|5|1", "10002|3|2", "10003|7|1", "10003|1|2",
                                        "10004|2|2", "10005|4|3"}));
    EXPECT_EQ(packageCounts(), QList<int>({12, 6, 4}));
    EXPECT_EQ(mailing.tables.packages[2].pkgBag, 2);

    // A group bigger than the pieces to move is split in two rows of the same ZIP code.
    buildTables({{{9}}});
    presort::pkgSplit(mailing.tables, 1, 4, 1);
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"10001|5|1", "10001|4|2"}));

    // InsertEmptyBag: the containers after it move up, with every package that points at them.
    buildTables({{{2}}, {{3}}, {{4}}});
    presort::InsertEmptyBag(mailing.tables, 1);
    EXPECT_EQ(bagCounts(), QList<int>({2, 0, 3, 4}));
    EXPECT_EQ(QList<int>({mailing.tables.packages[1].pkgBag, mailing.tables.packages[2].pkgBag,
                          mailing.tables.packages[3].pkgBag}),
              QList<int>({1, 3, 4}));
    presort::InsertEmptyBag(mailing.tables, 4);
    EXPECT_EQ(bagCounts(), QList<int>({2, 0, 3, 4, 0}));

    EXPECT_THROW(presort::pkgSplit(mailing.tables, 1, 2, 1), std::out_of_range);
    EXPECT_THROW(presort::pkgSplit(mailing.tables, 1, 0, 1), std::out_of_range);
    EXPECT_THROW(presort::pkgSplit(mailing.tables, 9, 1, 1), std::out_of_range);
    EXPECT_THROW(presort::splitZipGroup(mailing.tables, 1, 2), std::out_of_range);
    EXPECT_THROW(presort::InsertEmptyBag(mailing.tables, 9), std::out_of_range);
}

TEST_F(BalancingTest, GivesWhatSplittingOneRowAtATimeGives)
{
    struct Setting {
        const char* category;
        const char* weight;
        const char* pounds;
        int largestBundle;
    };
    const std::vector<Setting> settings = {
        {"FMP", "1", "70", 120},   {"SMKP", "4", "25", 120}, {"SMP", "12.5", "40", 120},
        {"BMP", "20", "25", 120},  {"BIP", "16", "70", 12},  {"BIP", "40", "25", 5},
        {"BIP", "100", "25", 3},   {"BIP", "200", "70", 1},  {"LIP", "15.9", "25", 120},
    };
    QRandomGenerator random(20250305);
    for (int round = 0; round < 300; ++round) {
        const Setting& s = settings[std::size_t(round) % settings.size()];
        SCOPED_TRACE(QStringLiteral("round %1: %2 %3 oz %4 lb")
                         .arg(round)
                         .arg(QLatin1String(s.category), QLatin1String(s.weight),
                              QLatin1String(s.pounds))
                         .toStdString());
        useCategory(s.category);
        setWeight(s.weight);
        setSackPounds(s.pounds);
        mailing.category.maxPiecesPerPackage = s.largestBundle;

        randomTables(random);
        const auto before = std::tuple(mailing.tables.zipGroups, mailing.tables.packages, mailing.tables.bags);

        stepwiseBagShuffle();
        const QStringList expected = groupRows(mailing.tables) + packageRows(mailing.tables) + bagRows(mailing.tables);
        std::tie(mailing.tables.zipGroups, mailing.tables.packages, mailing.tables.bags) = before;
        presort::bagShuffle(mailing, context);
        ASSERT_EQ(groupRows(mailing.tables) + packageRows(mailing.tables) + bagRows(mailing.tables), expected);
        expectConsistent();
        for (int b = 1; b < mailing.tables.bagCounter(); ++b)
            EXPECT_GT(mailing.tables.bags[std::size_t(b)].bagCount, 0) << "container " << b;
    }
}

TEST_F(BalancingTest, BundleSplitGivesWhatSplittingOneRowAtATimeGives)
{
    struct Setting {
        const char* weight;
        int largestBundle;
    };
    // Bundle minimums 10, 8, 4 and 2 against largest bundles from 1 to 15.
    const std::vector<Setting> settings = {{"16", 15}, {"20", 12}, {"40", 5}, {"100", 3},
                                           {"100", 1}, {"12", 4}};
    useCategory("BIP");
    QRandomGenerator random(8);
    for (int round = 0; round < 200; ++round) {
        const Setting& s = settings[std::size_t(round) % settings.size()];
        SCOPED_TRACE(QStringLiteral("round %1: %2 oz, bundles of %3")
                         .arg(round)
                         .arg(QLatin1String(s.weight))
                         .arg(s.largestBundle)
                         .toStdString());
        setWeight(s.weight);
        mailing.category.maxPiecesPerPackage = s.largestBundle;
        randomTables(random);
        const auto before = std::tuple(mailing.tables.zipGroups, mailing.tables.packages, mailing.tables.bags);

        // Every package that existed when the split began, in turn, while it is too long; the
        // part split off follows it in its container and is tested next.
        const int mx = s.largestBundle;
        const int m = std::min(presort::bpmBundleMinimum(presort::pieceWeight(context.settings)), mx);
        const int originals = mailing.tables.pkgCounter() - 1;
        int p = 1;
        for (int k = 0; k < originals; ++k, ++p) {
            while (mailing.tables.package(p).pkgCount > mx) {
                const int c = mailing.tables.package(p).pkgCount;
                presort::pkgSplit(mailing.tables, p, c >= mx + m ? c - mx : c - m >= m ? m : c - m,
                                  mailing.tables.package(p).pkgBag);
                ++p;
            }
        }
        const QStringList expected = groupRows(mailing.tables) + packageRows(mailing.tables) + bagRows(mailing.tables);

        std::tie(mailing.tables.zipGroups, mailing.tables.packages, mailing.tables.bags) = before;
        presort::splitLongBundles(mailing, context);
        ASSERT_EQ(groupRows(mailing.tables) + packageRows(mailing.tables) + bagRows(mailing.tables), expected);
        expectConsistent();
    }
}
