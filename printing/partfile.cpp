#include "printing/partfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace printing {

namespace {

const QString partPattern = QStringLiteral(".zelmoro-print-*.part");

#ifdef Q_OS_UNIX
// Whether the open file fd is still the file at path (and not one put there since it was opened).
bool stillAt(int fd, const QString& path)
{
    struct stat opened {};
    struct stat there {};
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &there) == 0
           && opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}
#endif

} // namespace

PartFile::~PartFile()
{
    release();
}

bool PartFile::create(const QString& folder)
{
    release();
    // A file another program's clean-up takes between its making and its locking here is made
    // again under another name.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QTemporaryFile temporary(folder + QStringLiteral(".zelmoro-print-XXXXXX.part"));
        if (!temporary.open())
            return false;
        temporary.setAutoRemove(false);
        const QString path = temporary.fileName();
#ifdef Q_OS_UNIX
        // The lock goes with the open file, so a duplicate of its descriptor keeps it after the
        // temporary file object closes its own.
        const int lock = ::fcntl(temporary.handle(), F_DUPFD_CLOEXEC, 0);
        temporary.close();
        if (lock < 0) {
            QFile::remove(path);
            return false;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || !stillAt(lock, path)) {
            ::close(lock);
            continue;
        }
        m_lock = lock;
#endif
        m_path = path;
        return true;
    }
    return false;
}

void PartFile::release()
{
#ifdef Q_OS_UNIX
    if (m_lock >= 0)
        ::close(m_lock);
#endif
    m_lock = -1;
    m_path.clear();
}

void PartFile::remove()
{
    // Removed while still locked, so that no other program's clean-up ever finds it free.
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    release();
}

void removeAbandonedPartFiles(const QString& folder)
{
#ifdef Q_OS_UNIX
    const QDir dir(folder);
    for (const QString& name : dir.entryList({partPattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held by the program that writes it: left alone. Free: nobody writes it any more, and
        // it is removed while locked here, so no program starting a document can take it meanwhile.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && stillAt(fd, path))
            ::unlink(QFile::encodeName(path).constData());
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace printing
