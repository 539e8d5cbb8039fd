// The "Save as PDF" destination: chosen when no printer is installed, one PDF per document in the
// Documents folder named after the document and the time, written whole or not at all, with the
// paper, margins and texts where the layout put them.
#include "printingtest.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace printing;
using printingtest::PrintingTest;

namespace {

class PdfDestination : public PrintingTest {};

// Prints one document of pages, each a list of (x, y, text) in points from the drawing origin, at
// 600 dpi in 12 pt Roboto.
struct Placed {
    double x, y;
    QString text;
};
void printPages(Canvas& canvas, const QString& title, const std::vector<std::vector<Placed>>& pages)
{
    canvas.selectResolution({600, 600});
    const double s = 600.0 / 72.0;
    canvas.beginDocument(title);
    canvas.setFont(QStringLiteral("Roboto"), 12);
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            canvas.newPage();
        for (const Placed& t : pages[p])
            canvas.textOut(roundHalfEven(t.x * s), roundHalfEven(t.y * s), t.text);
    }
    canvas.endDocument();
}

const printingtest::Word* findWord(const std::vector<printingtest::Word>& words, const QString& text)
{
    for (const auto& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace

TEST_F(PdfDestination, IsTheOnlyDestinationWhenNoPrinterIsInstalled)
{
    EXPECT_EQ(destinations(), QStringList{QStringLiteral("Save as PDF")});
    EXPECT_EQ(activeDestination(), QStringLiteral("Save as PDF"));
    EXPECT_EQ(activeCanvas().destinationName(), QStringLiteral("Save as PDF"));
    // A printer chosen earlier that is no longer installed does not stop printing.
    setActiveDestination(QStringLiteral("Office Laser"));
    EXPECT_EQ(activeDestination(), QStringLiteral("Save as PDF"));
    EXPECT_TRUE(prompts().records().empty()) << "no printer is not an error";
}

TEST_F(PdfDestination, PrintersComeFirstAndTheDefaultIsActiveUntilAnotherIsChosen)
{
    setInstalledPrinters(InstalledPrinters{{QStringLiteral("Office Laser"), QStringLiteral("Label Zebra")},
                                           QStringLiteral("Label Zebra")});
    EXPECT_EQ(destinations(), (QStringList{QStringLiteral("Office Laser"), QStringLiteral("Label Zebra"),
                                           QStringLiteral("Save as PDF")}));
    EXPECT_EQ(activeDestination(), QStringLiteral("Label Zebra"));
    setActiveDestination(QStringLiteral("Save as PDF"));
    EXPECT_EQ(activeDestination(), QStringLiteral("Save as PDF"));
    setActiveDestination(QStringLiteral("Office Laser"));
    EXPECT_EQ(activeDestination(), QStringLiteral("Office Laser"));
    // Installed printers but none is the default: the PDF destination.
    setActiveDestination(QString());
    setInstalledPrinters(InstalledPrinters{{QStringLiteral("Office Laser")}, QString()});
    EXPECT_EQ(activeDestination(), QStringLiteral("Save as PDF"));
}

TEST_F(PdfDestination, PrinterThatIsGoneIsReportedNotReplacedByAFile)
{
    // The system lists a printer that the printing system does not know (any more).
    setInstalledPrinters(InstalledPrinters{{QStringLiteral("Ghost")}, QStringLiteral("Ghost")});
    Printout reports(ScaleModule::Reports);
    EXPECT_EQ(reports.canvas().destinationName(), QStringLiteral("Ghost"));
    EXPECT_FALSE(reports.GetPrinterDPI());
    Printout qualification(ScaleModule::Qualification);
    EXPECT_FALSE(qualification.GetPrinterDPI());
    EXPECT_EQ(prompts().texts(),
              (QStringList{QStringLiteral("Sorry, Zelmoro cannot print the report you asked for. Please check to "
                                          "make sure you have a default printer selected in your system preferences."),
                           QStringLiteral("Sorry, Zelmoro cannot print the report you asked for. Please check to "
                                          "make sure you have a default printer selected in your system preferences. "
                                          "(The printer \"Ghost\" is not available.)")}));
    EXPECT_THROW(reports.canvas().beginDocument(QStringLiteral("Tags")), PrintError);
    EXPECT_FALSE(QFileInfo::exists(documentsFolder()));
    EXPECT_TRUE(takePrintedFiles().isEmpty());
}

TEST_F(PdfDestination, DocumentBecomesAFileNamedAfterItAndTheTimeInDocuments)
{
    Canvas& canvas = activeCanvas();
    printPages(canvas, QStringLiteral("Tags"), {{{72, 72, QStringLiteral("ALPHA")}}});
    // The same document again in the same second gets its own name.
    printPages(canvas, QStringLiteral("Tags"), {{{72, 72, QStringLiteral("BRAVO")}}});
    // Characters a file name cannot hold are replaced.
    printPages(canvas, QStringLiteral("Job 12/7: Sack Tags"), {{{72, 72, QStringLiteral("CHARLIE")}}});

    const QString first = documentsFolder() + QStringLiteral("Tags 2026-12-12 14.03.07.pdf");
    const QString second = documentsFolder() + QStringLiteral("Tags 2026-12-12 14.03.07 (2).pdf");
    const QString third = documentsFolder() + QStringLiteral("Job 12-7- Sack Tags 2026-12-12 14.03.07.pdf");
    EXPECT_EQ(takePrintedFiles(), (QStringList{first, second, third}));
    EXPECT_TRUE(takePrintedFiles().isEmpty()) << "the list is emptied when taken";
    QStringList expected{QFileInfo(first).fileName(), QFileInfo(second).fileName(),
                         QFileInfo(third).fileName()};
    expected.sort();
    EXPECT_EQ(printingtest::filesIn(documentsFolder()), expected) << "no temporary file is left behind";
    EXPECT_TRUE(printingtest::pdfLayoutText(first).contains(QStringLiteral("ALPHA")));
    EXPECT_TRUE(printingtest::pdfLayoutText(second).contains(QStringLiteral("BRAVO")));
}

TEST_F(PdfDestination, TextsStandWhereTheLayoutPutsThemOnEveryPage)
{
    Canvas& canvas = activeCanvas();
    canvas.setPageSetup(PageSetup{Paper::Letter, false, QMarginsF(18, 18, 18, 18), false});
    printPages(canvas, QStringLiteral("Layout"),
               {{{36, 36, QStringLiteral("LEFTTOP")}, {400, 36, QStringLiteral("RIGHTTOP")},
                 {36, 300, QStringLiteral("MIDDLE")}},
                {{36, 36, QStringLiteral("SECONDPAGE")}},
                {{200, 700, QStringLiteral("LASTLINE")}}});
    const QString pdf = takePrintedFiles().value(0);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(printingtest::pdfPages(pdf), 3);
    EXPECT_TRUE(printingtest::pdfPageSize(pdf).startsWith(QStringLiteral("612 x 792 pts")));

    // Read as a page of text: the two top words on one line, left before right, the middle word
    // further down, each page on its own.
    const QStringList pages = printingtest::pdfLayoutText(pdf).split(u'\f');
    ASSERT_GE(pages.size(), 3);
    const QStringList lines = pages[0].split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QRegularExpression(QStringLiteral(R"(LEFTTOP\s+RIGHTTOP)")))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("MIDDLE")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("SECONDPAGE")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("LEFTTOP")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("LASTLINE")));

    // Positions in points from the paper's corner: the layout's plus the 18-point margin.
    const auto words = printingtest::pdfWords(pdf);
    struct Expect {
        const char* text;
        int page;
        double x;
    };
    for (const Expect& e : {Expect{"LEFTTOP", 1, 54}, Expect{"RIGHTTOP", 1, 418}, Expect{"MIDDLE", 1, 54},
                            Expect{"SECONDPAGE", 2, 54}, Expect{"LASTLINE", 3, 218}}) {
        const auto* w = findWord(words, QString::fromLatin1(e.text));
        ASSERT_TRUE(w) << e.text;
        EXPECT_EQ(w->page, e.page) << e.text;
        EXPECT_NEAR(w->xMin, e.x, 1.5) << e.text;
    }
    const auto* middle = findWord(words, QStringLiteral("MIDDLE"));
    // The top of the text's box is at 300 + 18 points; the word's own box starts a little lower.
    EXPECT_GE(middle->yMin, 318 - 0.5);
    EXPECT_LE(middle->yMin, 318 + 4);
}

TEST_F(PdfDestination, PaperMarginsAndFullPageAreTheOnesSet)
{
    Canvas& canvas = activeCanvas();
    canvas.selectResolution({600, 600});
    canvas.setPageSetup(PageSetup{Paper::Legal, false, QMarginsF(36, 42, 36, 36), false});
    EXPECT_EQ(canvas.pageWidth(), (612 - 72) * 600 / 72);
    EXPECT_EQ(canvas.pageHeight(), (1008 - 42 - 36) * 600 / 72);
    EXPECT_EQ(canvas.getoffsets(), QPointF(36, 42));
    // A fraction of a point is rounded up, and the page is what the reported margins leave.
    canvas.setPageSetup(PageSetup{Paper::Legal, false, QMarginsF(36, 43.2, 36, 36), false});
    EXPECT_EQ(canvas.getoffsets(), QPointF(36, 44));
    EXPECT_EQ(canvas.pageHeight(), roundHalfEven((1008 - 44 - 36) * 600 / 72.0));
    printPages(canvas, QStringLiteral("Margins"), {{{0, 0, QStringLiteral("ORIGIN")}}});

    canvas.setPageSetup(PageSetup{Paper::Legal, false, QMarginsF(36, 43.2, 36, 36), true});
    EXPECT_EQ(canvas.pageWidth(), 612 * 600 / 72);
    EXPECT_EQ(canvas.pageHeight(), 1008 * 600 / 72);
    EXPECT_EQ(canvas.getoffsets(), QPointF(0, 0)) << "drawn from the paper's edge";
    printPages(canvas, QStringLiteral("Full page"), {{{10, 10, QStringLiteral("EDGE")}}});

    const QStringList files = takePrintedFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(printingtest::pdfPageSize(files[0]).startsWith(QStringLiteral("612 x 1008 pts")));
    const auto originWords = printingtest::pdfWords(files[0]);
    const auto* origin = findWord(originWords, QStringLiteral("ORIGIN"));
    ASSERT_TRUE(origin);
    EXPECT_NEAR(origin->xMin, 36, 1.5);
    const auto edgeWords = printingtest::pdfWords(files[1]);
    const auto* edge = findWord(edgeWords, QStringLiteral("EDGE"));
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->xMin, 10, 1.5);
    canvas.setPageSetup(PageSetup());
}

// As on a printer, the pages printed before Cancel are kept: the PDF holds them and ends as any
// other document does, so that every reader opens it.
TEST_F(PdfDestination, CancelledDocumentKeepsThePagesPrintedBeforeCancel)
{
    Canvas& canvas = activeCanvas();
    canvas.beginDocument(QStringLiteral("Cancelled"));
    canvas.setFont(QStringLiteral("Roboto"), 12);
    canvas.textOut(100, 100, QStringLiteral("PAGEONE"));
    canvas.newPage();
    canvas.textOut(100, 100, QStringLiteral("PAGETWO"));
    // While it is written only a hidden temporary file exists, never the document's own name.
    const QStringList during = printingtest::filesIn(documentsFolder());
    ASSERT_EQ(during.size(), 1);
    EXPECT_TRUE(during[0].startsWith(u'.'));
    canvas.cancelDocument();
    EXPECT_FALSE(canvas.inDocument());

    const QString pdf = documentsFolder() + QStringLiteral("Cancelled 2026-12-12 14.03.07.pdf");
    EXPECT_EQ(takePrintedFiles(), QStringList{pdf});
    EXPECT_EQ(printingtest::filesIn(documentsFolder()), QStringList{QFileInfo(pdf).fileName()})
        << "no temporary file is left behind";
    EXPECT_EQ(printingtest::pdfPages(pdf), 2);
    const QStringList pages = printingtest::pdfLayoutText(pdf).split(u'\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("PAGEONE")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("PAGETWO")));
    // A whole PDF ends with its cross-reference and end-of-file marker.
    EXPECT_TRUE(testsupport::readFile(pdf).trimmed().endsWith("%%EOF"));
}

TEST_F(PdfDestination, FailedEmptyOrCancelledBeforeDrawingDocumentsLeaveNoFile)
{
    Canvas& canvas = activeCanvas();
    // Cancelled before anything of it was drawn.
    canvas.beginDocument(QStringLiteral("Cancelled"));
    canvas.cancelDocument();

    canvas.beginDocument(QStringLiteral("Failed"));
    canvas.textOut(100, 100, QStringLiteral("page one"));
    canvas.abortDocument();

    // Nothing of the document was in the page range.
    canvas.beginDocument(QStringLiteral("Empty"));
    canvas.endDocument();

    EXPECT_TRUE(printingtest::filesIn(documentsFolder()).isEmpty());
    EXPECT_TRUE(takePrintedFiles().isEmpty());
}

TEST_F(PdfDestination, DocumentsFolderIsCreatedAndAFolderThatCannotBeMadeIsReported)
{
    EXPECT_FALSE(QFileInfo::exists(documentsFolder()));
    printPages(activeCanvas(), QStringLiteral("Tags"), {{{72, 72, QStringLiteral("made")}}});
    EXPECT_EQ(printingtest::filesIn(documentsFolder()).size(), 1);

    // A file where the folder should be.
    QDir(documentsFolder()).removeRecursively();
    testsupport::writeFile(home.path() + QStringLiteral("/Documents"), "not a folder");
    try {
        activeCanvas().beginDocument(QStringLiteral("Tags"));
        FAIL() << "a document began without a folder to write to";
    } catch (const PrintError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Zelmoro could not create the folder "))) << e.what();
    }
    EXPECT_FALSE(activeCanvas().inDocument());
}

TEST_F(PdfDestination, LinesRectanglesAndPicturesAppearWhereDrawn)
{
    Canvas& canvas = activeCanvas();
    canvas.setPageSetup(PageSetup{Paper::Letter, false, QMarginsF(36, 36, 36, 36), false});
    PrintScale scale;
    ASSERT_TRUE(GetPrinterDPI(canvas, scale, ScaleModule::Reports));
    QImage picture(375, 105, QImage::Format_RGB32);
    picture.fill(Qt::black);
    canvas.beginDocument(QStringLiteral("Shapes"));
    canvas.setFillColor(Qt::black);
    canvas.fillRect(QRect(scale.dx(36), scale.dy(36), scale.dx(72), scale.dy(72)));
    canvas.setStroke(Stroke{Qt::black, 2.0, Qt::SolidLine});
    canvas.drawLine(QPoint(scale.dx(200), scale.dy(72)), QPoint(scale.dx(500), scale.dy(72)));
    canvas.drawDashedRect(QRect(scale.dx(36), scale.dy(200), scale.dx(252), scale.dy(144)));
    canvas.drawImage(QRect(scale.dx(300), scale.dy(400), scale.dx(150), scale.dy(42)), picture);
    canvas.endDocument();
    canvas.setPageSetup(PageSetup());
    const QString pdf = takePrintedFiles().value(0);
    ASSERT_FALSE(pdf.isEmpty());

    // The picture is kept at its own size.
    const QString images = QString::fromUtf8(printingtest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
    EXPECT_TRUE(images.contains(QRegularExpression(QStringLiteral(R"(\s375\s+105\s)")))) << images.toStdString();

    // Rendered at 72 dpi one pixel is one point from the paper's corner (layout + 36).
    const QString prefix = home.path() + QStringLiteral("/shapes");
    printingtest::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                                   QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(72 + 36, 72 + 36)) << "inside the filled square";
    EXPECT_FALSE(dark(72 + 80, 72 + 36)) << "beside it";
    EXPECT_TRUE(dark(236 + 100, 108)) << "on the line";
    EXPECT_FALSE(dark(236 + 100, 112)) << "below the line";
    EXPECT_TRUE(dark(336 + 75, 436 + 21)) << "inside the picture";
    // The dashed outline: marks and gaps along its top edge, nothing inside.
    int marks = 0;
    int gaps = 0;
    for (int x = 80; x < 300; ++x)
        (dark(x, 236) ? marks : gaps) += 1;
    EXPECT_GT(marks, 40);
    EXPECT_GT(gaps, 40);
    EXPECT_FALSE(dark(200, 300)) << "inside the outline";
}

TEST(Destinations, ThePrintersNamedForTheRunStandInForTheMachines)
{
    const QByteArray saved = qgetenv("ZELMORO_PRINTERS");
    const auto restore = qScopeGuard([&] { qputenv("ZELMORO_PRINTERS", saved); });
    printing::setInstalledPrinters(std::nullopt);

    qputenv("ZELMORO_PRINTERS", "Office Laser, *Label Zebra");
    printing::InstalledPrinters named = printing::installedPrinters();
    EXPECT_EQ(named.names, (QStringList{QStringLiteral("Office Laser"), QStringLiteral("Label Zebra")}));
    EXPECT_EQ(named.defaultName, QStringLiteral("Label Zebra"));
    EXPECT_EQ(printing::destinations(),
              (QStringList{QStringLiteral("Office Laser"), QStringLiteral("Label Zebra"), QStringLiteral("Save as PDF")}));

    // Named empty, as for every test: no printer at all, whatever queues the machine has.
    qputenv("ZELMORO_PRINTERS", "");
    named = printing::installedPrinters();
    EXPECT_TRUE(named.names.isEmpty());
    EXPECT_TRUE(named.defaultName.isEmpty());
    EXPECT_EQ(printing::activeDestination(), QStringLiteral("Save as PDF"));
}
