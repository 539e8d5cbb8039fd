#include "app/shell.h"

#include "app/commands.h"
#include "app/job.h"
#include "app/labelservices.h"
#include "app/mainwindow.h"
#include "app/pricedialogs.h"
#include "app/printservices.h"
#include "app/startup.h"
#include "app/welcome.h"
#include "jobdata/context.h"
#include "jobdata/progress.h"
#include "listio/listio.h"
#include "platform/prompts.h"
#include "shipping/manifest.h"
#include "shipping/upload.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace app {

namespace {

// One per process: the application has one main window and one welcome dialog, which every
// command reports its progress through.
TMainWindow* theMainWindow = nullptr;
TWelcomeDlog* theWelcomeDialog = nullptr;
void quitEventLoop(int code)
{
    QCoreApplication::exit(code);
}

// The end of the program: whether it is ending, the status it ends with, and what ends it.
struct ProgramEnd {
    bool ending = false;
    int status = 0;
    std::function<void(int)> quit = &quitEventLoop;
};

// One per process: the process ends once, with one exit status, by leaving its one event loop.
ProgramEnd programEnd;

} // namespace

TMainWindow* mainWindow()
{
    return theMainWindow;
}

TWelcomeDlog* welcomeDialog()
{
    return theWelcomeDialog;
}

void setMainWindow(TMainWindow* window)
{
    theMainWindow = window;
}

void setWelcomeDialog(TWelcomeDlog* dialog)
{
    theWelcomeDialog = dialog;
}

Windows::Windows() = default;
Windows::Windows(Windows&&) noexcept = default;
Windows& Windows::operator=(Windows&&) noexcept = default;
Windows::~Windows()
{
    // The welcome dialog goes first: it refers to the main window; the job driver, whose commands
    // the windows run, goes last.
    welcome.reset();
    main.reset();
    job.reset();
}

bool commandLineJob(const QStringList& commandLine)
{
    switch (commandLineMode(commandLine)) {
    case CommandLineMode::IData:
    case CommandLineMode::NoStop:
    case CommandLineMode::NoWarn:
        return true;
    case CommandLineMode::None:
    case CommandLineMode::OtherWord:
        break;
    }
    return false;
}

Windows createWindows(jobdata::Mailing& mailing, jobdata::Context& context, const QStringList& commandLine,
                      const QString& executableFolder)
{
    Windows windows;
    windows.job = std::make_unique<JobDriver>(mailing, context, commandLine);
    JobDriver& job = *windows.job;
    windows.main = std::make_unique<TMainWindow>();                 // 1
    // 2 to 11: the settings dialogs, print progress and selection, the worksheet chooser.
    windows.welcome = std::make_unique<TWelcomeDlog>(job, TWelcomeDlog::FirstCreation, executableFolder); // 12
    // 13 to 22: the statement dialogs, extra services, saved setups, price dialogs, column
    // identification, manifest upload and move-update methods.
    // A command-line job, or a run that nobody watches, never shows the price windows: they are
    // made when first asked for.
    const bool onlyShownWindows = commandLineJob(commandLine) || platform::runIsUnattended();
    if (!onlyShownWindows)
        createPriceDialogs(context.prices, windows.main.get()); // 17
    const listio::ColumnDialog columnDialog = listio::createColumnIDDlog(windows.main.get()); // 19
    // The report choice is made now in every run: made on first use inside a command-line job, the
    // sanitizer build's leak scan crashed at the exit of some mailings, and the cause is not found.
    installPrintServices(job, windows.main.get(), true);
    // The manifest of every job and its upload.
    JobServices services = job.services();
    services.createSsfFile = [&mailing, &context] { shipping::createSsfFile(mailing, context); };
    services.uploadDialog = [main = windows.main.get(), &mailing, &context](int tag) {
        return shipping::showUploadDialog(main, mailing, context.settings, tag);
    };
    services.columnDialog = columnDialog;
    job.setServices(std::move(services));
    installLabelServices(job);
    return windows;
}

bool startWindows(Windows& windows, jobdata::Mailing& mailing, jobdata::Context& context,
                  const QStringList& commandLine, const QString& executableFolder)
{
    bool failed = false;
    try {
        windows = createWindows(mailing, context, commandLine, executableFolder);
        failed = windows.welcome->startup.startupFailed;
    } catch (const std::exception& e) {
        platform::warning(failureMessage(e));
        failed = true;
    }
    if (!failed)
        return true;
    EndApplication();
    std::fprintf(stderr, "Zelmoro could not start.\n");
    return false;
}

void startCommandOrSplash(JobDriver& job)
{
    switch (commandLineMode(job.commandLine())) {
    case CommandLineMode::IData:
    case CommandLineMode::NoStop:
    case CommandLineMode::NoWarn:
        // Once the event loop runs, so that every window is up when the command starts.
        QTimer::singleShot(0, qApp, [&job] { runCommandLineCommand(job, true); });
        return;
    case CommandLineMode::None:
    case CommandLineMode::OtherWord:
        break;
    }
    if (TWelcomeDlog* welcome = welcomeDialog()) {
        if (welcome->Tag != TWelcomeDlog::Ending) {
            welcome->Tag = TWelcomeDlog::Splash;
            welcome->FormShow();
        }
    }
}

void runCommandLineCommand(JobDriver& job, bool checkMessagesFirst)
{
    const QStringList& commandLine = job.commandLine();
    if (checkMessagesFirst)
        versionCheck(job.context().settings, commandLine);
    const CommandId id = commandLineMode(commandLine) == CommandLineMode::NoStop
                                 || commandLineMode(commandLine) == CommandLineMode::NoWarn
                             ? CommandId::SortOneFile
                             : CommandId::PrepWizard;
    if (!hasCommandHandler(id)) {
        std::fprintf(stderr, "Zelmoro: this version cannot yet run the command \"%s\".\n",
                     qPrintable(commandLineWord(commandLine)));
        setExitStatus(1);
    } else {
        runCommand(id);
        setExitStatus(jobdata::statusText().contains(QStringLiteral("Finished")) ? 0 : 1);
    }
    EndApplication();
}

void EndApplication()
{
    if (programEnd.ending)
        return;
    programEnd.ending = true;
    if (TWelcomeDlog* welcome = welcomeDialog()) {
        welcome->startup.FreeTables();
        welcome->Tag = TWelcomeDlog::Ending;
        welcome->hide();
    }
    programEnd.quit(programEnd.status);
}

void requestEnd()
{
    if (commandRunning())
        endWhenCommandsFinish();
    else
        EndApplication();
}

bool programEnding()
{
    return programEnd.ending;
}

void setExitStatus(int s)
{
    programEnd.status = s;
}

int exitStatus()
{
    return programEnd.status;
}

void setQuitHandler(std::function<void(int)> handler)
{
    programEnd.quit = handler ? std::move(handler) : &quitEventLoop;
    programEnd.ending = false;
    programEnd.status = 0;
}

} // namespace app
