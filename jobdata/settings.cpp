#include "jobdata/settings.h"

#include "jobdata/settingslines.h"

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
    m_lines = platform::readTextLines(filePath, largestSettingsFile);
}

void SettingsList::save() const
{
    saveTo(path());
}

void SettingsList::saveTo(const QString& filePath) const
{
    // The lists are saved at every start and after every change of a dialog: a file that holds
    // them already is spared the rewrite and its flush to the disk.
    platform::writeChangedTextLines(filePath, m_lines);
}

std::vector<SettingsList*> allSettingsLists()
{
    return {&mailtypeList, &mailerList, &extrasList, &moveUpdateList, &prefsList, &statementList};
}

namespace {

// A new file: the default of every named line, every other line empty.
template <std::size_t N>
QStringList defaultsOf(const SettingsList& list, const std::array<SettingsLine, N>& named)
{
    QStringList lines;
    for (int i = 0; i < list.lineCount(); ++i)
        lines.append(QString());
    for (const SettingsLine& line : named)
        lines[line.number] = QString::fromUtf8(line.defaultText);
    return lines;
}

} // namespace

QStringList defaultSettingsLines(const QString& fileName)
{
    if (fileName == mailtypeList.fileName())
        return defaultsOf(mailtypeList, mailtype::lines);
    if (fileName == mailerList.fileName())
        return defaultsOf(mailerList, mailer::lines);
    if (fileName == extrasList.fileName())
        return defaultsOf(extrasList, extras::lines);
    if (fileName == moveUpdateList.fileName())
        return defaultsOf(moveUpdateList, moveUpdate::lines);
    if (fileName == prefsList.fileName())
        return defaultsOf(prefsList, prefs::lines);
    if (fileName == statementList.fileName()) {
        QStringList lines = defaultsOf(statementList, statement::lines);
        // No column has a remembered name yet.
        for (int n = statement::firstColumnName.number; n <= statement::lastColumnName.number; ++n)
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

void repairFlag(const SettingsLine& line)
{
    if (!isFlag(line.text()))
        line.set(QStringLiteral("f"));
}

void repairDigit(const SettingsLine& line, const char* fallback = "0")
{
    if (!isOneDigit(line.text()))
        line.set(QString::fromUtf8(fallback));
}

// Flags become "f" and one-digit choices "0" when they hold anything else.
template <std::size_t N>
void repairByKind(const std::array<SettingsLine, N>& named)
{
    for (const SettingsLine& line : named) {
        if (line.kind == LineKind::Flag)
            repairFlag(line);
        else if (line.kind == LineKind::Digit)
            repairDigit(line);
    }
}

// The stack count sets the largest bundle; an empty, non-numeric or non-positive count would stop
// every start or make a bundle of no pieces, so it returns to its default.
void repairStackCount()
{
    double value = 0;
    if (!platform::tryDecimal(mailtype::stackCount.text(), &value) || value < 1)
        mailtype::stackCount.set(QString::fromUtf8(mailtype::stackCount.defaultText));
}

void repairMailtype()
{
    repairDigit(mailtype::mailClass);
    repairDigit(mailtype::priceCategory);
    repairDigit(mailtype::sizeCategory, "4");
    mailtype::weightFlag.set(QStringLiteral("1"));
    if (mailtype::pieceWeight.text().isEmpty())
        mailtype::pieceWeight.set(QString::fromUtf8(mailtype::pieceWeight.defaultText));
    repairStackCount();
    repairDigit(mailtype::machinability);
    repairDigit(mailtype::serialSource);
}

void repairStatement()
{
    // A single digit is a column number from an old version, not a column name.
    for (int n = statement::firstColumnName.number; n <= statement::lastColumnName.number; ++n) {
        if (isOneDigit(statementList.line(n)))
            statementList.setLine(n, QStringLiteral("-1"));
    }
    repairFlag(statement::addSortColumns);
}

} // namespace

void repairSettingsList(SettingsList& list)
{
    if (&list == &mailtypeList)
        repairMailtype();
    else if (&list == &mailerList)
        repairByKind(mailer::lines);
    else if (&list == &extrasList)
        repairByKind(extras::lines);
    else if (&list == &moveUpdateList)
        repairByKind(moveUpdate::lines);
    else if (&list == &prefsList)
        repairByKind(prefs::lines);
    else if (&list == &statementList)
        repairStatement();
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
