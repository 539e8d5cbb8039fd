#include "app/printservices.h"

#include "app/commands.h"
#include "app/jobservices.h"
#include "app/startup.h"
#include "printing/destinations.h"
#include "reports/printselect.h"
#include "reports/reports.h"
#include "statements/facsimile.h"
#include "statements/statementprint.h"

namespace app {

namespace {

// The menu's sorting lists: each prints one kind of list, not as part of a print run.
void sortingListCommand(CommandId id, int kind)
{
    setCommandHandler(id, [kind] { reports::printLabelLists(jobdata::currentContext(), kind); });
}

// Each page of the statement is printed over the facsimile of its form page; a page without a
// facsimile gets its values alone.
void drawStatementPage(printing::Canvas& canvas, const QString& page, const QRect& target)
{
    if (const std::optional<statements::FacsimilePage> facsimile = statements::facsimilePageNamed(page))
        statements::drawFacsimile(canvas, *facsimile, target);
}

} // namespace

void installPrintServices(QWidget* mainWindow, bool makeDialog)
{
    reports::createPrintSelectDlog(mainWindow, makeDialog);
    reports::setCommandLineWord(&commandLineWord);

    JobServices s = jobServices();
    // The post-sort print run prints the installed reports in one run.
    s.MasterPrint = [] {
        const JobServices& now = jobServices();
        reports::RunReports run;
        if (now.pstate)
            run.statement = [](printing::PrintRun& r) { jobServices().pstate(&r); };
        if (now.PrintMailPrep)
            run.instructions = [](printing::PrintRun& r) { jobServices().PrintMailPrep(true, &r); };
        if (now.qualification)
            run.qualification = [](printing::PrintRun& r) { jobServices().qualification(&r); };
        if (now.traySackTags)
            run.tags = [](printing::PrintRun& r) { jobServices().traySackTags(&r); };
        reports::MasterPrint(jobdata::currentMailing(), jobdata::currentContext().settings, run);
    };
    // A report printed from a menu command (no run given) is a print run of its own.
    s.qualification = [](printing::PrintRun* run) {
        printing::PrintRun alone;
        reports::qualification(jobdata::currentMailing(), jobdata::currentContext(), run ? *run : alone);
    };
    // The statement prints in the post-sort run and from its menu command alike, each page over
    // the facsimile of its form page.
    s.pstate = [](printing::PrintRun* run) { statements::pstate(jobdata::currentMailing(), jobdata::currentContext(), run, &drawStatementPage); };
    s.traySackTags = [](printing::PrintRun* run) {
        printing::PrintRun alone;
        reports::traySackTags(jobdata::currentMailing(), jobdata::currentContext(), run ? *run : alone);
    };
    s.PrintMailPrep = [](bool instructions, printing::PrintRun* run) {
        printing::PrintRun alone;
        reports::PrintMailPrep(jobdata::currentMailing(), jobdata::currentContext(), instructions, run ? *run : alone);
    };
    s.printLabelLists = [](int kind) { reports::printLabelLists(jobdata::currentContext(), kind); };
    setJobServices(std::move(s));

    sortingListCommand(CommandId::ThreeDigitSacks, 1);
    sortingListCommand(CommandId::SchemeSacks, 2);
    sortingListCommand(CommandId::SCFSacks, 4);
    sortingListCommand(CommandId::ADCSacks, 5);
    sortingListCommand(CommandId::MixedADCs, 13);
    sortingListCommand(CommandId::NDCs, 17);
    sortingListCommand(CommandId::ASF1s, 18);
    sortingListCommand(CommandId::PeriodicalZones, 19);
    setCommandHandler(CommandId::PageSetup, [] { printing::askPageSetup(); });
}

} // namespace app
