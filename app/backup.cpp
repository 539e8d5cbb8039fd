#include "app/backup.h"

#include "app/shell.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>

namespace app {

namespace {

QString escaped(QString text)
{
    // Backslashes are doubled first; in the other order the backslash put before a bar would be
    // doubled too, and the bar would cut the line again. For example a|b\c becomes a\|b\\c.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'|', QStringLiteral("\\|"));
    return text;
}

// The ".dat" files of a folder, in name order.
QStringList datFiles(const QString& folder)
{
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.dat")});
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    dir.setSorting(QDir::Name);
    return dir.entryList();
}

// A name the backup may restore: the folder prefix and a bare file name, nothing that could lead
// elsewhere.
bool isSafeEntry(const QString& name, const QString& prefix)
{
    // For tables/a.dat this leaves a.dat. For tables/../a.dat it leaves ../a.dat, refused for its
    // slash, and for tables/ alone it leaves nothing, refused as empty.
    const QString file = name.mid(prefix.size());
    return !file.isEmpty() && file != u"." && file != u".." && !file.contains(u'/') && !file.contains(u'\\')
           && !file.contains(QChar(0));
}

// A backup holds the settings files and saved setups, a few kilobytes each: a file many times that
// size is no backup, and reading one whole would take memory out of all measure. Folders, pipes and
// devices are no backup either, and a pipe would never end.
bool isBackupSized(const QString& path)
{
    constexpr std::uintmax_t largestBackup = 4 * 1024 * 1024;
    std::error_code error;
    const std::filesystem::path p(QFile::encodeName(path).toStdString());
    // This follows links, so a link to a regular file passes. A path that cannot be examined
    // counts as no backup.
    const auto status = std::filesystem::status(p, error);
    if (error || !std::filesystem::is_regular_file(status))
        return false;
    const auto size = std::filesystem::file_size(p, error);
    return !error && size <= largestBackup;
}

void notAProperBackup(const QString& path)
{
    platform::warning(QFileInfo(path).fileName() + QStringLiteral(" is not a proper backup file for Zelmoro.")
                      + QStringLiteral("\r\r") + QStringLiteral("Please try again using the correct backup file."));
}

} // namespace

namespace {

QString joinedForBackup(QStringList lines)
{
    for (QString& line : lines)
        line = escaped(line);
    return lines.join(u'|');
}

} // namespace

QString backupDatFile(const QString& path)
{
    return joinedForBackup(platform::readTextLines(path, jobdata::largestSettingsFile));
}

QString includePasswordQuestion()
{
    return QStringLiteral("Your password for the USPS Business Customer Gateway is saved in Zelmoro. The backup "
                          "leaves it out unless you include it, because anyone who can read the backup file could "
                          "read the password.\r\rDo you want to include your password in the backup?");
}

QStringList& parseBackup(const QString& line, QStringList& list)
{
    QString piece;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash is an escape only before a bar or another backslash; before anything else,
        // or at the end of the line, it is kept as text. So a\|b|c\d gives the two pieces a|b and
        // c\d.
        if (c == u'\\' && i + 1 < line.size() && (line.at(i + 1) == u'|' || line.at(i + 1) == u'\\')) {
            piece += line.at(++i);
        } else if (c == u'|') {
            list.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    list.append(piece);
    return list;
}

// The contents come from the files on disk; settings serves only to find the file that holds the
// password.
QStringList makeBackup(const jobdata::Settings& settings, bool withPassword)
{
    const platform::Folders& f = platform::folders();
    // Slot 0 is held free for the names, so the content of names[k - 1] lands in backup[k], the
    // pairing restorePlan relies on.
    QStringList backup{QString()};
    QStringList names;
    for (const QString& file : datFiles(f.userTablesFolder)) {
        names.append(escaped(QStringLiteral("tables/") + file));
        QStringList lines = platform::readTextLines(f.userTablesFolder + file, jobdata::largestSettingsFile);
        const int passwordLine = jobdata::prefs::uploadPassword.number;
        // The password line is emptied, not removed, because the password is found by its line
        // number and a removal would move each later line up by one. A file too short to have that
        // line is left as it is.
        if (!withPassword && file == jobdata::prefs::uploadPassword.in(settings).fileName() && passwordLine < lines.size())
            lines[passwordLine].clear();
        backup.append(joinedForBackup(std::move(lines)));
    }
    for (const QString& file : datFiles(f.setupsFolder)) {
        names.append(escaped(QStringLiteral("mailers/") + file));
        backup.append(backupDatFile(f.setupsFolder + file));
    }
    // The names were escaped one by one above; escaping the joined text would hide the separators
    // from parseBackup.
    backup[0] = names.join(u'|');
    return backup;
}

std::vector<RestoreEntry> restorePlan(const QStringList& backupLines)
{
    if (backupLines.isEmpty())
        return {};
    QStringList names;
    parseBackup(backupLines.at(0), names);
    if (backupLines.size() - 1 > names.size())
        return {};
    static const QRegularExpression tables(QStringLiteral("^tables/"));
    static const QRegularExpression mailers(QStringLiteral("^mailers/"));
    std::vector<RestoreEntry> plan;
    for (qsizetype k = 1; k < backupLines.size(); ++k) {
        const QString& name = names.at(k - 1);
        QString prefix;
        if (tables.match(name).hasMatch())
            prefix = QStringLiteral("tables/");
        else if (mailers.match(name).hasMatch())
            prefix = QStringLiteral("mailers/");
        else
            continue;
        // One bad name drops the whole plan, entries already collected included, so the caller
        // writes nothing.
        if (!isSafeEntry(name, prefix))
            return {};
        RestoreEntry entry{name, {}};
        parseBackup(backupLines.at(k), entry.lines);
        plan.push_back(std::move(entry));
    }
    return plan;
}

void BackupSettingsClick(const jobdata::Settings& settings)
{
    // The password goes into the backup only when the user says so; Enter leaves it out.
    const bool withPassword = !jobdata::prefs::uploadPassword.text(settings).isEmpty()
                              && platform::question(includePasswordQuestion(), platform::PromptButtons::YesNo,
                                                    platform::PromptDefault::Neutral)
                                     == platform::Answer::Yes;
    const QStringList backup = makeBackup(settings, withPassword);
    QString path = platform::saveFileDialog(QStringLiteral("Save backup file as"),
                                            platform::folders().listFolder + QStringLiteral("ZelmoroBackup.txt"),
                                            QStringLiteral("text files (*.txt)"));
    if (path.isEmpty())
        return;
    // A name typed without an extension gets one: setup becomes setup.txt, while setup.bak stays
    // as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    // Readable by its owner alone: it holds the mailer's settings, and the password when asked.
    platform::writePrivateTextLines(path, backup);
    platform::information(QStringLiteral("Your settings have been saved to a file named ")
                          + QFileInfo(path).fileName() + QStringLiteral("."));
}

void RestoreSettingsClick()
{
    const QString path = platform::openFileDialog(QStringLiteral("Open the backup file"),
                                                  platform::folders().listFolder,
                                                  QStringLiteral("text files (*.txt)"));
    if (path.isEmpty())
        return;
    // A file of the wrong kind or size is passed on as no lines at all, which gives an empty plan
    // and so the same warning as a malformed backup.
    const QStringList lines = isBackupSized(path) ? platform::readTextLines(path) : QStringList();
    const std::vector<RestoreEntry> plan = restorePlan(lines);
    if (plan.empty()) {
        notAProperBackup(path);
        return;
    }
    const QString support = platform::folders().supportFolder;
    // Each name still carries its tables/ or mailers/ prefix, which picks the folder below the
    // support folder.
    for (const RestoreEntry& entry : plan)
        platform::writeTextLines(support + entry.name, entry.lines);
    platform::information(QStringLiteral("Your settings have been restored.\r\rZelmoro will now close.  Please "
                                         "restart Zelmoro for the restored settings to take effect."));
    EndApplication();
}

} // namespace app
