#pragma once
// The print selection dialog: in report mode (Tag 1) the post-sort print run lets the user tick
// the reports to print; in printer mode (Tag 2) the label printing lets the user pick the printer.
// It is made once and reused; each caller sets Tag and the caption before showing it, and puts
// back the controls it changed.
#include "reports/reports.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace reports {

class TPrintSelectDlog : public QDialog {
public:
    enum Mode { ReportMode = 1, PrinterMode = 2 };
    explicit TPrintSelectDlog(QWidget* parent = nullptr);

    int Tag = ReportMode;

    QGroupBox* PrinterSelect;
    QComboBox* printerlist;
    QGroupBox* ReportSelect;
    QCheckBox* statement;
    QCheckBox* SortReport;
    QCheckBox* QualReport;
    QCheckBox* TagReport;
    QLabel* NoQualLabel;
    QLabel* pdfwarninglabel;
    QPushButton* CancelBtn;
    QPushButton* okBtn;

    // Sets the controls for the mode in Tag: centred on the program's window, the printer list
    // filled in printer mode (without changing the active printer), the focus on OK.
    void FormShow();
    // Shows the dialog modally (FormShow first); QDialog::Accepted on OK.
    int showModal();

private:
    void printerlistChange(int index);
    bool m_filling = false;
};

// The dialog of the program, made on first use.
TPrintSelectDlog& printSelectDlog();
// Makes the dialog at start-up (or, with makeNow false, when it is first asked for); it centres
// itself on the program's main window.
void createPrintSelectDlog(QWidget* mainWindowOfProgram, bool makeNow = true);
// Whether the dialog has been made (tests).
bool printSelectDlogMade();
// Shows the report choice of the post-sort print run of a mailing of the category, its boxes ticked
// as in preset; the reports ticked on OK, nothing on "Skip Printing". The dialog is put back for
// its other callers.
std::optional<ReportChoice> askReportChoice(const jobdata::MailCategory& category, const ReportChoice& preset);
// Tests: answers the dialog instead of showing it (the function may tick boxes and returns
// QDialog::Accepted or QDialog::Rejected); an empty function shows it again.
void setPrintSelectAnswer(std::function<int(TPrintSelectDlog&)> answer);

} // namespace reports
