/*
 * Puts the program's questions to the user through one replaceable Prompts object. The free
 * functions at the end, such as warning() and openFileDialog(), add the default caption where the
 * caller gives none and hand the call to the object in use. That object shows real dialogs, plays
 * back scripted answers, or answers by itself and reports to standard error; a logging wrapper can
 * stand around any of these and append each answer to a file. installPromptsFromEnvironment()
 * picks the object, and without it the first prompt creates the real dialogs. The object in use
 * and the default caption are the state shared by all callers.
 */
#include "platform/prompts.h"

#include "platform/text.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QFile>
#include <QGuiApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace platform {

// The word is the first column of a log line and part of the unseen report, so whatever reads
// those depends on it. A value outside the enum gives an empty string.
QString promptKindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Warning: return QStringLiteral("warning");
    case PromptKind::Information: return QStringLiteral("information");
    case PromptKind::Question: return QStringLiteral("question");
    case PromptKind::OpenFile: return QStringLiteral("open");
    case PromptKind::SaveFile: return QStringLiteral("save");
    case PromptKind::Print: return QStringLiteral("print");
    case PromptKind::PageSetup: return QStringLiteral("pagesetup");
    case PromptKind::Window: return QStringLiteral("window");
    }
    return {};
}

// One copy gives "pages 1 to 3, 1 copy", two give "pages 1 to 3, 2 copies". This form is for
// records only: a scripted answer is written "OK pages 1-3 copies 2", and scriptedPrintAnswer()
// takes the recorded form for Cancel.
QString printRangeText(const PrintDialogRange& range)
{
    return QStringLiteral("pages %1 to %2, %3 cop%4")
        .arg(range.fromPage)
        .arg(range.toPage)
        .arg(range.copies)
        .arg(range.copies == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
}

// resultOfName() reads these same names back, so the recorded answer of a message can serve as a
// line of a script.
QString promptAnswerName(Answer result)
{
    switch (result) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Cancel");
    case Answer::Yes: return QStringLiteral("Yes");
    case Answer::No: return QStringLiteral("No");
    }
    return QString();
}

// Gives the declining button where the box has one; a box with OK alone leaves only Ok. It stands
// in when a scripted answer does not fit or a message box ends without one of the known buttons.
Answer neutralAnswer(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::OK: return Answer::Ok;
    case PromptButtons::YesNo: return Answer::No;
    case PromptButtons::YesCancel: return Answer::Cancel;
    case PromptButtons::OKNo: return Answer::No;
    case PromptButtons::OKCancel: return Answer::Cancel;
    }
    return Answer::Cancel;
}

// With Neutral this is the declining button, otherwise the affirmative one: YesNo gives No in the
// first case and Yes in the second. The result is one of the buttons on the box, so it can be used
// directly as the default button.
Answer enterAnswer(PromptButtons buttons, PromptDefault enterGives)
{
    if (enterGives == PromptDefault::Neutral)
        return neutralAnswer(buttons);
    switch (buttons) {
    case PromptButtons::OK:
    case PromptButtons::OKNo:
    case PromptButtons::OKCancel: return Answer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesCancel: return Answer::Yes;
    }
    return Answer::Ok;
}

namespace {

// Whether an answer is one of the buttons offered.
bool offered(PromptButtons buttons, std::optional<Answer> result)
{
    // An empty optional equals none of these values, so a missing or unknown name counts as not
    // offered. Callers rely on this when they dereference the optional after a true result.
    switch (buttons) {
    case PromptButtons::OK: return result == Answer::Ok;
    case PromptButtons::YesNo: return result == Answer::Yes || result == Answer::No;
    case PromptButtons::YesCancel: return result == Answer::Yes || result == Answer::Cancel;
    case PromptButtons::OKNo: return result == Answer::Ok || result == Answer::No;
    case PromptButtons::OKCancel: return result == Answer::Ok || result == Answer::Cancel;
    }
    return false;
}

// The whole text must be the name, apart from case and surrounding blanks: " yes " gives Yes,
// while "OK pages 1-2" and an empty string give nothing.
std::optional<Answer> resultOfName(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    if (n == u"OK") return Answer::Ok;
    if (n == u"YES") return Answer::Yes;
    if (n == u"NO") return Answer::No;
    if (n == u"CANCEL") return Answer::Cancel;
    return std::nullopt;
}

QMessageBox::StandardButton standardButton(Answer result)
{
    switch (result) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Cancel: return QMessageBox::Cancel;
    }
    return QMessageBox::NoButton;
}

// A prompt of the unseen implementation, as written to standard error: what it asked and the
// answer it took in place of the user.
void reportUnseen(PromptKind kind, const QString& caption, const QString& text, const QString& answer)
{
    // Carriage returns must become line feeds first, so that the next step indents every further
    // line of the text: "a\r\nb" is printed as "a", then "  b" below it.
    QString shown = displayText(text);
    shown.replace(u'\n', QStringLiteral("\n  "));
    // All four parts go in through one arg() call, so a "%1" inside a caption or text is printed
    // as it stands and not taken for a placeholder.
    const QString line = QStringLiteral("Zelmoro %1 \"%2\" (nobody at the screen, answered %3)%4\n")
                             .arg(promptKindName(kind), caption,
                                  answer.isEmpty() ? QStringLiteral("with nothing chosen") : answer,
                                  shown.isEmpty() ? QString() : QStringLiteral(":\n  ") + shown);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    // Pushes the line out before the answer goes back to the caller, even if standard error has
    // been given a buffer.
    std::fflush(stderr);
}

// This mapping must agree with offered(), neutralAnswer() and enterAnswer(). A new PromptButtons
// value needs a case in all four; otherwise the box shows OK alone, no scripted answer fits, and
// the neutral answer is Cancel.
QMessageBox::StandardButtons standardButtons(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::OK: return QMessageBox::Ok;
    case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesCancel: return QMessageBox::Yes | QMessageBox::Cancel;
    case PromptButtons::OKNo: return QMessageBox::Ok | QMessageBox::No;
    case PromptButtons::OKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// What a print dialog's answer is recorded as.
QString printAnswerText(Answer result, const PrintDialogRange& chosen)
{
    return result == Answer::Ok ? QStringLiteral("OK ") + printRangeText(chosen) : promptAnswerName(result);
}

// A scripted print dialog answer: "OK" with an optional "pages a-b" and "copies n", or "Cancel".
// Returns Answer::Ok with the range applied, or Answer::Cancel for Cancel, a missing answer, an answer
// the dialog does not offer or a range outside its limits.
Answer scriptedPrintAnswer(const QString& answer, PrintDialogRange& range)
{
    // Groups 1 and 2 are the pages and group 3 the copies. Both parts are optional but their order
    // is fixed: "ok pages 2-4 copies 3" matches, "ok copies 3 pages 2-4" does not and so means
    // Cancel.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*OK(?:\s+pages\s+(\d+)\s*-\s*(\d+))?(?:\s+copies\s+(\d+))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(answer);
    if (!m.hasMatch())
        return Answer::Cancel;
    // The answer is worked out on a copy, so that a rejected one leaves the caller's range as it
    // was.
    PrintDialogRange chosen = range;
    // A part left out has an empty capture and keeps the preset. Digits too large for an int
    // convert to 0, which the check below turns away.
    if (m.capturedLength(1) > 0) {
        chosen.fromPage = m.captured(1).toInt();
        chosen.toPage = m.captured(2).toInt();
    }
    if (m.capturedLength(3) > 0)
        chosen.copies = m.captured(3).toInt();
    // With maxPage 5, "OK pages 2-9" gives Cancel and is not cut down to 2-5. A plain "OK" passes
    // through the same check, so a preset outside the limits gives Cancel too.
    if (chosen.fromPage < 1 || chosen.toPage > chosen.maxPage || chosen.fromPage > chosen.toPage
        || chosen.copies < 1)
        return Answer::Cancel;
    range = chosen;
    return Answer::Ok;
}

// The static sits inside a function so that it is built on first use, whatever the order in which
// other globals start up. It holds null until prompts() or setPrompts() fills it, and it is the
// sole owner of the object.
std::unique_ptr<Prompts>& current()
{
    static std::unique_ptr<Prompts> instance;
    return instance;
}

QString& captionStore()
{
    static QString caption = QStringLiteral("Zelmoro");
    return caption;
}

} // namespace

// Pairs are replaced before single carriage returns; the other way round "\r\n" would turn into
// two line breaks. "a\r\nb\rc" becomes three lines.
QString displayText(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

// ---- real dialogs ----

Answer DialogPrompts::message(PromptKind kind, const QString& caption, const QString& text,
                           PromptButtons buttons, PromptDefault enterGives)
{
    // Kinds other than Warning and Question get the information icon.
    const QMessageBox::Icon icon = kind == PromptKind::Warning       ? QMessageBox::Warning
                                   : kind == PromptKind::Question    ? QMessageBox::Question
                                                                     : QMessageBox::Information;
    QMessageBox box(icon, caption, displayText(text), standardButtons(buttons),
                    QApplication::activeWindow());
    // Enter presses the default button, so it gives here the same answer that
    // UnseenPrompts::message() takes by itself.
    box.setDefaultButton(standardButton(enterAnswer(buttons, enterGives)));
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return neutralAnswer(buttons); // closed with the window's close box
    }
}

// Returns an empty string when the user cancels; the scripted and unseen versions keep to the same
// convention.
QString DialogPrompts::openFile(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

QString DialogPrompts::saveFile(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter);
}

namespace {

// Selects the print dialog's own PDF file entry and puts the file in its file field, as a user
// choosing it would.
void openOnFileEntry(QPrintDialog& dialog, const QString& file)
{
    // The lookup goes by the object names of widgets inside Qt's own dialog, which are no public
    // interface. Where the dialog has no such widget, as with a native system dialog, it simply
    // stays on its usual printer.
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    if (!printers)
        return;
    // The entry is searched under Qt's own translation context, so that it is also found when the
    // dialog appears in another language.
    const int entry = printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
    if (entry < 0)
        return;
    // The printer is switched before the file name is set, so that nothing the dialog does to the
    // field on that change can overwrite the name.
    printers->setCurrentIndex(entry);
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename")); field && !file.isEmpty())
        field->setText(file);
}

// The system print dialog, opened on its file entry when the document is to be saved as a file:
// the dialog sets its printer list when it is shown, so the entry is chosen after that.
class FileEntryPrintDialog : public QPrintDialog {
public:
    FileEntryPrintDialog(QPrinter* printer, QWidget* parent, const QString& file)
        : QPrintDialog(printer, parent), m_file(file)
    {
    }
    void setVisible(bool visible) override
    {
        QPrintDialog::setVisible(visible);
        // A dialog can be shown more than once; the flag limits the preselection to the first
        // showing, so that a later one does not undo what the user chose.
        if (visible && !m_file.isEmpty() && !m_chosen) {
            m_chosen = true;
            openOnFileEntry(*this, m_file);
        }
    }

private:
    QString m_file;
    bool m_chosen = false;
};

} // namespace

Answer DialogPrompts::printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range)
{
    // Stands in when the caller passes no printer. It must outlive the dialog, and printer
    // settings made on it are dropped on return: only the pages and copies reach the caller,
    // through range.
    QPrinter fallback;
    QPrinter* target = printer ? printer : &fallback;
    // The dialog opens on the system's default printer, whatever the printer object says; a
    // document to be saved as a PDF file opens it on the file entry instead, with the file offered.
    const bool toFile = target->outputFormat() == QPrinter::PdfFormat;
    const QString offeredFile = target->outputFileName();
    FileEntryPrintDialog dialog(target, QApplication::activeWindow(), toFile ? offeredFile : QString());
    dialog.setWindowTitle(caption);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, range.maxPage);
    dialog.setFromTo(range.fromPage, range.toPage);
    // The number of copies goes into the dialog, and comes back from it, through the printer
    // object.
    target->setCopyCount(range.copies);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    PrintDialogRange chosen = range;
    // Unless the user asked for a page range, the whole document is taken, even if the preset was
    // narrower: with a preset of 2 to 3 out of 10 pages, choosing all pages gives 1 to 10.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange && dialog.fromPage() > 0) {
        chosen.fromPage = dialog.fromPage();
        chosen.toPage = dialog.toPage();
    } else {
        chosen.fromPage = 1;
        chosen.toPage = range.maxPage;
    }
    // Must be read before the reset below sets the printer's count to 1.
    chosen.copies = std::max(1, target->copyCount());
    // The program prints the copies and the range itself; the printer must not repeat them.
    target->setCopyCount(1);
    target->setPrintRange(QPrinter::AllPages);
    // Zero for both ends means to the printer that no range is set.
    target->setFromTo(0, 0);
    // The printer has been reset by now on Cancel too, while the caller's range is still
    // untouched.
    if (!accepted)
        return Answer::Cancel;
    range = chosen;
    return Answer::Ok;
}

Answer DialogPrompts::pageSetupDialog(const QString& caption, QPrinter* printer)
{
    QPrinter fallback;
    QPrinter* target = printer ? printer : &fallback;
    // The mailers print on US letter and legal paper, which is measured in inches.
    QPageLayout layout = target->pageLayout();
    // pageLayout() returns a copy, so the new unit takes effect only when the layout is set again.
    // The caller's printer then keeps inches even if the dialog is cancelled.
    layout.setUnits(QPageLayout::Inch);
    target->setPageLayout(layout);
    QPageSetupDialog dialog(target, QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted ? Answer::Ok : Answer::Cancel;
}

// ---- scripted answers ----

ScriptedPrompts::ScriptedPrompts(QStringList answers) : m_answers(std::move(answers)) {}

// New answers join the end of the list and takeAnswer() removes them from the front, so they are
// used in the order queued.
void ScriptedPrompts::queue(const QString& answer)
{
    m_answers.append(answer);
}

// An empty string means that no answer is left, but a blank entry gives the same result. A blank
// entry still uses up one turn.
QString ScriptedPrompts::takeAnswer()
{
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

// One answer is used up even if the box does not offer it, so the following prompts stay in step
// with the script. enterGives is recorded but does not affect the result: "Cancel" for a YesNo box
// gives No, also where Enter would give Yes.
Answer ScriptedPrompts::message(PromptKind kind, const QString& caption, const QString& text,
                             PromptButtons buttons, PromptDefault enterGives)
{
    const bool hadAnswer = !m_answers.isEmpty();
    const std::optional<Answer> named = hadAnswer ? resultOfName(takeAnswer()) : std::nullopt;
    // An answer the box does not offer, or none left, gives the neutral one.
    const Answer result = offered(buttons, named) ? *named : neutralAnswer(buttons);
    m_records.push_back({kind, caption, text, promptAnswerName(result), enterGives});
    return result;
}

// The answer is taken as the path itself, without a check against the folder or filter. "Cancel"
// in any case becomes an empty path, as from a real dialog that was cancelled, so a bare file name
// "cancel" cannot be scripted.
QString ScriptedPrompts::fileAnswer(PromptKind kind, const QString& caption)
{
    QString answer = takeAnswer();
    if (resultOfName(answer) == Answer::Cancel)
        answer.clear();
    m_records.push_back({kind, caption, QString(), answer, PromptDefault::FirstButton});
    return answer;
}

QString ScriptedPrompts::openFile(const QString& caption, const QString&, const QString&)
{
    return fileAnswer(PromptKind::OpenFile, caption);
}

QString ScriptedPrompts::saveFile(const QString& caption, const QString&, const QString&)
{
    return fileAnswer(PromptKind::SaveFile, caption);
}

Answer ScriptedPrompts::printDialog(const QString& caption, QPrinter*, PrintDialogRange& range)
{
    // Taken before the next call, which may overwrite range: the record's text then tells what was
    // offered and its answer what was chosen.
    const QString preset = printRangeText(range);
    const Answer result = scriptedPrintAnswer(takeAnswer(), range);
    m_records.push_back(
        {PromptKind::Print, caption, preset, printAnswerText(result, range), PromptDefault::FirstButton});
    return result;
}

// Only the bare word OK accepts; a missing answer, or any other, is a Cancel. The printer is not
// touched.
Answer ScriptedPrompts::pageSetupDialog(const QString& caption, QPrinter*)
{
    const Answer result = resultOfName(takeAnswer()) == Answer::Ok ? Answer::Ok : Answer::Cancel;
    m_records.push_back({PromptKind::PageSetup, caption, QString(), promptAnswerName(result),
                         PromptDefault::FirstButton});
    return result;
}

std::optional<Answer> ScriptedPrompts::answerWindow(const QString& caption, const QString& text,
                                                 PromptButtons buttons)
{
    // The return comes before takeAnswer(), so that a window left unanswered here does not use up
    // an answer meant for a later prompt.
    if (!m_unattended)
        return std::nullopt;
    const std::optional<Answer> named = resultOfName(takeAnswer());
    const Answer result = offered(buttons, named) ? *named : neutralAnswer(buttons);
    m_records.push_back({PromptKind::Window, caption, text, promptAnswerName(result), PromptDefault::FirstButton});
    return result;
}

// ---- nobody at the screen ----

Answer UnseenPrompts::message(PromptKind kind, const QString& caption, const QString& text,
                           PromptButtons buttons, PromptDefault enterGives)
{
    // Takes what Enter would give, unlike a script that has run out, which gives the neutral
    // answer. A YesNo box whose default is the first button gives Yes here and No there.
    const Answer result = enterAnswer(buttons, enterGives);
    reportUnseen(kind, caption, text, promptAnswerName(result));
    return result;
}

// The empty path reads as a cancelled dialog to the caller and is reported as "with nothing
// chosen".
QString UnseenPrompts::openFile(const QString& caption, const QString&, const QString&)
{
    reportUnseen(PromptKind::OpenFile, caption, QString(), QString());
    return {};
}

QString UnseenPrompts::saveFile(const QString& caption, const QString&, const QString&)
{
    reportUnseen(PromptKind::SaveFile, caption, QString(), QString());
    return {};
}

// Accepts the preset range exactly as it came in, without checking it against maxPage.
Answer UnseenPrompts::printDialog(const QString& caption, QPrinter*, PrintDialogRange& range)
{
    reportUnseen(PromptKind::Print, caption, QString(), printAnswerText(Answer::Ok, range));
    return Answer::Ok;
}

Answer UnseenPrompts::pageSetupDialog(const QString& caption, QPrinter*)
{
    reportUnseen(PromptKind::PageSetup, caption, QString(), promptAnswerName(Answer::Ok));
    return Answer::Ok;
}

// Always yields an answer, so the empty result does not occur here. The call carries no default
// button, so the first one is assumed.
std::optional<Answer> UnseenPrompts::answerWindow(const QString& caption, const QString& text, PromptButtons buttons)
{
    const Answer result = enterAnswer(buttons, PromptDefault::FirstButton);
    reportUnseen(PromptKind::Window, caption, text, promptAnswerName(result));
    return result;
}

// There is one entry for each record, empty for file and page setup dialogs, so positions match
// those of the records. For a print dialog the entry is the preset range.
QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const PromptRecord& r : m_records)
        out.append(r.text);
    return out;
}

// Drops the answers still waiting as well as the records; the unattended setting stays as it is.
void ScriptedPrompts::clear()
{
    m_answers.clear();
    m_records.clear();
}

// ---- logging ----

LoggingPrompts::LoggingPrompts(std::unique_ptr<Prompts> inner, QString logPath)
    : m_inner(std::move(inner)), m_logPath(std::move(logPath))
{
}

void LoggingPrompts::log(PromptKind kind, const QString& caption, const QString& text,
                         const QString& answer)
{
    // Line ends are written as a visible \n so that a text of several lines stays on one log line.
    // The pair is replaced first, otherwise it would show up as two.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    shown.replace(u'\r', QStringLiteral("\\n"));
    shown.replace(u'\n', QStringLiteral("\\n"));
    // The file is opened and closed for each prompt, so a line is handed over before the program
    // goes on. If it cannot be opened the line is dropped and the prompt's answer still stands.
    QFile file(m_logPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((promptKindName(kind) + u'\t' + caption + u'\t' + shown + u'\t' + answer + u'\n')
                       .toUtf8());
}

// The line is written only after the inner object has answered, so nothing appears in the log
// while a box is still open.
Answer LoggingPrompts::message(PromptKind kind, const QString& caption, const QString& text,
                            PromptButtons buttons, PromptDefault enterGives)
{
    const Answer result = m_inner->message(kind, caption, text, buttons, enterGives);
    log(kind, caption, text, promptAnswerName(result));
    return result;
}

QString LoggingPrompts::openFile(const QString& caption, const QString& folder, const QString& filter)
{
    const QString path = m_inner->openFile(caption, folder, filter);
    log(PromptKind::OpenFile, caption, QString(), path);
    return path;
}

QString LoggingPrompts::saveFile(const QString& caption, const QString& folder, const QString& filter)
{
    const QString path = m_inner->saveFile(caption, folder, filter);
    log(PromptKind::SaveFile, caption, QString(), path);
    return path;
}

Answer LoggingPrompts::printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range)
{
    // The inner call may change range, so the preset has to be put into words beforehand.
    const QString preset = printRangeText(range);
    const Answer result = m_inner->printDialog(caption, printer, range);
    log(PromptKind::Print, caption, preset, printAnswerText(result, range));
    return result;
}

Answer LoggingPrompts::pageSetupDialog(const QString& caption, QPrinter* printer)
{
    const Answer result = m_inner->pageSetupDialog(caption, printer);
    log(PromptKind::PageSetup, caption, QString(), promptAnswerName(result));
    return result;
}

std::optional<Answer> LoggingPrompts::answerWindow(const QString& caption, const QString& text,
                                                PromptButtons buttons)
{
    const std::optional<Answer> result = m_inner->answerWindow(caption, text, buttons);
    // An empty result means that the inner object gave no answer for the window, so there is
    // nothing to log.
    if (result)
        log(PromptKind::Window, caption, text, promptAnswerName(*result));
    return result;
}

// ---- the implementation in use ----

Prompts& prompts()
{
    // Creates the real dialogs when nothing was installed, or after setPrompts() was given null.
    if (!current())
        current() = std::make_unique<DialogPrompts>();
    return *current();
}

// Takes ownership and destroys the previous object, so a reference obtained earlier from prompts()
// must not be used afterwards.
void setPrompts(std::unique_ptr<Prompts> implementation)
{
    current() = std::move(implementation);
}

// A script goes before the test for an unseen screen, and real dialogs come last. Call it after
// the application object exists: without one screenIsUnseen() returns true, and the real dialogs
// would not be chosen.
void installPromptsFromEnvironment()
{
    std::unique_ptr<Prompts> impl;
    const QString script = qEnvironmentVariable("ZELMORO_PROMPT_SCRIPT");
    if (!script.isEmpty()) {
        QStringList answers;
        QFile file(script);
        // If the script cannot be opened the list stays empty and the run is still scripted:
        // messages get their neutral answer and file dialogs count as cancelled.
        if (file.open(QIODevice::ReadOnly))
            answers = splitLines(QString::fromUtf8(file.readAll()));
        auto scripted = std::make_unique<ScriptedPrompts>(answers);
        // Lets answerWindow() take its answers from the same script; without it that call returns
        // nothing.
        scripted->setUnattended(true);
        impl = std::move(scripted);
    } else if (screenIsUnseen()) {
        impl = std::make_unique<UnseenPrompts>();
    } else {
        impl = std::make_unique<DialogPrompts>();
    }
    const QString log = qEnvironmentVariable("ZELMORO_PROMPT_LOG");
    // Wrapping comes last, so that the log works the same way whichever object was chosen above.
    if (!log.isEmpty())
        impl = std::make_unique<LoggingPrompts>(std::move(impl), log);
    setPrompts(std::move(impl));
}

bool runIsUnattended()
{
    return prompts().unattended();
}

bool nobodyAnswers()
{
    return prompts().answeredByNobody();
}

bool screenIsUnseen()
{
    // The cast fails both when there is no application object and when it is a plain
    // QCoreApplication, which cannot show windows.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    const QString name = QGuiApplication::platformName();
    // These are Qt platform plugins that draw without putting a window on a real screen.
    return name == u"offscreen" || name == u"minimal";
}

// The caption is read anew at each prompt, so a change applies from the next one on.
void setDefaultPromptCaption(const QString& caption)
{
    captionStore() = caption;
}

QString defaultPromptCaption()
{
    return captionStore();
}

Answer warning(const QString& text, PromptButtons buttons, PromptDefault enterGives)
{
    return prompts().message(PromptKind::Warning, defaultPromptCaption(), text, buttons, enterGives);
}

Answer information(const QString& text, PromptButtons buttons, PromptDefault enterGives)
{
    return prompts().message(PromptKind::Information, defaultPromptCaption(), text, buttons, enterGives);
}

Answer question(const QString& text, PromptButtons buttons, PromptDefault enterGives)
{
    return prompts().message(PromptKind::Question, defaultPromptCaption(), text, buttons, enterGives);
}

std::optional<Answer> answerWindow(const QString& caption, const QString& text, PromptButtons buttons)
{
    return prompts().answerWindow(caption, text, buttons);
}

QString openFileDialog(const QString& caption, const QString& folder, const QString& filter)
{
    return prompts().openFile(caption, folder, filter);
}

QString saveFileDialog(const QString& caption, const QString& folder, const QString& filter)
{
    return prompts().saveFile(caption, folder, filter);
}

// range goes in as the preset and comes back as the choice; the implementations here change it
// only when they return Ok.
Answer printDialog(PrintDialogRange& range, QPrinter* printer, const QString& caption)
{
    return prompts().printDialog(caption, printer, range);
}

Answer pageSetupDialog(QPrinter* printer, const QString& caption)
{
    return prompts().pageSetupDialog(caption, printer);
}

} // namespace platform
