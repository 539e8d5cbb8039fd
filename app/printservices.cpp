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
void sortingListCommand(CommandId id, int kind)
{
    setCommandHandler(id, [kind] {
        printAllMode = false;
        reports::printLabelLists(kind);
    });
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
    reports::setCommandLineWord(&commandLineWord);

    JobServices s = job.services();
    s.MasterPrint = [&job] {
        const JobServices& now = job.services();
        reports::RunReports run;
        run.statement = now.pstate;
        if (now.PrintMailPrep)
            run.instructions = [&job] { job.services().PrintMailPrep(true); };
        run.qualification = now.qualification;
        run.tags = now.traySackTags;
        reports::MasterPrint(run);
    };
    s.qualification = &reports::qualification;
    // The statement prints in the post-sort run and from its menu command alike, each page over
    // the facsimile of its form page.
    s.pstate = [&job] { statements::pstate(job.mailing(), printAllMode, &drawStatementPage); };
    s.traySackTags = &reports::traySackTags;
    s.PrintMailPrep = &reports::PrintMailPrep;
    s.printLabelLists = &reports::printLabelLists;
    job.setServices(std::move(s));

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
