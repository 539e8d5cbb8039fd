#include "app/labelservices.h"

#include "app/jobservices.h"
#include "app/startup.h"
#include "shipping/labelprint.h"

namespace app {

void installLabelServices()
{
    JobServices s = jobServices();
    // An unattended "NOSTOP" run answers the upload question with Yes.
    s.PrintLabels = [](bool fromJob) {
        return shipping::PrintLabels(jobdata::currentMailing(), fromJob, commandLineMode() == CommandLineMode::NoStop);
    };
    s.PrintSample = [] { shipping::PrintSample(jobdata::currentMailing()); };
    setJobServices(std::move(s));
}

} // namespace app
