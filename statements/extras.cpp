/*
 * Prices the extra services of a sorted mailing and picks the form line for each. extrascalc fills
 * one table row per charged service and adds up the total; extrasLines then reads that finished
 * table, without looking at the fees again, and returns the rows in print order. The two agree
 * through restrictedWith and signatureWithRestricted, which tell extrasLines which filled rows to
 * leave out.
 */
#include "statements/extras.h"

#include "jobdata/pricetables.h"
#include "jobdata/settingslines.h"

#include <vector>

namespace statements {

using jobdata::parseAmount;

bool ExtrasTable::any() const
{
    for (const ExtrasRow& r : rows)
        if (r.filled())
            return true;
    return false;
}

QString insuranceFee(const QString& value, const jobdata::PriceTables& prices)
{
    return jobdata::insuranceFeeFor(parseAmount(value), prices);
}

QString registeredFee(const QString& value, const jobdata::PriceTables& prices)
{
    const Amount v = parseAmount(value);
    // A negative declared value takes the fee for 0: -5 is looked up as 0. insuranceFee has no
    // such floor.
    return jobdata::registeredFeeFor(v < 0 ? 0 : v, prices);
}

ExtrasTable extrascalc(const jobdata::Mailing& mailing, const jobdata::Context& context, int decimals)
{
    ExtrasTable t;
    const qint64 n = mailing.pieces.pieceCount - mailing.pieces.rejectCount;
    const jobdata::ExtraFees fees = jobdata::extraServiceFees(jobdata::extrasClassOfCategory(mailing.category), context);
    // A row can be filled without being counted: a folded service keeps its fee and amount here
    // but adds nothing to the total.
    const auto fill = [&](int row, const QString& fee, bool counted) {
        const Amount amount = parseAmount(fee) * n;
        t.rows[std::size_t(row)] = {fee, QString::number(n), jobdata::fixedText(amount + 100, decimals)};
        if (counted)
            t.total += amount;
    };
    // Every charged service has its row; certified mail or signature confirmation bought with
    // restricted delivery is charged once, at the combined fee, on the restricted delivery row, and
    // its own row is neither counted nor printed.
    for (int row = jobdata::TrackingService; row <= jobdata::ElectronicReceiptService; ++row) {
        if (row == jobdata::RestrictedService && fees.charged(row))
            fill(row, fees.restrictedRowFee(), true);
        else if (row != jobdata::RestrictedService && fees.charged(row))
            fill(row, fees[row].fee, !fees.folded(row));
    }
    // Ends as 0 unless both restricted delivery and the service it names are charged. extrasLines
    // drops the certified row on this value alone, so a leftover value would lose a charged line.
    t.restrictedWith = fees.charged(jobdata::RestrictedService) ? fees.restrictedWith : 0;
    if (!fees.charged(t.restrictedWith))
        t.restrictedWith = 0;
    t.signatureWithRestricted = fees.folded(jobdata::SignatureService);
    return t;
}

std::vector<ExtrasLine> extrasLines(const ExtrasTable& t)
{
    const auto filled = [&](int row) { return t.rows[std::size_t(row)].filled(); };
    std::vector<ExtrasLine> out;
    if (filled(1))
        out.push_back({1, 4});
    if (filled(2))
        out.push_back({2, 5});
    // Restricted delivery goes on one line only: with certified mail, with registered mail, with
    // signature confirmation, or alone.
    if (filled(7)) {
        // The first match wins, so certified or registered mail decides the line even when
        // signature confirmation is folded in too.
        const int line = t.restrictedWith == jobdata::CertifiedService    ? 10
                         : t.restrictedWith == jobdata::RegisteredService ? 30
                         : t.signatureWithRestricted                      ? 7
                                                                          : 31;
        out.push_back({7, line});
    }
    if (filled(4) && !t.signatureWithRestricted)
        out.push_back({4, 11});
    if (filled(5) && t.restrictedWith != jobdata::CertifiedService)
        out.push_back({5, 2});
    // Registered mail keeps its own line beside restricted delivery: with both charged, the result
    // holds {7, 30} and {6, 6}.
    if (filled(6))
        out.push_back({6, 6});
    if (filled(8))
        out.push_back({8, 34});
    if (filled(9))
        out.push_back({9, 9});
    if (filled(10))
        out.push_back({10, 8});
    return out;
}

} // namespace statements
