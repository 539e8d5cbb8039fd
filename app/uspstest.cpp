#include "app/uspstest.h"

#include "app/job.h"
#include "app/joblock.h"
#include "app/mlrinfodlog.h"
#include "jobdata/context.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <QFile>
#include <QScopeGuard>

namespace app {

QString replaceManifestQuestion()
{
    return QStringLiteral("The tracking file of your last mailing has not been sent to USPS yet. Creating USPS test"
                          " labels replaces it, and the label information of that mailing, with those of the test"
                          " mailing, so that the tracking file of your mailing can no longer be sent.")
           + QStringLiteral("\r\rDo you want to create the test labels anyway?");
}

QString replaceManifestStopMessage()
{
    return QStringLiteral("The tracking file of your last mailing has not been sent to USPS yet, and creating USPS"
                          " test labels would replace it. The test labels were not created.")
           + QStringLiteral("\r\rPlease send the tracking file with \"Upload Tracking File to USPS\" in the File"
                            " menu first, or create the test labels when someone can answer whether to replace"
                            " it.");
}

QString testLabelsPreparingText()
{
    return QStringLiteral("Creating USPS test labels ...");
}

void runUspsTest(HomeLock& homeLock, jobdata::Mailing& mailing, jobdata::Context& context,
                 const std::function<int(bool)>& mailerStep, const std::function<void()>& job)
{
    JobLock lock(homeLock, QStringLiteral("creating USPS test labels"));
    if (!lock.held()) {
        platform::warning(lock.refusal());
        return;
    }
    if (lock.outermost())
        takeSerialsFromFiles(context.settings);
    // The test mailing's files take the place of the last mailing's: a manifest that was not sent
    // is only given up when the user says so.
    if (QFile::exists(pendingManifestPath())) {
        if (platform::runIsUnattended()) {
            platform::warning(replaceManifestStopMessage());
            return;
        }
        // Enter keeps the mailing's tracking file: replacing it takes a deliberate Yes.
        if (platform::question(replaceManifestQuestion(), platform::PromptButtons::YesNo,
                               platform::PromptDefault::Neutral)
            != platform::Answer::Yes)
            return;
    }

    // Every test piece sets the class and the services of its own combination; the user's settings
    // must not stay behind as the last test piece left them.
    jobdata::Settings& settings = context.settings;
    const labels::TestCycleSnapshot users = labels::takeTestCycleSnapshot(mailing.category, settings);
    const auto restore = qScopeGuard([&users, &mailing, &settings] {
        mailing.uspsTestMode = false;
        const bool changed = settings.mailtypeList.lines() != users.mailtype || settings.extrasList.lines() != users.extras;
        labels::restoreTestCycleSnapshot(mailing.category, settings, users, true);
        if (!changed)
            return;
        try {
            settings.mailtypeList.save();
            settings.extrasList.save();
        } catch (const platform::FileError& e) {
            platform::warning(QString::fromUtf8(e.what()));
        }
    });
    mailing.uspsTestMode = true;
    if (mailerStep(true) != 1)
        return;
    // The list is the program's own; the panel says what the job makes of it.
    jobdata::setPreparingText(testLabelsPreparingText());
    job();
}

void JobDriver::USPSTestClick()
{
    runUspsTest(m_homeLock, m_mailing, m_context, [this](bool step) { return MailerInfoCaller(m_context, step, true); },
                [this] { SortOneFileClick(); });
}

} // namespace app
