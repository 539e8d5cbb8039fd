// The printouts of the reports put into the program: the job's print services, the commands of
// the postal sorting lists and page setup, and the print run clearing before a menu printout.
#include "app/commands.h"
#include "app/job.h"
#include "app/printservices.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "platform/prompts.h"
#include "presort/referencetables.h"
#include "printing/printing.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Checks that installing the print services fills the job's service slots and registers its menu
// commands, then runs two of those commands against scripted prompts. SetUp installs them into a
// job built on the fixture's own mailing and context, so nothing needs a real printer or a waiting
// user. Command handlers and the printer list are shared by the whole process, so TearDown empties
// the handlers of the commands below and of page setup and lifts the printer override.
const app::CommandId sortingLists[] = {
    app::CommandId::ThreeDigitSacks, app::CommandId::SchemeSacks, app::CommandId::SCFSacks,
    app::CommandId::ADCSacks,        app::CommandId::MixedADCs,   app::CommandId::NDCs,
    app::CommandId::ASF1s,           app::CommandId::PeriodicalZones,
};

class PrintServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        printing::setInstalledPrinters(printing::InstalledPrinters{});
        app::installPrintServices(job, nullptr);
    }
    void TearDown() override
    {
        // The handlers are registered outside the fixture and would outlast the job, which is
        // destroyed right after TearDown.
        for (const app::CommandId id : sortingLists)
            app::setCommandHandler(id, {});
        app::setCommandHandler(app::CommandId::PageSetup, {});
        printing::setInstalledPrinters(std::nullopt);
    }
    testsupport::TempHome home;
    jobdata::Mailing mailing;
    jobdata::Context context;
    // Declared after mailing and context because it is built from them: they must exist before it
    // and be destroyed after it.
    app::JobDriver job{mailing, context};
};

TEST_F(PrintServices, TheJobGetsTheRunTheTagsAndTheListsAndTheMenuItsCommands)
{
    const app::JobServices& s = job.services();
    EXPECT_TRUE(s.MasterPrint && s.qualification && s.traySackTags && s.printLabelLists && s.pstate);
    EXPECT_TRUE(app::hasCommandHandler(app::CommandId::PrintQualificationReport));
    EXPECT_FALSE(s.PrintLabels) << "what others print is theirs to install";
    EXPECT_TRUE(app::hasCommandHandler(app::CommandId::PrintTags));
    EXPECT_TRUE(app::hasCommandHandler(app::CommandId::PrintPostageStatement));
    EXPECT_TRUE(app::hasCommandHandler(app::CommandId::PageSetup));
    for (const app::CommandId id : sortingLists)
        EXPECT_TRUE(app::hasCommandHandler(id)) << int(id);
}

TEST_F(PrintServices, ASortingListFromTheMenuIsNotPartOfAPrintRunAndAsksForItsRange)
{
    context.references.threeDigitList = {QStringLiteral("ED"), QStringLiteral("HOUSTON TX")};
    // Cancel answers the range dialog, so one Print record and no printed file are expected.
    home.prompts().queue(QStringLiteral("Cancel"));
    EXPECT_TRUE(app::runCommand(app::CommandId::ThreeDigitSacks));
    ASSERT_EQ(home.prompts().records().size(), 1u);
    EXPECT_EQ(home.prompts().records()[0].kind, platform::PromptKind::Print);
    EXPECT_TRUE(printing::takePrintedFiles().isEmpty());

    home.prompts().clear();
    EXPECT_TRUE(app::runCommand(app::CommandId::PageSetup));
    ASSERT_EQ(home.prompts().records().size(), 1u);
    EXPECT_EQ(home.prompts().records()[0].kind, platform::PromptKind::PageSetup);
}

} // namespace
