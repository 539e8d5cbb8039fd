#pragma once
// The move-update boxes of PS Forms 3602 and 3600, marked from the move-update methods ticked in
// the settings.
#include "jobdata/settings.h"

#include <QString>

namespace statements {

// Each mark is "X" or empty.
struct MoveUpdateMarks {
    QString ancillary, ncoa, acs, alternative, multiple, onecode, na;
    friend bool operator==(const MoveUpdateMarks&, const MoveUpdateMarks&) = default;
};

// The marks of the methods in the move-update list. More than one counted method marks "more
// than one method" alone; "Or Current Resident" (not applicable) is never counted and keeps its
// mark.
MoveUpdateMarks moveUpdateSetup(const jobdata::Settings& settings);

} // namespace statements
