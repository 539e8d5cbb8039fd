#include "app/pricedialogs.h"

#include "app/commands.h"
#include "app/ratedlog1.h"
#include "app/ratedlog2.h"
#include "app/ratedlogb.h"
#include "app/ratedlogf.h"
#include "app/ratedlogltw.h"
#include "app/ratedlogservices.h"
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
Dialog* dialog(QWidget* parent)
{
    static QPointer<Dialog> made;
    if (!made)
        made = new Dialog(parent ? parent : mainWindow());
    return made;
}

// The menus stay disabled while a price dialog is up, also when showing it fails.
struct MenuDimmed {
    MenuDimmed() { jobdata::dimMainMenu(); }
    ~MenuDimmed() { jobdata::undimMainMenu(); }
    MenuDimmed(const MenuDimmed&) = delete;
    MenuDimmed& operator=(const MenuDimmed&) = delete;
};

// Shows a price window until it is closed. Nobody can look at one in an unattended run: the
// prompts answer it in its place, and it counts as closed.
int showModal(TPriceDlog* shown)
{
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

void createPriceDialogs(QWidget* mainWindow)
{
    dialog<TrateDlog1>(mainWindow);
    dialog<TrateDlog2>(mainWindow);
    dialog<TrateDlogf>(mainWindow);
    dialog<TrateDlogServices>(mainWindow);
    dialog<TrateDlogLtw>(mainWindow);
    dialog<TrateDlogb>(mainWindow);
}

TrateDlog1* rateDlog1() { return dialog<TrateDlog1>(nullptr); }
TrateDlog2* rateDlog2() { return dialog<TrateDlog2>(nullptr); }
TrateDlogf* rateDlogf() { return dialog<TrateDlogf>(nullptr); }
TrateDlogServices* rateDlogServices() { return dialog<TrateDlogServices>(nullptr); }
TrateDlogLtw* rateDlogLtw() { return dialog<TrateDlogLtw>(nullptr); }
TrateDlogb* rateDlogb() { return dialog<TrateDlogb>(nullptr); }

void MarketingRatesClick()
{
    MenuDimmed dimmed;
    for (;;) {
        if (showModal(rateDlog1()) != TPriceDlog::heavierResult)
            return;
        if (showModal(rateDlog2()) != TPriceDlog::lighterResult)
            return;
    }
}

void FirstClassRatesClick()
{
    showPrices(rateDlogf());
}

void BoundPrintedMatterRatesClick()
{
    showPrices(rateDlogb());
}

void ParcelSelectLightweightRatesClick()
{
    showPrices(rateDlogLtw());
}

void ExtraServicesPricesClick()
{
    showPrices(rateDlogServices());
}

void installPriceCommands()
{
    setCommandHandler(CommandId::MarketingRates, &MarketingRatesClick);
    setCommandHandler(CommandId::FirstClassRates, &FirstClassRatesClick);
    setCommandHandler(CommandId::BoundPrintedMatterRates, &BoundPrintedMatterRatesClick);
    setCommandHandler(CommandId::ParcelSelectLightweightRates, &ParcelSelectLightweightRatesClick);
    setCommandHandler(CommandId::ExtraServicesPrices, &ExtraServicesPricesClick);
}

} // namespace app
