#pragma once
// The program's identity and the run state that every stage of a job reads: set at start-up (or
// by the command that starts a run) and read below.
#include <QDate>
#include <QString>

namespace jobdata {

extern QString versionNumber;   // "3.1.1"
extern QString versionDate;     // "Nov. 2018"
// From this day on the second reference-table set applies.
inline const QDate tableChangeDate{2018, 12, 1};
extern QString programTitle;    // the main window's caption and the start of every dialog caption
extern bool legalSizeAsked;     // the legal-size page prompt was shown since launch

} // namespace jobdata
