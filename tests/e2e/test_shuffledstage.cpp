// The shuffled stage of the test command checks the order of the tests only: a test program whose
// tests all pass cannot fail it because the leak checker breaks down at the program's exit, and a
// test that fails in the shuffled order still fails it.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString shuffledScript = QStringLiteral(ZELMORO_FIXTURES "/../../scripts/shuffled.sh");

// A test program standing in for one of the suite: it passes its tests, and then, unless the leak
// check is off, ends the way the leak checker ended when it crashed at exit.
const QByteArray passesButTheLeakCheckerCrashes = R"SH(#!/bin/sh
echo "[==========] 3 tests from 1 test suite ran. $*"
leaks=$(printf '%s' "$ASAN_OPTIONS" | tr ':' '\n' | grep '^detect_leaks=' | tail -n 1)
if [ "$leaks" != "detect_leaks=0" ]; then
  echo "Tracer caught signal 11: addr=0x0 pc=0x7f00 sp=0x7f00"
  echo "==1==LeakSanitizer has encountered a fatal error."
  exit 1
fi
exit 0
)SH";

// One whose second test fails when the tests run in a shuffled order.
const QByteArray failsInShuffledOrder = R"SH(#!/bin/sh
case "$*" in
  *--gtest_shuffle*) echo "[  FAILED  ] Orders.SecondLeansOnFirst"; exit 1 ;;
esac
exit 0
)SH";

struct StageRun {
    int exitCode;
    QString out;
};

StageRun runStage(const std::vector<std::pair<const char*, QByteArray>>& programs)
{
    QTemporaryDir build;
    QDir().mkpath(build.filePath(QStringLiteral("bin")));
    for (const auto& [name, text] : programs) {
        const QString path = build.filePath(QStringLiteral("bin/") + QLatin1String(name));
        testsupport::writeFile(path, text);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    }
    QProcess stage;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As the test command sets it for the whole suite.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1:abort_on_error=1"));
    env.insert(QStringLiteral("ZELMORO_TEST_SEED"), QStringLiteral("4242"));
    stage.setProcessEnvironment(env);
    stage.start(QStringLiteral("bash"), {shuffledScript, build.path()});
    EXPECT_TRUE(stage.waitForFinished(60000));
    return {stage.exitCode(), QString::fromUtf8(stage.readAllStandardOutput())};
}

} // namespace

TEST(ShuffledStage, ChecksTheOrderOfTheTestsAndNotTheLeakCheckerAtExit)
{
    const StageRun passing = runStage({{"test_one", passesButTheLeakCheckerCrashes}, {"test_two", passesButTheLeakCheckerCrashes}});
    EXPECT_EQ(passing.exitCode, 0) << passing.out.toStdString();
    EXPECT_EQ(passing.out, QStringLiteral("Shuffled run, seed 4242\nEvery test program passed in shuffled order (seed 4242)\n"));

    const StageRun failing = runStage({{"test_one", passesButTheLeakCheckerCrashes}, {"test_order", failsInShuffledOrder}});
    EXPECT_EQ(failing.exitCode, 1) << failing.out.toStdString();
    EXPECT_EQ(failing.out, QStringLiteral("Shuffled run, seed 4242\nFAILED in shuffled order (seed 4242): bin/test_order\n"
                                          "[  FAILED  ] Orders.SecondLeansOnFirst\n"));
}
