#include "platform/filestream.h"

#include "platform/text.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace platform {

namespace {

// What goes to disk at a time: large enough that writes are few, small beside a whole list.
constexpr qsizetype chunkBytes = 256 * 1024;

} // namespace

ReplacingFile::ReplacingFile(const QString& path) : m_path(path) {}

ReplacingFile::~ReplacingFile()
{
    if (m_made)
        m_file.remove();
}

bool ReplacingFile::open()
{
    const QFileInfo target(m_path);
    if (target.isDir() && !target.isSymLink()) {
        m_failure = QString::fromStdString(std::make_error_code(std::errc::is_a_directory).message());
        return false;
    }
    // A new name of its own: the file is made only where nothing is, never through a link.
    for (int attempt = 0; attempt < 100 && !m_made; ++attempt) {
        m_file.setFileName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                           + QStringLiteral(".%1.new").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
        m_made = m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
        if (!m_made && !QFileInfo(m_file.fileName()).isSymLink() && !QFileInfo::exists(m_file.fileName()))
            return false;
    }
    // The permissions of the file replaced, not those of a link or of what a link leads to.
    if (m_made && target.exists() && !target.isSymLink() && !m_file.setPermissions(target.permissions()))
        return false;
    return m_made;
}

bool ReplacingFile::commit()
{
    if (!m_made || !m_file.isOpen() || m_file.error() != QFileDevice::NoError)
        return false;
#ifdef Q_OS_UNIX
    // On the disk before it takes the name: a crash never leaves an empty file in place of the old.
    if (::fsync(m_file.handle()) != 0)
        return false;
#endif
    m_file.close();
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(m_file.fileName().toStdU16String()),
                            std::filesystem::path(m_path.toStdU16String()), error);
    if (error) {
        m_failure = QString::fromStdString(error.message());
        return false;
    }
    m_made = false;
    return true;
}

QString ReplacingFile::failureReason() const
{
    return m_failure.isEmpty() ? writeFailureReason(m_file, m_path) : m_failure;
}

AtomicFileStream::AtomicFileStream(const QString& path) : m_path(path), m_file(path)
{
    // Unbuffered, as writeFileAtomically: a buffered QSaveFile commits a short file when its last
    // flush fails; the chunks here are large, so writing through costs nothing.
    errno = 0;   // each call below starts clean, so that a failure reads its own error
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    m_buffer.reserve(chunkBytes + chunkBytes / 4);
}

void AtomicFileStream::written()
{
    if (m_buffer.size() >= chunkBytes)
        writeBuffer();
}

void AtomicFileStream::commit()
{
    writeBuffer();
    errno = 0;
    if (!m_file.commit())
        fail();
}

void AtomicFileStream::writeBuffer()
{
    errno = 0;
    if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
        fail();
    m_buffer.resize(0);
}

void AtomicFileStream::fail()
{
    throw FileError(cannotWriteMessage(m_file, m_path));
}

OrderedLineFile::OrderedLineFile(const QString& path, qsizetype lineCount, Encode encode, QByteArrayView start,
                                 QByteArrayView lineEnd)
    : m_file(path), m_encode(encode), m_lineEnd(lineEnd.toByteArray()), m_count(std::max<qsizetype>(lineCount, 0))
{
    m_file.buffer().append(start);
}

void OrderedLineFile::appendWaiting()
{
    while (m_next < m_count && size_t(m_next) < m_waiting.size() && m_waiting[size_t(m_next)]) {
        m_file.buffer().append(m_early[size_t(m_next)]);
        m_early[size_t(m_next)] = QByteArray();
        m_waiting[size_t(m_next)] = false;
        ++m_next;
    }
}

void OrderedLineFile::put(qsizetype number, QStringView line)
{
    QByteArray& out = lineBuffer(number);
    m_encode(out, line);
    out.append(m_lineEnd);
    lineEnded(number);
}

void OrderedLineFile::put(qsizetype number, QByteArrayView bytes)
{
    // The bytes and the line feed in one step: a label file takes one such line for every piece.
    QByteArray& out = lineBuffer(number);
    const qsizetype at = out.size();
    out.resize(at + bytes.size() + m_lineEnd.size());
    char* const to = out.data() + at;
    if (!bytes.isEmpty())   // an empty view may have no data at all
        std::memcpy(to, bytes.data(), size_t(bytes.size()));
    std::memcpy(to + bytes.size(), m_lineEnd.constData(), size_t(m_lineEnd.size()));
    lineEnded(number);
}

QByteArray& OrderedLineFile::lineBuffer(qsizetype number)
{
    if (number < m_next || number >= m_count)
        throw std::out_of_range("line " + std::to_string(number) + " of the file was handed over twice or does not exist.");
    if (number == m_next)
        return m_file.buffer();
    if (m_early.empty()) {
        m_early.resize(size_t(m_count));
        m_waiting.assign(size_t(m_count), false);
    }
    if (m_waiting[size_t(number)])
        throw std::out_of_range("line " + std::to_string(number) + " of the file was handed over twice.");
    return m_early[size_t(number)];
}

void OrderedLineFile::lineEnded(qsizetype number)
{
    if (number != m_next) {
        m_waiting[size_t(number)] = true;
        return;
    }
    ++m_next;
    appendWaiting();
    m_file.written();
}

void OrderedLineFile::commit()
{
    while (m_next < m_count) {
        if (size_t(m_next) < m_waiting.size() && m_waiting[size_t(m_next)]) {
            appendWaiting();
        } else {
            m_file.buffer().append(m_lineEnd);
            ++m_next;
        }
        m_file.written();
    }
    m_file.commit();
}

void forEachFileLine(const QString& path, const std::function<void(QByteArrayView)>& take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QByteArray block(chunkBytes, Qt::Uninitialized);
    QByteArray partial;          // the start of a line that goes on in the next block
    bool afterCr = false;        // the last block ended in CR: a LF first in the next one is its pair
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
        if (got == 0)
            break;
        const char* data = block.constData();
        qsizetype start = 0;
        if (afterCr && data[0] == '\n')
            start = 1;
        afterCr = false;
        for (qsizetype i = start; i < got; ++i) {
            // The next line end: the nearer of the next LF and a CR before it.
            const char* lf = static_cast<const char*>(std::memchr(data + i, '\n', size_t(got - i)));
            const qsizetype end = lf ? lf - data : got;
            const char* cr = static_cast<const char*>(std::memchr(data + i, '\r', size_t(end - i)));
            i = cr ? cr - data : end;
            if (i == got)
                break;
            const char c = data[i];
            const QByteArrayView piece(data + start, i - start);
            if (partial.isEmpty()) {
                take(piece);
            } else {
                partial += piece;
                take(partial);
                partial.clear();
            }
            if (c == '\r') {
                if (i + 1 < got && data[i + 1] == '\n')
                    ++i;
                else if (i + 1 == got)
                    afterCr = true;
            }
            start = i + 1;
        }
        partial.append(data + start, got - start);
    }
    if (!partial.isEmpty())
        take(partial);
}

} // namespace platform
