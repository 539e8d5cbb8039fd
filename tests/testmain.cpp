// The main() of every test program: a QApplication on the offscreen platform, then GoogleTest.
#include "app/commands.h"
#include "app/shell.h"
#include "jobdata/runstate.h"
#include "printing/destinations.h"
#include "reports/printselect.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every test starts from the run state of a program that has just started well, whatever the
// test before it left behind (a failed start-up, a USPS test run, an ended program), so that the
// tests pass in any order.
class FreshRunState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        app::setQuitHandler(nullptr);
        // No command handler, print run or dialog that an earlier test's windows installed: a main
        // window made by the test installs the commands it has.
        for (int id = 0; id <= int(app::CommandId::HelpImage); ++id)
            app::setCommandHandler(app::CommandId(id), nullptr);
        reports::setPrintSelectAnswer({});
        printing::setInstalledPrinters(std::nullopt);   // the test printers named below
        printing::takePrintedFiles();   // no PDF of an earlier test counts as this one's
        jobdata::legalSizeAsked = false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Test discovery runs the program without the test environment, so the platform is set here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests never meet the machine's print queues: no printer is installed unless a test names
    // its own (ZELMORO_PRINTERS reaches the programs the tests start, too).
    if (!qEnvironmentVariableIsSet("ZELMORO_PRINTERS"))
        qputenv("ZELMORO_PRINTERS", "");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunState);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
