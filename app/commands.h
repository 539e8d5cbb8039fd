#pragma once
// The commands of the main window's menus, its carton and help pictures, and the command line.
// Each command has a handler; a command whose part of the program is not built yet has none, and
// its menu item is shown disabled.
#include <QString>
#include <functional>

namespace app {

enum class CommandId {
    // Zelmoro
    About, Credits, Quit,
    // File
    PrintPostageStatement, PrintInstructions, PrintQualificationReport, PrintTags, PrintLabels,
    PrintSampleLabel, PageSetup, SendSSFFile, BackupSettings, RestoreSettings,
    // Prepare Your Mailing
    PrepWizard, SortOneFile, ErrorCheckWOSorting, USPSTest,
    // Settings
    MailType, MailerInformation, ExtraServices, MoveUpdate, StatementInfo, Preferences,
    // Postage Prices
    MarketingRates, FirstClassRates, BoundPrintedMatterRates, ParcelSelectLightweightRates,
    ExtraServicesPrices, CompletePriceList,
    // Instructions/Help
    Contents, ForAscii, FordBaseUsers, ForExcelFiles, ForFilemakerProUsers, Approval, Bulkmail101,
    Askaquestion,
    // Print Postal Sorting Lists
    ThreeDigitSacks, SchemeSacks, SCFSacks, ADCSacks, MixedADCs, NDCs, ASF1s, PeriodicalZones,
    // the help picture of the main window
    HelpImage,
};

using CommandHandler = std::function<void()>;

// Installs (or, with an empty handler, removes) the handler of a command.
void setCommandHandler(CommandId id, CommandHandler handler);
bool hasCommandHandler(CommandId id);
// Installs the handlers of every command built so far that works on no settings or mailing (the
// job driver installs the others, with its context and mailing). Called once when the main window
// is made.
void installCommands();

// Runs a command as a menu does: while it runs it counts as running (the main window then refuses
// to close); a failure inside it is shown as a message and the menus are enabled again. Quit ends
// the program, or defers that until a running command has finished. Returns false when the
// command has no handler (or another command is still running, for a command that is not Quit).
bool runCommand(CommandId id);

// Marks a command as running for as long as the scope lives.
class CommandScope {
public:
    CommandScope();
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
};
bool commandRunning();
// Ends the program as soon as no command runs any more.
void endWhenCommandsFinish();

// The message a failure inside a command shows.
QString failureMessage(const std::exception& e);

} // namespace app
