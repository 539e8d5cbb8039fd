// The postal sorting lists: prefixes condensed into runs, the lists of the reference tables from
// their first to their last label, wrapping and page breaks of long lists.
#include "reportstest.h"

#include "presort/zonechart.h"

#include <QLocale>

using reportstest::ReportsTest;

namespace {

// The date of the test clock as the header lines show it.
QString today()
{
    return QLocale::system().toString(QDate(2026, 12, 12), QLocale::ShortFormat);
}

class SortingLists : public ReportsTest {
protected:
    printing::RecordingCanvas* record()
    {
        auto* recorder = new printing::RecordingCanvas({}, {600, 600});
        printing::setActiveCanvas(std::unique_ptr<printing::Canvas>(recorder));
        return recorder;
    }
};

TEST(BuildZipList, RunsOfPrefixes)
{
    std::vector<int> chart(1000, 0);
    for (int p = 5; p <= 10; ++p)
        chart[std::size_t(p)] = 7;
    for (int p = 12; p <= 14; ++p)
        chart[std::size_t(p)] = -7;  // a marked prefix still belongs to its label
    chart[0] = 7;                    // prefix 0 is never listed
    chart[999] = 3;
    chart[997] = 2;
    chart[998] = 2;
    chart[500] = 9;
    EXPECT_EQ(reports::BuildZipList(7, chart), u"005-010, 012-014");
    EXPECT_EQ(reports::BuildZipList(3, chart), u"999");
    EXPECT_EQ(reports::BuildZipList(2, chart), u"997-998");
    EXPECT_EQ(reports::BuildZipList(9, chart), u"500");
    EXPECT_EQ(reports::BuildZipList(4, chart), u"");
    EXPECT_EQ(reports::BuildZipList(7, std::vector<int>(20, 7)), u"001-019") << "a short chart ends the prefixes";
}

TEST_F(SortingLists, FirstAndLastLabelsOfEachListAgainstTheTables)
{
    struct Case {
        int kind;
        const char* title;
        const char* firstZips;
        const char* firstLabel;
    } cases[] = {
        {17, "NDCs - FIRST SET EDITION 2018-07 Version", "005, 100-101", "NDC NEW JERSEY NJ 070"},
        {1, "Three-Digit Areas - FIRST SET EDITION 2018-07 Version", "005", "HOLTSVILLE NY"},
    };
    for (const Case& c : cases) {
        auto* recorder = record();
        prompts().queue(QStringLiteral("OK"));
        reports::printLabelLists(context, c.kind);
        const QStringList texts = recorder->texts();
        ASSERT_GE(texts.size(), 3) << c.kind;
        EXPECT_EQ(texts[0], QString::fromLatin1(c.title) + QStringLiteral(" - ") + today()) << c.kind;
        EXPECT_EQ(texts[1], QString::fromLatin1(c.firstZips));
        EXPECT_EQ(texts[2], QString::fromLatin1(c.firstLabel));
        EXPECT_EQ(recorder->calls().front().text, QStringLiteral("Postal Sorting List - ") + QString::fromLatin1(c.title));
    }
    auto* recorder = record();
    prompts().queue(QStringLiteral("OK"));
    reports::printLabelLists(context, 17);
    const QStringList texts = recorder->texts();
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{QStringLiteral("967-969, 995"), QStringLiteral("NDC SEATTLE WA 980")}));

    // 3-digit list: Dallas (line 16) covers 752; an empty label line and a label without prefixes.
    context.references.threeDigitList.append(QString());
    recorder = record();
    prompts().queue(QStringLiteral("OK"));
    reports::printLabelLists(context, 1);
    const QStringList tdTexts = recorder->texts();
    EXPECT_EQ(tdTexts.mid(tdTexts.size() - 4), (QStringList{QStringLiteral("752"), QStringLiteral("DALLAS TX"),
                                                            QStringLiteral("No Zips Shown For This Label"),
                                                            QStringLiteral("Blank Label")}));
}

TEST_F(SortingLists, SchemeAndScfLabelsAndTheirExtraText)
{
    context.references.threeSchemeList = {QStringLiteral("ED 1"), QStringLiteral("HOUSTON TX 770*77001-77099")};
    context.references.threeSchemeChart.assign(1000, 0);
    context.references.threeSchemeChart[770] = 1;
    context.references.threeDigitList = {QStringLiteral("ED 2"), QStringLiteral("HOUSTON TX 770*77001-77099")};
    context.references.threeDigitChart.assign(1000, 0);
    context.references.threeDigitChart[770] = 1;
    context.references.scfList = {QStringLiteral("ED 3"), QStringLiteral("NORTH HOUSTON TX 773*NOTE")};
    context.references.scfChart.assign(1000, 0);
    context.references.scfChart[773] = -1;
    struct Case {
        int kind;
        QStringList texts;
    } cases[] = {
        {2, {u"Three-Digit Scheme Sacks - ED 1 Version - "_qs + today(), u"770"_qs, u"HOUSTON TX 770"_qs, u"SCHEME 77001-77099"_qs}},
        {1, {u"Three-Digit Areas - ED 2 Version - "_qs + today(), u"770"_qs, u"HOUSTON TX 770*77001-77099"_qs}},
        {4, {u"SCFs - ED 3 Version - "_qs + today(), u"773"_qs, u"SCF NORTH HOUSTON TX 773"_qs, u"NOTE"_qs}},
    };
    for (const Case& c : cases) {
        auto* recorder = record();
        prompts().queue(QStringLiteral("OK"));
        reports::printLabelLists(context, c.kind);
        EXPECT_EQ(recorder->texts(), c.texts) << c.kind;
    }
    // The label's right edge is at the right margin, the extra text starts mid-line.
    auto* recorder = record();
    prompts().queue(QStringLiteral("OK"));
    reports::printLabelLists(context, 2);
    const int right = recorder->pageWidth() - printing::roundHalfEven(36 * 600.0 / 72);
    const auto& calls = recorder->calls();
    const auto text = [&](const QString& t) {
        return *std::find_if(calls.begin(), calls.end(), [&](const auto& c) { return c.text == t; });
    };
    EXPECT_EQ(text(QStringLiteral("HOUSTON TX 770")).rect.right() + 1, right);
    EXPECT_EQ(text(QStringLiteral("SCHEME 77001-77099")).rect.left(), right / 2);
}

TEST_F(SortingLists, LongListsWrapAtCommasAndContinueOnTheNextPage)
{
    // Label 1 holds every odd prefix: 500 single runs, far wider than a line.
    context.references.ndcList = {QStringLiteral("ED"), QStringLiteral("ODD NDC 001")};
    context.references.ndcChart.assign(1000, 0);
    for (int p = 1; p <= 999; p += 2)
        context.references.ndcChart[std::size_t(p)] = 1;
    for (int l = 2; l <= 80; ++l) {
        context.references.ndcList << QStringLiteral("LABEL %1").arg(l);
        context.references.ndcChart[std::size_t(l * 2)] = l;
    }
    auto* recorder = record();
    prompts().queue(QStringLiteral("OK"));
    reports::printLabelLists(context, 17);
    const auto documents = recorder->documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_GE(documents[0].size(), 3u);

    // Every drawn text lies on the page.
    std::vector<printing::RecordedCall> texts;
    for (const printing::RecordedCall& c : recorder->calls()) {
        if (c.kind != printing::RecordedCall::Text)
            continue;
        EXPECT_LE(c.rect.bottom(), recorder->pageHeight()) << c.text.toStdString();
        EXPECT_LE(c.rect.right(), recorder->pageWidth()) << c.text.toStdString();
        texts.push_back(c);
    }
    // The wrapped lines come after the title and before their label, which stays on the first.
    const auto label = std::find_if(texts.begin(), texts.end(), [](const auto& c) { return c.text == u"ODD NDC 001"; });
    ASSERT_NE(label, texts.end());
    const std::vector<printing::RecordedCall> lines(texts.begin() + 1, label);
    ASSERT_GT(lines.size(), 2u);
    QString joined;
    for (const auto& l : lines)
        joined += l.text;
    EXPECT_TRUE(joined.startsWith(u"001, 003, "));
    EXPECT_TRUE(joined.endsWith(u"997, 999"));
    EXPECT_EQ(joined.count(u','), 499);
    EXPECT_EQ(label->rect.top(), lines.front().rect.top());
    for (size_t k = 1; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].rect.top() - lines[k - 1].rect.top(), printing::roundHalfEven(12 * 600.0 / 72));
    const auto next = label + 1;
    EXPECT_EQ(next->text, u"004");
    EXPECT_EQ(next->rect.top(), lines.back().rect.top() + printing::roundHalfEven(24 * 600.0 / 72))
        << "the next label starts 24 points below the last wrapped line";
    // Later pages carry the header line with their page number.
    EXPECT_TRUE(documents[0][1][0].startsWith(u"NDCs - ED Version - "_qs + today() + u" - Page 2"_qs)) << documents[0][1][0].toStdString();
}

TEST_F(SortingLists, RangeCopiesAndCancel)
{
    context.references.ndcList = {QStringLiteral("ED")};
    context.references.ndcChart.assign(1000, 0);
    for (int l = 1; l <= 100; ++l)
        context.references.ndcList << QStringLiteral("LABEL %1").arg(l);
    auto* recorder = record();
    prompts().queue(QStringLiteral("OK pages 3-3 copies 2"));
    reports::printLabelLists(context, 17);
    auto documents = recorder->documents();
    ASSERT_EQ(documents.size(), 2u);
    for (const auto& doc : documents) {
        ASSERT_EQ(doc.size(), 1u);
        EXPECT_TRUE(doc[0][0].endsWith(u" - Page 3"));
    }
    // Cancel clicked while page 2 prints: page 2 is finished, nothing more, no second copy.
    recorder = record();
    recorder->setOnNewPage([](int sheet) {
        if (sheet == 2)
            printing::cancelPrintClicked = true;
    });
    prompts().queue(QStringLiteral("OK copies 2"));
    reports::printLabelLists(context, 17);
    documents = recorder->documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].size(), 2u);
    EXPECT_EQ(recorder->log().filter(QStringLiteral("cancel")).size(), 1);
    // Cancel in the print dialog prints nothing.
    recorder = record();
    prompts().queue(QStringLiteral("Cancel"));
    reports::printLabelLists(context, 17);
    EXPECT_TRUE(recorder->calls().empty());
}

TEST_F(SortingLists, PrintedToPdfItReadsBackAndStaysOnThePaper)
{
    prompts().queue(QStringLiteral("OK"));
    reports::printLabelLists(context, 4);
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 1);
    const QString text = printingtest::pdfLayoutText(files[0]);
    EXPECT_TRUE(text.contains(u"SCFs - FIRST SET EDITION 2018-07 Version - "_qs + today())) << text.toStdString();
    for (const printingtest::Word& w : printingtest::pdfWords(files[0])) {
        EXPECT_GE(w.xMin, 18);
        EXPECT_LE(w.xMax, 612 - 18);
        EXPECT_LE(w.yMax, 792 - 18);
    }
}

// Every list printed to PDF, read back word by word: the title whole on its line, no word over
// another and none off the paper. The zone list's title is the widest of all and has to be set
// smaller; its chart runs over more than one page, so the page header's title is read too.
TEST_F(SortingLists, EveryListPrintsItsTitleWholeAndNoWordRunsIntoAnother)
{
    context.references.zoneChart = QStringList(1001, QString());
    for (int p = 1; p <= 999; ++p)
        context.references.zoneChart[p] = QString::number(1 + p % 8);
    context.references.zoneChart[1000] = QStringLiteral("20181201");
    for (const int kind : {1, 2, 4, 5, 13, 17, 18, 19}) {
        printing::takePrintedFiles();
        prompts().queue(QStringLiteral("OK"));
        reports::printLabelLists(context, kind);
        const QStringList files = printing::takePrintedFiles();
        ASSERT_EQ(files.size(), 1) << kind;
        const QStringList collisions = printingtest::pdfCollisions(files[0]);
        EXPECT_TRUE(collisions.isEmpty()) << kind << "\n" << collisions.mid(0, 10).join(u'\n').toStdString();
        const QString text = printingtest::pdfLayoutText(files[0]).simplified();
        EXPECT_TRUE(text.contains(reports::sortingListTitle(context, kind) + QStringLiteral(" - ") + today()))
            << kind << text.left(300).toStdString();
        if (kind == 19) {
            EXPECT_GT(printingtest::pdfPages(files[0]), 1);
        }
    }
}

} // namespace
