/*
 * Turns a setup name into a file in the setups folder and moves the statement list between that
 * file and the settings in memory. No list of setups is cached: setupNames reads the folder at
 * each call, and haveSetups builds on it. setupNameProblem takes such a list from its caller and
 * should pass a name before setupPath makes a path of it for saving. The functions that save,
 * retrieve and delete take the finished path and do not check the name again.
 */
#include "statements/setups.h"

#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace statements {

namespace {

constexpr int longestName = 100;

} // namespace

QStringList setupNames()
{
    const QDir folder(platform::folders().setupsFolder);
    QStringList names;
    for (const QString& file : folder.entryList({QStringLiteral("*.dat")}, QDir::Files))
        names.append(file.chopped(4));
    // Names equal but for case are ordered by the exact comparison, so the result does not depend
    // on the order the disk lists them in: "Acme" comes before "acme", as 'A' (65) is less than
    // 'a' (97).
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool haveSetups()
{
    return !setupNames().isEmpty();
}

QString setupPath(const QString& name)
{
    return platform::folders().setupsFolder + name + QStringLiteral(".dat");
}

QString existingSetupNamed(const QString& name, const QStringList& existing)
{
    for (const QString& e : existing) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    }
    return {};
}

QString setupNameProblem(const QString& name, const QStringList& existing)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Please enter a name for this setup.");
    if (name != name.trimmed())
        return QStringLiteral("Sorry, a setup name cannot begin or end with a space. Please remove the spaces.");
    const auto badCharacter = [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>'
               || c == u'|' || c.category() == QChar::Other_Control;
    };
    // This has to come before the disk check at the end, which builds a path from the name: a "/"
    // there would look in another folder.
    if (std::any_of(name.begin(), name.end(), badCharacter))
        return QStringLiteral("Sorry, a setup name cannot contain any of the characters / \\ : * ? \" < > |. Please "
                              "choose another name.");
    if (name.startsWith(u'.'))
        return QStringLiteral("Sorry, a setup name cannot begin with a period. Please choose another name.");
    if (name.size() > longestName)
        return QStringLiteral("Sorry, a setup name can be at most %1 characters long. Please choose a shorter name.")
            .arg(longestName);
    // A name that differs from a setup only in letter case names a setup of its own, unless the
    // disk folds letter case and the two would be one file.
    const QString other = existingSetupNamed(name, existing);
    // With "Acme" saved and "ACME" typed, other is "Acme". If ACME.dat is then found although
    // "ACME" is not in the list, the disk folds case and the name is refused. Typing "Acme" itself
    // passes, so a setup can be saved over.
    if (!other.isEmpty() && other != name && !existing.contains(name) && QFileInfo::exists(setupPath(name)))
        return QStringLiteral("Sorry, there is already a setup named %1. A name that differs from it only in capital "
                              "letters would replace it. Please choose that name or another one.")
            .arg(other);
    return {};
}

void saveSetup(const jobdata::Settings& settings, const QString& path)
{
    settings.statementList.saveTo(path);
}

bool retrieveSetup(jobdata::Settings& settings, const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // The file is read into a list of its own, so settings stay untouched until the lines have
    // been cut to length and cleaned.
    jobdata::SettingsList setup(QStringLiteral("statement.dat"), jobdata::statementLineCount);
    setup.loadFrom(path);
    QStringList lines = setup.lines();
    if (lines.size() > jobdata::statementLineCount)
        lines = lines.mid(0, jobdata::statementLineCount);
    // A damaged file may hold control characters (a NUL most often): they are no part of any
    // field and would be carried into statement.dat.
    for (QString& line : lines)
        line.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    jobdata::SettingsList& statementList = settings.statementList;
    statementList.setLines(lines);
    statementList.pad();
    // A column the setup does not name is "-1", as in a fresh statement.dat.
    for (int n = jobdata::statement::firstColumnName.number; n <= jobdata::statement::lastColumnName.number; ++n)
        if (statementList.line(n).trimmed().isEmpty())
            statementList.setLine(n, QString::fromUtf8(jobdata::statement::firstColumnName.defaultText));
    // The repair comes last because it needs the padded list with its column names filled in.
    jobdata::repairSettingsList(settings, statementList);
    return true;
}

bool deleteSetup(const QString& path)
{
    return QFile::remove(path);
}

} // namespace statements
