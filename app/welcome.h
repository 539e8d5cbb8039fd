#pragma once
// The welcome dialog: made once at start (making it runs start-up), then the splash, later the
// About box; and the message check, which shows one line of news from the program's message
// service under the main window's heading.
#include "app/startup.h"
#include "jobdata/runstate.h"

#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace jobdata {
struct Settings;
} // namespace jobdata

namespace app {

class JobDriver;

class TWelcomeDlog : public QWidget {
    Q_OBJECT
public:
    // The modes of the dialog (its Tag).
    enum Mode { Splash = 0, About = 1, FirstCreation = 2, Ending = 100 };

    // At FirstCreation the program's start-up runs inside the making of the dialog, loading the job
    // driver's context and emptying its mailing; the end of the splash runs the driver's command
    // line, and the end of the program releases what start-up loaded (FreeTables).
    explicit TWelcomeDlog(JobDriver& job, int tag = FirstCreation, const QString& executableFolder = QString(),
                          QWidget* parent = nullptr);
    ~TWelcomeDlog() override;

    // Designed 375 by 201 points and shown 1.333 times as large.
    static constexpr int designWidth = 375;
    static constexpr int designHeight = 201;
    static constexpr double scale = 1.333;

    int Tag;

    // Places the dialog over the main window, sets it up for its mode and shows it; in the splash
    // mode its timer starts. Nothing shows once the program is ending.
    void FormShow();
    void TimerTimer();     // the end of the splash
    void okBtnClick();

    QLabel* bannerImage = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* buildLabel = nullptr;
    QPushButton* okBtn = nullptr;
    QTimer Timer;

    // The program's start: what start-up made and whether it failed.
    Startup startup;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(const QString& executableFolder);
    void FormMouseDown();

    JobDriver& m_job;
};

// The build notice of the program ("?" when there is none).
QString GetAppVersionStr();
// The part of the build notice the About box shows: from the first "Build" on, or all of it.
QString buildNoticeShown(const QString& notice);

// ---- the message check ----

// The host of the message service. Tests point it at a server of their own ("127.0.0.1:port");
// an empty text returns to the program's own host.
QString messageHost();
void setMessageHostForTests(const QString& hostAndPort);

// The query sent for the program of the given version: the keys in their fixed order, spaces in the
// values turned into "_", every value percent-encoded.
QString messageCheckQuery(const jobdata::Settings& settings, const QString& version = jobdata::versionNumber);
QUrl messageCheckUrl(const jobdata::Settings& settings, const QString& version = jobdata::versionNumber);

// What the message line shows for a reply.
struct MessageLine {
    QString text;
    bool red = false;
    bool blink = false;
};
// The fixed text shown when the service cannot be reached or answers with something else.
QString noMessageServiceText();
MessageLine interpretMessageReply(const QString& reply);

// Asks the service; the reply's body, or the empty text on any failure (including the time-out of
// platform::timings().messageCheckTimeoutMs).
QString fetchMessageReply(const QUrl& url);

// The whole check: ask, then show the answer under the heading; a red or blinking message during a
// command-line run is also shown as a warning, as no one may be watching the window.
void versionCheck(const jobdata::Settings& settings, const QStringList& commandLine);

} // namespace app
