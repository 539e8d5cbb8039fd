#pragma once
// What the price qualification report shares with the zone report that continues its document:
// one copy's page state with the drawing helpers (positions in whole points from the top-left of
// the printable area) and the lines both page headers print.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "printing/printing.h"

#include <QString>
#include <utility>
#include <vector>

namespace reports {

class QualPage {
public:
    QualPage(printing::Printout& out, jobdata::Mailing& mailing, const jobdata::Context& context)
        : out(out), mailing(mailing), context(context)
    {
    }

    printing::Printout& out;
    // The mailing reported on (the Bound Printed Matter reports tally its zones) and what it is
    // reported with.
    jobdata::Mailing& mailing;
    const jobdata::Context& context;
    int y = 0;             // the current line, in points
    double size = 13;      // the one size of the lines and table rows, set by tableSize
    int zonePageBase = 0;  // the page number inside the document when the zone report began

    printing::Canvas& canvas() const { return out.canvas(); }
    // True while the page is drawn: inside the print range and not cancelled.
    bool drawing() const { return out.drawing(); }

    // A text with its left edge at x, its right edge at x, or centred on x, on the current line.
    void text(double x, const QString& s, printing::FontStyles style = printing::Regular);
    void right(double x, const QString& s, printing::FontStyles style = printing::Regular);
    void centred(double x, const QString& s, printing::FontStyles style = printing::Regular);
    // A heading (bold unless told) with its left edge (fitted) or right edge (fittedRight) at x, set smaller than
    // the report's size when needed to keep it within `room` points, so that it does not run into the
    // heading beside it.
    void fitted(double x, double room, const QString& s, printing::FontStyles style = printing::Bold);
    void fittedRight(double x, double room, const QString& s);
    // The 1-point rule across the report, from x 36 to x 545, on the current line.
    void rule();
    // Sets size once for a report: 13 points where the 14-point step of its lines allows it, and
    // small enough that each bold heading fits its room (points); never below 6.
    void tableSize(const std::vector<std::pair<QString, double>>& headings);

    // Whether a block of T points fits below the current line. When it does not and the range
    // goes on, newPage starts the next page and gives the first body line; when the range has
    // ended the document is cancelled. False once the document is cancelled.
    template <typename NewPage>
    bool room(int t, NewPage newPage)
    {
        if (out.pageBreak(out.dy(y + t), 0) == printing::Printout::Break::NewPage)
            y = newPage();
        return !printing::printCancelled;
    }
};

// The piece weight in ounces of the mailing (mailtype line 5).
double qualWeight(const jobdata::Settings& settings);
// The version line of the report pages: the program's version and, for Bound Printed Matter, the
// edition of the zone chart (" ZC" + its month and day, then its year).
QString qualVersionLine(const jobdata::MailCategory& category, const jobdata::ReferenceTables& references);
// The sort line of the page header for the mail category.
QString qualSortLine(const jobdata::MailCategory& category, const jobdata::Settings& settings);
// True for the Bound Printed Matter whose bundles are shown (irregular parcels below 160 oz).
bool qualBundleColumns(const jobdata::MailCategory& category, const jobdata::Settings& settings);

// The version, report, entry and sort lines that both page headers print under y = 72.
void qualHeaderLines(QualPage& page, const QString& report, int pageNo);

// The zone report of a Bound Printed Matter mailing, continuing the qualification report's
// document on a page of its own; runningTotal is that report's final running total, which the
// zone summary must account for.
void zonesummary(QualPage& page, const QString& runningTotal);

} // namespace reports
