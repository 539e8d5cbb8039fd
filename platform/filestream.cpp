/*
 * Streams output files through a memory buffer into a WholeFile and reads files back line by line
 * in blocks of the same size. Callers append to the stream's buffer and report it with written(),
 * which writes only past a threshold; commit() flushes the rest before the file takes its place.
 * OrderedLineFile sits on top: its next expected line goes straight into that buffer, and a line
 * ahead of its turn is parked until the gap closes. Failures surface as exceptions.
 */
#include "platform/filestream.h"

#include "platform/text.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

// What goes to disk at a time: large enough that writes are few, small beside a whole list.
constexpr qsizetype chunkBytes = 256 * 1024;

} // namespace

AtomicFileStream::AtomicFileStream(const QString& path, AtLink atLink) : m_file(path, atLink)
{
    if (!m_file.open())
        fail();
    // The spare quarter lets the line that carries the buffer past chunkBytes usually fit without
    // a reallocation.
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
    if (!m_file.commit())
        fail();
}

void AtomicFileStream::writeBuffer()
{
    if (!m_buffer.isEmpty() && !m_file.write(m_buffer))
        fail();
    // resize(0) keeps the reserved memory for the next chunk, which clear() would give back.
    m_buffer.resize(0);
}

void AtomicFileStream::fail()
{
    throw FileError(m_file.failureMessage());
}

OrderedLineFile::OrderedLineFile(const QString& path, AtLink atLink, qsizetype lineCount, Encode encode,
                                 QByteArrayView start, QByteArrayView lineEnd)
    : m_file(path, atLink), m_encode(encode), m_lineEnd(lineEnd.toByteArray()), m_count(std::max<qsizetype>(lineCount, 0))
{
    // The start bytes are no line of their own: they are not counted in lineCount and get no line
    // end.
    m_file.buffer().append(start);
}

void OrderedLineFile::appendWaiting()
{
    while (m_next < m_count && size_t(m_next) < m_waiting.size() && m_waiting[size_t(m_next)]) {
        m_file.buffer().append(m_early[size_t(m_next)]);
        // Frees the parked copy at once, so memory holds only lines still waiting.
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
    // Taken after the resize, which may move the buffer's memory.
    char* const to = out.data() + at;
    if (!bytes.isEmpty())   // an empty view may have no data at all
        std::memcpy(to, bytes.data(), size_t(bytes.size()));
    std::memcpy(to + bytes.size(), m_lineEnd.constData(), size_t(m_lineEnd.size()));
    lineEnded(number);
}

QByteArray& OrderedLineFile::lineBuffer(qsizetype number)
{
    // A number below m_next has already gone into the stream and can no longer be replaced.
    if (number < m_next || number >= m_count)
        throw std::out_of_range("line " + std::to_string(number) + " of the file was handed over twice or does not exist.");
    if (number == m_next)
        return m_file.buffer();
    // Sized once for the whole file, so a file handed over strictly in order never pays for these
    // vectors. The flags are separate from the bytes because they, not the content, say whether a
    // line is there.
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
    // Advance first: appendWaiting() starts looking at the line after the one just completed.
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
        // Called on each round so that a long run of missing lines is streamed too and does not
        // pile up in the buffer.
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
        // The line was already handed over at the CR, so its LF is skipped and not taken for an
        // empty line.
        if (afterCr && data[0] == '\n')
            start = 1;
        afterCr = false;
        for (qsizetype i = start; i < got; ++i) {
            // The next line end: the nearer of the next LF and a CR before it.
            const char* lf = static_cast<const char*>(std::memchr(data + i, '\n', size_t(got - i)));
            const qsizetype end = lf ? lf - data : got;
            // Searching only up to the LF finds whichever comes first: in "a\rb\n" the LF is at 3,
            // the CR at 1, and the line "a" ends at 1.
            const char* cr = static_cast<const char*>(std::memchr(data + i, '\r', size_t(end - i)));
            i = cr ? cr - data : end;
            if (i == got)
                break;
            const char c = data[i];
            // The view points into block, or below into partial, and both are reused: take must
            // copy what it wants to keep.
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
    // A last line without a line break is still waiting here; after a final break partial is empty
    // and nothing is added.
    if (!partial.isEmpty())
        take(partial);
}

} // namespace platform
