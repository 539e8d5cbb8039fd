// The PDF writer on its own: its numbers as readers parse them, and a file that cannot be written
// whole reported as failed.
#include "printing/pdfwriter.h"

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>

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
        EXPECT_EQ(read, texts);

        // The same picture: each inked pixel of either has an inked pixel of the other beside it
        // (the edges of letters and boxes may fall a pixel apart), and the boxes are there.
        const QImage a = rendered(ours, 300);
        const QImage b = rendered(qts, 300);
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size());
        const auto inkedNear = [](const QImage& image, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (image.rect().contains(x + dx, y + dy) && image.constScanLine(y + dy)[x + dx] < 128)
                        return true;
            return false;
        };
        qint64 inked = 0, differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const bool inA = a.constScanLine(y)[x] < 128, inB = b.constScanLine(y)[x] < 128;
                inked += inB;
                differing += (inA && !inkedNear(b, x, y)) || (inB && !inkedNear(a, x, y));
            }
        }
        EXPECT_GT(inked, 200);
        EXPECT_EQ(differing, 0) << differing << " of " << inked << " inked pixels differ";
    }
}
