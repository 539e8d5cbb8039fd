/*
 * Drives the prompt classes through their shared calls and compares both the answers returned and
 * the records or log lines left behind. Answers come from a script queue, from the rule for a
 * screen nobody sees, or from a real dialog that a timer closes. Some tests install prompts and a
 * caption for the whole process, so a test that depends on the installed prompts sets up the
 * environment and installs them itself.
 */
#include "platform/prompts.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

TEST(Prompts, ScriptedAnswersComeFromTheQueueThenChangeNothing)
{
    ScriptedPrompts p({QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("OK")});
    EXPECT_EQ(p.message(PromptKind::Question, "c", "first", PromptButtons::YesNo, PromptDefault::FirstButton), Answer::Yes);
    // The scripted No fits because OKNo offers it; the button set decides which words count.
    EXPECT_EQ(p.message(PromptKind::Question, "c", "second", PromptButtons::OKNo, PromptDefault::FirstButton), Answer::No);
    // An answer the box does not offer counts as none.
    EXPECT_EQ(p.message(PromptKind::Question, "c", "third", PromptButtons::YesCancel, PromptDefault::FirstButton), Answer::Cancel);
    // The queue is empty: each button set gets the answer that changes nothing.
    EXPECT_EQ(p.message(PromptKind::Warning, "c", "w", PromptButtons::OK, PromptDefault::FirstButton), Answer::Ok);
    EXPECT_EQ(p.message(PromptKind::Question, "c", "q", PromptButtons::YesNo, PromptDefault::FirstButton), Answer::No);
    EXPECT_EQ(p.message(PromptKind::Question, "c", "q", PromptButtons::YesCancel, PromptDefault::FirstButton), Answer::Cancel);
    // The refused "OK" was used up by the third question: were it still queued, this box, which
    // offers OK, would return Ok.
    EXPECT_EQ(p.message(PromptKind::Question, "c", "q", PromptButtons::OKNo, PromptDefault::FirstButton), Answer::No);
    EXPECT_EQ(p.openFile("Open", "/tmp", {}), QString());
    EXPECT_EQ(p.texts().first(), QStringLiteral("first"));
    // Three scripted answers, four given from the empty queue and one file dialog make eight: a
    // file dialog is recorded like a message.
    ASSERT_EQ(p.records().size(), 8u);
    // The record holds the answer returned, not the "OK" that the script supplied.
    EXPECT_EQ(p.records()[2].answer, QStringLiteral("Cancel"));
}

TEST(Prompts, ScriptFileAndLogFromTheEnvironment)
{
    testsupport::TempHome home;
    const QString script = home.path() + QStringLiteral("/answers.txt");
    const QString log = home.path() + QStringLiteral("/prompts.log");
    // One answer to a line, used in order by messages and file dialogs alike: Yes for the
    // question, the path for opening, Cancel for saving.
    testsupport::writeFile(script, "Yes\n/tmp/list.csv\nCancel\n");
    qputenv("ZELMORO_PROMPT_SCRIPT", script.toUtf8());
    qputenv("ZELMORO_PROMPT_LOG", log.toUtf8());
    installPromptsFromEnvironment();
    // Script and log must go on working after this, so both variables have to be read during the
    // installation.
    qunsetenv("ZELMORO_PROMPT_SCRIPT");
    qunsetenv("ZELMORO_PROMPT_LOG");

    setDefaultPromptCaption(QStringLiteral("Zelmoro Version 3.1.1 - Updated Nov. 2018"));
    EXPECT_EQ(question(QStringLiteral("Print now?\r\rYes or No."), PromptButtons::YesNo), Answer::Yes);
    EXPECT_EQ(openFileDialog(QStringLiteral("Open a List"), QStringLiteral("/tmp")),
              QStringLiteral("/tmp/list.csv"));
    // Cancel in the script comes back as an empty path, which leaves the last field of its log
    // line empty.
    EXPECT_EQ(saveFileDialog(QStringLiteral("Save"), QStringLiteral("/tmp")), QString());
    // The three script lines are used up, so this and the next question get the answers that
    // change nothing.
    EXPECT_EQ(warning(QStringLiteral("Sorry, no.")), Answer::Ok);
    EXPECT_EQ(question(QStringLiteral("Again?"), PromptButtons::YesCancel), Answer::Cancel);
    setDefaultPromptCaption(QStringLiteral("Zelmoro"));

    // Each prompt is one line of kind, caption, text and answer, parted by tabs. Carriage returns
    // in the text are written as a backslash and n, so a text of several lines cannot break a
    // record in two.
    EXPECT_EQ(testsupport::readFile(log),
              QByteArray("question\tZelmoro Version 3.1.1 - Updated Nov. 2018\tPrint now?\\n\\nYes or No.\tYes\n"
                         "open\tOpen a List\t\t/tmp/list.csv\n"
                         "save\tSave\t\t\n"
                         "warning\tZelmoro Version 3.1.1 - Updated Nov. 2018\tSorry, no.\tOK\n"
                         "question\tZelmoro Version 3.1.1 - Updated Nov. 2018\tAgain?\tCancel\n"));
}

TEST(Prompts, CarriageReturnsBecomeLineBreaksOnScreen)
{
    // A carriage return with its line feed makes one break, while two carriage returns make two.
    EXPECT_EQ(displayText(QStringLiteral("a\r\rb\r\nc")), QStringLiteral("a\n\nb\nc"));
}

TEST(Prompts, NobodyAtTheScreenTakesWhatEnterGivesButNeverUploadsDeletesOrOverwrites)
{
    UnseenPrompts p;
    EXPECT_TRUE(p.unattended());
    struct Case {
        PromptButtons buttons;
        PromptDefault enterGives;
        Answer expected;
    };
    const Case cases[] = {
        {PromptButtons::OK, PromptDefault::FirstButton, Answer::Ok},
        {PromptButtons::YesNo, PromptDefault::FirstButton, Answer::Yes},
        {PromptButtons::YesCancel, PromptDefault::FirstButton, Answer::Yes},
        {PromptButtons::OKNo, PromptDefault::FirstButton, Answer::Ok},
        {PromptButtons::OKCancel, PromptDefault::FirstButton, Answer::Ok},
        // A question whose Yes would upload, delete or overwrite: Enter gives the neutral answer.
        {PromptButtons::YesNo, PromptDefault::Neutral, Answer::No},
        {PromptButtons::OKCancel, PromptDefault::Neutral, Answer::Cancel},
        {PromptButtons::OK, PromptDefault::Neutral, Answer::Ok},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.message(PromptKind::Question, "c", "q", c.buttons, c.enterGives), c.expected) << int(c.buttons);
        // The free function must agree with UnseenPrompts for each pair of buttons and default.
        EXPECT_EQ(enterAnswer(c.buttons, c.enterGives), c.expected) << int(c.buttons);
    }
    // No file is chosen for the user; the print and page setup dialogs take OK as preset.
    EXPECT_EQ(p.openFile("Open", "/tmp", {}), QString());
    EXPECT_EQ(p.saveFile("Save", "/tmp", {}), QString());
    PrintDialogRange range{2, 5, 9999, 3};
    EXPECT_EQ(p.printDialog("Print", nullptr, range), Answer::Ok);
    EXPECT_EQ(printRangeText(range), QStringLiteral("pages 2 to 5, 3 copies"));
    EXPECT_EQ(p.pageSetupDialog("Page Setup", nullptr), Answer::Ok);
    EXPECT_EQ(p.answerWindow("Choose", "Save as PDF", PromptButtons::OKCancel), std::optional<platform::Answer>(Answer::Ok));
}

TEST(Prompts, AWindowIsAnsweredFromTheScriptOnlyInAnUnattendedRun)
{
    ScriptedPrompts attended({QStringLiteral("OK")});
    // Without setUnattended the script is not consulted for windows: nullopt means no answer was
    // given, and no record is made.
    EXPECT_EQ(attended.answerWindow("w", "t", PromptButtons::OKCancel), std::nullopt);
    EXPECT_TRUE(attended.records().empty());

    ScriptedPrompts script({QStringLiteral("OK"), QStringLiteral("Yes")});
    script.setUnattended(true);
    EXPECT_EQ(script.answerWindow("w", "Zebra", PromptButtons::OKCancel), std::optional<platform::Answer>(Answer::Ok));
    EXPECT_EQ(script.answerWindow("w", "t", PromptButtons::OKCancel), std::optional<platform::Answer>(Answer::Cancel));  // not offered
    EXPECT_EQ(script.answerWindow("w", "t", PromptButtons::OKCancel), std::optional<platform::Answer>(Answer::Cancel));  // none left
    ASSERT_EQ(script.records().size(), 3u);
    EXPECT_EQ(script.records()[0].kind, PromptKind::Window);
    EXPECT_EQ(script.records()[0].text, QStringLiteral("Zebra"));

    testsupport::TempHome home;
    const QString log = home.path() + QStringLiteral("/prompts.log");
    auto inner = std::make_unique<ScriptedPrompts>(QStringList{QStringLiteral("OK")});
    // Has to come before the move below, after which the logging wrapper owns the object and inner
    // is null.
    inner->setUnattended(true);
    LoggingPrompts logging(std::move(inner), log);
    EXPECT_EQ(logging.answerWindow("Choose the printer", "Save as PDF", PromptButtons::OKCancel),
              std::optional<platform::Answer>(Answer::Ok));
    EXPECT_EQ(testsupport::readFile(log), QByteArray("window\tChoose the printer\tSave as PDF\tOK\n"));
}

TEST(Prompts, WithoutAScriptOnAScreenNobodySeesTheUnseenPromptsAnswer)
{
    testsupport::TempHome home;
    qunsetenv("ZELMORO_PROMPT_SCRIPT");
    qunsetenv("ZELMORO_PROMPT_LOG");
    ASSERT_TRUE(screenIsUnseen());   // the tests run on the offscreen platform
    // Replaces whatever prompts an earlier test installed; with both variables unset, the unseen
    // screen decides the choice.
    installPromptsFromEnvironment();
    EXPECT_TRUE(runIsUnattended());
    // The cast gives null for any other prompt class, so this checks the installed type itself.
    EXPECT_NE(dynamic_cast<UnseenPrompts*>(&prompts()), nullptr);
    EXPECT_EQ(question(QStringLiteral("Go on?"), PromptButtons::YesCancel), Answer::Yes);
    // With the same prompts, leaving out the default gave Yes above, while Neutral turns the
    // answer into No.
    EXPECT_EQ(question(QStringLiteral("Upload?"), PromptButtons::YesNo, PromptDefault::Neutral), Answer::No);
}

namespace {

// Runs `look` on the modal window that comes up, then closes it with Escape.
class ModalLook {
public:
    // A modal dialog blocks its caller but runs an event loop, where the timer still fires. The
    // object must therefore be created before the dialog is opened, and must outlive it.
    explicit ModalLook(std::function<void(QWidget*)> look) : m_look(std::move(look))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Ticks before the window is visible are skipped and the next one tries again. After
            // the first look, later ticks do nothing, although the timer keeps running.
            if (!modal || !modal->isVisible() || m_seen)
                return;
            // Set before the look, so that a tick arriving while it processes events cannot start
            // a second one.
            m_seen = true;
            m_look(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        m_timer.start();
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(QWidget*)> m_look;
    QTimer m_timer;
    bool m_seen = false;
};

} // namespace

// The page setup dialog measures the paper in inches: US letter shows 8.50in wide.
TEST(Prompts, ThePageSetupDialogShowsInches)
{
    QPrinter printer(QPrinter::HighResolution);
    // PDF output lets the test run without an installed printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    QStringList units;
    QString width;
    ModalLook look([&](QWidget* dialog) {
        for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
            // The unit box is recognised by an entry it offers, as findText gives -1 where the
            // entry is missing. Collecting a list makes the comparison below fail if there is no
            // such box or more than one.
            if (box->findText(QStringLiteral("Millimeters (mm)")) >= 0)
                units.append(box->currentText());
        }
        // If the field is not found, width stays empty and the last check fails instead of a null
        // pointer being used.
        if (auto* field = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("pageWidth")))
            width = field->text();
    });
    DialogPrompts prompts;
    // Called on DialogPrompts directly, so the installed prompts cannot answer in its place.
    // Cancel is the result of the Escape that ModalLook sends.
    EXPECT_EQ(prompts.pageSetupDialog(QStringLiteral("Page Setup"), &printer), Answer::Cancel);
    EXPECT_TRUE(look.seen());
    EXPECT_EQ(units, QStringList{QStringLiteral("Inches (in)")});
    EXPECT_EQ(width, QStringLiteral("8.50in"));
}
