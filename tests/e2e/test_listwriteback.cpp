// The list a command-line job writes back, through the program itself: a list another program
// changed or deleted while the job ran, a list that cannot be written, a bar list whose lines close
// their last field differently, a list whose last line has no line break, and the messages of lists
// that cannot be read as they are.
#include "dbasetables.h"
#include "exceltest.h"
#include "programhome.h"
#include "workbook/workbooktest.h"

#include <QDateTime>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

struct JobRun {
    int exitCode = -1;
    QString out;
    QString err;
    QString log;
};

// The prompt lines of the log, each as "kind\ttext\tanswer" (the caption, the program's version,
// left out).
QStringList promptsOf(const QString& log)
{
    QStringList out;
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts)) {
        QStringList parts = line.split(u'\t');
        if (parts.size() >= 4)
            parts.removeAt(1);
        out.append(parts.join(u'\t'));
    }
    return out;
}

JobRun finished(QProcess& process, const QString& log)
{
    JobRun run;
    if (process.state() != QProcess::NotRunning) {
        EXPECT_TRUE(process.waitForFinished(300000));
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.log = log;
    return run;
}

// The last case's manifest taken as sent, so that the next job asks nothing before it reads its
// list (the prompts these tests read are those of the list's own job).
void lastManifestSent(const e2e::ProgramHome& program)
{
    QFile::remove(program.support() + QStringLiteral("ssfFile.manifest"));
}

JobRun runJob(e2e::ProgramHome& program, const QString& list)
{
    lastManifestSent(program);
    QProcess process;
    program.prepare(process, {});
    process.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
    process.waitForFinished(300000);
    return finished(process, QString::fromUtf8(testsupport::readFile(program.log())));
}

// Whether the process holds the file open.
bool holdsOpen(qint64 pid, const QString& path)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo& fd : QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == path)
            return true;
    }
    return false;
}

// Runs the job on the list and, once it has answered its first prompt (the print dialog, which
// comes after the list was read and before it is written back), holds it there while `meanwhile`
// plays the other program. The prompt log is a pipe the test has filled, so the job's first log
// line cannot be written until the test reads: the job waits on it, however long the test takes.
JobRun runJobChangedMeanwhile(e2e::ProgramHome& program, const QString& list, const std::function<void()>& meanwhile)
{
    lastManifestSent(program);
    const QString log = program.log();
    QFile::remove(log);
    if (::mkfifo(QFile::encodeName(log).constData(), 0600) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const int reader = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ::fcntl(filler, F_SETPIPE_SZ, 4096);
    qint64 filled = 0;
    for (;;) {
        const ssize_t n = ::write(filler, "\n", 1);
        if (n != 1)
            break;
        ++filled;
    }
    ::close(filler);

    QProcess process;
    QProcessEnvironment env = testsupport::programEnvironment(program.home.path());
    env.insert(QStringLiteral("ZELMORO_PROMPT_SCRIPT"), program.home.path() + QStringLiteral("/answers.txt"));
    env.insert(QStringLiteral("ZELMORO_PROMPT_LOG"), log);
    testsupport::writeFile(program.home.path() + QStringLiteral("/answers.txt"), {});
    process.setProcessEnvironment(env);
    process.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
    EXPECT_TRUE(process.waitForStarted());
    bool held = false;
    while (!held && !process.waitForFinished(10))
        held = holdsOpen(process.processId(), log);
    EXPECT_TRUE(held) << "the job ended before its first prompt";
    if (held)
        meanwhile();

    QByteArray bytes;
    char block[4096];
    const auto drain = [&] {
        for (ssize_t n; (n = ::read(reader, block, sizeof block)) > 0;)
            bytes.append(block, n);
    };
    do
        drain();
    while (!process.waitForFinished(10));
    drain();
    ::close(reader);
    return finished(process, QString::fromUtf8(bytes.mid(filled)));
}

// Replaces the file with these bytes as an editor saves: a new file renamed into its place.
void saveAsAnotherProgram(const QString& path, const QByteArray& bytes)
{
    testsupport::writeFile(path + QStringLiteral(".new"), bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()), 0);
}

const char* const houstonZips[] = {"77002", "77005", "77019", "77024", "77056", "77006"};

// A comma list of Houston addresses.
QByteArray commaList(int count)
{
    QByteArray out = "NAME,ADDRESS,CITY,STATE,ZIP\n";
    for (int i = 0; i < count; ++i)
        out += "NAME " + QByteArray::number(i + 1) + "," + QByteArray::number(100 + i) + " MAIN ST,HOUSTON,TX,"
               + houstonZips[i % 6] + "\n";
    return out;
}

// A dBase table of Houston addresses with its sort fields empty; the ZIP code of record 3 is one
// no post office has, so that record is rejected.
void writeHoustonTable(const QString& path, int count, int trackingWidth = 22)
{
    std::vector<dbasetables::Record> records;
    for (int i = 0; i < count; ++i)
        records.push_back({{QStringLiteral("NAME %1").arg(i + 1), QStringLiteral("%1 MAIN ST").arg(100 + i),
                            QStringLiteral("HOUSTON"), QStringLiteral("TX"),
                            i == 2 ? QStringLiteral("00000") : QLatin1String(houstonZips[i % 6]), QString(), QString(),
                            QString()}});
    dbasetables::writeTable(path, {{"NAME", 'C', 20}, {"ADDRESS", 'C', 20}, {"CITY", 'C', 15}, {"STATE", 'C', 2},
                                   {"ZIP", 'C', 10}, {"SEQUENCE", 'C', 6}, {"SACK", 'C', 5}, {"TRACKING", 'C', trackingWidth}},
                            records);
}

// A workbook (argument 1) of Houston addresses, as many as argument 2 says, under a heading row;
// with "first" as argument 3 its main part comes first in the file, far from the parts at its end.
const QString houstonWorkbookScript = QStringLiteral(R"PY(
import sys, openpyxl, zipfile
zips = ["77002", "77005", "77019", "77024", "77056", "77006"]
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Mailing"
ws.append(["NAME", "ADDRESS", "CITY", "STATE", "ZIP"])
for i in range(int(sys.argv[2])):
    ws.append(["NAME %d" % (i + 1), "%d MAIN ST" % (100 + i), "HOUSTON", "TX", zips[i % 6]])
wb.save(sys.argv[1])
if len(sys.argv) > 3 and sys.argv[3] == "first":
    z = zipfile.ZipFile(sys.argv[1])
    parts = [(n, z.read(n)) for n in z.namelist()]
    z.close()
    parts.sort(key=lambda p: p[0] != "xl/workbook.xml")
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
        for n, b in parts:
            out.writestr(n, b)
)PY");

// The records of a table in reverse order, as a program that sorts the table leaves it.
QByteArray reversedRecords(const QByteArray& table)
{
    const int headerLength = quint8(table[8]) | quint8(table[9]) << 8;
    const int recordLength = quint8(table[10]) | quint8(table[11]) << 8;
    const int count = int((table.size() - 1 - headerLength) / recordLength);
    QByteArray out = table.left(headerLength);
    for (int r = count - 1; r >= 0; --r)
        out += table.mid(headerLength + r * recordLength, recordLength);
    return out + table.right(1);
}

class ListWriteBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.houstonMailing();
        serialBefore = mailtypeLine(9);
    }

    QByteArray mailtypeLine(int n) const
    {
        return testsupport::readFile(program.support() + QStringLiteral("tables/mailtype.dat")).split('\n').value(n);
    }

    // A job that failed: the summary says so, the next serial is as it was, and no file of the job
    // is left.
    void expectFailedJob(const JobRun& run) const
    {
        EXPECT_EQ(run.exitCode, 1) << run.log.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Preparation Cancelled"))) << run.err.toStdString();
        EXPECT_EQ(mailtypeLine(9), serialBefore) << "the job's serials were counted as spent";
        for (const char* name : {"z$print", "z$labels", "ssfFile.manifest"})
            EXPECT_FALSE(QFile::exists(program.support() + QLatin1String(name))) << name;
        EXPECT_EQ(QDir(program.support() + QStringLiteral("job")).entryList(QDir::Files), QStringList{});
    }

    e2e::ProgramHome program;
    QByteArray serialBefore;
};

const QString changedEnding = QStringLiteral(
    " has changed since Zelmoro read it, so the sorting information cannot be written into it. Zelmoro has not"
    " changed the file.\\n\\nPlease prepare the mailing again.\tOK");
const QString goneEnding = QStringLiteral(
    " is no longer where Zelmoro read it: it was deleted, moved or renamed since. The sorting information cannot"
    " be written into it, and Zelmoro has not made the file again.\\n\\nPlease prepare the mailing again.\tOK");

} // namespace

// Another program edits, re-sorts or deletes the list while the job waits at its print dialog: the
// job writes nothing into the list and makes nothing in its place, says why, and fails as a whole.
TEST_F(ListWriteBack, AListChangedOrDeletedWhileTheJobRunsIsLeftAsTheOtherProgramLeftIt)
{
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    enum class Change { editField, reSort, remove };
    struct Case {
        const char* name;
        Change change;
        QString message;
    };
    const Case cases[] = {
        {"list.csv", Change::reSort, QStringLiteral("warning\tSorry, the file list.csv") + changedEnding},
        {"list.csv", Change::remove, QStringLiteral("warning\tSorry, the file list.csv") + goneEnding},
        {"list.dbf", Change::editField, QStringLiteral("warning\tSorry, the dBase file list.dbf") + changedEnding},
        {"list.dbf", Change::reSort, QStringLiteral("warning\tSorry, the dBase file list.dbf") + changedEnding},
        {"list.dbf", Change::remove, QStringLiteral("warning\tSorry, the dBase file list.dbf") + goneEnding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.change)));
        const QString list = program.documents() + QLatin1String(c.name);
        const bool dBase = list.endsWith(QStringLiteral(".dbf"));
        if (dBase)
            writeHoustonTable(list, 8);
        else
            testsupport::writeFile(list, commaList(8));
        const QByteArray before = testsupport::readFile(list);
        QByteArray left;   // what the other program leaves
        if (c.change == Change::editField) {
            left = before;
            const qsizetype name = left.indexOf("NAME 5");
            ASSERT_GT(name, 0);
            left.replace(name, 6, "NAME 9");
        } else if (c.change == Change::reSort) {
            if (dBase) {
                left = reversedRecords(before);
            } else {
                QList<QByteArray> lines = before.split('\n');
                std::reverse(lines.begin() + 1, lines.end() - 1);
                left = lines.join('\n');
            }
            ASSERT_NE(left, before);
        }
        const JobRun run = runJobChangedMeanwhile(program, list, [&] {
            if (c.change == Change::remove)
                QFile::remove(list);
            else
                saveAsAnotherProgram(list, left);
        });
        EXPECT_EQ(promptsOf(run.log), (QStringList{QStringLiteral("print\tpages 1 to 9999, 1 copy\tCancel"), c.message}));
        expectFailedJob(run);
        if (c.change == Change::remove)
            EXPECT_FALSE(QFileInfo::exists(list)) << "the deleted list was made again";
        else
            EXPECT_EQ(testsupport::readFile(list), left);
        QFile::remove(list);
    }
}

namespace {

// Runs the job with the documents folder mounted read-only (in a mount namespace of its own, where
// root is refused the write as well); false when such a namespace cannot be made here.
bool runOnReadOnlyDocuments(e2e::ProgramHome& program, const QString& list, JobRun& run)
{
    QProcess process;
    program.prepare(process, {});
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 99; shift;"
                                  " exec \"$@\""),
                   QStringLiteral("sh"), program.documents(), e2e::ProgramHome::program(), list, QStringLiteral("NOWARN")});
    process.waitForFinished(300000);
    run = finished(process, QString::fromUtf8(testsupport::readFile(program.log())));
    return process.exitStatus() == QProcess::NormalExit && run.exitCode != 99 && !run.err.contains(QStringLiteral("unshare:"));
}

} // namespace

// A list on a disk that takes no writes: the job says the list could not be written and is as it
// was (not that it could not be put back), and its serials are not spent. A workbook is no
// exception: its job fails as well, never reported as prepared.
TEST_F(ListWriteBack, AListThatCannotBeWrittenIsNamedAsItWasAndSpendsNoSerials)
{
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    for (const char* name : {"list.csv", "list.dbf", "list.xlsx", "list.xls"}) {
        SCOPED_TRACE(name);
        const QString list = program.documents() + QLatin1String(name);
        if (list.endsWith(QStringLiteral(".dbf")))
            writeHoustonTable(list, 8);
        else if (list.endsWith(QStringLiteral(".xlsx")) || list.endsWith(QStringLiteral(".xls")))
            workbooktest::writeWorkbookOfCommaList(list, commaList(8));
        else
            testsupport::writeFile(list, commaList(8));
        const QByteArray before = testsupport::readFile(list);
        JobRun run;
        if (!runOnReadOnlyDocuments(program, list, run))
            GTEST_SKIP() << "no read-only mount can be made here";
        const QStringList prompts = promptsOf(run.log);
        ASSERT_EQ(prompts.size(), 2) << run.log.toStdString() << run.err.toStdString();
        EXPECT_EQ(prompts[0], QStringLiteral("print\tpages 1 to 9999, 1 copy\tCancel"));
        const QRegularExpression failure(
            QStringLiteral("^warning\\tSorry, Zelmoro could not save the sorting information in the file %1, so the"
                           " file is as it was and the mailing was not prepared\\.\\\\n\\\\nCannot write file \"[^\"]*\"\\."
                           " [^\\t]+\\\\n\\\\nThe file may be open in another application, locked or marked read-only,"
                           " or its disk may be full\\. You may correct the problem and re-sort the file\\.\\tOK$")
                .arg(QRegularExpression::escape(QLatin1String(name))));
        EXPECT_TRUE(failure.match(prompts[1]).hasMatch()) << prompts[1].toStdString();
        expectFailedJob(run);
        EXPECT_EQ(testsupport::readFile(list), before);
        QFile::remove(list);
    }
}

// A bar list whose heading and records hold as many bars, one closing its last field with a bar and
// the other not, is one list: it is prepared, and written back with the new columns over their
// values.
TEST_F(ListWriteBack, ABarListWhoseLinesEndTheirLastFieldDifferentlyIsPrepared)
{
    struct Case {
        const char* what;
        QByteArray list;
        QByteArray written;
    };
    const Case cases[] = {
        {"a heading ending with a bar over a last column without a name",
         "NAME|ADDRESS|CITY|STATE|ZIP|\n"
         "ANN|1 MAIN ST|HOUSTON|TX|77002|555-0100\n"
         "BOB|2 MAIN ST|HOUSTON|TX|77005|555-0101\n",
         "NAME|ADDRESS|CITY|STATE|ZIP||sack|bundle|sequence|tracking|\n"
         "ANN|1 MAIN ST|HOUSTON|TX|77002|555-0100|00001|00001|00001|9326912345600000000013\n"
         "BOB|2 MAIN ST|HOUSTON|TX|77005|555-0101|00001|00001|00002|9326912345600000000020\n"},
        {"records ending with a bar after an empty last field",
         "NAME|ADDRESS|CITY|STATE|ZIP|PHONE\n"
         "ANN|1 MAIN ST|HOUSTON|TX|77002|\n"
         "BOB|2 MAIN ST|HOUSTON|TX|77005|\n",
         "NAME|ADDRESS|CITY|STATE|ZIP|PHONE|sack|bundle|sequence|tracking\n"
         "ANN|1 MAIN ST|HOUSTON|TX|77002||00001|00001|00001|9326912345600000000037|\n"
         "BOB|2 MAIN ST|HOUSTON|TX|77005||00001|00001|00002|9326912345600000000044|\n"},
        {"no line ending with a bar",
         "NAME|ADDRESS|CITY|STATE|ZIP\n"
         "ANN|1 MAIN ST|HOUSTON|TX|77002\n"
         "BOB|2 MAIN ST|HOUSTON|TX|77005\n",
         "NAME|ADDRESS|CITY|STATE|ZIP|sack|bundle|sequence|tracking\n"
         "ANN|1 MAIN ST|HOUSTON|TX|77002|00001|00001|00001|9326912345600000000051\n"
         "BOB|2 MAIN ST|HOUSTON|TX|77005|00001|00001|00002|9326912345600000000068\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = program.documents() + QStringLiteral("bars.txt");
        testsupport::writeFile(list, c.list);
        const JobRun run = runJob(program, list);
        EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("  pieces read:      2\n  rejected:         0\n"))) << run.out.toStdString();
        EXPECT_EQ(testsupport::readFile(list), c.written);
    }
}

// A list another program only touched while the job ran (the same bytes with a newer time, as a
// backup program or an editor that saves without a change leaves it) is prepared as usual; a
// workbook another program rewrote in place is said to have changed, not to be damaged.
TEST_F(ListWriteBack, AListOnlyTouchedMeanwhileIsPreparedAndAWorkbookRewrittenInPlaceIsCalledChanged)
{
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    const auto newerTime = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    };
    for (const char* name : {"touched.csv", "touched.dbf", "touched.xlsx"}) {
        SCOPED_TRACE(name);
        const QString list = program.documents() + QLatin1String(name);
        if (list.endsWith(QStringLiteral(".dbf")))
            writeHoustonTable(list, 8);
        else if (list.endsWith(QStringLiteral(".xlsx")))
            workbooktest::python(houstonWorkbookScript, {list, QStringLiteral("8")});
        else
            testsupport::writeFile(list, commaList(8));
        const QByteArray before = testsupport::readFile(list);
        const JobRun run = runJobChangedMeanwhile(program, list, [&] { newerTime(list); });
        EXPECT_EQ(run.exitCode, 0) << run.log.toStdString() << run.err.toStdString();
        EXPECT_FALSE(run.log.contains(QStringLiteral("has changed since"))) << run.log.toStdString();
        EXPECT_NE(testsupport::readFile(list), before) << "the sort values were not written";
        QFile::remove(list);
    }

    // Its main part is read again when the rows are moved: from where it stood in the file as read.
    const QString list = program.documents() + QStringLiteral("rewritten.xlsx");
    workbooktest::python(houstonWorkbookScript, {list, QStringLiteral("60"), QStringLiteral("first")});
    const QString other = program.documents() + QStringLiteral("other.xlsx");
    workbooktest::python(houstonWorkbookScript, {other, QStringLiteral("40")});
    const QByteArray left = testsupport::readFile(other);
    const JobRun run = runJobChangedMeanwhile(program, list, [&] {
        QFile file(list); // written over in place, as some programs save
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(left), left.size());
    });
    EXPECT_TRUE(promptsOf(run.log).contains(QStringLiteral("warning\tSorry, the workbook rewritten.xlsx") + changedEnding))
        << run.log.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.log.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Preparation Cancelled"))) << run.err.toStdString();
    EXPECT_EQ(testsupport::readFile(list), left);
}

// A list whose last line has no line break is written back without one after its last line, in
// the line breaks it has: the same bytes as the list with the break, but the last.
TEST_F(ListWriteBack, AListWithoutALineBreakAtItsEndIsWrittenBackWithoutOne)
{
    e2e::ProgramHome unended;
    unended.houstonMailing();
    for (const QByteArray& lineBreak : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        SCOPED_TRACE(lineBreak.toHex().toStdString());
        QByteArray ended = commaList(7);
        ended.replace("\n", lineBreak);
        const QString endedList = program.documents() + QStringLiteral("list.csv");
        const QString unendedList = unended.documents() + QStringLiteral("list.csv");
        testsupport::writeFile(endedList, ended);
        testsupport::writeFile(unendedList, ended.chopped(lineBreak.size()));
        ASSERT_EQ(runJob(program, endedList).exitCode, 0);
        ASSERT_EQ(runJob(unended, unendedList).exitCode, 0);
        const QByteArray writtenEnded = testsupport::readFile(endedList);
        ASSERT_TRUE(writtenEnded.endsWith(lineBreak));
        ASSERT_EQ(writtenEnded.count(lineBreak), 8);
        EXPECT_EQ(testsupport::readFile(unendedList), writtenEnded.chopped(lineBreak.size()));
    }
}

// What the program says of a list it cannot take as it is: an empty file is called empty, not
// one of unusual characters.
TEST_F(ListWriteBack, AnEmptyListIsCalledEmpty)
{
    const QString list = program.documents() + QStringLiteral("empty.csv");
    testsupport::writeFile(list, {});
    const JobRun run = runJob(program, list);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(promptsOf(run.log),
              QStringList{QStringLiteral("warning\tThe file empty.csv is empty: there is no mailing list in it. Please"
                                         " check that you chose the right file, or save your mailing list into it"
                                         " again, and try again.\tOK")});
    EXPECT_EQ(testsupport::readFile(list), QByteArray());
}

// A record holding a NUL byte is set aside, and the message says it is for that character.
TEST_F(ListWriteBack, RecordsHoldingANulByteAreNamedWithWhatIsWrongWithThem)
{
    const QString list = program.documents() + QStringLiteral("nul.csv");
    QByteArray bytes = commaList(6);
    bytes.replace("NAME 2,", QByteArray("NAME\0 2,", 8));
    bytes.replace("MAIN ST,HOUSTON,TX,77006", QByteArray("MAIN ST,HOUSTON,TX,770\0" "\0" "6", 25));
    testsupport::writeFile(list, bytes);
    const JobRun run = runJob(program, list);
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("  pieces read:      6\n  rejected:         2\n"))) << run.out.toStdString();
    const QStringList prompts = promptsOf(run.log);
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.first(),
              QStringLiteral("warning\tRecords 2 and 6 of the file nul.csv hold a NUL character, which does not belong"
                             " in a text file, so Zelmoro could not read them and has put them with the rejected"
                             " records. Please remove the character (or export your mailing list again) and prepare"
                             " the mailing again if those records are to be mailed.\tOK"));
}

// A dBase field too narrow for what goes into it is named alone: no word of changed column names
// or of asking for help.
TEST_F(ListWriteBack, ADBaseFieldTooNarrowIsTheOnlyThingSaid)
{
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    const QString list = program.documents() + QStringLiteral("narrow.dbf");
    writeHoustonTable(list, 6, 20);
    const QByteArray before = testsupport::readFile(list);
    const JobRun run = runJob(program, list);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(promptsOf(run.log),
              QStringList{QStringLiteral(
                  "warning\tSorry, the field TRACKING of narrow.dbf, where Zelmoro writes the tracking numbers, is 20"
                  " characters wide. It must be able to hold at least 22 characters.\\n\\nPlease widen the field"
                  " TRACKING in your database program, or give the tracking numbers a field of their own, and prepare"
                  " the list again.\tOK")});
    EXPECT_EQ(testsupport::readFile(list), before);
}

// A dBase table without sequence, sack, bundle or tracking fields gets nothing written into it: the
// job is prepared, the table left as it was, and the summary does not name it as written.
TEST_F(ListWriteBack, ATableLeftAsItWasIsNotNamedAsWritten)
{
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    const QString list = program.documents() + QStringLiteral("plain.dbf");
    std::vector<dbasetables::Record> records;
    for (int i = 0; i < 6; ++i)
        records.push_back({{QStringLiteral("NAME %1").arg(i + 1), QStringLiteral("%1 MAIN ST").arg(100 + i),
                            QStringLiteral("HOUSTON"), QStringLiteral("TX"), QLatin1String(houstonZips[i % 6])}});
    dbasetables::writeTable(list, {{"NAME", 'C', 20}, {"ADDRESS", 'C', 20}, {"CITY", 'C', 15}, {"STATE", 'C', 2},
                                   {"ZIP", 'C', 10}},
                            records);
    const QByteArray before = testsupport::readFile(list);
    const JobRun run = runJob(program, list);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
    EXPECT_EQ(testsupport::readFile(list), before);
    EXPECT_TRUE(run.out.contains(QStringLiteral("  written list:     not written\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("  label data:       ") + program.support() + QStringLiteral("z$labels\n")))
        << run.out.toStdString();
}
