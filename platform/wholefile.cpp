#include "platform/wholefile.h"

#include "platform/text.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The file a link leads to, or where it would be when the link leads nowhere yet.
QString followed(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

#ifdef Q_OS_UNIX
// The rename itself on the disk too, so that after a crash the folder names the new file. Only a
// help: a folder that cannot be synced keeps the file all the same.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

} // namespace

WholeFile::WholeFile(const QString& path, AtLink atLink)
    : m_path(path), m_target(atLink == AtLink::follow ? followed(path) : path)
{
}

WholeFile::~WholeFile()
{
    cancel();
}

bool WholeFile::failed(int error)
{
    if (m_error == 0)
        m_error = error;
    return false;
}

bool WholeFile::open(QFileDevice::Permissions permissions)
{
    const QFileInfo target(m_target);
    if (target.isDir() && !target.isSymLink())
        return failed(EISDIR);
    // A new name of its own: the file is made only where nothing is, never through a link.
    for (int attempt = 0; attempt < 100 && !m_made; ++attempt) {
        m_file.setFileName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                           + QStringLiteral(".%1.new").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
        errno = 0;
        m_made = m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
        const int error = errno;
        if (!m_made && !QFileInfo(m_file.fileName()).isSymLink() && !QFileInfo::exists(m_file.fileName()))
            return failed(error);
    }
    if (!m_made)
        return failed(EEXIST);
    if (permissions == QFileDevice::Permissions()) {
        if (target.isSymLink()) {
            const QFileInfo ledTo(target.canonicalFilePath());
            if (ledTo.isFile())
                permissions = ledTo.permissions() & m_file.permissions();
        } else if (target.exists()) {
            permissions = target.permissions();
        }
    }
    errno = 0;
    if (permissions != QFileDevice::Permissions() && !m_file.setPermissions(permissions))
        return failed(errno);
    return true;
}

bool WholeFile::write(QByteArrayView bytes)
{
    if (!m_made || !m_file.isOpen())
        return false;
    errno = 0;
    if (m_file.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    return failed(errno);
}

bool WholeFile::commit()
{
    if (!m_made || !m_file.isOpen() || m_file.error() != QFileDevice::NoError)
        return false;
#ifdef Q_OS_UNIX
    // On the disk before it takes the name: a crash never leaves an empty file in place of the old.
    errno = 0;
    if (::fsync(m_file.handle()) != 0)
        return failed(errno);
#endif
    m_file.close();
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(m_file.fileName().toStdU16String()),
                            std::filesystem::path(m_target.toStdU16String()), error);
    if (error)
        return failed(error.value());
    m_made = false;
#ifdef Q_OS_UNIX
    syncFolder(QFileInfo(m_target).absolutePath());
#endif
    return true;
}

void WholeFile::cancel()
{
    if (m_made)
        m_file.remove();
    m_made = false;
}

QString WholeFile::failureReason() const
{
    // The system's error this file kept, when it kept one (a full disk told as such); else what
    // the file itself says.
    if (m_error != 0)
        return writeFailureReason(std::error_code(m_error, std::generic_category()), m_target);
    return writeFailureReason(m_file, m_target);
}

QString WholeFile::failureMessage() const
{
    return cannotWriteMessage(m_path, failureReason());
}

void writeWholeFile(const QString& path, QByteArrayView bytes, AtLink atLink, QFileDevice::Permissions permissions)
{
    WholeFile file(path, atLink);
    if (!file.open(permissions) || !file.write(bytes) || !file.commit())
        throw FileError(file.failureMessage());
}

} // namespace platform
