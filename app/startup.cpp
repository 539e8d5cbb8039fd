#include "app/startup.h"

#include "app/mainwindow.h"
#include "app/shell.h"
#include "jobdata/context.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/pricetables.h"
#include "jobdata/settings.h"
#include "listio/listio.h"
#include "platform/platform.h"
#include "platform/wholefile.h"
#include "presort/presort.h"
#include "presort/zonechart.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFontDatabase>
#include <cerrno>

namespace app {

namespace {

void folderMessage(const QString& path)
{
    platform::warning(QStringLiteral("Sorry, Zelmoro is unable to create the directory ") + path
                      + QStringLiteral(" and cannot continue.")
                      + QStringLiteral(" Please contact us for help resolving this."));
}

// Copies the sample mailing list into the Documents folder unless a copy (perhaps edited by the
// user) is already there. A resource folder without a sample is silently skipped. The sample is
// only a convenience: a Documents folder that cannot be made or written to skips it with a word
// to the user, and the program starts all the same.
void copySampleList(bool listFolderMade)
{
    const platform::Folders& f = platform::folders();
    const QString target = f.listFolder + sampleListName();
    const QString source = f.resourceFolder + sampleListName();
    if (QFile::exists(target) || !QFile::exists(source))
        return;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return;
    if (!listFolderMade) {
        platform::warning(sampleNotCopiedMessage(f.listFolder, QStringLiteral("The folder could not be created.")));
        return;
    }
    platform::WholeFile out(target, platform::AtLink::replace);
    if (out.open() && out.write(in.readAll()) && out.commit())
        return;
    QString reason = out.failureReason();
    if (!reason.endsWith(u'.'))
        reason += u'.';
    platform::warning(sampleNotCopiedMessage(f.listFolder, reason));
}

} // namespace

const QStringList& tableSetFiles()
{
    // The sixteen lists and charts, the national zone file and the default local zone chart.
    static const QStringList names = presort::tableFileNames()
                                     + QStringList{QStringLiteral("zonefile.dat"), QStringLiteral("zonechrt.dat")};
    return names;
}

QString sampleListName()
{
    return QStringLiteral("Zelmoro Sample.xls");
}

QString sampleNotCopiedMessage(const QString& folder, const QString& reason)
{
    return QStringLiteral("Sorry, Zelmoro could not copy the sample list \"") + sampleListName()
           + QStringLiteral("\" into your Documents folder ") + QDir::cleanPath(folder) + QStringLiteral(". ")
           + reason
           + QStringLiteral("\r\rZelmoro will start without the sample list. To have it, make sure your "
                            "Documents folder is a folder you can write to, then start Zelmoro again.");
}

QString versionText()
{
    return jobdata::programTitle;
}

void checkForFonts()
{
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (family.compare(QStringLiteral("Roboto"), Qt::CaseInsensitive) == 0)
            return;
    }
    platform::warning(QStringLiteral("Sorry, the font named \"Roboto\" has not been properly installed on "
                                     "your system.")
                      + QStringLiteral("\r\r")
                      + QStringLiteral("Zelmoro will continue to run, but the words on the screens and on "
                                       "printouts will probably not line up properly."));
}

// Creates the support folders in order. A folder that cannot be made stops the rest: nothing is
// ever written into a folder that does not exist.
void Startup::makeSupportFolders()
{
    const platform::Folders& f = platform::folders();
    if (!platform::makeFolder(f.supportFolder, true)) {
        folderMessage(f.supportFolder);
        startupFailed = true;
        return;
    }
    if (!platform::makeFolder(f.userTablesFolder, true)) {
        folderMessage(f.userTablesFolder);
        startupFailed = true;
        return;
    }
    if (!platform::makeFolder(f.setupsFolder, true)) {
        folderMessage(f.setupsFolder);
        startupFailed = true;
    }
}

void Startup::FreeTables()
{
    if (!m_listsMade)
        return;
    m_listsMade = false;
    // The tables give their memory back; the folder of the set stays named as before.
    jobdata::ReferenceTables& references = m_context.references;
    jobdata::ReferenceTables emptied;
    emptied.loadedFolder = references.loadedFolder;
    references = std::move(emptied);
    m_mailing.tables.emptyJobTables();
    m_mailing.pieces.clear();
    // The settings lists are kept as they are: they are only ever saved whole, and an emptied
    // list saved by a late handler would wipe the user's file.
}

void Startup::setupfiles()
{
    jobdata::Mailing& mailing = m_mailing;
    jobdata::Context& context = m_context;
    const platform::Folders& f = platform::folders();
    // Every file of the table set must be there; a partial set would fail somewhere inside the
    // loading with a message that helps no one.
    for (const QString& name : tableSetFiles()) {
        if (!QFile::exists(f.tableFolder + name)) {
            platform::warning(QStringLiteral("Zelmoro was not installed properly.")
                              + QStringLiteral("Zelmoro will close. Please uninstall Zelmoro and start "
                                               "with a fresh copy."));
            startupFailed = true;
            return;
        }
    }
    m_listsMade = true;

    // A table file that is there but damaged counts as a broken installation too.
    try {
        presort::loadReferenceTables(context.references, f.tableFolder);
        presort::loadZoneChart(context.references);
    } catch (const std::exception& e) {
        platform::warning(QStringLiteral("Zelmoro was not installed properly.")
                          + QStringLiteral("Zelmoro will close. Please uninstall Zelmoro and start "
                                           "with a fresh copy.")
                          + QStringLiteral("\r\r") + QString::fromUtf8(e.what()));
        startupFailed = true;
        return;
    }

    jobdata::loadSettingsLists(context.settings);
    context.prices.loadPriceTables();
    jobdata::padRepairAndSaveSettings(context.settings);
    // The qualification report item is titled by the mail class just repaired and saved.
    if (TMainWindow* window = mainWindow())
        window->updateQualificationCaption(context.settings);
    jobdata::setuptraysizes(mailing.category, context.settings);

    presort::bringZoneChartUpToDate(context.references, context.settings);

    // The per-job tables start empty, each with its placeholder row 0.
    mailing.pieces.clear();
    mailing.tables.emptyJobTables();
    context.settings.currentSetupFile.clear();
}

void Startup::firstRoutine(const QString& executableFolder)
{
    startupFailed = false;
    m_mailing.uspsTestMode = false;
    jobdata::legalSizeAsked = false;
    checkForFonts();

    platform::Folders f = platform::computeFolders(executableFolder);
    f.tableFolder = f.resourceFolder
                    + (platform::now() < jobdata::tableChangeDate.startOfDay() ? QStringLiteral("firsttables/")
                                                                      : QStringLiteral("secondtables/"));
    platform::folders() = f;

    makeSupportFolders();
    if (startupFailed)
        return;

    presort::installzonefile(QStringLiteral("zonechrt.dat"));

    jobdata::createMissingSettingsFiles();
    copySampleList(platform::makeFolder(f.listFolder, false));
    QDir::setCurrent(f.listFolder);

    setupfiles();
    if (startupFailed)
        return;

    platform::setDefaultPromptCaption(jobdata::programTitle);
    if (TMainWindow* window = mainWindow())
        window->setWindowTitle(jobdata::programTitle);
}

// ---- the command line ----

CommandLineMode commandLineMode(const QStringList& args)
{
    if (args.size() < 3)
        return CommandLineMode::None;
    const QString word = args.at(2).toUpper();
    if (word == u"IDATA")
        return CommandLineMode::IData;
    if (word == u"NOSTOP")
        return CommandLineMode::NoStop;
    if (word == u"NOWARN")
        return CommandLineMode::NoWarn;
    return CommandLineMode::OtherWord;
}

QStringList withListFromStartFolder(QStringList args)
{
    if (args.size() > 1 && !args.at(1).isEmpty()) {
        const QFileInfo list(args.at(1));
        if (list.isRelative() && list.exists())
            args[1] = list.absoluteFilePath();
    }
    return args;
}

QString commandLineListFile(const QStringList& commandLine)
{
    return commandLine.size() > 1 ? commandLine.at(1) : QString();
}

QString commandLineWord(const QStringList& commandLine)
{
    return commandLine.size() > 2 ? commandLine.at(2).toUpper() : QString();
}

QString commandLineWorksheet(const QStringList& commandLine)
{
    return commandLine.size() > 3 ? commandLine.at(3) : QString();
}

bool commandLineHasCommand(const QStringList& commandLine)
{
    return commandLine.size() > 2;
}

listio::ListRequest listRequest(const QStringList& commandLine, const QString& mode,
                                const listio::ColumnDialog& columnDialog)
{
    listio::ListRequest request;
    request.mode = mode;
    request.columnDialog = columnDialog;
    if (commandLineHasCommand(commandLine)) {
        request.commandLineList = commandLineListFile(commandLine);
        request.modeWord = commandLineWord(commandLine);
        request.worksheet = commandLineWorksheet(commandLine);
    }
    return request;
}

} // namespace app
