#include "statements/extras.h"

#include "jobdata/mailcategory.h"
#include "jobdata/piecetable.h"
#include "jobdata/pricetables.h"
#include "jobdata/settingslines.h"

#include <vector>

namespace statements {

namespace {

using jobdata::fixedText;
using jobdata::parseAmount;

const QString& price(int cell)
{
    return jobdata::priceEntry(jobdata::extraServicePrices, cell);
}

Amount dollars(qint64 whole)
{
    return whole * jobdata::amountPerDollar;
}

} // namespace

bool ExtrasTable::any() const
{
    for (const ExtrasRow& r : rows)
        if (r.filled())
            return true;
    return false;
}

QString insuranceFee(const QString& value)
{
    const Amount v = parseAmount(value);
    static const std::pair<qint64, int> steps[] = {{50, 8}, {100, 9}, {200, 10}, {300, 11}, {400, 12}, {500, 13}, {600, 14}};
    for (const auto& [limit, cell] : steps)
        if (v <= dollars(limit))
            return price(cell);
    // Each further $100 (or part of it) above $600 adds its fee.
    const qint64 further = (v - parseAmount(QStringLiteral("500.01"))) / dollars(100);
    return fixedText(parseAmount(price(14)) + further * parseAmount(price(15)), 2);
}

QString registeredFee(const QString& value)
{
    const Amount v = parseAmount(value);
    if (v <= 0)
        return price(40);
    static const std::pair<qint64, int> steps[] = {{100, 41}, {500, 42}, {1000, 43}};
    for (const auto& [limit, cell] : steps)
        if (v <= dollars(limit))
            return price(cell);
    const qint64 further = (v - parseAmount(QStringLiteral("0.01"))) / dollars(1000);
    return fixedText(parseAmount(price(43)) + further * parseAmount(price(44)), 2);
}

ExtrasTable extrascalc(int decimals)
{
    using namespace jobdata;
    ExtrasTable t;
    const qint64 n = pieceCount - rejectCount;
    const auto fill = [&](int row, const QString& fee) {
        const Amount amount = parseAmount(fee) * n;
        t.rows[std::size_t(row)] = {fee, QString::number(n), fixedText(amount + 100, decimals)};
        t.total += amount;
    };
    const bool lightOrBound = isBoundPrinted || isLightweight;
    if (extras::tracking.isTrue() && isMarketingMail)
        fill(1, price(48));
    if ((extras::insuredUpTo500.isTrue() || extras::insuredOver500.isTrue()) && !extras::insuredValue.text().isEmpty())
        fill(2, insuranceFee(extras::insuredValue.text()));
    if (extras::signature.isTrue() && (lightOrBound || isFirstClass))
        fill(4, price(32));
    if (extras::certified.isTrue() && isFirstClass)
        fill(5, price(0));
    if (extras::registered.isTrue() && isFirstClass && !extras::registeredValue.text().isEmpty())
        fill(6, registeredFee(extras::registeredValue.text()));
    if (extras::restrictedDelivery.isTrue()) {
        const auto& rows = t.rows;
        Amount fee = parseAmount(price(16));
        if (rows[5].filled()) {
            // Certified mail with restricted delivery has a fee of its own, which replaces both.
            fee = parseAmount(price(1));
            t.total -= parseAmount(rows[5].fee) * n;
        } else if (rows[4].filled() && !rows[6].filled()) {
            fee += parseAmount(price(32));
            t.total -= parseAmount(rows[4].fee) * n;
            t.signatureWithRestricted = true;
        }
        fill(7, fixedText(fee, 2));
    }
    if (extras::returnReceiptMerchandise.isTrue() && (isMarketingMail || lightOrBound))
        fill(8, price(26));
    if (extras::returnReceipt.isTrue() && (lightOrBound || isFirstClass))
        fill(9, price(24));
    if (extras::electronicReturnReceipt.isTrue() && (isLightweight || isFirstClass))
        fill(10, price(25));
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
        const int line = filled(5) ? 10 : filled(6) ? 30 : t.signatureWithRestricted ? 7 : 31;
        out.push_back({7, line});
    }
    if (filled(4) && !t.signatureWithRestricted)
        out.push_back({4, 11});
    if (filled(5) && !filled(7))
        out.push_back({5, 2});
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
