#include "jobdata/settings.h"

#include "platform/folders.h"
#include "platform/text.h"

#include <QFile>
#include <QRegularExpression>

namespace jobdata {

SettingsList mailtypeList(QStringLiteral("mailtype.dat"), 11);
SettingsList mailerList(QStringLiteral("mailer.dat"), 18);
SettingsList extrasList(QStringLiteral("extras.dat"), 14);
SettingsList moveUpdateList(QStringLiteral("moveUpdate.dat"), 11);
SettingsList prefsList(QStringLiteral("prefs.dat"), 20);
SettingsList statementList(QStringLiteral("statement.dat"), 81);

SettingsList::SettingsList(QString fileName, int lineCount)
    : m_fileName(std::move(fileName)), m_lineCount(lineCount)
{
}

QString SettingsList::line(int n) const
{
    return n >= 0 && n < m_lines.size() ? m_lines.at(n) : QString();
}

void SettingsList::setLine(int n, const QString& value)
{
    if (n < 0)
        return;
    while (m_lines.size() <= n)
        m_lines.append(QString());
    m_lines[n] = value;
}

void SettingsList::pad()
{
    while (m_lines.size() < m_lineCount)
        m_lines.append(QString());
}

QString SettingsList::path() const
{
    return platform::folders().userTablesFolder + m_fileName;
}

void SettingsList::load()
{
    loadFrom(path());
}

void SettingsList::loadFrom(const QString& filePath)
{
    m_lines = platform::readTextLines(filePath);
}

void SettingsList::save() const
{
    saveTo(path());
}

void SettingsList::saveTo(const QString& filePath) const
{
    platform::writeTextLines(filePath, m_lines);
}

std::vector<SettingsList*> allSettingsLists()
{
    return {&mailtypeList, &mailerList, &extrasList, &moveUpdateList, &prefsList, &statementList};
}

namespace {

// Lines given as {line number, text}; the rest of the file's lines are empty.
QStringList linesWith(int count, std::initializer_list<std::pair<int, const char*>> values)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QString());
    for (const auto& [n, text] : values)
        lines[n] = QString::fromUtf8(text);
    return lines;
}

QStringList flagDefaults(int count, const char* first)
{
    QStringList lines = linesWith(count, {});
    lines[1] = QString::fromUtf8(first);
    for (int n = 2; n <= 10; ++n)
        lines[n] = QStringLiteral("f");
    return lines;
}

} // namespace

QStringList defaultSettingsLines(const QString& fileName)
{
    if (fileName == u"mailtype.dat")
        return linesWith(11, {{1, "1"}, {2, "0"}, {3, "4"}, {4, "1"}, {5, "1.0000"}, {6, "100"},
                              {7, "70"}, {8, "0"}, {9, "1"}, {10, "0"}});
    if (fileName == u"mailer.dat")
        return linesWith(18, {{1, "CITY"}, {2, "ST"}, {3, "77001"}, {4, "0"}, {8, "77001"},
                              {9, "MY COMPANY"}, {10, "MY ADDRESS LINE 1"},
                              {11, "MY ADDRESS LINE 2"}, {12, "CITY ST 77001"}, {13, "CITY"},
                              {14, "ST"}, {15, "77001"}, {16, "1234"}});
    if (fileName == u"extras.dat")
        return flagDefaults(14, "t");
    if (fileName == u"moveUpdate.dat")
        return flagDefaults(11, "t");
    if (fileName == u"prefs.dat")
        return linesWith(20, {{1, "t"}, {2, "f"}, {3, "t"}, {4, "1"}, {5, "f"}, {6, "0"}, {7, "0"},
                              {8, "0"}, {9, "0"}, {10, "0"}, {14, "f"}, {15, "1"}, {16, "t"},
                              {17, "t"}, {18, "t"}, {19, "t"}});
    if (fileName == u"statement.dat") {
        QStringList lines = linesWith(81, {{1, "My Company"}, {2, "My Address"},
                                           {3, "My City State Zip"}, {4, "XXX-XXX-XXXX"},
                                           {5, "My Post Office"}, {6, "imprint"}, {7, "0"},
                                           {8, "neither"}, {12, "Sam Sample"},
                                           {13, "XXX-XXX-XXXX"}, {18, "sam@mycompany.example"},
                                           {48, "03/01/18"}, {49, "Postal News"}, {51, "1234"},
                                           {52, "n"}, {53, "n"}, {54, "Kim Sample"}, {80, "f"}});
        for (int n = 61; n <= 79; ++n)
            lines[n] = QStringLiteral("-1");
        return lines;
    }
    return {};
}

void createMissingSettingsFiles()
{
    for (const SettingsList* list : allSettingsLists()) {
        if (!QFile::exists(list->path()))
            platform::writeTextLines(list->path(), defaultSettingsLines(list->fileName()));
    }
}

namespace {

// "t" or "f". The pattern is kept as the settings have always been checked: a text that begins
// with "t" or ends with "f" passes.
bool isFlag(const QString& s)
{
    static const QRegularExpression pattern(QStringLiteral("^t|f$"));
    return pattern.match(s).hasMatch();
}

bool isOneDigit(const QString& s)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d$"));
    return pattern.match(s).hasMatch();
}

void repairFlag(SettingsList& list, int n)
{
    if (!isFlag(list.line(n)))
        list.setLine(n, QStringLiteral("f"));
}

void repairDigit(SettingsList& list, int n, const char* fallback = "0")
{
    if (!isOneDigit(list.line(n)))
        list.setLine(n, QString::fromUtf8(fallback));
}

// The stack count sets the largest bundle; an empty, non-numeric or non-positive count would stop
// every start or make a bundle of no pieces, so it returns to its default.
void repairStackCount(SettingsList& list, int n)
{
    double value = 0;
    if (!platform::tryDecimal(list.line(n), &value) || value < 1)
        list.setLine(n, QStringLiteral("100"));
}

void repairMailtype(SettingsList& l)
{
    repairDigit(l, 1);
    repairDigit(l, 2);
    repairDigit(l, 3, "4");
    l.setLine(4, QStringLiteral("1"));
    if (l.line(5).isEmpty())
        l.setLine(5, QStringLiteral("1.0000"));
    repairStackCount(l, 6);
    repairDigit(l, 8);
    repairDigit(l, 10);
}

void repairPrefs(SettingsList& l)
{
    for (int n = 1; n <= 19; ++n) {
        switch (n) {
        case 1: case 2: case 3: case 5: case 14: case 16: case 17: case 18: case 19:
            repairFlag(l, n);
            break;
        case 6: case 7: case 8: case 9: case 10: case 15:
            repairDigit(l, n);
            break;
        default:
            break;
        }
    }
}

void repairStatement(SettingsList& l)
{
    for (int n = 61; n <= 79; ++n) {
        if (isOneDigit(l.line(n)))
            l.setLine(n, QStringLiteral("-1"));
    }
    repairFlag(l, 80);
}

} // namespace

void repairSettingsList(SettingsList& list)
{
    const QString& name = list.fileName();
    if (name == u"mailtype.dat") {
        repairMailtype(list);
    } else if (name == u"mailer.dat") {
        repairDigit(list, 4);
    } else if (name == u"extras.dat" || name == u"moveUpdate.dat") {
        for (int n = 1; n <= 10; ++n)
            repairFlag(list, n);
    } else if (name == u"prefs.dat") {
        repairPrefs(list);
    } else if (name == u"statement.dat") {
        repairStatement(list);
    }
}

void loadSettingsLists()
{
    for (SettingsList* list : allSettingsLists())
        list->load();
}

void padRepairAndSaveSettings(void (*afterMailtype)())
{
    for (SettingsList* list : allSettingsLists()) {
        list->pad();
        repairSettingsList(*list);
        list->save();
        if (list == &mailtypeList && afterMailtype)
            afterMailtype();
    }
}

} // namespace jobdata
