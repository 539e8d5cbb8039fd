#include "testsupport.h"

#include "platform/clock.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace testsupport {

namespace {
// The XDG variables that would move the home's folders elsewhere.
constexpr const char* kXdgFolders[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"};
} // namespace

TempHome::TempHome() : m_oldHome(qgetenv("HOME"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary home folder");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    for (const char* name : kXdgFolders)
        qunsetenv(name);
    auto prompts = std::make_unique<platform::ScriptedPrompts>();
    m_prompts = prompts.get();
    platform::setPrompts(std::move(prompts));
    platform::setClock(std::nullopt);
}

TempHome::~TempHome()
{
    platform::setPrompts(nullptr);
    platform::setClock(std::nullopt);
    platform::folders() = platform::Folders();
    qputenv("HOME", m_oldHome);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QString fixture(const QString& relativePath)
{
    return QStringLiteral(ZELMORO_FIXTURES "/") + relativePath;
}

QString leakCheckOptions(const QString& options)
{
    // The last setting of an option counts.
    return (options.isEmpty() ? QString() : options + u':') + QStringLiteral("intercept_tls_get_addr=0");
}

QProcessEnvironment programEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    for (const char* name : kXdgFolders)
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program sees the test's printers (none unless named), never the machine's.
    env.insert(QStringLiteral("ZELMORO_PRINTERS"), qEnvironmentVariable("ZELMORO_PRINTERS"));
    // The leak checker checks the program, without the interceptor with which it follows the
    // thread-local storage of libraries loaded later (the print support's); see leakCheckOptions.
    env.insert(QStringLiteral("ASAN_OPTIONS"), leakCheckOptions(env.value(QStringLiteral("ASAN_OPTIONS"))));
    return env;
}

} // namespace testsupport
