// The home's job lock: a job that finds it held is told which job holds it, in that job's own
// words, whatever moment it looks at the lock; a lock a killed job left is taken over at once.
#include "app/joblock.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "presort/jobfiles.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

class JobLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/bin"));
        ASSERT_TRUE(platform::makeFolder(platform::folders().supportFolder, true));
        platform::setClock(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7)));
    }

    // What a job that finds the home held is told about the job that holds it.
    static QString refusalNaming(const QString& what)
    {
        return app::jobRunningMessage(QStringLiteral("%1, started at 9:05:07 AM (program %2)")
                                          .arg(what)
                                          .arg(QCoreApplication::applicationPid()));
    }

    QString lockPath() const { return presort::jobFolder() + QStringLiteral("lock"); }

    testsupport::TempHome home;
};

} // namespace

TEST_F(JobLockTest, AJobFindingTheHomeHeldIsToldWhichJobHoldsItUntilThatJobEnds)
{
    app::HomeLock first;
    app::HomeLock second;
    {
        app::JobLock holding(first, QStringLiteral("preparing a mailing"));
        ASSERT_TRUE(holding.held());
        EXPECT_TRUE(holding.outermost());
        {
            const app::JobLock refused(second, QStringLiteral("printing shipping labels"));
            EXPECT_FALSE(refused.held());
            EXPECT_EQ(refused.refusal(), refusalNaming(QStringLiteral("preparing a mailing")));
        }
        holding.describe(QStringLiteral("preparing the mailing list \"first.csv\""));
        {
            const app::JobLock refused(second, QStringLiteral("printing shipping labels"));
            EXPECT_EQ(refused.refusal(), refusalNaming(QStringLiteral("preparing the mailing list \"first.csv\"")));
        }
        {
            // A job inside the one that holds the home holds it too and leaves the outer job's words.
            app::JobLock inner(first, QStringLiteral("creating USPS test labels"));
            EXPECT_TRUE(inner.held());
            EXPECT_FALSE(inner.outermost());
            inner.describe(QStringLiteral("something else"));
        }
        const app::JobLock refused(second, QStringLiteral("printing shipping labels"));
        EXPECT_EQ(refused.refusal(), refusalNaming(QStringLiteral("preparing the mailing list \"first.csv\"")));
        EXPECT_EQ(testsupport::readFile(lockPath()), "preparing the mailing list \"first.csv\", started at 9:05:07 AM"
                                                     " (program "
                                                         + QByteArray::number(QCoreApplication::applicationPid()) + ")\n");
    }
    // The job ended: nothing names it any more, and the next job takes the home.
    EXPECT_FALSE(QFile::exists(lockPath()));
    const app::JobLock next(second, QStringLiteral("printing shipping labels"));
    EXPECT_TRUE(next.held());
    EXPECT_EQ(QDir(presort::jobFolder()).entryList(QDir::Files), QStringList{QStringLiteral("lock")});
}

// A job that was killed left its lock file naming it; nobody holds it, so the next job takes the
// home at once and the file names the new job.
TEST_F(JobLockTest, ALockFileAKilledJobLeftIsTakenOverAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(presort::jobFolder()));
    testsupport::writeFile(lockPath(), "preparing the mailing list \"old.csv\", started at 8:00:00 AM (program 1)\n");
    app::HomeLock homeLock;
    const app::JobLock lock(homeLock, QStringLiteral("preparing a mailing"));
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.refusal(), QString());
    EXPECT_TRUE(testsupport::readFile(lockPath()).startsWith("preparing a mailing, started at 9:05:07 AM (program "));
}

// Two jobs taking and giving back the home over and over, each renaming its job while it holds the
// home: every time one finds the home held, it is told the other's words, never an empty or a
// half-written description.
TEST_F(JobLockTest, AJobFindingTheHomeHeldAtAnyMomentReadsTheWholeWordsOfTheOther)
{
    const QString begun = QStringLiteral("preparing a mailing");
    const QString named = QStringLiteral("preparing the mailing list \"first.csv\"");
    const std::set<QString> wanted{refusalNaming(begun), refusalNaming(named)};
    // Enough refusals that each of the moments of the other job (taking the home, renaming its
    // job, giving the home back) is met many times over.
    const int refusalsWanted = 400;
    std::atomic<int> refusals{0};
    const auto job = [&](std::vector<QString>& wrong) {
        app::HomeLock homeLock;
        while (refusals.load() < refusalsWanted) {
            app::JobLock lock(homeLock, begun);
            if (lock.held()) {
                lock.describe(named);
                continue;
            }
            ++refusals;
            if (!wanted.count(lock.refusal()))
                wrong.push_back(lock.refusal());
        }
    };
    std::vector<QString> wrongOne;
    std::vector<QString> wrongOther;
    std::thread other(job, std::ref(wrongOther));
    job(wrongOne);
    other.join();
    wrongOne.insert(wrongOne.end(), wrongOther.begin(), wrongOther.end());
    EXPECT_TRUE(wrongOne.empty()) << wrongOne.size() << " refusals did not name the other job, the first: "
                                  << wrongOne.front().toStdString();
}
