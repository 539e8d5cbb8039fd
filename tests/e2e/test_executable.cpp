// Runs the zelmoro program itself, as a user starts it.
#include "testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Starts the built program as a separate process in a temporary home and judges it from outside,
// by exit code, output streams and the files it leaves. Each test makes its own home, hands it to
// runZelmoro with the arguments, and reads the home's files only after the run has returned.
struct ProgramRun {
    int exitCode;
    QString out;
    QString err;
};

ProgramRun runZelmoro(const testsupport::TempHome& home, const QStringList& args,
               const QProcessEnvironment& extra = {})
{
    QProcess process;
    QProcessEnvironment env = testsupport::programEnvironment(home.path());
    // Inserted after the base environment, so a key present in both takes the value from extra.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZELMORO_BIN_DIR "/zelmoro"), args);
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(Executable, StartsWithItsCaptionAndCreatesTheSettingsFiles)
{
    testsupport::TempHome home;
    const ProgramRun run = runZelmoro(home, {QStringLiteral("--check-start")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Compares the whole of standard output, so one additional line printed at start fails the
    // test, as does a changed version caption.
    EXPECT_EQ(run.out, QStringLiteral("Zelmoro started: Zelmoro Version 3.1.1 - Updated Nov. 2018\n"));
    const QString tables = home.path() + QStringLiteral("/.local/share/Zelmoro/tables/");
    for (const char* name : {"mailtype.dat", "mailer.dat", "extras.dat", "moveUpdate.dat", "prefs.dat",
                             "statement.dat"})
        EXPECT_FALSE(testsupport::readFile(tables + name).isEmpty()) << name;
}

TEST(Executable, AFailedStartTellsWhyAndEndsWithAnErrorStatus)
{
    testsupport::TempHome home;
    // A plain file takes the path where the program needs its tables directory, so the directory
    // cannot be made.
    testsupport::writeFile(home.path() + QStringLiteral("/.local/share/Zelmoro/tables"), "x");
    const QString log = home.path() + QStringLiteral("/prompts.log");
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("ZELMORO_PROMPT_SCRIPT"), home.path() + QStringLiteral("/none.txt"));
    extra.insert(QStringLiteral("ZELMORO_PROMPT_LOG"), log);
    const ProgramRun run = runZelmoro(home, {QStringLiteral("--check-start")}, extra);
    EXPECT_NE(run.exitCode, 0);
    // The whole log is compared, so this warning must be the only prompt logged.
    EXPECT_EQ(testsupport::readFile(log),
              QByteArray("warning\tZelmoro\tSorry, Zelmoro is unable to create the directory ")
                  + home.path().toUtf8()
                  + "/.local/share/Zelmoro/tables/ and cannot continue. Please contact us for help "
                    "resolving this.\tOK\n");
}
