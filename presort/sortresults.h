#pragma once
// The sort results file "z$print" in the support folder: the outcome of the last sort, kept
// after the job tables are emptied so that the reprint commands can restore them. One value a
// line; the writer and the reader address every value by its position.
#include "jobdata/mailing.h"
#include "jobdata/settings.h"

#include <QString>
#include <QStringList>

namespace presort {

// The path of the mailing's sort results file (in the job folder while its job prepares its files).
QString sortResultsPath(const jobdata::Mailing& mailing);

// Makes the 12-digit transaction number from the present local time, stores it in the mailing's
// ssfTransactionNumber and returns it: the year (4 digits), then month, day, hour and minute (2
// digits each).
QString createSSFTransactionNumber(jobdata::Mailing& mailing);

// Writes the mailing's sort results file whole (a failed write leaves the previous file as it
// was), sets its ssfTransactionNumber, firstPieceSerial and firstBagSerial, and advances the next
// container serial (prefs line 4 of the settings) past this sort's containers, saving prefs.dat. An empty tracking
// serial (mailtype line 9) becomes "1" in memory. Throws platform::ConversionError when mailtype line 9
// or prefs line 4 is not a whole number (nothing is written then) and platform::FileError when the
// file cannot be written (the next container serial is then not advanced).
void saveTables(jobdata::Mailing& mailing, jobdata::Settings& settings);

// The file saveTables writes for the mailing's tables, with the given transaction number and
// serials (the file's lines 3 to 5) and the job's name from mailer line 5: one value a line, each
// ended by a line feed, in UTF-8.
QByteArray sortResultsFile(const jobdata::Mailing& mailing, const jobdata::Settings& settings,
                           const QString& transactionNumber, const QString& firstPiece,
                           const QString& firstBag);

// Restores the mailing's job tables from its sort results file for a reprint: mode "tags" the
// header and the containers, mode "complete" also the packages, the ZIP groups, the rejected
// pieces and the reject list. Returns true when restored. A missing file, and a file that is cut short, damaged
// or from before the reject list was saved, are reported to the user and give false, with
// nothing restored.
bool readTables(jobdata::Mailing& mailing, const QString& mode);

// The messages of readTables.
QString noSortResultsMessage();
QString unusableSortResultsMessage();

} // namespace presort
