#pragma once
// The extra services of the postage statement (Part S of the form): one row per service the
// mailing uses with its fee per piece, pieces and amount, their total, and the form line each row
// is printed on.
#include "jobdata/context.h"
#include "jobdata/extrafees.h"
#include "jobdata/mailing.h"
#include "jobdata/money.h"

#include <QString>
#include <array>
#include <optional>

namespace statements {

using jobdata::Amount;

struct ExtrasRow {
    QString fee;     // per piece: the price as stored, or a computed fee with 2 decimals
    QString pieces;  // valid pieces
    QString amount;  // fee x pieces with the statement's decimals
    bool filled() const { return !amount.isEmpty(); }
};

// Rows 1 to 11 (index 0 unused): 1 USPS Tracking, 2 insurance, 4 signature confirmation, 5
// certified mail, 6 registered mail, 7 restricted delivery, 8 return receipt for merchandise, 9
// return receipt, 10 electronic return receipt; 3 and 11 are never filled.
struct ExtrasTable {
    std::array<ExtrasRow, 12> rows;
    Amount total = 0;
    // Signature confirmation is charged together with restricted delivery on the restricted
    // delivery row (its own row is then neither printed nor counted).
    bool signatureWithRestricted = false;
    // The charged service restricted delivery accompanies (a jobdata::ExtraService), 0 for none.
    int restrictedWith = 0;
    bool any() const;
};

// The extra services of the settings for the sorted mailing's valid pieces, amounts with the given
// decimals (4 with permit imprint, else 3).
ExtrasTable extrascalc(const jobdata::Mailing& mailing, const jobdata::Context& context, int decimals);

// The insurance fee for an insured value, and the registered mail fee for a declared value, as
// fee texts.
QString insuranceFee(const QString& value, const jobdata::PriceTables& prices);
QString registeredFee(const QString& value, const jobdata::PriceTables& prices);

// The rows of the extra services page in print order, each with its form line.
struct ExtrasLine {
    int row;
    int line;
};
std::vector<ExtrasLine> extrasLines(const ExtrasTable& table);

} // namespace statements
