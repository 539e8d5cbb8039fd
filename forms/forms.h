#pragma once
// The pictures of the program's windows, drawn for it as SVG and compiled in.
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QScrollArea;
class QWidget;

namespace forms {

// The names of the pictures: "banner", "mailboxes", "carton", "help", "splash", and for each stage
// "stage-<name>-idle" and "stage-<name>-active" with <name> one of stageNames().
QStringList pictureNames();
const QStringList& stageNames();   // reading, sorting, reports, saving, labels, sending

// Whether the picture exists among the compiled-in resources.
bool hasPicture(const QString& name);

// The picture rendered at the given size (in device-independent pixels, sharp on high-density
// screens); a null pixmap for an unknown name.
QPixmap picture(const QString& name, QSize size);

// The vertical scrolling box of the windows: no frame, no horizontal bar, a narrow 11-pixel
// vertical bar shown as needed over the light rectangle beside the content, a content widget kept
// at its own size and a transparent viewport. The caller names and places it and sets its widget.
QScrollArea* makeScrollBox(QWidget* parent);

} // namespace forms
