#pragma once
// Whether the columns chosen for the 19 roles are enough to read and to write back the mailing
// list, and the words the column identification uses to tell the user what is wrong: the check's
// messages, the labels of the role boxes, and the warning when an output column takes the place of
// an input column.
#include "listio/columns.h"

#include <QString>
#include <vector>

namespace listio {

// The first rule a choice breaks, with the box to point the user at. Rules 1 to 11 are the
// missing and too narrow columns; rule 12: an output column (tracking, sequence, sack or bundle
// numbers, which the list writers fill) is also the column of another role, whose values the
// writers would overwrite.
struct ColumnChoiceFault {
    int rule = 0;              // 0: the choice stands
    Role box = Role::firstName;
    Role other = Role::firstName;   // rule 12: the role whose column the output role shares
};

// Rules in order; the ZIP rule (6) is tested in every case and takes the place of an earlier
// failure; the later rules are tested only while nothing failed. fieldWidths: the widths of a
// dBase table's fields (not used for other kinds).
ColumnChoiceFault columnChoiceFault(const ColumnRoles& roles, const QString& kind, const RoleBoxes& boxes,
                                    const std::vector<int>& fieldWidths = {});

// The message of a failed rule (paragraphs separated by two carriage returns).
QString columnChoiceMessage(const ColumnChoiceFault& fault, const RoleBoxes& boxes);

// The label of a role's box as the dialog shows it ("First Name:", ... "Bundle #s:"); the serial box
// reads "Tracking #s:" when it stands for earlier tracking numbers.
QString roleLabel(Role role, const RoleBoxes& boxes = {});

// The names the warnings give the roles' columns: "first name" ... "delivery point code" for the
// input roles, "tracking number", "sequence number", "sack", "bundle" for the output roles.
QString inputRoleName(Role role);
QString outputRoleName(Role role);
inline bool isOutputRole(Role role)
{
    return int(role) >= int(Role::tracking);
}

// The warning shown when the user gives an output role (changed) the column of an input role
// (cleared); empty text when the pair needs no warning. The help topic named depends on the kind.
QString fieldWarningMessage(Role changed, Role cleared, const QString& kind);

} // namespace listio
