#pragma once
// Help pages and web pages, opened in the user's web browser, and the credits message.
#include <QString>
#include <QUrl>
#include <functional>

namespace app {

// The addresses of the program's web site and of the message service.
QString webSite();               // "https://www.zelmoro.example.com"
QString webHelpPage();           // the web site's help page ("Ask a Question", the help picture)
QString bulkmail101Page();       // "/bulkmail101/presort.html" on the web site
QString updatePage();            // where a user checks for the current version
QString uspsPriceListPage();     // the USPS price list of the Postal Explorer site

// Opens a page of the help folder in the browser; a missing page is the browser's to report.
void helpReader(const QString& pageName);
// Opens a web address in the browser.
void openWebPage(const QString& address);

// What opens an address; by default the desktop's browser. Tests install a recorder.
using UrlOpener = std::function<void(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

// Menu commands.
void Bulkmail101Click();
void Askaquestion1Click();       // also the help picture of the main window
void CompletePriceListClick();
void Credits1Click();

// The credits message: what the program ships that others made, and on which terms.
QString creditsText();

} // namespace app
