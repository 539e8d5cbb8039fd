// The Code 128 barcode: symbol characters, check character, bar patterns identical to an
// independent encoder's (zint), the tags' drawing widths, and symbols printed to PDF that a
// barcode reader (zbarimg) decodes back to their digits.
#include "printingtest.h"

#include <QFile>
#include <stdexcept>

using namespace printing;
using printingtest::PrintingTest;

namespace {

// zint's module dump ("D3 96 72 ... B") as a text of '1' (bar) and '0' (space) modules.
QString zintModules(const QStringList& arguments)
{
    const QString dump = QString::fromLatin1(printingtest::run(QStringLiteral("zint"), arguments)).trimmed();
    QString bits;
    for (const QChar c : dump) {
        if (c.isSpace())
            continue;
        bool ok = false;
        const int nibble = QString(c).toInt(&ok, 16);
        if (!ok)
            return QStringLiteral("not a dump: ") + dump;
        bits += QStringLiteral("%1").arg(nibble, 4, 2, QChar(u'0'));
    }
    return bits;
}

// Our modules padded with spaces to whole nibbles, as the dump shows them.
QString padded(QString modules)
{
    while (modules.size() % 4 != 0)
        modules += u'0';
    return modules;
}

QString pairs(int from, int to)
{
    QString out;
    for (int i = from; i <= to; ++i)
        out += QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
    return out;
}

} // namespace

TEST(Code128, PatternTableByToken)
{
    struct Case {
        const char* token;
        const char* pattern;
    };
    for (const Case& c : {Case{"00", "212222"}, Case{"12", "112232"}, Case{"44", "132131"},
                          Case{"99", "113141"}, Case{"H0", "114131"}, Case{"H1", "311141"},
                          Case{"H2", "411131"}, Case{"H5", "211232"}, Case{"H6", "2331112"},
                          // start codes A and B, and what names no symbol character
                          Case{"H3", ""}, Case{"H4", ""}, Case{"H7", ""}, Case{"HX", ""}, Case{"", ""},
                          Case{"1x", ""}})
        EXPECT_EQ(charset128C(QString::fromLatin1(c.token)), QString::fromLatin1(c.pattern)) << c.token;
}

TEST(Code128, SymbolCharactersWithTheirCheckCharacter)
{
    EXPECT_EQ(code128CTokens(QStringLiteral("123456")),
              (QStringList{"H5", "12", "34", "56", "44", "H6"}));
    // Check values below 10 keep two digits; 100 to 102 are written with H.
    struct Case {
        const char* digits;
        const char* check;
    };
    for (const Case& c : {Case{"01", "03"}, Case{"98", "H0"}, Case{"99", "H1"}, Case{"0050", "H2"}})
        EXPECT_EQ(code128CTokens(QString::fromLatin1(c.digits)).at(c.digits[2] ? 3 : 2),
                  QString::fromLatin1(c.check))
            << c.digits;

    // A 24-digit container code: start, 12 pairs, check, stop; 14 characters of 11 modules and the
    // stop's 13.
    const QStringList container = code128CTokens(QStringLiteral("100016017123456000012021"));
    EXPECT_EQ(container.size(), 15);
    EXPECT_EQ(code128Modules(container).size(), 167);

    // The label's tracking number: FNC1 before each element string, check 80.
    EXPECT_EQ(gs1128Tokens({QStringLiteral("420770011234"), QStringLiteral("9200191234567800000018")}).join(QString()),
              QStringLiteral("H5H2420770011234H29200191234567800000018") + QStringLiteral("80H6"));
}

TEST(Code128, TextsThatAreNoDigitPairsAreRefused)
{
    for (const char* digits : {"", "12345", "12a4", "１２"})
        EXPECT_THROW(code128CTokens(QString::fromUtf8(digits)), std::invalid_argument) << digits;
    EXPECT_THROW(gs1128Tokens({QStringLiteral("420"), QStringLiteral("92")}), std::invalid_argument);
    EXPECT_THROW(gs1128Tokens({}), std::invalid_argument);
}

TEST(Code128, BarPatternsEqualZints)
{
    struct Case {
        QStringList tokens;
        QStringList zint;
    };
    const std::vector<Case> cases = {
        {code128CTokens(QStringLiteral("123456")), {"--barcode=20", "--dump", "-d", "123456"}},
        {code128CTokens(QStringLiteral("100016017123456000012021")),
         {"--barcode=20", "--dump", "-d", "100016017123456000012021"}},
        // every symbol value 0 to 99 of code set C
        {code128CTokens(pairs(0, 49)), {"--barcode=20", "--dump", "-d", pairs(0, 49)}},
        {code128CTokens(pairs(50, 99)), {"--barcode=20", "--dump", "-d", pairs(50, 99)}},
        {gs1128Tokens({QStringLiteral("420770011234"), QStringLiteral("9200191234567800000018")}),
         {"--barcode=16", "--dump", "-d", "[420]770011234[92]00191234567800000018"}},
        {gs1128Tokens({QStringLiteral("42012345"), QStringLiteral("92612345678901234567890123")}),
         {"--barcode=16", "--dump", "-d", "[420]12345[92]612345678901234567890123"}},
        {gs1128Tokens({QStringLiteral("00123456789012345675")}),
         {"--barcode=16", "--dump", "-d", "[00]123456789012345675"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(padded(code128Modules(c.tokens)), zintModules(c.zint)) << c.zint.join(u' ').toStdString();
}

TEST(Code128, TagBarsAreDrawnWithTheirCompensatedWidths)
{
    RecordingCanvas canvas;
    canvas.beginDocument(QStringLiteral("Barcode"));
    const PrintScale scale{600.0f / 72.0f, 600.0f / 72.0f, 600};
    const int end = code128(canvas, scale, QStringLiteral("23"), 0, 40);
    canvas.endDocument();

    std::vector<QRect> fills;
    for (const RecordedCall& c : canvas.calls())
        if (c.kind == RecordedCall::Fill) {
            fills.push_back(c.rect);
            EXPECT_EQ(c.color, QColor(0x11, 0x11, 0x11));
        }
    // Start C, "23", the check 25 and the stop: three bars each and four for the stop.
    ASSERT_EQ(fills.size(), 13u);
    // At 600 dpi a bar of 1 is 7 wide and advances 8, of 2 16 and 17, of 3 25; a narrow space is
    // 9 after a bar of 1 or 2 and 10 after a bar of 3.
    const std::vector<QRect> first = {QRect(0, 40, 16, 433), QRect(26, 40, 7, 433), QRect(51, 40, 25, 433),
                                      QRect(93, 40, 25, 433), QRect(128, 40, 16, 433), QRect(154, 40, 25, 433)};
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(fills[i], first[i]) << "bar " << i;
    for (const QRect& r : fills)
        EXPECT_TRUE(r.width() == 7 || r.width() == 16 || r.width() == 25 || r.width() == 33) << r.width();
    EXPECT_EQ(end, fills.back().right() + 1 + 17 - 16) << "the stop ends with a bar of 2";
    EXPECT_EQ(canvas.fillColor(), QColor(Qt::black));

    // A width that is no digit of 1 to 4 draws and moves nothing.
    canvas.clear();
    EXPECT_EQ(drawBar(canvas, scale, QStringLiteral("5"), 100, 0), 100);
    EXPECT_TRUE(canvas.calls().empty());
}

TEST(Code128, LabelSymbolHasWholeModules)
{
    RecordingCanvas canvas;
    canvas.beginDocument(QStringLiteral("Label"));
    const QStringList tokens = gs1128Tokens({QStringLiteral("420770011234"), QStringLiteral("9200191234567800000018")});
    EXPECT_EQ(drawCode128Modules(canvas, tokens, 1000, 200, 8, 450), 1952);
    const auto& calls = canvas.calls();
    ASSERT_GT(calls.size(), 2u);
    EXPECT_EQ(calls[1].rect, QRect(1000, 200, 1952, 450));
    EXPECT_EQ(calls[1].color, QColor(Qt::white));
    QString drawn(1952 / 8, u'0');
    for (size_t i = 2; i < calls.size(); ++i) {
        const QRect r = calls[i].rect;
        EXPECT_EQ(calls[i].color, QColor(Qt::black));
        ASSERT_EQ((r.x() - 1000) % 8, 0);
        ASSERT_EQ(r.width() % 8, 0);
        for (int m = (r.x() - 1000) / 8; m < (r.x() - 1000 + r.width()) / 8; ++m)
            drawn[m] = u'1';
    }
    EXPECT_EQ(drawn, code128Modules(tokens));
}

namespace {

class BarcodeInPdf : public PrintingTest {};

// Renders the first page of a PDF at 300 dpi and returns what zbarimg reads from it.
QByteArray decode(const QString& pdf, const QString& folder, bool xml = false)
{
    const QString prefix = folder + QStringLiteral("/render");
    printingtest::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), pdf, prefix});
    QStringList arguments{QStringLiteral("--nodbus"), QStringLiteral("-q")};
    if (xml)
        arguments << QStringLiteral("--xml");
    arguments << prefix + QStringLiteral(".png");
    return printingtest::run(QStringLiteral("zbarimg"), arguments).trimmed();
}

} // namespace

TEST_F(BarcodeInPdf, TagBarcodeDecodesToItsDigits)
{
    Canvas& canvas = activeCanvas();
    canvas.setPageSetup(PageSetup());
    PrintScale scale;
    ASSERT_TRUE(GetPrinterDPI(canvas, scale, ScaleModule::Reports));
    EXPECT_EQ(scale.dpi, 600);
    canvas.beginDocument(QStringLiteral("Sack Tags"));
    code128(canvas, scale, QStringLiteral("100016017123456000012021"), scale.dx(72), scale.dy(72));
    canvas.endDocument();
    const QString pdf = takePrintedFiles().value(0);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(decode(pdf, home.path()), QByteArray("CODE-128:100016017123456000012021"));
}

TEST_F(BarcodeInPdf, LabelBarcodeDecodesAsGs1WithItsSeparator)
{
    Canvas& canvas = activeCanvas();
    canvas.setPageSetup(PageSetup{Paper::Legal, false, QMarginsF(18, 18, 18, 18), true});
    PrintScale scale;
    ASSERT_TRUE(GetPrinterDPI(canvas, scale, ScaleModule::Labels));
    EXPECT_EQ(scale.dpi, 1200);
    canvas.beginDocument(QStringLiteral("Shipping Labels"));
    const QStringList tokens = gs1128Tokens({QStringLiteral("420770011234"), QStringLiteral("9200191234567800000018")});
    drawCode128Modules(canvas, tokens, scale.dx(72), scale.dy(144), 17, scale.dy(54));
    canvas.endDocument();
    canvas.setPageSetup(PageSetup());
    const QString pdf = takePrintedFiles().value(0);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(printingtest::pdfPageSize(pdf).left(13), QStringLiteral("612 x 1008 pt"));
    // The reader drops the leading FNC1 and gives the inner one as a GS character.
    EXPECT_EQ(decode(pdf, home.path()), QByteArray("CODE-128:420770011234\x1d" "9200191234567800000018"));
    EXPECT_TRUE(decode(pdf, home.path(), true).contains("modifiers='GS1'"));
}
