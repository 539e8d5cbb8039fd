#include "app/commands.h"

#include "app/backup.h"
#include "app/help.h"
#include "app/mainwindow.h"
#include "app/shell.h"
#include "jobdata/progress.h"
#include "platform/platform.h"

#include <exception>
#include <map>

namespace app {

namespace {

std::map<CommandId, CommandHandler>& handlers()
{
    static std::map<CommandId, CommandHandler> table;
    return table;
}

// One per process: the program has one set of menus, from which one command runs at a time (the
// help picture aside), and the program ends once, after the last of them.
int runningCommands = 0;
bool endPending = false;

// On every way out of a command (finished, cancelled, refused or failed) the menus work again at
// once, and a progress panel goes back to the start panel on its timer, as after a finished job.
void recoverAfterCommand()
{
    TMainWindow* window = mainWindow();
    if (window && window->progressPanelShown() && !window->returnToStartPending())
        window->commandFinished();
    jobdata::undimMainMenu();
}

} // namespace

void setCommandHandler(CommandId id, CommandHandler handler)
{
    if (handler)
        handlers()[id] = std::move(handler);
    else
        handlers().erase(id);
    if (TMainWindow* window = mainWindow())
        window->refreshCommandItems();
}

bool hasCommandHandler(CommandId id)
{
    return handlers().count(id) > 0;
}

void installCommands()
{
    setCommandHandler(CommandId::About, [] {
        if (TMainWindow* window = mainWindow())
            window->About2Click();
    });
    setCommandHandler(CommandId::Credits, &Credits1Click);
    setCommandHandler(CommandId::Quit, &requestEnd);

    setCommandHandler(CommandId::RestoreSettings, &RestoreSettingsClick);

    setCommandHandler(CommandId::CompletePriceList, &CompletePriceListClick);

    setCommandHandler(CommandId::Contents, [] { platform::helpReader(QStringLiteral("contents.html")); });
    setCommandHandler(CommandId::ForAscii, [] { platform::helpReader(QStringLiteral("ascii.html")); });
    setCommandHandler(CommandId::FordBaseUsers, [] { platform::helpReader(QStringLiteral("dbase.html")); });
    setCommandHandler(CommandId::ForExcelFiles, [] { platform::helpReader(QStringLiteral("excel.html")); });
    setCommandHandler(CommandId::ForFilemakerProUsers, [] { platform::helpReader(QStringLiteral("fmp.html")); });
    setCommandHandler(CommandId::Approval, [] { platform::helpReader(QStringLiteral("approval.html")); });
    setCommandHandler(CommandId::Bulkmail101, &Bulkmail101Click);
    setCommandHandler(CommandId::Askaquestion, &Askaquestion1Click);
    setCommandHandler(CommandId::HelpImage, &Askaquestion1Click);
}

QString failureMessage(const std::exception& e)
{
    const QString what = QString::fromUtf8(e.what());
    return what.isEmpty() ? QStringLiteral("Sorry, an unexpected error stopped this command.") : what;
}

bool runCommand(CommandId id)
{
    const auto found = handlers().find(id);
    if (found == handlers().end())
        return false;
    if (id == CommandId::Quit) {
        requestEnd();
        return true;
    }
    // The help picture stays clickable while a command runs; it only opens a web page.
    if (runningCommands > 0 && id != CommandId::HelpImage)
        return false;
    const CommandHandler handler = found->second; // the table may change while it runs
    CommandScope scope;
    try {
        handler();
    } catch (const std::exception& e) {
        platform::warning(failureMessage(e));
    } catch (...) {
        platform::warning(QStringLiteral("Sorry, an unexpected error stopped this command."));
    }
    // Only the outermost command gives the window back: the help picture may run inside another.
    if (runningCommands == 1)
        recoverAfterCommand();
    return true;
}

CommandScope::CommandScope()
{
    ++runningCommands;
}

CommandScope::~CommandScope()
{
    if (--runningCommands == 0 && endPending) {
        endPending = false;
        EndApplication();
    }
}

bool commandRunning()
{
    return runningCommands > 0;
}

void endWhenCommandsFinish()
{
    endPending = true;
}

} // namespace app
