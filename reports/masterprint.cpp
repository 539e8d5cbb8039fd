// The post-sort print run: the report choice, stored in prefs.dat, then the chosen reports in
// their order, once per copy, until the last page asked for is reached.
#include "reports/printselect.h"
#include "reports/reports.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/settingslines.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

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

// Sets the dialog up for the report choice from the stored choice.
void prepareDialog(TPrintSelectDlog& d)
{
    d.Tag = TPrintSelectDlog::ReportMode;
    d.SortReport->show();
    d.ReportSelect->show();
    if (firstClassPackageService()) {
        d.QualReport->hide();
        d.TagReport->hide();
        d.NoQualLabel->show();
    } else {
        d.QualReport->setText(jobdata::isBoundPrinted ? QStringLiteral("Qualification and Zone Reports")
                                                      : QStringLiteral("Price Qualification Report"));
        d.QualReport->show();
        d.TagReport->show();
        d.NoQualLabel->hide();
    }
    d.setWindowTitle(QStringLiteral("Sorting is complete. Ready to print reports."));
    d.pdfwarninglabel->show();
    d.CancelBtn->setText(QStringLiteral("Skip Printing"));
    d.statement->setChecked(jobdata::prefs::printStatement.isTrue());
    d.SortReport->setChecked(jobdata::prefs::printInstructions.isTrue());
    d.QualReport->setChecked(jobdata::prefs::printQualification.isTrue());
    d.TagReport->setChecked(jobdata::prefs::printTags.isTrue());
}

// The title of the run's first document, the one whose PDF file the print dialog shows: the
// first chosen report, titled as it titles its printout.
QString firstDocumentTitle(bool statement, bool instructions, bool qualification, const RunReports& reports)
{
    if (statement && reports.statement)
        return jobdata::printoutTitle(QStringLiteral("Postage Statement"));
    if (instructions && reports.instructions)
        return instructionsTitle(true);
    if (qualification && reports.qualification && !firstClassPackageService())
        return jobdata::printoutTitle(QStringLiteral("Qualification Report"));
    return jobdata::printoutTitle(QStringLiteral("Sack Tags"));
}

// Puts the dialog back as other callers expect it.
void restoreDialog(TPrintSelectDlog& d)
{
    d.SortReport->hide();
    d.QualReport->hide();
    d.TagReport->hide();
    d.ReportSelect->hide();
    d.pdfwarninglabel->hide();
    d.NoQualLabel->hide();
    d.CancelBtn->setText(QStringLiteral("Cancel"));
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

void MasterPrint(const RunReports& reports)
{
    TPrintSelectDlog& dialog = printSelectDlog();
    prepareDialog(dialog);
    bool chosen = false;
    const QString word = commandLineWord();
    if (word == u"NOSTOP" || word == u"NOWARN") {
        chosen = true;  // the stored choice, as the boxes hold it
    } else if (platform::runIsUnattended()) {
        // Nobody is there to choose: nothing is printed and the stored choice stays.
        chosen = false;
    } else {
        chosen = dialog.showModal() == QDialog::Accepted;
    }
    const bool statement = dialog.statement->isChecked();
    const bool instructions = dialog.SortReport->isChecked();
    const bool qualification = dialog.QualReport->isChecked();
    const bool tags = dialog.TagReport->isChecked();
    restoreDialog(dialog);
    if (!chosen)
        return;

    printAllMode = true;
    printing::printPageCount = 0;
    jobdata::prefs::printStatement.set(flag(statement));
    jobdata::prefs::printInstructions.set(flag(instructions));
    jobdata::prefs::printQualification.set(flag(qualification));
    jobdata::prefs::printTags.set(flag(tags));
    jobdata::prefsList.save();
    if (!(statement || instructions || qualification || tags))
        return;

    printing::PageRange run{1, 9999, 1};
    if (!printing::askPrintDialog(run, 9999, firstDocumentTitle(statement, instructions, qualification, reports)))
        return;
    const int runToPage = run.toPage;
    const int runCopies = run.copies;
    const auto beforeLastPage = [&] { return printing::printPageCount < runToPage; };
    QStringList failed;
    for (int pass = 1; pass <= runCopies; ++pass) {
        // Each copy counts its pages from 1 again, so the last page asked for ends every copy alike.
        printing::printPageCount = 0;
        if (statement && reports.statement)
            printReport(reports.statement, QStringLiteral("Postage Statement"), failed);
        if (instructions && beforeLastPage() && reports.instructions)
            printReport(reports.instructions, QStringLiteral("Mail Preparation Instructions"), failed);
        if (firstClassPackageService())
            continue;
        if (qualification && beforeLastPage() && reports.qualification)
            printReport(reports.qualification,
                        jobdata::isBoundPrinted ? QStringLiteral("Qualification and Zone Reports")
                                                : QStringLiteral("Price Qualification Report"),
                        failed);
        if (tags && beforeLastPage() && reports.tags)
            printReport(reports.tags, QStringLiteral("Tray and Sack Tags"), failed);
    }
}

} // namespace reports
