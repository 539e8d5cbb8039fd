#pragma once
// Where the program finds its resources and keeps the user's settings and working files.
// Every folder text ends in "/".
#include <QString>

namespace platform {

struct Folders {
    QString resourceFolder;    // <prefix>/share/zelmoro/ beside <prefix>/bin/zelmoro
    QString helpFolder;        // resourceFolder + "help/"
    QString bitmapsFolder;     // resourceFolder + "bitmaps/"
    QString tableFolder;       // resourceFolder + "firsttables/" or "secondtables/", chosen by date
    QString supportFolder;     // the per-user data folder of "Zelmoro"
    QString userTablesFolder;  // supportFolder + "tables/"
    QString setupsFolder;      // supportFolder + "mailers/"
    QString listFolder;        // the user's Documents folder
};

// The folders in use (empty texts until computeFolders has run).
Folders& folders();

// Computes every folder except tableFolder from the executable's folder and the user's home
// (read from the environment at the time of the call, so tests can point HOME elsewhere).
Folders computeFolders(const QString& executableFolder);

// The resource folder for an executable folder: its final "bin" replaced by "share/zelmoro".
QString resourceFolderFor(const QString& executableFolder);

// Creates a folder with its missing parents; the support folders are made readable by the owner
// only, as they can hold the upload password. Returns false on failure.
bool makeFolder(const QString& path, bool ownerOnly);

} // namespace platform
