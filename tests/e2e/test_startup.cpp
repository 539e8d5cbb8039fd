// The program itself, installed in a folder of its own: how a start that cannot go on ends.
#include "../app/shellfixture.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// A copy of the program in <home>/prefix/bin with its resources in <home>/prefix/share/zelmoro.
struct InstalledProgram {
    shelltest::Installation install;
    QString program;

    InstalledProgram()
    {
        program = install.binFolder() + QStringLiteral("/zelmoro");
        if (!QFile::copy(QStringLiteral(ZELMORO_BIN_DIR "/zelmoro"), program))
            throw std::runtime_error("cannot copy the program");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs it with scripted prompts; returns the exit status and the prompt log.
    std::pair<int, QByteArray> run(const QStringList& args, QByteArray* output = nullptr)
    {
        const QString log = install.home().path() + QStringLiteral("/prompts.log");
        QProcess process;
        QProcessEnvironment env = testsupport::programEnvironment(install.home().path());
        env.insert(QStringLiteral("ZELMORO_PROMPT_SCRIPT"), install.home().path() + QStringLiteral("/none.txt"));
        env.insert(QStringLiteral("ZELMORO_PROMPT_LOG"), log);
        process.setProcessEnvironment(env);
        process.start(program, args);
        if (!process.waitForFinished(60000))
            process.kill();
        if (output)
            *output = process.readAllStandardOutput();
        return {process.exitCode(), testsupport::readFile(log)};
    }
};

} // namespace

TEST(InstalledProgram, StartsFromItsOwnFolderWithItsResourcesBesideIt)
{
    InstalledProgram zelmoro;
    const auto [status, prompts] = zelmoro.run({QStringLiteral("--check-start")});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(prompts, QByteArray());
}

TEST(InstalledProgram, AnIncompleteTableSetEndsTheStartWithItsMessageAndAnErrorStatus)
{
    InstalledProgram zelmoro;
    for (const char* set : {"firsttables/", "secondtables/"})
        QFile::remove(zelmoro.install.share() + QString::fromLatin1(set) + QStringLiteral("asfchrt.dat"));
    const auto [status, prompts] = zelmoro.run({QStringLiteral("--check-start")});
    EXPECT_NE(status, 0);
    EXPECT_EQ(prompts, QByteArray("warning\tZelmoro\tZelmoro was not installed properly.Zelmoro will close. Please "
                                  "uninstall Zelmoro and start with a fresh copy.\tOK\n"));
    // The steps before the loading ran: the settings files were made.
    EXPECT_TRUE(QFile::exists(zelmoro.install.support() + QStringLiteral("tables/mailtype.dat")));
}

// The sample list is a convenience: a Documents folder it cannot be copied into is named in a
// warning, and the program starts all the same.
TEST(InstalledProgram, ADocumentsFolderThatCannotTakeTheSampleListIsReportedAndTheStartGoesOn)
{
    struct Case {
        const char* name;
        bool documentsIsAFile;  // else a folder without write permission
        const char* reason;
    };
    const Case cases[] = {
        {"a file where the folder should be", true, "The folder could not be created."},
        {"a read-only folder", false, "Permission denied."},
    };
    for (const Case& c : cases) {
        // The permission of a folder does not hold back the superuser.
        if (!c.documentsIsAFile && ::geteuid() == 0)
            continue;
        InstalledProgram zelmoro;
        testsupport::writeFile(zelmoro.install.share() + QStringLiteral("Zelmoro Sample.xls"), "sample workbook");
        const QString documents = zelmoro.install.home().path() + QStringLiteral("/Documents");
        if (c.documentsIsAFile) {
            testsupport::writeFile(documents, "not a folder");
        } else {
            QDir().mkpath(documents);
            QFile::setPermissions(documents, QFile::ReadOwner | QFile::ExeOwner);
        }
        QByteArray output;
        const auto [status, prompts] = zelmoro.run({QStringLiteral("--check-start")}, &output);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(output, QByteArray("Zelmoro started: Zelmoro Version 3.1.1 - Updated Nov. 2018\n")) << c.name;
        EXPECT_EQ(QString::fromUtf8(prompts),
                  QStringLiteral("warning\tZelmoro\tSorry, Zelmoro could not copy the sample list \"Zelmoro Sample.xls\" "
                                 "into your Documents folder ")
                      + documents + u'.' + u' ' + QString::fromLatin1(c.reason)
                      + QStringLiteral("\\n\\nZelmoro will start without the sample list. To have it, make sure your "
                                       "Documents folder is a folder you can write to, then start Zelmoro again.\tOK\n"))
            << c.name;
        EXPECT_TRUE(QFile::exists(zelmoro.install.support() + QStringLiteral("tables/statement.dat"))) << c.name;
        QFile::setPermissions(documents, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}
