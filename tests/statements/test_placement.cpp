// Where the rows of the price parts and the extra services part stand on their form pages.
#include "statements/placement.h"

#include <gtest/gtest.h>

namespace {

using statements::PartLayout;
using statements::PlacedText;
using statements::PriceLines;

// Builds a price table from literal rows, each in the order pieces (or pounds), gross amount,
// postage, piece price. Row order matters: a row's index here is what Case::row picks, so
// inserting a row shifts the ones after it.
PriceLines lines(std::initializer_list<std::array<const char*, 4>> rows)
{
    PriceLines l;
    for (const auto& r : rows)
        l.append(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]), QString::fromLatin1(r[3]));
    return l;
}

// Defaults describe a light part paid by permit imprint, not presorted and without a piece price
// column, so a case spells out only what differs. By meter is imprint = false. The extras form is
// not set here; the extras test sets it on the result.
PartLayout layout(const char* part, bool heavy = false, bool imprint = true, bool presorted = false,
                  bool piecePrice = false)
{
    PartLayout l;
    l.part = QString::fromLatin1(part);
    l.heavy = heavy;
    l.permitImprint = imprint;
    l.presorted = presorted;
    l.piecePriceColumn = piecePrice;
    return l;
}

// One call of backlines and the texts it must give. The members are filled by position in the
// table below, so their order must match the rows there.
struct Case {
    const char* name;
    PartLayout layout;
    PriceLines lines;
    int row;
    int line;
    // Compared in order and with exact coordinates, so the texts must be listed as backlines
    // returns them. An empty list means the row draws nothing.
    std::vector<PlacedText> want;
};

PlacedText at(const char* text, double x, double y)
{
    return {QString::fromLatin1(text), x, y};
}

TEST(PricePlacement, EachPartPutsItsRowsAtItsColumnsAndLines)
{
    // Three rows make one form line: pieces, pounds, then the line total. Here 22.1320 + 7.9063 =
    // 30.0383, and the price per piece expected below is 22.1320 / 22 = 1.006. Row 4 is thus the
    // pound row of the second line, whose zeros are still drawn.
    const PriceLines heavyImprint = lines({{"22", "22.1320", "22.1320", ""},
                                           {"6.8750", "", "7.9063", ""},
                                           {"0", "30.0383", "30.0383", ""},
                                           {"0", "0.0000", "0.0000", ""},
                                           {"0.0000", "", "0.0000", ""},
                                           {"0", "0.0000", "0.0000", ""}});
    // One row per form line. The rate is 12.780 / 10 = 1.278; with 0 pieces the rate and the count
    // are left out, but both zero amounts are drawn.
    const PriceLines heavyMeter = lines({{"10", "12.780", "12.780", ""}, {"0", "0.000", "0.000", ""}});
    // Two zones of three rows each, the first empty. Rates come from the row itself: 4.407 / 3 =
    // 1.469 a piece and 1.8480 / 3.0000 = 0.616 a pound. The total row has an empty first column,
    // so an empty zone's total cannot be recognised by a piece count in that row.
    const PriceLines presorted = lines({{"0", "0.000", "", ""},
                                        {"0.0000", "0.0000", "", ""},
                                        {"", "0.0000", "$0.00", ""},
                                        {"3", "4.407", "", ""},
                                        {"3.0000", "1.8480", "", ""},
                                        {"", "6.2550", "$6.26", ""}});
    // The rate is 5.240 / 2 = 2.620. Unlike a meter row without pieces, the second row draws no
    // zero amounts at all.
    const PriceLines single = lines({{"2", "5.240", "$5.24", ""}, {"0", "0.000", "$0.00", ""}});
    const std::vector<Case> cases = {
        {"light marketing", layout("G"), lines({{"10", "12.4300", "12.4300", ""}}), 0, 1,
         {at("10", 254, 144), at("12.4300", 335, 144), at("12.4300", 549, 144)}},
        // Heavy rows with permit imprint: the price per piece, pieces and piece amount, then pounds and pound amount,
        // then the line total at G and T.
        {"heavy piece row", layout("G", true), heavyImprint, 0, 10, {at("1.006", 236, 305), at("22", 270, 305), at("22.1320", 308, 305)}},
        {"heavy pound row", layout("G", true), heavyImprint, 1, 10, {at("6.8750", 372, 305), at("7.9063", 410, 305)}},
        {"heavy total row", layout("G", true), heavyImprint, 2, 10, {at("30.0383", 447, 305), at("30.0383", 554, 305)}},
        {"heavy empty line", layout("J", true), heavyImprint, 4, 11, {at("0.0000", 372, 317), at("0.0000", 410, 317)}},
        // Machinable parcels always use the heavy layout, with columns of their own.
        {"machinable", layout("I", false), heavyImprint, 0, 1, {at("1.006", 239, 457), at("22", 274, 457), at("22.1320", 313, 457)}},
        // By meter: the rate per piece worked out from the printed amount.
        {"heavy by meter", layout("G", true, false), heavyMeter, 0, 12,
         {at("1.278", 236, 330), at("10", 270, 330), at("12.780", 447, 330), at("12.780", 554, 330)}},
        {"heavy by meter without pieces", layout("G", true, false), heavyMeter, 1, 13,
         {at("0.000", 447, 342), at("0.000", 554, 342)}},
        // First-Class shows the stored piece price.
        {"first-class", layout("C", false, true, false, true), lines({{"50", "139.5000", "139.5000", "2.79"}}), 0, 1,
         {at("2.79", 187, 131), at("50", 261, 131), at("139.5000", 337, 131), at("139.5000", 549, 131)}},
        {"lightweight", layout("E", false, true, false, true), lines({{"3", "9.2100", "9.2100", "3.07"}}), 0, 7,
         {at("3.07", 225, 243), at("3", 290, 243), at("9.2100", 365, 243), at("9.2100", 549, 243)}},
        // A presorted zone without pieces prints nothing on any of its three rows.
        {"presorted empty zone piece row", layout("BA", false, true, true), presorted, 0, 76, {}},
        {"presorted empty zone pound row", layout("BA", false, true, true), presorted, 1, 76, {}},
        {"presorted empty zone total row", layout("BA", false, true, true), presorted, 2, 76, {}},
        {"presorted piece row", layout("BA", false, true, true), presorted, 3, 77,
         {at("1.469", 162, 506), at("3", 200, 506), at("4.407", 242, 506)}},
        {"presorted pound row", layout("BA", false, true, true), presorted, 4, 77,
         {at("0.616", 277, 506), at("3.0000", 320, 506), at("1.8480", 362, 506)}},
        {"presorted total row", layout("BA", false, true, true), presorted, 5, 77,
         {at("6.2550", 405, 506), at("$6.26", 549, 506)}},
        {"single-piece zone", layout("BA"), single, 0, 54,
         {at("2.620", 150, 131), at("2", 230, 131), at("5.240", 300, 131), at("$5.24", 549, 131)}},
        {"single-piece zone without pieces", layout("BA"), single, 1, 55, {}},
        // A line the part does not have is never drawn (it would land on the page's top edge).
        {"unknown line", layout("C"), lines({{"1", "1.000", "1.000", "1.00"}}), 0, 3, {}},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output, since all cases share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statements::backlines(c.row, c.line, c.layout, c.lines), c.want);
    }
}

TEST(PricePlacement, RatesAreWorkedOutFromThePrintedTextsHalfUp)
{
    // 10.005 / 10 is 1.0005, exactly half way at three decimals, and must give 1.001; rounding
    // down or half to even would give 1.000. A zero quantity gives an empty text instead of a
    // division.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"12.780", "10", "1.278"}, {"1.8480", "3.0000", "0.616"}, {"10.005", "10", "1.001"}, {"1.000", "0", ""},
    };
    for (const auto& [amount, quantity, rate] : cases)
        EXPECT_EQ(statements::rateText(QString::fromLatin1(amount), QString::fromLatin1(quantity)), QString::fromLatin1(rate));
}

TEST(ExtrasPlacement, ServiceRowsStandAtTheirLineOfTheMailingsForm)
{
    statements::ExtrasTable t;
    // Price, count and amount of one service: 5 x 2.10 = 10.5000. Only row 2 is filled, the row
    // that each call below asks for.
    t.rows[2] = {QStringLiteral("2.10"), QStringLiteral("5"), QStringLiteral("10.5000")};
    PartLayout s = layout("S");
    struct Case {
        statements::ExtrasForm form;
        int line;
        double y;
    };
    // The same line number stands at a different height on each form, while the columns stay the
    // same.
    const Case cases[] = {{statements::ExtrasForm::MarketingNonprofit, 5, 137},
                          {statements::ExtrasForm::PackageServices, 5, 179},
                          {statements::ExtrasForm::FirstClass, 5, 182},
                          {statements::ExtrasForm::MarketingCommercial, 5, 581}};
    for (const Case& c : cases) {
        s.extrasForm = c.form;
        // Three stored texts give four placed ones, because the amount is drawn in two columns, at
        // 417 and 549.
        EXPECT_EQ(statements::backlines(2, c.line, s, t),
                  (std::vector<PlacedText>{at("2.10", 272, c.y), at("5", 333, c.y), at("10.5000", 417, c.y),
                                           at("10.5000", 549, c.y)}));
    }
    s.extrasForm = statements::ExtrasForm::FirstClass;
    EXPECT_TRUE(statements::backlines(2, 34, s, t).empty());
}

} // namespace
