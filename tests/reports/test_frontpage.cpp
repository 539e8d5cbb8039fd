// The front page of the preparation instructions for every mail category, printed to PDF and read
// back with the boxes of its words: the postage table's columns keep apart for the longest texts,
// and the extra services' fees and totals are those worked out by hand from the price tables.
#include "jobdata/piecetable.h"
#include "jobdata/pricetables.h"
#include "reports/extraservices.h"
#include "reports/postagelines.h"
#include "reportstest.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using reportstest::ReportsTest;

namespace {

// Builds a mailing from a short list of price levels, entries and piece counts, prints its front
// page and checks the words found in the PDF. fillMailing appends one package and one sack for
// each Pkg, printInstructions prints and returns the file, and the tests look either at word
// positions through PrintedWords or at the text without blanks through expectInOrder. Cases of one
// test share the mailing, the settings and the Documents folder. Old PDFs therefore have to be
// removed before each print, and the tests that check amounts also empty the job tables before
// they fill them again.
struct Pkg {
    const char* level;
    const char* entry;
    int pieces;
};

// Pieces at every price level and entry, many of them, so that the quantities, pounds and
// postage amounts are as wide as a large mailing makes them.
const std::vector<Pkg> everyLevel = {
    {"NDC", "None", 31250},  {"MNDC", "None", 4875}, {"5D", "DNDC", 28810}, {"SCF", "DNDC", 9999},
    {"NDC", "DNDC", 12000},  {"5D", "DSCF", 45678},  {"SCF", "DSCF", 3210}, {"MD", "None", 77},
};

// Each line stands in the printed text (blanks left out), after the one before it.
void expectInOrder(const QString& text, const QStringList& lines)
{
    // The start of the last match, where the next search begins. The text must have gone through
    // noBlanks already, as each line does here.
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = text.indexOf(reportstest::noBlanks(line), at);
        EXPECT_GE(found, 0) << line.toStdString() << "\n" << text.toStdString();
        // A line that is not found gives -1; taking the larger value keeps the position, so the
        // lines after it are still checked for their order. The search resumes at the start of a
        // match, not behind it.
        at = std::max(at, found);
    }
}

class FrontPage : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        context.prices.loadPriceTables();
        // These four values are kept before the lines below and fillMailing overwrite them, and
        // TearDown puts them back.
        m_savedRejects = mailing.pieces.rejectList;
        m_savedPieces = mailing.pieces.pieceCount;
        m_savedRejectCount = mailing.pieces.rejectCount;
        m_savedPieceZip = mailing.pieces.pieceZip;
        mailing.pieces.rejectList = QStringList{QString()};
        mailing.pieces.pieceZip = {0, 77002};
        // With no rejects, the piece count that fillMailing adds up is also the number of valid
        // pieces, which the table test relies on when it works out the extra services.
        mailing.pieces.rejectCount = 0;
        mailing.listFileName = QStringLiteral("big.csv");
    }
    void TearDown() override
    {
        // Done here because the base TearDown resets only the command line word and the print
        // selection, not the mailing.
        mailing.pieces.rejectList = m_savedRejects;
        mailing.pieces.pieceCount = m_savedPieces;
        mailing.pieces.rejectCount = m_savedRejectCount;
        mailing.pieces.pieceZip = m_savedPieceZip;
        ReportsTest::TearDown();
    }

    // Appends to the job tables without clearing them, so a caller that wants only these packages
    // calls emptyJobTables first. The piece count, in contrast, is replaced by the sum of this
    // call.
    void fillMailing(const char* category, const char* weight, const char* priceCategory, const char* payment,
                        const std::vector<Pkg>& pkgs)
    {
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(category));
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(weight));
        jobdata::mailtype::priceCategory.set(context.settings, QString::fromLatin1(priceCategory));
        jobdata::statement::postageType.set(context.settings, QString::fromLatin1(payment));
        int total = 0;
        for (const Pkg& p : pkgs) {
            jobdata::Package pkg;
            // The level and destination are the same for each package; only the price level, the
            // entry and the count come from the Pkg. The price level is thus set apart from the
            // package level: "NDC" here is a price on a 5-digit package.
            pkg.pkgLevel = jobdata::Level::FiveDigit;
            pkg.pkgDest = QStringLiteral("77002");
            pkg.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(p.level));
            // appendPackage returns the number under which the package is stored. The count is set
            // on the stored package through that number, and the sack below names its contents by
            // it.
            const int n = mailing.tables.appendPackage(pkg);
            mailing.tables.package(n).pkgCount = p.pieces;
            jobdata::Bag b;
            b.bagLevel = jobdata::Level::FiveDigit;
            b.bagLabel = QStringLiteral("HOUSTON TX 77002");
            b.bagType = jobdata::ContainerKind::Sack;
            b.bagEntry = jobdata::destinationEntryFromText(QString::fromLatin1(p.entry));
            // The sack holds this one package, so both counts have to be the same.
            b.bagCount = p.pieces;
            mailing.tables.appendBag(b, {n});
            total += p.pieces;
        }
        // For everyLevel the sum is 135899 pieces.
        mailing.pieces.pieceCount = total;
    }

    // Prints the instructions and returns the PDF (empty when not exactly one was printed).
    QString printInstructions()
    {
        // The answer is queued before printing starts, so that it is waiting when the run asks for
        // it.
        prompts().queue(QStringLiteral("OK"));
        printMailPrep(true);
        const QStringList files = pdfs();
        // An older PDF left in the folder would make the count two and the result empty, which is
        // why the callers remove the files of the case before.
        return files.size() == 1 ? files[0] : QString();
    }

private:
    QStringList m_savedRejects;
    int m_savedPieces = 0;
    int m_savedRejectCount = 0;
    std::vector<int> m_savedPieceZip;
};

// The cells of a postage line as the table prints them.
QStringList lineCells(const reports::PostageTable& t, const reports::PostageLine& l)
{
    // The cells are listed from left to right as checkLine expects them. The Discount column gets
    // no cell because these lines leave it blank. An entry with no text adds no word, so the same
    // list serves tables without an Entry column.
    QStringList cells;
    if (!l.continued)
        cells << l.entry;
    // In the pound imprint layout a line by the piece ends at its subtotal, and the pound line
    // carries the combined amount under both Postage and Total. In the other layouts a line that
    // is not a pound line repeats its own postage as the total.
    cells << l.label << l.price << l.quantityText << l.postageText;
    if (l.poundLine)
        cells << l.combinedText << l.combinedText;
    else if (t.layout != reports::PostageLayout::PoundImprint)
        cells << l.postageText;
    return cells;
}

TEST_F(FrontPage, EveryCategorysTablesKeepTheirColumnsApartForTheWidestTexts)
{
    struct Case {
        const char* category;
        const char* weight;
        const char* priceCategory;
        const char* payment;
        QStringList header;  // the (lower) header row
        const char* part;    // the part total's label
    };
    // The three headers go with the three layouts: priced by the piece, postage affixed with a
    // pound price, and permit imprint with a pound price. Weight and payment decide between them:
    // SMKP at 3.3 uses the first, at 15.5 with an imprint the third, and at 15.5 by meter the
    // second.
    const QStringList piece = {"Entry", "Price Category", "Price", "No. of Pieces", "Subtotal", "Discount", "Total"};
    const QStringList pound = {"Entry", "Price Category", "Amt. Affixed", "No. of Pcs.", "Subtotal", "Discount", "Total"};
    const QStringList imprint = {"Entry", "Price Category", "Price", "Pcs or Lbs", "Subtotal", "Postage", "Discount",
                                 "Total"};
    // First-Class tables have no Entry column, so their header is the piece header without its
    // first cell.
    const QStringList firstClass = piece.mid(1);
    // An empty part label marks the two Bound Printed Matter categories, whose page refers to the
    // postage statement instead of printing a total.
    const Case cases[] = {
        {"SMKP", "3.3", "0", "imprint", piece, "Part G Total:"},
        {"SMKP", "15.5", "0", "imprint", imprint, "Part G Total:"},
        {"SMKP", "15.5", "1", "meter", pound, "Part G Total:"},
        {"SIP", "2", "1", "meter", piece, "Part J Total:"},
        {"SIP", "9", "1", "imprint", imprint, "Part J Total:"},
        {"SMP", "12", "1", "stamps", pound, "Part I Total:"},
        {"LIP", "9.5", "0", "imprint", piece, "Part E Total:"},
        {"LMP", "4", "0", "meter", piece, "Part E Total:"},
        {"BIP", "20", "0", "imprint", piece, ""},
        {"BMP", "40", "0", "imprint", piece, ""},
        {"FIP", "15.5", "0", "imprint", firstClass, "Part C Total:"},
        {"FMP", "3", "0", "meter", firstClass, "Part C Total:"},
    };
    // The longest service names, each with its fee, with restricted delivery.
    jobdata::extras::tracking.set(context.settings, QStringLiteral("t"));
    // Signature confirmation and restricted delivery are switched on together to get long row
    // names. These settings are made once before the loop; fillMailing does not touch them, so
    // they hold for each case.
    jobdata::extras::signature.set(context.settings, QStringLiteral("t"));
    jobdata::extras::restrictedDelivery.set(context.settings, QStringLiteral("t"));
    jobdata::extras::insuredUpTo500.set(context.settings, QStringLiteral("t"));
    // Insurance prints no row without a declared value, so choosing the service is not enough.
    jobdata::extras::insuredValue.set(context.settings, QStringLiteral("450"));
    jobdata::extras::returnReceiptMerchandise.set(context.settings, QStringLiteral("t"));
    jobdata::statement::incentiveAmt.set(context.settings, QStringLiteral("12345.67"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.weight + " " + c.payment);
        mailing.tables.emptyJobTables();
        for (const QString& f : pdfs())
            QFile::remove(f);
        fillMailing(c.category, c.weight, c.priceCategory, c.payment, everyLevel);
        // The expected texts come from the program's own table for the same mailing. This test
        // therefore checks where the texts stand and that they are printed; the amounts themselves
        // are worked out by hand in the tests further down.
        const reports::PostageTable table = reports::postageTable(mailing, context);
        const qint64 valid = mailing.pieces.pieceCount;
        const QString pdf = printInstructions();
        ASSERT_FALSE(pdf.isEmpty());
        const reportstest::PrintedWords words(pdf);
        const QStringList collisions = printingtest::pdfCollisions(pdf);
        EXPECT_TRUE(collisions.isEmpty()) << collisions.mid(0, 10).join(u'\n').toStdString();
        // simplified turns each run of blanks into one, so the phrases are found however far apart
        // pdftotext sets their words.
        const QString layout = printingtest::pdfLayoutText(pdf).simplified();
        EXPECT_TRUE(layout.contains(QStringLiteral("Software Settings:"))) << layout.left(600).toStdString();
        EXPECT_TRUE(layout.contains(QStringLiteral("Zelmoro Version"))) << layout.left(600).toStdString();
        EXPECT_FALSE(layout.contains(QStringLiteral("Zelmoro Mac")));

        // checkLine returns an empty text when the line is found and its cells are far enough
        // apart, otherwise a description of the problem. The 4 points are asked for between
        // neighbouring cells, not between words of one cell.
        EXPECT_EQ(words.checkLine(c.header, 4), "");
        for (const reports::PostageLine& l : table.lines)
            EXPECT_EQ(words.checkLine(lineCells(table, l), 4), "") << l.label.toStdString();
        // Without a part total there are no extra services or incentives to look for either, so
        // the case ends after the notice.
        if (!*c.part) {
            EXPECT_EQ(words.checkLine({"For postage computation, please print the postage statement."}, 4), "");
            continue;
        }
        EXPECT_EQ(words.checkLine({c.part, reports::currencyText(table.subtotal, table.decimals)}, 4), "");
        const reports::ExtraServices extras = reports::extrascalc(mailing.category, context, false, valid);
        // Fatal, because with no services the loop below would have no rows to check and would
        // pass.
        ASSERT_TRUE(extras.any());
        EXPECT_EQ(words.checkLine({"Fee", "# of Pieces", "Subtotal", "Discount", "Total"}, 4), "");
        for (const int row : extras.printOrder()) {
            const reports::ExtraServiceLine& l = extras.rows[size_t(row)];
            // The amount is expected twice, as subtotal and as total, since no discount is given.
            // Its number of decimals is the postage table's, so the extra services line up with
            // the postage above them.
            const QString amount = reports::currencyText(l.subtotal, table.decimals);
            EXPECT_EQ(words.checkLine({l.name, l.fee, QString::number(l.pieces), amount, amount}, 4), "");
        }
        EXPECT_EQ(words.checkLine({"Part S Total", reports::currencyText(extras.total, table.decimals)}, 4), "");
        // The incentive shows two decimals even in the cases whose table amounts have three.
        EXPECT_EQ(words.checkLine({"Less: Incentives", "$12,345.67"}, 4), "");
    }
}

TEST_F(FrontPage, ExtraServicesAddTheirPartTotalToThePostageAndToTheRetailComparison)
{
    // First-Class Package Service at 3 oz, 10 pieces, postage by meter (3 decimals): 10 x 2.66.
    struct Case {
        const char* what;
        // The elements live in arrays that last as long as cases, thanks to aggregate
        // initialization; a constructor on this struct would end them early.
        std::initializer_list<const jobdata::SettingsLine*> services;
        QStringList lines;   // printed in this order
        QStringList absent;
    };
    // The savings are 35.00 - 26.60 = 8.40 on the postage plus 30.00 - 25.50 = 4.50 when signature
    // confirmation is chosen. The other services cost the same at retail and cancel out, which is
    // why the first two cases both end at 12.90 and the last at 8.40.
    const Case cases[] = {
        {"insurance of $100, signature with restricted delivery, paper return receipt",
         {&jobdata::extras::insuredUpTo500, &jobdata::extras::signature, &jobdata::extras::restrictedDelivery,
          &jobdata::extras::returnReceipt},
         {"Single-Piece 2.66 10 $26.600 $26.600", "Part C Total: $26.600", "Additional Postage - Enter in Part S.",
          "Fee # of Pieces Subtotal Discount Total", "Insurance 2.70 10 $27.000 $27.000",
          // 2.55 + 5.05, charged once
          "Signature Conf. Restricted 7.60 10 $76.000 $76.000", "Return Receipt 2.75 10 $27.500 $27.500",
          "Part S Total $130.500",
          // 26.60 + 130.50
          "Subtotal Postage - Enter on front of form: $157.10**",
          // 10 x 3.50 retail - 157.10 + 135.00 at retail: signature confirmation counts 30.00 at
          // retail and leaves its own 25.50 subtotal to the combined row
          "Your savings, compared to First Class retail (stamped) postage: $12.90"},
         {"Signature Confirmation"}},
        {"signature confirmation alone: 3.00 a piece at retail",
         {&jobdata::extras::signature},
         {"Part C Total: $26.600", "Signature Confirmation 2.55 10 $25.500 $25.500", "Part S Total $25.500",
          "Subtotal Postage - Enter on front of form: $52.10**",
          // 35.00 - 52.10 + 30.00
          "Your savings, compared to First Class retail (stamped) postage: $12.90"},
         {"Restricted"}},
        {"USPS Tracking is for Marketing Mail only: no block, no subtotal line",
         {&jobdata::extras::tracking},
         {"Part C Total: $26.600", "Your savings, compared to First Class retail (stamped) postage: $8.40"},
         {"Additional Postage", "Part S Total", "Subtotal Postage", "USPS Tracking"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mailing.tables.emptyJobTables();
        for (const QString& f : pdfs())
            QFile::remove(f);
        // Clears the services that the cases use, since the settings outlive a case. A case with
        // another service needs it added to this list, or it stays on for the cases that follow.
        for (const jobdata::SettingsLine* line :
             {&jobdata::extras::tracking, &jobdata::extras::insuredUpTo500, &jobdata::extras::signature,
              &jobdata::extras::restrictedDelivery, &jobdata::extras::returnReceipt})
            line->set(context.settings, QStringLiteral("f"));
        for (const jobdata::SettingsLine* line : c.services)
            line->set(context.settings, QStringLiteral("t"));
        // Set for each case, but only the first one insures anything; $100 is the top of the step
        // that costs 2.70.
        jobdata::extras::insuredValue.set(context.settings, QStringLiteral("100"));
        fillMailing("FMP", "3", "0", "meter", {{"MD", "None", 10}});
        const QString text = reportstest::noBlanks(printingtest::pdfLayoutText(printInstructions()));
        expectInOrder(text, c.lines);
        // The absent texts lose their blanks too, as the page's text has none. In the first case
        // this shows that the combined row replaces the plain "Signature Confirmation" row instead
        // of standing beside it.
        for (const QString& line : c.absent)
            EXPECT_FALSE(text.contains(reportstest::noBlanks(line))) << line.toStdString();
    }
}

// The incentives of the statement information come off the subtotal and its fees go on it, in
// whole cents, and the retail comparison is made against what is left.
TEST_F(FrontPage, IncentivesComeOffTheSubtotalAndFeesGoOnIt)
{
    // First-Class Package Service at 3 oz, 10 pieces by meter: 10 x 2.66, and signature
    // confirmation 10 x 2.55.
    jobdata::extras::signature.set(context.settings, QStringLiteral("t"));
    struct Case {
        const char* incentive;
        const char* fee;
        QStringList lines;   // printed in this order
    };
    // Both cases start from 26.60 + 25.50 = 52.10. In the second, with no incentive, the total is
    // 52.10 + 7.10 = 59.20 and the savings are 35.00 - 59.20 + 30.00 = 5.80.
    const Case cases[] = {
        {"10.00", "4.25",
         {"Subtotal Postage - Enter on front of form: $52.10**", "Less: Incentives $10.00", "Plus: Fees $4.25",
          // 52.10 - 10.00 + 4.25
          "Total Postage After Special Incentives and Fees: $46.35",
          // 10 x 3.50 retail - 46.35 + 30.00 of signature confirmation at retail
          "Your savings, compared to First Class retail (stamped) postage: $18.65"}},
        {"", "7.10",
         {"Subtotal Postage - Enter on front of form: $52.10**", "Plus: Fees $7.10",
          "Total Postage After Special Incentives and Fees: $59.20",
          "Your savings, compared to First Class retail (stamped) postage: $5.80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.incentive) + " " + c.fee);
        mailing.tables.emptyJobTables();
        for (const QString& f : pdfs())
            QFile::remove(f);
        // Both amounts are written in each case, so the 10.00 of the first does not remain in
        // force when the second leaves its incentive empty.
        jobdata::statement::incentiveAmt.set(context.settings, QLatin1String(c.incentive));
        jobdata::statement::feeAmt.set(context.settings, QLatin1String(c.fee));
        fillMailing("FMP", "3", "0", "meter", {{"MD", "None", 10}});
        const QString text = reportstest::noBlanks(printingtest::pdfLayoutText(printInstructions()));
        expectInOrder(text, c.lines);
    }
}

TEST_F(FrontPage, TheBannerStandsAtTheTopLeftAndTheTitlesBesideIt)
{
    // The banner the program ships.
    platform::folders().bitmapsFolder = QStringLiteral(ZELMORO_SHARE_DIR "/bitmaps/");
    fillMailing("SMKP", "5", "0", "imprint", {{"5D", "DNDC", 12}});
    // A very long list name is the hard case for the file line: if it were centred or set from the
    // right, its start would move left towards the banner.
    mailing.listFileName = QStringLiteral("a-list-whose-name-runs-on-and-on-for-ever-and-ever.csv");
    const auto firstWord = [](const std::vector<printingtest::Word>& words, const char* text) {
        for (const printingtest::Word& w : words)
            if (w.page == 1 && w.text == QLatin1String(text))
                return w;
        // The -1 stands for a word that is not on page 1. It fails the checks below by itself,
        // being neither above 0 nor to the right of the banner.
        return printingtest::Word{0, -1, -1, -1, -1, QString()};
    };
    // The same banner is expected on both printouts; only the first word of the title differs.
    for (const bool instructions : {true, false}) {
        SCOPED_TRACE(instructions ? "instructions" : "error report");
        for (const QString& f : pdfs())
            QFile::remove(f);
        prompts().queue(QStringLiteral("OK"));
        printMailPrep(instructions);
        ASSERT_EQ(pdfs().size(), 1);
        const QString pdf = pdfs().value(0);
        // The picture is kept whole, 375 x 105 pixels, on page 1.
        const QString images = QString::fromUtf8(printingtest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
        // Matches a row of the pdfimages list: page 1, any image number, the type, then width and
        // height in pixels. At 150 points wide, 375 pixels are 180 to the inch.
        EXPECT_TRUE(images.contains(QRegularExpression(QStringLiteral(R"(\n\s+1\s+\d+\s+image\s+375\s+105\s)"))))
            << images.toStdString();
        // "Software Settings:" starts at the banner's left edge; the title and the file line stand
        // clear of its 150 points.
        const std::vector<printingtest::Word> words = printingtest::pdfWords(pdf);
        const double left = firstWord(words, "Software").xMin;
        ASSERT_GT(left, 0);
        // The banner's 150 points are counted from the left edge of "Software", with 4 points more
        // as the gap to the title.
        EXPECT_GE(firstWord(words, instructions ? "Mail" : "Error").xMin, left + 150 + 4);
        EXPECT_GE(firstWord(words, "File:").xMin, left + 150 + 4);
    }

    // Without its picture the page is printed all the same.
    platform::folders().bitmapsFolder = home.path() + QStringLiteral("/nothing/");
    for (const QString& f : pdfs())
        QFile::remove(f);
    prompts().queue(QStringLiteral("OK"));
    printMailPrep(true);
    ASSERT_EQ(pdfs().size(), 1);
    // No image 375 pixels wide may be listed now, which shows that the picture found above came
    // from the bitmaps folder.
    EXPECT_FALSE(QString::fromUtf8(printingtest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdfs()[0]}))
                     .contains(QStringLiteral("375")));
    EXPECT_TRUE(printingtest::pdfLayoutText(pdfs()[0]).contains(QStringLiteral("Software Settings:")));
}

TEST_F(FrontPage, TheSoftwareSettingsLinesAreOneSizeEvenlySpacedAndClearOfTheirHeading)
{
    struct Case {
        const char* category;
        const char* weight;
        const char* firstWord;  // of the category line
        std::vector<Pkg> pkgs;
    };
    const std::vector<Case> cases = {
        {"SMKP", "5", "Marketing", {{"5D", "DNDC", 12}}},
        // the longest category line: the stack height of irregular Bound Printed Matter
        {"BIP", "20", "Bound", {{"5D", "DNDC", 12}}},
        // First-Class Package Service: the origin line without an entry
        {"FMP", "3", "First", {{"MD", "None", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        for (const QString& f : pdfs())
            QFile::remove(f);
        fillMailing(c.category, c.weight, "0", "imprint", c.pkgs);
        prompts().queue(QStringLiteral("OK"));
        printMailPrep(true);
        ASSERT_EQ(pdfs().size(), 1);
        const std::vector<printingtest::Word> words = printingtest::pdfWords(pdfs()[0]);
        // Records a failure itself when a word is missing, because the zeros it returns could
        // satisfy some of the comparisons below. A fatal ASSERT cannot be used here, as it needs a
        // function that returns nothing.
        const auto first = [&](const char* text) {
            for (const printingtest::Word& w : words)
                if (w.page == 1 && w.text == QLatin1String(text))
                    return w;
            ADD_FAILURE() << "no word " << text;
            return printingtest::Word{0, 0, 0, 0, 0, QString()};
        };
        const printingtest::Word heading = first("Settings:");
        // One word stands for each line, in order from top to bottom; the spacing checks below
        // depend on that order.
        const printingtest::Word lines[] = {first(c.firstWord), first("Originating"), first("Version")};
        for (const printingtest::Word& line : lines) {
            // The height of a word's box stands in for its font size, and the middle line is the
            // measure for the other two.
            EXPECT_NEAR(line.yMax - line.yMin, lines[1].yMax - lines[1].yMin, 0.01) << line.text.toStdString();
            EXPECT_GE(line.yMax - line.yMin, 10.0) << "a size still easy to read";
        }
        // Measured from top edge to top edge, with y growing down the page. Both distances are
        // held to 14 points, so the lines cannot be evenly spaced at some other pitch.
        EXPECT_NEAR(lines[1].yMin - lines[0].yMin, 14.0, 0.15);
        EXPECT_NEAR(lines[2].yMin - lines[1].yMin, 14.0, 0.15);
        EXPECT_GE(lines[0].yMin, heading.yMax) << "the category line stands below its heading";
        // The last line has to end above the first "Rejected" on the page, so the block keeps
        // clear of what follows as well as of its heading.
        EXPECT_LE(lines[2].yMax, first("Rejected").yMin);
    }
}

} // namespace
