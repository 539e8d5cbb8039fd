#pragma once
// A file written whole and atomically, but in pieces: large outputs (a rewritten mailing list, the
// label data file) are encoded line by line into a buffer that goes to disk whenever it fills,
// instead of being held whole in memory first.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

#include "platform/wholefile.h"

namespace platform {

class AtomicFileStream {
public:
    // Opens a new file beside path (see WholeFile); throws FileError when it cannot be created.
    AtomicFileStream(const QString& path, AtLink atLink);
    AtomicFileStream(const AtomicFileStream&) = delete;
    AtomicFileStream& operator=(const AtomicFileStream&) = delete;

    // The bytes not yet written; append to them, then call written().
    QByteArray& buffer() { return m_buffer; }
    // Writes the buffer out once it holds enough to be worth a write. Throws FileError.
    void written();
    // Writes what is left and puts the file in the place of path. Throws FileError. Without a
    // commit the file at path stays as it was.
    void commit();

private:
    void writeBuffer();
    [[noreturn]] void fail();

    WholeFile m_file;
    QByteArray m_buffer;
};

// A file of lines that are handed over by their line number, in any order: the lines that come in
// order are encoded and streamed at once, and only those that come early wait, encoded, until the
// lines before them are there. Written whole and atomically, like AtomicFileStream.
class OrderedLineFile {
public:
    // How a line becomes bytes: appendUtf8 or appendWindows1252.
    using Encode = void (*)(QByteArray&, QStringView);
    // A file of lineCount lines, each ended by a line feed (or by lineEnd: a list keeps the line
    // ends it was read with), after the bytes of `start` (a byte-order mark). Throws FileError when
    // the file cannot be created.
    OrderedLineFile(const QString& path, AtLink atLink, qsizetype lineCount, Encode encode,
                    QByteArrayView start = {}, QByteArrayView lineEnd = "\n");
    // Line `number` (0-based, below lineCount, each handed over once).
    void put(qsizetype number, QStringView line);
    // The same for a line already in the file's encoding, which is taken as it is.
    void put(qsizetype number, QByteArrayView bytes);
    // Writes the lines not handed over as empty lines and puts the file in place. Throws FileError.
    void commit();

private:
    // Where line `number` goes: the file's buffer when it is the next line, else its own early
    // buffer. Throws std::out_of_range for a line handed over twice or out of range.
    QByteArray& lineBuffer(qsizetype number);
    // Marks line `number` as there, once lineBuffer(number) holds it with its line feed, and
    // streams the lines that waited for it.
    void lineEnded(qsizetype number);
    void appendWaiting();

    AtomicFileStream m_file;
    Encode m_encode;
    QByteArray m_lineEnd;
    qsizetype m_count;
    qsizetype m_next = 0;
    std::vector<QByteArray> m_early;   // by line number, sized on the first early line
    std::vector<bool> m_waiting;
};

// Reads the file at path a block at a time and hands each line to `take`, cut as splitLines cuts
// them (at CR LF, LF or CR; a final line break adds no line), so that a large file is never held
// whole. Throws FileError when the file cannot be opened or read.
void forEachFileLine(const QString& path, const std::function<void(QByteArrayView)>& take);

} // namespace platform
