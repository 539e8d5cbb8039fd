// The file field of the system print dialog on the "Save as PDF" destination: it shows the file the
// document is saved as, and a name typed there is the file the document is saved as. The real
// dialog is opened and answered here as a user would: read the field, type, press Print.
#include "cupsserver.h"
#include "printingtest.h"
#include "realprintdialog.h"

#include <QFile>
#include <QFileInfo>

using namespace printing;
using printingtest::PrintingTest;

namespace {

using printingtest::DialogVisit;

class RealDialogs : public PrintingTest {
protected:
    DialogVisit& nextDialog(const QString& type = {}, bool print = true,
                            QMessageBox::StandardButton answerQuestions = QMessageBox::Yes)
    {
        return m_dialogs.nextDialog(type, print, answerQuestions);
    }

    // A printout of one page reading text, through the print dialog unless inRun (a report of the
    // post-sort print run, which the run's one dialog answered); false when the dialog was cancelled.
    bool print(const QString& title, const QString& text, int copies = 1, bool inRun = false)
    {
        Printout out(ScaleModule::Reports);
        if (inRun)
            out.range = {1, 999, 1};
        else if (!out.askRange(title))
            return false;
        out.range.copies = std::max(out.range.copies, copies);
        if (!out.GetPrinterDPI())
            return false;
        out.printCopies(title, inRun, [&] {
            out.startPage(true);
            out.canvas().setFont(QStringLiteral("Roboto"), 12);
            out.canvas().textOut(out.dx(72), out.dy(72), text);
        });
        return true;
    }

    QString text(const QString& pdf) const { return printingtest::pdfLayoutText(pdf).trimmed(); }

    printingtest::RealPrintDialogs m_dialogs;
};

} // namespace

TEST_F(RealDialogs, FileFieldShowsTheFileTheDocumentIsSavedAsEveryTime)
{
    const QString offered = documentsFolder() + QStringLiteral("Job 12 Sack Tags 2026-12-12 14.03.07.pdf");
    DialogVisit& first = nextDialog();
    ASSERT_TRUE(print(QStringLiteral("Job 12 Sack Tags"), QStringLiteral("FIRST")));
    EXPECT_EQ(first.opened, 1);
    EXPECT_EQ(first.shownFile, offered);
    EXPECT_EQ(takePrintedFiles(), QStringList{offered});
    EXPECT_EQ(text(offered), QStringLiteral("FIRST"));

    // After a printed document the field does not show the file it was written through; a name
    // taken by then is not offered.
    DialogVisit& second = nextDialog();
    ASSERT_TRUE(print(QStringLiteral("Job 12 Sack Tags"), QStringLiteral("SECOND")));
    const QString next = documentsFolder() + QStringLiteral("Job 12 Sack Tags 2026-12-12 14.03.07 (2).pdf");
    EXPECT_EQ(second.shownFile, next);
    EXPECT_EQ(takePrintedFiles(), QStringList{next});
    EXPECT_EQ(text(next), QStringLiteral("SECOND"));

    // The file offered is the one saved even when the document is begun in a later second.
    DialogVisit& third = nextDialog();
    Printout out(ScaleModule::Reports);
    ASSERT_TRUE(out.askRange(QStringLiteral("Postal Sorting List - 3-Digit")));
    const QString shown = third.shownFile;
    EXPECT_EQ(shown, documentsFolder() + QStringLiteral("Postal Sorting List - 3-Digit 2026-12-12 14.03.07.pdf"));
    platform::setClock(QDateTime(QDate(2026, 12, 12), QTime(14, 3, 41)));
    ASSERT_TRUE(out.GetPrinterDPI());
    out.printCopies(QStringLiteral("Postal Sorting List - 3-Digit"), false, [&] {
        out.startPage(true);
        out.canvas().textOut(out.dx(72), out.dy(72), QStringLiteral("THIRD"));
    });
    EXPECT_EQ(takePrintedFiles(), QStringList{shown});

    // Cancel saves nothing.
    DialogVisit& cancelled = nextDialog({}, false);
    EXPECT_FALSE(print(QStringLiteral("Zelmoro Qualification Report"), QStringLiteral("NONE")));
    EXPECT_EQ(cancelled.shownFile,
              documentsFolder() + QStringLiteral("Zelmoro Qualification Report 2026-12-12 14.03.41.pdf"));
    EXPECT_TRUE(takePrintedFiles().isEmpty());
    EXPECT_EQ(printingtest::filesIn(documentsFolder()).size(), 3) << printingtest::filesIn(documentsFolder()).join(u'|').toStdString();
}

// On a machine with a printer, a document to be saved as a PDF file opens the dialog on its file
// entry with the file offered, not on the default printer the user would have to leave each time.
TEST_F(RealDialogs, SaveAsPdfOpensTheDialogOnItsFileEntryWhenAPrinterIsInstalled)
{
    printingtest::CupsServer server;
    ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
    printingtest::UseCupsServer useServer{server};
    const QString offered = documentsFolder() + QStringLiteral("Job 12 Sack Tags 2026-12-12 14.03.07.pdf");
    DialogVisit& visit = nextDialog();
    ASSERT_TRUE(print(QStringLiteral("Job 12 Sack Tags"), QStringLiteral("FIRST")));
    EXPECT_EQ(visit.shownDestination, QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
    EXPECT_EQ(visit.shownFile, offered);
    EXPECT_EQ(takePrintedFiles(), QStringList{offered});
    EXPECT_TRUE(server.jobs().empty());
}

TEST_F(RealDialogs, TypedNameIsTheFileAndFurtherDocumentsOfTheAnswerFollowIt)
{
    struct Case {
        const char* typed;        // relative to the home folder
        int copies;
        QStringList saved;        // relative to the home folder
    };
    const std::vector<Case> cases = {
        {"Documents/Mailing for Acme.pdf", 1, {"Documents/Mailing for Acme.pdf"}},
        // copies of one answer follow the typed name
        {"Out/tags.pdf", 3, {"Out/tags.pdf", "Out/tags (2).pdf", "Out/tags (3).pdf"}},
        // a name without the usual ending is kept as typed
        {"Out/plain", 2, {"Out/plain", "Out/plain (2)"}},
    };
    QDir(home.path()).mkpath(QStringLiteral("Out"));
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    for (const Case& c : cases) {
        const QString typed = home.path() + u'/' + QString::fromUtf8(c.typed);
        nextDialog(typed);
        ASSERT_TRUE(print(QStringLiteral("Job 7 Sack Tags"), QStringLiteral("TAGS"), c.copies)) << c.typed;
        QStringList expected;
        for (const QString& name : c.saved)
            expected << home.path() + u'/' + name;
        EXPECT_EQ(takePrintedFiles(), expected) << c.typed;
        for (const QString& pdf : expected)
            EXPECT_EQ(text(pdf), QStringLiteral("TAGS")) << pdf.toStdString();
    }
    EXPECT_EQ(printingtest::filesIn(home.path() + QStringLiteral("/Out")),
              (QStringList{"plain", "plain (2)", "tags (2).pdf", "tags (3).pdf", "tags.pdf"}))
        << "no temporary file is left";
    EXPECT_EQ(printingtest::filesIn(documentsFolder()), QStringList{"Mailing for Acme.pdf"});

    // A printout after them that asked no dialog of its own is named as usual.
    Printout later(ScaleModule::Reports);
    later.range = {1, 9999, 1};
    ASSERT_TRUE(later.GetPrinterDPI());
    takePrintedFiles();
    later.printCopies(QStringLiteral("Zelmoro Error Report"), false, [&] {
        later.startPage(true);
        later.canvas().textOut(later.dx(72), later.dy(72), QStringLiteral("LATER"));
    });
    EXPECT_EQ(takePrintedFiles(),
              QStringList{documentsFolder() + QStringLiteral("Zelmoro Error Report 2026-12-12 14.03.07.pdf")});
}

TEST_F(RealDialogs, OneAnswerForTheReportsOfARunNamesThemAfterTheTypedName)
{
    const QString typed = documentsFolder() + QStringLiteral("June mailing.pdf");
    // A file the user did not name is never replaced: the third report passes it by.
    testsupport::writeFile(documentsFolder() + QStringLiteral("June mailing (3).pdf"), "kept");
    nextDialog(typed);
    PageRange run{1, 9999, 1};
    ASSERT_TRUE(askPrintDialog(run, 9999, QStringLiteral("Job 9 Postage Statement")));
    for (const char* report : {"Job 9 Postage Statement", "Job 9 Preparation Instructions",
                               "Job 9 Qualification Report", "Job 9 Sack Tags"})
        ASSERT_TRUE(print(QString::fromUtf8(report), QString::fromUtf8(report).section(u' ', 2), 1, true));
    const QStringList saved = takePrintedFiles();
    EXPECT_EQ(saved, (QStringList{typed, documentsFolder() + QStringLiteral("June mailing (2).pdf"),
                                  documentsFolder() + QStringLiteral("June mailing (4).pdf"),
                                  documentsFolder() + QStringLiteral("June mailing (5).pdf")}));
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(text(saved[0]), QStringLiteral("Postage Statement"));
    EXPECT_EQ(text(saved[1]), QStringLiteral("Preparation Instructions"));
    EXPECT_EQ(text(saved[3]), QStringLiteral("Sack Tags"));
    EXPECT_EQ(testsupport::readFile(documentsFolder() + QStringLiteral("June mailing (3).pdf")), QByteArray("kept"));
}

TEST_F(RealDialogs, TypedNameOfAFileThereReplacesItOnlyWhenTheUserAgrees)
{
    const QString existing = documentsFolder() + QStringLiteral("labels.pdf");
    testsupport::writeFile(existing, "old labels");

    // The dialog asks; No keeps the dialog open and the user cancels it: nothing changes.
    DialogVisit& declined = nextDialog(existing, true, QMessageBox::No);
    EXPECT_FALSE(print(QStringLiteral("Zelmoro Shipping Labels"), QStringLiteral("NEW")));
    ASSERT_EQ(declined.questions.size(), 1);
    EXPECT_TRUE(declined.questions[0].contains(QStringLiteral("already exists"))) << declined.questions[0].toStdString();
    EXPECT_EQ(testsupport::readFile(existing), QByteArray("old labels"));

    // Yes: the typed file is replaced, whole.
    DialogVisit& agreed = nextDialog(existing);
    ASSERT_TRUE(print(QStringLiteral("Zelmoro Shipping Labels"), QStringLiteral("NEW"), 2));
    EXPECT_EQ(agreed.questions.size(), 1);
    EXPECT_EQ(takePrintedFiles(), (QStringList{existing, documentsFolder() + QStringLiteral("labels (2).pdf")}));
    EXPECT_EQ(text(existing), QStringLiteral("NEW"));
    EXPECT_EQ(printingtest::filesIn(documentsFolder()), (QStringList{"labels (2).pdf", "labels.pdf"}));
}

TEST_F(RealDialogs, TypedNameInAFolderThatCannotBeWrittenIsReportedAndWritesNothing)
{
    const QString folder = home.path() + QStringLiteral("/Out");
    QDir().mkpath(folder);
    nextDialog(folder + QStringLiteral("/report.pdf"));
    Printout out(ScaleModule::Reports);
    ASSERT_TRUE(out.askRange(QStringLiteral("Zelmoro Error Report")));
    ASSERT_TRUE(out.GetPrinterDPI());
    // The folder becomes a file before the document is begun.
    QDir(folder).removeRecursively();
    testsupport::writeFile(folder, "a file");
    try {
        out.printCopies(QStringLiteral("Zelmoro Error Report"), false, [&] {
            out.startPage(true);
            out.canvas().textOut(out.dx(72), out.dy(72), QStringLiteral("ERRORS"));
        });
        FAIL() << "the document was printed into a folder that is not there";
    } catch (const PrintError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Zelmoro could not save \"Zelmoro Error Report\" as report.pdf: the folder ")
                                   + folder + QStringLiteral("/ cannot be written. Please print it again and choose "
                                                             "another folder."));
    }
    EXPECT_TRUE(takePrintedFiles().isEmpty());
    EXPECT_EQ(testsupport::readFile(folder), QByteArray("a file"));
    EXPECT_TRUE(printingtest::filesIn(home.path()).filter(QStringLiteral(".part")).isEmpty());
    EXPECT_TRUE(printingtest::filesIn(documentsFolder()).isEmpty()) << "nothing is written elsewhere in its place";
}

TEST_F(PrintingTest, UnattendedDialogKeepsTheUsualNames)
{
    // The scripted and unseen answers leave the file field alone: every document is named after
    // itself and the time, as always.
    for (const bool scripted : {true, false}) {
        if (scripted)
            prompts().queue(QStringLiteral("OK copies 2"));
        else
            platform::setPrompts(std::make_unique<platform::UnseenPrompts>());
        Printout out(ScaleModule::Reports);
        ASSERT_TRUE(out.askRange(QStringLiteral("Zelmoro Sack Tags")));
        ASSERT_TRUE(out.GetPrinterDPI());
        out.printCopies(QStringLiteral("Zelmoro Sack Tags"), false, [&] {
            out.startPage(true);
            out.canvas().textOut(out.dx(72), out.dy(72), QStringLiteral("TAGS"));
        });
    }
    EXPECT_EQ(takePrintedFiles(),
              (QStringList{documentsFolder() + QStringLiteral("Zelmoro Sack Tags 2026-12-12 14.03.07.pdf"),
                           documentsFolder() + QStringLiteral("Zelmoro Sack Tags 2026-12-12 14.03.07 (2).pdf"),
                           documentsFolder() + QStringLiteral("Zelmoro Sack Tags 2026-12-12 14.03.07 (3).pdf")}));
    EXPECT_EQ(printingtest::filesIn(documentsFolder()).size(), 3) << "no temporary file is left";
}
