#pragma once
// The fees of the extra services chosen for the mailing, worked out once from the extra services
// settings and the extra-service prices. The instructions' front page, the postage statement and
// the manifest all take their fees from here, so that the three papers charge every piece the same.
#include "jobdata/money.h"

#include <QString>
#include <array>

namespace jobdata {

struct Context;
struct MailCategory;
struct PriceTables;

// The services, numbered as the extra services blocks show them (3 and 11 are never used).
enum ExtraService {
    TrackingService = 1,
    InsuranceService = 2,
    SignatureService = 4,
    CertifiedService = 5,
    RegisteredService = 6,
    RestrictedService = 7,
    MerchandiseReceiptService = 8,
    ReturnReceiptService = 9,
    ElectronicReceiptService = 10,
};

// The classes that differ in the services they offer.
enum class ExtrasClass { Marketing, FirstClass, BoundPrinted, Lightweight, Other };

// The class of the mailing's category (the class flags), and of a mail class line ("0", "1", "3", "4").
ExtrasClass extrasClassOfCategory(const MailCategory& category);
ExtrasClass extrasClassOfLine(const QString& mailClass);

struct ExtraFee {
    bool chosen = false;   // ticked in the settings, with its value where the service needs one
    bool offered = false;  // the mailing's class offers the service
    QString fee;           // per piece: the price as the table holds it, or a computed fee with 2
                           // decimals; empty for insurance or registered mail without a usable value
    Amount amount = 0;     // the same fee as an amount
};

struct ExtraFees {
    std::array<ExtraFee, 12> services;  // by ExtraService
    // The service restricted delivery is bought with: certified mail, registered mail, signature
    // confirmation or insurance of more than $500, in that order of preference; 0 when it
    // accompanies none of them. Restricted delivery is charged once per piece whatever it accompanies.
    int restrictedWith = 0;
    // Certified mail with restricted delivery has a combined price of its own.
    Amount certifiedWithRestricted = 0;

    const ExtraFee& operator[](int service) const { return services[std::size_t(service)]; }
    // The papers charge the service: chosen and offered.
    bool charged(int service) const;
    // The service and restricted delivery are one combined fee on the restricted delivery row
    // (certified mail, signature confirmation), so the service has no row of its own.
    bool folded(int service) const;
    // The service is charged on a row of its own.
    bool ownRow(int service) const { return charged(service) && !folded(service); }
    // The fee of a service bought together with restricted delivery: certified mail has a combined
    // price of its own, every other service adds the restricted delivery fee to its own.
    Amount withRestricted(int service) const;
    // The fee per piece of the restricted delivery row: the combined fee when a service is folded
    // into it, otherwise restricted delivery alone.
    QString restrictedRowFee() const;
};

// The fees for the extra services settings and the mailing's class. Throws
// platform::ConversionError with a message for the user when a chosen service's insured or
// registered value is not an amount of money, or the registered value is below zero.
ExtraFees extraServiceFees(ExtrasClass mailClass, const Context& context);

// The fee for insuring a value, and for registering one, as fee texts.
QString insuranceFeeFor(Amount value, const PriceTables& prices);
QString registeredFeeFor(Amount value, const PriceTables& prices);


} // namespace jobdata
