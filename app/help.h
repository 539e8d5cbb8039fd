#pragma once
// The program's web pages, the menu commands that open them, and the credits message.
#include "platform/webpages.h"

#include <QString>

namespace app {

// The addresses of the program's web site and of the message service.
QString webSite();               // "https://www.zelmoro.example.com"
QString webHelpPage();           // the web site's help page ("Ask a Question", the help picture)
QString bulkmail101Page();       // "/bulkmail101/presort.html" on the web site
QString updatePage();            // where a user checks for the current version
QString uspsPriceListPage();     // the USPS price list of the Postal Explorer site

// Menu commands.
void Bulkmail101Click();
void Askaquestion1Click();       // also the help picture of the main window
void CompletePriceListClick();
void Credits1Click();

// The credits message: what the program ships that others made, and on which terms.
QString creditsText();

} // namespace app
