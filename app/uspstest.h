#pragma once
// "Create USPS Test Labels": the mailer and post office step, then a whole job on the USPS test
// list in test mode, after which the user's own mailing categories and extra services are back.
#include <QString>
#include <functional>

namespace jobdata {
struct Context;
struct Mailing;
} // namespace jobdata

namespace app {

class HomeLock;

// The question before a test run replaces a manifest that was not uploaded, and the message that
// stops an unattended run instead.
QString replaceManifestQuestion();
QString replaceManifestStopMessage();
// What the progress panel's heading says while the test labels are made.
QString testLabelsPreparingText();

// The run over its two steps on the mailing and the settings of the context: the mailer step
// (given whether it is a wizard step; 1 means Next) and the job. Test mode is on while they run and off afterwards, however they end; the user's
// class, price and size categories, piece weight, extra services and mail category are put back
// in memory, and so is the settings file of the mailing categories, which keeps the next tracking
// serial the test pieces left. The run holds the home's job lock (another job running: it ends at
// once with the message that says so), and asks before its files replace a pending manifest.
void runUspsTest(HomeLock& homeLock, jobdata::Mailing& mailing, jobdata::Context& context,
                 const std::function<int(bool)>& mailerStep, const std::function<void()>& job);

} // namespace app
