#pragma once
// Every modal message, question and file dialog of the program goes through this seam, so that
// tests (and unattended runs) can answer them from a script and read back the exact texts.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace platform {

// The button a prompt was answered with.
enum class Answer { Ok, Cancel, Yes, No };

enum class PromptButtons { OK, YesNo, YesCancel, OKNo, OKCancel };
enum class PromptKind { Warning, Information, Question, OpenFile, SaveFile, Print, PageSetup, Window };

// Which button Enter presses in a message: its first (OK or Yes), or, for a question whose first
// button would upload, delete or overwrite something, the button that changes nothing. A prompt
// nobody can see takes the answer Enter gives.
enum class PromptDefault { FirstButton, Neutral };

// The page range and copies of the system print dialog: preset by the caller, the user's choice
// after OK. "All pages" comes back as 1 to maxPage. The program prints copies and range itself, so
// the printer is left set to one copy of every page.
struct PrintDialogRange {
    int fromPage = 1;
    int toPage = 9999;
    int maxPage = 9999;  // the highest page number the dialog accepts
    int copies = 1;
};
// "pages 1 to 9999, 1 copy": how a range is shown in the prompt records and the prompt log.
QString printRangeText(const PrintDialogRange& range);

QString promptKindName(PromptKind kind);
QString promptAnswerName(Answer answer);
// The answer that changes nothing for a button set: Cancel, No, or OK when OK is the only button.
Answer neutralAnswer(PromptButtons buttons);
// The answer Enter gives for a button set: the first button (OK, Yes) or the neutral one.
Answer enterAnswer(PromptButtons buttons, PromptDefault enterGives);

// One shown prompt, as the scripted implementation records it.
struct PromptRecord {
    PromptKind kind;
    QString caption;
    QString text;     // as given, paragraph breaks still carriage returns
    QString answer;   // "OK", "Yes", "No", "Cancel" or the chosen path ("" when cancelled)
    PromptDefault enterGives = PromptDefault::FirstButton;   // the button Enter would press
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // Shows a message with the given buttons; returns the answer. enterGives names the
    // button Enter presses.
    virtual Answer message(PromptKind kind, const QString& caption, const QString& text,
                        PromptButtons buttons, PromptDefault enterGives) = 0;
    // File dialogs return the chosen path, or an empty text when cancelled.
    virtual QString openFile(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString saveFile(const QString& caption, const QString& folder, const QString& filter) = 0;
    // The system print dialog on a printer (nullptr: the default printer); returns Answer::Ok with the
    // choice in range, or Answer::Cancel with range unchanged. The dialog may choose another printer.
    virtual Answer printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range) = 0;
    // The page setup dialog of a printer (nullptr: the default printer); Answer::Ok or Answer::Cancel.
    virtual Answer pageSetupDialog(const QString& caption, QPrinter* printer) = 0;
    // A window of the program's own (a settings window, the label printer chooser) about to be
    // shown modally: with someone at the screen nothing (the caller shows the window); in an
    // unattended run the answer in its place, one of the buttons (the first of which
    // Enter presses), the window never shown.
    virtual std::optional<Answer> answerWindow(const QString& caption, const QString& text, PromptButtons buttons)
    {
        (void)caption;
        (void)text;
        (void)buttons;
        return std::nullopt;
    }
    // True in an unattended run (answers from a script file, or nobody at the screen): a window
    // that waits for the user must not be shown.
    virtual bool unattended() const { return false; }
    // True when nobody answers the prompts at all (no script and nobody at the screen): each takes
    // the answer Enter gives, so a question that keeps something by default cannot be put to anyone.
    virtual bool answeredByNobody() const { return false; }
};

// The real dialogs (Qt Widgets). Carriage returns in texts become line breaks for display.
class DialogPrompts : public Prompts {
public:
    Answer message(PromptKind kind, const QString& caption, const QString& text,
                PromptButtons buttons, PromptDefault enterGives) override;
    QString openFile(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& folder, const QString& filter) override;
    Answer printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range) override;
    Answer pageSetupDialog(const QString& caption, QPrinter* printer) override;
};

// Answers from a queue and records every prompt. When the queue runs out each prompt gets the
// answer that changes nothing (Cancel, No, OK for a message with only OK, no file, Cancel for the
// print and page setup dialogs). A print dialog's answer is "OK" or "Cancel"; "OK" may be followed
// by "pages <from>-<to>" and "copies <n>" ("OK pages 2-3 copies 2"); a range outside the dialog's
// limits counts as Cancel.
class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts() = default;
    explicit ScriptedPrompts(QStringList answers);
    void queue(const QString& answer);   // "OK", "Yes", "No", "Cancel" or a path

    Answer message(PromptKind kind, const QString& caption, const QString& text,
                PromptButtons buttons, PromptDefault enterGives) override;
    QString openFile(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& folder, const QString& filter) override;
    Answer printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range) override;
    Answer pageSetupDialog(const QString& caption, QPrinter* printer) override;
    // In an unattended run the next line answers the window (the neutral answer when none is
    // left or the line names no button of it); otherwise the window is shown.
    std::optional<Answer> answerWindow(const QString& caption, const QString& text, PromptButtons buttons) override;
    bool unattended() const override { return m_unattended; }
    void setUnattended(bool unattended) { m_unattended = unattended; }

    const std::vector<PromptRecord>& records() const { return m_records; }
    QStringList texts() const;           // the texts shown, in order
    void clear();

private:
    QString takeAnswer();
    QString fileAnswer(PromptKind kind, const QString& caption);
    QStringList m_answers;
    std::vector<PromptRecord> m_records;
    bool m_unattended = false;
};

// The prompts of a run with nobody at the screen and no script (a scheduled job, a terminal
// without a display): none waits. Each takes the answer Enter would give – OK or Yes, unless the
// message says Enter gives the neutral answer – except that no file is chosen in a file dialog (so
// nothing is overwritten that the user did not name); the print and page setup dialogs take OK
// as preset. Every prompt and its answer are written to standard error.
class UnseenPrompts : public Prompts {
public:
    Answer message(PromptKind kind, const QString& caption, const QString& text,
                PromptButtons buttons, PromptDefault enterGives) override;
    QString openFile(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& folder, const QString& filter) override;
    Answer printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range) override;
    Answer pageSetupDialog(const QString& caption, QPrinter* printer) override;
    std::optional<Answer> answerWindow(const QString& caption, const QString& text, PromptButtons buttons) override;
    bool unattended() const override { return true; }
    bool answeredByNobody() const override { return true; }
};

// Appends one line per prompt to a log file: kind, caption, text (line breaks as \n) and answer,
// separated by TAB, then passes the prompt on. A print dialog's text is the range it was preset to
// and its answer "OK" followed by the range chosen, or "Cancel".
class LoggingPrompts : public Prompts {
public:
    LoggingPrompts(std::unique_ptr<Prompts> inner, QString logPath);
    Answer message(PromptKind kind, const QString& caption, const QString& text,
                PromptButtons buttons, PromptDefault enterGives) override;
    QString openFile(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& folder, const QString& filter) override;
    Answer printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range) override;
    Answer pageSetupDialog(const QString& caption, QPrinter* printer) override;
    std::optional<Answer> answerWindow(const QString& caption, const QString& text, PromptButtons buttons) override;

    bool unattended() const override { return m_inner->unattended(); }
    bool answeredByNobody() const override { return m_inner->answeredByNobody(); }

private:
    void log(PromptKind kind, const QString& caption, const QString& text, const QString& answer);
    std::unique_ptr<Prompts> m_inner;
    QString m_logPath;
};

// The implementation in use. By default the real dialogs, unless the environment names a prompt
// script (ZELMORO_PROMPT_SCRIPT) or a prompt log (ZELMORO_PROMPT_LOG) – a test aid for runs of the
// executable itself – or nobody can see the screen (the offscreen or minimal platform, or no
// window system at all), where the unseen prompts answer.
Prompts& prompts();
void setPrompts(std::unique_ptr<Prompts> implementation);
// Chooses the implementation from the environment; called once by main().
void installPromptsFromEnvironment();
// True when the program runs unattended: its prompts are answered from a script file, or nobody
// can see them.
bool runIsUnattended();
// True when no one answers the prompts, neither a script nor anyone at the screen.
bool nobodyAnswers();
// True when the program has no screen anyone could look at: the offscreen or minimal platform.
bool screenIsUnseen();

// Shorthands used throughout the program. The caption defaults to the program title.
void setDefaultPromptCaption(const QString& caption);
QString defaultPromptCaption();
Answer warning(const QString& text, PromptButtons buttons = PromptButtons::OK,
            PromptDefault enterGives = PromptDefault::FirstButton);
Answer information(const QString& text, PromptButtons buttons = PromptButtons::OK,
                PromptDefault enterGives = PromptDefault::FirstButton);
Answer question(const QString& text, PromptButtons buttons = PromptButtons::YesNo,
             PromptDefault enterGives = PromptDefault::FirstButton);
// A modal window of the program's own about to be shown: see Prompts::answerWindow.
std::optional<Answer> answerWindow(const QString& caption, const QString& text,
                                PromptButtons buttons = PromptButtons::OKCancel);
QString openFileDialog(const QString& caption, const QString& folder, const QString& filter = {});
QString saveFileDialog(const QString& caption, const QString& folder, const QString& filter = {});
Answer printDialog(PrintDialogRange& range, QPrinter* printer = nullptr,
                const QString& caption = QStringLiteral("Print"));
Answer pageSetupDialog(QPrinter* printer = nullptr, const QString& caption = QStringLiteral("Page Setup"));

// A message text as shown on screen: carriage returns (and CR LF) become line breaks.
QString displayText(const QString& text);

} // namespace platform
