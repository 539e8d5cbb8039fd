// Help pages, web pages, credits, and the pictures of the windows.
#include "app/commands.h"
#include "app/help.h"
#include "app/mainwindow.h"
#include "forms/forms.h"
#include "platform/platform.h"
#include "testsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QCursor>
#include <QGuiApplication>
#include <QTextBrowser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Every page the program and its dialogs open.
const QStringList helpPages{
    QStringLiteral("contents.html"), QStringLiteral("ascii.html"),    QStringLiteral("dbase.html"),
    QStringLiteral("excel.html"),    QStringLiteral("fmp.html"),      QStringLiteral("approval.html"),
    QStringLiteral("mailtype.html"), QStringLiteral("mailer.html"),   QStringLiteral("extras.html"),
    QStringLiteral("moveupdate.html"), QStringLiteral("prefs.html"),  QStringLiteral("fields.html"),
    QStringLiteral("stateinfo.html"), QStringLiteral("upload.html")};

const QString shippedHelp = QStringLiteral(ZELMORO_SHARE_DIR "/help/");

} // namespace

TEST(Help, MenuItemsAndTheHelpPictureOpenTheirPages)
{
    testsupport::TempHome home;
    platform::folders().helpFolder = QStringLiteral("/opt/zelmoro/share/zelmoro/help/");
    app::TMainWindow window;
    QList<QUrl> opened;
    platform::setUrlOpener([&](const QUrl& url) { opened.append(url); });
    struct Case {
        app::CommandId item;
        QString url;
    };
    const Case cases[] = {
        {app::CommandId::Contents, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/contents.html")},
        {app::CommandId::ForAscii, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/ascii.html")},
        {app::CommandId::FordBaseUsers, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/dbase.html")},
        {app::CommandId::ForExcelFiles, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/excel.html")},
        {app::CommandId::ForFilemakerProUsers, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/fmp.html")},
        {app::CommandId::Approval, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/approval.html")},
        {app::CommandId::Bulkmail101, QStringLiteral("https://www.zelmoro.example.com/bulkmail101/presort.html")},
        {app::CommandId::Askaquestion, QStringLiteral("https://www.zelmoro.example.com/help/")},
        {app::CommandId::CompletePriceList, QStringLiteral("https://pe.usps.com/text/dmm300/Notice123.htm")},
    };
    for (const Case& c : cases) {
        opened.clear();
        window.commandAction(c.item)->trigger();
        EXPECT_EQ(opened, QList<QUrl>{QUrl(c.url)}) << c.url.toStdString();
    }
    platform::setUrlOpener(nullptr);
    EXPECT_TRUE(home.prompts().records().empty());
}

TEST(Help, EveryPageShipsAndItsLinksLeadToShippedPages)
{
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
    for (const QString& page : helpPages) {
        const QString html = QString::fromUtf8(testsupport::readFile(shippedHelp + page));
        ASSERT_FALSE(html.isEmpty()) << page.toStdString() << " is not shipped";
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(shippedHelp + target)) << page.toStdString() << " links to " << target.toStdString();
        }
    }
}

TEST(Help, CreditsNameWhatTheProgramShipsInParagraphs)
{
    testsupport::TempHome home;
    app::TMainWindow window;
    window.commandAction(app::CommandId::Credits)->trigger();
    ASSERT_EQ(home.prompts().records().size(), 1u);
    const platform::PromptRecord& credits = home.prompts().records().front();
    EXPECT_EQ(credits.kind, platform::PromptKind::Information);
    const QStringList paragraphs = credits.text.split(QStringLiteral("\r\r"));
    ASSERT_EQ(paragraphs.size(), 4) << credits.text.toStdString();
    EXPECT_TRUE(paragraphs.at(0).contains(QStringLiteral("drawn for Zelmoro")));
    EXPECT_TRUE(paragraphs.at(1).contains(QStringLiteral("Qt")));
    EXPECT_TRUE(paragraphs.at(1).contains(QStringLiteral("Lesser General Public License")));
    EXPECT_EQ(paragraphs.at(2),
              QStringLiteral("Roboto fonts are licensed under the Apache License, Version 2.0 (the \"Apache License\")\r"
                             "You may not use the fonts except in compliance with the Apache License. You may "
                             "obtain a copy of the Apache License at https://www.apache.org/licenses/LICENSE-2.0"));
    EXPECT_TRUE(paragraphs.at(3).startsWith(QStringLiteral("Liberation fonts")));
    EXPECT_TRUE(paragraphs.at(3).contains(QStringLiteral("SIL Open Font License")));
}

TEST(Pictures, EveryPictureOfTheWindowsIsDrawn)
{
    const QStringList names = forms::pictureNames();
    EXPECT_EQ(names.size(), 5 + 12);
    for (const QString& name : names) {
        ASSERT_TRUE(forms::hasPicture(name)) << name.toStdString();
        const QImage image = forms::picture(name, QSize(110, 90)).toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(opaque, image.width() * image.height() / 10) << name.toStdString();
    }
    EXPECT_TRUE(forms::picture(QStringLiteral("no such picture"), QSize(10, 10)).isNull());
}

TEST(Pictures, AnActiveStageDiffersFromItsIdleTwin)
{
    for (const QString& stage : forms::stageNames()) {
        const QImage idle = forms::picture(QStringLiteral("stage-") + stage + QStringLiteral("-idle"), QSize(110, 90)).toImage();
        const QImage active =
            forms::picture(QStringLiteral("stage-") + stage + QStringLiteral("-active"), QSize(110, 90)).toImage();
        EXPECT_NE(idle, active) << stage.toStdString();
    }
}

TEST(Help, APageNothingCanOpenIsShownInTheProgramsOwnHelpWindow)
{
    testsupport::TempHome home;
    platform::folders().helpFolder = shippedHelp;
    app::TMainWindow window;
    QList<QUrl> handedOver;
    bool desktopOpens = false;
    platform::setPageLauncher([&](const QUrl& url) {
        handedOver.append(url);
        return desktopOpens;
    });

    // A desktop that opens pages gets the page, and no window of the program's own is made.
    desktopOpens = true;
    window.commandAction(app::CommandId::ForAscii)->trigger();
    EXPECT_EQ(handedOver, QList<QUrl>{QUrl::fromLocalFile(shippedHelp + QStringLiteral("ascii.html"))});
    EXPECT_EQ(platform::helpWindow(), nullptr);

    // Without one the help window shows the page, and follows its links to other help pages.
    desktopOpens = false;
    window.commandAction(app::CommandId::ForAscii)->trigger();
    QDialog* help = platform::helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Zelmoro Help - Comma-separated and Tab-separated Lists"));
    auto* page = help->findChild<QTextBrowser*>(QStringLiteral("helpPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->toPlainText().contains(
        QStringLiteral("hold one address per line, with the fields separated by commas, tabs or vertical bars.")));
    help->grab().save(home.path() + QStringLiteral("/help.png"));
    emit page->anchorClicked(QUrl(QStringLiteral("contents.html")));
    EXPECT_EQ(page->source(), QUrl::fromLocalFile(shippedHelp + QStringLiteral("contents.html")));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Zelmoro Help - User Guide"));

    // The same window takes the next page; one that is not shipped is said to be missing.
    platform::helpReader(QStringLiteral("nothere.html"));
    EXPECT_EQ(platform::helpWindow(), help);
    EXPECT_EQ(page->toPlainText(),
              QStringLiteral("Sorry, the help page nothere.html is missing from the help folder of Zelmoro."));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Zelmoro Help"));
    EXPECT_TRUE(home.prompts().records().empty());

    // A web address nothing can open is given in a message.
    handedOver.clear();
    window.commandAction(app::CommandId::Askaquestion)->trigger();
    EXPECT_EQ(handedOver, QList<QUrl>{QUrl(QStringLiteral("https://www.zelmoro.example.com/help/"))});
    EXPECT_EQ(home.prompts().texts(),
              QStringList{QStringLiteral("Zelmoro could not find a web browser to open this page. Please open it"
                                         " in your web browser:\r\rhttps://www.zelmoro.example.com/help/")});

    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(platform::helpWindow(), nullptr);
    platform::setPageLauncher(nullptr);
}

namespace {

// A PATH holding only a stand-in for the desktop's xdg-open (none when script is empty) for the
// duration of a test; the stand-in notes the address it was given. Beside it may stand Debian's
// sensible-browser with no browser to lead to, which says so and fails.
class DesktopLauncher {
public:
    DesktopLauncher(const QByteArray& script, bool sensibleBrowser) : m_oldPath(qgetenv("PATH"))
    {
        QDir().mkpath(bin());
        if (sensibleBrowser) {
            testsupport::writeFile(bin() + QStringLiteral("/sensible-browser"),
                                   "#!/bin/sh\necho \"Couldn't find a suitable web browser!\" >&2\nexit 1\n");
            QFile::setPermissions(bin() + QStringLiteral("/sensible-browser"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        if (!script.isEmpty()) {
            testsupport::writeFile(bin() + QStringLiteral("/xdg-open"),
                                   "#!/bin/sh\necho \"$1\" >> '" + QFile::encodeName(given()) + "'\n" + script);
            QFile::setPermissions(bin() + QStringLiteral("/xdg-open"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin()));
    }
    ~DesktopLauncher() { qputenv("PATH", m_oldPath); }

    // The addresses it was given, one a line.
    QByteArray addresses() const { return QFile::exists(given()) ? testsupport::readFile(given()) : QByteArray(); }

private:
    QString bin() const { return m_dir.path() + QStringLiteral("/bin"); }
    QString given() const { return m_dir.path() + QStringLiteral("/given.txt"); }
    QByteArray m_oldPath;
    QTemporaryDir m_dir;
};

// Lets events run until the launcher has ended and been seen to end (bounded, so that a launcher
// that never ends fails the test instead of hanging it).
void waitForLaunchers()
{
    for (QDeadlineTimer giveUp(60000); !giveUp.hasExpired();) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QCoreApplication::instance()->findChildren<QProcess*>().isEmpty())
            return;
    }
    ADD_FAILURE() << "the launcher did not end";
}

} // namespace

// The desktop's launcher may be there with nothing behind it: xdg-open on a machine without a
// browser ends with a failure status ("no method available"). The page is then shown in the
// program's own help window, as where there is no launcher at all; a web address is given in a
// message.
TEST(Help, APageTheDesktopDoesNotOpenIsShownInTheProgramsOwnHelpWindow)
{
    struct Case {
        const char* name;
        QByteArray script;  // the stand-in xdg-open after it notes its address; empty: none
        bool sensibleBrowser;
        bool opens;
    };
    const Case cases[] = {
        {"no xdg-open", QByteArray(), false, false},
        {"xdg-open without a browser",
         "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", true, false},
        {"xdg-open whose browser cannot start", "exit 4\n", false, false},
        {"xdg-open that opens the page", "exit 0\n", true, true},
    };
    for (const Case& c : cases) {
        testsupport::TempHome home;
        platform::folders().helpFolder = shippedHelp;
        DesktopLauncher launcher(c.script, c.sensibleBrowser);
        app::TMainWindow window;

        window.commandAction(app::CommandId::ForAscii)->trigger();
        waitForLaunchers();
        const QByteArray page = QUrl::fromLocalFile(shippedHelp + QStringLiteral("ascii.html")).toEncoded();
        EXPECT_EQ(launcher.addresses(), c.script.isEmpty() ? QByteArray() : page + '\n') << c.name;
        QDialog* help = platform::helpWindow();
        if (c.opens) {
            EXPECT_EQ(help, nullptr) << c.name;
        } else {
            ASSERT_NE(help, nullptr) << c.name;
            EXPECT_TRUE(help->isVisible()) << c.name;
            EXPECT_EQ(help->windowTitle(), QStringLiteral("Zelmoro Help - Comma-separated and Tab-separated Lists"))
                << c.name;
            EXPECT_TRUE(help->findChild<QTextBrowser*>(QStringLiteral("helpPage"))
                            ->toPlainText()
                            .contains(QStringLiteral("with the fields separated by commas, tabs or vertical bars.")))
                << c.name;
            help->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(home.prompts().records().empty()) << c.name;

        // A web address the desktop does not open is given in a message.
        window.commandAction(app::CommandId::Askaquestion)->trigger();
        waitForLaunchers();
        EXPECT_EQ(home.prompts().texts(),
                  c.opens ? QStringList()
                          : QStringList{QStringLiteral("Zelmoro could not find a web browser to open this page. Please "
                                                       "open it in your web browser:\r\rhttps://www.zelmoro.example.com/help/")})
            << c.name;
    }
}

// While the desktop's launcher looks for a browser (seconds, where none answers) the busy cursor
// shows; it goes when the launcher ends, and the page then shows in the program's help window.
TEST(Help, TheBusyCursorShowsWhileTheDesktopLooksForABrowser)
{
    testsupport::TempHome home;
    platform::folders().helpFolder = shippedHelp;
    QTemporaryDir gate;
    const QByteArray go = QFile::encodeName(gate.path() + QStringLiteral("/go"));
    // However the test ends, the launcher is let go and the longest wait is as it was.
    struct Restore {
        int longest = platform::timings().pageLaunchBusyMs;
        QString go;
        ~Restore()
        {
            testsupport::writeFile(go, "");
            platform::timings().pageLaunchBusyMs = longest;
        }
    } restore{platform::timings().pageLaunchBusyMs, QFile::decodeName(go)};
    platform::timings().pageLaunchBusyMs = 600000;
    // The stand-in waits until the test lets it end, then finds no browser.
    DesktopLauncher launcher("while [ ! -e '" + go + "' ]; do /bin/sleep 0.05; done\nexit 3\n", false);
    app::TMainWindow window;

    window.commandAction(app::CommandId::ForAscii)->trigger();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_EQ(platform::helpWindow(), nullptr);

    testsupport::writeFile(QFile::decodeName(go), "");
    waitForLaunchers();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QDialog* help = platform::helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
