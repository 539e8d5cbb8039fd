// Whole sorts of small hand-traced mailings over the fixture tables, compared with the sort
// results file they must leave, byte for byte.
#include "jobdata/settingslines.h"
#include "presorttest.h"

namespace {

using presorttest::append;
using presorttest::Piece;
using presorttest::repeat;

// The file's text: one value a line, each line ended by a line feed.
QString fileText(const QStringList& lines)
{
    // Joining puts a line feed only between values, so the last one is added by hand; without it
    // the byte comparison would fail at the end of the file. An empty string in the list becomes a
    // blank line, and a reject entry's tabs stay inside its one line.
    return lines.join(u'\n') + u'\n';
}

// Adds nothing to the base fixture and only gives these tests a suite name of their own.
// GoogleTest builds a new fixture object for each test, so the mailing and context set up in one
// test are not handed on to the next.
class SortGoldenTest : public presorttest::PresortTest {};

} // namespace

// Fixes the file's general layout on the smallest case: a header, then containers, packages, ZIP
// groups, rejected pieces and the reject list. Five valid pieces with four different ZIP codes
// share one package in one container, whose destination and label lines stay blank.
TEST_F(SortGoldenTest, FirstClassGoesIntoOneUnlabelledMixedSack)
{
    useCategory("FMP");
    // Order matters here: the rejected record stands third, and the file must name it by that
    // position. ZIP codes are plain integers, so 501 stands for 00501 and is written without its
    // zeros in the ZIP groups.
    setPieces({{77002, "Houston TX"}, {501, "Holtsville NY"}, {12345, "Nowhere ZZ", -5},
               {77002, "Houston TX"}, {14201, "Buffalo NY"}, {77001, "Houston TX"}});

    presort::SortSequence(mailing, context, QStringLiteral("/lists/golden list.txt"));

    // After the category come the number of ZIP groups, then the package and container counters,
    // which stand one past the last entry: 4 groups, 1 package and 1 container give 4, 2, 2. A
    // rejected piece is stored as its code times 100000 less its ZIP code, so -5 and 12345 give
    // -512345. The reject list opens with one more than its number of entries.
    EXPECT_EQ(sortResultsText(),
              fileText({"golden list.txt", "JOB7", "202503050807", "1001", "41", "6", "1", "0",
                        "FMP", "4", "2", "2",
                        // container
                        "MADC", "", "", "S", "5", "None",
                        // package
                        "MADC", "", "5", "1", "", "MD", "0",
                        // ZIP groups
                        "501", "1", "1", "14201", "1", "1", "77001", "1", "1", "77002", "2", "1",
                        // rejected pieces
                        "1", "3", "-512345", "Nowhere ZZ",
                        // reject list
                        "2", "3\t12345\t\t-5"}));
    EXPECT_EQ(statusLines(), QStringList({"Building Mixed Sacks"}));
    // The setting moves on by the number of containers made: the sort started at 41 and made one,
    // so the next mailing starts at 42.
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "42");
    // The mailing keeps the serial the sort began with, not the advanced one, and the header's
    // fifth line shows the same 41.
    EXPECT_EQ(mailing.tables.firstBagSerial, 41);
    EXPECT_EQ(mailing.firstPieceSerial, 1001);
    EXPECT_EQ(mailing.ssfTransactionNumber, "202503050807");
    // Only the last part of the path is kept, with its space, although the sort was given the full
    // path.
    EXPECT_EQ(mailing.listFileName, "golden list.txt");
    EXPECT_EQ(mailing.jobId, "JOB7");
}

// With entry kind 0 a sack is made for the origin's own NDC and everything else goes to the mixed
// one. Three pieces are enough for the origin sack, so this level is not held to the minimum that
// the 5-digit sacks need.
TEST_F(SortGoldenTest, MarketingParcelsAtOriginGoToTheOriginNdcAndTheMixedNdc)
{
    useCategory("SMKP");
    setEntry("0");
    // Prefixes 770 and 773 belong to the Dallas NDC and give 2 + 1 = 3 pieces; 501, 14201 and
    // 96910 are the other 3. The seventh record is rejected with no ZIP code and no city, which
    // tests the blank fields.
    setPieces({{77002, "Houston TX"}, {501, "Holtsville NY"}, {77301, "Conroe TX"},
               {96910, "Barrigada GU"}, {77002, "Houston TX"}, {14201, "Buffalo NY"},
               {0, "", -2}});

    presort::SortSequence(mailing, context, QStringLiteral("origin.csv"));

    // ZIP groups run in ascending ZIP order whatever their package, so the package numbers read 2,
    // 2, 1, 1, 2. The reject value for code -2 and ZIP code 0 is -200000, while the reject list
    // pads the same ZIP code to 00000.
    EXPECT_EQ(sortResultsText(),
              fileText({"origin.csv", "JOB7", "202503050807", "1001", "41", "7", "1", "0", "SMKP",
                        "5", "3", "3",
                        "NDC", "752", "NDC DALLAS TX 752", "S", "3", "None",
                        "MNDC", "752", "MXD NDC DALLAS TX 752", "S", "3", "None",
                        "NDC", "752", "3", "1", "", "MNDC", "0",
                        "MNDC", "752", "3", "2", "", "MNDC", "0",
                        "501", "1", "2", "14201", "1", "2", "77002", "2", "1", "77301", "1", "1",
                        "96910", "1", "2",
                        "1", "7", "-200000", "",
                        "2", "7\t00000\t\t-2"}));
    // At origin entry the 5-digit level only counts the pieces and reports nothing.
    EXPECT_EQ(statusLines(), QStringList({"Building Origin NDC Sacks", "Building Mixed Sacks"}));
    // Two containers were made from 41 on, so the next serial is 43.
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "43");
}

// Covers both ways a sack gets its size: 5-digit sacks that just reach the minimum, and a
// remainder too heavy for one sack that has to be shared out evenly.
TEST_F(SortGoldenTest, MarketingParcelsEnteredAtTheScfMakeFiveDigitSacksAndBalanceTheRest)
{
    useCategory("SMKP");
    setEntry("1");
    setWeight("8.0000");  // 20 pieces make a container; a sack carries 140
    // Neither 77001 with 12 pieces nor 77002 with 10 reaches 20 alone. Together they make 22,
    // enough for a scheme sack, which takes 77001 as its destination while each ZIP code keeps its
    // own group.
    std::vector<Piece> pieces = repeat(12, 77001, "Houston TX");
    append(pieces, repeat(10, 77002, "Houston TX"));
    // Exactly 20 pieces, so this also pins the minimum as inclusive.
    append(pieces, repeat(20, 77010, "Houston TX"));
    // The piece without a city must come before the other 19. The sack's label then reads <<CITY
    // NOT READ>>, even though the later pieces of the same ZIP code do carry a city.
    append(pieces, {{77020, ""}});
    append(pieces, repeat(19, 77020, "Houston TX"));
    append(pieces, repeat(150, 77301, "Conroe TX"));  // SCF 773: no entry price from 770
    // Too few for a 5-digit sack, these 5 join the 150 of 77301 in the origin NDC. The 155 pieces
    // exceed the 140 a sack carries, so they are split into 77 and 78 rather than 140 and 15.
    append(pieces, repeat(5, 77050, "Houston TX"));
    append(pieces, repeat(3, 10001, "New York NY"));
    // Placed last so that its position equals the record count, 221. It is left out of every
    // container: 22 + 20 + 20 + 77 + 78 + 3 = 220.
    append(pieces, {{0, "Houston TX", -2}});
    setPieces(pieces);

    presort::SortSequence(mailing, context, QStringLiteral("scf.txt"));

    // A ZIP code cut by a sack boundary gets one group for each part. The 150 pieces of 77301
    // appear as 77 in package 4 and 73 in package 5, where the 5 of 77050 make up the 78. That is
    // why seven valid ZIP codes give 8 groups.
    EXPECT_EQ(sortResultsText(),
              fileText({"scf.txt", "JOB7", "202503050807", "1001", "41", "221", "1", "0", "SMKP",
                        "8", "7", "7",
                        "5DGS", "77001", "HOUSTON TX 77001", "S", "22", "DSCF",
                        "5DG", "77010", "HOUSTON TX 77010", "S", "20", "DSCF",
                        "5DG", "77020", "<<CITY NOT READ>> 77020", "S", "20", "DSCF",
                        "NDC", "752", "NDC DALLAS TX 752", "S", "77", "None",
                        "NDC", "752", "NDC DALLAS TX 752", "S", "78", "None",
                        "MNDC", "752", "MXD NDC DALLAS TX 752", "S", "3", "None",
                        "5DGS", "77001", "22", "1", "", "5D", "0",
                        "5DG", "77010", "20", "2", "", "5D", "0",
                        "5DG", "77020", "20", "3", "", "5D", "0",
                        "NDC", "752", "77", "4", "", "MNDC", "0",
                        "NDC", "752", "78", "5", "", "MNDC", "0",
                        "MNDC", "752", "3", "6", "", "MNDC", "0",
                        "10001", "3", "6", "77001", "12", "1", "77002", "10", "1",
                        "77010", "20", "2", "77020", "20", "3", "77050", "5", "5",
                        "77301", "77", "4", "77301", "73", "5",
                        "1", "221", "-200000", "Houston TX",
                        "2", "221\t00000\t\t-2"}));
    // No SCF step is announced at this weight, although the same category and entry kind at 4
    // ounces do have one in a later test. The list therefore also checks which levels the sort
    // chooses to run.
    EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building Origin NDC Sacks",
                                          "Building Mixed Sacks"}));
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "47");
}

// A post office with an island ZIP code changes the NDC grouping while the sort runs. The test
// checks both the effect on the containers and that the shared reference tables come back
// unchanged, since a later sort with the same context would otherwise group by the altered ones.
TEST_F(SortGoldenTest, PuertoRicoFootnoteGathersTheIslandUnderSanJuanForThisSortOnly)
{
    useCategory("SMKP");
    setEntry("0");
    setPostOffice("00701");
    // The prefixes 006, 008 and 009 each bring one piece and must meet in a single container
    // labelled for San Juan. The Houston piece is the only one left for the mixed container.
    setPieces({{601, "Adjuntas PR"}, {901, "San Juan PR"}, {77002, "Houston TX"},
               {801, "St Thomas VI"}});
    // Taken by value before the sort runs; a reference would follow any change made to the list
    // and the comparison afterwards could not fail.
    const QStringList ndcListBefore = context.references.ndcList;

    presort::SortSequence(mailing, context, QStringLiteral("pr.txt"));

    EXPECT_EQ(sortResultsText(),
              fileText({"pr.txt", "JOB7", "202503050807", "1001", "41", "4", "0", "0", "SMKP",
                        "4", "3", "3",
                        "NDC", "006", "SCF SAN JUAN PR 006", "S", "3", "None",
                        "MNDC", "006", "MXD SCF SAN JUAN PR 006", "S", "1", "None",
                        "NDC", "006", "3", "1", "", "MNDC", "0",
                        "MNDC", "006", "1", "2", "", "MNDC", "0",
                        "601", "1", "1", "801", "1", "1", "901", "1", "1", "77002", "1", "2",
                        "0",
                        "1"}));
    // The footnote's changes do not outlive the sort.
    EXPECT_EQ(context.references.ndcList, ndcListBefore);
    // The chart holds, for each ZIP prefix, a line number in the NDC list. Checking the list alone
    // would miss a prefix still pointing at the wrong line, so prefix 007 of the post office is
    // checked too.
    EXPECT_EQ(presort::chartValue(context.references.ndcChart, 7), 2);
    EXPECT_EQ(jobdata::mailer::entryKind.text(context.settings), "0");
}

// In test mode the only step is the mixed one, although 77001 alone has 9 pieces against a sack
// minimum of 4. The case then shows how bundles are cut when the limits for bundles and for sacks
// fall at different places.
TEST_F(SortGoldenTest, UspsTestRunSortsHeavyBundlesIntoBalancedMixedSacks)
{
    // Bound Printed Matter irregular parcels of 100 ounces: sack minimum 4, bundle minimum 2,
    // a 70-pound sack carries 11 pieces, so 9 after the bundle minimum; bundles of at most 10.
    useCategory("BIP");
    setWeight("100");
    mailing.category.maxPiecesPerPackage = 10;
    mailing.uspsTestMode = true;
    std::vector<Piece> pieces = repeat(6, 10001, "New York NY");
    append(pieces, repeat(4, 14201, "Buffalo NY"));
    append(pieces, repeat(9, 77001, "Houston TX"));
    append(pieces, repeat(6, 96910, "Barrigada GU"));
    setPieces(pieces);
    // Both serials are blanked to check the starting value used when nothing is set. The sort then
    // counts from 1, and the header shows 1 for the first piece and 1 for the first container.
    jobdata::prefs::nextContainerSerial.set(context.settings, QString());
    jobdata::mailtype::nextSerial.set(context.settings, QString());

    presort::SortSequence(mailing, context, QStringLiteral("test deck.txt"));

    // Sacks of 8, 5, 7 and 5 hold all 25 pieces, each between the minimum of 4 and the 9 allowed.
    // The pieces stay in ZIP order, so boundaries cut through ZIP codes: 14201 gives 2 to package
    // 1 and 2 to package 2. The second sack holds two packages, 2 + 3 = 5, so its number stands
    // twice in the package rows.
    EXPECT_EQ(sortResultsText(),
              fileText({"test deck.txt", "JOB7", "202503050807", "1", "1", "25", "0", "0", "BIP",
                        "7", "6", "5",
                        "MADC", "752", "MXD ADC DALLAS TX 752", "S", "8", "None",
                        "MADC", "752", "MXD ADC DALLAS TX 752", "S", "5", "None",
                        "MADC", "752", "MXD ADC DALLAS TX 752", "S", "7", "None",
                        "MADC", "752", "MXD ADC DALLAS TX 752", "S", "5", "None",
                        "MADC", "752", "8", "1", "", "PRESORT", "0",
                        "MADC", "752", "2", "2", "", "PRESORT", "0",
                        "MADC", "752", "3", "2", "", "PRESORT", "0",
                        "MADC", "752", "7", "3", "", "PRESORT", "0",
                        "MADC", "752", "5", "4", "", "PRESORT", "0",
                        "10001", "6", "1", "14201", "2", "1", "14201", "2", "2", "77001", "3", "3",
                        "77001", "6", "4", "96910", "1", "4", "96910", "5", "5",
                        "0",
                        "1"}));
    EXPECT_EQ(statusLines(), QStringList({"Building Mixed Bundles and Sacks"}));
    // The blank setting now holds the starting value 1; it is not moved on by the 25 pieces,
    // unlike the container serial below, which goes from 1 to 5 for four sacks.
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), "1");
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "5");
}

// Checks the even split of one large ZIP code and the final order of the NDC sacks, which differs
// from the order in which they are built. Package numbers and ZIP groups must follow the new
// order, or pieces would be tied to the wrong sack.
TEST_F(SortGoldenTest, BoundPrintedMachinableSplitsALargeFiveDigitSackAndOrdersItsNdcSacks)
{
    // 16 ounces: a sack needs 10 pieces and a 70-pound sack carries 70, 69 after the bundle
    // minimum of 1. 300 valid pieces earn destination-entry prices at the Dallas NDC.
    useCategory("BMP");
    setWeight("16");
    setEntry("2");
    // With 69 pieces allowed in a sack, 240 need four, because three would hold only 207. They are
    // shared evenly as 60 each instead of three full sacks and a remainder of 33.
    std::vector<Piece> pieces = repeat(240, 77010, "Houston TX");
    append(pieces, repeat(12, 77301, "Conroe TX"));
    // None of 75201, 77020 and 77002 reaches 10 pieces alone. Their 4 + 5 + 3 = 12 meet in the
    // Dallas NDC sack, which gets the entry price.
    append(pieces, repeat(4, 75201, "Dallas TX"));
    append(pieces, repeat(5, 77020, "Houston TX"));
    append(pieces, repeat(3, 77002, "Houston TX"));  // a scheme member below the minimum
    // The next six ZIP codes fill three other NDC sacks: 6 + 5 = 11, 8 + 2 = 10 and 6 + 4 = 10.
    // Two of them sit exactly on the minimum of 10, so one piece less would send them to the mixed
    // sack.
    append(pieces, repeat(6, 10001, "New York NY"));
    append(pieces, repeat(5, 501, "Holtsville NY"));
    append(pieces, repeat(8, 14201, "Buffalo NY"));
    append(pieces, repeat(2, 14001, "Buffalo NY"));
    append(pieces, repeat(6, 601, "Adjuntas PR"));
    append(pieces, repeat(4, 602, "Aguada PR"));
    // Hawaii and Alaska add up to 5 pieces, short of the 10 an NDC sack needs here, so they end in
    // the mixed sack.
    append(pieces, repeat(3, 96701, "Honolulu HI"));
    append(pieces, repeat(2, 99501, "Anchorage AK"));
    // The rejected record brings the count to 301 but does not belong to the 300 valid pieces that
    // the entry price rests on.
    append(pieces, {{12345, "Nowhere ZZ", -5}});
    setPieces(pieces);

    presort::SortSequence(mailing, context, QStringLiteral("bmp.txt"));

    // The four groups of 77010 repeat the ZIP code with packages 1 to 4. The Dallas NDC sack holds
    // package 9, and the groups of 75201, 77002 and 77020 all point to that number.
    EXPECT_EQ(sortResultsText(),
              fileText({"bmp.txt", "JOB7", "202503050807", "1001", "41", "301", "1", "0", "BMP",
                        "16", "11", "11",
                        // the 240 pieces of 77010 in four sacks of 60
                        "5DG", "77010", "HOUSTON TX 77010", "S", "60", "DNDC",
                        "5DG", "77010", "HOUSTON TX 77010", "S", "60", "DNDC",
                        "5DG", "77010", "HOUSTON TX 77010", "S", "60", "DNDC",
                        "5DG", "77010", "HOUSTON TX 77010", "S", "60", "DNDC",
                        "5DG", "77301", "CONROE TX 77301", "S", "12", "DNDC",
                        // NDC sacks by facility number: 07000, 15000, 32000, 75200
                        "NDC", "070", "NDC NEW JERSEY NJ 070", "S", "11", "None",
                        "NDC", "150", "NDC PITTSBURGH PA 150", "S", "10", "None",
                        "NDC", "320", "NDC JACKSONVILLE FL 320", "S", "10", "None",
                        "NDC", "752", "NDC DALLAS TX 752", "S", "12", "DNDC",
                        "MNDC", "752", "MXD NDC DALLAS TX 752", "S", "5", "None",
                        "5DG", "77010", "60", "1", "", "PRESORT", "0",
                        "5DG", "77010", "60", "2", "", "PRESORT", "0",
                        "5DG", "77010", "60", "3", "", "PRESORT", "0",
                        "5DG", "77010", "60", "4", "", "PRESORT", "0",
                        "5DG", "77301", "12", "5", "", "PRESORT", "0",
                        "NDC", "070", "11", "6", "", "PRESORT", "0",
                        "NDC", "150", "10", "7", "", "PRESORT", "0",
                        "NDC", "320", "10", "8", "", "PRESORT", "0",
                        "NDC", "752", "12", "9", "", "PRESORT", "0",
                        "MNDC", "752", "5", "10", "", "PRESORT", "0",
                        "501", "5", "6", "601", "6", "8", "602", "4", "8", "10001", "6", "6",
                        "14001", "2", "7", "14201", "8", "7", "75201", "4", "9", "77002", "3", "9",
                        "77010", "60", "1", "77010", "60", "2", "77010", "60", "3", "77010", "60", "4",
                        "77020", "5", "9", "77301", "12", "5", "96701", "3", "10", "99501", "2", "10",
                        "1", "301", "-512345", "Nowhere ZZ",
                        "2", "301\t12345\t\t-5"}));
    // The Dallas entry sack is built in the second step, ahead of the other NDC sacks, yet it
    // stands last among them in the file. The step order thus cannot be read from the container
    // order.
    EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building ASF/NDC Entry Sacks",
                                          "Building NDC Sacks", "Building Mixed Sacks"}));
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "51");
}

// Bundles and sacks have separate minimums here, so a bundle made at one level can travel in a
// sack of a wider one. The pieces are chosen so that each level, from 5-digit to mixed, leaves
// something for the next.
TEST_F(SortGoldenTest, BoundPrintedIrregularBundlesThroughThreeDigitScfAdcAndMixedLevels)
{
    // 20 ounces: bundles of 8 pieces or more, sacks of 10 or more, bundles of at most 15.
    useCategory("BIP");
    setWeight("20");
    mailing.category.maxPiecesPerPackage = 15;
    std::vector<Piece> pieces = repeat(40, 77010, "Houston TX");  // 5-digit sack, bundles 15/15/10
    append(pieces, repeat(9, 77020, "Houston TX"));   // 5-digit bundle without a 5-digit sack
    append(pieces, repeat(5, 77003, "Houston TX"));   // 3-digit bundle 770 of 9
    append(pieces, repeat(4, 77004, "Houston TX"));
    append(pieces, repeat(7, 14201, "Buffalo NY"));   // 3-digit bundle 142 of 20, split 12/8
    append(pieces, repeat(7, 14202, "Buffalo NY"));
    append(pieces, repeat(6, 14203, "Buffalo NY"));
    // Exactly 8 pieces make a 5-digit bundle for 10101, and 5 + 4 = 9 make a 3-digit bundle for
    // 100. Each is below the sack minimum of 10, but the SCF sack takes both, 8 + 9 = 17.
    append(pieces, repeat(8, 10101, "New York NY"));  // 5-digit and 3-digit bundles that only
    append(pieces, repeat(5, 10001, "New York NY"));  // an SCF sack gathers
    append(pieces, repeat(4, 10002, "New York NY"));
    append(pieces, repeat(3, 77301, "Conroe TX"));    // below the 3-digit and ADC minimums
    append(pieces, repeat(2, 77302, "Conroe TX"));
    // Prefixes 967, 968 and 969 have 4, 4 and 2 pieces, all under the bundle minimum of 8. Their
    // sum of 10 makes one ADC bundle and just fills the minimum of its sack.
    append(pieces, repeat(4, 96701, "Honolulu HI"));  // below the 3-digit minimum, an ADC of 10
    append(pieces, repeat(3, 96801, "Honolulu HI"));
    append(pieces, repeat(1, 96802, "Honolulu HI"));
    append(pieces, repeat(2, 96910, "Barrigada GU"));
    // These 3 join the 3 + 2 of prefix 773 in a mixed bundle of 8.
    append(pieces, repeat(3, 99501, "Anchorage AK"));  // below the ADC minimum
    setPieces(pieces);

    presort::SortSequence(mailing, context, QStringLiteral("bip.txt"));

    // Packages are listed by level and then by destination, not by container, so the bundle for
    // 10101 is package 1 although it lies in container 4. The 20 pieces of 142 are cut 12 and 8,
    // because 15 and 5 would leave a bundle below 8. That cut runs through 14202, with 5 pieces in
    // package 7 and 2 in package 8. The 770 sack of 18 holds the 5-digit bundle of 77020 and the
    // 3-digit bundle, 9 each.
    EXPECT_EQ(sortResultsText(),
              fileText({"bip.txt", "JOB7", "202503050807", "1001", "41", "113", "0", "0", "BIP",
                        "20", "12", "7",
                        "5DG", "77010", "HOUSTON TX 77010", "S", "40", "None",
                        // made for 770 first, then for 142 in front of it
                        "3DG", "142", "BUFFALO NY 142", "S", "20", "None",
                        "3DG", "770", "HOUSTON TX 770", "S", "18", "None",
                        "SCF", "100", "SCF NEW YORK NY 100", "S", "17", "None",
                        "ADC", "967", "ADC HONOLULU HI 967", "S", "10", "None",
                        "MADC", "752", "MXD ADC DALLAS TX 752", "S", "8", "None",
                        "5DG", "10101", "8", "4", "5-DIGIT 10101", "PRESORT", "0",
                        "5DG", "77010", "15", "1", "5-DIGIT 77010", "PRESORT", "0",
                        "5DG", "77010", "15", "1", "5-DIGIT 77010", "PRESORT", "0",
                        "5DG", "77010", "10", "1", "5-DIGIT 77010", "PRESORT", "0",
                        "5DG", "77020", "9", "3", "5-DIGIT 77020", "PRESORT", "0",
                        "3DG", "100", "9", "4", "3-DIGIT 100", "PRESORT", "0",
                        "3DG", "142", "12", "2", "3-DIGIT 142", "PRESORT", "0",
                        "3DG", "142", "8", "2", "3-DIGIT 142", "PRESORT", "0",
                        "3DG", "770", "9", "3", "3-DIGIT 770", "PRESORT", "0",
                        "ADC", "967", "10", "5", "ALL FOR ADC 967", "PRESORT", "0",
                        "MADC", "752", "8", "6", "MIXED ADC 752", "PRESORT", "0",
                        "10001", "5", "6", "10002", "4", "6", "10101", "8", "1",
                        "14201", "7", "7", "14202", "5", "7", "14202", "2", "8", "14203", "6", "8",
                        "77003", "5", "9", "77004", "4", "9",
                        "77010", "15", "2", "77010", "15", "3", "77010", "10", "4",
                        "77020", "9", "5", "77301", "3", "11", "77302", "2", "11",
                        "96701", "4", "10", "96801", "3", "10", "96802", "1", "10", "96910", "2", "10",
                        "99501", "3", "11",
                        "0",
                        "1"}));
    EXPECT_EQ(statusLines(),
              QStringList({"Building 5-digit Bundles and Sacks", "Building 3-digit Bundles and Sacks",
                           "Building SCF Bundles and Sacks", "Building ADC Bundles and Sacks",
                           "Building Mixed Bundles and Sacks"}));
    // Six sacks but eleven packages were made: the serial advances by sacks alone, from 41 to 47.
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "47");
}

// Shows that entry at an SCF limits which ZIP codes may have sacks of their own, and that the ones
// too small for that are gathered in one SCF sack before the NDC step runs.
TEST_F(SortGoldenTest, MarketingIrregularParcelsEnteredAtTheScfGetAnScfSack)
{
    // 4 ounces: 40 pieces make a package and its sack. Only prefix 770 lies in the entry SCF.
    useCategory("SMKP");
    setWeight("4");
    // At 4 ounces a 25-pound sack carries 100 pieces. The largest container here has 53, so no
    // sack is split and the counts show the grouping alone.
    setSackPounds("25");
    setEntry("1");
    std::vector<Piece> pieces = repeat(45, 77010, "Houston TX");
    // Its 50 pieces are above the minimum of 40, yet they wait for the origin NDC sack, where the
    // 3 of 75201 bring it to 53.
    append(pieces, repeat(50, 77301, "Conroe TX"));  // another SCF: no 5-digit entry package
    // With the 15 of 77030 and the 6 of 77040 these make 41, one above the minimum for the SCF
    // sack.
    append(pieces, repeat(20, 77020, "Houston TX"));
    append(pieces, repeat(15, 77030, "Houston TX"));
    append(pieces, repeat(6, 77040, "Houston TX"));
    append(pieces, repeat(3, 75201, "Dallas TX"));
    append(pieces, repeat(2, 10001, "New York NY"));
    append(pieces, repeat(1, 96701, "Honolulu HI"));
    setPieces(pieces);

    presort::SortSequence(mailing, context, QStringLiteral("scf entry.txt"));

    EXPECT_EQ(sortResultsText(),
              fileText({"scf entry.txt", "JOB7", "202503050807", "1001", "41", "142", "0", "0",
                        "SMKP", "8", "5", "5",
                        "5DG", "77010", "HOUSTON TX 77010", "S", "45", "DSCF",
                        "SCF", "770", "HOUSTON TX 770", "S", "41", "DSCF",
                        "NDC", "752", "NDC DALLAS TX 752", "S", "53", "None",
                        "MNDC", "752", "MXD NDC DALLAS TX 752", "S", "3", "None",
                        "5DG", "77010", "45", "1", "", "5D", "0",
                        "SCF", "770", "41", "2", "", "SCF", "0",
                        "NDC", "752", "53", "3", "", "MNDC", "0",
                        "MNDC", "752", "3", "4", "", "MNDC", "0",
                        "10001", "2", "4", "75201", "3", "3", "77010", "45", "1", "77020", "20", "2",
                        "77030", "15", "2", "77040", "6", "2", "77301", "50", "3", "96701", "1", "4",
                        "0",
                        "1"}));
    EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building SCF Sacks",
                                          "Building Origin NDC Sacks", "Building Mixed Sacks"}));
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "45");
}

// Entry at an NDC widens the area that can earn the entry price from one SCF to every prefix that
// NDC serves. Pieces outside it go to the mixed sack even in numbers that would fill a sack of
// their own.
TEST_F(SortGoldenTest, LightweightIrregularParcelsEnteredAtTheNdcGetScfAndEntrySacks)
{
    // 8 ounces: 20 pieces make a package and its sack. The Dallas NDC serves 770, 773 and 752,
    // none of them in an ASF; Buffalo lies in an ASF and another NDC.
    useCategory("LIP");
    setWeight("8");
    setEntry("2");
    std::vector<Piece> pieces = repeat(25, 77010, "Houston TX");
    // Thirty pieces of one ZIP code exceed the minimum of 20 but lie outside the entry area, so
    // they share the mixed sack with New York, 30 + 3 = 33.
    append(pieces, repeat(30, 14201, "Buffalo NY"));
    // Together with the 8 of 77030 this gives exactly 20, the smallest SCF sack allowed.
    append(pieces, repeat(12, 77020, "Houston TX"));
    append(pieces, repeat(8, 77030, "Houston TX"));
    append(pieces, repeat(16, 77301, "Conroe TX"));  // its SCF falls short, the NDC does not
    append(pieces, repeat(5, 75201, "Dallas TX"));
    append(pieces, repeat(3, 10001, "New York NY"));
    setPieces(pieces);

    presort::SortSequence(mailing, context, QStringLiteral("lw ndc.txt"));

    EXPECT_EQ(sortResultsText(),
              fileText({"lw ndc.txt", "JOB7", "202503050807", "1001", "41", "99", "0", "0", "LIP",
                        "7", "5", "5",
                        "5DG", "77010", "HOUSTON TX 77010", "S", "25", "DNDC",
                        "SCF", "770", "HOUSTON TX 770", "S", "20", "DNDC",
                        "NDC", "752", "NDC DALLAS TX 752", "S", "21", "DNDC",
                        "MNDC", "752", "MXD NDC DALLAS TX 752", "S", "33", "None",
                        "5DG", "77010", "25", "1", "", "5D", "0",
                        "SCF", "770", "20", "2", "", "SCF", "0",
                        "NDC", "752", "21", "3", "", "NDC", "0",
                        "MNDC", "752", "33", "4", "", "MNDC", "0",
                        "10001", "3", "4", "14201", "30", "4", "75201", "5", "3", "77010", "25", "1",
                        "77020", "12", "2", "77030", "8", "2", "77301", "16", "3",
                        "0",
                        "1"}));
    // A step is announced even when it makes nothing. The origin NDC step finds no pieces here,
    // since the entry step has already taken the 16 + 5 = 21 left for Dallas.
    EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building SCF Sacks",
                                          "Building ASF/NDC Entry Sacks", "Building Origin NDC Sacks",
                                          "Building Mixed Sacks"}));
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "45");
}

// The post office is moved to Honolulu because the entry facility follows from it; the mixed and
// origin labels change to Seattle accordingly.
TEST_F(SortGoldenTest, MarketingIrregularParcelsEnteredAtAnAsfGetTheAsfSack)
{
    // Honolulu lies in an ASF; its two SCFs fall short of 20 pieces each, the ASF does not.
    useCategory("SIP");
    setWeight("8");
    setEntry("2");
    setPostOffice("96701");
    std::vector<Piece> pieces = repeat(24, 96701, "Honolulu HI");
    // The four ZIP codes from here to 96911 give 9 + 6 + 4 + 3 = 22 pieces, enough for the ASF
    // sack. The 24 pieces of 96701 have already left in their own 5-digit sack and do not count
    // towards it.
    append(pieces, repeat(9, 96702, "Honolulu HI"));
    append(pieces, repeat(6, 96801, "Honolulu HI"));
    append(pieces, repeat(4, 96910, "Barrigada GU"));
    append(pieces, repeat(3, 96911, "Barrigada GU"));
    // Alaska may not join the Honolulu ASF sack, so its 6 pieces form the origin NDC sack, again
    // without having to reach 20.
    append(pieces, repeat(6, 99501, "Anchorage AK"));  // same NDC, another ASF
    append(pieces, repeat(2, 77010, "Houston TX"));
    setPieces(pieces);

    presort::SortSequence(mailing, context, QStringLiteral("asf.txt"));

    // The ASF sack and its package carry different levels: the container row says ASF, while the
    // package row says NDC with the same destination 967. Code that matches the two rows must go
    // by the container number, not by the level.
    EXPECT_EQ(sortResultsText(),
              fileText({"asf.txt", "JOB7", "202503050807", "1001", "41", "54", "0", "0", "SIP",
                        "7", "5", "5",
                        "5DG", "96701", "HONOLULU HI 96701", "S", "24", "DNDC",
                        "ASF", "967", "ASF HONOLULU HI 967", "S", "22", "DNDC",
                        "NDC", "980", "NDC SEATTLE WA 980", "S", "6", "None",
                        "MNDC", "980", "MXD NDC SEATTLE WA 980", "S", "2", "None",
                        "5DG", "96701", "24", "1", "", "5D", "0",
                        "NDC", "967", "22", "2", "", "NDC", "0",
                        "NDC", "980", "6", "3", "", "MNDC", "0",
                        "MNDC", "980", "2", "4", "", "MNDC", "0",
                        "77010", "2", "4", "96701", "24", "1", "96702", "9", "2", "96801", "6", "2",
                        "96910", "4", "2", "96911", "3", "2", "99501", "6", "3",
                        "0",
                        "1"}));
    // The SCF step is announced although neither SCF fills a sack; its pieces pass on to the entry
    // step that makes the ASF sack.
    EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building SCF Sacks",
                                          "Building ASF/NDC Entry Sacks", "Building Origin NDC Sacks",
                                          "Building Mixed Sacks"}));
}
