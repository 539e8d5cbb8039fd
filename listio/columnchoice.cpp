/*
 * Decides whether the columns picked for a mailing list will do, and words what the user is told
 * when they will not. columnChoiceFault runs numbered rules over the roles and returns the failed
 * rule with the box to point at; columnChoiceMessage turns that result into text, so the rule
 * numbers must mean the same in both. The name functions feed the messages, and an empty name from
 * them tells that the role belongs to the other side, input or output. fieldWarningMessage stands
 * apart from the rules and warns about a single change of choice. Nothing is remembered between
 * calls.
 */
#include "listio/columnchoice.h"

#include "listio/textlist.h"

namespace listio {

namespace {

const QString br = QStringLiteral("\r");
const QString paragraph = QStringLiteral("\r\r");

QString quoted(const char* label)
{
    return QStringLiteral("\"") + QString::fromLatin1(label) + QStringLiteral("\"");
}

// Shared by rules 4 and 5, since a missing city and a missing state have the same two cures: two
// separate columns, or one column that holds both.
QString cityStateAdvice()
{
    return QStringLiteral("If your file has the city names in one column and the state abbreviations in"
                          " another, select those columns from the drop-down lists next to ")
           + quoted("City:") + QStringLiteral(" and ") + quoted("State:") + QStringLiteral(".") + paragraph
           + QStringLiteral("If your file has the city and state together in a single column (like ")
           + quoted("City, ST") + QStringLiteral("), select that column from the drop-down list next to ")
           + quoted("City, State:") + QStringLiteral(".");
}

// Serves rule 3 when the serial box stands for earlier tracking numbers, and rule 7 for the output
// panel's tracking box. The caller passes the label because the two boxes are captioned
// differently.
QString previousTrackingMessage(const char* label)
{
    return QStringLiteral("On the Mailing Categories screen, you indicated that you want to use the previous"
                          " tracking number for each parcel, rather than having Zelmoro create new tracking"
                          " numbers.")
           + paragraph
           + QStringLiteral("Zelmoro cannot proceed until you tell it which column in your mailing list file"
                            " contains the tracking numbers.")
           + paragraph + QStringLiteral("Select that column from the drop-down list next to ") + quoted(label)
           + QStringLiteral(".") + paragraph
           + QStringLiteral("If you would rather have Zelmoro create new tracking numbers, you can cancel, then"
                            " change your setting on the Mail Categories screen (the first screen in the"
                            " Preparation Wizard).");
}

// The phrase in what brings its own article where it needs one, as in "the tracking numbers". The
// width is only printed here; the test itself is in columnChoiceFault, so a changed limit must be
// changed in both places.
QString tooShortMessage(const char* what, int width)
{
    return QStringLiteral("The column you chose for ") + QString::fromLatin1(what)
           + QStringLiteral(" is too short.") + QStringLiteral(" It must be able to hold at least ")
           + QString::number(width) + QStringLiteral(" characters.");
}

// The name of a role's column in the messages, whichever side of the list it is on.
QString columnName(Role role)
{
    return isOutputRole(role) ? outputRoleName(role) : inputRoleName(role);
}

} // namespace

// Returns rule 0 when the choice stands. Columns are counted from 0 and a negative number means
// none chosen. The roles are taken as they are and not changed, so the caller can show the message
// and let the user go on from the same choice.
ColumnChoiceFault columnChoiceFault(const ColumnRoles& roles, const QString& kind, const RoleBoxes& boxes,
                                    const std::vector<int>& widths)
{
    ColumnChoiceFault fault;
    // Overwrites whatever was noted before, which is how the ZIP failure below can replace an
    // earlier one.
    auto fail = [&fault](int rule, Role box) {
        fault.rule = rule;
        fault.box = box;
    };

    // A name needs a full name column, or both halves, or a company. The box pointed at is the
    // half still missing: with a first name but no last name it is lastName; with neither, or with
    // just a last name, it is firstName.
    if (!roles.has(Role::fullName) && (!roles.has(Role::firstName) || !roles.has(Role::lastName))
        && !roles.has(Role::company))
        fail(1, roles.has(Role::firstName) ? Role::lastName : Role::firstName);
    else if (!roles.has(Role::address))
        fail(2, Role::address);
    else if (boxes.serial && !roles.has(Role::serialread))   // the serial box's star shows with it
        fail(3, Role::serialread);
    else if (!roles.has(Role::city) && !roles.has(Role::citystate))
        fail(4, Role::city);
    else if (!roles.has(Role::state) && !roles.has(Role::citystate))
        fail(5, Role::state);

    // The ZIP rule is tested whatever failed before it, and its failure is the one reported.
    if (!roles.has(Role::zip) && (!roles.has(Role::zip5) || !roles.has(Role::zip4))) {
        // ZIP is satisfied by the one column or by both parts together. A choice with zip5 but no
        // zip4 therefore fails, and the user is pointed at the entire ZIP box.
        fail(6, Role::zip);
        return fault;
    }
    // An earlier failure has waited for the ZIP test and is reported now. Without this return,
    // rules 7 to 12 could replace it.
    if (fault.rule != 0)
        return fault;

    // Tracking is demanded just when the settings call for it; otherwise the role may stay empty
    // and the later rules pass over it.
    if (boxes.trackingRequired && !roles.has(Role::tracking)) {
        fail(7, Role::tracking);
        return fault;
    }
    // Field widths are given for dBase tables, whose fields have a fixed size, so the width rules
    // are confined to that kind. For another kind the default empty vector would make each chosen
    // output column look 0 wide and fail.
    if (kind == kindDBase) {
        auto narrowerThan = [&](Role role, int width) {
            const int c = roles[role];
            // A role without a column has nothing to be too narrow, so leaving an output role
            // blank passes.
            if (c < 0)
                return false;
            // A column the table does not describe holds nothing at all.
            const int have = size_t(c) < widths.size() ? widths[size_t(c)] : 0;
            // A width equal to the limit passes: tracking in a field of 22 is accepted, in one of
            // 21 it gives rule 8.
            return have < width;
        };
        if (narrowerThan(Role::tracking, 22)) {
            fail(8, Role::tracking);
            return fault;
        }
        if (narrowerThan(Role::sort, 6)) {
            fail(9, Role::sort);
            return fault;
        }
        if (narrowerThan(Role::tray, 5)) {
            fail(10, Role::tray);
            return fault;
        }
        if (narrowerThan(Role::bundle, 5)) {
            fail(11, Role::bundle);
            return fault;
        }
    }

    // The list writers fill the output columns: a column that is also another role's would lose
    // that role's values (an "ORDER" heading taken for the order and the sequence numbers).
    for (int o = int(Role::tracking); o < roleCount; ++o) {
        // The loop starts at tracking because the output roles stand last in the enumeration. Two
        // input roles on one column are not a fault here, since reading a column twice destroys
        // nothing.
        const int c = roles.column[size_t(o)];
        if (c < 0)
            continue;
        for (int r = 0; r < roleCount; ++r) {
            // All roles are compared, output ones too, and the first match in role order is
            // reported. If tracking and sort both have column 7, the outer loop meets tracking
            // first, so box is tracking and other is sort.
            if (r != o && roles.column[size_t(r)] == c) {
                fail(12, Role(o));
                fault.other = Role(r);
                return fault;
            }
        }
    }
    return fault;
}

// The fault must come from columnChoiceFault with the same boxes, as these decide the wording of
// rule 3 and the label in rule 12. Rule 0 has no case and gives empty text.
QString columnChoiceMessage(const ColumnChoiceFault& fault, const RoleBoxes& boxes)
{
    switch (fault.rule) {
    case 1:
        return QStringLiteral("Zelmoro cannot proceed until you tell it which field or fields contain:") + br
               + QStringLiteral("first names and last names, in separate columns; or,") + br
               + QStringLiteral("full names, in a single column; or,") + br
               + QStringLiteral("organization (company) names.") + paragraph
               + QStringLiteral("If your file has first names in one column and last names in another, select"
                                " those columns from the drop-down lists next to ")
               + quoted("First Name:") + QStringLiteral(" and ") + quoted("Last Name:") + QStringLiteral(".")
               + paragraph
               + QStringLiteral("If your file has full names in a single column, select that column from the"
                                " drop-down list next to ")
               + quoted("Full Name:") + QStringLiteral(".") + paragraph
               + QStringLiteral("If your file has a column for organization (company) names, select that"
                                " column from the drop-down list next to ")
               + quoted("Organization:") + QStringLiteral(".");
    case 2:
        return QStringLiteral("Zelmoro cannot proceed until you tell it which column or columns in your mailing"
                              " list file contain addresses.")
               + paragraph
               + QStringLiteral("If your file has the addresses in a single column, select that column from the"
                                " drop-down list next to ")
               + quoted("Address Line 1:") + QStringLiteral(".") + paragraph
               + QStringLiteral("If your file has the addresses in two columns, select those columns from the"
                                " drop-down lists next to ")
               + quoted("Address Line 1:") + QStringLiteral(" and ") + quoted("Address Line 2:")
               + QStringLiteral(".");
    case 3:
        // The same missing column is described in two ways: the serial box may have been asked to
        // supply earlier tracking numbers, and the label quoted must be the one then showing
        // beside it.
        if (boxes.serialIsTracking)
            return previousTrackingMessage("Tracking #s:");
        return QStringLiteral("On the Mailing Categories screen, you indicated that you would provide a serial"
                              " number for each parcel, rather than having Zelmoro create the serial numbers.")
               + paragraph
               + QStringLiteral("Zelmoro cannot proceed until you tell it which column in your mailing list"
                                " file contains the serial numbers.")
               + paragraph + QStringLiteral("Select that column from the drop-down list next to ")
               + quoted("Serial #s:") + QStringLiteral(".") + paragraph
               + QStringLiteral("If you would rather have Zelmoro create the serial numbers, you can cancel,"
                                " then change your setting on the Mail Categories screen (the first screen in"
                                " the Preparation Wizard).");
    case 4:
        return QStringLiteral("Zelmoro cannot proceed until you tell it which column in your mailing list file"
                              " contains city names.")
               + paragraph + cityStateAdvice();
    case 5:
        return QStringLiteral("Zelmoro cannot proceed until you tell it which column in your mailing list file"
                              " contains state abbreviations.")
               + paragraph + cityStateAdvice();
    case 6:
        return QStringLiteral("Zelmoro cannot proceed until you tell it which column or columns in your mailing"
                              " list file contain zip codes.")
               + paragraph
               + QStringLiteral("If your file has the zip codes in a single column, select that column from the"
                                " drop-down list next to ")
               + quoted("Entire Zip Code:") + QStringLiteral(".") + paragraph
               + QStringLiteral("If your file has the first five digits in one column and the last four digits"
                                " in another, select those columns from the drop-down lists next to ")
               + quoted("First Five Digits:") + QStringLiteral(" and ") + quoted("Last Four Digits:")
               + QStringLiteral(".");
    case 7:
        return previousTrackingMessage("USPS Tracking #s:");
    case 8:
        // The numbers in rules 8 to 11 repeat the limits tested in columnChoiceFault: 22, 6, 5 and
        // 5.
        return tooShortMessage("the tracking numbers", 22);
    case 9:
        return tooShortMessage("the sequence numbers", 6);
    case 10:
        return tooShortMessage("sack numbers", 5);
    case 11:
        return tooShortMessage("bundle numbers", 5);
    case 12:
        // The box of this rule is an output role, so outputRoleName has a word for it. The other
        // role can be on either side, hence columnName. With sort sharing the city column, the
        // text speaks of "sequence number" information and of the "city" column.
        return QStringLiteral("Zelmoro cannot proceed because the column you chose for ")
               + outputRoleName(fault.box) + QStringLiteral(" information is also your ")
               + columnName(fault.other) + QStringLiteral(" column.") + paragraph
               + QStringLiteral("Zelmoro would erase the information in your ") + columnName(fault.other)
               + QStringLiteral(" column when it saves the ") + outputRoleName(fault.box)
               + QStringLiteral(" information there.") + paragraph
               + QStringLiteral("Select a different column from the drop-down list next to \"")
               + roleLabel(fault.box, boxes) + QStringLiteral("\", or clear that selection.");
    default:
        return {};
    }
}

// Captions for the messages; rule 12 uses them to name the drop-down list to change.
QString roleLabel(Role role, const RoleBoxes& boxes)
{
    // Indexed by the number of the role, so the order must follow the enumeration. A role added in
    // the middle needs its label at the same position, or the labels after it are shown for the
    // wrong boxes.
    static const char* const labels[roleCount] = {
        "First Name:", "Last Name:", "Full Name:", "Organization:", "Address Line 1:", "Address Line 2:",
        "Serial #s:", "Order #s:", "City:", "State:", "City, State:", "Entire Zip Code:", "First 5 Digits:",
        "Last 4 Digits:", "Delivery Point Codes:", "USPS Tracking #s:", "Sequence #s:", "Sack #s:",
        "Bundle #s:"};
    if (role == Role::serialread && boxes.serialIsTracking)
        return QStringLiteral("Tracking #s:");
    return QString::fromLatin1(labels[int(role)]);
}

// Empty for an output role. fieldWarningMessage relies on that to leave such pairs without a
// warning.
QString inputRoleName(Role role)
{
    switch (role) {
    case Role::firstName: return QStringLiteral("first name");
    case Role::lastName: return QStringLiteral("last name");
    case Role::fullName: return QStringLiteral("full name");
    case Role::company: return QStringLiteral("company");
    case Role::address: return QStringLiteral("address 1");
    case Role::address2: return QStringLiteral("address 2");
    case Role::serialread: return QStringLiteral("serial number");
    case Role::OrderInfo: return QStringLiteral("order information");
    case Role::city: return QStringLiteral("city");
    case Role::state: return QStringLiteral("state");
    case Role::citystate: return QStringLiteral("city state");
    // The three ZIP roles share one name, as the warning speaks of the kind of information and not
    // of the box.
    case Role::zip:
    case Role::zip5:
    case Role::zip4: return QStringLiteral("zip code");
    case Role::dp: return QStringLiteral("delivery point code");
    default: return {};
    }
}

// The counterpart of inputRoleName: empty for an input role, so a change to an input box produces
// no warning.
QString outputRoleName(Role role)
{
    switch (role) {
    case Role::tracking: return QStringLiteral("tracking number");
    case Role::sort: return QStringLiteral("sequence number");
    case Role::tray: return QStringLiteral("sack");
    case Role::bundle: return QStringLiteral("bundle");
    default: return {};
    }
}

// Giving sort the column that city had yields a warning about "sequence number" information going
// into the "city" column.
QString fieldWarningMessage(Role changed, Role cleared, const QString& kind)
{
    const QString output = outputRoleName(changed);
    const QString input = inputRoleName(cleared);
    // Both names are present just when an output role displaced an input role. Input over input,
    // or output over output, ends here.
    if (output.isEmpty() || input.isEmpty())
        return {};
    // Stays empty for a kind that matches none of the tests; the sentence about the help topic
    // still reads correctly without it.
    QString topic;
    if (kind.contains(QStringLiteral("Ascii")))
        topic = QStringLiteral(" with comma-separated or tab-separated files");
    else if (kind == kindDBase)
        topic = QStringLiteral(" with dBase files or with Act! files (depending on which you are using)");
    else if (kind == kindExcel)
        topic = QStringLiteral(" with Excel files");
    return QStringLiteral("Be careful. You may have just told Zelmoro to put ") + output
           + QStringLiteral(" information into your ") + input + QStringLiteral(" column.") + paragraph
           + QStringLiteral("The ") + output
           + QStringLiteral(" column is a special column you add to your data file, not the ") + input
           + QStringLiteral(" column.") + paragraph
           + QStringLiteral("If you are not sure what columns to use, please see the step-by-step topic on"
                            " Using Zelmoro")
           + topic + QStringLiteral(" in the Instructions/Help menu.");
}

} // namespace listio
