/*
 * Runs the menu commands that show the built-in postage prices: a handler fetches its dialog,
 * disables the menus and shows the dialog modally until it closes. The dialogs are kept between
 * showings, one slot for each dialog class, and createPriceDialogs fills those slots ahead of time
 * through the same lookup the commands use later. The result a dialog closes with matters to the
 * Marketing Mail command alone, which turns pages on it; the other commands drop it.
 */
#include "app/pricedialogs.h"

#include "app/commands.h"
#include "app/ratedlog1.h"
#include "app/ratedlog2.h"
#include "app/ratedlogb.h"
#include "app/ratedlogf.h"
#include "app/ratedlogltw.h"
#include "app/ratedlogservices.h"
#include "app/keptwindow.h"
#include "app/mainwindow.h"
#include "app/shell.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "platform/prompts.h"

#include <QLabel>
#include <QPointer>

namespace app {

namespace {

template <typename Dialog>
Dialog* dialog(const jobdata::PriceTables& prices, QWidget* parent)
{
    // Being static in a template, this pointer exists once per dialog class, not once per set of
    // prices. The QPointer turns null when its dialog is destroyed, for example together with its
    // parent, so a later call does not meet a dangling pointer.
    static QPointer<Dialog> made;
    return &keptWindow(made, parent, prices);
}

// The menus stay disabled while a price dialog is up, also when showing it fails.
struct MenuDimmed {
    MenuDimmed() { jobdata::dimMainMenu(); }
    ~MenuDimmed() { jobdata::undimMainMenu(); }
    // A copy would enable the menus a second time on its own destruction, perhaps while the dialog
    // is still up.
    MenuDimmed(const MenuDimmed&) = delete;
    MenuDimmed& operator=(const MenuDimmed&) = delete;
};

// Shows a price window until it is closed. Nobody can look at one in an unattended run: the
// prompts answer it in its place, and it counts as closed.
int showModal(TPriceDlog* shown)
{
    // Rejected is 0, neither heavierResult (1) nor lighterResult (4), so a window answered here
    // also ends the paging loop in MarketingRatesClick.
    if (platform::answerWindow(jobdata::programTitle + QStringLiteral(" - Postage Prices"), shown->Heading->text(),
                               platform::PromptButtons::OK))
        return QDialog::Rejected;
    return shown->exec();
}

void showPrices(TPriceDlog* shown)
{
    MenuDimmed dimmed;
    showModal(shown);
}

} // namespace

void createPriceDialogs(const jobdata::PriceTables& prices, QWidget* mainWindow)
{
    dialog<TrateDlog1>(prices, mainWindow);
    dialog<TrateDlog2>(prices, mainWindow);
    dialog<TrateDlogf>(prices, mainWindow);
    dialog<TrateDlogServices>(prices, mainWindow);
    dialog<TrateDlogLtw>(prices, mainWindow);
    dialog<TrateDlogb>(prices, mainWindow);
}

TrateDlog1* rateDlog1(const jobdata::PriceTables& prices) { return dialog<TrateDlog1>(prices, nullptr); }
TrateDlog2* rateDlog2(const jobdata::PriceTables& prices) { return dialog<TrateDlog2>(prices, nullptr); }
TrateDlogf* rateDlogf(const jobdata::PriceTables& prices) { return dialog<TrateDlogf>(prices, nullptr); }
TrateDlogServices* rateDlogServices(const jobdata::PriceTables& prices) { return dialog<TrateDlogServices>(prices, nullptr); }
TrateDlogLtw* rateDlogLtw(const jobdata::PriceTables& prices) { return dialog<TrateDlogLtw>(prices, nullptr); }
TrateDlogb* rateDlogb(const jobdata::PriceTables& prices) { return dialog<TrateDlogb>(prices, nullptr); }

void MarketingRatesClick(const jobdata::PriceTables& prices)
{
    // One guard spans the whole loop, so the menus stay disabled between two pages. Result 1 from
    // the first dialog opens the second, result 4 from the second goes round to the first again,
    // and anything else, such as 0 from Cancel, returns.
    MenuDimmed dimmed;
    for (;;) {
        if (showModal(rateDlog1(prices)) != TPriceDlog::heavierResult)
            return;
        if (showModal(rateDlog2(prices)) != TPriceDlog::lighterResult)
            return;
    }
}

void FirstClassRatesClick(const jobdata::PriceTables& prices)
{
    showPrices(rateDlogf(prices));
}

void BoundPrintedMatterRatesClick(const jobdata::PriceTables& prices)
{
    showPrices(rateDlogb(prices));
}

void ParcelSelectLightweightRatesClick(const jobdata::PriceTables& prices)
{
    showPrices(rateDlogLtw(prices));
}

void ExtraServicesPricesClick(const jobdata::PriceTables& prices)
{
    showPrices(rateDlogServices(prices));
}

void installPriceCommands(const jobdata::PriceTables& prices)
{
    // The handlers fetch their dialogs when the command runs, not here, so this does not depend on
    // createPriceDialogs having been called before.
    setCommandHandler(CommandId::MarketingRates, [&prices] { MarketingRatesClick(prices); });
    setCommandHandler(CommandId::FirstClassRates, [&prices] { FirstClassRatesClick(prices); });
    setCommandHandler(CommandId::BoundPrintedMatterRates, [&prices] { BoundPrintedMatterRatesClick(prices); });
    setCommandHandler(CommandId::ParcelSelectLightweightRates, [&prices] { ParcelSelectLightweightRatesClick(prices); });
    setCommandHandler(CommandId::ExtraServicesPrices, [&prices] { ExtraServicesPricesClick(prices); });
}

} // namespace app
