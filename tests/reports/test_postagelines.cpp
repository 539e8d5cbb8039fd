// The postage lines of the preparation instructions' front page: prices read from the built-in
// tables, pieces counted by price level and container entry, and every amount checked against
// values worked out by hand from the price tables.
#include "jobdata/pricetables.h"
#include "platform/text.h"
#include "reports/postagelines.h"
#include "statements/pricelines.h"
#include "reportstest.h"

#include <vector>

using reportstest::ReportsTest;

namespace {

struct Pkg {
    const char* level;
    const char* entry;
    int pieces;
};

// What a test expects of one line: entry, label, price, quantity, postage text, combined text.
struct Expected {
    const char* entry;
    const char* label;
    const char* price;
    const char* quantity;
    const char* postage;
    const char* combined = "";
};

class PostageLines : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        context.prices.loadPriceTables();
    }

    void fillMailing(const char* category, const char* weight, const char* priceCategory, const char* payment,
                        const std::vector<Pkg>& pkgs)
    {
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(category));
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(weight));
        jobdata::mailtype::priceCategory.set(context.settings, QString::fromLatin1(priceCategory));
        jobdata::statement::postageType.set(context.settings, QString::fromLatin1(payment));
        for (const Pkg& p : pkgs) {
            jobdata::Package pkg;
            pkg.pkgLevel = jobdata::Level::FiveDigit;
            pkg.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(p.level));
            const int n = mailing.tables.appendPackage(pkg);
            mailing.tables.package(n).pkgCount = p.pieces;
            jobdata::Bag b;
            b.bagLevel = jobdata::Level::FiveDigit;
            b.bagType = jobdata::ContainerKind::Sack;
            b.bagEntry = jobdata::destinationEntryFromText(QString::fromLatin1(p.entry));
            b.bagCount = p.pieces;
            mailing.tables.appendBag(b, {n});
        }
    }

    static void expectLines(const reports::PostageTable& t, const std::vector<Expected>& want)
    {
        ASSERT_EQ(t.lines.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            const reports::PostageLine& l = t.lines[i];
            EXPECT_EQ(l.entry, QString::fromLatin1(want[i].entry));
            EXPECT_EQ(l.label, QString::fromLatin1(want[i].label));
            EXPECT_EQ(l.price, QString::fromLatin1(want[i].price));
            EXPECT_EQ(l.quantityText, QString::fromLatin1(want[i].quantity));
            EXPECT_EQ(l.postageText, QString::fromLatin1(want[i].postage));
            EXPECT_EQ(l.combinedText, QString::fromLatin1(want[i].combined));
        }
    }
};

TEST(PostageMoney, AmountsAreFormattedExactlyWithTheirCents)
{
    struct Case {
        const char* amount;
        int decimals;
        const char* currency;
        const char* fixed;
    } cases[] = {
        {"0", 4, "$0.0000", "0.0000"},
        {".414376", 4, "$0.4144", "0.4144"},
        {"1.23455", 4, "$1.2346", "1.2346"},       // an exact half goes away from zero
        {"-1.23455", 4, "-$1.2346", "-1.2346"},
        {"-1.5", 2, "-$1.50", "-1.50"},
        {"100000.01", 2, "$100,000.01", "100000.01"},  // eight significant digits keep their cents
        {"123456789.995", 2, "$123,456,790.00", "123456790.00"},
        {"999.9995", 3, "$1,000.000", "1000.000"},
        {"0.1", 3, "$0.100", "0.100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const reports::Amount a = reports::parseAmount(QString::fromLatin1(c.amount));
        EXPECT_EQ(reports::currencyText(a, c.decimals), QString::fromLatin1(c.currency));
        EXPECT_EQ(reports::fixedText(a, c.decimals), QString::fromLatin1(c.fixed));
    }
    // Ten thousand additions of a price drift nowhere.
    reports::Amount sum = 0;
    for (int i = 0; i < 10000; ++i)
        sum += reports::parseAmount(QStringLiteral(".599"));
    EXPECT_EQ(reports::currencyText(sum, 2), QStringLiteral("$5,990.00"));

    for (const char* bad : {"", "abc", "1.2.3", "1.123456789", "$1"})
        EXPECT_THROW(reports::parseAmount(QString::fromLatin1(bad)), platform::ConversionError) << bad;
}

TEST(PostageMoney, CombinedPriceIsRoundedUpToTheNextThousandth)
{
    struct Case {
        const char* piece;
        const char* pound;
        const char* weight;
        const char* price;
    } cases[] = {
        {"1.006", "1.150", "5", "1.366"},     // 1.006 + 0.3125 x 1.150 = 1.365375
        {"1.006", "1.150", "3.31", "1.244"},  // 0.206875 lb + a millionth = 0.2069; 1.243935
        {".599", ".663", "8", ".931"},        // 0.5 x .663 = .3315 + .599 = .9305
        {"1.000", "1.000", "16", "2.000"},    // exactly a thousandth stays
        {".500", "0", "2", ".500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        const QString got = reports::pcrate(QString::fromLatin1(c.piece), QString::fromLatin1(c.pound),
                                            QString::fromLatin1(c.weight));
        EXPECT_EQ(reports::parseAmount(got), reports::parseAmount(QString::fromLatin1(c.price))) << got.toStdString();
        EXPECT_EQ(got.section(u'.', 1).size(), 3) << got.toStdString();
    }
    // The pound line's pounds per piece have no millionth added; the combined price's have.
    EXPECT_EQ(reports::poundsPerPiece(QStringLiteral("0.000784"), false), 0);
    EXPECT_EQ(reports::poundsPerPiece(QStringLiteral("0.000784"), true), 1);
    EXPECT_EQ(reports::wholeOunces(QStringLiteral("4")), 4);
    EXPECT_EQ(reports::wholeOunces(QStringLiteral("4.01")), 5);
    EXPECT_EQ(reports::wholeOunces(QStringLiteral("0")), 1);
}

// Marketing Parcels at 5 oz with permit imprint: piece line and pound line per level, worked out
// from row 5 of the heavy prices (1.340, 1.006, .692, .599; pounds 1.150, .905, .663).
TEST_F(PostageLines, PermitImprintPricesPiecesAndPoundsOfEveryLevel)
{
    fillMailing("SMKP", "5", "0", "imprint",
            {{"NDC", "None", 10}, {"MNDC", "None", 3}, {"5D", "DNDC", 20}, {"NDC", "DNDC", 4},
             {"5D", "DSCF", 7}, {"SCF", "DSCF", 2}});
    const reports::PostageTable t = reports::postageTable(mailing, context);
    EXPECT_EQ(t.layout, reports::PostageLayout::PoundImprint);
    EXPECT_EQ(t.decimals, 4);
    expectLines(t, {
                       {"None", "NDC", "1.006", "10", "$10.0600"},
                       {"None", "  plus pounds", "1.150", "3.1250", "$3.5938", "$13.6538"},
                       {"None", "Mixed NDC", "1.340", "3", "$4.0200"},
                       {"None", "  plus pounds", "1.150", "0.9375", "$1.0781", "$5.0981"},
                       {"DNDC", "5-digit", ".599", "20", "$11.9800"},
                       {"DNDC", "  plus pounds", ".905", "6.2500", "$5.6563", "$17.6363"},
                       {"DNDC", "SCF", ".692", "0", "$0.0000"},
                       {"DNDC", "  plus pounds", ".905", "0.0000", "$0.0000", "$0.0000"},
                       {"DNDC", "NDC", "1.006", "4", "$4.0240"},
                       {"DNDC", "  plus pounds", ".905", "1.2500", "$1.1313", "$5.1553"},
                       {"DSCF", "5-digit", ".599", "7", "$4.1930"},
                       {"DSCF", "  plus pounds", ".663", "2.1875", "$1.4503", "$5.6433"},
                       {"DSCF", "SCF", ".692", "2", "$1.3840"},
                       {"DSCF", "  plus pounds", ".663", "0.6250", "$0.4144", "$1.7984"},
                   });
    // Unrounded piece postage 35.661 plus the pound postage rounded to 4 decimals 13.3242.
    EXPECT_EQ(reports::currencyText(t.subtotal, 4), QStringLiteral("$48.9852"));
    EXPECT_EQ(t.pieces, 46);
}

// A price level and entry the fixed lines do not name still pays, on the line the statement puts it
// on and at that line's price: heavy 5-digit pieces without a destination entry are NDC pieces
// without entry on both papers, and so are pieces of a level the tables do not know.
TEST_F(PostageLines, PiecesOutsideTheFixedLinesGoOnTheStatementsLine)
{
    fillMailing("SMKP", "5", "0", "imprint", {{"NDC", "None", 10}, {"5D", "None", 5}});
    const reports::PostageTable t = reports::postageTable(mailing, context);
    ASSERT_EQ(t.lines.size(), 14u);
    EXPECT_EQ(t.lines[0].label, u"NDC");
    EXPECT_EQ(t.lines[0].price, u"1.006");
    EXPECT_EQ(t.lines[0].quantityText, u"15");
    EXPECT_EQ(t.lines[0].postageText, u"$15.0900");
    EXPECT_EQ(t.lines[1].quantityText, u"4.6875");
    EXPECT_EQ(t.lines[1].postageText, u"$5.3906");  // 4.6875 lb x 1.150
    for (const reports::PostageLine& l : t.lines)
        EXPECT_TRUE(l.label != u"5-digit" || l.entry != u"None") << "a 5-digit line without entry";
    EXPECT_EQ(reports::currencyText(t.subtotal, 4), QStringLiteral("$20.4806"));
    const statements::PricePart statement = statements::statementPriceLines(mailing, context);
    EXPECT_EQ(statement.lines.priceLinePieces.value(0), u"15");
    EXPECT_EQ(reports::currencyText(statement.total, 4), QStringLiteral("$20.4806"));

    // Marketing Parcels at 3 oz: the unknown level "PRESORT" in a DSCF container and 5-digit pieces
    // without entry all pay the NDC price without entry.
    mailing.tables.emptyJobTables();
    fillMailing("SMKP", "3", "0", "meter", {{"5D", "None", 2}, {"PRESORT", "DSCF", 1}});
    const reports::PostageTable p = reports::postageTable(mailing, context);
    ASSERT_EQ(p.lines.size(), 7u);
    EXPECT_EQ(p.lines[0].price, u"1.243");
    EXPECT_EQ(p.lines[0].quantityText, u"3");
    EXPECT_EQ(reports::currencyText(p.subtotal, 3), QStringLiteral("$3.729"));
    EXPECT_EQ(reports::currencyText(statements::statementPriceLines(mailing, context).total, 3), QStringLiteral("$3.729"));
}

// Every category's lines, layout and subtotal against the price tables.
TEST_F(PostageLines, EachCategoryReadsItsOwnTableRow)
{
    struct Case {
        const char* name;
        const char* category;
        const char* weight;
        const char* priceCategory;
        const char* payment;
        std::vector<Pkg> pkgs;
        reports::PostageLayout layout;
        size_t lines;
        size_t checked;  // the line whose price and postage are checked
        const char* price;
        const char* postage;
        const char* subtotal;
    } cases[] = {
        {"Marketing Parcels at 3.3 oz", "SMKP", "3.3", "0", "meter", {{"NDC", "None", 10}, {"5D", "DNDC", 4}},
         reports::PostageLayout::Piece, 7, 2, ".786", "$3.144", "$15.574"},
        {"Marketing Parcels at 3.31 oz", "SMKP", "3.31", "0", "stamps", {{"NDC", "None", 10}},
         reports::PostageLayout::Pound, 7, 0, "1.244", "$12.440", "$12.440"},
        {"nonprofit Marketing Parcels", "SMKP", "2", "1", "meter", {{"SCF", "DSCF", 3}},
         reports::PostageLayout::Piece, 7, 6, ".692", "$2.076", "$2.076"},
        {"irregular parcels", "SIP", "3", "1", "meter", {{"MNDC", "None", 2}},
         reports::PostageLayout::Piece, 7, 1, "1.637", "$3.274", "$3.274"},
        {"machinable parcels have no SCF lines", "SMP", "8", "1", "meter", {{"5D", "DSCF", 10}},
         reports::PostageLayout::Pound, 5, 4, "0.901", "$9.010", "$9.010"},
        {"Lightweight at 4 oz", "LIP", "4", "0", "meter", {{"NDC", "None", 3}},
         reports::PostageLayout::Piece, 7, 0, "2.90", "$8.700", "$8.700"},
        // The SCF lines of irregular Lightweight parcels: DNDC and DSCF each at its own column
        // (9 oz: SCF with DNDC 2.87, SCF with DSCF 2.41).
        {"Lightweight SCF with DNDC", "LIP", "9", "0", "meter", {{"SCF", "DNDC", 3}, {"SCF", "DSCF", 2}},
         reports::PostageLayout::Piece, 7, 3, "2.87", "$8.610", "$13.430"},
        {"Lightweight SCF with DSCF", "LIP", "9", "0", "imprint", {{"SCF", "DNDC", 3}, {"SCF", "DSCF", 2}},
         reports::PostageLayout::Piece, 7, 6, "2.41", "$4.8200", "$13.4300"},
        {"Lightweight 5-digit with DNDC and DSCF", "LIP", "9", "0", "meter", {{"5D", "DNDC", 1}, {"5D", "DSCF", 4}},
         reports::PostageLayout::Piece, 7, 5, "2.03", "$8.120", "$10.510"},
        {"Lightweight at 4.01 oz", "LMP", "4.01", "0", "meter", {{"NDC", "None", 3}},
         reports::PostageLayout::Piece, 5, 0, "3.07", "$9.210", "$9.210"},
        {"First-Class at 4 oz", "FMP", "4", "0", "meter", {{"MD", "None", 3}},
         reports::PostageLayout::Piece, 1, 0, "2.66", "$7.980", "$7.980"},
        {"First-Class irregular at 4.01 oz", "FIP", "4.01", "0", "imprint", {{"MD", "None", 3}, {"MD", "DNDC", 1}},
         reports::PostageLayout::Piece, 2, 1, ".20", "$0.8000", "$11.9600"},
        {"Bound Printed Matter", "BIP", "20", "0", "meter", {{"5D", "None", 3}},
         reports::PostageLayout::Piece, 0, 0, "", "", "$0.000"},
        {"a total over $100,000 keeps its cents", "LMP", "1", "0", "meter", {{"NDC", "None", 40001}},
         reports::PostageLayout::Piece, 5, 0, "2.90", "$116,002.900", "$116,002.900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mailing.tables.emptyJobTables();
        fillMailing(c.category, c.weight, c.priceCategory, c.payment, c.pkgs);
        const reports::PostageTable t = reports::postageTable(mailing, context);
        EXPECT_EQ(t.layout, c.layout);
        ASSERT_EQ(t.lines.size(), c.lines);
        if (c.lines > 0) {
            EXPECT_EQ(t.lines[c.checked].price, QString::fromLatin1(c.price));
            EXPECT_EQ(t.lines[c.checked].postageText, QString::fromLatin1(c.postage));
        }
        EXPECT_EQ(reports::currencyText(t.subtotal, t.decimals), QString::fromLatin1(c.subtotal));
    }
}

} // namespace
