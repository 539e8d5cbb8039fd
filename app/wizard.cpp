/*
 * Leads the user through the settings dialogs and then runs the job, and connects the same dialogs
 * to the Settings menu. PrepWizard1Click decides whether the wizard may start, programWizardSteps
 * supplies the callers, and runWizard moves between them by their results. The dialogs work on the
 * job driver's own settings, so a choice made in one step can decide whether a later one is shown.
 */
#include "app/wizard.h"

#include "app/commands.h"
#include "app/extrasdlog.h"
#include "app/job.h"
#include "app/mailtypedlog.h"
#include "app/mainwindow.h"
#include "app/mlrinfodlog.h"
#include "app/moveupdatedlog.h"
#include "app/prefdlog.h"
#include "app/startup.h"
#include "app/statementdlog.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"
#include "platform/prompts.h"

namespace app {

// The callers hold the driver by reference, so it must outlive the returned steps. Its settings
// are looked up at the time of the call, not copied here.
WizardSteps programWizardSteps(JobDriver& job)
{
    WizardSteps steps;
    steps.callers[0] = [&job](bool step) { return MailTypeCaller(job.context().settings, job.mailing().category, step); };
    steps.callers[1] = [&job](bool step) { return MailerInfoCaller(job.context(), step); };
    steps.callers[2] = [&job](bool step) { return extrasCaller(job.context().settings, step); };
    steps.callers[3] = [&job](bool step) { return moveUpdateCaller(job.context().settings, step); };
    steps.callers[4] = [&job](bool step) { return StatementInformationCaller(job.context().settings, step); };
    steps.callers[5] = [&job](bool step) { return PrefsCaller(job.context().settings, step); };
    steps.runJob = [&job] { job.SortOneFileClick(); };
    return steps;
}

QList<int> runWizard(const jobdata::Settings& settings, const QStringList& commandLine, const WizardSteps& steps)
{
    QList<int> shown;
    int step = 1;
    // Holds the last direction. A skipped step leaves it unchanged and is passed the same way:
    // with class "1", Back from step 5 skips 4 and lands on 3. It starts at 1 so that a missing
    // first step leads forward.
    int r = 1;
    // Going back from step 1 gives 0, which ends the wizard without running the job.
    while (step >= 1 && step <= 7) {
        if (step == 7) {
            shown.append(7);
            if (steps.runJob)
                steps.runJob();
            break;
        }
        // Read afresh on every pass, because step 1 can change the class, also after the user has
        // gone back to it.
        const QString mailClass = jobdata::mailtype::mailClass.text(settings);
        bool skipped = !steps.callers[size_t(step - 1)];
        if (step == 4 && mailClass != u"0" && mailClass != u"4")
            skipped = true;
        if (step == 6 && commandLineWord(commandLine) == u"IDATA")
            skipped = true;
        if (!skipped) {
            shown.append(step);
            r = steps.callers[size_t(step - 1)](true);
        }
        // Any result other than 1 and -1 stops the wizard, and the job is not run.
        if (r == 1)
            ++step;
        else if (r == -1)
            --step;
        else
            break;
    }
    // A step visited again after Back is listed again.
    return shown;
}

QString wizardUnattendedMessage()
{
    return QStringLiteral("Sorry, the Preparation Wizard needs someone at the screen to fill in its windows, and no"
                          " one is there, so it was not started. The mailing was not prepared.\r\rTo prepare a"
                          " mailing with nobody at the screen, start Zelmoro with the list and NOSTOP or NOWARN.");
}

void PrepWizard1Click(JobDriver& job)
{
    // Its windows would wait for ever in a run nobody answers.
    if (platform::runIsUnattended())
        platform::warning(wizardUnattendedMessage());
    // The last mailing's unsent manifest is asked about before the screens, not after all of them.
    else if (job.askBeforeReplacingLastManifest())
        runWizard(job.context().settings, job.commandLine(), programWizardSteps(job));
    // Reached on every path, also when the wizard was refused or not started, so that the answer
    // does not carry over to a later run. It must follow runWizard, whose last step is the job the
    // answer was given for.
    job.forgetManifestAnswer();
    // Applies however the wizard ended, also after a stop halfway.
    if (commandLineHasCommand(job.commandLine()))
        TMainWindow::EndApplication();
}

// The handlers keep a reference to the driver, which must live as long as they can be called. They
// pass false for a dialog on its own and ignore its result, as there is no next step to choose.
void installSettingsCommands(JobDriver& job)
{
    setCommandHandler(CommandId::MailType,
                      [&job] { MailTypeCaller(job.context().settings, job.mailing().category, false); });
    setCommandHandler(CommandId::MailerInformation, [&job] { MailerInfoCaller(job.context(), false); });
    setCommandHandler(CommandId::ExtraServices, [&job] { extrasCaller(job.context().settings, false); });
    setCommandHandler(CommandId::MoveUpdate, [&job] { moveUpdateCaller(job.context().settings, false); });
    setCommandHandler(CommandId::StatementInfo, [&job] { StatementInformationCaller(job.context().settings, false); });
    setCommandHandler(CommandId::Preferences, [&job] { PrefsCaller(job.context().settings, false); });
}

} // namespace app
