#pragma once
// Shared set-up of the list reader tests: a temporary home with default settings, scripted
// prompts, a recording progress display, a reference chart where every prefix is in use except
// those a test clears, and empty list state.
#include "app/app.h"
#include "jobdata/settings.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "listio/excellist.h"
#include "listio/listio.h"
#include "platform/platform.h"
#include "presort/referencetables.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace listiotest {

// Records what the reader shows on the main window.
class RecordingProgress : public jobdata::ProgressDisplay {
public:
    QString statusText() const override { return status; }
    void setStatusText(const QString& text) override { status = text; }
    void setPreparingText(const QString& text) override { preparing = text; }
    void showProgressPanel() override { ++panelShown; }
    void Envelope(int frame) override { frames.push_back(frame); }
    void dimMainMenu() override { ++dims; menuDimmed = true; }
    void undimMainMenu() override { ++undims; menuDimmed = false; }
    void setStageActive(jobdata::Stage stage, bool active) override
    {
        if (stage == jobdata::Stage::ReadingFile)
            readingActive = active;
        stageChanges.push_back(active);
    }
    void commandFinished() override {}

    QString status;
    QString preparing;
    int panelShown = 0;
    std::vector<int> frames;
    int dims = 0;
    int undims = 0;
    bool menuDimmed = false;
    bool readingActive = false;
    std::vector<bool> stageChanges;
};

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Folders f = platform::computeFolders(home.path() + QStringLiteral("/bin"));
        platform::folders() = f;
        ASSERT_TRUE(platform::makeFolder(f.userTablesFolder, true));
        ASSERT_TRUE(platform::makeFolder(f.listFolder, false));
        // The default settings, in memory only: the tests that save a list look at its file.
        for (jobdata::SettingsList* list : context.settings.all()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
        }
        jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456789"));
        mailing.uspsTestMode = false;
        context.references.threeDigitChart.assign(1000, 1);
        mailing.pieces.clear();
        mailing.list.type.clear();
        mailing.list.encoding = listio::ListEncoding::Utf8;
        mailing.pieces.zipKeepsLeadingZero = false;
        mailing.pieces.zip4KeepsLeadingZero = false;
        mailing.pieces.dpHasThreeDigits = false;
        mailing.pieces.dpKeepsLeadingZero = false;
        jobdata::setProgressDisplay(&progress);
    }

    void TearDown() override
    {
        listio::releaseWorkbook();
        listio::setSheetChooser(nullptr);
        jobdata::setProgressDisplay(nullptr);
        mailing.uspsTestMode = false;
        mailing.pieces.clear();
        mailing.list.type.clear();
    }

    // Writes a list into the Documents folder and returns its path.
    QString writeList(const QString& name, const QByteArray& bytes)
    {
        const QString path = platform::folders().listFolder + name;
        testsupport::writeFile(path, bytes);
        return path;
    }

    platform::ScriptedPrompts& prompts() { return home.prompts(); }
    QStringList shownTexts() const { return const_cast<testsupport::TempHome&>(home).prompts().texts(); }

    testsupport::TempHome home;
    RecordingProgress progress;
    // The mailing the tests read lists into, and the settings and ZIP chart it is read by.
    jobdata::Mailing mailing;
    jobdata::Context context;
    // The column identification the tests' reads open (none: the columns are identified from
    // their names alone).
    listio::ColumnDialog columnDialog;
};

} // namespace listiotest
