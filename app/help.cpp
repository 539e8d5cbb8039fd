/*
 * Supplies the program's fixed web addresses and its credits text, and the menu commands that show
 * them. Pages on the program's own site are built by adding a path to webSite(), so a change of
 * host is made in one place, while the USPS price list has a complete address of its own. The
 * commands pass an address to platform::openWebPage or the credits to platform::information; they
 * share no state and need no order of calls.
 */
#include "app/help.h"

#include "platform/platform.h"

namespace app {

QString webSite()
{
    return QStringLiteral("https://www.zelmoro.example.com");
}

QString webHelpPage()
{
    // webSite() ends without a slash, so a path added to it has to begin with one.
    return webSite() + QStringLiteral("/help/");
}

QString bulkmail101Page()
{
    return webSite() + QStringLiteral("/bulkmail101/presort.html");
}

QString updatePage()
{
    return webSite() + QStringLiteral("/update.html");
}

QString uspsPriceListPage()
{
    return QStringLiteral("https://pe.usps.com/text/dmm300/Notice123.htm");
}

void Bulkmail101Click()
{
    platform::openWebPage(bulkmail101Page());
}

void Askaquestion1Click()
{
    platform::openWebPage(webHelpPage());
}

void CompletePriceListClick()
{
    platform::openWebPage(uspsPriceListPage());
}

QString creditsText()
{
    // One \r ends a line; two leave a blank line between paragraphs.
    return QStringLiteral("The pictures in the Zelmoro windows (the mailboxes, the carton, the stage "
                          "pictures and the help button) were drawn for Zelmoro by its own developers.")
           + QStringLiteral("\r\r")
           + QStringLiteral("Zelmoro is built with the Qt toolkit (The Qt Company Ltd), used under the "
                            "GNU Lesser General Public License, version 3: "
                            "https://www.gnu.org/licenses/lgpl-3.0.html")
           + QStringLiteral("\r\r")
           + QStringLiteral("Roboto fonts are licensed under the Apache License, Version 2.0 (the \"Apache "
                            "License\")")
           + QStringLiteral("\r")
           + QStringLiteral("You may not use the fonts except in compliance with the Apache License.")
           + QStringLiteral(" You may obtain a copy of the Apache License at "
                            "https://www.apache.org/licenses/LICENSE-2.0")
           + QStringLiteral("\r\r")
           + QStringLiteral("Liberation fonts (used for printouts) are licensed under the SIL Open Font "
                            "License, Version 1.1: https://openfontlicense.org");
}

void Credits1Click()
{
    platform::information(creditsText());
}

} // namespace app
