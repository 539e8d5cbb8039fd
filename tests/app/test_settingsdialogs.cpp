// The settings dialogs: the rules of the mailing categories and mailer dialogs as plain logic, and
// the dialogs themselves offscreen as the user meets them (loading, pointing at a bad field,
// saving, Back, Cancel, a save that fails).
#include "app/extrasdlog.h"
#include "app/mailtypedlog.h"
#include "app/mainwindow.h"
#include "app/mlrinfodlog.h"
#include "app/moveupdatedlog.h"
#include "app/prefdlog.h"
#include "app/statementdlog.h"
#include "jobdata/settingslines.h"
#include "presort/entryfacility.h"
#include "settingsfixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QWindow>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using app::MailTypeEntry;
using app::SettingsDialog;
using settingstest::DialogDriver;
using shelltest::processUntil;

// Sends keys to a field as the keyboard would: the old text selected and erased, then each character.
void key(QWidget* widget, int code, const QString& text = {})
{
    // sendEvent delivers the event before it returns, so the field has already changed when key()
    // ends. The widget needs neither the keyboard focus nor an active window.
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

void typeInto(QLineEdit* field, const QString& text)
{
    // The old text goes by a Backspace over the selection instead of clear(), so the field's key
    // handling and edit signals run as they do for a user. An empty text leaves just the erasing,
    // which is how the tests below empty a field.
    field->selectAll();
    key(field, Qt::Key_Backspace);
    // The key code comes from the upper case letter, as Qt numbers its letter keys, while the text
    // keeps the case typed: "m" is sent as Key_M with the text "m".
    for (QChar c : text)
        key(field, c.toUpper().unicode(), QString(c));
}

// ---- the mailing categories rules ----

struct Heard {
    QStringList said;       // "field: message", "field" after a question answered No
    QStringList questions;  // the first words of each question asked
};

// Runs the rules with a voice that records instead of opening message boxes. Answers are used up
// from the front, one for each question, and pass receives the verdict when the caller wants it.
Heard runMailTypeRules(const MailTypeEntry& entry, QStringList answers, bool* pass = nullptr)
{
    Heard heard;
    app::RuleVoice voice;
    voice.fail = [&](const QString& message, const QString& field) {
        // A failure without a message is noted as the bare field name, so the list tells a
        // question answered No from a rule that spoke.
        heard.said.append(message.isEmpty() ? field : field + QStringLiteral(": ") + message);
    };
    voice.confirm = [&](const QString& question) {
        // The cut is at the first full stop, even one inside a decimal number, which is why lightQ
        // below ends in "less than 0". Without a full stop indexOf gives -1 and left(-1) keeps the
        // whole question.
        heard.questions.append(question.left(question.indexOf(u'.')));
        // With no answer left the question counts as refused, so a question a case did not foresee
        // shows up both in the questions and as a failure.
        return !answers.isEmpty() && answers.takeFirst() == u"OK";
    };
    const bool passed = app::checkMailTypeRules(entry, voice);
    if (pass)
        *pass = passed;
    return heard;
}

// Marketing Mail other parcels, irregular, 8 ounces, a 70-pound sack and a serial number: passes.
MailTypeEntry goodEntry()
{
    MailTypeEntry e;
    e.mailClass = 0;
    e.sizeCategory = 4;
    e.machinability = 1;
    e.weight = QStringLiteral("8");
    // An empty stack count passes here because the stack field does not count as shown: the rule
    // applies to a shown field alone, as the pair of stack cases below proves.
    e.stack = QString();
    e.sack = QStringLiteral("70");
    e.serialNo = QStringLiteral("1");
    e.serialShown = true;
    return e;
}

// The expected texts carry the field name in front, in the form runMailTypeRules records them.
const QString filledIn = QStringLiteral("PcWt: Sorry, the weight of each piece must be filled in.");
const QString sackFilled =
    QStringLiteral("sackMax: Sorry, \"What is the most weight you want to carry in any sack?\" must be filled in.");
const QString sackOver =
    QStringLiteral("sackMax: Sorry, \"What is the most weight you want to carry in any sack?\" cannot exceed 70 pounds.");
const QString sackUnder =
    QStringLiteral("sackMax: Sorry, \"What is the most weight you want to carry in any sack?\" must be at least 25 pounds.");
const QString stackEmpty = QStringLiteral("stack: Sorry, \"How many pieces are in that stack?\" must be filled in.");
// The common tail of the 16-ounce messages. It stops before the name of the mail class, which each
// case adds for itself.
const QString advice = QStringLiteral(
    "\r\rIf your mail is a book, catalog, or similar bound material, consider using Bound Printed Matter instead of ");
// These three are beginnings of questions, cut where runMailTypeRules cuts them. Changing the
// wording of a question before its first full stop means changing them too.
const QString lightQ = QStringLiteral("You have entered a weight less than 0");
const QString fiveQ = QStringLiteral("A machinable parcel weighing less than 5 oz");
const QString sixQ = QStringLiteral("A machinable parcel weighing at least 5 oz");

TEST(MailTypeRules, EachRuleSaysItsMessageAndPointsAtItsField)
{
    // One row: a change made to a fresh good entry, the answers given to its questions, and the
    // failures and questions expected in the order they arise.
    struct Case {
        const char* what;
        std::function<void(MailTypeEntry&)> change;
        QStringList answers;
        QStringList said;
        QStringList questions;
    };
    // The rows stand on both sides of the limits: a sack of 25 or 70 pounds passes, 24 and 71 are
    // told. A machinable Marketing Mail parcel needs 3.5 ounces; once the entry is marked changed,
    // 4 ounces asks the five-ounce question, 5.5 asks the other one and 6 asks nothing. Bound
    // Printed Matter passes at 240 ounces and fails at 240.5. A stack failure does not end the
    // check, so an empty weight is told after it.
    const Case cases[] = {
        {"all good", [](MailTypeEntry&) {}, {}, {}, {}},
        {"stack shown and empty", [](MailTypeEntry& e) { e.stackShown = true; }, {}, {stackEmpty}, {}},
        {"stack hidden and empty", [](MailTypeEntry& e) { e.stackShown = false; }, {}, {}, {}},
        {"sack empty", [](MailTypeEntry& e) { e.sack.clear(); }, {}, {sackFilled}, {}},
        {"sack 71", [](MailTypeEntry& e) { e.sack = QStringLiteral("71"); }, {}, {sackOver}, {}},
        {"sack 24, Parcel Select Lightweight",
         [](MailTypeEntry& e) { e.sack = QStringLiteral("24"); e.mailClass = 4; }, {}, {sackUnder}, {}},
        {"sack 25", [](MailTypeEntry& e) { e.sack = QStringLiteral("25"); }, {}, {}, {}},
        {"weight empty", [](MailTypeEntry& e) { e.weight.clear(); }, {}, {filledIn}, {}},
        {"weight 0", [](MailTypeEntry& e) { e.weight = QStringLiteral("0"); }, {}, {filledIn}, {}},
        {"weight 1.2.3", [](MailTypeEntry& e) { e.weight = QStringLiteral("1.2.3"); }, {}, {filledIn}, {}},
        {"weight a lone point", [](MailTypeEntry& e) { e.weight = QStringLiteral("."); }, {}, {filledIn}, {}},
        {"empty stack and empty weight both told",
         [](MailTypeEntry& e) { e.stackShown = true; e.weight.clear(); }, {}, {stackEmpty, filledIn}, {}},
        {"empty weight skips the serial rule",
         [](MailTypeEntry& e) { e.weight.clear(); e.serialNo.clear(); }, {}, {filledIn}, {}},
        {"0.05 answered OK", [](MailTypeEntry& e) { e.weight = QStringLiteral("0.05"); }, {"OK"}, {}, {lightQ}},
        {"0.05 answered No", [](MailTypeEntry& e) { e.weight = QStringLiteral("0.05"); }, {"No"}, {"PcWt"}, {lightQ}},
        {"Marketing Parcels at 16", [](MailTypeEntry& e) { e.sizeCategory = 3; e.weight = QStringLiteral("16"); }, {},
         {QStringLiteral("PcWt: Sorry, Marketing Mail pieces must weigh less than 16 ounces.") + advice
          + QStringLiteral("Marketing Mail.")},
         {}},
        {"Marketing Parcels at 15.9 skip the machinable rules",
         [](MailTypeEntry& e) { e.sizeCategory = 3; e.weight = QStringLiteral("1"); e.machinability = 0; }, {}, {}, {}},
        {"machinable 3.4 and an empty serial: both told",
         [](MailTypeEntry& e) { e.machinability = 0; e.weight = QStringLiteral("3.4"); e.serialNo.clear(); }, {},
         {QStringLiteral("machsort: Sorry, Machinable parcels must weigh at least 3.5 ounces.\r\rPlease choose Irregular "
                         "instead of Machinable.")},
         {}},
        // The boundary: 3.5 ounces is heavy enough for a machinable parcel, 3.49 is not.
        {"machinable 3.5 unchanged: allowed",
         [](MailTypeEntry& e) { e.machinability = 0; e.weight = QStringLiteral("3.5"); }, {}, {}, {}},
        {"machinable 3.49",
         [](MailTypeEntry& e) { e.machinability = 0; e.weight = QStringLiteral("3.49"); }, {},
         {QStringLiteral("machsort: Sorry, Machinable parcels must weigh at least 3.5 ounces.\r\rPlease choose Irregular "
                         "instead of Machinable.")},
         {}},
        {"machinable 4 unchanged: no question",
         [](MailTypeEntry& e) { e.machinability = 0; e.weight = QStringLiteral("4"); }, {}, {}, {}},
        {"machinable 4 changed, answered No",
         [](MailTypeEntry& e) { e.machinability = 0; e.weight = QStringLiteral("4"); e.changed = true; }, {"No"},
         {"PcWt"}, {fiveQ}},
        {"machinable 5.5 changed, answered OK",
         [](MailTypeEntry& e) { e.machinability = 0; e.weight = QStringLiteral("5.5"); e.changed = true; }, {"OK"}, {},
         {sixQ}},
        {"machinable 6 changed: no question",
         [](MailTypeEntry& e) { e.machinability = 0; e.weight = QStringLiteral("6"); e.changed = true; }, {}, {}, {}},
        {"First-Class machinable 2 changed skips the machinable rules",
         [](MailTypeEntry& e) { e.mailClass = 1; e.machinability = 0; e.weight = QStringLiteral("2"); e.changed = true; },
         {}, {}, {}},
        {"Marketing Mail 16",
         [](MailTypeEntry& e) { e.weight = QStringLiteral("16"); }, {},
         {QStringLiteral("PcWt: Sorry, Marketing Mail mail must weigh less than 16 ounces.") + advice
          + QStringLiteral("Marketing Mail.")},
         {}},
        {"First-Class 16",
         [](MailTypeEntry& e) { e.mailClass = 1; e.weight = QStringLiteral("16"); }, {},
         {QStringLiteral("PcWt: Sorry, First Class Package Service parcels must weigh less than 16 ounces.") + advice
          + QStringLiteral("First Class.")},
         {}},
        {"Parcel Select Lightweight 16",
         [](MailTypeEntry& e) { e.mailClass = 4; e.weight = QStringLiteral("16"); }, {},
         {QStringLiteral("PcWt: Sorry, Parcel Select Lightweight mail must weigh less than 16 ounces.") + advice
          + QStringLiteral("Parcel Select Lightweight.")},
         {}},
        {"Bound Printed Matter 20", [](MailTypeEntry& e) { e.mailClass = 3; e.weight = QStringLiteral("20"); }, {}, {}, {}},
        {"Bound Printed Matter 240", [](MailTypeEntry& e) { e.mailClass = 3; e.weight = QStringLiteral("240"); }, {}, {},
         {}},
        {"Bound Printed Matter 240.5",
         [](MailTypeEntry& e) { e.mailClass = 3; e.weight = QStringLiteral("240.5"); }, {},
         {QStringLiteral("PcWt: Sorry, Bound Printed Matter pieces can weigh no more than 240 ounces (15 pounds).")}, {}},
        {"serial shown and empty", [](MailTypeEntry& e) { e.serialNo.clear(); }, {},
         {QStringLiteral("serialNo: Sorry, the starting serial number must be filled in.")}, {}},
        {"serial hidden and empty", [](MailTypeEntry& e) { e.serialNo.clear(); e.serialShown = false; }, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new entry for each row keeps one row's change from reaching the next.
        MailTypeEntry e = goodEntry();
        c.change(e);
        bool pass = false;
        const Heard heard = runMailTypeRules(e, c.answers, &pass);
        EXPECT_EQ(heard.said, c.said);
        EXPECT_EQ(heard.questions, c.questions);
        // The verdict must agree with what was said: a question answered No adds its field to the
        // list, so it fails the entry just as a message does.
        EXPECT_EQ(pass, c.said.isEmpty());
    }
}

TEST(MailTypeRules, TheFiveOunceQuestionHasItsWholeText)
{
    MailTypeEntry e = goodEntry();
    // Machinable, 4 ounces and changed are all needed to reach this question: the weight lies
    // between the 3.5-ounce minimum and 5 ounces, and an unchanged entry is not asked.
    e.machinability = 0;
    e.weight = QStringLiteral("4");
    e.changed = true;
    QString asked;
    // The voice is filled in member order, first fail and then confirm. Failures are dropped here
    // since the verdict below shows them, and returning true stands for OK.
    app::RuleVoice voice{[](const QString&, const QString&) {}, [&](const QString& q) {
                             asked = q;
                             return true;
                         }};
    EXPECT_TRUE(app::checkMailTypeRules(e, voice));
    EXPECT_EQ(asked, QStringLiteral("A machinable parcel weighing less than 5 oz. must be a paperboard or fiberboard box "
                                    "with the following dimensions:\r6 to 7 inches long;\r3.5 to 5 inches high; and,\r1.5 "
                                    "to 3 inches thick.\r\rIf your parcel does not meet these requirements, please choose "
                                    "Irregular instead of Machinable.\r\rClick OK to continue using Machinable, or click "
                                    "Cancel to change your setting."));
}

TEST(MailTypeRules, WeightsAreShownInPounds)
{
    // Ounces are divided by 16 and shown with four decimals: 40 gives 2.5000 and .8 gives 0.0500.
    // An empty or blank field gives a plain 0, while text that is no number, such as 1.2.3, gives
    // 0.0000.
    const std::pair<const char*, const char*> cases[] = {
        {"40", "(=2.5000 lbs.)"}, {"", "(=0 lbs.)"}, {"  ", "(=0 lbs.)"}, {"8.", "(=0.5000 lbs.)"},
        {".8", "(=0.0500 lbs.)"}, {"1.2.3", "(=0.0000 lbs.)"}};
    for (const auto& [ounces, shown] : cases)
        EXPECT_EQ(app::pcWtLbConvert(QString::fromLatin1(ounces)), QString::fromLatin1(shown)) << ounces;
}

// ---- the mailer rules ----

TEST(MailerRules, TheFirstFailedRuleIsToldAtItsField)
{
    // Builds an entry that passes, anew for each case. The mail owner's ID is left empty and still
    // passes, so that field is optional, and class 0 needs neither a permit nor a meter.
    const auto good = [] {
        app::MailerEntry e;
        e.mailerId = QStringLiteral("123456");
        e.homeZip = QStringLiteral("77001");
        e.mlrZip = QStringLiteral("77002");
        e.mlrCity = QStringLiteral("HOUSTON");
        e.mlrState = QStringLiteral("TX");
        e.return4 = QStringLiteral("HOUSTON TX 77001");
        e.permitCity = QStringLiteral("HOUSTON");
        e.permitState = QStringLiteral("TX");
        e.permitZip = QStringLiteral("77001");
        e.permitNumber = QStringLiteral("1234");
        e.mailClass = QStringLiteral("0");
        return e;
    };
    // The shared end of the three permit office messages, which differ in the word for city, state
    // or zip code.
    const QString office = QStringLiteral(
        " of the post office where your permit is held (if paying by permit), your meter was licensed (if paying by "
        "meter) or your stamps were issued (if using stamps).");
    // An empty field together with an empty message means that the entry passes.
    struct Case {
        const char* what;
        std::function<void(app::MailerEntry&)> change;
        QString field;
        QString message;
    };
    // A Mailer ID is six digits, or nine starting with 9: 912345678 passes and 812345678 is
    // refused. A state in lower case gets the same message as a missing one. Payment depends on
    // the class: class 1 takes a permit or a meter, while class 3 wants the permit even when a
    // meter is given.
    const Case cases[] = {
        {"all good", [](app::MailerEntry&) {}, {}, {}},
        {"no Mailer ID", [](app::MailerEntry& e) { e.mailerId.clear(); }, "MailerID",
         "Sorry, you must enter your USPS Mailer ID."},
        {"8 digits", [](app::MailerEntry& e) { e.mailerId = "12345678"; }, "MailerID",
         "Sorry, your Mailer ID must be a either 6-digit number or 9-digit number starting with 9."},
        {"9 digits starting with 8", [](app::MailerEntry& e) { e.mailerId = "812345678"; }, "MailerID",
         "Sorry, your Mailer ID must be a either 6-digit number or 9-digit number starting with 9."},
        {"9 digits starting with 9", [](app::MailerEntry& e) { e.mailerId = "912345678"; }, {}, {}},
        {"owner of 5 digits", [](app::MailerEntry& e) { e.ownerMid = "12345"; }, "ownerMid",
         "Sorry, the mail owner Mailer ID must be a either 6-digit number or 9-digit number starting with 9."},
        {"owner the same", [](app::MailerEntry& e) { e.ownerMid = "123456"; }, "ownerMid",
         "Sorry, the Mailer ID you enter for another organization cannot be the same as your own Mailer ID."},
        {"no home ZIP", [](app::MailerEntry& e) { e.homeZip.clear(); }, "homeZip",
         "Sorry, you must enter your home zip code."},
        {"home ZIP of 4", [](app::MailerEntry& e) { e.homeZip = "7700"; }, "homeZip",
         "Sorry, your home zip code must have five digits."},
        {"no office ZIP", [](app::MailerEntry& e) { e.mlrZip.clear(); }, "MlrZip",
         "Sorry, you must enter the zip code of the post office at which you are sending your mail."},
        {"office ZIP of 3", [](app::MailerEntry& e) { e.mlrZip = "770"; }, "MlrZip",
         "Sorry, the zip code of the post office at which you are sending your mail must have five digits."},
        {"no office city", [](app::MailerEntry& e) { e.mlrCity.clear(); }, "MlrCity",
         "Sorry, you must enter the city of the post office at which you are sending your mail."},
        {"state in lower case", [](app::MailerEntry& e) { e.mlrState = "tx"; }, "MlrState",
         "Sorry, you must enter the state of the post office at which you are sending your mail."},
        {"no last return line", [](app::MailerEntry& e) { e.return4.clear(); }, "return4",
         "Sorry, you must you must fill in the last line of your return address (city, state, zip).\r\rYou may leave any "
         "other line blank if you have fewer than 4 lines in your return address.\r\rZelmoro will remove blank lines when "
         "it prints your labels."},
        {"no permit city", [](app::MailerEntry& e) { e.permitCity.clear(); }, "permitcity",
         QStringLiteral("Sorry, you must fill in the city") + office},
        {"permit state of 1", [](app::MailerEntry& e) { e.permitState = "T"; }, "permitstate",
         QStringLiteral("Sorry, you must fill in the state") + office},
        {"permit ZIP of 4", [](app::MailerEntry& e) { e.permitZip = "7700"; }, "permitzip",
         QStringLiteral("Sorry, you must fill in the zip code") + office},
        {"First-Class with neither permit nor meter",
         [](app::MailerEntry& e) { e.mailClass = "1"; e.permitNumber.clear(); }, "permitnumber",
         "Sorry, you must fill in your permit number or the serial number of your postage meter. First Class Package "
         "Service postage must be paid by permit or meter."},
        {"First-Class with a meter alone",
         [](app::MailerEntry& e) { e.mailClass = "1"; e.permitNumber.clear(); e.meterSerial = "M1"; }, {}, {}},
        {"Bound Printed Matter without a permit",
         [](app::MailerEntry& e) { e.mailClass = "3"; e.permitNumber.clear(); e.meterSerial = "M1"; }, "permitnumber",
         "Sorry, since you are mailing Bound Printed Matter, you must fill in your permit number. Bound Printed Matter "
         "postage can be paid only by using a permit."},
        {"Parcel Select Lightweight without a permit",
         [](app::MailerEntry& e) { e.mailClass = "4"; e.permitNumber.clear(); }, "permitnumber",
         "Sorry, since you are mailing Parcel Select Lightweight, you must fill in your permit number. Parcel Select "
         "Lightweight postage can be paid only by using a permit."},
        {"Marketing Mail may pay with neither", [](app::MailerEntry& e) { e.permitNumber.clear(); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::MailerEntry e = good();
        c.change(e);
        // One failure comes back instead of a list, so a case that broke two rules would show just
        // one of them. A pass leaves both members empty.
        const app::RuleFailure failure = app::checkMailerRules(e);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.field, c.field);
    }
}

// ---- the facilities of a home ZIP code ----

class EntryFacilities : public settingstest::SettingsHome {};

TEST_F(EntryFacilities, TheKindOfTheSecondFacilityComesFromTheTables)
{
    // The first three digits pick the table lines: 77001 is looked up at 770, the index changed
    // further down to steer the result.
    presort::EntryFacilities houston = presort::lookUpEntryFacilities(context.references, QStringLiteral("77001"));
    ASSERT_TRUE(houston.valid);
    // The facility names end in a blank as the tables hold them. The mailer dialog shows them
    // unchanged, so the blank matters in its texts too.
    EXPECT_EQ(houston.scfName, QStringLiteral("HOUSTON TX "));
    EXPECT_EQ(houston.kind, presort::EntryFacilities::Kind::Ndc);
    EXPECT_EQ(houston.facilityName, QStringLiteral("DALLAS TX "));
    // Searching with the leading blank finds 770 at the start of an entry and not inside some
    // longer run of digits.
    EXPECT_TRUE(houston.scfPrefixes.contains(QStringLiteral(" 770"))) << houston.scfPrefixes.toStdString();

    // An ASF line above 0 names the ASF even where an NDC also serves the prefix.
    context.references.asfChart[770] = 1;
    presort::EntryFacilities asf = presort::lookUpEntryFacilities(context.references, QStringLiteral("77001"));
    EXPECT_EQ(asf.kind, presort::EntryFacilities::Kind::Asf);
    EXPECT_EQ(asf.facilityName, QStringLiteral("BUFFALO NY "));

    // With both lines at 0 no second facility serves the prefix, and the kind says so.
    context.references.ndcChart[770] = 0;
    context.references.asfChart[770] = 0;
    EXPECT_EQ(presort::lookUpEntryFacilities(context.references, QStringLiteral("77001")).kind, presort::EntryFacilities::Kind::None);

    // 00012 has five digits but belongs to no facility; the others have the wrong length or a
    // letter. In each case valid is false, which a caller has to look at before using the names.
    for (const char* bad : {"00012", "7700", "77001x", ""})
        EXPECT_FALSE(presort::lookUpEntryFacilities(context.references, QString::fromLatin1(bad)).valid) << bad;
}

// ---- the mailing categories dialog ----

class MailTypeDialog : public settingstest::SettingsHome {
protected:
    // A click is used instead of setChecked so that the dialog's click handling runs and adjusts
    // the other controls. A disabled button ignores click(), so a test has to enable it first by
    // its other choices.
    static void check(QButtonGroup* group, int code) { group->button(code)->click(); }
    static void type(QLineEdit* field, const QString& text) { typeInto(field, text); }
    app::TMailTypeDlog dialog{settings, mailing.category};
    // Holds the steps to run once a settings window is up. The callers return only when their
    // window closes, so a test queues its steps before it makes the call.
    DialogDriver driver;
};

TEST_F(MailTypeDialog, LoadsEverySavedLineAndSavesItBackOnOk)
{
    const QStringList lines{"", "3", "0", "4", "1", "159.9", "37", "45", "1", "1234", "0"};
    settings.mailtypeList.setLines(lines);
    // Starts at a value that no test expects from the caller, so a result that was never assigned
    // could not pass.
    int result = 9;
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMailTypeDlog&>(d);
        EXPECT_EQ(m.Mailclass->checkedId(), 3);
        EXPECT_EQ(m.PcWt->text(), QStringLiteral("159.9"));
        // 159.9 / 16 is 9.99375. The nearest float to 159.9 lies slightly below it, so the fourth
        // decimal rounds down to 9.9937; in double precision it would come out as 9.9938.
        EXPECT_EQ(m.PcWtLb->text(), QStringLiteral("(=9.9937 lbs.)"));   // in single precision
        EXPECT_EQ(m.stack->text(), QStringLiteral("37"));
        EXPECT_EQ(m.sackMax->text(), QStringLiteral("45"));
        EXPECT_EQ(m.serialNo->text(), QStringLiteral("1234"));
        EXPECT_TRUE(m.StackGroup->isVisible());
        EXPECT_FALSE(m.SizecatBox->isVisible());
        EXPECT_FALSE(m.Nonprofit->isEnabled());
        // The last argument of the caller decides the buttons: false shows the window alone with
        // OK, true shows it as a wizard step with Next.
        EXPECT_TRUE(m.okBtn->isVisible());
        EXPECT_FALSE(m.nextBtn->isVisible());
        EXPECT_EQ(m.windowTitle(), jobdata::programTitle + QStringLiteral(" - Mailing Categories"));
        // Just one field is edited, so the comparison of the whole file below also proves that the
        // other lines come back as they were loaded.
        type(m.serialNo, QStringLiteral("1240"));
        m.okBtn->click();
    });
    result = app::MailTypeCaller(settings, mailing.category, false);
    // The callers answer 1 when the settings were accepted, 0 after Cancel and -1 after Back.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(prompts().records().empty());
    EXPECT_EQ(fileOf(settings.mailtypeList), QByteArray("\n3\n0\n4\n1\n159.9\n37\n45\n1\n1240\n0\n"));
    EXPECT_EQ(mailing.category.maxPiecesPerPackage > 0, true);
}

TEST_F(MailTypeDialog, TheClassRulesDriveTheOtherControls)
{
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMailTypeDlog&>(d);
        // Marketing Mail at commercial price: other parcels become Marketing Parcels.
        check(m.Mailclass, 0);
        // At price category 0 the size falls to 3 by itself and other parcels cannot be chosen.
        // Price category 1 opens that choice again, which the click on size 4 below depends on.
        check(m.pricecat, 0);
        EXPECT_EQ(m.Sizecat->checkedId(), 3);
        EXPECT_FALSE(m.OtherParcels->isEnabled());
        check(m.pricecat, 1);
        EXPECT_TRUE(m.OtherParcels->isEnabled());
        check(m.Sizecat, 4);
        // Bound Printed Matter: no size, no nonprofit, the 25-pound sack text, the stack by weight.
        check(m.Mailclass, 3);
        EXPECT_FALSE(m.SizecatBox->isVisible());
        // The price category stood at 1 before the class changed. It has to fall back to 0,
        // because the Nonprofit button is disabled for this class and could not be unchosen by
        // hand.
        EXPECT_EQ(m.pricecat->checkedId(), 0);
        EXPECT_FALSE(m.Nonprofit->isEnabled());
        EXPECT_EQ(m.Label3->text(),
                  QStringLiteral("What is the most weight you want to carry in any sack (25 lbs.  - 70 lbs.)?"));
        // The stack count is asked for an irregular Bound Printed Matter piece under 160 ounces,
        // which is ten pounds: 159.9 shows the group and 160 hides it.
        check(m.machsort, 1);
        type(m.PcWt, QStringLiteral("159.9"));
        EXPECT_TRUE(m.StackGroup->isVisible());
        type(m.PcWt, QStringLiteral("160"));
        EXPECT_FALSE(m.StackGroup->isVisible());
        EXPECT_EQ(m.PcWtLb->text(), QStringLiteral("(=10.0000 lbs.)"));
        check(m.machsort, 0);
        EXPECT_FALSE(m.StackGroup->isVisible());
        // The serial field shows only while the program makes the serial numbers.
        check(m.serialType, 2);
        EXPECT_FALSE(m.serialNo->isVisible());
        EXPECT_FALSE(m.serialLabel->isVisible());
        check(m.serialType, 0);
        EXPECT_TRUE(m.serialNo->isVisible());
        // The lower sack limit in the label follows the class: it read 25 pounds for class 3 and
        // must read 35 pounds for class 1.
        check(m.Mailclass, 1);
        EXPECT_EQ(m.Label3->text(),
                  QStringLiteral("What is the most weight you want to carry in any sack (35 lbs.  - 70 lbs.)?"));
        m.CancelBtn->click();
    });
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, false), 0);
}

// One showing with three presses of OK: the first stops at the sack weight, the second at the
// piece weight, and the third saves and closes.
TEST_F(MailTypeDialog, ABadFieldIsToldOnOkAndNothingIsSavedUntilItIsMended)
{
    const QByteArray before = fileOf(settings.mailtypeList);
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMailTypeDlog&>(d);
        type(m.sackMax, QStringLiteral("71"));
        m.okBtn->click();
        // A refused OK leaves the window open with the bad field pointed at, and neither the file
        // nor the lines in memory have taken the new value.
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(m.pointedAt(), QStringLiteral("sackMax"));
        EXPECT_EQ(fileOf(settings.mailtypeList), before);
        EXPECT_EQ(jobdata::mailtype::sackWeight.text(settings), QStringLiteral("70"));
        // The key filter lets "1.2." through: the rule tells it, nothing is thrown.
        type(m.sackMax, QStringLiteral("40"));
        type(m.PcWt, QStringLiteral("1.2."));
        m.okBtn->click();
        EXPECT_EQ(m.pointedAt(), QStringLiteral("PcWt"));
        type(m.PcWt, QStringLiteral("2"));
        m.okBtn->click();
    });
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, false), 1);
    // Each refusal gives a single message, in the order of the presses, and the last press adds
    // none.
    EXPECT_EQ(prompts().texts(),
              (QStringList{QStringLiteral("Sorry, \"What is the most weight you want to carry in any sack?\" cannot exceed "
                                          "70 pounds."),
                           QStringLiteral("Sorry, the weight of each piece must be filled in.")}));
    EXPECT_EQ(jobdata::mailtype::pieceWeight.text(settings), QStringLiteral("2"));
    EXPECT_EQ(jobdata::mailtype::sackWeight.text(settings), QStringLiteral("40"));
}

TEST_F(MailTypeDialog, CancelAfterEditsKeepsTheFileAndTheNextShowingReloads)
{
    const QByteArray before = fileOf(settings.mailtypeList);
    // Steps queued together are used one per window, in order: this one meets the first call below
    // and the next one the second.
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMailTypeDlog&>(d);
        check(m.Mailclass, 3);
        type(m.PcWt, QStringLiteral("99"));
        m.CancelBtn->click();
    });
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMailTypeDlog&>(d);
        // The edits of the cancelled showing, class 3 and a weight of 99, must be gone: every
        // showing loads its controls from the settings and not from what they last held.
        EXPECT_EQ(m.Mailclass->checkedId(), 1);
        EXPECT_EQ(m.PcWt->text(), QStringLiteral("1.0000"));
        EXPECT_TRUE(m.nextBtn->isVisible());
        EXPECT_FALSE(m.okBtn->isVisible());
        m.CancelBtn->click();
    });
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, false), 0);
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, true), 0);
    EXPECT_EQ(fileOf(settings.mailtypeList), before);
    EXPECT_TRUE(prompts().records().empty());
}

// "Check Your List for Errors" and the settings items open this window; in an unattended run the
// prompt script answers it in place of the user and the window never waits.
TEST_F(MailTypeDialog, InAnUnattendedRunTheScriptAnswersTheWindowWithoutShowingIt)
{
    // From here on the answers queued with the prompts decide the window, and no driver step is
    // queued. A window that did appear would be listed in driver.unexpected, which the end of the
    // test checks.
    prompts().setUnattended(true);
    const QByteArray before = fileOf(settings.mailtypeList);
    const QString caption = jobdata::programTitle + QStringLiteral(" - Mailing Categories");

    // OK takes the settings as they stand, checked as the button checks them.
    prompts().queue(QStringLiteral("OK"));
    // The result is 1 as if a user had pressed OK. Saving unchanged settings writes the same text
    // again, so the file compares equal.
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, true), 1);
    ASSERT_EQ(prompts().records().size(), 1u);
    EXPECT_EQ(prompts().records()[0].kind, platform::PromptKind::Window);
    EXPECT_EQ(prompts().records()[0].caption, caption);
    EXPECT_EQ(prompts().records()[0].answer, QStringLiteral("OK"));
    EXPECT_EQ(fileOf(settings.mailtypeList), before);

    // No answer left: Cancel, nothing saved.
    prompts().clear();
    // An unattended run must not hang on a missing answer, so an exhausted script counts as Cancel
    // and is recorded as such.
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, false), 0);
    ASSERT_EQ(prompts().records().size(), 1u);
    EXPECT_EQ(prompts().records()[0].answer, QStringLiteral("Cancel"));

    // Settings a rule refuses: the rule's message, and the window counts as cancelled.
    prompts().clear();
    // Set in memory without saving, so the file still holds the old weight and the comparison
    // below shows that the refused OK wrote nothing.
    jobdata::mailtype::pieceWeight.set(settings, QString());
    prompts().queue(QStringLiteral("OK"));
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, true), 0);
    // The window is recorded before the warning, since the rules run only after its OK has been
    // taken.
    ASSERT_EQ(prompts().records().size(), 2u);
    EXPECT_EQ(prompts().records()[0].kind, platform::PromptKind::Window);
    EXPECT_EQ(prompts().records()[1].kind, platform::PromptKind::Warning);
    EXPECT_EQ(prompts().records()[1].text, QStringLiteral("Sorry, the weight of each piece must be filled in."));
    EXPECT_EQ(fileOf(settings.mailtypeList), before);
    EXPECT_TRUE(driver.unexpected.isEmpty()) << "the window was shown";
}

TEST_F(MailTypeDialog, AHiddenEmptyStackCountIsNeverSavedEmpty)
{
    // An empty count passes the rules as long as its group is hidden, so without a substitute at
    // saving the blank would reach the file.
    jobdata::mailtype::stackCount.set(settings, QString());
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMailTypeDlog&>(d);
        check(m.Mailclass, 0);
        ASSERT_FALSE(m.StackGroup->isVisible());
        // The field itself stays empty; the 100 found after saving is put in on the way to the
        // settings and is not shown to the user first.
        EXPECT_TRUE(m.stack->text().isEmpty());
        m.okBtn->click();
    });
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, false), 1);
    EXPECT_EQ(jobdata::mailtype::stackCount.text(settings), QStringLiteral("100"));
    // Choosing class 0 at price category 0 also set the size to 3, which is why the third value is
    // 3 although the test never chose it.
    EXPECT_TRUE(fileOf(settings.mailtypeList).startsWith("\n0\n0\n3\n1\n1.0000\n100\n70\n"));
}

TEST_F(MailTypeDialog, ASaveThatFailsLeavesNothingInMemoryThatNoFileHolds)
{
    // The file's place is taken by a folder, so writing it fails.
    const QString path = settings.mailtypeList.path();
    // The file has to go before a folder can take its name. The folder also gets a child, since an
    // empty folder might still be removed or replaced by the save.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocked")));
    const QStringList before = settings.mailtypeList.lines();
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMailTypeDlog&>(d);
        type(m.sackMax, QStringLiteral("50"));
        m.okBtn->click();
        // A failed save is treated like a refused rule: the window stays open and the user can try
        // again or cancel.
        EXPECT_TRUE(m.isVisible());
        m.CancelBtn->click();
    });
    EXPECT_EQ(app::MailTypeCaller(settings, mailing.category, false), 0);
    // The sack weight of 50 must not linger in memory. Otherwise the program would go on working
    // with a setting that is lost at the next start.
    EXPECT_EQ(settings.mailtypeList.lines(), before);
    ASSERT_EQ(prompts().records().size(), 1u);
    EXPECT_EQ(prompts().records()[0].kind, platform::PromptKind::Warning);
}

// ---- the mailer and post office dialog ----

class MailerDialog : public settingstest::SettingsHome {
protected:
    static void type(QLineEdit* field, const QString& text) { typeInto(field, text); }
    // Built from the whole context and not from the settings alone, as it needs the reference
    // tables to name the facilities of the home ZIP code.
    app::TMlrInfoDlog dialog{context};
    DialogDriver driver;
};

TEST_F(MailerDialog, TheHomeZipNamesTheSortingCentresAndTheirChoiceFillsTheOffice)
{
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMlrInfoDlog&>(d);
        // The two blanks before SCF are right: the name from the tables ends in a blank and the
        // text adds its own.
        EXPECT_EQ(m.scf->text(), QStringLiteral("the HOUSTON TX  SCF (sorting center)"));
        EXPECT_EQ(m.ndc->text(), QStringLiteral("the DALLAS TX  NDC (sorting center)"));
        EXPECT_TRUE(m.scfLabel->text().startsWith(
            QStringLiteral("If you mail from the HOUSTON TX Sectional Center Facility (SCF)")));
        // The saved choice keeps the saved city; a choice by hand empties it.
        EXPECT_EQ(m.MlrCity->text(), QStringLiteral("CITY"));
        m.ndc->click();
        // The facility name is split into city and state: "DALLAS TX " gives "DALLAS " with its
        // blank and "TX". While a sorting center is chosen the city cannot be edited, so it cannot
        // drift from the choice.
        EXPECT_EQ(m.MlrCity->text(), QStringLiteral("DALLAS "));
        EXPECT_EQ(m.MlrState->text(), QStringLiteral("TX"));
        EXPECT_FALSE(m.MlrCity->isEnabled());
        m.scf->click();
        EXPECT_EQ(m.MlrCity->text(), QStringLiteral("HOUSTON "));
        m.local->click();
        // Choosing the local office empties the city instead of keeping the sorting center's, and
        // opens the field for typing.
        EXPECT_TRUE(m.MlrCity->text().isEmpty());
        EXPECT_TRUE(m.MlrCity->isEnabled());
        EXPECT_TRUE(m.backBtn->isHidden());
        m.CancelBtn->click();
    });
    EXPECT_EQ(app::MailerInfoCaller(context, false), 0);
    EXPECT_TRUE(prompts().records().empty());
}

TEST_F(MailerDialog, AZipWithoutAnScfIsToldOnceWhenTypedAndNotOnTheWayToCancel)
{
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMlrInfoDlog&>(d);
        // Typed digit by digit, the ZIP is incomplete until the last key, and no message may come
        // for the shorter pieces. At five digits it is looked up and told to have no facility.
        type(m.homeZip, QStringLiteral("00012"));
        key(m.homeZip, Qt::Key_Right);   // more keys, same ZIP
        // Each step from here on could trigger the check again: the field loses the focus, and
        // Cancel takes it and is pressed. The single message expected below shows that the same
        // ZIP is not told twice.
        m.MailerID->setFocus();                       // leaving the field
        m.CancelBtn->setFocus();
        m.CancelBtn->click();
    });
    EXPECT_EQ(app::MailerInfoCaller(context, false), 0);
    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("Sorry, 00012 is not a valid home zip code.")});
}

TEST_F(MailerDialog, BackWithABadFieldLeavesSilentlyAndUnsaved)
{
    const QByteArray before = fileOf(settings.mailerList);
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMlrInfoDlog&>(d);
        EXPECT_TRUE(m.backBtn->isVisible());
        // With this field empty Next would be refused. Back has to work all the same, or a user
        // could not leave a step that is only half filled in.
        EXPECT_TRUE(m.MailerID->text().isEmpty());
        type(m.JobID, QStringLiteral("SPRING"));
        m.backBtn->click();
    });
    EXPECT_EQ(app::MailerInfoCaller(context, true), -1);
    EXPECT_EQ(fileOf(settings.mailerList), before);
    // Not only the file but also the line in memory must be free of the typed job ID, since other
    // parts read the settings from memory.
    EXPECT_TRUE(jobdata::mailer::jobId.text(settings).isEmpty());
    EXPECT_TRUE(prompts().records().empty());
}

TEST_F(MailerDialog, NextToldTheBadFieldThenSavesEveryLine)
{
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMlrInfoDlog&>(d);
        // Next runs the rules with the Mailer ID still empty, so the window stays open and the
        // test goes on in the same showing.
        m.nextBtn->click();
        EXPECT_EQ(m.pointedAt(), QStringLiteral("MailerID"));
        EXPECT_TRUE(m.isVisible());
        type(m.MailerID, QStringLiteral("912345678"));
        type(m.ownerMid, QStringLiteral("654321"));
        type(m.JobID, QStringLiteral("Spring sale"));
        type(m.return1, QStringLiteral("acme books"));
        type(m.return4, QStringLiteral("houston tx 77002"));
        // The choice of the sorting center fills the city and state, and the office ZIP is then
        // typed by hand.
        m.ndc->click();
        type(m.MlrZip, QStringLiteral("77002"));
        type(m.meterSerial, QStringLiteral("m-77"));
        m.nextBtn->click();
    });
    EXPECT_EQ(app::MailerInfoCaller(context, true), 1);
    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("Sorry, you must enter your USPS Mailer ID.")});
    // The return address and the meter number are saved in capitals, while the job ID keeps the
    // case it was typed in. The city keeps the blank it got from the facility name.
    EXPECT_EQ(fileOf(settings.mailerList),
              QByteArray("\nDALLAS \nTX\n77002\n2\nSpring sale\n912345678\n654321\n77001\nACME BOOKS\nMY ADDRESS LINE 1\n"
                         "MY ADDRESS LINE 2\nHOUSTON TX 77002\nCITY\nST\n77001\n1234\nM-77\n"));
}

TEST_F(MailerDialog, DuringAUspsTestRunTheStepHasNoBack)
{
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TMlrInfoDlog&>(d);
        EXPECT_FALSE(m.backBtn->isVisible());
        EXPECT_TRUE(m.nextBtn->isVisible());
        m.CancelBtn->click();
    });
    // The third argument marks the test run. It shows the window with Next although the second
    // argument is false, but without a way back.
    EXPECT_EQ(app::MailerInfoCaller(context, false, true), 0);
}

// ---- the preferences dialog ----

class PrefDialog : public settingstest::SettingsHome {
protected:
    static void type(QLineEdit* field, const QString& text) { typeInto(field, text); }
    QStringList savedLines(int first, int last) const
    {
        const QStringList lines = QString::fromLatin1(fileOf(settings.prefsList)).split(u'\n');
        return lines.mid(first, last - first + 1);
    }
    app::TPrefDlog dialog{settings};
    DialogDriver driver;
};

TEST_F(PrefDialog, LoadsAndSavesItsTenLines)
{
    // Most of these are chosen to be changed back in the dialog, while others are left alone to
    // show that a line survives loading and saving untouched.
    for (const auto& [line, value] : std::vector<std::pair<jobdata::SettingsLine, const char*>>{
             {jobdata::prefs::listRejects, "f"}, {jobdata::prefs::sackPerPage, "t"}, {jobdata::prefs::condenseZips, "f"},
             {jobdata::prefs::nextContainerSerial, "4321"}, {jobdata::prefs::tagCuttingBox, "t"},
             {jobdata::prefs::saveResults, "2"}, {jobdata::prefs::outputFileName, "1"},
             {jobdata::prefs::outputFileFormat, "1"}, {jobdata::prefs::labelOrder, "1"},
             {jobdata::prefs::labelBarWidth, "1"}})
        line.set(settings, QString::fromLatin1(value));
    driver.then([&](SettingsDialog& d) {
        auto& p = static_cast<app::TPrefDlog&>(d);
        EXPECT_FALSE(p.rejectRpt->isChecked());
        EXPECT_TRUE(p.pageBreaks->isChecked());
        EXPECT_EQ(p.firsttray->text(), QStringLiteral("4321"));
        // The file name group is visible because the saved results line is 2, the choice of a
        // separate file.
        EXPECT_TRUE(p.savenameBox->isVisible());
        EXPECT_EQ(p.OutFormat->checkedId(), 1);
        EXPECT_EQ(p.windowTitle(), jobdata::programTitle + QStringLiteral(" - Preferences"));
        p.rejectRpt->click();
        p.condense->click();
        p.labelOrder->button(0)->click();
        p.barWidth->button(0)->click();
        p.savename->button(0)->click();
        type(p.firsttray, QStringLiteral("77a"));   // the letter is refused
        p.okBtn->click();
    });
    EXPECT_EQ(app::PrefsCaller(settings, false), 1);
    EXPECT_EQ(savedLines(1, 10), (QStringList{"t", "t", "t", "77", "t", "2", "0", "1", "0", "0"}));
}

TEST_F(PrefDialog, ShowsAndSavesTheSettingsItIsAskedFor)
{
    // Held by a pointer so that it can be destroyed between the two showings. A dialog that kept
    // hold of the settings of its first showing would then be reading freed memory.
    auto other = std::make_unique<jobdata::Settings>();
    for (jobdata::SettingsList* list : other->all()) {
        list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        list->pad();
    }
    jobdata::prefs::nextContainerSerial.set(*other, QStringLiteral("777"));
    driver.then([&](SettingsDialog& d) {
        EXPECT_EQ(static_cast<app::TPrefDlog&>(d).firsttray->text(), QStringLiteral("777"));
        d.CancelBtn->click();
    });
    // Cancelled, so nothing of these settings is saved and the saved line checked at the end can
    // come only from the second showing.
    EXPECT_EQ(app::PrefsCaller(*other, false), 0);
    // The settings it showed are gone: asked for with others, the dialog shows and saves those.
    other.reset();
    jobdata::prefs::nextContainerSerial.set(settings, QStringLiteral("4321"));
    driver.then([&](SettingsDialog& d) {
        auto& p = static_cast<app::TPrefDlog&>(d);
        EXPECT_EQ(p.firsttray->text(), QStringLiteral("4321"));
        type(p.firsttray, QStringLiteral("55"));
        p.okBtn->click();
    });
    EXPECT_EQ(app::PrefsCaller(settings, false), 1);
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(settings), QStringLiteral("55"));
    EXPECT_EQ(savedLines(4, 4), QStringList{QStringLiteral("55")});
    // Both queued steps must have run; a window that failed to open would otherwise leave its
    // checks unmade without any sign.
    EXPECT_TRUE(driver.done());
}

TEST_F(PrefDialog, TheFileGroupsShowOnlyForASeparateFileAndHiddenKeepTheirLines)
{
    jobdata::prefs::outputFileName.set(settings, QStringLiteral("1"));
    jobdata::prefs::outputFileFormat.set(settings, QStringLiteral("1"));
    driver.then([&](SettingsDialog& d) {
        auto& p = static_cast<app::TPrefDlog&>(d);
        EXPECT_FALSE(p.savenameBox->isVisible());
        EXPECT_FALSE(p.OutFormatBox->isVisible());
        // Choice 2 is the separate file and brings up both groups, which have to be visible for
        // the clicks on them to be those a user could make.
        p.PrefOutput->button(2)->click();
        EXPECT_TRUE(p.savenameBox->isVisible());
        EXPECT_TRUE(p.OutFormatBox->isVisible());
        p.savename->button(0)->click();
        p.OutFormat->button(0)->click();
        p.PrefOutput->button(3)->click();
        EXPECT_FALSE(p.savenameBox->isVisible());
        p.nextBtn->click();
    });
    EXPECT_EQ(app::PrefsCaller(settings, true), 1);
    EXPECT_EQ(savedLines(6, 8), (QStringList{"3", "1", "1"}));
}

TEST_F(PrefDialog, ANineDigitMailerIdLeavesFiveDigitsForTheTagSerial)
{
    // Here room is the greatest number of digits the field accepts beside this Mailer ID.
    struct Case {
        const char* mailerId;
        const char* shown;
        int room;
    };
    // The ID and the serial share 14 digits: 9 leave 5 and 6 leave 8. A saved serial of 123456
    // does not fit in 5, so the field starts again at 1, while in 8 it is shown unchanged.
    for (const Case& c : {Case{"912345678", "1", 5}, Case{"123456", "123456", 8}}) {
        SCOPED_TRACE(c.mailerId);
        jobdata::mailer::mailerId.set(settings, QString::fromLatin1(c.mailerId));
        jobdata::prefs::nextContainerSerial.set(settings, QStringLiteral("123456"));
        // Setting a line changes memory only. The save puts the serial into the file, where the
        // check after Cancel looks for it.
        settings.prefsList.save();
        driver.then([&](SettingsDialog& d) {
            auto& p = static_cast<app::TPrefDlog&>(d);
            EXPECT_EQ(p.firsttray->text(), QString::fromLatin1(c.shown));
            // Ten digits are more than either case allows, so the length left in the field is its
            // limit.
            type(p.firsttray, QStringLiteral("1234567890"));
            EXPECT_EQ(p.firsttray->text().size(), c.room);
            p.CancelBtn->click();
        });
        EXPECT_EQ(app::PrefsCaller(settings, false), 0);
        // Cancelled: what memory and the file hold is what they held.
        EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(settings), QStringLiteral("123456"));
        EXPECT_EQ(savedLines(4, 4), QStringList{"123456"});
    }
}

TEST_F(PrefDialog, AnEmptyTagSerialIsToldOnNextSilentOnOkAndLeftUnsavedByBack)
{
    const QByteArray before = fileOf(settings.prefsList);
    driver.then([&](SettingsDialog& d) {
        auto& p = static_cast<app::TPrefDlog&>(d);
        // The empty text makes typeInto erase the old serial and type nothing.
        type(p.firsttray, QString());
        p.nextBtn->click();
        EXPECT_EQ(p.pointedAt(), QStringLiteral("firsttray"));
        EXPECT_TRUE(p.isVisible());
        // A second edit, made so that leaving by Back has something to lose: the next showing
        // finds the box unchecked again.
        p.drawbox->click();
        p.backBtn->click();
    });
    EXPECT_EQ(app::PrefsCaller(settings, true), -1);
    driver.then([&](SettingsDialog& d) {
        auto& p = static_cast<app::TPrefDlog&>(d);
        EXPECT_FALSE(p.drawbox->isChecked());
        type(p.firsttray, QString());
        // OK is refused as Next was, but without a word: the window just stays open. The list of
        // texts below holds the one message from Next for both showings together.
        p.okBtn->click();
        EXPECT_TRUE(p.isVisible());
        p.CancelBtn->click();
    });
    EXPECT_EQ(app::PrefsCaller(settings, false), 0);
    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("Sorry, the starting sack serial number must be filled in.")});
    EXPECT_EQ(fileOf(settings.prefsList), before);
}

// ---- the move-update methods dialog ----

class MoveUpdateDialog : public settingstest::SettingsHome {
protected:
    void SetUp() override
    {
        settingstest::SettingsHome::SetUp();
        // Class 0 is one that needs a move-update method, so the dialog shows its check boxes.
        // Tracking is turned off because it can rule out the current resident box, which the tests
        // start with available.
        jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
        jobdata::extras::tracking.set(settings, QStringLiteral("f"));
    }
    QStringList savedLines() const
    {
        return QString::fromLatin1(fileOf(settings.moveUpdateList)).split(u'\n').mid(1, 10);
    }
    // Sets the lines in memory and leaves the file alone. The string is indexed by line number
    // less one without a check, so a shorter one would be read past its end.
    void setLines(const char* flags)   // ten characters, t or f, lines 1 to 10
    {
        for (const jobdata::SettingsLine& line : jobdata::moveUpdate::lines)
            line.set(settings, QString(QLatin1Char(flags[line.number - 1])));
    }
    app::TmoveUpdateDlog dialog{settings};
    DialogDriver driver;
};

TEST_F(MoveUpdateDialog, OrCurrentResidentIsOffWithAnEndorsementOrAnExtraService)
{
    // Here extras turns on the service under test, after the loop has put all the services back,
    // and allowed says whether current resident may still be used.
    struct Case {
        const char* what;
        const char* mailClass;
        const char* size;
        std::function<void()> extras;
        bool allowed;
    };
    namespace ex = jobdata::extras;
    // Tracking counts against other parcels and Parcel Select Lightweight but not against
    // Marketing Parcels, while a signature counts even there. An endorsement rules the box out as
    // well.
    const Case cases[] = {
        {"no extras", "0", "4", [] {}, true},
        {"an endorsement", "0", "4", [this] { ex::endorsement.set(settings, QStringLiteral("RETURN SERVICE REQUESTED")); }, false},
        {"tracking, other parcels", "0", "4", [this] { ex::tracking.set(settings, QStringLiteral("t")); }, false},
        {"tracking, Marketing Parcels", "0", "3", [this] { ex::tracking.set(settings, QStringLiteral("t")); }, true},
        {"tracking, Parcel Select Lightweight", "4", "4", [this] { ex::tracking.set(settings, QStringLiteral("t")); }, false},
        {"signature", "0", "3", [this] { ex::signature.set(settings, QStringLiteral("t")); }, false},
        {"electronic return receipt", "4", "4", [this] { ex::electronicReturnReceipt.set(settings, QStringLiteral("t")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the defaults before each case, or the endorsement of the second case would still
        // be set and would decide the later ones. Tracking is then turned off separately, so that
        // no case depends on its default.
        for (const jobdata::SettingsLine& line : ex::lines)
            line.set(settings, QString::fromLatin1(line.defaultText));
        ex::tracking.set(settings, QStringLiteral("f"));
        jobdata::mailtype::mailClass.set(settings, QString::fromLatin1(c.mailClass));
        jobdata::mailtype::sizeCategory.set(settings, QString::fromLatin1(c.size));
        c.extras();
        setLines("tfffffffff");
        driver.then([&](SettingsDialog& d) {
            auto& m = static_cast<app::TmoveUpdateDlog&>(d);
            EXPECT_EQ(m.currentResident->isEnabled(), c.allowed);
            EXPECT_EQ(m.currentResident->isChecked(), c.allowed);
            if (!c.allowed)
                m.ncoa->click();
            m.nextBtn->click();
        });
        // Saving must succeed in both cases, so that the first line shows what the dialog made of
        // the saved t.
        EXPECT_EQ(app::moveUpdateCaller(settings, true), 1);
        EXPECT_EQ(savedLines().first(), QString::fromLatin1(c.allowed ? "t" : "f"));
    }
    EXPECT_TRUE(prompts().records().empty());
}

TEST_F(MoveUpdateDialog, SavedConflictsOpenResolvedAndTheMethodsFollowTheirService)
{
    // Line 1 with directly acquired: current resident opens unchecked.
    setLines("ttffffffff");
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TmoveUpdateDlog&>(d);
        EXPECT_FALSE(m.currentResident->isChecked());
        EXPECT_TRUE(m.directlyAcquired->isChecked());
        m.nextBtn->click();
    });
    EXPECT_EQ(app::moveUpdateCaller(settings, true), 1);
    EXPECT_EQ(savedLines(), (QStringList{"f", "t", "f", "f", "f", "f", "f", "f", "f", "f"}));

    // Line 1 with only the address change service: both stay, as loading does not run the
    // service's rule.
    setLines("tftfffffff");
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TmoveUpdateDlog&>(d);
        EXPECT_TRUE(m.currentResident->isChecked());
        EXPECT_TRUE(m.acsAny->isChecked());
        EXPECT_TRUE(m.acsKeyline->isEnabled());
        m.CancelBtn->click();
    });
    EXPECT_EQ(app::moveUpdateCaller(settings, true), 0);

    // Methods saved without their service open cleared and disabled and are saved cleared.
    setLines("fffttttftf");
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TmoveUpdateDlog&>(d);
        // These methods are kinds of the address change service and mean nothing without it, so
        // opening the dialog clears them and keeps them disabled until the service is checked.
        for (QCheckBox* method : {m.acsFullService, m.acsOneCode, m.acsKeyline, m.acsEndorsement}) {
            EXPECT_FALSE(method->isChecked());
            EXPECT_FALSE(method->isEnabled());
        }
        m.nextBtn->click();
    });
    EXPECT_EQ(app::moveUpdateCaller(settings, true), 1);
    EXPECT_EQ(savedLines(), (QStringList{"f", "f", "f", "f", "f", "f", "f", "f", "t", "f"}));
}

TEST_F(MoveUpdateDialog, RulesAreToldOnNextOnlyAndBackLeavesUnsaved)
{
    setLines("ffffffffff");
    const QByteArray before = fileOf(settings.moveUpdateList);
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TmoveUpdateDlog&>(d);
        // Nothing is checked, so the first rule speaks. The service is then checked without a
        // type, which satisfies that rule and brings up the second one.
        m.nextBtn->click();
        EXPECT_EQ(m.pointedAt(), QStringLiteral("moveUpdateLabel"));
        m.acsAny->click();
        EXPECT_TRUE(m.acsOneCode->isEnabled());
        m.nextBtn->click();
        EXPECT_EQ(m.pointedAt(), QStringLiteral("acsAny"));
        m.acsOneCode->click();
        // Current resident excludes the other methods. Clearing the service must disable its types
        // as well, as if it had been unchecked by hand.
        m.currentResident->click();   // clears every other box
        EXPECT_FALSE(m.acsAny->isChecked());
        EXPECT_FALSE(m.acsOneCode->isChecked());
        EXPECT_FALSE(m.acsOneCode->isEnabled());
        // Unchecking it leaves the dialog with no method at all, a state that Next would refuse
        // and that Back has to accept.
        m.currentResident->click();
        m.backBtn->click();           // nothing checked: closes unsaved, silently
    });
    EXPECT_EQ(app::moveUpdateCaller(settings, true), -1);
    EXPECT_EQ(prompts().texts(),
              (QStringList{QStringLiteral("Sorry, you must select at least one move update method."),
                           QStringLiteral("Sorry, if you select Address Change Service, you must also indicate which "
                                          "type(s) of Address Change Service you used.")}));
    EXPECT_EQ(fileOf(settings.moveUpdateList), before);
    driver.then([&](SettingsDialog& d) {
        auto& m = static_cast<app::TmoveUpdateDlog&>(d);
        // Alone, the dialog refuses the same empty state silently. The count of two messages after
        // this showing proves that OK added none.
        m.okBtn->click();
        EXPECT_TRUE(m.isVisible());
        m.CancelBtn->click();
    });
    EXPECT_EQ(app::moveUpdateCaller(settings, false), 0);
    EXPECT_EQ(prompts().texts().size(), 2);
}

TEST_F(MoveUpdateDialog, ClassesWithoutMoveUpdateOnlySayItAndSaveNothing)
{
    // For these two classes the dialog swaps its check boxes for a panel of text. OK must then be
    // accepted although no method is checked, which would be refused for a class that needs one.
    for (const char* mailClass : {"1", "3"}) {
        jobdata::mailtype::mailClass.set(settings, QString::fromLatin1(mailClass));
        setLines("ffffffffff");
        const QByteArray before = fileOf(settings.moveUpdateList);
        driver.then([&](SettingsDialog& d) {
            auto& m = static_cast<app::TmoveUpdateDlog&>(d);
            EXPECT_FALSE(m.Panel1->isVisible());
            EXPECT_TRUE(m.Panel2->isVisible());
            m.okBtn->click();
        });
        EXPECT_EQ(app::moveUpdateCaller(settings, false), 1);
        // The file keeps its methods, so they are still there if the user goes back to a class
        // that needs them.
        EXPECT_EQ(fileOf(settings.moveUpdateList), before);
    }
    EXPECT_TRUE(prompts().records().empty());
}

// Every control of every dialog lies inside the window, and no label's text is cut off.
TEST_F(MailTypeDialog, NothingIsClippedInEitherDialog)
{
    app::TMlrInfoDlog mailer{context};
    app::TPrefDlog prefs{settings};
    app::TmoveUpdateDlog moveUpdate{settings};
    // Without a class that needs move updates the last dialog would show its text panel, and its
    // check boxes would not be measured.
    jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
    for (SettingsDialog* d : {static_cast<SettingsDialog*>(&dialog), static_cast<SettingsDialog*>(&mailer),
                              static_cast<SettingsDialog*>(&prefs), static_cast<SettingsDialog*>(&moveUpdate)}) {
        // The tag decides which buttons appear and is normally set by the showing routine. The
        // dialogs are shown directly here, so it has to be set before show().
        d->Tag = SettingsDialog::Single;
        d->show();
        // Lets the show and layout events run first; the sizes compared below are not settled
        // before that.
        QApplication::processEvents();
        for (QWidget* w : d->content->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(d) || !w->parentWidget())
                continue;
            // A widget's geometry is given in its parent's coordinates and so can be held directly
            // against the parent's own rectangle.
            const QRect inParent = w->geometry();
            EXPECT_TRUE(w->parentWidget()->rect().contains(inParent))
                << d->objectName().toStdString() << " " << w->objectName().toStdString() << " "
                << w->metaObject()->className();
            // For a label on one line the size hint is the width its text needs, so a hint wider
            // than the label means cut text. Labels that wrap are left out, as their hint does not
            // tell that. Two pixels of slack allow for rounding.
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty() && !label->wordWrap()) {
                EXPECT_LE(label->sizeHint().width(), label->width() + 2) << label->text().toStdString();
            }
            if (auto* radio = qobject_cast<QRadioButton*>(w); radio && !radio->text().isEmpty()) {
                EXPECT_LE(radio->sizeHint().width(), radio->width() + 2) << radio->text().toStdString();
            }
        }
        d->hide();
    }
}

// Enter answers every settings window as its OK does, and every wizard step as its Next does,
// from wherever the focus is.
TEST_F(MailTypeDialog, EnterAnswersEachWindowWithItsOkOrNext)
{
    // Class 0 makes the move-update window ask for its methods, and the holder's name is filled in
    // for the statement window, so Enter there meets settings that can be accepted.
    jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
    jobdata::statement::holderName.set(settings, QStringLiteral("Acme Parcels"));
    // The mailer window has no valid defaults: its fields are filled first.
    const auto fillMailer = [](SettingsDialog& d) {
        auto& m = static_cast<app::TMlrInfoDlog&>(d);
        typeInto(m.MailerID, QStringLiteral("912345678"));
        typeInto(m.ownerMid, QStringLiteral("654321"));
        typeInto(m.JobID, QStringLiteral("Spring sale"));
        typeInto(m.return1, QStringLiteral("acme books"));
        typeInto(m.return4, QStringLiteral("houston tx 77002"));
        m.ndc->click();
        typeInto(m.MlrZip, QStringLiteral("77002"));
        typeInto(m.meterSerial, QStringLiteral("m-77"));
        // Enter is pressed in whatever has the focus, so the mailer window is tried from inside a
        // text field, where a key press could also be swallowed by the field.
        m.MailerID->setFocus();
    };
    // Here fill may be empty for a window whose saved settings already pass its rules, and the
    // bool given to caller is true for a wizard step.
    struct Case {
        const char* name;
        std::function<int(bool)> caller;
        std::function<void(SettingsDialog&)> fill;
    };
    const Case cases[] = {
        {"mailing categories", [&](bool step) { return app::MailTypeCaller(settings, mailing.category, step); }, {}},
        {"mailer", [&](bool step) { return app::MailerInfoCaller(context, step); }, fillMailer},
        {"extra services", [&](bool step) { return app::extrasCaller(settings, step); }, {}},
        {"move update", [&](bool step) { return app::moveUpdateCaller(settings, step); }, {}},
        {"statement", [&](bool step) { return app::StatementInformationCaller(settings, step); }, {}},
        {"preferences", [&](bool step) { return app::PrefsCaller(settings, step); }, {}},
    };
    // All windows run on the same settings, each alone and then as a step, so the second showing
    // starts from what the first one saved.
    for (const Case& c : cases) {
        for (const bool wizardStep : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wizardStep ? " as a wizard step" : " alone"));
            QString defaultButton;
            driver.then([&](SettingsDialog& d) {
                if (c.fill)
                    c.fill(d);
                for (QPushButton* b : d.findChildren<QPushButton*>()) {
                    // The names of all visible default buttons are joined: two at once would give
                    // a text such as OKNext and fail the comparison. The ampersand marks the
                    // underlined letter and is taken out.
                    if (b->isDefault() && b->isVisible())
                        defaultButton += QString(b->text()).remove(u'&');
                }
                QWidget* focus = QApplication::focusWidget();
                // The focus may lie outside this dialog or nowhere at all. The key then goes to
                // the dialog itself, as a window gets a key that none of its fields took.
                QTest::keyClick(focus && d.isAncestorOf(focus) ? focus : static_cast<QWidget*>(&d), Qt::Key_Return);
            });
            EXPECT_EQ(c.caller(wizardStep), 1);
            EXPECT_EQ(defaultButton, wizardStep ? QStringLiteral("Next") : QStringLiteral("OK"));
            EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(u' ').toStdString();
            // Emptied after each round so that a stray window fails just the round that caused it.
            driver.unexpected.clear();
        }
    }
}

// "Get Help" on a machine where the desktop opens no pages: the help window stands in front of the
// modal dialog that asked for it and takes clicks there; once the dialog is answered it stays in
// front of the main window.
TEST_F(MailTypeDialog, TheHelpWindowStandsInFrontOfTheDialogThatAskedForIt)
{
    platform::folders().helpFolder = QStringLiteral(ZELMORO_SHARE_DIR "/help/");
    // A launcher that answers false plays the desktop that cannot open a page, which makes the
    // program fall back to its own help window.
    platform::setPageLauncher([](const QUrl&) { return false; });
    app::TMainWindow window;
    window.show();
    // The flags are passed along because setParent with the parent alone would clear the window
    // flags and turn the dialog into a plain child inside the main window.
    dialog.setParent(&window, dialog.windowFlags());
    // A QPointer turns null when the window is deleted, so the checks below can tell a deleted
    // help window from a hidden one without touching freed memory.
    QPointer<QDialog> help;
    bool helpClosedByClick = false;
    bool inFrontOfDialog = false;
    driver.then([&](SettingsDialog& d) {
        QTest::mouseClick(d.HelpBtn, Qt::LeftButton);
        help = platform::helpWindow();
        // Without a help window there is nothing more to try. The dialog is rejected so that
        // showAs returns and the checks after it report the failure, instead of the test waiting
        // on an open modal window.
        if (!help || !help->isVisible())
            return d.reject();
        // Both links count: the widget's parent, which also lets it take clicks beside the modal
        // dialog, and the transient parent, by which the window system keeps one window in front
        // of another.
        inFrontOfDialog = help->parentWidget() == &d && help->windowHandle()->transientParent() == d.windowHandle();
        // A click on its Close button reaches it while the dialog is modal.
        auto* buttons = help->findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
        // Closing may hide the window or delete it, now or in a later event, so the test waits for
        // either.
        helpClosedByClick = processUntil([&] { return !help || !help->isVisible(); });
        // Opened once more and left open while the dialog is cancelled, to see what becomes of it
        // when the window it belongs to goes away.
        QTest::mouseClick(d.HelpBtn, Qt::LeftButton);
        help = platform::helpWindow();
        d.CancelBtn->click();
    });
    EXPECT_EQ(dialog.showAs(false), SettingsDialog::StepStop);
    EXPECT_TRUE(inFrontOfDialog);
    EXPECT_TRUE(helpClosedByClick);
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());
    // The help window has to be handed over to the main window, since a child of the closed dialog
    // would be hidden with it.
    EXPECT_EQ(help->parentWidget(), &window);
    EXPECT_EQ(help->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Zelmoro Help - Mailing Categories"));
    // Deleted here, before the main window it now belongs to goes out of scope, and the launcher
    // is reset because it is shared with the tests that follow.
    delete help.data();
    platform::setPageLauncher(nullptr);
    // The main window is a local and deletes its children when it is destroyed. The dialog is a
    // member of the fixture, so it must be taken out first or it would be destroyed twice.
    dialog.setParent(nullptr, dialog.windowFlags());
}

// A radio group shows which of its buttons has the keyboard focus, also a button whose caption is
// a label of its own: the button looks different while it has the focus.
TEST_F(MailTypeDialog, TheRadioButtonWithTheFocusShowsIt)
{
    app::TPrefDlog prefs{settings};
    for (SettingsDialog* d : {static_cast<SettingsDialog*>(&dialog), static_cast<SettingsDialog*>(&prefs)}) {
        // Shown without its modality, which the fixture's driver would answer.
        d->setModal(false);
        d->Tag = SettingsDialog::Single;
        d->show();
        // A widget gets the keyboard focus only in the active window, so the focus checks below
        // would fail at random if they did not wait for it.
        ASSERT_TRUE(processUntil([&] { return d->isActiveWindow(); }));
        // Counts the buttons examined. Both kinds may be passed over in the loop, and a dialog
        // where none was found must not count as a success.
        int looked = 0;
        for (const bool captioned : {true, false}) {
            QRadioButton* radio = nullptr;
            for (QRadioButton* r : d->content->findChildren<QRadioButton*>()) {
                // With captioned true this picks the first usable button with a text of its own,
                // with false the first whose text is empty because a separate label carries it.
                if (r->isVisible() && r->isEnabled() && r->text().isEmpty() != captioned) {
                    radio = r;
                    break;
                }
            }
            if (!radio)
                continue;
            ++looked;
            SCOPED_TRACE(d->objectName().toStdString() + " " + radio->objectName().toStdString());
            // The focus is put elsewhere first, so that the first picture shows the same button
            // without it and the focus is the one thing that changes between the two.
            d->okBtn->setFocus(Qt::TabFocusReason);
            const QImage without = radio->grab().toImage();
            radio->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(radio->hasFocus());
            const QImage with = radio->grab().toImage();
            EXPECT_NE(with, without);
            // It stands on the amber ground of the focus.
            const QRgb amber = qRgb(0xFF, 0xC8, 0x61);
            int amberPixels = 0;
            // The mask drops the alpha byte, so only the colour is compared. More than a tenth of
            // the area must have it exactly: a button of 100 by 20 pixels needs over 200, which a
            // thin frame or a few edge pixels would not reach.
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    amberPixels += (with.pixel(x, y) & 0xFFFFFF) == (amber & 0xFFFFFF);
            EXPECT_GT(amberPixels, with.width() * with.height() / 10);
        }
        EXPECT_GT(looked, 0) << d->objectName().toStdString();
        d->hide();
    }
}

// Alt with a letter is how a button's underlined letter is pressed. Where no button of the window
// has the letter it types nothing into the field with the focus, whose text stands selected (a
// permit holder's name once became "s" so, and Enter saved it); Alt and Cancel's letter cancels.
class AltKeys : public settingstest::SettingsHome {
protected:
    DialogDriver driver;
};

TEST_F(AltKeys, AltWithALetterNeverTypesIntoAFieldOfAnySettingsWindow)
{
    jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
    jobdata::statement::holderName.set(settings, QStringLiteral("Acme Parcels"));   // no demo notice
    for (jobdata::SettingsList* list : settings.all())
        list->save();
    // Here show opens the window and returns its result; hasFields keeps the loop over the fields
    // from passing on a window where it found none by mistake.
    struct Window {
        const char* name;
        bool hasFields;   // fields the user can type into as the window opens
        std::function<int()> show;
    };
    // The extra services and move-update windows open without a field to type into, so for them
    // only Alt with C is tried.
    const Window windows[] = {
        {"MailTypeDlog", true, [&] { return app::MailTypeCaller(settings, mailing.category, true); }},
        {"MlrInfoDlog", true, [&] { return app::MailerInfoCaller(context, true); }},
        {"ExtrasDlog", false, [&] { return app::extrasCaller(settings, true); }},
        {"moveUpdateDlog", false, [&] { return app::moveUpdateCaller(settings, true); }},
        {"statement3602dlog", true, [&] { return app::StatementInformationCaller(settings, true); }},
        {"PrefDlog", true, [&] { return app::PrefsCaller(settings, false); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        int fields = 0;
        driver.then([&](SettingsDialog& d) {
            EXPECT_EQ(d.objectName(), QLatin1String(w.name));
            for (QLineEdit* edit : d.findChildren<QLineEdit*>()) {
                // A field that is hidden, read-only, disabled or without focus could not receive
                // the keys from a user, so it proves nothing and is not counted.
                if (!edit->isVisibleTo(&d) || edit->isReadOnly() || !edit->isEnabled()
                    || edit->focusPolicy() == Qt::NoFocus)
                    continue;
                ++fields;
                const QString before = edit->text();
                edit->setFocus();
                // With the whole text selected a single character that slipped through would
                // replace all of it, so the comparison cannot miss it.
                edit->selectAll();
                for (Qt::Key letter : {Qt::Key_Z, Qt::Key_X, Qt::Key_Q, Qt::Key_7})
                    QTest::keyClick(edit, letter, Qt::AltModifier);
                EXPECT_EQ(edit->text(), before) << edit->objectName().toStdString();
                // A letter without Alt still types.
                QTest::keyClick(edit, Qt::Key_End);
                QTest::keyClick(edit, Qt::Key_7);
                // A field may rightly turn the 7 away when it is full or has a validator. In any
                // other field its absence would mean that plain typing was blocked along with Alt.
                EXPECT_TRUE(edit->text().endsWith(u'7') || edit->text().size() == edit->maxLength()
                            || edit->validator())
                    << edit->objectName().toStdString();
                // Put back so that the window is left with its own text before the next field and
                // the cancelling are tried.
                edit->setText(before);
            }
            // A button's underlined letter works as a shortcut of its window and is answered only
            // while that window is active.
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &d;
            QTest::keyClick(focus, Qt::Key_C, Qt::AltModifier);
            // The button shows itself pressed for a moment before it clicks.
            if (!QTest::qWaitFor([&d] { return !d.isVisible(); }, 10000)) {
                ADD_FAILURE() << "Alt+C did not cancel";
                // Closes the window all the same, so that show() returns and the remaining windows
                // are still tried after the failure.
                d.reject();
            }
        });
        EXPECT_EQ(w.show(), 0);
        // The count is taken inside the step, so it also shows that the fields expected in this
        // window were really visited.
        EXPECT_EQ(fields > 0, w.hasFields);
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(u' ').toStdString();
}

} // namespace
