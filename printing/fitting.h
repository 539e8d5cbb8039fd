#pragma once
// Cutting a text to the room a line gives it.
#include <QString>
#include <functional>

namespace printing {

// The longest start of a text that fits, cut between characters (never inside a surrogate pair).
// fits says whether a start of the text fits; a start that does not fit is taken never to fit when
// made longer, as widths grow with the text, and the empty start always fits. A text that fits whole
// is measured whole once; a longer one is measured in starts of growing length only until one no
// longer fits, then by halving the distance between the longest that fits and the shortest that
// does not: a name of two million characters is measured as few times, and never longer, than one
// of a hundred.
QString fittedStart(const QString& text, const std::function<bool(const QString&)>& fits);

} // namespace printing
