#pragma once
// The preparation wizard: the settings dialogs in a fixed order, each a step with Next (and Back
// where it has one), then the job. The Settings menu shows the same dialogs alone.
#include <QStringList>
#include <array>
#include <functional>

namespace jobdata {
struct Settings;
} // namespace jobdata

namespace app {

class JobDriver;

// A step's caller: shows its dialog (true: as a wizard step) and returns 1 to go on, -1 to go back
// and 0 to stop.
using StepCaller = std::function<int(bool wizardStep)>;

// The callers of the six setting steps in their order: mailing categories, mailer and post office,
// extra services, move-update methods, statement information, preferences. A step whose dialog is
// not there (an empty caller) is passed over in the direction the wizard was moving.
struct WizardSteps {
    std::array<StepCaller, 6> callers;
    std::function<void()> runJob;
};

// The steps of the program as built so far, ending with the job of the job driver.
WizardSteps programWizardSteps(JobDriver& job);

// Runs the wizard over the steps: the move-update step only for Marketing Mail and Parcel Select
// Lightweight (the class as the steps before it left the settings), the preferences step not when
// the command line asked for "IDATA". Returns the numbers of the steps shown, in order, 7 standing
// for the job.
QList<int> runWizard(const jobdata::Settings& settings, const QStringList& commandLine, const WizardSteps& steps);

// "Preparation Wizard", the carton and the "IDATA" command line: the wizard, and the end of the
// program afterwards when the program was started with a list and a word. In an unattended run the
// wizard is not started: its windows need the user; the message says so.
void PrepWizard1Click(JobDriver& job);
QString wizardUnattendedMessage();

// Registers the Settings menu items of the dialogs built so far; they show the settings of the job
// driver's context, as the wizard does.
void installSettingsCommands(JobDriver& job);

} // namespace app
