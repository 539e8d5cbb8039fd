#pragma once
// Shared pieces of the settings dialog tests: a home with the fixture table set in force and the
// settings files at their defaults, and a driver that acts as the user on whichever settings
// dialog is shown modally.
#include "app/settingsdialog.h"
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "presort/presort.h"
#include "shellfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace settingstest {

inline void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + name, to + u'/' + name);
}

// Acts on the settings dialogs as they come up: each action is one thing the user does on the
// dialog shown (fill fields, click a button). An action that closes the dialog lets the next one
// wait for the next dialog. A dialog that comes up with no action left is cancelled and noted.
class DialogDriver {
public:
    using Action = std::function<void(app::SettingsDialog&)>;
    DialogDriver()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    void then(Action action) { m_actions.push_back(std::move(action)); }
    bool done() const { return m_actions.empty(); }

    QStringList shown;        // the object names of the dialogs acted on, one entry per action
    QStringList unexpected;   // dialogs that came up with no action left

private:
    void poll()
    {
        if (m_busy)
            return;
        auto* dialog = qobject_cast<app::SettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        m_busy = true;
        if (m_actions.empty()) {
            unexpected.append(dialog->objectName());
            dialog->reject();
        } else {
            Action action = std::move(m_actions.front());
            m_actions.pop_front();
            shown.append(dialog->objectName());
            action(*dialog);
        }
        m_busy = false;
    }
    QTimer m_timer;
    std::deque<Action> m_actions;
    bool m_busy = false;
};

// The fixture tables in force and every settings file at its defaults.
class SettingsHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Folders f = platform::computeFolders(home.path() + QStringLiteral("/prefix/bin"));
        for (const char* set : {"firsttables", "secondtables"})
            copyFolder(testsupport::fixture(QStringLiteral("tables/") + QLatin1String(set)),
                       f.resourceFolder + QLatin1String(set));
        f.tableFolder = f.resourceFolder + QStringLiteral("secondtables/");
        platform::folders() = f;
        ASSERT_TRUE(platform::makeFolder(f.userTablesFolder, true));
        ASSERT_TRUE(platform::makeFolder(f.listFolder, false));
        presort::loadReferenceTables(context.references, f.tableFolder);
        // The files and the dialogs' settings hold the defaults.
        for (jobdata::SettingsList* list : settings.all()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
            list->save();
        }
    }

    static QByteArray fileOf(const jobdata::SettingsList& list) { return testsupport::readFile(list.path()); }
    platform::ScriptedPrompts& prompts() { return home.prompts(); }

    testsupport::TempHome home;
    shelltest::ShortTimings timings;
    // What the dialogs under test show and change, and the mailing whose category the mailing
    // categories dialog derives.
    jobdata::Mailing mailing;
    jobdata::Context context;
    jobdata::Settings& settings = context.settings;
};

} // namespace settingstest
