#pragma once
// The money totals of page 1 of the postage statement: the total postage, the incentive and fee
// the mailer entered, the net amount due and, when postage is not paid by permit imprint, the
// postage affixed to the pieces with what is still due at the permit.
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/money.h"

#include <QString>

namespace statements {

using jobdata::Amount;

// What the totals depend on besides the total postage.
struct TotalsInput {
    QString postageType;      // statement line 6: "imprint", "precancel" or "meter"
    QString affixedChoice;    // statement line 8: "correct", "lowest" or "neither"
    QString incentive;        // statement line 40, dollars; empty or 0 for none
    QString fee;              // statement line 41
    QString permitDueText;    // statement line 50, the permit number printed on the permit due line
    Amount lowestPiecePrice = 0;
    qint64 validPieces = 0;
    bool firstClass = false;  // First-Class Package Service, else Marketing Mail
    bool nonprofit = false;   // mailtypeList line 2 is not "0"
    bool sizeCategoryOne = false;  // mailtypeList line 3 is "1"
    // Form 3605 knows only permit imprint: its totals are those of permit imprint whatever line 6 holds.
    bool imprintOnly = false;
};

// The texts of page 1's total fields; an empty text is not printed.
struct FrontTotals {
    QString subtotal;
    QString incentive;
    QString fee;
    QString netDue;
    QString affixedChoice;  // the choice whose box is marked, or empty with permit imprint
    QString affixedPc;      // pieces the affixed postage is on
    QString affixedPer;     // the affixed price per piece
    QString affixedTotal;
    QString permitDue;      // statement line 50 when money is still due at the permit
    Amount netDueAmount = 0;  // the net due in whole cents
};

// The statement's inputs from the settings and the mailing's piece counts and category.
TotalsInput totalsInput(const jobdata::Mailing& mailing, const jobdata::Settings& settings, Amount lowestPiecePrice);

// The totals for a total postage of T (the price lines plus the extra services).
FrontTotals frontTotals(Amount total, const TotalsInput& in);

} // namespace statements
