// The post-sort print run: the report choice, stored in prefs.dat, then the chosen reports in
// their order, once per copy, until the last page asked for is reached.
#include "reports/printselect.h"
#include "reports/reports.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/settingslines.h"
#include "platform/prompts.h"

#include <optional>

namespace reports {

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("t") : QStringLiteral("f");
}

bool firstClassPackageService()
{
    return jobdata::mailCategory == u"FMP" || jobdata::mailCategory == u"FIP";
}

// The report choice of a run: the stored one in the command-line modes, the user's in the dialog.
std::optional<ReportChoice> chooseReports()
{
    const QString word = commandLineWord();
    if (word == u"NOSTOP" || word == u"NOWARN")
        return storedReportChoice();
    // Nobody is there to choose: nothing is printed and the stored choice stays.
    if (platform::runIsUnattended())
        return std::nullopt;
    return askReportChoice(storedReportChoice());
}

// The title of the run's first document, the one whose PDF file the print dialog shows: the
// first chosen report, titled as it titles its printout.
QString firstDocumentTitle(const ReportChoice& choice, const RunReports& reports)
{
    if (choice.statement && reports.statement)
        return jobdata::printoutTitle(QStringLiteral("Postage Statement"));
    if (choice.instructions && reports.instructions)
        return instructionsTitle(true);
    if (choice.qualification && reports.qualification && !firstClassPackageService())
        return jobdata::printoutTitle(QStringLiteral("Qualification Report"));
    return jobdata::printoutTitle(QStringLiteral("Sack Tags"));
}

// Prints one report of the run. A failure inside it ends that report only: the user is told which
// report stopped and why, and the run and the job go on. A report that failed is not tried again
// in the run's further passes, where it would only fail the same way.
void printReport(const std::function<void()>& report, const QString& name, QStringList& failed)
{
    if (failed.contains(name))
        return;
    try {
        report();
        return;
    } catch (const std::exception& e) {
        platform::warning(reportFailedMessage(name, QString::fromUtf8(e.what())));
    } catch (...) {
        platform::warning(reportFailedMessage(name, QString()));
    }
    failed.append(name);
}

} // namespace

QString reportFailedMessage(const QString& report, const QString& reason)
{
    return QStringLiteral("Sorry, the ") + report + QStringLiteral(" could not be printed.")
           + (reason.isEmpty() ? QString() : QStringLiteral("\r\r") + reason)
           + QStringLiteral("\r\rZelmoro goes on with the rest of the mailing.");
}

ReportChoice storedReportChoice()
{
    return {jobdata::prefs::printStatement.isTrue(), jobdata::prefs::printInstructions.isTrue(),
            jobdata::prefs::printQualification.isTrue(), jobdata::prefs::printTags.isTrue()};
}

void MasterPrint(const RunReports& reports)
{
    if (const std::optional<ReportChoice> choice = chooseReports())
        printRun(reports, *choice);
}

void printRun(const RunReports& reports, const ReportChoice& choice)
{
    printAllMode = true;
    printing::printPageCount = 0;
    jobdata::prefs::printStatement.set(flag(choice.statement));
    jobdata::prefs::printInstructions.set(flag(choice.instructions));
    jobdata::prefs::printQualification.set(flag(choice.qualification));
    jobdata::prefs::printTags.set(flag(choice.tags));
    jobdata::prefsList.save();
    if (!choice.any())
        return;

    printing::PageRange run{1, 9999, 1};
    if (!printing::askPrintDialog(run, 9999, firstDocumentTitle(choice, reports)))
        return;
    const int runToPage = run.toPage;
    const int runCopies = run.copies;
    const auto beforeLastPage = [&] { return printing::printPageCount < runToPage; };
    QStringList failed;
    for (int pass = 1; pass <= runCopies; ++pass) {
        // Each copy counts its pages from 1 again, so the last page asked for ends every copy alike.
        printing::printPageCount = 0;
        if (choice.statement && reports.statement)
            printReport(reports.statement, QStringLiteral("Postage Statement"), failed);
        if (choice.instructions && beforeLastPage() && reports.instructions)
            printReport(reports.instructions, QStringLiteral("Mail Preparation Instructions"), failed);
        if (firstClassPackageService())
            continue;
        if (choice.qualification && beforeLastPage() && reports.qualification)
            printReport(reports.qualification,
                        jobdata::isBoundPrinted ? QStringLiteral("Qualification and Zone Reports")
                                                : QStringLiteral("Price Qualification Report"),
                        failed);
        if (choice.tags && beforeLastPage() && reports.tags)
            printReport(reports.tags, QStringLiteral("Tray and Sack Tags"), failed);
    }
}

} // namespace reports
