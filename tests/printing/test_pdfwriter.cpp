// The PDF writer on its own: its numbers as readers parse them, and a file that cannot be written
// whole reported as failed.
#include "printing/pdfwriter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
