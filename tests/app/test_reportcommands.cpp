// The error report of "Check Your List for Errors" and the reprint of the Mail Preparation
// Instructions, run as the menu runs them with the program's own print services: the dialogs
// answered from a script, the printout read back from the PDF.
#include "app/app.h"
#include "app/commands.h"
#include "app/job.h"
#include "app/printservices.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/pricetables.h"
#include "listio/listio.h"
#include "platform/clock.h"
#include "presort/sortresults.h"
#include "printing/printing.h"
#include "settingsfixture.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    // Columns are set apart by a varying number of blanks; the words and their order remain.
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return QString::fromUtf8(p.readAllStandardOutput()).replace(blanks, QStringLiteral(" "));
}

class ReportCommands : public settingstest::SettingsHome {
protected:
    void SetUp() override
    {
        settingstest::SettingsHome::SetUp();
        platform::setClock(QDateTime(QDate(2026, 12, 12), QTime(14, 3, 7)));
        printing::setInstalledPrinters(printing::InstalledPrinters{});
        printing::takePrintedFiles();
        context.prices.loadPriceTables();
        jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456"));
        jobdata::statement::holderName.set(context.settings, QStringLiteral("Acme Parcels"));
        // Marketing Mail parcels of the default weight.
        jobdata::mailtype::mailClass.set(context.settings, QStringLiteral("0"));
        jobdata::mailtype::sizeCategory.set(context.settings, QStringLiteral("3"));
        jobdata::setMailtype(mailing.category, context.settings);
        jobdata::setMailtypeCategories(mailing.category);
        job.setCommandLine(QStringList{QStringLiteral("zelmoro")});
        app::installPrintServices(job, nullptr);
        app::JobServices services = job.services();
        services.columnDialog = shelltest::fiveColumnsChosen();
        job.setServices(std::move(services));
    }
    void TearDown() override
    {
        printing::takePrintedFiles();
        printing::setInstalledPrinters(std::nullopt);
        platform::setClock(std::nullopt);
        settingstest::SettingsHome::TearDown();
    }

    QString writeList(const QByteArray& rows)
    {
        const QString path = platform::folders().listFolder + QStringLiteral("check.csv");
        testsupport::writeFile(path, "Name,Address,City,State,Zip\n" + rows);
        return path;
    }
    // The text of the one PDF printed since the last call ("" when none, or more than one).
    static QString printedText()
    {
        const QStringList files = printing::takePrintedFiles();
        return files.size() == 1 ? pdfText(files[0]) : QString();
    }
    // The kinds and answers of the prompts shown, file dialogs as "open".
    QStringList promptAnswers()
    {
        QStringList out;
        for (const platform::PromptRecord& r : prompts().records())
            out << (r.kind == platform::PromptKind::Print ? QStringLiteral("print: ") + r.text + QStringLiteral(" -> ") + r.answer
                    : r.kind == platform::PromptKind::OpenFile ? QStringLiteral("open")
                                                               : r.text);
        return out;
    }

    settingstest::DialogDriver driver;
    app::JobDriver job{mailing, context};
};

TEST_F(ReportCommands, TheListCheckPrintsItsErrorReportWithEveryProblem)
{
    const QString path = writeList("Ann,1 Main St,Houston,TX,77002\n"
                                   "Bob,2 Main St,Houston,TX,7700\n"
                                   "Cy,3 Main St,Houston,TX,77003\n");
    mailing.listFileName = QStringLiteral("spring.csv");  // left by an earlier sort
    driver.then([](app::SettingsDialog& d) { d.nextBtn->click(); });
    prompts().queue(path);
    prompts().queue(QStringLiteral("OK"));
    ASSERT_TRUE(app::runCommand(app::CommandId::ErrorCheckWOSorting));
    EXPECT_EQ(promptAnswers(), (QStringList{"open", "print: pages 1 to 9999, 1 copy -> OK pages 1 to 9999, 1 copy"}));
    const QString text = printedText();
    for (const char* line : {"Error Report", "File: check.csv", "Software Settings:",
                             "Pieces rejected (not included in your mailing): 1", "Record # Zip Code In This Mailing? Problem",
                             " 2 7700 rejected Zip code is too long or too short."})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    // Only the upper part of the front page, and no reading notes of the instructions.
    for (const char* absent : {"Postage Computation", "Sacking Instructions", "Note that the record number"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
    EXPECT_TRUE(jobdata::statusText().contains(QStringLiteral("Printing Error Report")));
    EXPECT_TRUE(jobdata::statusText().endsWith(QStringLiteral("\rFinished")));

    // Cancel on the print dialog prints nothing, and the check still ends.
    prompts().clear();
    driver.then([](app::SettingsDialog& d) { d.nextBtn->click(); });
    prompts().queue(path);
    prompts().queue(QStringLiteral("Cancel"));
    ASSERT_TRUE(app::runCommand(app::CommandId::ErrorCheckWOSorting));
    EXPECT_EQ(promptAnswers(), (QStringList{"open", "print: pages 1 to 9999, 1 copy -> Cancel"}));
    EXPECT_TRUE(printing::takePrintedFiles().isEmpty());
    EXPECT_TRUE(driver.unexpected.isEmpty());
}

TEST_F(ReportCommands, TheInstructionsReprintPrintsTheLastSortInTheChosenRange)
{
    // Before any sort there is nothing to reprint.
    ASSERT_TRUE(app::runCommand(app::CommandId::PrintInstructions));
    EXPECT_EQ(promptAnswers(), QStringList{presort::noSortResultsMessage()});
    EXPECT_TRUE(printing::takePrintedFiles().isEmpty());

    // A sort from the command line, its own print run left out.
    app::JobServices s = job.services();
    s.MasterPrint = nullptr;
    job.setServices(s);
    QByteArray rows;
    for (int i = 1; i <= 250; ++i)
        rows += "Person " + QByteArray::number(i) + "," + QByteArray::number(i) + " Main St,Houston,TX,77002\n";
    rows += "Nobody,1 Elm St,Houston,TX,7700\n";
    const QString path = writeList(rows);
    shelltest::QuitRecorder quit;
    job.setCommandLine(QStringList{QStringLiteral("zelmoro"), path, QStringLiteral("NOWARN")});
    job.SortOneFileClick();
    job.setCommandLine(QStringList{QStringLiteral("zelmoro")});
    ASSERT_EQ(quit.statuses, std::vector<int>{0});
    EXPECT_TRUE(printing::takePrintedFiles().isEmpty());

    prompts().clear();
    prompts().queue(QStringLiteral("OK"));
    ASSERT_TRUE(app::runCommand(app::CommandId::PrintInstructions));
    EXPECT_EQ(promptAnswers(), QStringList{"print: pages 1 to 9999, 1 copy -> OK pages 1 to 9999, 1 copy"});
    const QString all = printedText();
    for (const char* line : {"Mail Preparation Instructions", "File: check.csv",
                             "Pieces rejected (not included in your mailing): 1", "Total Pieces: 250",
                             "Postage Computation - Enter in Part G.", "Sacking Instructions for this Mailing:",
                             "770(all) 250 pieces", "Page 2"})
        EXPECT_TRUE(all.contains(QLatin1String(line))) << line << "\n" << all.toStdString();

    // Page 2 alone: the body without the front page.
    prompts().clear();
    prompts().queue(QStringLiteral("OK pages 2-2"));
    ASSERT_TRUE(app::runCommand(app::CommandId::PrintInstructions));
    const QString second = printedText();
    EXPECT_TRUE(second.contains(QLatin1String("Sacking Instructions for this Mailing:"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QLatin1String("770(all) 250 pieces")));
    EXPECT_FALSE(second.contains(QLatin1String("Postage Computation")));
    EXPECT_FALSE(second.contains(QLatin1String("Software Settings:")));

    // An insured value that is no amount of money stops the printout with a message; no half
    // document is left behind.
    const auto pdfsInDocuments = [] {
        return QDir(platform::folders().listFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    };
    const QStringList before = pdfsInDocuments();
    jobdata::extras::insuredUpTo500.set(context.settings, QStringLiteral("t"));
    jobdata::extras::insuredValue.set(context.settings, QStringLiteral("lots"));
    prompts().clear();
    prompts().queue(QStringLiteral("OK"));
    ASSERT_TRUE(app::runCommand(app::CommandId::PrintInstructions));
    EXPECT_EQ(promptAnswers(), (QStringList{"print: pages 1 to 9999, 1 copy -> OK pages 1 to 9999, 1 copy",
                                            "The insured value in the extra services, \"lots\", is not an amount of"
                                            " money. Please set it in the extra services and print again."}));
    EXPECT_TRUE(printing::takePrintedFiles().isEmpty());
    EXPECT_EQ(pdfsInDocuments(), before);
}

} // namespace
