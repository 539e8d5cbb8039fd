// The system print and page setup dialogs as prompts: answered from a script, recorded and
// logged with their caption, the range they were preset to and the answer.
#include "printingtest.h"

using namespace printing;
using printingtest::PrintingTest;
using platform::PrintDialogRange;

namespace {
class PrintDialogs : public PrintingTest {};
} // namespace

TEST(PrintDialogScript, AnswersGiveRangeAndCopiesOrCancel)
{
    struct Case {
        const char* answer;  // nullptr: the script has run out
        platform::Answer result;
        PrintDialogRange chosen;
        const char* recorded;
    };
    // The third value is the highest page that can be chosen: "OK pages 1-10000" exceeds 9999 and
    // so becomes Cancel. The checks below compare only the pages and the copies.
    const PrintDialogRange preset{1, 9999, 9999, 1};
    const std::vector<Case> cases = {
        {"OK", platform::Answer::Ok, preset, "OK pages 1 to 9999, 1 copy"},
        {"ok pages 2-3", platform::Answer::Ok, {2, 3, 9999, 1}, "OK pages 2 to 3, 1 copy"},
        {"OK copies 4", platform::Answer::Ok, {1, 9999, 9999, 4}, "OK pages 1 to 9999, 4 copies"},
        {" OK  pages 5 - 5  copies 2 ", platform::Answer::Ok, {5, 5, 9999, 2}, "OK pages 5 to 5, 2 copies"},
        {"Cancel", platform::Answer::Cancel, preset, "Cancel"},
        // what the dialog cannot give counts as Cancel
        {"OK pages 0-3", platform::Answer::Cancel, preset, "Cancel"},
        {"OK pages 5-2", platform::Answer::Cancel, preset, "Cancel"},
        {"OK pages 1-10000", platform::Answer::Cancel, preset, "Cancel"},
        {"OK copies 0", platform::Answer::Cancel, preset, "Cancel"},
        {"Yes", platform::Answer::Cancel, preset, "Cancel"},
        {"OK pages two", platform::Answer::Cancel, preset, "Cancel"},
        {nullptr, platform::Answer::Cancel, preset, "Cancel"},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps an unused answer from reaching the next one and makes
        // records()[0] this case's record.
        platform::ScriptedPrompts prompts;
        if (c.answer)
            prompts.queue(QString::fromLatin1(c.answer));
        PrintDialogRange range = preset;
        const char* name = c.answer ? c.answer : "(none)";
        EXPECT_EQ(prompts.printDialog(QStringLiteral("Print"), nullptr, range), c.result) << name;
        EXPECT_EQ(range.fromPage, c.chosen.fromPage) << name;
        EXPECT_EQ(range.toPage, c.chosen.toPage) << name;
        EXPECT_EQ(range.copies, c.chosen.copies) << name;
        ASSERT_EQ(prompts.records().size(), 1u);
        EXPECT_EQ(prompts.records()[0].kind, platform::PromptKind::Print);
        // The recorded text is the range as preset, even where the answer has since changed it:
        // after "OK copies 4" it still says 1 copy.
        EXPECT_EQ(prompts.records()[0].text, QStringLiteral("pages 1 to 9999, 1 copy"));
        EXPECT_EQ(prompts.records()[0].answer, QString::fromLatin1(c.recorded)) << name;
    }
}

TEST(PrintDialogScript, PageSetupAnswersOkOrCancel)
{
    // Two answers serve three dialogs: "Yes" is no valid answer, and the third call finds the
    // script empty.
    platform::ScriptedPrompts prompts({QStringLiteral("OK"), QStringLiteral("Yes")});
    EXPECT_EQ(prompts.pageSetupDialog(QStringLiteral("Page Setup"), nullptr), platform::Answer::Ok);
    EXPECT_EQ(prompts.pageSetupDialog(QStringLiteral("Page Setup"), nullptr), platform::Answer::Cancel);
    EXPECT_EQ(prompts.pageSetupDialog(QStringLiteral("Page Setup"), nullptr), platform::Answer::Cancel);
    ASSERT_EQ(prompts.records().size(), 3u);
    EXPECT_EQ(prompts.records()[0].kind, platform::PromptKind::PageSetup);
    EXPECT_EQ(prompts.records()[0].answer, QStringLiteral("OK"));
    EXPECT_EQ(prompts.records()[2].answer, QStringLiteral("Cancel"));
}

TEST_F(PrintDialogs, ScriptAndLogOfAnUnattendedRun)
{
    const QString script = home.path() + QStringLiteral("/answers.txt");
    const QString log = home.path() + QStringLiteral("/prompts.log");
    // One line answers one dialog, in the order they are opened, whichever kind they are. The
    // fourth dialog below finds none left.
    testsupport::writeFile(script, "OK pages 2-3 copies 2\nOK\nCancel\n");
    qputenv("ZELMORO_PROMPT_SCRIPT", script.toUtf8());
    qputenv("ZELMORO_PROMPT_LOG", log.toUtf8());
    platform::installPromptsFromEnvironment();
    // The prompts already installed keep working without the variables, and later tests in this
    // process do not inherit them.
    qunsetenv("ZELMORO_PROMPT_SCRIPT");
    qunsetenv("ZELMORO_PROMPT_LOG");

    PageRange range;
    EXPECT_TRUE(askPrintDialog(range, 9999, QStringLiteral("Tags")));
    EXPECT_EQ(range, (PageRange{2, 3, 2}));
    EXPECT_TRUE(askPageSetup());
    PageRange statement{1, 999, 1};
    EXPECT_FALSE(askPrintDialog(statement, 999, QStringLiteral("Statement")));
    EXPECT_EQ(statement, (PageRange{1, 999, 1}));
    // The script has run out: the page setup dialog changes nothing.
    EXPECT_FALSE(askPageSetup());
    EXPECT_EQ(activeDestination(), QStringLiteral("Save as PDF"));

    // Fields are separated by tabs: kind, caption, preset, answer. Page setup has no preset, hence
    // the two tabs in a row.
    EXPECT_EQ(testsupport::readFile(log),
              QByteArray("print\tPrint\tpages 1 to 9999, 1 copy\tOK pages 2 to 3, 2 copies\n"
                         "pagesetup\tPage Setup\t\tOK\n"
                         "print\tPrint\tpages 1 to 999, 1 copy\tCancel\n"
                         "pagesetup\tPage Setup\t\tCancel\n"));
}
