// Backup of the settings into one text file, and restore from it.
#include "app/backup.h"
#include "app/shell.h"
#include "app/startup.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "shellfixture.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>
#include <map>

#include <sys/stat.h>

namespace {

// Every file below a folder with its bytes (as std::string, which failures print readably).
std::map<std::string, std::string> snapshot(const QString& folder)
{
    // Keyed by full path and sorted, so two snapshots compare equal whatever order the iterator
    // returns, and an added, removed or changed file shows up alike. Folders themselves are not
    // recorded.
    std::map<std::string, std::string> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path.toStdString()] = testsupport::readFile(path).toStdString();
    }
    return files;
}

// Tests compare this with the prompt's whole text, carriage returns included, so a change of
// wording in the program has to be made here as well.
const QString restoredMessage = QStringLiteral(
    "Your settings have been restored.\r\rZelmoro will now close.  Please restart Zelmoro for the restored settings "
    "to take effect.");

QString notProper(const QString& fileName)
{
    // Takes the bare file name, not the path, because that is all the warning shows.
    return fileName + QStringLiteral(" is not a proper backup file for Zelmoro.\r\rPlease try again using the "
                                     "correct backup file.");
}

// A started program in a temporary home, ending recorded instead of done.
class BackupTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test works on a half-started
    // program.
    void SetUp() override
    {
        startup.firstRoutine(install.binFolder());
        ASSERT_FALSE(startup.startupFailed);
        // Tests address prompts by position and count, so anything recorded during the start must
        // go first.
        install.prompts().clear();
    }
    // Ends in a slash, so tests append a file name directly.
    QString tables() const { return install.support() + QStringLiteral("tables/"); }
    QString mailers() const { return install.support() + QStringLiteral("mailers/"); }
    // Restores from a backup file with the given text; returns the prompts shown.
    QStringList restoreFrom(const QByteArray& text)
    {
        // The warning quotes this file name, so the expectations for refused texts repeat it.
        const QString path = install.documents() + QStringLiteral("restore me.txt");
        testsupport::writeFile(path, text);
        // Without this, a test that restores in a loop would also get the prompts of its earlier
        // rounds back.
        install.prompts().clear();
        install.prompts().queue(path);
        app::RestoreSettingsClick();
        return install.prompts().texts();
    }

    // Members are built from the top down and destroyed in reverse, so the temporary home exists
    // before the others and outlives them.
    shelltest::Installation install;
    shelltest::QuitRecorder quits;
    jobdata::Mailing mailing;
    jobdata::Context context;
    // Built from mailing and context, so it has to stay declared after both.
    app::Startup startup{mailing, context};
};

} // namespace

// A bare bar separates, so n of them give n + 1 pieces, empty ones included. A backslash before a
// bar or another backslash makes that character literal.
TEST(BackupFormat, ParseBackupCutsAtEveryBarAndKeepsEscapedOnes)
{
    struct Case {
        QString line;
        QStringList pieces;
    };
    const Case cases[] = {
        {QString(), {QString()}},
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a|b|"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QStringLiteral("|"), {QString(), QString()}},
        {QStringLiteral("Smith \\| Sons|x"), {QStringLiteral("Smith | Sons"), QStringLiteral("x")}},
        {QStringLiteral("C:\\\\lists|y"), {QStringLiteral("C:\\lists"), QStringLiteral("y")}},
        {QStringLiteral("end\\\\|z"), {QStringLiteral("end\\"), QStringLiteral("z")}},
        {QStringLiteral("a\\b"), {QStringLiteral("a\\b")}},   // a lone backslash of an older backup stays
    };
    for (const Case& c : cases) {
        // A fresh list for each case, since parseBackup adds to whatever the list already holds.
        QStringList list;
        EXPECT_EQ(app::parseBackup(c.line, list), c.pieces) << c.line.toStdString();
    }
    // The pieces go behind existing entries instead of replacing them.
    QStringList list{QStringLiteral("kept")};
    app::parseBackup(QStringLiteral("a|b"), list);
    EXPECT_EQ(list, (QStringList{"kept", "a", "b"}));
}

// The first line of a backup holds the file names, joined by bars. The content of the name at
// index i, counted from 0, stands on line i + 1.
TEST_F(BackupTest, ABackupNamesEveryDatFileAndHoldsTheirLines)
{
    // Two edge cases: an empty .dat file must still be named, while a file with another suffix
    // must not appear.
    testsupport::writeFile(tables() + QStringLiteral("empty.dat"), "");
    testsupport::writeFile(tables() + QStringLiteral("notes.txt"), "not a settings file\n");
    testsupport::writeFile(mailers() + QStringLiteral("acme.dat"), "\nAcme Parcels\n12 Main St\n");
    const QStringList backup = app::makeBackup(context.settings);
    ASSERT_FALSE(backup.isEmpty());
    // Names are relative to the support folder, sorted within each folder, with tables ahead of
    // mailers.
    EXPECT_EQ(backup.at(0), QStringLiteral("tables/empty.dat|tables/extras.dat|tables/mailer.dat|tables/mailtype.dat|"
                                           "tables/moveUpdate.dat|tables/prefs.dat|tables/statement.dat|"
                                           "tables/zonechrt.dat|mailers/acme.dat"));
    // One line of names plus one for each of the nine files.
    ASSERT_EQ(backup.size(), 10);
    // The empty file keeps a line of its own. If it were dropped, every later content line would
    // belong to the wrong name.
    EXPECT_EQ(backup.at(1), QString());
    EXPECT_TRUE(backup.at(8).startsWith(QStringLiteral("770|"))); // the local zone chart
    // The file's empty first line becomes the empty piece before the first bar, while its closing
    // newline adds no piece at the end.
    EXPECT_EQ(backup.at(9), QStringLiteral("|Acme Parcels|12 Main St"));
    // mailer.dat is the third name, hence index 3. A plain join matches only while the values hold
    // no bar or backslash, which a backup escapes.
    EXPECT_EQ(backup.at(3), context.settings.mailerList.lines().join(u'|'));
}

TEST_F(BackupTest, WithoutSavedSetupsTheNamesEndWithTheLastTablesEntry)
{
    const QStringList backup = app::makeBackup(context.settings);
    // Checking the end of the line also rules out a dangling bar, which would read back as an
    // extra, empty name.
    EXPECT_TRUE(backup.at(0).endsWith(QStringLiteral("tables/zonechrt.dat"))) << backup.at(0).toStdString();
    EXPECT_FALSE(backup.at(0).contains(QStringLiteral("mailers/")));
}

TEST_F(BackupTest, BackupThenRestoreBringsBackEveryFile)
{
    // Holds both characters with a meaning in the backup format, so the round trip fails unless
    // writing and parsing agree on the escapes.
    jobdata::mailer::returnName.set(context.settings, QStringLiteral("Smith | Sons \\ Daughters"));
    // Saved ahead of the snapshot, so the expected files contain this name.
    context.settings.mailerList.save();
    testsupport::writeFile(tables() + QStringLiteral("empty.dat"), "");
    testsupport::writeFile(mailers() + QStringLiteral("acme.dat"), "\nAcme Parcels\n12 Main St\n");
    const auto before = snapshot(install.support());

    // Given without a suffix on purpose: the program adds .txt, as the notice below shows, and the
    // restore has to open that longer name.
    const QString backupPath = install.documents() + QStringLiteral("my settings");
    install.prompts().queue(backupPath);
    app::BackupSettingsClick(context.settings);
    ASSERT_EQ(install.prompts().records().size(), 2u);
    EXPECT_EQ(install.prompts().records().at(0).kind, platform::PromptKind::SaveFile);
    EXPECT_EQ(install.prompts().records().at(0).caption, QStringLiteral("Save backup file as"));
    EXPECT_EQ(install.prompts().records().at(1).kind, platform::PromptKind::Information);
    EXPECT_EQ(install.prompts().records().at(1).text,
              QStringLiteral("Your settings have been saved to a file named my settings.txt."));
    EXPECT_TRUE(quits.statuses.empty());

    // Everything changes or goes, then the backup comes back.
    for (const auto& [path, bytes] : before)
        testsupport::writeFile(QString::fromStdString(path), "changed\n");
    // Must follow the loop, which would write the file again. With it gone, the restore has to
    // create a file and not merely overwrite one.
    QFile::remove(mailers() + QStringLiteral("acme.dat"));
    install.prompts().clear();
    install.prompts().queue(backupPath + QStringLiteral(".txt"));
    app::RestoreSettingsClick();

    // The empty text belongs to the file dialog, which carries a caption but no message.
    EXPECT_EQ(install.prompts().texts(), (QStringList{QString(), restoredMessage}));
    EXPECT_EQ(install.prompts().records().at(0).caption, QStringLiteral("Open the backup file"));
    // A successful restore ends the program exactly once, with status 0.
    EXPECT_EQ(quits.statuses, std::vector<int>{0});
    // The empty file's blank content line parses to one empty piece, and each piece is written
    // with a newline, so 0 bytes come back as 1.
    auto expected = before;
    expected[(tables() + QStringLiteral("empty.dat")).toStdString()] = "\n"; // an empty file comes back as one empty line
    EXPECT_EQ(snapshot(install.support()), expected);
}

// The saved upload password stays out of a backup unless the user asks for it, and the backup file
// is readable by its owner alone, also when it replaces a file everyone could read.
TEST_F(BackupTest, ThePasswordGoesInOnlyWhenAskedAndTheFileIsTheOwnersAlone)
{
    jobdata::prefs::uploadUser.set(context.settings, QStringLiteral("mailer"));
    jobdata::prefs::uploadPassword.set(context.settings, QStringLiteral("s3cret"));
    jobdata::prefs::keepPassword.set(context.settings, QStringLiteral("t"));
    context.settings.prefsList.save();
    const QString backupPath = install.documents() + QStringLiteral("ZelmoroBackup.txt");
    struct Case {
        const char* answer;  // to the question whether the password goes in
        const char* passwordLine;
    };
    for (const Case& c : {Case{"No", ""}, Case{"Yes", "s3cret"}}) {
        // An earlier backup that everyone could read.
        testsupport::writeFile(backupPath, "old\n");
        // Asserted because the permission check further down would prove little if the old file
        // had never been readable by others.
        ASSERT_TRUE(QFile::setPermissions(backupPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        install.prompts().clear();
        // Answers are queued in the order the prompts appear: the password question, then the save
        // dialog.
        install.prompts().queue(QString::fromLatin1(c.answer));
        install.prompts().queue(backupPath);
        app::BackupSettingsClick(context.settings);

        ASSERT_EQ(install.prompts().records().size(), 3u) << c.answer;
        EXPECT_EQ(install.prompts().records().at(0).kind, platform::PromptKind::Question);
        EXPECT_EQ(install.prompts().records().at(0).text,
                  QStringLiteral("Your password for the USPS Business Customer Gateway is saved in Zelmoro. The "
                                 "backup leaves it out unless you include it, because anyone who can read the backup "
                                 "file could read the password.\r\rDo you want to include your password in the "
                                 "backup?"));
        // Enter leaves the password out: it goes in only by a deliberate Yes.
        EXPECT_EQ(install.prompts().records().at(0).enterGives, platform::PromptDefault::Neutral);
        EXPECT_EQ(install.prompts().records().at(2).text,
                  QStringLiteral("Your settings have been saved to a file named ZelmoroBackup.txt."));

        const QByteArray bytes = testsupport::readFile(backupPath);
        const QList<QByteArray> lines = bytes.split('\n');
        // Content lines start one below the names, hence the + 1. A missing name gives -1 + 1 = 0,
        // which the next assertion catches.
        const qsizetype prefsAt = lines.value(0).split('|').indexOf("tables/prefs.dat") + 1;
        ASSERT_GT(prefsAt, 0);
        const QList<QByteArray> prefs = lines.value(prefsAt).split('|');
        ASSERT_EQ(prefs.size(), 20);
        EXPECT_EQ(prefs.at(12), "mailer") << c.answer;
        // A password left out leaves an empty piece in its place, so the entries after it keep
        // their positions.
        EXPECT_EQ(prefs.at(13), QByteArray(c.passwordLine)) << c.answer;
        EXPECT_EQ(prefs.at(14), "t") << c.answer;
        // Counts over the whole file, so a copy of the password in any other entry fails too. An
        // empty passwordLine starts with the terminating zero and therefore expects 0.
        EXPECT_EQ(bytes.count("s3cret"), *c.passwordLine ? 1 : 0) << c.answer;
        // The mask drops Qt's separate owner bits and keeps those for user, group and others. Only
        // the user's read and write may remain.
        EXPECT_EQ(QFile::permissions(backupPath) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser)
            << c.answer;
    }
    // The settings themselves keep the password.
    EXPECT_EQ(testsupport::readFile(tables() + QStringLiteral("prefs.dat")).split('\n').value(13), "s3cret");

}

TEST_F(BackupTest, CancellingEitherDialogDoesNothing)
{
    // Takes in the documents folder too, where a stray backup file would turn up.
    const auto before = snapshot(install.home().path());
    install.prompts().queue(QStringLiteral("Cancel"));
    app::BackupSettingsClick(context.settings);
    install.prompts().queue(QStringLiteral("Cancel"));
    app::RestoreSettingsClick();
    // One record for each click: a cancelled dialog is followed by neither a notice nor a warning.
    EXPECT_EQ(install.prompts().records().size(), 2u);
    EXPECT_EQ(install.prompts().texts(), (QStringList{QString(), QString()})); // the two file dialogs only
    EXPECT_EQ(snapshot(install.home().path()), before);
    EXPECT_TRUE(quits.statuses.empty());
}

// One bad entry refuses the whole file, even when a valid entry stands before it.
TEST_F(BackupTest, AFileThatRestoresNothingIsNotAProperBackup)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    // The NUL case passes its length, since a plain literal would end at the NUL: 16 characters of
    // name, the NUL, x and a newline make 19, and the 5 of the second line make 24.
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"a mailing list", "Name,Address,City,State,Zip\nAnn Lee,1 Elm St,Houston,TX,77001\n"},
        {"more content lines than names", "tables/prefs.dat\n|t|f\n|x\n"},
        {"a name leading out of its folder", "tables/prefs.dat|tables/../../../.bashrc\n|t|f\nexport PATH=/tmp\n"},
        {"a name inside a subfolder", "mailers/old/acme.dat\n|Acme\n"},
        {"a bare folder name", "tables/..\n|x\n"},
        {"a name holding a NUL byte", QByteArray("tables/prefs.dat\0x\n|t|f\n", 24)},
        {"binary bytes", QByteArray::fromHex("00ff7f80fe0a017c0a7c7c0aeff00d0a") + QByteArray(4096, '\x9c')},
        {"one line of 20 MB", QByteArray(20 * 1024 * 1024, '|') + "\n|t\n"},
        // Well formed, but far larger than any backup of settings: read whole it would take memory out of all measure.
        {"a settings entry of 5 MB", "tables/prefs.dat\n|t|" + QByteArray(5 * 1024 * 1024, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        const auto before = snapshot(install.support());
        const QStringList shown = restoreFrom(c.text);
        EXPECT_EQ(shown, (QStringList{QString(), notProper(QStringLiteral("restore me.txt"))})) << c.name;
        EXPECT_EQ(install.prompts().records().back().kind, platform::PromptKind::Warning) << c.name;
        EXPECT_EQ(snapshot(install.support()), before) << c.name; // nothing written, not even the valid entries
        EXPECT_TRUE(quits.statuses.empty()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(install.home().path() + QStringLiteral("/.bashrc")));
}

// What the open dialog can give that is no file: read, a pipe would never end and a folder would fail.
TEST_F(BackupTest, AFolderOrAPipeIsNotAProperBackup)
{
    const QString folder = install.documents() + QStringLiteral("backup folder.txt");
    const QString pipe = install.documents() + QStringLiteral("backup pipe.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Nothing ever writes to this pipe, so code that tried to read it would hang the test instead
    // of failing an expectation.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {folder, pipe}) {
        const auto before = snapshot(install.support());
        install.prompts().clear();
        install.prompts().queue(path);
        app::RestoreSettingsClick();
        EXPECT_EQ(install.prompts().texts(), (QStringList{QString(), notProper(QFileInfo(path).fileName())}));
        EXPECT_EQ(snapshot(install.support()), before);
        EXPECT_TRUE(quits.statuses.empty());
    }
}

TEST_F(BackupTest, AMissingBackupFileIsNotAProperBackup)
{
    // The file is never created. A path that does not exist gets the same warning as unusable
    // content.
    install.prompts().queue(install.documents() + QStringLiteral("gone.txt"));
    app::RestoreSettingsClick();
    EXPECT_EQ(install.prompts().texts(), (QStringList{QString(), notProper(QStringLiteral("gone.txt"))}));
    EXPECT_TRUE(quits.statuses.empty());
}

TEST_F(BackupTest, OnlyNamedEntriesWithContentAreRestoredAndOthersPassedOver)
{
    // Three names meet two content lines: "ignored" belongs to other/x.dat, the second line to
    // prefs.dat, and statement.dat has none, so it must stay as it is. Too few content lines are
    // accepted, whereas too many make the file improper.
    const QByteArray statementBefore = testsupport::readFile(tables() + QStringLiteral("statement.dat"));
    // An entry of another folder is passed over; names beyond the last content line are ignored.
    const QStringList shown = restoreFrom("other/x.dat|tables/prefs.dat|tables/statement.dat\n"
                                          "ignored\n|t|f|Sam \\| Co\n");
    EXPECT_EQ(shown, (QStringList{QString(), restoredMessage}));
    EXPECT_EQ(quits.statuses, std::vector<int>{0});
    // The pieces are an empty one, t, f and Sam | Co, each written as a line, with the escaped bar
    // back to a plain one.
    EXPECT_EQ(testsupport::readFile(tables() + QStringLiteral("prefs.dat")), QByteArray("\nt\nf\nSam | Co\n"));
    EXPECT_EQ(testsupport::readFile(tables() + QStringLiteral("statement.dat")), statementBefore);
    EXPECT_FALSE(QFile::exists(install.support() + QStringLiteral("other/x.dat")));
}
