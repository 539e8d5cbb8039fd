// The half-written PDFs that print runs killed part-way leave in the Documents folder: the next
// document printed there removes them, while the one another running print is writing stays and
// becomes its whole PDF.
#include "printing/destinations.h"
#include "printing/printercanvas.h"
#include "printingtest.h"

#include <QFile>
#include <QFileInfo>

using printingtest::PrintingTest;

namespace {

class PartFiles : public PrintingTest {
protected:
    // Begins a document on canvas with one word on its page, left open.
    static void beginWith(printing::Canvas& canvas, const QString& title, const QString& word)
    {
        canvas.selectResolution({600, 600});
        canvas.beginDocument(title);
        canvas.setFont(QStringLiteral("Roboto"), 12);
        canvas.textOut(600, 600, word);
    }

    QStringList partFiles() const { return printingtest::filesIn(documentsFolder()).filter(QStringLiteral(".part")); }
};

TEST_F(PartFiles, ThoseOfKilledRunsAreRemovedAndThoseBeingWrittenStayAndBecomeTheirPdfs)
{
    ASSERT_TRUE(QDir().mkpath(documentsFolder()));
    // What killed runs left: a PDF cut short, an empty one, a large one.
    const QStringList stale = {QStringLiteral(".zelmoro-print-a1B2c3.part"), QStringLiteral(".zelmoro-print-Zz9yX8.part"),
                               QStringLiteral(".zelmoro-print-000000.part")};
    testsupport::writeFile(documentsFolder() + stale[0], "%PDF-1.4\n1 0 obj\n<< /Type /Cat");
    testsupport::writeFile(documentsFolder() + stale[1], QByteArray());
    testsupport::writeFile(documentsFolder() + stale[2], QByteArray(3 * 1024 * 1024, 'x'));
    // The user's own files, one of them a link of the same name to a file elsewhere: never touched.
    const QString elsewhere = home.path() + QStringLiteral("/kept.pdf");
    testsupport::writeFile(elsewhere, "the user's file");
    ASSERT_TRUE(QFile::link(elsewhere, documentsFolder() + QStringLiteral(".zelmoro-print-link00.part")));
    testsupport::writeFile(documentsFolder() + QStringLiteral("drawing.part"), "a download");
    testsupport::writeFile(documentsFolder() + QStringLiteral(".zelmoro-print-notes.txt"), "notes");

    // One program is in the middle of its document when another begins one in the same folder.
    printing::PrinterCanvas writing(printing::saveAsPdfName());
    beginWith(writing, QStringLiteral("Tray Tags"), QStringLiteral("ALPHA"));
    QStringList parts = partFiles();
    for (const QString& name : stale)
        parts.removeOne(name);
    parts.removeOne(QStringLiteral(".zelmoro-print-link00.part"));
    parts.removeOne(QStringLiteral("drawing.part"));
    ASSERT_EQ(parts.size(), 1) << partFiles().join(u' ').toStdString();
    const QString writingPart = parts[0];

    printing::PrinterCanvas next(printing::saveAsPdfName());
    beginWith(next, QStringLiteral("Sack Tags"), QStringLiteral("BRAVO"));
    QStringList after = partFiles();
    after.removeOne(QStringLiteral(".zelmoro-print-link00.part"));
    after.removeOne(QStringLiteral("drawing.part"));
    ASSERT_EQ(after.size(), 2) << after.join(u' ').toStdString();
    EXPECT_TRUE(after.contains(writingPart)) << "the document being written was removed";
    for (const QString& name : stale)
        EXPECT_FALSE(after.contains(name)) << name.toStdString();

    next.endDocument();
    writing.endDocument();
    const QString alpha = documentsFolder() + QStringLiteral("Tray Tags 2026-12-12 14.03.07.pdf");
    const QString bravo = documentsFolder() + QStringLiteral("Sack Tags 2026-12-12 14.03.07.pdf");
    EXPECT_EQ(printingtest::filesIn(documentsFolder()),
              (QStringList{QStringLiteral(".zelmoro-print-link00.part"), QStringLiteral(".zelmoro-print-notes.txt"),
                           QStringLiteral("Sack Tags 2026-12-12 14.03.07.pdf"),
                           QStringLiteral("Tray Tags 2026-12-12 14.03.07.pdf"), QStringLiteral("drawing.part")}));
    EXPECT_EQ(printingtest::pdfLayoutText(alpha).trimmed(), QStringLiteral("ALPHA"));
    EXPECT_EQ(printingtest::pdfLayoutText(bravo).trimmed(), QStringLiteral("BRAVO"));
    EXPECT_TRUE(QFileInfo(documentsFolder() + QStringLiteral(".zelmoro-print-link00.part")).isSymLink());
    EXPECT_EQ(testsupport::readFile(elsewhere), QByteArray("the user's file"));
    EXPECT_EQ(testsupport::readFile(documentsFolder() + QStringLiteral("drawing.part")), QByteArray("a download"));
}

} // namespace
