#pragma once
// Every file the program writes is written whole: the bytes go to a new file beside the file's
// place, which is flushed to the disk and then renamed into that place. A crash, a kill or a full
// disk on the way never leaves a half-written file: the old one stays as it was, and nothing is
// left beside it. Every writer goes through WholeFile, so that what it does about links, modes,
// syncing and the reasons of a failure holds for all of them alike.
#include <QByteArrayView>
#include <QFile>
#include <QFileDevice>
#include <QString>

namespace platform {

// What writing a file whole does with a symbolic link found at its path.
enum class AtLink {
    // The program's own files (settings, working files, manifests): the link is replaced by the
    // file, never written through, so that a link planted in the place of one of them cannot carry
    // its writes elsewhere.
    replace,
    // The user's own files (a mailing list, a workbook, an answer file beside a list): written
    // where the link leads, and the link stays.
    follow,
};

class WholeFile {
public:
    explicit WholeFile(const QString& path, AtLink atLink);
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    // Without a commit the new file is removed and the file at path stays as it was.
    ~WholeFile();

    // Makes the new file; false when it cannot be made. It gets `permissions` when they are given
    // (a file that holds a password), else those of the file it replaces, else the usual ones of a
    // new file. A link replaced hands on the permissions of the file it leads to, but never wider
    // than the usual ones: a link planted to a file anyone may write cannot make one of the
    // program's files writable by anyone.
    bool open(QFileDevice::Permissions permissions = {});
    // Appends bytes to the new file; false when they could not all be written.
    bool write(QByteArrayView bytes);
    // The new file, for a writer that takes a device. A write it cuts short is seen by commit; the
    // writer hands on the system's error of such a write (errno at once after it) by writeFailed.
    QFile& file() { return m_file; }
    void writeFailed(int error) { failed(error); }
    // Puts the new file, on the disk, in the place of path; false when it cannot.
    bool commit();
    // Drops the new file; the file at path stays as it was.
    void cancel();

    // Why the file could not be made, written or put in place: "The disk is full. Please make room
    // on it and try again." when the disk (or the user's share of it) has no room left, else the
    // system's words ("Permission denied", ...).
    QString failureReason() const;
    // "Cannot write file "<path>". <reason>".
    QString failureMessage() const;

private:
    bool failed(int error);

    QString m_path;
    QString m_target;
    QFile m_file;
    bool m_made = false;   // the new file exists and is not yet in place
    int m_error = 0;       // the system's error of the step that failed
};

// Writes bytes to path whole, as WholeFile does; throws FileError with failureMessage() when it
// cannot.
void writeWholeFile(const QString& path, QByteArrayView bytes, AtLink atLink,
                    QFileDevice::Permissions permissions = {});

} // namespace platform
