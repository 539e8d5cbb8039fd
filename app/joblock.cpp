#include "app/joblock.h"

#include "platform/clock.h"
#include "presort/presort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <QLockFile>
#include <memory>
#endif

namespace app {

namespace {

// The lock of this program: how many jobs inside one another hold it, and when the outermost began.
// One per process: the lock stands for this process among the programs working in the same home.
int holders = 0;
QString startedText;

QString lockPath()
{
    return presort::jobFolder() + QLatin1String(presort::jobLockName);
}

// What the lock file tells the jobs that find it held: one line.
QByteArray description(const QString& what)
{
    return QStringLiteral("%1, started at %2 (program %3)")
               .arg(what, startedText)
               .arg(QCoreApplication::applicationPid())
               .toUtf8()
           + '\n';
}

// The first line of what the holder wrote, as much as a message can show.
QString otherJobOf(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.left(bytes.indexOf('\n') < 0 ? 300 : bytes.indexOf('\n')).left(300)).trimmed();
}

#ifdef Q_OS_UNIX

// The open lock file while this program holds it; flock is let go by the system with the last
// descriptor, when the program ends however it ends. One per process, as the count above.
int lockFile = -1;

bool acquire(QString& otherJob)
{
    const QByteArray path = QFile::encodeName(lockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        otherJob = QString();
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char bytes[512];
        const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
        otherJob = n > 0 ? otherJobOf(QByteArray(bytes, qsizetype(n))) : QString();
        ::close(fd);
        return false;
    }
    lockFile = fd;
    return true;
}

void write(const QByteArray& text)
{
    if (lockFile < 0)
        return;
    // What is written only names the job for others; the lock holds whatever it says.
    if (::ftruncate(lockFile, 0) != 0 || text.isEmpty())
        return;
    [[maybe_unused]] const ssize_t written = ::pwrite(lockFile, text.constData(), std::size_t(text.size()), 0);
}

void release()
{
    if (lockFile < 0)
        return;
    write({});
    ::flock(lockFile, LOCK_UN);
    ::close(lockFile);
    lockFile = -1;
}

#else

// Elsewhere a lock file whose program is no longer running counts as left behind and is taken over.
// One per process, as the count above.
std::unique_ptr<QLockFile> lockFile;

QString infoPath()
{
    return lockPath() + QStringLiteral(".job");
}

bool acquire(QString& otherJob)
{
    auto file = std::make_unique<QLockFile>(lockPath());
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        QFile info(infoPath());
        otherJob = info.open(QIODevice::ReadOnly) ? otherJobOf(info.read(512)) : QString();
        return false;
    }
    lockFile = std::move(file);
    return true;
}

void write(const QByteArray& text)
{
    QFile info(infoPath());
    if (info.open(QIODevice::WriteOnly | QIODevice::Truncate))
        info.write(text);
}

void release()
{
    write({});
    lockFile.reset();
}

#endif

} // namespace

JobLock::JobLock(const QString& what)
{
    if (holders > 0) {
        m_held = true;
        ++holders;
        return;
    }
    QDir().mkpath(presort::jobFolder());
    QString otherJob;
    if (!acquire(otherJob)) {
        m_refusal = jobRunningMessage(otherJob);
        return;
    }
    m_held = true;
    m_outermost = true;
    holders = 1;
    startedText = platform::now().toString(QStringLiteral("h:mm:ss AP"));
    write(description(what));
}

JobLock::~JobLock()
{
    if (!m_held)
        return;
    if (--holders == 0)
        release();
}

void JobLock::describe(const QString& what)
{
    // A job inside another (the job of a test-label run) leaves the outer one's words.
    if (m_outermost)
        write(description(what));
}

QString jobRunningMessage(const QString& otherJob)
{
    const QString which = otherJob.isEmpty() ? QString() : QStringLiteral(" (") + otherJob + u')';
    return QStringLiteral("Sorry, another Zelmoro job is using your tracking numbers and mailing files right now")
           + which + QStringLiteral(".\r\rOnly one job at a time may hand out tracking numbers, so this one was not"
                                    " started. Please wait until the other job has finished, then try again.");
}

} // namespace app
