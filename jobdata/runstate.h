#pragma once
// The program's identity, which every stage may name, and the one thing a session remembers across
// its mailings.
#include <QDate>
#include <QString>

namespace jobdata {

// The program's version as its windows, papers and files name it.
inline const QString versionNumber = QStringLiteral("3.1.1");
inline const QString versionDate = QStringLiteral("Nov. 2018");
// From this day on the second reference-table set applies.
inline const QDate tableChangeDate{2018, 12, 1};
// The main window's caption and the start of every dialog caption.
inline const QString programTitle =
    QStringLiteral("Zelmoro Version ") + versionNumber + QStringLiteral(" - Updated ") + versionDate;
// The legal-size page prompt was shown since launch. One per process: the user is asked once a
// session, whichever mailing or label run asks first.
extern bool legalSizeAsked;

} // namespace jobdata
