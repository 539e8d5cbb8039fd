// The print dialog of every report run from the menus, and of the post-sort print run, offers the
// PDF file of the document it is about to print, and a name typed there is the file it lands in.
#include "printing/realprintdialog.h"
#include "reportstest.h"

#include <functional>

using reportstest::ReportsTest;

namespace {
class ReportDialogs : public ReportsTest {};
} // namespace

TEST_F(ReportDialogs, EachReportOffersItsOwnFileAndLandsInTheTypedOne)
{
    printingtest::RealPrintDialogs dialogs;
    mailing.jobId = QStringLiteral("12");
    // No tag stock question: only the print dialog is asked.
    reports::setCommandLineWord([] { return QStringLiteral("NOWARN"); });
    addContainer("5DG", "HOUSTON TX 77001", 3);
    context.references.ndcList = {QStringLiteral("ED"), QStringLiteral("LABEL ONE")};
    context.references.ndcChart.assign(1000, 0);
    jobdata::prefs::printStatement.set(context.settings, QStringLiteral("f"));
    jobdata::prefs::printInstructions.set(context.settings, QStringLiteral("f"));
    jobdata::prefs::printQualification.set(context.settings, QStringLiteral("f"));
    jobdata::prefs::printTags.set(context.settings, QStringLiteral("t"));

    struct Case {
        const char* title;  // of the document, as the offered file begins
        std::function<void()> print;
        const char* printed;  // a text of the document
    };
    const std::vector<Case> cases = {
        {"Job 12 Sack Tags", [this] { traySackTags(); }, "HOUSTON TX 77001"},
        {"Postal Sorting List - NDCs - ED Version", [this] { reports::printLabelLists(context, 17); }, "LABEL ONE"},
        {"Zelmoro Error Report", [this] { printMailPrep(false); }, "Error Report"},
        // the print run: its one dialog offers the file of its first report
        {"Job 12 Sack Tags",
         [this] {
             reports::RunReports run;
             run.tags = [this](printing::PrintRun& r) { traySackTags(r); };
             reports::MasterPrint(mailing, context.settings, run);
         },
         "HOUSTON TX 77001"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString typed = home.path() + QStringLiteral("/Out/typed %1.pdf").arg(++n);
        QDir().mkpath(home.path() + QStringLiteral("/Out"));
        printingtest::DialogVisit& visit = dialogs.nextDialog(typed);
        c.print();
        EXPECT_EQ(visit.opened, 1) << c.title;
        EXPECT_EQ(visit.shownFile, documentsFolder() + QString::fromUtf8(c.title) + QStringLiteral(" 2026-12-12 14.03.07.pdf"))
            << c.title;
        EXPECT_EQ(printing::takePrintedFiles(), QStringList{typed}) << c.title;
        EXPECT_TRUE(printingtest::pdfLayoutText(typed).simplified().contains(QString::fromUtf8(c.printed))) << c.title;
    }
    EXPECT_TRUE(printingtest::filesIn(documentsFolder()).isEmpty());
}
