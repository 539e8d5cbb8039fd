#pragma once
// The printouts of the reports layer put into the program: the post-sort print run, the
// qualification report, the tags and the postal sorting lists as job services, the sorting-list
// and page setup commands, and the print selection dialog made with the main window.
class QWidget;

namespace app {

void installPrintServices(QWidget* mainWindow);

} // namespace app
