/*
 * Keeps one Context that lives until the program ends and gives access to it without handing it
 * around. The accessors return it or its parts, the references below name single lists and price
 * tables inside it, and the remaining functions forward to overloads that take the settings,
 * prices or context as an argument. Whatever changes the shared context is therefore seen by the
 * next call here, since nothing is cached.
 */
#include "jobdata/context.h"

#include "jobdata/extrafees.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/statementfile.h"

namespace jobdata {

Context& currentContext()
{
    // Built on the first call, not at a fixed point of start-up, so the references below can
    // already use it while they are being initialised.
    static Context context;
    return context;
}

Settings& currentSettings()
{
    return currentContext().settings;
}

PriceTables& currentPriceTables()
{
    return currentContext().prices;
}

// Each reference is bound once, during start-up, to a member of the shared context, and follows
// that member's later changes. A static initialiser in another source file may run before the
// binding, so it has to go through currentSettings() instead.
SettingsList& mailtypeList = currentContext().settings.mailtypeList;
SettingsList& mailerList = currentContext().settings.mailerList;
SettingsList& extrasList = currentContext().settings.extrasList;
SettingsList& moveUpdateList = currentContext().settings.moveUpdateList;
SettingsList& prefsList = currentContext().settings.prefsList;
SettingsList& statementList = currentContext().settings.statementList;

// Bound in the same way as the settings lists: these are other names for the tables inside the
// shared context, not copies of them.
PriceTable& mmLetterMachPrices = currentContext().prices.mmLetterMachPrices;
PriceTable& mmLetterBarcodedPrices = currentContext().prices.mmLetterBarcodedPrices;
PriceTable& mmLetterNonmachPrices = currentContext().prices.mmLetterNonmachPrices;
PriceTable& mmFlatNonbarcodedPrices = currentContext().prices.mmFlatNonbarcodedPrices;
PriceTable& mmFlatBarcodedPrices = currentContext().prices.mmFlatBarcodedPrices;
PriceTable& mmParcelPrices = currentContext().prices.mmParcelPrices;
PriceTable& mmOtherParcelPrices = currentContext().prices.mmOtherParcelPrices;
PriceTable& mmHeavyPrices = currentContext().prices.mmHeavyPrices;
PriceTable& fcLetterPrices = currentContext().prices.fcLetterPrices;
PriceTable& fcLetterBarcodedPrices = currentContext().prices.fcLetterBarcodedPrices;
PriceTable& fcFlatPresortPrices = currentContext().prices.fcFlatPresortPrices;
PriceTable& fcFlatPrices = currentContext().prices.fcFlatPrices;
PriceTable& fcPackagePrices = currentContext().prices.fcPackagePrices;
PriceTable& pslwPrices = currentContext().prices.pslwPrices;
PriceTable& extraServicePrices = currentContext().prices.extraServicePrices;
PriceTable& bpmNonPresortPrices = currentContext().prices.bpmNonPresortPrices;
PriceTable& bpmFlatPoundPrices = currentContext().prices.bpmFlatPoundPrices;
PriceTable& bpmFlatPiecePrices = currentContext().prices.bpmFlatPiecePrices;
PriceTable& bpmParcelPoundPrices = currentContext().prices.bpmParcelPoundPrices;
PriceTable& bpmParcelPiecePrices = currentContext().prices.bpmParcelPiecePrices;

std::vector<SettingsList*> allSettingsLists()
{
    return currentSettings().all();
}

void repairSettingsList(SettingsList& list)
{
    // The two-argument call picks the overload that takes the settings, so this does not call
    // itself. The list is paired with the current settings whichever Settings it belongs to.
    repairSettingsList(currentSettings(), list);
}

void loadSettingsLists()
{
    loadSettingsLists(currentSettings());
}

void padRepairAndSaveSettings(void (*afterMailtype)())
{
    padRepairAndSaveSettings(currentSettings(), afterMailtype);
}

void setMailtype(MailCategory& category)
{
    setMailtype(category, currentSettings());
}

void setuptraysizes(MailCategory& category)
{
    setuptraysizes(category, currentSettings());
}

ExtrasClass extrasClassOfCategory()
{
    // The class comes from the current mailing, not from the shared context, so the answer can
    // change when another mailing becomes current.
    return extrasClassOfCategory(currentMailing().category);
}

ExtraFees extraServiceFees(ExtrasClass mailClass)
{
    // Needs the whole context, because the fees depend on both the ticked services and the price
    // table.
    return extraServiceFees(mailClass, currentContext());
}

QString insuranceFeeFor(Amount value)
{
    return insuranceFeeFor(value, currentPriceTables());
}

QString registeredFeeFor(Amount value)
{
    return registeredFeeFor(value, currentPriceTables());
}

QString holderName()
{
    return holderName(currentSettings());
}

QString postageType()
{
    return postageType(currentSettings());
}

QString affixedPrice()
{
    return affixedPrice(currentSettings());
}

QString ownerCrid()
{
    return ownerCrid(currentSettings());
}

QString fedCode()
{
    return fedCode(currentSettings());
}

QString incentiveAmount()
{
    return incentiveAmount(currentSettings());
}

QString feeAmount()
{
    return feeAmount(currentSettings());
}

QString columnName(int role)
{
    return columnName(currentSettings(), role);
}

bool addSortColumns()
{
    return addSortColumns(currentSettings());
}

QDate mailingDate(const QLocale& locale)
{
    return mailingDate(currentSettings(), locale);
}

void loadPriceTables()
{
    currentPriceTables().loadPriceTables();
}

} // namespace jobdata
