// The USPS test-label run: test mode only while it runs, and the user's own mailing categories,
// weight and extra services back afterwards, in memory and in their files, however the run ends.
#include "app/uspstest.h"
#include "app/job.h"
#include "app/mainwindow.h"
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/folders.h"
#include "testsupport.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class UspsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/bin"));
        ASSERT_TRUE(platform::makeFolder(platform::folders().userTablesFolder, true));
        for (jobdata::SettingsList* list : context.settings.all()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
        }
        // The user's own mailing: Marketing Mail parcels of 5.5 ounces with insurance of $120.
        context.settings.mailtypeList.setLine(1, QStringLiteral("0"));
        context.settings.mailtypeList.setLine(3, QStringLiteral("3"));
        context.settings.mailtypeList.setLine(5, QStringLiteral("5.5000"));
        jobdata::mailtype::nextSerial.set(context.settings, QStringLiteral("500"));
        context.settings.extrasList.setLine(2, QStringLiteral("t"));
        context.settings.extrasList.setLine(11, QStringLiteral("120.00"));
        context.settings.mailtypeList.save();
        context.settings.extrasList.save();
        jobdata::setMailtype(mailing.category, context.settings);
        jobdata::setMailtypeCategories(mailing.category);
        userMailtype = context.settings.mailtypeList.lines();
        userExtras = context.settings.extrasList.lines();
        userCategory = mailing.category.mailCategory;
        extrasFile = testsupport::readFile(context.settings.extrasList.path());
    }
    void TearDown() override { mailing.uspsTestMode = false; }

    // What a test job does to the settings: the combination of its last piece, the next serial
    // saved with it.
    void testJob()
    {
        EXPECT_TRUE(mailing.uspsTestMode);
        labels::uspstestcycle(mailing.category, context.settings, 35);
        jobdata::mailtype::nextSerial.set(context.settings, QStringLiteral("570"));
        context.settings.mailtypeList.save();
    }

    void expectUsersSettingsBack(const char* nextSerial)
    {
        EXPECT_FALSE(mailing.uspsTestMode);
        QStringList expected = userMailtype;
        expected[9] = QLatin1String(nextSerial);
        EXPECT_EQ(context.settings.mailtypeList.lines(), expected);
        EXPECT_EQ(context.settings.extrasList.lines(), userExtras);
        EXPECT_EQ(mailing.category.mailCategory, userCategory);
        EXPECT_EQ(testsupport::readFile(context.settings.extrasList.path()), extrasFile);
        EXPECT_EQ(QString::fromLatin1(testsupport::readFile(context.settings.mailtypeList.path())).split(u'\n').mid(0, expected.size()),
                  expected);
    }

    testsupport::TempHome home;
    // The mailing and context the test run works on.
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::HomeLock homeLock;
    QStringList userMailtype, userExtras;
    jobdata::Category userCategory = jobdata::Category::NotSet;
    QByteArray extrasFile;
};

} // namespace

TEST_F(UspsTest, AFinishedRunKeepsTheNextSerialAndPutsEverythingElseBack)
{
    bool stepInTestMode = false;
    bool asWizardStep = false;
    app::runUspsTest(homeLock, mailing, context,
        [&](bool wizardStep) {
            stepInTestMode = mailing.uspsTestMode;
            asWizardStep = wizardStep;
            return 1;
        },
        [this] { testJob(); });
    EXPECT_TRUE(stepInTestMode);
    EXPECT_TRUE(asWizardStep);
    // Piece 35 had left Marketing Mail with insurance over $500 behind.
    expectUsersSettingsBack("570");
}

// The progress panel says what the run does, whatever the command before it left there (the list
// check's "Checking your list ...").
TEST_F(UspsTest, TheProgressPanelSaysTestLabelsAreBeingCreated)
{
    app::TMainWindow window;
    window.setPreparingText(QStringLiteral("Checking your list ..."));
    QString heading;
    app::runUspsTest(homeLock, mailing, context, [](bool) { return 1; }, [&] {
        heading = window.preparingLabel->text();
        testJob();
    });
    EXPECT_EQ(heading, QStringLiteral("Creating USPS test labels ..."));
}

TEST_F(UspsTest, ACancelledOrFailedRunLeavesNothingBehind)
{
    bool jobRan = false;
    app::runUspsTest(homeLock, mailing, context, [](bool) { return 0; }, [&] { jobRan = true; });
    EXPECT_FALSE(jobRan);
    expectUsersSettingsBack("500");

    EXPECT_THROW(app::runUspsTest(homeLock, mailing, context, [](bool) { return 1; },
                                  [this] {
                                      labels::uspstestcycle(mailing.category, context.settings, 64);
                                      throw std::runtime_error("stopped");
                                  }),
                 std::runtime_error);
    expectUsersSettingsBack("500");
}

namespace {

struct PendingManifestCase {
    const char* name;
    bool unattended;
    const char* answer;   // the answer to the question, when one is asked
    bool jobRuns;
    platform::PromptKind shown;
};

} // namespace

// A manifest that was not uploaded is given up only when the user says so: No stops the run before
// anything changes, and a run nobody can answer stops with the message instead of asking.
TEST_F(UspsTest, APendingManifestIsReplacedOnlyWhenTheUserSaysSo)
{
    const PendingManifestCase cases[] = {
        {"answered Yes", false, "Yes", true, platform::PromptKind::Question},
        {"answered No", false, "No", false, platform::PromptKind::Question},
        {"unattended", true, "Yes", false, platform::PromptKind::Warning},
    };
    const QString manifest = app::pendingManifestPath();
    for (const PendingManifestCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(manifest, "the real mailing's manifest\n");
        home.prompts().clear();
        home.prompts().setUnattended(c.unattended);
        home.prompts().queue(QLatin1String(c.answer));
        bool mailerStepShown = false;
        bool jobRan = false;
        app::runUspsTest(homeLock, mailing, context,
            [&](bool) {
                mailerStepShown = true;
                return 1;
            },
            [&] {
                jobRan = true;
                testJob();
            });
        EXPECT_EQ(jobRan, c.jobRuns);
        EXPECT_EQ(mailerStepShown, c.jobRuns);
        ASSERT_EQ(home.prompts().records().size(), 1u);
        EXPECT_EQ(home.prompts().records().at(0).kind, c.shown);
        EXPECT_EQ(home.prompts().records().at(0).text,
                  c.unattended ? app::replaceManifestStopMessage() : app::replaceManifestQuestion());
        // Enter gives No: the tracking file is replaced only by a deliberate Yes.
        if (!c.unattended) {
            EXPECT_EQ(home.prompts().records().at(0).enterGives, platform::PromptDefault::Neutral);
        }
        expectUsersSettingsBack(c.jobRuns ? "570" : "500");
        EXPECT_EQ(testsupport::readFile(manifest), "the real mailing's manifest\n");
        jobdata::mailtype::nextSerial.set(context.settings, QStringLiteral("500"));
        context.settings.mailtypeList.save();
    }
    home.prompts().setUnattended(false);
}

TEST_F(UspsTest, WithoutAPendingManifestTheRunAsksNothing)
{
    bool jobRan = false;
    app::runUspsTest(homeLock, mailing, context, [](bool) { return 1; }, [&] { jobRan = true; });
    EXPECT_TRUE(jobRan);
    EXPECT_TRUE(home.prompts().records().empty());
}
