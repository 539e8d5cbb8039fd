#include "app/uspstest.h"

#include "app/job.h"
#include "app/mlrinfodlog.h"
#include "jobdata/mailcategory.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <QScopeGuard>

namespace app {

void runUspsTest(const std::function<int(bool)>& mailerStep, const std::function<void()>& job)
{
    // Every test piece sets the class and the services of its own combination; the user's settings
    // must not stay behind as the last test piece left them.
    const labels::TestCycleSnapshot users = labels::takeTestCycleSnapshot();
    const auto restore = qScopeGuard([&users] {
        jobdata::uspsTestMode = false;
        const bool changed = jobdata::mailtypeList.lines() != users.mailtype || jobdata::extrasList.lines() != users.extras;
        labels::restoreTestCycleSnapshot(users, true);
        if (!changed)
            return;
        try {
            jobdata::mailtypeList.save();
            jobdata::extrasList.save();
        } catch (const platform::FileError& e) {
            platform::warning(QString::fromUtf8(e.what()));
        }
    });
    jobdata::uspsTestMode = true;
    if (mailerStep(true) == 1)
        job();
}

void USPSTestClick()
{
    runUspsTest(&MailerInfoCaller, &SortOneFileClick);
}

} // namespace app
