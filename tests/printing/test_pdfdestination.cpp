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

namespace {

// The page of a PDF rendered in grey at dpi, as a picture.
QImage renderedPage(const QString& pdf, const QString& prefix, int dpi, int page = 1)
{
    printingtest::run(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"),
                       QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                       QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace

// Every text comes back from the file as it was drawn: in each font the program uses and its
// styles, in the scripts of names and addresses, in a font with outlines of its own kind (not
// TrueType), with a character its font lacks, and with letters a font joins into one glyph.
TEST_F(PdfDestination, TextsReadBackAsDrawnInEveryFontStyleAndScript)
{
    struct Line {
        const char* family;
        FontStyles style;
        const char16_t* text;
    };
    const Line lines[] = {
        {"Roboto", Regular, u"MARY SMITH 100 MAIN ST HOUSTON TX 77002"},
        {"Roboto", Bold, u"Žaneta Müller-Łukasiewicz, Straße 7 – €12.50 ½ «ok»"},
        {"Arial", Italic, u"Ελληνικά και Кириллица"},
        {"Arial Narrow", Bold | Italic, u"Sack 12, Sheet 3"},
        {"Nimbus Sans", Regular, u"Outlines of another kind Qq 0123"},
        {"Roboto", Regular, u"Call ☎ 555 0100"},
        {"Roboto", Regular, u"office certified"},
    };
    Canvas& canvas = activeCanvas();
    canvas.setPageSetup(PageSetup{Paper::Letter, false, QMarginsF(36, 36, 36, 36), false});
    canvas.selectResolution({1200, 1200});
    canvas.beginDocument(QStringLiteral("Scripts"));
    int y = 0;
    for (const Line& line : lines) {
        canvas.setFont(QString::fromLatin1(line.family), 12, line.style);
        canvas.textOut(0, y, QString::fromUtf16(line.text));
        y += 400;
    }
    canvas.endDocument();
    canvas.setPageSetup(PageSetup());
    const QString pdf = takePrintedFiles().value(0);
    ASSERT_FALSE(pdf.isEmpty());

    const QStringList read = QString::fromUtf8(printingtest::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
                                 .split(u'\n', Qt::SkipEmptyParts);
    QStringList expected;
    for (const Line& line : lines)
        expected << QString::fromUtf16(line.text);
    // The joined letters read as the font names them, one character for "ffi" and "fi".
    expected.last() = QStringLiteral("o\uFB03ce certi\uFB01ed");
    QStringList trimmed;
    for (const QString& l : read)
        if (!l.trimmed().isEmpty() && l != QStringLiteral("\f"))
            trimmed << l.trimmed();
    EXPECT_EQ(trimmed, expected);

    // Each font is embedded, as a subset of its glyphs.
    const QString fonts = QString::fromUtf8(printingtest::run(QStringLiteral("pdffonts"), {pdf}));
    for (const char* name : {"Roboto-Regular", "Roboto-Bold", "LiberationSans-Italic", "LiberationSansNarrow-BoldItalic",
                             "DejaVuSans-Book"}) {
        EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\+%1\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes")
                                                          .arg(QString::fromLatin1(name)))))
            << name << "\n" << fonts.toStdString();
    }
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("Type 3\\s+Custom\\s+yes\\s+no\\s+yes")))) << fonts.toStdString();

    // The outlines of the font of another kind are drawn.
    const QImage page = renderedPage(pdf, home.path() + QStringLiteral("/scripts"), 72);
    ASSERT_FALSE(page.isNull());
    const auto words = printingtest::pdfWords(pdf);
    // (The reader takes the whole line of glyphs drawn as outlines for one word.)
    const auto outlined = std::find_if(words.begin(), words.end(),
                                       [](const printingtest::Word& w) { return w.text.startsWith(QStringLiteral("Outlines")); });
    ASSERT_NE(outlined, words.end());
    int dark = 0;
    for (int x = int(outlined->xMin); x < int(outlined->xMax); ++x)
        for (int yy = int(outlined->yMin); yy < int(outlined->yMax); ++yy)
            dark += qGray(page.pixel(x, yy)) < 128;
    EXPECT_GT(dark, 20);
}

// An underlined text has its line under it, the same text without the style has none.
TEST_F(PdfDestination, UnderlinedTextsAreUnderlinedAndNoOthers)
{
    Canvas& canvas = activeCanvas();
    canvas.setPageSetup(PageSetup{Paper::Letter, false, QMarginsF(36, 36, 36, 36), false});
    canvas.selectResolution({600, 600});
    canvas.beginDocument(QStringLiteral("Underline"));
    canvas.setFont(QStringLiteral("Roboto"), 14, Underline);
    canvas.textOut(0, 0, QStringLiteral("Presort 1234"));
    canvas.setFont(QStringLiteral("Roboto"), 14, Regular);
    canvas.textOut(0, 1200, QStringLiteral("Mixed 5678"));
    canvas.endDocument();
    canvas.setPageSetup(PageSetup());
    const QString pdf = takePrintedFiles().value(0);
    ASSERT_FALSE(pdf.isEmpty());

    const QImage page = renderedPage(pdf, home.path() + QStringLiteral("/underline"), 144);
    ASSERT_FALSE(page.isNull());
    const auto words = printingtest::pdfWords(pdf);
    // A row of the text's band (from its middle to a little below its box) dark along 90% of the
    // text's width: a line, which no row of the letters alone is.
    auto underlined = [&](const QString& first, const QString& last) {
        const auto* a = findWord(words, first);
        const auto* b = findWord(words, last);
        if (!a || !b)
            return false;
        const int left = int(a->xMin * 2) + 1, right = int(b->xMax * 2) - 1;
        for (int y = int((a->yMin + a->yMax)); y < int(a->yMax * 2) + 8 && y < page.height(); ++y) {
            int dark = 0;
            for (int x = left; x < right; ++x)
                dark += qGray(page.pixel(x, y)) < 128;
            if (dark >= (right - left) * 9 / 10)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(underlined(QStringLiteral("Presort"), QStringLiteral("1234")));
    EXPECT_FALSE(underlined(QStringLiteral("Mixed"), QStringLiteral("5678")));
}

// A page takes the paper set before it began: one document can hold pages of several papers.
TEST_F(PdfDestination, EachPageHasThePaperSetBeforeItBegan)
{
    Canvas& canvas = activeCanvas();
    canvas.selectResolution({600, 600});
    canvas.setPageSetup(PageSetup{Paper::Letter, false, QMarginsF(18, 18, 18, 18), false});
    canvas.beginDocument(QStringLiteral("Papers"));
    canvas.textOut(0, 0, QStringLiteral("LETTER"));
    canvas.setPageSetup(PageSetup{Paper::Legal, true, QMarginsF(18, 18, 18, 18), true});
    canvas.newPage();
    canvas.textOut(600, 600, QStringLiteral("LEGAL"));
    canvas.endDocument();
    canvas.setPageSetup(PageSetup());
    const QString pdf = takePrintedFiles().value(0);
    ASSERT_FALSE(pdf.isEmpty());
    const QString info = QString::fromUtf8(printingtest::run(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral(R"(Page\s+1 size:\s+612 x 792 pts)")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral(R"(Page\s+2 size:\s+1008 x 612 pts)")))) << info.toStdString();
    const auto words = printingtest::pdfWords(pdf);
    const auto* letter = findWord(words, QStringLiteral("LETTER"));
    const auto* legal = findWord(words, QStringLiteral("LEGAL"));
    ASSERT_TRUE(letter && legal);
    EXPECT_EQ(letter->page, 1);
    EXPECT_NEAR(letter->xMin, 18, 1.5);
    EXPECT_EQ(legal->page, 2);
    EXPECT_NEAR(legal->xMin, 72, 1.5) << "drawn from the paper's edge";
}

// A picture's transparent part leaves the paper as it is; a grey picture keeps its grey.
TEST_F(PdfDestination, PicturesKeepTheirTransparencyAndTheirGrey)
{
    Canvas& canvas = activeCanvas();
    canvas.setPageSetup(PageSetup{Paper::Letter, false, QMarginsF(36, 36, 36, 36), true});
    canvas.selectResolution({72, 72});
    QImage halves(100, 50, QImage::Format_ARGB32);
    halves.fill(Qt::transparent);
    for (int y = 0; y < 50; ++y)
        for (int x = 50; x < 100; ++x)
            halves.setPixel(x, y, qRgba(0, 0, 0, 255));
    QImage grey(40, 40, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    canvas.beginDocument(QStringLiteral("Pictures"));
    canvas.setFillColor(Qt::white);
    canvas.fillRect(QRect(0, 0, 10, 10));
    canvas.drawImage(QRect(100, 100, 100, 50), halves);
    canvas.drawImage(QRect(300, 100, 40, 40), grey);
    canvas.drawImage(QRect(400, 100, 40, 40), grey);
    canvas.endDocument();
    canvas.setPageSetup(PageSetup());
    const QString pdf = takePrintedFiles().value(0);
    ASSERT_FALSE(pdf.isEmpty());
    const QImage page = renderedPage(pdf, home.path() + QStringLiteral("/pictures"), 72);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(qGray(page.pixel(125, 125)), 240) << "the transparent half";
    EXPECT_LT(qGray(page.pixel(175, 125)), 16) << "the opaque half";
    EXPECT_NEAR(qGray(page.pixel(320, 120)), 128, 8);
    EXPECT_NEAR(qGray(page.pixel(420, 120)), 128, 8);
    // A picture drawn twice is kept in the file once.
    const QString images = QString::fromUtf8(printingtest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
    static const QRegularExpression greyUse(QStringLiteral(R"(\n\s*1\s+\d+\s+image\s+40\s+40\s+gray\s+1\s+8\s+\S+\s+\S+\s+(\d+)\s+0\s)"));
    QStringList objects;
    for (auto it = greyUse.globalMatch(images); it.hasNext();)
        objects << it.next().captured(1);
    ASSERT_EQ(objects.size(), 2) << images.toStdString();
    EXPECT_EQ(objects[0], objects[1]) << images.toStdString();
}
