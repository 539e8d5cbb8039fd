#include "app/printservices.h"

#include "app/commands.h"
#include "app/job.h"
#include "app/startup.h"
#include "printing/destinations.h"
#include "reports/printselect.h"
#include "reports/reports.h"
#include "statements/facsimile.h"
#include "statements/statementprint.h"

namespace app {

namespace {

// The menu's sorting lists: each prints one kind of list, not as part of a print run.
void sortingListCommand(const JobDriver& job, CommandId id, int kind)
{
    setCommandHandler(id, [&job, kind] { reports::printLabelLists(job.context(), kind); });
}

// Each page of the statement is printed over the facsimile of its form page; a page without a
// facsimile gets its values alone.
void drawStatementPage(printing::Canvas& canvas, const QString& page, const QRect& target)
{
    if (const std::optional<statements::FacsimilePage> facsimile = statements::facsimilePageNamed(page))
        statements::drawFacsimile(canvas, *facsimile, target);
}

} // namespace

void installPrintServices(JobDriver& job, QWidget* mainWindow, bool makeDialog)
{
    reports::createPrintSelectDlog(mainWindow, makeDialog);
    reports::setCommandLineWord([&job] { return commandLineWord(job.commandLine()); });

    JobServices s = job.services();
    // The post-sort print run prints the installed reports in one run.
    s.MasterPrint = [&job] {
        const JobServices& now = job.services();
        reports::RunReports run;
        if (now.pstate)
            run.statement = [&job](printing::PrintRun& r) { job.services().pstate(&r); };
        if (now.PrintMailPrep)
            run.instructions = [&job](printing::PrintRun& r) { job.services().PrintMailPrep(true, &r); };
        if (now.qualification)
            run.qualification = [&job](printing::PrintRun& r) { job.services().qualification(&r); };
        if (now.traySackTags)
            run.tags = [&job](printing::PrintRun& r) { job.services().traySackTags(&r); };
        reports::MasterPrint(job.mailing(), job.context().settings, run);
    };
    // A report printed from a menu command (no run given) is a print run of its own.
    s.qualification = [&job](printing::PrintRun* run) {
        printing::PrintRun alone;
        reports::qualification(job.mailing(), job.context(), run ? *run : alone);
    };
    // The statement prints in the post-sort run and from its menu command alike, each page over
    // the facsimile of its form page.
    s.pstate = [&job](printing::PrintRun* run) {
        statements::pstate(job.mailing(), job.context(), run, &drawStatementPage);
    };
    s.traySackTags = [&job](printing::PrintRun* run) {
        printing::PrintRun alone;
        reports::traySackTags(job.mailing(), job.context(), run ? *run : alone);
    };
    s.PrintMailPrep = [&job](bool instructions, printing::PrintRun* run) {
        printing::PrintRun alone;
        reports::PrintMailPrep(job.mailing(), job.context(), instructions, run ? *run : alone);
    };
    s.printLabelLists = [&job](int kind) { reports::printLabelLists(job.context(), kind); };
    job.setServices(std::move(s));

    sortingListCommand(job, CommandId::ThreeDigitSacks, 1);
    sortingListCommand(job, CommandId::SchemeSacks, 2);
    sortingListCommand(job, CommandId::SCFSacks, 4);
    sortingListCommand(job, CommandId::ADCSacks, 5);
    sortingListCommand(job, CommandId::MixedADCs, 13);
    sortingListCommand(job, CommandId::NDCs, 17);
    sortingListCommand(job, CommandId::ASF1s, 18);
    sortingListCommand(job, CommandId::PeriodicalZones, 19);
    setCommandHandler(CommandId::PageSetup, [] { printing::askPageSetup(); });
}

} // namespace app
