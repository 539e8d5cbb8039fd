#pragma once
// The mail category of the mailing, derived from the mailing categories settings, and the largest
// bundle that its stack height and piece weight allow.
#include <QString>

namespace jobdata {

// One of "SMKP", "SIP", "SMP", "LIP", "LMP", "BIP", "BMP", "FIP", "FMP"; empty until first set.
extern QString mailCategory;
extern bool isMarketingMail;
extern bool isFirstClass;
extern bool isBoundPrinted;
extern bool isLightweight;
// The most pieces one package (bundle) may hold; never below 1.
extern int maxPiecesPerPackage;

// Sets mailCategory from mailtypeList (class, size category, machinability); a class or size the
// categories do not know leaves it unchanged.
void setMailtype();
// Sets the four class flags from mailCategory.
void setMailtypeCategories();
// Sets maxPiecesPerPackage from the stack count and, for irregular Bound Printed Matter, the weight.
void setuptraysizes();

} // namespace jobdata
