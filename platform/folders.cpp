/*
 * Derives the program's folder texts from the executable's place, the environment and the home
 * folder. computeFolders() returns a fresh value and does not touch the shared one behind
 * folders(); the caller has to store it there. Its tableFolder is left empty, so it has to be set
 * after that, not before.
 */
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {

namespace {
QString withSlash(QString path)
{
    path = QDir::cleanPath(path);
    // cleanPath drops a trailing slash except for the root "/", which must not become "//".
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}
} // namespace

Folders& folders()
{
    static Folders current;
    return current;
}

QString resourceFolderFor(const QString& executableFolder)
{
    QString dir = QDir::cleanPath(executableFolder);
    // "/usr/bin" gives "/usr/share/zelmoro/"; a folder not ending in "/bin" gets the share path
    // appended as it is.
    if (dir.endsWith(QStringLiteral("/bin")))
        dir.chop(4);
    return withSlash(dir + QStringLiteral("/share/zelmoro"));
}

Folders computeFolders(const QString& executableFolder)
{
    Folders f;
    f.resourceFolder = resourceFolderFor(executableFolder);
    f.helpFolder = f.resourceFolder + QStringLiteral("help/");
    f.bitmapsFolder = f.resourceFolder + QStringLiteral("bitmaps/");

    // The data folder of XDG_DATA_HOME (or ~/.local/share) named after the program.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, or the folder would depend on the working
    // directory.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    f.supportFolder = withSlash(dataHome + QStringLiteral("/Zelmoro"));
    f.userTablesFolder = f.supportFolder + QStringLiteral("tables/");
    f.setupsFolder = f.supportFolder + QStringLiteral("mailers/");

    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    f.listFolder = withSlash(documents);
    return f;
}

bool makeFolder(const QString& path, bool ownerOnly)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(path))
        return false;
    if (ownerOnly)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace platform
