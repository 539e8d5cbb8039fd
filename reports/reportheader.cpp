// The print-run state of the reports and their page header.
#include "reports/reports.h"

namespace reports {

namespace {

std::function<QString()>& commandWordSource()
{
    // Built on the first call, so a word source can be set at any point of start-up.
    static std::function<QString()> source;
    return source;
}

} // namespace

void setCommandLineWord(std::function<QString()> word)
{
    commandWordSource() = std::move(word);
}

QString commandLineWord()
{
    // The source is asked anew on each call, nothing is cached; calling an empty std::function
    // would throw, hence the test.
    return commandWordSource() ? commandWordSource()() : QString();
}

QString headerTitle(bool isMailPrep)
{
    return isMailPrep ? QStringLiteral("Zelmoro Mail Preparation Instructions") : QStringLiteral("Zelmoro Error Report");
}

void header(printing::Printout& out, const QString& title, bool first, int& curX, int& curY)
{
    // The match is exact and case-sensitive: "Sacks" would be printed as an ordinary title.
    const bool tagSheet = title == u"sacks";
    printing::pageHeader(out, tagSheet ? QString() : title, first, tagSheet, curX, curY);
}

QString noDefaultPrinterMessage()
{
    return QStringLiteral("Sorry, no printer is selected as default. Please set a default printer in your system"
                          " preferences and try again.");
}

} // namespace reports
