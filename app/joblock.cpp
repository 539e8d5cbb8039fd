#include "app/joblock.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/wholefile.h"
#include "presort/presort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <QLockFile>
#endif

namespace app {

namespace {

QString lockPath()
{
    return presort::jobFolder() + QLatin1String(presort::jobLockName);
}

// The first line of what the holder wrote, as much as a message can show.
QString otherJobOf(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.left(bytes.indexOf('\n') < 0 ? 300 : bytes.indexOf('\n')).left(300)).trimmed();
}

// The folder the lock file could not be made in: the job folder, or the nearest folder above it
// that there is when it could not be made.
QString folderNotWritten()
{
    QString folder = QDir::cleanPath(presort::jobFolder());
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    return QDir::toNativeSeparators(folder);
}

#ifndef Q_OS_UNIX
QString infoPath()
{
    return lockPath() + QStringLiteral(".job");
}
#endif

} // namespace

HomeLock::HomeLock() = default;

HomeLock::~HomeLock()
{
    if (m_holders > 0)
        release();
}

// What the lock file tells the jobs that find it held: one line.
QByteArray HomeLock::description(const QString& what) const
{
    return QStringLiteral("%1, started at %2 (program %3)")
               .arg(what, m_startedText)
               .arg(QCoreApplication::applicationPid())
               .toUtf8()
           + '\n';
}

#ifdef Q_OS_UNIX

namespace {

// Holds the job folder's gate: the lock file at the path is looked at, replaced or removed only by
// the one program that holds it, so no program takes a lock file for unheld in the moment another
// has it in hand. The gate is held for a few system calls, never while a job runs; the system lets go
// of it when the program ends however it ends.
class Gate {
public:
    Gate() : m_fd(::open(QFile::encodeName(presort::jobFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Gate()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    bool open() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A new lock file holding `text` whole, locked by this program, at the lock's path in place of what
// was there (a link or a pipe planted there is replaced); its descriptor, or -1 when it cannot be
// written, with diskFull telling whether the disk had no room for it. Called with the gate held.
int placeLockFile(const QByteArray& text, bool* diskFull = nullptr)
{
    platform::WholeFile file(lockPath(), platform::AtLink::replace);
    int fd = -1;
    if (file.open(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(text)) {
        // A second descriptor of the same open file holds the lock once the file is in place.
        fd = ::fcntl(file.file().handle(), F_DUPFD_CLOEXEC, 0);
        if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !file.commit())) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0 && diskFull)
        *diskFull = file.failureReason() == platform::diskFullReason();
    return fd;
}

// What is at the lock's path when it is not a lock file: nothing that holds a lock, or a folder.
enum class Found { nothing, lockFile, folder };

// Opens what is at the lock's path without waiting: a pipe planted there would keep a plain open
// waiting for a writer for ever. Only a plain file can be a lock file; a link is never followed.
Found openFound(int& fd)
{
    fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return Found::lockFile;
    const bool folder = fd >= 0 && S_ISDIR(st.st_mode);
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    return folder ? Found::folder : Found::nothing;
}

} // namespace

HomeLock::Taken HomeLock::acquire(const QByteArray& text, QString& otherJob)
{
    otherJob.clear();
    errno = 0;
    if (!QDir().mkpath(presort::jobFolder()))
        return errno == ENOSPC || errno == EDQUOT ? Taken::DiskFull : Taken::CannotWrite;
    const Gate gate;
    if (!gate.open())
        return Taken::CannotWrite;
    int found = -1;
    // A folder at the lock's path that holds nothing is one no job made: it goes. One that holds
    // something is not Zelmoro's to remove.
    if (openFound(found) == Found::folder && !QDir().rmdir(lockPath()))
        return Taken::InTheWay;
    if (found >= 0 && ::flock(found, LOCK_EX | LOCK_NB) != 0) {
        char bytes[512];
        const ssize_t n = ::pread(found, bytes, sizeof bytes, 0);
        otherJob = n > 0 ? otherJobOf(QByteArray(bytes, qsizetype(n))) : QString();
        ::close(found);
        return Taken::HeldByAnother;
    }
    // No lock file, or one a job that ended without letting go of it (it was killed) left.
    bool diskFull = false;
    m_lockFile = placeLockFile(text, &diskFull);
    if (found >= 0)
        ::close(found);
    return m_lockFile >= 0 ? Taken::Yes : diskFull ? Taken::DiskFull : Taken::CannotWrite;
}

void HomeLock::write(const QByteArray& text)
{
    if (m_lockFile < 0)
        return;
    // A new file with the new words takes the old one's place; the lock is held on both meanwhile.
    // What is written only names the job for others: when it cannot be written the old words stay.
    const Gate gate;
    if (!gate.open())
        return;
    const int placed = placeLockFile(text);
    if (placed < 0)
        return;
    ::close(m_lockFile);
    m_lockFile = placed;
}

void HomeLock::release()
{
    if (m_lockFile < 0)
        return;
    {
        // The lock file goes with the job, so that it names no job that has ended.
        const Gate gate;
        ::unlink(QFile::encodeName(lockPath()).constData());
        ::close(m_lockFile);
    }
    m_lockFile = -1;
}

#else

HomeLock::Taken HomeLock::acquire(const QByteArray& text, QString& otherJob)
{
    otherJob.clear();
    if (!QDir().mkpath(presort::jobFolder()))
        return Taken::CannotWrite;
    auto file = std::make_unique<QLockFile>(lockPath());
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        if (file->error() != QLockFile::LockFailedError)
            return Taken::CannotWrite;
        QFile info(infoPath());
        otherJob = info.open(QIODevice::ReadOnly) ? otherJobOf(info.read(512)) : QString();
        return Taken::HeldByAnother;
    }
    m_lockFile = std::move(file);
    write(text);
    return Taken::Yes;
}

void HomeLock::write(const QByteArray& text)
{
    // What is written only names the job for others: when it cannot be written the old words stay.
    try {
        platform::writeWholeFile(infoPath(), text, platform::AtLink::replace);
    } catch (const platform::FileError&) {
    }
}

void HomeLock::release()
{
    QFile::remove(infoPath());
    m_lockFile.reset();
}

#endif

JobLock::JobLock(HomeLock& home, const QString& what) : m_home(home)
{
    if (m_home.m_holders > 0) {
        m_held = true;
        ++m_home.m_holders;
        return;
    }
    m_home.m_startedText = platform::now().toString(QStringLiteral("h:mm:ss AP"));
    QString otherJob;
    switch (m_home.acquire(m_home.description(what), otherJob)) {
    case HomeLock::Taken::Yes:
        m_held = true;
        m_outermost = true;
        m_home.m_holders = 1;
        return;
    case HomeLock::Taken::HeldByAnother:
        m_refusal = jobRunningMessage(otherJob);
        return;
    case HomeLock::Taken::CannotWrite:
        m_refusal = lockFolderNotWritableMessage(folderNotWritten());
        return;
    case HomeLock::Taken::DiskFull:
        m_refusal = lockFolderFullMessage(folderNotWritten());
        return;
    case HomeLock::Taken::InTheWay:
        m_refusal = lockFileInTheWayMessage(QDir::toNativeSeparators(QDir::cleanPath(lockPath())));
        return;
    }
}

JobLock::~JobLock()
{
    if (!m_held)
        return;
    if (--m_home.m_holders == 0)
        m_home.release();
}

void JobLock::describe(const QString& what)
{
    // A job inside another (the job of a test-label run) leaves the outer one's words.
    if (m_outermost)
        m_home.write(m_home.description(what));
}

QString jobRunningMessage(const QString& otherJob)
{
    const QString which = otherJob.isEmpty() ? QString() : QStringLiteral(" (") + otherJob + u')';
    return QStringLiteral("Sorry, another Zelmoro job is using your tracking numbers and mailing files right now")
           + which + QStringLiteral(".\r\rOnly one job at a time may hand out tracking numbers, so this one was not"
                                    " started. Please wait until the other job has finished, then try again.");
}

QString lockFolderNotWritableMessage(const QString& folder)
{
    return QStringLiteral("Sorry, Zelmoro cannot write in the folder \"%1\", so this job was not started.\r\rZelmoro"
                          " keeps its working files there while a job runs. Please make sure you may write in"
                          " that folder, then try again.")
        .arg(folder);
}

QString lockFolderFullMessage(const QString& folder)
{
    return QStringLiteral("Sorry, Zelmoro cannot write in the folder \"%1\", so this job was not started.\r\r")
               .arg(folder)
           + platform::diskFullReason();
}

QString lockFileInTheWayMessage(const QString& path)
{
    return QStringLiteral("Sorry, Zelmoro cannot make the file \"%1\", which it keeps while a job runs: a folder of"
                          " that name is in its place, so this job was not started.\r\rPlease move that folder"
                          " elsewhere, then try again.")
        .arg(path);
}

} // namespace app
