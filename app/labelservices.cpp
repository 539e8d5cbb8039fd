#include "app/labelservices.h"

#include "app/job.h"
#include "app/startup.h"
#include "shipping/labelprint.h"

namespace app {

void installLabelServices(JobDriver& job)
{
    JobServices s = job.services();
    // An unattended "NOSTOP" run answers the upload question with Yes.
    s.PrintLabels = [&job](bool fromJob) {
        return shipping::PrintLabels(job.mailing(), job.context().settings, fromJob,
                                     commandLineMode(job.commandLine()) == CommandLineMode::NoStop);
    };
    s.PrintSample = [&job] { shipping::PrintSample(job.mailing(), job.context().settings); };
    job.setServices(std::move(s));
}

} // namespace app
