// The 5-digit level: ZIP groups, minimums by category and weight, scheme and 5-digit packages,
// tag lines, prices, and the clean-up of packages without container.
#include "presorttest.h"

namespace {

using presorttest::append;
using presorttest::bagRows;
using presorttest::groupRows;
using presorttest::packageRows;
using presorttest::Piece;
using presorttest::repeat;

class FiveDigitTest : public presorttest::PresortTest {};

} // namespace

// Group rows read ZIP|pieces|package, where package 0 means that the group is in no package yet.
// ZIP codes are ordered as numbers, so 501 (written 00501 on the mail piece) comes before 77002.
TEST_F(FiveDigitTest, ZipGroupsCountTheValidPiecesInAscendingZipOrder)
{
    useCategory("FMP");
    // A negative third value marks a rejected piece. The one for 12345 (-5) and the blank one (-3)
    // must form no group, which leaves 2 + 2 + 1 of the seven pieces.
    setPieces({{77002, "Houston TX"}, {501, "Holtsville NY"}, {12345, "Nowhere", -5},
               {77002, "Houston TX"}, {99501, "Anchorage AK"}, {501, "Holtsville NY"},
               {0, "", -3}});
    groupsOnly();
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"501|2|0", "77002|2|0", "99501|1|0"}));
    // Both counters include the placeholder in row 0, so 1 means that no package and no container
    // was made.
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
    EXPECT_TRUE(statusLines().isEmpty());  // First-Class: counted silently

    // A new run has to replace the groups of the one before: 14201 stands alone, and none of the
    // three earlier rows is left.
    setPieces(repeat(7, 14201, "Buffalo NY"));
    groupsOnly();
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"14201|7|0"}));
}

TEST_F(FiveDigitTest, MarketingParcelsAtOriginEntryOnlyGetTheirGroups)
{
    useCategory("SMKP");
    setEntry("0");
    // 400 pieces are far above the 160 that fill a sack at entry "1" further down, so it is the
    // entry and not the count that keeps the tables empty here.
    setPieces(repeat(400, 77010, "Houston TX"));
    groupsOnly();
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"77010|400|0"}));
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
    EXPECT_EQ(mailing.tables.bagCounter(), 1);
    EXPECT_TRUE(statusLines().isEmpty());
    EXPECT_EQ(mailing.tables.levelMode, "Sacks");
}

TEST_F(FiveDigitTest, BoundPrintedMatterIrregularMinimumsFollowTheWeight)
{
    // Bundle minimum / sack minimum: 10 oz 10/10, 20 oz 8/10, 40 oz 4/8, 160 oz 2/2.
    struct Case {
        const char* weight;
        int pieces;
        bool bundle;
        bool sack;
    };
    // The counts sit next to the limits. For 20 ounces, 7 pieces give nothing, 8 and 9 give a
    // bundle without a sack, and 10 give both.
    const std::vector<Case> cases = {
        {"10", 9, false, false}, {"10", 10, true, true},  {"20", 7, false, false},
        {"20", 8, true, false},  {"20", 9, true, false},  {"20", 10, true, true},
        {"40", 3, false, false}, {"40", 4, true, false},  {"40", 8, true, true},
        {"160", 1, false, false}, {"160", 2, true, true},
    };
    useCategory("BIP");
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 pieces of %2 oz").arg(c.pieces).arg(QLatin1String(c.weight)).toStdString());
        setWeight(c.weight);
        // The status text collects lines over several runs. Without this reset the check for a
        // single line would fail from the second case on.
        jobdata::setStatusText(QString());
        setPieces(repeat(c.pieces, 10001, "New York NY"));
        groupsOnly();
        // At 160 ounces both minimums are 2, so a bundle can't exist without its sack. The level
        // then works in sacks alone, and the package carries no bundle label.
        const bool bundles = QLatin1String(c.weight) != QLatin1String("160");
        EXPECT_EQ(mailing.tables.levelMode, bundles ? "Bundles and Sacks" : "Sacks");
        EXPECT_EQ(statusLines(), QStringList({QStringLiteral("Building 5-digit ") + mailing.tables.levelMode}));
        QStringList packages;
        // The fourth field is the container number: 1 for the first sack, 0 for a bundle that
        // found no sack at this level and stays in the table without one.
        if (c.bundle)
            packages << QStringLiteral("5DG|10001|%1|%2|%3|PRESORT|0")
                            .arg(c.pieces)
                            .arg(c.sack ? 1 : 0)
                            .arg(bundles ? "5-DIGIT 10001" : "");
        EXPECT_EQ(packageRows(mailing.tables), packages);
        QStringList sacks;
        if (c.sack)
            sacks << QStringLiteral("5DG|10001|NEW YORK NY 10001|S|%1|None").arg(c.pieces);
        EXPECT_EQ(bagRows(mailing.tables), sacks);
    }
}

TEST_F(FiveDigitTest, MarketingParcelsNeedTheContainerMinimumAndTheEntryFacility)
{
    useCategory("SMKP");
    setEntry("1");
    // Each ZIP code tests one condition: 77010 is a piece short of 160, 77020 meets everything,
    // and 77301 has the pieces but lies outside the SCF of the entry.
    std::vector<Piece> pieces = repeat(159, 77010, "Houston TX");
    append(pieces, repeat(160, 77020, "houston tx"));
    append(pieces, repeat(160, 77301, "Conroe TX"));  // another SCF
    setPieces(pieces);
    groupsOnly();
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"5DG|77020|160|1||5D|0"}));
    // The city is put in capitals for the label, whatever its spelling in the piece.
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"5DG|77020|HOUSTON TX 77020|S|160|DSCF"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"77010|159|0", "77020|160|1", "77301|160|0"}));
    // The totals count what was placed, not what was read: 160 of the 479 pieces.
    EXPECT_EQ(mailing.tables.piecesInPackages, 160);
    EXPECT_EQ(mailing.tables.piecesInBags, 160);

    // At NDC entry the NDC of the post office serves 773 as well.
    setEntry("2");
    setPieces(pieces);
    groupsOnly();
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"5DG|77020|HOUSTON TX 77020|S|160|DNDC",
                                      "5DG|77301|CONROE TX 77301|S|160|DNDC"}));
}

// Members of a scheme need not be neighbours in the group table. 77003 belongs to no scheme and
// lies between two members, so it must be passed over without ending the search.
TEST_F(FiveDigitTest, ASchemeGathersItsZipCodesWhereverTheyStand)
{
    // A line starts with the member ZIP code and ends with the ZIP code of the scheme. The package
    // takes its destination from the end.
    context.references.fiveSchemeList = QStringList({"77001 HOUSTON TX 77001", "77005 Houston tx 77001",
                                           "77009 HOUSTON TX 77001"});
    useCategory("BMP");
    setWeight("16");  // sack minimum 10
    std::vector<Piece> pieces = repeat(4, 77001, "Houston TX");
    append(pieces, repeat(3, 77003, "Houston TX"));
    append(pieces, repeat(4, 77005, "Houston TX"));
    append(pieces, repeat(2, 77009, "Houston TX"));
    setPieces(pieces);
    groupsOnly();
    // 4 + 4 + 2 pieces just reach the minimum of 10. No member would get there by itself, and all
    // three groups then point to package 1.
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"5DGS|77001|10|1||PRESORT|0"}));
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"5DGS|77001|HOUSTON TX 77001|S|10|None"}));
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"77001|4|1", "77003|3|0", "77005|4|1", "77009|2|1"}));

    // From the second ZIP code on the scheme holds only 6 pieces: no package is made for them
    // once the first fell short.
    setPieces({{77001, "Houston TX"}, {77005, "Houston TX"}, {77009, "Houston TX"}});
    groupsOnly();
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
}

TEST_F(FiveDigitTest, ASchemeWithoutALineOfItsOwnIsLabelledFromItsMember)
{
    context.references.fiveSchemeList = QStringList({"77005 HOUSTON TX 77001"});
    useCategory("BMP");
    setWeight("16");
    // No piece and no list line starts with 77001, yet package and sack must be addressed to it,
    // since the line of 77005 names it as the scheme.
    setPieces(repeat(12, 77005, "Houston TX"));
    groupsOnly();
    EXPECT_EQ(bagRows(mailing.tables), QStringList({"5DGS|77001|HOUSTON TX 77001|S|12|None"}));
}

TEST_F(FiveDigitTest, TheTagLineTakesTheCityOfTheFirstPiece)
{
    struct Case {
        const char* firstCity;
        const char* tag;
    };
    // The text is put in capitals but not trimmed: the two blanks after "Bellaire" stay, and with
    // the separator three stand before the ZIP code.
    const std::vector<Case> cases = {
        {"Houston TX", "HOUSTON TX 77010"},
        {"", "<<CITY NOT READ>> 77010"},
        {"   TX", "<<CITY NOT READ>> 77010"},  // no city, only the state
        {"Bellaire  ", "BELLAIRE   77010"},
    };
    useCategory("BMP");
    setWeight("16");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstCity);
        // One piece plus nine make exactly the minimum of 10. The nine carry another city, so a
        // label taken from any later piece would show.
        std::vector<Piece> pieces = {{77010, QLatin1String(c.firstCity)}};
        append(pieces, repeat(9, 77010, "Other City TX"));
        setPieces(pieces);
        groupsOnly();
        // This has to be an ASSERT, because the next line reads bags[1], which exists only if a
        // sack was made.
        ASSERT_EQ(mailing.tables.bagCounter(), 2);
        EXPECT_EQ(mailing.tables.bags[1].bagLabel, QLatin1String(c.tag));
    }
    // cityLabels reads the pieces directly, so no groups are built. It finds ZIP 501 from the text
    // "00501", and it skips a rejected piece even when that is the only one for its ZIP code.
    setPieces({{12345, "Reject City", -5}, {501, "Holtsville NY"}});
    EXPECT_EQ(presort::cityLabels(mailing.pieces, QStringLiteral("00501")), "HOLTSVILLE NY");
    EXPECT_EQ(presort::cityLabels(mailing.pieces, QStringLiteral("12345")), "");
}

TEST_F(FiveDigitTest, EmptyPackagesDropsPackagesWithoutContainerAndRenumbers)
{
    // Groups of packages 1 to 4; packages 2 and 4 found no container.
    mailing.tables.zipGroups = {{}, {501, 3, 1}, {10001, 2, 2}, {10002, 4, 3}, {77001, 5, 4},
                          {77002, 1, 3}, {77010, 6, -1}};
    // The rows go straight into the table, so that each package keeps the container number chosen
    // here.
    for (const auto& [count, bag] : std::vector<std::pair<int, int>>{{3, 1}, {2, 0}, {5, 2}, {5, 0}}) {
        jobdata::Package p;
        p.pkgLevel = jobdata::Level::FiveDigit;
        p.pkgCount = count;
        p.pkgBag = bag;
        mailing.tables.packages.push_back(p);
    }
    mailing.tables.bags.resize(3);
    mailing.tables.piecesInPackages = 15;
    mailing.tables.piecesInBags = 8;

    presort::emptyPackages(mailing, context);

    // Package 3 moves up to number 2, and its groups 10002 and 77002 follow it. Groups of the
    // dropped packages 2 and 4 go back to 0, free for a later level, while the -1 of 77010 is left
    // alone.
    EXPECT_EQ(groupRows(mailing.tables), QStringList({"501|3|1", "10001|2|0", "10002|4|2", "77001|5|0",
                                        "77002|1|2", "77010|6|-1"}));
    EXPECT_EQ(packageRows(mailing.tables), QStringList({"5DG||3|1|||0", "5DG||5|2|||0"}));
    EXPECT_EQ(mailing.tables.piecesInPackages, 8);

    // Every package in a container: only the running total changes.
    mailing.tables.piecesInPackages = 99;
    // The false total of 99 shows that the sum is taken anew from the rows (3 + 5 = 8) and not
    // reduced by what was dropped.
    presort::emptyPackages(mailing, context);
    EXPECT_EQ(mailing.tables.pkgCounter(), 3);
    EXPECT_EQ(mailing.tables.piecesInPackages, 8);

    // No package at all: nothing happens.
    mailing.tables.emptyJobTables();
    mailing.tables.piecesInPackages = 99;
    presort::emptyPackages(mailing, context);
    EXPECT_EQ(mailing.tables.piecesInPackages, 99);
}
