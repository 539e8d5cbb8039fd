#include "app/mainwindow.h"

#include "app/startup.h"

#include <QLabel>

namespace app {

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(programTitle);
    resize(975, 630);
    auto* heading = new QLabel(QStringLiteral("Zelmoro"), this);
    heading->setAlignment(Qt::AlignCenter);
    setCentralWidget(heading);
}

} // namespace app
