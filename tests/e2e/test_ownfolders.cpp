// What the program finds in its own folders where it writes: a pipe or a folder where the job lock
// goes, a link that leads nowhere at the name a kept manifest would take, a settings file that is a
// link to a private file holding the saved password.
#include "programhome.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <functional>

namespace {

struct JobRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    QString log;
};

// A comma list of Houston addresses; `name` tells the lists apart.
QByteArray houstonList(int count, const char* name)
{
    static const char* const zips[] = {"77002", "77005", "77019", "77024", "77056", "77006"};
    QByteArray out = "NAME,ADDRESS,CITY,STATE,ZIP\n";
    for (int i = 0; i < count; ++i)
        out += QByteArray(name) + " " + QByteArray::number(i + 1) + "," + QByteArray::number(100 + i)
               + " MAIN ST,HOUSTON,TX," + zips[i % 6] + "\n";
    return out;
}

class OwnFolders : public ::testing::Test {
protected:
    void SetUp() override { program.houstonMailing(); }

    // The job on the list, NOWARN; a job that waits is ended after a minute, and said not to have
    // finished. withScript false: no prompt script, nobody at the screen.
    JobRun run(const QString& list, bool withScript = true)
    {
        QProcess process;
        program.prepare(process, program.replacingAnswers());
        if (!withScript) {
            QProcessEnvironment env = process.processEnvironment();
            env.remove(QStringLiteral("ZELMORO_PROMPT_SCRIPT"));
            process.setProcessEnvironment(env);
        }
        process.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
        JobRun done;
        done.finished = process.waitForFinished(60000);
        if (!done.finished) {
            process.kill();
            process.waitForFinished();
        }
        done.exitCode = process.exitCode();
        done.out = QString::fromUtf8(process.readAllStandardOutput());
        done.err = QString::fromUtf8(process.readAllStandardError());
        done.log = QString::fromUtf8(testsupport::readFile(program.log()));
        return done;
    }

    QString lockPath() const { return program.support() + QStringLiteral("job/lock"); }

    e2e::ProgramHome program;
    const QString list = program.documents() + QStringLiteral("mailing.csv");
};

} // namespace

// The job lock is the program's own file: a pipe, or a folder that holds nothing, in its place is
// replaced and the job runs; a folder that holds something is named, and the job does not start.
TEST_F(OwnFolders, APipeOrAFolderWhereTheJobLockGoesNeverStopsAJobWithoutSayingWhy)
{
    ASSERT_TRUE(QDir().mkpath(program.support() + QStringLiteral("job")));
    struct Case {
        const char* what;
        std::function<void(const QString&)> plant;
        int exitCode;
        QString message;   // the one prompt the job shows, none when it runs through
    };
    const Case cases[] = {
        {"a pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, 0,
         QString()},
        {"an empty folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, 0, QString()},
        {"a folder holding a file",
         [](const QString& path) {
             ASSERT_TRUE(QDir().mkdir(path));
             testsupport::writeFile(path + QStringLiteral("/notes.txt"), "mine\n");
         },
         1,
         QStringLiteral("Sorry, Zelmoro cannot make the file \"%1\", which it keeps while a job runs: a folder of that"
                        " name is in its place, so this job was not started.\\n\\nPlease move that folder elsewhere,"
                        " then try again.")
             .arg(lockPath())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(list, houstonList(6, "LOCK"));
        c.plant(lockPath());
        const JobRun done = run(list);
        ASSERT_TRUE(done.finished) << "the job waited for ever";
        EXPECT_EQ(done.exitCode, c.exitCode) << done.err.toStdString() << done.log.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(done.out.contains(QStringLiteral("  written list:     ") + list)) << done.out.toStdString();
            EXPECT_FALSE(QFileInfo::exists(lockPath())) << "the lock went with the job";
        } else {
            EXPECT_TRUE(done.log.contains(u'\t' + c.message + QStringLiteral("\tOK\n"))) << done.log.toStdString();
            EXPECT_EQ(testsupport::readFile(lockPath() + QStringLiteral("/notes.txt")), QByteArray("mine\n"));
            QDir(lockPath()).removeRecursively();
        }
    }
}

// A link that leads nowhere at the name the last mailing's unsent manifest would be kept under is a
// taken name: the manifest is kept under the next one and the job goes on.
TEST_F(OwnFolders, ALinkLeadingNowhereAtTheKeptManifestsNameIsPassedOver)
{
    testsupport::writeFile(list, houstonList(6, "FIRST"));
    ASSERT_EQ(run(list).exitCode, 0);
    const QByteArray unsent = testsupport::readFile(program.support() + QStringLiteral("ssfFile.manifest"));
    const QString transaction = QString::fromLatin1(unsent.mid(77, 12));
    const QString start = program.support() + QStringLiteral("ssfFile_") + transaction + QStringLiteral("_unsent");
    ASSERT_TRUE(QFile::link(program.home.path() + QStringLiteral("/nowhere"), start + QStringLiteral(".manifest")));

    testsupport::writeFile(list, houstonList(6, "SECOND"));
    const JobRun done = run(list, false);
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString() << done.log.toStdString();
    EXPECT_EQ(testsupport::readFile(start + QStringLiteral("_2.manifest")), unsent);
    EXPECT_TRUE(QFileInfo(start + QStringLiteral(".manifest")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(program.home.path() + QStringLiteral("/nowhere")));
}

// A preferences file that is a link to a private file holding the saved upload password is
// replaced by a file just as private, never by one others may read.
TEST_F(OwnFolders, PreferencesHoldingThePasswordStayPrivateWhenTheirLinkIsReplaced)
{
    const QString prefs = program.support() + QStringLiteral("tables/prefs.dat");
    QList<QByteArray> lines = testsupport::readFile(prefs).split('\n');
    ASSERT_GT(lines.size(), 14);
    lines[12] = "mailer";
    lines[13] = "secret";
    lines[14] = "t";
    const QString kept = program.home.path() + QStringLiteral("/private/prefs.dat");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    testsupport::writeFile(kept, lines.join('\n'));
    ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::remove(prefs));
    ASSERT_TRUE(QFile::link(kept, prefs));

    testsupport::writeFile(list, houstonList(6, "PREFS"));
    const JobRun done = run(list);
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_FALSE(QFileInfo(prefs).isSymLink());
    EXPECT_EQ(testsupport::readFile(prefs).split('\n').value(13), QByteArray("secret"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(prefs).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
