// The canvas primitives: the resolution each module chooses and the scale that follows, the
// warning when the printer cannot be used, measuring texts and placing them by their corner,
// centre or right edge.
#include "printingtest.h"
#include "printing/fitting.h"

using namespace printing;
using printingtest::PrintingTest;

namespace {
class Resolutions : public PrintingTest {};
class TextPlacement : public PrintingTest {};

const QString kNoPrinter = QStringLiteral(
    "Sorry, Zelmoro cannot print the report you asked for. Please check to make sure you have a "
    "default printer selected in your system preferences.");
} // namespace

TEST(ResolutionRule, SmallestEightAndAHalfInchWidthThatCoversThePage)
{
    struct Case {
        const char* name;
        std::vector<Resolution> supported;
        qint64 pageWidth;
        std::optional<size_t> chosen;
    };
    const std::vector<Case> cases = {
        {"widths 2550, 5100, 10200 against 4800", {{300, 300}, {600, 600}, {1200, 1200}}, 4800, 1},
        {"list order does not matter", {{1200, 1200}, {600, 600}, {300, 300}}, 4800, 1},
        {"equal widths: the earlier entry", {{600, 300}, {600, 600}}, 5000, 0},
        {"a width equal to the page counts", {{600, 600}}, 5100, 0},
        {"nothing wide enough", {{300, 300}, {600, 600}}, 9600, std::nullopt},
        {"no list at all", {}, 4800, std::nullopt},
        // 8.5 × 301 = 2558.5 rounds to the even 2558
        {"a half rounds to even", {{301, 301}}, 2559, std::nullopt},
        {"a half rounds to even, reached", {{301, 301}}, 2558, 0},
        {"very wide page widths do not overflow", {{2147483, 2147483}}, 18253605, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseResolution(c.supported, c.pageWidth), c.chosen) << c.name;
}

TEST_F(Resolutions, EachModuleGetsItsScaleOrItsFallback)
{
    struct Case {
        const char* name;
        std::vector<Resolution> supported;
        Resolution current;
        ScaleModule module;
        Resolution requested;
        Resolution taken;
    };
    // The page is Letter with 18-point margins: 576 points wide, 4800 device units at 600 dpi.
    const std::vector<Case> cases = {
        {"600 covers the page", {{300, 300}, {600, 600}, {1200, 1200}}, {600, 600}, ScaleModule::Reports,
         {600, 600}, {600, 600}},
        {"the first of equal widths sets the vertical scale", {{600, 300}, {600, 600}}, {600, 600},
         ScaleModule::Statement, {600, 300}, {600, 300}},
        // 150 dpi covers the page but is too coarse: the module's fallback is asked for, and the
        // scale follows what the printer takes.
        {"only 150 dpi: the reports ask for 600", {{150, 150}}, {150, 150}, ScaleModule::Reports, {600, 600},
         {150, 150}},
        {"only 150 dpi: the labels ask for 1200", {{150, 150}}, {150, 150}, ScaleModule::Labels, {1200, 1200},
         {150, 150}},
        {"nothing covers the page at 1200: 600 asked, the nearest 720 taken", {{150, 150}, {720, 720}},
         {1200, 1200}, ScaleModule::Qualification, {600, 600}, {720, 720}},
        {"a printer that takes any resolution", {}, {1200, 1200}, ScaleModule::Labels, {1200, 1200},
         {1200, 1200}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas(c.supported, c.current);
        PrintScale scale;
        EXPECT_TRUE(GetPrinterDPI(canvas, scale, c.module)) << c.name;
        EXPECT_EQ(canvas.requestedResolution(), c.requested) << c.name;
        EXPECT_EQ(canvas.resolution(), c.taken) << c.name;
        EXPECT_FLOAT_EQ(scale.x, float(c.taken.x) / 72.0f) << c.name;
        EXPECT_FLOAT_EQ(scale.y, float(c.taken.y) / 72.0f) << c.name;
        EXPECT_EQ(scale.dpi, c.taken.x) << c.name;
    }
    EXPECT_TRUE(prompts().records().empty()) << "a fallback is no error";
}

TEST_F(Resolutions, UnusablePrinterClearsTheScaleAndWarnsOnce)
{
    struct Case {
        ScaleModule module;
        QString message;
    };
    for (const Case& c : {Case{ScaleModule::Reports, kNoPrinter}, Case{ScaleModule::Statement, kNoPrinter},
                          Case{ScaleModule::Qualification, kNoPrinter + QStringLiteral(" (The printer \"Office\" is not available.)")},
                          // Labels too: a scale left from an earlier printout must not be used.
                          Case{ScaleModule::Labels, kNoPrinter}}) {
        prompts().clear();
        RecordingCanvas canvas({{600, 600}});
        canvas.setFailure(QStringLiteral("The printer \"Office\" is not available."));
        PrintScale scale{1200.0f / 72.0f, 1200.0f / 72.0f, 1200};
        EXPECT_FALSE(GetPrinterDPI(canvas, scale, c.module));
        EXPECT_FALSE(scale.usable());
        EXPECT_EQ(scale.dpi, 0);
        ASSERT_EQ(prompts().records().size(), 1u);
        EXPECT_EQ(prompts().records()[0].kind, platform::PromptKind::Warning);
        EXPECT_EQ(prompts().records()[0].text, c.message);
    }
}

TEST_F(Resolutions, PdfDestinationFallsBackToTheModulesResolution)
{
    Canvas& canvas = activeCanvas();
    canvas.setPageSetup(PageSetup());
    PrintScale scale;
    ASSERT_TRUE(GetPrinterDPI(canvas, scale, ScaleModule::Labels));
    EXPECT_EQ(canvas.resolution(), (Resolution{1200, 1200}));
    ASSERT_TRUE(GetPrinterDPI(canvas, scale, ScaleModule::Reports));
    EXPECT_EQ(canvas.resolution(), (Resolution{600, 600}));
    EXPECT_EQ(canvas.pageWidth(), 4800);
    EXPECT_EQ(scale.dx(36), 300);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(6.67), 7);
    // Layout distances: points × the single-precision scale, halves to even.
    const PrintScale s144{2.0f, 2.0f, 144};
    EXPECT_EQ(s144.dx(1.25), 2);
    EXPECT_EQ(s144.dy(1.75), 4);
    const PrintScale s600{600.0f / 72.0f, 600.0f / 72.0f, 600};
    EXPECT_EQ(s600.dx(0.8), 7);
    EXPECT_EQ(s600.dx(1.2), 10);
    EXPECT_EQ(s600.dy(52), 433);
}

TEST_F(TextPlacement, EmptyTextMeasuresOneWideAndAsHighAsA)
{
    RecordingCanvas canvas;
    canvas.setFont(QStringLiteral("Roboto"), 13);
    EXPECT_EQ(canvas.RndTextWidth(QString()), 1);
    EXPECT_EQ(canvas.RndTextHeight(QString()), canvas.RndTextHeight(QStringLiteral("a")));
    EXPECT_GT(canvas.RndTextHeight(QString()), 0);
    // Measured at the printer's resolution: twice the dots at twice the resolution.
    const int at600 = canvas.RndTextWidth(QStringLiteral("Zelmoro Mail Preparation Instructions"));
    canvas.selectResolution({1200, 1200});
    const int at1200 = canvas.RndTextWidth(QStringLiteral("Zelmoro Mail Preparation Instructions"));
    EXPECT_NEAR(at1200, 2 * at600, at600 / 50);
    // A bigger or bold font is wider.
    canvas.setFontStyle(Bold);
    EXPECT_GT(canvas.RndTextWidth(QStringLiteral("Zelmoro Mail Preparation Instructions")), at1200);
}

TEST_F(TextPlacement, TextIsPlacedByItsCornerCentreOrRightEdge)
{
    RecordingCanvas canvas;
    canvas.setFont(QStringLiteral("Arial"), 27);
    canvas.beginDocument(QStringLiteral("Placement"));
    const QString zip = QStringLiteral("10001");
    const int w = canvas.RndTextWidth(zip);
    const int h = canvas.RndTextHeight(zip);
    canvas.textOut(100, 200, zip);
    canvas.textCentred(1000, 1500, zip);
    canvas.textRight(4000, 300, zip);
    canvas.textMiddle(50, 2700, zip);
    canvas.endDocument();
    std::vector<QRect> boxes;
    for (const RecordedCall& c : canvas.calls())
        if (c.kind == RecordedCall::Text) {
            boxes.push_back(c.rect);
            EXPECT_EQ(c.fontFamily, QStringLiteral("Arial"));
            EXPECT_EQ(c.fontSize, 27);
        }
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], QRect(100, 200, w, h));
    EXPECT_EQ(boxes[1], QRect(1000 - roundHalfEven(w / 2.0), 1500 - roundHalfEven(h / 2.0), w, h));
    EXPECT_EQ(boxes[2], QRect(4000 - w, 300, w, h));
    EXPECT_EQ(boxes[3], QRect(50, 2700 - roundHalfEven(h / 2.0), w, h));
}

// Lines set closer than their type: a line whose top stands inside the line drawn above it is
// set smaller until it fits below that line, its bottom and its anchored edge kept; texts beside
// each other on one line, and the next page, are left alone.
TEST_F(TextPlacement, ALineCloserThanItsTypeToTheLineAboveIsSetSmaller)
{
    RecordingCanvas canvas;
    canvas.setFont(QStringLiteral("Roboto"), 16);
    canvas.beginDocument(QStringLiteral("Steps"));
    const int h = canvas.RndTextHeight(QStringLiteral("Software"));
    const int step = roundHalfEven(h * 14.0 / 18.75);  // 14 points apart in 16-point type
    canvas.textOut(100, 100, QStringLiteral("Software Settings"));
    canvas.textOut(100, 100 + step, QStringLiteral("Originating Zip"));
    // Right-aligned under the end of the line above, so that the two stand over each other.
    const int versionRight = 100 + canvas.RndTextWidth(QStringLiteral("Originating Zip"));
    canvas.textRight(versionRight, 100 + 2 * step, QStringLiteral("Version"));
    canvas.textOut(3000, 100 + step + 2, QStringLiteral("Beside"));   // clear of the lines above
    canvas.newPage();
    canvas.textOut(100, 100 + step, QStringLiteral("Next page"));
    canvas.endDocument();
    std::vector<RecordedCall> texts;
    for (const RecordedCall& c : canvas.calls())
        if (c.kind == RecordedCall::Text)
            texts.push_back(c);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].fontSize, 16);
    EXPECT_EQ(texts[0].rect, QRect(100, 100, texts[0].rect.width(), h));
    for (const size_t k : {1u, 2u}) {
        EXPECT_LT(texts[k].fontSize, 16) << k;
        EXPECT_GE(texts[k].fontSize, 11) << k;
        EXPECT_GE(texts[k].rect.top(), texts[k - 1].rect.bottom() + 1) << k;        // below the line above
        EXPECT_EQ(texts[k].rect.bottom() + 1, 100 + int(k) * step + h) << k;      // its bottom kept
    }
    EXPECT_EQ(texts[1].rect.left(), 100);
    EXPECT_EQ(texts[2].rect.right() + 1, versionRight);
    EXPECT_EQ(texts[3].fontSize, 16);
    EXPECT_EQ(texts[4].fontSize, 16);
    EXPECT_EQ(canvas.fontSize(), 16) << "the canvas keeps its font";
}

TEST_F(TextPlacement, DashedOutlineLeavesTheStrokeAsItWas)
{
    RecordingCanvas canvas;
    canvas.beginDocument(QStringLiteral("Outline"));
    canvas.setStroke(Stroke{Qt::black, 1.0, Qt::SolidLine});
    canvas.drawDashedRect(QRect(0, 0, 2100, 1200));
    canvas.drawRect(QRect(10, 10, 20, 20));
    canvas.drawLine(QPoint(0, 5), QPoint(300, 5));
    canvas.endDocument();
    EXPECT_EQ(canvas.log(), (QStringList{"begin Outline", "dashed rect 0 0 2100 1200", "rect 10 10 20 20",
                                         "line 0 5 300 5", "end"}));
}

namespace {

// The cut as it was made before: one character off the end at a time, measured whole after each.
QString chopUntilFits(QString text, const std::function<bool(const QString&)>& fits)
{
    while (!text.isEmpty() && !fits(text))
        text.chop(1);
    return text;
}

} // namespace

// Names and addresses of every length against lines of every room, measured in a real font: the
// start kept is the one the character-by-character cut kept.
TEST_F(TextPlacement, AFittedStartKeepsTheCharactersTheOneByOneCutKept)
{
    RecordingCanvas canvas;
    canvas.selectResolution({1200, 1200});
    canvas.setFont(QStringLiteral("Arial"), 44.0 / 3);
    const QStringList texts{QString(),
                            QStringLiteral("W"),
                            QStringLiteral("ANN LEE"),
                            QStringLiteral("THE EXCEEDINGLY LONG NAMED INTERNATIONAL CONSOLIDATED WIDGET CORPORATION"),
                            QStringLiteral("Mrs. Wilhelmina Avalon-Fitzgerald de la Torre y Montoya, Esq., c/o Hilltop "
                                           "Orchards & Vineyards Cooperative Association of the Upper Valley"),
                            QStringLiteral("1234 NORTHWEST MARTIN LUTHER KING JUNIOR BOULEVARD SUITE 1100 BUILDING 7 "
                                           "REAR ENTRANCE LOADING DOCK ATTN RECEIVING"),
                            QStringLiteral("José Ñúñez Ölmez Çelik Łukasz Ærø Þórður ß iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"
                                           "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii")};
    for (const int room : {1, 40, 500, 2000, 3567, 8000, 30000}) {
        const auto fits = [&](const QString& t) { return canvas.RndTextWidth(t) <= room; };
        for (const QString& text : texts) {
            const QString expected = chopUntilFits(text, fits);
            EXPECT_EQ(fittedStart(text, fits), expected) << room << ' ' << text.toStdString();
            // Text drawn after the cut start, as a name's last name is: the same rule.
            const auto withSuffix = [&](const QString& t) { return fits(t + QStringLiteral(" SMITH")); };
            EXPECT_EQ(fittedStart(text, withSuffix), chopUntilFits(text, withSuffix)) << room;
        }
    }
}

// A field of two million characters is measured only in starts about as long as the line holds,
// and a few times: it keeps the start a field of a hundred characters keeps.
TEST_F(TextPlacement, AHugeTextIsMeasuredOnlyInShortStarts)
{
    RecordingCanvas canvas;
    canvas.selectResolution({1200, 1200});
    canvas.setFont(QStringLiteral("Arial"), 44.0 / 3);
    const int room = 3567;   // the recipient's line of a shipping label
    const QString word = QStringLiteral("ALEXANDRA ");
    const QString huge = word.repeated(200000);
    const QString ordinary = word.repeated(10);
    std::vector<qsizetype> measured;
    const auto fits = [&](const QString& t) {
        measured.push_back(t.size());
        return canvas.RndTextWidth(t) <= room;
    };
    const QString cut = fittedStart(huge, fits);
    ASSERT_FALSE(measured.empty());
    EXPECT_LE(measured.size(), 20u);
    EXPECT_LE(*std::max_element(measured.begin(), measured.end()), std::max<qsizetype>(128, 2 * cut.size()));
    EXPECT_EQ(cut, chopUntilFits(ordinary, fits));
    ASSERT_GT(cut.size(), 10);
    EXPECT_LT(cut.size(), ordinary.size());
}

// A character written as a surrogate pair (outside the basic plane) is kept whole or left out,
// never cut in half; one that cannot fit leaves the empty text.
TEST(FittedStart, ACharacterOfTwoCodeUnitsIsNeverCutInHalf)
{
    // Every code unit one unit wide.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    ASSERT_EQ(clef.size(), 2);
    const QString text = (QStringLiteral("AB") + clef).repeated(100);
    for (qsizetype room = 0; room <= 30; ++room) {
        const QString cut = fittedStart(text, [&](const QString& t) { return t.size() <= room; });
        EXPECT_TRUE(text.startsWith(cut)) << room;
        EXPECT_FALSE(!cut.isEmpty() && cut.back().isHighSurrogate()) << room;
        // The longest start within the room that ends between characters.
        const qsizetype expected = room % 4 == 3 ? room - 1 : room;
        EXPECT_EQ(cut.size(), expected) << room;
    }
    // Longer than any first probe, with a pair astride the probe.
    const QString shifted = QStringLiteral("A").repeated(63) + clef.repeated(200);
    EXPECT_EQ(fittedStart(shifted, [](const QString& t) { return t.size() <= 64; }).size(), 63);
    EXPECT_EQ(fittedStart(shifted, [](const QString& t) { return t.size() <= 65; }).size(), 65);
    EXPECT_EQ(fittedStart(QString(clef), [](const QString& t) { return t.size() <= 1; }), QString());
}
