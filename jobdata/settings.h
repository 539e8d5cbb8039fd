#pragma once
// The six settings files: one value a line, line N of the file is entry N of its list, line 0
// stays empty. Each file is loaded once at start, padded, repaired and saved back; afterwards the
// list in memory is the authority and whoever changes a line saves the whole file.
#include <QString>
#include <QStringList>
#include <vector>

namespace jobdata {

// The most of a settings file that is read. Each holds a few kilobytes; a file many times that
// size is damaged, and read whole it could take more memory than the machine has.
inline constexpr qint64 largestSettingsFile = 1024 * 1024;

class SettingsList {
public:
    SettingsList(QString fileName, int lineCount);

    const QString& fileName() const { return m_fileName; }
    int lineCount() const { return m_lineCount; }   // the file's fixed number of lines, 0 included
    int size() const { return int(m_lines.size()); }

    // Line n, or the empty text when the list has no such line.
    QString line(int n) const;
    // Replaces line n in memory, extending the list with empty lines when needed.
    void setLine(int n, const QString& value);
    bool isTrue(int n) const { return line(n) == u"t"; }
    const QStringList& lines() const { return m_lines; }
    void setLines(const QStringList& lines) { m_lines = lines; }

    // Appends empty lines up to lineCount(); a longer list keeps its extra lines.
    void pad();
    // Loads the file from the user tables folder (or the given path), no more than
    // largestSettingsFile of it; throws platform::FileError.
    void load();
    void loadFrom(const QString& path);
    // Saves the whole list, atomically, to the user tables folder; throws platform::FileError.
    void save() const;
    void saveTo(const QString& path) const;
    QString path() const;

private:
    QString m_fileName;
    int m_lineCount;
    QStringList m_lines;
};

// The six settings lists of the program.
struct Settings {
    SettingsList mailtypeList{QStringLiteral("mailtype.dat"), 11};
    SettingsList mailerList{QStringLiteral("mailer.dat"), 18};
    SettingsList extrasList{QStringLiteral("extras.dat"), 14};
    SettingsList moveUpdateList{QStringLiteral("moveUpdate.dat"), 11};
    SettingsList prefsList{QStringLiteral("prefs.dat"), 20};
    SettingsList statementList{QStringLiteral("statement.dat"), 81};
    // The mailer setup file the statement information was retrieved from or saved to last; the
    // column names are saved into it too. Empty when none.
    QString currentSetupFile;

    // The six lists in their fixed order: mailtype, mailer, extras, moveUpdate, prefs, statement.
    std::vector<SettingsList*> all();
};

// The lines a file holds when it is first created.
QStringList defaultSettingsLines(const QString& fileName);

// Creates every missing settings file with its defaults; an existing file is never overwritten.
void createMissingSettingsFiles();

// Applies the start-up repairs of one list of the settings in ascending line order (the list must
// be padded).
void repairSettingsList(Settings& settings, SettingsList& list);
// Loads all six lists from their files.
void loadSettingsLists(Settings& settings);
// Pads, repairs and saves each list in order; calls afterMailtype once mailtype.dat is saved.
void padRepairAndSaveSettings(Settings& settings, void (*afterMailtype)() = nullptr);
} // namespace jobdata
