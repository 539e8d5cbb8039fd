#pragma once
// The printouts of the reports layer put into the program: the post-sort print run, the
// qualification report, the tags and the postal sorting lists as job services, the sorting-list
// and page setup commands, and the print selection dialog made with the main window.
class QWidget;

namespace app {

class JobDriver;

// Installs the services in the job driver; makeDialog false leaves the print selection dialog to
// be made when first shown.
void installPrintServices(JobDriver& job, QWidget* mainWindow, bool makeDialog = true);

} // namespace app
