#include "app/app.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "shellfixture.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// What the program's start-up fills: its mailing and its context.
struct Program {
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::Startup startup{mailing, context};
    jobdata::Settings& settings = context.settings;

    // Starts the program's start-up in the temporary home, as a launch from <home>/bin would.
    void startUp(const testsupport::TempHome& home)
    {
        for (const char* set : {"/share/zelmoro/firsttables/", "/share/zelmoro/secondtables/"})
            shelltest::writeTableSet(home.path() + QString::fromLatin1(set));
        startup.firstRoutine(home.path() + QStringLiteral("/bin"));
    }
};

QString tablesFolder(const testsupport::TempHome& home)
{
    return home.path() + QStringLiteral("/.local/share/Zelmoro/tables/");
}

QByteArray lines(std::initializer_list<const char*> items)
{
    QByteArray out;
    for (const char* item : items)
        out.append(item).append('\n');
    return out;
}

QByteArray statementDefault()
{
    QByteArray out = lines({"", "My Company", "My Address", "My City State Zip", "XXX-XXX-XXXX",
                            "My Post Office", "imprint", "0", "neither", "", "", "", "Sam Sample",
                            "XXX-XXX-XXXX", "", "", "", "", "sam@mycompany.example"});
    for (int n = 19; n <= 47; ++n)
        out.append('\n');
    out.append(lines({"03/01/18", "Postal News", "", "1234", "n", "n", "Kim Sample"}));
    for (int n = 55; n <= 60; ++n)
        out.append('\n');
    for (int n = 61; n <= 79; ++n)
        out.append("-1\n");
    out.append("f\n");
    return out;
}

} // namespace

TEST(Settings, FirstStartWritesTheDefaultFilesAndASecondStartChangesNothing)
{
    testsupport::TempHome home;
    Program program;
    program.startUp(home);
    ASSERT_FALSE(program.startup.startupFailed);
    const QString dir = tablesFolder(home);

    const QByteArray mailtype = lines({"", "1", "0", "4", "1", "1.0000", "100", "70", "0", "1", "0"});
    const QByteArray mailer = lines({"", "CITY", "ST", "77001", "0", "", "", "", "77001",
                                     "MY COMPANY", "MY ADDRESS LINE 1", "MY ADDRESS LINE 2",
                                     "CITY ST 77001", "CITY", "ST", "77001", "1234", ""});
    const QByteArray extras = lines({"", "t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", ""});
    const QByteArray moveUpdate = lines({"", "t", "f", "f", "f", "f", "f", "f", "f", "f", "f"});
    const QByteArray prefs = lines({"", "t", "f", "t", "1", "f", "0", "0", "0", "0", "0", "", "", "",
                                    "f", "1", "t", "t", "t", "t"});
    EXPECT_EQ(readFile(dir + "mailtype.dat"), mailtype);
    EXPECT_EQ(readFile(dir + "mailer.dat"), mailer);
    EXPECT_EQ(readFile(dir + "extras.dat"), extras);
    EXPECT_EQ(readFile(dir + "moveUpdate.dat"), moveUpdate);
    EXPECT_EQ(readFile(dir + "prefs.dat"), prefs);
    EXPECT_EQ(readFile(dir + "statement.dat"), statementDefault());
    EXPECT_TRUE(QDir(home.path() + "/.local/share/Zelmoro/mailers").exists());
    EXPECT_EQ(program.settings.mailtypeList.size(), 11);
    EXPECT_EQ(jobdata::statement::holderEmail.text(program.settings), QStringLiteral("sam@mycompany.example"));
    EXPECT_TRUE(home.prompts().records().empty());

    // A user's edit survives the next start; nothing else changes.
    writeFile(dir + "mailer.dat", QByteArray(mailer).replace("MY COMPANY", "ACME BOOKS"));
    program.startUp(home);
    EXPECT_EQ(readFile(dir + "mailtype.dat"), mailtype);
    EXPECT_EQ(readFile(dir + "mailer.dat"), QByteArray(mailer).replace("MY COMPANY", "ACME BOOKS"));
    EXPECT_EQ(readFile(dir + "prefs.dat"), prefs);
    EXPECT_EQ(readFile(dir + "statement.dat"), statementDefault());
    EXPECT_EQ(jobdata::mailer::returnName.text(program.settings), QStringLiteral("ACME BOOKS"));
}

TEST(Settings, RepairsAtStart)
{
    struct Case {
        const char* file;
        int line;
        const char* stored;
        const char* repaired;
    };
    const Case cases[] = {
        // flags: the check passes a text that begins with "t" or ends with "f"
        {"extras.dat", 1, "true", "true"},
        {"extras.dat", 2, "tf", "tf"},
        {"extras.dat", 3, "of", "of"},
        {"extras.dat", 4, "yes", "f"},
        {"extras.dat", 5, "x", "f"},
        {"extras.dat", 10, "", "f"},
        {"extras.dat", 11, "abc", "abc"},        // values are not repaired
        {"moveUpdate.dat", 10, "no", "f"},
        {"prefs.dat", 1, "F", "f"},
        {"prefs.dat", 19, "", "f"},
        {"prefs.dat", 4, "", ""},                // next container serial: not repaired
        {"prefs.dat", 6, "12", "0"},             // digits: exactly one
        {"prefs.dat", 6, "3", "3"},
        {"prefs.dat", 15, "x", "0"},
        {"prefs.dat", 11, "/some/list.csv", "/some/list.csv"},
        {"mailer.dat", 4, "NDC", "0"},
        {"mailer.dat", 3, "", ""},
        {"mailtype.dat", 1, "", "0"},
        {"mailtype.dat", 2, "10", "0"},
        {"mailtype.dat", 3, "", "4"},
        {"mailtype.dat", 3, "3", "3"},
        {"mailtype.dat", 4, "0", "1"},
        {"mailtype.dat", 5, "", "1.0000"},
        {"mailtype.dat", 5, "2.5", "2.5"},
        {"mailtype.dat", 6, "", "100"},          // an unusable stack count returns to the default
        {"mailtype.dat", 6, "abc", "100"},
        {"mailtype.dat", 6, "0", "100"},
        {"mailtype.dat", 6, "35", "35"},
        {"mailtype.dat", 7, "", ""},
        {"mailtype.dat", 8, "m", "0"},
        {"mailtype.dat", 9, "", ""},
        {"mailtype.dat", 10, "7", "7"},
        {"statement.dat", 65, "7", "-1"},
        {"statement.dat", 65, "ZIP CODE", "ZIP CODE"},
        {"statement.dat", 61, "12", "12"},
        {"statement.dat", 80, "x", "f"},
        {"statement.dat", 80, "t", "t"},
        {"statement.dat", 14, "5", "5"},
    };
    for (const Case& c : cases) {
        testsupport::TempHome home;
        Program program;
        program.startUp(home);
        const QString path = tablesFolder(home) + c.file;
        QStringList stored = platform::readTextLines(path);
        stored[c.line] = QString::fromUtf8(c.stored);
        platform::writeTextLines(path, stored);

        program.startUp(home);
        ASSERT_FALSE(program.startup.startupFailed);
        QStringList expected = stored;
        expected[c.line] = QString::fromUtf8(c.repaired);
        EXPECT_EQ(platform::readTextLines(path), expected)
            << c.file << " line " << c.line << " \"" << c.stored << "\"";
    }
}

TEST(Settings, ShortFilesArePaddedAndLongFilesKeptLong)
{
    testsupport::TempHome home;
    Program program;
    program.startUp(home);
    const QString dir = tablesFolder(home);
    writeFile(dir + "prefs.dat", lines({"", "t", "f", "t", "9", "f", "1", "0", "1", "0", "1", "/l.csv"}));
    writeFile(dir + "extras.dat",
              lines({"", "t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", "", "extra"}));
    writeFile(dir + "moveUpdate.dat", QByteArray());

    program.startUp(home);
    EXPECT_EQ(readFile(dir + "prefs.dat"),
              lines({"", "t", "f", "t", "9", "f", "1", "0", "1", "0", "1", "/l.csv", "", "", "f", "0",
                     "f", "f", "f", "f"}));
    EXPECT_EQ(readFile(dir + "extras.dat"),
              lines({"", "t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", "", "extra"}));
    // An empty move-update file is padded and repaired as its own file, not as the extras.
    EXPECT_EQ(readFile(dir + "moveUpdate.dat"), lines({"", "f", "f", "f", "f", "f", "f", "f", "f", "f", "f"}));
    EXPECT_EQ(program.settings.moveUpdateList.size(), 11);
    EXPECT_EQ(program.settings.extrasList.size(), 15);
}

// A settings file grown far beyond any real one (a damaged disk, a file copied over it) is read only
// as far as a settings file can reach: its first lines still count, the rest is never taken in, and
// the start saves what was read.
TEST(Settings, AHugeFileIsReadOnlyAsFarAsASettingsFileReaches)
{
    testsupport::TempHome home;
    Program program;
    program.startUp(home);
    const QString path = tablesFolder(home) + "mailer.dat";
    QByteArray bytes = readFile(path);
    QList<QByteArray> mailer = bytes.split('\n');
    mailer[6] = "123456";
    bytes = mailer.join('\n');
    const QByteArray filler = QByteArray(99, 'x') + '\n';
    const int fillerLines = 3 * int(jobdata::largestSettingsFile) / filler.size();
    for (int i = 0; i < fillerLines; ++i)
        bytes += filler;
    writeFile(path, bytes);

    program.startUp(home);
    ASSERT_FALSE(program.startup.startupFailed);
    EXPECT_EQ(jobdata::mailer::mailerId.text(program.settings), QStringLiteral("123456"));
    // The file's own 19 lines and as many filler lines as fit after them.
    const int linesWithin = 19 + int(jobdata::largestSettingsFile - 19 * 8) / filler.size();
    EXPECT_GE(program.settings.mailerList.size(), linesWithin - 2);
    EXPECT_LE(program.settings.mailerList.size(), linesWithin + 1);
    EXPECT_EQ(program.settings.mailerList.line(program.settings.mailerList.size() - 1), QString(filler.chopped(1)));
    EXPECT_LE(QFileInfo(path).size(), jobdata::largestSettingsFile);
}

TEST(Settings, MoveUpdateIsReadAndSavedAsItsOwnFile)
{
    testsupport::TempHome home;
    Program program;
    program.startUp(home);
    const QString dir = tablesFolder(home);
    writeFile(dir + "moveUpdate.dat", lines({"", "f", "t", "f", "f", "f", "f", "f", "t", "f", "f"}));
    program.startUp(home);
    EXPECT_EQ(jobdata::moveUpdate::directlyAcquired.text(program.settings), QStringLiteral("t"));
    EXPECT_EQ(jobdata::moveUpdate::ncoa.text(program.settings), QStringLiteral("t"));
    EXPECT_EQ(jobdata::extras::tracking.text(program.settings), QStringLiteral("t"));
    EXPECT_EQ(readFile(dir + "moveUpdate.dat"), lines({"", "f", "t", "f", "f", "f", "f", "f", "t", "f", "f"}));
}

TEST(Settings, AChangedLineIsSavedWithTheWholeFile)
{
    testsupport::TempHome home;
    Program program;
    program.startUp(home);
    jobdata::prefs::nextContainerSerial.set(program.settings, QStringLiteral("57"));
    program.settings.prefsList.save();
    EXPECT_EQ(platform::readTextLines(tablesFolder(home) + "prefs.dat").at(4), QStringLiteral("57"));
    EXPECT_EQ(platform::readTextLines(tablesFolder(home) + "prefs.dat").size(), 20);
    EXPECT_EQ(program.settings.prefsList.line(400), QString());
}

TEST(Startup, AFolderThatCannotBeMadeStopsTheStart)
{
    testsupport::TempHome home;
    Program program;
    // The support folder exists, but a plain file stands where tables/ should be.
    writeFile(home.path() + "/.local/share/Zelmoro/tables", "not a folder");
    program.startUp(home);
    EXPECT_TRUE(program.startup.startupFailed);
    ASSERT_EQ(home.prompts().records().size(), 1u);
    EXPECT_EQ(home.prompts().records()[0].text,
              QStringLiteral("Sorry, Zelmoro is unable to create the directory ") + home.path()
                  + QStringLiteral("/.local/share/Zelmoro/tables/ and cannot continue. Please "
                                   "contact us for help resolving this."));
    EXPECT_EQ(home.prompts().records()[0].kind, platform::PromptKind::Warning);
    EXPECT_FALSE(QDir(home.path() + "/.local/share/Zelmoro/mailers").exists());
}

TEST(Startup, VersionAndCaption)
{
    testsupport::TempHome home;
    Program program;
    program.startUp(home);
    EXPECT_EQ(jobdata::programTitle, QStringLiteral("Zelmoro Version 3.1.1 - Updated Nov. 2018"));
    EXPECT_EQ(jobdata::tableChangeDate, QDate(2018, 12, 1));
}

// The named lines of each settings file: every number a real line of its file, none named twice,
// and every default of the kind its line holds (a flag "t" or "f", a choice one digit).
TEST(SettingsLines, EveryNameIsOneLineOfItsFileWithADefaultOfItsKind)
{
    const jobdata::Settings settings;
    auto check = [&settings](const auto& named, const jobdata::SettingsList& file) {
        int previous = 0;
        for (const jobdata::SettingsLine& line : named) {
            SCOPED_TRACE(file.fileName().toStdString() + " line " + std::to_string(line.number));
            EXPECT_EQ(&line.in(settings), &file);
            EXPECT_GT(line.number, previous);
            EXPECT_LT(line.number, file.lineCount());
            previous = line.number;
            const QString value = QString::fromUtf8(line.defaultText);
            if (line.kind == jobdata::LineKind::Flag) {
                EXPECT_TRUE(value == u"t" || value == u"f") << value.toStdString();
            } else if (line.kind == jobdata::LineKind::Digit) {
                EXPECT_TRUE(value.size() == 1 && value.at(0).isDigit()) << value.toStdString();
            }
        }
    };
    check(jobdata::mailtype::lines, settings.mailtypeList);
    check(jobdata::mailer::lines, settings.mailerList);
    check(jobdata::extras::lines, settings.extrasList);
    check(jobdata::moveUpdate::lines, settings.moveUpdateList);
    check(jobdata::prefs::lines, settings.prefsList);
    check(jobdata::statement::lines, settings.statementList);
}

// A settings file saved in the single-byte code page by another editor keeps its letters: it is
// read as Windows-1252 when it is not UTF-8, and saved back as UTF-8 with the same text. A file
// that is UTF-8 is read as UTF-8, even where its bytes would also be valid Windows-1252.
TEST(Settings, FileThatIsNotUtf8IsReadAsWindows1252)
{
    struct Case {
        const char* file;
        int line;
        QByteArray stored;     // the line's bytes on disk
        const char16_t* text;  // what the program reads
    };
    const Case cases[] = {
        {"mailer.dat", 9, QByteArray("Jos\xE9 M\xFCller Fa\xE7" "ades"), u"José Müller Façades"},
        // Bytes 0x80 to 0x9F are the code page's own letters and marks, not control characters.
        {"mailer.dat", 10, QByteArray("O\x92" "Brien \x96 Stra\xDF" "e 5 \x80"), u"O’Brien – Straße 5 €"},
        {"statement.dat", 1, QByteArray("Caf\xE9 Ren\xE9"), u"Café René"},
        {"statement.dat", 1, QByteArray("Caf\xC3\xA9 Ren\xC3\xA9"), u"Café René"},
    };
    for (const Case& c : cases) {
        testsupport::TempHome home;
        Program program;
        program.startUp(home);
        const QString path = tablesFolder(home) + QString::fromLatin1(c.file);
        QList<QByteArray> stored = readFile(path).split('\n');
        stored[c.line] = c.stored;
        writeFile(path, stored.join('\n'));

        program.startUp(home);
        ASSERT_FALSE(program.startup.startupFailed);
        const QString expected = QString::fromUtf16(c.text);
        const jobdata::SettingsList& list =
            QString::fromLatin1(c.file) == program.settings.mailerList.fileName() ? program.settings.mailerList : program.settings.statementList;
        EXPECT_EQ(list.line(c.line), expected) << c.file << " line " << c.line;
        // The next save writes the same letters, now as UTF-8, and keeps every other line.
        QList<QByteArray> saved = readFile(path).split('\n');
        ASSERT_GT(saved.size(), c.line);
        EXPECT_EQ(saved[c.line], expected.toUtf8()) << c.file << " line " << c.line;
        saved[c.line] = c.stored;
        EXPECT_EQ(saved, stored) << c.file;
    }
}
