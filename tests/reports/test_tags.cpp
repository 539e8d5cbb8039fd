// Tray and sack tags: the card's texts and its container barcode read back from the PDF, the rows
// of ten to a sheet, the destination and entry texts, and what stops the printout.
#include "jobdata/mailing.h"
#include "labels/labels.h"
#include "presort/contentid.h"
#include "reportstest.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

using reportstest::ReportsTest;

namespace {

// A PDF's text with every run of blanks made one blank (pdftotext lays columns out with blanks).
QString oneSpaced(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return QString(text).replace(blanks, QStringLiteral(" "));
}

class Tags : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // Bound Printed Matter irregular parcels: every level but NDC has a content identifier.
        mailing.category.mailCategory = jobdata::Category::BoundPrintedIrregular;
        jobdata::setMailtypeCategories(mailing.category);
    }

    // Seven containers: 5-digit sacks, a 3-digit sack whose line names its prefix before a "!",
    // a tray and a mixed NDC sack with a mark after "*".
    void sevenContainers()
    {
        addContainer("5DG", "NEW YORK NY 10001", 12);
        addContainer("5DG", "HOUSTON TX 77001", 3);
        addContainer("5DG", "HOUSTON TX 77002", 1);
        addContainer("3DG", "SAN JUAN PR 006! 009", 5, "S", "3D");
        addContainer("3DG", "CHICAGO IL 606", 7, "T", "3D");
        addContainer("NDC", "NDC DALLAS TX 752", 4, "S", "NDC");
        addContainer("MNDC", "MIXED NDC DALLAS TX 752*LATE", 9, "S", "MNDC");
    }
};

TEST_F(Tags, EveryContainerGetsOneTagWhoseBarcodeIsItsContainerCode)
{
    sevenContainers();
    mailing.jobId = QStringLiteral("SPRING");
    prompts().queue(QStringLiteral("OK"));  // tag stock
    prompts().queue(QStringLiteral("OK"));  // print dialog
    traySackTags();

    ASSERT_EQ(prompts().records().size(), 2u);
    EXPECT_EQ(prompts().records()[0].text, reports::tagStockMessage());
    EXPECT_EQ(prompts().records()[0].text,
              u"Please put tag stock in your printer.\r\rWe recommend standard business card sheets, available from"
              " most office supply stores.\r\rClick OK to print.");
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QFileInfo(files[0]).fileName().startsWith(u"Job SPRING Sack Tags")) << files[0].toStdString();
    EXPECT_EQ(printingtest::pdfPages(files[0]), 1) << "seven tags fit one sheet of ten";

    const QString text = oneSpaced(printingtest::pdfLayoutText(files[0]));
    const char* containerLines[] = {
        "Sack # 1: 12 pc, #1 - 12", "Sack # 2: 3 pc, #13 - 15", "Sack # 3: 1 pc, #16 - 16",
        "Sack # 4: 5 pc, #17 - 21", "Sack # 5: 7 pc, #22 - 28", "Sack # 6: 4 pc, #29 - 32",
        "Sack # 7: 9 pc, #33 - 41",
    };
    for (const char* line : containerLines)
        EXPECT_EQ(text.count(QString::fromLatin1(line)), 1) << line << "\n" << text.toStdString();
    for (const char* shown : {"NEW YORK NY", "10001", "SAN JUAN PR", "006", "CHICAGO IL", "606", "HOUSTON TX",
                              "Job ID: SPRING", "123456"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown;
    // The company, cut to leave room for the entry facility, and the Mailer ID beside it.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("ACME P[A-Z ]* HOUSTON TX 77001 123456"))), 7);
    EXPECT_FALSE(text.contains(u"SAN JUAN PR 006")) << "the prefix is printed large, not in the destination line";
    EXPECT_TRUE(text.contains(presort::cinVerbage(mailing.category, context.settings, jobdata::Level::MixedNdc) + QStringLiteral(" LATE")));

    // Container 1: ZIP 10001, its content identifier and 7, Mailer ID 123456, serial 1200 as
    // 8 digits and the final 1, printed in groups of 9, 6 and 9.
    const QString first = labels::createSackCode(mailing, context.settings, 1);
    EXPECT_TRUE(first.startsWith(u"10001") && first.endsWith(u"123456000012001")) << first.toStdString();
    EXPECT_TRUE(text.contains(first.left(9) + u' ' + first.mid(9, 6) + u' ' + first.mid(15)));

    // Every container with a 24-digit code has its barcode; the NDC sack, whose level has no
    // content identifier here, gets its card with the digits but no barcode.
    QStringList expected;
    for (int i = 1; i < mailing.tables.bagCounter(); ++i)
        if (labels::createSackCode(mailing, context.settings, i).size() == 24)
            expected << labels::createSackCode(mailing, context.settings, i);
    EXPECT_EQ(expected.size(), 6);
    EXPECT_EQ(labels::createSackCode(mailing, context.settings, 6), u"7520007123456000012051");
    EXPECT_TRUE(text.contains(u"7520007123456000012051"));
    QStringList decoded = reportstest::decodedBarcodes(files[0]);
    decoded.sort();
    expected.sort();
    EXPECT_EQ(decoded, expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("00600") + presort::cinCode(mailing.category, context.settings, jobdata::Level::ThreeDigit).left(3) + u'7'
                                  + QStringLiteral("123456000012031")))
        << "the 3-digit sack of 006! 009 is coded for prefix 006";
}

TEST_F(Tags, TwelveContainersFillASheetAndContinueOnTheNext)
{
    for (int i = 0; i < 12; ++i)
        addContainer("5DG", "HOUSTON TX 77001", 2);
    jobdata::mailer::mailerId.set(context.settings, QStringLiteral("912345678"));
    prompts().queue(QStringLiteral("OK"));
    prompts().queue(QStringLiteral("OK"));
    traySackTags();
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QFileInfo(files[0]).fileName().startsWith(u"Zelmoro Sack Tags"));
    EXPECT_EQ(printingtest::pdfPages(files[0]), 2);
    const QStringList pages = oneSpaced(printingtest::pdfLayoutText(files[0])).split(u'\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(u"Sack # 10:") && !pages[0].contains(u"Sack # 11:"));
    EXPECT_TRUE(pages[1].contains(u"Sack # 11: 2 pc, #21 - 22") && pages[1].contains(u"Sack # 12: 2 pc, #23 - 24"));
    // A 9-digit Mailer ID: the serial in 5 digits and the final 8, digits in groups of 9, 9 and 6.
    const QString code = labels::createSackCode(mailing, context.settings, 12);
    EXPECT_TRUE(code.endsWith(u"912345678012118")) << code.toStdString();
    EXPECT_TRUE(pages[1].contains(code.left(9) + u' ' + code.mid(9, 9) + u' ' + code.mid(18)));
    QStringList decoded = reportstest::decodedBarcodes(files[0]);
    EXPECT_EQ(decoded.size(), 12);
    EXPECT_TRUE(decoded.contains(code));
}

TEST_F(Tags, TagsStayOnThePaper)
{
    sevenContainers();
    // A destination line long enough to reach the large ZIP beside it.
    addContainer("MADC", "MXD ADC NORTH HOUSTON TX 773", 9, "S", "MD");
    prompts().queue(QStringLiteral("OK"));
    prompts().queue(QStringLiteral("OK"));
    traySackTags();
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    for (const printingtest::Word& w : printingtest::pdfWords(files[0])) {
        EXPECT_GE(w.xMin, 18) << w.text.toStdString();
        EXPECT_LE(w.xMax, 612 - 18) << w.text.toStdString();
        EXPECT_GE(w.yMin, 18) << w.text.toStdString();
        EXPECT_LE(w.yMax, 792 - 18) << w.text.toStdString();
    }
    // The destination, content, company and container lines stand closer than their type, and a
    // long destination line reaches the ZIP: they are set smaller, so that no word runs into another.
    const QStringList collisions = printingtest::pdfCollisions(files[0]);
    EXPECT_TRUE(collisions.isEmpty()) << collisions.mid(0, 10).join(u'\n').toStdString();
    // The first row begins 36 points below the paper's top edge: the 27 pt ZIP sits at its top.
    const auto words = printingtest::pdfWords(files[0]);
    const auto zip = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == u"10001"; });
    ASSERT_NE(zip, words.end());
    EXPECT_NEAR((zip->xMin + zip->xMax) / 2, 58 + 204.75, 1.5);
    EXPECT_NEAR((zip->yMin + zip->yMax) / 2, 36 + 16.1, 4);
}

TEST_F(Tags, RowsOfTwoAndTheCuttingBoxOnARecordingPrinter)
{
    sevenContainers();
    jobdata::prefs::tagCuttingBox.set(context.settings, QStringLiteral("t"));
    auto* recorder = new printing::RecordingCanvas({{300, 300}, {600, 600}}, {600, 600});
    printing::setActiveCanvas(std::unique_ptr<printing::Canvas>(recorder));
    prompts().queue(QStringLiteral("OK"));
    prompts().queue(QStringLiteral("OK"));
    traySackTags();
    const double s = 600.0 / 72;
    const auto dx = [&](double p) { return printing::roundHalfEven(p * s); };
    std::vector<QRect> boxes;
    for (const printing::RecordedCall& c : recorder->calls())
        if (c.kind == printing::RecordedCall::Rect && c.stroke.style == Qt::DashLine)
            boxes.push_back(c.rect);
    ASSERT_EQ(boxes.size(), 7u);
    const int left = dx(58) - dx(18), right = dx(310) - dx(18);
    const int top = printing::roundHalfEven(36 * s - dx(18));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(boxes[std::size_t(i)].left(), (i % 2 == 0 ? left : right) + dx(-4)) << i;
        EXPECT_EQ(boxes[std::size_t(i)].top(), top + (i / 2) * dx(144)) << i;
    }
}

TEST_F(Tags, RangeFromThePrintDialogDrawsOnlyItsPages)
{
    for (int i = 0; i < 25; ++i)
        addContainer("5DG", "HOUSTON TX 77001", 1);
    auto* recorder = new printing::RecordingCanvas({}, {600, 600});
    printing::setActiveCanvas(std::unique_ptr<printing::Canvas>(recorder));
    prompts().queue(QStringLiteral("OK"));
    prompts().queue(QStringLiteral("OK pages 2-2 copies 2"));
    traySackTags();
    const auto documents = recorder->documents();
    ASSERT_EQ(documents.size(), 2u) << "two copies";
    for (const auto& doc : documents) {
        ASSERT_EQ(doc.size(), 1u) << "only page 2, on the first sheet";
        EXPECT_TRUE(doc[0].contains(QStringLiteral("Sack # 11:  1 pc,  #11 - 11")));
        EXPECT_TRUE(doc[0].contains(QStringLiteral("Sack # 20:  1 pc,  #20 - 20")));
        EXPECT_FALSE(doc[0].join(u'|').contains(u"Sack # 21:"));
    }
}

TEST_F(Tags, NothingPrintsWithoutCompanyAndMailerIdOrWhenTheUserCancels)
{
    addContainer("5DG", "HOUSTON TX 77001", 1);
    const QString message = QStringLiteral(
        "Sorry, you must fill in your USPS Mailer ID and your company name before you can print"
        " tags for a barcoded or parcel mailing. Please go to the Mailer Information screen under"
        " Settings to do this.");
    struct Case {
        const char* company;
        const char* mailerId;
    } refused[] = {{"", "123456"}, {"Acme", ""}, {"Acme", "12345"}, {"Acme", "812345678"}, {"Acme", "1234567"}};
    for (const Case& c : refused) {
        prompts().clear();
        jobdata::statement::holderName.set(context.settings, QString::fromLatin1(c.company));
        jobdata::mailer::mailerId.set(context.settings, QString::fromLatin1(c.mailerId));
        traySackTags();
        ASSERT_EQ(prompts().records().size(), 1u) << c.mailerId;
        EXPECT_EQ(prompts().records()[0].text, message);
    }
    jobdata::statement::holderName.set(context.settings, QStringLiteral("Acme"));
    jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456"));
    prompts().clear();
    prompts().queue(QStringLiteral("Cancel"));  // no tag stock at hand
    traySackTags();
    EXPECT_EQ(prompts().records().size(), 1u) << "no print dialog after Cancel";
    prompts().queue(QStringLiteral("OK"));
    prompts().queue(QStringLiteral("Cancel"));  // the print dialog
    traySackTags();
    EXPECT_TRUE(pdfs().isEmpty());
}

TEST_F(Tags, InsideThePrintRunTheTagsFollowTheChoiceAndTakeNoDialog)
{
    addContainer("5DG", "HOUSTON TX 77001", 1);
    printing::PrintRun run{.printAllMode = true};
    reports::setCommandLineWord([] { return QStringLiteral("NOWARN"); });
    jobdata::prefs::printTags.set(context.settings, QStringLiteral("f"));
    traySackTags(run);
    EXPECT_TRUE(pdfs().isEmpty());
    jobdata::prefs::printTags.set(context.settings, QStringLiteral("t"));
    run.printPageCount = 4;
    traySackTags(run);
    EXPECT_TRUE(prompts().records().empty()) << "no tag stock question with NOWARN, no print dialog in the run";
    EXPECT_EQ(pdfs().size(), 1);
    EXPECT_EQ(run.printPageCount, 5) << "the run's page count runs on";
}

TEST(TagTexts, DestinationLineAndZip)
{
    struct Case {
        const char* label;
        const char* zip;
        const char* line;
    } cases[] = {
        {"new york ny 10001", "10001", "NEW YORK NY"},
        {"Chicago IL 606", "606", "CHICAGO IL"},
        {"Somewhere XX 123! 456", "123", "SOMEWHERE XX"},
        {"MIXED NDC DALLAS TX 752*LATE", "752", "MIXED NDC DALLAS TX"},
        {"77001", "77001", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const reports::TagDestination d = reports::tagDestination(QString::fromLatin1(c.label));
        EXPECT_EQ(d.zip, QString::fromLatin1(c.zip)) << c.label;
        EXPECT_EQ(d.line, QString::fromLatin1(c.line)) << c.label;
    }
    EXPECT_EQ(reports::barcodeDigits(QStringLiteral("100016017123456000012021"), true), u"100016017 123456 000012021");
    EXPECT_EQ(reports::barcodeDigits(QStringLiteral("100016017912345678012028"), false), u"100016017 912345678 012028");
    EXPECT_EQ(reports::barcodeDigits(QStringLiteral("12345"), true), u"12345");
}

TEST_F(Tags, EntryFacilityOfTheCompanyLine)
{
    // Prefix 770 of the fixture set: SCF line, NDC line 4; a negative chart value counts by its
    // absolute value and a value past the list's end gives no text instead of a crash.
    jobdata::mailer::entryKind.set(context.settings, QStringLiteral("0"));
    EXPECT_EQ(reports::entrypoint(context), u"HOUSTON TX 77001");
    jobdata::mailer::entryKind.set(context.settings, QStringLiteral("2"));
    context.references.asfChart[770] = 0;
    context.references.ndcChart[770] = -4;
    EXPECT_EQ(reports::entrypoint(context), u"DALLAS TX 752");
    context.references.ndcChart[770] = -400;
    EXPECT_EQ(reports::entrypoint(context), u"");
    jobdata::mailer::entryKind.set(context.settings, QStringLiteral("1"));
    context.references.scfChart[770] = -context.references.scfChart[770];
    EXPECT_EQ(reports::entrypoint(context), presort::listLine(context.references.scfList, std::abs(context.references.scfChart[770])));
    EXPECT_FALSE(reports::entrypoint(context).isEmpty());
    jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("7700"));
    EXPECT_EQ(reports::entrypoint(context), u"");

    printing::RecordingCanvas canvas;
    canvas.setFont(QStringLiteral("Arial"), 8);
    const int width = printing::roundHalfEven(117.9 * 600 / 72);
    EXPECT_EQ(reports::companyLine(canvas, QStringLiteral("Acme"), QStringLiteral("HOUSTON TX 77001"), width),
              u"ACME HOUSTON TX 77001");
    const QString longName = QStringLiteral("Acme Parcels and Sons International");
    const QString cut = reports::companyLine(canvas, longName, QStringLiteral("HOUSTON TX 77001"), width);
    EXPECT_TRUE(cut.startsWith(u"ACME") && cut.endsWith(u" HOUSTON TX 77001") && cut.size() < longName.size() + 17);
    EXPECT_EQ(reports::companyLine(canvas, QStringLiteral("Acme"), QString(80, u'W'), width), u"");
    // A company name of a million characters keeps the start the ordinary long one keeps.
    EXPECT_EQ(reports::companyLine(canvas, longName + QString(1 << 20, u'x'), QStringLiteral("HOUSTON TX 77001"), width),
              cut);
}

} // namespace
