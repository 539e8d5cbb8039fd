// Start-up: folders, settings files, sample list, table set, its failures, and the command line.
#include "app/mainwindow.h"
#include "app/pricedlog.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/welcome.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "reports/printselect.h"
#include "shellfixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

using shelltest::Installation;

namespace {

// The program's mailing and context, and its start-up over them.
struct Program {
    // Members are initialised in declaration order, and startup is built from the other two, so
    // mailing and context must stay above it.
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::Startup startup{mailing, context};
};

// Bare file names without a folder. The first-start test looks for each one under tables/ in the
// support folder and requires it to have content.
const QStringList settingsFiles{QStringLiteral("mailtype.dat"), QStringLiteral("mailer.dat"),
                                QStringLiteral("extras.dat"), QStringLiteral("moveUpdate.dat"),
                                QStringLiteral("prefs.dat"), QStringLiteral("statement.dat")};

// Every file below a folder with its bytes (as std::string, which failures print readably).
std::map<std::string, std::string> snapshot(const QString& folder)
{
    // The map sorts by path, so two snapshots compare equal whatever order the iterator returns
    // files in. An added, removed or altered file makes them differ; an empty subfolder or a
    // changed timestamp does not.
    std::map<std::string, std::string> files;
    // QDir::Hidden is needed because dot files are otherwise skipped, and a stray one would go
    // unnoticed in the comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The key is the path as the iterator gives it, beginning with the folder passed in, so
        // only snapshots of the same folder can be compared.
        files[path.toStdString()] = testsupport::readFile(path).toStdString();
    }
    return files;
}

// Compared as a complete string, so spacing and punctuation count as well as the words.
const QString notInstalled = QStringLiteral(
    "Zelmoro was not installed properly.Zelmoro will close. Please uninstall Zelmoro and start with a fresh copy.");

} // namespace

TEST(Startup, FirstStartMakesTheFoldersTheSettingsFilesAndTheSampleList)
{
    Installation install;
    Program program;
    // The sample has to be in the share folder before firstRoutine runs, since that call does the
    // copying into the documents folder.
    testsupport::writeFile(install.share() + QStringLiteral("Zelmoro Sample.xls"), "sample workbook");

    program.startup.firstRoutine(install.binFolder());

    EXPECT_FALSE(program.startup.startupFailed);
    // An empty record list means start-up ran without prompting the user; the joined texts are
    // printed only if the check fails.
    EXPECT_TRUE(install.prompts().records().empty()) << install.prompts().texts().join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(install.support() + QStringLiteral("tables")).isDir());
    EXPECT_TRUE(QFileInfo(install.support() + QStringLiteral("mailers")).isDir());
    for (const QString& name : settingsFiles)
        EXPECT_FALSE(testsupport::readFile(install.support() + QStringLiteral("tables/") + name).isEmpty())
            << name.toStdString();
    EXPECT_EQ(testsupport::readFile(install.documents() + QStringLiteral("Zelmoro Sample.xls")),
              QByteArray("sample workbook"));
    // Start-up leaves the process working in the documents folder. QDir::absolutePath drops a
    // trailing slash, so both sides get one added and compare in the same form.
    EXPECT_EQ(QDir::currentPath() + u'/', QDir(install.documents()).absolutePath() + u'/');
    EXPECT_EQ(jobdata::programTitle, QStringLiteral("Zelmoro Version 3.1.1 - Updated Nov. 2018"));
    EXPECT_EQ(platform::defaultPromptCaption(), jobdata::programTitle);
    EXPECT_TRUE(program.startup.tablesCreated());
}

TEST(Startup, ALaterStartChangesNothingAndNeverReplacesTheUsersSampleList)
{
    Installation install;
    Program program;
    testsupport::writeFile(install.share() + QStringLiteral("Zelmoro Sample.xls"), "sample workbook");
    program.startup.firstRoutine(install.binFolder());
    // Stops here on failure, because an unchanged folder after two failed starts would prove
    // nothing.
    ASSERT_FALSE(program.startup.startupFailed);
    // The edited text differs from the share copy, so copying the sample again would show up as
    // changed bytes. The edit must come before the snapshots, or it would itself count as a
    // change.
    testsupport::writeFile(install.documents() + QStringLiteral("Zelmoro Sample.xls"), "edited by the user");
    const auto supportBefore = snapshot(install.support());
    const auto documentsBefore = snapshot(install.documents());

    // Runs on the same Startup object, so the test also covers whatever state the first run left
    // in it.
    program.startup.firstRoutine(install.binFolder());

    EXPECT_FALSE(program.startup.startupFailed);
    EXPECT_EQ(snapshot(install.support()), supportBefore);
    EXPECT_EQ(snapshot(install.documents()), documentsBefore);
}

TEST(Startup, WithoutASampleListInTheResourcesNothingIsCopied)
{
    // No sample is written to the share folder here. Its absence must not count as a failed start.
    Installation install;
    Program program;
    program.startup.firstRoutine(install.binFolder());
    EXPECT_FALSE(program.startup.startupFailed);
    EXPECT_FALSE(QFile::exists(install.documents() + QStringLiteral("Zelmoro Sample.xls")));
}

TEST(Startup, TheSecondTableSetAppliesFromMidnightOfTheChangeDate)
{
    struct Case {
        QDateTime moment;
        const char* folder;
    };
    // The first two moments are one second apart: 2018-11-30 23:59:59 still selects firsttables/,
    // while 2018-12-01 00:00:00 already selects secondtables/. The change date itself therefore
    // belongs to the second set.
    const Case cases[] = {
        {QDateTime(QDate(2018, 11, 30), QTime(23, 59, 59)), "firsttables/"},
        {QDateTime(QDate(2018, 12, 1), QTime(0, 0, 0)), "secondtables/"},
        {QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)), "secondtables/"},
    };
    for (const Case& c : cases) {
        Installation install;
        Program program;
        // The clock must be set before firstRoutine, which picks the table folder from the current
        // moment.
        platform::setClock(c.moment);
        program.startup.firstRoutine(install.binFolder());
        EXPECT_FALSE(program.startup.startupFailed);
        EXPECT_EQ(platform::folders().tableFolder, install.share() + QString::fromLatin1(c.folder))
            << c.moment.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(jobdata::tableChangeDate, QDate(2018, 12, 1));
    }
}

TEST(Startup, AnUncreatableTablesFolderIsReportedAloneAndNothingIsWritten)
{
    Installation install;
    Program program;
    // A plain file already holds the name, so a directory called tables cannot be created beside
    // it.
    testsupport::writeFile(install.support() + QStringLiteral("tables"), "a file in the way");
    // With a sample ready to copy, its absence from the documents folder at the end shows that
    // start-up stopped early, not that there was nothing to copy.
    testsupport::writeFile(install.share() + QStringLiteral("Zelmoro Sample.xls"), "sample workbook");

    program.startup.firstRoutine(install.binFolder());

    EXPECT_TRUE(program.startup.startupFailed);
    // Must be an ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(install.prompts().records().size(), 1u);
    const platform::PromptRecord& message = install.prompts().records().front();
    EXPECT_EQ(message.kind, platform::PromptKind::Warning);
    EXPECT_EQ(message.text, QStringLiteral("Sorry, Zelmoro is unable to create the directory ") + install.support()
                                + QStringLiteral("tables/ and cannot continue. Please contact us for help resolving "
                                                 "this."));
    // The mailers folder is missing too, so the failure over tables ends the routine before that
    // folder is made.
    EXPECT_FALSE(QFileInfo::exists(install.support() + QStringLiteral("mailers")));
    EXPECT_EQ(snapshot(install.support()).size(), 1u); // only the file that was in the way
    EXPECT_FALSE(QFile::exists(install.documents() + QStringLiteral("Zelmoro Sample.xls")));
}

TEST(Startup, ATableSetMissingAnyOfItsFilesIsNotInstalledProperly)
{
    // Each pass has a fresh installation, so exactly one file of the set is missing at a time and
    // every file is shown to be required.
    for (const QString& name : app::tableSetFiles()) {
        Installation install;
        Program program;
        QFile::remove(install.share() + QStringLiteral("secondtables/") + name);
        // This moment is after 2018-12-01, so start-up selects secondtables/, the set the file was
        // removed from. With an earlier clock the gap would be in the set that is not selected.
        platform::setClock(QDateTime(QDate(2019, 1, 2), QTime(9, 0)));

        program.startup.firstRoutine(install.binFolder());

        EXPECT_TRUE(program.startup.startupFailed) << name.toStdString();
        // Comparing with a one-item list also checks that no second message follows.
        EXPECT_EQ(install.prompts().texts(), QStringList{notInstalled}) << name.toStdString();
        EXPECT_FALSE(program.startup.tablesCreated());
        // The steps before the loading have run: the settings files exist.
        EXPECT_TRUE(QFile::exists(install.support() + QStringLiteral("tables/mailtype.dat")));
    }
}

TEST(Startup, BoundPrintedMatterAtLaunchTitlesTheQualificationReportItem)
{
    Installation install;
    Program program;
    // The window has to exist before firstRoutine, since the item text checked below must follow
    // the settings start-up reads.
    app::TMainWindow window;
    QStringList mailtype = jobdata::defaultSettingsLines(QStringLiteral("mailtype.dat"));
    // Index 1 is the second line of the file. The other lines keep their defaults, so the settings
    // file stays complete.
    mailtype[1] = QStringLiteral("3");
    // Start-up finds this file already in place and must read it instead of putting the defaults
    // there.
    testsupport::writeFile(install.support() + QStringLiteral("tables/mailtype.dat"),
                           (mailtype.join(u'\n') + u'\n').toUtf8());

    program.startup.firstRoutine(install.binFolder());

    ASSERT_FALSE(program.startup.startupFailed);
    EXPECT_EQ(window.PrintQualificationReport1->text(), QStringLiteral("Print Qualification and Zone Reports"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zelmoro Version 3.1.1 - Updated Nov. 2018"));

    // Moves the mail class from 3 to 0 and refreshes the caption, showing that the item text can
    // change back after launch.
    jobdata::mailtype::mailClass.set(program.context.settings, QStringLiteral("0"));
    window.updateQualificationCaption(program.context.settings);
    EXPECT_EQ(window.PrintQualificationReport1->text(), QStringLiteral("Print Price Qualification Report"));
}

TEST(Startup, MakingTheWindowsRunsStartUpInsideTheWelcomeDialog)
{
    Installation install;
    Program program;
    // Start-up runs inside this call, so firstRoutine is not called here. The checks read the
    // welcome dialog's own Startup; program.startup stays unused, and only its mailing and context
    // are shared.
    const app::Windows windows = app::createWindows(program.mailing, program.context, {}, install.binFolder());
    ASSERT_FALSE(windows.welcome->startup.startupFailed);
    // The global accessors must return the very objects held in windows, not copies or second
    // instances.
    EXPECT_EQ(app::mainWindow(), windows.main.get());
    EXPECT_EQ(app::welcomeDialog(), windows.welcome.get());
    EXPECT_EQ(windows.main->windowTitle(), QStringLiteral("Zelmoro Version 3.1.1 - Updated Nov. 2018"));
    EXPECT_EQ(windows.welcome->versionLabel->text(), QStringLiteral("Zelmoro Version 3.1.1 - Updated Nov. 2018"));
    EXPECT_EQ(windows.welcome->Tag, app::TWelcomeDlog::FirstCreation);
}

TEST(Startup, ACommandLineJobMakesOnlyTheWindowsItShows)
{
    // A job started from the command line never shows the price windows; the program started by
    // the user makes them with the main window. The report choice is made in every run.
    struct Case {
        QStringList args;
        // Only the mode words turn this off: NOWARN, nostop and IDATA give false, while sort,
        // which is not a mode word, gives true just as a list without a word does.
        bool windowsMade;
    } cases[] = {
        {{u"zelmoro"_qs}, true},
        {{u"zelmoro"_qs, u"/lists/clients.csv"_qs}, true},
        {{u"zelmoro"_qs, u"/lists/clients.csv"_qs, u"sort"_qs}, true},
        {{u"zelmoro"_qs, u"/lists/clients.csv"_qs, u"NOWARN"_qs}, false},
        {{u"zelmoro"_qs, u"/lists/clients.csv"_qs, u"nostop"_qs}, false},
        {{u"zelmoro"_qs, u"/lists/clients.csv"_qs, u"IDATA"_qs}, false},
    };
    for (const Case& c : cases) {
        Installation install;
        Program program;
        const app::Windows windows = app::createWindows(program.mailing, program.context, c.args, install.binFolder());
        ASSERT_FALSE(windows.welcome->startup.startupFailed);
        // findChildren searches all descendants of the main window, so a price window is counted
        // only if it is parented somewhere below it.
        const qsizetype priceWindows = windows.main->findChildren<app::TPriceDlog*>().size();
        EXPECT_EQ(priceWindows, c.windowsMade ? 6 : 0) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(reports::printSelectDlogMade()) << c.args.join(u' ').toStdString();
        // The report choice is still there when a command asks for it.
        EXPECT_EQ(reports::printSelectDlog().CancelBtn->text(), u"Cancel");
    }
}

TEST(CommandLine, TheModeWordIsReadInAnyLetterCase)
{
    using app::CommandLineMode;
    struct Case {
        QStringList args;
        CommandLineMode mode;
    };
    const QString program = QStringLiteral("zelmoro");
    const QString list = QStringLiteral("/lists/clients.csv");
    // The mode comes from the third argument. A leading blank makes " NOSTOP" an OtherWord, so the
    // word is not trimmed. An empty third argument is also OtherWord, not None: being present
    // counts, even without text. A worksheet after the word leaves the mode unchanged.
    const Case cases[] = {
        {{program}, CommandLineMode::None},
        {{program, list}, CommandLineMode::None},
        {{program, list, QStringLiteral("IDATA")}, CommandLineMode::IData},
        {{program, list, QStringLiteral("idata")}, CommandLineMode::IData},
        {{program, list, QStringLiteral("nostop")}, CommandLineMode::NoStop},
        {{program, list, QStringLiteral("NoStop"), QStringLiteral("Sheet2")}, CommandLineMode::NoStop},
        {{program, list, QStringLiteral("NOWARN")}, CommandLineMode::NoWarn},
        {{program, list, QStringLiteral("nowarn")}, CommandLineMode::NoWarn},
        {{program, list, QStringLiteral("sort")}, CommandLineMode::OtherWord},
        {{program, list, QStringLiteral(" NOSTOP")}, CommandLineMode::OtherWord},
        {{program, list, QString()}, CommandLineMode::OtherWord},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::commandLineMode(c.args), c.mode) << c.args.join(u' ').toStdString();
}

TEST(CommandLine, ListWordAndWorksheetAreTheArgumentsInOrder)
{
    const QStringList withSheet = {QStringLiteral("zelmoro"), QStringLiteral("/lists/clients.xlsx"),
                                   QStringLiteral("NoStop"), QStringLiteral("March orders")};
    EXPECT_EQ(app::commandLineListFile(withSheet), QStringLiteral("/lists/clients.xlsx"));
    // The word comes back in capitals, NoStop as NOSTOP, whereas the list path and worksheet name
    // keep their letters as typed.
    EXPECT_EQ(app::commandLineWord(withSheet), QStringLiteral("NOSTOP"));
    EXPECT_EQ(app::commandLineWorksheet(withSheet), QStringLiteral("March orders"));
    EXPECT_TRUE(app::commandLineHasCommand(withSheet));

    // With two arguments there is no third or fourth to read, and the functions must answer with
    // an empty string. Qt treats null and empty strings as equal, so either passes.
    const QStringList listOnly = {QStringLiteral("zelmoro"), QStringLiteral("/lists/clients.xlsx")};
    EXPECT_EQ(app::commandLineWord(listOnly), QString());
    EXPECT_EQ(app::commandLineWorksheet(listOnly), QString());
    EXPECT_FALSE(app::commandLineHasCommand(listOnly));
}
