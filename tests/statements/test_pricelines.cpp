// The statement's price lines for fixture mailings of every mail category and price category,
// each row, part total and lowest piece price worked out by hand from the built-in prices.
#include "platform/text.h"
#include "reports/postagelines.h"
#include "statements/pricelines.h"
#include "statementstest.h"

using statementstest::Pkg;
using statementstest::StatementsTest;

namespace {

// One expected row: pieces (or pounds), gross, postage, piece price.
struct Row {
    const char* pieces;
    const char* gross;
    const char* postage;
    const char* piecePrice = "";
};

struct Case {
    const char* name;
    const char* category;
    const char* weight;
    const char* priceCategory;
    const char* payment;
    std::vector<Pkg> pkgs;
    const char* part;
    bool heavy;
    std::vector<Row> rows;
    const char* total;   // exact, 8 decimals shown as fixed(4) of the total
    const char* lowest;  // lowest piece price, fixed(3)
};

class PriceLines : public StatementsTest {};

void expectRows(const statements::PricePart& part, const std::vector<Row>& rows)
{
    ASSERT_EQ(part.lines.rows(), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(part.lines.priceLinePieces.at(int(i)), QString::fromLatin1(rows[i].pieces));
        EXPECT_EQ(part.lines.priceLineGross.at(int(i)), QString::fromLatin1(rows[i].gross));
        EXPECT_EQ(part.lines.priceLineDiscount.at(int(i)), QString());
        EXPECT_EQ(part.lines.priceLinePostage.at(int(i)), QString::fromLatin1(rows[i].postage));
        EXPECT_EQ(part.lines.priceLinePiecePrice.at(int(i)), QString::fromLatin1(rows[i].piecePrice));
    }
}

TEST_F(PriceLines, EveryCategoryGivesItsRowsTotalAndLowestPiecePrice)
{
    const Row zero4{"0", "0.0000", "0.0000"};
    const Row zero3{"0", "0.000", "0.000"};
    const Row heavyZero[3] = {{"0", "0.0000", "0.0000"}, {"0.0000", "", "0.0000"}, {"0", "0.0000", "0.0000"}};
    const std::vector<Case> cases = {
        // 3.3 oz is not heavy: commercial parcel prices, permit imprint, 4 decimals.
        {"light commercial", "SMKP", "3.3", "0", "imprint",
         {{"NDC", "None", 10}, {"5D", "DNDC", 20}, {"SCF", "DSCF", 5}}, "G", false,
         {{"10", "12.4300", "12.4300"}, zero4, {"20", "15.7200", "15.7200"}, zero4, zero4, zero4,
          {"5", "4.1450", "4.1450"}},
         "32.2950", "0.786"},
        // Nonprofit prices sit 40 entries further on; a meter gives 3 decimals.
        {"light nonprofit", "SMKP", "3", "1", "meter",
         {{"MNDC", "None", 7}, {"NDC", "DNDC", 3}, {"5D", "DSCF", 12}}, "G", false,
         {zero3, {"7", "10.080", "10.080"}, zero3, zero3, {"3", "3.168", "3.168"}, {"12", "7.188", "7.188"}, zero3},
         "20.4360", "0.599"},
        // 5 oz with permit imprint: a piece row, a pound row (5/16 = .3125 lb a piece) and the line total.
        {"heavy commercial imprint", "SMKP", "5", "0", "imprint",
         {{"NDC", "None", 22}, {"5D", "DNDC", 14}, {"SCF", "DNDC", 10}}, "G", true,
         {{"22", "22.1320", "22.1320"}, {"6.8750", "", "7.9063"}, {"0", "30.0383", "30.0383"},
          heavyZero[0], heavyZero[1], heavyZero[2],
          {"14", "8.3860", "8.3860"}, {"4.3750", "", "3.9594"}, {"0", "12.3454", "12.3454"},
          {"10", "6.9200", "6.9200"}, {"3.1250", "", "2.8281"}, {"0", "9.7481", "9.7481"},
          heavyZero[0], heavyZero[1], heavyZero[2], heavyZero[0], heavyZero[1], heavyZero[2],
          heavyZero[0], heavyZero[1], heavyZero[2]},
         "52.1318", "0.599"},
        // 12 oz by meter: one row per line at the combined rate, .599 + .905 x .75 = 1.27775 -> 1.278.
        {"heavy commercial meter", "SMKP", "12", "0", "meter", {{"5D", "DNDC", 10}}, "G", true,
         {zero3, zero3, {"10", "12.780", "12.780"}, zero3, zero3, zero3, zero3}, "12.7800", "1.278"},
        // Machinable parcels: always by piece and pound, no SCF lines; 8 oz is half a pound.
        {"machinable", "SMP", "8", "1", "imprint", {{"NDC", "None", 4}, {"5D", "DSCF", 6}}, "I", true,
         {{"4", "3.6480", "3.6480"}, {"2.0000", "", "2.1140"}, {"0", "5.7620", "5.7620"},
          heavyZero[0], heavyZero[1], heavyZero[2], heavyZero[0], heavyZero[1], heavyZero[2],
          heavyZero[0], heavyZero[1], heavyZero[2],
          {"6", "3.7560", "3.7560"}, {"3.0000", "", "1.6470"}, {"0", "5.4030", "5.4030"}},
         "11.1650", "0.626"},
        {"irregular nonprofit", "SIP", "2", "1", "imprint", {{"SCF", "DNDC", 9}}, "J", false,
         {zero4, zero4, zero4, {"9", "8.5950", "8.5950"}, zero4, zero4, zero4}, "8.5950", "0.955"},
        // Lightweight at 4.5 oz pays the 5 oz row; the piece price column shows the stored price.
        {"lightweight machinable", "LMP", "4.5", "0", "imprint", {{"NDC", "None", 3}, {"5D", "DSCF", 100}}, "E", false,
         {{"3", "9.2100", "9.2100", "3.07"}, {"0", "0.0000", "0.0000", "3.40"}, {"0", "0.0000", "0.0000", "1.95"},
          {"0", "0.0000", "0.0000", "2.71"}, {"100", "175.0000", "175.0000", "1.75"}},
         "184.2100", "1.750"},
        {"lightweight irregular", "LIP", "1", "0", "meter", {{"SCF", "DSCF", 2}}, "E", false,
         {{"0", "0.000", "0.000", "2.90"}, {"0", "0.000", "0.000", "3.22"}, {"0", "0.000", "0.000", "1.84"},
          {"0", "0.000", "0.000", "2.27"}, {"0", "0.000", "0.000", "2.62"}, {"0", "0.000", "0.000", "1.68"},
          {"2", "3.720", "3.720", "1.86"}},
         "3.7200", "1.860"},
        {"first-class machinable", "FMP", "5", "0", "imprint", {{"MD", "None", 50}}, "C", false,
         {{"50", "139.5000", "139.5000", "2.79"}}, "139.5000", "2.790"},
        // 15.5 oz pays the 15.999 oz price; irregular parcels add a per-piece amount on a second line.
        {"first-class irregular", "FIP", "15.5", "0", "meter", {{"MD", "None", 3}}, "C", false,
         {{"3", "14.820", "14.820", "4.94"}, {"3", "0.600", "0.600", ".20"}}, "15.4200", "0.200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mailing.tables.emptyJobTables();
        sortedMailing(c.category, c.weight, c.priceCategory, c.payment, c.pkgs);
        const statements::PricePart part = statements::statementPriceLines(mailing, context);
        EXPECT_EQ(part.part, QString::fromLatin1(c.part));
        EXPECT_EQ(part.heavy, c.heavy);
        expectRows(part, c.rows);
        EXPECT_EQ(jobdata::fixedText(part.total, 4), QString::fromLatin1(c.total));
        EXPECT_EQ(jobdata::fixedText(part.lowestPiecePrice, 3), QString::fromLatin1(c.lowest));
    }
}

TEST_F(PriceLines, HeavinessStartsAboveThreePointThreeOuncesWithAWeightEntered)
{
    struct W {
        const char* weight;
        const char* flag;
        bool heavy;
    };
    for (const W& w : {W{"3.3", "1", false}, W{"3.4", "1", true}, W{"16", "0", false}}) {
        SCOPED_TRACE(w.weight);
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(w.weight));
        jobdata::mailtype::weightFlag.set(context.settings, QString::fromLatin1(w.flag));
        EXPECT_EQ(statements::heavyMarketing(context.settings), w.heavy);
    }
}

TEST_F(PriceLines, NoPiecesLeaveTheLowestPriceAtFiftyDollars)
{
    sortedMailing("SMKP", "3", "0", "imprint", {});
    const statements::PricePart part = statements::statementPriceLines(mailing, context);
    EXPECT_EQ(part.total, 0);
    EXPECT_EQ(jobdata::fixedText(part.lowestPiecePrice, 3), QStringLiteral("50.000"));
}

TEST_F(PriceLines, AWeightThatIsNotANumberStopsTheStatement)
{
    sortedMailing("SMKP", "3", "0", "imprint", {{"NDC", "None", 1}});
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("abc"));
    jobdata::mailtype::weightFlag.set(context.settings, QStringLiteral("1"));
    EXPECT_THROW(statements::statementPriceLines(mailing, context), platform::ConversionError);
}

TEST(BoundPrintedMatterRows, SinglePiecePriceRowFollowsTheWeight)
{
    // pounds per piece in ten-thousandths -> price row
    const std::pair<qint64, int> cases[] = {{5000, 0},  {10000, 0}, {12500, 1}, {15000, 1}, {15001, 2},
                                            {17500, 2}, {20000, 2}, {45000, 7}, {49000, 8}, {50000, 8}, {55000, 10}};
    for (const auto& [w, row] : cases)
        EXPECT_EQ(statements::bpmNonPresortRow(w), row) << w;
}

TEST_F(PriceLines, BoundPrintedMatterOfFewPiecesPaysSinglePiecePricesByZone)
{
    houstonZones();
    // 20 oz is 1.25 lb: the 1.5 lb row. Zone 9 pays the zone 8 price.
    sortedMailing("BIP", "20", "0", "imprint",
            {{"PRESORT", "None", 10, {{77002, 2}, {77301, 1}, {75001, 4}, {90001, 1}, {99501, 2}}}});
    const statements::PricePart part = statements::statementPriceLines(mailing, context);
    EXPECT_EQ(part.part, QStringLiteral("A"));
    EXPECT_FALSE(part.presorted);
    expectRows(part, {{"2", "5.240", "$5.24"}, {"1", "2.690", "$2.69"}, {"0", "0.000", "$0.00"},
                      {"4", "11.360", "$11.36"}, {"0", "0.000", "$0.00"}, {"0", "0.000", "$0.00"},
                      {"1", "3.280", "$3.28"}, {"2", "6.560", "$6.56"}, {"", "", "$29.13"}});
    EXPECT_EQ(jobdata::fixedText(part.total, 2), QStringLiteral("29.13"));
}

TEST_F(PriceLines, PresortedBoundPrintedMatterSumsTheRoundedZoneAmounts)
{
    houstonZones();
    // 8 oz pieces are charged as a whole pound; 300 valid pieces and more are presorted.
    sortedMailing("BMP", "8", "0", "imprint",
            {{"PRESORT", "None", 103, {{77002, 100}, {90001, 3}}},
             {"PRESORT", "DNDC", 200, {{75001, 200}}},
             {"PRESORT", "DSCF", 97, {{77003, 97}}}});
    const statements::PricePart part = statements::statementPriceLines(mailing, context);
    EXPECT_TRUE(part.presorted);
    ASSERT_EQ(part.lines.rows(), 73);
    struct At {
        int row;
        Row want;
    };
    const At checks[] = {
        {0, {"100", "146.900", ""}},     {1, {"100.0000", "18.7000", ""}}, {2, {"", "165.6000", "$165.60"}},
        {3, {"0", "0.000", ""}},         {4, {"0.0000", "0.0000", ""}},    {5, {"", "0.0000", "$0.00"}},
        // zone 8: 3 x 1.469 + 3 lb x .616 = 6.255, shown and added as $6.26
        {18, {"3", "4.407", ""}},        {19, {"3.0000", "1.8480", ""}},   {20, {"", "6.2550", "$6.26"}},
        // DNDC zone 5: 200 x 1.367 + 200 lb x .248
        {33, {"200", "273.400", ""}},    {34, {"200.0000", "49.6000", ""}}, {35, {"", "323.0000", "$323.00"}},
        // DSCF zones 1 and 2: 97 x .921 + 97 lb x .073
        {48, {"97", "89.337", ""}},      {49, {"97.0000", "7.0810", ""}},  {50, {"", "96.4180", "$96.42"}},
        {72, {"", "", "$591.28"}},
    };
    for (const At& a : checks) {
        SCOPED_TRACE(a.row);
        EXPECT_EQ(part.lines.priceLinePieces.at(a.row), QString::fromLatin1(a.want.pieces));
        EXPECT_EQ(part.lines.priceLineGross.at(a.row), QString::fromLatin1(a.want.gross));
        EXPECT_EQ(part.lines.priceLinePostage.at(a.row), QString::fromLatin1(a.want.postage));
    }
    EXPECT_EQ(jobdata::fixedText(part.total, 2), QStringLiteral("591.28"));
}

TEST_F(PriceLines, ThreeHundredValidPiecesArePresortedAndTwoHundredNinetyNineAreNot)
{
    houstonZones();
    for (const auto& [valid, presorted] : {std::pair{300, true}, std::pair{299, false}}) {
        mailing.tables.emptyJobTables();
        sortedMailing("BMP", "8", "0", "imprint", {{"PRESORT", "None", 1, {{77002, 1}}}}, valid);
        EXPECT_EQ(statements::statementPriceLines(mailing, context).presorted, presorted) << valid;
    }
}

} // namespace

namespace {

// The statement and the instructions' front page price the same mailing to the same total, also
// when pieces stand at a level and entry the form has no line for.
TEST_F(PriceLines, StatementAndFrontPageAgreeOnThePostageOfEveryPiece)
{
    struct Agree {
        const char* name;
        const char* category;
        const char* weight;
        const char* priceCategory;
        std::vector<Pkg> pkgs;
        const char* total;
    };
    const std::vector<Agree> cases = {
        // Without destination entry 5-digit and SCF parcels pay the NDC price: 12 x 1.243.
        {"no entry", "SMKP", "3", "0", {{"5D", "None", 4}, {"SCF", "None", 3}, {"NDC", "None", 5}}, "14.9160"},
        // Nonprofit: 2 x 1.106 + 6 x .649 + 1 x .599
        {"nonprofit", "SMKP", "2", "1", {{"5D", "None", 2}, {"5D", "DNDC", 6}, {"5D", "DSCF", 1}}, "6.7050"},
        // Lightweight at 5 oz: 5-digit without entry pays NDC/None 3.07, with DNDC 1.95.
        {"lightweight", "LIP", "5", "0", {{"5D", "None", 1}, {"5D", "DNDC", 2}}, "6.9700"},
        // First-Class: every piece pays the single-piece price, whatever its level: 4 x 2.79.
        {"first-class", "FMP", "5", "0", {{"MD", "None", 3}, {"", "None", 1}}, "11.1600"},
    };
    for (const Agree& c : cases) {
        SCOPED_TRACE(c.name);
        mailing.tables.emptyJobTables();
        sortedMailing(c.category, c.weight, c.priceCategory, "imprint", c.pkgs);
        const statements::PricePart part = statements::statementPriceLines(mailing, context);
        EXPECT_EQ(jobdata::fixedText(part.total, 4), QString::fromLatin1(c.total));
        EXPECT_EQ(jobdata::fixedText(reports::postageTable(mailing, context).subtotal, 4), QString::fromLatin1(c.total));
    }
}

} // namespace
