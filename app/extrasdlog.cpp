/*
 * Moves the extra service lines of the settings into tick boxes, value fields and an endorsement
 * choice, and back again. Which ticks are legal is not decided here: readState copies the widgets
 * into an ExtrasState, the functions of extrasrules change or judge that copy, and showState
 * copies it back. A box's toggled signal starts the rules only while Tag is Loaded, so the methods
 * that show a changed state set Tag to Changing first. Loading must place the ticks before
 * parcelClassSetup and the endorsement before endorsementsSetup, because both work on what the
 * widgets hold.
 */
#include "app/extrasdlog.h"

#include "app/mainwindow.h"
#include "app/keptwindow.h"
#include "app/shell.h"
#include "forms/widgets.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

namespace app {

namespace {

namespace ex = jobdata::extras;
namespace mt = jobdata::mailtype;

// Reads class and size from the settings on each call, so the rules follow the saved categories
// even when those change while the dialog object lives on.
ExtrasCategory savedCategory(const jobdata::Settings& settings)
{
    return extrasCategory(mt::mailClass.text(settings), mt::sizeCategory.text(settings));
}

// A box and its caption are enabled together, so that a box the category does not offer looks off.
void setBoxEnabled(QCheckBox* box, bool enabled)
{
    box->setEnabled(enabled);
    // The caption is found by name, the box's own object name plus "Caption". When no such label
    // exists, only the box changes.
    if (auto* caption = box->parentWidget()->findChild<QLabel*>(box->objectName() + QStringLiteral("Caption")))
        caption->setEnabled(enabled);
}

} // namespace

TExtrasDlog::TExtrasDlog(jobdata::Settings& settings, QWidget* parent)
    : SettingsDialog(settings, &jobdata::Settings::extrasList,
                     {QStringLiteral(" - Extra Mailing Services"), QStringLiteral("extras.html"),
                      QStringLiteral("Extra Mailing Services"),
                      QStringLiteral("Insurance, Confirmation, and Address Correction Services"), true, true},
                     parent)
{
    setObjectName(QStringLiteral("ExtrasDlog"));
    const QColor text = forms::darkText;
    const QFont small = forms::robotoFont(9);

    QWidget* p1 = forms::panel(content, QStringLiteral("Panel1"), QRect(19, 67, 445, 510));
    parcelTypeLabel = forms::textLabel(p1, QStringLiteral("Insurance and Confirmation Services"), QRect(10, 6, 425, 22),
                                       forms::robotoFont(11, true), text);
    parcelTypeLabel->setObjectName(QStringLiteral("parcelTypeLabel"));
    forms::textLabel(p1,
                     QStringLiteral("Choose any options you wish to use for your mailing. (Some options may only be "
                                    "offered in combination with others.):"),
                     QRect(10, 30, 425, 36), small, text, true);
    // The name becomes the box's object name, which setBoxEnabled needs to find the caption. The
    // default width ends a box at 14 + 220 = 234, left of the "Insured Value:" label at 244.
    // Registered mail passes 160 because its value label already starts at 222.
    const auto box = [p1](const char* name, const QString& caption, int y, int width = 220) {
        return settingsCheckBox(p1, QString::fromLatin1(name), caption, QRect(14, y, width, 22));
    };
    uspstrack = box("uspstrack", QStringLiteral("USPS Tracking"), 72);
    inslow = box("inslow", QStringLiteral("Insurance $500 or less"), 100);
    inshigh = box("inshigh", QStringLiteral("Insurance more than $500"), 126);
    forms::textLabel(p1, QStringLiteral("Insured Value:"), QRect(244, 115, 96, 20), small, text);
    InsuredVal = settingsField(p1, QStringLiteral("InsuredVal"), QRect(340, 112, 90, 22), {}, 10);
    bulkinslabel = forms::textLabel(p1, QStringLiteral("Bulk Insurance Only - Requires USPS Application"),
                                    QRect(36, 150, 399, 18), forms::robotoFont(8, false, true), forms::accent);
    bulkinslabel->setObjectName(QStringLiteral("bulkinslabel"));
    registered = box("registered", QStringLiteral("Registered Mail"), 176, 160);
    forms::textLabel(p1, QStringLiteral("Registered Value:"), QRect(222, 179, 116, 20), small, text);
    RegisteredVal = settingsField(p1, QStringLiteral("RegisteredVal"), QRect(340, 176, 90, 22), {}, 10);
    forms::textLabel(p1, QStringLiteral("(Dollars and cents, without $ sign.)"), QRect(222, 202, 213, 18),
                     forms::robotoFont(8), text);
    Certified = box("Certified", QStringLiteral("Certified Mail"), 222);
    sigconf = box("sigconf", QStringLiteral("Signature Confirmation"), 248);
    rtnrcpt = box("rtnrcpt", QStringLiteral("Return Receipt (Paper)"), 274);
    rtnrcptelect = box("rtnrcptelect", QStringLiteral("Return Receipt (Electronic)"), 300);
    rtnrcptmdse = box("rtnrcptmdse", QStringLiteral("Return Receipt for Merchandise"), 326, 280);
    restricted = box("restricted", QStringLiteral("Restricted Delivery"), 352);
    servicetypecode = forms::textLabel(p1, QString(), QRect(10, 388, 425, 40), forms::robotoFont(9, true), text, true);
    servicetypecode->setObjectName(QStringLiteral("servicetypecode"));
    forms::textLabel(p1,
                     QStringLiteral("(If you don't know what a Service Type ID code is, don't worry about it.  It's "
                                    "something that Zelmoro takes care of for you automatically.)"),
                     QRect(10, 436, 425, 40), forms::robotoFont(8), text, true);

    QWidget* p2 = forms::panel(content, QStringLiteral("Panel2"), QRect(498, 67, 445, 510));
    forms::textLabel(p2, QStringLiteral("Address Correction Services"), QRect(10, 6, 425, 22), forms::robotoFont(11, true),
                     text);
    forms::textLabel(p2,
                     QStringLiteral("To add an address correction service to your shipnent, select the required "
                                    "\"endosement line\" to be printed on your shipping labels."),
                     QRect(10, 30, 425, 40), small, text, true);
    endorsementBox = new QGroupBox(QStringLiteral("Address Correction Endorsement Line:"), p2);
    // checkRules compares this name with the field name a failed endorsement rule returns, so it
    // must stay the same as the text in checkExtrasRules.
    endorsementBox->setObjectName(QStringLiteral("endorsement"));
    endorsementBox->setFont(forms::robotoFont(9, true));
    endorsementBox->setGeometry(10, 80, 425, 236);
    endorsement = new QButtonGroup(this);
    // Listed in the order of the Endorsement codes. The index becomes the button's id in the
    // group, its place in endorsementButtons and its caption index, so the three must keep one
    // order. The last button sits at 28 + 6 * 29 = 202 and ends at 224, inside the box's height of
    // 236.
    static constexpr std::array<const char*, 7> names{"NoEndorsement", "ASR", "CSR", "ESR", "FSR", "RSR", "TRSR"};
    for (int code = 0; code < int(names.size()); ++code) {
        auto* b = new QRadioButton(endorsementCaptions()[size_t(code)], endorsementBox);
        b->setObjectName(QString::fromLatin1(names[size_t(code)]));
        b->setFont(small);
        b->setGeometry(12, 28 + code * 29, 400, 22);
        endorsement->addButton(b, code);
        endorsementButtons[size_t(code)] = b;
    }

    // Connected last, once the boxes exist, since boxes() would return null pointers earlier. The
    // index doubles as the Extra value handed to the handler.
    const std::array<QCheckBox*, extraCount> all = boxes();
    for (int i = 0; i < extraCount; ++i)
        connect(all[size_t(i)], &QCheckBox::toggled, this, [this, i] { boxChange(Extra(i)); });
}

// The order must match the Extra enum and the settings lines, because callers use the index for
// both. It differs from the order on screen, where Certified, for one, stands above sigconf.
std::array<QCheckBox*, extraCount> TExtrasDlog::boxes() const
{
    return {uspstrack, inslow, inshigh, sigconf, Certified, registered, restricted, rtnrcptmdse, rtnrcpt, rtnrcptelect};
}

ExtrasState TExtrasDlog::readState() const
{
    ExtrasState s;
    const std::array<QCheckBox*, extraCount> all = boxes();
    for (size_t i = 0; i < all.size(); ++i)
        s.boxes[i] = {all[i]->isChecked(), all[i]->isEnabled()};
    s.insuredValEnabled = InsuredVal->isEnabled();
    s.registeredValEnabled = RegisteredVal->isEnabled();
    // isHidden gives the label's own state. isVisible would also be false whenever the dialog
    // itself is not on screen, and the note would then be lost on the next showState.
    s.bulkInsShown = !bulkinslabel->isHidden();
    return s;
}

// setChecked emits toggled for each box whose tick changes, which calls boxChange again at once.
// Callers therefore set Tag to Changing before this call and back to Loaded after it.
void TExtrasDlog::showState(const ExtrasState& s)
{
    const std::array<QCheckBox*, extraCount> all = boxes();
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->setChecked(s.boxes[i].checked);
        setBoxEnabled(all[i], s.boxes[i].enabled);
    }
    InsuredVal->setEnabled(s.insuredValEnabled);
    RegisteredVal->setEnabled(s.registeredValEnabled);
    bulkinslabel->setVisible(s.bulkInsShown);
}

void TExtrasDlog::boxChange(Extra changed)
{
    // Only the user's ticks start the rules; the rules' own changes and loading do not.
    if (Tag != Loaded)
        return;
    Tag = Changing;
    ExtrasState s = readState();
    // The state read above already holds the user's new tick. When the rules refuse it they check
    // the box again in s, and showState below brings that back to the screen.
    const QString refused = applyExtraChange(s, savedCategory(settings()), changed);
    if (!refused.isEmpty())
        platform::warning(refused);
    showState(s);
    // Comes after showState, because the code is worked out from the boxes on screen and not from
    // s.
    setServiceCode();
    Tag = Loaded;
}

void TExtrasDlog::parcelClassSetup()
{
    Tag = Changing;
    ExtrasState s = readState();
    // The app:: prefix is needed: inside the class the plain name means this method, which takes
    // no arguments.
    app::parcelClassSetup(s, savedCategory(settings()));
    showState(s);
    Tag = Loaded;
}

void TExtrasDlog::setEndorsement(int code)
{
    checkCode(endorsement, code);
}

int TExtrasDlog::getEndorsement() const
{
    return checkedCode(endorsement);
}

// The rule gets the present choice and returns the one that may stand. With TRSR chosen and mail
// class "3", for example, it answers code 0, so "No Endorsement" is selected and the TRSR button
// is disabled.
void TExtrasDlog::endorsementsSetup()
{
    const EndorsementSetup rule =
        app::endorsementsSetup(mt::mailClass.text(settings()), mt::sizeCategory.text(settings()), getEndorsement());
    endorsementBox->setEnabled(rule.groupEnabled);
    endorsementButtons[TRSR]->setEnabled(rule.tempReturnEnabled);
    if (!rule.groupEnabled || rule.code != getEndorsement())
        setEndorsement(rule.code);
}

void TExtrasDlog::setServiceCode()
{
    servicetypecode->setText(labels::serviceTypeCodeCaption(settings(), readState().flags()));
}

void TExtrasDlog::blinkRadio(QWidget* group)
{
    SettingsDialog::blinkRadio(group);
    // Runs after the base method so that the category's rule has the last word on the group and
    // the TRSR button.
    endorsementsSetup();
}

void TExtrasDlog::loadFields()
{
    // The settings load only for a parcel size the categories dialog saves; otherwise the boxes
    // keep what they showed last and only the code is refreshed.
    const QString size = mt::sizeCategory.text(settings());
    if (size == u"3" || size == u"4") {
        // Both boxes are tried in turn, so tracking ends up with the focus when it is enabled, and
        // the lower insurance box only when tracking is not. The enabled states are still those
        // from before this load.
        if (inslow->isEnabled())
            inslow->setFocus();
        if (uspstrack->isEnabled())
            uspstrack->setFocus();
        const std::array<QCheckBox*, extraCount> all = boxes();
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->setChecked(ex::lines[i].isTrue(settings()));
        InsuredVal->setText(ex::insuredValue.text(settings()));
        RegisteredVal->setText(ex::registeredValue.text(settings()));
        // The saved ticks may not fit the present category, for instance after the mail class was
        // changed, so they are corrected as a whole once they are all in place.
        parcelClassSetup();
        // A line that names no button leaves the choice as it was.
        if (const int code = endorsementCode(ex::endorsement.text(settings())); code >= 0)
            setEndorsement(code);
        endorsementsSetup();
    }
    setServiceCode();
}

// Judges the fields as they stand on screen, but with the class and size from the settings. The
// first failure decides which widget is pointed at: the endorsement group by its object name,
// otherwise the line edit whose object name the rule returned.
bool TExtrasDlog::checkRules(bool speaking)
{
    const ExtrasEntry entry{readState(), InsuredVal->text(), RegisteredVal->text(), mt::mailClass.text(settings()),
                            mt::sizeCategory.text(settings()), getEndorsement()};
    const ExtrasFailure failure = checkExtrasRules(entry);
    if (failure.message.isEmpty())
        return true;
    if (failure.field == endorsementBox->objectName())
        failGroup(speaking, failure.message, endorsementBox);
    else
        fail(speaking, failure.message, findChild<QLineEdit*>(failure.field));
    return false;
}

void TExtrasDlog::writeFields()
{
    const std::array<QCheckBox*, extraCount> all = boxes();
    // All ten lines are written, also for disabled boxes, so a service the category closed is
    // saved as "f".
    for (size_t i = 0; i < all.size(); ++i)
        ex::lines[i].set(settings(), all[i]->isChecked() ? QStringLiteral("t") : QStringLiteral("f"));
    // A value field closed for a service not chosen keeps its saved value for the next time.
    if (InsuredVal->isEnabled())
        ex::insuredValue.set(settings(), InsuredVal->text());
    if (RegisteredVal->isEnabled())
        ex::registeredValue.set(settings(), RegisteredVal->text());
    // "No Endorsement" is stored as an empty line, which endorsementCode turns back into code 0 on
    // loading.
    ex::endorsement.set(settings(), endorsementLine(getEndorsement()));
}

TExtrasDlog& extrasDlog(jobdata::Settings& settings)
{
    // A QPointer becomes null by itself when the dialog is destroyed, so the static never points
    // at a dead window.
    static QPointer<TExtrasDlog> dialog;
    return keptWindow(dialog, nullptr, settings);
}

int extrasCaller(jobdata::Settings& settings, bool wizardStep)
{
    return extrasDlog(settings).showAs(wizardStep);
}

} // namespace app
