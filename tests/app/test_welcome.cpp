// The welcome dialog (splash and About box) and the message check against a local server.
#include "app/commands.h"
#include "app/help.h"
#include "app/job.h"
#include "app/mainwindow.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/welcome.h"
#include "forms/widgets.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "shellfixture.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using shelltest::processUntil;
using shelltest::ShortTimings;

// A message service on 127.0.0.1 that records each request and answers with a fixed reply, or not
// at all.
class MessageServer {
public:
    // A Silent server still takes the connection and records the request, but it neither writes
    // nor closes, so only the client's own timeout can end the check.
    enum class Mode { Reply, Silent };
    // Listening without naming a port lets the system pick a free one. The port is known only
    // after listen(), so the message host is set last. A check started before this constructor has
    // run would not reach the server.
    explicit MessageServer(QByteArray body, int status = 200, Mode mode = Mode::Reply)
        : m_body(std::move(body)), m_status(status), m_mode(mode)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One call takes all the connections that are waiting. The sockets stay children of
            // m_server and are deleted with it.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket is also the context object, so the handler is dropped together with
                // the socket it captures.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                m_sockets.append(socket);
            }
        });
        app::setMessageHostForTests(QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()));
    }
    // The host override is shared by the whole program. Clearing it keeps later tests from calling
    // a port that is closed, and it also means that two servers must not live at the same time:
    // the first to go would clear the other's address.
    ~MessageServer() { app::setMessageHostForTests(QString()); }

    QStringList requestLines;   // "GET /path?query HTTP/1.1"
    QList<QByteArray> requests; // whole requests

private:
    // A request may arrive in several reads, so the bytes are collected per socket until the blank
    // line that ends the headers. Nothing after that line is waited for, which is enough for GET
    // requests.
    void serve(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        requests.append(pending);
        requestLines.append(QString::fromLatin1(pending.left(pending.indexOf("\r\n"))));
        // The buffer is a reference into the map, so this empties the stored entry, and later
        // bytes on the same socket would begin a new request.
        pending.clear();
        // The request is recorded before this return, so a test can tell a server that was asked
        // and kept silent from one that was never asked.
        if (m_mode == Mode::Silent)
            return;
        // Content-Length counts the bytes of the body, so an empty body gives a complete reply of
        // length 0 and not one that the client waits on.
        QByteArray response = "HTTP/1.1 " + QByteArray::number(m_status) + (m_status == 200 ? " OK" : " Error")
                              + "\r\nContent-Type: text/plain\r\nContent-Length: "
                              + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
        socket->write(response);
        // disconnectFromHost() closes only after the waiting bytes are written, so the reply is
        // not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_body;
    int m_status;
    Mode m_mode;
    QList<QTcpSocket*> m_sockets;
    std::map<QTcpSocket*, QByteArray> m_pending;
};

// Counts how often a widget is disabled.
class DisableCounter : public QObject {
public:
    explicit DisableCounter(QWidget* widget) { widget->installEventFilter(this); }
    int disabled = 0;

protected:
    // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
    // state and only the change to disabled is counted: off, on, off, on makes 2. Returning false
    // lets the widget handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget*>(watched)->isEnabled())
            ++disabled;
        return false;
    }
};

// interpretMessageReply() gives the fixed text raw, with its \r breaks, while the label holds it
// after displayText(). Tests that read the label compare with this form.
QString shownFixedText()
{
    return platform::displayText(app::noMessageServiceText());
}

// The settings the query reports, with the version of this program.
void setQuerySettings(jobdata::Settings& settings)
{
    // The four values differ from one another, so a query that swapped two settings would fail.
    // Price is 1 and size is 4, and the query lists size before price.
    jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
    jobdata::mailtype::priceCategory.set(settings, QStringLiteral("1"));
    jobdata::mailtype::sizeCategory.set(settings, QStringLiteral("4"));
    jobdata::mailer::entryKind.set(settings, QStringLiteral("2"));
}

} // namespace

TEST(MessageCheck, RepliesAreShownByTheirRules)
{
    struct Case {
        const char* reply;
        QString text;
        bool red;
        bool blink;
    };
    // "RED " is removed with its space, but after "BLINK:" the space stays, so the shown text
    // begins with one. Red also means blinking, while BLINK leaves the colour alone. "RED alert"
    // has the marker but not the program's name, and it falls back to the fixed text just as the
    // HTML page does.
    const Case cases[] = {
        {"RED Zelmoro is down on Sunday", QStringLiteral("Zelmoro is down on Sunday"), true, true},
        {"BLINK: Zelmoro 3.2 is out", QStringLiteral(" Zelmoro 3.2 is out"), false, true},
        {"Zelmoro 3.1.1 is the current version.", QStringLiteral("Zelmoro 3.1.1 is the current version."), false,
         false},
        {"", app::noMessageServiceText(), false, false},
        {"<html><body>404 Not Found</body></html>", app::noMessageServiceText(), false, false},
        {"RED alert", app::noMessageServiceText(), false, false},
    };
    for (const Case& c : cases) {
        const app::MessageLine line = app::interpretMessageReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(line.text, c.text) << c.reply;
        EXPECT_EQ(line.red, c.red) << c.reply;
        EXPECT_EQ(line.blink, c.blink) << c.reply;
    }
    EXPECT_TRUE(app::noMessageServiceText().startsWith(
        QStringLiteral("Sorry, we are unable to connect to the Zelmoro server to check for messages. If you are "
                       "connected to the Internet, then our server might be down temporarily.\r\rIf you want to be "
                       "sure this is the current version of Zelmoro, you can check that at https://")));
    EXPECT_TRUE(app::noMessageServiceText().endsWith(
        QStringLiteral(". The version number for this copy is shown at the top of this window.\r\rOtherwise, you "
                       "can just go ahead and prepare your mailing. Zelmoro does not need to be connected to our "
                       "server to run.")));
}

TEST(MessageCheck, TheRequestCarriesItsKeysInOrderWithEveryValueEncoded)
{
    jobdata::Context context;
    setQuerySettings(context.settings);
    // The server must exist before the URL is built and fetched, because its constructor sets the
    // host. It runs in this same thread, so the fetch has to keep events going while it waits for
    // the reply.
    MessageServer server("Zelmoro news");
    EXPECT_EQ(app::fetchMessageReply(app::messageCheckUrl(context.settings, QStringLiteral("3.1 beta"))),
              QStringLiteral("Zelmoro news"));

    ASSERT_EQ(server.requestLines.size(), 1);
    const QString line = server.requestLines.front();
    ASSERT_TRUE(line.startsWith(QStringLiteral("GET /cgi-bin/version.pl?"))) << line.toStdString();
    ASSERT_TRUE(line.endsWith(QStringLiteral(" HTTP/1.1"))) << line.toStdString();
    // Takes what lies between the question mark and the next space: "GET /path?a=b HTTP/1.1" gives
    // "a=b".
    const QString query = line.section(u'?', 1).section(u' ', 0, 0);
    // The version was passed as "3.1 beta" and arrives with an underscore for the space. Only the
    // beginning of the platform value is compared.
    EXPECT_TRUE(query.startsWith(QStringLiteral("pw=Rk4%24uPw9%26Ne3&force=f&version=zlm_3.1_beta&platform=MAC_")))
        << query.toStdString();
    EXPECT_FALSE(query.contains(u' '));
    // Decoding the query again shows that the encoding lost nothing. An ampersand left bare inside
    // a value would split it in two and add a key to the list below.
    const QList<QPair<QString, QString>> items = QUrlQuery(query).queryItems(QUrl::FullyDecoded);
    QStringList keys;
    for (const auto& item : items)
        keys.append(item.first);
    EXPECT_EQ(keys, (QStringList{"pw", "force", "version", "platform", "class", "sizecat", "pricecat", "entry"}));
    EXPECT_EQ(items.at(0).second, QStringLiteral("Rk4$uPw9&Ne3"));
    EXPECT_EQ(items.at(4).second, QStringLiteral("0"));
    EXPECT_EQ(items.at(5).second, QStringLiteral("4"));
    EXPECT_EQ(items.at(6).second, QStringLiteral("1"));
    EXPECT_EQ(items.at(7).second, QStringLiteral("2"));
    const QByteArray request = server.requests.front();
    EXPECT_TRUE(request.contains("\r\nAccept: text/html, */*\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains(
        "\r\nUser-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0\r\n"));
    EXPECT_FALSE(request.contains("Cookie:"));
}

TEST(MessageCheck, ARedReplyIsShownRedAndBlinksThreeTimes)
{
    jobdata::Context context;
    testsupport::TempHome home;
    ShortTimings timings;
    setQuerySettings(context.settings);
    app::TMainWindow window;
    DisableCounter blinks(window.Subheading);
    MessageServer server("RED Zelmoro will be down on Sunday");

    // versionCheck() is not given the window, yet it writes to its Subheading, so the window must
    // already exist. The call returns only when the blinking is over, which is why the results can
    // be read at once.
    app::versionCheck(context.settings, {});

    EXPECT_EQ(window.Subheading->text(), QStringLiteral("Zelmoro will be down on Sunday"));
    EXPECT_EQ(window.Subheading->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(blinks.disabled, 3);
    // Three disables and an enabled label at the end mean that the last blink was also undone.
    EXPECT_TRUE(window.Subheading->isEnabled());
    EXPECT_TRUE(home.prompts().records().empty()); // someone is watching the window
}

TEST(MessageCheck, ABlinkingReplyDuringACommandLineRunIsAlsoAWarning)
{
    jobdata::Context context;
    testsupport::TempHome home;
    ShortTimings timings;
    setQuerySettings(context.settings);
    // The third word makes this a command-line run. The same kind of message with an empty command
    // line, as in the test before, raises no prompt.
    const QStringList commandLine = {QStringLiteral("zelmoro"), QStringLiteral("/lists/a.csv"), QStringLiteral("nostop")};
    app::TMainWindow window;
    DisableCounter blinks(window.Subheading);
    MessageServer server("BLINK: Zelmoro 3.2 is out");

    app::versionCheck(context.settings, commandLine);

    EXPECT_EQ(window.Subheading->text(), QStringLiteral(" Zelmoro 3.2 is out"));
    EXPECT_EQ(window.Subheading->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(blinks.disabled, 3);
    ASSERT_EQ(home.prompts().records().size(), 1u);
    EXPECT_EQ(home.prompts().records().front().kind, platform::PromptKind::Warning);
    EXPECT_EQ(home.prompts().records().front().text, QStringLiteral(" Zelmoro 3.2 is out"));
}

TEST(MessageCheck, AnEmptyForeignOrFailedReplyShowsTheFixedText)
{
    struct Case {
        const char* name;
        QByteArray body;
        int status;
    };
    // The last body begins with the program's name, so by its text alone it would count as a
    // message. It is the status 500 that brings up the fixed text.
    const Case cases[] = {
        {"empty reply", QByteArray(), 200},
        {"foreign reply", "<html>It works!</html>", 200},
        {"server error", "Zelmoro internal error", 500},
    };
    for (const Case& c : cases) {
        jobdata::Context context;
        testsupport::TempHome home;
        ShortTimings timings;
        setQuerySettings(context.settings);
        app::TMainWindow window;
        DisableCounter blinks(window.Subheading);
        MessageServer server(c.body, c.status);
        app::versionCheck(context.settings, {});
        // Exactly one request also shows that a failed check is not repeated.
        EXPECT_EQ(server.requestLines.size(), 1) << c.name;
        EXPECT_EQ(window.Subheading->text(), shownFixedText()) << c.name;
        EXPECT_EQ(blinks.disabled, 0) << c.name;
        EXPECT_TRUE(home.prompts().records().empty()) << c.name;
    }
}

TEST(MessageCheck, ASilentServerTimesOutAndTheFixedTextShows)
{
    jobdata::Context context;
    testsupport::TempHome home;
    ShortTimings timings;
    // Set after the ShortTimings object is made, so that this is the value in force during the
    // check.
    platform::timings().messageCheckTimeoutMs = 200;
    setQuerySettings(context.settings);
    app::TMainWindow window;
    MessageServer server("Zelmoro news", 200, MessageServer::Mode::Silent);
    app::versionCheck(context.settings, {});
    // The request did arrive, so the time ran out waiting for the reply and not for the
    // connection.
    EXPECT_EQ(server.requestLines.size(), 1);
    EXPECT_EQ(window.Subheading->text(), shownFixedText());
}

TEST(Splash, ShowsOverTheMainWindowAndRunsTheMessageCheckWhenItGoes)
{
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    testsupport::TempHome home;
    ShortTimings timings;
    platform::timings().splashMs = 50;
    setQuerySettings(context.settings);
    app::TMainWindow window;
    window.setGeometry(100, 80, 975, 660);
    app::TWelcomeDlog splash(job, app::TWelcomeDlog::Splash);
    MessageServer server("Zelmoro 3.1.1 is current.");
    EXPECT_EQ(splash.size(), QSize(500, 268));

    splash.FormShow();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.Timer.isActive());
    EXPECT_TRUE(splash.okBtn->isHidden());
    EXPECT_TRUE(splash.buildLabel->isHidden());
    const QRect m = window.geometry();
    // Over the main window, moved left as far as it takes to stand whole on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // 250 and 134 are half the splash's size, so its centre lies at half the window's width and a
    // third of its height. With the geometry set above, x is 100 + 487 - 250 = 337 and y is 80 +
    // 220 - 134 = 166. On a screen 800 wide starting at 0, x becomes 300. QRect::right() is one
    // less than the true edge, hence the + 1.
    EXPECT_EQ(splash.pos(), QPoint(std::min(m.left() + m.width() / 2 - 250, screen.right() + 1 - 500),
                                   m.top() + m.height() / 3 - 134));
    EXPECT_TRUE(screen.contains(splash.geometry()));

    ASSERT_TRUE(processUntil([&] { return !splash.isVisible(); }));
    // The reply comes in after the splash has gone, so the text is waited for and not read
    // straight away.
    EXPECT_TRUE(processUntil([&] { return window.Subheading->text() == u"Zelmoro 3.1.1 is current."; }));
    EXPECT_EQ(server.requestLines.size(), 1);
}

TEST(Splash, AClickHidesItAndNoMessageCheckRuns)
{
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    testsupport::TempHome home;
    ShortTimings timings;
    platform::timings().splashMs = 100;
    app::TMainWindow window;
    app::TWelcomeDlog splash(job, app::TWelcomeDlog::Splash);
    MessageServer server("Zelmoro news");
    splash.FormShow();
    // Only a press is sent, with no release, so the splash has to go on the press itself.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 40), QPointF(40, 40), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&splash, &press);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer.isActive());
    // Waits well past the 100 ms of the splash timer, so a timer that was still running would have
    // fired and sent its request by now.
    forms::waitMs(300, forms::UserInput::Answered);
    EXPECT_TRUE(server.requestLines.isEmpty());
    // The window still shows its opening text, as no check has replaced it.
    EXPECT_EQ(window.Subheading->text(), QStringLiteral("Checking the Zelmoro server for any messages..."));
}

TEST(Splash, WithAListAndAnotherWordTheWizardFollowsAndTheProgramEnds)
{
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    testsupport::TempHome home;
    ShortTimings timings;
    shelltest::QuitRecorder quits;
    job.setCommandLine({QStringLiteral("zelmoro"), QStringLiteral("/lists/a.csv"), QStringLiteral("please")});
    app::TMainWindow window;
    app::TWelcomeDlog welcome(job, app::TWelcomeDlog::Splash);
    MessageServer server("Zelmoro news");
    int wizards = 0;
    // This handler stands in for the real wizard. The status line it adds matters: a run whose
    // status ends in "Finished" exits with 0.
    app::setCommandHandler(app::CommandId::PrepWizard, [&] {
        ++wizards;
        jobdata::addStatusLine(QStringLiteral("Finished"));
    });

    app::startCommandOrSplash(job);
    EXPECT_TRUE(welcome.isVisible());
    EXPECT_EQ(welcome.Tag, app::TWelcomeDlog::Splash);
    const bool ended = processUntil([&] { return !quits.statuses.empty(); });
    // The handler captures locals of this test and is kept outside it, so it is removed before the
    // ASSERT below, which may leave the function early.
    app::setCommandHandler(app::CommandId::PrepWizard, nullptr);

    ASSERT_TRUE(ended);
    EXPECT_EQ(server.requestLines.size(), 1);
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(quits.statuses, std::vector<int>{0});
    EXPECT_EQ(app::exitStatus(), 0);
}

TEST(CommandLineRun, AModeWordChecksMessagesThenRunsTheJobWithoutTheSplashAndEnds)
{
    struct Case {
        const char* word;
        app::CommandId command;
        bool finishes;
        int status;
    };
    // The exit status follows the status line the command leaves: "Finished" gives 0 and a
    // cancelled preparation gives 1. The word also chooses the command, as idata starts the wizard
    // and the other two sort the file.
    const Case cases[] = {
        {"nostop", app::CommandId::SortOneFile, true, 0},
        {"NoWarn", app::CommandId::SortOneFile, false, 1},
        {"idata", app::CommandId::PrepWizard, true, 0},
    };
    for (const Case& c : cases) {
        jobdata::Mailing mailing;
        jobdata::Context context;
        app::JobDriver job{mailing, context};
        testsupport::TempHome home;
        ShortTimings timings;
        shelltest::QuitRecorder quits;
        job.setCommandLine({QStringLiteral("zelmoro"), QStringLiteral("/lists/a.csv"), QString::fromLatin1(c.word)});
        app::TMainWindow window;
        // The status text outlives each case. Without this, the "Finished" of the first case would
        // still be there when the second one, which must end with 1, begins.
        jobdata::setStatusText(QString());
        app::TWelcomeDlog welcome(job, app::TWelcomeDlog::Splash);
        MessageServer server("Zelmoro news");
        // Starting at -1 keeps a command that never ran apart from one that ran before any
        // request, which would give 0.
        int requestsBeforeCommand = -1;
        app::setCommandHandler(c.command, [&] {
            requestsBeforeCommand = int(server.requestLines.size());
            jobdata::addStatusLine(c.finishes ? QStringLiteral("Finished") : QStringLiteral("Preparation Cancelled"));
        });

        app::startCommandOrSplash(job);
        EXPECT_FALSE(welcome.isVisible()) << c.word;
        const bool ended = processUntil([&] { return !quits.statuses.empty(); });
        app::setCommandHandler(c.command, nullptr);

        ASSERT_TRUE(ended) << c.word;
        EXPECT_EQ(requestsBeforeCommand, 1) << c.word;
        EXPECT_EQ(app::exitStatus(), c.status) << c.word;
        EXPECT_FALSE(welcome.isVisible()) << c.word;
    }
}

TEST(AboutBox, ShowsTheOkButtonAndTheBuildNotice)
{
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    app::TMainWindow window;
    app::TWelcomeDlog welcome(job, app::TWelcomeDlog::Splash);
    // The dialog is made as a splash, and the menu command turns the same object into the About
    // box. Its timer stays off, so the box remains until it is closed.
    window.commandAction(app::CommandId::About)->trigger();
    EXPECT_EQ(welcome.Tag, app::TWelcomeDlog::About);
    EXPECT_TRUE(welcome.isVisible());
    EXPECT_FALSE(welcome.Timer.isActive());
    EXPECT_FALSE(welcome.okBtn->isHidden());
    EXPECT_FALSE(welcome.buildLabel->isHidden());
    EXPECT_TRUE(welcome.buildLabel->text().startsWith(QStringLiteral("Build ")));
    welcome.okBtn->click();
    EXPECT_FALSE(welcome.isVisible());

    // The notice is shown from the word "Build" on. A text without that word is shown whole.
    EXPECT_EQ(app::buildNoticeShown(QStringLiteral("(c) Someone. Build 42")), QStringLiteral("Build 42"));
    EXPECT_EQ(app::buildNoticeShown(QStringLiteral("(c) Someone")), QStringLiteral("(c) Someone"));
}

// The About box takes the keyboard and closes with Escape (and with Enter on its OK button) as with
// a click on OK.
TEST(AboutBox, EscapeAndEnterCloseIt)
{
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    app::TMainWindow window;
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Enter");
        app::TWelcomeDlog welcome(job, app::TWelcomeDlog::Splash);
        window.commandAction(app::CommandId::About)->trigger();
        ASSERT_TRUE(welcome.isVisible());
        // keyClick() sends the key straight to the button whether it has the focus or not, so the
        // focus needs this check of its own.
        EXPECT_TRUE(shelltest::processUntil([&] { return QApplication::focusWidget() == welcome.okBtn; }));
        QTest::keyClick(welcome.okBtn, key);
        EXPECT_FALSE(welcome.isVisible());
    }
}
