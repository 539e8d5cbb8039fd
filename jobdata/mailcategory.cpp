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
    QString& mailCategory = category.mailCategory;
    const int mailClass = platform::integerValue(mailtype::mailClass.text(settings));
    const bool machinable = mailtype::machinability.text(settings) == u"0";
    switch (mailClass) {
    case 0: {
        const int size = platform::integerValue(mailtype::sizeCategory.text(settings));
        if (size == 3)
            mailCategory = QStringLiteral("SMKP");
        else if (size == 4)
            mailCategory = machinable ? QStringLiteral("SMP") : QStringLiteral("SIP");
        break;
    }
    case 1:
        mailCategory = machinable ? QStringLiteral("FMP") : QStringLiteral("FIP");
        break;
    case 3:
        mailCategory = machinable ? QStringLiteral("BMP") : QStringLiteral("BIP");
        break;
    case 4:
        mailCategory = machinable ? QStringLiteral("LMP") : QStringLiteral("LIP");
        break;
    default:
        break;
    }
}

void setMailtypeCategories(MailCategory& category)
{
    const QString& c = category.mailCategory;
    category.isMarketingMail = c == u"SMKP" || c == u"SIP" || c == u"SMP";
    category.isFirstClass = c == u"FIP" || c == u"FMP";
    category.isBoundPrinted = c == u"BIP" || c == u"BMP";
    category.isLightweight = c == u"LIP" || c == u"LMP";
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
