// The print-run protocol: page range, copies, Cancel on the progress window, the page header, on
// a recording canvas (what was drawn, in which order) and on the PDF destination (what the user
// gets).
#include "printingtest.h"

#include <QLabel>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

using namespace printing;
using printingtest::PrintingTest;

namespace {

class PrintRunProtocol : public PrintingTest {};

// A report of numbered lines 100 points apart under the reports' page header; on Letter paper
// with 18-point margins six lines fit a page, so 24 lines make four pages. onLine runs after each
// line is laid out.
void printLines(Printout& out, const QString& title, int lines, bool continueCount,
                const std::function<void(int)>& onLine = {})
{
    out.printCopies(title, continueCount, [&] {
        Canvas& canvas = out.canvas();
        canvas.setFont(QStringLiteral("Roboto"), 13);
        int x = 0;
        int y = 0;
        pageHeader(out, title, true, false, x, y);
        for (int i = 1; i <= lines; ++i) {
            if (out.pageBreak(y, out.dy(100)) == Printout::Break::NewPage)
                pageHeader(out, title, false, false, x, y);
            if (printCancelled)
                break;
            if (out.drawing())
                canvas.textOut(x, y, QStringLiteral("Line %1").arg(i));
            y += out.dy(100);
            if (onLine)
                onLine(i);
        }
    });
}

QStringList lineTexts(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("Line %1").arg(i);
    return out;
}

QString header(int page)
{
    return headerLineText(QStringLiteral("Lines"), platform::today(), page);
}

// A recording canvas at 600 dpi standing in for the printer.
RecordingCanvas& standIn()
{
    auto canvas = std::make_unique<RecordingCanvas>(std::vector<Resolution>{{600, 600}});
    RecordingCanvas& ref = *canvas;
    setActiveCanvas(std::move(canvas));
    return ref;
}

} // namespace

TEST_F(PrintRunProtocol, RangeTwoToThreeOfFourPagesPrintsTwoSheets)
{
    RecordingCanvas& canvas = standIn();
    Printout out(ScaleModule::Reports);
    ASSERT_TRUE(out.GetPrinterDPI());
    out.range = {2, 3, 1};
    printLines(out, QStringLiteral("Lines"), 24, false);

    // Page 1 is laid out without drawing and starts no sheet; the break to page 4 ends the
    // document normally.
    const auto docs = canvas.documents();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].size(), 2u);
    EXPECT_EQ(docs[0][0], QStringList{header(2)} + lineTexts(7, 12));
    EXPECT_EQ(docs[0][1], QStringList{header(3)} + lineTexts(13, 18));
    EXPECT_EQ(canvas.log().first(), QStringLiteral("begin Lines"));
    EXPECT_EQ(canvas.log().last(), QStringLiteral("end"));
    EXPECT_EQ(canvas.log().count(QStringLiteral("page")), 1);
    EXPECT_EQ(out.printPageCount(), 3);
    EXPECT_TRUE(printCancelled);
}

TEST_F(PrintRunProtocol, CancelDuringPageTwoFinishesItAndPrintsNoFurtherCopy)
{
    RecordingCanvas& canvas = standIn();
    Printout out(ScaleModule::Reports);
    ASSERT_TRUE(out.GetPrinterDPI());
    out.range = {1, 9999, 3};
    QString shownWhenClicked;
    printLines(out, QStringLiteral("Lines"), 24, false, [&](int line) {
        if (line == 8) {
            CancelPrintDialog* dialog = out.progress().dialog();
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(dialog->isModal());
            shownWhenClicked = dialog->pageText();
            dialog->cancelButton()->click();
            EXPECT_FALSE(dialog->isVisible()) << "the window hides itself";
        }
    });
    EXPECT_EQ(shownWhenClicked, QStringLiteral("2"));
    EXPECT_TRUE(cancelPrintClicked);
    const auto docs = canvas.documents();
    ASSERT_EQ(docs.size(), 1u) << "copies 2 and 3 are not printed";
    ASSERT_EQ(docs[0].size(), 2u);
    EXPECT_EQ(docs[0][1], QStringList{header(2)} + lineTexts(7, 12)) << "page 2 is finished";
    EXPECT_EQ(canvas.log().last(), QStringLiteral("cancel"));
    EXPECT_FALSE(out.progress().dialog()->isVisible());

    // The next printout starts uncancelled.
    canvas.clear();
    out.range = {1, 9999, 1};
    printLines(out, QStringLiteral("Lines"), 6, false);
    EXPECT_FALSE(cancelPrintClicked);
    ASSERT_EQ(canvas.documents().size(), 1u);
    EXPECT_EQ(canvas.documents()[0][0], QStringList{header(1)} + lineTexts(1, 6));
}

TEST_F(PrintRunProtocol, ClickWaitingInTheEventQueueIsSeenAtTheNextPage)
{
    // A click is an event: it reaches the Cancel button only when the printout lets pending
    // events run, which it does as each page starts.
    RecordingCanvas& canvas = standIn();
    Printout out(ScaleModule::Reports);
    ASSERT_TRUE(out.GetPrinterDPI());
    out.range = {1, 9999, 2};
    printLines(out, QStringLiteral("Lines"), 24, false, [&](int line) {
        if (line == 3)
            QMetaObject::invokeMethod(out.progress().dialog()->cancelButton(), &QPushButton::click,
                                      Qt::QueuedConnection);
    });
    EXPECT_TRUE(cancelPrintClicked);
    const auto docs = canvas.documents();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].size(), 2u) << "seen as page 2 began, so page 2 is the last";
    EXPECT_EQ(docs[0][1], QStringList{header(2)} + lineTexts(7, 12));
    EXPECT_EQ(canvas.log().last(), QStringLiteral("cancel"));
}

TEST_F(PrintRunProtocol, EveryCopyPrintsTheWholeRange)
{
    RecordingCanvas& canvas = standIn();
    Printout out(ScaleModule::Reports);
    ASSERT_TRUE(out.GetPrinterDPI());

    // A menu command: three copies, each counted from page 1.
    out.range = {1, 9999, 3};
    printLines(out, QStringLiteral("Lines"), 24, false);
    auto docs = canvas.documents();
    ASSERT_EQ(docs.size(), 3u);
    for (const auto& doc : docs) {
        ASSERT_EQ(doc.size(), 4u);
        EXPECT_EQ(doc[3], QStringList{header(4)} + lineTexts(19, 24));
    }
    EXPECT_EQ(out.printPageCount(), 4);

    // Inside a print run the count goes on from the documents before (5 pages) and the range ends
    // at page 7: each copy prints pages 6 and 7 of the run, its own pages 1 and 2.
    canvas.clear();
    out.run().printPageCount = 5;
    out.range = {1, 7, 2};
    printLines(out, QStringLiteral("Lines"), 24, true);
    docs = canvas.documents();
    ASSERT_EQ(docs.size(), 2u);
    for (const auto& doc : docs) {
        ASSERT_EQ(doc.size(), 2u);
        EXPECT_EQ(doc[1], QStringList{header(2)} + lineTexts(7, 12));
    }
    EXPECT_EQ(out.printPageCount(), 7);
    EXPECT_EQ(printRunRange(), (PageRange{1, 999, 1}));
}

TEST_F(PrintRunProtocol, DocumentsOfOneRunCountOnAndADocumentOfItsOwnStartsAgain)
{
    RecordingCanvas& canvas = standIn();
    PrintRun run{true, 0};
    Printout first(ScaleModule::Reports, nullptr, &run);
    ASSERT_TRUE(first.GetPrinterDPI());
    first.range = {1, 5, 1};
    printLines(first, QStringLiteral("Lines"), 18, true);
    EXPECT_EQ(run.printPageCount, 3);

    // The run's second document goes on from page 4 and stops at the run's last page, 5.
    Printout second(ScaleModule::Reports, nullptr, &run);
    ASSERT_TRUE(second.GetPrinterDPI());
    second.range = {1, 5, 1};
    printLines(second, QStringLiteral("Lines"), 24, true);
    EXPECT_EQ(run.printPageCount, 5);
    ASSERT_EQ(canvas.documents().size(), 2u);
    ASSERT_EQ(canvas.documents()[1].size(), 2u) << "pages 4 and 5 of the run";
    EXPECT_EQ(canvas.documents()[1][1], QStringList{header(2)} + lineTexts(7, 12));

    // A printout of its own beside the run counts from page 1 and leaves the run's count alone.
    Printout alone(ScaleModule::Reports);
    ASSERT_TRUE(alone.GetPrinterDPI());
    alone.range = {1, 9999, 1};
    printLines(alone, QStringLiteral("Lines"), 12, false);
    EXPECT_EQ(alone.printPageCount(), 2);
    EXPECT_EQ(run.printPageCount, 5);
    ASSERT_EQ(canvas.documents().size(), 3u);
    EXPECT_EQ(canvas.documents()[2].size(), 2u);
}

TEST_F(PrintRunProtocol, FailingDocumentIsDiscardedAndTheErrorPassedOn)
{
    RecordingCanvas& canvas = standIn();
    Printout out(ScaleModule::Reports);
    ASSERT_TRUE(out.GetPrinterDPI());
    out.range = {1, 9999, 2};
    EXPECT_THROW(printLines(out, QStringLiteral("Lines"), 24, false,
                            [](int line) {
                                if (line == 9)
                                    throw std::runtime_error("sort results unreadable");
                            }),
                 std::runtime_error);
    EXPECT_EQ(canvas.log().last(), QStringLiteral("abort"));
    EXPECT_EQ(canvas.log().count(QStringLiteral("begin Lines")), 1);
    EXPECT_FALSE(canvas.inDocument());
    EXPECT_FALSE(out.progress().dialog()->isVisible());
}

TEST_F(PrintRunProtocol, HeaderLineStandsRightAlignedAndTheBodyBelowIt)
{
    RecordingCanvas& canvas = standIn();
    Printout out(ScaleModule::Reports);
    ASSERT_TRUE(out.GetPrinterDPI());
    out.range = {3, 3, 1};
    printLines(out, QStringLiteral("Lines"), 24, false);
    std::vector<RecordedCall> texts;
    for (const RecordedCall& c : canvas.calls())
        if (c.kind == RecordedCall::Text)
            texts.push_back(c);
    ASSERT_EQ(texts.size(), 7u);
    const RecordedCall& line = texts[0];
    EXPECT_EQ(line.text, header(3));
    EXPECT_TRUE(line.text.endsWith(QStringLiteral(" - Page 3")));
    EXPECT_TRUE(line.text.startsWith(QStringLiteral("Lines - ") + QLocale::system().toString(platform::today(), QLocale::ShortFormat)));
    EXPECT_EQ(line.fontSize, 16);
    EXPECT_EQ(line.fontStyle, FontStyles(Italic));
    EXPECT_EQ(line.rect.right() + 1, canvas.pageWidth() - 300) << "36 points from the right edge";
    EXPECT_EQ(line.rect.top(), 300) << "36 points from the top";
    // The body goes on 30 points lower, 36 points in, in the size and style it had.
    EXPECT_EQ(texts[1].rect.topLeft(), QPoint(300, 550));
    EXPECT_EQ(texts[1].fontSize, 13);
    EXPECT_EQ(texts[1].fontStyle, FontStyles(Regular));
}

TEST_F(PrintRunProtocol, TagSheetBeginsThirtySixPointsBelowThePapersEdgeOrATagLower)
{
    struct Case {
        const char* name;
        PageSetup setup;
        int top;  // device units at 600 dpi
    };
    const std::vector<Case> cases = {
        {"top margin 0.25 inch: 18 points below the printable top", {Paper::Letter, false, {18, 18, 18, 18}, false}, 150},
        {"top margin 0.6 inch: 180 - 43.2 points", {Paper::Letter, false, {18, 43.2, 18, 18}, false}, 1140},
        {"drawn from the paper's edge", {Paper::Letter, false, {18, 43.2, 18, 18}, true}, 300},
    };
    for (const Case& c : cases) {
        RecordingCanvas& canvas = standIn();
        canvas.setPageSetup(c.setup);
        Printout out(ScaleModule::Reports);
        ASSERT_TRUE(out.GetPrinterDPI());
        int x = -1;
        int y = -1;
        out.printCopies(QStringLiteral("Sack Tags"), false, [&] {
            canvas.setFont(QStringLiteral("Roboto"), 13);
            pageHeader(out, QString(), true, true, x, y);
            EXPECT_EQ(canvas.fontSize(), 16) << c.name;
            EXPECT_EQ(canvas.fontStyle(), FontStyles(Regular)) << c.name;
        });
        EXPECT_EQ(x, 0) << c.name;
        EXPECT_EQ(y, c.top) << c.name;
        EXPECT_TRUE(canvas.texts().isEmpty()) << "a tag sheet has no header line";
        EXPECT_EQ(tagSheetTop(out.scale, c.setup.fullPage ? 0 : c.setup.margins.top()), c.top) << c.name;
    }
}

TEST_F(PrintRunProtocol, ProgressWindowShowsThePageAndCancelOnlySetsTheFlag)
{
    PrintProgress progress;
    progress.show(7);
    CancelPrintDialog* dialog = progress.dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Printing"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Printing Page:"));
    EXPECT_EQ(dialog->pageText(), QStringLiteral("7"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->size(), QSize(294, 85));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(printCancelled);
    dialog->cancelButton()->click();
    EXPECT_TRUE(cancelPrintClicked);
    EXPECT_FALSE(printCancelled) << "the page break turns the click into printCancelled";
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PrintRunProtocol, PrintDialogGivesRangeAndCopies)
{
    standIn();
    Printout out(ScaleModule::Statement);
    prompts().queue(QStringLiteral("OK pages 2-3 copies 2"));
    prompts().queue(QStringLiteral("Cancel"));
    EXPECT_TRUE(out.askRange(QStringLiteral("Statement"), 999));
    EXPECT_EQ(out.range, (PageRange{2, 3, 2}));
    EXPECT_FALSE(out.askRange(QStringLiteral("Statement")));
    EXPECT_EQ(out.range, (PageRange{2, 3, 2})) << "Cancel changes nothing";
    ASSERT_EQ(prompts().records().size(), 2u);
    const auto& shown = prompts().records()[0];
    EXPECT_EQ(shown.kind, platform::PromptKind::Print);
    EXPECT_EQ(shown.caption, QStringLiteral("Print"));
    EXPECT_EQ(shown.text, QStringLiteral("pages 1 to 999, 1 copy"));
    EXPECT_EQ(shown.answer, QStringLiteral("OK pages 2 to 3, 2 copies"));
    EXPECT_EQ(prompts().records()[1].text, QStringLiteral("pages 1 to 9999, 1 copy"));
    EXPECT_EQ(prompts().records()[1].answer, QStringLiteral("Cancel"));
}

TEST_F(PrintRunProtocol, ToPdfEachCopyIsAFileAndACancelledPrintoutKeepsItsPrintedPages)
{
    Printout out(ScaleModule::Reports);
    EXPECT_EQ(out.canvas().destinationName(), QStringLiteral("Save as PDF"));
    out.canvas().setPageSetup(PageSetup());
    ASSERT_TRUE(out.GetPrinterDPI());

    out.range = {1, 9999, 2};
    printLines(out, QStringLiteral("Lines"), 24, false);
    QStringList files = takePrintedFiles();
    ASSERT_EQ(files, (QStringList{documentsFolder() + QStringLiteral("Lines 2026-12-12 14.03.07.pdf"),
                                  documentsFolder() + QStringLiteral("Lines 2026-12-12 14.03.07 (2).pdf")}));
    for (const QString& pdf : files) {
        EXPECT_EQ(printingtest::pdfPages(pdf), 4);
        const QStringList pages = printingtest::pdfLayoutText(pdf).split(u'\f');
        ASSERT_GE(pages.size(), 4);
        EXPECT_TRUE(pages[3].contains(QStringLiteral("Page 4")));
        EXPECT_TRUE(pages[3].contains(QStringLiteral("Line 24")));
        EXPECT_FALSE(pages[3].contains(QStringLiteral("Line 18")));
    }

    out.range = {2, 3, 1};
    printLines(out, QStringLiteral("Range"), 24, false);
    files = takePrintedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(printingtest::pdfPages(files[0]), 2);
    const QString text = printingtest::pdfLayoutText(files[0]);
    EXPECT_TRUE(text.contains(QStringLiteral("Line 7")));
    EXPECT_FALSE(text.contains(QStringLiteral("Line 6")));
    EXPECT_FALSE(text.contains(QStringLiteral("Line 19")));

    out.range = {1, 9999, 3};
    printLines(out, QStringLiteral("Cancelled"), 24, false, [&](int line) {
        if (line == 8)
            out.progress().dialog()->cancelButton()->click();
    });
    // Cancel during page 2 of the first copy: pages 1 and 2 are in the file, no further copy is.
    files = takePrintedFiles();
    ASSERT_EQ(files, QStringList{documentsFolder() + QStringLiteral("Cancelled 2026-12-12 14.03.07.pdf")});
    EXPECT_EQ(printingtest::pdfPages(files[0]), 2);
    const QStringList pages = printingtest::pdfLayoutText(files[0]).split(u'\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Line 1")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Line 12")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Line 13")));
    EXPECT_EQ(printingtest::filesIn(documentsFolder()).size(), 4) << "the three finished documents and the cancelled one";
}

namespace {

// The relative luminance of a colour and the contrast of two, as readability guidelines measure
// them (1 to 21; ordinary text wants 4.5).
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a button's label with its ground, read from the button as drawn: the ground is
// the commonest colour inside the frame, the label the colour that stands out most from it.
// Lets events run until the window is the active one (false when it never becomes so).
bool becomesActive(QWidget* window)
{
    for (int i = 0; i < 200 && QApplication::activeWindow() != window; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return QApplication::activeWindow() == window;
}

double labelContrast(QWidget* button)
{
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 5; y < image.height() - 5; ++y)
        for (int x = 5; x < image.width() - 5; ++x)
            ++counts[image.pixel(x, y)];
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 1;
    for (const auto& [colour, n] : counts)
        best = std::max(best, contrast(colour, ground));
    return best;
}

} // namespace

// The progress window belongs to the window the user works in, so that a click there does not
// bury it and its Cancel; its Cancel reads clearly, focused or not.
TEST_F(PrintRunProtocol, ProgressWindowStaysWithItsWindowAndItsCancelIsReadable)
{
    QMainWindow main;
    main.resize(800, 600);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(becomesActive(&main));

    PrintProgress progress;
    progress.show(3);
    CancelPrintDialog* dialog = progress.dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), &main);
    EXPECT_TRUE(dialog->isWindow()) << "a window of its own, kept above the main window";
    ASSERT_TRUE(dialog->windowHandle());
    EXPECT_EQ(dialog->windowHandle()->transientParent(), main.windowHandle());
    EXPECT_LE((dialog->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 6)
        << "centred on its window";

    // A click on the main window does not hide it.
    main.activateWindow();
    main.raise();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());

    QPushButton* cancel = dialog->cancelButton();
    EXPECT_GE(labelContrast(cancel), 4.5) << "Cancel, not focused";
    dialog->activateWindow();
    ASSERT_TRUE(becomesActive(dialog));
    cancel->setFocus();
    ASSERT_TRUE(cancel->hasFocus());
    EXPECT_GE(labelContrast(cancel), 4.5) << "Cancel, focused";

    // The printout outlives neither the window nor its own end.
    progress.close();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PrintRunProtocol, ProgressWindowGoesWithTheWindowThatOwnsIt)
{
    PrintProgress progress;
    {
        QMainWindow main;
        progress.show(1);
        ASSERT_TRUE(progress.dialog());
        EXPECT_EQ(progress.dialog()->parentWidget(), &main) << "the main window, even where it is not shown";
    }
    EXPECT_EQ(progress.dialog(), nullptr);
    progress.show(2);   // a new window, owned by none
    ASSERT_TRUE(progress.dialog());
    EXPECT_EQ(progress.dialog()->pageText(), QStringLiteral("2"));
}
