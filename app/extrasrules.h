#pragma once
// The extra services of a mailing as ten ticks that must fit the mail category and each other: which
// boxes a category offers, what one tick does to the others, which endorsement lines a category may
// print, and the rules a save checks. Plain logic over a small state, so that the extra services
// dialog only copies the state to its boxes and back.
#include "labels/labels.h"

#include <QString>
#include <array>

namespace app {

// The ten services, in the order of their settings lines (1 to 10).
enum class Extra {
    uspstrack,     // USPS Tracking
    inslow,        // insurance $500 or less
    inshigh,       // insurance more than $500
    sigconf,       // signature confirmation
    Certified,     // certified mail
    registered,    // registered mail
    restricted,    // restricted delivery
    rtnrcptmdse,   // return receipt for merchandise
    rtnrcpt,       // return receipt (paper)
    rtnrcptelect,  // return receipt (electronic)
};
inline constexpr int extraCount = 10;

// The mail categories the rules tell apart, from the class and size lines of the mailing categories.
enum class ExtrasCategory {
    Unlisted,          // a class or size the rules do not name: every box stays enabled
    FirstClass,        // class "1"
    MarketingParcels,  // class "0", size "3"
    MarketingOther,    // class "0", size "4"
    BoundPrinted,      // class "3"
    Lightweight,       // class "4"
};
ExtrasCategory extrasCategory(const QString& mailClass, const QString& sizeCategory);

// The ticks as the dialog shows them: each box checked or not and enabled or not, the two value
// fields and the bulk insurance note.
struct ExtrasState {
    struct Box {
        bool checked = false;
        bool enabled = true;
    };
    std::array<Box, extraCount> boxes{};
    bool insuredValEnabled = true;
    bool registeredValEnabled = true;
    bool bulkInsShown = true;

    bool on(Extra e) const { return boxes[size_t(e)].checked; }
    bool enabled(Extra e) const { return boxes[size_t(e)].enabled; }
    void check(Extra e) { boxes[size_t(e)].checked = true; }
    void uncheck(Extra e) { boxes[size_t(e)].checked = false; }
    void enable(Extra e) { boxes[size_t(e)].enabled = true; }
    void disable(Extra e) { boxes[size_t(e)].enabled = false; }
    // Unchecks and disables.
    void turnOff(Extra e) { boxes[size_t(e)] = {false, false}; }
    // Whether any of the boxes is checked.
    bool any(std::initializer_list<Extra> es) const;

    // The checked states in line order, as the service type code reads them.
    labels::ExtraFlags flags() const;
};

// The insured value field follows the two insurance boxes, the registered value field the
// registered mail box.
void valuefields(ExtrasState& state);

// Brings loaded ticks into line with the category: enables what it offers, turns off what it does
// not, resolves ticks that exclude each other, and sets the value fields and the bulk note.
void parcelClassSetup(ExtrasState& state, ExtrasCategory category);

// The user has just ticked or unticked the box `changed` (the state already holds its new checked
// state): applies the rules that follow from it. Returns the message to show when the tick is
// refused (the box is then checked again), else empty text.
QString applyExtraChange(ExtrasState& state, ExtrasCategory category, Extra changed);

// ---- address correction endorsements ----

// The endorsement codes of the dialog's buttons.
enum Endorsement {
    NoEndorsement = 0, ASR = 1, CSR = 2, ESR = 3, FSR = 4, RSR = 5, TRSR = 6,
};
// The captions of the buttons by code; the settings line holds the caption in upper case.
const std::array<QString, 7>& endorsementCaptions();
// The code of a settings line: 0 for an empty line, -1 for a line that names no button.
int endorsementCode(const QString& line);
// The settings line of a code.
QString endorsementLine(int code);

// What a category allows of the endorsement group: whether the group is enabled, whether "Temp-Rtn
// Service Requested" is, and the choice that stands after the rule for a chosen code.
struct EndorsementSetup {
    bool groupEnabled = true;
    bool tempReturnEnabled = true;
    int code = NoEndorsement;
};
EndorsementSetup endorsementsSetup(const QString& mailClass, const QString& sizeCategory, int code);

// ---- the rules a save checks ----

struct ExtrasEntry {
    ExtrasState state;
    QString insuredValue;
    QString registeredValue;
    QString mailClass;
    QString sizeCategory;
    int endorsement = NoEndorsement;
};

// The first failed rule: its message and the object name of the field or group it points at; an
// empty message when every rule passes.
struct ExtrasFailure {
    QString message;
    QString field;
};
ExtrasFailure checkExtrasRules(const ExtrasEntry& entry);

// Compares two decimal texts of digits with at most one point exactly, digit by digit (no rounding
// through binary floating point): negative, zero or positive. Both must be valid decimals.
int compareDecimal(const QString& a, const QString& b);
// Whether the text is a decimal number of digits with at most one point and at least one digit.
bool isPlainDecimal(const QString& text);

} // namespace app
