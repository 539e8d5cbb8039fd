#include "jobdata/runstate.h"

namespace jobdata {

QString versionNumber;
QString versionDate;
QString programTitle;
bool legalSizeAsked = false;

} // namespace jobdata
