#pragma once
// The extra services of the preparation instructions' front page: one row per chosen service with
// its fee per piece, the pieces and the amount, and the total the mailer pays for them (or, for
// the savings line, what the same services cost at retail). Exact decimal, like the postage lines.
#include "jobdata/context.h"
#include "jobdata/mailcategory.h"
#include "reports/postagelines.h"

#include <QString>
#include <array>
#include <vector>

namespace reports {

// The rows, numbered as the block knows them; rows 3 and 11 stay empty.
enum ExtraRow {
    TrackingRow = 1,
    InsuranceRow = 2,
    SignatureRow = 4,
    CertifiedRow = 5,
    RegisteredRow = 6,
    RestrictedRow = 7,
    MerchandiseReceiptRow = 8,
    ReturnReceiptRow = 9,
    ElectronicReceiptRow = 10,
};

struct ExtraServiceLine {
    bool filled = false;
    QString name;
    QString fee;          // per piece, as printed: the price as the table holds it, or a computed fee
    qint64 pieces = 0;
    Amount subtotal = 0;  // fee x pieces
};

struct ExtraServices {
    std::array<ExtraServiceLine, 12> rows;  // 1 to 11
    Amount total = 0;
    int restrictedWith = 0;  // the row restricted delivery accompanies, 0 for none
    int foldedInto = 0;      // the row whose fee the restricted delivery row combines with, 0 for none

    bool any() const;
    // The rows in the order the block prints them: a restricted-delivery row that combines with
    // signature confirmation or certified mail takes that row's place.
    std::vector<int> printOrder() const;
};

// The extra services chosen in the settings that apply to the mailing's class, for the given
// number of pieces, priced from the context's extra-service prices. With retail, the total is what the services would cost at retail: USPS
// Tracking is free there, signature confirmation costs 3.00 and a paper return receipt 2.75.
// Throws platform::ConversionError when an insured or registered value that is needed is not an
// amount of money (or the registered value is negative).
ExtraServices extrascalc(const jobdata::MailCategory& category, const jobdata::Context& context, bool retail,
                         qint64 pieces);

} // namespace reports
