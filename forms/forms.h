#pragma once
// The pictures of the program's windows, drawn for it as SVG and compiled in.
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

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

} // namespace forms
