/*
 * Works out the fee per piece of each extra service and how restricted delivery combines with the
 * others. extraServiceFees fills an entry per service from the settings and the price table,
 * taking insurance and registered fees from value brackets, and then picks the service that
 * restricted delivery goes with. charged, folded, withRestricted and restrictedRowFee only read
 * that result, so they mean something only on an ExtraFees that extraServiceFees has returned.
 */
#include "jobdata/extrafees.h"

#include "jobdata/context.h"
#include "jobdata/mailcategory.h"
#include "jobdata/pricetables.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

#include <optional>

namespace jobdata {

namespace {

const QString& cell(const PriceTables& prices, int entry)
{
    return priceEntry(prices.extraServicePrices, entry);
}

// Scales whole dollars to the unit of Amount, so that bracket bounds compare directly with parsed
// values.
Amount dollars(qint64 whole)
{
    return whole * amountPerDollar;
}

// A value of the extra services settings in dollars; nullopt when the line is empty. A text that
// is no amount of money throws, with a message that says which value to mend.
std::optional<Amount> valueOf(const SettingsLine& line, const Settings& settings, const char* what)
{
    // A line of nothing but spaces counts as empty too, and leaves the service without a value
    // instead of raising an error.
    if (line.text(settings).trimmed().isEmpty())
        return std::nullopt;
    // The exception keeps its type, so a caller that already catches ConversionError gets the
    // clearer text without any change.
    try {
        return parseAmount(line.text(settings));
    } catch (const platform::ConversionError&) {
        throw platform::ConversionError(QStringLiteral("The %1 value in the extra services, \"%2\", is not an amount of"
                                                       " money. Please set it in the extra services and print again.")
                                            .arg(QLatin1String(what), line.text(settings)));
    }
}

// Which classes offer each service.
bool offeredFor(int service, ExtrasClass c)
{
    // The class Other matches none of these four, so it is offered only insurance and restricted
    // delivery.
    const bool marketing = c == ExtrasClass::Marketing;
    const bool first = c == ExtrasClass::FirstClass;
    const bool bound = c == ExtrasClass::BoundPrinted;
    const bool light = c == ExtrasClass::Lightweight;
    switch (service) {
    case TrackingService: return marketing;
    case InsuranceService: return true;
    case SignatureService: return bound || light || first;
    case CertifiedService: return first;
    case RegisteredService: return first;
    case RestrictedService: return true;
    case MerchandiseReceiptService: return marketing || bound || light;
    case ReturnReceiptService: return bound || light || first;
    case ElectronicReceiptService: return light || first;
    // Also answers for entries 0, 3 and 11 of the services array, which belong to no service.
    default: return false;
    }
}

} // namespace

ExtrasClass extrasClassOfCategory(const MailCategory& category)
{
    // The first flag set decides, so the order of the tests matters if a category ever carries
    // more than one.
    if (category.isMarketingMail)
        return ExtrasClass::Marketing;
    if (category.isFirstClass)
        return ExtrasClass::FirstClass;
    if (category.isBoundPrinted)
        return ExtrasClass::BoundPrinted;
    if (category.isLightweight)
        return ExtrasClass::Lightweight;
    return ExtrasClass::Other;
}

ExtrasClass extrasClassOfLine(const QString& mailClass)
{
    // The text must match exactly: an empty line, "2" or "01" gives Other.
    if (mailClass == u"0")
        return ExtrasClass::Marketing;
    if (mailClass == u"1")
        return ExtrasClass::FirstClass;
    if (mailClass == u"3")
        return ExtrasClass::BoundPrinted;
    if (mailClass == u"4")
        return ExtrasClass::Lightweight;
    return ExtrasClass::Other;
}

QString insuranceFeeFor(Amount v, const PriceTables& prices)
{
    static const qint64 upTo[] = {50, 100, 200, 300, 400, 500, 600};
    // The bounds are inclusive: $100.00 takes entry 9 and $100.01 takes entry 10. A value of zero
    // or less falls into the first bracket, entry 8.
    for (int i = 0; i < 7; ++i)
        if (v <= dollars(upTo[i]))
            return cell(prices, 8 + i);
    // Each further $100 started above $500.01 adds its fee.
    const qint64 further = (v - parseAmount(QStringLiteral("500.01"))) / dollars(100);
    // For $650.00, 149.99 divided by 100 gives 1, so the fee is entry 14 plus once entry 15.
    // $700.00 still gives 1, and $700.01 gives 2. The brackets above return the table's own text,
    // while this computed fee has two decimals.
    return fixedText(parseAmount(cell(prices, 14)) + further * parseAmount(cell(prices, 15)), 2);
}

QString registeredFeeFor(Amount v, const PriceTables& prices)
{
    // Zero has a price of its own and must be caught first, or it would fall into the bracket up
    // to $100.
    if (v == 0)
        return cell(prices, 40);
    // A value below zero would match the first bound, which is why extraServiceFees refuses one
    // before calling.
    static const qint64 upTo[] = {100, 500, 1000};
    for (int i = 0; i < 3; ++i)
        if (v <= dollars(upTo[i]))
            return cell(prices, 41 + i);
    // Each further $1000 started adds its fee.
    const qint64 further = (v - parseAmount(QStringLiteral("0.01"))) / dollars(1000);
    // $1000.01 gives 1 further step and $2000.00 still 1, while $2000.01 gives 2; each step adds
    // entry 44 to entry 43.
    return fixedText(parseAmount(cell(prices, 43)) + further * parseAmount(cell(prices, 44)), 2);
}

bool ExtraFees::charged(int service) const
{
    // The index is not checked, so service must lie within 0 to 11.
    const ExtraFee& f = services[std::size_t(service)];
    return f.chosen && f.offered;
}

bool ExtraFees::folded(int service) const
{
    // restrictedWith is set from the chosen services without asking whether the class offers them,
    // so both charges are tested here. With signature and restricted delivery ticked for
    // Marketing, restrictedWith is SignatureService, yet nothing is folded because that class does
    // not offer signature. Registered mail and insurance keep their own rows even when restricted
    // delivery goes with them.
    return (service == CertifiedService || service == SignatureService) && service == restrictedWith
           && charged(service) && charged(RestrictedService);
}

Amount ExtraFees::withRestricted(int service) const
{
    if (service == CertifiedService)
        return certifiedWithRestricted;
    return (*this)[service].amount + (*this)[RestrictedService].amount;
}

QString ExtraFees::restrictedRowFee() const
{
    // restrictedWith holds a single service, so at most one of the two can be folded and their
    // order here does not matter.
    for (const int s : {CertifiedService, SignatureService})
        if (folded(s))
            return fixedText(withRestricted(s), 2);
    return fixedText((*this)[RestrictedService].amount, 2);
}

ExtraFees extraServiceFees(ExtrasClass mailClass, const Context& context)
{
    const Settings& settings = context.settings;
    const PriceTables& prices = context.prices;
    ExtraFees f;
    const QString& combined = cell(prices, 1);
    f.certifiedWithRestricted = combined.isEmpty() ? 0 : parseAmount(combined);
    // Fills one entry. A ticked service with an empty fee ends up not chosen, with amount 0, so
    // later code never has to parse an empty fee; offered is recorded regardless of the tick.
    const auto set = [&](int service, bool chosen, const QString& fee) {
        ExtraFee& e = f.services[std::size_t(service)];
        e.offered = offeredFor(service, mailClass);
        e.fee = fee;
        e.chosen = chosen && !fee.isEmpty();
        e.amount = fee.isEmpty() ? 0 : parseAmount(fee);
    };
    set(TrackingService, extras::tracking.isTrue(settings), cell(prices, 48));

    // Either tick selects insurance. The value is read only when one is set, so unusable text left
    // behind an unticked service cannot stop the job.
    const bool insured = extras::insuredUpTo500.isTrue(settings) || extras::insuredOver500.isTrue(settings);
    const std::optional<Amount> insuredValue = insured ? valueOf(extras::insuredValue, settings, "insured") : std::nullopt;
    set(InsuranceService, insured, insuredValue ? insuranceFeeFor(*insuredValue, prices) : QString());

    set(SignatureService, extras::signature.isTrue(settings), cell(prices, 32));
    set(CertifiedService, extras::certified.isTrue(settings), cell(prices, 0));

    const bool registered = extras::registered.isTrue(settings);
    const std::optional<Amount> registeredValue = registered ? valueOf(extras::registeredValue, settings, "registered") : std::nullopt;
    if (registeredValue && *registeredValue < 0)
        throw platform::ConversionError(QStringLiteral("The registered value in the extra services, \"%1\", is below"
                                                       " zero. Please set it in the extra services and print again.")
                                            .arg(extras::registeredValue.text(settings)));
    set(RegisteredService, registered, registeredValue ? registeredFeeFor(*registeredValue, prices) : QString());

    set(RestrictedService, extras::restrictedDelivery.isTrue(settings), cell(prices, 16));
    set(MerchandiseReceiptService, extras::returnReceiptMerchandise.isTrue(settings), cell(prices, 26));
    set(ReturnReceiptService, extras::returnReceipt.isTrue(settings), cell(prices, 24));
    set(ElectronicReceiptService, extras::electronicReturnReceipt.isTrue(settings), cell(prices, 25));

    // Runs after all entries are set, since it relies on chosen already being false for services
    // without a fee. The first match wins: with certified and signature both ticked, restricted
    // delivery goes with certified mail.
    if (f[RestrictedService].chosen) {
        // The tick for more than $500 decides, not the insured value itself, and insurance must
        // have got a fee.
        const bool insuredOver500 = extras::insuredOver500.isTrue(settings) && f[InsuranceService].chosen;
        if (f[CertifiedService].chosen)
            f.restrictedWith = CertifiedService;
        else if (f[RegisteredService].chosen)
            f.restrictedWith = RegisteredService;
        else if (f[SignatureService].chosen)
            f.restrictedWith = SignatureService;
        else if (insuredOver500)
            f.restrictedWith = InsuranceService;
    }
    return f;
}

} // namespace jobdata
