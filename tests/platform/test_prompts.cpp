#include "platform/prompts.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(Prompts, ScriptedAnswersComeFromTheQueueThenChangeNothing)
{
    ScriptedPrompts p({QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("OK")});
    EXPECT_EQ(p.message(PromptKind::Question, "c", "first", PromptButtons::YesNo), ResultYes);
    EXPECT_EQ(p.message(PromptKind::Question, "c", "second", PromptButtons::OKNo), ResultNo);
    // An answer the box does not offer counts as none.
    EXPECT_EQ(p.message(PromptKind::Question, "c", "third", PromptButtons::YesCancel), ResultCancel);
    // The queue is empty: each button set gets the answer that changes nothing.
    EXPECT_EQ(p.message(PromptKind::Warning, "c", "w", PromptButtons::OK), ResultOK);
    EXPECT_EQ(p.message(PromptKind::Question, "c", "q", PromptButtons::YesNo), ResultNo);
    EXPECT_EQ(p.message(PromptKind::Question, "c", "q", PromptButtons::YesCancel), ResultCancel);
    EXPECT_EQ(p.message(PromptKind::Question, "c", "q", PromptButtons::OKNo), ResultNo);
    EXPECT_EQ(p.openFile("Open", "/tmp", {}), QString());
    EXPECT_EQ(p.texts().first(), QStringLiteral("first"));
    ASSERT_EQ(p.records().size(), 8u);
    EXPECT_EQ(p.records()[2].answer, QStringLiteral("Cancel"));
}

TEST(Prompts, ScriptFileAndLogFromTheEnvironment)
{
    testsupport::TempHome home;
    const QString script = home.path() + QStringLiteral("/answers.txt");
    const QString log = home.path() + QStringLiteral("/prompts.log");
    testsupport::writeFile(script, "Yes\n/tmp/list.csv\nCancel\n");
    qputenv("ZELMORO_PROMPT_SCRIPT", script.toUtf8());
    qputenv("ZELMORO_PROMPT_LOG", log.toUtf8());
    installPromptsFromEnvironment();
    qunsetenv("ZELMORO_PROMPT_SCRIPT");
    qunsetenv("ZELMORO_PROMPT_LOG");

    setDefaultPromptCaption(QStringLiteral("Zelmoro Version 3.1.1 - Updated Nov. 2018"));
    EXPECT_EQ(question(QStringLiteral("Print now?\r\rYes or No."), PromptButtons::YesNo), ResultYes);
    EXPECT_EQ(openFileDialog(QStringLiteral("Open a List"), QStringLiteral("/tmp")),
              QStringLiteral("/tmp/list.csv"));
    EXPECT_EQ(saveFileDialog(QStringLiteral("Save"), QStringLiteral("/tmp")), QString());
    EXPECT_EQ(warning(QStringLiteral("Sorry, no.")), ResultOK);
    EXPECT_EQ(question(QStringLiteral("Again?"), PromptButtons::YesCancel), ResultCancel);
    setDefaultPromptCaption(QStringLiteral("Zelmoro"));

    EXPECT_EQ(testsupport::readFile(log),
              QByteArray("question\tZelmoro Version 3.1.1 - Updated Nov. 2018\tPrint now?\\n\\nYes or No.\tYes\n"
                         "open\tOpen a List\t\t/tmp/list.csv\n"
                         "save\tSave\t\t\n"
                         "warning\tZelmoro Version 3.1.1 - Updated Nov. 2018\tSorry, no.\tOK\n"
                         "question\tZelmoro Version 3.1.1 - Updated Nov. 2018\tAgain?\tCancel\n"));
}

TEST(Prompts, CarriageReturnsBecomeLineBreaksOnScreen)
{
    EXPECT_EQ(displayText(QStringLiteral("a\r\rb\r\nc")), QStringLiteral("a\n\nb\nc"));
}
