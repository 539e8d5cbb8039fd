/*
 * Checks folder layout, folder creation and date reading against exact expected values, with the
 * user folders expected below a TempHome.
 */
#include "platform/clock.h"
#include "platform/folders.h"
#include "testsupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace platform;

TEST(Folders, ResourcesLieBesideTheExecutableAndUserFoldersUnderHome)
{
    // Has to exist before computeFolders runs, which is given only the executable's folder and
    // still must place the user folders below home.path().
    testsupport::TempHome home;
    const Folders f = computeFolders(QStringLiteral("/opt/zelmoro/bin"));
    EXPECT_EQ(f.resourceFolder, QStringLiteral("/opt/zelmoro/share/zelmoro/"));
    EXPECT_EQ(f.helpFolder, QStringLiteral("/opt/zelmoro/share/zelmoro/help/"));
    EXPECT_EQ(f.bitmapsFolder, QStringLiteral("/opt/zelmoro/share/zelmoro/bitmaps/"));
    EXPECT_EQ(f.supportFolder, home.path() + QStringLiteral("/.local/share/Zelmoro/"));
    EXPECT_EQ(f.userTablesFolder, home.path() + QStringLiteral("/.local/share/Zelmoro/tables/"));
    EXPECT_EQ(f.setupsFolder, home.path() + QStringLiteral("/.local/share/Zelmoro/mailers/"));
    EXPECT_EQ(f.listFolder, home.path() + QStringLiteral("/Documents/"));
    // A trailing slash is not a level of its own: only bin is dropped before share/zelmoro/ is
    // added.
    EXPECT_EQ(resourceFolderFor(QStringLiteral("/usr/bin/")), QStringLiteral("/usr/share/zelmoro/"));
}

TEST(Folders, SupportFoldersAreTheOwnersAlone)
{
    testsupport::TempHome home;
    const QString path = home.path() + QStringLiteral("/a/b");
    ASSERT_TRUE(makeFolder(path, true));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_TRUE(makeFolder(path, true)); // an existing folder is fine
    testsupport::writeFile(home.path() + QStringLiteral("/plain"), "x");
    // A plain file stands where the parent folder would go, so the call must report failure.
    EXPECT_FALSE(makeFolder(home.path() + QStringLiteral("/plain/sub"), true));
}

TEST(Clock, TwoDigitYearsAreThisCentury)
{
    EXPECT_EQ(usShortDate(QStringLiteral("12/1/18")), QDate(2018, 12, 1));
    EXPECT_EQ(usShortDate(QStringLiteral("03/01/18")), QDate(2018, 3, 1));
    EXPECT_EQ(usShortDate(QStringLiteral("3/1/2019")), QDate(2019, 3, 1));
    // The month comes first and is not swapped with the day, so 13 gives an invalid date.
    EXPECT_FALSE(usShortDate(QStringLiteral("13/1/18")).isValid());
    EXPECT_FALSE(usShortDate(QStringLiteral("x")).isValid());
    setClock(QDateTime(QDate(2018, 11, 30), QTime(23, 59, 59)));
    EXPECT_EQ(today(), QDate(2018, 11, 30));
    // The set time would outlast this test, so it is taken back here.
    setClock(std::nullopt);
}
