#pragma once
// The small window shown while a document prints: "Printing Page:", the page number and a Cancel
// button. It is not modal: the printout goes on while it shows, and a click on Cancel only sets
// cancelPrintClicked, which the printout turns into printCancelled at its next page break.
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace printing {

class CancelPrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit CancelPrintDialog(QWidget* parent = nullptr);
    // Shows the page number and the window (centred on the program's window the first time it
    // shows), then lets pending events run so that a click on Cancel is seen.
    void showPage(int page);
    QString pageText() const;
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void OKButtonClick();
    QLabel* m_page;
    QPushButton* m_cancel;
};

// The progress window of one printout, made when first needed (and only where windows can be
// shown) as a window of the one the user works in, so that it stays above it; it is deleted with
// the printout.
class PrintProgress {
public:
    PrintProgress();
    ~PrintProgress();
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;
    void show(int page);
    void close();
    // The window, or nullptr before it is first shown (or where there is no window system).
    CancelPrintDialog* dialog() const { return m_dialog.data(); }

private:
    QPointer<CancelPrintDialog> m_dialog;
};

} // namespace printing
