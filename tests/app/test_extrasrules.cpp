// The extra service combination rules without a window: what each mail category offers when the
// dialog is shown, what a tick does to the other boxes, the endorsement choices of each category,
// and the rules a save checks.
#include "app/extrasrules.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <random>

namespace {

using app::Extra;
using app::ExtrasCategory;
using app::ExtrasState;

// The position of a name is the number of its Extra: extra() turns an index into an Extra, and
// describe() and brokenPromise() turn the number back into a name. A new or moved Extra has to
// move here too, or the tests speak of the wrong box. The order also fixes the order of names in
// the expected texts, so a state loaded as "Certified inslow" is described as "inslow Certified".
const QStringList boxNames{"uspstrack", "inslow",     "inshigh", "sigconf", "Certified",
                           "registered", "restricted", "rtnrcptmdse", "rtnrcpt", "rtnrcptelect"};

Extra extra(const QString& name)
{
    // The match is exact, case included, so "certified" gives -1 where "Certified" gives 4.
    const qsizetype i = boxNames.indexOf(name);
    // An expectation and not an assertion, since gtest's fatal assertions only compile in
    // functions that return void.
    EXPECT_GE(i, 0) << name.toStdString();
    return Extra(i);
}

// Sets ticks on a fresh state without running any category's rules, so a test can start from
// combinations the dialog itself would not leave, such as both insurances together.
ExtrasState loaded(const QString& checked)
{
    ExtrasState s;
    // Skipping empty parts lets an empty text mean no ticks at all; otherwise extra() would be
    // asked for an empty name and fail.
    for (const QString& name : checked.split(u' ', Qt::SkipEmptyParts))
        s.check(extra(name));
    return s;
}

// "checked: ... | disabled: ... | values: ..." as a user sees the dialog.
std::string describe(const ExtrasState& s)
{
    // The names are collected in the order of boxNames and compared as one exact text, so spacing
    // counts: an empty list leaves two spaces before the next bar, as in "checked:  | disabled:".
    QStringList on, off, values;
    for (int i = 0; i < app::extraCount; ++i) {
        if (s.boxes[size_t(i)].checked)
            on.append(boxNames[i]);
        if (!s.boxes[size_t(i)].enabled)
            off.append(boxNames[i]);
    }
    // Read from the state's own flags and not worked out from the ticks, so a field left open
    // after its service is cleared shows up as a difference.
    if (s.insuredValEnabled)
        values.append(QStringLiteral("InsuredVal"));
    if (s.registeredValEnabled)
        values.append(QStringLiteral("RegisteredVal"));
    // The bulk note is added only when shown and comes last; with no open value field the text
    // ends in "values:  | bulk".
    return (QStringLiteral("checked: ") + on.join(u' ') + QStringLiteral(" | disabled: ") + off.join(u' ')
            + QStringLiteral(" | values: ") + values.join(u' ') + (s.bulkInsShown ? QStringLiteral(" | bulk") : QString()))
        .toStdString();
}

// The refusals are compared whole. Each names the services that can stand in for tracking in its
// category, the same ones brokenPromise() counts as trackable there.
const QString firstClassRefusal = QStringLiteral(
    "Sorry, all First Class parcels must have at least one of the following: USPS Tracking, Insurance, Certified, "
    "Registered or Signature Confirmation. You need to select another option before you can turn USPS Tracking off.");
// Differs from First-Class by taking the merchandise receipt and leaving out certified and
// registered mail, which this category never offers.
const QString boundRefusal = QStringLiteral(
    "Sorry, all Bound Printed Matter parcels must have at least one of the following: USPS Tracking, Insurance, "
    "Signature Confirmation, or Return Receipt for Merchandise. You need to select another option before you can turn "
    "USPS Tracking off.");
// The shortest list: only insurance or signature confirmation can replace tracking here.
const QString lightweightRefusal = QStringLiteral(
    "Sorry, all Parcel Select Lightweight parcels must have at least one of the following: USPS Tracking, Insurance, or "
    "Signature Confirmation. You need to select another option before you can turn USPS Tracking off.");

// Class "0" is split by size: "3" and "4" give two categories with different rules, and "2" gives
// none. Class "2" is unlisted even with size "4", which the other listed classes accept.
TEST(ExtrasRules, TheCategoryComesFromTheClassAndSizeLines)
{
    EXPECT_EQ(app::extrasCategory("1", "4"), ExtrasCategory::FirstClass);
    EXPECT_EQ(app::extrasCategory("0", "3"), ExtrasCategory::MarketingParcels);
    EXPECT_EQ(app::extrasCategory("0", "4"), ExtrasCategory::MarketingOther);
    EXPECT_EQ(app::extrasCategory("0", "2"), ExtrasCategory::Unlisted);
    EXPECT_EQ(app::extrasCategory("3", "3"), ExtrasCategory::BoundPrinted);
    EXPECT_EQ(app::extrasCategory("4", "4"), ExtrasCategory::Lightweight);
    EXPECT_EQ(app::extrasCategory("2", "4"), ExtrasCategory::Unlisted);
}

// Loaded ticks, the category set up, then the user's ticks one by one; after each step the boxes,
// the value fields and the bulk insurance note as the user sees them, and any refusal.
TEST(ExtrasRules, TheExamplesOfEveryCategory)
{
    // The steps of a case act on one state in turn, so each expected text depends on all the steps
    // before it; a step put in the middle changes what follows.
    struct Step {
        const char* tick;       // the box the user clicks; empty: the showing
        const char* expected;   // describe() after it
        // Empty when the click is accepted without a word.
        QString message;
    };
    struct Case {
        const char* title;
        ExtrasCategory category;
        // The ticks as they stand before the category is set up, which may break its rules on
        // purpose.
        const char* loaded;
        std::vector<Step> steps;
    };
    using C = ExtrasCategory;
    // Each case opens with an empty tick, because the category must be set up before clicks mean
    // anything. In the first one, unticking tracking puts it back with a refusal; ticking
    // Certified clears tracking and opens the receipts and restricted delivery; unticking
    // Certified later leaves nothing trackable, so tracking comes back on without a message and
    // the paper receipt is cleared and closed.
    const std::vector<Case> cases{
        {"First-Class, tracking alone cannot go; certified takes its place and gives it back",
         C::FirstClass,
         "uspstrack",
         {{"", "checked: uspstrack | disabled: restricted rtnrcptmdse rtnrcpt rtnrcptelect | values: ", {}},
          {"uspstrack", "checked: uspstrack | disabled: restricted rtnrcptmdse rtnrcpt rtnrcptelect | values: ",
           firstClassRefusal},
          {"Certified", "checked: Certified | disabled: rtnrcptmdse | values: ", {}},
          {"rtnrcpt", "checked: Certified rtnrcpt | disabled: rtnrcptmdse | values: ", {}},
          {"Certified", "checked: uspstrack | disabled: restricted rtnrcptmdse rtnrcpt rtnrcptelect | values: ", {}}}},
        {"First-Class loaded with insurance over $500 and signature confirmation",
         C::FirstClass,
         "uspstrack inslow inshigh sigconf registered rtnrcptelect",
         {{"", "checked: inshigh | disabled: rtnrcptmdse rtnrcptelect | values: InsuredVal", {}},
          {"registered", "checked: registered | disabled: rtnrcptmdse | values: RegisteredVal", {}},
          {"sigconf", "checked: sigconf registered | disabled: rtnrcptmdse rtnrcptelect | values: RegisteredVal", {}},
          {"sigconf", "checked: registered | disabled: rtnrcptmdse | values: RegisteredVal", {}}}},
        {"First-Class signature with insurance up to $500 and restricted delivery, all cleared by tracking",
         C::FirstClass,
         "inslow sigconf",
         {{"", "checked: inslow sigconf | disabled: rtnrcptmdse rtnrcptelect | values: InsuredVal", {}},
          {"restricted", "checked: inslow sigconf restricted | disabled: rtnrcptmdse rtnrcptelect | values: InsuredVal",
           {}},
          {"uspstrack", "checked: uspstrack | disabled: restricted rtnrcptmdse rtnrcpt rtnrcptelect | values: ", {}}}},
        {"Marketing Parcels offer tracking alone, and it may be turned off",
         C::MarketingParcels,
         "uspstrack inslow inshigh sigconf Certified registered restricted rtnrcptmdse rtnrcpt rtnrcptelect",
         {{"",
           "checked: uspstrack | disabled: inslow inshigh sigconf Certified registered restricted rtnrcptmdse rtnrcpt "
           "rtnrcptelect | values: ",
           {}},
          {"uspstrack",
           "checked:  | disabled: inslow inshigh sigconf Certified registered restricted rtnrcptmdse rtnrcpt "
           "rtnrcptelect | values: ",
           {}}}},
        {"Marketing other parcels: insurance up to $500 keeps tracking and opens the merchandise receipt",
         C::MarketingOther,
         "uspstrack inshigh",
         {{"",
           "checked: uspstrack inshigh | disabled: sigconf Certified registered rtnrcpt rtnrcptelect | values: "
           "InsuredVal | bulk",
           {}},
          {"inslow",
           "checked: uspstrack inslow | disabled: sigconf Certified registered restricted rtnrcpt rtnrcptelect | "
           "values: InsuredVal | bulk",
           {}},
          {"inslow",
           "checked: uspstrack | disabled: sigconf Certified registered restricted rtnrcpt rtnrcptelect | values:  | "
           "bulk",
           {}},
          {"uspstrack",
           "checked:  | disabled: sigconf Certified registered restricted rtnrcpt rtnrcptelect | values:  | bulk", {}}}},
        {"Bound Printed Matter: the merchandise receipt replaces tracking, signature and high insurance",
         C::BoundPrinted,
         "sigconf",
         {{"", "checked: sigconf | disabled: Certified registered rtnrcpt rtnrcptelect | values: ", {}},
          {"rtnrcptmdse",
           "checked: rtnrcptmdse | disabled: Certified registered restricted rtnrcpt rtnrcptelect | values: ", {}},
          {"rtnrcptmdse", "checked: uspstrack | disabled: Certified registered restricted rtnrcpt rtnrcptelect | values: ",
           {}},
          {"uspstrack", "checked: uspstrack | disabled: Certified registered restricted rtnrcpt rtnrcptelect | values: ",
           boundRefusal}}},
        {"Bound Printed Matter loaded with the merchandise receipt and tracking keeps the receipt",
         C::BoundPrinted,
         "uspstrack rtnrcptmdse",
         {{"", "checked: rtnrcptmdse | disabled: Certified registered restricted rtnrcpt rtnrcptelect | values: ", {}},
          {"inshigh", "checked: inshigh | disabled: Certified registered rtnrcptelect | values: InsuredVal", {}},
          {"inshigh", "checked: uspstrack | disabled: Certified registered restricted rtnrcpt rtnrcptelect | values: ",
           {}}}},
        {"Lightweight never offers the merchandise receipt, certified or registered mail",
         C::Lightweight,
         "rtnrcptmdse Certified registered",
         {{"", "checked: uspstrack | disabled: Certified registered restricted rtnrcptmdse rtnrcpt rtnrcptelect | "
               "values:  | bulk",
           {}},
          {"uspstrack",
           "checked: uspstrack | disabled: Certified registered restricted rtnrcptmdse rtnrcpt rtnrcptelect | values:  "
           "| bulk",
           lightweightRefusal},
          {"sigconf",
           "checked: sigconf | disabled: Certified registered rtnrcptmdse rtnrcpt rtnrcptelect | values:  | bulk", {}},
          {"restricted",
           "checked: sigconf restricted | disabled: Certified registered rtnrcptmdse rtnrcptelect | values:  | bulk", {}},
          {"inshigh",
           "checked: inshigh restricted | disabled: Certified registered rtnrcptmdse rtnrcptelect | values: InsuredVal | "
           "bulk",
           {}},
          {"rtnrcpt",
           "checked: inshigh restricted rtnrcpt | disabled: Certified registered rtnrcptmdse rtnrcptelect | values: "
           "InsuredVal | bulk",
           {}}}},
        {"A class without rules leaves every box as loaded and enabled",
         C::Unlisted,
         "Certified inslow",
         {{"", "checked: inslow Certified | disabled:  | values: InsuredVal | bulk", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Made anew for each case, so no ticks carry over from one category to the next.
        ExtrasState s = loaded(QString::fromLatin1(c.loaded));
        for (const Step& step : c.steps) {
            QString message;
            const QString tick = QString::fromLatin1(step.tick);
            if (tick.isEmpty()) {
                // The showing returns no message, so message stays empty and is still compared
                // below with the step's empty one.
                app::parcelClassSetup(s, c.category);
            } else {
                // Stops the whole test, since a click on a closed box cannot happen in the window
                // and the later steps would build on a state no user can reach.
                ASSERT_TRUE(s.enabled(extra(tick))) << "the user can only click an enabled box: " << step.tick;
                // The box is flipped before the rules run, as a check box has already changed when
                // its handler is called. The rules therefore see the new tick and may take it
                // back: unticking lone tracking in First-Class goes off here and on again in the
                // next call.
                s.boxes[size_t(extra(tick))].checked = !s.on(extra(tick));
                message = app::applyExtraChange(s, c.category, extra(tick));
            }
            // Expectations let the remaining steps run after a mismatch, though one wrong state
            // usually makes the following ones fail as well.
            EXPECT_EQ(describe(s), step.expected) << "after " << (tick.isEmpty() ? "the showing" : step.tick);
            EXPECT_EQ(message.toStdString(), step.message.toStdString()) << "after " << step.tick;
        }
    }
}

// ---- a long random sequence of ticks against what the rules promise ----

// What the rules promise in every state they leave, checked from the category's table of offers:
// a service the category does not offer is off; the offered ones stay enabled; restricted
// delivery and the electronic receipt open only with the services they go with; the categories
// that need a trackable service always have one; the two insurances and certified mail exclude
// each other as the handlers make them; the value fields follow their services. Returns the first
// broken promise, or empty text.
QString brokenPromise(const ExtrasState& s, ExtrasCategory c)
{
    using E = Extra;
    using C = ExtrasCategory;
    // Boxes that must be open whatever else is ticked. Those whose opening depends on other ticks,
    // such as restricted delivery in First-Class, stand neither here nor in the list of services
    // never offered, and are checked on their own below.
    QList<Extra> offered;
    switch (c) {
    case C::FirstClass: offered = {E::uspstrack, E::inslow, E::inshigh, E::sigconf, E::Certified, E::registered}; break;
    case C::MarketingParcels: offered = {E::uspstrack}; break;
    case C::MarketingOther: offered = {E::uspstrack, E::inslow, E::inshigh, E::rtnrcptmdse}; break;
    case C::BoundPrinted: offered = {E::uspstrack, E::inslow, E::inshigh, E::sigconf, E::rtnrcptmdse}; break;
    case C::Lightweight: offered = {E::uspstrack, E::inslow, E::inshigh, E::sigconf}; break;
    // No rules run for this category, so there is nothing to hold it to and the later checks are
    // never reached for it.
    case C::Unlisted: return {};
    }
    // Boxes that must be both off and closed at all times. For Marketing Parcels this list and the
    // offered one cover all ten boxes, so nothing there depends on another tick.
    QList<Extra> never;
    switch (c) {
    case C::FirstClass: never = {E::rtnrcptmdse}; break;
    case C::MarketingParcels:
        never = {E::inslow, E::inshigh, E::sigconf, E::Certified, E::registered, E::restricted, E::rtnrcptmdse,
                 E::rtnrcpt, E::rtnrcptelect};
        break;
    case C::MarketingOther: never = {E::sigconf, E::Certified, E::registered, E::rtnrcpt, E::rtnrcptelect}; break;
    case C::BoundPrinted: never = {E::Certified, E::registered, E::rtnrcptelect}; break;
    case C::Lightweight: never = {E::Certified, E::registered, E::rtnrcptmdse, E::rtnrcptelect}; break;
    case C::Unlisted: break;
    }
    // Only the opening is checked; an offered service may be on or off.
    for (Extra e : offered) {
        if (!s.enabled(e))
            return boxNames[int(e)] + QStringLiteral(" is offered but disabled");
    }
    for (Extra e : never) {
        if (s.on(e) || s.enabled(e))
            return boxNames[int(e)] + QStringLiteral(" is not offered but is on or enabled");
    }
    // Checked in one direction: an open box needs one of these services, but a service without the
    // open box is not reported. Marketing Parcels keeps false, which is right since the box was
    // already found closed above.
    bool restrictedWith = false;
    switch (c) {
    case C::FirstClass: restrictedWith = s.any({E::Certified, E::inshigh, E::registered, E::sigconf}); break;
    case C::MarketingOther: restrictedWith = s.on(E::inshigh); break;
    case C::BoundPrinted:
    case C::Lightweight: restrictedWith = s.any({E::inshigh, E::sigconf}); break;
    default: break;
    }
    if (s.enabled(E::restricted) && !restrictedWith)
        return QStringLiteral("restricted delivery is open without a service it goes with");
    // Needed for First-Class alone, as the other categories with rules never offer this receipt.
    // Registered mail by itself opens it, and adding signature confirmation closes it again.
    if (c == C::FirstClass && s.enabled(E::rtnrcptelect)
        && !(s.any({E::Certified, E::registered}) && !s.on(E::sigconf)))
        return QStringLiteral("the electronic receipt is open without certified or registered mail, or with signature");
    // Starts true because both Marketing Mail categories may go without any trackable service;
    // only the three categories in the switch must prove one.
    bool tracked = true;
    switch (c) {
    case C::FirstClass:
        tracked = s.any({E::uspstrack, E::Certified, E::registered, E::inslow, E::inshigh, E::sigconf});
        break;
    case C::BoundPrinted: tracked = s.any({E::uspstrack, E::inshigh, E::inslow, E::sigconf, E::rtnrcptmdse}); break;
    case C::Lightweight: tracked = s.any({E::uspstrack, E::inshigh, E::inslow, E::sigconf}); break;
    default: break;
    }
    if (!tracked)
        return QStringLiteral("no trackable service");
    // Ticking one insurance has to clear the other, as they share a single insured value field.
    if (s.on(E::inslow) && s.on(E::inshigh))
        return QStringLiteral("both insurances");
    // Restricted delivery and the two receipts are left out of this list because they may go with
    // certified mail; "Certified rtnrcpt" is a valid state in the examples.
    if (s.on(E::Certified) && s.any({E::uspstrack, E::registered, E::inslow, E::inshigh, E::sigconf}))
        return QStringLiteral("certified mail with a service it excludes");
    // Comparing the two as unequal catches both faults at once: a field open without insurance and
    // a field closed with it.
    if (s.insuredValEnabled != s.any({E::inslow, E::inshigh}))
        return QStringLiteral("the insured value does not follow insurance");
    if (s.registeredValEnabled != s.on(E::registered))
        return QStringLiteral("the registered value does not follow registered mail");
    // Every promise held; the callers compare with an empty text so that a failure prints the
    // broken promise itself.
    return {};
}

TEST(ExtrasRules, ARandomSequenceOfTicksKeepsEveryPromise)
{
    // A failure prints its seed; ZELMORO_EXTRAS_SEED replays it.
    const QByteArray replay = qgetenv("ZELMORO_EXTRAS_SEED");
    // Without the variable each run takes a new seed, so different runs walk different paths. A
    // text that is not a number reads as 0 and gives seed 0.
    const unsigned seed = replay.isEmpty() ? std::random_device{}() : replay.toUInt();
    // Attached to every failure in this test, so the seed is known even though it was drawn at
    // random.
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with ZELMORO_EXTRAS_SEED=" + std::to_string(seed) + ")");
    // One generator serves all categories and showings in turn. A failure late in the run depends
    // on every earlier draw, so a seed replays it only while the loops and the number of draws
    // stay as they are.
    std::mt19937 random(seed);
    using C = ExtrasCategory;
    // The unlisted category is left out, since brokenPromise() has nothing to check for it.
    for (C c : {C::FirstClass, C::MarketingParcels, C::MarketingOther, C::BoundPrinted, C::Lightweight}) {
        // Forty showings of sixty clicks in five categories make 12,000 clicks in a full run.
        for (int showing = 0; showing < 40; ++showing) {
            // Whatever the file held, the showing brings it into line.
            ExtrasState s;
            // Each box is ticked with even odds, so many loaded states are impossible ones, with
            // both insurances or with services the category does not offer. The setup has to
            // repair them all.
            for (ExtrasState::Box& box : s.boxes)
                box.checked = random() % 2 == 0;
            // Taken before the setup changes the state, so a failure tells what was loaded and not
            // just what became of it.
            const std::string before = describe(s);
            app::parcelClassSetup(s, c);
            ASSERT_EQ(brokenPromise(s, c).toStdString(), "") << "category " << int(c) << " loaded " << before;
            // Starts at the state after the setup and grows with each click, so a failure prints
            // the whole path that led to it.
            std::string trail = describe(s);
            for (int n = 0; n < 60; ++n) {
                // Gathered again for every click, because the one before may have opened or closed
                // boxes.
                QList<int> clickable;
                for (int i = 0; i < app::extraCount; ++i) {
                    if (s.boxes[size_t(i)].enabled)
                        clickable.append(i);
                }
                // At least tracking is open in each of these categories. The check also has to
                // come before the draw, which divides by the size of the list.
                ASSERT_FALSE(clickable.isEmpty());
                const int i = clickable[int(random() % unsigned(clickable.size()))];
                // Kept from before the flip, as the rules may change the box again and the state
                // afterwards no longer tells which way the click went.
                const bool wasOn = s.boxes[size_t(i)].checked;
                s.boxes[size_t(i)].checked = !wasOn;
                const QString message = app::applyExtraChange(s, c, Extra(i));
                trail += "\n  click " + boxNames[i].toStdString() + " -> " + describe(s);
                // Checked after every click and not only at the end, since a later click could
                // hide a broken state by mending it.
                ASSERT_EQ(brokenPromise(s, c).toStdString(), "") << "category " << int(c) << trail;
                // A refusal answers only an untick of tracking, and puts the tick back.
                if (!message.isEmpty()) {
                    // Holds one way only: a message must come from unticking tracking, but
                    // unticking tracking need not bring a message, as when another trackable
                    // service is on.
                    ASSERT_TRUE(Extra(i) == Extra::uspstrack && wasOn) << trail;
                    ASSERT_TRUE(s.on(Extra::uspstrack)) << trail;
                }
            }
        }
    }
}

// ---- endorsements ----

TEST(ExtrasRules, EndorsementsByCategory)
{
    // The code is the endorsement loaded from the file, and expected is the one left after the
    // category has had its say.
    struct Case {
        const char *mailClass, *size;
        int code;
        bool groupEnabled, tempReturnEnabled;
        int expected;
    };
    // An endorsement the category does not allow becomes NoEndorsement, while an allowed one
    // passes unchanged: with class "0" and size "4", TRSR is dropped and FSR stays. Marketing
    // Parcels closes the whole group, so even ASR is dropped there.
    const Case cases[] = {
        {"0", "3", app::ASR, false, false, app::NoEndorsement},   // Marketing Parcels: none at all
        {"0", "4", app::TRSR, true, false, app::NoEndorsement},   // temp-return only for First-Class
        {"0", "4", app::FSR, true, false, app::FSR},
        {"1", "4", app::TRSR, true, true, app::TRSR},
        {"3", "4", app::TRSR, true, false, app::NoEndorsement},
        {"4", "4", app::RSR, true, false, app::RSR},
    };
    for (const Case& c : cases) {
        const app::EndorsementSetup r = app::endorsementsSetup(c.mailClass, c.size, c.code);
        // Class, size and code are printed because the rows have no title of their own.
        EXPECT_EQ(r.groupEnabled, c.groupEnabled) << c.mailClass << c.size << c.code;
        EXPECT_EQ(r.tempReturnEnabled, c.tempReturnEnabled) << c.mailClass << c.size << c.code;
        EXPECT_EQ(r.code, c.expected) << c.mailClass << c.size << c.code;
    }
    EXPECT_EQ(app::endorsementLine(app::TRSR), QStringLiteral("TEMP-RTN SERVICE REQUESTED"));
    // No endorsement is written as an empty line, and the empty line is read back as no
    // endorsement below.
    EXPECT_EQ(app::endorsementLine(app::NoEndorsement), QString());
    EXPECT_EQ(app::endorsementCode(QStringLiteral("ELECTRONIC SERVICE REQUESTED")), app::ESR);
    EXPECT_EQ(app::endorsementCode(QString()), app::NoEndorsement);
    // Letter case counts. The -1 for an unknown line is kept apart from NoEndorsement, so a caller
    // can tell a line it does not know from an empty one; the dialog then leaves the earlier
    // choice standing.
    EXPECT_EQ(app::endorsementCode(QStringLiteral("Electronic Service Requested")), -1);
    // Read as the same choice as an empty line, so this text does not survive a load and save: it
    // is written back empty.
    EXPECT_EQ(app::endorsementCode(QStringLiteral("NO ENDORSEMENT")), app::NoEndorsement);
}

// ---- the save rules ----

TEST(ExtrasRules, TheFirstFailedSaveRuleIsToldAtItsField)
{
    // The part before the first colon is the field the failure points at, put in front when the
    // result is compared below. One text thus checks both the place and the message.
    const QString low = QStringLiteral(
        "InsuredVal: If \"Insurance $500 or less\" is checked, then \"Insured Value\" must be withn 1.00 to 500.00.");
    const QString high = QStringLiteral(
        "InsuredVal: If \"Insurance more than $500\" is checked, then \"Insured Value\" must be within 500.01 to "
        "5000.00.");
    // Unlike insurance, registered mail accepts a value of 0, but an empty field still fails.
    const QString reg = QStringLiteral(
        "RegisteredVal: If \"Registered\" is checked, then \"Registered Value\" must be within 0.00 to 9999.99.");
    // Change Service Requested is missing from this list, and that is the only difference in
    // choices from the tracking rule that follows.
    const QString insuranceEndorsement = QStringLiteral(
        "endorsement: For Marketing Mail nonprofit parcels, if you select insurance or return receipt for merchandise, "
        "you must select one of the following:\r\rAddress Service Requested\rForwarding Service Requested\rReturn "
        "Service Requested");
    const QString trackingEndorsement = QStringLiteral(
        "endorsement: For Marketing Mail nonprofit parcels, if you USPS tracking, you must select one of the "
        "following:\r\rAddress Service Requested\rChange Service Requested\rForwarding Service Requested\rReturn Service "
        "Requested");
    // The window is not involved: the values are the raw texts of the fields, and an empty
    // expected text means the save may go ahead.
    struct Case {
        const char* checked;
        const char* insured;
        const char* registeredValue;
        const char *mailClass, *size;
        int endorsement;
        QString expected;
    };
    // Rows that break two rules show the order. Insurance of "600" under inslow with CSR breaks
    // the value and the endorsement rule, and the value is told. Tracking with inslow at "20" and
    // CSR satisfies the tracking rule but not the insurance rule, so the insurance message comes.
    // The limits meet without overlap at the cent: 500.00 passes for inslow and fails for inshigh,
    // which starts at 500.01.
    const Case cases[] = {
        {"inslow", "0.50", "", "1", "4", 0, {}},
        {"inslow", "500.00", "", "1", "4", 0, {}},
        {"inslow", "0.01", "", "1", "4", 0, {}},
        {"inslow", "0.009", "", "1", "4", 0, low},
        {"inslow", "500.005", "", "1", "4", 0, low},
        {"inslow", "500.0000000000000000001", "", "1", "4", 0, low},   // no rounding lets it through
        {"inslow", "$20", "", "1", "4", 0, low},
        {"inslow", "", "", "1", "4", 0, low},
        {"inslow", "1.2.3", "", "1", "4", 0, low},   // not a number: the rule's message, not an error
        {"inslow", ".", "", "1", "4", 0, low},
        {"inslow", "0", "", "1", "4", 0, low},
        {"inshigh", "500.00", "", "1", "4", 0, high},
        {"inshigh", "500.01", "", "1", "4", 0, {}},
        {"inshigh", "500.02", "", "1", "4", 0, {}},
        {"inshigh", "5000", "", "1", "4", 0, {}},
        {"inshigh", "5000.01", "", "1", "4", 0, high},
        {"inshigh", "0750", "", "1", "4", 0, {}},
        {"registered", "", "0", "1", "4", 0, {}},
        {"registered", "", "9999.99", "1", "4", 0, {}},
        {"registered", "", "10000", "1", "4", 0, reg},
        {"registered", "", "", "1", "4", 0, reg},
        {"registered", "", "-5", "1", "4", 0, reg},
        {"uspstrack", "junk", "junk", "1", "4", 0, {}},   // closed fields are not checked
        // Marketing Mail other parcels: the endorsement rules.
        {"inslow", "20", "", "0", "4", app::CSR, insuranceEndorsement},
        {"inslow", "20", "", "0", "4", app::FSR, {}},
        {"inshigh", "600", "", "0", "4", app::NoEndorsement, insuranceEndorsement},
        {"rtnrcptmdse", "", "", "0", "4", app::ESR, insuranceEndorsement},
        {"uspstrack", "", "", "0", "4", app::ESR, trackingEndorsement},
        {"uspstrack", "", "", "0", "4", app::CSR, {}},
        {"uspstrack inslow", "20", "", "0", "4", app::CSR, insuranceEndorsement},
        {"uspstrack inslow", "20", "", "0", "4", app::RSR, {}},
        {"", "", "", "0", "4", app::NoEndorsement, {}},
        // The value rules come first; other categories have no endorsement rule.
        {"inslow", "600", "", "0", "4", app::CSR, low},
        {"uspstrack", "", "", "0", "3", app::NoEndorsement, {}},
        {"uspstrack", "", "", "3", "4", app::ESR, {}},
    };
    for (const Case& c : cases) {
        app::ExtrasEntry e;
        // No category setup runs on these ticks, so the save rules are tried on their own and
        // cannot lean on the boxes having been put in order first.
        e.state = loaded(QString::fromLatin1(c.checked));
        e.insuredValue = QString::fromLatin1(c.insured);
        e.registeredValue = QString::fromLatin1(c.registeredValue);
        e.mailClass = QString::fromLatin1(c.mailClass);
        e.sizeCategory = QString::fromLatin1(c.size);
        e.endorsement = c.endorsement;
        const app::ExtrasFailure f = app::checkExtrasRules(e);
        // An empty message means that no rule failed, and the field is then left out so that such
        // a row compares equal to an empty text.
        EXPECT_EQ((f.message.isEmpty() ? QString() : f.field + QStringLiteral(": ") + f.message).toStdString(),
                  c.expected.toStdString())
            << c.checked << " " << c.insured << " " << c.registeredValue << " " << c.mailClass << c.size << " "
            << c.endorsement;
    }
}

} // namespace
