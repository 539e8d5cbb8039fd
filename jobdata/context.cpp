#include "jobdata/context.h"

namespace jobdata {

Context& currentContext()
{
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

SettingsList& mailtypeList = currentContext().settings.mailtypeList;
SettingsList& mailerList = currentContext().settings.mailerList;
SettingsList& extrasList = currentContext().settings.extrasList;
SettingsList& moveUpdateList = currentContext().settings.moveUpdateList;
SettingsList& prefsList = currentContext().settings.prefsList;
SettingsList& statementList = currentContext().settings.statementList;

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

void loadPriceTables()
{
    currentPriceTables().loadPriceTables();
}

} // namespace jobdata
