// The program entry.
#include "app/app.h"
#include "app/mainwindow.h"
#include "app/shell.h"
#include "app/welcome.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "platform/memory.h"
#include "platform/platform.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    // A job of 100,000 records holds about 80 MB of small strings at its peak.
    platform::useLargePagesForHeap(std::size_t(128) << 20);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a display (a scheduled job, a terminal of its own) the program runs on the offscreen
    // platform, where its prompts answer themselves, rather than stop at its start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmoro"));
    platform::installPromptsFromEnvironment();

    // "--check-start": start up, open the main window, report and end (used where no one watches,
    // such as a machine without a display).
    const QStringList args = QApplication::arguments();
    const bool checkStart = args.size() > 1 && args.at(1) == u"--check-start";
    const QStringList commandLine = checkStart ? QStringList() : app::withListFromStartFolder(args);

    // The program's mailing and context: made here, handed to the windows and the job driver, and
    // gone only after every window that holds them.
    jobdata::Mailing mailing;
    jobdata::Context context;

    // Making the windows runs start-up.
    app::Windows windows;
    if (!app::startWindows(windows, mailing, context, commandLine, QApplication::applicationDirPath()))
        return 1;

    // The offscreen platform has no screen: a window shown there would be laid out and drawn for
    // nobody.
    if (QGuiApplication::platformName() != u"offscreen")
        windows.main->show();
    if (checkStart) {
        QTimer::singleShot(0, &application, [&] {
            std::printf("Zelmoro started: %s\n", qPrintable(windows.main->windowTitle()));
            std::fflush(stdout);
            app::EndApplication();
        });
    } else {
        app::startCommandOrSplash(*windows.job);
    }
    QApplication::exec();
    return app::exitStatus();
}
