#include "statements/fieldlayout.h"

namespace statements {

std::optional<FieldBox> fieldBox(StatementForm form, const QString& name)
{
    if (const FieldSpec* field = findField(form, name))
        return FieldBox{field->x, field->y, field->w};
    return std::nullopt;
}

} // namespace statements
