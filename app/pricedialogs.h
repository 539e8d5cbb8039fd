#pragma once
// The commands of the "Postage Prices" menu that show the built-in prices, and the dialogs they
// show. The dialogs are made once when the program starts and live as children of the main window.
#include "jobdata/pricetables.h"

#include <QWidget>

namespace app {

class TrateDlog1;
class TrateDlog2;
class TrateDlogf;
class TrateDlogServices;
class TrateDlogLtw;
class TrateDlogb;

// Makes the six price dialogs, showing `prices`, over the main window.
void createPriceDialogs(const jobdata::PriceTables& prices, QWidget* mainWindow);

// The dialogs showing `prices`; each is made over the current main window when it does not exist
// yet (or was made with other prices).
TrateDlog1* rateDlog1(const jobdata::PriceTables& prices);
TrateDlog2* rateDlog2(const jobdata::PriceTables& prices);
TrateDlogf* rateDlogf(const jobdata::PriceTables& prices);
TrateDlogServices* rateDlogServices(const jobdata::PriceTables& prices);
TrateDlogLtw* rateDlogLtw(const jobdata::PriceTables& prices);
TrateDlogb* rateDlogb(const jobdata::PriceTables& prices);

// Each shows its dialog modally with the menus disabled meanwhile. The Marketing Mail command
// pages between the lightweight and the heavier pieces until either dialog is closed another way.
void MarketingRatesClick(const jobdata::PriceTables& prices);
void FirstClassRatesClick(const jobdata::PriceTables& prices);
void BoundPrintedMatterRatesClick(const jobdata::PriceTables& prices);
void ParcelSelectLightweightRatesClick(const jobdata::PriceTables& prices);
void ExtraServicesPricesClick(const jobdata::PriceTables& prices);

// Installs the handlers of those commands; they show `prices`, which outlive them.
void installPriceCommands(const jobdata::PriceTables& prices);

} // namespace app
