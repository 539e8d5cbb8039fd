// The statement's page 1 totals, the move-update marks and the extra services, worked out by hand.
#include "platform/text.h"
#include "statements/extras.h"
#include "statements/moveupdate.h"
#include "statements/totals.h"
#include "statementstest.h"

using statementstest::StatementsTest;

namespace {

using jobdata::parseAmount;

// Fields of want that a case leaves unset stay empty strings. The loop compares them too, so each
// case also checks which lines must stay blank.
struct TotalsCase {
    const char* name;
    const char* total;
    statements::TotalsInput in;
    statements::FrontTotals want;
};

// The permit number is filled in for every case, so a blank permitDue in the result means it was
// withheld, not that it was missing. The default lowest price of 50 is far from the other
// per-piece rates: used by mistake on 100 pieces it would give $5,000.00 affixed.
statements::TotalsInput input(const char* type, const char* choice, qint64 pieces, const char* lowest = "50")
{
    statements::TotalsInput in;
    in.postageType = QString::fromLatin1(type);
    in.affixedChoice = QString::fromLatin1(choice);
    in.permitDueText = QStringLiteral("1234");
    in.validPieces = pieces;
    in.lowestPiecePrice = parseAmount(QString::fromLatin1(lowest));
    return in;
}

// Sets only the two amounts that every case prints. A case adds the optional lines it expects to
// the returned value.
statements::FrontTotals totals(const char* subtotal, const char* net)
{
    statements::FrontTotals t;
    t.subtotal = QString::fromLatin1(subtotal);
    t.netDue = QString::fromLatin1(net);
    return t;
}

TEST(StatementTotals, SubtotalNetDueAndAffixedPostageForEveryPaymentAndChoice)
{
    std::vector<TotalsCase> cases;
    // Half a cent rounds up; permit imprint pays everything at the permit, no permit due line.
    cases.push_back({"imprint", "1234.565", input("imprint", "neither", 10), totals("$1,234.57", "$1,234.57")});
    // Amounts of $100,000 and more keep every digit.
    cases.push_back({"large", "123456.7891", input("imprint", "correct", 10), totals("$123,456.79", "$123,456.79")});
    {
        // 100 less the incentive of 5 plus the fee of 2.50 gives 97.50. The subtotal stays at the
        // postage before either of them.
        TotalsCase c{"incentive and fee", "100", input("imprint", "", 10), totals("$100.00", "$97.50")};
        c.in.incentive = QStringLiteral("5");
        c.in.fee = QStringLiteral("2.50");
        c.want.incentive = QStringLiteral("$5.00");
        c.want.fee = QStringLiteral("$2.50");
        cases.push_back(c);
    }
    {
        // An incentive of 0 is none: nothing printed, nothing subtracted.
        TotalsCase c{"zero incentive", "10", input("imprint", "", 10), totals("$10.00", "$10.00")};
        c.in.incentive = QStringLiteral("0");
        cases.push_back(c);
    }
    {
        // Correct postage affixed and nothing else: nothing is due and no permit is named.
        TotalsCase c{"correct", "412.5", input("meter", "correct", 1000), totals("$412.50", "$0.00")};
        // The affixed amount is the whole postage, 412.50 - 412.50 = 0. No per-piece rate is
        // involved, so affixedPc and affixedPer are expected blank.
        c.want.affixedChoice = QStringLiteral("correct");
        c.want.affixedTotal = QStringLiteral("$412.50");
        cases.push_back(c);
    }
    {
        // Correct postage with an incentive: the incentive is refunded through the permit.
        TotalsCase c{"correct with incentive", "412.5", input("precancel", "correct", 1000), totals("$412.50", "-$3.00")};
        // 412.50 - 3.00 - 412.50 = -3.00. The net due is no longer zero, which is what brings the
        // permit line back compared with the case before.
        c.in.incentive = QStringLiteral("3");
        c.want.incentive = QStringLiteral("$3.00");
        c.want.affixedChoice = QStringLiteral("correct");
        c.want.affixedTotal = QStringLiteral("$412.50");
        c.want.permitDue = QStringLiteral("1234");
        cases.push_back(c);
    }
    {
        // Nonprofit Marketing Mail with 5 cents affixed on each of 1,000 pieces.
        TotalsCase c{"neither nonprofit", "412.5", input("precancel", "neither", 1000), totals("$412.50", "$362.50")};
        // 1,000 pieces at 0.05 make 50.00 affixed, and 412.50 - 50.00 = 362.50. The piece count is
        // printed without a thousands separator, unlike the dollar amounts.
        c.in.nonprofit = true;
        c.want.affixedChoice = QStringLiteral("neither");
        c.want.affixedPc = QStringLiteral("1000");
        c.want.affixedPer = QStringLiteral("0.05");
        c.want.affixedTotal = QStringLiteral("$50.00");
        c.want.permitDue = QStringLiteral("1234");
        cases.push_back(c);
    }
    {
        // With neither the nonprofit nor the First-Class flag set the rate is 10 cents: 100 x 0.10
        // = 10.00, leaving 30.00 - 10.00 = 20.00 due.
        TotalsCase c{"neither commercial", "30", input("meter", "neither", 100), totals("$30.00", "$20.00")};
        c.want.affixedChoice = QStringLiteral("neither");
        c.want.affixedPc = QStringLiteral("100");
        c.want.affixedPer = QStringLiteral("0.10");
        c.want.affixedTotal = QStringLiteral("$10.00");
        c.want.permitDue = QStringLiteral("1234");
        cases.push_back(c);
    }
    {
        // First-Class: 15 cents for size category 1, else 25 cents.
        TotalsCase c{"neither first-class", "30", input("meter", "neither", 100), totals("$30.00", "$15.00")};
        // 100 x 0.15 = 15.00, and 30.00 - 15.00 leaves 15.00.
        c.in.firstClass = true;
        c.in.sizeCategoryOne = true;
        c.want.affixedChoice = QStringLiteral("neither");
        c.want.affixedPc = QStringLiteral("100");
        c.want.affixedPer = QStringLiteral("0.15");
        c.want.affixedTotal = QStringLiteral("$15.00");
        c.want.permitDue = QStringLiteral("1234");
        cases.push_back(c);
        // push_back stored a copy, so the same variable can be changed into the next case. Only
        // what depends on the rate differs: 100 x 0.25 = 25.00 affixed and 5.00 due. The subtotal,
        // piece count and permit carry over.
        c.name = "neither first-class other size";
        c.in.sizeCategoryOne = false;
        c.want.netDue = QStringLiteral("$5.00");
        c.want.affixedPer = QStringLiteral("0.25");
        c.want.affixedTotal = QStringLiteral("$25.00");
        cases.push_back(c);
    }
    {
        // More affixed than owed: a negative net due, minus before the "$".
        TotalsCase c{"lowest above due", "10", input("meter", "lowest", 100, ".599"), totals("$10.00", "-$49.90")};
        // 100 x 0.599 = 59.90, and 10.00 - 59.90 = -49.90. The price keeps its third decimal and
        // gains a leading zero, from .599 to 0.599; rounding it to cents would no longer explain
        // the total.
        c.want.affixedChoice = QStringLiteral("lowest");
        c.want.affixedPc = QStringLiteral("100");
        c.want.affixedPer = QStringLiteral("0.599");
        c.want.affixedTotal = QStringLiteral("$59.90");
        c.want.permitDue = QStringLiteral("1234");
        cases.push_back(c);
    }
    {
        // The lowest price on every piece is exactly the postage: $0.00 due, no permit due line.
        TotalsCase c{"lowest equal", "59.9", input("meter", "lowest", 100, ".599"), totals("$59.90", "$0.00")};
        // 59.90 - 59.90 = 0. permitDue is left unset on purpose: the same choice prints it in the
        // case above, so the line depends on the net due and not on the choice alone.
        c.want.affixedChoice = QStringLiteral("lowest");
        c.want.affixedPc = QStringLiteral("100");
        c.want.affixedPer = QStringLiteral("0.599");
        c.want.affixedTotal = QStringLiteral("$59.90");
        cases.push_back(c);
    }
    {
        // Form 3605 knows permit imprint only, whatever the information file says.
        TotalsCase c{"package services", "20", input("meter", "neither", 100), totals("$20.00", "$20.00")};
        // The flag has to win over both the meter type and the choice. Otherwise 100 x 0.10 would
        // be taken off and 10.00 would be due instead of 20.00.
        c.in.imprintOnly = true;
        cases.push_back(c);
    }
    // The EXPECT checks don't stop the loop, so one run reports every wrong field of every case,
    // with the case name from the trace.
    for (const TotalsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const statements::FrontTotals t = statements::frontTotals(parseAmount(QString::fromLatin1(c.total)), c.in);
        EXPECT_EQ(t.subtotal, c.want.subtotal);
        EXPECT_EQ(t.incentive, c.want.incentive);
        EXPECT_EQ(t.fee, c.want.fee);
        EXPECT_EQ(t.netDue, c.want.netDue);
        EXPECT_EQ(t.affixedChoice, c.want.affixedChoice);
        EXPECT_EQ(t.affixedPc, c.want.affixedPc);
        EXPECT_EQ(t.affixedPer, c.want.affixedPer);
        EXPECT_EQ(t.affixedTotal, c.want.affixedTotal);
        EXPECT_EQ(t.permitDue, c.want.permitDue);
    }
}

TEST(StatementTotals, AnIncentiveThatIsNotANumberStopsTheStatement)
{
    statements::TotalsInput in = input("imprint", "", 1);
    // A comma is not accepted as a decimal sign. The text must raise an error rather than be read
    // as 1 or 15 or skipped as if there were no incentive.
    in.incentive = QStringLiteral("1,5");
    EXPECT_THROW(statements::frontTotals(0, in), platform::ConversionError);
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class MoveUpdate : public StatementsTest {};

TEST_F(MoveUpdate, TickedMethodsMarkTheirBoxesAndSeveralMarkMoreThanOne)
{
    using namespace jobdata::moveUpdate;
    struct Case {
        const char* name;
        // Points at the settings lines themselves, without owning them. The loop dereferences each
        // entry, so none may be null.
        std::vector<const jobdata::SettingsLine*> ticked;
        statements::MoveUpdateMarks want;
    };
    // The marks in want are given by position: manual correction, NCOA, ACS, 99 percent, more than
    // one method, OneCode, not applicable. Reordering the fields of MoveUpdateMarks would silently
    // shift every row of the table. When more than one method is marked, the boxes of the single
    // methods stay blank.
    const QString x = QStringLiteral("X");
    const QString o;
    const std::vector<Case> cases = {
        {"nothing", {}, {o, o, o, o, o, o, o}},
        {"ncoa", {&ncoa}, {o, x, o, o, o, o, o}},
        {"manual", {&manualCorrection}, {x, o, o, o, o, o, o}},
        {"acs keyline", {&acsKeyline}, {o, o, x, o, o, o, o}},
        {"onecode", {&acsOneCode}, {o, o, o, o, o, x, o}},
        {"99 percent", {&accuracy99}, {o, o, o, x, o, o, o}},
        // Two ACS methods count twice: more than one method.
        {"two acs", {&acsFullService, &acsKeyline}, {o, o, o, o, x, o, o}},
        // Not applicable is not counted and keeps its mark.
        {"resident and ncoa", {&orCurrentResident, &ncoa}, {o, x, o, o, o, o, x}},
        {"resident, ncoa and acs", {&orCurrentResident, &ncoa, &acsKeyline}, {o, o, o, o, x, o, x}},
        // ACS in general is no method of its own on the form.
        {"acs in general", {&acs}, {o, o, o, o, o, o, o}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are shared by all cases of this test, so every line is cleared before the
        // ticks are set. Without this, NCOA would still be on in the manual case and the mark
        // would move to more than one method.
        for (const jobdata::SettingsLine& line : lines)
            line.set(context.settings, QStringLiteral("f"));
        for (const jobdata::SettingsLine* line : c.ticked)
            line->set(context.settings, QStringLiteral("t"));
        // Compares all marks at once, so a box marked in addition to the right one fails as well.
        EXPECT_EQ(statements::moveUpdateSetup(context.settings), c.want);
    }
}

class Extras : public StatementsTest {
protected:
    void SetUp() override
    {
        // Runs before the loop so that the cleared flags have the last word over anything the base
        // set-up stores.
        StatementsTest::SetUp();
        for (const jobdata::SettingsLine& line : jobdata::extras::lines)
            if (line.kind == jobdata::LineKind::Flag)
                line.set(context.settings, QStringLiteral("f"));
    }
    // The mail category must be in place before setMailtypeCategories is called, because that call
    // gets only mailing.category to work from. Tests call this before extrascalc.
    void category(const char* c, const char* priceCategory = "0")
    {
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(c));
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::priceCategory.set(context.settings, QString::fromLatin1(priceCategory));
    }
};

struct ExtrasCase {
    const char* name;
    const char* category;
    std::vector<const jobdata::SettingsLine*> ticked;
    // The pieces that are charged, without the rejects that the loop adds on top.
    int pieces;
    // Decimals of the row amounts: 120 x .39 is "46.8000" with 4, and 7 x .39 is "2.730" with 3.
    // The total is compared with 2 decimals in either case.
    int decimals;
    // row: fee, amount
    std::vector<std::tuple<int, const char*, const char*>> rows;
    std::vector<statements::ExtrasLine> lines;
    // Sums the rows that reach a form line, not all filled rows. Signature with restricted
    // delivery fills 25.50 and 76.00, but only row 7 is printed, so the total is 76.00 and not
    // 101.50. With certified mail added, rows 7 and 4 are printed: 85.50 + 25.50 = 111.00.
    const char* total;
};

TEST_F(Extras, FeesAmountsTotalAndFormLinesOfEachService)
{
    using namespace jobdata::extras;
    const std::vector<ExtrasCase> cases = {
        {"nothing", "SMKP", {}, 10, 4, {}, {}, "0.00"},
        // Certified mail is First-Class only.
        {"certified on marketing", "SMKP", {&certified}, 10, 4, {}, {}, "0.00"},
        {"tracking", "SMKP", {&tracking}, 120, 4, {{1, ".39", "46.8000"}}, {{1, 4}}, "46.80"},
        {"tracking by meter", "SMKP", {&tracking}, 7, 3, {{1, ".39", "2.730"}}, {{1, 4}}, "2.73"},
        // Signature with restricted delivery: one fee on the restricted delivery row, line 7.
        {"signature and restricted", "FMP", {&signature, &restrictedDelivery}, 10, 4,
         {{4, "2.55", "25.5000"}, {7, "7.60", "76.0000"}}, {{7, 7}}, "76.00"},
        // Certified with restricted delivery has a fee of its own, printed once on line 10.
        {"certified and restricted", "FMP", {&certified, &restrictedDelivery}, 10, 4,
         {{5, "3.45", "34.5000"}, {7, "8.55", "85.5000"}}, {{7, 10}}, "85.50"},
        // Signature stays its own service beside certified mail with restricted delivery.
        {"signature, certified and restricted", "FMP", {&signature, &certified, &restrictedDelivery}, 10, 4,
         {{4, "2.55", "25.5000"}, {5, "3.45", "34.5000"}, {7, "8.55", "85.5000"}}, {{7, 10}, {4, 11}}, "111.00"},
        {"restricted alone", "BMP", {&restrictedDelivery}, 2, 4, {{7, "5.05", "10.1000"}}, {{7, 31}}, "10.10"},
        {"return receipts", "LMP", {&returnReceipt, &electronicReturnReceipt, &returnReceiptMerchandise}, 3, 4,
         {{8, "4.20", "12.6000"}, {9, "2.75", "8.2500"}, {10, "1.50", "4.5000"}}, {{8, 34}, {9, 9}, {10, 8}}, "25.35"},
        {"registered", "FIP", {&registered}, 1, 3, {{6, "17.75", "17.750"}}, {{6, 6}}, "17.75"},
    };
    for (const ExtrasCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the ticks of the case before, since the settings live on through the whole loop.
        for (const jobdata::SettingsLine& line : lines)
            if (line.kind == jobdata::LineKind::Flag)
                line.set(context.settings, QStringLiteral("f"));
        for (const jobdata::SettingsLine* line : c.ticked)
            line->set(context.settings, QStringLiteral("t"));
        // Set for every case but matters only where registered mail is ticked. 1,500 lies in the
        // step above 1,000 and up to 2,000, hence the fee of 17.75.
        registeredValue.set(context.settings, QStringLiteral("1500"));
        category(c.category);
        // Two rejects are added to the count and must be taken off again by the table. For 120
        // tracked pieces the count is 122; charging all of them would give 47.58 instead of 46.80.
        mailing.pieces.pieceCount = c.pieces + 2;
        mailing.pieces.rejectCount = 2;
        const statements::ExtrasTable t = statements::extrascalc(mailing, context, c.decimals);
        int filled = 0;
        for (const auto& [row, fee, amount] : c.rows) {
            SCOPED_TRACE(row);
            // Fees are compared as text, so ".39" must come without a leading zero, unlike the
            // per-piece rate on page 1.
            EXPECT_EQ(t.rows[std::size_t(row)].fee, QString::fromLatin1(fee));
            EXPECT_EQ(t.rows[std::size_t(row)].pieces, QString::number(c.pieces));
            EXPECT_EQ(t.rows[std::size_t(row)].amount, QString::fromLatin1(amount));
        }
        // The loop above looks only at the rows the case names. Counting the filled ones catches a
        // fee that turns up in any other row.
        for (const statements::ExtrasRow& r : t.rows)
            filled += r.filled() ? 1 : 0;
        EXPECT_EQ(filled, int(c.rows.size()));
        EXPECT_EQ(t.any(), !c.rows.empty());
        EXPECT_EQ(jobdata::fixedText(t.total, 2), QString::fromLatin1(c.total));
        const std::vector<statements::ExtrasLine> got = statements::extrasLines(t);
        // Must be an ASSERT: the loop below indexes c.lines by the size of got and would read past
        // its end if got were longer. A failure here ends the test, so later cases don't run.
        ASSERT_EQ(got.size(), c.lines.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].row, c.lines[i].row);
            EXPECT_EQ(got[i].line, c.lines[i].line);
        }
    }
}

TEST_F(Extras, InsuranceAndRegisteredFeesByValue)
{
    // The upper limit of a step belongs to it: 50 costs 2.10, 50.01 already 2.70. Above 600, a
    // started hundred counts in full: 700.01 is two of them, 9.15 + 2 x 1.30 = 11.75, and 5000 is
    // 44, 9.15 + 57.20 = 66.35.
    const std::pair<const char*, const char*> insurance[] = {
        {"50", "2.10"},   {"50.01", "2.70"}, {"100", "2.70"}, {"500", "6.80"}, {"600", "9.15"},
        // 9.15 plus 1.30 for each further $100 or part of it
        {"650", "10.45"}, {"700", "10.45"}, {"700.01", "11.75"}, {"5000", "66.35"},
    };
    for (const auto& [value, fee] : insurance)
        EXPECT_EQ(statements::insuranceFee(QString::fromLatin1(value), context.prices), QString::fromLatin1(fee)) << value;
    // A value of 0 has a fee of its own, and one cent already moves to the next step. Past 1,000
    // the listed fees rise by 1.60 with each step: 16.15, 17.75, 19.35.
    const std::pair<const char*, const char*> registered[] = {
        {"0", "11.90"}, {"0.01", "12.60"}, {"100", "12.60"}, {"500", "14.55"}, {"1000", "16.15"},
        {"1000.01", "17.75"}, {"2000", "17.75"}, {"2000.01", "19.35"},
    };
    for (const auto& [value, fee] : registered)
        EXPECT_EQ(statements::registeredFee(QString::fromLatin1(value), context.prices), QString::fromLatin1(fee)) << value;
}

TEST_F(Extras, InsuranceWithoutAValueIsLeftOut)
{
    jobdata::extras::insuredUpTo500.set(context.settings, QStringLiteral("t"));
    // The service is ticked but has no value to price, so the whole row must stay empty instead of
    // raising an error or charging the lowest fee.
    jobdata::extras::insuredValue.set(context.settings, QString());
    category("FMP");
    mailing.pieces.pieceCount = 5;
    EXPECT_FALSE(statements::extrascalc(mailing, context, 4).any());
    // Only the value changes, which shows that it alone held the row back. The fee follows the
    // value even above the 500 in the flag's name: 650 costs 10.45, and 5 pieces make 52.25.
    jobdata::extras::insuredValue.set(context.settings, QStringLiteral("650.00"));
    const statements::ExtrasTable t = statements::extrascalc(mailing, context, 4);
    EXPECT_EQ(t.rows[2].fee, QStringLiteral("10.45"));
    EXPECT_EQ(t.rows[2].amount, QStringLiteral("52.2500"));
}

} // namespace
