// The program on a disk that is full: the messages say so and name the file or folder, whichever
// way the disk runs out (no byte left, room for part of a file, no file left to make).
#include "exceltest.h"
#include "programhome.h"
#include "workbook/workbooktest.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

struct Finished {
    bool ran = false;   // false: no file system of its own could be made here
    int exitCode = -1;
    QString log;
};

// Runs the program in a mount namespace of its own in which `folder` is a small file system made by
// the tmpfs `options`, holding what the folder held, filled up to `room` bytes left free when room
// is not negative. What the run writes there goes with the namespace; the prompt log lies outside.
Finished runWithFolderOnSmallDisk(const QProcessEnvironment& env, const QString& folder, const QString& options,
                                  qint64 room, const QStringList& args)
{
    const QString saved = folder + QStringLiteral(".saved");
    QDir(saved).removeRecursively();
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("unshare"),
                  QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("set -e; d=\"$1\"; s=\"$2\"; options=\"$3\"; room=\"$4\"; shift 4;"
                                             " mkdir -p \"$d\" \"$s\"; cp -a \"$d/.\" \"$s/\";"
                                             " mount -t tmpfs -o \"$options\" tmpfs \"$d\"; cp -a \"$s/.\" \"$d/\";"
                                             " if [ \"$room\" -ge 0 ]; then"
                                             "   free=$(df -B1 --output=avail \"$d\" | tail -n 1);"
                                             "   blocks=$(( (free - room) / 1024 ));"
                                             "   if [ \"$blocks\" -gt 0 ]; then"
                                             "     dd if=/dev/zero of=\"$d/.filler\" bs=1024 count=\"$blocks\" 2>/dev/null || true;"
                                             "   fi;"
                                             " fi;"
                                             " set +e; exec \"$@\""),
                              QStringLiteral("sh"), folder, saved, options, QString::number(room),
                              e2e::ProgramHome::program()}
                      + args);
    Finished done;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return done;
    QDir(saved).removeRecursively();
    const QByteArray err = process.readAllStandardError();
    if (err.contains("unshare:") || err.contains("mount:"))
        return done;
    done.ran = true;
    done.exitCode = process.exitCode();
    done.log = QString::fromUtf8(testsupport::readFile(env.value(QStringLiteral("ZELMORO_PROMPT_LOG"))));
    return done;
}

const QString diskFull = QStringLiteral("The disk is full. Please make room on it and try again.");

} // namespace

// The first start copies the sample list into the Documents folder; a full disk there is named as
// the reason, and the program starts all the same.
TEST(FullDisk, AFullDocumentsFolderAtTheFirstStartIsNamedAsTheReason)
{
    struct Case {
        const char* name;
        const char* options;
        qint64 room;
    };
    const Case cases[] = {
        {"no byte left", "size=64k", 0},
        {"room for part of the sample", "size=4k", -1},
        {"no file left to make", "size=1m,nr_inodes=1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome home;
        const QString documents = home.path() + QStringLiteral("/Documents");
        QDir().mkpath(documents);
        QProcessEnvironment env = testsupport::programEnvironment(home.path());
        env.insert(QStringLiteral("ZELMORO_PROMPT_SCRIPT"), home.path() + QStringLiteral("/none.txt"));
        env.insert(QStringLiteral("ZELMORO_PROMPT_LOG"), home.path() + QStringLiteral("/messages.log"));
        const Finished done =
            runWithFolderOnSmallDisk(env, documents, QLatin1String(c.options), c.room, {QStringLiteral("--check-start")});
        if (!done.ran)
            GTEST_SKIP() << "no file system of a chosen size can be made here";
        EXPECT_EQ(done.exitCode, 0);
        EXPECT_EQ(done.log, QStringLiteral("warning\tZelmoro\tSorry, Zelmoro could not copy the sample list \"Zelmoro Sample.xls\""
                                           " into your Documents folder ")
                                + documents + QStringLiteral(". ") + diskFull
                                + QStringLiteral("\\n\\nZelmoro will start without the sample list. To have it, make sure"
                                                 " your Documents folder is a folder you can write to, then start Zelmoro"
                                                 " again.\tOK\n"));
    }
}

// The job keeps a copy of the list in the support folder while it prepares the mailing; a support
// folder whose disk cuts that copy short names the copy and the full disk as the reason.
TEST(FullDisk, AFullSupportFolderIsNamedAsTheReasonTheListCouldNotBeKept)
{
    e2e::ProgramHome program;
    program.houstonMailing();
    // A list far larger than the job's other files before it: its copy cannot fit in the room left.
    const QString list = program.documents() + QStringLiteral("mailing.csv");
    QByteArray bytes = "NAME,ADDRESS,CITY,STATE,ZIP,NOTE\n";
    for (int i = 0; i < 400; ++i)
        bytes += "PERSON " + QByteArray::number(i) + "," + QByteArray::number(100 + i) + " MAIN ST,HOUSTON,TX,77002,"
                 + QByteArray(2000, 'n') + "\n";
    testsupport::writeFile(list, bytes);
    QProcess environment;
    program.prepare(environment, {});
    const QString support = program.support().chopped(1);

    const Finished done = runWithFolderOnSmallDisk(environment.processEnvironment(), support, QStringLiteral("size=8m"),
                                                   256 * 1024, {list, QStringLiteral("NOWARN")});
    if (!done.ran)
        GTEST_SKIP() << "no file system of a chosen size can be made here";
    EXPECT_EQ(done.exitCode, 1);
    EXPECT_TRUE(done.log.contains(QStringLiteral("\tZelmoro could not keep a copy of the list \"%1\" as \"%2\" while it"
                                                 " prepares the mailing. %3\tOK\n")
                                      .arg(list, program.support() + QStringLiteral("job/list"), diskFull)))
        << done.log.toStdString();
    EXPECT_FALSE(done.log.contains(QStringLiteral("Input/output error"))) << done.log.toStdString();
    EXPECT_EQ(testsupport::readFile(list), bytes);
}

// A workbook list on a full disk fails its job as a text list does: the message names the full disk
// (not another application), no tracking serial is spent and no manifest is written.
TEST(FullDisk, AWorkbookThatCannotBeSavedOnAFullDiskFailsTheJob)
{
    QByteArray rows = "NAME,ADDRESS,CITY,STATE,ZIP\n";
    const char* const zips[] = {"77002", "77005", "77019"};
    for (int i = 0; i < 8; ++i)
        rows += "NAME " + QByteArray::number(i) + "," + QByteArray::number(100 + i) + " MAIN ST,HOUSTON,TX," + zips[i % 3]
                + "\n";
    for (const char* name : {"list.xlsx", "list.xls"}) {
        SCOPED_TRACE(name);
        e2e::ProgramHome program;
        program.houstonMailing();
        const QString list = program.documents() + QLatin1String(name);
        workbooktest::writeWorkbookOfCommaList(list, rows);
        const QString mailtype = program.support() + QStringLiteral("tables/mailtype.dat");
        const QByteArray serialBefore = testsupport::readFile(mailtype).split('\n').value(9);
        QProcess environment;
        program.prepare(environment, {});

        const Finished done = runWithFolderOnSmallDisk(environment.processEnvironment(), program.documents().chopped(1),
                                                       QStringLiteral("size=1m"), 0, {list, QStringLiteral("NOWARN")});
        if (!done.ran)
            GTEST_SKIP() << "no file system of a chosen size can be made here";
        EXPECT_EQ(done.exitCode, 1);
        EXPECT_TRUE(done.log.contains(QStringLiteral("\tSorry, Zelmoro could not save the sorting information in the file %1,"
                                                     " so the file is as it was and the mailing was not prepared.\\n\\n"
                                                     "Cannot write file \"%2\". %3\\n\\n")
                                          .arg(QLatin1String(name), list, diskFull)))
            << done.log.toStdString();
        EXPECT_EQ(testsupport::readFile(mailtype).split('\n').value(9), serialBefore) << "the job's serials were spent";
        EXPECT_FALSE(QFile::exists(program.support() + QStringLiteral("ssfFile.manifest")));
        EXPECT_FALSE(QFile::exists(program.support() + QStringLiteral("z$labels")));
    }
}

// A support folder whose disk is full is said to be that, not a folder that cannot be written.
TEST(FullDisk, AFullSupportFolderIsCalledFull)
{
    e2e::ProgramHome program;
    program.houstonMailing();
    const QString list = program.documents() + QStringLiteral("mailing.csv");
    testsupport::writeFile(list, "NAME,ADDRESS,CITY,STATE,ZIP\nANN,1 MAIN ST,HOUSTON,TX,77002\n");
    const QByteArray before = testsupport::readFile(list);
    QProcess environment;
    program.prepare(environment, {});
    const Finished done = runWithFolderOnSmallDisk(environment.processEnvironment(), program.support().chopped(1),
                                                   QStringLiteral("size=8m"), 0, {list, QStringLiteral("NOWARN")});
    if (!done.ran)
        GTEST_SKIP() << "no file system of a chosen size can be made here";
    EXPECT_EQ(done.exitCode, 1);
    EXPECT_TRUE(done.log.contains(QStringLiteral("\tSorry, Zelmoro cannot write in the folder \"%1job\", so this job was not"
                                                 " started.\\n\\n%2\tOK\n")
                                      .arg(program.support(), diskFull)))
        << done.log.toStdString();
    EXPECT_EQ(testsupport::readFile(list), before);
}
