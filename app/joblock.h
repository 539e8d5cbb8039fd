#pragma once
// One job at a time per home: a job hands out the tracking serials of the user's settings and
// replaces the working files of the last mailing, so two at once (two windows, or a command-line
// job while a window runs one) would give two mailings the same tracking numbers. A job holds the
// home's job lock while it runs; a second job started meanwhile does not wait but ends at once,
// naming the job that holds it. The operating system lets go of the lock when its program ends in
// any way, so a program that was killed never leaves a lock that blocks the next start.
#include <QString>

namespace app {

class JobLock {
public:
    // Takes the lock for the job `what` does ("preparing a mailing", ...). Within one program the
    // lock may be taken again by a job inside a job that holds it.
    explicit JobLock(const QString& what);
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
    bool m_held = false;
    bool m_outermost = false;
    QString m_refusal;
};

// The message when another job holds the lock; otherJob is what that job wrote into it (empty
// when it wrote nothing yet).
QString jobRunningMessage(const QString& otherJob);

} // namespace app
