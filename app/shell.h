#pragma once
// The program's windows and its end: the windows are made once, in a fixed order, and live until
// the program ends.
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

namespace jobdata {
struct Context;
struct Mailing;
} // namespace jobdata

namespace app {

class JobDriver;
class TMainWindow;
class TWelcomeDlog;

// The windows made so far (null before they are made and after they are gone).
TMainWindow* mainWindow();
TWelcomeDlog* welcomeDialog();
void setMainWindow(TMainWindow* window);
void setWelcomeDialog(TWelcomeDlog* dialog);

// The application's windows and the job driver their commands run, which outlives them.
struct Windows {
    std::unique_ptr<JobDriver> job;
    std::unique_ptr<TMainWindow> main;
    std::unique_ptr<TWelcomeDlog> welcome;
    Windows();
    Windows(Windows&&) noexcept;
    Windows& operator=(Windows&&) noexcept;
    ~Windows();
};

// True when the command line names a command the program runs and then ends with (the
// preparation wizard, NOSTOP or NOWARN).
bool commandLineJob(const QStringList& commandLine);

// Makes the job driver for the program's mailing, context and command line, then the windows in
// their fixed order: the main window first, the welcome dialog later (making it runs start-up,
// which loads the context), then the rest. The windows of commands not built yet are not made, nor, for a
// command-line job or a run nobody watches, the windows such a run never shows (the price windows
// and the report choice; each is made when first asked for).
Windows createWindows(jobdata::Mailing& mailing, jobdata::Context& context, const QStringList& commandLine,
                      const QString& executableFolder);
// Makes the windows as createWindows does; when start-up fails, shows why, ends the program's
// start and says so on standard error, and returns false.
bool startWindows(Windows& windows, jobdata::Mailing& mailing, jobdata::Context& context,
                  const QStringList& commandLine, const QString& executableFolder);

// After a successful start-up, with the main window shown: runs the command of the job driver's
// command line (the message check first), or shows the splash.
void startCommandOrSplash(JobDriver& job);

// Runs the wizard or the job for the command line and then ends the program with the command's
// status: 0 when it finished, 1 when it was cancelled or cannot run; the job driver's command line
// says which.
void runCommandLineCommand(JobDriver& job, bool checkMessagesFirst);

// Ends the program: releases the lists made at start (once), marks the welcome dialog as ending
// and asks the application to quit with the exit status. Safe to reach more than once.
void EndApplication();
// Quit and the main window's close box: ends the program now, or, while a command is running,
// as soon as it has finished (ending under a running command would pull its data away).
void requestEnd();
bool programEnding();

// The status the program ends with.
void setExitStatus(int status);
int exitStatus();

// What ending the program does after the lists are released; by default the application's event
// loop is told to exit with the status. Setting it also clears the "ending" state (for tests).
void setQuitHandler(std::function<void(int status)> handler);

} // namespace app
