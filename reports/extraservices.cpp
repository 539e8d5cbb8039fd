// The fees of the extra services for the front page, worked out from the extra-service prices in
// exact decimal.
#include "reports/extraservices.h"

#include "jobdata/extrafees.h"
#include "jobdata/mailcategory.h"
#include "jobdata/pricetables.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"
#include "statements/extras.h"

namespace reports {

bool ExtraServices::any() const
{
    for (const ExtraServiceLine& row : rows)
        if (row.filled)
            return true;
    return false;
}

std::vector<int> ExtraServices::printOrder() const
{
    // Restricted delivery is printed once: in the place of the service whose fee it combines with,
    // right after the service it accompanies, or, accompanying none, after the insurance row (or
    // where registered mail would stand).
    const auto filled = [&](int row) { return rows[size_t(row)].filled; };
    const auto shown = [&](int row) { return filled(row) && row != foldedInto; };
    std::vector<int> order;
    const int restrictedAfter = !filled(RestrictedRow) || foldedInto ? 0
                                : restrictedWith                     ? restrictedWith
                                : filled(InsuranceRow)               ? InsuranceRow
                                                                     : RegisteredRow;
    for (int row : {TrackingRow, InsuranceRow, SignatureRow, CertifiedRow, RegisteredRow}) {
        if (row == foldedInto)
            order.push_back(RestrictedRow);
        else if (shown(row))
            order.push_back(row);
        if (row == restrictedAfter)
            order.push_back(RestrictedRow);
    }
    for (int row : {MerchandiseReceiptRow, ReturnReceiptRow, ElectronicReceiptRow})
        if (filled(row))
            order.push_back(row);
    return order;
}

ExtraServices extrascalc(const jobdata::MailCategory& category, const jobdata::Context& context, bool retail,
                         qint64 pieces)
{
    ExtraServices s;
    const jobdata::ExtraFees fees = jobdata::extraServiceFees(jobdata::extrasClassOfCategory(category), context);
    // At retail USPS Tracking is free, signature confirmation costs 3.00 and a paper return
    // receipt 2.75; every other service costs what the mailer pays.
    const auto retailFee = [&](int row) -> Amount {
        if (row == TrackingRow)
            return 0;
        if (row == SignatureRow)
            return parseAmount(QStringLiteral("3.00"));
        if (row == ReturnReceiptRow)
            return parseAmount(QStringLiteral("2.75"));
        return fees[row].amount;
    };
    const auto fill = [&](int row, const QString& name, const QString& fee) {
        ExtraServiceLine& line = s.rows[size_t(row)];
        line.filled = true;
        line.name = name;
        line.fee = fee;
        line.pieces = pieces;
        line.subtotal = parseAmount(fee) * pieces;
    };
    static const struct {
        ExtraRow row;
        const char* name;
    } services[] = {
        {TrackingRow, "USPS Tracking"},       {InsuranceRow, "Insurance"},
        {SignatureRow, "Signature Confirmation"}, {CertifiedRow, "Certified"},
        {RegisteredRow, "Registered"},        {MerchandiseReceiptRow, "Rtn. Rcpt. for Merchandise"},
        {ReturnReceiptRow, "Return Receipt"}, {ElectronicReceiptRow, "Rtn. Rcpt. Electronic"},
    };
    // The front page has no extra services for Bound Printed Matter; every other class charges
    // what the statement charges.
    for (const auto& service : services) {
        const int row = service.row;
        if (!fees.charged(row) || category.isBoundPrinted)
            continue;
        fill(row, QString::fromLatin1(service.name), fees[row].fee);
        if (fees.folded(row)) {
            // Bought with restricted delivery at one combined fee, charged on that row; the retail
            // comparison keeps what the service costs at retail less its own subtotal.
            s.foldedInto = row;
            if (retail)
                s.total += retailFee(row) * pieces - s.rows[size_t(row)].subtotal;
        } else {
            s.total += retail ? retailFee(row) * pieces : s.rows[size_t(row)].subtotal;
        }
    }
    if (fees.charged(RestrictedRow) && !category.isBoundPrinted) {
        if (fees.charged(fees.restrictedWith))
            s.restrictedWith = fees.restrictedWith;
        const auto name = [&]() {
            switch (s.restrictedWith) {
            case CertifiedRow: return QStringLiteral("Certified Restricted Delivery");
            case RegisteredRow: return QStringLiteral("Registered Restricted Delivery");
            case SignatureRow: return QStringLiteral("Signature Conf. Restricted");
            case InsuranceRow: return QStringLiteral("Insurance Restricted Delivery");
            default:
                return s.rows[InsuranceRow].filled ? QStringLiteral("Insurance Restricted Delivery")
                                                   : QStringLiteral("Restricted");
            }
        };
        fill(RestrictedRow, name(), fees.restrictedRowFee());
        s.total += s.rows[RestrictedRow].subtotal;
    }
    return s;
}

} // namespace reports
