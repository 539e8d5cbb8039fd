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

bool HomeLock::acquire(QString& otherJob)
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
    m_lockFile = fd;
    return true;
}

void HomeLock::write(const QByteArray& text)
{
    if (m_lockFile < 0)
        return;
    // What is written only names the job for others; the lock holds whatever it says.
    if (::ftruncate(m_lockFile, 0) != 0 || text.isEmpty())
        return;
    [[maybe_unused]] const ssize_t written = ::pwrite(m_lockFile, text.constData(), std::size_t(text.size()), 0);
}

void HomeLock::release()
{
    if (m_lockFile < 0)
        return;
    write({});
    ::flock(m_lockFile, LOCK_UN);
    ::close(m_lockFile);
    m_lockFile = -1;
}

#else

bool HomeLock::acquire(QString& otherJob)
{
    auto file = std::make_unique<QLockFile>(lockPath());
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        QFile info(infoPath());
        otherJob = info.open(QIODevice::ReadOnly) ? otherJobOf(info.read(512)) : QString();
        return false;
    }
    m_lockFile = std::move(file);
    return true;
}

void HomeLock::write(const QByteArray& text)
{
    QFile info(infoPath());
    if (info.open(QIODevice::WriteOnly | QIODevice::Truncate))
        info.write(text);
}

void HomeLock::release()
{
    write({});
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
    QDir().mkpath(presort::jobFolder());
    QString otherJob;
    if (!m_home.acquire(otherJob)) {
        m_refusal = jobRunningMessage(otherJob);
        return;
    }
    m_held = true;
    m_outermost = true;
    m_home.m_holders = 1;
    m_home.m_startedText = platform::now().toString(QStringLiteral("h:mm:ss AP"));
    m_home.write(m_home.description(what));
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

} // namespace app
