#include "presort/jobfiles.h"

#include "platform/folders.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace presort {

namespace {

QString supportFile(const char* name)
{
    return platform::folders().supportFolder + QLatin1String(name);
}

QString stagedFile(const char* name)
{
    return jobFolder() + QLatin1String(name);
}

// Empties the job folder of what a job killed earlier left in it; true when nothing is left. The
// lock of the job that runs now stays.
bool emptyJobFolder()
{
    QDir folder(jobFolder());
    bool emptied = true;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        emptied = (name == QLatin1String(jobLockName) || folder.remove(name)) && emptied;
    return emptied;
}

// Removes the job's working files from the job folder.
void removeStagedFiles()
{
    for (const char* name : {sortResultsName, labelFileName, manifestName})
        QFile::remove(stagedFile(name));
}

// Renames from over to in one step (the file at `to` is replaced, never missing on the way).
bool replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    return !error;
}

// Gives the file at path a second name, kept (a copy where the file system has no second names);
// the file stays at path until the job's takes its place. False when kept cannot be made; a file
// already at kept is never replaced.
bool keepAside(const QString& path, const QString& kept)
{
    std::error_code error;
    std::filesystem::create_hard_link(std::filesystem::path(path.toStdU16String()),
                                      std::filesystem::path(kept.toStdU16String()), error);
    return !error || (!QFile::exists(kept) && QFile::copy(path, kept));
}

platform::FileError notPlaced(const QString& path)
{
    return platform::FileError(QStringLiteral("Zelmoro could not put the new file \"%1\" in place of the previous"
                                              " mailing's.")
                                   .arg(path));
}

// Puts the job's files in place of the last mailing's, the sort results first: reprints read it,
// and the label data and manifest follow it. A file the job did not write is one it has none of;
// the last mailing's goes.
void placeJobFiles()
{
    for (const char* name : {sortResultsName, labelFileName, manifestName}) {
        const QString staged = stagedFile(name);
        const QString path = supportFile(name);
        if (QFile::exists(staged)) {
            if (!replaceFile(staged, path)) {
                removeStagedFiles();
                throw notPlaced(path);
            }
        } else if (qstrcmp(name, sortResultsName) != 0 && QFile::exists(path) && !QFile::remove(path)) {
            removeStagedFiles();
            throw platform::FileError(QStringLiteral("Zelmoro could not remove the file \"%1\" left by the"
                                                     " previous mailing.")
                                          .arg(path));
        }
    }
}

} // namespace

QString jobFolder()
{
    return platform::folders().supportFolder + QStringLiteral("job/");
}

QString workingFilePath(const jobdata::Mailing& mailing, const char* name)
{
    return mailing.jobFilesOpen ? stagedFile(name) : supportFile(name);
}

void openJobFiles(jobdata::Mailing& mailing)
{
    mailing.jobFilesOpen = false;
    if (!QDir().mkpath(jobFolder()) || !emptyJobFolder())
        throw platform::FileError(QStringLiteral("Zelmoro could not prepare the folder \"%1\" for the files of this"
                                                 " mailing.")
                                      .arg(jobFolder()));
    mailing.jobFilesOpen = true;
}

void commitJobFiles(jobdata::Mailing& mailing)
{
    if (!mailing.jobFilesOpen)
        return;
    mailing.jobFilesOpen = false;
    // The last mailing's manifest gets its second name before anything of it is replaced, and
    // loses it again when the job's files cannot all be put in place.
    const QString pending = supportFile(manifestName);
    const QString kept = mailing.lastManifestKeptAs;
    const bool keeping = !kept.isEmpty() && QFile::exists(pending);
    if (keeping && !keepAside(pending, kept)) {
        removeStagedFiles();
        throw platform::FileError(QStringLiteral("Zelmoro could not keep the tracking file \"%1\" of the previous"
                                                 " mailing as \"%2\", so this mailing's files did not take the place"
                                                 " of the previous mailing's.")
                                      .arg(pending, kept));
    }
    try {
        placeJobFiles();
    } catch (...) {
        if (keeping)
            QFile::remove(kept);
        throw;
    }
}

void discardJobFiles(jobdata::Mailing& mailing)
{
    if (!mailing.jobFilesOpen)
        return;
    mailing.jobFilesOpen = false;
    removeStagedFiles();
}

} // namespace presort
