// A whole mailing through the zelmoro program itself, as a command line runs it: the list read,
// sorted with the real table sets, written back, and the sort results and label data files.
#include "dbasetables.h"
#include "exceltest.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

const QString zipFile = QStringLiteral(ZELMORO_USPS_DIR "/zip5_city_state_latlon_zipcodes-8.0.0.tsv");

struct ProgramRun {
    int exitCode;
    QString out;
    QString err;
};

class ProgramHome {
public:
    ProgramHome()
    {
        // The first start makes the settings files with their defaults.
        const ProgramRun start = run({QStringLiteral("--check-start")});
        EXPECT_EQ(start.exitCode, 0) << start.err.toStdString();
        QDir().mkpath(documents());
    }

    // Runs the program; answers are the lines of its prompt script.
    ProgramRun run(const QStringList& args, const QByteArray& answers = {}, const QString& workingFolder = {})
    {
        QProcess process;
        if (!workingFolder.isEmpty())
            process.setWorkingDirectory(workingFolder);
        QProcessEnvironment env = testsupport::programEnvironment(home.path());
        env.insert(QStringLiteral("ZELMORO_PROMPT_SCRIPT"), home.path() + QStringLiteral("/answers.txt"));
        env.insert(QStringLiteral("ZELMORO_PROMPT_LOG"), log());
        testsupport::writeFile(home.path() + QStringLiteral("/answers.txt"), answers);
        QFile::remove(log());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZELMORO_BIN_DIR "/zelmoro"), args);
        if (!process.waitForFinished(180000))
            process.kill();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Line n of a settings file (line 0 is the file's first line).
    void setSetting(const char* file, int n, const char* value)
    {
        const QString path = support() + QStringLiteral("tables/") + QLatin1String(file);
        QList<QByteArray> lines = testsupport::readFile(path).split('\n');
        ASSERT_GT(lines.size(), n) << file;
        lines[n] = value;
        testsupport::writeFile(path, lines.join('\n'));
    }

    QString support() const { return home.path() + QStringLiteral("/.local/share/Zelmoro/"); }
    QString documents() const { return home.path() + QStringLiteral("/Documents/"); }
    QString log() const { return home.path() + QStringLiteral("/messages.log"); }
    QString homePath() const { return home.path(); }

    testsupport::TempHome home;
};

// The USPS MOD 10 check digit, worked as the USPS describes it: from the right, three times every
// other digit beginning with the last, once the others.
int mod10(const QString& digits)
{
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        const int d = digits.at(digits.size() - 1 - i).digitValue();
        sum += (i % 2 == 0) ? 3 * d : d;
    }
    return (10 - sum % 10) % 10;
}

// A comma list of `count` records with real ZIP codes: a fifth of them in five Houston ZIP codes
// (enough for sacks of their own), the rest across the country, and a few that cannot be mailed.
QByteArray generatedList(int count, int refused)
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
        if (i < refused) {
            zip = "ABCDE", city = "NOWHERE", state = "TX";
        } else if (i % 5 == 0) {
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

// The sort results file, read by its positions.
struct SortResults {
    int pieces = 0, rejects = 0, groups = 0, packages = 0, containers = 0;
    std::vector<int> bagCount{0};
    std::vector<int> pkgCount{0}, pkgBag{0};
    std::vector<int> groupZip{0}, groupCount{0}, groupPkg{0};
};

SortResults readSortResults(const QString& path)
{
    const QList<QByteArray> l = testsupport::readFile(path).split('\n');
    SortResults r;
    r.pieces = l.value(5).toInt();
    r.rejects = l.value(6).toInt();
    r.groups = l.value(9).toInt();
    r.packages = l.value(10).toInt() - 1;
    r.containers = l.value(11).toInt() - 1;
    int at = 12;
    for (int b = 1; b <= r.containers; ++b, at += 6)
        r.bagCount.push_back(l.value(at + 4).toInt());
    for (int p = 1; p <= r.packages; ++p, at += 7) {
        r.pkgCount.push_back(l.value(at + 2).toInt());
        r.pkgBag.push_back(l.value(at + 3).toInt());
    }
    for (int g = 1; g <= r.groups; ++g, at += 3) {
        r.groupZip.push_back(l.value(at).toInt());
        r.groupCount.push_back(l.value(at + 1).toInt());
        r.groupPkg.push_back(l.value(at + 2).toInt());
    }
    return r;
}

QStringList quotedFields(const QString& line)
{
    QStringList fields = line.split(QStringLiteral("\",\""));
    if (!fields.isEmpty()) {
        fields.first().remove(0, 1);
        fields.last().chop(1);
    }
    return fields;
}

} // namespace

TEST(JobExecutable, AThousandRecordsAreSortedWrittenBackAndLabelled)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    ProgramHome program;
    program.setSetting("mailer.dat", 4, "1");        // entered at the Houston SCF
    program.setSetting("mailer.dat", 6, "123456");
    program.setSetting("mailtype.dat", 1, "0");      // Marketing Mail parcels of 8 ounces
    program.setSetting("mailtype.dat", 3, "4");
    program.setSetting("mailtype.dat", 5, "8.0000");
    program.setSetting("statement.dat", 80, "t");    // add the sort columns
    const QString list = program.documents() + QStringLiteral("thousand.csv");
    testsupport::writeFile(list, generatedList(1000, 7));

    const ProgramRun run = program.run({list, QStringLiteral("NOWARN")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("pieces read:      1000\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("written list:     ") + list)) << run.out.toStdString();

    const SortResults sort = readSortResults(program.support() + QStringLiteral("z$print"));
    ASSERT_EQ(sort.pieces, 1000);
    ASSERT_GE(sort.rejects, 7);
    ASSERT_GT(sort.containers, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("rejected:         %1\n").arg(sort.rejects)));

    const QStringList lines = QString::fromUtf8(testsupport::readFile(list)).split(u'\n');
    ASSERT_EQ(lines.size(), 1002);   // heading, 1000 records, the end of the last line
    EXPECT_EQ(lines.first(), QStringLiteral("NAME,ADDRESS,CITY,STATE,ZIP,sack,bundle,sequence,tracking"));
    const QStringList labels = QString::fromLatin1(testsupport::readFile(program.support() + QStringLiteral("z$labels")))
                                   .split(u'\n');
    ASSERT_EQ(labels.size(), 1002);  // header line, 1000 piece lines, the end of the last line

    QSet<QString> trackingNumbers;
    std::map<int, int> piecesOfContainer, piecesOfPackage;
    int placed = 0;
    for (int k = 1; k <= 1000; ++k) {
        const QStringList f = quotedFields(lines[k]);
        ASSERT_EQ(f.size(), 9) << lines[k].toStdString();
        const int sack = f[5].toInt(), bundle = f[6].toInt(), sequence = f[7].toInt();
        EXPECT_EQ(sequence, k) << "the list is in container order, numbered from 1";
        if (sack == 0) {
            // Rejected pieces come after every placed one, without a tracking number.
            EXPECT_TRUE(f[8].isEmpty());
            EXPECT_EQ(bundle, 0);
            continue;
        }
        ++placed;
        EXPECT_EQ(k, placed) << "a placed piece after a rejected one";
        const QString& tracking = f[8];
        ASSERT_EQ(tracking.size(), 22) << lines[k].toStdString();
        EXPECT_TRUE(tracking.startsWith(QStringLiteral("93"))) << tracking.toStdString();
        EXPECT_EQ(tracking.mid(5, 6), QStringLiteral("123456"));
        EXPECT_EQ(tracking.mid(11, 10).toLongLong(), qint64(placed)) << "serials follow the containers from 1";
        EXPECT_EQ(tracking.right(1).toInt(), mod10(tracking.left(21))) << tracking.toStdString();
        EXPECT_FALSE(trackingNumbers.contains(tracking)) << tracking.toStdString();
        trackingNumbers.insert(tracking);

        // The package and its container as the sort results file has them.
        ASSERT_GE(bundle, 1);
        ASSERT_LE(bundle, sort.packages);
        EXPECT_EQ(sack, sort.pkgBag[std::size_t(bundle)]) << "piece " << k;
        bool inAGroupOfThePackage = false;
        for (int g = 1; g <= sort.groups; ++g)
            inAGroupOfThePackage |= sort.groupPkg[std::size_t(g)] == bundle && sort.groupZip[std::size_t(g)] == f[4].left(5).toInt();
        EXPECT_TRUE(inAGroupOfThePackage) << lines[k].toStdString();
        ++piecesOfContainer[sack];
        ++piecesOfPackage[bundle];

        // Its label line, at the same place: the same container and tracking number.
        const QStringList label = labels[k].split(u'\t');
        ASSERT_EQ(label.size(), 19) << labels[k].toStdString();
        EXPECT_EQ(label[14].toInt(), sack);
        EXPECT_EQ(label[16], QStringLiteral("420") + f[4].left(5) + QStringLiteral("0000") + tracking);
        EXPECT_EQ(label[15].size(), 24) << "a container code for Marketing Mail";
    }
    EXPECT_EQ(placed, 1000 - sort.rejects);
    for (int c = 1; c <= sort.containers; ++c)
        EXPECT_EQ(piecesOfContainer[c], sort.bagCount[std::size_t(c)]) << "container " << c;
    for (int p = 1; p <= sort.packages; ++p)
        EXPECT_EQ(piecesOfPackage[p], sort.pkgCount[std::size_t(p)]) << "package " << p;
    for (int k = placed + 1; k <= 1000; ++k)
        EXPECT_TRUE(labels[k].isEmpty());

    // The manifest: a header and one detail record per placed piece, in the order of the label lines.
    const QString manifestPath = program.support() + QStringLiteral("ssfFile.manifest");
    EXPECT_TRUE(run.out.contains(QStringLiteral("USPS manifest:    ") + manifestPath)) << run.out.toStdString();
    const QList<QByteArray> manifest = testsupport::readFile(manifestPath).split('\n');
    ASSERT_EQ(manifest.size(), placed + 2);  // header, the pieces, the end of the last line
    EXPECT_EQ(manifest[0].size(), 130);
    EXPECT_EQ(manifest[0].mid(101, 9), QByteArray::number(placed + 1).rightJustified(9, '0'));
    for (int k = 1; k <= placed; ++k) {
        ASSERT_EQ(manifest[k].size(), 888) << k;
        EXPECT_EQ(manifest[k].mid(2, 34), labels[k].split(u'\t').value(16).toLatin1()) << k;
    }

    // The next job's serials go on from here.
    const QList<QByteArray> mailtype = testsupport::readFile(program.support() + QStringLiteral("tables/mailtype.dat")).split('\n');
    EXPECT_EQ(mailtype.value(9).toInt(), placed + 1);
}

TEST(JobExecutable, AnAbandonedJobEndsWithAFailureStatus)
{
    ProgramHome program;
    program.setSetting("mailer.dat", 6, "123456");
    const QString list = program.documents() + QStringLiteral("refused.csv");
    testsupport::writeFile(list, "NAME,ADDRESS,CITY,STATE,ZIP\nANN,1 OAK ST,AUSTIN,TX,ABCDE\nBOB,2 OAK ST,AUSTIN,TX,7\n");
    const QByteArray before = testsupport::readFile(list);

    ProgramRun run = program.run({list, QStringLiteral("NOWARN")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Preparation Cancelled"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(program.log())) << "NOWARN shows no message";
    EXPECT_EQ(testsupport::readFile(list), before);
    EXPECT_FALSE(QFile::exists(program.support() + QStringLiteral("z$print")));

    // Without a valid Mailer ID the job does not start, whatever the command line says.
    program.setSetting("mailer.dat", 6, "12345");
    run = program.run({list, QStringLiteral("NOWARN")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(testsupport::readFile(program.log()).contains("valid USPS Mailer ID"));
}

// A list named from a shell relative to the folder it stands in is the one prepared, though the
// program works in its list folder; a bare name not found there is still looked for in the list
// folder.
TEST(JobExecutable, AListNamedRelativeToTheStartFolderIsTheOnePrepared)
{
    ProgramHome program;
    program.setSetting("mailer.dat", 6, "123456");
    const QByteArray text = "NAME,ADDRESS,CITY,STATE,ZIP\nANN,1 OAK ST,HOUSTON,TX,77002\nBOB,2 OAK ST,HOUSTON,TX,77005\n";
    const QString elsewhere = program.homePath() + QStringLiteral("/mailings");
    QDir().mkpath(elsewhere);
    testsupport::writeFile(elsewhere + QStringLiteral("/houston.csv"), text);
    testsupport::writeFile(program.documents() + QStringLiteral("inlists.csv"), text);

    ProgramRun run = program.run({QStringLiteral("mailings/houston.csv"), QStringLiteral("NOWARN")}, {},
                                 program.homePath());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("written list:     ") + elsewhere + QStringLiteral("/houston.csv\n")))
        << run.out.toStdString();
    EXPECT_NE(testsupport::readFile(elsewhere + QStringLiteral("/houston.csv")), text) << "the list was written back";

    // Yes: the first list's manifest, not sent, may be replaced.
    run = program.run({QStringLiteral("inlists.csv"), QStringLiteral("NOWARN")}, "Yes\n", program.homePath());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
    EXPECT_NE(testsupport::readFile(program.documents() + QStringLiteral("inlists.csv")), text);
}

TEST(JobExecutable, AnUnattendedRunNeverWaitsOnTheColumnScreen)
{
    ProgramHome program;
    program.setSetting("mailer.dat", 6, "123456");
    // No column name says where the ZIP code is, so the column screen would be needed.
    const QString list = program.documents() + QStringLiteral("unnamed.csv");
    testsupport::writeFile(list, "A,B,C\nANN,1 OAK ST,77001\nBOB,2 OAK ST,77002\n");
    const QByteArray before = testsupport::readFile(list);

    const ProgramRun run = program.run({list, QStringLiteral("NOSTOP")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Preparation Cancelled"))) << run.err.toStdString();
    EXPECT_TRUE(testsupport::readFile(program.log())
                    .contains("Sorry, Zelmoro could not tell the columns of " + list.toUtf8()
                              + " from their names, and no one is at the screen to choose them. The "
                                "mailing was not prepared."))
        << testsupport::readFile(program.log()).toStdString();
    EXPECT_EQ(testsupport::readFile(list), before);
}

TEST(JobExecutable, TheSampleMailingsTagsArePrintedToPdfAndListedInTheSummary)
{
    ProgramHome program;
    program.setSetting("mailer.dat", 4, "1");
    program.setSetting("mailer.dat", 6, "123456");
    program.setSetting("mailtype.dat", 1, "0");
    program.setSetting("mailtype.dat", 3, "4");
    program.setSetting("mailtype.dat", 5, "8.0000");
    program.setSetting("mailtype.dat", 8, "0");
    const QString list = program.documents() + QStringLiteral("sample-mailing.csv");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMORO_BIN_DIR "/../share/zelmoro/sample-mailing.csv"), list));

    // NOWARN: no report choice and no tag stock question; the print dialog of the run gets OK.
    const ProgramRun run = program.run({list, QStringLiteral("NOWARN")}, "OK\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(testsupport::readFile(program.log()).startsWith("print\tPrint\tpages 1 to 9999, 1 copy\tOK"))
        << testsupport::readFile(program.log()).toStdString();
    const QStringList pdfs = QDir(program.documents()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    // The run prints the postage statement, the preparation instructions, the qualification report,
    // then the tags.
    ASSERT_EQ(pdfs.size(), 4) << pdfs.join(u',').toStdString();
    const auto named = [&pdfs](const char* start) {
        for (const QString& name : pdfs)
            if (name.startsWith(QLatin1String(start)))
                return name;
        return QString();
    };
    const QString tags = named("Zelmoro Sack Tags ");
    ASSERT_FALSE(tags.isEmpty()) << pdfs.join(u',').toStdString();
    const QString pdf = program.documents() + tags;
    const QString printed = QStringLiteral("  printed:          ") + program.documents();
    EXPECT_TRUE(run.out.contains(printed + named("Zelmoro Mail Preparation Instructions ") + u'\n')
                && run.out.contains(printed + named("Zelmoro Qualification Report ") + u'\n')
                && run.out.contains(printed + tags + u'\n'))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(printed + named("Zelmoro Postage Statement ") + u'\n')) << run.out.toStdString();
    EXPECT_TRUE(run.out.indexOf(QStringLiteral("Qualification Report")) < run.out.indexOf(QStringLiteral("Sack Tags")))
        << run.out.toStdString();

    // One tag per container of the sort, and every tag's barcode is its 24-digit container code.
    const SortResults sorted = readSortResults(program.support() + QStringLiteral("z$print"));
    ASSERT_GT(sorted.containers, 0);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
                                               program.home.path() + QStringLiteral("/tags")});
    ASSERT_TRUE(render.waitForFinished(60000));
    QStringList codes;
    for (const QString& png : QDir(program.home.path()).entryList({QStringLiteral("tags*.png")}, QDir::Files)) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), program.home.path() + u'/' + png});
        ASSERT_TRUE(zbar.waitForFinished(60000));
        codes << QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    ASSERT_EQ(codes.size(), sorted.containers);
    // The label data file carries the same container codes (field 15 of every piece line).
    QSet<QString> labelCodes;
    const QList<QByteArray> labelLines = testsupport::readFile(program.support() + QStringLiteral("z$labels")).split('\n');
    for (qsizetype i = 1; i < labelLines.size(); ++i)
        if (const QList<QByteArray> f = labelLines[i].split('\t'); f.size() > 15)
            labelCodes.insert(QString::fromLatin1(f[15]));
    for (const QString& code : codes) {
        EXPECT_EQ(code.size(), 24) << code.toStdString();
        EXPECT_TRUE(labelCodes.contains(code)) << code.toStdString();
    }
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), sorted.containers);
}

namespace {

// A program home set up for a Marketing Mail parcel mailing entered at the Houston SCF that adds
// the sort columns.
void houstonMailing(ProgramHome& program)
{
    program.setSetting("mailer.dat", 4, "1");
    program.setSetting("mailer.dat", 6, "123456");
    program.setSetting("mailtype.dat", 1, "0");
    program.setSetting("mailtype.dat", 3, "4");
    program.setSetting("mailtype.dat", 5, "8.0000");
    program.setSetting("statement.dat", 80, "t");
}

} // namespace

TEST(JobExecutable, TheSampleMailingsLabelsArePrintedFourToALegalSheetInLabelOrder)
{
    ProgramHome program;
    houstonMailing(program);
    const QString list = program.documents() + QStringLiteral("sample-mailing.csv");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMORO_BIN_DIR "/../share/zelmoro/sample-mailing.csv"), list));

    // The reports' print dialog, the labels' print dialog, the legal-paper message, the page setup.
    const ProgramRun run = program.run({list, QStringLiteral("NOWARN")}, "OK\nOK\nOK\nOK\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList pdfs =
        QDir(program.documents()).entryList({QStringLiteral("Zelmoro Shipping Labels *.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1) << testsupport::readFile(program.log()).toStdString();
    const QString pdf = program.documents() + pdfs[0];
    EXPECT_TRUE(run.out.contains(QStringLiteral("  printed:          ") + pdf + u'\n')) << run.out.toStdString();
    // Nobody answers the upload question: it keeps the manifest for later.
    EXPECT_TRUE(testsupport::readFile(program.log()).contains("would you like to upload your file to USPS now")) << testsupport::readFile(program.log()).toStdString();

    // The tracking strings of the label data file, in label order.
    QStringList tracking;
    const QList<QByteArray> labelLines = testsupport::readFile(program.support() + QStringLiteral("z$labels")).split('\n');
    for (qsizetype i = 1; i < labelLines.size(); ++i)
        if (const QList<QByteArray> f = labelLines[i].split('\t'); f.size() > 16)
            tracking << QString::fromLatin1(f[16]);
    ASSERT_GT(tracking.size(), 300);

    // The labels' print dialog opened on every sheet of the mailing, and was accepted so.
    const QString sheets = QString::number((tracking.size() + 3) / 4);
    EXPECT_TRUE(QString::fromUtf8(testsupport::readFile(program.log()))
                    .contains(QStringLiteral("print\tPrint\tpages 1 to %1, 1 copy\tOK pages 1 to %1, 1 copy\n").arg(sheets)))
        << testsupport::readFile(program.log()).toStdString();

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages: +%1\n").arg((tracking.size() + 3) / 4))));

    // The first and the last sheet, read back: each barcode is "420" + ZIP, the group separator and
    // the 22 digits of its piece, top left, top right, bottom left, bottom right.
    const auto barcodesOfSheet = [&](int sheet) {
        QProcess render;
        const QString stem = program.home.path() + QStringLiteral("/sheet%1").arg(sheet);
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                                   QStringLiteral("-f"), QString::number(sheet), QStringLiteral("-l"),
                                                   QString::number(sheet), QStringLiteral("-singlefile"),
                                                   QStringLiteral("-png"), pdf, stem});
        EXPECT_TRUE(render.waitForFinished(60000));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), stem + QStringLiteral(".png")});
        EXPECT_TRUE(zbar.waitForFinished(60000));
        return QString::fromLatin1(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    const auto expected = [&](qsizetype from, qsizetype to) {
        QStringList out;
        for (qsizetype i = from; i < to && i < tracking.size(); ++i)
            out << tracking[i].left(12) + QChar(0x1D) + tracking[i].mid(12);
        return out;
    };
    QStringList first = barcodesOfSheet(1);
    QStringList wanted = expected(0, 4);
    std::sort(first.begin(), first.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(first, wanted);
    const int lastSheet = int((tracking.size() + 3) / 4);
    QStringList last = barcodesOfSheet(lastSheet);
    QStringList lastWanted = expected(qsizetype(lastSheet - 1) * 4, tracking.size());
    std::sort(last.begin(), last.end());
    std::sort(lastWanted.begin(), lastWanted.end());
    EXPECT_EQ(last, lastWanted);
}

// A piece weight far beyond any parcel's, left in the settings file, ends the job with a message of
// a readable length that names it, not with hundreds of digits.
TEST(JobExecutable, AWildPieceWeightIsNamedInAShortMessage)
{
    ProgramHome program;
    houstonMailing(program);
    program.setSetting("mailtype.dat", 5, "1e308");
    const QString list = program.documents() + QStringLiteral("sample-mailing.csv");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMORO_BIN_DIR "/../share/zelmoro/sample-mailing.csv"), list));

    const ProgramRun run = program.run({list, QStringLiteral("NOWARN")});
    EXPECT_EQ(run.exitCode, 1);
    const QString log = QString::fromUtf8(testsupport::readFile(program.log()));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "The piece weight in the mail type settings (1e+308 ounces) is more than a manifest can carry, so the "
        "manifest could not be written. Please enter the weight of one piece in ounces and sort the mailing again.")))
        << log.toStdString();
    for (const QString& line : log.split(u'\n'))
        EXPECT_LT(line.size(), 400) << line.toStdString();
}

// The postage of one mailing agrees three ways: the statement's part total, the instructions'
// front page and the sum of the manifest's postage fields (Marketing parcels of 3 oz: every piece's postage is
// a whole tenth of a cent, so the manifest's rounding changes nothing).
TEST(JobExecutable, TheSampleMailingsPostageAgreesOnStatementInstructionsAndManifest)
{
    ProgramHome program;
    program.setSetting("mailer.dat", 4, "1");
    program.setSetting("mailer.dat", 6, "123456");
    program.setSetting("mailtype.dat", 1, "0");
    program.setSetting("mailtype.dat", 3, "3");
    program.setSetting("mailtype.dat", 5, "3.0000");
    program.setSetting("mailtype.dat", 8, "0");
    program.setSetting("extras.dat", 1, "f");  // no extra service: the subtotal is the postage alone
    const QString list = program.documents() + QStringLiteral("sample-mailing.csv");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMORO_BIN_DIR "/../share/zelmoro/sample-mailing.csv"), list));
    const ProgramRun run = program.run({list, QStringLiteral("NOWARN")}, "OK\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const auto pdfText = [&](const QString& prefix) {
        const QStringList found = QDir(program.documents()).entryList({prefix + QStringLiteral("*.pdf")}, QDir::Files);
        if (found.size() != 1)
            return QString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), program.documents() + found[0], QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString statement = pdfText(QStringLiteral("Zelmoro Postage Statement"));
    const QString instructions = pdfText(QStringLiteral("Zelmoro Mail Preparation Instructions"));
    // The part total is the statement's only amount with four decimals (permit imprint).
    const QRegularExpressionMatch partTotal = QRegularExpression(QStringLiteral(R"(\$([\d,]+\.\d{4}))")).match(statement);
    ASSERT_TRUE(partTotal.hasMatch()) << statement.toStdString();
    const QRegularExpressionMatch frontTotal =
        QRegularExpression(QStringLiteral(R"(Part G Total:\s*\$([\d,]+\.\d{4}))")).match(instructions);
    ASSERT_TRUE(frontTotal.hasMatch()) << instructions.toStdString();
    EXPECT_EQ(partTotal.captured(1), frontTotal.captured(1));

    // The manifest's postage: tenths of a cent in characters 318 to 324 of every detail record.
    const QList<QByteArray> manifest = testsupport::readFile(program.support() + QStringLiteral("ssfFile.manifest")).split('\n');
    ASSERT_GT(manifest.size(), 2);
    qint64 tenthsOfACent = 0;
    for (qsizetype k = 1; k < manifest.size(); ++k)
        if (manifest[k].size() > 324)
            tenthsOfACent += manifest[k].mid(317, 7).toLongLong();
    const QString manifestTotal = QStringLiteral("%1.%2").arg(tenthsOfACent / 1000).arg(tenthsOfACent % 1000, 3, 10, QChar(u'0'));
    EXPECT_EQ(QString(partTotal.captured(1)).remove(u',').chopped(1), manifestTotal);
    // Page 1's subtotal is that total in cents, halves up.
    const qint64 cents = (tenthsOfACent + 5) / 10;
    const QString subtotal = QStringLiteral("$") + QLocale(QLocale::English, QLocale::UnitedStates).toString(cents / 100)
                             + QStringLiteral(".%1").arg(cents % 100, 2, 10, QChar(u'0'));
    EXPECT_TRUE(statement.contains(subtotal)) << subtotal.toStdString() << "\n" << statement.toStdString();
}

TEST(JobExecutable, ASpreadsheetListPreparedTwiceKeepsItsValuesAndItsColumns)
{
    ProgramHome program;
    houstonMailing(program);
    // Quotes inside quoted values as spreadsheets write them, on the first record and further on; a
    // record with a comma too many and one with a stray NUL byte, both rejected.
    const QString list = program.documents() + QStringLiteral("spreadsheet.csv");
    const QByteArray spoiled("ROY,9 ELM \0ST,HOUSTON,TX,77019\n", 31);
    testsupport::writeFile(list, "NAME,ADDRESS,CITY,STATE,ZIP\n"
                                 "\"Acme \"\"Best\"\" Parts, Inc.\",\"1 Main St\",HOUSTON,TX,77002\n"
                                 "\"Al \"\"Big\"\" Cole\",2 Main St,HOUSTON,TX,77002\n"
                                 "\"Cy Dee\",3 Pine St, Apt 4,HOUSTON,TX,77005\n"
                                 + spoiled
                                 + "\"Eve \"\"Q\"\"\",\"5 Oak St, Rear\",HOUSTON,TX,77005\n");

    ProgramRun run = program.run({list, QStringLiteral("NOWARN")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("pieces read:      5\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("rejected:         2\n"))) << run.out.toStdString();
    const QByteArray first = testsupport::readFile(list);
    QList<QByteArray> lines = first.split('\n');
    ASSERT_EQ(lines.size(), 7) << first.toStdString();
    EXPECT_EQ(lines[0], "NAME,ADDRESS,CITY,STATE,ZIP,sack,bundle,sequence,tracking");
    EXPECT_TRUE(lines[1].startsWith("\"Acme \"\"Best\"\" Parts, Inc.\",\"1 Main St\",\"HOUSTON\",\"TX\",\"77002\",\"00001\","))
        << first.toStdString();
    EXPECT_TRUE(lines[2].startsWith("\"Al \"\"Big\"\" Cole\",\"2 Main St\",\"HOUSTON\",\"TX\",\"77002\",\"00001\","))
        << first.toStdString();
    EXPECT_TRUE(lines[3].startsWith("\"Eve \"\"Q\"\"\",\"5 Oak St, Rear\",\"HOUSTON\",\"TX\",\"77005\",\"00001\","))
        << first.toStdString();
    // The rejected records, each with the values of a reject: the one with a field too many keeps
    // that field after the sort columns.
    EXPECT_EQ(lines[4], "\"Cy Dee\",\"3 Pine St\",\" Apt 4\",\"HOUSTON\",\"TX\",\"00000\",\"00000\",\"00004\",\"\",\"77005\"");
    EXPECT_EQ(QString::fromLatin1(lines[5]).replace(QChar(0), u'@').toStdString(),
              "\"ROY\",\"9 ELM @ST\",\"HOUSTON\",\"TX\",\"77019\",\"00000\",\"00000\",\"00005\",\"\"");
    EXPECT_EQ(lines[6], "");

    // The second preparation fills the same columns; with the serials going on, only the tracking
    // numbers change. (Yes: the first preparation's manifest, not sent, may be replaced.)
    run = program.run({list, QStringLiteral("NOWARN")}, "Yes\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
    const QList<QByteArray> again = testsupport::readFile(list).split('\n');
    ASSERT_EQ(again.size(), 7);
    EXPECT_EQ(again[0], lines[0]);
    for (int k = 1; k <= 5; ++k) {
        const qsizetype cut = k <= 3 ? lines[k].size() - 25 : lines[k].size();
        EXPECT_EQ(again[k].left(cut), lines[k].left(cut)) << k;
        EXPECT_EQ(again[k].size(), lines[k].size()) << again[k].toStdString();
    }
}

TEST(JobExecutable, ASpreadsheetExportKeepsItsLineEndsAndItsMultiLineCells)
{
    ProgramHome program;
    houstonMailing(program);
    // As a spreadsheet exports a list: CR LF between records, a cell of two lines quoted with its
    // LF inside, a quote inside a quoted cell written twice.
    const QString list = program.documents() + QStringLiteral("export.csv");
    const QByteArray acme = "\"Acme Parts\",\"SHIPPING DEPT\n1 Main St\",\"HOUSTON\",\"TX\",\"77002\"";
    const QByteArray al = "\"Al Cole\",\"2 Main St\",\"HOUSTON\",\"TX\",\"77002\"";
    const QByteArray eve = "\"Eve \"\"Q\"\"\",\"5 Oak St\nRear\",\"HOUSTON\",\"TX\",\"77005\"";
    testsupport::writeFile(list, "NAME,ADDRESS,CITY,STATE,ZIP\r\n" + acme + "\r\nAl Cole,2 Main St,HOUSTON,TX,77002\r\n" + eve
                                     + "\r\n");

    for (int preparation = 1; preparation <= 2; ++preparation) {
        SCOPED_TRACE(preparation);
        // The second may replace the first's manifest, which was not sent.
        const ProgramRun run = program.run({list, QStringLiteral("NOWARN")}, preparation == 2 ? "Yes\n" : "");
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("pieces read:      3\n"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("rejected:         0\n"))) << run.out.toStdString();
        const QByteArray written = testsupport::readFile(list);
        // Every record ends in CR LF; the only bare LF bytes are the two inside the cells.
        const QList<QByteArray> records = written.split('\r');
        ASSERT_EQ(records.size(), 5) << written.toStdString();
        EXPECT_EQ(records[0], "NAME,ADDRESS,CITY,STATE,ZIP,sack,bundle,sequence,tracking");
        EXPECT_EQ(written.count('\n'), 4 + 2) << written.toStdString();
        QList<QByteArray> mailer;
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(records[k].startsWith('\n')) << written.toStdString();
            // The mailer's five cells, then the four sort values: the tracking number 22 digits.
            const QByteArray record = records[k].mid(1);
            ASSERT_GT(record.size(), 49) << record.toStdString();
            mailer << record.left(record.size() - 49);
            EXPECT_TRUE(QRegularExpression(QStringLiteral(",\"\\d{5}\",\"\\d{5}\",\"0000%1\",\"\\d{22}\"$").arg(k))
                            .match(QString::fromLatin1(record))
                            .hasMatch())
                << record.toStdString();
        }
        EXPECT_EQ(records[4], "\n");
        std::sort(mailer.begin(), mailer.end());
        EXPECT_EQ(mailer, (QList<QByteArray>{acme, al, eve}));
        // One label line for each piece: the two-line address is on one line of the label file.
        const QList<QByteArray> labels = testsupport::readFile(program.support() + QStringLiteral("z$labels")).split('\n');
        ASSERT_EQ(labels.size(), 5);
        EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                                [](const QByteArray& line) { return line.contains("\tSHIPPING DEPT 1 MAIN ST\t"); }),
                  1);
    }
}

TEST(JobExecutable, AListWrittenInUtf16IsRefusedAsNonText)
{
    ProgramHome program;
    houstonMailing(program);
    const QString list = program.documents() + QStringLiteral("wide.csv");
    const QString text = QStringLiteral("NAME,ADDRESS,CITY,STATE,ZIP\nANN,1 MAIN ST,HOUSTON,TX,77002\n");
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    testsupport::writeFile(list, utf16);

    const ProgramRun run = program.run({list, QStringLiteral("NOSTOP")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(testsupport::readFile(program.log())
                    .contains("It looks like this file contains some unusual non-text characters. Please open your"
                              " file in TextEdit or WordPad, delete any non-text characters, save and try again."))
        << testsupport::readFile(program.log()).toStdString();
    EXPECT_EQ(testsupport::readFile(list), utf16);
}

TEST(JobExecutable, AOneLineFileOfAQuarterMillionFieldsIsAnsweredWithItsMessages)
{
    ProgramHome program;
    houstonMailing(program);
    QByteArray line;
    for (int f = 0; f < 250000; ++f)
        line += "F" + QByteArray::number(f) + ",";
    line += "F\n";
    const QString list = program.documents() + QStringLiteral("oneline.csv");
    testsupport::writeFile(list, line);

    const ProgramRun run = program.run({list, QStringLiteral("NOWARN")});
    EXPECT_EQ(run.exitCode, 1);
    const QByteArray log = testsupport::readFile(program.log());
    EXPECT_TRUE(log.contains("\tZelmoro has detected that your mailing list file has more than 200 columns.\\n\\n"))
        << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains("\tSorry, Zelmoro could not tell the columns of " + list.toUtf8()
                             + " from their names, and no one is at the screen to choose them. The mailing was not"
                               " prepared.\tOK"))
        << log.left(2000).toStdString();
    EXPECT_EQ(testsupport::readFile(list), line);
}

TEST(JobExecutable, ADBaseListIsSortedIntoItsOwnFieldsInPlace)
{
    if (!QFile::exists(zipFile))
        GTEST_SKIP() << "the USPS ZIP code data is not on this machine";
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    ProgramHome program;
    houstonMailing(program);
    // The records of the generated list, with the sort fields empty and one record marked deleted.
    std::vector<dbasetables::Record> records;
    const QList<QByteArray> lines = generatedList(300, 4).split('\n');
    for (qsizetype k = 1; k < lines.size(); ++k) {
        if (lines[k].isEmpty())
            continue;
        QStringList values = QString::fromLatin1(lines[k]).split(u',');
        values << QString() << QString() << QString();
        records.push_back({values, k == 150});
    }
    const QString list = program.documents() + QStringLiteral("mailing.dbf");
    dbasetables::writeTable(list, {{"NAME", 'C', 30}, {"ADDRESS", 'C', 30}, {"CITY", 'C', 28}, {"STATE", 'C', 2},
                                   {"ZIP", 'C', 10}, {"SEQUENCE", 'C', 6}, {"SACK", 'C', 5}, {"TRACKING", 'C', 22}},
                            records);
    const QByteArray before = testsupport::readFile(list);

    const ProgramRun run = program.run({list, QStringLiteral("NOWARN")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("pieces read:      299\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("written list:     ") + list)) << run.out.toStdString();
    const SortResults sort = readSortResults(program.support() + QStringLiteral("z$print"));
    ASSERT_EQ(sort.pieces, 299);
    ASSERT_GE(sort.rejects, 4);

    // Read back by dbfread: every field kept, the records in their own order, the sort fields filled.
    const QJsonObject table = dbasetables::readBack(list);
    const QJsonArray live = table.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(live.size(), 299);
    ASSERT_EQ(table.value(QStringLiteral("deleted")).toArray().size(), 1);
    EXPECT_EQ(dbasetables::texts(table.value(QStringLiteral("deleted")).toArray().at(0)), records[149].values);
    const QStringList labels = QString::fromLatin1(testsupport::readFile(program.support() + QStringLiteral("z$labels")))
                                   .split(u'\n');
    ASSERT_EQ(labels.size(), 301);   // header line, 299 piece lines, the end of the last line
    QSet<int> sequences;
    int placed = 0;
    for (qsizetype k = 0, r = 0; k < live.size(); ++k, ++r) {
        if (records[std::size_t(r)].deleted)
            ++r;
        const QStringList f = dbasetables::texts(live.at(k));
        ASSERT_EQ(f.size(), 8);
        EXPECT_EQ(f.mid(0, 5), records[std::size_t(r)].values.mid(0, 5)) << k;
        ASSERT_EQ(f[5].size(), 6) << k;
        const int sequence = f[5].toInt();
        sequences.insert(sequence);
        if (f[6] == u"00000") {
            EXPECT_TRUE(f[7].isEmpty()) << k;
            EXPECT_GT(sequence, 299 - sort.rejects) << "pieces not placed are numbered after the placed ones";
            continue;
        }
        ++placed;
        ASSERT_EQ(f[7].size(), 22) << k;
        EXPECT_EQ(f[7].mid(5, 6), QStringLiteral("123456"));
        EXPECT_EQ(f[7].right(1).toInt(), mod10(f[7].left(21))) << f[7].toStdString();
        // The label of the piece sits at its sequence number, with its container and tracking number.
        const QStringList label = labels[sequence].split(u'\t');
        ASSERT_EQ(label.size(), 19) << labels[sequence].toStdString();
        EXPECT_EQ(label[14].toInt(), f[6].toInt());
        EXPECT_TRUE(label[16].endsWith(f[7])) << label[16].toStdString();
    }
    EXPECT_EQ(placed, 299 - sort.rejects);
    EXPECT_EQ(sequences.size(), 299) << "every live record has its own sequence number";
    // The table's header and size are as they were.
    const QByteArray after = testsupport::readFile(list);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(32 * 9 + 1), before.left(32 * 9 + 1));
}

TEST(JobExecutable, AUspsTestDeckGetsItsAnswerFileBesideIt)
{
    ProgramHome program;
    houstonMailing(program);
    QByteArray deck = QByteArray("USPS TEST DECK").leftJustified(136, ' ') + "\n";
    const char* const zips[] = {"77002", "77005", "77019", "77024", "77056"};
    for (int n = 1; n <= 60; ++n)
        deck += QByteArray("PIECE ").append(QByteArray::number(n)).leftJustified(67, ' ')
                + QByteArray("HOUSTON").leftJustified(28, ' ') + "TX" + zips[n % 5] + QByteArray(63, ' ') + "\n";
    const QString list = program.documents() + QStringLiteral("TEST1.SET");
    testsupport::writeFile(list, deck);

    const ProgramRun run = program.run({list, QStringLiteral("NOWARN")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
    EXPECT_TRUE(testsupport::readFile(program.log()).contains("\tZelmoro has sorted the file named \"TEST1.tst\".\tOK"))
        << testsupport::readFile(program.log()).toStdString();
    EXPECT_EQ(testsupport::readFile(list), deck);
    const QList<QByteArray> answer = testsupport::readFile(program.documents() + QStringLiteral("TEST1.tst")).split('\n');
    ASSERT_EQ(answer.size(), 62);   // header, 60 pieces, the end of the last line
    QSet<QByteArray> records;
    for (int k = 1; k <= 60; ++k) {
        EXPECT_EQ(answer[k].right(7), QByteArray::number(k).rightJustified(7, '0'));
        EXPECT_EQ(answer[k].mid(208, 5), "77001") << "the post office of mailing";
        EXPECT_EQ(answer[k].at(359), 'G') << "every piece was placed: " << answer[k].toStdString();
        records.insert(answer[k].left(165));
    }
    EXPECT_EQ(records.size(), 60) << "each deck record once";
}

namespace {

// A Houston workbook with a heading row and the four sort columns: two ZIP codes stored as
// numbers formatted 00000, the others as text, and a record the check refuses.
const QString houstonRecords = QStringLiteral(
    "ANN LEE|1 MAIN ST|HOUSTON|TX|n:77005:00000~"
    "BOB RAY|2 MAIN ST|HOUSTON|TX|77002~"
    "CY DEE|3 MAIN ST|NOWHERE|TX|ABCDE~"
    "DAN OH|4 MAIN ST|HOUSTON|TX|77019~"
    "EVE FOX|5 MAIN ST|HOUSTON|TX|n:77002:00000~"
    "FAY GO|6 MAIN ST|HOUSTON|TX|77005");

const QString houstonWorkbookScript = QStringLiteral(R"PY(
import sys
path, records = sys.argv[1], sys.argv[2]
heading = ["NAME", "ADDRESS", "CITY", "STATE", "ZIP", "SACK", "BUNDLE", "SEQUENCE", "TRACKING"]
rows = [r.split("|") for r in records.split("~")]
def parse(cell):
    if cell.startswith("n:"):
        kind, value, fmt = cell.split(":", 2)
        return float(value), fmt
    return cell, None
if path.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Mailing"; ws.append(heading)
    for r, row in enumerate(rows, start=2):
        for c, cell in enumerate(row, start=1):
            value, fmt = parse(cell)
            target = ws.cell(row=r, column=c, value=value)
            if fmt: target.number_format = fmt
else:
    import xlwt
    wb = xlwt.Workbook(); ws = wb.add_sheet("Mailing")
    for c, name in enumerate(heading): ws.write(0, c, name)
    for r, row in enumerate(rows, start=1):
        for c, cell in enumerate(row):
            value, fmt = parse(cell)
            ws.write(r, c, value, xlwt.easyxf(num_format_str=fmt) if fmt else xlwt.Style.default_style)
wb.save(path)
)PY");

} // namespace

TEST(JobExecutable, WorkbookListsAreSortedIntoContainerOrderInTheirOwnFormat)
{
    for (const char* extension : {"xlsx", "xls"}) {
        SCOPED_TRACE(extension);
        ProgramHome program;
        houstonMailing(program);
        const QString name = QStringLiteral("houston.") + QLatin1String(extension);
        const QString list = program.documents() + name;
        workbooktest::python(houstonWorkbookScript, {list, houstonRecords});
        const QStringList before = exceltest::sheetRows(list);

        // NOWARN: the print dialog of the reports gets OK; the workbook's question No.
        const ProgramRun run = program.run({list, QStringLiteral("NOWARN")}, "OK\nNo\n");
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << testsupport::readFile(program.log()).toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("pieces read:      6\n"))) << run.out.toStdString();
        EXPECT_TRUE(testsupport::readFile(program.log())
                        .contains("\tZelmoro has sorted and added tracking numbers to the worksheet"
                                  " named \"Mailing\", in the file named \"" + name.toUtf8() + "\", and is now ready"
                                  " to print your shipping labels."))
            << testsupport::readFile(program.log()).toStdString();

        const QStringList after = exceltest::sheetRows(list);
        ASSERT_EQ(after.size(), 7) << after.join(u'\n').toStdString();
        EXPECT_EQ(after.at(0), before.at(0)) << "the heading row stays first";
        // Every record keeps its own cells; the sort columns follow in sequence, the reject last.
        QStringList kept;
        for (qsizetype r = 1; r < after.size(); ++r) {
            const QStringList cells = after.at(r).split(u'|');
            ASSERT_GE(cells.size(), 8) << after.at(r).toStdString();
            kept << cells.mid(0, 5).join(u'|');
            EXPECT_EQ(cells.at(7), QStringLiteral("SEQUENCE%1").arg(r, 6, 10, QChar(u'0')));
            if (r < 6) {
                EXPECT_EQ(cells.value(8).size(), 22) << after.at(r).toStdString();
                EXPECT_EQ(cells.at(5).size(), 5);
            } else {
                // This mailing makes no bundles, so its bundle column is not one of the sort columns.
                EXPECT_EQ(cells.mid(0, 7).join(u'|').toStdString(), "CY DEE|3 MAIN ST|NOWHERE|TX|ABCDE|00000|");
            }
        }
        QStringList original = before.mid(1);
        original.sort();
        kept.sort();
        EXPECT_EQ(kept, original);
        // Container order: the sacks never go back, and a ZIP code's pieces lie together.
        QStringList sacks;
        for (qsizetype r = 1; r < 6; ++r)
            sacks << after.at(r).split(u'|').at(5);
        QStringList sorted = sacks;
        sorted.sort();
        EXPECT_EQ(sacks, sorted);
        // The label data file holds the five pieces, with the tracking numbers written.
        const QByteArray labels = testsupport::readFile(program.support() + QStringLiteral("z$labels"));
        for (qsizetype r = 1; r < 6; ++r)
            EXPECT_TRUE(labels.contains(after.at(r).split(u'|').at(8).toLatin1())) << r;
    }
}
