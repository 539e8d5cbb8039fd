// The ASF/NDC entry level and the NDC level of Bound Printed Matter machinable parcels: what they
// gather, their minimums, order, destinations, prices and entry codes.
#include "presorttest.h"

namespace {

using presorttest::bagRows;
using presorttest::groupRows;
using presorttest::packageRows;
using presorttest::Piece;
using presorttest::pieces;
using presorttest::repeat;

class NdcLevelsTest : public presorttest::PresortTest {};

} // namespace

TEST_F(NdcLevelsTest, EntryLevelNeedsTheMinimumOfPiecesTheEntryAsfServes)
{
    // 8 ounces: 20 pieces. Buffalo's post office lies in the ASF of prefix 140 only.
    useCategory("SMP");
    setWeight("8");
    setEntry("2");
    setPostOffice("14001");
    for (const int count : {9, 10}) {
        SCOPED_TRACE(count);
        setPieces(pieces({{14001, 10}, {14002, count}, {14201, 15}}));
        jobdata::setStatusText(QString());
        groupsOnly();
        presort::asfndcEntrySort(mailing, context);
        if (count == 9) {
            EXPECT_EQ(mailing.tables.pkgCounter(), 1);
            EXPECT_EQ(mailing.tables.bagCounter(), 1);
            continue;
        }
        EXPECT_EQ(packageRows(mailing.tables), QStringList({"NDC|140|20|1||NDC|"}));
        EXPECT_EQ(bagRows(mailing.tables), QStringList({"ASF|140|ASF BUFFALO NY 140|S|20|DNDC"}));
        EXPECT_EQ(groupRows(mailing.tables), QStringList({"14001|10|1", "14002|10|1", "14201|15|0"}));
        EXPECT_EQ(mailing.tables.piecesInBags, 20);
        EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building ASF/NDC Entry Sacks"}));
    }
}

TEST_F(NdcLevelsTest, EntryLevelOfBoundPrintedMatter)
{
    // 16 ounces: 10 pieces. At the Buffalo ASF the entry bundle carries the Bound Printed Matter
    // price, and an entry price only from 300 valid pieces on.
    useCategory("BMP");
    setWeight("16");
    setEntry("2");
    setPostOffice("14001");
    for (const int others : {289, 290}) {
        SCOPED_TRACE(others);
        setPieces(pieces({{10001, others}, {14001, 5}, {14002, 5}}));
        groupsOnly();
        presort::asfndcEntrySort(mailing, context);
        EXPECT_EQ(packageRows(mailing.tables), QStringList({QStringLiteral("5DG|10001|%1|1||PRESORT|0").arg(others),
                                              "NDC|140|10|2||PRESORT|"}));
        EXPECT_EQ(bagRows(mailing.tables).value(1),
                  QStringLiteral("ASF|140|ASF BUFFALO NY 140|S|10|%1")
                      .arg(others == 289 ? QStringLiteral("None") : QStringLiteral("DNDC")));
    }

    // Entered at an NDC, Bound Printed Matter gets no entry sack: the NDC level takes the pieces.
    setPostOffice("77001");
    setPieces(pieces({{77010, 5}, {77020, 5}, {77301, 9}}));
    groupsOnly();
    presort::asfndcEntrySort(mailing, context);
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
}

TEST_F(NdcLevelsTest, EntryLevelAtAnNdcTakesThePiecesOfTheNdcOutsideEveryAsf)
{
    useCategory("LMP");
    setWeight("8");
    setEntry("2");
    setPostOffice("77001");
    setPieces(pieces({{75201, 5}, {77010, 15}, {14201, 25}, {96701, 30}}));
    groupsOnly();
    presort::asfndcEntrySort(mailing, context);
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"NDC|752|20|1||NDC|"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"NDC|752|NDC DALLAS TX 752|S|20|DNDC"}));

    // An entry office whose prefix names no facility gathers nothing, rather than the pieces of
    // every prefix in no NDC under the list's edition line.
    context.references.ndcChart[770] = 0;
    context.references.ndcChart[773] = 0;
    setPieces(pieces({{77301, 15}, {77302, 10}}));
    groupsOnly();
    presort::asfndcEntrySort(mailing, context);
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
}

TEST_F(NdcLevelsTest, NdcPackagesAndSacksStandInTheOrderOfTheFacilityNumbers)
{
    // Keys first met in the order 1, 3, 4, whose lines end in 752, 33610 and 606: facility
    // numbers 75200, 33610 and 60600.
    context.references.ndcList[1] = QStringLiteral("NDC NEW JERSEY NJ 752");
    context.references.ndcList[3] = QStringLiteral("NDC PITTSBURGH PA 33610");
    context.references.ndcList[4] = QStringLiteral("NDC DALLAS TX 606");
    useCategory("BMP");
    setWeight("16");
    setPieces(pieces({{501, 3}, {10001, 4}, {10002, 3}, {14001, 5}, {14201, 5}, {77010, 6},
                      {77020, 4}, {96701, 9}}));
    groupsOnly();
    presort::ndcSort(mailing, context);
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"NDC|33610|10|1||PRESORT|0", "NDC|606|10|2||PRESORT|0",
                                          "NDC|752|10|3||PRESORT|0"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"NDC|33610|NDC PITTSBURGH PA 33610|S|10|None",
                                      "NDC|606|NDC DALLAS TX 606|S|10|None",
                                      "NDC|752|NDC NEW JERSEY NJ 752|S|10|None"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"501|3|3", "10001|4|3", "10002|3|3", "14001|5|1",
                                        "14201|5|1", "77010|6|2", "77020|4|2", "96701|9|0"}));
    EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building NDC Sacks"}));
}

TEST_F(NdcLevelsTest, NdcMinimumFollowsThePieceWeight)
{
    useCategory("BMP");
    mailing.tables.levelMode = QStringLiteral("Sacks");
    for (const auto& [weight, a] : std::vector<std::pair<const char*, int>>{{"40", 8}, {"32", 10}, {"33", 10}}) {
        SCOPED_TRACE(weight);
        setWeight(weight);
        startSort();
        mailing.tables.zipGroups = {{}, {10001, a - 1, 0}, {77010, a, -1}};
        presort::ndcSort(mailing, context);
        EXPECT_EQ(packageRows(mailing.tables), QStringList({QStringLiteral("NDC|752|%1|1||PRESORT|0").arg(a)}));
        EXPECT_EQ(bagRows(mailing.tables), QStringList({QStringLiteral("NDC|752|NDC DALLAS TX 752|S|%1|None").arg(a)}));
        EXPECT_EQ(groupRows(mailing.tables), QStringList({QStringLiteral("10001|%1|0").arg(a - 1),
                                            QStringLiteral("77010|%1|1").arg(a)}));
    }
}

TEST_F(NdcLevelsTest, PackagesWithoutSackJoinTheSackOfTheirNdc)
{
    useCategory("BMP");
    setWeight("16");
    mailing.tables.levelMode = QStringLiteral("Sacks");
    mailing.tables.zipGroups = {{}, {14001, 4, 1}, {77010, 3, 2}, {77020, 10, 0}};
    jobdata::Package p;
    p.pkgLevel = jobdata::Level::FiveDigit;
    p.pkgDest = QStringLiteral("14001");
    p.pkgCount = 4;
    mailing.tables.appendPackage(p, {1});
    p.pkgDest = QStringLiteral("77010");
    p.pkgCount = 3;
    mailing.tables.appendPackage(p, {2});
    presort::ndcSort(mailing, context);
    // The 3 pieces of 77010 and the NDC package of Dallas together; Pittsburgh's 4 pieces stay
    // for the mixed level.
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"5DG|14001|4|0||PRESORT|0", "5DG|77010|3|1||PRESORT|0",
                                          "NDC|752|10|1||PRESORT|0"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"NDC|752|NDC DALLAS TX 752|S|13|None"}));

    // A package whose prefix names no NDC is left to the mixed level as well.
    mailing.tables.emptyJobTables();
    context.references.ndcChart[770] = 0;
    mailing.tables.zipGroups = {{}, {77010, 12, 1}};
    p.pkgCount = 12;
    mailing.tables.appendPackage(p, {1});
    presort::ndcSort(mailing, context);
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"5DG|77010|12|0||PRESORT|0"}));
}
