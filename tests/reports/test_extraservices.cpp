// The extra services of the front page: which rows a choice of services fills, in what order they
// print, their fees by insured and registered value, and the totals the mailer pays and the retail
// comparison, against values worked out by hand from the built-in extra-service prices
// (certified 3.45, insurance 2.10 / 2.70 / ... / 9.15 and 1.30 per further $100, restricted 5.05,
// return receipt 2.75, electronic 1.50, for merchandise 4.20, signature 2.55, registered
// 11.90 / 12.60 / 14.55 / 16.15 and 1.60 per further $1000, USPS Tracking .39).
#include "jobdata/pricetables.h"
#include "platform/text.h"
#include "reports/extraservices.h"
#include "statements/extras.h"
#include "reportstest.h"

using reportstest::ReportsTest;

namespace {

// Compares reports::extrascalc with fees worked out by hand and, in the last test, with
// statements::extrascalc. A case writes its services and declared values into the shared context
// through choose, runs the calculation for a piece count, and has rows turn the result into text
// in print order. Cases of one test reuse the same settings and category, so choose switches off
// the services of this array before it switches on its own. The array's order also gives the last
// test its bit numbers: bit 0 is tracking, bit 9 the electronic return receipt.
const jobdata::SettingsLine* const allServices[] = {
    &jobdata::extras::tracking,  &jobdata::extras::insuredUpTo500, &jobdata::extras::insuredOver500,
    &jobdata::extras::signature, &jobdata::extras::certified,      &jobdata::extras::registered,
    &jobdata::extras::restrictedDelivery, &jobdata::extras::returnReceiptMerchandise,
    &jobdata::extras::returnReceipt,      &jobdata::extras::electronicReturnReceipt,
};

class ExtraServicesTest : public ReportsTest {
protected:
    void SetUp() override
    {
        // The base SetUp puts the settings at their defaults and installs the reference tables but
        // loads no prices, so the price tables are loaded after it.
        ReportsTest::SetUp();
        context.prices.loadPriceTables();
    }

    // Only the given services chosen, for a mailing of the category.
    void choose(const char* category, std::initializer_list<const jobdata::SettingsLine*> services,
                       const char* insured = "", const char* registered = "")
    {
        // setMailtypeCategories sets the class flags from mailCategory, so the category has to be
        // in place first; the other way round the flags would still be those of the case before.
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(category));
        jobdata::setMailtypeCategories(mailing.category);
        for (const jobdata::SettingsLine* line : allServices)
            line->set(context.settings, QStringLiteral("f"));
        for (const jobdata::SettingsLine* line : services)
            line->set(context.settings, QStringLiteral("t"));
        // Both values are written even when empty, because a value left over from the case before
        // would bring its fee along. Empty and "0" differ: without an insured value there is no
        // insurance row, while 0 prints one at 2.10.
        jobdata::extras::insuredValue.set(context.settings, QString::fromLatin1(insured));
        jobdata::extras::registeredValue.set(context.settings, QString::fromLatin1(registered));
    }

    // The printed rows as "name fee pieces subtotal" in print order.
    static QStringList rows(const reports::ExtraServices& s)
    {
        QStringList out;
        // printOrder holds indexes into s.rows, so comparing this list checks both which rows
        // print and their order. The fee is text already; the subtotal is an amount and is
        // formatted here with two decimals.
        for (const int row : s.printOrder()) {
            const reports::ExtraServiceLine& l = s.rows[size_t(row)];
            out << l.name + u' ' + l.fee + u' ' + QString::number(l.pieces) + u' ' + reports::fixedText(l.subtotal, 2);
        }
        return out;
    }
};

TEST_F(ExtraServicesTest, InsuranceAndRegisteredFeesFollowTheDeclaredValue)
{
    struct Case {
        const char* value;
        const char* fee;
    };
    // The pairs stand on both sides of a step: 600.00 still costs 9.15, and one cent more starts a
    // further $100 at 9.15 + 1.30 = 10.45. For 5000 there are 44 further hundreds: 9.15 + 44 x
    // 1.30 = 66.35. The service chosen below is insuredOver500 even for the small values, so the
    // fee has to follow the value and not the setting's name.
    const Case insured[] = {{"0", "2.10"},      {"50.00", "2.10"},  {"50.01", "2.70"},  {"500", "6.80"},
                            {"600.00", "9.15"}, {"600.01", "10.45"}, {"700.00", "10.45"}, {"700.01", "11.75"},
                            {"5000", "66.35"}};
    for (const Case& c : insured) {
        SCOPED_TRACE(c.value);
        choose("LMP", {&jobdata::extras::insuredOver500}, c.value);
        const reports::ExtraServices s = reports::extrascalc(mailing.category, context, false, 10);
        // Comparing the whole list also proves that no second row prints. For a fee of 2.10 the
        // one row reads "Insurance 2.10 10 21.00".
        EXPECT_EQ(rows(s), QStringList{QStringLiteral("Insurance ") + QLatin1String(c.fee) + QStringLiteral(" 10 ")
                                       + reports::fixedText(reports::parseAmount(QLatin1String(c.fee)) * 10, 2)});
        EXPECT_EQ(s.total, reports::parseAmount(QLatin1String(c.fee)) * 10);
    }
    // A value of 0 has a fee of its own, and one cent already moves to the next step. Past $1000
    // each started thousand adds 1.60: 2000.01 is in the second one, 16.15 + 2 x 1.60 = 19.35.
    const Case registered[] = {{"0", "11.90"},      {"0.01", "12.60"},    {"100", "12.60"},
                               {"100.01", "14.55"}, {"1000.00", "16.15"}, {"1000.01", "17.75"},
                               {"2000.00", "17.75"}, {"2000.01", "19.35"}};
    for (const Case& c : registered) {
        SCOPED_TRACE(c.value);
        choose("FMP", {&jobdata::extras::registered}, "", c.value);
        const reports::ExtraServices s = reports::extrascalc(mailing.category, context, false, 3);
        // Fatal, so that the fee is compared only once the registered row is known to be the one
        // row that prints.
        ASSERT_EQ(s.printOrder(), std::vector<int>{reports::RegisteredRow});
        EXPECT_EQ(s.rows[reports::RegisteredRow].fee, QLatin1String(c.fee));
    }
}

TEST_F(ExtraServicesTest, CombinationsPrintTheirRowsAndChargeEachServiceOnce)
{
    using E = jobdata::SettingsLine;
    const E* sig = &jobdata::extras::signature;
    const E* rd = &jobdata::extras::restrictedDelivery;
    const E* reg = &jobdata::extras::registered;
    const E* cert = &jobdata::extras::certified;
    const E* ins = &jobdata::extras::insuredUpTo500;
    const E* track = &jobdata::extras::tracking;
    const E* rr = &jobdata::extras::returnReceipt;
    const E* err = &jobdata::extras::electronicReturnReceipt;
    const E* merch = &jobdata::extras::returnReceiptMerchandise;
    struct Case {
        const char* what;
        const char* category;
        // An initializer_list does not own its elements. Their arrays last as long as cases does
        // because the struct is filled by aggregate initialization; a constructor on Case would
        // end them early.
        std::initializer_list<const E*> services;
        const char* insured;
        const char* registered;
        QStringList rows;    // of 10 pieces
        const char* total;   // what the mailer pays
        const char* retail;  // the retail comparison
    };
    // The two totals differ just where signature confirmation or tracking is charged. Signature
    // adds 0.45 a piece at retail, so 10 pieces turn 76.00 into 80.50 and 110.00 into 114.50.
    // Tracking drops out at retail, which takes 45.90 to 42.00.
    const Case cases[] = {
        {"tracking is for Marketing Mail only", "FMP", {track}, "", "", {}, "0", "0"},
        {"no insured value, no insurance", "LIP", {ins}, "", "", {}, "0", "0"},
        // At retail signature confirmation counts 3.00 and leaves its own 2.55 to the combined row.
        {"signature with restricted delivery is one row at 2.55 + 5.05", "FMP", {sig, rd}, "", "",
         {"Signature Conf. Restricted 7.60 10 76.00"}, "76.00", "80.50"},
        {"registered mail keeps its row and restricted delivery follows it", "FIP", {reg, rd}, "", "100",
         {"Registered 12.60 10 126.00", "Registered Restricted Delivery 5.05 10 50.50"}, "176.50", "176.50"},
        // Certified mail with restricted delivery has a price of its own, the table's combined fee.
        {"certified with restricted delivery is one row at the combined fee", "FMP", {cert, rd}, "", "",
         {"Certified Restricted Delivery 8.55 10 85.50"}, "85.50", "85.50"},
        {"insurance with restricted delivery", "LIP", {ins, rd}, "100", "",
         {"Insurance 2.70 10 27.00", "Insurance Restricted Delivery 5.05 10 50.50"}, "77.50", "77.50"},
        {"signature stays its own row beside registered mail", "FMP", {sig, reg, rd}, "", "0",
         {"Signature Confirmation 2.55 10 25.50", "Registered 11.90 10 119.00",
          "Registered Restricted Delivery 5.05 10 50.50"},
         "195.00", "199.50"},
        {"Marketing Mail: tracking and the merchandise receipt; signature is not offered", "SMKP",
         {track, merch, sig, rr}, "", "", {"USPS Tracking .39 10 3.90", "Rtn. Rcpt. for Merchandise 4.20 10 42.00"},
         "45.90", "42.00"},
        {"Lightweight receipts and signature at retail", "LMP", {sig, merch, rr, err}, "", "",
         {"Signature Confirmation 2.55 10 25.50", "Rtn. Rcpt. for Merchandise 4.20 10 42.00",
          "Return Receipt 2.75 10 27.50", "Rtn. Rcpt. Electronic 1.50 10 15.00"},
         "110.00", "114.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choose(c.category, c.services, c.insured, c.registered);
        const reports::ExtraServices s = reports::extrascalc(mailing.category, context, false, 10);
        EXPECT_EQ(rows(s), c.rows);
        EXPECT_EQ(s.any(), !c.rows.isEmpty());
        EXPECT_EQ(reports::fixedText(s.total, 2), reports::fixedText(reports::parseAmount(QLatin1String(c.total)), 2));
        // Same settings and pieces as above; only the third argument changes, and it asks for the
        // retail comparison. Both sides go through fixedText so that the comparison is made in
        // whole cents.
        EXPECT_EQ(reports::fixedText(reports::extrascalc(mailing.category, context, true, 10).total, 2),
                  reports::fixedText(reports::parseAmount(QLatin1String(c.retail)), 2));
    }
}

TEST_F(ExtraServicesTest, AValueThatIsNoAmountStopsWithAMessageNamingIt)
{
    choose("FMP", {&jobdata::extras::insuredOver500}, "lots");
    try {
        reports::extrascalc(mailing.category, context, false, 10);
        // Reached only when extrascalc returns normally, so a missing exception fails the test
        // instead of passing unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const platform::ConversionError& e) {
        EXPECT_STREQ(e.what(), "The insured value in the extra services, \"lots\", is not an amount of money. Please set"
                               " it in the extra services and print again.");
    }
    // Unlike "lots", "-5" can be read as a number, so it is refused for its sign and gets a
    // message with other words.
    choose("FMP", {&jobdata::extras::registered}, "", "-5");
    try {
        reports::extrascalc(mailing.category, context, false, 10);
        ADD_FAILURE() << "no error";
    } catch (const platform::ConversionError& e) {
        EXPECT_STREQ(e.what(), "The registered value in the extra services, \"-5\", is below zero. Please set it in"
                               " the extra services and print again.");
    }
    // A value that is not needed does not matter.
    choose("FMP", {&jobdata::extras::signature}, "lots", "-5");
    // Both bad values are still in the settings, but signature confirmation uses neither, so the
    // calculation must return its 2.55 for one piece without throwing.
    EXPECT_EQ(reports::extrascalc(mailing.category, context, false, 1).total, reports::parseAmount(QStringLiteral("2.55")));
}

} // namespace

// Every combination of the ten services on every class with a front page: the printed rows add up
// to the block's total, restricted delivery is printed at most once, and the front page charges
// what the postage statement's extra services page charges.
TEST_F(ExtraServicesTest, EveryCombinationPrintsRowsThatAddUpToWhatTheStatementCharges)
{
    // The statement's calculation is given the mailing and no piece count, while the report's is
    // given 10 directly. The mailing is set to 10 pieces without rejects so that both charge for
    // the same number.
    mailing.pieces.pieceCount = 10;
    mailing.pieces.rejectCount = 0;
    for (const char* category : {"SMKP", "SIP", "SMP", "FMP", "FIP", "LMP", "LIP"}) {
        // Each number from 0 to 1023 is one choice of services: 5 is binary 101 and picks tracking
        // and insuredOver500. Choices that hold both insurance settings are included.
        for (int set = 0; set < (1 << 10); ++set) {
            std::vector<const jobdata::SettingsLine*> chosen;
            for (int s = 0; s < 10; ++s)
                if (set & (1 << s))
                    chosen.push_back(allServices[s]);
            // Called with no services to clear the ten settings and write the values; the chosen
            // ones are known only at run time and are switched on below. 650.00 and 1500.00 lie
            // past the last fixed steps, so the further-amount fees apply: 10.45 and 17.75.
            choose(category, {}, "650.00", "1500.00");
            for (const jobdata::SettingsLine* line : chosen)
                line->set(context.settings, QStringLiteral("t"));
            SCOPED_TRACE(std::string(category) + " services " + std::to_string(set));
            const reports::ExtraServices s = reports::extrascalc(mailing.category, context, false, 10);
            reports::Amount printed = 0;
            int restricted = 0;
            for (const int row : s.printOrder()) {
                printed += s.rows[size_t(row)].subtotal;
                // The comparison counts as 1 when true, so this is the number of times the
                // restricted delivery row prints.
                restricted += row == reports::RestrictedRow;
            }
            // Fatal checks end the test at the first combination that fails; the trace gives its
            // category and number, from which the services can be read back bit by bit.
            ASSERT_EQ(reports::fixedText(printed, 2), reports::fixedText(s.total, 2)) << rows(s).join(u'|').toStdString();
            ASSERT_LE(restricted, 1) << rows(s).join(u'|').toStdString();
            ASSERT_EQ(reports::fixedText(statements::extrascalc(mailing, context, 4).total, 2), reports::fixedText(s.total, 2))
                << rows(s).join(u'|').toStdString();
        }
    }
}
