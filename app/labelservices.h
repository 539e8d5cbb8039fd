#pragma once
// The shipping labels as job services: the label run and the sample labels.
namespace app {
class JobDriver;
void installLabelServices(JobDriver& job);
} // namespace app
