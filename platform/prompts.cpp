#include "platform/prompts.h"

#include "platform/text.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace platform {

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

QString printRangeText(const PrintDialogRange& range)
{
    return QStringLiteral("pages %1 to %2, %3 cop%4")
        .arg(range.fromPage)
        .arg(range.toPage)
        .arg(range.copies)
        .arg(range.copies == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
}

QString promptAnswerName(int result)
{
    switch (result) {
    case ResultOK: return QStringLiteral("OK");
    case ResultCancel: return QStringLiteral("Cancel");
    case ResultYes: return QStringLiteral("Yes");
    case ResultNo: return QStringLiteral("No");
    }
    return QString::number(result);
}

int neutralAnswer(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::OK: return ResultOK;
    case PromptButtons::YesNo: return ResultNo;
    case PromptButtons::YesCancel: return ResultCancel;
    case PromptButtons::OKNo: return ResultNo;
    case PromptButtons::OKCancel: return ResultCancel;
    }
    return ResultCancel;
}

int enterAnswer(PromptButtons buttons, PromptDefault enterGives)
{
    if (enterGives == PromptDefault::Neutral)
        return neutralAnswer(buttons);
    switch (buttons) {
    case PromptButtons::OK:
    case PromptButtons::OKNo:
    case PromptButtons::OKCancel: return ResultOK;
    case PromptButtons::YesNo:
    case PromptButtons::YesCancel: return ResultYes;
    }
    return ResultOK;
}

namespace {

// Whether an answer is one of the buttons offered.
bool offered(PromptButtons buttons, int result)
{
    switch (buttons) {
    case PromptButtons::OK: return result == ResultOK;
    case PromptButtons::YesNo: return result == ResultYes || result == ResultNo;
    case PromptButtons::YesCancel: return result == ResultYes || result == ResultCancel;
    case PromptButtons::OKNo: return result == ResultOK || result == ResultNo;
    case PromptButtons::OKCancel: return result == ResultOK || result == ResultCancel;
    }
    return false;
}

int resultOfName(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    if (n == u"OK") return ResultOK;
    if (n == u"YES") return ResultYes;
    if (n == u"NO") return ResultNo;
    if (n == u"CANCEL") return ResultCancel;
    return 0;
}

QMessageBox::StandardButton standardButton(int result)
{
    switch (result) {
    case ResultOK: return QMessageBox::Ok;
    case ResultYes: return QMessageBox::Yes;
    case ResultNo: return QMessageBox::No;
    case ResultCancel: return QMessageBox::Cancel;
    }
    return QMessageBox::NoButton;
}

// A prompt of the unseen implementation, as written to standard error: what it asked and the
// answer it took in place of the user.
void reportUnseen(PromptKind kind, const QString& caption, const QString& text, const QString& answer)
{
    QString shown = displayText(text);
    shown.replace(u'\n', QStringLiteral("\n  "));
    const QString line = QStringLiteral("Zelmoro %1 \"%2\" (nobody at the screen, answered %3)%4\n")
                             .arg(promptKindName(kind), caption,
                                  answer.isEmpty() ? QStringLiteral("with nothing chosen") : answer,
                                  shown.isEmpty() ? QString() : QStringLiteral(":\n  ") + shown);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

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
QString printAnswerText(int result, const PrintDialogRange& chosen)
{
    return result == ResultOK ? QStringLiteral("OK ") + printRangeText(chosen) : promptAnswerName(result);
}

// A scripted print dialog answer: "OK" with an optional "pages a-b" and "copies n", or "Cancel".
// Returns ResultOK with the range applied, or ResultCancel for Cancel, a missing answer, an answer
// the dialog does not offer or a range outside its limits.
int scriptedPrintAnswer(const QString& answer, PrintDialogRange& range)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*OK(?:\s+pages\s+(\d+)\s*-\s*(\d+))?(?:\s+copies\s+(\d+))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(answer);
    if (!m.hasMatch())
        return ResultCancel;
    PrintDialogRange chosen = range;
    if (m.capturedLength(1) > 0) {
        chosen.fromPage = m.captured(1).toInt();
        chosen.toPage = m.captured(2).toInt();
    }
    if (m.capturedLength(3) > 0)
        chosen.copies = m.captured(3).toInt();
    if (chosen.fromPage < 1 || chosen.toPage > chosen.maxPage || chosen.fromPage > chosen.toPage
        || chosen.copies < 1)
        return ResultCancel;
    range = chosen;
    return ResultOK;
}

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

QString displayText(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

// ---- real dialogs ----

int DialogPrompts::message(PromptKind kind, const QString& caption, const QString& text,
                           PromptButtons buttons, PromptDefault enterGives)
{
    const QMessageBox::Icon icon = kind == PromptKind::Warning       ? QMessageBox::Warning
                                   : kind == PromptKind::Question    ? QMessageBox::Question
                                                                     : QMessageBox::Information;
    QMessageBox box(icon, caption, displayText(text), standardButtons(buttons),
                    QApplication::activeWindow());
    box.setDefaultButton(standardButton(enterAnswer(buttons, enterGives)));
    switch (box.exec()) {
    case QMessageBox::Ok: return ResultOK;
    case QMessageBox::Yes: return ResultYes;
    case QMessageBox::No: return ResultNo;
    case QMessageBox::Cancel: return ResultCancel;
    default: return neutralAnswer(buttons); // closed with the window's close box
    }
}

QString DialogPrompts::openFile(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

QString DialogPrompts::saveFile(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter);
}

int DialogPrompts::printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range)
{
    QPrinter fallback;
    QPrinter* target = printer ? printer : &fallback;
    QPrintDialog dialog(target, QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, range.maxPage);
    dialog.setFromTo(range.fromPage, range.toPage);
    target->setCopyCount(range.copies);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    PrintDialogRange chosen = range;
    if (dialog.printRange() == QAbstractPrintDialog::PageRange && dialog.fromPage() > 0) {
        chosen.fromPage = dialog.fromPage();
        chosen.toPage = dialog.toPage();
    } else {
        chosen.fromPage = 1;
        chosen.toPage = range.maxPage;
    }
    chosen.copies = std::max(1, target->copyCount());
    // The program prints the copies and the range itself; the printer must not repeat them.
    target->setCopyCount(1);
    target->setPrintRange(QPrinter::AllPages);
    target->setFromTo(0, 0);
    if (!accepted)
        return ResultCancel;
    range = chosen;
    return ResultOK;
}

int DialogPrompts::pageSetupDialog(const QString& caption, QPrinter* printer)
{
    QPrinter fallback;
    QPageSetupDialog dialog(printer ? printer : &fallback, QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted ? ResultOK : ResultCancel;
}

// ---- scripted answers ----

ScriptedPrompts::ScriptedPrompts(QStringList answers) : m_answers(std::move(answers)) {}

void ScriptedPrompts::queue(const QString& answer)
{
    m_answers.append(answer);
}

QString ScriptedPrompts::takeAnswer()
{
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

int ScriptedPrompts::message(PromptKind kind, const QString& caption, const QString& text,
                             PromptButtons buttons, PromptDefault enterGives)
{
    const bool hadAnswer = !m_answers.isEmpty();
    int result = hadAnswer ? resultOfName(takeAnswer()) : 0;
    if (!offered(buttons, result))
        result = neutralAnswer(buttons); // an answer the box does not offer, or none left
    m_records.push_back({kind, caption, text, promptAnswerName(result), enterGives});
    return result;
}

QString ScriptedPrompts::fileAnswer(PromptKind kind, const QString& caption)
{
    QString answer = takeAnswer();
    if (resultOfName(answer) == ResultCancel)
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

int ScriptedPrompts::printDialog(const QString& caption, QPrinter*, PrintDialogRange& range)
{
    const QString preset = printRangeText(range);
    const int result = scriptedPrintAnswer(takeAnswer(), range);
    m_records.push_back(
        {PromptKind::Print, caption, preset, printAnswerText(result, range), PromptDefault::FirstButton});
    return result;
}

int ScriptedPrompts::pageSetupDialog(const QString& caption, QPrinter*)
{
    const int result = resultOfName(takeAnswer()) == ResultOK ? ResultOK : ResultCancel;
    m_records.push_back({PromptKind::PageSetup, caption, QString(), promptAnswerName(result),
                         PromptDefault::FirstButton});
    return result;
}

std::optional<int> ScriptedPrompts::answerWindow(const QString& caption, const QString& text,
                                                 PromptButtons buttons)
{
    if (!m_unattended)
        return std::nullopt;
    int result = resultOfName(takeAnswer());
    if (!offered(buttons, result))
        result = neutralAnswer(buttons);
    m_records.push_back({PromptKind::Window, caption, text, promptAnswerName(result), PromptDefault::FirstButton});
    return result;
}

// ---- nobody at the screen ----

int UnseenPrompts::message(PromptKind kind, const QString& caption, const QString& text,
                           PromptButtons buttons, PromptDefault enterGives)
{
    const int result = enterAnswer(buttons, enterGives);
    reportUnseen(kind, caption, text, promptAnswerName(result));
    return result;
}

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

int UnseenPrompts::printDialog(const QString& caption, QPrinter*, PrintDialogRange& range)
{
    reportUnseen(PromptKind::Print, caption, QString(), printAnswerText(ResultOK, range));
    return ResultOK;
}

int UnseenPrompts::pageSetupDialog(const QString& caption, QPrinter*)
{
    reportUnseen(PromptKind::PageSetup, caption, QString(), promptAnswerName(ResultOK));
    return ResultOK;
}

std::optional<int> UnseenPrompts::answerWindow(const QString& caption, const QString& text, PromptButtons buttons)
{
    const int result = enterAnswer(buttons, PromptDefault::FirstButton);
    reportUnseen(PromptKind::Window, caption, text, promptAnswerName(result));
    return result;
}

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const PromptRecord& r : m_records)
        out.append(r.text);
    return out;
}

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
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    shown.replace(u'\r', QStringLiteral("\\n"));
    shown.replace(u'\n', QStringLiteral("\\n"));
    QFile file(m_logPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((promptKindName(kind) + u'\t' + caption + u'\t' + shown + u'\t' + answer + u'\n')
                       .toUtf8());
}

int LoggingPrompts::message(PromptKind kind, const QString& caption, const QString& text,
                            PromptButtons buttons, PromptDefault enterGives)
{
    const int result = m_inner->message(kind, caption, text, buttons, enterGives);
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

int LoggingPrompts::printDialog(const QString& caption, QPrinter* printer, PrintDialogRange& range)
{
    const QString preset = printRangeText(range);
    const int result = m_inner->printDialog(caption, printer, range);
    log(PromptKind::Print, caption, preset, printAnswerText(result, range));
    return result;
}

int LoggingPrompts::pageSetupDialog(const QString& caption, QPrinter* printer)
{
    const int result = m_inner->pageSetupDialog(caption, printer);
    log(PromptKind::PageSetup, caption, QString(), promptAnswerName(result));
    return result;
}

std::optional<int> LoggingPrompts::answerWindow(const QString& caption, const QString& text,
                                                PromptButtons buttons)
{
    const std::optional<int> result = m_inner->answerWindow(caption, text, buttons);
    if (result)
        log(PromptKind::Window, caption, text, promptAnswerName(*result));
    return result;
}

// ---- the implementation in use ----

Prompts& prompts()
{
    if (!current())
        current() = std::make_unique<DialogPrompts>();
    return *current();
}

void setPrompts(std::unique_ptr<Prompts> implementation)
{
    current() = std::move(implementation);
}

void installPromptsFromEnvironment()
{
    std::unique_ptr<Prompts> impl;
    const QString script = qEnvironmentVariable("ZELMORO_PROMPT_SCRIPT");
    if (!script.isEmpty()) {
        QStringList answers;
        QFile file(script);
        if (file.open(QIODevice::ReadOnly))
            answers = splitLines(QString::fromUtf8(file.readAll()));
        auto scripted = std::make_unique<ScriptedPrompts>(answers);
        scripted->setUnattended(true);
        impl = std::move(scripted);
    } else if (screenIsUnseen()) {
        impl = std::make_unique<UnseenPrompts>();
    } else {
        impl = std::make_unique<DialogPrompts>();
    }
    const QString log = qEnvironmentVariable("ZELMORO_PROMPT_LOG");
    if (!log.isEmpty())
        impl = std::make_unique<LoggingPrompts>(std::move(impl), log);
    setPrompts(std::move(impl));
}

bool runIsUnattended()
{
    return prompts().unattended();
}

bool screenIsUnseen()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    const QString name = QGuiApplication::platformName();
    return name == u"offscreen" || name == u"minimal";
}

void setDefaultPromptCaption(const QString& caption)
{
    captionStore() = caption;
}

QString defaultPromptCaption()
{
    return captionStore();
}

int warning(const QString& text, PromptButtons buttons, PromptDefault enterGives)
{
    return prompts().message(PromptKind::Warning, defaultPromptCaption(), text, buttons, enterGives);
}

int information(const QString& text, PromptButtons buttons, PromptDefault enterGives)
{
    return prompts().message(PromptKind::Information, defaultPromptCaption(), text, buttons, enterGives);
}

int question(const QString& text, PromptButtons buttons, PromptDefault enterGives)
{
    return prompts().message(PromptKind::Question, defaultPromptCaption(), text, buttons, enterGives);
}

std::optional<int> answerWindow(const QString& caption, const QString& text, PromptButtons buttons)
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

int printDialog(PrintDialogRange& range, QPrinter* printer, const QString& caption)
{
    return prompts().printDialog(caption, printer, range);
}

int pageSetupDialog(QPrinter* printer, const QString& caption)
{
    return prompts().pageSetupDialog(caption, printer);
}

} // namespace platform
