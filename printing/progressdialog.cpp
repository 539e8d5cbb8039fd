#include "printing/progressdialog.h"

#include "printing/printrun.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace printing {

namespace {
const char* const kStyle =
    "QDialog { background-color: #f0f0e8; }"
    "QLabel, QPushButton { font-family: Roboto; color: #191970; }"
    "QPushButton:hover, QPushButton:focus { color: #fffafa; }";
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
        // Centred on the program's window.
        QWidget* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && w->isWindow() && !qobject_cast<QDialog*>(w)) {
                main = w;
                break;
            }
        if (main) {
            const QRect g = main->frameGeometry();
            move(g.left() + g.width() / 2 - width() / 2, g.top() + g.height() / 2 - height() / 2);
        }
        show();
    }
    // The printout runs on the program's only thread: without this the window would neither
    // repaint nor ever receive the click on Cancel.
    QCoreApplication::processEvents();
}

PrintProgress::PrintProgress() = default;

PrintProgress::~PrintProgress() = default;

void PrintProgress::show(int page)
{
    if (!m_dialog) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        m_dialog = std::make_unique<CancelPrintDialog>();
    }
    m_dialog->showPage(page);
}

void PrintProgress::close()
{
    if (m_dialog)
        m_dialog->hide();
}

} // namespace printing
