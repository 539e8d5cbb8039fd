// The post-sort print run: the report choice, stored in prefs.dat, then the chosen reports in
// their order, once per copy, until the last page asked for is reached.
#include "reports/printselect.h"
#include "reports/reports.h"

#include "jobdata/settingslines.h"
#include "platform/prompts.h"

#include <optional>

namespace reports {

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("t") : QStringLiteral("f");
}

bool firstClassPackageService(const jobdata::MailCategory& category)
{
    return category.mailCategory == jobdata::Category::FirstClassMachinable || category.mailCategory == jobdata::Category::FirstClassIrregular;
}

// The report choice of a run: the stored one in the command-line modes, the user's in the dialog.
std::optional<ReportChoice> chooseReports(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    const QString word = commandLineWord();
    if (word == u"NOSTOP" || word == u"NOWARN")
        return storedReportChoice(settings);
    // Nobody is there to choose: nothing is printed and the stored choice stays.
    if (platform::runIsUnattended())
        return std::nullopt;
    return askReportChoice(mailing.category, storedReportChoice(settings));
}

// The title of the run's first document, the one whose PDF file the print dialog shows: the
// first chosen report, titled as it titles its printout.
QString firstDocumentTitle(const jobdata::Mailing& mailing, const ReportChoice& choice, const RunReports& reports)
{
    if (choice.statement && reports.statement)
        return mailing.printoutTitle(QStringLiteral("Postage Statement"));
    if (choice.instructions && reports.instructions)
        return instructionsTitle(mailing, true);
    if (choice.qualification && reports.qualification && !firstClassPackageService(mailing.category))
        return mailing.printoutTitle(QStringLiteral("Qualification Report"));
    return mailing.printoutTitle(QStringLiteral("Sack Tags"));
}

// Prints one report of the run. A failure inside it ends that report only: the user is told which
// report stopped and why, and the run and the job go on. A report that failed is not tried again
// in the run's further passes, where it would only fail the same way.
void printReport(const std::function<void(printing::PrintRun&)>& report, printing::PrintRun& run, const QString& name,
                 QStringList& failed)
{
    if (failed.contains(name))
        return;
    try {
        report(run);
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

ReportChoice storedReportChoice(const jobdata::Settings& settings)
{
    return {jobdata::prefs::printStatement.isTrue(settings), jobdata::prefs::printInstructions.isTrue(settings),
            jobdata::prefs::printQualification.isTrue(settings), jobdata::prefs::printTags.isTrue(settings)};
}

void MasterPrint(const jobdata::Mailing& mailing, jobdata::Settings& settings, const RunReports& reports)
{
    if (const std::optional<ReportChoice> choice = chooseReports(mailing, settings))
        printRun(mailing, settings, reports, *choice);
}

void printRun(const jobdata::Mailing& mailing, jobdata::Settings& settings, const RunReports& reports,
              const ReportChoice& choice)
{
    printing::PrintRun run{.printAllMode = true};
    jobdata::prefs::printStatement.set(settings, flag(choice.statement));
    jobdata::prefs::printInstructions.set(settings, flag(choice.instructions));
    jobdata::prefs::printQualification.set(settings, flag(choice.qualification));
    jobdata::prefs::printTags.set(settings, flag(choice.tags));
    settings.prefsList.save();
    if (!choice.any())
        return;

    printing::PageRange range{1, 9999, 1};
    if (!printing::askPrintDialog(range, 9999, firstDocumentTitle(mailing, choice, reports)))
        return;
    const int runToPage = range.toPage;
    const int runCopies = range.copies;
    const auto beforeLastPage = [&] { return run.printPageCount < runToPage; };
    QStringList failed;
    for (int pass = 1; pass <= runCopies; ++pass) {
        // Each copy counts its pages from 1 again, so the last page asked for ends every copy alike.
        run.printPageCount = 0;
        if (choice.statement && reports.statement)
            printReport(reports.statement, run, QStringLiteral("Postage Statement"), failed);
        if (choice.instructions && beforeLastPage() && reports.instructions)
            printReport(reports.instructions, run, QStringLiteral("Mail Preparation Instructions"), failed);
        if (firstClassPackageService(mailing.category))
            continue;
        if (choice.qualification && beforeLastPage() && reports.qualification)
            printReport(reports.qualification, run,
                        mailing.category.isBoundPrinted ? QStringLiteral("Qualification and Zone Reports")
                                                        : QStringLiteral("Price Qualification Report"),
                        failed);
        if (choice.tags && beforeLastPage() && reports.tags)
            printReport(reports.tags, run, QStringLiteral("Tray and Sack Tags"), failed);
    }
}

} // namespace reports
