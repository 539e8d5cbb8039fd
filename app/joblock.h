#pragma once
// One job at a time per home: a job hands out the tracking serials of the user's settings and
// replaces the working files of the last mailing, so two at once (two windows, or a command-line
// job while a window runs one) would give two mailings the same tracking numbers. A job holds the
// home's job lock while it runs; a second job started meanwhile does not wait but ends at once,
// naming the job that holds it. The operating system lets go of the lock when its program ends in
// any way, so a program that was killed never leaves a lock that blocks the next start.
//
// The lock file says which job holds it. It is written whole before it takes the lock's place, so a
// job that finds the lock held always reads the other job's words, never an empty or half-written
// file. A lock file that cannot be made (a folder the user may not write in) is said to be that,
// not another job.
#include <QString>

#include <memory>

class QLockFile;

namespace app {

// The home's job lock as the job driver of this program holds it: how many jobs inside one another
// hold it, when the outermost began, and the open lock file while it is held.
class HomeLock {
public:
    HomeLock();
    // Lets go of the lock if a job still held it.
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

private:
    friend class JobLock;
    // How an attempt to take the lock ended; `otherJob` is the holder's words when it is held.
    enum class Taken { Yes, HeldByAnother, CannotWrite, DiskFull, InTheWay };
    Taken acquire(const QByteArray& text, QString& otherJob);
    void write(const QByteArray& text);
    void release();
    QByteArray description(const QString& what) const;

    int m_holders = 0;
    QString m_startedText;
#ifdef Q_OS_UNIX
    // flock is let go by the system with the last descriptor, when the program ends however it ends.
    // The descriptor is that of the file now at the lock's path, which holds this job's words.
    int m_lockFile = -1;
#else
    // Elsewhere a lock file whose program is no longer running counts as left behind and is taken over.
    std::unique_ptr<QLockFile> m_lockFile;
#endif
};

class JobLock {
public:
    // Takes the home's lock for the job `what` does ("preparing a mailing", ...). Within one
    // program the lock may be taken again by a job inside a job that holds it.
    JobLock(HomeLock& home, const QString& what);
    ~JobLock();
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;

    // Whether this job holds the lock; when not, the message to show names the other job.
    bool held() const { return m_held; }
    QString refusal() const { return m_refusal; }
    // Whether this job took the lock itself (and is not a job inside one that holds it).
    bool outermost() const { return m_outermost; }

    // Says more precisely what the job does, now that it is known (the list it prepares); a job
    // inside another leaves the outer one's words.
    void describe(const QString& what);

private:
    HomeLock& m_home;
    bool m_held = false;
    bool m_outermost = false;
    QString m_refusal;
};

// The message when another job holds the lock; otherJob is what that job wrote into it (empty
// when it wrote nothing).
QString jobRunningMessage(const QString& otherJob);

// The message when the lock file cannot be made in `folder`.
QString lockFolderNotWritableMessage(const QString& folder);
// The message when the disk that holds `folder` has no room left for the lock file.
QString lockFolderFullMessage(const QString& folder);
// The message when a folder that holds something is where the lock file goes (path).
QString lockFileInTheWayMessage(const QString& path);

} // namespace app
