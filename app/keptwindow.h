#pragma once
// The settings and price windows are made when first asked for and then kept: the application
// has one of each. A window holds the data it shows or changes by reference, so one asked for with
// other data (another program context, as in the tests) is made anew rather than left pointing at
// data that may be gone.
#include "app/mainwindow.h"
#include "app/shell.h"

#include <QPointer>

namespace app {

// `kept` is the window's one place; Dialog(data..., parent) makes it and shows(data...) says
// whether it was made with that data.
template <typename Dialog, typename... Data>
Dialog& keptWindow(QPointer<Dialog>& kept, QWidget* parent, Data&... data)
{
    if (kept && !kept->shows(data...))
        delete kept.data();
    if (!kept)
        kept = new Dialog(data..., parent ? parent : static_cast<QWidget*>(mainWindow()));
    return *kept;
}

} // namespace app
