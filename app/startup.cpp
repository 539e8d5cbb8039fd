#include "app/startup.h"

#include "app/mailcategory.h"
#include "app/pricetables.h"
#include "app/settings.h"
#include "platform/platform.h"

#include <QDir>

namespace app {

QString versionNumber;
QString versionDate;
QDate tableChangeDate;
QString programTitle;
bool startupFailed = false;
bool uspsTestMode = false;
bool legalSizeAsked = false;
QString currentSetupFile;
QStringList commandLine;

namespace {

void folderMessage(const QString& path)
{
    platform::warning(QStringLiteral("Sorry, Zelmoro is unable to create the directory ") + path
                      + QStringLiteral(" and cannot continue.")
                      + QStringLiteral(" Please contact us for help resolving this."));
}

// Creates the support folders in order; a folder that cannot be made stops the rest.
void makeSupportFolders()
{
    platform::Folders& f = platform::folders();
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

} // namespace

void setupfiles()
{
    loadSettingsLists();
    loadPriceTables();
    padRepairAndSaveSettings();
    setuptraysizes();
    currentSetupFile.clear();
}

void firstRoutine(const QString& executableFolder)
{
    startupFailed = false;
    versionNumber = QStringLiteral("3.1.1");
    versionDate = QStringLiteral("Nov. 2018");
    uspsTestMode = false;
    legalSizeAsked = false;
    tableChangeDate = platform::usShortDate(QStringLiteral("12/1/18"));

    platform::Folders f = platform::computeFolders(executableFolder);
    f.tableFolder = f.resourceFolder
                    + (platform::now() < tableChangeDate.startOfDay() ? QStringLiteral("firsttables/")
                                                                      : QStringLiteral("secondtables/"));
    platform::folders() = f;

    makeSupportFolders();
    if (startupFailed)
        return;

    createMissingSettingsFiles();
    platform::makeFolder(f.listFolder, false);
    QDir::setCurrent(f.listFolder);
    setupfiles();
    if (startupFailed)
        return;

    programTitle = QStringLiteral("Zelmoro Version ") + versionNumber + QStringLiteral(" - Updated ")
                   + versionDate;
    platform::setDefaultPromptCaption(programTitle);
}

} // namespace app
