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
        out += "PERSON " + QByteArray::number(i + 1) + "," + QByteArray::number(100 + i) + " MAIN ST," + city
               + "," + state + "," + zip + "\n";
    }
    return out;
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

// A file QSaveFile was writing when the program died: the saved file's name and six characters.
bool isUnfinishedSave(const QString& path, const Files& before, const Files& after)
{
    static const QRegularExpression suffix(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch m = suffix.match(path);
    if (!m.hasMatch())
        return false;
    const QString saved = path.left(m.capturedStart());
    return before.count(saved) || after.count(saved);
}

} // namespace

namespace {

// Whether the list found at a path after a killed run is the whole one the unkilled run wrote; by
// default byte for byte.
using WholeListCheck = std::function<bool(const QString& path, const QByteArray& unkilled)>;

// Runs the mailing of the list the given function writes, whole twice and then killed at moments
// spread over the whole run's duration, each from the files the first run left.
void killAtMoments(const QString& fileName, const std::function<void(const QString&)>& writeList,
                   const WholeListCheck& isWholeList = {})
{
    e2e::ProgramHome program;
    program.houstonMailing();
    const QString list = program.documents() + fileName;
    const QString listName = QStringLiteral("Documents/") + fileName;
    writeList(list);
    const QStringList args{list, QStringLiteral("NOWARN")};

    // A first run leaves a whole set of old files for the killed runs to replace.
    const auto runWhole = [&] {
        QProcess process;
        program.prepare(process, {});
        QElapsedTimer timer;
        timer.start();
        process.start(e2e::ProgramHome::program(), args);
        EXPECT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return timer.elapsed();
    };
    runWhole();
    const Files before = filesOf(program);
    for (const QString& name : {listName, sortResultsName, labelsName, manifestName, mailtypeName})
        ASSERT_TRUE(before.count(name)) << name.toStdString();

    // The unkilled run from the same files: what a whole new file looks like, and how long it takes.
    const qint64 duration = runWhole();
    const Files after = filesOf(program);
    for (const QString& name : {listName, sortResultsName, labelsName, manifestName, mailtypeName}) {
        ASSERT_TRUE(after.count(name)) << name.toStdString();
        ASSERT_NE(after.at(name), before.at(name)) << name.toStdString() << " is not saved anew by the job";
    }
    if (isWholeList) {
        ASSERT_TRUE(isWholeList(list, after.at(listName))) << "the unkilled run's list";
    }
    const qint64 oldNextSerial = nextSerialOf(before.at(mailtypeName));
    const qint64 newNextSerial = nextSerialOf(after.at(mailtypeName));
    ASSERT_GT(newNextSerial, oldNextSerial);

    const int moments = 12;
    int killedWhileRunning = 0;
    for (int m = 0; m < moments; ++m) {
        restore(program, before);
        const qint64 at = duration * (2 * m + 1) / (2 * moments);
        SCOPED_TRACE(QStringLiteral("killed after %1 of %2 ms").arg(at).arg(duration).toStdString());
        QProcess process;
        program.prepare(process, {});
        process.start(e2e::ProgramHome::program(), args);
        ASSERT_TRUE(process.waitForStarted(10000));
        QThread::msleep(static_cast<unsigned long>(at));
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        ASSERT_TRUE(process.waitForFinished(60000));
        if (process.exitStatus() == QProcess::CrashExit)
            ++killedWhileRunning;

        const Files found = filesOf(program);
        const auto isOld = [&](const QString& name) {
            return found.count(name) && found.at(name) == before.at(name);
        };
        const auto isNew = [&](const QString& name) {
            return found.count(name) && found.at(name) == after.at(name);
        };
        const bool listIsNew = found.count(listName) && !isOld(listName)
                               && (isWholeList ? isWholeList(list, after.at(listName)) : isNew(listName));
        EXPECT_TRUE(isOld(listName) || listIsNew) << "the list written back is neither the old nor a whole new one";
        EXPECT_TRUE(isOld(sortResultsName)
                    || (found.count(sortResultsName)
                        && withoutSortTime(found.at(sortResultsName)) == withoutSortTime(after.at(sortResultsName))))
            << "z$print is neither the old nor a whole new one";
        // The job deletes the last job's labels and manifest before it writes its own.
        EXPECT_TRUE(!found.count(labelsName) || isOld(labelsName) || isNew(labelsName))
            << "z$labels is neither the old nor a whole new one";
        EXPECT_TRUE(!found.count(manifestName) || isOld(manifestName)
                    || wholeManifest(found.at(manifestName), after.at(manifestName)))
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
        const bool serialsOut = listIsNew || isNew(labelsName)
                                || (found.count(manifestName) && !isOld(manifestName));
        if (serialsOut) {
            EXPECT_TRUE(found.count(mailtypeName) && nextSerialOf(found.at(mailtypeName)) >= newNextSerial)
                << "this job's tracking numbers were written out but the next job would hand them out again";
        }

        // Nothing left over that a later run could take for one of its files.
        for (const auto& [name, bytes] : found)
            EXPECT_TRUE(before.count(name) || after.count(name) || isUnfinishedSave(name, before, after))
                << name.toStdString() << " is left over";
    }
    EXPECT_GE(killedWhileRunning, moments / 2) << "most moments must fall inside the run";
}

} // namespace

TEST(KillSafety, ATextListMailingKilledAtAnyMomentLeavesEveryFileOldOrWholeAndItsSerialsSpent)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    killAtMoments(QStringLiteral("big.csv"), [](const QString& path) { testsupport::writeFile(path, generatedList(10000)); });
}

// A dBase list is written back into its own fields: the table is replaced whole or not at all.
TEST(KillSafety, ADBaseMailingKilledAtAnyMomentLeavesTheTableOldOrWhole)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    killAtMoments(QStringLiteral("big.dbf"), [](const QString& path) {
        std::vector<dbasetables::Record> records;
        const QList<QByteArray> lines = generatedList(10000).split('\n');
        for (qsizetype k = 1; k < lines.size(); ++k) {
            if (lines[k].isEmpty())
                continue;
            QStringList values = QString::fromLatin1(lines[k]).split(u',');
            values << QString() << QString() << QString();
            records.push_back({values, false});
        }
        dbasetables::writeTable(path, {{"NAME", 'C', 30}, {"ADDRESS", 'C', 30}, {"CITY", 'C', 28}, {"STATE", 'C', 2},
                                       {"ZIP", 'C', 10}, {"SEQUENCE", 'C', 6}, {"SACK", 'C', 5}, {"TRACKING", 'C', 22}},
                                records);
    });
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
    const int records = 2000;
    for (const char* name : {"big.xlsx", "big.xls"}) {
        SCOPED_TRACE(name);
        killAtMoments(QLatin1String(name), [](const QString& path) { writeWorkbookList(path, records); },
                      sameSheetAsUnkilled(records));
    }
}
