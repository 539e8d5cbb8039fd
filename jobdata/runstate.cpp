#include "jobdata/runstate.h"

namespace jobdata {

QString versionNumber;
QString versionDate;
QDate tableChangeDate;
QString programTitle;
bool legalSizeAsked = false;
QString currentSetupFile;

} // namespace jobdata
