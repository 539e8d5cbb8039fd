// The job from the menu and from the command line: every way it ends, its messages, its stages,
// what it writes, and the commands that work on the last sort.
#include "app/app.h"
#include "app/job.h"
#include "app/jobservices.h"
#include "app/printservices.h"
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "listio/listio.h"
#include "output/outfile.h"
#include "output/textwriter.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "presort/levels.h"
#include "presort/presort.h"
#include "presort/sortdriver.h"
#include "presort/sortresults.h"
#include "printing/printing.h"
#include "printing/printingtest.h"
#include "shipping/manifest.h"
#include "shellfixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using jobdata::Stage;

// The stages, status area and return to the start panel as the main window would show them.
class RecordingDisplay : public jobdata::ProgressDisplay {
public:
    // The job reads this text back and adds its lines to it, so the display has to hold real text:
    // from an empty status, a finished command leaves "\rFinished".
    QString statusText() const override { return status; }
    void setStatusText(const QString& text) override { status = text; }
    // Dropped, as is Envelope below: no test here looks at either, so a change in how the job
    // calls them would go unnoticed in this file.
    void setPreparingText(const QString&) override {}
    void showProgressPanel() override { ++panelShown; }
    void Envelope(int) override {}
    void dimMainMenu() override { dimmed = true; }
    void undimMainMenu() override { dimmed = false; }
    void setStageActive(Stage stage, bool active) override
    {
        // Indexed by the number of the Stage, so the names must stand in the order of the
        // enumerators. A stage added at the end without a name here would read past the array.
        static const char* const names[] = {"Reading File", "Sorting Pieces", "Printing Reports",
                                            "Saving File", "Printing Labels", "Sending File"};
        // Starts and ends go into one list, "Reading File+" and then "Reading File-", so a single
        // comparison checks the order of the stages and that each one started was also ended.
        stages.append(QString::fromLatin1(names[int(stage)]) + QChar(active ? u'+' : u'-'));
    }
    // Counted rather than flagged, so that a command which ended twice would fail the tests that
    // expect exactly 1.
    void commandFinished() override { ++finished; }

    QString status;
    QStringList stages;
    int panelShown = 0;
    int finished = 0;
    // The recorded sample printing reads this while it runs, which is how a test sees the state of
    // the menus in the middle of a command.
    bool dimmed = false;
};

// Copies the plain files of one folder and does not go down into subfolders. The results of the
// copies are not looked at, and QFile::copy does not overwrite, so the target has to be a fresh
// folder, as it is under the temporary home.
void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + name, to + u'/' + name);
}

// A comma list of n pieces in Houston (ZIP prefix 770 of the fixture tables).
QByteArray houstonList(int n, const char* zip = "77002")
{
    QByteArray out = "Name,Address,City,State,Zip\n";
    for (int i = 1; i <= n; ++i)
        out += "Person " + QByteArray::number(i) + "," + QByteArray::number(i) + " Main St,Houston,TX," + zip
               + "\n";
    return out;
}

// What a job with the fixture's default settings asks about any list of fewer than 200 light
// pieces. The tests compare the full text, and "\r" is the line break that the messages use.
const QString smallFirstClass = QStringLiteral(
    "This mailing is too small for First Class Package Service Commercial using permit imprint, which"
    " requires 200 pieces or 50 pounds per mailing.\r\rDo you want to prepare this mailing anyway?");

// Each test gets its own temporary home, mailing, context and job driver, with services that only
// record their calls. A test sets its options, queues the answers to the prompts in the order they
// will be asked, runs a command, and then compares the prompts, the stages, the calls and the
// files. GoogleTest builds a new fixture per test, but the folders, the clock and the progress
// display are process-wide, so SetUp and TearDown have to set and release them.
class Job : public ::testing::Test {
protected:
    // The order matters: the folders are computed and published first, because the tables are
    // loaded from them and the settings files are saved into them. The services come last, when
    // the mailing is ready for a command.
    void SetUp() override
    {
        platform::Folders f = platform::computeFolders(home.path() + QStringLiteral("/prefix/bin"));
        for (const char* set : {"firsttables", "secondtables"})
            copyFolder(testsupport::fixture(QStringLiteral("tables/") + QLatin1String(set)),
                       f.resourceFolder + QLatin1String(set));
        // Both table sets are copied, but the second is the current one, and loadReferenceTables
        // below reads that one.
        f.tableFolder = f.resourceFolder + QStringLiteral("secondtables/");
        platform::folders() = f;
        ASSERT_TRUE(platform::makeFolder(f.userTablesFolder, true));
        ASSERT_TRUE(platform::makeFolder(f.listFolder, false));
        // A fixed date and time keep whatever the job derives from the clock the same on every
        // run. TearDown hands the clock back.
        platform::setClock(QDateTime(QDate(2025, 3, 5), QTime(8, 7)));
        presort::loadReferenceTables(context.references, f.tableFolder);
        // The defaults go to disk as well as into memory, so a test can read or replace the files
        // themselves, as the one with the links does for prefs.dat and mailtype.dat.
        for (jobdata::SettingsList* list : context.settings.all()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
            list->save();
        }
        // Six digits make a valid ID, and without one no job would get past its first check.
        // Tracking numbers made with it begin 93001123456, which the last test relies on.
        jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456"));
        // The mailing's category is worked out from the settings at this moment and does not
        // follow them later. A test that changes the mail class or size must call setMailtype and
        // setMailtypeCategories again, or the job would run with the old category.
        jobdata::setMailtype(mailing.category, context.settings);
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::setuptraysizes(mailing.category, context.settings);
        // The program name alone means a start from the menu: the list then comes from the open
        // dialog. A test for the command line adds the list's path as the second item and NOWARN
        // or NOSTOP as the third.
        job.setCommandLine(QStringList{QStringLiteral("zelmoro")});
        mailing.uspsTestMode = false;
        mailing.pieces.clear();
        mailing.list.type.clear();
        mailing.tables.emptyJobTables();
        jobdata::setProgressDisplay(&display);
        installServices();
    }

    // The recorded services capture this fixture and the display is one of its members, so both
    // are taken back before the fixture goes away. Otherwise the next user of the process-wide
    // display would reach a destroyed object.
    void TearDown() override
    {
        job.setServices({});
        jobdata::setProgressDisplay(nullptr);
        mailing.uspsTestMode = false;
        platform::setClock(std::nullopt);
        output::emptyTables(mailing);
        mailing.pieces.clear();
    }

    // Every service recorded; the label printer answers `labelsAnswer`, the upload `uploadAnswer`.
    void installServices()
    {
        app::JobServices s;
        // Not recorded: it answers at once with five columns, as many as houstonList writes.
        s.columnDialog = shelltest::fiveColumnsChosen();
        s.MasterPrint = [this] { calls.append("MasterPrint"); };
        // One service prints two things: true asks for the preparation instructions, false for the
        // list of errors, and the recorded word tells them apart.
        s.PrintMailPrep = [this](bool instructions, printing::PrintRun*) { calls.append(instructions ? "instructions" : "errors"); };
        s.qualification = [this](printing::PrintRun*) { calls.append("qualification"); };
        s.pstate = [this](printing::PrintRun*) { calls.append("statement"); };
        s.traySackTags = [this](printing::PrintRun*) {
            // The counter stands at the next free container and is 1 when there are none, so one
            // is taken off: a counter of 2 is recorded as "tags of 1 containers". This also shows
            // whether the tables had been read back when the tags were asked for.
            calls.append(QStringLiteral("tags of %1 containers").arg(mailing.tables.bagCounter() - 1));
        };
        s.PrintLabels = [this](bool fromJob) {
            calls.append(fromJob ? "labels(job)" : "labels(menu)");
            return labelsAnswer;
        };
        // Records whether the menus were dimmed at the moment of printing, since they are back to
        // normal by the time the command returns.
        s.PrintSample = [this] { calls.append(display.dimmed ? "sample(dimmed)" : "sample"); };
        // Only notes the call and writes no manifest. A second job in the same test is therefore
        // not asked about an unsent one, unless the test writes the file itself or puts the real
        // shipping::createSsfFile here.
        s.createSsfFile = [this] { calls.append("manifest"); };
        // The number tells who opened the upload: 1 comes from a job or a label reprint, 2 from
        // the upload command in the menu.
        s.uploadDialog = [this](int tag) {
            calls.append(QStringLiteral("upload(%1)").arg(tag));
            return uploadAnswer;
        };
        job.setServices(s);
    }

    // The name is the same each time, so a second list in the same test replaces the first.
    // Messages that name the list expect "mailing.csv".
    QString writeList(const QByteArray& bytes)
    {
        const QString path = platform::folders().listFolder + QStringLiteral("mailing.csv");
        testsupport::writeFile(path, bytes);
        return path;
    }

    // Runs the job from the menu with the open dialog answered by the list.
    void runFromMenu(const QString& path)
    {
        // The answer has to be waiting before the command starts, because the dialog is asked
        // inside the call.
        prompts().queue(path);
        job.SortOneFileClick();
    }

    platform::ScriptedPrompts& prompts() { return home.prompts(); }
    // The messages shown, file dialogs left out.
    QStringList messages()
    {
        QStringList out;
        for (const platform::PromptRecord& r : prompts().records()) {
            if (r.kind != platform::PromptKind::OpenFile && r.kind != platform::PromptKind::SaveFile)
                out.append(r.text);
        }
        return out;
    }
    // Status lines are parted by '\r'. Splitting an empty status still yields one empty item, so
    // last() has an element even when nothing was shown.
    QString lastStatusLine() const { return display.status.split(u'\r').last(); }
    // The bag and package counters start from 1, so 1 is their empty value, while the ZIP group
    // total starts from 0. A job and a reprint must both leave this state behind, or the next
    // command would begin with the old mailing's tables.
    bool tablesEmpty() const
    {
        return mailing.tables.bagCounter() == 1 && mailing.tables.pkgCounter() == 1 && mailing.tables.zipGroupTotal() == 0
               && mailing.pieces.pieceRecord.isEmpty() && mailing.list.type.isEmpty();
    }

    // Declared first, so it is destroyed last: the folder still exists while the members below it
    // are taken down.
    testsupport::TempHome home;
    // The mailing and context the job driver works on.
    jobdata::Mailing mailing;
    // Must stay above the job driver, as mailing does: members are built in the order of
    // declaration, and the driver is handed both when it is built.
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    RecordingDisplay display;
    QStringList calls;
    // With NotAsked the job does not go on to the upload after the labels. Tests that want the
    // upload set Now.
    shipping::UploadChoice labelsAnswer = shipping::UploadChoice::NotAsked;
    int uploadAnswer = 0;
};

} // namespace

// A valid ID has six digits, or nine digits starting with 9. The cases come close to that rule
// from each side: five and ten digits, nine digits starting with 8, a letter at the end, and a
// leading space, which is not trimmed away.
TEST_F(Job, OnlyAValidMailerIdLetsTheJobStart)
{
    struct Case {
        const char* mailerId;
        bool valid;
    };
    const Case cases[] = {{"123456", true},     {"912345678", true},  {"812345678", false},
                          {"12345", false},     {"9123456789", false}, {"", false},
                          {"12345a", false},    {" 123456", false}};
    for (const Case& c : cases) {
        // Prompts, status and the count all add up over runs, so they are emptied for each case.
        // Without that, the check for exactly one prompt would fail from the second case on.
        prompts().clear();
        display.status.clear();
        display.finished = 0;
        jobdata::mailer::mailerId.set(context.settings, QLatin1String(c.mailerId));
        EXPECT_EQ(app::validMailerId(QLatin1String(c.mailerId)), c.valid) << c.mailerId;

        job.SortOneFileClick();   // the open dialog, when it comes, is cancelled
        // Exactly one prompt either way: the open dialog for a valid ID, the warning for an
        // invalid one. It is an ASSERT because front() below needs a record.
        ASSERT_EQ(prompts().records().size(), 1u) << c.mailerId;
        if (c.valid) {
            EXPECT_EQ(prompts().records().front().kind, platform::PromptKind::OpenFile) << c.mailerId;
        } else {
            EXPECT_EQ(prompts().records().front().kind, platform::PromptKind::Warning);
            EXPECT_EQ(prompts().records().front().text,
                      QStringLiteral("Sorry, but you have not yet entered a valid USPS Mailer ID, which you need"
                                     " to do before you can prepare a mailing list.\r\rPlease use the"
                                     " Preparation Wizard to set up your mailing, before prepararing a list"
                                     " without using the Wizard."));
        }
        // A cancelled dialog and a refused ID end alike, with the same status and one return to
        // the start panel.
        EXPECT_EQ(display.status, QStringLiteral("\rPreparation Cancelled")) << c.mailerId;
        EXPECT_EQ(display.finished, 1);
    }
}

// The full path of a menu job: the open dialog, the question about the small mailing, the sort,
// the reports, the files, then the question about the labels, and the upload because the label
// service answered Now.
TEST_F(Job, AWholeJobFromTheMenuRunsEveryStageAndFinishes)
{
    const QString path = writeList(houstonList(5));
    labelsAnswer = shipping::UploadChoice::Now;
    uploadAnswer = 1;
    // Answers are handed out in the order they were queued, so these three must match the order in
    // which the job asks. One question more or less would shift all that follow.
    prompts().queue(path);
    prompts().queue(QStringLiteral("Yes"));   // prepare the small mailing anyway
    prompts().queue(QStringLiteral("Yes"));   // print the labels now
    job.SortOneFileClick();

    // The list has no tracking column and the settings add none: the question says so.
    EXPECT_EQ(messages(), (QStringList{smallFirstClass,
                                       output::textListQuestion(QStringLiteral("mailing.csv"), false, true)}));
    EXPECT_EQ(display.stages,
              (QStringList{"Reading File+", "Reading File-", "Sorting Pieces+", "Sorting Pieces-",
                           "Printing Reports+", "Printing Reports-", "Saving File+", "Saving File-",
                           "Printing Labels+", "Printing Labels-", "Sending File+", "Sending File-"}));
    // The manifest is made before the labels are printed, so the file to send is there by the time
    // the upload is offered.
    EXPECT_EQ(calls, (QStringList{"MasterPrint", "manifest", "labels(job)", "upload(1)"}));
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Finished"));
    EXPECT_FALSE(display.status.contains(QStringLiteral("Preparation Cancelled")));
    EXPECT_EQ(display.finished, 1);
    EXPECT_TRUE(tablesEmpty());

    // The sort results, the labels and the list all describe the five pieces.
    EXPECT_TRUE(QFile::exists(presort::sortResultsPath(mailing)));
    // One line ahead of the pieces and one for each of the five.
    EXPECT_EQ(labels::loadLabelFile(mailing).size(), 6);
    const QList<QByteArray> list = testsupport::readFile(path).split('\n');
    // The heading, five pieces, and the empty part after the last newline.
    EXPECT_EQ(list.size(), 7);
    // The five pieces took serials 1 to 5, so the next mailing starts at 6. Serials must not be
    // used twice, which is why the job stores this number.
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("6"));
}

// Two answers that look alike have different results: refusing the small mailing cancels the job
// before the sort, while putting off the labels still lets it finish.
TEST_F(Job, AnswersThatStopTheJobEndItAsCancelled)
{
    const QString path = writeList(houstonList(5));

    // The small mailing is not prepared: nothing is sorted.
    prompts().queue(path);
    prompts().queue(QStringLiteral("Cancel"));
    job.SortOneFileClick();
    EXPECT_EQ(messages(), QStringList{smallFirstClass});
    // The question comes after the list is read and before the sort, so a refusal leaves no sort
    // results behind. The later checks of the stages, tables and calls say the same from other
    // sides.
    EXPECT_FALSE(QFile::exists(presort::sortResultsPath(mailing)));
    EXPECT_FALSE(display.stages.contains(QStringLiteral("Sorting Pieces+")));
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Preparation Cancelled"));
    EXPECT_TRUE(tablesEmpty());
    EXPECT_TRUE(calls.isEmpty());

    // Labels later: the job finishes without printing them.
    prompts().clear();
    display.status.clear();
    prompts().queue(path);
    prompts().queue(QStringLiteral("Yes"));
    // Put off, the labels and the upload drop out, but the reports and the manifest have already
    // been made by then.
    prompts().queue(QStringLiteral("No"));
    job.SortOneFileClick();
    EXPECT_EQ(calls, (QStringList{"MasterPrint", "manifest"}));
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Finished"));
}

// The last mailing's manifest, not yet sent, is given up only on a deliberate Yes, asked before the
// list is chosen: No, the answer Enter gives, ends the job before anything is read or written.
TEST_F(Job, AJobAsksBeforeItGivesUpTheLastMailingsUnsentManifest)
{
    const QString path = writeList(houstonList(5));
    const QByteArray list = testsupport::readFile(path);
    struct Case {
        const char* answer;
        bool runs;
    };
    // "No" has to come first: its branch checks that no sort results exist, and the run with "Yes"
    // writes them into the same folder.
    for (const Case& c : {Case{"No", false}, Case{"Yes", true}}) {
        SCOPED_TRACE(c.answer);
        // Written anew for each case, because a job that goes ahead removes it.
        testsupport::writeFile(app::pendingManifestPath(), "the last mailing's manifest\n");
        prompts().clear();
        display.status.clear();
        calls.clear();
        // After a No the three answers below stay unused, and the single prompt record shows that
        // the job asked for nothing more. The second case then depends on clear() to drop them.
        prompts().queue(QLatin1String(c.answer));
        prompts().queue(path);
        prompts().queue(QStringLiteral("Yes"));   // prepare the small mailing anyway
        prompts().queue(QStringLiteral("No"));    // the labels later
        job.SortOneFileClick();

        ASSERT_FALSE(prompts().records().empty());
        const platform::PromptRecord& asked = prompts().records().front();
        EXPECT_EQ(asked.kind, platform::PromptKind::Question);
        EXPECT_EQ(asked.text, QStringLiteral("The tracking file of your last mailing has not been sent to USPS yet."
                                             " Preparing a new mailing replaces it, and the label information of that"
                                             " mailing, with those of the new mailing, so that the tracking file of"
                                             " your last mailing can no longer be sent.\r\rDo you want to prepare the"
                                             " new mailing anyway?"));
        EXPECT_EQ(asked.enterGives, platform::PromptDefault::Neutral);
        if (c.runs) {
            EXPECT_EQ(calls, (QStringList{"MasterPrint", "manifest"}));
            EXPECT_EQ(lastStatusLine(), QStringLiteral("Finished"));
            // The job wrote no manifest of its own: the last mailing's is gone, not left to pass for this one's.
            EXPECT_FALSE(QFile::exists(app::pendingManifestPath()));
        } else {
            EXPECT_EQ(prompts().records().size(), 1u) << "the list was chosen after No";
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_EQ(lastStatusLine(), QStringLiteral("Preparation Cancelled"));
            EXPECT_EQ(testsupport::readFile(app::pendingManifestPath()), "the last mailing's manifest\n");
            // The list is compared byte for byte, because a job may write back into the list's own
            // file.
            EXPECT_EQ(testsupport::readFile(path), list);
            EXPECT_FALSE(QFile::exists(presort::sortResultsPath(mailing)));
        }
    }
}

// No to the question keeps the last mailing's manifest and says on screen how to send it; a Yes
// given before the wizard's screens is not asked again by the wizard's job.
TEST_F(Job, KeepingTheUnsentManifestNamesTheUploadAndAYesGivenBeforeIsNotAskedAgain)
{
    const QString kept = QStringLiteral("The last mailing's tracking file is kept: send it with \"Upload Tracking"
                                        " File to USPS\" in the File menu.");
    testsupport::writeFile(app::pendingManifestPath(), "the last mailing's manifest\n");
    prompts().queue(QStringLiteral("No"));
    job.SortOneFileClick();
    // Run as a job, the text starts with a line break. Asked ahead of the wizard, as below, the
    // same text stands at the very start of the status area.
    EXPECT_EQ(display.status, QStringLiteral("\r") + kept + QStringLiteral("\rPreparation Cancelled"));

    // Asked before the wizard: No shows the same, and the windows' command ends as the job would.
    prompts().clear();
    display.status.clear();
    display.finished = 0;
    prompts().queue(QStringLiteral("No"));
    EXPECT_FALSE(job.askBeforeReplacingLastManifest());
    EXPECT_EQ(prompts().texts(), QStringList{app::replaceUnsentManifestQuestion()});
    EXPECT_EQ(display.status, kept + QStringLiteral("\rPreparation Cancelled"));
    // This count is not reset between the two refusals, unlike finished, so 1 is the total over
    // both of them.
    EXPECT_EQ(display.panelShown, 1);
    EXPECT_EQ(display.finished, 1);

    // Yes before the wizard: its job asks no more and replaces the manifest.
    const QString path = writeList(houstonList(5));
    prompts().clear();
    display.status.clear();
    // Used up by the question asked ahead of time. The answers for the job itself are queued only
    // after it, so they cannot be taken by mistake.
    prompts().queue(QStringLiteral("Yes"));
    EXPECT_TRUE(job.askBeforeReplacingLastManifest());
    prompts().queue(path);
    prompts().queue(QStringLiteral("Yes"));   // prepare the small mailing anyway
    prompts().queue(QStringLiteral("No"));    // the labels later
    job.SortOneFileClick();
    ASSERT_FALSE(prompts().records().empty());
    EXPECT_EQ(prompts().records().front().text, app::replaceUnsentManifestQuestion());
    // The records were not cleared between the early question and the job, so a count of 1 proves
    // that the job did not ask a second time.
    EXPECT_EQ(prompts().texts().count(app::replaceUnsentManifestQuestion()), 1);
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Finished"));

    // The Yes held for that job only: the next one asks again.
    testsupport::writeFile(app::pendingManifestPath(), "the last mailing's manifest\n");
    prompts().clear();
    prompts().queue(QStringLiteral("No"));
    job.SortOneFileClick();
    EXPECT_EQ(prompts().texts(), QStringList{app::replaceUnsentManifestQuestion()});
}

// A job that left records out of the mailing says how many, and where they are listed.
TEST_F(Job, AJobThatRejectedRecordsSaysHowManyAndWhereTheyAreListed)
{
    struct Case {
        QByteArray list;
        QString line;   // after "Finished"; empty: none
    };
    // The five good pieces stay in every case, so the mailing remains valid but small and the same
    // questions come up each time, however many records are rejected.
    const QByteArray good = houstonList(5);
    const Case cases[] = {
        {good, QString()},
        {good + "Bad One,1 Elm St,Houston,TX,ABCDE\n",
         QStringLiteral("1 record was rejected: it is listed at the end of the Mail Preparation Instructions.")},
        {good + "Bad One,1 Elm St,Houston,TX,ABCDE\nBad Two,2 Elm St,Houston,TX,\nBad Three,3 Elm St,Nowhere,ZZ,00001\n",
         QStringLiteral("3 records were rejected: they are listed at the end of the Mail Preparation Instructions.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        prompts().clear();
        display.status.clear();
        // No manifest question comes first in the second and third runs, since the recorded
        // manifest service writes no file. That keeps the queued answers in step.
        prompts().queue(writeList(c.list));
        prompts().queue(QStringLiteral("Yes"));   // prepare the small mailing anyway
        prompts().queue(QStringLiteral("No"));    // the labels later
        job.SortOneFileClick();
        const QStringList lines = display.status.split(u'\r');
        if (c.line.isEmpty()) {
            EXPECT_EQ(lines.last(), QStringLiteral("Finished"));
        } else {
            ASSERT_GE(lines.size(), 2);
            // The line about the rejects follows "Finished", so in these cases lastStatusLine()
            // would not return the end of the job.
            EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("Finished"));
            EXPECT_EQ(lines.last(), c.line);
        }
    }
}

TEST_F(Job, NoValidPiecesIsToldUnlessNowarnAndTheProgramEndsWithAFailure)
{
    // Neither record has a usable ZIP code: one is letters, the other a single digit. Both are
    // removed and nothing is left to sort.
    const QString path = writeList("Name,Address,City,State,Zip\n"
                                   "Ann,1 Oak St,Nowhere,ZZ,ABCDE\n"
                                   "Bob,2 Oak St,Nowhere,ZZ,1\n");
    const QString message = QStringLiteral(
        "After removing 2 pieces with missing or improperly formatted zip codes, there were no valid pieces in"
        " the file.\r\rMake sure you have chosen the correct fields for Zelmoro to read on the Column"
        " Identification Screen, which appears after you select your file.\r\rTo help find the error, you can"
        " check your file by clicking on \"Check Your List for Errors\" in the \"Prepare Your Mailing\" menu"
        " above.");

    runFromMenu(path);
    EXPECT_EQ(messages(), QStringList{message});
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Preparation Cancelled"));
    EXPECT_TRUE(tablesEmpty());

    // Both words end the program with status 1 when the job fails. They differ in the message:
    // NOWARN holds it back, NOSTOP still shows it.
    for (const char* word : {"NOSTOP", "NOWARN"}) {
        // Collects the exit statuses the job asks for, so the test can go on and compare them. A
        // new one for each word keeps the two runs apart.
        shelltest::QuitRecorder quit;
        prompts().clear();
        job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QLatin1String(word)});
        job.SortOneFileClick();
        EXPECT_EQ(messages(), QLatin1String(word) == u"NOWARN" ? QStringList() : QStringList{message}) << word;
        EXPECT_EQ(quit.statuses, std::vector<int>{1}) << word;
        EXPECT_EQ(lastStatusLine(), QStringLiteral("Preparation Cancelled"));
    }
}

// Calls the function directly, without a job. The setting "2", serials taken from the list, adds
// the words about serial numbers and the note on the Mailing Categories screen; with "0" they are
// left out.
TEST_F(Job, TheNoValidPiecesMessageSpeaksOfSerialsWhenTheListGivesThem)
{
    EXPECT_EQ(app::noValidPiecesMessage(4, 4, QStringLiteral("2"), QStringLiteral("/lists/a.csv")),
              QStringLiteral("After removing 4 pieces with missing or improperly formatted zip codes or serial"
                             " numbers, there were no valid pieces in the file.\r\rNote that on the Mailing"
                             " Categories screen, you selected that you already have serial numbers in your"
                             " file that you want to use for creating the barcodes. If you want Zelmoro to"
                             " create the required serial numbers, you can change that setting.\r\rMake sure"
                             " you have chosen the correct fields for Zelmoro to read on the Column"
                             " Identification Screen, which appears after you select your file.\r\rTo help"
                             " find the error, you can check your file by clicking on \"Check Your List for"
                             " Errors\" in the \"Prepare Your Mailing\" menu above."));
    // With no records at all, nothing was removed, so the text is a different one, and it names
    // the file.
    EXPECT_EQ(app::noValidPiecesMessage(0, 0, QStringLiteral("0"), QStringLiteral("/lists/a.csv")),
              QStringLiteral("Sorry, there were no records found in the file /lists/a.csv. Make sure you have"
                             " chosen a mailing list file in a valid format.\r\rPlease contact us if you are"
                             " unable to solve this problem."));
}

// The rule is tried without a job, by setting the options it reads and comparing the whole
// question. An empty result means that the job may go on without asking.
TEST_F(Job, TheSmallMailingRuleByClassWeightAndPayment)
{
    struct Case {
        const char* mailClass;
        const char* size;
        const char* weighed;   // mailtype line 4
        const char* ounces;
        const char* postage;
        const char* serials;   // mailtype line 10
        int pieces;
        int rejects;
        QString question;      // empty: not small
    };
    const QString tail = QStringLiteral("\r\rDo you want to prepare this mailing anyway?");
    // Begins with a space and no subject, so that it fits after "This" as well as after "After
    // removing ... codes, this".
    const QString marketing = QStringLiteral(" mailing is too small for Marketing Mail presort, which requires"
                                             " 200 pieces or 50 pounds per mailing.");
    const QString lightweight = QStringLiteral(" mailing is too small for Parcel Select Lightweight, which"
                                               " requires 200 pieces or 50 pounds per mailing.");
    // A mailing is large enough with 200 pieces or, if the weight counts, with 800 ounces in
    // total: 160 pieces of 4.99 ounces make 798.4 and fall short. The rejects are taken off before
    // both tests, so 210 pieces with 20 rejects count as 190 and 205 with 10 as 195.
    const std::vector<Case> cases = {
        // 150 pieces of 6 ounces weigh 900 ounces: enough. 150 of 5 ounces (750) are not.
        {"0", "3", "1", "6.0", "imprint", "0", 150, 0, {}},
        {"0", "3", "1", "5.0", "imprint", "0", 150, 0, QStringLiteral("This") + marketing + tail},
        // Without the weight only the count matters.
        {"0", "3", "0", "9.0", "imprint", "0", 150, 0, QStringLiteral("This") + marketing + tail},
        {"0", "3", "1", "1.0", "imprint", "0", 200, 0, {}},
        // Exactly 50 pounds (160 pieces of 5 ounces, 800 ounces) is enough; a hair less is not.
        {"0", "3", "1", "5.0", "imprint", "0", 160, 0, {}},
        {"0", "3", "1", "4.99", "imprint", "0", 160, 0, QStringLiteral("This") + marketing + tail},
        {"4", "4", "1", "5.0", "meter", "0", 160, 0, {}},
        // 800 ounces before the rejects came out, 795 after.
        {"0", "3", "1", "5.0", "imprint", "0", 160, 1,
         QStringLiteral("After removing 1 pieces with blank or improperly formatted zip codes, this") + marketing + tail},
        // First-Class parcels paid by meter, and Bound Printed Matter, have no minimum.
        {"1", "4", "1", "1.0", "meter", "0", 10, 0, {}},
        {"1", "3", "1", "1.0", "imprint", "0", 10, 0, {}},
        {"3", "4", "1", "1.0", "imprint", "0", 10, 0, {}},
        {"4", "4", "1", "1.0", "meter", "0", 10, 0, QStringLiteral("This") + lightweight + tail},
        // Big enough before the rejects were taken out.
        {"0", "3", "1", "1.0", "imprint", "0", 210, 20,
         QStringLiteral("After removing 20 pieces with blank or improperly formatted zip codes, this") + marketing
             + tail},
        {"0", "3", "1", "1.0", "imprint", "2", 205, 10,
         QStringLiteral("After removing 10 pieces with blank or improperly formatted zip codes or serial numbers,"
                        " this")
             + marketing
             + QStringLiteral("\r\rNote also that on the Mailing Categories screen, you selected that you"
                              " already have serial numbers in your file that you want to use for creating"
                              " the barcodes. If you want Zelmoro to create the required serial numbers"
                              " instead, you can change that setting.")
             + tail},
        {"4", "4", "1", "1.0", "imprint", "1", 20, 0,
         QStringLiteral("This") + lightweight
             + QStringLiteral("\r\rNote also that on the Mailing Categories screen, you selected that you want"
                              " to use previous tracking numbers to create your barcodes. If you want Zelmoro"
                              " to create the required serial numbers instead, you can change that setting.")
             + tail},
    };
    // All six options are set for every row, so no row depends on what the one before it left in
    // the settings.
    for (const Case& c : cases) {
        jobdata::mailtype::mailClass.set(context.settings, QLatin1String(c.mailClass));
        jobdata::mailtype::sizeCategory.set(context.settings, QLatin1String(c.size));
        jobdata::mailtype::weightFlag.set(context.settings, QLatin1String(c.weighed));
        jobdata::mailtype::pieceWeight.set(context.settings, QLatin1String(c.ounces));
        jobdata::mailtype::serialSource.set(context.settings, QLatin1String(c.serials));
        jobdata::statement::postageType.set(context.settings, QLatin1String(c.postage));
        EXPECT_EQ(app::smallMailingQuestion(context.settings, c.pieces, c.rejects), c.question)
            << c.mailClass << " " << c.ounces << " " << c.pieces;
    }
}

TEST_F(Job, NowarnPreparesASmallMailingWithoutAskingAndEndsTheProgram)
{
    const QString path = writeList(houstonList(5));
    shelltest::QuitRecorder quit;
    // The path on the command line stands in for the open dialog, and NOWARN for the answer to the
    // small-mailing question.
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    labelsAnswer = shipping::UploadChoice::Now;
    job.SortOneFileClick();
    EXPECT_TRUE(messages().isEmpty());
    // A command-line job asks nothing and wants its labels now.
    EXPECT_EQ(calls, (QStringList{"MasterPrint", "manifest", "labels(job)", "upload(1)"}));
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Finished"));
    EXPECT_EQ(quit.statuses, std::vector<int>{0});
    EXPECT_EQ(app::exitStatus(), 0);

    // NOSTOP asks the small-mailing question.
    shelltest::QuitRecorder again;
    prompts().clear();
    QStringList noStop = job.commandLine();
    // Lower case on purpose: the word is recognised in either case.
    noStop[2] = QStringLiteral("nostop");
    job.setCommandLine(noStop);
    job.SortOneFileClick();
    // No answer is queued, so the question does not get its Yes. The job is cancelled and the
    // program ends with 1, where NOWARN ended with 0 for the same list.
    EXPECT_EQ(messages(), QStringList{smallFirstClass});
    EXPECT_EQ(again.statuses, std::vector<int>{1});
}

TEST_F(Job, AFailingSortIsShownAndEndsTheJobAsCancelled)
{
    const QString path = writeList(houstonList(5));
    // The sort step of a First-Class job is swapped for one that throws. The table of steps is
    // process-wide, so the old procedure is kept and put back right after the run, ahead of any
    // check, or later tests would fail too.
    const presort::LevelProcedure real = presort::setLevelProcedure(
        QStringLiteral("dSort"), [](jobdata::Mailing&, const jobdata::Context&) { throw presort::SortError(QStringLiteral("The sort could not go on.")); });
    shelltest::QuitRecorder quit;
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    presort::setLevelProcedure(QStringLiteral("dSort"), real);

    // NOWARN holds back the questions and the message about no valid pieces, but not this: a sort
    // that breaks off is still reported.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The sort could not go on.")});
    // The first two entries are the reading stage. The sorting stage is closed even though the
    // sort threw, and none of the later stages starts.
    EXPECT_EQ(display.stages.mid(2), (QStringList{"Sorting Pieces+", "Sorting Pieces-"}));
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Preparation Cancelled"));
    EXPECT_TRUE(tablesEmpty());
    EXPECT_EQ(quit.statuses, std::vector<int>{1});
    // The list must come through a failed sort unchanged, because it is the user's own file.
    EXPECT_EQ(testsupport::readFile(path), houstonList(5));
}

TEST_F(Job, ReprintsReadTheLastSortAndEmptyTheTablesAgain)
{
    // Before any sort there is nothing to reprint (and First-Class mailings have no tags anyway).
    job.PrintTags1Click();
    EXPECT_EQ(messages(), (QStringList{presort::noSortResultsMessage(), app::noSackTagsMessage()}));
    EXPECT_TRUE(calls.isEmpty());

    // A First-Class sort has no tags and no qualification report.
    const QString path = writeList(houstonList(5));
    shelltest::QuitRecorder quit;
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    // Without the list and NOWARN the commands that follow run as they would from the menu.
    job.setCommandLine(QStringList{QStringLiteral("zelmoro")});
    calls.clear();
    prompts().clear();
    job.PrintTags1Click();
    job.PrintQualificationReport1Click();
    EXPECT_EQ(messages(), (QStringList{app::noSackTagsMessage(), app::noQualificationReportMessage()}));
    EXPECT_TRUE(calls.isEmpty());
    // A reprint loads the last sort into the tables and must empty them again, also when it only
    // ends in a message.
    EXPECT_TRUE(tablesEmpty());

    job.PrintPostageStatement1Click();
    job.PrintInstructions1Click();
    EXPECT_EQ(calls, (QStringList{"statement", "instructions"}));
    EXPECT_TRUE(tablesEmpty());

    // A Marketing Mail sort has its tags, each container once, also after a label reprint.
    jobdata::mailtype::mailClass.set(context.settings, QStringLiteral("0"));
    jobdata::mailtype::sizeCategory.set(context.settings, QStringLiteral("3"));
    jobdata::setMailtype(mailing.category, context.settings);
    jobdata::setMailtypeCategories(mailing.category);
    // 250 pieces lie above the minimum of 200, so the mailing is prepared as a normal one.
    testsupport::writeFile(path, houstonList(250));
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    job.setCommandLine(QStringList{QStringLiteral("zelmoro")});
    ASSERT_EQ(lastStatusLine(), QStringLiteral("Finished"));
    calls.clear();
    // The label reprint runs first so that the tags show whether it left anything in the tables.
    // With labelsAnswer at NotAsked it does not lead to an upload, which leaves exactly two calls.
    job.PrintLabelsClick();
    job.PrintTags1Click();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], QStringLiteral("labels(menu)"));
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("tags of ")));
    // Zero would mean that the sort results had not been read back before the tags were printed.
    EXPECT_NE(calls[1], QStringLiteral("tags of 0 containers"));
    EXPECT_TRUE(tablesEmpty());
}

// No sort is needed, because the label service is only a recorder. An answer of Now leads to the
// upload from the menu just as it does from a job.
TEST_F(Job, TheLabelReprintEndsTheTestRunAndMayUpload)
{
    mailing.uspsTestMode = true;
    labelsAnswer = shipping::UploadChoice::Now;
    uploadAnswer = 0;
    job.PrintLabelsClick();
    EXPECT_EQ(calls, (QStringList{"labels(menu)", "upload(1)"}));
    EXPECT_EQ(display.status, QStringLiteral("\rFinished"));
    EXPECT_EQ(display.stages, (QStringList{"Printing Labels+", "Printing Labels-", "Sending File+",
                                           "Sending File-"}));
    // The reprint switches the test run off, so a later command does not go on working in that
    // mode.
    EXPECT_FALSE(mailing.uspsTestMode);
    EXPECT_TRUE(display.dimmed);   // until the return to the start panel
    EXPECT_EQ(display.finished, 1);
}

TEST_F(Job, TheSampleLabelPrintsWithTheMenusDimmedAndGivesThemBack)
{
    job.PrintSampleLabel1Click();
    EXPECT_EQ(calls, QStringList{"sample(dimmed)"});
    EXPECT_FALSE(display.dimmed);
    // A failing printout gives the menus back too.
    app::JobServices s = job.services();
    s.PrintSample = [] { throw std::runtime_error("printer gone"); };
    job.setServices(s);
    // The exception still reaches the caller. What matters is that the menus are given back on the
    // way out; otherwise they would stay dimmed after a printer failure.
    EXPECT_THROW(job.PrintSampleLabel1Click(), std::runtime_error);
    EXPECT_FALSE(display.dimmed);
}

// What the upload command says when no sorted mailing waits to be sent.
static QString mustSortFirstMessage()
{
    return QStringLiteral("You must sort a mailing list before you send the file to USPS. Once you have"
                          " sorted a list, you may send its file to USPS only one time. If, for some"
                          " reason, you need to send it more than once, you must sort it again, though you"
                          " do not need to print the labels again.");
}

TEST_F(Job, TheUploadCommandNeedsAPendingManifest)
{
    // Without a manifest the command only shows its message. It neither opens the progress panel
    // nor ends as a command, so the start panel stays as it was.
    job.SendSSFFileClick();
    EXPECT_EQ(messages(), QStringList{mustSortFirstMessage()});
    EXPECT_EQ(display.panelShown, 0);
    EXPECT_EQ(display.finished, 0);
    EXPECT_TRUE(calls.isEmpty());

    // The presence of the file is enough for the command to go ahead. The recorded dialog does not
    // look at its content.
    testsupport::writeFile(app::pendingManifestPath(), "pending\n");
    uploadAnswer = 1;
    job.SendSSFFileClick();
    EXPECT_EQ(calls, QStringList{"upload(2)"});
    EXPECT_EQ(display.status, QStringLiteral("\rFinished"));
    EXPECT_EQ(display.finished, 1);
}

TEST_F(Job, ACommandWithoutItsServiceStaysDisabled)
{
    // Setting the services also decides which menu commands have a handler. Sorting stays
    // available with none of them, because the job can run without printing anything.
    job.setServices({});
    EXPECT_TRUE(app::hasCommandHandler(app::CommandId::SortOneFile));
    for (const app::CommandId id :
         {app::CommandId::PrintPostageStatement, app::CommandId::PrintInstructions,
          app::CommandId::PrintQualificationReport, app::CommandId::PrintTags, app::CommandId::PrintLabels,
          app::CommandId::SendSSFFile})
        EXPECT_FALSE(app::hasCommandHandler(id)) << int(id);

    // One service turns on its own command and no other.
    app::JobServices tagsOnly;
    tagsOnly.traySackTags = [](printing::PrintRun*) {};
    job.setServices(tagsOnly);
    EXPECT_TRUE(app::hasCommandHandler(app::CommandId::PrintTags));
    EXPECT_FALSE(app::hasCommandHandler(app::CommandId::PrintLabels));

    // Without a label printer the job writes its labels and stops there.
    const QString path = writeList(houstonList(5));
    shelltest::QuitRecorder quit;
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Finished"));
    EXPECT_FALSE(display.stages.contains(QStringLiteral("Sending File+")));
    EXPECT_TRUE(QFile::exists(labels::labelFilePath(mailing)));
    // There is no service to make a manifest either, so nothing is left waiting to be sent.
    EXPECT_FALSE(QFile::exists(app::pendingManifestPath()));
}

TEST_F(Job, SerialsThatWouldPassTheLimitStartAgainAndTheSortResultsSaySo)
{
    jobdata::mailer::mailerId.set(context.settings, QStringLiteral("912345678"));
    // The first serial would be 9,999,998 and the fifth 10,000,002, which does not fit the seven
    // digits a serial has after a nine-digit mailer ID. The whole mailing therefore starts again
    // at 1 instead of changing over partway.
    jobdata::mailtype::nextSerial.set(context.settings, QStringLiteral("9999998"));   // five pieces would end at 10,000,002
    const QString path = writeList(houstonList(5));
    shelltest::QuitRecorder quit;
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    ASSERT_EQ(lastStatusLine(), QStringLiteral("Finished"));

    const QList<QByteArray> sortResults = testsupport::readFile(presort::sortResultsPath(mailing)).split('\n');
    // The fourth line of the file. value() yields an empty array if the file is shorter, so a
    // short file fails the comparison instead of stopping the test program.
    EXPECT_EQ(sortResults.value(3), "1");   // the serial the pieces start from
    const QStringList labelLines = labels::loadLabelFile(mailing);
    ASSERT_EQ(labelLines.size(), 6);
    // 92 001 912345678 0000001: check digit 8 (worked out in the output driver's tests).
    EXPECT_TRUE(labelLines[1].contains(QStringLiteral("9200191234567800000018"))) << labelLines[1].toStdString();
    // Serials 1 to 5 are used after the restart, and the stored number follows them rather than
    // the old 9,999,998.
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("6"));
}

TEST_F(Job, AReportThatFailsInThePrintRunEndsAloneAndTheJobStillWritesItsLabelsAndManifest)
{
    // The real print run, with the qualification report failing as a printer would.
    printing::setInstalledPrinters(printing::InstalledPrinters{});
    // Installing the print services overwrites the recorders, so they are saved first. Two of them
    // then go back in, which shows what ran after the failed report without printing it.
    const app::JobServices recorded = job.services();
    app::installPrintServices(job, nullptr);
    app::JobServices s = job.services();
    s.PrintMailPrep = recorded.PrintMailPrep;
    s.traySackTags = recorded.traySackTags;
    s.qualification = [](printing::PrintRun*) { throw printing::PrintError(QStringLiteral("The printer ran out of paper.")); };
    // The real manifest is written here, so the test can count its records at the end.
    s.createSsfFile = [this] { shipping::createSsfFile(mailing, context); };
    job.setServices(s);
    context.prices.loadPriceTables();   // the manifest's postage
    // These four choose the reports of the print run: the statement is off and so does not show up
    // among the calls, the other three are on.
    jobdata::prefs::printStatement.set(context.settings, QStringLiteral("f"));
    jobdata::prefs::printInstructions.set(context.settings, QStringLiteral("t"));
    jobdata::prefs::printQualification.set(context.settings, QStringLiteral("t"));
    jobdata::prefs::printTags.set(context.settings, QStringLiteral("t"));
    jobdata::mailtype::mailClass.set(context.settings, QStringLiteral("0"));
    jobdata::mailtype::sizeCategory.set(context.settings, QStringLiteral("3"));
    jobdata::setMailtype(mailing.category, context.settings);
    jobdata::setMailtypeCategories(mailing.category);
    const QString path = writeList(houstonList(250));
    shelltest::QuitRecorder quit;
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    // The print dialog is asked even with NOWARN, so its answer has to be queued.
    prompts().queue(QStringLiteral("OK"));   // the print run's print dialog
    job.SortOneFileClick();
    printing::setInstalledPrinters(std::nullopt);

    // Only the warnings are compared, because the print dialog is among the records too.
    QStringList warnings;
    for (const platform::PromptRecord& r : prompts().records())
        if (r.kind == platform::PromptKind::Warning)
            warnings << r.text;
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Sorry, the Price Qualification Report could not be printed.\r\r"
                                                     "The printer ran out of paper.\r\r"
                                                     "Zelmoro goes on with the rest of the mailing.")});
    // The reports after it still print, and the job goes on to its files.
    EXPECT_EQ(calls, (QStringList{"instructions", "tags of 1 containers", "labels(job)"}));
    EXPECT_EQ(lastStatusLine(), QStringLiteral("Finished"));
    EXPECT_EQ(quit.statuses, std::vector<int>{0});
    // One line ahead of the pieces, then 250.
    EXPECT_EQ(labels::loadLabelFile(mailing).size(), 251);
    const QList<QByteArray> manifest = testsupport::readFile(app::pendingManifestPath()).split('\n');
    EXPECT_EQ(manifest.size(), 1 + 250 + 1);   // the header, a record a piece, the last line's end
}

TEST_F(Job, TheQualificationReprintPrintsTheLastSortFromTheMenu)
{
    jobdata::mailtype::mailClass.set(context.settings, QStringLiteral("0"));
    jobdata::mailtype::sizeCategory.set(context.settings, QStringLiteral("3"));
    // At 8 ounces the 250 pieces weigh 2,000 ounces, or 125 pounds, and go into two sacks of 125
    // pieces, 62.5 pounds each. The expected rows further down depend on this weight.
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("8"));
    jobdata::setMailtype(mailing.category, context.settings);
    jobdata::setMailtypeCategories(mailing.category);
    const QString path = writeList(houstonList(250));
    shelltest::QuitRecorder quit;
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    job.setCommandLine(QStringList{QStringLiteral("zelmoro")});
    ASSERT_EQ(lastStatusLine(), QStringLiteral("Finished"));

    // The job above ran with the recorders, and the real printing is installed only now, so the
    // one PDF found below comes from the reprint.
    printing::setInstalledPrinters(printing::InstalledPrinters{});
    app::installPrintServices(job, nullptr);
    ASSERT_TRUE(app::hasCommandHandler(app::CommandId::PrintQualificationReport));
    prompts().clear();
    prompts().queue(QStringLiteral("OK"));
    // Goes through the command table instead of calling the method, so the link between the menu
    // entry and the driver is tested as well.
    EXPECT_TRUE(app::runCommand(app::CommandId::PrintQualificationReport));
    printing::setInstalledPrinters(std::nullopt);

    EXPECT_TRUE(tablesEmpty());
    // With no printer installed the report is saved as a PDF in the Documents folder of the
    // temporary home.
    const QStringList pdfs = QDir(home.path() + QStringLiteral("/Documents")).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = printingtest::pdfLayoutText(home.path() + QStringLiteral("/Documents/") + pdfs[0]);
    // The 250 pieces went into two NDC sacks at the mixed NDC price, as the sort's summary said.
    for (const char* row : {"\\n *1 +NDC +752 +125 +125\\n", "\\n *2 +NDC +752 +125 +250\\n",
                            "\\n *Mixed NDC \\(MNDC\\) +250\\n", "\\n *TOTAL Markt: +250\\n"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(row)))) << row << "\n" << text.toStdString();
    EXPECT_TRUE(pdfs[0].contains(QStringLiteral("Qualification Report"))) << pdfs[0].toStdString();
}

// A job killed after it made its files left them in the job folder. The next job makes its own
// anew and never passes the killed job's off as its files: a USPS test deck's job makes no label
// data and no manifest, so after it there is neither, and nothing to upload.
TEST_F(Job, WhatAKilledJobLeftInTheJobFolderIsNeverTakenForTheNextJobsFiles)
{
    app::JobServices s = job.services();
    s.createSsfFile = [this] { shipping::createSsfFile(mailing, context); };
    job.setServices(s);
    context.prices.loadPriceTables();   // the manifest's postage
    const QString support = platform::folders().supportFolder;
    const QString jobFolder = support + QStringLiteral("job/");
    shelltest::QuitRecorder quit;
    // A complete job first, so that real label data and a real manifest are in place. The test
    // deck's job has to clear away these as well as the planted files.
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), writeList(houstonList(5)), QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    ASSERT_EQ(lastStatusLine(), QStringLiteral("Finished"));
    ASSERT_TRUE(QFile::exists(support + QStringLiteral("z$labels")));
    ASSERT_TRUE(QFile::exists(app::pendingManifestPath()));

    const QStringList leftovers = {QStringLiteral("z$print"), QStringLiteral("z$labels"),
                                   QStringLiteral("ssfFile.manifest"), QStringLiteral("list")};
    // Each planted file says that it is the killed job's, so it can be recognised if it turns up
    // under one of the final names.
    for (const QString& name : leftovers)
        testsupport::writeFile(jobFolder + name, "the killed job's " + name.toUtf8() + "\n");
    // A test deck has fixed columns instead of commas: a heading filled up to 150 characters, then
    // records of 67 + 28 + 7 + 70 = 172. The state starts after 95 characters and the ZIP code
    // follows right behind it, so a changed width would move both.
    QByteArray deck = QByteArray("USPS TEST DECK 01 SMKP ").leftJustified(150, '-') + "\n";
    for (int n = 1; n <= 3; ++n)
        deck += QByteArray("PIECE ").append(QByteArray::number(n)).leftJustified(67, '.')
                + QByteArray("HOUSTON").leftJustified(28, ' ') + "TX77002" + QByteArray(70, '#') + "\n";
    const QString deckPath = platform::folders().listFolder + QStringLiteral("TEST1.SET");
    testsupport::writeFile(deckPath, deck);
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), deckPath, QStringLiteral("NOWARN")});
    // NOWARN does not answer this question: giving up an unsent manifest takes a Yes even in a
    // command-line job.
    prompts().queue(QStringLiteral("Yes"));   // the first mailing's unsent manifest may be replaced
    job.SortOneFileClick();
    ASSERT_EQ(lastStatusLine(), QStringLiteral("Finished")) << display.status.toStdString();
    // The result of a test deck goes next to it, under the same name with the ending .tst.
    EXPECT_TRUE(QFile::exists(platform::folders().listFolder + QStringLiteral("TEST1.tst")));

    // This job does write a print file of its own, so the check is on its content and not on its
    // absence.
    EXPECT_FALSE(testsupport::readFile(support + QStringLiteral("z$print")).startsWith("the killed job's"));
    EXPECT_FALSE(QFile::exists(support + QStringLiteral("z$labels")));
    EXPECT_FALSE(QFile::exists(app::pendingManifestPath()));
    // Hidden and system entries are asked for too, so nothing at all may remain in the folder for
    // a later job to find.
    EXPECT_EQ(QDir(jobFolder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    job.setCommandLine(QStringList{QStringLiteral("zelmoro")});
    prompts().clear();
    calls.clear();
    job.SendSSFFileClick();
    EXPECT_EQ(messages(), QStringList{mustSortFirstMessage()});
    EXPECT_TRUE(calls.isEmpty());
}

// Links planted in the place of the settings files and of the separate output file lead to other
// files: the job replaces each link with its own file and leaves the files they lead to alone.
TEST_F(Job, LinksInThePlaceOfTheSettingsAndTheSeparateOutputFileAreReplacedNotWrittenThrough)
{
    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("2"));   // a separate output file
    // Saved at once, because the file's bytes are copied as the link's target below and must
    // already hold the new choice.
    context.settings.prefsList.save();
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere/");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString tables = platform::folders().userTablesFolder;
    struct Planted {
        QString path;
        QString target;
        QByteArray before;
    };
    // The order is used again at the end: 0 is prefs.dat, 1 is mailtype.dat and 2 is the separate
    // output file.
    std::vector<Planted> planted;
    // The settings links lead to copies of the files as they are, so the job reads what it would.
    for (const char* name : {"prefs.dat", "mailtype.dat"})
        planted.push_back({tables + QLatin1String(name), elsewhere + QLatin1String(name),
                           testsupport::readFile(tables + QLatin1String(name))});
    planted.push_back({platform::folders().listFolder + QStringLiteral("Z$Sort1.txt"),
                       elsewhere + QStringLiteral("notes.txt"), "someone else's notes\n"});
    for (const Planted& p : planted) {
        testsupport::writeFile(p.target, p.before);
        // QFile::link does not replace an existing file, so the real one is taken away first. For
        // the output file there may be nothing to remove, which is why the result is not checked.
        QFile::remove(p.path);
        ASSERT_TRUE(QFile::link(p.target, p.path));
    }
    const QString path = writeList(houstonList(5));
    const QByteArray listBefore = testsupport::readFile(path);
    shelltest::QuitRecorder quit;
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    ASSERT_EQ(lastStatusLine(), QStringLiteral("Finished")) << display.status.toStdString();

    for (const Planted& p : planted) {
        SCOPED_TRACE(p.path.toStdString());
        // Had the job written through a link, the change would show up here, in the file that the
        // link leads to.
        EXPECT_EQ(testsupport::readFile(p.target), p.before);
        EXPECT_FALSE(QFileInfo(p.path).isSymLink());
        EXPECT_TRUE(QFileInfo(p.path).isFile());
    }
    // Rebuilds a settings file as it is saved: the lines joined by '\n', with one more at the end.
    const auto linesOf = [](const jobdata::SettingsList& list) { return list.lines().join(u'\n').toUtf8() + '\n'; };
    EXPECT_EQ(testsupport::readFile(planted[0].path), linesOf(context.settings.prefsList));
    EXPECT_EQ(testsupport::readFile(planted[1].path), linesOf(context.settings.mailtypeList));
    // Proves that the job did change and save mailtype.dat, so the untouched target cannot be
    // explained by nothing having been written.
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("6"));
    const QList<QByteArray> sorted = testsupport::readFile(planted[2].path).split('\n');
    ASSERT_EQ(sorted.size(), 1 + 5 + 1) << "the heading, a line a piece, the last line's end";
    EXPECT_EQ(sorted[0], "sack,bundle,sequence,tracking");
    // The first three columns are quoted and filled with zeros to five digits. The tracking number
    // starts with 93001 and the fixture's six-digit mailer ID; a nine-digit ID would start with
    // 92001 instead.
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(sorted[i].startsWith("\"00001\",\"00001\",\"00001\",\"93001123456")) << sorted[i].toStdString();
    EXPECT_EQ(testsupport::readFile(path), listBefore) << "the list is left alone";
}
