// A new mailing in a home whose last mailing's manifest was not sent to USPS: someone answering the
// prompts is asked first, and No leaves everything as it was; with nobody to ask, the old manifest
// is kept under a dated name and the run says where.
#include "programhome.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <map>
#include <optional>

namespace {

// A comma list of `count` records in Houston ZIP codes; `name` tells the lists apart.
QByteArray houstonList(int count, const char* name)
{
    static const char* const zips[] = {"77002", "77005", "77019", "77024", "77056", "77006", "77007", "77008"};
    QByteArray out = "NAME,ADDRESS,CITY,STATE,ZIP\n";
    for (int i = 0; i < count; ++i)
        out += QByteArray(name) + " " + QByteArray::number(i + 1) + "," + QByteArray::number(100 + i)
               + " MAIN ST,HOUSTON,TX," + zips[i % 8] + "\n";
    return out;
}

struct JobRun {
    int exitCode = -1;
    QString err;
    QString log;
};

const QString question = QStringLiteral(
    "The tracking file of your last mailing has not been sent to USPS yet. Preparing a new mailing replaces it,"
    " and the label information of that mailing, with those of the new mailing, so that the tracking file of"
    " your last mailing can no longer be sent.\\n\\nDo you want to prepare the new mailing anyway?");

// Every file below folder by its path inside it, with its bytes; the job lock left out (a job
// writes who holds it before anything else).
std::map<QString, QByteArray> filesBelow(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (name != QLatin1String("job/lock"))
            files[name] = testsupport::readFile(path);
    }
    return files;
}

QStringList keptManifests(const QString& support)
{
    return QDir(support).entryList({QStringLiteral("ssfFile_*.manifest")}, QDir::Files, QDir::Name);
}

// A home whose last mailing was prepared and not uploaded, with the list of a second mailing beside it.
class UnsentManifest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.houstonMailing();
        testsupport::writeFile(first, houstonList(300, "FIRST"));
        const JobRun done = run(first, QByteArray());
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
        lastManifest = testsupport::readFile(manifest());
        ASSERT_FALSE(lastManifest.isEmpty());
        testsupport::writeFile(second, secondList);
    }

    // The job on list, NOWARN, with the answers as its prompt script (none: no script at all, with
    // nobody at the screen of the offscreen platform).
    JobRun run(const QString& list, const std::optional<QByteArray>& answers)
    {
        QProcess process;
        program.prepare(process, answers.value_or(QByteArray()));
        if (!answers) {
            QProcessEnvironment env = process.processEnvironment();
            env.remove(QStringLiteral("ZELMORO_PROMPT_SCRIPT"));
            process.setProcessEnvironment(env);
        }
        process.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
        EXPECT_TRUE(process.waitForFinished(300000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()),
                QString::fromUtf8(testsupport::readFile(program.log()))};
    }

    QString manifest() const { return program.support() + QStringLiteral("ssfFile.manifest"); }

    e2e::ProgramHome program;
    const QString first = program.documents() + QStringLiteral("first.csv");
    const QString second = program.documents() + QStringLiteral("second.csv");
    const QByteArray secondList = houstonList(300, "SECOND");
    QByteArray lastManifest;
};

} // namespace

// No, as Enter gives it, keeps the manifest: the job stops before it reads or changes anything.
TEST_F(UnsentManifest, AnsweredNoTheJobStopsAndLeavesEverythingAsItWas)
{
    const std::map<QString, QByteArray> before = filesBelow(program.support());
    for (const QByteArray& answers : {QByteArray("No\n"), QByteArray("OK\n")}) {
        SCOPED_TRACE(answers.toStdString());
        const JobRun done = run(second, answers);
        EXPECT_EQ(done.exitCode, 1);
        EXPECT_TRUE(done.err.contains(QStringLiteral("Zelmoro: Preparation Cancelled; the mailing was not prepared.\n")))
            << done.err.toStdString();
        // The question is the run's only prompt.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^question\\t[^\\t\\n]*\\t") + QRegularExpression::escape(question)
                                       + QStringLiteral("\\tNo\\n$"))
                        .match(done.log)
                        .hasMatch())
            << done.log.toStdString();
        EXPECT_EQ(testsupport::readFile(second), secondList);
        EXPECT_EQ(filesBelow(program.support()), before) << "the last mailing's files or the serials changed";
        EXPECT_EQ(testsupport::readFile(manifest()), lastManifest);
    }
}

// Yes gives the last mailing's manifest up: the new mailing's takes its place and nothing is kept.
TEST_F(UnsentManifest, AnsweredYesTheNewMailingReplacesTheManifest)
{
    const JobRun done = run(second, "Yes\n");
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString() << done.log.toStdString();
    EXPECT_TRUE(done.log.startsWith(QStringLiteral("question\t")) && done.log.contains(u'\t' + question + QStringLiteral("\tYes\n")))
        << done.log.toStdString();
    const QByteArray now = testsupport::readFile(manifest());
    EXPECT_FALSE(now.isEmpty());
    EXPECT_NE(now, lastManifest);
    EXPECT_NE(testsupport::readFile(second), secondList);
    EXPECT_EQ(keptManifests(program.support()), QStringList());
}

// Nobody to ask: the job goes on, and the last mailing's manifest stays, whole, under the name of
// its transaction, which the run names on standard error and in the prompt log.
TEST_F(UnsentManifest, WithNobodyToAskTheOldManifestIsKeptUnderADatedName)
{
    const QString transaction = QString::fromLatin1(lastManifest.mid(77, 12));
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d{12}$")).match(transaction).hasMatch()) << lastManifest.left(130).toStdString();
    const QString kept = program.support() + QStringLiteral("ssfFile_") + transaction + QStringLiteral("_unsent.manifest");

    const JobRun done = run(second, std::nullopt);
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_EQ(keptManifests(program.support()), QStringList{QFileInfo(kept).fileName()});
    EXPECT_EQ(testsupport::readFile(kept), lastManifest);
    const QByteArray now = testsupport::readFile(manifest());
    EXPECT_FALSE(now.isEmpty());
    EXPECT_NE(now, lastManifest);
    EXPECT_NE(testsupport::readFile(second), secondList);

    const QString told = QStringLiteral(
        "The tracking file of your last mailing had not been sent to USPS yet. Zelmoro kept it as \"%1\" when the"
        " files of the new mailing took the place of the last mailing's.")
                             .arg(kept);
    const QString how = QStringLiteral(
        "To send it, first send the new mailing's with \"Upload Tracking File to USPS\" in the File menu, then rename"
        " the kept file to \"ssfFile.manifest\" and upload it the same way.");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Zelmoro information \"[^\"\\n]*\" \\(nobody at the screen, answered OK\\):\\n  ")
                                   + QRegularExpression::escape(told + QStringLiteral("\n  \n  ") + how) + u'$',
                                   QRegularExpression::MultilineOption)
                    .match(done.err)
                    .hasMatch())
        << done.err.toStdString();
    EXPECT_TRUE(done.log.contains(u'\t' + told + QStringLiteral("\\n\\n") + how + QStringLiteral("\tOK\n")))
        << done.log.toStdString();
    EXPECT_FALSE(done.log.contains(question));

    // A job that fails keeps nothing aside: the manifest it would have replaced stays where it is.
    const QByteArray secondManifest = now;
    program.setSetting("extras.dat", 2, "t");
    program.setSetting("extras.dat", 11, "a lot");
    testsupport::writeFile(second, secondList);
    const JobRun failed = run(second, std::nullopt);
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_EQ(keptManifests(program.support()), QStringList{QFileInfo(kept).fileName()});
    EXPECT_EQ(testsupport::readFile(manifest()), secondManifest);
    EXPECT_EQ(testsupport::readFile(kept), lastManifest);
}
