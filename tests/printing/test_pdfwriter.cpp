// The PDF writer on its own: its numbers as readers parse them, and a file that cannot be written
// whole reported as failed.
#include "printing/pdfwriter.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

using printing::PdfBytes;
using printing::PdfWriter;

TEST(PdfNumbers, AreWrittenShortAndToTheirDigits)
{
    struct Case {
        double value;
        int decimals;   // -1: nine digits in all
        const char* written;
    };
    const Case cases[] = {
        {12, 2, "12"},
        {12.5, 2, "12.5"},
        {-0.25, 2, "-0.25"},
        {-0.004, 2, "0"},          // no "-0"
        {0.125, 6, "0.125"},
        {1616.828125, 6, "1616.828125"},
        {-2.0000001, 6, "-2"},
        {2044.921875, -1, "2044.92187"},   // the fraction cut, not rounded
        {927.734375, -1, "927.734375"},
        {-347.578125, -1, "-347.578125"},
        {32.0 / 255, -1, "0.125490196"},
        {100, -1, "100"},
        {1e-12, -1, "0"},
    };
    for (const Case& c : cases) {
        PdfBytes out;
        if (c.decimals < 0)
            out.nineDigits(c.value);
        else
            out.fixed(c.value, c.decimals);
        EXPECT_EQ(out.bytes(), QByteArray(c.written)) << c.value;
    }
    PdfBytes hex;
    hex.hex4(0x2a).hex4(0xfb01);
    EXPECT_EQ(hex.bytes(), QByteArray("002AFB01"));
}

TEST(PdfWriterFile, AFileThatCannotBeWrittenWholeIsReportedAsFailed)
{
    // Every write to this device fails as on a full disk.
    PdfWriter full;
    ASSERT_TRUE(full.open(QStringLiteral("/dev/full"), QStringLiteral("Labels")));
    full.beginPage(QSizeF(612, 792), QPoint(0, 0), 600);
    const QRect bar(10, 10, 100, 100);
    full.fillRects(&bar, 1);
    EXPECT_FALSE(full.finish());

    // A folder that is not there: the file cannot even be begun.
    PdfWriter nowhere;
    EXPECT_FALSE(nowhere.open(QStringLiteral("/nonexistent-folder/x.pdf"), QStringLiteral("Labels")));

    // The same document on a disk with room ends well.
    QTemporaryDir dir;
    PdfWriter fine;
    ASSERT_TRUE(fine.open(dir.filePath(QStringLiteral("x.pdf")), QStringLiteral("Labels")));
    fine.beginPage(QSizeF(612, 792), QPoint(0, 0), 600);
    fine.fillRects(&bar, 1);
    EXPECT_TRUE(fine.finish());
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("x.pdf"))).size(), 0);
}

namespace {

QByteArray runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// The first page of a PDF rendered in grey at dpi.
QImage rendered(const QString& pdf, int dpi)
{
    const QString prefix = pdf + QStringLiteral("-page");
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The inked pixels of either picture with no inked pixel of the other beside them: what differs
// beyond an edge falling a pixel apart.
qint64 strayPixels(const QImage& a, const QImage& b)
{
    const auto inkedNear = [](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(x + dx, y + dy) && image.constScanLine(y + dy)[x + dx] < 128)
                    return true;
        return false;
    };
    qint64 stray = 0;
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x) {
            const bool inA = a.constScanLine(y)[x] < 128, inB = b.constScanLine(y)[x] < 128;
            stray += (inA && !inkedNear(b, x, y)) || (inB && !inkedNear(a, x, y));
        }
    return stray;
}

qint64 inkedPixels(const QImage& image)
{
    qint64 inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.constScanLine(y)[x] < 128;
    return inked;
}

// Lines of text laid out once in a font at a pixel size, drawn into this writer and by Qt's own
// PDF engine at the same places on a Letter page.
struct LaidLines {
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<QPointF> origins;

    LaidLines(const QStringList& texts, const QFont& font, double lineHeight)
    {
        for (const QString& text : texts) {
            auto layout = std::make_unique<QTextLayout>(text, font);
            layout->beginLayout();
            layout->createLine().setPosition(QPointF(0, 0));
            layout->endLayout();
            origins.emplace_back(lineHeight, lineHeight * double(layouts.size() + 1));
            layouts.push_back(std::move(layout));
        }
    }

    bool writeOurs(const QString& path, int dpi) const
    {
        PdfWriter pdf;
        if (!pdf.open(path, QStringLiteral("Scripts")))
            return false;
        pdf.beginPage(QSizeF(612, 792), QPoint(0, 0), dpi);
        pdf.setFillColor(Qt::black);
        for (size_t i = 0; i < layouts.size(); ++i)
            pdf.drawText(origins[i], pdf.encodeText(layouts[i]->lineAt(0), layouts[i]->text()));
        return pdf.finish();
    }

    void writeQts(const QString& path, int dpi) const
    {
        QPdfWriter pdf(path);
        pdf.setResolution(dpi);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&pdf);
        painter.setPen(Qt::black);
        for (size_t i = 0; i < layouts.size(); ++i)
            layouts[i]->lineAt(0).draw(&painter, origins[i]);
    }
};

} // namespace

// A text in a script that no installed font covers is drawn as Qt's PDF engine draws it, a filled
// box for each glyph of the stand-in face beside the letters of the font that has the rest, and
// reads back as it was typed, at any size.
TEST(PdfWriterText, ScriptsNoFontCoversAreDrawnAsQtsEngineDrawsThem)
{
    const QStringList texts{
        QStringLiteral("File: डाक सूची.csv"),     QStringLiteral("ZIP 7700২ বাংলা"),
        QStringLiteral("தமிழ் அஞ்சல் Ltd"),        QStringLiteral("ગુજરાતી યાદી 12"),
        QStringLiteral("ਪੰਜਾਬੀ 77002"),            QStringLiteral("ಕನ್ನಡ ಅಂಚೆ"),
        QStringLiteral("සිංහල ලැයිස්තුව"),         QStringLiteral("ខ្មែរ and Roboto"),
    };
    struct Size {
        int dpi;
        int pixels;
    };
    for (const Size size : {Size{600, 75}, Size{1200, 200}, Size{300, 13}}) {
        SCOPED_TRACE(size.dpi);
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(size.pixels);
        const LaidLines lines(texts, font, size.pixels * 2.0);
        QTemporaryDir dir;
        const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
        const QString qts = dir.filePath(QStringLiteral("qts.pdf"));
        ASSERT_TRUE(lines.writeOurs(ours, size.dpi));
        lines.writeQts(qts, size.dpi);

        int status = -1;
        const QByteArray check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), ours}, &status);
        EXPECT_EQ(status, 0) << check.toStdString();
        QStringList read = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {ours, QStringLiteral("-")}))
                               .split(u'\n', Qt::SkipEmptyParts);
        read.removeAll(QStringLiteral("\f"));
        EXPECT_EQ(read.join(u'\n').toStdString(), texts.join(u'\n').toStdString());

        // The same picture: each inked pixel of either has an inked pixel of the other beside it
        // (the edges of letters and boxes may fall a pixel apart), and the boxes are there.
        const QImage a = rendered(ours, 300);
        const QImage b = rendered(qts, 300);
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size());
        const qint64 inked = inkedPixels(b);
        const qint64 differing = strayPixels(a, b);
        EXPECT_GT(inked, 200);
        EXPECT_EQ(differing, 0) << differing << " of " << inked << " inked pixels differ";
    }
}

namespace {

// What a strict reader checks first: the file ends with a cross-reference table where its last
// lines say, and every object of the table begins at the byte it names. Empty when so, or else
// what is wrong.
QString structureFaults(const QByteArray& file)
{
    const qsizetype tail = file.lastIndexOf("startxref\n");
    if (tail < 0 || !file.endsWith("%%EOF\n"))
        return QStringLiteral("no startxref and end of file marker at the end");
    const qsizetype xref = file.mid(tail + 10).split('\n').value(0).toLongLong();
    if (file.mid(xref, 5) != "xref\n")
        return QStringLiteral("startxref %1 is not where the cross-reference table begins").arg(xref);
    const QList<QByteArray> lines = file.mid(xref, tail - xref).split('\n');
    const int count = lines.value(1).split(' ').value(1).toInt();
    if (count < 2 || lines.size() < count + 2)
        return QStringLiteral("a cross-reference table of %1 objects").arg(count);
    for (int n = 1; n < count; ++n) {
        const qsizetype at = lines[n + 2].left(10).toLongLong();
        if (!file.mid(at).startsWith(QByteArray::number(n) + " 0 obj\n"))
            return QStringLiteral("object %1 is not at %2").arg(n).arg(at);
    }
    return {};
}

// A picture of noise that no compressor makes smaller, one seed a picture.
QImage noise(int side, quint32 seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, seed >> 8);
        }
    return image;
}

} // namespace

// A file whose cross-reference table is written after many pieces of it went to the disk is as
// whole as a small one: every reader finds each object where the table says, and qpdf has
// nothing to repair.
TEST(PdfWriterFile, SmallAndLargeFilesHaveTheirObjectsWhereTheTableSays)
{
    for (const int pictures : {1, 12}) {
        SCOPED_TRACE(pictures);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pictures.pdf"));
        PdfWriter pdf;
        ASSERT_TRUE(pdf.open(path, QStringLiteral("Pictures")));
        for (int p = 0; p < pictures; ++p) {
            pdf.beginPage(QSizeF(612, 792), QPoint(0, 0), 72);
            pdf.drawImage(QRect(36, 36, 300, 300), noise(300, quint32(p)));
        }
        ASSERT_TRUE(pdf.finish());
        const QByteArray file = testsupport::readFile(path);
        if (pictures > 1) {
            ASSERT_GT(file.size(), 3 << 20) << "larger than several pieces written to the disk";
        }
        EXPECT_EQ(structureFaults(file).toStdString(), "");
        int status = -1;
        const QString check = QString::fromUtf8(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &status));
        EXPECT_EQ(status, 0) << check.toStdString();
        EXPECT_TRUE(check.contains(QStringLiteral("No syntax or stream encoding errors found"))) << check.toStdString();
        EXPECT_FALSE(check.contains(QStringLiteral("WARNING"))) << check.toStdString();
        const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}));
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pictures)))) << info.toStdString();
    }
}

// A text of hundreds of letters of one font copies out whole: every glyph the font draws it with
// is mapped back to its letter, however many there are.
TEST(PdfWriterText, HundredsOfGlyphsOfOneFontCopyOutWhole)
{
    for (const char* family : {"Roboto", "Nimbus Sans", "C059"}) {
        SCOPED_TRACE(family);
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(40);
        // Letters of Latin, Greek and Cyrillic, each drawn with a glyph of its own.
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_EQ(raw.familyName(), QString::fromLatin1(family));
        QSet<quint32> glyphsSeen;
        QString letters;
        for (const auto& [from, to] : {std::pair{0xC0, 0x24F}, std::pair{0x391, 0x3C9}, std::pair{0x410, 0x44F}}) {
            for (char32_t c = char32_t(from); c <= char32_t(to); ++c) {
                const QString letter = QString::fromUcs4(&c, 1);
                if (!QChar::isLetter(c) || !raw.supportsCharacter(c))
                    continue;
                const QList<quint32> glyph = raw.glyphIndexesForString(letter);
                if (glyph.size() != 1 || glyph[0] == 0 || glyphsSeen.contains(glyph[0]))
                    continue;
                glyphsSeen.insert(glyph[0]);
                letters += letter;
            }
        }
        ASSERT_GT(letters.size(), 300);
        // Lines of 30 letters.
        QStringList texts;
        for (qsizetype at = 0; at < letters.size(); at += 30)
            texts << letters.mid(at, 30);
        const LaidLines lines(texts, font, 50);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("letters.pdf"));
        ASSERT_TRUE(lines.writeOurs(path, 300));
        QStringList read = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}))
                               .split(u'\n', Qt::SkipEmptyParts);
        read.removeAll(QStringLiteral("\f"));
        EXPECT_EQ(read.join(u'\n').toStdString(), texts.join(u'\n').toStdString());
    }
}

namespace {

// The inked pixels of the first page as Ghostscript renders it in grey at dpi.
QImage renderedByGhostscript(const QString& pdf, int dpi)
{
    const QString png = pdf + QStringLiteral("-gs.png");
    runTool(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                   QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pnggray"),
                                   QStringLiteral("-r%1").arg(dpi), QStringLiteral("-dFirstPage=1"),
                                   QStringLiteral("-dLastPage=1"), QStringLiteral("-sOutputFile=") + png, pdf});
    return QImage(png).convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

// A font of CFF outlines is embedded as a CFF font program with the glyphs used (and the
// subroutines they call), so poppler and Ghostscript (the renderer of many printer queues) draw
// its letters alike and as Qt's engine does, and its text reads back.
TEST(PdfWriterText, CffOutlinesAreEmbeddedAsCffAndDrawnAlikeByEveryReader)
{
    struct Face {
        const char* family;
        QFont::Weight weight;
        const char* embedded;   // the font's name in the file
    };
    for (const Face face : {Face{"C059", QFont::Normal, "C059-Roman"}, Face{"URW Gothic", QFont::DemiBold, "URWGothic-Demi"}}) {
        SCOPED_TRACE(face.family);
        QFont font(QString::fromLatin1(face.family));
        font.setPixelSize(100);
        font.setWeight(face.weight);
        const QStringList texts{QStringLiteral("MARY SMITH 100 MAIN ST"), QStringLiteral("Houston TX 77002-1234"),
                                QStringLiteral("Žaneta Müller Qq ßé")};
        const LaidLines lines(texts, font, 200);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cff.pdf"));
        ASSERT_TRUE(lines.writeOurs(path, 600));

        const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {path}));
        EXPECT_TRUE(fonts.contains(QRegularExpression(
            QStringLiteral("\\+%1\\s+CID Type 0C\\s+Identity-H\\s+yes\\s+yes\\s+yes").arg(QLatin1String(face.embedded)))))
            << fonts.toStdString();
        EXPECT_FALSE(fonts.contains(QStringLiteral("Type 3"))) << fonts.toStdString();
        int status = -1;
        const QByteArray check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &status);
        EXPECT_EQ(status, 0) << check.toStdString();
        QStringList read = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}))
                               .split(u'\n', Qt::SkipEmptyParts);
        read.removeAll(QStringLiteral("\f"));
        EXPECT_EQ(read.join(u'\n').toStdString(), texts.join(u'\n').toStdString());

        // The same letters as heavy in both renderers.
        const qint64 poppler = inkedPixels(rendered(path, 150));
        const qint64 ghostscript = inkedPixels(renderedByGhostscript(path, 150));
        EXPECT_GT(poppler, 2000);
        EXPECT_NEAR(double(ghostscript) / double(poppler), 1.0, 0.03) << ghostscript << " against " << poppler;
        // And the letters Qt's own PDF engine draws, outline for outline.
        const QString qts = dir.filePath(QStringLiteral("qts.pdf"));
        lines.writeQts(qts, 600);
        const QImage ours = rendered(path, 300);
        const QImage theirs = rendered(qts, 300);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(strayPixels(ours, theirs), 0);
    }
}
