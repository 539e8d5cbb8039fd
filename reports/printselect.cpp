#include "reports/printselect.h"

#include "forms/widgets.h"
#include "jobdata/mailcategory.h"
#include "platform/prompts.h"
#include "printing/destinations.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <memory>

namespace reports {

namespace {

std::unique_ptr<TPrintSelectDlog>& theDialog()
{
    static std::unique_ptr<TPrintSelectDlog> dialog;
    return dialog;
}

// The window the dialog centres itself on.
QPointer<QWidget>& mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// The dialog lives as long as the program's application object: it goes before Qt does.
void deleteDialog()
{
    theDialog().reset();
}

void makeDialog()
{
    theDialog() = std::make_unique<TPrintSelectDlog>();
    static bool cleanupAdded = false;
    if (!cleanupAdded) {
        qAddPostRoutine(&deleteDialog);
        cleanupAdded = true;
    }
}

std::function<int(TPrintSelectDlog&)>& answerHook()
{
    static std::function<int(TPrintSelectDlog&)> hook;
    return hook;
}

const QColor midnightBlue(0x19, 0x19, 0x70);

QCheckBox* checkBox(QWidget* parent, const QString& text, int x, int y, int w = 197, int h = 17)
{
    auto* box = new QCheckBox(text, parent);
    box->setGeometry(x, y, w, h);
    box->setFont(forms::robotoFont(10));
    return box;
}

// The report group at its own height, or as high as the First-Class note needs when that shows,
// and the note on PDF files below it.
void fitReportGroup(TPrintSelectDlog& d)
{
    constexpr int groupHeight = 121;
    constexpr int pdfNoteTop = 138;
    const int noteNeeds = d.NoQualLabel->isVisibleTo(&d) ? d.NoQualLabel->geometry().bottom() + 9 : 0;
    d.ReportSelect->resize(d.ReportSelect->width(), std::max(groupHeight, noteNeeds));
    d.pdfwarninglabel->move(d.pdfwarninglabel->x(), std::max(pdfNoteTop, d.ReportSelect->geometry().bottom() + 10));
}

// Sets the dialog up for the report choice of the print run, its boxes ticked as in preset.
void prepareReportChoice(TPrintSelectDlog& d, const jobdata::MailCategory& category, const ReportChoice& preset)
{
    d.Tag = TPrintSelectDlog::ReportMode;
    d.SortReport->show();
    d.ReportSelect->show();
    if (category.mailCategory == jobdata::Category::FirstClassMachinable || category.mailCategory == jobdata::Category::FirstClassIrregular) {
        // First-Class Package Service mailings have no qualification report and no tags.
        d.QualReport->hide();
        d.TagReport->hide();
        d.NoQualLabel->show();
    } else {
        d.QualReport->setText(category.isBoundPrinted ? QStringLiteral("Qualification and Zone Reports")
                                                      : QStringLiteral("Price Qualification Report"));
        d.QualReport->show();
        d.TagReport->show();
        d.NoQualLabel->hide();
    }
    fitReportGroup(d);
    d.setWindowTitle(QStringLiteral("Sorting is complete. Ready to print reports."));
    d.pdfwarninglabel->show();
    d.CancelBtn->setText(QStringLiteral("Skip Printing"));
    d.statement->setChecked(preset.statement);
    d.SortReport->setChecked(preset.instructions);
    d.QualReport->setChecked(preset.qualification);
    d.TagReport->setChecked(preset.tags);
}

// Puts the dialog back as its other callers expect it.
void restoreAfterReportChoice(TPrintSelectDlog& d)
{
    d.SortReport->hide();
    d.QualReport->hide();
    d.TagReport->hide();
    d.ReportSelect->hide();
    d.pdfwarninglabel->hide();
    d.NoQualLabel->hide();
    d.CancelBtn->setText(QStringLiteral("Cancel"));
}

} // namespace

TPrintSelectDlog::TPrintSelectDlog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print Mail Preparation Instructions"));
    setFixedSize(445, 319);
    setModal(true);
    forms::fillBackground(this, QColor(0xF0, 0xF0, 0xE8));

    // The window shows one of its two choices at a time, each in the middle of the window above
    // the buttons, which stand together in the middle too.
    const auto centred = [this](int width) { return (this->width() - width) / 2; };
    PrinterSelect = new QGroupBox(QStringLiteral("Printer"), this);
    PrinterSelect->setGeometry(centred(193), 8, 193, 121);
    PrinterSelect->setFont(forms::robotoFont(10));
    printerlist = new QComboBox(PrinterSelect);
    printerlist->setGeometry(16, 45, 161, 24);
    printerlist->setMaxVisibleItems(20);
    connect(printerlist, &QComboBox::currentIndexChanged, this, [this](int i) { printerlistChange(i); });

    ReportSelect = new QGroupBox(QStringLiteral("Select the reports to print:"), this);
    ReportSelect->setGeometry(centred(225), 8, 225, 121);
    ReportSelect->setFont(forms::robotoFont(10));
    QPalette groupPalette = ReportSelect->palette();
    groupPalette.setColor(QPalette::WindowText, midnightBlue);
    ReportSelect->setPalette(groupPalette);
    statement = checkBox(ReportSelect, QStringLiteral("Postage Statement"), 16, 24);
    SortReport = checkBox(ReportSelect, QStringLiteral("Mail Preparation Instructions"), 16, 48);
    QualReport = checkBox(ReportSelect, QStringLiteral("Price Qualification Report"), 16, 64, 197, 34);
    TagReport = checkBox(ReportSelect, QStringLiteral("Sack Tags"), 16, 96);
    NoQualLabel = new QLabel(
        QStringLiteral("No qualification report or sack tags are used for First Class Package Service mailings."),
        ReportSelect);
    NoQualLabel->setWordWrap(true);
    NoQualLabel->setFont(forms::robotoFont(9));
    NoQualLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Below the instructions' box, as high as its lines need; the group grows to hold it whole
    // when it shows (fitReportGroup).
    NoQualLabel->setGeometry(10, 74, 205, std::max(50, NoQualLabel->heightForWidth(205)));
    NoQualLabel->hide();

    pdfwarninglabel = new QLabel(
        QStringLiteral("When no printer is installed, or \"Save as PDF\" is chosen on the next screen, each report"
                       " you selected is saved as a PDF file of its own in your Documents folder."),
        this);
    pdfwarninglabel->setGeometry(centred(205), 138, 205, 99);
    pdfwarninglabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pdfwarninglabel->setWordWrap(true);
    pdfwarninglabel->setFont(forms::robotoFont(9));

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    constexpr int buttonWidth = 85;
    constexpr int buttonGap = 40;
    const int firstButton = centred(2 * buttonWidth + buttonGap);
    CancelBtn->setGeometry(firstButton, 280, buttonWidth, 27);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    okBtn = new QPushButton(QStringLiteral("OK"), this);
    okBtn->setGeometry(firstButton + buttonWidth + buttonGap, 280, buttonWidth, 27);
    okBtn->setDefault(true);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* b : {CancelBtn, okBtn}) {
        b->setFont(forms::robotoFont(10));
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, midnightBlue);
        b->setPalette(p);
    }
    // Nothing of the report choice shows until a caller asks for it.
    SortReport->hide();
    QualReport->hide();
    TagReport->hide();
    ReportSelect->hide();
    pdfwarninglabel->hide();
}

void TPrintSelectDlog::FormShow()
{
    // Over the middle of the main window, whole on its screen.
    if (QWidget* main = mainWindow().data())
        forms::placeWindowOver(this, main->geometry());
    if (Tag == PrinterMode) {
        PrinterSelect->show();
        printerlist->show();
        m_filling = true;
        printerlist->clear();
        printerlist->addItems(printing::destinations());
        printerlist->setCurrentIndex(int(printing::destinations().indexOf(printing::activeDestination())));
        m_filling = false;
        ReportSelect->hide();
        pdfwarninglabel->hide();
    } else {
        PrinterSelect->hide();
        printerlist->hide();
        ReportSelect->show();
        pdfwarninglabel->show();
    }
    okBtn->setFocus();
}

int TPrintSelectDlog::showModal()
{
    FormShow();
    if (answerHook())
        return answerHook()(*this);
    // Nobody can answer the window in an unattended run: the prompts answer in its place, with
    // the choice the window was preset to.
    const QString preset = Tag == PrinterMode ? printerlist->currentText() : QString();
    if (const std::optional<platform::Answer> answer = platform::answerWindow(windowTitle(), preset))
        return *answer == platform::Answer::Ok ? QDialog::Accepted : QDialog::Rejected;
    return exec();
}

void TPrintSelectDlog::printerlistChange(int index)
{
    // Only a choice of the user's makes a printer active, not the filling of the list.
    if (m_filling || index < 0)
        return;
    printing::setActiveDestination(printerlist->itemText(index));
}

TPrintSelectDlog& printSelectDlog()
{
    if (!theDialog())
        makeDialog();
    return *theDialog();
}

std::optional<ReportChoice> askReportChoice(const jobdata::MailCategory& category, const ReportChoice& preset)
{
    TPrintSelectDlog& dialog = printSelectDlog();
    prepareReportChoice(dialog, category, preset);
    const bool accepted = dialog.showModal() == QDialog::Accepted;
    const ReportChoice ticked{dialog.statement->isChecked(), dialog.SortReport->isChecked(),
                              dialog.QualReport->isChecked(), dialog.TagReport->isChecked()};
    restoreAfterReportChoice(dialog);
    if (!accepted)
        return std::nullopt;
    return ticked;
}

void createPrintSelectDlog(QWidget* mainWindowOfProgram, bool makeNow)
{
    mainWindow() = mainWindowOfProgram;
    if (makeNow)
        makeDialog();
    else
        theDialog().reset();
}

bool printSelectDlogMade()
{
    return theDialog() != nullptr;
}

void setPrintSelectAnswer(std::function<int(TPrintSelectDlog&)> answer)
{
    answerHook() = std::move(answer);
}

} // namespace reports
