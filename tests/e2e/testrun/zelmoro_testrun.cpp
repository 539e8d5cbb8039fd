// Starts as the zelmoro program starts, in the same folder (so it finds the same resources), and
// runs "Create USPS Test Labels" as the menu runs it, with the mailer and post office step answered
// Next on the saved settings; then ends with status 0 when the run finished, 1 when it did not. Its
// prompts take their answers from ZELMORO_PROMPT_SCRIPT as a user at the screen gives them (the
// run is not unattended: it may be told to replace a manifest that was not sent) and are logged
// to ZELMORO_PROMPT_LOG. The end-to-end tests run it, and kill it, as
// a user's test-label run of the program.
#include "app/commands.h"
#include "app/job.h"
#include "app/shell.h"
#include "app/uspstest.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/progress.h"
#include "platform/platform.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmoro"));
    QStringList answers;
    QFile script(qEnvironmentVariable("ZELMORO_PROMPT_SCRIPT"));
    if (script.open(QIODevice::ReadOnly))
        answers = QString::fromUtf8(script.readAll()).split(u'\n', Qt::SkipEmptyParts);
    platform::setPrompts(std::make_unique<platform::LoggingPrompts>(std::make_unique<platform::ScriptedPrompts>(answers),
                                                                     qEnvironmentVariable("ZELMORO_PROMPT_LOG")));
    // The program's mailing and context, as main() makes them.
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::Windows windows;
    if (!app::startWindows(windows, mailing, context, {}, QApplication::applicationDirPath()))
        return 1;
    QTimer::singleShot(0, &application, [&] {
        app::JobDriver& job = *windows.job;
        app::setCommandHandler(app::CommandId::USPSTest, [&] {
            app::runUspsTest(job.homeLock(), mailing, context, [](bool) { return 1; }, [&job] { job.SortOneFileClick(); });
        });
        app::runCommand(app::CommandId::USPSTest);
        const QString status = jobdata::statusText();
        app::setExitStatus(status.contains(QStringLiteral("Finished")) && !status.contains(QStringLiteral("Cancelled")) ? 0 : 1);
        app::EndApplication();
    });
    QApplication::exec();
    return app::exitStatus();
}
