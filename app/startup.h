#pragma once
// Program start-up: version constants, folders, default settings files and loading.
#include <QDate>
#include <QString>
#include <QStringList>

namespace app {

extern QString versionNumber;   // "3.1.1"
extern QString versionDate;     // "Nov. 2018"
extern QDate tableChangeDate;   // from this day on the second reference-table set applies
extern QString programTitle;    // the main window's caption and the start of every dialog caption
extern bool startupFailed;
extern bool uspsTestMode;       // a USPS test-label run
extern bool legalSizeAsked;     // the legal-size page prompt was shown since launch
extern QString currentSetupFile;
// The command line as given (argument 0 is the program; 1 the list, 2 the mode word, 3 the sheet).
extern QStringList commandLine;

// The start-up sequence up to the caption; sets startupFailed when the program cannot go on.
// executableFolder is the folder of the running program.
void firstRoutine(const QString& executableFolder);
// Loads and repairs the settings lists and fills the price tables.
void setupfiles();

} // namespace app
