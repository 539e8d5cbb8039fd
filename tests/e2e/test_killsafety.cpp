// A mailing killed outright at moments spread over its run: every file the job saves must be found
// afterwards either as it was before the run, byte for byte, or whole as an unkilled run writes it,
// and the tracking serials handed out must never be handed out again by the next run.
#include "dbasetables.h"
#include "exceltest.h"
#include "programhome.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

const QString zipFile = QStringLiteral(ZELMORO_USPS_DIR "/zip5_city_state_latlon_zipcodes-8.0.0.tsv");

// A comma list of `count` records with real ZIP codes, a fifth of them in five Houston ZIP codes.
QByteArray generatedList(int count)
{
    QFile file(zipFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<QList<QByteArray>> places;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith('#'))
            places.push_back(line.split('\t'));
    }
    QByteArray out = "NAME,ADDRESS,CITY,STATE,ZIP\n";
    const char* const houston[] = {"77002", "77005", "77019", "77024", "77056"};
    for (int i = 0; i < count; ++i) {
        QByteArray zip, city, state;
        if (i % 5 == 0) {
            zip = houston[(i / 5) % 5], city = "HOUSTON", state = "TX";
        } else {
            const QList<QByteArray>& p = places[std::size_t(i) * 7919 % places.size()];
            zip = p.value(0), city = p.value(1).toUpper(), state = p.value(2);
        }
        out += "PERSON " + QByteArray::number(i + 1) + "," + QByteArray::number(100 + i) + " MAIN ST," + city + ","
               + state + "," + zip + "\n";
    }
    return out;
}

// A dBase table of `count` generated records, with empty sort fields for the job to fill.
void writeGeneratedTable(const QString& path, int count)
{
    std::vector<dbasetables::Record> records;
    const QList<QByteArray> lines = generatedList(count).split('\n');
    for (qsizetype k = 1; k < lines.size(); ++k) {
        if (!lines[k].isEmpty())
            records.push_back(
                {QString::fromLatin1(lines[k]).split(u',') << QString() << QString() << QString(), false});
    }
    dbasetables::writeTable(path,
                            {{"NAME", 'C', 30},
                             {"ADDRESS", 'C', 30},
                             {"CITY", 'C', 28},
                             {"STATE", 'C', 2},
                             {"ZIP", 'C', 10},
                             {"SEQUENCE", 'C', 6},
                             {"SACK", 'C', 5},
                             {"TRACKING", 'C', 22}},
                            records);
}

// Every file under the program's support folder and the documents folder, by path relative to home.
using Files = std::map<QString, QByteArray>;

Files filesOf(const e2e::ProgramHome& program)
{
    Files files;
    const QDir home(program.home.path());
    for (const QString& folder : {program.support(), program.documents()}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[home.relativeFilePath(path)] = testsupport::readFile(path);
        }
    }
    return files;
}

void restore(const e2e::ProgramHome& program, const Files& files)
{
    QDir(program.support()).removeRecursively();
    QDir(program.documents()).removeRecursively();
    for (const auto& [path, bytes] : files) {
        const QString full = program.home.path() + u'/' + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        testsupport::writeFile(full, bytes);
    }
}

const QString sortResultsName = QStringLiteral(".local/share/Zelmoro/z$print");
const QString labelsName = QStringLiteral(".local/share/Zelmoro/z$labels");
const QString manifestName = QStringLiteral(".local/share/Zelmoro/ssfFile.manifest");
const QString mailtypeName = QStringLiteral(".local/share/Zelmoro/tables/mailtype.dat");
const int nextSerialLine = 9;
// The folder in which a job makes its working files before they replace the last mailing's.
const QString jobFolderName = QStringLiteral(".local/share/Zelmoro/job/");

// The sort results file stamps the minute of the sort on its third line; all else must agree.
QByteArray withoutSortTime(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() > 2)
        lines[2] = "-";
    return lines.join('\n');
}

// A manifest written whole: a header whose record count counts every line, detail records of their
// full length, the last line ended, and as long as the unkilled run's (its header carries the time).
bool wholeManifest(const QByteArray& bytes, const QByteArray& reference)
{
    if (bytes.size() != reference.size() || !bytes.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.first().size() != 130 || lines.first().mid(101, 9).toInt() != lines.size())
        return false;
    for (qsizetype k = 1; k < lines.size(); ++k)
        if (lines[k].size() != 888)
            return false;
    return true;
}

qint64 nextSerialOf(const QByteArray& mailtype)
{
    return mailtype.split('\n').value(nextSerialLine).toLongLong();
}

// The file that a temporary file of an unfinished save was to become, or an empty text when the
// path is no such file: a list or workbook is saved beside itself as "<name>.XXXXXX", the
// program's own files as ".<name>.<8 hex digits>.new" in their folder.
QString savedBy(const QString& path)
{
    static const QRegularExpression beside(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    static const QRegularExpression hidden(QStringLiteral("^(.*/)?\\.([^/]+)\\.[0-9a-f]{8}\\.new$"));
    if (const QRegularExpressionMatch m = hidden.match(path); m.hasMatch())
        return m.captured(1) + m.captured(2);
    if (const QRegularExpressionMatch m = beside.match(path); m.hasMatch())
        return m.captured(1);
    return QString();
}

bool isUnfinishedSave(const QString& path, const Files& before, const Files& after)
{
    const QString saved = savedBy(path);
    return !saved.isEmpty() && (before.count(saved) || after.count(saved));
}

} // namespace

namespace {

// Starts the program under strace with the given options. The leak check of the sanitizer build
// cannot run in a traced program and would fail its exit, so it is left out there.
void startStraced(QProcess& process, const QStringList& straceOptions, const QStringList& args)
{
    QProcessEnvironment env = process.processEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("strace"),
                  straceOptions + QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), e2e::ProgramHome::program()}
                      + args);
}

// Whether the list found at a path after a killed run is the whole one the unkilled run wrote; by
// default byte for byte.
using WholeListCheck = std::function<bool(const QString& path, const QByteArray& unkilled)>;

// The mailing of a list in a home of its own, run whole twice: the files of the first run are the
// old ones each killed run starts from, those of the second what whole new files look like.
class Mailing {
public:
    Mailing(const QString& fileName, const WholeListCheck& isWholeList)
        : list(program.documents() + fileName),
          listName(QStringLiteral("Documents/") + fileName), args{list, QStringLiteral("NOWARN")},
          m_isWholeList(isWholeList)
    {
        program.houstonMailing();
    }

    // Runs the list the function writes whole twice, the second time traced by the given strace
    // options when there are any; fails the test when a run or a file is missing.
    void runWholeTwice(const std::function<void(const QString&)>& writeList, const QStringList& straceOptions = {})
    {
        writeList(list);
        runWhole({});
        before = filesOf(program);
        for (const QString& name : {listName, sortResultsName, labelsName, manifestName, mailtypeName})
            ASSERT_TRUE(before.count(name)) << name.toStdString();
        duration = runWhole(straceOptions);
        after = filesOf(program);
        for (const QString& name : {listName, sortResultsName, labelsName, manifestName, mailtypeName}) {
            ASSERT_TRUE(after.count(name)) << name.toStdString();
            ASSERT_NE(after.at(name), before.at(name)) << name.toStdString() << " is not saved anew by the job";
        }
        if (m_isWholeList) {
            ASSERT_TRUE(m_isWholeList(list, after.at(listName))) << "the unkilled run's list";
        }
        ASSERT_GT(nextSerialOf(after.at(mailtypeName)), nextSerialOf(before.at(mailtypeName)));
    }

    // Every file the job saves, after a killed run: the old one or a whole new one, and the tracking
    // serials that reached any file spent.
    void checkFilesAfterKill() const;

    e2e::ProgramHome program;
    const QString list;
    const QString listName;
    const QStringList args;
    Files before;
    Files after;
    qint64 duration = 0;

private:
    qint64 runWhole(const QStringList& straceOptions)
    {
        QProcess process;
        program.prepare(process, program.replacingAnswers());
        QElapsedTimer timer;
        timer.start();
        if (straceOptions.isEmpty())
            process.start(e2e::ProgramHome::program(), args);
        else
            startStraced(process, straceOptions, args);
        EXPECT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return timer.elapsed();
    }

    WholeListCheck m_isWholeList;
};

void Mailing::checkFilesAfterKill() const
{
    const qint64 newNextSerial = nextSerialOf(after.at(mailtypeName));
    const Files found = filesOf(program);
    const auto isOld = [&](const QString& name) { return found.count(name) && found.at(name) == before.at(name); };
    const auto isNew = [&](const QString& name) { return found.count(name) && found.at(name) == after.at(name); };
    const bool listIsNew = found.count(listName) && !isOld(listName)
                           && (m_isWholeList ? m_isWholeList(list, after.at(listName)) : isNew(listName));
    EXPECT_TRUE(isOld(listName) || listIsNew) << "the list written back is neither the old nor a whole new one";
    EXPECT_TRUE(isOld(sortResultsName)
                || (found.count(sortResultsName)
                    && withoutSortTime(found.at(sortResultsName)) == withoutSortTime(after.at(sortResultsName))))
        << "z$print is neither the old nor a whole new one";
    // The last mailing's labels and manifest stay until the job's own replace them.
    EXPECT_TRUE(isOld(labelsName) || isNew(labelsName)) << "z$labels is neither the old nor a whole new one";
    EXPECT_TRUE(isOld(manifestName)
                || (found.count(manifestName) && wholeManifest(found.at(manifestName), after.at(manifestName))))
        << "the manifest is neither the old nor a whole new one";

    // The settings files: old or whole; mailtype.dat may hold serials reserved beyond this job's.
    for (const auto& [name, bytes] : before) {
        if (!name.endsWith(QStringLiteral(".dat")))
            continue;
        if (name == mailtypeName && found.count(name)) {
            QList<QByteArray> lines = found.at(name).split('\n');
            QList<QByteArray> wanted = after.at(name).split('\n');
            ASSERT_GT(lines.size(), nextSerialLine);
            ASSERT_GT(wanted.size(), nextSerialLine);
            const qint64 serial = lines[nextSerialLine].toLongLong();
            lines[nextSerialLine] = wanted[nextSerialLine] = "-";
            EXPECT_TRUE(isOld(name) || (lines == wanted && serial >= newNextSerial))
                << "mailtype.dat is neither the old nor a whole new one";
            continue;
        }
        EXPECT_TRUE(isOld(name) || isNew(name)) << name.toStdString() << " is neither the old nor a whole new one";
    }

    // Tracking numbers that reached the list, the labels or the manifest are spent for good.
    const bool serialsOut = listIsNew || isNew(labelsName) || (found.count(manifestName) && !isOld(manifestName));
    if (serialsOut) {
        EXPECT_TRUE(found.count(mailtypeName) && nextSerialOf(found.at(mailtypeName)) >= newNextSerial)
            << "this job's tracking numbers were written out but the next job would hand them out again";
    }

    // Nothing left over that a later run could take for one of its files: what a killed job left in
    // its job folder is cleared by the next job before it writes there.
    for (const auto& [name, bytes] : found)
        EXPECT_TRUE(before.count(name) || after.count(name) || isUnfinishedSave(name, before, after)
                    || name.startsWith(jobFolderName))
            << name.toStdString() << " is left over";
}

// Starts the program at moments spread over a run of `duration` ms and kills it there, checking the
// files after each. A machine running other work gets faster as that work ends: a run that ends
// before its moment shortens the duration the moments are spread over, and that moment is tried
// again (a dozen times at most over all), so that most moments still fall inside a run.
void killAtSpreadMoments(qint64 duration, const std::function<void()>& restoreFiles,
                         const std::function<void(QProcess&)>& start, const std::function<void()>& checkFiles)
{
    const int moments = 12;
    int killedWhileRunning = 0;
    int triesAgain = moments;
    for (int m = 0; m < moments; ++m) {
        restoreFiles();
        const qint64 at = duration * (2 * m + 1) / (2 * moments);
        SCOPED_TRACE(QStringLiteral("killed after %1 of %2 ms").arg(at).arg(duration).toStdString());
        QProcess process;
        start(process);
        ASSERT_TRUE(process.waitForStarted(10000));
        QElapsedTimer timer;
        timer.start();
        const bool endedFirst = process.waitForFinished(static_cast<int>(at));
        const qint64 ranFor = timer.elapsed();
        if (!endedFirst) {
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            ASSERT_TRUE(process.waitForFinished(60000));
        }
        checkFiles();
        if (process.exitStatus() == QProcess::CrashExit) {
            ++killedWhileRunning;
        } else if (endedFirst && triesAgain > 0) {
            --triesAgain;
            duration = std::min(duration, ranFor);
            --m;
        }
    }
    EXPECT_GE(killedWhileRunning, moments / 2) << "most moments must fall inside the run";
}

// Runs the mailing of the list the given function writes, whole twice and then killed at moments
// spread over the whole run's duration, each from the files the first run left.
void killAtMoments(const QString& fileName, const std::function<void(const QString&)>& writeList,
                   const WholeListCheck& isWholeList = {})
{
    Mailing mailing(fileName, isWholeList);
    mailing.runWholeTwice(writeList);
    if (::testing::Test::HasFatalFailure())
        return;

    killAtSpreadMoments(
        mailing.duration, [&] { restore(mailing.program, mailing.before); },
        [&](QProcess& process) {
            mailing.program.prepare(process, mailing.program.replacingAnswers());
            process.start(e2e::ProgramHome::program(), mailing.args);
        },
        [&] { mailing.checkFilesAfterKill(); });
}

} // namespace

TEST(KillSafety, ATextListMailingKilledAtAnyMomentLeavesEveryFileOldOrWholeAndItsSerialsSpent)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    killAtMoments(QStringLiteral("big.csv"),
                  [](const QString& path) { testsupport::writeFile(path, generatedList(10000)); });
}

// A dBase list is written back into its own fields: the table is replaced whole or not at all.
TEST(KillSafety, ADBaseMailingKilledAtAnyMomentLeavesTheTableOldOrWhole)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    killAtMoments(QStringLiteral("big.dbf"), [](const QString& path) { writeGeneratedTable(path, 10000); });
}

namespace {

// A workbook list (.xlsx or .xls by its extension) of the comma list's records, with the sort
// columns, written by the independent Python writers.
const QString workbookFromCommaList = QStringLiteral(R"PY(
import csv, sys
path, source = sys.argv[1], sys.argv[2]
rows = list(csv.reader(open(source)))
heading = rows[0] + ["SACK", "BUNDLE", "SEQUENCE", "TRACKING"]
if path.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Mailing")
    ws.append(heading)
    for row in rows[1:]:
        ws.append(row)
else:
    import xlwt
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Mailing")
    for r, row in enumerate([heading] + rows[1:]):
        for c, value in enumerate(row):
            ws.write(r, c, value)
wb.save(path)
)PY");

void writeWorkbookList(const QString& path, int records)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("list.csv"));
    testsupport::writeFile(source, generatedList(records));
    workbooktest::python(workbookFromCommaList, {path, source});
}

// A workbook found after a killed run is whole when the independent reader reads it as the
// unkilled run's; that one must hold every record with its sequence number and, unless it was
// refused, its sack and tracking number.
WholeListCheck sameSheetAsUnkilled(int records)
{
    auto wanted = std::make_shared<QStringList>();
    return [wanted, records](const QString& path, const QByteArray& unkilled) {
        if (wanted->isEmpty()) {
            QTemporaryDir dir;
            const QString copy = dir.filePath(QFileInfo(path).fileName());
            testsupport::writeFile(copy, unkilled);
            *wanted = exceltest::sheetRows(copy);
            EXPECT_EQ(wanted->size(), records + 1);
            int tracked = 0;
            for (qsizetype r = 1; r < wanted->size(); ++r) {
                const QStringList cells = wanted->at(r).split(u'|');
                EXPECT_EQ(cells.value(7).size(), 14) << "no sequence number: " << wanted->at(r).toStdString();
                if (cells.value(8).isEmpty())
                    continue;
                ++tracked;
                EXPECT_EQ(cells.value(8).size(), 22) << wanted->at(r).toStdString();
                EXPECT_EQ(cells.value(5).size(), 5) << "no sack: " << wanted->at(r).toStdString();
            }
            EXPECT_GE(tracked, records * 9 / 10) << "most records are mailed";
        }
        return exceltest::sheetRows(path) == *wanted;
    };
}

} // namespace

// A workbook is saved over its file whole, in its own format: killed during the mailing, the file is
// found as it was or as a whole workbook of the sorted list.
TEST(KillSafety, WorkbookMailingsKilledAtAnyMomentLeaveTheWorkbookOldOrWhole)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    const int records = 1000;
    for (const char* name : {"big.xlsx", "big.xls"}) {
        SCOPED_TRACE(name);
        killAtMoments(
            QLatin1String(name), [](const QString& path) { writeWorkbookList(path, records); },
            sameSheetAsUnkilled(records));
    }
}

namespace {

// strace stops the program as it enters a chosen call of a system call and kills it there, so that
// a kill lands exactly inside a save, between the new file written whole and its taking the old
// one's place. None of this runs where strace cannot trace a child.
bool straceCanTrace()
{
    QProcess probe;
    probe.start(QStringLiteral("strace"), {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                           QStringLiteral("-e"), QStringLiteral("trace=none"), QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// A call that puts a saved file in place: the rename of its temporary file over it, or the link of
// its unnamed file under its name (a file the job deleted first); the count-th such call of the
// job's thread, and the saved file by its path relative to the home.
struct PlacingCall {
    QByteArray syscall;
    int count;
    QString saved;
};

// Runs the mailing whole twice, tracing the placing calls of the second, unkilled run.
void runWholeTwiceTraced(Mailing& mailing, const std::function<void(const QString&)>& writeList)
{
    mailing.runWholeTwice(writeList, {QStringLiteral("-o"), mailing.program.home.path() + QStringLiteral("/trace.txt"),
                                      QStringLiteral("-e"), QStringLiteral("trace=rename,linkat")});
}

// The placing calls of the traced unkilled run, in their order.
std::vector<PlacingCall> placingCalls(const Mailing& mailing)
{
    const QString trace = mailing.program.home.path() + QStringLiteral("/trace.txt");

    // "<thread> rename(\"<from>\", \"<to>\") = 0" and "<thread> linkat(AT_FDCWD, \"/proc/self/fd/<n>\",
    // AT_FDCWD, \"<to>\", AT_SYMLINK_FOLLOW) = 0"; failed calls count too.
    static const QRegularExpression call(
        QStringLiteral("^(\\d+) +(rename|linkat)\\(.*\"([^\"]*)\", [A-Z_]*\\)? = (-?\\d+)"));
    static const QRegularExpression renameCall(
        QStringLiteral("^(\\d+) +(rename)\\(\"[^\"]*\", \"([^\"]*)\"\\) = (-?\\d+)"));
    static const QRegularExpression temporary(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    std::vector<PlacingCall> calls;
    std::map<std::pair<QString, QByteArray>, int> counts;
    QString jobThread;
    const QDir home(mailing.program.home.path());
    for (const QByteArray& line : testsupport::readFile(trace).split('\n')) {
        QRegularExpressionMatch m = renameCall.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            m = call.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        // strace counts the calls of each thread apart.
        const QString thread = m.captured(1);
        const QByteArray syscall = m.captured(2).toLatin1();
        const QString saved = home.relativeFilePath(m.captured(3));
        const int count = ++counts[{thread, syscall}];
        const bool jobFile =
            saved.startsWith(QStringLiteral(".local/share/Zelmoro/")) || saved.startsWith(QStringLiteral("Documents/"));
        if (m.captured(4) != u"0" || !jobFile || temporary.match(saved).hasMatch())
            continue;
        // Every save is made by the thread that runs the job.
        if (jobThread.isEmpty())
            jobThread = thread;
        EXPECT_EQ(thread, jobThread) << line.toStdString();
        calls.push_back({syscall, count, saved});
    }
    return calls;
}

// Kills a run of the mailing as it enters the placing call, and checks that it was killed there.
void killAtCall(Mailing& mailing, const PlacingCall& at)
{
    // The file whose placing call a traced run was killed in: the call strace shows without a
    // result, on one line or left unfinished while another thread's calls came in between.
    static const QRegularExpression unfinished(QStringLiteral(
        "^\\d+ +(?:rename|linkat)\\(.*\"([^\"]*)\"(?:, [A-Z_]+)?(?:\\) = \\?| <unfinished \\.\\.\\.>)$"));
    const QString trace = mailing.program.home.path() + QStringLiteral("/killed.txt");
    const QString inject = QStringLiteral("inject=%1:signal=KILL:when=%2").arg(QLatin1String(at.syscall)).arg(at.count);
    // A run slowed down by a busy machine may save a file more or less often before the one aimed
    // at; it is run again, up to three times, until the kill lands on its mark.
    QString killedIn;
    for (int attempt = 0; attempt < 3 && killedIn != at.saved; ++attempt) {
        restore(mailing.program, mailing.before);
        QProcess process;
        mailing.program.prepare(process, mailing.program.replacingAnswers());
        startStraced(process,
                     {QStringLiteral("-o"), trace, QStringLiteral("-e"), QStringLiteral("trace=rename,linkat"),
                      QStringLiteral("-e"), inject},
                     mailing.args);
        ASSERT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "the run was not killed";
        killedIn.clear();
        for (const QByteArray& line : testsupport::readFile(trace).split('\n')) {
            const QRegularExpressionMatch m = unfinished.match(QString::fromUtf8(line));
            if (m.hasMatch())
                killedIn = QDir(mailing.program.home.path()).relativeFilePath(m.captured(1));
        }
        mailing.checkFilesAfterKill();
    }
    ASSERT_EQ(killedIn.toStdString(), at.saved.toStdString()) << "the kill missed the save it was aimed at";

    // The kill came before the call: a renamed file's temporary file is still there, written whole
    // (a working file of the job: in the job folder, under its own name); a linked file is not
    // there at all.
    const Files found = filesOf(mailing.program);
    if (at.syscall == "rename") {
        const QString staged = jobFolderName + QFileInfo(at.saved).fileName();
        bool leftOver = at.saved.startsWith(QStringLiteral(".local/share/Zelmoro/"))
                        && !at.saved.startsWith(jobFolderName) && found.count(staged);
        for (const auto& [name, bytes] : found)
            leftOver = leftOver || savedBy(name) == at.saved;
        EXPECT_TRUE(leftOver) << "no unfinished save of " << at.saved.toStdString() << " is left";
    } else {
        EXPECT_FALSE(found.count(at.saved)) << at.saved.toStdString() << " was in place before its link";
    }
}

} // namespace

// Killed between writing a file whole and putting it in place, at every save of a mailing: each
// settings file, z$print, the list written back, z$labels and the manifest; and for a dBase table
// and both kinds of workbook, at the save of the list.
TEST(KillSafety, AMailingKilledInsideEachSaveLeavesEveryFileOldOrWhole)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    if (!straceCanTrace())
        GTEST_SKIP() << "strace cannot trace a program here";
    const int records = 300;
    const auto commaList = [](const QString& path) { testsupport::writeFile(path, generatedList(records)); };
    {
        SCOPED_TRACE("a comma list");
        Mailing mailing(QStringLiteral("list.csv"), {});
        runWholeTwiceTraced(mailing, commaList);
        if (HasFatalFailure())
            return;
        const std::vector<PlacingCall> calls = placingCalls(mailing);
        std::set<QString> saved;
        for (const PlacingCall& call : calls) {
            // Each file once; the mail type settings at each of their saves, for each reserves
            // tracking serials at another stage of the job.
            if (!saved.insert(call.saved).second && call.saved != mailtypeName)
                continue;
            SCOPED_TRACE(QStringLiteral("killed at %1 %2 of %3")
                             .arg(QLatin1String(call.syscall))
                             .arg(call.count)
                             .arg(call.saved)
                             .toStdString());
            killAtCall(mailing, call);
        }
        for (const QString& name : {mailing.listName, sortResultsName, labelsName, manifestName, mailtypeName,
                                    QStringLiteral(".local/share/Zelmoro/tables/prefs.dat")})
            EXPECT_TRUE(saved.count(name)) << name.toStdString() << " was not saved by the job";
    }
    const auto dbaseList = [](const QString& path) { writeGeneratedTable(path, records); };
    const struct {
        const char* name;
        std::function<void(const QString&)> write;
        WholeListCheck isWhole;
    } lists[] = {
        {"list.dbf", dbaseList, {}},
        {"list.xlsx", [](const QString& path) { writeWorkbookList(path, records); }, sameSheetAsUnkilled(records)},
        {"list.xls", [](const QString& path) { writeWorkbookList(path, records); }, sameSheetAsUnkilled(records)},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        Mailing mailing(QLatin1String(l.name), l.isWhole);
        runWholeTwiceTraced(mailing, l.write);
        if (HasFatalFailure())
            return;
        int listSaves = 0;
        for (const PlacingCall& call : placingCalls(mailing)) {
            if (call.saved != mailing.listName)
                continue;
            ++listSaves;
            killAtCall(mailing, call);
        }
        EXPECT_EQ(listSaves, 1) << "the list is put in place once";
    }
}

namespace {

const QString testRunProgram = QStringLiteral(ZELMORO_BIN_DIR "/zelmoro_testrun");

// A test-label run after a mailing whose manifest was not uploaded, the question answered Yes.
qint64 runTestLabels(e2e::ProgramHome& program)
{
    QProcess process;
    program.prepare(process, "Yes\n");
    QElapsedTimer timer;
    timer.start();
    process.start(testRunProgram, {});
    EXPECT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString()
                                     << testsupport::readFile(program.log()).toStdString();
    return timer.elapsed();
}

} // namespace

// "Create USPS Test Labels" killed at moments spread over its run, after a mailing whose manifest
// was not uploaded: the last mailing's sort results, label data and manifest stay until the test
// run's have all been written, each file is the old one or a whole new one, and the user's own
// settings are never left as a test piece set them.
TEST(KillSafety, ATestLabelRunKilledAtAnyMomentLeavesTheLastMailingOrItsOwnFilesWhole)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    e2e::ProgramHome program;
    program.houstonMailing();
    const QString list = program.documents() + QStringLiteral("list.csv");
    testsupport::writeFile(list, generatedList(300));
    {
        QProcess process;
        program.prepare(process, {});
        process.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
        ASSERT_TRUE(process.waitForFinished(300000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    const Files before = filesOf(program);
    qint64 duration = runTestLabels(program);
    const Files after = filesOf(program);
    // The shorter of two runs, so that the moments fall inside the run also when the first one was
    // slowed by a busy machine.
    restore(program, before);
    duration = std::min(duration, runTestLabels(program));
    for (const QString& name : {sortResultsName, labelsName, manifestName}) {
        ASSERT_TRUE(before.count(name) && after.count(name)) << name.toStdString();
        ASSERT_NE(before.at(name), after.at(name)) << name.toStdString() << " is not the test run's";
    }

    killAtSpreadMoments(
        duration, [&] { restore(program, before); },
        [&](QProcess& process) {
            program.prepare(process, "Yes\n");
            process.start(testRunProgram, {});
        },
        [&] {
            const Files found = filesOf(program);
            const auto isOld = [&](const QString& name) {
                return found.count(name) && found.at(name) == before.at(name);
            };
            const auto isNew = [&](const QString& name) {
                return found.count(name) && found.at(name) == after.at(name);
            };
            const bool printNew = !isOld(sortResultsName);
            const bool labelsNew = isNew(labelsName);
            const bool manifestNew = !isOld(manifestName);
            EXPECT_TRUE(
                isOld(sortResultsName)
                || (found.count(sortResultsName)
                    && withoutSortTime(found.at(sortResultsName)) == withoutSortTime(after.at(sortResultsName))))
                << "z$print is neither the last mailing's nor the test run's";
            EXPECT_TRUE(isOld(labelsName) || labelsNew) << "z$labels is neither the last mailing's nor the test run's";
            EXPECT_TRUE(isOld(manifestName)
                        || (found.count(manifestName) && wholeManifest(found.at(manifestName), after.at(manifestName))))
                << "the manifest is neither the last mailing's nor the test run's";
            // The files take the place of the last mailing's in one order, once all are written.
            EXPECT_TRUE(!manifestNew || labelsNew) << "the test run's manifest beside the last mailing's labels";
            EXPECT_TRUE(!labelsNew || printNew) << "the test run's labels beside the last mailing's sort results";
            EXPECT_TRUE(isOld(QStringLiteral("Documents/list.csv"))) << "the test run wrote into the user's list";

            for (const auto& [name, bytes] : before) {
                if (!name.endsWith(QStringLiteral(".dat")))
                    continue;
                if (name == mailtypeName && found.count(name)) {
                    // The user's own mail type, whatever the test pieces were; the next serial may be
                    // the one the test run left.
                    QList<QByteArray> lines = found.at(name).split('\n');
                    QList<QByteArray> old = bytes.split('\n');
                    ASSERT_GT(lines.size(), nextSerialLine);
                    ASSERT_GT(old.size(), nextSerialLine);
                    lines[nextSerialLine] = old[nextSerialLine] = "-";
                    EXPECT_EQ(lines, old) << "mailtype.dat is left as a test piece set it";
                    if (labelsNew) {
                        EXPECT_GE(nextSerialOf(found.at(name)), nextSerialOf(after.at(name)));
                    }
                    continue;
                }
                EXPECT_TRUE(isOld(name) || isNew(name))
                    << name.toStdString() << " is neither the old nor a whole new one";
            }
            for (const auto& [name, bytes] : found)
                EXPECT_TRUE(before.count(name) || after.count(name) || isUnfinishedSave(name, before, after)
                            || name.startsWith(jobFolderName) || name.endsWith(QStringLiteral(".pdf")))
                    << name.toStdString() << " is left over";
        });
}
