#include "jobdata/mailcategory.h"

#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace jobdata {

void setMailtype(MailCategory& category, const Settings& settings)
{
    Category& mailCategory = category.mailCategory;
    const int mailClass = platform::integerValue(mailtype::mailClass.text(settings));
    const bool machinable = mailtype::machinability.text(settings) == u"0";
    switch (mailClass) {
    case 0: {
        const int size = platform::integerValue(mailtype::sizeCategory.text(settings));
        if (size == 3)
            mailCategory = Category::MarketingParcel;
        else if (size == 4)
            mailCategory = machinable ? Category::MarketingMachinable : Category::MarketingIrregular;
        break;
    }
    case 1:
        mailCategory = machinable ? Category::FirstClassMachinable : Category::FirstClassIrregular;
        break;
    case 3:
        mailCategory = machinable ? Category::BoundPrintedMachinable : Category::BoundPrintedIrregular;
        break;
    case 4:
        mailCategory = machinable ? Category::LightweightMachinable : Category::LightweightIrregular;
        break;
    default:
        break;
    }
}

void setMailtypeCategories(MailCategory& category)
{
    const Category c = category.mailCategory;
    category.isMarketingMail = c == Category::MarketingParcel || c == Category::MarketingIrregular
                               || c == Category::MarketingMachinable;
    category.isFirstClass = c == Category::FirstClassIrregular || c == Category::FirstClassMachinable;
    category.isBoundPrinted = c == Category::BoundPrintedIrregular || c == Category::BoundPrintedMachinable;
    category.isLightweight = c == Category::LightweightIrregular || c == Category::LightweightMachinable;
}

void setuptraysizes(MailCategory& category, const Settings& settings)
{
    // A bundle may be 1.2 times the 5-inch stack. Whole counts are computed exactly in integers.
    const double stack = platform::decimalValue(mailtype::stackCount.text(settings));
    long long most;
    if (stack == std::floor(stack) && std::fabs(stack) < 1e9)
        most = static_cast<long long>(stack) * 6 / 5;
    else
        most = static_cast<long long>(std::floor(stack * 1.2 + 1e-9));

    // Irregular Bound Printed Matter: a bundle weighs no more than 20 pounds (320 ounces).
    const QString weightText = mailtype::pieceWeight.text(settings);
    if (!weightText.isEmpty() && mailtype::mailClass.text(settings) == u"3" && mailtype::sizeCategory.text(settings) == u"4"
        && mailtype::machinability.text(settings) == u"1" && mailtype::weightFlag.text(settings) == u"1") {
        const double weight = platform::decimalValue(weightText);
        if (weight > 0 && weight < 160 && double(most) * weight > 320)
            most = static_cast<long long>(std::floor(320.0 / weight));
    }
    // A bundle of no pieces would make the bundle split loop for ever.
    category.maxPiecesPerPackage = int(std::clamp<long long>(most, 1, 1000000));
}

} // namespace jobdata
