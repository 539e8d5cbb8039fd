// The program itself, installed in a folder of its own: how a start that cannot go on ends.
#include "../app/shellfixture.h"
#include "testsupport.h"

#include <QFile>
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
    std::pair<int, QByteArray> run(const QStringList& args)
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
