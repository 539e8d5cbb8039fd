#pragma once
// The working files of the last prepared mailing (the sort results file, the label data file and
// the pending manifest) belong together and stay until a new mailing has been prepared whole. A
// job writes its own into the job folder (supportFolder + "job/") while it runs and puts them in
// place of the last mailing's only once it has written all of them; a job that fails, or is
// killed, leaves the last mailing's files as they were.
#include "jobdata/mailing.h"

#include <QString>

namespace presort {

// The names of the three working files in the support folder.
inline constexpr char sortResultsName[] = "z$print";
inline constexpr char labelFileName[] = "z$labels";
inline constexpr char manifestName[] = "ssfFile.manifest";
// The lock a job holds in the job folder while it uses the home's serials and working files.
inline constexpr char jobLockName[] = "lock";

// supportFolder + "job/".
QString jobFolder();

// Where the working file `name` of the mailing is written and read: in the job folder while its job
// prepares its files (mailing.jobFilesOpen), in the support folder otherwise.
QString workingFilePath(const jobdata::Mailing& mailing, const char* name);

// Starts the mailing's job files: the job folder is made (or emptied of what a killed job left in
// it) and the working files are written there from now on. Throws platform::FileError when the
// folder cannot be made or emptied.
void openJobFiles(jobdata::Mailing& mailing);

// Puts the job's files in place of the last mailing's: the sort results file when the job wrote
// one, the label data file and the manifest when the job wrote them, and those it did not write
// removed, so that the last mailing's never pass for this job's. When mailing.lastManifestKeptAs
// names a file, the last mailing's pending manifest is kept there first (a name nothing else has).
// The working files are then read from the support folder again. Throws platform::FileError when a
// file cannot be kept or put in place (the job's files that are not yet in place are removed, and
// the kept manifest is only at its old place again).
void commitJobFiles(jobdata::Mailing& mailing);

// Forgets the job's files, leaving the last mailing's where they are (what else the job left in
// the job folder goes when the next job starts). Never throws.
void discardJobFiles(jobdata::Mailing& mailing);

} // namespace presort
