#pragma once
// Program start-up: version constants, folders, support folders, default settings files, the
// sample list, loading, and the command line.
#include "jobdata/runstate.h"
#include "listio/listreader.h"

#include <QString>
#include <QStringList>

namespace jobdata {
struct Context;
struct Mailing;
} // namespace jobdata

namespace app {

// The reference-table files every table set holds; a set missing any of them is not installed.
const QStringList& tableSetFiles();
// The name of the sample mailing list that is copied into the Documents folder.
QString sampleListName();
// The warning shown when the sample list cannot be copied into the Documents folder `folder`; the
// reason is a sentence of its own.
QString sampleNotCopiedMessage(const QString& folder, const QString& reason);

// "Zelmoro Version <versionNumber> - Updated <versionDate>": the welcome dialog's version line and
// the program title.
QString versionText();

// Warns when the font the windows and printouts are laid out for is not installed.
void checkForFonts();

// One start of the program: the start-up sequence, which loads the context and leaves the mailing
// empty, and what it left behind.
class Startup {
public:
    Startup(jobdata::Mailing& mailing, jobdata::Context& context) : m_mailing(mailing), m_context(context) {}
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // The start-up sequence up to the window caption; sets startupFailed when the program cannot
    // go on (after telling the user why). executableFolder is the folder of the running program.
    // The command line is not acted on here: see startCommandOrSplash.
    void firstRoutine(const QString& executableFolder);
    // The loading step: checks the table set, loads the reference tables, loads and repairs the
    // settings lists, fills the price tables. Sets startupFailed when the table set is incomplete.
    void setupfiles();

    // Whether the lists made at start exist; FreeTables releases them once (a second call, or a
    // call after a start-up that failed before making them, does nothing).
    bool tablesCreated() const { return m_listsMade; }
    void FreeTables();

    jobdata::Mailing& mailing() const { return m_mailing; }
    jobdata::Context& context() const { return m_context; }

    // Set when the program cannot go on.
    bool startupFailed = false;

private:
    void makeSupportFolders();

    jobdata::Mailing& m_mailing;
    jobdata::Context& m_context;
    bool m_listsMade = false;
};

// ---- the command line ----

enum class CommandLineMode {
    None,       // fewer than two arguments: the splash, then the user chooses
    OtherWord,  // a list and a word that is not a mode word: the splash, then the wizard
    IData,      // "IDATA": the wizard without its Preferences step, at once
    NoStop,     // "NOSTOP": the job at once
    NoWarn,     // "NOWARN": the job at once, without the small-mailing and tag-stock questions
};

// A command line is the arguments as given: argument 0 is the program; 1 the list, 2 the mode
// word, 3 the sheet. The job driver keeps the one the program was started with.

// The mode that a command line asks for; the word is compared in upper case.
CommandLineMode commandLineMode(const QStringList& args);
// The arguments with a list file given relative to the folder the program was started in made
// absolute: start-up changes the working folder to the list folder, where a name given from a shell
// elsewhere would not be found. A name that is not there is left as given (it may name a list in the
// list folder).
QStringList withListFromStartFolder(QStringList args);
QString commandLineListFile(const QStringList& commandLine);    // argument 1, or empty
QString commandLineWord(const QStringList& commandLine);        // argument 2 in upper case, or empty
QString commandLineWorksheet(const QStringList& commandLine);   // argument 3, or empty
// Whether the program was started with a list file and a word (two or more arguments).
bool commandLineHasCommand(const QStringList& commandLine);
// What the list reader is told of this run: the list and the mode word of the command line.
listio::ListRequest listRequest(const QStringList& commandLine, const QString& mode,
                                const listio::ColumnDialog& columnDialog);

} // namespace app
