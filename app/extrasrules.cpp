/*
 * Holds the rules for which extra services may stand together, as functions over a plain
 * ExtrasState. parcelClassSetup corrects a whole loaded set of ticks for a category, while
 * applyExtraChange applies the effects of a single tick the user has just made or removed. Both
 * finish with valuefields, so the value fields match the final ticks. The two sets of rules
 * overlap, so a change to one service usually has to be made in its category's setup and in its
 * change function. The rest maps endorsement codes to settings lines and checks the entries before
 * a save, comparing amounts as decimal text.
 */
#include "app/extrasrules.h"

#include <algorithm>

namespace app {

namespace {

using E = Extra;
using C = ExtrasCategory;

void turnOffAll(ExtrasState& s, std::initializer_list<Extra> es)
{
    for (Extra e : es)
        s.turnOff(e);
}

// Clears the ticks but leaves the boxes enabled, so the user can still switch straight to one of
// these services. turnOffAll also closes them.
void uncheckAll(ExtrasState& s, std::initializer_list<Extra> es)
{
    for (Extra e : es)
        s.uncheck(e);
}

// Nothing else gives the piece a service: tracking comes back, and the services that need another
// go.
void trackingWhenAlone(ExtrasState& s, std::initializer_list<Extra> others)
{
    // Callers list the other services that count, without the one just unticked. After Certified
    // is unticked with sigconf still on, nothing happens here; with none of the others on,
    // tracking is ticked and restricted delivery and both receipts are closed.
    if (s.any(others))
        return;
    s.check(E::uspstrack);
    turnOffAll(s, {E::restricted, E::rtnrcpt, E::rtnrcptelect});
}

// The steps build on each other, and their order sets which tick wins: Certified, then inshigh,
// inslow and registered. If Certified, inshigh and inslow are all loaded, inshigh goes because of
// Certified, then inslow goes for the same reason, and only Certified is left. The boxes arrive
// enabled from parcelClassSetup.
void firstClassSetup(ExtrasState& s)
{
    s.turnOff(E::rtnrcptmdse);
    s.enable(E::Certified);
    s.enable(E::inshigh);
    if (s.on(E::Certified))
        s.uncheck(E::inshigh);
    s.enable(E::inslow);
    if (s.any({E::Certified, E::inshigh}))
        s.uncheck(E::inslow);
    s.enable(E::registered);
    if (s.any({E::Certified, E::inshigh, E::inslow}))
        s.uncheck(E::registered);
    s.enable(E::sigconf);
    if (s.any({E::Certified, E::inshigh}))
        s.uncheck(E::sigconf);
    if (s.any({E::Certified, E::inshigh, E::registered, E::sigconf}))
        s.enable(E::restricted);
    else
        s.turnOff(E::restricted);
    // With registered mail, the paper receipt box stays open only when exactly one of sigconf and
    // rtnrcpt is ticked. Registered with a receipt keeps it; registered with both a receipt and
    // sigconf loses the receipt. Certified, high insurance, or low insurance together with sigconf
    // keep the box open regardless of this.
    const bool oneOfSigOrReceipt = s.on(E::sigconf) != s.on(E::rtnrcpt);
    if (s.any({E::Certified, E::inshigh}) || (s.on(E::registered) && oneOfSigOrReceipt)
        || (s.on(E::inslow) && s.on(E::sigconf)))
        s.enable(E::rtnrcpt);
    else
        s.turnOff(E::rtnrcpt);
    s.enable(E::rtnrcptelect);
    // The electronic receipt needs certified or registered mail and cannot stand beside signature
    // confirmation.
    if (!(s.any({E::Certified, E::registered}) && !s.on(E::sigconf)))
        s.turnOff(E::rtnrcptelect);
    // Tracking gives way to any of these five and is ticked when none is on, so a First Class
    // state leaves here with at least one of the services uspstrackChange asks for.
    if (s.any({E::Certified, E::inslow, E::inshigh, E::registered, E::sigconf}))
        s.uncheck(E::uspstrack);
    else
        s.check(E::uspstrack);
    s.bulkInsShown = false;
}

// Tracking is the one service left open, and its tick stays as loaded: unlike First Class, this
// category does not force it.
void marketingParcelsSetup(ExtrasState& s)
{
    turnOffAll(s, {E::Certified, E::inshigh, E::inslow, E::registered, E::restricted, E::rtnrcpt, E::rtnrcptelect,
                   E::rtnrcptmdse, E::sigconf});
    s.enable(E::uspstrack);
    s.bulkInsShown = false;
}

// Tracking keeps its loaded tick here and may stand beside insurance. Restricted delivery stays
// open only with the higher insurance.
void marketingOtherSetup(ExtrasState& s)
{
    turnOffAll(s, {E::Certified, E::registered, E::sigconf, E::rtnrcptelect});
    s.enable(E::uspstrack);
    s.enable(E::inslow);
    if (s.on(E::inshigh))
        s.uncheck(E::inslow);
    s.enable(E::inshigh);
    s.turnOff(E::rtnrcpt);
    if (s.on(E::inshigh))
        s.enable(E::restricted);
    else
        turnOffAll(s, {E::restricted, E::rtnrcpt});
    s.enable(E::rtnrcptmdse);
    // Tested after the insurance boxes are settled. If inshigh, inslow and rtnrcptmdse are loaded
    // without tracking, inslow is cleared above and rtnrcptmdse then loses its tick too.
    if (!s.any({E::inslow, E::uspstrack}))
        s.uncheck(E::rtnrcptmdse);
    s.bulkInsShown = true;
}

// Bound Printed Matter and Parcel Select Lightweight share their first seven steps.
void boundOrLightweightSetup(ExtrasState& s, bool bound)
{
    turnOffAll(s, {E::Certified, E::registered, E::rtnrcptelect});
    s.enable(E::uspstrack);
    // Taken before the exclusions below, which is enough because they always leave at least one of
    // these services ticked. For Bound Printed Matter, rtnrcptmdse has to count: otherwise a lone
    // rtnrcptmdse would get tracking ticked beside it and then be cleared further down because of
    // that tracking.
    const bool otherService = s.any({E::inslow, E::inshigh, E::sigconf}) || (bound && s.on(E::rtnrcptmdse));
    if (otherService)
        s.uncheck(E::uspstrack);
    else
        s.check(E::uspstrack);
    s.enable(E::inslow);
    if (s.on(E::inshigh))
        s.uncheck(E::inslow);
    s.enable(E::inshigh);
    s.enable(E::sigconf);
    if (s.on(E::inshigh))
        s.uncheck(E::sigconf);
    if (s.any({E::inshigh, E::sigconf}))
        s.enable(E::restricted);
    else
        s.turnOff(E::restricted);
    // The paper receipt is open with the higher insurance, or with sigconf and restricted delivery
    // when there is no lower insurance. It is tested after restricted has settled, since it
    // depends on that tick.
    if (s.on(E::inshigh) || (s.on(E::sigconf) && !s.on(E::inslow) && s.on(E::restricted)))
        s.enable(E::rtnrcpt);
    else
        s.turnOff(E::rtnrcpt);
    if (bound) {
        s.enable(E::rtnrcptmdse);
        // Of the other services only inslow can stand beside rtnrcptmdse here. If sigconf and
        // rtnrcptmdse are both loaded, sigconf stays.
        if (s.any({E::uspstrack, E::inshigh, E::sigconf}))
            s.uncheck(E::rtnrcptmdse);
        if (s.on(E::rtnrcptmdse))
            uncheckAll(s, {E::sigconf, E::uspstrack, E::inshigh});
        s.bulkInsShown = false;
    } else {
        s.turnOff(E::rtnrcptmdse);
        s.bulkInsShown = true;
    }
}

// Takes no category, because the setups of the other named categories turn Certified off; the same
// holds for registeredChange. Ticking it replaces the other main services and opens the three
// add-ons without ticking them.
void certifiedChange(ExtrasState& s)
{
    if (s.on(E::Certified)) {
        uncheckAll(s, {E::sigconf, E::uspstrack, E::registered, E::inshigh, E::inslow});
        for (Extra e : {E::rtnrcptelect, E::rtnrcpt, E::restricted})
            s.enable(e);
    } else {
        trackingWhenAlone(s, {E::registered, E::inshigh, E::inslow, E::sigconf});
    }
}

void registeredChange(ExtrasState& s)
{
    if (s.on(E::registered)) {
        // Signature confirmation is not in this list: it may stand beside registered mail, and the
        // lines below adjust the receipts to it.
        uncheckAll(s, {E::Certified, E::uspstrack, E::inshigh, E::inslow});
        s.enable(E::restricted);
        s.enable(E::rtnrcpt);
        if (s.on(E::sigconf) && !s.on(E::restricted))
            s.uncheck(E::rtnrcpt);
        // The electronic receipt is closed while sigconf is on and opened otherwise, the same
        // condition that firstClassSetup uses.
        if (s.on(E::sigconf))
            s.turnOff(E::rtnrcptelect);
        else
            s.enable(E::rtnrcptelect);
    } else {
        if (s.on(E::sigconf) && !s.on(E::restricted))
            s.turnOff(E::rtnrcpt);
        trackingWhenAlone(s, {E::Certified, E::inshigh, E::inslow, E::sigconf});
    }
}

// In MarketingOther, insurance and tracking are independent. Ticking this box there leaves
// tracking alone and does not open the paper receipt, and unticking it does not bring tracking
// back.
void inshighChange(ExtrasState& s, C c)
{
    const bool marketingOther = c == C::MarketingOther;
    if (s.on(E::inshigh)) {
        uncheckAll(s, {E::sigconf, E::Certified, E::registered, E::inslow});
        if (!marketingOther)
            s.enable(E::rtnrcpt);
        s.enable(E::restricted);
        s.turnOff(E::rtnrcptelect);
        s.uncheck(E::rtnrcptmdse);
        if (!marketingOther)
            s.uncheck(E::uspstrack);
    } else {
        if (!marketingOther)
            trackingWhenAlone(s, {E::Certified, E::registered, E::inslow, E::sigconf});
        // Runs even when trackingWhenAlone did nothing, because both add-ons were open on the
        // strength of this insurance.
        turnOffAll(s, {E::rtnrcpt, E::restricted});
    }
}

void inslowChange(ExtrasState& s, C c)
{
    if (s.on(E::inslow)) {
        // sigconf is left out on purpose of the rule: the lower insurance may stand beside it,
        // whereas inshighChange clears it.
        uncheckAll(s, {E::Certified, E::registered, E::inshigh});
        if (c == C::MarketingOther)
            s.enable(E::rtnrcptmdse);
        else
            s.uncheck(E::uspstrack);
        if (!s.on(E::sigconf))
            s.turnOff(E::restricted);
        // In First Class the paper receipt needs inslow, sigconf and restricted together. In the
        // other categories ticking inslow closes it.
        if (c == C::FirstClass && s.on(E::sigconf) && s.on(E::restricted))
            s.enable(E::rtnrcpt);
        else
            s.turnOff(E::rtnrcpt);
        s.turnOff(E::rtnrcptelect);
        return;
    }
    if (c == C::MarketingOther)
        return;
    // With the insurance gone and sigconf still on, the receipt rule turns round by class: First
    // Class closes the paper receipt, while Lightweight opens it if restricted delivery is ticked.
    // This mirrors the conditions in the two setup functions.
    if (s.on(E::sigconf)) {
        s.enable(E::restricted);
        if (c == C::FirstClass)
            s.turnOff(E::rtnrcpt);
        if (c == C::Lightweight && s.on(E::restricted))
            s.enable(E::rtnrcpt);
    }
    if (c == C::BoundPrinted) {
        // Bound Printed Matter has its own test because rtnrcptmdse also counts as a service
        // there, so tracking must not come back beside it.
        if (!s.any({E::rtnrcptmdse, E::sigconf, E::inshigh}))
            s.check(E::uspstrack);
    } else {
        trackingWhenAlone(s, {E::Certified, E::registered, E::inshigh, E::sigconf});
    }
}

// Ticking it clears tracking, certified mail and the higher insurance, but registered mail and the
// lower insurance may stay.
void sigconfChange(ExtrasState& s, C c)
{
    if (s.on(E::sigconf)) {
        uncheckAll(s, {E::uspstrack, E::Certified});
        s.enable(E::restricted);
        if (s.on(E::inslow))
            s.uncheck(E::rtnrcptmdse);
        if (s.on(E::registered) && s.on(E::restricted))
            s.uncheck(E::rtnrcpt);
        s.uncheck(E::inshigh);
        valuefields(s);
        // Without registered mail, the paper receipt survives only beside restricted delivery,
        // never in Bound Printed Matter, and in First Class only with inslow as well. For example,
        // First Class with sigconf and restricted but no inslow loses the receipt. With registered
        // mail the box stays open and at most its tick was cleared above.
        if (!s.on(E::registered)
            && (!s.on(E::restricted) || c == C::BoundPrinted || (c == C::FirstClass && !s.on(E::inslow))))
            s.turnOff(E::rtnrcpt);
        s.turnOff(E::rtnrcptelect);
        if (c == C::BoundPrinted)
            s.uncheck(E::rtnrcptmdse);
        return;
    }
    trackingWhenAlone(s, {E::Certified, E::registered, E::inslow, E::inshigh});
    // Low insurance without signature confirmation supports neither add-on, so both close although
    // trackingWhenAlone saw inslow and did nothing.
    if (s.on(E::inslow))
        turnOffAll(s, {E::restricted, E::rtnrcpt});
    if (c == C::FirstClass && s.on(E::registered))
        s.enable(E::rtnrcptelect);
}

// Unticking tracking is refused for the classes that must carry a trackable service when nothing
// else gives one.
QString uspstrackChange(ExtrasState& s, C c)
{
    if (s.on(E::uspstrack)) {
        uncheckAll(s, {E::sigconf, E::restricted, E::Certified, E::registered, E::rtnrcpt});
        s.turnOff(E::rtnrcptelect);
        // MarketingOther keeps its insurance ticks beside tracking. In the other categories
        // tracking replaces insurance, and the add-ons that depend on another service are closed,
        // not just unticked.
        if (c != C::MarketingOther) {
            uncheckAll(s, {E::inslow, E::inshigh});
            s.disable(E::restricted);
            s.disable(E::rtnrcpt);
            valuefields(s);
        }
        if (c == C::BoundPrinted)
            s.uncheck(E::rtnrcptmdse);
        return {};
    }
    QString message;
    if (c == C::FirstClass && !s.any({E::Certified, E::registered, E::inslow, E::inshigh, E::sigconf}))
        message = QStringLiteral("Sorry, all First Class parcels must have at least one of the following: USPS Tracking, "
                                 "Insurance, Certified, Registered or Signature Confirmation.");
    else if (c == C::BoundPrinted && !s.any({E::inshigh, E::inslow, E::sigconf, E::rtnrcptmdse}))
        message = QStringLiteral("Sorry, all Bound Printed Matter parcels must have at least one of the following: USPS "
                                 "Tracking, Insurance, Signature Confirmation, or Return Receipt for Merchandise.");
    else if (c == C::Lightweight && !s.any({E::inshigh, E::inslow, E::sigconf}))
        message = QStringLiteral("Sorry, all Parcel Select Lightweight parcels must have at least one of the following: "
                                 "USPS Tracking, Insurance, or Signature Confirmation.");
    if (message.isEmpty())
        return {};
    // Checking the box again is the whole refusal; the rest of the state was not touched. The
    // marketing categories and Unlisted never get a message, so tracking can always be unticked
    // there.
    s.check(E::uspstrack);
    return message + QStringLiteral(" You need to select another option before you can turn USPS Tracking off.");
}

void restrictedChange(ExtrasState& s, C c)
{
    if (s.on(E::restricted)) {
        s.uncheck(E::uspstrack);
        if (s.on(E::inshigh))
            s.uncheck(E::sigconf);
        // The two classes open the paper receipt on opposite terms: Lightweight for sigconf
        // without inslow, First Class for sigconf with inslow.
        if (c == C::Lightweight && s.on(E::sigconf) && !s.on(E::inslow))
            s.enable(E::rtnrcpt);
        if (c == C::FirstClass && s.on(E::sigconf) && s.on(E::inslow))
            s.enable(E::rtnrcpt);
        // Beside registered mail and sigconf, restricted delivery and the paper receipt exclude
        // each other. This line and its counterpart in rtnrcptChange let the latest tick win.
        if (s.on(E::registered) && s.on(E::sigconf))
            s.uncheck(E::rtnrcpt);
    } else if (s.on(E::sigconf) && !s.on(E::registered)) {
        s.turnOff(E::rtnrcpt);
    }
}

void rtnrcptmdseChange(ExtrasState& s, C c)
{
    if (s.on(E::rtnrcptmdse)) {
        s.uncheck(E::inshigh);
        turnOffAll(s, {E::rtnrcpt, E::restricted});
        if (c == C::BoundPrinted)
            uncheckAll(s, {E::sigconf, E::uspstrack, E::inshigh});
    } else if (c == C::BoundPrinted && !s.on(E::inslow)) {
        // Only inslow needs testing: in this category ticking rtnrcptmdse clears sigconf and
        // inshigh, and ticking either of those clears rtnrcptmdse, so neither can be on here.
        s.check(E::uspstrack);
    }
}

void rtnrcptChange(ExtrasState& s, C c)
{
    // Unticking the paper receipt has no effect on other boxes.
    if (!s.on(E::rtnrcpt))
        return;
    if ((c == C::MarketingOther || c == C::Lightweight) && s.on(E::inshigh))
        s.uncheck(E::uspstrack);
    if (s.on(E::registered) && s.on(E::sigconf))
        s.uncheck(E::restricted);
}

} // namespace

ExtrasCategory extrasCategory(const QString& mailClass, const QString& sizeCategory)
{
    if (mailClass == u"1")
        return C::FirstClass;
    if (mailClass == u"3")
        return C::BoundPrinted;
    if (mailClass == u"4")
        return C::Lightweight;
    // Size matters only for class "0". With any size other than "3" or "4", that class falls
    // through to Unlisted.
    if (mailClass == u"0" && sizeCategory == u"3")
        return C::MarketingParcels;
    if (mailClass == u"0" && sizeCategory == u"4")
        return C::MarketingOther;
    return C::Unlisted;
}

bool ExtrasState::any(std::initializer_list<Extra> es) const
{
    return std::any_of(es.begin(), es.end(), [this](Extra e) { return on(e); });
}

labels::ExtraFlags ExtrasState::flags() const
{
    labels::ExtraFlags f{};
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = boxes[i].checked;
    return f;
}

void valuefields(ExtrasState& s)
{
    s.insuredValEnabled = s.any({E::inslow, E::inshigh});
    s.registeredValEnabled = s.on(E::registered);
}

void parcelClassSetup(ExtrasState& s, ExtrasCategory c)
{
    // Every box is opened first, so that one closed under an earlier category does not stay
    // closed. Unlisted adds nothing to this: its ticks and the bulk note stay as they came.
    for (ExtrasState::Box& box : s.boxes)
        box.enabled = true;
    s.insuredValEnabled = true;
    s.registeredValEnabled = true;
    switch (c) {
    case C::FirstClass: firstClassSetup(s); break;
    case C::MarketingParcels: marketingParcelsSetup(s); break;
    case C::MarketingOther: marketingOtherSetup(s); break;
    case C::BoundPrinted: boundOrLightweightSetup(s, true); break;
    case C::Lightweight: boundOrLightweightSetup(s, false); break;
    case C::Unlisted: break;
    }
    valuefields(s);
}

// Runs the rule of one box only. Boxes that this rule changes do not start rules of their own, so
// each change function must carry out all the effects of its tick itself.
QString applyExtraChange(ExtrasState& s, ExtrasCategory c, Extra changed)
{
    QString message;
    switch (changed) {
    case E::Certified: certifiedChange(s); break;
    case E::registered: registeredChange(s); break;
    case E::inshigh: inshighChange(s, c); break;
    case E::inslow: inslowChange(s, c); break;
    case E::sigconf: sigconfChange(s, c); break;
    case E::uspstrack: message = uspstrackChange(s, c); break;
    case E::restricted: restrictedChange(s, c); break;
    case E::rtnrcptmdse: rtnrcptmdseChange(s, c); break;
    case E::rtnrcpt: rtnrcptChange(s, c); break;
    case E::rtnrcptelect: break;
    }
    // The value fields always follow the boxes, also after the rules that uncheck insurance or
    // registered mail as a side effect, so that a field never stays open for a service not chosen.
    valuefields(s);
    return message;
}

// ---- endorsements ----

const std::array<QString, 7>& endorsementCaptions()
{
    // The position is the Endorsement code. The captions also serve as the saved text once in
    // upper case, so rewording one would make endorsementCode return -1 for lines saved earlier.
    static const std::array<QString, 7> captions{
        QStringLiteral("No Endorsement"),
        QStringLiteral("Address Service Requested"),
        QStringLiteral("Change Service Requested"),
        QStringLiteral("Electronic Service Requested"),
        QStringLiteral("Forwarding Service Requested"),
        QStringLiteral("Return Service Requested"),
        QStringLiteral("Temp-Rtn Service Requested"),
    };
    return captions;
}

int endorsementCode(const QString& line)
{
    if (line.isEmpty())
        return NoEndorsement;
    const std::array<QString, 7>& captions = endorsementCaptions();
    for (int code = 0; code < int(captions.size()); ++code) {
        // The match is exact and does not trim. "RETURN SERVICE REQUESTED" gives 5, while the same
        // words in mixed case give -1.
        if (captions[size_t(code)].toUpper() == line)
            return code;
    }
    return -1;
}

QString endorsementLine(int code)
{
    // Code 0, negative codes and codes past the last caption all give an empty line, so the index
    // below is always in range.
    if (code <= NoEndorsement || code >= int(endorsementCaptions().size()))
        return {};
    return endorsementCaptions()[size_t(code)].toUpper();
}

EndorsementSetup endorsementsSetup(const QString& mailClass, const QString& sizeCategory, int code)
{
    // Must come before the next test, which takes in the rest of class "0". Here the group is
    // closed and the choice cleared; below, only TRSR is withdrawn and falls back to no
    // endorsement, while other codes pass unchanged.
    if (mailClass == u"0" && sizeCategory == u"3")
        return {false, false, NoEndorsement};
    if (mailClass == u"0" || mailClass == u"3" || mailClass == u"4")
        return {true, false, code == TRSR ? int(NoEndorsement) : code};
    return {true, true, code};
}

// ---- the save rules ----

bool isPlainDecimal(const QString& text)
{
    int points = 0;
    int digits = 0;
    for (QChar ch : text) {
        if (ch == u'.')
            ++points;
        else if (ch >= u'0' && ch <= u'9')
            ++digits;
        else
            return false;
    }
    // At least one digit is required, so an empty text and "." fail, while "5." and ".5" pass.
    // Signs, spaces, commas and a second point are rejected.
    return points <= 1 && digits > 0;
}

int compareDecimal(const QString& a, const QString& b)
{
    // Zeros that do not change the value are dropped from both ends, so "0500.00" becomes "500"
    // with an empty fraction and equals "500".
    const auto split = [](const QString& t) {
        const qsizetype point = t.indexOf(u'.');
        QString whole = point < 0 ? t : t.left(point);
        QString fraction = point < 0 ? QString() : t.mid(point + 1);
        while (whole.startsWith(u'0'))
            whole.remove(0, 1);
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        return std::pair{whole, fraction};
    };
    const auto [aw, af] = split(a);
    const auto [bw, bf] = split(b);
    // Without leading zeros the longer whole part is the larger number: "99" is below "500" by
    // length alone. Equal lengths can then be compared as text.
    if (aw.size() != bw.size())
        return aw.size() < bw.size() ? -1 : 1;
    if (const int w = aw.compare(bw); w != 0)
        return w;
    // Fractions compare as text once the shorter is padded with zeros.
    const qsizetype n = std::max(af.size(), bf.size());
    // Comparing "0.5" with "0.45" sets "50" against "45" and gives a positive result; "500.01"
    // against "500" sets "01" against "00".
    return af.leftJustified(n, u'0').compare(bf.leftJustified(n, u'0'));
}

namespace {

// A value field's rule: filled in, only digits and one point, and within the bounds.
bool withinBounds(const QString& value, const QString& low, const QString& high)
{
    // The format test comes first because compareDecimal needs valid decimals. Both bounds are
    // themselves allowed.
    return isPlainDecimal(value) && compareDecimal(value, low) >= 0 && compareDecimal(value, high) <= 0;
}

} // namespace

// A value is checked only when its service is ticked, so text left in a closed field cannot stop a
// save. The tests run in order and the first failure is returned, with the object name the dialog
// uses to find the widget.
ExtrasFailure checkExtrasRules(const ExtrasEntry& e)
{
    const ExtrasState& s = e.state;
    if (s.on(E::inslow) && !withinBounds(e.insuredValue, QStringLiteral("0.01"), QStringLiteral("500")))
        return {QStringLiteral("If \"Insurance $500 or less\" is checked, then \"Insured Value\" must be withn 1.00 to "
                               "500.00."),
                QStringLiteral("InsuredVal")};
    // Starts just above the lower insurance's limit: "500.00" fails here and "500.01" passes.
    if (s.on(E::inshigh) && !withinBounds(e.insuredValue, QStringLiteral("500.01"), QStringLiteral("5000")))
        return {QStringLiteral("If \"Insurance more than $500\" is checked, then \"Insured Value\" must be within "
                               "500.01 to 5000.00."),
                QStringLiteral("InsuredVal")};
    if (s.on(E::registered) && !withinBounds(e.registeredValue, QStringLiteral("0"), QStringLiteral("9999.99")))
        return {QStringLiteral("If \"Registered\" is checked, then \"Registered Value\" must be within 0.00 to "
                               "9999.99."),
                QStringLiteral("RegisteredVal")};
    if (e.mailClass == u"0" && e.sizeCategory == u"4") {
        const int code = e.endorsement;
        // The stricter rule comes first. CSR is enough for tracking alone, but with insurance or
        // rtnrcptmdse also ticked it fails here before the tracking rule is reached. No
        // endorsement, ESR and TRSR fail both rules.
        if (s.any({E::inslow, E::inshigh, E::rtnrcptmdse}) && code != ASR && code != FSR && code != RSR)
            return {QStringLiteral("For Marketing Mail nonprofit parcels, if you select insurance or return receipt for "
                                   "merchandise, you must select one of the following:\r\rAddress Service Requested\r"
                                   "Forwarding Service Requested\rReturn Service Requested"),
                    QStringLiteral("endorsement")};
        if (s.on(E::uspstrack) && code != ASR && code != CSR && code != FSR && code != RSR)
            return {QStringLiteral("For Marketing Mail nonprofit parcels, if you USPS tracking, you must select one of the "
                                   "following:\r\rAddress Service Requested\rChange Service Requested\rForwarding Service "
                                   "Requested\rReturn Service Requested"),
                    QStringLiteral("endorsement")};
    }
    return {};
}

} // namespace app
