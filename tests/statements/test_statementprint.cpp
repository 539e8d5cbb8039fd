// The postage statement printed to PDF and read back: each value at its place on the form pages,
// the page range, the extra services page, and the statement in the post-sort print run.
#include "jobdata/piecetable.h"
#include "jobdata/runstate.h"
#include "printing/printingtest.h"
#include "statements/facsimile.h"
#include "statements/statementprint.h"
#include "statementstest.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

using statementstest::Pkg;
using statementstest::StatementsTest;

namespace {

using printingtest::Word;

// The PDF destination prints inside margins of 18 points; fixed page positions are measured from
// 8.4 points inside the printable area, dialog fields in the dialogs' layout units.
double fixedX(double x)
{
    return x - 8.4 + 18;
}
double fieldX(double units)
{
    return units * 0.8 * 577.0 / 612.0 + 18;
}
// A value starts two points inside the left border of its field's box.
double valueX(double units)
{
    return fieldX(units) + 2;
}
double fieldY(double units)
{
    return units * 0.8 * 751.0 / 792.0 + 18;
}

class StatementPrint : public StatementsTest {
protected:
    void SetUp() override
    {
        StatementsTest::SetUp();
        using namespace jobdata::statement;
        holderName.set(context.settings, QStringLiteral("Acme Parcels"));
        permitNo.set(context.settings, QStringLiteral("4417"));
        signatureName.set(context.settings, QStringLiteral("Pat Doe"));
        for (const jobdata::SettingsLine& line : jobdata::extras::lines)
            if (line.kind == jobdata::LineKind::Flag)
                line.set(context.settings, QStringLiteral("f"));
        for (const jobdata::SettingsLine& line : jobdata::moveUpdate::lines)
            line.set(context.settings, QStringLiteral("f"));
        jobdata::moveUpdate::ncoa.set(context.settings, QStringLiteral("t"));
    }

    // The 46 heavy Marketing parcels of 5 oz the instructions' tests use, with permit imprint.
    void heavyMarketing()
    {
        sortedMailing("SMKP", "5", "0", "imprint", {{"NDC", "None", 22}, {"5D", "DNDC", 14}, {"SCF", "DNDC", 10}}, 48);
        mailing.pieces.rejectCount = 2;
    }

    std::vector<Word> printed(int pages)
    {
        const QStringList files = pdfs();
        EXPECT_EQ(files.size(), 1);
        if (files.size() != 1)
            return {};
        EXPECT_EQ(printingtest::pdfPages(files[0]), pages);
        return printingtest::pdfWords(files[0]);
    }

    // The word on a page whose right edge (right) or left edge stands at x and whose top is at y,
    // within a point and a half across and three and a half down (a value stands on the bottom
    // of its box, sized to it).
    static bool placed(const std::vector<Word>& words, int page, const QString& text, double x, double y, bool right)
    {
        for (const Word& w : words)
            if (w.page == page && w.text == text && std::abs((right ? w.xMax : w.xMin) - x) < 1.5
                && std::abs(w.yMin - y) < 3.5)
                return true;
        return false;
    }

    static QString dump(const std::vector<Word>& words, int page)
    {
        QString out;
        for (const Word& w : words)
            if (w.page == page)
                out += QStringLiteral("%1 [%2-%3, %4]\n").arg(w.text).arg(w.xMin).arg(w.xMax).arg(w.yMin);
        return out;
    }
};

TEST_F(StatementPrint, MarketingParcelsPrintTheFormFieldsTotalsAndPriceLinesAtTheirPlaces)
{
    heavyMarketing();
    mailing.jobId = QStringLiteral("77");
    prompts().queue(QStringLiteral("OK"));
    statements::pstate(mailing, context, nullptr);
    const std::vector<Word> words = printed(2);
    ASSERT_FALSE(words.empty());

    struct At {
        int page;
        const char* text;
        double x;
        double y;
        bool right;
    };
    const At checks[] = {
        // Page 1: the information file's values at the dialog fields.
        {1, "Acme", valueX(72), fieldY(111), false},
        {1, "4417", valueX(452), fieldY(282), false},
        {1, "Pat", valueX(356), fieldY(730), false},
        {1, "X", fieldX(71) + 2, fieldY(251), false},   // permit imprint box, the mark centred in it
        {1, "X", fieldX(163) + 2, fieldY(335), false},  // NCOA
        {1, "46", valueX(384), fieldY(250), false},     // valid pieces
        {1, "0.3125", valueX(353), fieldY(316), false}, // 5/16 lb a piece, in pounds
        {1, "14.3750", valueX(349), fieldY(282), false},
        {1, "3", valueX(654), fieldY(252), false},      // three sacks
        // Money fields: the cents end two digit widths left of the field's right edge.
        {1, "$52.13", fieldX(674 + 65), fieldY(424), true},
        {1, "$52.13", fieldX(674 + 65), fieldY(508), true},
        // Page 2: the category mark, the three rows of the first line and the part total.
        {2, "x", fixedX(222), fixedX(76), false},
        {2, "22", fixedX(270), fixedX(305), true},
        {2, "22.1320", fixedX(308), fixedX(305), true},
        {2, "6.8750", fixedX(372), fixedX(305), true},
        {2, "7.9063", fixedX(410), fixedX(305), true},
        {2, "30.0383", fixedX(447), fixedX(305), true},
        {2, "30.0383", fixedX(554), fixedX(305), true},
        {2, "12.3454", fixedX(554), fixedX(330), true},
        {2, "9.7481", fixedX(554), fixedX(342), true},
        {2, "$52.1318", fixedX(554), fixedX(447), true},
    };
    for (const At& a : checks)
        EXPECT_TRUE(placed(words, a.page, QString::fromLatin1(a.text), a.x, a.y, a.right))
            << a.text << " page " << a.page << "\n" << dump(words, a.page).toStdString();

    // The footer on both pages; the heavy rows of a line without pieces print their zeros.
    const QString layoutText = printingtest::pdfLayoutText(pdfs()[0]);
    EXPECT_EQ(layoutText.count(QStringLiteral("Zelmoro Version 3.1.1 - Released Nov. 2018 Facsimile")), 2);
    EXPECT_TRUE(pdfs()[0].contains(QStringLiteral("Job 77 Postage Statement"))) << pdfs()[0].toStdString();
    // Permit imprint: no affixed postage and no permit due line.
    EXPECT_FALSE(placed(words, 1, QStringLiteral("1234"), valueX(172), fieldY(504), false));
}

TEST_F(StatementPrint, PageRangeLeavesOutPagesButKeepsTheirValues)
{
    heavyMarketing();
    prompts().queue(QStringLiteral("OK pages 2-999"));
    statements::pstate(mailing, context, nullptr);
    std::vector<Word> words = printed(1);
    // Page 2 is the first sheet; nothing of page 1 is on it.
    EXPECT_TRUE(placed(words, 1, QStringLiteral("$52.1318"), fixedX(554), fixedX(447), true)) << dump(words, 1).toStdString();
    for (const Word& w : words)
        EXPECT_NE(w.text, QStringLiteral("Acme"));
    for (const QString& f : pdfs())
        QFile::remove(f);

    prompts().queue(QStringLiteral("OK pages 1-1"));
    statements::pstate(mailing, context, nullptr);
    words = printed(1);
    EXPECT_TRUE(placed(words, 1, QStringLiteral("$52.13"), fieldX(739), fieldY(424), true));
    for (const Word& w : words)
        EXPECT_NE(w.text, QStringLiteral("$52.1318"));
}

TEST_F(StatementPrint, MeterWithNeitherPriceAffixedPrintsTheAffixedPostageAndPermitDue)
{
    // 10 light commercial parcels at 1.243: $12.43, 10 cents affixed on each.
    sortedMailing("SMKP", "3", "0", "meter", {{"NDC", "None", 10}});
    jobdata::statement::affixedPrice.set(context.settings, QStringLiteral("neither"));
    jobdata::statement::permitDue.set(context.settings, QStringLiteral("9876"));
    prompts().queue(QStringLiteral("OK"));
    statements::pstate(mailing, context, nullptr);
    const std::vector<Word> words = printed(2);
    EXPECT_TRUE(placed(words, 1, QStringLiteral("$12.43"), fieldX(739), fieldY(424), true)) << dump(words, 1).toStdString();
    EXPECT_TRUE(placed(words, 1, QStringLiteral("10"), valueX(425), fieldY(448), false));
    EXPECT_TRUE(placed(words, 1, QStringLiteral("0.10"), valueX(503), fieldY(448), false));
    EXPECT_TRUE(placed(words, 1, QStringLiteral("$1.00"), fieldX(739), fieldY(445), true));
    EXPECT_TRUE(placed(words, 1, QStringLiteral("$11.43"), fieldX(739), fieldY(508), true));
    EXPECT_TRUE(placed(words, 1, QStringLiteral("9876"), valueX(172), fieldY(504), false));
    // Light parcels by meter: amounts with 3 decimals, rows from line 1.
    EXPECT_TRUE(placed(words, 2, QStringLiteral("12.430"), fixedX(549), fixedX(144), true)) << dump(words, 2).toStdString();
    EXPECT_TRUE(placed(words, 2, QStringLiteral("$12.430"), fixedX(549), fixedX(447), true));
}

TEST_F(StatementPrint, ExtraServicesGetAPageOfTheirOwn)
{
    // First-Class parcels with certified mail and restricted delivery: one row on line 10.
    sortedMailing("FMP", "5", "0", "imprint", {{"MD", "None", 10}}, 10, "T");
    jobdata::extras::certified.set(context.settings, QStringLiteral("t"));
    jobdata::extras::restrictedDelivery.set(context.settings, QStringLiteral("t"));
    prompts().queue(QStringLiteral("OK"));
    statements::pstate(mailing, context, nullptr);
    const std::vector<Word> words = printed(3);
    // Page 1: 27.90 postage and 85.50 services; Form 3600 counts trays too.
    EXPECT_TRUE(placed(words, 1, QStringLiteral("$113.40"), fieldX(670 + 66), fieldY(432), true)) << dump(words, 1).toStdString();
    EXPECT_TRUE(placed(words, 1, QStringLiteral("1"), valueX(660), fieldY(255), false));
    EXPECT_TRUE(placed(words, 2, QStringLiteral("2.79"), fixedX(187), fixedX(131), true)) << dump(words, 2).toStdString();
    EXPECT_TRUE(placed(words, 2, QStringLiteral("$27.9000"), fixedX(549), fixedX(331), true));
    EXPECT_TRUE(placed(words, 3, QStringLiteral("8.55"), fixedX(272), fixedX(243), true)) << dump(words, 3).toStdString();
    EXPECT_TRUE(placed(words, 3, QStringLiteral("10"), fixedX(333), fixedX(243), true));
    EXPECT_TRUE(placed(words, 3, QStringLiteral("85.5000"), fixedX(549), fixedX(243), true));
    EXPECT_TRUE(placed(words, 3, QStringLiteral("$85.5000"), fixedX(549), fixedX(537), true));
    // Certified mail alone is not printed beside it.
    for (const Word& w : words)
        EXPECT_NE(w.text, QStringLiteral("3.45"));
}

// The statement's permit number left empty or at 0: the permit number the labels' imprint carries
// (the mailer settings) is printed, never "0".
TEST_F(StatementPrint, AnEmptyOrZeroPermitNumberTakesThePermitOfTheLabels)
{
    jobdata::mailer::permitNumber.set(context.settings, QStringLiteral("5521"));
    for (const char* own : {"0", "", "000"}) {
        SCOPED_TRACE(own);
        for (const QString& f : pdfs())
            QFile::remove(f);
        jobdata::statement::permitNo.set(context.settings, QString::fromLatin1(own));
        sortedMailing("SMKP", "3", "0", "imprint", {{"NDC", "None", 10}});
        prompts().queue(QStringLiteral("OK"));
        statements::pstate(mailing, context, nullptr);
        const std::vector<Word> words = printed(2);
        EXPECT_TRUE(placed(words, 1, QStringLiteral("5521"), valueX(452), fieldY(282), false)) << dump(words, 1).toStdString();
        for (const Word& w : words)
            EXPECT_FALSE(w.page == 1 && w.text == u"0" && std::abs(w.xMin - valueX(452)) < 1.5) << "permit no. 0";
    }
}

TEST_F(StatementPrint, BoundPrintedMatterKeepsTheWholePoundsOfItsPieceWeight)
{
    houstonZones();
    sortedMailing("BIP", "20", "0", "imprint",
            {{"PRESORT", "None", 10, {{77002, 2}, {77301, 1}, {75001, 4}, {90001, 1}, {99501, 2}}}});
    prompts().queue(QStringLiteral("OK"));
    statements::pstate(mailing, context, nullptr);
    const std::vector<Word> words = printed(2);
    EXPECT_TRUE(placed(words, 1, QStringLiteral("1.2500"), valueX(408), fieldY(315), false)) << dump(words, 1).toStdString();
    EXPECT_TRUE(placed(words, 1, QStringLiteral("12.5000"), valueX(346), fieldY(290), false));
    EXPECT_TRUE(placed(words, 1, QStringLiteral("x"), fieldX(207) + 2, fieldY(346), false));  // both
    EXPECT_TRUE(placed(words, 1, QStringLiteral("$29.13"), fieldX(662 + 70), fieldY(390), true));
    EXPECT_TRUE(placed(words, 2, QStringLiteral("2.620"), fixedX(150), fixedX(131), true)) << dump(words, 2).toStdString();
    EXPECT_TRUE(placed(words, 2, QStringLiteral("11.360"), fixedX(300), fixedX(169), true));
    // The part total stands once, in its box.
    EXPECT_TRUE(placed(words, 2, QStringLiteral("$29.13"), fixedX(549), fixedX(685), true));
    EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const Word& w) { return w.page == 2 && w.text == u"$29.13"; }), 1)
        << dump(words, 2).toStdString();
}

namespace {

// The headings of a page as a reader sees them: the words of one line that stand closer than a
// word gap, joined ("Piece amount"), with the box of the whole heading.
std::vector<Word> headingPhrases(const std::vector<Word>& words, int page)
{
    std::vector<Word> small;
    for (const Word& w : words)
        if (w.page == page && w.yMax - w.yMin < 6 && !w.text.front().isDigit() && w.text != u"Line")
            small.push_back(w);
    std::sort(small.begin(), small.end(), [](const Word& a, const Word& b) {
        return std::abs(a.yMin - b.yMin) > 0.5 ? a.yMin < b.yMin : a.xMin < b.xMin;
    });
    std::vector<Word> phrases;
    for (const Word& w : small) {
        Word* last = phrases.empty() ? nullptr : &phrases.back();
        if (last && std::abs(last->yMin - w.yMin) < 0.5 && w.xMin - last->xMax < 3) {
            last->text += u' ' + w.text;
            last->xMax = w.xMax;
        } else {
            phrases.push_back(w);
        }
    }
    return phrases;
}

// The heading a value stands under: on the nearest heading line above it, the heading whose right
// edge is nearest the value's (every column of the price pages is right-aligned).
QString headingAbove(const std::vector<Word>& phrases, const Word& value)
{
    double lineY = -1;
    for (const Word& h : phrases)
        if (h.yMax <= value.yMin && h.yMin > lineY)
            lineY = h.yMin;
    const Word* best = nullptr;
    for (const Word& h : phrases)
        if (std::abs(h.yMin - lineY) < 0.5 && (!best || std::abs(h.xMax - value.xMax) < std::abs(best->xMax - value.xMax)))
            best = &h;
    return best ? best->text : QString();
}

} // namespace

// A price part printed in two layouts uses a block of lines for each: Bound Printed Matter below
// the presort minimum one line a zone (price, pieces, gross, postage), at and above it a line of
// piece and pound figures; Marketing parcels by the piece or by piece and pound. Over the
// facsimile each value stands under the heading of its own column, and no heading stays empty.
TEST_F(StatementPrint, PriceLineValuesStandUnderTheirOwnHeadings)
{
    houstonZones();
    struct Case {
        const char* name;
        const char* category;
        const char* weight;
        std::vector<Pkg> packages;
        QStringList headings;  // of a full line, left to right
    } cases[] = {
        {"bound printed, under the presort minimum", "BIP", "20",
         {{"PRESORT", "None", 10, {{77002, 2}, {77301, 1}, {75001, 4}, {90001, 1}, {99501, 2}}}},
         {QStringLiteral("Price"), QStringLiteral("Pieces"), QStringLiteral("Gross"), QStringLiteral("Postage")}},
        {"bound printed, presorted", "BIP", "20", {{"PRESORT", "None", 320, {{77002, 120}, {75001, 200}}}},
         {QStringLiteral("Piece price"), QStringLiteral("Pieces"), QStringLiteral("Piece amount"),
          QStringLiteral("Pound price"), QStringLiteral("Pounds"), QStringLiteral("Pound amount"), QStringLiteral("Gross"),
          QStringLiteral("Postage")}},
        {"marketing by the piece", "SMKP", "3", {{"NDC", "None", 22}, {"5D", "DNDC", 14}},
         {QStringLiteral("Pieces"), QStringLiteral("Gross"), QStringLiteral("Postage")}},
        {"marketing by piece and pound", "SMKP", "5", {{"NDC", "None", 22}, {"5D", "DNDC", 14}},
         {QStringLiteral("Price"), QStringLiteral("Pieces"), QStringLiteral("Piece amount"), QStringLiteral("Pounds"),
          QStringLiteral("Pound amount"), QStringLiteral("Gross"), QStringLiteral("Postage")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : pdfs())
            QFile::remove(f);
        mailing.tables.emptyJobTables();
        sortedMailing(c.category, c.weight, "0", "imprint", c.packages);
        prompts().queue(QStringLiteral("OK"));
        statements::pstate(mailing, context, nullptr, [](printing::Canvas& canvas, const QString& page, const QRect& target) {
            if (const auto facsimile = statements::facsimilePageNamed(page))
                statements::drawFacsimile(canvas, *facsimile, target);
        });
        const std::vector<Word> words = printed(2);
        const std::vector<Word> phrases = headingPhrases(words, 2);
        // The values of the price lines, line by line (the total's box below them is left out).
        std::map<int, std::vector<Word>> lines;
        for (const Word& w : words)
            if (w.page == 2 && w.yMax - w.yMin >= 6 && w.yMin > 100 && w.yMax < fixedX(420) && w.xMin > 100)
                lines[int(std::lround(w.yMin))].push_back(w);
        if (QLatin1String(c.category) == QLatin1String("BIP"))
            for (const Word& w : words)
                if (w.page == 2 && w.yMax - w.yMin >= 6 && w.yMin >= fixedX(420) && w.yMin < fixedX(670) && w.xMin > 100)
                    lines[int(std::lround(w.yMin))].push_back(w);
        int full = 0;
        for (auto& [y, values] : lines) {
            std::sort(values.begin(), values.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
            // A line of a zone or level without pieces shows only its zeros.
            if (values.size() != size_t(c.headings.size()))
                continue;
            ++full;
            for (size_t k = 0; k < values.size(); ++k)
                EXPECT_EQ(headingAbove(phrases, values[k]), c.headings[qsizetype(k)])
                    << values[k].text.toStdString() << " at " << values[k].xMax << ", line at " << y;
        }
        EXPECT_GE(full, 2) << dump(words, 2).toStdString();
        const QStringList collisions = printingtest::pdfCollisions(pdfs()[0]);
        EXPECT_TRUE(collisions.isEmpty()) << collisions.mid(0, 12).join(u'\n').toStdString();
    }
}

// Over the facsimiles: the SSF transaction number of Form 3600 stands in its captioned box; the
// extra services page of Form 3605 shows its money in dollars and cents, and its footer stands
// clear below the form's closing rule.
TEST_F(StatementPrint, FormPagesShowEveryValueAsTheFormDoes)
{
    const auto withFacsimile = [](printing::Canvas& canvas, const QString& page, const QRect& target) {
        if (const auto facsimile = statements::facsimilePageNamed(page))
            statements::drawFacsimile(canvas, *facsimile, target);
    };
    mailing.ssfTransactionNumber = QStringLiteral("202612121403");
    sortedMailing("FMP", "5", "0", "imprint", {{"MD", "None", 10}}, 10, "T");
    prompts().queue(QStringLiteral("OK"));
    statements::pstate(mailing, context, nullptr, withFacsimile);
    std::vector<Word> words = printed(2);
    const auto number = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == u"202612121403"; });
    ASSERT_NE(number, words.end());
    const auto caption = std::find_if(words.begin(), words.end(), [&](const Word& w) {
        return w.page == 1 && w.text == u"SSF" && number->yMin - w.yMax < 12 && w.yMax <= number->yMin
               && std::abs(w.xMin - number->xMin) < 6;
    });
    EXPECT_NE(caption, words.end()) << dump(words, 1).toStdString();

    for (const QString& f : pdfs())
        QFile::remove(f);
    houstonZones();
    mailing.tables.emptyJobTables();
    sortedMailing("BIP", "20", "0", "imprint", {{"PRESORT", "None", 10, {{77002, 4}, {75001, 6}}}});
    jobdata::extras::signature.set(context.settings, QStringLiteral("t"));
    prompts().queue(QStringLiteral("OK"));
    statements::pstate(mailing, context, nullptr, withFacsimile);
    words = printed(3);
    // The form's closing rule stands at 950 of its 990 units, the page picture 750 points high from 19.
    const double closingRule = 19 + 950 * 750.0 / 990;
    int amounts = 0;
    for (const Word& w : words) {
        if (w.page != 3)
            continue;
        if (w.text.startsWith(u'$')) {
            ++amounts;
            EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\$[\d,]+\.\d\d$)")).match(w.text).hasMatch()) << w.text.toStdString();
        }
        if (w.text == u"Zelmoro") {
            EXPECT_GE(w.yMin, closingRule + 1) << "the footer touches the closing rule";
        }
    }
    EXPECT_GE(amounts, 2) << dump(words, 3).toStdString();
}

TEST_F(StatementPrint, WideAmountsShrinkToTheirColumnsRatherThanRunTogether)
{
    // Machinable parcels of 8 oz in hundreds: pound amounts and line totals of six digits.
    sortedMailing("SMP", "8", "1", "imprint", {{"MNDC", "None", 228}, {"5D", "DSCF", 970}});
    prompts().queue(QStringLiteral("OK"));
    statements::pstate(mailing, context, nullptr);
    std::vector<Word> words = printed(2);
    std::erase_if(words, [](const Word& w) { return w.page != 2 || w.yMin > 700; });  // the rows, not the footer
    ASSERT_FALSE(words.empty());
    for (const char* text : {"120.4980", "418.7220", "607.2200", "266.2650", "873.4850"})
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const Word& w) { return w.text == QLatin1String(text); }))
            << text << "\n" << dump(words, 2).toStdString();
    for (const Word& a : words) {
        for (const Word& b : words) {
            if (&a != &b && std::abs(a.yMin - b.yMin) < 3 && a.xMin < b.xMin) {
                EXPECT_LT(a.xMax, b.xMin) << a.text.toStdString() << " runs into " << b.text.toStdString();
            }
        }
    }
}

// A field's box as the facsimile draws it on page 1, in points of the paper: the page picture
// stands 576 by 750 points large from (1, 1) inside the 18-point margins, over 765 by 990 units.
QRectF fieldBoxOnPaper(const statements::FieldSpec& f)
{
    const double sx = 576.0 / statements::pageWidth;
    const double sy = 750.0 / statements::pageHeight;
    return QRectF(QPointF(19 + f.x * sx, 19 + f.y * sy), QPointF(19 + (f.x + f.w) * sx, 19 + (f.y + f.h) * sy));
}

// Every form and kind of prices, each value of page 1 read back with its box: each lies inside
// the box of the field it belongs to (its marks inside their check boxes), and over the drawn
// facsimile no word of any page runs into another or off the paper.
TEST_F(StatementPrint, EveryValueStandsInsideItsBoxAndNoWordOverlapsAnother)
{
    struct Case {
        const char* category;
        const char* weight;
        const char* priceCategory;
        const char* payment;
        const char* containerType;
    } cases[] = {
        {"SMKP", "5", "0", "imprint", "S"}, {"SMP", "8", "1", "imprint", "S"}, {"SIP", "9", "1", "meter", "S"},
        {"FMP", "5", "0", "imprint", "T"},  {"BMP", "40", "0", "imprint", "S"}, {"LMP", "4", "0", "imprint", "S"},
    };
    using namespace jobdata::statement;
    holderAddress.set(context.settings, QStringLiteral("1200 Commerce Street Suite 400"));
    holderCityStZip.set(context.settings, QStringLiteral("Houston TX 77002-1234"));
    holderPhone.set(context.settings, QStringLiteral("713-555-0188"));
    holderEmail.set(context.settings, QStringLiteral("shipping.department@acme-parcels.example"));
    agentName.set(context.settings, QStringLiteral("Gulf Coast Mailing Services Incorporated"));
    jobdata::extras::tracking.set(context.settings, QStringLiteral("t"));
    houstonZones();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        mailing.tables.emptyJobTables();
        sortedMailing(c.category, c.weight, c.priceCategory, c.payment,
                {{"NDC", "None", 1220}, {"5D", "DNDC", 140}, {"SCF", "DSCF", 17, {{77002, 17}}}}, -1, c.containerType);
        const statements::StatementForm form = statements::statementForm(mailing.category);

        // The values alone: each word inside the one field box that holds its middle.
        for (const QString& f : pdfs())
            QFile::remove(f);
        prompts().queue(QStringLiteral("OK"));
        statements::pstate(mailing, context, nullptr);
        ASSERT_EQ(pdfs().size(), 1);
        const std::vector<Word> words = printingtest::pdfWords(pdfs()[0]);
        int onPageOne = 0;
        for (const Word& w : words) {
            if (w.page != 1)
                continue;
            ++onPageOne;
            const QPointF middle((w.xMin + w.xMax) / 2, (w.yMin + w.yMax) / 2);
            const statements::FieldSpec* holder = nullptr;
            for (const statements::FieldSpec& f : statements::formFields(form))
                if (fieldBoxOnPaper(f).contains(middle))
                    holder = &f;
            ASSERT_NE(holder, nullptr) << w.text.toStdString() << " stands in no field\n" << dump(words, 1).toStdString();
            const QRectF box = fieldBoxOnPaper(*holder).adjusted(-0.2, -0.2, 0.2, 0.2);
            EXPECT_TRUE(box.contains(QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax))))
                << w.text.toStdString() << " [" << w.xMin << "-" << w.xMax << ", " << w.yMin << "-" << w.yMax
                << "] straddles " << holder->name << " [" << box.left() << "-" << box.right() << ", " << box.top()
                << "-" << box.bottom() << "]";
        }
        EXPECT_GT(onPageOne, 20);
        // The values of the price and extra services pages fit the 11-point bands of their lines.
        for (const Word& w : words) {
            if (w.page > 1) {
                EXPECT_LE(w.yMax - w.yMin, 10.5) << w.text.toStdString();
            }
        }
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const Word& w) { return w.page == 2; }));

        // Over the facsimile: nothing on any page runs into anything else.
        for (const QString& f : pdfs())
            QFile::remove(f);
        prompts().queue(QStringLiteral("OK"));
        statements::pstate(mailing, context, nullptr, [](printing::Canvas& canvas, const QString& page, const QRect& target) {
            if (const auto facsimile = statements::facsimilePageNamed(page))
                statements::drawFacsimile(canvas, *facsimile, target);
        });
        ASSERT_EQ(pdfs().size(), 1);
        const QStringList collisions = printingtest::pdfCollisions(pdfs()[0]);
        EXPECT_TRUE(collisions.isEmpty()) << collisions.mid(0, 12).join(u'\n').toStdString();
    }
}

TEST_F(StatementPrint, FacsimilesAreDrawnUnderEveryPage)
{
    heavyMarketing();
    jobdata::extras::tracking.set(context.settings, QStringLiteral("t"));
    QStringList drawn;
    prompts().queue(QStringLiteral("OK"));
    statements::pstate(mailing, context, nullptr, [&](printing::Canvas&, const QString& page, const QRect& target) {
        drawn << page;
        EXPECT_GT(target.width(), 0);
    });
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("3602r_p1"), QStringLiteral("3602r_p10"), QStringLiteral("3602r_p11")}));
}

TEST_F(StatementPrint, InThePrintRunOnlyATickedStatementPrints)
{
    heavyMarketing();
    printing::PrintRun run;
    run.printAllMode = true;
    jobdata::prefs::printStatement.set(context.settings, QStringLiteral("f"));
    statements::pstate(mailing, context, &run);
    EXPECT_TRUE(pdfs().isEmpty());
    jobdata::prefs::printStatement.set(context.settings, QStringLiteral("t"));
    statements::pstate(mailing, context, &run);
    EXPECT_EQ(pdfs().size(), 1);
    // The run asked for its range once; the statement asks nothing of its own.
    EXPECT_TRUE(prompts().records().empty());
}

TEST_F(StatementPrint, CancelledPrintDialogPrintsNothing)
{
    heavyMarketing();
    prompts().queue(QStringLiteral("Cancel"));
    statements::pstate(mailing, context, nullptr);
    EXPECT_TRUE(pdfs().isEmpty());
}

} // namespace
