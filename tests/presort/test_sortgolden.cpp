// Whole sorts of small hand-traced mailings over the fixture tables, compared with the sort
// results file they must leave, byte for byte.
#include "presorttest.h"

namespace {

using presorttest::append;
using presorttest::Piece;
using presorttest::repeat;

// The file's text: one value a line, each line ended by a line feed.
QString fileText(const QStringList& lines)
{
    return lines.join(u'\n') + u'\n';
}

class SortGoldenTest : public presorttest::PresortTest {};

} // namespace

TEST_F(SortGoldenTest, FirstClassGoesIntoOneUnlabelledMixedSack)
{
    useCategory("FMP");
    setPieces({{77002, "Houston TX"}, {501, "Holtsville NY"}, {12345, "Nowhere ZZ", -5},
               {77002, "Houston TX"}, {14201, "Buffalo NY"}, {77001, "Houston TX"}});

    presort::SortSequence(QStringLiteral("/lists/golden list.txt"));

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
    EXPECT_EQ(app::prefsList.line(4), "42");
    EXPECT_EQ(presort::firstBagSerial, 41);
    EXPECT_EQ(presort::firstPieceSerial, 1001);
    EXPECT_EQ(presort::ssfTransactionNumber, "202503050807");
    EXPECT_EQ(presort::listFileName, "golden list.txt");
    EXPECT_EQ(presort::jobId, "JOB7");
}

TEST_F(SortGoldenTest, MarketingParcelsAtOriginGoToTheOriginNdcAndTheMixedNdc)
{
    useCategory("SMKP");
    setEntry("0");
    setPieces({{77002, "Houston TX"}, {501, "Holtsville NY"}, {77301, "Conroe TX"},
               {96910, "Barrigada GU"}, {77002, "Houston TX"}, {14201, "Buffalo NY"},
               {0, "", -2}});

    presort::SortSequence(QStringLiteral("origin.csv"));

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
    EXPECT_EQ(app::prefsList.line(4), "43");
}

TEST_F(SortGoldenTest, MarketingParcelsEnteredAtTheScfMakeFiveDigitSacksAndBalanceTheRest)
{
    useCategory("SMKP");
    setEntry("1");
    setWeight("8.0000");  // 20 pieces make a container; a sack carries 140
    std::vector<Piece> pieces = repeat(12, 77001, "Houston TX");
    append(pieces, repeat(10, 77002, "Houston TX"));
    append(pieces, repeat(20, 77010, "Houston TX"));
    append(pieces, {{77020, ""}});
    append(pieces, repeat(19, 77020, "Houston TX"));
    append(pieces, repeat(150, 77301, "Conroe TX"));  // SCF 773: no entry price from 770
    append(pieces, repeat(5, 77050, "Houston TX"));
    append(pieces, repeat(3, 10001, "New York NY"));
    append(pieces, {{0, "Houston TX", -2}});
    setPieces(pieces);

    presort::SortSequence(QStringLiteral("scf.txt"));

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
    EXPECT_EQ(statusLines(), QStringList({"Building 5-digit Sacks", "Building Origin NDC Sacks",
                                          "Building Mixed Sacks"}));
    EXPECT_EQ(app::prefsList.line(4), "47");
}

TEST_F(SortGoldenTest, PuertoRicoFootnoteGathersTheIslandUnderSanJuanForThisSortOnly)
{
    useCategory("SMKP");
    setEntry("0");
    setPostOffice("00701");
    setPieces({{601, "Adjuntas PR"}, {901, "San Juan PR"}, {77002, "Houston TX"},
               {801, "St Thomas VI"}});
    const QStringList ndcListBefore = presort::ndcList;

    presort::SortSequence(QStringLiteral("pr.txt"));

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
    EXPECT_EQ(presort::ndcList, ndcListBefore);
    EXPECT_EQ(presort::chartValue(presort::ndcChart, 7), 2);
    EXPECT_EQ(app::mailerList.line(4), "0");
}

TEST_F(SortGoldenTest, UspsTestRunSortsHeavyBundlesIntoBalancedMixedSacks)
{
    // Bound Printed Matter irregular parcels of 100 ounces: sack minimum 4, bundle minimum 2,
    // a 70-pound sack carries 11 pieces, so 9 after the bundle minimum; bundles of at most 10.
    useCategory("BIP");
    setWeight("100");
    app::maxPiecesPerPackage = 10;
    app::uspsTestMode = true;
    std::vector<Piece> pieces = repeat(6, 10001, "New York NY");
    append(pieces, repeat(4, 14201, "Buffalo NY"));
    append(pieces, repeat(9, 77001, "Houston TX"));
    append(pieces, repeat(6, 96910, "Barrigada GU"));
    setPieces(pieces);
    app::prefsList.setLine(4, QString());
    app::mailtypeList.setLine(9, QString());

    presort::SortSequence(QStringLiteral("test deck.txt"));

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
    EXPECT_EQ(app::mailtypeList.line(9), "1");
    EXPECT_EQ(app::prefsList.line(4), "5");
}
