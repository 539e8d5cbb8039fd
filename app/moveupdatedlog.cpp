/*
 * Builds the dialog where a mailer marks how the move-update requirement is met, and carries the
 * ticks to and from numbered settings lines. The constructor lays two alternative panels in one
 * place and wires the rules that keep conflicting choices apart. On loading, the mail class
 * decides which panel shows, and the boxes are filled when the methods apply. Loading and saving
 * both depend on the order of boxes(), where position n - 1 stands for settings line n. The Tag
 * state decides whether the Address Change Service box reacts to a change.
 */
#include "app/moveupdatedlog.h"

#include "app/mainwindow.h"
#include "app/keptwindow.h"
#include "app/shell.h"
#include "forms/widgets.h"
#include "jobdata/settingslines.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

namespace app {

namespace {

namespace mu = jobdata::moveUpdate;

} // namespace

TmoveUpdateDlog::TmoveUpdateDlog(jobdata::Settings& settings, QWidget* parent)
    : SettingsDialog(settings, &jobdata::Settings::moveUpdateList,
                     {QStringLiteral(" - Move Update Method"), QStringLiteral("moveupdate.html"),
                      QStringLiteral("Move Update Method"),
                      QStringLiteral("Use this screen to indicate which Move Update method you are using."), true, false},
                     parent)
{
    setObjectName(QStringLiteral("moveUpdateDlog"));
    const QColor text = forms::darkText;
    // Panel1 and Panel2 take the same rectangle, so showing both would draw one over the other;
    // loadFields makes exactly one of them visible.
    Panel2 = forms::panel(content, QStringLiteral("Panel2"), QRect(40, 70, 895, 510));
    forms::textLabel(Panel2,
                     QStringLiteral("Move update compliance is not required for First Class Package Service or Bound "
                                    "Printed Matter."),
                     QRect(30, 40, 835, 60), forms::robotoFont(14, true), text, true);

    Panel1 = forms::panel(content, QStringLiteral("Panel1"), QRect(40, 70, 895, 510));
    forms::textLabel(Panel1,
                     QStringLiteral("For Marketing Mail and Parcel Select Lightweight, USPS requires the addresses to be "
                                    "checked, before the mailing is prepared, to see if any recipient has filed a change of "
                                    "notice. This is called the \u201Cmove update\u201D requirement. "),
                     QRect(20, 12, 855, 40), forms::robotoFont(10), text, true);
    forms::textLabel(Panel1,
                     QStringLiteral("There are various ways to either meet or be exempted from move update. You must "
                                    "indicate your move update method on the postage statement. Zelmoro fills this out "
                                    "automatically based on your selections below."),
                     QRect(20, 54, 855, 40), forms::robotoFont(10), text, true);
    moveUpdateLabel = forms::textLabel(Panel1, QStringLiteral("Mark one or more choices to show how you are complying:"),
                                       QRect(20, 100, 855, 22), forms::robotoFont(11, true), text);
    moveUpdateLabel->setObjectName(QStringLiteral("moveUpdateLabel"));
    forms::setTextColour(moveUpdateLabel, text);
    const auto box = [this](const char* name, const QString& caption, QRect geometry) {
        return settingsCheckBox(Panel1, QString::fromLatin1(name), caption, geometry);
    };
    currentResident = box("currentResident",
                          QStringLiteral("\u201COr Current Resident\u201D.  If you add \u201COR CURRENT RESIDENT\u201D "
                                         "under the recipient\u2019s name in each address, you're exempt from move update. "
                                         "(cannot also use \"address service requested\")"),
                          QRect(20, 130, 855, 36));
    directlyAcquired = box("directlyAcquired",
                           QStringLiteral("Directly Acquired. Within 95 days before the mailing date, the recipients "
                                          "contacted your company and provided the addresses you are using."),
                           QRect(20, 172, 855, 36));
    ncoa = box("ncoa",
               QStringLiteral("NCOA Matching. You had your list updated using NCOA18 or a similar service, normally "
                              "through a commercial vendor."),
               QRect(20, 214, 855, 36));
    acsAny = box("acsAny",
                 QStringLiteral("Address Change Service. Withn 95 days before the mailing date, you mailed to these same "
                                "recipients using an address correction request on the envelope, and updated your list with "
                                "any corrections you received. Indicate the address correction method:"),
                 QRect(20, 256, 855, 36));
    // These four boxes qualify acsAny: setMethodsEnabled clears and disables them when it is off,
    // and checkRules demands at least one of them when it is on.
    acsFullService = box("acsFullService", QStringLiteral("Full-Service Barcode"), QRect(60, 298, 300, 20));
    acsOneCode = box("acsOneCode", QStringLiteral("\"OneCode\" Barcode"), QRect(380, 298, 300, 20));
    acsKeyline = box("acsKeyline", QStringLiteral("Keyline"), QRect(60, 324, 300, 20));
    acsEndorsement = box("acsEndorsement", QStringLiteral("Manual Address Correction - Paper Notices "),
                         QRect(380, 324, 320, 20));
    accuracy = box("accuracy",
                   QStringLiteral("99% Accuracy. You have been approved by USPS to manage your own move update. "
                                  "(Cost-effective only for large volume mailers.)"),
                   QRect(20, 356, 855, 36));
    legal = box("legal",
                QStringLiteral("Legally Prohibited. You are prohibited by law from using a corrected address (for example, "
                               "when mailing voter registration cards). "),
                QRect(20, 398, 855, 36));

    // The exclusion rules between the boxes.
    connect(currentResident, &QCheckBox::toggled, this, [this](bool on) {
        // Unchecking must do nothing here. The other handlers uncheck this box after the user
        // picks another method, and clearing the rest at that point would wipe out the new choice.
        if (!on)
            return;
        for (QCheckBox* other : boxes()) {
            if (other != currentResident)
                other->setChecked(false);
        }
    });
    // acsAny is left out of this list because its own handler also has to switch the four methods
    // on or off.
    for (QCheckBox* other : {directlyAcquired, ncoa, accuracy, legal}) {
        connect(other, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                currentResident->setChecked(false);
        });
    }
    connect(acsAny, &QCheckBox::toggled, this, [this](bool on) {
        // A toggle that arrives while Tag is not Loaded is ignored, which is why loadFields calls
        // setMethodsEnabled itself instead of counting on this handler.
        if (Tag != Loaded)
            return;
        // Tag must be back at Loaded when the handler ends, or the next click on acsAny would be
        // ignored and the methods would keep their old state.
        Tag = Changing;
        if (on)
            currentResident->setChecked(false);
        setMethodsEnabled(on);
        Tag = Loaded;
    });
}

std::array<QCheckBox*, 10> TmoveUpdateDlog::boxes() const
{
    return {currentResident, directlyAcquired, acsAny,   acsFullService, acsOneCode,
            acsKeyline,      acsEndorsement,   ncoa,     accuracy,       legal};
}

// Disabling also unchecks, so no method stays ticked without acsAny. Enabling leaves the ticks
// alone, which lets loadFields set them first and call this afterwards.
void TmoveUpdateDlog::setMethodsEnabled(bool enabled)
{
    for (QCheckBox* method : {acsFullService, acsOneCode, acsKeyline, acsEndorsement}) {
        if (!enabled)
            method->setChecked(false);
        method->setEnabled(enabled);
    }
}

// Tests the panel's own hidden flag, which does not depend on whether the dialog is on screen.
// When the class needs no method, loadFields returns before filling the boxes, so they may still
// hold ticks from an earlier load.
bool TmoveUpdateDlog::hasSomethingToSave() const
{
    return !Panel1->isHidden();
}

void TmoveUpdateDlog::loadFields()
{
    namespace ex = jobdata::extras;
    const QString mailClass = jobdata::mailtype::mailClass.text(settings());
    const bool needed = mailClass == u"0" || mailClass == u"4";
    Panel1->setVisible(needed);
    Panel2->setVisible(!needed);
    if (!needed)
        return;
    // An earlier load may have left currentResident or the four methods disabled, so all boxes
    // start enabled before the rules below are applied again.
    for (QCheckBox* b : boxes())
        b->setEnabled(true);
    bool otherService = !ex::endorsement.text(settings()).isEmpty();
    // Tracking counts as a conflicting service except for class "0" with size category "3"; there,
    // tracking alone leaves "Or Current Resident" available.
    const bool marketingParcels = mailClass == u"0" && jobdata::mailtype::sizeCategory.text(settings()) == u"3";
    if (ex::tracking.isTrue(settings()) && !marketingParcels)
        otherService = true;
    for (const jobdata::SettingsLine& line : ex::lines) {
        if (line.number >= 2 && line.number <= 10 && line.isTrue(settings()))
            otherService = true;
    }
    // "Or Current Resident" cannot go with an endorsement or an extra service. The box shows
    // unchecked; the saved line changes only when the user saves.
    currentResident->setEnabled(!otherService);
    currentResident->setChecked(!otherService && mu::orCurrentResident.isTrue(settings()));
    const std::array<QCheckBox*, 10> all = boxes();
    for (const jobdata::SettingsLine& line : mu::lines) {
        if (line.number >= 2)
            all[size_t(line.number - 1)]->setChecked(line.isTrue(settings()));
    }
    setMethodsEnabled(mu::acs.isTrue(settings()));
}

bool TmoveUpdateDlog::checkRules(bool speaking)
{
    bool any = false;
    // The four Address Change Service methods are not counted here, since they answer a follow-up
    // question and are not a way to comply by themselves.
    for (QCheckBox* b : {currentResident, directlyAcquired, acsAny, ncoa, accuracy, legal})
        any = any || b->isChecked();
    if (!any) {
        failGroup(speaking, QStringLiteral("Sorry, you must select at least one move update method."), moveUpdateLabel);
        return false;
    }
    if (acsAny->isChecked() && !acsFullService->isChecked() && !acsOneCode->isChecked() && !acsKeyline->isChecked()
        && !acsEndorsement->isChecked()) {
        failGroup(speaking,
                  QStringLiteral("Sorry, if you select Address Change Service, you must also indicate which type(s) of "
                                 "Address Change Service you used."),
                  acsAny);
        return false;
    }
    return true;
}

void TmoveUpdateDlog::writeFields()
{
    const std::array<QCheckBox*, 10> all = boxes();
    for (const jobdata::SettingsLine& line : mu::lines)
        line.set(settings(), all[size_t(line.number - 1)]->isChecked() ? QStringLiteral("t") : QStringLiteral("f"));
}

// The QPointer turns null by itself if the dialog is destroyed, so the static never keeps a
// dangling address between calls.
TmoveUpdateDlog& moveUpdateDlog(jobdata::Settings& settings)
{
    static QPointer<TmoveUpdateDlog> dialog;
    return keptWindow(dialog, nullptr, settings);
}

int moveUpdateCaller(jobdata::Settings& settings, bool wizardStep)
{
    return moveUpdateDlog(settings).showAs(wizardStep);
}

} // namespace app
