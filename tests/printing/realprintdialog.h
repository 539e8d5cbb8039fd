#pragma once
// The system print dialog answered as a user would, on the offscreen platform: the real dialog is
// opened through the program's own prompts, its destination chosen, its file field read, a name
// typed key by key and Print pressed; the questions the dialog asks on its own are answered too.
// The destination is always chosen in the dialog, so the machine's printers (a default printer
// the dialog preselects) never decide where a test's documents go.
#include "platform/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace printingtest {

// What the user does in the next print dialog, and what the dialog showed.
struct DialogVisit {
    QString type;                // typed over the file field; empty: the field is left as it is
    bool print = true;           // Print (OK), else Cancel
    QMessageBox::StandardButton answerQuestions = QMessageBox::Yes;  // the dialog's own questions
    // Seen:
    int opened = 0;
    QString shownFile;           // the file field as the dialog opened
    QString shownDestination;    // the printer list's entry as the dialog opened
    QStringList questions;       // the texts of the messages the dialog showed on its own
};

inline QLineEdit* fileField(QPrintDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
}

// Chooses the dialog's PDF file destination in its printer list, as a user picks it; false when
// the dialog offers none.
inline bool choosePdfDestination(QPrintDialog* dialog)
{
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    if (!printers)
        return false;
    const int pdf = printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
    if (pdf < 0)
        return false;
    printers->setCurrentIndex(pdf);
    return true;
}

// Types text into a line edit key by key, over what it held.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// The real print dialogs, answered by a user who does what the visits say, one visit a dialog,
// for as long as the object lives.
class RealPrintDialogs {
public:
    RealPrintDialogs()
    {
        platform::setPrompts(std::make_unique<platform::DialogPrompts>());
        m_user.setInterval(5);
        QObject::connect(&m_user, &QTimer::timeout, [this] { act(); });
        m_user.start();
    }

    // What the user will do in the next dialog: type a name (empty: leave the field), press
    // Print or Cancel, answer the dialog's own questions.
    DialogVisit& nextDialog(const QString& type = {}, bool print = true,
                            QMessageBox::StandardButton answerQuestions = QMessageBox::Yes)
    {
        auto visit = std::make_unique<DialogVisit>();
        visit->type = type;
        visit->print = print;
        visit->answerQuestions = answerQuestions;
        m_visits.push_back(std::move(visit));
        return *m_visits.back();
    }

private:
    // The visit of the dialog opened last (nullptr before the first).
    DialogVisit* currentVisit() const
    {
        return m_opened > 0 && m_opened <= m_visits.size() ? m_visits[m_opened - 1].get() : nullptr;
    }

    void act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            DialogVisit* visit = currentVisit();
            const QMessageBox::StandardButton answer = visit ? visit->answerQuestions : QMessageBox::No;
            if (visit)
                visit->questions << box->text();
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
            return;
        }
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (!dialog || dialog->property("visited").toBool())
            return;
        dialog->setProperty("visited", true);
        ++m_opened;
        DialogVisit* visit = currentVisit();
        if (!visit) {
            ADD_FAILURE() << "a print dialog nobody expected";
            dialog->reject();
            return;
        }
        ++visit->opened;
        // What the dialog shows as it opens, before the user touches it.
        if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
            visit->shownDestination = printers->currentText();
        QLineEdit* field = fileField(dialog);
        if (!field) {
            ADD_FAILURE() << "the print dialog has no file field";
            dialog->reject();
            return;
        }
        visit->shownFile = field->text();
        if (!choosePdfDestination(dialog)) {
            ADD_FAILURE() << "the print dialog offers no PDF file";
            dialog->reject();
            return;
        }
        if (!visit->type.isEmpty())
            typeInto(field, visit->type);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!visit->print || !buttons) {
            dialog->reject();
            return;
        }
        // Pressed from the event loop, so that the questions the dialog asks meanwhile are answered
        // here. Print may be refused by the dialog (its own message); the user then cancels.
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        QTimer::singleShot(0, dialog, [dialog, ok] {
            ok->click();
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    QTimer m_user;
    std::vector<std::unique_ptr<DialogVisit>> m_visits;
    size_t m_opened = 0;
};

} // namespace printingtest
