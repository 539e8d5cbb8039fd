// Mailer setups as files: the names a setup may take, the whole statement list saved and
// retrieved, a short or long setup file repaired as at start-up, the list of setups.
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "platform/folders.h"
#include "statements/setups.h"
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class Setups : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/prefix/bin"));
        ASSERT_TRUE(QDir().mkpath(platform::folders().setupsFolder));
        settings.statementList.setLines(jobdata::defaultSettingsLines(QStringLiteral("statement.dat")));
        settings.statementList.pad();
    }
    testsupport::TempHome home;
    jobdata::Settings settings;
};

TEST(SetupNames, ANameMustMakeASafeFileNameOfItsOwn)
{
    const QStringList existing = {QStringLiteral("Acme"), QStringLiteral("Bolt & Nut Co.")};
    const QString ok;
    const QString characters = QStringLiteral(
        "Sorry, a setup name cannot contain any of the characters / \\ : * ? \" < > |. Please choose another name.");
    const QString period = QStringLiteral("Sorry, a setup name cannot begin with a period. Please choose another name.");
    struct Case {
        QString name;
        QString problem;
    };
    const Case cases[] = {
        {QStringLiteral("Smith & Sons, Inc."), ok},
        {QStringLiteral("Acme"), ok},   // the same setup again: the chooser asks before replacing it
        {QStringLiteral("a..b"), ok},
        {QString(), QStringLiteral("Please enter a name for this setup.")},
        {QStringLiteral("   "), QStringLiteral("Please enter a name for this setup.")},
        {QStringLiteral(" Acme"),
         QStringLiteral("Sorry, a setup name cannot begin or end with a space. Please remove the spaces.")},
        {QStringLiteral("../../x"), characters},
        {QStringLiteral("a/b"), characters},
        {QStringLiteral("..\\x"), characters},
        {QStringLiteral("x:y"), characters},
        {QStringLiteral("tab\there"), characters},
        {QStringLiteral(".."), period},
        {QStringLiteral(".hidden"), period},
        {QString(101, u'a'),
         QStringLiteral("Sorry, a setup name can be at most 100 characters long. Please choose a shorter name.")},
        // A name that differs from a setup only in letter case is a setup of its own: this disk
        // keeps the two files apart.
        {QStringLiteral("ACME"), ok},
        {QStringLiteral("bolt & nut co."), ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statements::setupNameProblem(c.name, existing), c.problem) << c.name.toStdString();
}

TEST_F(Setups, TheWholeListIsSavedAndRetrievedColumnNamesIncluded)
{
    jobdata::statement::holderName.set(settings, QStringLiteral("Acme Parcels"));
    jobdata::statement::firstColumnName.set(settings, QStringLiteral("ZIPCODE"));
    jobdata::statement::addSortColumns.set(settings, QStringLiteral("t"));
    const QStringList saved = settings.statementList.lines();
    const QString path = statements::setupPath(QStringLiteral("Acme"));
    EXPECT_EQ(path, platform::folders().setupsFolder + QStringLiteral("Acme.dat"));
    statements::saveSetup(settings, path);
    EXPECT_EQ(testsupport::readFile(path), (saved.join(u'\n') + u'\n').toUtf8());

    settings.statementList.setLines(jobdata::defaultSettingsLines(QStringLiteral("statement.dat")));
    ASSERT_TRUE(statements::retrieveSetup(settings, path));
    EXPECT_EQ(settings.statementList.lines(), saved);

    // A setup deleted meanwhile changes nothing.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(statements::retrieveSetup(settings, path));
    EXPECT_EQ(settings.statementList.lines(), saved);
}

TEST_F(Setups, ARetrievedFileIsRepairedAsAtStartUp)
{
    struct Case {
        const char* name;
        int lines;              // lines in the file, line 0 included
        const char* line61;     // what the file holds there, when it reaches it
        const char* line80;
        const char* want61;
        const char* want80;
    };
    const Case cases[] = {
        {"short", 40, nullptr, nullptr, "-1", "f"},  // padded: no column named, the sort columns off
        {"old column numbers", 81, "3", "t", "-1", "t"},
        {"no flag", 81, "ZIP", "yes", "ZIP", "f"},
        {"long", 95, "ZIP", "f", "ZIP", "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines{QString()};
        for (int n = 1; n < c.lines; ++n)
            lines.append(QStringLiteral("v%1").arg(n));
        if (c.line61)
            lines[61] = QString::fromLatin1(c.line61);
        if (c.line80)
            lines[80] = QString::fromLatin1(c.line80);
        const QString path = statements::setupPath(QString::fromLatin1(c.name));
        testsupport::writeFile(path, (lines.join(u'\n') + u'\n').toUtf8());
        ASSERT_TRUE(statements::retrieveSetup(settings, path));
        EXPECT_EQ(settings.statementList.size(), jobdata::statementLineCount);
        EXPECT_EQ(jobdata::statement::holderName.text(settings), QStringLiteral("v1"));
        EXPECT_EQ(jobdata::statement::firstColumnName.text(settings), QLatin1String(c.want61));
        EXPECT_EQ(jobdata::statement::addSortColumns.text(settings), QLatin1String(c.want80));
    }
}

TEST_F(Setups, TheListShowsEverySetupAlphabetically)
{
    EXPECT_FALSE(statements::haveSetups());
    for (const char* name : {"zeta.dat", "Acme.dat", "beta.dat", "Mailer 2.dat", "mailer 1.dat", "notes.txt"})
        testsupport::writeFile(platform::folders().setupsFolder + QLatin1String(name), "\n");
    EXPECT_EQ(statements::setupNames(), (QStringList{"Acme", "beta", "mailer 1", "Mailer 2", "zeta"}));
    EXPECT_TRUE(statements::haveSetups());
}

} // namespace

// A setup file damaged on the disk: NUL bytes inside a line and the column lines cut off. Every
// line comes back well-formed, and statement.dat written from it holds no NUL.
TEST_F(Setups, ADamagedSetupIsRetrievedWithWellFormedLines)
{
    ASSERT_TRUE(QDir().mkpath(platform::folders().userTablesFolder));
    static const char head[] = "\nAcme\0 Parcels\n12 Main St\0\0\nHouston TX 77001\n";
    QByteArray bytes(head, sizeof head - 1);
    for (int n = 4; n < 64; ++n)
        bytes += "v" + QByteArray::number(n) + '\n';
    static const char column[] = "ZI\0P\n";
    bytes += QByteArray(column, sizeof column - 1);  // line 64, a column name with a NUL in it; lines 65 on are missing
    const QString path = statements::setupPath(QStringLiteral("damaged"));
    testsupport::writeFile(path, bytes);
    ASSERT_TRUE(statements::retrieveSetup(settings, path));
    EXPECT_EQ(jobdata::statement::holderName.text(settings), QStringLiteral("Acme Parcels"));
    EXPECT_EQ(settings.statementList.line(2), QStringLiteral("12 Main St"));
    EXPECT_EQ(settings.statementList.line(64), QStringLiteral("ZIP"));
    for (int n = 65; n <= 79; ++n)
        EXPECT_EQ(settings.statementList.line(n), QStringLiteral("-1")) << "column line " << n;
    EXPECT_EQ(jobdata::statement::addSortColumns.text(settings), QStringLiteral("f"));

    settings.statementList.save();
    const QByteArray saved = testsupport::readFile(settings.statementList.path());
    EXPECT_FALSE(saved.contains('\0'));
    EXPECT_TRUE(saved.contains("\nAcme Parcels\n12 Main St\nHouston TX 77001\n")) << saved.left(80).toStdString();
}
