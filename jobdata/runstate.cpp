#include "jobdata/runstate.h"

namespace jobdata {

bool legalSizeAsked = false;

} // namespace jobdata
