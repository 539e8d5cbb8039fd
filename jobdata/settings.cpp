#include "jobdata/settings.h"

#include "jobdata/settingslines.h"

#include "platform/folders.h"
#include "platform/text.h"

#include <QFile>
#include <QRegularExpression>

namespace jobdata {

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
    // them already is spared the rewrite and its flush to the disk. The preferences can hold the
    // saved upload password: then only their owner may read them, from their first byte on.
    static const QString prefsFileName = Settings().prefsList.fileName();
    const bool holdsPassword = m_fileName == prefsFileName && !line(prefs::uploadPassword.number).isEmpty();
    platform::writeChangedTextLines(filePath, m_lines,
                                    holdsPassword ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  : QFileDevice::Permissions());
}

std::vector<SettingsList*> Settings::all()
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
    const Settings fresh;
    const SettingsList& mailtypeList = fresh.mailtypeList;
    const SettingsList& mailerList = fresh.mailerList;
    const SettingsList& extrasList = fresh.extrasList;
    const SettingsList& moveUpdateList = fresh.moveUpdateList;
    const SettingsList& prefsList = fresh.prefsList;
    const SettingsList& statementList = fresh.statementList;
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
    Settings fresh;
    for (const SettingsList* list : fresh.all()) {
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

void repairFlag(Settings& settings, const SettingsLine& line)
{
    if (!isFlag(line.text(settings)))
        line.set(settings, QStringLiteral("f"));
}

void repairDigit(Settings& settings, const SettingsLine& line, const char* fallback = "0")
{
    if (!isOneDigit(line.text(settings)))
        line.set(settings, QString::fromUtf8(fallback));
}

// Flags become "f" and one-digit choices "0" when they hold anything else.
template <std::size_t N>
void repairByKind(Settings& settings, const std::array<SettingsLine, N>& named)
{
    for (const SettingsLine& line : named) {
        if (line.kind == LineKind::Flag)
            repairFlag(settings, line);
        else if (line.kind == LineKind::Digit)
            repairDigit(settings, line);
    }
}

// The stack count sets the largest bundle; an empty, non-numeric or non-positive count would stop
// every start or make a bundle of no pieces, so it returns to its default.
void repairStackCount(Settings& settings)
{
    double value = 0;
    if (!platform::tryDecimal(mailtype::stackCount.text(settings), &value) || value < 1)
        mailtype::stackCount.set(settings, QString::fromUtf8(mailtype::stackCount.defaultText));
}

void repairMailtype(Settings& settings)
{
    repairDigit(settings, mailtype::mailClass);
    repairDigit(settings, mailtype::priceCategory);
    repairDigit(settings, mailtype::sizeCategory, "4");
    mailtype::weightFlag.set(settings, QStringLiteral("1"));
    if (mailtype::pieceWeight.text(settings).isEmpty())
        mailtype::pieceWeight.set(settings, QString::fromUtf8(mailtype::pieceWeight.defaultText));
    repairStackCount(settings);
    repairDigit(settings, mailtype::machinability);
    repairDigit(settings, mailtype::serialSource);
}

void repairStatement(Settings& settings)
{
    // A single digit is a column number from an old version, not a column name.
    SettingsList& list = settings.statementList;
    for (int n = statement::firstColumnName.number; n <= statement::lastColumnName.number; ++n) {
        if (isOneDigit(list.line(n)))
            list.setLine(n, QStringLiteral("-1"));
    }
    repairFlag(settings, statement::addSortColumns);
}

} // namespace

void repairSettingsList(Settings& settings, SettingsList& list)
{
    if (&list == &settings.mailtypeList)
        repairMailtype(settings);
    else if (&list == &settings.mailerList)
        repairByKind(settings, mailer::lines);
    else if (&list == &settings.extrasList)
        repairByKind(settings, extras::lines);
    else if (&list == &settings.moveUpdateList)
        repairByKind(settings, moveUpdate::lines);
    else if (&list == &settings.prefsList)
        repairByKind(settings, prefs::lines);
    else if (&list == &settings.statementList)
        repairStatement(settings);
}

void loadSettingsLists(Settings& settings)
{
    for (SettingsList* list : settings.all())
        list->load();
}

void padRepairAndSaveSettings(Settings& settings, void (*afterMailtype)())
{
    for (SettingsList* list : settings.all()) {
        list->pad();
        repairSettingsList(settings, *list);
        list->save();
        if (list == &settings.mailtypeList && afterMailtype)
            afterMailtype();
    }
}

} // namespace jobdata
