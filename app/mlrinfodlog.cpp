/*
 * Runs the mailer information dialog: the sender's identity, the return address, the office behind
 * the permit, meter or stamps, and the office where the mail is handed in. The fields are filled
 * from the settings, and the home ZIP code is then looked up to caption the two sorting-center
 * choices. Choosing one of those takes the sending city and state back out of its caption, so
 * caption wording and parsing depend on each other. The entries are checked by a rule function
 * that knows no widgets and names the failing field by its object name. Tag keeps the change
 * handlers quiet until loading is done.
 */
#include "app/mlrinfodlog.h"

#include "app/mainwindow.h"
#include "app/keptwindow.h"
#include "app/shell.h"
#include "forms/widgets.h"
#include "jobdata/context.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "presort/entryfacility.h"
#include "presort/zonechart.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace app {

namespace {

namespace mr = jobdata::mailer;

bool matches(const QString& text, const char* pattern)
{
    // The match may start anywhere in the text, so a pattern that must cover the whole entry needs
    // its own ^ and $.
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

// Accepts six digits, or nine digits of which the first is 9: 123456 and 912345678 pass, 812345678
// and 1234567 do not. An empty id fails too, so callers test for empty first where a blank is
// allowed or has its own message.
bool validMid(const QString& id)
{
    return matches(id, "^\\d{6}$") || matches(id, "^9\\d{8}$");
}

const QString digits = QStringLiteral("1234567890");

// Where a captioned field stands: its top, the caption's width and the field's.
struct FieldPlace {
    // Relative to the parent panel. The caption is set 3 points lower than this, so that its text
    // lines up with the text in the field.
    int y;
    int captionWidth;
    int fieldWidth;
};

// A caption and its edit field beside it, in the panel's small type.
QLineEdit* captionedField(QWidget* parent, const QString& caption, const QString& name, FieldPlace place,
                          const QString& allowed, int maxLength, bool upperCase)
{
    // The caption starts at x 10 and the field 4 points after the caption's end. With the place
    // {60, 250, 110} the caption stands at (10, 63) and the field at (264, 60), ending at x 374.
    forms::textLabel(parent, caption, QRect(10, place.y + 3, place.captionWidth, 20), forms::robotoFont(9),
                     forms::darkText);
    return settingsField(parent, name, QRect(14 + place.captionWidth, place.y, place.fieldWidth, 22), allowed,
                         maxLength, upperCase);
}

// Carries its own full stop, so the messages that end with it add none.
const QString permitOffice = QStringLiteral(
    " of the post office where your permit is held (if paying by permit), your meter was licensed (if paying by "
    "meter) or your stamps were issued (if using stamps).");

} // namespace

// Tests the entries in a fixed order and returns the first failure, so later tests may rely on
// earlier ones. The second member of a failure is the object name of the field at fault; it must
// match, upper and lower case included, the name given when the field was built, because
// checkRules() finds the field by it.
RuleFailure checkMailerRules(const MailerEntry& e)
{
    // Has no full stop, because one message goes on after it with "must have five digits".
    const QString sendingOffice = QStringLiteral(" of the post office at which you are sending your mail");
    if (e.mailerId.isEmpty())
        return {QStringLiteral("Sorry, you must enter your USPS Mailer ID."), QStringLiteral("MailerID")};
    if (!validMid(e.mailerId))
        return {QStringLiteral("Sorry, your Mailer ID must be a either 6-digit number or 9-digit number starting with 9."),
                QStringLiteral("MailerID")};
    // The owner's id is optional: blank passes, but anything entered has to have the same form as
    // the mailer's own id.
    if (!e.ownerMid.isEmpty() && !validMid(e.ownerMid))
        return {QStringLiteral("Sorry, the mail owner Mailer ID must be a either 6-digit number or 9-digit number "
                               "starting with 9."),
                QStringLiteral("ownerMid")};
    if (!e.ownerMid.isEmpty() && e.ownerMid == e.mailerId)
        return {QStringLiteral("Sorry, the Mailer ID you enter for another organization cannot be the same as your own "
                               "Mailer ID."),
                QStringLiteral("ownerMid")};
    // An empty ZIP code fails the pattern as well, so one test covers both cases and the message
    // is chosen afterwards.
    if (!matches(e.homeZip, "^\\d{5}$"))
        return {e.homeZip.isEmpty() ? QStringLiteral("Sorry, you must enter your home zip code.")
                                    : QStringLiteral("Sorry, your home zip code must have five digits."),
                QStringLiteral("homeZip")};
    if (!matches(e.mlrZip, "^\\d{5}$"))
        return {e.mlrZip.isEmpty() ? QStringLiteral("Sorry, you must enter the zip code") + sendingOffice + u'.'
                                   : QStringLiteral("Sorry, the zip code") + sendingOffice
                                         + QStringLiteral(" must have five digits."),
                QStringLiteral("MlrZip")};
    if (e.mlrCity.isEmpty())
        return {QStringLiteral("Sorry, you must enter the city") + sendingOffice + u'.', QStringLiteral("MlrCity")};
    // Exactly two capital letters pass. The permit office's state and ZIP code further down are
    // tested by length only.
    if (!matches(e.mlrState, "^[A-Z][A-Z]$"))
        return {QStringLiteral("Sorry, you must enter the state") + sendingOffice + u'.', QStringLiteral("MlrState")};
    // The last line is the only part of the return address that is required.
    if (e.return4.isEmpty())
        return {QStringLiteral("Sorry, you must you must fill in the last line of your return address (city, state, "
                               "zip).\r\rYou may leave any other line blank if you have fewer than 4 lines in your return "
                               "address.\r\rZelmoro will remove blank lines when it prints your labels."),
                QStringLiteral("return4")};
    if (e.permitCity.isEmpty())
        return {QStringLiteral("Sorry, you must fill in the city") + permitOffice, QStringLiteral("permitcity")};
    if (e.permitState.size() < 2)
        return {QStringLiteral("Sorry, you must fill in the state") + permitOffice, QStringLiteral("permitstate")};
    if (e.permitZip.size() < 5)
        return {QStringLiteral("Sorry, you must fill in the zip code") + permitOffice, QStringLiteral("permitzip")};
    // The payment rules depend on the mail class. Class 1 needs a permit number or a meter serial
    // number; classes 3 and 4 need the permit number, and a meter number does not help there. Any
    // other class passes with both blank.
    if (e.permitNumber.isEmpty() && e.meterSerial.isEmpty() && e.mailClass == u"1")
        return {QStringLiteral("Sorry, you must fill in your permit number or the serial number of your postage meter. "
                               "First Class Package Service postage must be paid by permit or meter."),
                QStringLiteral("permitnumber")};
    if (e.permitNumber.isEmpty() && e.mailClass == u"3")
        return {QStringLiteral("Sorry, since you are mailing Bound Printed Matter, you must fill in your permit number. "
                               "Bound Printed Matter postage can be paid only by using a permit."),
                QStringLiteral("permitnumber")};
    if (e.permitNumber.isEmpty() && e.mailClass == u"4")
        return {QStringLiteral("Sorry, since you are mailing Parcel Select Lightweight, you must fill in your permit "
                               "number. Parcel Select Lightweight postage can be paid only by using a permit."),
                QStringLiteral("permitnumber")};
    // An empty message is how callers recognize that every rule is met.
    return {};
}

TMlrInfoDlog::TMlrInfoDlog(jobdata::Context& context, QWidget* parent)
    : SettingsDialog(context.settings, &jobdata::Settings::mailerList,
                     {QStringLiteral(" - Mailer Information"), QStringLiteral("mailer.html"),
                      QStringLiteral("You and Your Post Office"),
                      QStringLiteral("Zelmoro needs to know about your mailing to prepare it correctly."), true, true},
                     parent),
      m_context(context)
{
    setObjectName(QStringLiteral("MlrInfoDlog"));
    // Both panels have to be built before the connections below, which use homeZip and MlrSend.
    labelInformationPanel();
    postOfficePanel();

    // The look-up follows the ZIP code: it runs when the field holds five digits that differ from
    // those looked up last, so neither each key nor leaving for Cancel warns again.
    connect(homeZip, &QLineEdit::textChanged, this, [this] {
        // Text set while loading is ignored here; loadFields() starts the look-up itself once
        // everything is filled. If 80202 was looked up, deleting and retyping its last digit
        // starts no second look-up, since the four-digit stage leaves m_lookedUp alone.
        if (Tag == Loaded && homeZip->text() != m_lookedUp)
            PostOfficeSetup();
    });
    // The signal comes for the button switched off as well as for the one switched on, so only the
    // latter is handled. It also comes when code checks a button, so loading passes through
    // MlrSendClick() too.
    connect(MlrSend, &QButtonGroup::idToggled, this, [this](int code, bool on) {
        if (on)
            MlrSendClick(code);
    });
}

void TMlrInfoDlog::labelInformationPanel()
{
    const QColor text = forms::darkText;
    QWidget* p1 = forms::panel(content, QStringLiteral("Panel1"), QRect(34, 75, 450, 503));
    forms::textLabel(p1, QStringLiteral("Information for the Shipping Labels and USPS File"), QRect(10, 6, 430, 20),
                     forms::robotoFont(11, true), text);
    JobID = captionedField(p1, QStringLiteral("Job ID (if you want to name this mailing):"), QStringLiteral("JobID"),
                           {32, 250, 170}, {}, 20, false);
    MailerID = captionedField(p1, QStringLiteral("Your USPS Mailer ID:"), QStringLiteral("MailerID"), {60, 250, 110},
                              digits, 9, false);
    forms::textLabel(p1,
                     QStringLiteral("If you are mailing for another organization, and you want that organization to be "
                                    "able to see tracking files through the USPS Business Customer Gateway, enter their "
                                    "Mailer ID here (requires USPS approval): "),
                     QRect(10, 88, 310, 60), forms::robotoFont(8), text, true);
    ownerMid = settingsField(p1, QStringLiteral("ownerMid"), QRect(330, 104, 110, 22), {}, 9);
    forms::textLabel(p1, QStringLiteral("What is your return address:"), QRect(10, 152, 430, 20), forms::robotoFont(9, true),
                     text);
    // The four lines of the return address, one under the other.
    const std::pair<QLineEdit* TMlrInfoDlog::*, const char*> returnLines[] = {
        {&TMlrInfoDlog::return1, "Organization:"},
        {&TMlrInfoDlog::return2, "Address 1:"},
        {&TMlrInfoDlog::return3, "Address 2 (if any):"},
        {&TMlrInfoDlog::return4, "City State Zip:"}};
    // The tops are 174, 200, 226 and 252, and the object names run from return1 to return4. The
    // rule for the last address line refers to return4, so the numbering has to stay in step with
    // the table.
    for (int n = 0; n < 4; ++n)
        this->*returnLines[n].first =
            captionedField(p1, QString::fromLatin1(returnLines[n].second), QStringLiteral("return") + QString::number(n + 1),
                           {174 + 26 * n, 120, 300}, {}, 40, true);
    permitOfficeFields(p1);
}

void TMlrInfoDlog::permitOfficeFields(QWidget* p1)
{
    const QColor text = forms::darkText;
    const QFont small = forms::robotoFont(9);
    forms::textLabel(p1,
                     QStringLiteral("What post office issued your permit, meter license, or precancelled stamps, as "
                                    "applicable for this mailing?"),
                     QRect(10, 286, 430, 36), forms::robotoFont(9, true), text, true);
    permitcity = captionedField(p1, QStringLiteral("City:"), QStringLiteral("permitcity"), {326, 40, 170}, {}, 20, true);
    forms::textLabel(p1, QStringLiteral("State:"), QRect(232, 329, 40, 20), small, text);
    permitstate = settingsField(p1, QStringLiteral("permitstate"), QRect(272, 326, 36, 22), {}, 2, true);
    forms::textLabel(p1, QStringLiteral("Zip:"), QRect(318, 329, 30, 20), small, text);
    permitzip = settingsField(p1, QStringLiteral("permitzip"), QRect(348, 326, 70, 22), {}, 5, true);
    permitnumber = captionedField(p1, QStringLiteral("Permit number, if paying by permit:"),
                                  QStringLiteral("permitnumber"), {366, 230, 140}, {}, 10, true);
    meterSerial = captionedField(p1, QStringLiteral("Meter serial #, if paying by meter:"), QStringLiteral("meterSerial"),
                                 {396, 230, 180}, {}, 20, true);
}

void TMlrInfoDlog::postOfficePanel()
{
    const QColor text = forms::darkText;
    const QFont small = forms::robotoFont(9);
    const QFont bold = forms::robotoFont(9, true);
    QWidget* p2 = forms::panel(content, QStringLiteral("Panel2"), QRect(498, 75, 450, 503));
    forms::textLabel(p2, QStringLiteral("Post Office Where You Will Submit Your Shipment"), QRect(10, 6, 430, 20),
                     forms::robotoFont(11, true), text);
    forms::textLabel(p2,
                     QStringLiteral("You sometimes get an extra postage discount for taking your mail to a USPS sorting "
                                    "center instead of to a regular post office. Zelmoro automatically applies any "
                                    "discounts based on the post office you indicate here. (Not applicable to First Class "
                                    "mailings.) "),
                     QRect(10, 30, 430, 64), forms::robotoFont(8), text, true);
    forms::textLabel(p2, QStringLiteral("What is YOUR zip code? "), QRect(10, 101, 170, 20), bold, text);
    homeZip = settingsField(p2, QStringLiteral("homeZip"), QRect(180, 98, 70, 22), digits, 5);
    forms::textLabel(p2, QStringLiteral("(All 5 digits required)"), QRect(258, 101, 180, 20), small, text);
    // This text stands only until a home ZIP code is found; PostOfficeSetup() then replaces it
    // with the facility's name and ZIP prefixes, which is why the label is kept in a member.
    scfLabel = forms::textLabel(p2,
                                QStringLiteral("If you mail from the: YOUR SCF Sectional Center Facility, you will get an "
                                               "extra postage discount for trays/sacks (other than mixed) sorted to zips "
                                               "beginning with the following 3-digits:"),
                                QRect(24, 128, 401, 156), forms::robotoFont(8), text, true);
    scfLabel->setObjectName(QStringLiteral("scfLabel"));
    entryChoiceBox(p2);
    forms::textLabel(p2, QStringLiteral("Enter the zip of post office you selected:"), QRect(10, 438, 260, 20), bold, text);
    MlrZip = settingsField(p2, QStringLiteral("MlrZip"), QRect(270, 435, 70, 22), digits, 5);
    forms::textLabel(p2, QStringLiteral("(All 5 digits required)"), QRect(270, 462, 170, 20), small, text);
}

void TMlrInfoDlog::entryChoiceBox(QWidget* p2)
{
    const QColor text = forms::darkText;
    const QFont small = forms::robotoFont(9);
    MlrSendBox = new QGroupBox(QStringLiteral("What post office will you mail from?"), p2);
    MlrSendBox->setObjectName(QStringLiteral("MlrSend"));
    MlrSendBox->setFont(forms::robotoFont(9, true));
    MlrSendBox->setGeometry(10, 290, 430, 130);
    // The button ids are the codes stored in the settings: 0 for a regular post office, 1 for the
    // SCF and 2 for the NDC or ASF. Renumbering them would change the meaning of saved settings.
    MlrSend = new QButtonGroup(this);
    const auto choice = [&](int code, const QString& name, const QString& caption, int y, int width) {
        auto* b = new QRadioButton(caption, MlrSendBox);
        b->setObjectName(name);
        b->setFont(small);
        b->setGeometry(8, y, width, 20);
        MlrSend->addButton(b, code);
        return b;
    };
    local = choice(0, QStringLiteral("local"), QStringLiteral("a regular post office"), 24, 160);
    forms::textLabel(MlrSendBox, QStringLiteral("City:"), QRect(170, 26, 34, 20), small, text);
    // City and state are children of the group box, not of the panel. checkRules() still finds
    // them, since findChild searches nested children as well.
    MlrCity = settingsField(MlrSendBox, QStringLiteral("MlrCity"), QRect(204, 22, 130, 22), {}, 0, true);
    forms::textLabel(MlrSendBox, QStringLiteral("State:"), QRect(340, 26, 40, 20), small, text);
    MlrState = settingsField(MlrSendBox, QStringLiteral("MlrState"), QRect(380, 22, 36, 22), {}, 2, true);
    // The SCF and NDC choices are captioned when the home ZIP code is looked up.
    scf = choice(1, QStringLiteral("scf"), QString(), 58, 414);
    ndc = choice(2, QStringLiteral("ndc"), QString(), 90, 414);
}

// Fills the fields in an order that matters: Tag is read for the Back button before it is set to
// Loaded, and the look-up comes last because it needs the home ZIP code and the chosen office in
// place.
void TMlrInfoDlog::loadFields()
{
    MlrCity->setText(mr::postOfficeCity.text(settings()));
    MlrState->setText(mr::postOfficeState.text(settings()));
    MlrZip->setText(mr::postOfficeZip.text(settings()));
    // Blank or non-numeric text converts to 0, the code of a regular post office. The button's
    // signal arrives while Tag is not yet Loaded, which keeps MlrSendClick() from clearing the
    // city and state filled in above.
    checkCode(MlrSend, mr::entryKind.text(settings()).toInt());
    JobID->setText(mr::jobId.text(settings()));
    MailerID->setText(mr::mailerId.text(settings()));
    ownerMid->setText(mr::ownerMailerId.text(settings()));
    homeZip->setText(mr::homeZip.text(settings()));
    return1->setText(mr::returnName.text(settings()));
    return2->setText(mr::returnAddress1.text(settings()));
    return3->setText(mr::returnAddress2.text(settings()));
    return4->setText(mr::returnCityStZip.text(settings()));
    permitcity->setText(mr::permitCity.text(settings()));
    permitstate->setText(mr::permitState.text(settings()));
    permitzip->setText(mr::permitZip.text(settings()));
    permitnumber->setText(mr::permitNumber.text(settings()));
    meterSerial->setText(mr::meterSerial.text(settings()));
    const QString mailClass = jobdata::mailtype::mailClass.text(settings());
    // A meter number can be typed only for classes 0 and 1. In the other classes the disabled
    // field keeps its loaded text, which writeFields() stores again unchanged.
    meterSerial->setEnabled(mailClass == u"0" || mailClass == u"1");
    // During a USPS test-label run the step goes forward only.
    backBtn->setVisible(Tag == WizardStep && !m_testRun);
    // Forgetting the last ZIP code lets a reopened dialog look up the same one again when it is
    // retyped.
    m_lookedUp.clear();
    Tag = Loaded;
    PostOfficeSetup();
}

// Looks up the facilities for the home ZIP code, then rewrites the explanation, the captions of
// the two sorting-center choices and, through citystatesetup(), the sending city and state. Fewer
// or more than five digits end it at once, with no warning, as the user may still be typing.
void TMlrInfoDlog::PostOfficeSetup()
{
    const QString z = homeZip->text();
    if (!QRegularExpression(QStringLiteral("^\\d{5}$")).match(z).hasMatch())
        return;
    // Noted before the result is known, so a ZIP code that is not found is remembered too and does
    // not warn again when its last digit is retyped.
    m_lookedUp = z;
    const presort::EntryFacilities f = presort::lookUpEntryFacilities(m_context.references, z);
    if (!f.valid) {
        platform::warning(QStringLiteral("Sorry, ") + z + QStringLiteral(" is not a valid home zip code."));
        homeZip->setFocus();
        return;
    }
    // No blank is added between the name and the words after it, so the look-up's name has to
    // bring its own trailing blank, as in "DENVER CO ". citystatesetup() counts on that character
    // as well.
    QString label = QStringLiteral("If you mail from the ") + f.scfName
                    + QStringLiteral("Sectional Center Facility (SCF), you may get an extra postage discount for sacks "
                                     "(other than mixed) sorted to zips that begin with the following 3-digits:")
                    + QStringLiteral("\n  ") + f.scfPrefixes + u'.';
    // This caption is data as well as text: citystatesetup() cuts city and state out of it by
    // position. The 4 characters before the name and the 21 after it must keep their lengths, or
    // the offsets there must change with them.
    scf->setText(QStringLiteral("the ") + f.scfName + QStringLiteral(" SCF (sorting center)"));
    using Kind = presort::EntryFacilities::Kind;
    if (f.kind == Kind::None) {
        // This caption is 27 characters long, one short of what citystatesetup() needs for a city,
        // so choosing it leaves the city blank and the rules then ask for one.
        ndc->setText(QStringLiteral("No dndc discount for ") + z + u'.');
    } else {
        const bool asf = f.kind == Kind::Asf;
        // " ASF" and " NDC" are as long as " SCF", so the same offsets serve all three kinds of
        // facility.
        ndc->setText(QStringLiteral("the ") + f.facilityName + (asf ? QStringLiteral(" ASF") : QStringLiteral(" NDC"))
                     + QStringLiteral(" (sorting center)"));
        label += QStringLiteral("\nYou can also get a discount if you mail from the ") + f.facilityName
                 + (asf ? QStringLiteral("Auxiliary Service Facility (ASF).") : QStringLiteral("Network Distribution Center (NDC)."))
                 + QStringLiteral(" This discount will be smaller than the SCF discount, but will apply to more zips. "
                                  "Check with USPS for details.");
    }
    scfLabel->setText(label);
    // Has to follow the new captions, because it reads the one belonging to the chosen button.
    citystatesetup();
}

// Opens city and state for typing when a regular post office, or nothing, is chosen. For a sorting
// center it locks both and derives them from the button's caption.
void TMlrInfoDlog::citystatesetup()
{
    const int code = MlrSend->checkedId();
    if (code != 1 && code != 2) {
        MlrCity->setEnabled(true);
        MlrState->setEnabled(true);
        return;
    }
    MlrCity->setEnabled(false);
    MlrState->setEnabled(false);
    const QString t = MlrSend->button(code)->text();
    const int length = int(t.size());
    // Example: the name "DENVER CO " gives a caption of 4 + 10 + 21 = 35 characters. The city is
    // the 7 characters from position 4, "DENVER " with its blank, and the state the 2 characters
    // from position 11, "CO". A caption still empty gives two blanks.
    MlrCity->setText(length - 28 > 0 ? t.mid(4, length - 28) : QString());
    MlrState->setText(length - 24 >= 0 && length >= 24 ? t.mid(length - 24, 2) : QString());
}

void TMlrInfoDlog::MlrSendClick(int code)
{
    // The old city and state may have come from a sorting center's caption, so a user who switches
    // to a regular post office starts with empty fields. During loading they are the saved values
    // and must stay.
    if (code == 0 && Tag == Loaded) {
        MlrCity->clear();
        MlrState->clear();
    }
    citystatesetup();
}

bool TMlrInfoDlog::checkRules(bool speaking)
{
    // The values are matched to the members by position and are all strings, so two in the wrong
    // order would still compile and only make the rules test the wrong field. The mail class comes
    // from the settings, as this dialog has no field for it.
    MailerEntry e{MailerID->text(),    ownerMid->text(),    homeZip->text(),      MlrZip->text(),
                  MlrCity->text(),     MlrState->text(),    return4->text(),      permitcity->text(),
                  permitstate->text(), permitzip->text(),   permitnumber->text(), meterSerial->text(),
                  jobdata::mailtype::mailClass.text(settings())};
    const RuleFailure failure = checkMailerRules(e);
    if (failure.message.isEmpty())
        return true;
    fail(speaking, failure.message, findChild<QLineEdit*>(failure.field));
    return false;
}

// The counterpart of loadFields(): a field added to one has to be added to the other. It stores
// the text as it stands and checks nothing. Note the shifted numbers: return1 is the name, so
// return2 goes to returnAddress1.
void TMlrInfoDlog::writeFields()
{
    mr::postOfficeCity.set(settings(), MlrCity->text());
    mr::postOfficeState.set(settings(), MlrState->text());
    mr::postOfficeZip.set(settings(), MlrZip->text());
    mr::entryKind.set(settings(), QString::number(checkedCode(MlrSend)));
    mr::jobId.set(settings(), JobID->text());
    mr::mailerId.set(settings(), MailerID->text());
    mr::ownerMailerId.set(settings(), ownerMid->text());
    mr::homeZip.set(settings(), homeZip->text());
    mr::returnName.set(settings(), return1->text());
    mr::returnAddress1.set(settings(), return2->text());
    mr::returnAddress2.set(settings(), return3->text());
    mr::returnCityStZip.set(settings(), return4->text());
    mr::permitCity.set(settings(), permitcity->text());
    mr::permitState.set(settings(), permitstate->text());
    mr::permitZip.set(settings(), permitzip->text());
    mr::permitNumber.set(settings(), permitnumber->text());
    mr::meterSerial.set(settings(), meterSerial->text());
}

// The zone chart is installed from the settings, so this has to come after the new values are
// written.
void TMlrInfoDlog::afterSave()
{
    presort::InstallLocalZoneChart(m_context.references, m_context.settings);
}

TMlrInfoDlog& mlrInfoDlog(jobdata::Context& context)
{
    // A QPointer turns null when its dialog is destroyed, so the static never holds a dangling
    // pointer between calls.
    static QPointer<TMlrInfoDlog> dialog;
    return keptWindow(dialog, nullptr, context);
}

int MailerInfoCaller(jobdata::Context& context, bool wizardStep, bool testRun)
{
    TMlrInfoDlog& dialog = mlrInfoDlog(context);
    // Set before the dialog is shown, because loadFields() uses the test-run state to decide
    // whether Back is visible. A test run is shown as a wizard step even when wizardStep is false.
    dialog.setTestRun(testRun);
    return dialog.showAs(wizardStep || testRun);
}

} // namespace app
