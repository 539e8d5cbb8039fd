#include "printing/progressdialog.h"

#include "printing/printrun.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

namespace printing {

namespace {
// Midnight blue on the light window; the Cancel button turns midnight blue when pointed at or
// focused, so that its snow-white label always stands on a dark ground.
const char* const kStyle =
    "QDialog { background-color: #f0f0e8; }"
    "QLabel, QPushButton { font-family: Roboto; color: #191970; }"
    "QPushButton { background-color: #ffffff; border: 1px solid #191970; border-radius: 4px; }"
    "QPushButton:hover, QPushButton:focus { background-color: #191970; color: #fffafa; }";

// The window a printout belongs to: the dialog or window the user works in, else the program's
// main window (made but never shown on a platform without a screen).
QWidget* owningWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}
} // namespace

CancelPrintDialog::CancelPrintDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CancelPrint"));
    setWindowTitle(QStringLiteral("Printing"));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(294, 85);
    setStyleSheet(QString::fromLatin1(kStyle));

    auto* label = new QLabel(QStringLiteral("Printing Page:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(97, 4, 100, 21);
    label->setAlignment(Qt::AlignCenter);

    m_page = new QLabel(this);
    m_page->setObjectName(QStringLiteral("Page"));
    m_page->setGeometry(134, 32, 29, 16);
    m_page->setAlignment(Qt::AlignCenter);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setGeometry(105, 54, 85, 27);
    connect(m_cancel, &QPushButton::clicked, this, &CancelPrintDialog::OKButtonClick);
}

void CancelPrintDialog::OKButtonClick()
{
    cancelPrintClicked = true;
    hide();
}

QString CancelPrintDialog::pageText() const
{
    return m_page->text();
}

void CancelPrintDialog::showPage(int page)
{
    m_page->setText(QString::number(page));
    if (!isVisible()) {
        // Centred on the window it belongs to.
        if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
            const QRect g = owner->window()->frameGeometry();
            move(g.left() + g.width() / 2 - width() / 2, g.top() + g.height() / 2 - height() / 2);
        }
        show();
    }
    // The printout runs on the program's only thread: without this the window would neither
    // repaint nor ever receive the click on Cancel.
    QCoreApplication::processEvents();
}

PrintProgress::PrintProgress() = default;

PrintProgress::~PrintProgress()
{
    // The window that owns it may have taken it along already.
    delete m_dialog.data();
}

void PrintProgress::show(int page)
{
    if (!m_dialog) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        // A window of its own would fall behind the program's window at the first click there,
        // and its Cancel with it; owned, it stays above the window it belongs to.
        m_dialog = new CancelPrintDialog(owningWindow());
    }
    m_dialog->showPage(page);
}

void PrintProgress::close()
{
    if (m_dialog)
        m_dialog->hide();
}

} // namespace printing
