#pragma once
// The commands of the "Postage Prices" menu that show the built-in prices, and the dialogs they
// show. The dialogs are made once when the program starts and live as children of the main window.
#include <QWidget>

namespace app {

class TrateDlog1;
class TrateDlog2;
class TrateDlogf;
class TrateDlogServices;
class TrateDlogLtw;
class TrateDlogb;

// Makes the six price dialogs over the main window.
void createPriceDialogs(QWidget* mainWindow);

// The dialogs; each is made over the current main window when it does not exist yet.
TrateDlog1* rateDlog1();
TrateDlog2* rateDlog2();
TrateDlogf* rateDlogf();
TrateDlogServices* rateDlogServices();
TrateDlogLtw* rateDlogLtw();
TrateDlogb* rateDlogb();

// Each shows its dialog modally with the menus disabled meanwhile. The Marketing Mail command
// pages between the lightweight and the heavier pieces until either dialog is closed another way.
void MarketingRatesClick();
void FirstClassRatesClick();
void BoundPrintedMatterRatesClick();
void ParcelSelectLightweightRatesClick();
void ExtraServicesPricesClick();

// Installs the handlers of those commands.
void installPriceCommands();

} // namespace app
