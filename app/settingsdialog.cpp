/*
 * Carries a settings window from its fixed layout to a saved list. showAs puts the mode in Tag and
 * runs the dialog; showEvent uses that mode once to choose the buttons and load the fields, then
 * sets Tag to Loaded. nextBtnClick runs the derived class's rules, lets saveList write and save
 * the lines, and closes with a result that showAs turns into a step. In an unattended run
 * acceptUnshown takes the same path without a window. The free functions build the fields and
 * check boxes that such dialogs are filled with.
 */
#include "app/settingsdialog.h"

#include "app/mainwindow.h"
#include "app/shell.h"
#include "forms/forms.h"
#include "forms/widgets.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "platform/platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Turns letters into capitals as they are typed, keeping the cursor where it was.
void keepUpperCase(QLineEdit* field)
{
    // textEdited is emitted for the user's edits but not for setText, so the replacement below
    // does not call this handler again. setText moves the cursor to the end, which is why the
    // position is read first and put back.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = field->cursorPosition();
            field->setText(upper);
            field->setCursorPosition(cursor);
        }
    });
}

// Passes a click on a caption on to its button.
class CaptionClick : public QObject {
public:
    // The caption is the parent, so the filter lives exactly as long as the label it watches. The
    // button may go earlier; the QPointer then turns null and clicks do nothing.
    CaptionClick(QLabel* caption, QAbstractButton* button) : QObject(caption), m_button(button) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && m_button && m_button->isEnabled())
            m_button->click();
        // The event is not consumed, so the label still handles it as usual.
        return false;
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

void clickThrough(QLabel* caption, QAbstractButton* button)
{
    caption->installEventFilter(new CaptionClick(caption, button));
    caption->setCursor(Qt::PointingHandCursor);
}

QCheckBox* settingsCheckBox(QWidget* parent, const QString& name, const QString& caption, QRect geometry)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    // The box carries no text of its own and covers only the indicator; the label starts 22 to the
    // right. With a width of 200 the caption gets 178.
    box->setGeometry(geometry.x(), geometry.y() + 1, 18, 18);
    QLabel* label = forms::textLabel(parent, caption,
                                     QRect(geometry.x() + 22, geometry.y(), geometry.width() - 22, geometry.height()),
                                     forms::robotoFont(9), forms::darkText, true);
    label->setObjectName(name + QStringLiteral("Caption"));
    clickThrough(label, box);
    return box;
}

QLineEdit* settingsField(QWidget* parent, const QString& name, QRect geometry, const QString& allowed,
                         int maxLength, bool upperCase)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(geometry);
    field->setFont(forms::robotoFont(10));
    if (!allowed.isEmpty()) {
        // Escaping makes each character stand for itself: "AB-" becomes [AB\-]*, where the hyphen
        // is no range. The star lets the field be empty. The validator sees the text before
        // keepUpperCase does, so a field that should take small letters and raise them needs both
        // cases in allowed.
        const QString pattern = QStringLiteral("[") + QRegularExpression::escape(allowed) + QStringLiteral("]*");
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
    }
    // With 0 the field keeps Qt's own default limit.
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    if (upperCase)
        keepUpperCase(field);
    return field;
}

// The member pointer selects which list of settings is edited. Both are held by reference, so
// settings must outlive the dialog. The design is moved from, so the body reads m_design only.
SettingsDialog::SettingsDialog(jobdata::Settings& settings, jobdata::SettingsList jobdata::Settings::*list,
                               Design design, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_list(settings.*list), m_design(std::move(design))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setStyleSheet(forms::focusStyleSheet());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* container = new QWidget(this);
    container->setFixedSize(layoutWidth, layoutHeight);
    forms::fillBackground(container, forms::windowColour);
    outer->addWidget(container);
    // Ties the dialog's size to the container's, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    outerScrollBarRect = forms::makeScrollBarRect(container);
    outerScrollBarRect->setObjectName(QStringLiteral("outerScrollBarRect"));
    outerScrollBarRect->setGeometry(layoutWidth - 11, 0, 11, layoutHeight);
    VertScrollBox1 = forms::makeScrollBox(container);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->setGeometry(0, 0, layoutWidth, layoutHeight);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    content = new QWidget;
    content->setFixedSize(layoutWidth, layoutHeight);
    content->setAutoFillBackground(false);
    VertScrollBox1->setWidget(content);

    QWidget* headingPanel = forms::panel(content, QStringLiteral("HeadingPanel"), QRect(200, 6, 575, 56),
                                         forms::windowColour);
    Heading = forms::textLabel(headingPanel, m_design.heading, QRect(0, 0, 575, 30), forms::robotoFont(16, true),
                               Qt::white);
    Heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Subheading = forms::textLabel(headingPanel, m_design.subheading, QRect(0, 32, 575, 22), forms::robotoFont(10),
                                  Qt::white);
    Subheading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Each button answers Alt and its underlined letter; no other Alt+letter reaches a field.
    forms::keepAltKeysOutOfFields();
    HelpBtn = forms::pushButton(content, QStringLiteral("HelpBtn"), QStringLiteral("Get &Help"), QRect(534, 595, 100, 28));
    CancelBtn = forms::pushButton(content, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"), QRect(643, 595, 100, 28));
    okBtn = forms::pushButton(content, QStringLiteral("okBtn"), QStringLiteral("&OK"), QRect(858, 595, 100, 28));
    // Shares its rectangle with okBtn; showEvent makes just one of the two visible.
    nextBtn = forms::pushButton(content, QStringLiteral("nextBtn"), QStringLiteral("&Next"), QRect(858, 595, 100, 28));
    if (m_design.hasBack)
        backBtn = forms::pushButton(content, QStringLiteral("backBtn"), QStringLiteral("&Back"), QRect(751, 595, 100, 28));

    connect(HelpBtn, &QPushButton::clicked, this, &SettingsDialog::HelpBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &SettingsDialog::CancelBtnClick);
    // backBtn is null in a dialog without Back. The button is captured because nextBtnClick tells
    // the three apart by their address.
    for (QPushButton* button : {okBtn, nextBtn, backBtn}) {
        if (button)
            connect(button, &QPushButton::clicked, this, [this, button] { nextBtnClick(button); });
    }
    // The fields are not loaded here: loadFields is pure virtual, and the derived class has yet to
    // build its controls.
    FormCreate();
}

void SettingsDialog::FormCreate()
{
    // A screen lower than the dialog scrolls its content, with the bar always showing.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        forms::fitToWorkArea({VertScrollBox1->parentWidget(), VertScrollBox1, outerScrollBarRect, layoutWidth,
                              layoutHeight, 0, Qt::ScrollBarAlwaysOff},
                             screen->availableGeometry().height());
    }
}

int SettingsDialog::showAs(bool wizardStep)
{
    // Must be set before exec, since showEvent reads the mode from it.
    Tag = wizardStep ? WizardStep : Single;
    // Nobody can fill in the window in an unattended run: the prompts answer it in its place, and
    // OK (Next) takes the settings as they stand, checked and saved as the button does.
    if (const std::optional<platform::Answer> answer = platform::answerWindow(jobdata::programTitle + m_design.captionSuffix,
                                                                 m_design.heading)) {
        return *answer == platform::Answer::Ok && acceptUnshown(wizardStep) ? StepNext : StepStop;
    }
    if (m_design.dimsMenus)
        jobdata::dimMainMenu();
    const int result = exec();
    if (m_design.dimsMenus)
        jobdata::undimMainMenu();
    if (result == 1)
        return StepNext;
    // Cancel, Escape and the close box end with 0, which falls through to StepStop.
    if (result == BackResult && backBtn)
        return StepBack;
    return StepStop;
}

bool SettingsDialog::acceptUnshown(bool wizardStep)
{
    // From here to afterShow the order matches showEvent, so derived classes find the same state
    // whether or not a window appears.
    m_pointedAt.clear();
    loadFields();
    Tag = Loaded;
    afterShow();
    // nextBtnClick leaves the result alone when a rule or the save fails. Without this reset, a 1
    // left from an earlier run would count as success.
    setResult(0);
    // The sender matters: a failed rule speaks for nextBtn, but for okBtn only if speaksOnOk says
    // so.
    nextBtnClick(wizardStep ? nextBtn : okBtn);
    return result() == 1;
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window.
    if (QMainWindow* main = mainWindow())
        forms::placeWindowOver(this, main->geometry());
    setWindowTitle(jobdata::programTitle + m_design.captionSuffix);
    // Loading happens once per showAs. A further show event finds Tag at Loaded and skips this
    // block, so it does not overwrite what the user has typed.
    if (Tag == Single || Tag == WizardStep) {
        const bool single = Tag == Single;
        okBtn->setVisible(single);
        nextBtn->setVisible(!single);
        // Enter answers the window as its OK or Next does.
        okBtn->setDefault(single);
        nextBtn->setDefault(!single);
        if (backBtn)
            backBtn->setVisible(!single);
        m_pointedAt.clear();
        loadFields();
        Tag = Loaded;
    }
    afterShow();
}

// Back also saves when the rules pass, and closes either way. After a failed rule or save, OK and
// Next leave the dialog open for another try.
void SettingsDialog::nextBtnClick(QAbstractButton* sender)
{
    // Only a click on Next speaks; OK and Back fail silently. A dialog may widen this.
    const bool speaking = sender == nextBtn || (speaksOnOk() && sender == okBtn);
    if (!hasSomethingToSave()) {
        done(sender == backBtn ? BackResult : 1);
        return;
    }
    const bool pass = checkRules(speaking);
    // The order is fixed: nothing is written before the rules pass, and afterSave runs only once
    // the file is saved.
    if (pass && saveList()) {
        afterSave();
        done(sender == backBtn ? BackResult : 1);
        return;
    }
    // Back leaves unsaved whatever the rules said.
    if (sender == backBtn)
        done(BackResult);
}

bool SettingsDialog::saveList()
{
    // Nothing may stay in memory that no file holds: a failed save puts the old lines back.
    const QStringList before = m_list.lines();
    // Changes the lines in memory, so the copy above has to be taken first. The restore covers
    // m_list alone; writeFields should change nothing outside it.
    writeFields();
    try {
        m_list.save();
    } catch (const std::exception& e) {
        // Only the lines go back; the controls keep the user's input, so the save can be tried
        // again.
        m_list.setLines(before);
        platform::warning(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void SettingsDialog::CancelBtnClick()
{
    reject();
}

void SettingsDialog::HelpBtnClick()
{
    platform::helpReader(m_design.helpPage);
}

void SettingsDialog::fail(bool speaking, const QString& message, QLineEdit* field)
{
    // A silent failure also leaves m_pointedAt as it was.
    if (!speaking)
        return;
    platform::warning(message);
    blinkField(field);
}

void SettingsDialog::failGroup(bool speaking, const QString& message, QWidget* group)
{
    if (!speaking)
        return;
    platform::warning(message);
    blinkRadio(group);
}

void SettingsDialog::blinkField(QLineEdit* field)
{
    // Recorded before the flashing starts, so pointedAt already names the field while it blinks.
    m_pointedAt = field->objectName();
    QPointer<QLineEdit> guard(field);
    if (forms::flashField(field))
        guard->selectAll();
}

void SettingsDialog::blinkRadio(QWidget* group)
{
    m_pointedAt = group->objectName();
    forms::blink(group, forms::UserInput::HeldBack);
}

int SettingsDialog::checkedCode(const QButtonGroup* group)
{
    const int id = group->checkedId();
    // checkedId gives -1 when nothing is checked. Button ids must not be negative, or they too
    // would read as 0, and a button with id 0 cannot be told from no choice.
    return id < 0 ? 0 : id;
}

void SettingsDialog::checkCode(QButtonGroup* group, int code)
{
    if (QAbstractButton* button = group->button(code)) {
        button->setChecked(true);
        return;
    }
    // A code without a button leaves the group without a checked button.
    const bool exclusive = group->exclusive();
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the loop and then restored. With buttons 1 to 3, code 7 clears them all and checkedCode
    // then returns 0.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(exclusive);
}

} // namespace app
