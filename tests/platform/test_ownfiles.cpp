// The program's own files (settings, zone chart, backup, the separate output file) replace a
// symbolic link planted in their place and never write through it, while a mailing list is written
// where its link leads; a replaced file keeps its permissions, and a write that fails leaves the old
// file and nothing beside it.
#include "platform/filestream.h"
#include "platform/text.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <gtest/gtest.h>

namespace {

QStringList everyFileIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST(OwnFiles, ALinkInThePlaceOfAnOwnFileIsReplacedAndAListsLinkIsFollowed)
{
    using Write = std::function<void(const QString&)>;
    struct Case {
        const char* what;
        Write write;
        bool followed;  // written where the link leads
        QFileDevice::Permissions permissions;  // of the file written, none: not looked at
    };
    const QStringList lines{QString(), QStringLiteral("t"), QStringLiteral("77002")};
    const QByteArray bytes("\nt\n77002\n");
    const Case cases[] = {
        {"text lines", [&](const QString& p) { platform::writeTextLines(p, lines); }, false, {}},
        {"private text lines", [&](const QString& p) { platform::writePrivateTextLines(p, lines); }, false,
         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser},
        {"changed text lines", [&](const QString& p) { platform::writeChangedTextLines(p, lines); }, false, {}},
        // The link leads to a file that holds these very lines: it is replaced all the same.
        {"changed text lines over the same lines",
         [&](const QString& p) { platform::writeChangedTextLines(p, lines); }, false, {}},
        {"a list written in place", [&](const QString& p) { platform::writeFileAtomically(p, bytes); }, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("tables"))));
        const QString path = dir.filePath(QStringLiteral("tables/prefs.dat"));
        const QString target = dir.filePath(QStringLiteral("elsewhere.dat"));
        const QByteArray before = QByteArray(c.what).endsWith("same lines") ? bytes : QByteArray("not yours\n");
        testsupport::writeFile(target, before);
        ASSERT_TRUE(QFile::link(target, path));

        c.write(path);
        EXPECT_EQ(testsupport::readFile(path), bytes);
        EXPECT_EQ(QFileInfo(path).isSymLink(), c.followed);
        EXPECT_EQ(testsupport::readFile(target), c.followed ? bytes : before);
        EXPECT_EQ(everyFileIn(dir.filePath(QStringLiteral("tables"))), QStringList{QStringLiteral("prefs.dat")})
            << "nothing is left beside it";
        if (c.permissions != QFileDevice::Permissions()) {
            EXPECT_EQ(QFileInfo(path).permissions(), c.permissions);
        }
    }
}

TEST(OwnFiles, AReplacedFileKeepsItsPermissionsAndANewOneGetsTheUsualOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mailtype.dat"));
    testsupport::writeFile(path, "old\n");
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    platform::writeTextLines(path, {QStringLiteral("new")});
    EXPECT_EQ(testsupport::readFile(path), QByteArray("new\n"));
    EXPECT_EQ(QFileInfo(path).permissions(), shared);

    // A new file: the permissions any new file of the folder gets.
    const QString usual = dir.filePath(QStringLiteral("usual"));
    testsupport::writeFile(usual, "");
    const QString fresh = dir.filePath(QStringLiteral("zonechrt.dat"));
    platform::writeTextLines(fresh, {QStringLiteral("770")});
    EXPECT_EQ(QFileInfo(fresh).permissions(), QFileInfo(usual).permissions());
}

TEST(OwnFiles, AnOwnFileNotCommittedOrCutShortLeavesTheOldOneAndNothingBesideIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Z$Sort1.txt"));
    testsupport::writeFile(path, "old\n");
    {
        platform::WholeFile file(path, platform::AtLink::replace);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half of it"));
    }
    EXPECT_EQ(testsupport::readFile(path), QByteArray("old\n"));
    EXPECT_EQ(everyFileIn(dir.path()), QStringList{QStringLiteral("Z$Sort1.txt")});

    // A file size limit stands for a full disk: the new content does not fit.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{3000, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    QString message;
    try {
        platform::writeTextLines(path, {QString(9000, u'x')});
    } catch (const platform::FileError& e) {
        message = QString::fromUtf8(e.what());
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot write file \"") + path + QStringLiteral("\". ")))
        << message.toStdString();
    EXPECT_EQ(testsupport::readFile(path), QByteArray("old\n"));
    EXPECT_EQ(everyFileIn(dir.path()), QStringList{QStringLiteral("Z$Sort1.txt")});

    // A folder in the place of the file: said so, and the folder stays.
    const QString folder = dir.filePath(QStringLiteral("prefs.dat"));
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        platform::writeTextLines(folder, {QStringLiteral("x")});
        ADD_FAILURE() << "a folder was written over";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Cannot write file \"") + folder + QStringLiteral("\". Is a directory"));
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
