#pragma once
// The main window of the program.
#include <QMainWindow>

namespace app {

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
};

} // namespace app
