// Runs of the zelmoro program that nobody answers: a prompt script that runs out, or no script and
// nobody at the screen. No run may wait; each ends and says why it did what it did.
#include "dbasetables.h"
#include "programhome.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    bool ended = false;
    int exitCode = -1;
    QString out;
    QString err;
    QString log;
};

// Runs the program in the home with the given answers (none: no prompt script at all, as a
// scheduled job runs it) and extra environment; a run that has not ended after two minutes is
// stopped and counts as one that waited.
Outcome runProgram(e2e::ProgramHome& home, const QStringList& args, const std::optional<QByteArray>& answers,
                   const QStringList& extraEnvironment = {})
{
    QProcess process;
    home.prepare(process, answers.value_or(QByteArray()));
    QProcessEnvironment env = process.processEnvironment();
    if (!answers)
        env.remove(QStringLiteral("ZELMORO_PROMPT_SCRIPT"));
    for (const QString& setting : extraEnvironment)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(e2e::ProgramHome::program(), args);
    Outcome o;
    o.ended = process.waitForFinished(120000);
    if (!o.ended) {
        process.kill();
        process.waitForFinished();
    }
    o.exitCode = process.exitCode();
    o.out = QString::fromUtf8(process.readAllStandardOutput());
    o.err = QString::fromUtf8(process.readAllStandardError());
    o.log = QString::fromUtf8(testsupport::readFile(home.log()));
    return o;
}

QString sampleList(e2e::ProgramHome& home)
{
    const QString list = home.documents() + QStringLiteral("sample-mailing.csv");
    QFile::copy(QStringLiteral(ZELMORO_BIN_DIR "/../share/zelmoro/sample-mailing.csv"), list);
    return list;
}

QStringList pdfsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

} // namespace

TEST(Unattended, WithNobodyAtTheScreenAndNoScriptNowarnPreparesTheMailingAndWritesEveryFile)
{
    e2e::ProgramHome home;
    home.houstonMailing();
    const QString list = sampleList(home);
    const QByteArray before = testsupport::readFile(list);

    const Outcome run = runProgram(home, {list, QStringLiteral("NOWARN")}, std::nullopt);
    ASSERT_TRUE(run.ended) << "the run waited for an answer nobody could give\n" << run.err.toStdString();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // Every file of the job: the list written back, the sort results, the label data, the manifest,
    // the reports and the labels printed (to PDF: no printer is installed).
    EXPECT_NE(testsupport::readFile(list), before);
    EXPECT_TRUE(testsupport::readFile(list).startsWith("FIRST NAME,LAST NAME,COMPANY,ADDRESS,CITY,STATE,ZIP,ORDER INFO,"));
    for (const char* file : {"z$print", "z$labels", "ssfFile.manifest"})
        EXPECT_TRUE(QFile::exists(home.support() + QLatin1String(file))) << file;
    const QStringList pdfs = pdfsIn(home.documents());
    for (const char* document : {"Zelmoro Postage Statement ", "Zelmoro Mail Preparation Instructions ",
                                 "Zelmoro Qualification Report ", "Zelmoro Sack Tags ", "Zelmoro Shipping Labels "}) {
        EXPECT_EQ(pdfs.filter(QRegularExpression(u'^' + QRegularExpression::escape(QLatin1String(document)))).size(), 1)
            << document << " in " << pdfs.join(u',').toStdString();
    }
    // Each is named after the document and the time, as the unseen print dialog left it, and
    // nothing half-written is left beside them.
    static const QRegularExpression titleAndTime(QStringLiteral(R"(^[^/]+ \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.pdf$)"));
    for (const QString& pdf : pdfs)
        EXPECT_TRUE(titleAndTime.match(pdf).hasMatch()) << pdf.toStdString();
    EXPECT_TRUE(QDir(home.documents()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(run.out.contains(QStringLiteral("label data:       ") + home.support() + QStringLiteral("z$labels\n")))
        << run.out.toStdString();

    // Each prompt took the answer Enter gives, told on standard error and in the prompt log; Enter
    // never uploads.
    EXPECT_TRUE(run.err.contains(QStringLiteral(
        "Zelmoro print \"Print\" (nobody at the screen, answered OK pages 1 to 9999, 1 copy)\n")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Zelmoro pagesetup \"Page Setup\" (nobody at the screen, answered OK)\n")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("(nobody at the screen, answered No):\n  USPS requires you to upload")))
        << run.err.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("print\tPrint\tpages 1 to 9999, 1 copy\tOK pages 1 to 9999, 1 copy\n")))
        << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("information\tZelmoro Version 3.1.1 - Updated Nov. 2018\tUSPS requires you "
                                                "to upload")))
        << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("later from the File menu above.\tNo\n"))) << run.log.toStdString();
    EXPECT_TRUE(QDir(home.support()).entryList({QStringLiteral("ssf_*.manifest")}, QDir::Files).isEmpty());
}

TEST(Unattended, TheWizardAndUnknownWordsEndWithAMessageInsteadOfWaiting)
{
    e2e::ProgramHome home;
    home.houstonMailing();
    const QString list = sampleList(home);
    const QByteArray before = testsupport::readFile(list);
    const QString message = QStringLiteral(
        "Sorry, the Preparation Wizard needs someone at the screen to fill in its windows, and no one is there, so"
        " it was not started. The mailing was not prepared.\\n\\nTo prepare a mailing with nobody at the screen,"
        " start Zelmoro with the list and NOSTOP or NOWARN.\tOK\n");
    struct Case {
        const char* word;
        std::optional<QByteArray> answers;
    };
    const Case cases[] = {{"IDATA", QByteArray("OK\nOK\nOK\n")}, {"idata", std::nullopt}, {"LATER", QByteArray()},
                          {"LATER", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.answers ? " with a prompt script" : " with nobody at the screen"));
        const Outcome run = runProgram(home, {list, QLatin1String(c.word)}, c.answers);
        ASSERT_TRUE(run.ended) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.log.endsWith(QStringLiteral("warning\tZelmoro Version 3.1.1 - Updated Nov. 2018\t") + message))
            << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QStringLiteral("window\t"))) << "no step of the wizard is answered";
        EXPECT_EQ(testsupport::readFile(list), before);
        if (!c.answers) {
            EXPECT_TRUE(run.err.contains(QStringLiteral("\"Zelmoro Version 3.1.1 - Updated Nov. 2018\" (nobody at the "
                                                        "screen, answered OK):\n  Sorry, the Preparation Wizard")))
                << run.err.toStdString();
        }
    }
}

TEST(Unattended, AWorkbookOfSeveralWorksheetsAndAListOfRejectsEachSayWhyNothingWasPrepared)
{
    e2e::ProgramHome home;
    home.houstonMailing();
    QProcess python;
    const QString book = home.documents() + QStringLiteral("two sheets.xlsx");
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl, sys\n"
                                 "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Mailing'\n"
                                 "ws.append(['NAME', 'ADDRESS', 'CITY', 'STATE', 'ZIP'])\n"
                                 "ws.append(['ANN', '1 OAK ST', 'HOUSTON', 'TX', '77002'])\n"
                                 "wb.create_sheet('Notes').append(['nothing to mail'])\n"
                                 "wb.save(sys.argv[1])\n"),
                  book});
    ASSERT_TRUE(python.waitForFinished(60000));
    if (python.exitCode() != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const QByteArray before = testsupport::readFile(book);

    Outcome run = runProgram(home, {book, QStringLiteral("NOWARN")}, QByteArray());
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.log, QStringLiteral("warning\tZelmoro Version 3.1.1 - Updated Nov. 2018\tSorry, the workbook two "
                                      "sheets.xlsx holds several worksheets, and no one is at the screen to choose the "
                                      "one to use, so the list was not read.\\n\\nTo prepare one of its worksheets with "
                                      "nobody at the screen, name the worksheet after NOSTOP: zelmoro \"")
                           + book + QStringLiteral("\" NOSTOP \"<worksheet>\".\tOK\n"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Preparation Cancelled"))) << run.err.toStdString();
    EXPECT_EQ(testsupport::readFile(book), before);

    // Named after NOSTOP, the worksheet is prepared without a question.
    run = runProgram(home, {book, QStringLiteral("NOSTOP"), QStringLiteral("mailing")}, QByteArray("Yes\n"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();

    // A list whose every record is rejected: NOWARN shows no window, but standard error says why.
    // (The mailing before was sent, so no question about its manifest comes first.)
    QFile::remove(home.support() + QStringLiteral("ssfFile.manifest"));
    const QString refused = home.documents() + QStringLiteral("refused.csv");
    testsupport::writeFile(refused, "NAME,ADDRESS,CITY,STATE,ZIP\nANN,1 OAK ST,AUSTIN,TX,ABCDE\nBOB,2 OAK ST,AUSTIN,TX,7\n");
    run = runProgram(home, {refused, QStringLiteral("NOWARN")}, QByteArray());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.log.isEmpty()) << run.log.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(
        "Zelmoro: After removing 2 pieces with missing or improperly formatted zip codes, there were no valid pieces "
        "in the file.\n\nMake sure you have chosen the correct fields")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(QStringLiteral("Zelmoro: Preparation Cancelled; the mailing was not prepared.\n")))
        << run.err.toStdString();
}

TEST(Unattended, ADBaseSortFieldTooNarrowIsNamedWithItsWidth)
{
    e2e::ProgramHome home;
    home.houstonMailing();
    const QString list = home.documents() + QStringLiteral("mailing.dbf");
    struct Case {
        const char* field;
        int width;
        const char* what;
        int needed;
    };
    const Case cases[] = {{"SEQUENCE", 4, "the sequence numbers", 6},
                          {"SACK", 3, "the sack numbers", 5},
                          {"TRACKING", 20, "the tracking numbers", 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        dbasetables::writeTable(list, {{"NAME", 'C', 30}, {"ADDRESS", 'C', 30}, {"CITY", 'C', 28}, {"STATE", 'C', 2},
                                       {"ZIP", 'C', 10}, {c.field, 'C', c.width}},
                                {{{"ANN", "1 OAK ST", "HOUSTON", "TX", "77002", ""}}});
        const QByteArray before = testsupport::readFile(list);
        const Outcome run = runProgram(home, {list, QStringLiteral("NOSTOP")}, QByteArray());
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        const QString expected = QStringLiteral("Sorry, the field %1 of mailing.dbf, where Zelmoro writes %2, is %3 "
                                                "characters wide. It must be able to hold at least %4 characters."
                                                "\\n\\nPlease widen the field %1 in your database program, or give %2 "
                                                "a field of their own, and prepare the list again.\tOK\n")
                                     .arg(QLatin1String(c.field), QLatin1String(c.what))
                                     .arg(c.width)
                                     .arg(c.needed);
        EXPECT_TRUE(run.log.endsWith(expected)) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QStringLiteral("could not tell the columns"))) << run.log.toStdString();
        EXPECT_EQ(testsupport::readFile(list), before);
    }
}

TEST(Unattended, TheLabelPrinterChooserIsAnsweredAndARangePastTheLabelsSendsNothing)
{
    e2e::ProgramHome home;
    home.houstonMailing();
    // No report is ticked, so the only print dialog is the labels'.
    for (int line = 16; line <= 19; ++line)
        home.setSetting("prefs.dat", line, "f");
    const QString list = sampleList(home);
    // A stand-in lp first on the PATH records any job it is given.
    const QString bin = home.home.path() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    testsupport::writeFile(bin + QStringLiteral("/lp"),
                           QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1/lp-calls'\n").arg(home.home.path()).toUtf8());
    QFile::setPermissions(bin + QStringLiteral("/lp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList environment{QStringLiteral("ZELMORO_PRINTERS=Office Laser,*Zebra ZP450"),
                                  QStringLiteral("PATH=") + bin + u':' + qEnvironmentVariable("PATH")};

    // The chooser takes OK with the printer it shows; the labels' print dialog offers exactly the pages
    // the labels fill (325 labels, one a page on a label printer), so pages after the last label
    // cannot be chosen: such an answer is refused as the dialog would refuse it.
    Outcome run = runProgram(home, {list, QStringLiteral("NOWARN")}, QByteArray("OK\nOK pages 400-420\n"), environment);
    ASSERT_TRUE(run.ended) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.log.startsWith(QStringLiteral("window\tChoose the printer to print your labels.\tZebra ZP450\tOK\n"
                                                  "print\tPrint\tpages 1 to 325, 1 copy\tCancel\n")))
        << run.log.toStdString();
    EXPECT_FALSE(QFile::exists(home.home.path() + QStringLiteral("/lp-calls"))) << "an empty job went to lp";

    // With the script run out the chooser gets Cancel and nothing is printed; the job still ends.
    // (The mailing before was sent, so no question about its manifest comes first.)
    QFile::remove(home.support() + QStringLiteral("ssfFile.manifest"));
    run = runProgram(home, {list, QStringLiteral("NOWARN")}, QByteArray(), environment);
    ASSERT_TRUE(run.ended) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.log.startsWith(QStringLiteral("window\tChoose the printer to print your labels.\tZebra ZP450\tCancel\n")))
        << run.log.toStdString();

    // Nobody at the screen: the chooser's OK sends the labels to the label printer.
    run = runProgram(home, {list, QStringLiteral("NOWARN")}, std::nullopt, environment);
    ASSERT_TRUE(run.ended) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Zelmoro window \"Choose the printer to print your labels.\" (nobody at "
                                                "the screen, answered OK):\n  Zebra ZP450\n")))
        << run.err.toStdString();
    EXPECT_TRUE(testsupport::readFile(home.home.path() + QStringLiteral("/lp-calls")).startsWith("-d\nZebra ZP450\n-o\nraw\n"));
}

TEST(Unattended, TheProgramsStartedByTheTestsSeeOnlyTheTestsPrinters)
{
    // The machine may have print queues of any name; a test's program never meets them.
    EXPECT_TRUE(qEnvironmentVariableIsSet("ZELMORO_PRINTERS"));
    const QProcessEnvironment env = testsupport::programEnvironment(QStringLiteral("/tmp"));
    EXPECT_TRUE(env.contains(QStringLiteral("ZELMORO_PRINTERS")));
    EXPECT_EQ(env.value(QStringLiteral("ZELMORO_PRINTERS")), qEnvironmentVariable("ZELMORO_PRINTERS"));
}
