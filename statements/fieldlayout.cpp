/*
 * Looks up where a form's field stands and scales page units to device pixels, so that drawing and
 * printing can share one rectangle calculation.
 */
#include "statements/fieldlayout.h"

#include <cmath>

namespace statements {

std::optional<FieldBox> fieldBox(StatementForm form, const QString& name)
{
    if (const FieldSpec* field = findField(form, name))
        return FieldBox{field->x, field->y, field->w, field->h};
    return std::nullopt;
}

QRect unitsOnPicture(const QRect& picture, double x, double y, double width, double height)
{
    const double sx = double(picture.width()) / pageWidth;
    const double sy = double(picture.height()) / pageHeight;
    const auto X = [&](double u) { return picture.left() + int(std::lround(u * sx)); };
    const auto Y = [&](double v) { return picture.top() + int(std::lround(v * sy)); };
    // Both edges are rounded from page units, so boxes that touch there neither overlap nor leave
    // a gap; QRect's second corner is inclusive, hence the - 1.
    return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
}

} // namespace statements
