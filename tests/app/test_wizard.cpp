// The preparation wizard: the order of its steps for every class, Back from every step, the
// command-line "IDATA", the Settings menu; and a new user's road from a fresh home through the
// windows to a prepared mailing.
#include "app/app.h"
#include "app/job.h"
#include "app/extrasdlog.h"
#include "app/mailtypedlog.h"
#include "app/mainwindow.h"
#include "app/mlrinfodlog.h"
#include "app/moveupdatedlog.h"
#include "app/statementdlog.h"
#include "app/wizard.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "listio/listio.h"
#include "settingsfixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QCheckBox>

namespace {

using settingstest::DialogDriver;

// Steps that answer from a script: each showing takes the next answer of its step (1 when the
// script is used up) and is recorded with the mode it was shown in.
struct ScriptedSteps {
    std::array<QList<int>, 6> answers;
    QStringList shown;
    int jobs = 0;

    app::WizardSteps steps()
    {
        app::WizardSteps s;
        for (int i = 0; i < 6; ++i) {
            s.callers[size_t(i)] = [this, i](bool wizardStep) {
                shown.append(QString::number(i + 1) + (wizardStep ? QString() : QStringLiteral("(alone)")));
                return answers[size_t(i)].isEmpty() ? 1 : answers[size_t(i)].takeFirst();
            };
        }
        s.runJob = [this] { ++jobs; };
        return s;
    }
};

class Wizard : public settingstest::SettingsHome {
protected:
    app::JobDriver job{mailing, context};
};

TEST_F(Wizard, StepsInTheirOrderForEveryClassWithBackAndStop)
{
    struct Case {
        const char* mailClass;
        QStringList commandLine;
        QList<QList<int>> answers;   // per step, as many as given
        QList<int> expected;
        int jobs;
    };
    const QStringList idata{"zelmoro", "list.csv", "idata"};
    const Case cases[] = {
        {"0", {}, {}, {1, 2, 3, 4, 5, 6, 7}, 1},
        {"4", {}, {}, {1, 2, 3, 4, 5, 6, 7}, 1},
        {"1", {}, {}, {1, 2, 3, 5, 6, 7}, 1},
        {"3", {}, {}, {1, 2, 3, 5, 6, 7}, 1},
        // Back from the statement step passes over the move-update step for Bound Printed Matter...
        {"3", {}, {{}, {}, {}, {}, {-1}, {}}, {1, 2, 3, 5, 3, 5, 6, 7}, 1},
        // ...and returns to it for Marketing Mail.
        {"0", {}, {{}, {}, {}, {-1}, {-1}, {}}, {1, 2, 3, 4, 3, 4, 5, 4, 5, 6, 7}, 1},
        // Back from every step in turn.
        {"0", {}, {{}, {-1}, {-1}, {-1}, {-1}, {-1}}, {1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 4, 5, 6, 5, 6, 7}, 1},
        // Stopping at any step ends the wizard without the job.
        {"0", {}, {{0}, {}, {}, {}, {}, {}}, {1}, 0},
        {"0", {}, {{}, {}, {0}, {}, {}, {}}, {1, 2, 3}, 0},
        {"1", {}, {{}, {}, {}, {}, {}, {0}}, {1, 2, 3, 5, 6}, 0},
        // "IDATA" leaves out the preferences: Next on the statement step runs the job.
        {"0", idata, {}, {1, 2, 3, 4, 5, 7}, 1},
        {"3", idata, {{}, {}, {}, {}, {}, {}}, {1, 2, 3, 5, 7}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("class ") + c.mailClass + " " + std::to_string(c.expected.size()));
        jobdata::mailtype::mailClass.set(context.settings, QString::fromLatin1(c.mailClass));
        ScriptedSteps script;
        for (int i = 0; i < c.answers.size(); ++i)
            script.answers[size_t(i)] = c.answers[i];
        const QList<int> shown = app::runWizard(context.settings, c.commandLine, script.steps());
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(script.jobs, c.jobs);
        for (const QString& s : script.shown)
            EXPECT_FALSE(s.contains(u'(')) << "every step is shown as a wizard step";
    }
}

TEST_F(Wizard, StepsWithoutTheirDialogArePassedOverBothWays)
{
    jobdata::mailtype::mailClass.set(context.settings, QStringLiteral("0"));
    ScriptedSteps script;
    script.answers[5] = {-1, 1};   // Back from the preferences step, later Next
    script.answers[2] = {1, 1};
    app::WizardSteps steps = script.steps();
    steps.callers[3] = nullptr;   // no move-update dialog
    steps.callers[4] = nullptr;   // no statement dialog
    EXPECT_EQ(app::runWizard(context.settings, {}, steps), (QList<int>{1, 2, 3, 6, 3, 6, 7}));
    EXPECT_EQ(script.jobs, 1);
}

// The program's own steps: the extra services dialog is the third, with Back to the mailer and
// from the next step (move-update or statement information) back to it.
TEST_F(Wizard, TheExtraServicesStepSitsBetweenTheMailerAndTheNextStepBothWays)
{
    jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456"));
    context.settings.mailerList.save();
    struct Case {
        const char* mailClass;
        QStringList expected;
    };
    const Case cases[] = {
        {"1", {"MailTypeDlog", "MlrInfoDlog", "ExtrasDlog", "MlrInfoDlog", "ExtrasDlog", "statement3600dlog",
               "ExtrasDlog", "statement3600dlog", "PrefDlog"}},
        {"4", {"MailTypeDlog", "MlrInfoDlog", "ExtrasDlog", "MlrInfoDlog", "ExtrasDlog", "moveUpdateDlog", "ExtrasDlog",
               "moveUpdateDlog", "statement3605dlog", "PrefDlog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mailClass);
        jobdata::mailtype::mailClass.set(context.settings, QString::fromLatin1(c.mailClass));
        jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("8.0000"));
        context.settings.mailtypeList.save();
        DialogDriver driver;
        // Each action expects its dialog; another dialog is cancelled, which ends the wizard.
        const auto on = [&driver](const char* name, std::function<void(app::SettingsDialog&)> action) {
            driver.then([name, action](app::SettingsDialog& d) {
                if (d.objectName() != QLatin1String(name)) {
                    ADD_FAILURE() << "expected " << name << ", shown " << d.objectName().toStdString();
                    d.reject();
                    return;
                }
                action(d);
            });
        };
        const auto next = [](app::SettingsDialog& d) { d.nextBtn->click(); };
        const auto back = [](app::SettingsDialog& d) {
            EXPECT_TRUE(d.backBtn->isVisible());
            d.backBtn->click();
        };
        const auto extrasNext = [](app::SettingsDialog& d) {
            EXPECT_TRUE(d.nextBtn->isVisible());
            EXPECT_FALSE(d.okBtn->isVisible());
            d.nextBtn->click();
        };
        on("MailTypeDlog", next);
        on("MlrInfoDlog", next);
        on("ExtrasDlog", back);   // back to the mailer
        on("MlrInfoDlog", next);
        on("ExtrasDlog", extrasNext);
        if (QByteArray(c.mailClass) == "4") {
            on("moveUpdateDlog", back);   // back to the extra services
            on("ExtrasDlog", extrasNext);
            on("moveUpdateDlog", [](app::SettingsDialog& d) {
                static_cast<app::TmoveUpdateDlog&>(d).ncoa->setChecked(true);
                d.nextBtn->click();
            });
            on("statement3605dlog", next);
        } else {
            on("statement3600dlog", back);   // back to the extra services
            on("ExtrasDlog", extrasNext);
            on("statement3600dlog", next);
        }
        on("PrefDlog", [](app::SettingsDialog& d) { d.CancelBtn->click(); });   // stop before the job
        const QList<int> shown = app::runWizard(context.settings, job.commandLine(), app::programWizardSteps(job));
        EXPECT_EQ(driver.shown.join(u' ').toStdString(), c.expected.join(u' ').toStdString());
        EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(u' ').toStdString();
        EXPECT_FALSE(shown.contains(7)) << "stopped before the job";
        EXPECT_TRUE(shown.contains(5)) << "the statement step is shown";
    }
    // The only messages are the statement dialog's demo notice, once a showing.
    for (const QString& text : prompts().texts())
        EXPECT_TRUE(text.startsWith(QStringLiteral("When you first run this software, this screen starts out with demo"))) << text.toStdString();
}

// ---- the list check ----

class ListCheck : public settingstest::SettingsHome {
protected:
    void SetUp() override
    {
        settingstest::SettingsHome::SetUp();
        app::JobServices services;
        services.columnDialog = shelltest::fiveColumnsChosen();
        services.PrintMailPrep = [this](bool instructions, printing::PrintRun*) {
            reports.append(QStringLiteral("%1 with %2 rejected").arg(instructions ? "instructions" : "errors")
                               .arg(mailing.pieces.rejectCount));
        };
        job.setServices(services);
        job.setCommandLine(QStringList{QStringLiteral("zelmoro")});
    }
    void TearDown() override
    {
        settingstest::SettingsHome::TearDown();
    }
    QString writeList(const QByteArray& rows)
    {
        const QString path = platform::folders().listFolder + QStringLiteral("check.csv");
        testsupport::writeFile(path, "Name,Address,City,State,Zip\n" + rows);
        return path;
    }
    void nextOnCategories()
    {
        driver.then([](app::SettingsDialog& d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("MailTypeDlog"));
            EXPECT_TRUE(d.nextBtn->isVisible());
            d.nextBtn->click();
        });
    }
    QStringList reports;
    DialogDriver driver;
    app::JobDriver job{mailing, context};
};

TEST_F(ListCheck, ProblemsGoToTheErrorReportAndAGoodListIsPraised)
{
    const QByteArray original = "Ann,1 Main St,Houston,TX,77002\nBob,2 Main St,Houston,TX,7700\n";
    const QString bad = writeList(original);
    nextOnCategories();
    prompts().queue(bad);
    ASSERT_TRUE(app::runCommand(app::CommandId::ErrorCheckWOSorting));
    EXPECT_EQ(reports, QStringList{QStringLiteral("errors with 1 rejected")});
    EXPECT_TRUE(jobdata::statusText().endsWith(QStringLiteral("\rFinished")));
    // The list is only read.
    EXPECT_EQ(testsupport::readFile(bad), "Name,Address,City,State,Zip\n" + original);

    reports.clear();
    const QString good = writeList("Ann,1 Main St,Houston,TX,77002\n");
    nextOnCategories();
    prompts().queue(good);
    ASSERT_TRUE(app::runCommand(app::CommandId::ErrorCheckWOSorting));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(prompts().texts().last(), QStringLiteral("Good job!\r\rThere were no problems found."));
}

TEST_F(ListCheck, CancelOnTheCategoriesOrTheFileChoiceChecksNothing)
{
    driver.then([](app::SettingsDialog& d) { d.CancelBtn->click(); });
    ASSERT_TRUE(app::runCommand(app::CommandId::ErrorCheckWOSorting));
    EXPECT_TRUE(prompts().records().empty()) << "no file was asked for";
    nextOnCategories();
    ASSERT_TRUE(app::runCommand(app::CommandId::ErrorCheckWOSorting));   // the file choice cancelled
    ASSERT_EQ(prompts().records().size(), 1u);
    EXPECT_EQ(prompts().records()[0].kind, platform::PromptKind::OpenFile);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(driver.unexpected.isEmpty());
}

TEST_F(ListCheck, AnEmptyListIsToldSo)
{
    const QString empty = writeList("");
    nextOnCategories();
    prompts().queue(empty);
    ASSERT_TRUE(app::runCommand(app::CommandId::ErrorCheckWOSorting));
    EXPECT_EQ(prompts().texts().last(),
              QStringLiteral("Sorry, there were no records found in the file check.csv. Make sure you have chosen a "
                             "mailing list file in a valid format.\r\rPlease contact us if you are unable to solve this "
                             "problem."));
    EXPECT_TRUE(reports.isEmpty());
}

// ---- the windows ----

void click(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

void key(QWidget* widget, int code, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    key(field, Qt::Key_Backspace);
    for (QChar c : text)
        key(field, c.toUpper().unicode(), QString(c));
}

TEST(SettingsMenu, TheItemsShowTheirDialogAloneWithTheMenusDisabled)
{
    shelltest::Installation install;
    shelltest::QuitRecorder quits;
    shelltest::ShortTimings timings;
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    app::TMainWindow window;
    app::Startup startup{mailing, context};
    startup.firstRoutine(install.binFolder());
    ASSERT_FALSE(startup.startupFailed);
    DialogDriver driver;
    bool menusWhileShown = true;
    const auto look = [&](app::SettingsDialog& d) {
        menusWhileShown = window.menusEnabled();
        EXPECT_TRUE(d.okBtn->isVisible());
        EXPECT_FALSE(d.nextBtn->isVisible());
        d.CancelBtn->click();
    };
    driver.then(look);
    window.commandAction(app::CommandId::MailType)->trigger();
    EXPECT_FALSE(menusWhileShown);
    menusWhileShown = true;
    driver.then(look);
    window.commandAction(app::CommandId::MailerInformation)->trigger();
    EXPECT_FALSE(menusWhileShown);
    driver.then(look);
    window.commandAction(app::CommandId::ExtraServices)->trigger();
    EXPECT_FALSE(menusWhileShown);
    menusWhileShown = true;
    driver.then(look);
    window.commandAction(app::CommandId::Preferences)->trigger();
    EXPECT_FALSE(menusWhileShown);
    driver.then(look);
    window.commandAction(app::CommandId::MoveUpdate)->trigger();
    EXPECT_TRUE(menusWhileShown);
    driver.then(look);
    window.commandAction(app::CommandId::StatementInfo)->trigger();   // First-Class, the default class
    EXPECT_FALSE(menusWhileShown);
    EXPECT_EQ(driver.shown, (QStringList{"MailTypeDlog", "MlrInfoDlog", "ExtrasDlog", "PrefDlog", "moveUpdateDlog",
                                         "statement3600dlog"}));
    EXPECT_TRUE(window.menusEnabled());
    EXPECT_TRUE(window.commandAction(app::CommandId::PrepWizard)->isEnabled());
}

// A new user: a fresh home, the carton, the two first steps filled in through their fields, and
// the list prepared; no settings file is written by hand.
TEST(NewUser, FromAFreshHomeThroughTheWizardToAPreparedMailing)
{
    shelltest::Installation install;
    for (const char* set : {"firsttables", "secondtables"}) {
        const QString to = install.share() + QLatin1String(set);
        QDir(to).removeRecursively();
        settingstest::copyFolder(testsupport::fixture(QStringLiteral("tables/") + QLatin1String(set)), to);
    }
    shelltest::QuitRecorder quits;
    shelltest::ShortTimings timings;
    // The mailing and context the job driver works on.
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    app::TMainWindow window;
    app::Startup startup{mailing, context};
    startup.firstRoutine(install.binFolder());
    ASSERT_FALSE(startup.startupFailed);
    ASSERT_TRUE(jobdata::mailer::mailerId.text(context.settings).isEmpty());

    QByteArray list = "Name,Address,City,State,Zip\n";
    for (int i = 1; i <= 250; ++i)
        list += "Person " + QByteArray::number(i) + "," + QByteArray::number(i) + " Main St,Houston,TX,77002\n";
    const QString listPath = install.documents() + QStringLiteral("mailing.csv");
    testsupport::writeFile(listPath, list);
    {
        app::JobServices services = job.services();
        services.columnDialog = shelltest::fiveColumnsChosen();
        job.setServices(std::move(services));
    }
    install.prompts().queue(QStringLiteral("OK"));   // the Mailer ID message
    install.prompts().queue(QStringLiteral("OK"));   // the endorsement message
    install.prompts().queue(QStringLiteral("OK"));   // the statement's demo notice
    install.prompts().queue(listPath);

    DialogDriver driver;
    driver.then([](app::SettingsDialog& d) {
        auto& m = static_cast<app::TMailTypeDlog&>(d);
        EXPECT_TRUE(m.nextBtn->isVisible());
        m.Mailclass->button(0)->click();   // Marketing Mail
        m.pricecat->button(1)->click();    // nonprofit
        m.Sizecat->button(4)->click();     // other parcels
        m.machsort->button(1)->click();    // irregular
        type(m.PcWt, QStringLiteral("8"));
        m.nextBtn->click();
    });
    driver.then([](app::SettingsDialog& d) {
        auto& m = static_cast<app::TMlrInfoDlog&>(d);
        m.nextBtn->click();   // no Mailer ID yet: told, and the dialog stays
        type(m.MailerID, QStringLiteral("123456"));
        type(m.homeZip, QStringLiteral("77002"));
        m.scf->click();
        type(m.MlrZip, QStringLiteral("77002"));
        m.nextBtn->click();
    });
    driver.then([](app::SettingsDialog& d) {
        auto& m = static_cast<app::TExtrasDlog&>(d);
        EXPECT_TRUE(m.uspstrack->isChecked());
        m.nextBtn->click();   // nonprofit parcels with tracking need an endorsement: told, and the dialog stays
        m.endorsementButtons[app::ASR]->click();
        m.nextBtn->click();
    });
    driver.then([&window](app::SettingsDialog& d) {
        auto& m = static_cast<app::TmoveUpdateDlog&>(d);
        EXPECT_TRUE(window.menusEnabled());   // this step leaves the menus as they are
        m.ncoa->click();
        m.nextBtn->click();
    });
    driver.then([](app::SettingsDialog& d) {
        // Nonprofit prices need an authorization number before the statement step goes on.
        auto& s = static_cast<app::TStatementDlog&>(d);
        type(s.field(QStringLiteral("holder_nonprofit")), QStringLiteral("NP-4521"));
        s.nextBtn->click();
    });
    driver.then([](app::SettingsDialog& d) {
        EXPECT_TRUE(d.backBtn->isVisible());
        d.nextBtn->click();
    });
    click(window.cartonImage);
    ASSERT_TRUE(shelltest::processUntil([&] { return driver.done() && !app::commandRunning(); }));

    EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(u' ').toStdString();
    EXPECT_EQ(driver.shown, (QStringList{"MailTypeDlog", "MlrInfoDlog", "ExtrasDlog", "moveUpdateDlog",
                                         "statement3602dlog", "PrefDlog"}));
    const QStringList texts = install.prompts().texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Sorry, you must enter your USPS Mailer ID."));
    EXPECT_TRUE(texts[1].startsWith(
        QStringLiteral("For Marketing Mail nonprofit parcels, if you USPS tracking, you must select one of the following:")))
        << texts[1].toStdString();
    // What the dialogs saved.
    const QString tables = install.support() + QStringLiteral("tables/");
    EXPECT_TRUE(testsupport::readFile(tables + QStringLiteral("mailtype.dat")).startsWith("\n0\n1\n4\n1\n8\n"));
    const QStringList mailer = QString::fromLatin1(testsupport::readFile(tables + QStringLiteral("mailer.dat"))).split(u'\n');
    ASSERT_GE(mailer.size(), 9);
    EXPECT_EQ(mailer.mid(1, 8), (QStringList{"HOUSTON ", "TX", "77002", "1", "", "123456", "", "77002"}));
    EXPECT_EQ(testsupport::readFile(tables + QStringLiteral("extras.dat")),
              QByteArray("\nt\nf\nf\nf\nf\nf\nf\nf\nf\nf\n\n\nADDRESS SERVICE REQUESTED\n"));
    const QStringList statement =
        QString::fromLatin1(testsupport::readFile(tables + QStringLiteral("statement.dat"))).split(u'\n');
    ASSERT_GE(statement.size(), 17);
    EXPECT_EQ(statement.at(16), QStringLiteral("NP-4521"));
    // The list prepared: its serial numbers used and the sort results kept.
    // The 250 pieces took the serial numbers from 1 on; the next mailing starts after them.
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("251"));
    EXPECT_TRUE(QFileInfo::exists(install.support() + QStringLiteral("z$print")));
    EXPECT_TRUE(QFileInfo::exists(install.support() + QStringLiteral("z$labels")));
    // The list has no tracking column and a fresh home adds none to lists: the question says where
    // the tracking numbers are instead.
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("Zelmoro has sorted your file named \"mailing.csv\"")))
        << texts.last().toStdString();
    EXPECT_TRUE(texts.last().contains(QStringLiteral("No tracking numbers were written to the file")));
    EXPECT_TRUE(shelltest::processUntil([&] { return window.menusEnabled(); }));
    EXPECT_TRUE(quits.statuses.empty());
}

} // namespace
