#pragma once
// Mailer setups: named copies of the whole statement information (statement.dat, column names
// included), one file per setup in the setups folder, for mailers who prepare mail for several
// customers.
#include "jobdata/settings.h"

#include <QString>
#include <QStringList>

namespace statements {

// The setup names in the setups folder (each file "<name>.dat"), in alphabetical order without
// regard to capitals.
QStringList setupNames();
bool haveSetups();

// The setup file of a name.
QString setupPath(const QString& name);

// Why a name cannot name a setup, as the message the user reads; empty when it can. A name becomes
// a file name: it must not be empty, reach another folder, hide the file, hold characters a file
// name cannot, or differ only in letter case from an existing setup other than itself (on many
// disks the two would be one file).
QString setupNameProblem(const QString& name, const QStringList& existing);
// The existing setup a name means in any letter case; empty when none.
QString existingSetupNamed(const QString& name, const QStringList& existing);

// Writes the statement list, whole, as the setup file at path (atomically); throws
// platform::FileError.
void saveSetup(const jobdata::Settings& settings, const QString& path);
// Replaces the statement list with a setup file and repairs it as at start-up: padded to its 81
// lines, column lines of a single digit read as none, the sort-columns choice "f" unless it is a
// flag, nothing kept past the last line. Returns false (and changes nothing) when the file is gone.
bool retrieveSetup(jobdata::Settings& settings, const QString& path);

// Deletes a setup file; false when it could not be deleted (it is gone already or the disk refused).
bool deleteSetup(const QString& path);

} // namespace statements
