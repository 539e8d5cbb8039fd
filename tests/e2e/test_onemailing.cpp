// One mailing at a time per home, and nothing of the last mailing lost when a job fails: two jobs
// started together never hand out one tracking number twice, a job killed while it holds the home
// never blocks the next, and a job that fails after writing its list leaves the list, the sort
// results, the label data and the pending manifest of the last mailing as they were.
#include "programhome.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A comma list of `count` records in Houston ZIP codes; `name` tells the lists apart.
QByteArray houstonList(int count, const char* name)
{
    static const char* const zips[] = {"77002", "77005", "77019", "77024", "77056", "77006", "77007", "77008",
                                       "77057", "77063", "77077", "77081", "77096", "77098", "77004", "77003"};
    QByteArray out = "NAME,ADDRESS,CITY,STATE,ZIP\n";
    for (int i = 0; i < count; ++i)
        out += QByteArray(name) + " " + QByteArray::number(i + 1) + "," + QByteArray::number(100 + i) + " MAIN ST,HOUSTON,TX,"
               + zips[i % 16] + "\n";
    return out;
}

// Every 22-digit tracking number in a file.
QStringList trackingNumbersIn(const QByteArray& bytes)
{
    static const QRegularExpression number(QStringLiteral("\\b9\\d{21}\\b"));
    QStringList numbers;
    for (auto it = number.globalMatch(QString::fromLatin1(bytes)); it.hasNext();)
        numbers.append(it.next().captured());
    return numbers;
}

// What the refused job shows: the other job, named by what it does and when and by what it began.
QRegularExpression refusalLine(const QString& otherList)
{
    return QRegularExpression(
        QStringLiteral("^warning\\t[^\\t]*\\tSorry, another Zelmoro job is using your tracking numbers and mailing"
                       " files right now \\((preparing a mailing|preparing the mailing list \"%1\"), started at"
                       " \\d{1,2}:\\d\\d:\\d\\d [AP]M \\(program \\d+\\)\\)\\.\\\\n\\\\nOnly one job at a time may hand"
                       " out tracking numbers, so this one was not started\\. Please wait until the other job has"
                       " finished, then try again\\.\\tOK$")
            .arg(QRegularExpression::escape(otherList)),
        QRegularExpression::MultilineOption);
}

// The answer that lets a job replace the pending manifest of the mailing before it.
const QByteArray replacesTheManifest = "Yes\n";

struct Finished {
    int exitCode;
    QString err;
    QByteArray log;
};

Finished finish(QProcess& process, const QString& log)
{
    EXPECT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()), testsupport::readFile(log)};
}

} // namespace

TEST(OneMailingAtATime, TwoJobsStartedTogetherNeverGiveOutOneTrackingNumberTwice)
{
    e2e::ProgramHome program;
    program.houstonMailing();
    const char* const names[] = {"first.csv", "second.csv"};
    QSet<QString> handedOut;
    int refused = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QByteArray original[2];
        QProcess processes[2];
        QString logs[2];
        for (int j = 0; j < 2; ++j) {
            original[j] = houstonList(3000, j == 0 ? "FIRST" : "SECOND");
            testsupport::writeFile(program.documents() + QLatin1String(names[j]), original[j]);
            logs[j] = program.home.path() + QStringLiteral("/messages%1.log").arg(j);
            program.prepare(processes[j], replacesTheManifest, logs[j]);
        }
        for (int j = 0; j < 2; ++j)
            processes[j].start(e2e::ProgramHome::program(),
                               {program.documents() + QLatin1String(names[j]), QStringLiteral("NOWARN")});
        Finished done[2] = {finish(processes[0], logs[0]), finish(processes[1], logs[1])};

        int prepared = 0;
        std::vector<QStringList> preparedNumbers;
        for (int j = 0; j < 2; ++j) {
            const QByteArray list = testsupport::readFile(program.documents() + QLatin1String(names[j]));
            if (done[j].exitCode == 0) {
                ++prepared;
                const QStringList numbers = trackingNumbersIn(list);
                EXPECT_GE(numbers.size(), 2900) << names[j];
                for (const QString& n : numbers)
                    EXPECT_FALSE(handedOut.contains(n)) << n.toStdString() << " was handed out twice";
                handedOut.unite(QSet<QString>(numbers.begin(), numbers.end()));
                preparedNumbers.push_back(numbers);
                continue;
            }
            // The job that did not run says so, names the other and leaves its list alone.
            ++refused;
            EXPECT_EQ(done[j].exitCode, 1);
            EXPECT_TRUE(refusalLine(QLatin1String(names[1 - j])).match(QString::fromUtf8(done[j].log)).hasMatch())
                << done[j].log.toStdString();
            EXPECT_TRUE(done[j].err.contains(QStringLiteral("Preparation Cancelled"))) << done[j].err.toStdString();
            EXPECT_EQ(list, original[j]) << names[j] << " was changed by the job that did not run";
        }
        EXPECT_GE(prepared, 1) << "neither job ran";
        // The manifest left pending declares every tracking number of a list prepared.
        const QByteArray manifest = testsupport::readFile(program.support() + QStringLiteral("ssfFile.manifest"));
        bool declared = false;
        for (const QStringList& numbers : preparedNumbers)
            declared = declared || std::all_of(numbers.begin(), numbers.end(), [&](const QString& n) {
                           return manifest.contains(n.toLatin1());
                       });
        EXPECT_TRUE(declared) << "the pending manifest is of no list prepared";
    }
    EXPECT_GE(refused, 1) << "the two jobs never ran at the same time";
}

// A job killed while it holds the home leaves its lock file behind, naming it; the next job takes
// the home at once, and the last mailing's files were not touched by the killed one.
TEST(OneMailingAtATime, AJobKilledWhileItHoldsTheHomeDoesNotBlockTheNext)
{
    e2e::ProgramHome program;
    program.houstonMailing();
    const QString first = program.documents() + QStringLiteral("first.csv");
    const QString second = program.documents() + QStringLiteral("second.csv");
    testsupport::writeFile(first, houstonList(500, "FIRST"));
    {
        QProcess process;
        program.prepare(process, {});
        process.start(e2e::ProgramHome::program(), {first, QStringLiteral("NOWARN")});
        ASSERT_EQ(finish(process, program.log()).exitCode, 0);
    }
    std::map<QString, QByteArray> lastMailing;
    for (const char* name : {"z$print", "z$labels", "ssfFile.manifest"})
        lastMailing[QLatin1String(name)] = testsupport::readFile(program.support() + QLatin1String(name));

    const QByteArray secondList = houstonList(20000, "SECOND");
    testsupport::writeFile(second, secondList);
    const QString lock = program.support() + QStringLiteral("job/lock");
    QProcess killed;
    program.prepare(killed, replacesTheManifest);
    killed.start(e2e::ProgramHome::program(), {second, QStringLiteral("NOWARN")});
    ASSERT_TRUE(killed.waitForStarted(10000));
    // Killed as soon as the job holds the home and has read its list.
    QElapsedTimer waited;
    waited.start();
    while (!testsupport::readFile(lock).contains("second.csv") && waited.elapsed() < 120000)
        QThread::msleep(5);
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(60000));
    ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit) << "the job ended before it could be killed";
    EXPECT_TRUE(testsupport::readFile(lock).startsWith("preparing the mailing list \"second.csv\", started at"));
    EXPECT_EQ(testsupport::readFile(second), secondList);
    for (const auto& [name, bytes] : lastMailing)
        EXPECT_EQ(testsupport::readFile(program.support() + name), bytes) << name.toStdString();

    const QByteArray third = houstonList(400, "THIRD");
    testsupport::writeFile(first, third);
    QProcess next;
    program.prepare(next, replacesTheManifest);
    next.start(e2e::ProgramHome::program(), {first, QStringLiteral("NOWARN")});
    const Finished done = finish(next, program.log());
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString() << done.log.toStdString();
    EXPECT_FALSE(done.log.contains("another Zelmoro job")) << done.log.toStdString();
    EXPECT_NE(testsupport::readFile(first), third);
    EXPECT_NE(testsupport::readFile(program.support() + QStringLiteral("ssfFile.manifest")), lastMailing["ssfFile.manifest"]);
    // No lock names a job any more, and nothing the killed job began is left for a later one.
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_EQ(QDir(program.support() + QStringLiteral("job")).entryList(QDir::Files), QStringList());
}

namespace {

// A job held at its first message while it holds the home: its prompt log is a pipe that nobody
// reads until the test lets the job go on, so the job cannot end (and let go of the home) before.
class HeldJob {
public:
    HeldJob(e2e::ProgramHome& program, const QString& list) : m_pipe(program.home.path() + QStringLiteral("/held.log"))
    {
        program.prepare(m_process, {}, m_pipe);
        if (::mkfifo(QFile::encodeName(m_pipe).constData(), 0600) != 0)
            throw std::runtime_error("cannot make a pipe");
        m_process.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
    }

    // Lets the job go on to its end, reading its messages; what it logged.
    Finished finish()
    {
        QByteArray logged;
        std::thread reader([&] {
            // Opened for reading and writing, the pipe never blocks its opening and never ends
            // before the end mark the test writes once the job has ended.
            const int fd = ::open(QFile::encodeName(m_pipe).constData(), O_RDWR | O_CLOEXEC);
            char bytes[4096];
            while (fd >= 0 && !logged.endsWith(endMark)) {
                const ssize_t n = ::read(fd, bytes, sizeof bytes);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                logged.append(bytes, n);
            }
            if (fd >= 0)
                ::close(fd);
        });
        EXPECT_TRUE(m_process.waitForFinished(300000));
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        const int fd = ::open(QFile::encodeName(m_pipe).constData(), O_WRONLY | O_CLOEXEC);
        [[maybe_unused]] const ssize_t written = ::write(fd, endMark.constData(), std::size_t(endMark.size()));
        ::close(fd);
        reader.join();
        logged.chop(endMark.size());
        return {m_process.exitCode(), QString::fromUtf8(m_process.readAllStandardError()), logged};
    }

    QProcess& process() { return m_process; }

private:
    inline static const QByteArray endMark = "\nend of the test\n";
    const QString m_pipe;
    QProcess m_process;
};

// Waits until the lock file holds a line that contains `text` (while the holder runs, and no longer
// than a job may take); that line.
QByteArray lockLineContaining(const QString& lock, const QByteArray& text, QProcess& holder)
{
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    while (!line.contains(text) && holder.state() != QProcess::NotRunning && waited.elapsed() < 300000) {
        QThread::msleep(5);
        line = testsupport::readFile(lock);
    }
    return line.trimmed();
}

} // namespace

// A job started while another holds the home ends at once, naming the other job in its own words,
// whole; the other job then ends as usual.
TEST(OneMailingAtATime, AJobStartedWhileAnotherHoldsTheHomeEndsAtOnceNamingIt)
{
    e2e::ProgramHome program;
    program.houstonMailing();
    const QString first = program.documents() + QStringLiteral("first.csv");
    const QString second = program.documents() + QStringLiteral("second.csv");
    const QByteArray secondList = houstonList(300, "SECOND");
    testsupport::writeFile(first, houstonList(300, "FIRST"));
    testsupport::writeFile(second, secondList);
    HeldJob holder(program, first);
    const QByteArray holding = lockLineContaining(program.support() + QStringLiteral("job/lock"), "first.csv", holder.process());
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^preparing the mailing list \"first\\.csv\", started at \\d{1,2}:\\d\\d:\\d\\d"
                                                  " [AP]M \\(program %1\\)$")
                                       .arg(holder.process().processId()))
                    .match(QString::fromUtf8(holding))
                    .hasMatch())
        << holding.toStdString();

    QProcess refused;
    program.prepare(refused, {});
    refused.start(e2e::ProgramHome::program(), {second, QStringLiteral("NOWARN")});
    const Finished done = finish(refused, program.log());
    EXPECT_EQ(done.exitCode, 1);
    EXPECT_TRUE(done.log.contains("\tSorry, another Zelmoro job is using your tracking numbers and mailing files right now ("
                                  + holding
                                  + ").\\n\\nOnly one job at a time may hand out tracking numbers, so this one was not"
                                    " started. Please wait until the other job has finished, then try again.\tOK\n"))
        << done.log.toStdString();
    EXPECT_TRUE(done.err.contains(QStringLiteral("Preparation Cancelled"))) << done.err.toStdString();
    EXPECT_EQ(testsupport::readFile(second), secondList);

    const Finished held = holder.finish();
    EXPECT_EQ(held.exitCode, 0) << held.err.toStdString() << held.log.toStdString();
    EXPECT_FALSE(held.log.contains("another Zelmoro job")) << held.log.toStdString();
    EXPECT_EQ(trackingNumbersIn(testsupport::readFile(first)).size(), 300);
}

// A home whose working folder cannot be written is said to be that, naming the folder, and not
// another job the user would wait for: in a fresh home the folder of the settings, once a mailing
// was prepared the job folder in it.
TEST(OneMailingAtATime, AJobThatCannotWriteItsLockSaysWhichFolderCannotBeWritten)
{
    struct Case {
        const char* home;
        bool preparedBefore;
        const char* folder;
    };
    for (const Case& c : {Case{"fresh", false, ""}, Case{"with a mailing prepared", true, "/job"}}) {
        SCOPED_TRACE(c.home);
        e2e::ProgramHome program;
        program.houstonMailing();
        const QString list = program.documents() + QStringLiteral("list.csv");
        const QByteArray original = houstonList(50, "LIST");
        testsupport::writeFile(list, original);
        if (c.preparedBefore) {
            QProcess process;
            program.prepare(process, {});
            process.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
            ASSERT_EQ(finish(process, program.log()).exitCode, 0);
            testsupport::writeFile(list, original);
        }
        const QString support = QDir::cleanPath(program.support());
        ASSERT_EQ(QFileInfo::exists(support + QStringLiteral("/job")), c.preparedBefore);
        QProcess process;
        program.prepare(process, {});
        // The settings folder is made read-only in a mount namespace of the program's own.
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 125;"
                                      " shift; exec \"$@\""),
                       QStringLiteral("sh"), support, e2e::ProgramHome::program(), list, QStringLiteral("NOWARN")});
        const Finished done = finish(process, program.log());
        if (done.exitCode == 125 || done.err.contains(QStringLiteral("unshare:")))
            GTEST_SKIP() << "no read-only folder can be made here: " << done.err.toStdString();
        EXPECT_EQ(done.exitCode, 1) << done.err.toStdString();
        EXPECT_TRUE(done.log.contains("\tSorry, Zelmoro cannot write in the folder \"" + QFile::encodeName(support)
                                      + c.folder
                                      + "\", so this job was not started.\\n\\nZelmoro keeps its working files there while"
                                        " a job runs. Please make sure you may write in that folder, then try again.\tOK\n"))
            << done.log.toStdString();
        EXPECT_FALSE(done.log.contains("another Zelmoro job")) << done.log.toStdString();
        EXPECT_TRUE(done.err.contains(QStringLiteral("Preparation Cancelled"))) << done.err.toStdString();
        EXPECT_EQ(testsupport::readFile(list), original);
    }
}

namespace {

const char* const workingFiles[] = {"z$print", "z$labels", "ssfFile.manifest", "tables/mailtype.dat"};

// A home whose last mailing was prepared whole and not uploaded, with the list of a second mailing
// beside it.
class LastMailingKept : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.houstonMailing();
        testsupport::writeFile(first, houstonList(3000, "FIRST"));
        QProcess process;
        program.prepare(process, {});
        process.start(e2e::ProgramHome::program(), {first, QStringLiteral("NOWARN")});
        const Finished done = finish(process, program.log());
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString() << done.log.toStdString();
        for (const char* name : workingFiles) {
            lastMailing[QLatin1String(name)] = testsupport::readFile(program.support() + QLatin1String(name));
            ASSERT_FALSE(lastMailing[QLatin1String(name)].isEmpty()) << name;
        }
        testsupport::writeFile(second, secondList);
    }

    // The second job failed: its list is as it was, and so is every file of the last mailing,
    // the next tracking serial included.
    void expectNothingOfTheSecondJob(const Finished& done)
    {
        EXPECT_EQ(done.exitCode, 1) << done.log.toStdString();
        EXPECT_TRUE(done.err.contains(QStringLiteral("Preparation Cancelled"))) << done.err.toStdString();
        EXPECT_EQ(testsupport::readFile(second), secondList) << "the list was left with tracking numbers no manifest declares";
        for (const auto& [name, bytes] : lastMailing)
            EXPECT_EQ(testsupport::readFile(program.support() + name), bytes) << name.toStdString() << " of the last mailing is lost";
        EXPECT_EQ(QDir(program.support() + QStringLiteral("job")).entryList(QDir::Files), QStringList());
    }

    e2e::ProgramHome program;
    const QString first = program.documents() + QStringLiteral("first.csv");
    const QString second = program.documents() + QStringLiteral("second.csv");
    const QByteArray secondList = houstonList(3000, "SECOND");
    std::map<QString, QByteArray> lastMailing;
};

} // namespace

// The manifest cannot be made after the list was written back (an insured value that is not an
// amount): the list is put back as it was.
TEST_F(LastMailingKept, AJobWhoseManifestFailsAfterItsListWasWrittenLeavesEverythingAsItWas)
{
    program.setSetting("extras.dat", 2, "t");
    program.setSetting("extras.dat", 11, "a lot");
    lastMailing[QStringLiteral("tables/extras.dat")] = testsupport::readFile(program.support() + QStringLiteral("tables/extras.dat"));
    QProcess process;
    program.prepare(process, replacesTheManifest);
    process.start(e2e::ProgramHome::program(), {second, QStringLiteral("NOWARN")});
    const Finished done = finish(process, program.log());
    EXPECT_TRUE(done.log.contains("\tThe insured value in the extra services is missing or is not an amount of money,"
                                  " so the manifest could not be written. Please set it in the extra services and"
                                  " sort again.\tOK"))
        << done.log.toStdString();
    expectNothingOfTheSecondJob(done);
}

namespace {

// Runs the program in a mount namespace of its own in which the home is a file system of `bytes`
// bytes holding what the home holds; what the run leaves there is copied back. False when such a
// namespace cannot be made here.
bool runOnSmallDisk(e2e::ProgramHome& program, qint64 bytes, const QStringList& args, Finished& done)
{
    const QString home = program.home.path();
    const QString outside = home + QStringLiteral(".outside");
    QDir(outside).removeRecursively();
    QProcess process;
    program.prepare(process, replacesTheManifest);
    process.start(QStringLiteral("unshare"),
                  QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("set -e; h=\"$1\"; o=\"$2\"; size=\"$3\"; shift 3;"
                                             " mkdir -p \"$o\"; cp -a \"$h/.\" \"$o/\";"
                                             " mount -t tmpfs -o size=\"$size\" tmpfs \"$h\"; cp -a \"$o/.\" \"$h/\";"
                                             " set +e; \"$@\"; status=$?; rm -rf \"$o\"; mkdir -p \"$o\"; cp -a \"$h/.\" \"$o/\"; exit $status"),
                              QStringLiteral("sh"), home, outside, QString::number(bytes), e2e::ProgramHome::program()}
                      + args);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    const QByteArray err = process.readAllStandardError();
    if (!QFileInfo::exists(outside + QStringLiteral("/.local/share/Zelmoro")) || err.contains("unshare:")
        || err.contains("mount:"))
        return false;
    // What the run left on the small disk becomes the home again.
    QDir(home).removeRecursively();
    QDir().rename(outside, home);
    done = {process.exitCode(), QString::fromUtf8(err), testsupport::readFile(program.log())};
    return true;
}

qint64 sizeOfTree(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += (it.fileInfo().size() + 4095) / 4096 * 4096;
    }
    return total;
}

} // namespace

// The disk fills while the job writes its manifest, after the list, the sort results and the label
// data found room: the disk is named as the cause, and nothing of the job is left.
TEST_F(LastMailingKept, AJobThatFillsTheDiskSaysSoAndLeavesEverythingAsItWas)
{
    // What the first job wrote tells what the second needs: its printouts, its list twice (the
    // list as it was is kept until the job is whole), the sort results and label data, and then
    // not even half of its manifest.
    qint64 printouts = 0;
    for (const QFileInfo& pdf : QDir(program.documents()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        printouts += (pdf.size() + 4095) / 4096 * 4096;
    const auto sizeOf = [&](const QString& path) { return (QFileInfo(path).size() + 4095) / 4096 * 4096; };
    const qint64 needed = printouts + 2 * sizeOf(first) + sizeOf(program.support() + QStringLiteral("z$print"))
                          + sizeOf(program.support() + QStringLiteral("z$labels")) + 64 * 1024;
    const qint64 manifest = sizeOf(program.support() + QStringLiteral("ssfFile.manifest"));
    ASSERT_GT(manifest, 2 * 1024 * 1024) << "the manifest must be the largest file, by far";
    const qint64 disk = sizeOfTree(program.home.path()) + needed + manifest / 4;

    Finished done;
    if (!runOnSmallDisk(program, disk, {second, QStringLiteral("NOWARN")}, done))
        GTEST_SKIP() << "no file system of a chosen size can be made here";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^warning\\t[^\\t]*\\tCannot write file \"[^\"]*ssfFile\\.manifest\"\\. The"
                                                  " disk is full\\. Please make room on it and try again\\.\\tOK$"),
                                   QRegularExpression::MultilineOption)
                    .match(QString::fromUtf8(done.log))
                    .hasMatch())
        << done.log.toStdString();
    EXPECT_FALSE(done.log.contains("Unknown error"));
    expectNothingOfTheSecondJob(done);
}
