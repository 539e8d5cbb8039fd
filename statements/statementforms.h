#pragma once
// The three postage statement forms as the statement information dialogs show them and the
// statement print fills them: every field of page 1 with its place on the page (765 by 990 units,
// 90 to the inch), its look, the settings line it shows and the caption the facsimile page prints
// beside it; how the lines of statement.dat become the fields' texts and back; and the rules a
// dialog checks before it saves.
#include "jobdata/settingslines.h"

#include <QHash>
#include <QLocale>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace statements {

// PS Form 3602 (Marketing Mail), 3600 (First-Class Package Service), 3605 (Bound Printed Matter
// and Parcel Select Lightweight).
enum class StatementForm { PS3602, PS3600, PS3605 };

// Which form the mail class of mailtype.dat line 1 uses; none for a class without a statement.
std::optional<StatementForm> formOfMailClass(const QString& mailClass);

enum class FieldStyle {
    Required,   // must be filled before the dialog saves
    Optional,
    Program,    // filled by the program when the statement prints; the user cannot type into it
    Plain,      // a mark the form always carries
};

enum class FieldAlign { Left, Centre, Right };

// Where the facsimile prints a field's caption.
enum class CaptionAt { None, Above, Left, Right, Below };

enum FieldFlag : unsigned {
    Box = 1,             // a check box: "X" or empty, toggled by a click
    NonprofitOnly = 2,   // shown for nonprofit prices only (PS Form 3602)
    RegularOnly = 4,     // shown for regular prices only (PS Form 3602)
    StartsHidden = 8,    // shown only when the program fills it
    AlwaysMarked = 16,   // a box that always shows "X"
};

struct FieldSpec {
    const char* name;
    const jobdata::SettingsLine* line;   // the statement.dat line it shows; nullptr: none
    int x, y, w, h;
    FieldStyle style;
    int fontSize;
    FieldAlign align;
    unsigned flags;
    const char* caption;   // printed on the facsimile page
    CaptionAt captionAt;

    QRect rect() const { return {x, y, w, h}; }
    bool isBox() const { return flags & Box; }
};

// Page 1 of a form is 765 by 990 units.
inline constexpr int pageWidth = 765;
inline constexpr int pageHeight = 990;

// The fields of a form in page order.
const std::vector<FieldSpec>& formFields(StatementForm form);
// A field of a form by name; nullptr when the form has none of that name.
const FieldSpec* findField(StatementForm form, const QString& name);
// Whether a field shows when the dialog opens (before the postage-type rules), for regular or
// nonprofit prices (mailtype.dat line 2 "0" is regular).
bool shownAtStart(const FieldSpec& field, bool nonprofit);
// Whether a field is a check box the statement print marks itself (the processing category, the
// parts completed): the form page carries its box whatever the prices.
bool markedByProgram(const FieldSpec& field);

// The texts of a dialog's fields by field name; a box holds "X" or nothing.
using FieldTexts = QHash<QString, QString>;

// The lines of settings.statementList a form's dialog shows, as field texts (the mailing date is not among
// them: the dialog's show step sets it). A permit number never entered (empty or "0") shows the mailer's
// settings' one, and a permit imprint that the mailer's settings cannot pay (a meter and no permit)
// shows as meter.
FieldTexts dataload(const jobdata::Settings& settings, StatementForm form, bool nonprofit);
// Writes the fields back into the lines of settings.statementList the form's dialog owns; every other line
// keeps its value. Date parts are padded as they are stored, and texts gets the padded values.
void refillInfoList(jobdata::Settings& settings, StatementForm form, bool nonprofit, FieldTexts& texts);

// What the mailing date field shows when a dialog opens: the date of line 14, or today in the
// locale's short format when the line is empty, unreadable or before today.
QString shownMailingDate(const jobdata::Settings& settings, const QDate& today,
                         const QLocale& locale = QLocale::system());

// An incentive or fee amount as the form takes it: digits, a point and at least two decimals
// (".40", "1.40", ".402").
bool wellFormedAmount(const QString& text);

// The first rule a dialog's fields break: its message and the field to point at.
struct RuleFailure {
    QString message;
    QString field;
    friend bool operator==(const RuleFailure&, const RuleFailure&) = default;
};
// Checks the rules in their order; visible tells which fields the dialog shows at present.
std::optional<RuleFailure> firstFailedRule(StatementForm form, const FieldTexts& texts,
                                           const std::function<bool(const QString&)>& visible,
                                           const QLocale& locale = QLocale::system());

} // namespace statements
