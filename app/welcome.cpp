/*
 * Shows the splash and the About box in one window and fetches the line of news for the main
 * window. Creating the dialog with the FirstCreation tag runs start-up, whose startupFailed flag
 * the closing handlers read later to end the program. FormShow picks the appearance from Tag; in
 * splash mode it starts a timer whose end leads to versionCheck and then to a command given on the
 * command line. A click or Escape closes the splash early and leaves those steps out. versionCheck
 * builds the address from the settings, waits for the reply, interprets it and passes the result
 * to the main window.
 */
#include "app/welcome.h"

#include "app/help.h"
#include "app/job.h"
#include "app/mainwindow.h"
#include "app/shell.h"
#include "app/startup.h"
#include "forms/forms.h"
#include "forms/widgets.h"
#include "jobdata/context.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSysInfo>
#include <cmath>

namespace app {

namespace {

// One text shared by messageHost and setMessageHostForTests; while it is empty, the built-in host
// is used.
QString& hostOverride()
{
    static QString host;
    return host;
}

// Rounds to the nearest pixel instead of cutting off: the design width 375 gives 499.875 and so
// 500, the height 201 gives 267.933 and so 268.
int scaled(double points)
{
    return int(std::lround(points * TWelcomeDlog::scale));
}

// Position and size are rounded separately, so the OK button's 300, 164, 60, 26 becomes 400, 219,
// 80, 35.
QRect scaledRect(int x, int y, int w, int h)
{
    return QRect(scaled(x), scaled(y), scaled(w), scaled(h));
}

} // namespace

// ---- the dialog ----

TWelcomeDlog::TWelcomeDlog(JobDriver& job, int tag, const QString& executableFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Tag(tag),
      startup(job.mailing(), job.context()), m_job(job)
{
    FormCreate(executableFolder);
    // Registered only after FormCreate, so start-up, which runs inside it, cannot yet find this
    // dialog through welcomeDialog().
    setWelcomeDialog(this);
}

TWelcomeDlog::~TWelcomeDlog()
{
    // Another dialog may have registered itself since; its registration must survive the end of
    // this one.
    if (welcomeDialog() == this)
        setWelcomeDialog(nullptr);
}

void TWelcomeDlog::FormCreate(const QString& executableFolder)
{
    setWindowTitle(QStringLiteral("Zelmoro"));
    setFixedSize(scaled(designWidth), scaled(designHeight));

    // Needs the fixed size set above, because rect() gives the picture its extent. Being the first
    // child made, it also lies beneath the labels and the button that follow.
    bannerImage = forms::pictureLabel(this, QStringLiteral("splash"), rect());

    // The version lines sit vertically centred in their places on the picture.
    versionLabel = forms::textLabel(this, QString(), scaledRect(12, 160, 280, 16), forms::robotoFont(10, true),
                                    forms::darkText);
    versionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    buildLabel = forms::textLabel(this, QString(), scaledRect(12, 178, 280, 14), forms::robotoFont(8),
                                  forms::darkText);
    buildLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    buildLabel->hide();

    okBtn = new QPushButton(QStringLiteral("OK"), this);
    okBtn->setGeometry(scaledRect(300, 164, 60, 26));
    okBtn->setAutoDefault(true);   // Enter on the focused OK closes the box
    okBtn->hide();
    connect(okBtn, &QPushButton::clicked, this, &TWelcomeDlog::okBtnClick);

    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &TWelcomeDlog::TimerTimer);

    if (Tag == FirstCreation) {
        startup.firstRoutine(executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : executableFolder);
        // After a failed start-up the version line stays empty; the flag itself is acted on when
        // the dialog closes.
        if (!startup.startupFailed)
            versionLabel->setText(versionText());
    } else {
        versionLabel->setText(versionText());
    }
}

void TWelcomeDlog::FormShow()
{
    if (Tag == Ending)
        return;
    // Without a main window the dialog is still shown, just not placed over anything.
    if (TMainWindow* main = mainWindow())
        forms::placeOver(this, main->geometry(), 3);
    if (Tag != Splash) {
        okBtn->show();
        buildLabel->setText(buildNoticeShown(GetAppVersionStr()));
        buildLabel->show();
    } else {
        okBtn->hide();
        buildLabel->hide();
    }
    show();
    if (Tag == Splash) {
        Timer.start(platform::timings().splashMs);
        return;
    }
    // The About box takes the keyboard, so that Enter or Escape closes it.
    raise();
    activateWindow();
    okBtn->setFocus();
}

void TWelcomeDlog::TimerTimer()
{
    Timer.stop();
    // Hidden before the message check, which can block until its time-out and would otherwise
    // leave the splash standing.
    hide();
    if (Tag == Splash)
        versionCheck(m_job.context().settings, m_job.commandLine());
    // A failed start-up takes precedence: the program ends and the command on the command line is
    // not run.
    if (startup.startupFailed)
        EndApplication();
    else if (commandLineHasCommand(m_job.commandLine()))
        runCommandLineCommand(m_job, false);
}

void TWelcomeDlog::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    FormMouseDown();
}

void TWelcomeDlog::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the About box as OK does, and ends the splash as a click does.
    if (event->key() == Qt::Key_Escape) {
        if (Tag == Splash)
            FormMouseDown();
        else
            okBtnClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TWelcomeDlog::FormMouseDown()
{
    // Keeps TimerTimer from firing after the splash has already been dismissed.
    Timer.stop();
    hide();
    if (startup.startupFailed)
        EndApplication();
}

void TWelcomeDlog::okBtnClick()
{
    // No timer to stop here: the button is shown only outside splash mode, and the timer runs only
    // in it.
    hide();
    if (startup.startupFailed)
        EndApplication();
}

QString GetAppVersionStr()
{
    return QStringLiteral("Copyright \u00A9 2018 the Zelmoro developers. Build ") + jobdata::versionNumber
           + QStringLiteral(" (") + jobdata::versionDate + QStringLiteral(")");
}

QString buildNoticeShown(const QString& notice)
{
    const qsizetype at = notice.indexOf(QStringLiteral("Build"));
    return at < 0 ? notice : notice.mid(at);
}

// ---- the message check ----

QString messageHost()
{
    return hostOverride().isEmpty() ? QStringLiteral("messages.zelmoro.example.com") : hostOverride();
}

void setMessageHostForTests(const QString& hostAndPort)
{
    hostOverride() = hostAndPort;
}

QString messageCheckQuery(const jobdata::Settings& settings, const QString& version)
{
    // Each value is sent encoded: the password holds an "&", which would otherwise end it early.
    const auto value = [](QString text) {
        // Done before the encoding, so a space travels as "_" and not as "%20"; percent-encoding
        // leaves the underscore alone.
        text.replace(u' ', u'_');
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    return QStringLiteral("pw=") + value(QStringLiteral("Rk4$uPw9&Ne3"))
           + QStringLiteral("&force=f")
           + QStringLiteral("&version=") + value(QStringLiteral("zlm_") + version)
           + QStringLiteral("&platform=") + value(QStringLiteral("MAC ") + QSysInfo::prettyProductName())
           + QStringLiteral("&class=") + value(jobdata::mailtype::mailClass.text(settings))
           + QStringLiteral("&sizecat=") + value(jobdata::mailtype::sizeCategory.text(settings))
           + QStringLiteral("&pricecat=") + value(jobdata::mailtype::priceCategory.text(settings))
           + QStringLiteral("&entry=") + value(jobdata::mailer::entryKind.text(settings));
}

QUrl messageCheckUrl(const jobdata::Settings& settings, const QString& version)
{
    // The query is already percent-encoded, so it is parsed as encoded text; an "&" inside a value
    // stays "%26" and does not start a new key. The conversion to Latin-1 loses nothing there, as
    // encoded values are plain ASCII.
    return QUrl::fromEncoded(
        (QStringLiteral("http://") + messageHost() + QStringLiteral("/cgi-bin/version.pl?") + messageCheckQuery(settings, version))
            .toLatin1(),
        QUrl::StrictMode);
}

QString noMessageServiceText()
{
    return QStringLiteral("Sorry, we are unable to connect to the Zelmoro server to check for messages.")
           + QStringLiteral(" If you are connected to the Internet, then our server might be down temporarily.")
           + QStringLiteral("\r\r")
           + QStringLiteral("If you want to be sure this is the current version of Zelmoro, you can check that at ")
           + updatePage() + QStringLiteral(".")
           + QStringLiteral(" The version number for this copy is shown at the top of this window.")
           + QStringLiteral("\r\r")
           + QStringLiteral("Otherwise, you can just go ahead and prepare your mailing. Zelmoro does not need "
                            "to be connected to our server to run.");
}

MessageLine interpretMessageReply(const QString& reply)
{
    // A reply counts as genuine only if it names the program. The empty text of a failed fetch
    // therefore turns into the fixed notice, which starts with neither keyword and so is neither
    // red nor blinking.
    const QString text = reply.contains(QStringLiteral("Zelmoro")) ? reply : noMessageServiceText();
    MessageLine line;
    if (text.startsWith(QStringLiteral("RED"))) {
        line.red = true;
        line.blink = true;
        // Drops the three letters and the one character after them: "RED Zelmoro news" becomes
        // "Zelmoro news". The 6 below does the same for "BLINK".
        line.text = text.mid(4);
    } else if (text.startsWith(QStringLiteral("BLINK"))) {
        line.blink = true;
        line.text = text.mid(6);
    }
    // Without a keyword nothing has been filled in yet, and the whole text is the message.
    if (line.text.isEmpty())
        line.text = text;
    return line;
}

QString fetchMessageReply(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0"));
    // Follows at most two redirects and none from https to http; a third makes the request fail,
    // which gives the empty text.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(2);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The local loop makes the asynchronous request wait here. On time-out the abort also emits
    // finished, so both endings leave the loop through this connection.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A silent server must not hold the start-up or a command-line run for ever.
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(std::max(platform::timings().messageCheckTimeoutMs, 0));
    // If the reply had already finished, its signal would be gone and nothing would end the loop.
    // Clicks and keys are held back during the wait, so the user cannot start other work from
    // inside it.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop can also end without the reply, for instance when the application quits. Aborting
    // sets an error, so no partial body is returned.
    if (!reply->isFinished())
        reply->abort();
    QString body;
    if (reply->error() == QNetworkReply::NoError)
        body = QString::fromUtf8(reply->read(64 * 1024)); // one line is expected; never hold more
    delete reply;
    return body;
}

void versionCheck(const jobdata::Settings& settings, const QStringList& commandLine)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MessageLine line = interpretMessageReply(fetchMessageReply(messageCheckUrl(settings)));
    if (TMainWindow* main = mainWindow()) {
        main->setMessageLine(QString(), false);
        main->setMessageLine(line.text, line.red);
        if (line.blink)
            main->blinkMessageLine();
    }
    // Restored before the warning below, so that its prompt does not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    // During a command-line run no one may be watching the window.
    if ((line.red || line.blink) && !commandLineWord(commandLine).isEmpty())
        platform::warning(line.text);
}

} // namespace app
