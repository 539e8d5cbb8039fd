#pragma once
// The mail category of the mailing, derived from the mailing categories settings, and the largest
// bundle that its stack height and piece weight allow.
#include "jobdata/postal.h"

namespace jobdata {

struct Settings;

// The mail category of one mailing.
struct MailCategory {
    // NotSet until first set.
    Category mailCategory = Category::NotSet;
    bool isMarketingMail = false;
    bool isFirstClass = false;
    bool isBoundPrinted = false;
    bool isLightweight = false;
    // The most pieces one package (bundle) may hold; never below 1.
    int maxPiecesPerPackage = 120;
};

// Sets mailCategory from mailtypeList (class, size category, machinability); a class or size the
// categories do not know leaves it unchanged.
void setMailtype(MailCategory& category, const Settings& settings);
// Sets the four class flags from mailCategory.
void setMailtypeCategories(MailCategory& category);
// Sets maxPiecesPerPackage from the stack count and, for irregular Bound Printed Matter, the weight.
void setuptraysizes(MailCategory& category, const Settings& settings);

} // namespace jobdata
