#pragma once
// Where each field of page 1 of the statement forms stands: the position and width of the
// statement information dialog's edit over the form picture, in the dialogs' layout units (the
// letter page at 90 units per inch, 765 x 990). The print driver prints every value at its
// field, so the printed page matches what the mailer filled in on screen.
#include "statements/statementforms.h"

#include <QRect>
#include <QString>
#include <optional>

namespace statements {

struct FieldBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The field of a form by its edit name ("holder_name", "subtotal", ...), from the dialogs' own
// field tables; none when the form has no such field.
std::optional<FieldBox> fieldBox(StatementForm form, const QString& name);

// A rectangle of the page's layout units (765 x 990) as the device rectangle it covers when the
// page is drawn into picture: the facsimile draws its boxes with this, and the statement print
// fits each value into the same box, so a value never straddles its box's edges.
QRect unitsOnPicture(const QRect& picture, double x, double y, double width, double height);

} // namespace statements
