#pragma once
// The job: one mailing list taken from the file to sorted pieces, reports, the sort columns
// written back, the label data file and the manifest; and the commands of the main window that
// work on the last sort (the reprints and the upload).
#include <QString>

namespace app {

// ---- the job and its messages ----

// "Prepare Mailing But Skip Setup Screens": the whole job, also run by the command line and the
// last step of the wizard. Ends the program afterwards when the command line asked for the job
// ("NOSTOP" or "NOWARN"), with exit status 0 when it finished and 1 otherwise.
void SortOneFileClick();

// "Check Your List for Errors": the mailing categories, then the list read and checked without a
// sort; the problems found go to the error report, or the user hears that there were none.
void ErrorCheckWOSortingClick();

// Another program of this user may have prepared a mailing since this one loaded its settings: a
// job, once it holds the job lock, takes the next tracking serial and the next container serial
// from the settings files as they are now, never from what this program last saw.
void takeSerialsFromFiles();

// A Mailer ID of six digits, or of nine digits beginning with 9.
bool validMailerId(const QString& mailerId);
QString mailerIdMessage();
// The message when no valid piece is left (pieceCount, rejectCount, mailtype line 10 and the
// list's file name as the reader returned it).
QString noValidPiecesMessage(int pieceCount, int rejectCount, const QString& serialSource,
                             const QString& fileName);

// The small-mailing rule on the present settings: the question to ask, or empty text when the
// mailing is not small (or its class has no minimum).
QString smallMailingQuestion(int pieceCount, int rejectCount);

// ---- commands on the last sort ----

void PrintPostageStatement1Click();
void PrintInstructions1Click();
void PrintQualificationReport1Click();
void PrintTags1Click();
void PrintLabelsClick();
// The File menu's sample label: the menus dimmed while it prints.
void PrintSampleLabel1Click();
void SendSSFFileClick();

QString noQualificationReportMessage();
QString noSackTagsMessage();
QString noManifestMessage();

// supportFolder + "ssfFile.manifest": the manifest waiting to be uploaded.
QString pendingManifestPath();

// Registers the handlers of the job commands whose services are installed (called when the
// commands are installed and whenever the services change).
void installJobCommands();

} // namespace app
