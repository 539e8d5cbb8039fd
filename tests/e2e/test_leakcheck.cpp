// The leak checker in the environment the tests give the programs they start: a program that loses
// memory ends with the leak report and fails, and one that loses nothing ends well, also after it
// loaded the system's print support with its thread-local storage.
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString leaksProgram = QStringLiteral(ZELMORO_BIN_DIR "/zelmoro_leaks");

// Whether this run has the leak checker on: the last setting of detect_leaks in ASAN_OPTIONS counts
// (the shuffled stage turns it off, as it checks the order of the tests only).
bool leaksChecked()
{
    bool on = true;
    for (const QString& option : qEnvironmentVariable("ASAN_OPTIONS").split(u':', Qt::SkipEmptyParts)) {
        if (option.startsWith(QLatin1String("detect_leaks=")))
            on = option != QLatin1String("detect_leaks=0");
    }
    return on;
}

} // namespace

TEST(LeakCheck, AProgramTheTestsStartIsFailedByTheLeakItHasAndOnlyByThat)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "built without the sanitizers";
#endif
    if (!leaksChecked())
        GTEST_SKIP() << "the leak checker is off in this run";
    struct Case {
        const char* word;
        bool leaks;
    };
    for (const Case& c : {Case{"keep", false}, Case{"lose", true}}) {
        SCOPED_TRACE(c.word);
        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(testsupport::programEnvironment(home.path()));
        process.start(leaksProgram, {QString::fromLatin1(c.word)});
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_FALSE(err.contains(QStringLiteral("LeakSanitizer has encountered a fatal error"))) << err.toStdString();
        if (!c.leaks) {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
            continue;
        }
        EXPECT_TRUE(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
        EXPECT_TRUE(err.contains(QStringLiteral("ERROR: LeakSanitizer: detected memory leaks"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Direct leak of 24 byte(s) in 1 object(s) allocated from:")))
            << err.toStdString();
    }
}
