// Printing on a printer: the document is drawn by the program's PDF writer, as "Save as PDF" draws
// it, and handed to the print system with the printer, paper and job options of the print dialog.
// Each test runs a print server of its own (tests/printing/cupsserver.h) whose default queue keeps
// what it receives, and reads that back as the saved files are read: pages, paper, words and their
// places.
#include "cupsserver.h"
#include "printingtest.h"
#include "realprintdialog.h"

#include <QPrintEngine>
#include <QPrinter>

#include <cmath>

using namespace printing;
using printingtest::CupsJob;
using printingtest::PrintingTest;

namespace {

class PrinterDestination : public PrintingTest {
protected:
    PrinterDestination()
        : m_hadPrinters(qEnvironmentVariableIsSet("ZELMORO_PRINTERS")), m_printers(qgetenv("ZELMORO_PRINTERS")),
          m_tmp(qgetenv("TMPDIR"))
    {
        // The printers are the test server's, as the print system lists them.
        qunsetenv("ZELMORO_PRINTERS");
        setInstalledPrinters(std::nullopt);
        // The documents on their way to the printer are written here.
        QDir().mkpath(temporaryFolder());
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder()));
    }
    ~PrinterDestination() override
    {
        if (m_hadPrinters)
            qputenv("ZELMORO_PRINTERS", m_printers);
        if (m_tmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmp);
    }

    void SetUp() override { ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString(); }

    QString temporaryFolder() const { return home.path() + QStringLiteral("/tmp"); }

    // A document of pages reading "PAGE n" one inch from the top-left corner and a second line at
    // the page's middle, through the print dialog (answered by the prompt script) on paper.
    void print(const QString& title, int pages, Paper paper = Paper::Letter)
    {
        Printout out(ScaleModule::Reports);
        ASSERT_TRUE(out.askRange(title, pages));
        out.canvas().setPageSetup({.paper = paper});
        ASSERT_TRUE(out.GetPrinterDPI());
        out.printCopies(title, false, [&] {
            for (int page = 1; page <= pages; ++page) {
                // Each page is full: the next one is started unless the range has ended.
                if (page > 1 && out.pageBreak(out.canvas().pageHeight(), 1) == Printout::Break::RangeEnded)
                    break;
                out.startPage(page == 1);
                if (!out.drawing())
                    continue;
                out.canvas().setFont(QStringLiteral("Roboto"), 12);
                out.canvas().textOut(out.dx(72), out.dy(72), QStringLiteral("PAGE %1").arg(page));
                out.canvas().textOut(out.dx(216), out.dy(396), QStringLiteral("Marketing Mail parcels"));
            }
        });
    }

    // The words of a PDF as "page x y text", places in whole points from the paper's corner.
    static QStringList words(const QString& pdf)
    {
        QStringList out;
        for (const printingtest::Word& w : printingtest::pdfWords(pdf))
            out << QStringLiteral("%1 %2 %3 %4").arg(w.page).arg(std::lround(w.xMin)).arg(std::lround(w.yMin)).arg(w.text);
        return out;
    }

    // The words of two PDFs that differ in text or page, or lie more than a point apart: the
    // printer lays the page out at its own resolution, which moves a word by a device unit or so.
    static QStringList differences(const QString& a, const QString& b)
    {
        const std::vector<printingtest::Word> x = printingtest::pdfWords(a), y = printingtest::pdfWords(b);
        QStringList out;
        if (x.size() != y.size())
            out << QStringLiteral("%1 words against %2").arg(x.size()).arg(y.size());
        for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
            if (x[i].text != y[i].text || x[i].page != y[i].page || std::abs(x[i].xMin - y[i].xMin) > 1
                || std::abs(x[i].yMin - y[i].yMin) > 1)
                out << x[i].text + QStringLiteral(" / ") + y[i].text;
        return out;
    }

    // The job options of a printer's documents, as "name=value" separated by blanks.
    static std::string optionsOf(QPrinter& printer)
    {
        QByteArrayList out;
        for (const auto& [name, value] : printerJobOptions(printer))
            out << name + '=' + value;
        return out.join(' ').toStdString();
    }

    printingtest::CupsServer server;
    printingtest::UseCupsServer useServer{server};

private:
    bool m_hadPrinters;
    QByteArray m_printers;
    QByteArray m_tmp;
};

} // namespace

TEST_F(PrinterDestination, TheDefaultPrinterReceivesTheDocumentSaveAsPdfWouldSave)
{
    EXPECT_EQ(destinations(), (QStringList{QStringLiteral("Office"), saveAsPdfName()}));
    ASSERT_EQ(activeDestination(), QStringLiteral("Office"));

    prompts().queue(QStringLiteral("OK"));
    print(QStringLiteral("Job 12 Sack Tags"), 2, Paper::Legal);
    // The page was laid out at one of the printer's own resolutions (its PPD offers 300, 600 and
    // 1200 dpi), never at the 72 dpi of the printer object's PDF.
    const int dpi = activeCanvas().resolution().x;
    EXPECT_TRUE(dpi == 300 || dpi == 600 || dpi == 1200) << dpi;
    ASSERT_TRUE(server.waitForCompletedJobs(1));
    const std::vector<CupsJob> jobs = server.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].queue, QStringLiteral("Office"));
    EXPECT_EQ(jobs[0].title, QStringLiteral("Job 12 Sack Tags"));
    EXPECT_EQ(jobs[0].documentFormat, QStringLiteral("application/pdf"));
    EXPECT_EQ(jobs[0].media, QStringLiteral("Legal"));
    // Nothing is saved as a file of its own, and nothing is left on the way.
    EXPECT_TRUE(takePrintedFiles().isEmpty());
    EXPECT_TRUE(printingtest::filesIn(documentsFolder()).isEmpty());
    EXPECT_TRUE(printingtest::filesIn(temporaryFolder()).isEmpty()) << printingtest::filesIn(temporaryFolder()).join(u' ').toStdString();

    const QString printed = server.queueFile(QStringLiteral("Office"));
    EXPECT_EQ(testsupport::readFile(printed), testsupport::readFile(jobs[0].spoolFile));
    EXPECT_EQ(printingtest::pdfPages(printed), 2);
    EXPECT_EQ(printingtest::pdfPageSize(printed), QStringLiteral("612 x 1008 pts"));
    // Each page's first line one inch right of and below the margins' corner (a quarter inch from
    // the paper's edges), the second at the middle.
    const QStringList read = words(printed);
    ASSERT_EQ(read.size(), 10) << read.join(u'|').toStdString();
    EXPECT_TRUE(read[0].startsWith(QStringLiteral("1 90 9")) && read[0].endsWith(QStringLiteral(" PAGE")))
        << read[0].toStdString();
    EXPECT_TRUE(read[5].startsWith(QStringLiteral("2 90 9")) && read[5].endsWith(QStringLiteral(" PAGE")))
        << read[5].toStdString();
    EXPECT_TRUE(read[2].startsWith(QStringLiteral("1 234 41")) && read[2].endsWith(QStringLiteral(" Marketing")))
        << read[2].toStdString();

    // The same document saved as a PDF reads the same.
    setActiveDestination(saveAsPdfName());
    prompts().queue(QStringLiteral("OK"));
    print(QStringLiteral("Job 12 Sack Tags"), 2, Paper::Legal);
    const QStringList saved = takePrintedFiles();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(differences(printed, saved[0]), QStringList());
    EXPECT_EQ(server.jobs().size(), 1u);
}

TEST_F(PrinterDestination, TheChosenPagesAndCopiesArePrintedOnceEach)
{
    prompts().queue(QStringLiteral("OK pages 2-3 copies 2"));
    print(QStringLiteral("Tags"), 4);
    ASSERT_TRUE(server.waitForCompletedJobs(2));
    const std::vector<CupsJob> jobs = server.jobs();
    // One job a copy, each of the chosen pages only, and none asks the printer to repeat or select.
    ASSERT_EQ(jobs.size(), 2u);
    for (const CupsJob& job : jobs) {
        EXPECT_EQ(job.title, QStringLiteral("Tags"));
        EXPECT_EQ(printingtest::pdfPages(job.spoolFile), 2);
        const QString text = printingtest::pdfLayoutText(job.spoolFile);
        EXPECT_TRUE(text.contains(QStringLiteral("PAGE 2")) && text.contains(QStringLiteral("PAGE 3"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("PAGE 1")) || text.contains(QStringLiteral("PAGE 4"))) << text.toStdString();
    }
    EXPECT_EQ(optionsOf(*activeCanvas().printer()), "document-format=application/pdf media=Letter sides=one-sided");
}

TEST_F(PrinterDestination, TheJobOptionsOfThePrintDialogGoWithTheDocument)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QStringLiteral("Office"));
    ASSERT_TRUE(printer.isValid());
    printer.setPageSize(QPageSize(QPageSize::Legal));
    printer.setDuplex(QPrinter::DuplexLongSide);
    // What the dialog keeps on the printer: pages per sheet, a page selection typed in its Pages
    // field, and options the document decides itself.
    printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                       QStringList{QStringLiteral("number-up"), QStringLiteral("2"),
                                                   QStringLiteral("page-ranges"), QStringLiteral("1-3,5"),
                                                   QStringLiteral("copies"), QStringLiteral("4"),
                                                   QStringLiteral("PageSize"), QStringLiteral("Letter")});
    EXPECT_EQ(optionsOf(printer), "document-format=application/pdf media=Legal sides=two-sided-long-edge number-up=2 "
                                  "page-ranges=1-3,5");
}

TEST_F(PrinterDestination, AJobThePrinterRefusesIsReportedAndLeavesNothing)
{
    // The queue stops taking jobs (as when its administrator rejects them).
    http_t* http = httpConnect2(QFile::encodeName(server.socketPath()).constData(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
    ASSERT_NE(http, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_REJECT_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/Office");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(http, request, "/admin/"));
    httpClose(http);
    ASSERT_EQ(cupsLastError(), IPP_STATUS_OK) << cupsLastErrorString();

    prompts().queue(QStringLiteral("OK"));
    try {
        print(QStringLiteral("Tags"), 1);
        FAIL() << "the refused job was taken for printed";
    } catch (const PrintError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The printer \"Office\" could not print \"Tags\": ")))
            << e.message().toStdString();
        EXPECT_GT(e.message().size(), QStringLiteral("The printer \"Office\" could not print \"Tags\": ").size());
    }
    EXPECT_TRUE(server.jobs().empty());
    EXPECT_TRUE(printingtest::filesIn(temporaryFolder()).isEmpty()) << printingtest::filesIn(temporaryFolder()).join(u' ').toStdString();
    EXPECT_FALSE(activeCanvas().inDocument());
}
