#pragma once
// What the reports layer offers the program: the reports' page header and the print-run state,
// the print selection dialog, the post-sort print run, the tray and sack tags and the postal
// sorting lists.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "printing/printing.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace reports {

// ---- print-run state --------------------------------------------------------------------------
// Each report is printed in a print run (printing::PrintRun): the post-sort print run, whose
// printAllMode is set, or a run of its own when a menu command prints it.

// The second word of the command line in upper case ("NOSTOP", "NOWARN" or empty), given by the
// program's start-up.
void setCommandLineWord(std::function<QString()> word);
QString commandLineWord();

// The reports' page header: starts a page and draws its header line. title "sacks" is a tag sheet
// (no line, the position at the first row of tags); any other title is printed as it stands. first
// marks the document's first page.
void header(printing::Printout& out, const QString& title, bool first, int& curX, int& curY);
// The header line's title of the Mail Preparation Instructions (isMailPrep) or of the error report.
QString headerTitle(bool isMailPrep);

// The warning shown when the print dialog cannot be shown.
QString noDefaultPrinterMessage();

// ---- the post-sort print run -----------------------------------------------------------------

// The reports of the run, in the order they print, each printed in the run it is handed; a report
// that is not built yet is empty and is skipped. A report that fails is ended with a message
// naming it, and the run goes on with the next, so the job after the run still saves the list, the
// label data and the manifest.
struct RunReports {
    std::function<void(printing::PrintRun&)> statement;
    std::function<void(printing::PrintRun&)> instructions;
    std::function<void(printing::PrintRun&)> qualification;
    std::function<void(printing::PrintRun&)> tags;
};

// Which reports a print run prints. The print selection dialog makes it from the user's ticks;
// a command-line job takes the choice stored in prefs.dat.
struct ReportChoice {
    bool statement = false;
    bool instructions = false;      // the Mail Preparation Instructions
    bool qualification = false;     // the qualification report (and the zone report of Bound Printed Matter)
    bool tags = false;              // the tray and sack tags
    bool any() const { return statement || instructions || qualification || tags; }
    friend bool operator==(const ReportChoice&, const ReportChoice&) = default;
};
// The choice kept in prefs.dat from the last print run.
ReportChoice storedReportChoice(const jobdata::Settings& settings);

// After a sort of the mailing: asks which reports to print (the stored choice in the command-line
// modes; nothing when nobody can answer) and hands the choice to printRun. "Skip Printing" prints
// nothing and keeps the stored choice.
void MasterPrint(const jobdata::Mailing& mailing, jobdata::Settings& settings, const RunReports& reports);
// Prints a choice of reports of the mailing: stores the choice in prefs.dat, asks for the last
// page and copies and prints the chosen reports in their order, once per copy, in one print run.
void printRun(const jobdata::Mailing& mailing, jobdata::Settings& settings, const RunReports& reports,
              const ReportChoice& choice);
// The warning of a report of the run that failed, with the reason (may be empty).
QString reportFailedMessage(const QString& report, const QString& reason);

// ---- mail preparation instructions and error report -----------------------------------------

// The warning shown instead of the instructions when the company or the Mailer ID is missing.
QString missingMailerInstructionsMessage();
// Prints the Mail Preparation Instructions of the sorted mailing in the job tables (true) or the
// Error Report of a list that was only checked (false): in the post-sort print run with its
// range, from a menu command (a run of its own) through the print dialog.
void PrintMailPrep(const jobdata::Mailing& mailing, const jobdata::Context& context, bool instructions,
                   printing::PrintRun& run);
// The title of the printed instructions (or, for false, of the error report).
QString instructionsTitle(const jobdata::Mailing& mailing, bool instructions);

// ---- price qualification and zone reports ---------------------------------------------------

// Prints the Price Qualification Report of the sorted mailing in the job tables, and for Bound
// Printed Matter the Zone Report after it in the same document (which tallies the mailing's
// zones): in the post-sort print run with its range, from a menu command through the print dialog.
void qualification(jobdata::Mailing& mailing, const jobdata::Context& context, printing::PrintRun& run);

// ---- tags --------------------------------------------------------------------------------------

// The messages of the tag printout.
QString missingMailerMessage();
QString tagStockMessage();

// The entry facility text of the tag's company line.
QString entrypoint(const jobdata::Context& context);
// The parts of a container's destination line: the ZIP text printed large (3 or 5 digits) and
// the destination text printed above the content line.
struct TagDestination {
    QString zip;
    QString line;
};
TagDestination tagDestination(const QString& bagLabel);
// The container code split into the three groups printed under the barcode.
QString barcodeDigits(const QString& code, bool sixDigitMailerId);
// The company line: as many leading characters of the company as fit beside the entry text in
// maxWidth device units (measured on the canvas in its 8 pt font), upper-cased; empty when not one
// fits.
QString companyLine(printing::Canvas& canvas, const QString& company, const QString& entry, int maxWidth);

// Prints a tag for every container of the job tables, ten to a sheet.
void traySackTags(const jobdata::Mailing& mailing, const jobdata::Context& context, printing::PrintRun& run);

// ---- postal sorting lists ---------------------------------------------------------------------

// The prefixes 1 to 999 whose chart value (its absolute value) is line, as runs: "005-010, 012".
QString BuildZipList(int line, const std::vector<int>& chart);
// The title of a list kind (1, 2, 4, 5, 13, 17, 18 or 19); empty for any other kind.
QString sortingListTitle(const jobdata::Context& context, int kind);
// Prints the sorting list of a kind (from the print dialog's range and copies).
void printLabelLists(const jobdata::Context& context, int kind);

} // namespace reports
