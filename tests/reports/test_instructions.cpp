// The Mail Preparation Instructions and the Error Report printed to PDF and read back: the front
// page's summary and postage table with its totals, the containers with their bundles and ZIP
// codes, and the rejected pieces with the problem of each.
#include "jobdata/piecetable.h"
#include "jobdata/pricetables.h"
#include "labels/labels.h"
#include "reportstest.h"

#include <QImage>
#include <QTemporaryDir>
#include <optional>
#include <set>

#include <QFile>
#include <algorithm>

using reportstest::ReportsTest;

namespace {

using reportstest::noBlanks;

// Each of lines stands in the printed text, in this order, and none of absent does.
void expectLinesInOrder(const QString& text, const QStringList& lines, const QStringList& absent = {})
{
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = text.indexOf(noBlanks(line), at);
        EXPECT_GE(found, 0) << line.toStdString() << "\n" << text.toStdString();
        at = std::max(at, found);
    }
    for (const QString& line : absent)
        EXPECT_FALSE(text.contains(noBlanks(line))) << line.toStdString();
}

class Instructions : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        context.prices.loadPriceTables();
        jobdata::prefs::condenseZips.set(context.settings, QStringLiteral("t"));
    }

    // Marketing Parcels at 5 oz with permit imprint: two sacks, three bundles and their ZIP groups,
    // 46 valid pieces and two rejects.
    void sortedMailing(int extraZips = 0)
    {
        mailing.category.mailCategory = jobdata::Category::MarketingParcel;
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("5"));
        jobdata::mailtype::priceCategory.set(context.settings, QStringLiteral("0"));
        jobdata::statement::postageType.set(context.settings, QStringLiteral("imprint"));
        mailing.tables.levelMode = QStringLiteral("Bundles and Sacks");
        mailing.listFileName = QStringLiteral("spring.csv");
        mailing.tables.zipGroups.push_back({77002, 14, 0});
        mailing.tables.zipGroups.push_back({77003, 6, 0});
        mailing.tables.zipGroups.push_back({77004, 4, 0});
        mailing.tables.zipGroups.push_back({77005, 22, 0});
        // Further ZIP codes of the last bundle lengthen its list, a line for five.
        std::vector<int> lastBundle{4};
        for (int k = 0; k < extraZips; ++k) {
            mailing.tables.zipGroups.push_back({77006 + k, 1, 0});
            lastBundle.push_back(5 + k);
        }
        const auto pkg = [this](const char* level, const char* dest, const char* price, int count, std::vector<int> zips) {
            jobdata::Package p;
            p.pkgLevel = jobdata::levelFromText(QString::fromLatin1(level));
            p.pkgDest = QString::fromLatin1(dest);
            p.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(price));
            const int n = mailing.tables.appendPackage(p, zips);
            mailing.tables.package(n).pkgCount = count;
            return n;
        };
        const int a = pkg("5DG", "77002", "5D", 14, {1});
        const int b = pkg("3DG", "770", "SCF", 10, {2, 3});
        const int c = pkg("5DG", "77005", "NDC", 22, lastBundle);
        jobdata::Bag s1;
        s1.bagLevel = jobdata::Level::FiveDigit;
        s1.bagLabel = QStringLiteral("HOUSTON TX 77002");
        s1.bagDest = QStringLiteral("77002");
        s1.bagType = jobdata::ContainerKind::Sack;
        s1.bagEntry = jobdata::DestinationEntry::Dndc;
        s1.bagCount = 24;
        mailing.tables.appendBag(s1, {a, b});
        jobdata::Bag s2 = s1;
        s2.bagEntry = jobdata::DestinationEntry::None;
        s2.bagDest = QStringLiteral("77005");
        s2.bagLabel = QStringLiteral("HOUSTON TX 77005");
        s2.bagCount = 22;
        mailing.tables.appendBag(s2, {c});
        mailing.pieces.pieceCount = 48;
        mailing.pieces.rejectCount = 2;
        mailing.pieces.pieceZip = {0, 77002};
        mailing.pieces.rejectList = QStringList{QString(), QStringLiteral("12\t7700\t\t-2"), QStringLiteral("31\t99999\t\t-5")};
    }

    QString printedText()
    {
        const QStringList files = pdfs();
        if (files.size() != 1)
            return QStringLiteral("(%1 PDFs)").arg(files.size());
        return noBlanks(printingtest::pdfLayoutText(files[0]));
    }
};

TEST_F(Instructions, FrontPageShowsThePostageLinesAndTotalsWorkedOutByHand)
{
    sortedMailing();
    jobdata::statement::incentiveAmt.set(context.settings, QStringLiteral("1.00"));
    prompts().queue(QStringLiteral("OK"));  // print dialog
    printMailPrep(true);
    const QString text = printedText();

    for (const char* line : {
             "Mail Preparation Instructions",
             "File: spring.csv",
             "Marketing Mail Marketing Parcels - Commercial - 5 oz./pc.",
             "Originating Zip: 77001 - Entry: Local - Mailer ID: 123456",
             "Pieces rejected (not included in your mailing): 2",
             "Postage Form Information: (Use Form 3602-R.)",
             "Processing Category: Marketing Parcels",
             "Total Pieces: 46 Total Weight: 14.3750",
             "Number of Containers: 2 Sacks",
             "Postage Computation - Enter in Part G.",
             // 22 NDC pieces without entry: 1.006 x 22, 6.875 lb x 1.150
             "None NDC 1.006 22 $22.1320",
             "plus pounds 1.150 6.8750 $7.9063 $30.0383 $30.0383",
             // 14 5-digit pieces at DNDC: .599 x 14, 4.375 lb x .905
             "DNDC 5-digit .599 14 $8.3860",
             "plus pounds .905 4.3750 $3.9594 $12.3454 $12.3454",
             // 10 SCF pieces at DNDC: .692 x 10, 3.125 lb x .905
             "SCF .692 10 $6.9200",
             "plus pounds .905 3.1250 $2.8281 $9.7481 $9.7481",
             // 22.132 + 7.9063 + 8.386 + 3.9594 + 6.92 + 2.8281
             "Part G Total: $52.1318",
             // USPS Tracking (on by default for Marketing Mail): .39 x 46
             "Additional Postage - Enter in Part S.",
             "USPS Tracking .39 46 $17.9400 $17.9400",
             "Part S Total $17.9400",
             // 52.1318 + 17.94
             "Subtotal Postage - Enter on front of form: $70.07**",
             "Less: Incentives $1.00",
             "Total Postage After Special Incentives and Fees: $69.07",
             // 46 x 3.75 retail - 69.07; tracking costs nothing at retail
             "Your savings, compared to First Class retail (stamped) postage: $103.43",
         })
        EXPECT_TRUE(text.contains(noBlanks(QString::fromLatin1(line)))) << line << "\n" << text.toStdString();
}

TEST_F(Instructions, BodyListsEveryContainerWithItsTagPictureBundlesZipsAndRejects)
{
    struct Case {
        const char* category;
        const char* weight;
        QStringList lines;  // in this order
        QStringList absent;
    };
    const QStringList sacks = {
        "Make a 5-digit sack totaling 24 pieces in 77002:", "Label this sack as:", "HOUSTON TX",
        "All pieces in this sack are in the", "following postage categories:", "Sack # 1: 24 pc, #1 - 24",
        "Entry Discount: DNDC",
        "Presort Discount: Various",  // 5-digit and SCF packages
    };
    const Case cases[] = {
        // Irregular Bound Printed Matter below 160 oz is bundled.
        {"BIP", "20",
         QStringList{"Bound Printed Matter Irregular Parcels - Commercial - 100 pcs. per 5\" stack. - 20 oz./pc.",
                     "Bundling and Sacking Instructions for this Mailing:"}
             + sacks
             + QStringList{"This sack should contain the following bundles. Each bundle must be rubber-banded separately:",
                           "A 5-digit bundle of addresses in 77002, totaling 14 pieces.", "77002 14 pieces",
                           "A 3-digit bundle of addresses in 770, totaling 10 pieces.",
                           "77003 6 pieces 77004 4 pieces",  // 770 is split across bundles: no condensed entry
                           "Make a 5-digit sack totaling 22 pieces in 77005:", "Sack # 2: 22 pc, #25 - 46",
                           "Entry Discount: None", "Presort Discount: NDC",
                           "A 5-digit bundle of addresses in 77005, totaling 22 pieces."},
         {"770(all)", "should not be bundled"}},
        // Marketing Mail goes into its sacks loose: the ZIP codes of all packages share their lines.
        {"SMKP", "5",
         QStringList{"Sacking Instructions for this Mailing:"} + sacks
             + QStringList{"This sack should contain the following zip codes, which should not be bundled:",
                           "77002 14 pieces 77003 6 pieces 77004 4 pieces", "Presort Discount: NDC",
                           "77005 22 pieces"},
         {"bundle of addresses", "Bundling", "rubber-banded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        mailing.tables.emptyJobTables();
        for (const QString& f : pdfs())
            QFile::remove(f);
        sortedMailing();
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(c.category));
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(c.weight));
        prompts().queue(QStringLiteral("OK"));
        printMailPrep(true);
        const QString text = printedText();
        expectLinesInOrder(text, c.lines, c.absent);
        // Five ZIP entries fit a line without touching.
        const reportstest::PrintedWords words(pdfs().value(0));
        if (c.category == QLatin1String("SMKP"))
            EXPECT_EQ(words.checkLine({"77002 14 pieces", "77003 6 pieces", "77004 4 pieces"}, 4), "");
        else
            EXPECT_EQ(words.checkLine({"77003 6 pieces", "77004 4 pieces"}, 4), "");
        EXPECT_EQ(words.checkLine({"Record #", "Zip Code", "In This Mailing?", "Problem"}, 4), "");
        // The tag pictures carry the containers' barcodes (read once: the pictures do not depend
        // on the category).
        if (c.category != QLatin1String("BIP"))
            continue;
        QStringList codes = reportstest::decodedBarcodes(pdfs().value(0), 2);
        codes.sort();
        EXPECT_EQ(codes, (QStringList{labels::createSackCode(mailing, context.settings, 1),
                                      labels::createSackCode(mailing, context.settings, 2)}));
    }

    // The reject listing follows the body.
    const QString text = printedText();
    for (const char* line : {
             "Rejected Pieces:",
             "Record # Zip Code In This Mailing? Problem",
             "12 7700 rejected Zip code is too long or too short.",
             "31 99999 rejected There is no zip code that starts with 999.",
         })
        EXPECT_TRUE(text.contains(noBlanks(QString::fromLatin1(line)))) << line << "\n" << text.toStdString();
}

// With condensed ZIP lists a 3-digit area is one entry, at its first ZIP code, where one bundle
// holds all its ZIP groups and more than one piece; otherwise its ZIP codes are listed each.
TEST_F(Instructions, AWholeThreeDigitAreaOfOneBundleIsOneEntryInTheCondensedList)
{
    struct Case {
        const char* condense;
        QStringList lines;  // in this order
        QStringList absent;
    };
    const Case cases[] = {
        {"t",
         {"A 5-digit bundle of addresses in 77002, totaling 14 pieces.", "77002 14 pieces",
          "A 3-digit bundle of addresses in 770, totaling 23 pieces.",
          // 770 has 77002 in the other bundle; 771 is whole here (its negative ZIP counted too);
          // 772 is a single piece; 773 has a ZIP group in no bundle.
          "77003 6 pieces", "77004 4 pieces", "771(all) 7 pieces", "77201 1 piece", "77301 2 pieces",
          "A 5-digit bundle of addresses in 77501, totaling 9 pieces.", "775(all) 9 pieces"},
         {"770(all)", "77101 3 pieces", "77102 2 pieces", "77103 2 pieces", "772(all)", "773(all)", "77302 3 pieces",
          "77501 4 pieces", "77502 5 pieces"}},
        {"f",
         {"77003 6 pieces", "77004 4 pieces", "77101 3 pieces", "77102 2 pieces", "77103 2 pieces",
          "77201 1 piece", "77301 2 pieces", "77501 4 pieces", "77502 5 pieces"},
         {"(all)", "77302 3 pieces"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condense);
        for (const QString& f : pdfs())
            QFile::remove(f);
        sortedMailing();
        mailing.tables.emptyJobTables();
        mailing.category.mailCategory = jobdata::Category::BoundPrintedIrregular;
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("20"));
        jobdata::prefs::condenseZips.set(context.settings, QString::fromLatin1(c.condense));
        for (const int zip : {77002, 77003, 77004, 77101, 77102, -77103, 77201, 77301, 77302, 77501, 77502})
            mailing.tables.zipGroups.push_back({zip, 0, 0});
        const int counts[] = {0, 14, 6, 4, 3, 2, 2, 1, 2, 3, 4, 5};
        for (int g = 1; g <= mailing.tables.zipGroupTotal(); ++g)
            mailing.tables.zipGroup(g).zipGroupCount = counts[g];
        const auto bundle = [this](jobdata::Level level, const char* dest, const char* price, int count, std::vector<int> zips) {
            jobdata::Package p;
            p.pkgLevel = level;
            p.pkgDest = QString::fromLatin1(dest);
            p.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(price));
            const int n = mailing.tables.appendPackage(p, zips);
            mailing.tables.package(n).pkgCount = count;
            return n;
        };
        // The bundles of the first sack stand apart in the table: the second sack's comes between.
        const int a = bundle(jobdata::Level::FiveDigit, "77002", "5D", 14, {1});
        const int d = bundle(jobdata::Level::FiveDigit, "77501", "5D", 9, {10, 11});
        const int b = bundle(jobdata::Level::ThreeDigit, "770", "SCF", 23, {2, 3, 4, 5, 6, 7, 8});
        jobdata::Bag s1;
        s1.bagLevel = jobdata::Level::ThreeDigit;
        s1.bagLabel = QStringLiteral("HOUSTON TX 770");
        s1.bagDest = QStringLiteral("770");
        s1.bagType = jobdata::ContainerKind::Sack;
        s1.bagCount = 37;
        mailing.tables.appendBag(s1, {a, b});
        jobdata::Bag s2 = s1;
        s2.bagLevel = jobdata::Level::FiveDigit;
        s2.bagLabel = QStringLiteral("HOUSTON TX 77501");
        s2.bagDest = QStringLiteral("77501");
        s2.bagCount = 9;
        mailing.tables.appendBag(s2, {d});
        prompts().queue(QStringLiteral("OK"));
        printMailPrep(true);
        const QString text = printedText();
        expectLinesInOrder(text, c.lines, c.absent);
        // An area's entry stands once, however many ZIP groups it has: 771 and 775.
        EXPECT_EQ(text.count(QStringLiteral("(all)")), c.condense[0] == 't' ? 2 : 0);
    }
}

TEST_F(Instructions, TheContainerParagraphSpeaksOfTheContainerItsLevelAndItsDiscounts)
{
    struct Case {
        const char* level;
        const char* dest;
        const char* label;
        const char* type;
        int pieces;
        std::vector<const char*> prices;  // of the container's packages
        QStringList lines;                // in this order
    };
    const Case cases[] = {
        // A tray has no type word and no article.
        {"5DG", "12345", "SCHENECTADY NY 12345", "T", 12, {"5D"},
         {"Make 5-digit totaling 12 pieces in 12345:", "Label this as:", "All pieces in this are in the",
          "Presort Discount: 5-Digit", "This should contain the following bundles. Each bundle must be rubber-banded"}},
        {"NDC", "DALLAS TX", "NDC DALLAS TX 752", "S", 1, {"NDC"},
         {"Make an NDC sack totaling 1 piece in NDC DALLAS TX:", "Presort Discount: NDC"}},
        {"MNDC", "", "MIXED NDC DALLAS TX 752", "S", 9, {"MNDC", "MD"},
         {"Make a mixed ndc sack totaling 9 pieces in the remaining zip codes:", "Presort Discount: Mixed"}},
        {"3DGS", "003", "SPRINGFIELD MA 010", "S", 7, {"3B", "5D"},
         {"Make a 3-digit scheme sack totaling 7 pieces in scheme 003:", "Presort Discount: Various"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        mailing.tables.emptyJobTables();
        for (const QString& f : pdfs())
            QFile::remove(f);
        sortedMailing();
        mailing.tables.emptyJobTables();
        mailing.category.mailCategory = jobdata::Category::BoundPrintedIrregular;
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("20"));
        std::vector<int> packages;
        for (const char* price : c.prices) {
            jobdata::Package p;
            p.pkgLevel = jobdata::Level::FiveDigit;
            p.pkgDest = QString::fromLatin1(c.dest);
            p.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(price));
            packages.push_back(mailing.tables.appendPackage(p));
            mailing.tables.package(packages.back()).pkgCount = c.pieces;
        }
        jobdata::Bag b;
        b.bagLevel = jobdata::levelFromText(QString::fromLatin1(c.level));
        b.bagDest = QString::fromLatin1(c.dest);
        b.bagLabel = QString::fromLatin1(c.label);
        b.bagType = jobdata::containerKindFromText(QString::fromLatin1(c.type));
        b.bagEntry = jobdata::DestinationEntry::Dscf;
        b.bagCount = c.pieces;
        mailing.tables.appendBag(b, packages);
        prompts().queue(QStringLiteral("OK"));
        printMailPrep(true);
        const QString text = printedText();
        expectLinesInOrder(text, c.lines);
    }
}

TEST_F(Instructions, EachContainerOnAPageOfItsOwnWhenThePreferencesSaySo)
{
    for (const char* perPage : {"f", "t"}) {
        SCOPED_TRACE(perPage);
        mailing.tables.emptyJobTables();
        for (const QString& f : pdfs())
            QFile::remove(f);
        sortedMailing();
        jobdata::prefs::sackPerPage.set(context.settings, QString::fromLatin1(perPage));
        jobdata::prefs::listRejects.set(context.settings, QStringLiteral("f"));
        prompts().queue(QStringLiteral("OK"));
        printMailPrep(true);
        ASSERT_EQ(pdfs().size(), 1);
        // The front page, then both containers on page 2, or each on a page of its own.
        EXPECT_EQ(printingtest::pdfPages(pdfs()[0]), perPage[0] == 't' ? 3 : 2);
    }
}

TEST_F(Instructions, ErrorReportGivesEveryRejectCodeItsProblem)
{
    mailing.category.mailCategory = jobdata::Category::MarketingMachinable;
    jobdata::setMailtypeCategories(mailing.category);
    mailing.pieces.pieceCount = 9;
    mailing.pieces.rejectCount = 8;
    mailing.pieces.pieceZip = {0, -300000};
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));
    mailing.pieces.rejectList = QStringList{QString(),
                                      QStringLiteral("1\t0\t\t-3"),
                                      QStringLiteral("2\t7700\t\t-2"),
                                      QStringLiteral("3\t00012\t\t-5"),
                                      QStringLiteral("4\t77002-12\t\t-6"),
                                      QStringLiteral("5\t77002\tX\t-7"),
                                      QStringLiteral("6\t77003\t\t-8"),
                                      QStringLiteral("7\t77004\t\t-9")};
    prompts().queue(QStringLiteral("OK"));
    printMailPrep(false);
    const QString text = printedText();
    for (const char* line : {
             "Error Report",
             "Pieces rejected (not included in your mailing): 7",  // the heading line is no piece
             "1 0 rejected -3",
             "2 7700 rejected Zip code is too long or too short.",
             "3 00012 rejected There is no zip code that starts with 000.",
             "4 77002-12 rejected Zip+4 is missing or invalid.",
             "5 77002 rejected Delivery point code is missing or invalid.",
             "6 77003 rejected Tracking number in mailing list file is invalid.",
             "7 77004 rejected Duplicate tracking number.",
         })
        EXPECT_TRUE(text.contains(noBlanks(QString::fromLatin1(line)))) << line << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u"PostageComputation"));
}

// The height (points from the paper's top) of the first rule across the page below the top of a
// word, as the printed page shows it: a row of dark pixels at 144 dpi running most of the way from
// the word's left edge over 400 points.
namespace {

std::optional<double> ruleBelow(const QString& pdf, const printingtest::Word& word)
{
    QTemporaryDir dir;
    const QString prefix = dir.path() + QStringLiteral("/page");
    printingtest::run(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-gray"), QStringLiteral("-f"),
                       QString::number(word.page), QStringLiteral("-l"), QString::number(word.page),
                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    const QImage image(prefix + QStringLiteral(".png"));
    if (image.isNull())
        return std::nullopt;
    const int left = int(word.xMin * 2);
    const int width = 800;
    for (int y = int(word.yMin * 2); y < std::min(image.height(), int(word.yMin * 2) + 80); ++y) {
        int dark = 0;
        for (int x = left; x < std::min(image.width(), left + width); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        if (dark > width * 9 / 10)
            return y / 2.0;
    }
    return std::nullopt;
}

} // namespace

// The rejected pieces are a table: its heading and all its rows in one size, the rows 12 points
// apart (too close for 13-point type), the longest problem within the paper, each row's cells on
// one line, the Problem heading over its column, and the heading on the page of the first row
// wherever the body before it ends.
TEST_F(Instructions, TheRejectTableIsOneSizeAndItsHeadingStaysWithItsRows)
{
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));
    const char* const codes[] = {"-2", "-5", "-8", "-9"};
    const char* const zips[] = {"7700", "99999", "77002", "77003"};
    // The body's end moves down a line for every five further ZIP codes, over the height of
    // the reject table's title, notes, heading and first row.
    for (int extra = 0; extra <= 60; extra += 5) {
        SCOPED_TRACE(extra);
        mailing.tables.emptyJobTables();
        for (const QString& f : pdfs())
            QFile::remove(f);
        sortedMailing(extra);
        QStringList rejects{QString()};
        for (int k = 0; k < 30; ++k)
            rejects << QStringLiteral("%1\t%2\t\t%3").arg(5001 + k).arg(QLatin1String(zips[k % 4]), QLatin1String(codes[k % 4]));
        mailing.pieces.rejectList = rejects;
        prompts().queue(QStringLiteral("OK"));
        printMailPrep(true);
        ASSERT_EQ(pdfs().size(), 1);
        const std::vector<printingtest::Word> words = printingtest::pdfWords(pdfs()[0]);
        const auto heading = std::find_if(words.begin(), words.end(), [](const printingtest::Word& w) { return w.text == u"Record"; });
        ASSERT_NE(heading, words.end());
        const double size = heading->yMax - heading->yMin;
        const auto problem = std::find_if(words.begin(), words.end(), [](const printingtest::Word& w) { return w.text == u"Problem"; });
        ASSERT_NE(problem, words.end());
        // Every entry of the ZIP lists ("77006 1 piece"), whatever its line, is set in one size.
        std::set<int> entrySizes;  // in tenths of a point
        for (size_t k = 0; k + 2 < words.size(); ++k) {
            if (QRegularExpression(QStringLiteral("^\\d{5}$")).match(words[k].text).hasMatch()
                && QRegularExpression(QStringLiteral("^\\d+$")).match(words[k + 1].text).hasMatch()
                && (words[k + 2].text == u"piece" || words[k + 2].text == u"pieces"))
                for (size_t j = k; j <= k + 2; ++j)
                    entrySizes.insert(int(std::lround((words[j].yMax - words[j].yMin) * 10)));
        }
        EXPECT_EQ(entrySizes.size(), 1u) << QStringList([&] { QStringList l; for (const int e : entrySizes) l << QString::number(e); return l; }()).join(u' ').toStdString();
        // The rule under the heading passes below its words, not through them.
        const std::optional<double> rule = ruleBelow(pdfs()[0], *heading);
        ASSERT_TRUE(rule.has_value());
        EXPECT_GE(*rule, heading->yMax) << "the rule cuts through the heading";
        int rows = 0;
        for (const printingtest::Word& record : words) {
            if (!QRegularExpression(QStringLiteral("^50\\d\\d$")).match(record.text).hasMatch())
                continue;
            if (++rows == 1) {
                EXPECT_EQ(record.page, heading->page) << "the heading stands alone at the foot of page " << heading->page;
            }
            for (const printingtest::Word& w : words) {
                if (w.page != record.page || std::abs(w.yMax - record.yMax) > 3)
                    continue;
                EXPECT_NEAR(w.yMax - w.yMin, size, 0.05) << w.text.toStdString() << " in the row of " << record.text.toStdString();
                EXPECT_NEAR(w.yMin, record.yMin, 0.3) << w.text.toStdString() << " in the row of " << record.text.toStdString();
                EXPECT_LE(w.xMax, 612) << w.text.toStdString();
                // The problem's first word stands under its heading.
                if (w.text == u"Zip" || w.text == u"There" || w.text == u"Tracking" || w.text == u"Duplicate") {
                    EXPECT_NEAR(w.xMin, problem->xMin, 0.5) << w.text.toStdString();
                }
            }
        }
        EXPECT_EQ(rows, 30);
    }
}

TEST_F(Instructions, MissingMailerIdPrintsNothing)
{
    sortedMailing();
    jobdata::mailer::mailerId.set(context.settings, QStringLiteral("12345"));
    printMailPrep(true);
    ASSERT_EQ(prompts().records().size(), 1u);
    EXPECT_EQ(prompts().records()[0].text,
              u"Sorry, you must fill in your USPS Mailer ID and your company name before you can print this report."
              " Please go to the Mailer Information screen under Settings to do this.");
    EXPECT_TRUE(pdfs().isEmpty());
}

} // namespace
