#pragma once
// Shared helpers of the test programs.
#include "platform/prompts.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A temporary home folder for one test: HOME points at it and the XDG folders are unset, so
// nothing the test does touches the real home. Scripted prompts replace the dialogs.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    platform::ScriptedPrompts& prompts() { return *m_prompts; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    platform::ScriptedPrompts* m_prompts;
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// The folder of the test fixtures.
QString fixture(const QString& relativePath);
// The environment in which a test starts the program itself: the test's own, with HOME pointing at
// the given folder, the XDG folders unset (as TempHome does) and the offscreen platform.
QProcessEnvironment programEnvironment(const QString& home);
// The sanitizer options a test gives a program it starts, from the test's own: leaks are checked,
// but the thread-local storage of libraries loaded after the start (the system's print support
// pulls in some) is not followed by the interceptor that misreads it: the leak checker crashed at
// such a program's exit, reading a block it took for thread-local storage. That storage is still
// searched for pointers, as memory the dynamic loader allocated.
QString leakCheckOptions(const QString& options);

} // namespace testsupport
