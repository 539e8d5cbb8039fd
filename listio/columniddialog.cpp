/*
 * Lets the user say which column of a mailing list holds which information, and hands the choice
 * back to the reader of the list. runHandOver copies the request into Memo1 and Tag, FormShow
 * opens the list and guesses the columns, and the user's changes pass through roleChange until
 * Finish has okExit check and store them. m_roles holds the choice, counted from 0 with -1 for
 * none, and the combo boxes merely display it, so code that changes a role must keep the two in
 * step. Tag carries the request in and the outcome out, with 1000 for a finished choice. When
 * nobody will see the window, identifyWithoutWindow takes the request instead.
 */
#include "listio/columniddialog.h"

#include "forms/forms.h"
#include "forms/widgets.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "listio/columnchoice.h"
#include "listio/textlist.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/webpages.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace listio {

namespace {

const QString paragraph = QStringLiteral("\r\r");

using forms::accent;
using forms::darkText;
using forms::panel;
using forms::robotoFont;
using forms::textLabel;

// The names of the role boxes and of the clear images beside them, in role order.
const char* const boxNames[roleCount] = {"firstName", "lastName", "fullName", "company", "address",
                                         "address2", "serialread", "OrderInfo", "city", "state",
                                         "citystate", "zip", "zip5", "zip4", "dp", "tracking",
                                         "sort", "tray", "bundle"};
// Written out in full because they cannot be made from the box names: serialread goes with
// serialReadClear, citystate with cityStateClear. The order must be that of the roles, as
// addRoleRow takes both names by role number.
const char* const clearNames[roleCount] = {
    "firstNameClear", "lastNameClear",  "fullNameClear", "companyClear",   "addressClear",
    "address2Clear",  "serialReadClear", "orderInfoClear", "cityClear",     "stateClear",
    "cityStateClear", "zipClear",       "zip5Clear",     "zip4Clear",      "dpClear",
    "trackingClear",  "sortClear",      "trayClear",     "bundleClear"};

// The star is returned so that a caller can keep it and hide or move it later; the stars that stay
// put are just given a name.
QLabel* redStar(QWidget* parent, QRect geometry, const char* name = nullptr)
{
    QLabel* star = textLabel(parent, QStringLiteral("*"), geometry, robotoFont(12, true), forms::warningRed);
    if (name)
        star->setObjectName(QString::fromLatin1(name));
    return star;
}

// The role rows of the three groups of input columns: the caption's width, the box's place and width.
constexpr int inputLabelWidth = 100;
// A caption ends 6 pixels before its box, so with a width of 100 and the box at 106 it starts at
// the left edge of the group.
constexpr int inputBoxX = 106;
constexpr int inputBoxWidth = 164;

// A title in a group of input columns, and a note under it that says which boxes to fill.
void groupTitle(QWidget* group, const QString& title, int y)
{
    textLabel(group, title, QRect(12, y, 280, 18), robotoFont(10, true), darkText);
}

// The height of 32 is counted on by the rows below: a note at 20 ends at 52 and its first row
// stands at 54, one at 114 ends at 146 with a row at 148.
void groupNote(QWidget* group, const QString& note, int y)
{
    textLabel(group, note, QRect(12, y, 280, 32), robotoFont(9), darkText, true);
}

// The small image beside each box that clears it: a grey disc with a white cross.
QIcon clearIcon()
{
    QPixmap pixmap = forms::sharpPixmap(QSize(16, 16));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x8F, 0xA3, 0xAB));
    // The disc leaves one pixel free on each side so that its smoothed edge is not cut off. The
    // cross runs from 5.5 to 10.5 both ways, which centres it on 8.
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    return QIcon(pixmap);
}

// Changes the cursor on top of the override stack instead of pushing another, so whoever set the
// override can still restore it with one call. Without an override there is nothing to change.
void setArrowCursor()
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
}

// The phrase brings its article because FormShow sets it after "It's" in the line about the opened
// file.
QString kindText(const QString& kind)
{
    if (kind == kindAsciiTab || kind == kindAsciiTabMerge)
        return QStringLiteral("a tab-separated file");
    if (kind == kindAsciiBar)
        return QStringLiteral("a bar-separated file");
    if (kind == kindDBase)
        return QStringLiteral("a dBase file");
    if (kind == kindExcel)
        return QStringLiteral("an Excel file");
    return QStringLiteral("a comma-separated file");
}

// QStringList::value gives an empty string for a line that does not exist, so a short memo is not
// read past its end.
int memoNumber(const QStringList& memo, int line)
{
    return platform::integerValue(memo.value(line));
}

// The names after # must match the object names set in this file, or the colours are silently
// lost. The okBtn rules outweigh the general button rules, so its hover and focus colour has to be
// given again.
const QString dialogStyle = QStringLiteral(
    "QDialog#ColumnIDDlog, QWidget#content { background-color: #0F5A72; }"
    "QPushButton { background-color: #0B4A5E; color: white; border: 1px solid #0A3F50; border-radius: 5px;"
    " padding: 3px 10px; }"
    "QPushButton:hover, QPushButton:focus { background-color: #E9853C; }"
    "QPushButton:disabled { background-color: #A9BAC0; color: #E8EEF0; border-color: #A9BAC0; }"
    "QPushButton#okBtn { background-color: #E9853C; }"
    "QPushButton#okBtn:hover, QPushButton#okBtn:focus { background-color: #C96A22; }"
    "QCheckBox { color: #0A3F50; }"
    "QToolButton { border: none; background: transparent; }");

} // namespace

// The order matters: the scrolling box, the content and the four buttons must exist before
// fitToWorkArea, which resizes the first two and moves the last.
TColumnIDDlog::TColumnIDDlog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColumnIDDlog"));
    setWindowTitle(QStringLiteral("Column Identification"));
    setModal(true);
    setFont(robotoFont(9));
    setStyleSheet(dialogStyle);

    forms::fillBackground(this, forms::windowColour);

    outerScrollBarRect = forms::makeScrollBarRect(this);
    outerScrollBarRect->setObjectName(QStringLiteral("outerScrollBarRect"));

    VertScrollBox1 = forms::makeScrollBox(this);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setFixedSize(formWidth, formHeight);
    buildContent(m_content);
    // The content was made without a parent; from here the scrolling box owns it and deletes it.
    VertScrollBox1->setWidget(m_content);

    // Making the form: a screen too low for it gets the scrolling box.
    const QScreen* screen = QGuiApplication::primaryScreen();
    fitToWorkArea(screen ? screen->availableGeometry().height() : formHeight + 50);
}

TColumnIDDlog::~TColumnIDDlog() = default;

// Runs once when the form is made and again at each opening, possibly for another screen. It must
// therefore work both ways, taking the buttons out of the content and putting them back.
void TColumnIDDlog::fitToWorkArea(int workAreaHeight)
{
    // When the whole content shows there is nothing to scroll: no bar. The window's title bar
    // needs its room on the screen too, so a work area only as high as the form scrolls.
    forms::fitToWorkArea({this, VertScrollBox1, outerScrollBarRect, formWidth, formHeight,
                          forms::assumedFrame.top() + forms::assumedFrame.bottom(), Qt::ScrollBarAlwaysOff},
                         workAreaHeight);
    // On a screen too low for the form its buttons stand below the scrolling box, so that Finish
    // and Cancel are always in view; otherwise they are part of the form.
    const bool scrolls = height() < formHeight;
    // When scrolling, the box gives up a band at the bottom of the window for the buttons.
    // Otherwise it counts as the full form.
    const int boxHeight = scrolls ? height() - buttonBandHeight : formHeight;
    for (QPushButton* button : {HelpBtn, ClearBtn, CancelBtn, okBtn}) {
        // The place is worked out before any change of parent, because QWidget::setParent moves a
        // widget to the corner of its new parent. The x is kept from the button itself; y is
        // counted from the window when scrolling and from the content when not.
        const QPoint place(button->x(), (scrolls ? boxHeight : formHeight - buttonBandHeight) + buttonOffset);
        if (button->parentWidget() != (scrolls ? static_cast<QWidget*>(this) : m_content))
            button->setParent(scrolls ? static_cast<QWidget*>(this) : m_content);
        button->move(place);
        // A change of parent also hides a widget, so without this the buttons would vanish after
        // moving between the window and the content.
        button->show();
    }
    // With the buttons gone the content is shortened by their band, so the user does not scroll
    // down to an empty strip.
    m_content->setFixedSize(formWidth, scrolls ? formHeight - buttonBandHeight : formHeight);
    if (scrolls) {
        VertScrollBox1->setGeometry(0, 0, formWidth, boxHeight);
        outerScrollBarRect->setGeometry(outerScrollBarRect->x(), 0, outerScrollBarRect->width(), boxHeight);
    }
}

// Makes the caption, box and clear image of one role and files them under the role's number, where
// the rest of the dialog looks for them. For City the caption covers 0 to 100, the box 106 to 270,
// and the clear image starts at 274, 4 pixels down so that its 16 pixels are centred in the row of
// 24.
void TColumnIDDlog::addRoleRow(QWidget* parent, Role role, const QString& label, int y, int labelWidth, int boxX,
                               int boxWidth)
{
    const size_t r = size_t(role);
    // An empty label makes no caption and leaves the role's entry in m_labels unset. Code that
    // uses m_labels must know that the role has one.
    if (!label.isEmpty()) {
        QLabel* l = textLabel(parent, label, QRect(boxX - 6 - labelWidth, y, labelWidth, 24), robotoFont(9),
                              darkText);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setObjectName(QString::fromLatin1(boxNames[r]) + QStringLiteral("Label"));
        m_labels[r] = l;
    }
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(boxNames[r]));
    box->setGeometry(boxX, y, boxWidth, 24);
    box->setMaxVisibleItems(20);
    // Tags count from 1 while roles count from 0: city is role 8 and has tag 9. ClearDupSelection
    // and fieldWarning use the same numbering.
    box->setProperty("Tag", int(role) + 1);
    // The list of values may be wider than the box: long addresses are read in full there.
    box->view()->setMinimumWidth(std::max(boxWidth, 260));
    // The activated signal comes from the user's own choice and not from setCurrentIndex. That
    // lets setRole and fillBoxes change a box without starting roleChange again, which would clear
    // further roles.
    connect(box, &QComboBox::activated, this, [this, role](int) { roleChange(role); });
    m_roleBoxes[r] = box;

    auto* clear = new QToolButton(parent);
    clear->setObjectName(QString::fromLatin1(clearNames[r]));
    clear->setGeometry(boxX + boxWidth + 4, y + 4, 16, 16);
    clear->setIcon(clearIcon());
    clear->setIconSize(QSize(16, 16));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setToolTip(QStringLiteral("Clear"));
    // A click on the image leaves the keyboard focus where it was, and Tab goes from box to box
    // without stopping at the images.
    clear->setFocusPolicy(Qt::NoFocus);
    connect(clear, &QToolButton::clicked, this, [this, role] { roleClearClick(role); });
    m_clearImages[r] = clear;
}

void TColumnIDDlog::buildContent(QWidget* content)
{
    buildHeading(content);
    buildRecordPanel(content);
    buildInputPanel(content);
    buildOutputPanel(content);
    buildButtons(content);
}

void TColumnIDDlog::buildHeading(QWidget* content)
{
    auto* headingPanel = new QWidget(content);
    headingPanel->setObjectName(QStringLiteral("HeadingPanel"));
    headingPanel->setGeometry(0, 0, formWidth, 62);
    QLabel* heading = textLabel(headingPanel, QStringLiteral("Column (Field) Selection Screen"),
                                QRect(20, 8, 720, 32), robotoFont(18, true), Qt::white);
    heading->setObjectName(QStringLiteral("Heading"));
    QLabel* subheading = textLabel(headingPanel,
                                   QStringLiteral("Tell Zelmoro which columns in your mailing list has the"
                                                  " information it needs."),
                                   QRect(22, 40, 900, 20), robotoFont(10), Qt::white);
    subheading->setObjectName(QStringLiteral("Subheading"));
}

// Both fileTypeLabel and CurrentRecordLabel are made empty here, because their text depends on the
// list, which FormShow opens later.
void TColumnIDDlog::buildRecordPanel(QWidget* content)
{
    QFrame* recordPanel = panel(content, QStringLiteral("recordPanel"), QRect(16, 66, 943, 92));
    fileTypeLabel = textLabel(recordPanel, QString(), QRect(14, 8, 606, 18), robotoFont(10, true), darkText);
    fileTypeLabel->setObjectName(QStringLiteral("fileTypeLabel"));
    textLabel(recordPanel,
              QStringLiteral("Zelmoro has guessed which columns in your mailing list contain the information it"
                             " needs, as shown on the drop-down lists below. Correct any selections where"
                             " Zelmoro guessed wrong. Choose columns for any required selections that are"
                             " blank, and for any others you want to add. "),
              QRect(14, 28, 606, 60), robotoFont(9), darkText, true);
    textLabel(recordPanel, QStringLiteral("Record now showing in drop-downs:"), QRect(636, 8, 290, 18),
              robotoFont(10), darkText);
    CurrentRecordLabel = textLabel(recordPanel, QString(), QRect(636, 28, 290, 24), robotoFont(12, true), accent);
    CurrentRecordLabel->setObjectName(QStringLiteral("CurrentRecordLabel"));
    prevRecordbtn = forms::pushButton(recordPanel, QStringLiteral("prevRecordbtn"),
                                      QStringLiteral("Previous Record"), QRect(636, 56, 140, 28));
    // An opening shows the first row, so there is nothing before it; nextRecordBtnClick turns the
    // button on.
    prevRecordbtn->setEnabled(false);
    nextRecordBtn = forms::pushButton(recordPanel, QStringLiteral("nextRecordBtn"),
                                      QStringLiteral("Next Record"), QRect(786, 56, 140, 28));
    connect(prevRecordbtn, &QPushButton::clicked, this, &TColumnIDDlog::prevRecordbtnClick);
    connect(nextRecordBtn, &QPushButton::clicked, this, &TColumnIDDlog::nextRecordBtnClick);
}

void TColumnIDDlog::buildInputPanel(QWidget* content)
{
    QFrame* inputPanel = panel(content, QStringLiteral("inputPanel"), QRect(16, 164, 943, 404));
    textLabel(inputPanel,
              QStringLiteral("Choose the columns in your mailing list file that contain following information: "),
              QRect(14, 8, 700, 18), robotoFont(10, true), darkText);
    redStar(inputPanel, QRect(806, 6, 10, 20));
    textLabel(inputPanel, QStringLiteral("Required columns"), QRect(818, 8, 120, 18), robotoFont(9), darkText);
    buildNamesGroup(inputPanel);
    buildAddressGroup(inputPanel);
    buildPlacesGroup(inputPanel);
}

// Makes the frame shared by the three groups: a star and a title at the top, with the rows left to
// the caller. The star is named but not kept in a member, as these groups' requirements do not
// vary with the settings.
QWidget* TColumnIDDlog::inputGroup(QWidget* inputPanel, const QString& name, QRect geometry, const char* starName,
                                   const QString& title)
{
    auto* group = new QWidget(inputPanel);
    group->setObjectName(name);
    group->setGeometry(geometry);
    redStar(group, QRect(0, -2, 10, 20), starName);
    groupTitle(group, title, 0);
    return group;
}

void TColumnIDDlog::addInputRow(QWidget* group, Role role, const QString& label, int y)
{
    addRoleRow(group, role, label, y, inputLabelWidth, inputBoxX, inputBoxWidth);
}

// The notes present separate names and a full name as alternatives, and roleChange enforces that
// by clearing the other side. Organization is independent: choosing it leaves the personal names
// alone.
void TColumnIDDlog::buildNamesGroup(QWidget* inputPanel)
{
    QWidget* names = inputGroup(inputPanel, QStringLiteral("namesGroup"), QRect(14, 36, 296, 362), "namesRequired",
                                QStringLiteral("Personal Names:"));
    groupNote(names,
              QStringLiteral("If your first & last names are in separate columns, select those columns here:"), 20);
    addInputRow(names, Role::firstName, QStringLiteral("First Name:"), 54);
    addInputRow(names, Role::lastName, QStringLiteral("Last Name:"), 84);
    groupNote(names,
              QStringLiteral("Or, if your first & last names are together in one column, select that column"
                             " here: "),
              114);
    addInputRow(names, Role::fullName, QStringLiteral("Full Name:"), 148);
    groupTitle(names, QStringLiteral("Organization Names:"), 186);
    addInputRow(names, Role::company, QStringLiteral("Organization:"), 208);
    textLabel(names,
              QStringLiteral("You must have columns for either personal names, organization names, or both."),
              QRect(12, 242, 280, 32), robotoFont(9, false, true), darkText, true);
}

void TColumnIDDlog::buildAddressGroup(QWidget* inputPanel)
{
    QWidget* address = inputGroup(inputPanel, QStringLiteral("addressGroup"), QRect(326, 36, 306, 362),
                                  "addressRequired", QStringLiteral("Address Lines:"));
    addInputRow(address, Role::address, QStringLiteral("Address Line 1:"), 22);
    addInputRow(address, Role::address2, QStringLiteral("Address Line 2:"), 52);
    // The serial and order boxes keep their own places: the serial box moves when it stands for
    // earlier tracking numbers.
    auto* numbers = new QWidget(address);
    numbers->setObjectName(QStringLiteral("numbersGroup"));
    // The sum puts this inner group at 75. Its boxes start at 81 and are 114 wide, so they end at
    // 270 in the address group, in line with the right edge of the address boxes above.
    numbers->setGeometry(inputBoxX + inputBoxWidth - 195, 96, 230, 60);
    addRoleRow(numbers, Role::serialread, QStringLiteral("Serial #s:"), 0, 68, 81, 114);
    // The same label is also held in m_labels; the member gives placeSerialBox and serialReadShow
    // a direct way to it. The object name set by addRoleRow is replaced.
    serialreadlabel = m_labels[size_t(Role::serialread)];
    serialreadlabel->setObjectName(QStringLiteral("serialreadlabel"));
    serialReadRequired = redStar(numbers, QRect(71, 2, 10, 20), "serialReadRequired");
    addRoleRow(numbers, Role::OrderInfo, QStringLiteral("Order #s:"), 30, 68, 81, 114);
    groupTitle(address, QStringLiteral("Delivery Point Codes:"), 170);
    textLabel(address,
              QStringLiteral("\"Delivery point\" codes are extra 2 or 3 digit codes you get by CASS certifying your"
                             " list. They are not required for parcels but do assist with delivery. "),
              QRect(12, 190, 280, 60), robotoFont(9), darkText, true);
    // The title above serves as the caption, so the label is empty and dp has no entry in
    // m_labels.
    addRoleRow(address, Role::dp, QString(), 254, 0, inputBoxX, inputBoxWidth);
}

void TColumnIDDlog::buildPlacesGroup(QWidget* inputPanel)
{
    QWidget* places = inputGroup(inputPanel, QStringLiteral("placesGroup"), QRect(638, 36, 296, 362),
                                 "cityStateRequired", QStringLiteral("Cities and states:"));
    groupNote(places,
              QStringLiteral("If your cities and states are in separate columns, select those columns here:"), 20);
    addInputRow(places, Role::city, QStringLiteral("City:"), 54);
    addInputRow(places, Role::state, QStringLiteral("State:"), 84);
    groupNote(places,
              QStringLiteral("Or, if your cities and states are together in one column, select that column"
                             " here: "),
              114);
    addInputRow(places, Role::citystate, QStringLiteral("City, State:"), 148);
    // The ZIP columns are a requirement of their own, so this group has a second star beside the
    // one for cities and states.
    redStar(places, QRect(0, 182, 10, 20), "zipRequired");
    groupTitle(places, QStringLiteral("Zip Codes:"), 184);
    groupNote(places, QStringLiteral("If your zip codes are entirely in one column, select that column here: "), 204);
    addInputRow(places, Role::zip, QStringLiteral("Entire Zip Code:"), 238);
    groupNote(places,
              QStringLiteral("Or, if your zip codes are split into two columns, select those columns here:"), 268);
    addInputRow(places, Role::zip5, QStringLiteral("First 5 Digits:"), 302);
    addInputRow(places, Role::zip4, QStringLiteral("Last 4 Digits:"), 332);
}

void TColumnIDDlog::buildOutputPanel(QWidget* content)
{
    QFrame* output = panel(content, QStringLiteral("Panel3"), QRect(16, 574, 943, 104));
    // Kept so that FormShow can hide the whole panel, with the check box and the four output rows
    // in it, when the settings call for no output.
    Panel3 = output;
    textLabel(output,
              QStringLiteral("Choose the columns where you want Zelmoro to save any of the following"
                             " information. "),
              QRect(14, 6, 420, 32), robotoFont(9, true), darkText, true);
    textLabel(output,
              QStringLiteral("BE CAREFUL -- Zelmoro will erase any information currently in any column you"
                             " choose below."),
              QRect(14, 36, 420, 32), robotoFont(9, true), QColor(0xC0, 0x20, 0x20), true);
    // FormShow sets the mark from the saved setting at each opening, and okExit passes its state
    // on to be stored. Between the two it has no effect on the rules or on the boxes.
    addColumns = new QCheckBox(
        QStringLiteral("Add a new column to my data file for any item below that I leave blank."), output);
    addColumns->setObjectName(QStringLiteral("addColumns"));
    addColumns->setGeometry(12, 80, 600, 18);
    addRoleRow(output, Role::tracking, QStringLiteral("USPS Tracking #s:"), 12, 104, 566, 110);
    // Kept in a member because tracking is required for some mailings and not for others; FormShow
    // shows or hides the star.
    trackingRequired = redStar(output, QRect(555, 14, 10, 20), "trackingRequired");
    addRoleRow(output, Role::sort, QStringLiteral("Sequence #s:"), 48, 104, 566, 110);
    addRoleRow(output, Role::tray, QStringLiteral("Sack #s:"), 12, 80, 790, 110);
    addRoleRow(output, Role::bundle, QStringLiteral("Bundle #s:"), 48, 80, 790, 110);
    BundleLabel = m_labels[size_t(Role::bundle)];
    BundleLabel->setObjectName(QStringLiteral("BundleLabel"));
}

// Of the positions given here the x values last; fitToWorkArea sets y again according to whether
// the form scrolls.
void TColumnIDDlog::buildButtons(QWidget* content)
{
    HelpBtn = forms::pushButton(content, QStringLiteral("HelpBtn"),
                                QStringLiteral("Get Help"), QRect(16, 686, 110, 28));
    ClearBtn = forms::pushButton(content, QStringLiteral("ClearBtn"),
                                 QStringLiteral("Clear All Selections"), QRect(136, 686, 170, 28));
    CancelBtn = forms::pushButton(content, QStringLiteral("CancelBtn"),
                                  QStringLiteral("Cancel"), QRect(729, 686, 110, 28));
    okBtn = forms::pushButton(content, QStringLiteral("okBtn"),
                              QStringLiteral("Finish"), QRect(849, 686, 110, 28));
    connect(HelpBtn, &QPushButton::clicked, this, &TColumnIDDlog::HelpBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TColumnIDDlog::ClearBtnClick);
    // Cancel does not touch Tag, so runHandOver sees a value other than 1000 and leaves the
    // caller's roles as they were.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(okBtn, &QPushButton::clicked, this, &TColumnIDDlog::OKBtnClick);
    // Enter finishes, wherever the focus is.
    okBtn->setDefault(true);
}

void TColumnIDDlog::centreOverParent()
{
    // The same place at every opening, whole on the screen with room above it for its title bar:
    // the window's own area is placed (the frame round it is not known before the window is first
    // shown, and a place that included it would move between the first opening and the next).
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // The parent window's screen is preferred, so that on a computer with several screens the
    // dialog opens beside its parent.
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    // The height must be settled before the window is placed, since the work area of this screen
    // may differ from the one used when the form was made.
    fitToWorkArea(work.height());
    // Without a parent the work area itself stands in for it.
    forms::placeWindowOver(this, owner ? owner->geometry() : work, work);
}

// Tells whether browsing begins at record 1 or at row 0, which is shown as "Column Names". A dBase
// table begins at 0, an Excel sheet at 1. prevRecordbtnClick uses the same answer as its lower
// limit.
bool TColumnIDDlog::startsAtFirstRecord() const
{
    // Lists whose first row is a record (or, in a workbook, row 1 whatever it holds).
    return m_kind == kindAsciiTab || m_kind == kindAsciiComma || m_kind == kindExcel;
}

// With the shift the box moves from 81 to 91 and the clear image from 199 to 209, whose right edge
// at 225 still fits in the group's width of 230. Positions are set outright and not added to the
// present ones, so repeated openings do not push the row further.
void TColumnIDDlog::placeSerialBox(bool asTracking)
{
    // "Tracking #s:" is longer than "Serial #s:": the star, the box and its clear image move right.
    const int shift = asTracking ? 10 : 0;
    serialreadlabel->setText(asTracking ? QStringLiteral("Tracking #s:") : QStringLiteral("Serial #s:"));
    serialreadlabel->setGeometry(0, 0, 69 + shift, 24);
    serialReadRequired->move(71 + shift, serialReadRequired->y());
    roleBox(Role::serialread)->move(81 + shift, 0);
    m_clearImages[size_t(Role::serialread)]->move(199 + shift, 4);
}

// The four parts of the row are shown or hidden together. Hiding also takes away the role's
// column, so that a choice made while the box was visible does not linger behind it.
void TColumnIDDlog::serialReadShow(bool show)
{
    roleBox(Role::serialread)->setVisible(show);
    serialreadlabel->setVisible(show);
    serialReadRequired->setVisible(show);
    m_clearImages[size_t(Role::serialread)]->setVisible(show);
    if (!show)
        setRole(Role::serialread, -1);
}

// Works as serialReadShow does, for the bundle row.
void TColumnIDDlog::bundleShow(bool show)
{
    roleBox(Role::bundle)->setVisible(show);
    BundleLabel->setVisible(show);
    m_clearImages[size_t(Role::bundle)]->setVisible(show);
    if (!show)
        setRole(Role::bundle, -1);
}

// Changes the choice and its display together. A column beyond the items of the box is kept in
// m_roles but shown as blank: with 5 items, column 4 is displayed and column 5 is not.
void TColumnIDDlog::setRole(Role role, int column)
{
    m_roles[role] = column;
    QComboBox* box = roleBox(role);
    box->setCurrentIndex(column >= 0 && column < box->count() ? column : -1);
}

namespace {

// The warning about a list of more than 200 columns.
QString tooManyColumnsMessage()
{
    return QStringLiteral("Zelmoro has detected that your mailing list file has more than 200 columns.") + paragraph
           + QStringLiteral("Zelmoro can process this file, but this may indicate that there are columns with"
                            " unintended data that are making your file appear much larger than it should be.")
           + paragraph
           + QStringLiteral("Unless you know that you have more than 200 items of information for each record in"
                            " your mailing list, you may want to look at your list to see if there are any columns"
                            " with data that should be empty.");
}

} // namespace

void TColumnIDDlog::fillBoxes()
{
    // Only as many columns as a person can choose from; a list that seems to have more is
    // a broken one (the warning about more than 200 columns has said so).
    const QStringList offered = m_columnItems.size() > maxOfferedColumns ? m_columnItems.first(maxOfferedColumns)
                                                                         : m_columnItems;
    // The items are the values of the present row, so the position in the list is the column
    // number. With column 2 chosen and a row of "Ann", "Lee", "Boise", the box shows "Boise", and
    // after a step to the next record it shows that record's city.
    for (int r = 0; r < roleCount; ++r) {
        QComboBox* box = m_roleBoxes[size_t(r)];
        box->clear();
        box->addItems(offered);
        const int column = m_roles.column[size_t(r)];
        // Clearing a box loses its selection, so it is set again from m_roles. When the present
        // row is too short to have the column, the box is blank but the role keeps it.
        box->setCurrentIndex(column >= 0 && column < box->count() ? column : -1);
    }
}

// Prepares one opening: it reads the request, opens the list, arranges the boxes by the settings,
// guesses the columns and fills the boxes. runHandOver must have set Memo1, Tag, mailing, settings
// and reading before. The arrangement comes before the guess because m_boxes is an input to the
// guessing.
void TColumnIDDlog::FormShow()
{
    centreOverParent();
    // Every opening starts at the top of the form.
    VertScrollBox1->verticalScrollBar()->setValue(0);
    setWindowTitle(jobdata::programTitle + QStringLiteral(" - Column Selection"));

    m_kind = Memo1.value(0);
    m_path = Memo1.value(1);
    m_recordCount = memoNumber(Memo1, 2);
    m_columnCount = memoNumber(Memo1, 3);
    m_mode = Memo1.value(4);

    addColumns->setChecked(jobdata::statement::addSortColumns.text(*settings) == u"t");
    setArrowCursor();
    m_list = openBrowsedList(m_kind, mailing->list.encoding, m_path, m_columnCount, reading);
    m_fieldWidths = m_list->fieldWidths();

    m_record = startsAtFirstRecord() ? 1 : 0;
    // A Tag of 1 is used up here and becomes 0, so a cancelled window hands back 0 and not the
    // request it was given.
    if (Tag == 1) {
        prevRecordbtn->setEnabled(false);
        nextRecordBtn->setEnabled(m_record < m_recordCount);
        Tag = 0;
    }
    CurrentRecordLabel->setText(m_record == 0 ? QStringLiteral("Column Names")
                                              : QStringLiteral("Record ") + QString::number(m_record));
    m_columnItems = m_list->row(m_record);

    QString opened = QStringLiteral("You opened: ") + QFileInfo(m_path).fileName();
    // The opening words take 12 characters, so 43 are left for the file name. A text of exactly 55
    // stays whole.
    if (opened.size() > 55)
        opened = opened.left(55) + QStringLiteral("... ");
    fileTypeLabel->setText(opened + QStringLiteral(". It") + QStringLiteral("'") + QStringLiteral("s ")
                           + kindText(m_kind) + QStringLiteral(", with ") + Memo1.value(2)
                           + QStringLiteral(" records."));

    // The boxes the settings ask for.
    m_boxes = roleBoxesFromSettings(*mailing, *settings, m_kind);
    // The choice of the previous opening must go before the new list is examined, as its column
    // numbers belong to another file.
    m_roles = ColumnRoles();
    placeSerialBox(m_boxes.serialIsTracking);
    serialReadShow(m_boxes.serial);
    Panel3->setVisible(m_boxes.outputPanel);
    trackingRequired->setVisible(m_boxes.trackingRequired);
    // Both roles have a caption, so their entries in m_labels can be used without a test.
    for (Role role : {Role::sort, Role::tray}) {
        roleBox(role)->setVisible(m_boxes.sortAndTray);
        m_labels[size_t(role)]->setVisible(m_boxes.sortAndTray);
        m_clearImages[size_t(role)]->setVisible(m_boxes.sortAndTray);
    }
    bundleShow(m_boxes.bundle);
    addColumns->setVisible(m_boxes.addColumns);

    // The guess: the column names first, then, for the user, the contents of the first records.
    m_headerNames = headerNamesOf(m_list->columnNames());
    // Replaces the whole choice with what the column names yield, including names remembered from
    // the settings.
    m_roles = nameMatches(m_headerNames, rememberedNames(*settings), m_boxes);
    if (Tag != 2) {
        // A list this wide gets the warning and no guess from its contents, so the choice rests on
        // the column names alone. The limit of 201 here agrees with "more than 200" in the
        // message.
        if (m_columnCount >= 201) {
            platform::warning(tooManyColumnsMessage());
        } else {
            std::vector<QStringList> firstRecords;
            // Records count from 1 whatever row the window starts at. A list with 2 records gives
            // two filled rows and empty ones after them, so the sample has the same number of rows
            // for short lists too.
            for (int n = 1; n <= sampleRows; ++n)
                firstRecords.push_back(n <= m_recordCount ? m_list->row(n) : QStringList());
            SampleValues samples = fillTryRows(firstRecords, m_roles, m_boxes);
            contentGuesses(m_roles, samples, m_boxes);
        }
    }

    // The boxes are filled only for a window that will be seen.
    if (Tag != 2 && !platform::runIsUnattended()) {
        fillBoxes();
        roleBox(Role::firstName)->setFocus();
    }

    // Here the choice is checked and stored at once and without messages. Tag stays 2 when the
    // names were enough and turns to -2 when a rule failed.
    if (Tag == 2 && !okExit(false))
        Tag = -2;
}

// Runs from done and again from the closer in runHandOver, so it must bear being repeated. It
// leaves Memo1, Tag and m_roles alone, because runHandOver reads the outcome from the first two
// after the window has closed.
void TColumnIDDlog::FormClose()
{
    m_list.reset();
    m_columnItems.clear();
    m_headerNames.clear();
}

// QDialog sends both accept and reject through done, so Finish and Cancel release the list by the
// same path.
void TColumnIDDlog::done(int result)
{
    QDialog::done(result);
    FormClose();
}

// Changes what the boxes display, not what is chosen: m_roles is untouched. The callers keep n
// within the list.
void TColumnIDDlog::showRecord(int n)
{
    m_record = n;
    m_columnItems = m_list ? m_list->row(n) : QStringList();
    CurrentRecordLabel->setText(n == 0 ? QStringLiteral("Column Names") : QStringLiteral("Record ") + QString::number(n));
    fillBoxes();
}

// Records are numbered from 1, so the number of the last one equals the count and stepping stops
// there.
void TColumnIDDlog::nextRecordBtnClick()
{
    if (m_record >= m_recordCount)
        return;
    showRecord(m_record + 1);
    prevRecordbtn->setEnabled(true);
    nextRecordBtn->setEnabled(m_record < m_recordCount);
}

void TColumnIDDlog::prevRecordbtnClick()
{
    // A dBase table can be stepped back through record 1 to the column names at 0; an Excel sheet
    // stops at record 1.
    const int first = startsAtFirstRecord() ? 1 : 0;
    if (m_record <= first)
        return;
    showRecord(m_record - 1);
    nextRecordBtn->setEnabled(m_record < m_recordCount);
    prevRecordbtn->setEnabled(m_record > first);
}

// Follows up a choice made by the user. Roles that are alternatives to the changed one are cleared
// first, then any other role that had the same column. City and state do not clear each other, as
// they belong together.
void TColumnIDDlog::roleChange(Role role)
{
    const int column = roleBox(role)->currentIndex();
    // The box already shows the new column, so m_roles is written directly and not through
    // setRole.
    m_roles[role] = column < 0 ? -1 : column;
    switch (role) {
    case Role::firstName:
    case Role::lastName:
        setRole(Role::fullName, -1);
        break;
    case Role::fullName:
        setRole(Role::firstName, -1);
        setRole(Role::lastName, -1);
        break;
    case Role::city:
    case Role::state:
        setRole(Role::citystate, -1);
        break;
    case Role::citystate:
        setRole(Role::city, -1);
        setRole(Role::state, -1);
        break;
    case Role::zip:
        setRole(Role::zip5, -1);
        setRole(Role::zip4, -1);
        break;
    case Role::zip5:
    case Role::zip4:
        setRole(Role::zip, -1);
        break;
    default:
        break;
    }
    // Roles without a column hold -1, so a search for duplicates of -1 would match the unset roles
    // and could raise warnings about columns that nobody had chosen.
    if (column >= 0)
        ClearDupSelection(int(role) + 1, column);
}

// Keeps a column from serving two roles, the latest choice winning. If address (tag 5) has column
// 4 and the user gives column 4 to tracking (tag 16), address is set to -1 and fieldWarning(16, 5)
// speaks of the "address 1" column.
void TColumnIDDlog::ClearDupSelection(int tag, int column)
{
    for (int k = 1; k <= roleCount; ++k) {
        const Role role = Role(k - 1);
        if (k == tag || m_roles[role] != column)
            continue;
        // Rows that the settings have hidden are passed over, so the user gets no warning about a
        // box that is not on the screen.
        if ((role == Role::serialread && !m_boxes.serial) || (role == Role::bundle && !m_boxes.bundle))
            continue;
        setRole(role, -1);
        // Tags 1 to 15 are the input roles and 16 to 19 the output roles. An output role that
        // loses its column to another is cleared without a word.
        if (k <= 15)
            fieldWarning(tag, k);
    }
}

void TColumnIDDlog::fieldWarning(int tag, int clearedTag)
{
    // The range is tested before the tags are turned into roles, because a role outside the
    // enumeration would have no meaning to the name functions.
    if (tag < 1 || tag > roleCount || clearedTag < 1 || clearedTag > roleCount)
        return;
    // The text is empty unless an output role displaced an input role, so most changes between
    // input boxes pass in silence.
    const QString message = fieldWarningMessage(Role(tag - 1), Role(clearedTag - 1), m_kind);
    if (!message.isEmpty())
        platform::warning(message);
}

void TColumnIDDlog::roleClearClick(Role role)
{
    if ((role == Role::serialread && !m_boxes.serial) || (role == Role::bundle && !m_boxes.bundle))
        return;
    setRole(role, -1);
}

void TColumnIDDlog::ClearBtnClick()
{
    // Going through roleClearClick keeps its exception for hidden serial and bundle rows. No
    // warning is raised, since clearing puts nothing in danger.
    for (int r = 0; r < roleCount; ++r)
        roleClearClick(Role(r));
}

void TColumnIDDlog::HelpBtnClick()
{
    platform::helpReader(QStringLiteral("fields.html"));
}

void TColumnIDDlog::blinkdropdown(QComboBox* box)
{
    // The windows keep drawing; the user's clicks and keys wait until the blinking is over.
    forms::blink(box, forms::UserInput::HeldBack);
}

// True means the choice passed the rules and was stored. A failed rule changes nothing, so the
// user can correct the choice and try again. The message comes before the blinking, so that the
// box draws the eye once the text has been read.
bool TColumnIDDlog::okExit(bool showMessages)
{
    const ColumnChoiceFault fault = columnChoiceFault(m_roles, m_kind, m_boxes, m_fieldWidths);
    if (fault.rule != 0) {
        if (showMessages) {
            platform::warning(columnChoiceMessage(fault, m_boxes));
            blinkdropdown(roleBox(fault.box));
        }
        return false;
    }
    // The roles come back from the storing and replace those in the dialog, so the memo below
    // receives the stored result. This step can throw when the settings cannot be saved; the memo
    // then still has its earlier values.
    m_roles = storeColumnChoice(*mailing, *settings, m_roles, m_kind, m_headerNames, addColumns->isChecked());
    while (Memo1.size() < 5 + roleCount)
        Memo1.append(QStringLiteral("-1"));
    for (int r = 0; r < roleCount; ++r)
        Memo1[5 + r] = QString::number(m_roles.column[size_t(r)]);
    return true;
}

void TColumnIDDlog::OKBtnClick()
{
    bool passed = false;
    try {
        passed = okExit(true);
    } catch (const platform::FileError& e) {
        // The settings could not be saved: say so, and leave the choice open.
        platform::warning(QString::fromUtf8(e.what()));
        return;
    }
    if (passed) {
        // Set before the window closes, because runHandOver judges the outcome by Tag and not by
        // what exec returns.
        Tag = 1000;
        accept();
    }
}

namespace {

// The identification when no one will see the window, which then is not built at all: from the
// column names alone (Tag 2), or, in an unattended run, refused, since nobody can choose the
// columns and a window would wait for ever. False when the window is needed.
bool identifyWithoutWindow(ColumnHandOver& handOver)
{
    if (handOver.Tag == 2) {
        identifyColumnsWithoutDialog(handOver);
        return true;
    }
    if (platform::runIsUnattended()) {
        // What the window would have said on opening comes first.
        if (handOver.fieldCount >= 201)
            platform::warning(tooManyColumnsMessage());
        // A field too narrow for the sort information is named: choosing columns would not help.
        const QString narrow = narrowFieldMessage(handOver);
        // A worksheet's column names are those of its first row: names below title rows are not
        // looked for, and the message says where they must stand.
        const bool worksheet = handOver.listType == kindExcel || handOver.listType == kindExcelBinary;
        platform::warning(!narrow.isEmpty()
                              ? narrow
                              : QStringLiteral("Sorry, Zelmoro could not tell the columns of ") + handOver.path
                                    + (worksheet ? QStringLiteral(" from their names, which must stand in the first"
                                                                  " row of the worksheet, and no one is at the"
                                                                  " screen to choose them. The mailing was not"
                                                                  " prepared.")
                                                 : QStringLiteral(" from their names, and no one is at the screen to"
                                                                  " choose them. The mailing was not prepared.")));
        // True means that the request has been dealt with, even though it was refused. Tag and the
        // roles of the hand-over are left as they came, so the refusal is not taken for a choice.
        return true;
    }
    return false;
}

} // namespace

// Serves one request from start to end. The mailing and the settings are borrowed by address, not
// copied, so they must outlive the call; okExit writes to them when the user finishes.
void TColumnIDDlog::runHandOver(ColumnHandOver& handOver)
{
    mailing = &handOver.mailing;
    settings = &handOver.settings;
    reading = handOver.reading;
    // What the opening read goes with the opening.
    struct ForgetReading {
        // A reference to the member, not a copy of it, so that the destructor clears the dialog's
        // own pointer on every way out, a throw included.
        ListReadScope*& reading;
        ~ForgetReading() { reading = nullptr; }
    } forgetReading{reading};
    // Lays out the lines that FormShow reads by position. The roles start at -1, so a memo read
    // before any choice shows none.
    Memo1 = QStringList{handOver.listType, handOver.path, QString::number(handOver.recordCount),
                        QString::number(handOver.fieldCount), handOver.mode};
    for (int r = 0; r < roleCount; ++r)
        Memo1.append(QStringLiteral("-1"));
    Tag = handOver.Tag;

    if (identifyWithoutWindow(handOver)) {
        // The window stays as it was; only what was decided is noted.
        Tag = handOver.Tag;
        // Tag is read again because identifying from the names may have changed it. Just a value
        // of 2 means that the roles in the hand-over are good to copy.
        if (Tag == 2) {
            for (int r = 0; r < roleCount; ++r)
                Memo1[5 + r] = QString::number(handOver.roles.column[size_t(r)]);
        }
        return;
    }

    // Releases the list even if FormShow or exec throws. It is destroyed before forgetReading,
    // being declared later, so the list is gone before the reading pointer is cleared.
    struct Closer {
        TColumnIDDlog* dialog;
        ~Closer() { dialog->FormClose(); }
    } closer{this};
    // The list is opened and the boxes are filled before exec shows the window, so the user does
    // not see it empty.
    FormShow();
    exec();

    handOver.Tag = Tag;
    // The columns go back to the caller just for a finished choice. After a cancel the hand-over
    // keeps the roles it brought.
    if (Tag == 1000) {
        for (int r = 0; r < roleCount; ++r)
            handOver.roles.column[size_t(r)] = memoNumber(Memo1, 5 + r);
    }
}

// A missing dialog gives an empty function, which the caller can test for before using it.
ColumnDialog columnDialogOf(TColumnIDDlog* dialog)
{
    if (!dialog)
        return {};
    // The function returned may live longer than the window, which its parent deletes. QPointer
    // turns null at that moment, and the columns are then identified from their names instead.
    QPointer<TColumnIDDlog> guard(dialog);
    return [guard](ColumnHandOver& handOver) {
        if (guard)
            guard->runHandOver(handOver);
        else
            identifyColumnsWithoutDialog(handOver);
    };
}

ColumnDialog createColumnIDDlog(QWidget* mainWindow)
{
    if (platform::runIsUnattended()) {
        // Nobody will see the window: the reader identifies the columns without building it.
        return [](ColumnHandOver& handOver) {
            // Whether the run is unattended is asked again at the time of the call. If that no
            // longer holds and Tag is not 2, the request still gets an answer from the column
            // names, since no window was made.
            if (!identifyWithoutWindow(handOver))
                identifyColumnsWithoutDialog(handOver);
        };
    }
    // The main window is the dialog's parent and deletes it; the function returned holds no more
    // than a guarded pointer. One dialog serves all later calls, which is why FormShow resets the
    // choice at each opening.
    return columnDialogOf(new TColumnIDDlog(mainWindow));
}

} // namespace listio
