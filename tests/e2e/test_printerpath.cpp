// What a printer receives is what "Save as PDF" saves. The sample mailing is prepared twice by the
// real program, every report and the labels printed: once on a machine with no printer (each
// document saved as a PDF file), once on a machine whose default printer is a queue of a print
// server of the test's own, which keeps every document it receives. The printer's documents are
// read back as the saved files are: the same documents in the same order, the same pages and
// paper, the same words in the same places, and the same barcodes read from the labels and tags.
#include "programhome.h"
#include "../printing/cupsserver.h"
#include "../printing/printingtest.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace {

// The words of a PDF with their pages, the date and time of the run left out (dates, times and
// the statement's yyyyMMddhhmm stamp: the two runs may fall on either side of a minute or of
// midnight).
std::vector<printingtest::Word> wordsOf(const QString& pdf)
{
    static const QRegularExpression dateOrTime(QStringLiteral(R"(^(\d{1,2}/\d{1,2}/\d{2,4}|\d{1,2}:\d\d(:\d\d)?|20\d{10})$)"));
    std::vector<printingtest::Word> out = printingtest::pdfWords(pdf);
    for (printingtest::Word& w : out)
        if (dateOrTime.match(w.text).hasMatch())
            w.text = QStringLiteral("<date>");
    return out;
}

// The words of the printer's document that are not the saved file's word in its place, and the
// saved file's words the printer's document lacks: each word is matched with a word of the same
// text on the same page no more than 4 points away. The printer lays its pages out at its own
// resolution (here 1200 dpi, where "Save as PDF" lays reports out at 600), which moves a word by a
// fraction of a point, and a text fitted to a width by a step of its font size, which moves the
// words after it on its line by up to 3 points (and may change the order in which a reader
// collects the words of a line).
QStringList misplacedWords(const QString& printed, const QString& saved)
{
    std::map<std::pair<int, QString>, std::vector<printingtest::Word>> unmatched;
    for (const printingtest::Word& w : wordsOf(saved))
        unmatched[{w.page, w.text}].push_back(w);
    QStringList out;
    for (const printingtest::Word& w : wordsOf(printed)) {
        std::vector<printingtest::Word>& same = unmatched[{w.page, w.text}];
        const auto near = std::find_if(same.begin(), same.end(), [&](const printingtest::Word& s) {
            return std::abs(s.xMin - w.xMin) <= 4 && std::abs(s.yMin - w.yMin) <= 4;
        });
        if (near == same.end())
            out << QStringLiteral("printed only: page %1 '%2' (%3, %4)").arg(w.page).arg(w.text).arg(w.xMin).arg(w.yMin);
        else
            same.erase(near);
    }
    for (const auto& [key, words] : unmatched)
        for (const printingtest::Word& w : words)
            out << QStringLiteral("saved only: page %1 '%2' (%3, %4)").arg(w.page).arg(w.text).arg(w.xMin).arg(w.yMin);
    if (out.size() > 20)
        out.erase(out.begin() + 20, out.end());
    return out;
}

// What zbarimg reads from a page of a PDF rendered at 300 dpi, sorted.
QStringList barcodes(const QString& pdf, int page, const QString& scratch)
{
    printingtest::run(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QString::number(page),
                       QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                       pdf, scratch});
    QStringList out = QString::fromLatin1(printingtest::run(QStringLiteral("zbarimg"),
                                                            {QStringLiteral("--nodbus"), QStringLiteral("-q"),
                                                             scratch + QStringLiteral(".png")}))
                          .split(u'\n', Qt::SkipEmptyParts);
    out.sort();
    return out;
}

// A document's title from its saved file's name: "Tags 2026-12-12 14.03.07.pdf" is "Tags".
QString titleOfSavedFile(const QString& path)
{
    static const QRegularExpression stamp(QStringLiteral(R"( \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d( \(\d+\))?\.pdf$)"));
    QString name = QFileInfo(path).fileName();
    name.remove(stamp);
    return name;
}

// Prepares the sample mailing in a fresh home with every report and the labels printed, every
// print dialog and message answered OK; printers: the environment's printer settings.
struct PreparedMailing {
    e2e::ProgramHome program;
    int exitCode = -1;
    QString err;
    QString summary;   // the job's summary

    explicit PreparedMailing(const std::function<void(QProcessEnvironment&)>& printers)
    {
        program.houstonMailing();
        const QString list = program.documents() + QStringLiteral("sample.csv");
        QFile::copy(QStringLiteral(ZELMORO_SHARE_DIR "/sample-mailing.csv"), list);
        QProcess process;
        program.prepare(process, QByteArray("OK\n").repeated(16));
        QProcessEnvironment env = process.processEnvironment();
        printers(env);
        process.setProcessEnvironment(env);
        process.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
        if (!process.waitForFinished(300000))
            process.kill();
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        summary = QString::fromUtf8(process.readAllStandardOutput());
        err = QString::fromUtf8(process.readAllStandardError());
    }

    // The PDF files the job saved, in the order it printed them, as its summary lists them.
    QStringList savedFiles() const
    {
        static const QRegularExpression line(QStringLiteral(R"(^  printed:\s+(.*)$)"), QRegularExpression::MultilineOption);
        QStringList out;
        for (auto it = line.globalMatch(summary); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }
};

} // namespace

TEST(PrinterPath, ThePrinterReceivesEveryDocumentAsSaveAsPdfSavesIt)
{
    printingtest::CupsServer server;
    ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();

    const PreparedMailing saved([](QProcessEnvironment& env) { env.insert(QStringLiteral("ZELMORO_PRINTERS"), QString()); });
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const PreparedMailing printed([&](QProcessEnvironment& env) {
        // The machine's printers are the test server's: its queue "Office" is the default.
        env.remove(QStringLiteral("ZELMORO_PRINTERS"));
        env.insert(QStringLiteral("CUPS_SERVER"), server.socketPath());
    });
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString()
                                   << testsupport::readFile(printed.program.log()).toStdString();

    const QStringList files = saved.savedFiles();
    ASSERT_GE(files.size(), 5) << "the statement, the instructions, the qualification report, the tags and the labels";
    EXPECT_TRUE(printed.savedFiles().isEmpty()) << printed.savedFiles().join(u'\n').toStdString();
    ASSERT_TRUE(server.waitForCompletedJobs(int(files.size())));
    const std::vector<printingtest::CupsJob> jobs = server.jobs();
    ASSERT_EQ(jobs.size(), size_t(files.size()));

    bool labelsSeen = false, tagsSeen = false;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const printingtest::CupsJob& job = jobs[i];
        const QString& file = files[qsizetype(i)];
        SCOPED_TRACE(job.title.toStdString());
        EXPECT_EQ(job.queue, QStringLiteral("Office"));
        EXPECT_EQ(job.title, titleOfSavedFile(file));
        EXPECT_EQ(job.documentFormat, QStringLiteral("application/pdf"));
        ASSERT_TRUE(QFile::exists(job.spoolFile));
        const int pages = printingtest::pdfPages(file);
        ASSERT_GT(pages, 0);
        EXPECT_EQ(printingtest::pdfPages(job.spoolFile), pages);
        EXPECT_EQ(printingtest::pdfPageSize(job.spoolFile), printingtest::pdfPageSize(file));
        // The job asks for the paper its pages are on.
        const bool legal = printingtest::pdfPageSize(file).startsWith(QStringLiteral("612 x 1008"));
        EXPECT_EQ(job.media, legal ? QStringLiteral("Legal") : QStringLiteral("Letter"));
        ASSERT_FALSE(wordsOf(file).empty());
        const QStringList misplaced = misplacedWords(job.spoolFile, file);
        EXPECT_TRUE(misplaced.isEmpty()) << misplaced.join(u'\n').toStdString();

        const bool labels = job.title.contains(QStringLiteral("Label"));
        const bool tags = job.title.contains(QStringLiteral("Tags"));
        if (labels || tags) {
            const QStringList read = barcodes(file, 1, printed.program.home.path() + QStringLiteral("/saved"));
            ASSERT_FALSE(read.isEmpty()) << "no barcode read from the first page";
            EXPECT_EQ(barcodes(job.spoolFile, 1, printed.program.home.path() + QStringLiteral("/printed")), read);
            labelsSeen = labelsSeen || labels;
            tagsSeen = tagsSeen || tags;
        }
    }
    EXPECT_TRUE(labelsSeen);
    EXPECT_TRUE(tagsSeen);
    // The last document received is also in the queue's file, as the printer got it.
    EXPECT_EQ(testsupport::readFile(server.queueFile(QStringLiteral("Office"))), testsupport::readFile(jobs.back().spoolFile));
}
