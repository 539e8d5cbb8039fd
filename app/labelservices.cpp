#include "app/labelservices.h"

#include "app/job.h"
#include "app/startup.h"
#include "shipping/labelprint.h"

namespace app {

void installLabelServices(JobDriver& job)
{
    JobServices s = job.services();
    // An unattended "NOSTOP" run answers the upload question with Yes.
    s.PrintLabels = [](bool fromJob) {
        return shipping::PrintLabels(fromJob, commandLineMode() == CommandLineMode::NoStop);
    };
    s.PrintSample = [] { shipping::PrintSample(); };
    job.setServices(std::move(s));
}

} // namespace app
