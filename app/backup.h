#pragma once
// Backup of the user's settings into one text file, and restore from it.
//
// The backup file is a list of text lines. Line 0 names the backed-up files ("tables/<name>" for
// each ".dat" file of the user tables folder, then "mailers/<name>" for each one of the saved
// setups folder), joined by "|". Line k holds the lines of the file named by entry k - 1, joined by
// "|". A "|" or "\" inside a line is written as "\|" or "\\", so every setting survives the round
// trip; a backup without either character reads exactly as before.
#include <QString>
#include <QStringList>
#include <vector>

namespace jobdata {
struct Settings;
} // namespace jobdata

namespace app {

// The lines of a file joined by "|" (with "|" and "\" escaped); "" for a file without lines.
QString backupDatFile(const QString& path);
// Appends the pieces of a line, cut at every unescaped "|", to the list and returns it. The piece
// after the last "|" is always appended, so an empty line gives one empty piece.
QStringList& parseBackup(const QString& line, QStringList& list);

// The lines of a backup of the settings files; the saved upload password of `settings` is left out
// (its line empty) unless withPassword.
QStringList makeBackup(const jobdata::Settings& settings, bool withPassword = false);
// The question whether the saved upload password goes into the backup.
QString includePasswordQuestion();

// What a backup file would restore: each file's name (relative to the support folder) and lines.
struct RestoreEntry {
    QString name;
    QStringList lines;
};
// Checks a whole backup before anything is written. Empty when the backup cannot be restored: it
// has no line, has more content lines than names, names a file outside its folder, or names no
// file at all that a backup makes. Entries named without a "tables/" or "mailers/" prefix are
// passed over; names beyond the last content line are ignored.
std::vector<RestoreEntry> restorePlan(const QStringList& backupLines);

// "Backup Zelmoro Settings" and "Restore Settings from Backup" of the File menu.
void BackupSettingsClick(const jobdata::Settings& settings);
void RestoreSettingsClick();

} // namespace app
