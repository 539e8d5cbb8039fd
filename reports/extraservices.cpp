// The fees of the extra services for the front page, worked out from the extra-service prices in
// exact decimal.
#include "reports/extraservices.h"

#include "jobdata/mailcategory.h"
#include "jobdata/pricetables.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

namespace reports {

namespace {

const QString& cell(int entry)
{
    return jobdata::priceEntry(jobdata::extraServicePrices, entry);
}

Amount dollars(qint64 whole)
{
    return whole * amountPerDollar;
}

// A value of the extra services settings in dollars; a text that is no amount of money stops the
// printout with a message that says which value to mend.
Amount valueOf(const jobdata::SettingsLine& line, const char* what)
{
    try {
        return parseAmount(line.text());
    } catch (const platform::ConversionError&) {
        throw platform::ConversionError(QStringLiteral("The %1 value in the extra services, \"%2\", is not an amount of"
                                                       " money. Please set it in the extra services and print again.")
                                            .arg(QLatin1String(what), line.text()));
    }
}

// Insurance: by the insured value up to $600, then a further fee for each $100 started above $500.01.
QString insuranceFee()
{
    const Amount v = valueOf(jobdata::extras::insuredValue, "insured");
    static const qint64 upTo[] = {50, 100, 200, 300, 400, 500, 600};
    for (int i = 0; i < 7; ++i)
        if (v <= dollars(upTo[i]))
            return cell(8 + i);
    const qint64 further = (v - parseAmount(QStringLiteral("500.01"))) / dollars(100);
    return fixedText(parseAmount(cell(14)) + further * parseAmount(cell(15)), 2);
}

// Registered mail: by the declared value up to $1000, then a further fee for each $1000 started.
QString registeredFee()
{
    const Amount v = valueOf(jobdata::extras::registeredValue, "registered");
    if (v < 0)
        throw platform::ConversionError(QStringLiteral("The registered value in the extra services, \"%1\", is below"
                                                       " zero. Please set it in the extra services and print again.")
                                            .arg(jobdata::extras::registeredValue.text()));
    if (v == 0)
        return cell(40);
    static const qint64 upTo[] = {100, 500, 1000};
    for (int i = 0; i < 3; ++i)
        if (v <= dollars(upTo[i]))
            return cell(41 + i);
    const qint64 further = (v - parseAmount(QStringLiteral("0.01"))) / dollars(1000);
    return fixedText(parseAmount(cell(43)) + further * parseAmount(cell(44)), 2);
}

} // namespace

bool ExtraServices::any() const
{
    for (const ExtraServiceLine& row : rows)
        if (row.filled)
            return true;
    return false;
}

std::vector<int> ExtraServices::printOrder() const
{
    const auto filled = [&](int row) { return rows[size_t(row)].filled; };
    std::vector<int> order;
    if (filled(TrackingRow))
        order.push_back(TrackingRow);
    if (filled(InsuranceRow)) {
        order.push_back(InsuranceRow);
        if (filled(RestrictedRow) && !filled(SignatureRow))
            order.push_back(RestrictedRow);
    }
    if (filled(SignatureRow))
        order.push_back(!filled(RestrictedRow) || filled(RegisteredRow) ? SignatureRow : RestrictedRow);
    if (filled(CertifiedRow))
        order.push_back(!filled(RestrictedRow) ? CertifiedRow : RestrictedRow);
    if (filled(RegisteredRow)) {
        order.push_back(RegisteredRow);
        if (filled(RestrictedRow))
            order.push_back(RestrictedRow);
    }
    for (int row : {MerchandiseReceiptRow, ReturnReceiptRow, ElectronicReceiptRow})
        if (filled(row))
            order.push_back(row);
    return order;
}

ExtraServices extrascalc(bool retail, qint64 pieces)
{
    using namespace jobdata;
    ExtraServices s;
    // What each row added to the total, so that a service folded into the restricted-delivery row
    // is taken out again exactly as it went in.
    std::array<Amount, 12> added{};
    const auto fill = [&](int row, const QString& name, const QString& fee, const char* retailFee = nullptr,
                          bool freeAtRetail = false) {
        ExtraServiceLine& line = s.rows[size_t(row)];
        line.filled = true;
        line.name = name;
        line.fee = fee;
        line.pieces = pieces;
        line.subtotal = parseAmount(fee) * pieces;
        if (retail && freeAtRetail)
            added[size_t(row)] = 0;
        else if (retail && retailFee)
            added[size_t(row)] = parseAmount(QString::fromLatin1(retailFee)) * pieces;
        else
            added[size_t(row)] = line.subtotal;
        s.total += added[size_t(row)];
    };
    const bool lightweightOrFirst = isLightweight || isFirstClass;

    if (extras::tracking.isTrue() && isMarketingMail)
        fill(TrackingRow, QStringLiteral("USPS Tracking"), cell(48), nullptr, true);
    if ((extras::insuredUpTo500.isTrue() || extras::insuredOver500.isTrue()) && !extras::insuredValue.text().isEmpty())
        fill(InsuranceRow, QStringLiteral("Insurance"), insuranceFee());
    if (extras::signature.isTrue() && lightweightOrFirst)
        fill(SignatureRow, QStringLiteral("Signature Confirmation"), cell(32), "3.00");
    if (extras::certified.isTrue() && isFirstClass)
        fill(CertifiedRow, QStringLiteral("Certified"), cell(0));
    if (extras::registered.isTrue() && isFirstClass && !extras::registeredValue.text().isEmpty())
        fill(RegisteredRow, QStringLiteral("Registered"), registeredFee());

    if (extras::restrictedDelivery.isTrue()) {
        // Signature confirmation or certified mail with restricted delivery is one service at the
        // combined fee: its own row leaves the total and the restricted row charges both.
        const auto filled = [&](int row) { return s.rows[size_t(row)].filled; };
        Amount fee = parseAmount(cell(16));
        QString name = QStringLiteral("Restricted");
        if (filled(SignatureRow) && !filled(RegisteredRow)) {
            fee += parseAmount(cell(32));
            s.total -= added[SignatureRow];
            name = QStringLiteral("Signature Conf. Restricted");
        }
        if (filled(CertifiedRow)) {
            fee += parseAmount(cell(0));
            s.total -= added[CertifiedRow];
            name = QStringLiteral("Certified Restricted Delivery");
        }
        if (filled(InsuranceRow) && !filled(SignatureRow))
            name = QStringLiteral("Insurance Restricted Delivery");
        if (filled(RegisteredRow))
            name = QStringLiteral("Registered Restricted Delivery");
        fill(RestrictedRow, name, fixedText(fee, 2));
    }

    if (extras::returnReceiptMerchandise.isTrue() && (isMarketingMail || isLightweight))
        fill(MerchandiseReceiptRow, QStringLiteral("Rtn. Rcpt. for Merchandise"), cell(26));
    if (extras::returnReceipt.isTrue() && lightweightOrFirst)
        fill(ReturnReceiptRow, QStringLiteral("Return Receipt"), cell(24), "2.75");
    if (extras::electronicReturnReceipt.isTrue() && lightweightOrFirst)
        fill(ElectronicReceiptRow, QStringLiteral("Rtn. Rcpt. Electronic"), cell(25));
    return s;
}

} // namespace reports
