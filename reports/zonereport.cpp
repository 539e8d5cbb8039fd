// The Zone Report of a Bound Printed Matter mailing, which is priced by zone: every 3-digit ZIP
// area of the mailing with its zone and pieces, then the pieces per zone over the whole mailing,
// checked against the qualification report's total.
#include "reports/qualification.h"
#include "reports/reports.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "presort/zones.h"

#include <array>
#include <cstdlib>

namespace reports {

namespace {

using Tally = std::array<int, 10>;  // pieces by zone 1 to 9; entry 0 unused

QString areaOf(int zip)
{
    return QStringLiteral("%1").arg(std::abs(zip), 5, 10, QChar(u'0')).left(3);
}

// The columns of the areas' table (points): the area's left edge, the zone's left edge and the
// pieces' right edge.
constexpr double areaX = 36;
constexpr double zoneX = 150;
constexpr double piecesRight = 275;
const QString areaHeading = QStringLiteral("3-Digit Zip Code");

// A page of the zone report: the header lines and, over the areas' table (columnHeadings), its
// headings; the zone summary's page has no such headings, as it lists none of those columns.
int zoneheader(QualPage& page, bool columnHeadings)
{
    page.out.startPage(false);
    page.y = 72;
    page.canvas().setFont(QStringLiteral("Roboto"), page.size);
    qualHeaderLines(page, QStringLiteral("Report: USPS Zone Report"), page.out.pageNo - page.zonePageBase);
    page.rule();
    page.y += 14;
    if (!columnHeadings)
        return page.y;
    page.text(areaX, areaHeading, printing::Bold);
    page.text(zoneX, QStringLiteral("Zone"), printing::Bold);
    page.right(piecesRight, QStringLiteral("Pieces"), printing::Bold);
    page.y += 20;
    return page.y;
}

// Room for t points of the areas' table (columnHeadings) or of the summary below it.
bool room(QualPage& page, int t, bool columnHeadings = true)
{
    return page.room(t, [&page, columnHeadings] { return zoneheader(page, columnHeadings); });
}

struct ZoneLine {
    QString label;
    int pieces = 0;
};

// The zone lines of one area's tally, which is emptied: zones 1 and 2 together, zones 8 and 9
// together when the area has both, every other zone on a line of its own. An area is nearly
// always in one zone; the Pacific ZIP codes that are zone 8 from anywhere can split one.
std::vector<ZoneLine> takeAreaLines(Tally& tally)
{
    std::vector<ZoneLine> lines;
    if (tally[1] != 0 || tally[2] != 0)
        lines.push_back({QStringLiteral("Zones 1&2"), tally[1] + tally[2]});
    for (int n = 3; n <= 7; ++n)
        if (tally[std::size_t(n)] != 0)
            lines.push_back({QStringLiteral("Zone ") + QString::number(n), tally[std::size_t(n)]});
    if (tally[8] != 0 && tally[9] != 0) {
        lines.push_back({QStringLiteral("Zones 8&9"), tally[8] + tally[9]});
    } else {
        for (int n = 8; n <= 9; ++n)
            if (tally[std::size_t(n)] != 0)
                lines.push_back({QStringLiteral("Zone ") + QString::number(n), tally[std::size_t(n)]});
    }
    tally.fill(0);
    return lines;
}

// The area's digits and its first zone line share one line; further zone lines follow below.
void closeArea(QualPage& page, const QString& area, Tally& tally)
{
    const std::vector<ZoneLine> lines = takeAreaLines(tally);
    page.y += 14;
    if (!room(page, 28))
        return;
    page.text(areaX, area);
    page.y -= 14;
    for (const ZoneLine& line : lines) {
        page.y += 14;
        if (!room(page, 28))
            return;
        page.text(zoneX, line.label);
        page.right(piecesRight, QString::number(line.pieces));
    }
}

void zoneTotals(QualPage& page, const QString& runningTotal)
{
    page.y += 28;
    if (!room(page, 192, false))
        return;
    page.text(36, QStringLiteral("Zone Summary"), printing::Bold);
    page.right(216, QStringLiteral("Pieces"), printing::Bold);
    std::array<int, 10>& z = page.mailing.tables.zonePieces;
    z[2] += z[1];
    z[1] = 0;
    page.y += 14;
    page.text(36, QStringLiteral("Zones 1&2"));
    page.right(216, QString::number(z[2]));
    for (int n = 3; n <= 9; ++n) {
        page.y += 14;
        page.text(36, QStringLiteral("Zone ") + QString::number(n));
        page.right(216, QString::number(z[std::size_t(n)]), n == 9 ? printing::Underline : printing::Regular);
    }
    int total = 0;
    for (int n = 2; n <= 9; ++n)
        total += z[std::size_t(n)];
    page.y += 14;
    page.text(36, page.mailing.category.mailCategory == jobdata::Category::BoundPrintedIrregular ? QStringLiteral("TOTAL Irreg:") : QStringLiteral("TOTAL Mach:"),
              printing::Bold);
    page.right(216, QString::number(total), printing::Bold);
    const bool short_ = total != runningTotal.toInt();
    // The warning is longer than the room right of the summary at 13 points: it is set smaller so
    // that it ends on the page.
    const double room = page.canvas().pageWidth() / double(page.out.scale.x) - 234;
    if (short_)
        page.fitted(230, room, QStringLiteral("WARNING: There is an error in your zone chart. Some zips not found!"),
                    printing::Regular);
    page.y += 28;
    if (short_)
        page.fitted(230, room, QStringLiteral("Please see the instructions in the Help file for entering your zone chart."),
                    printing::Regular);
    page.y += 14;
    page.rule();
}

} // namespace

void zonesummary(QualPage& page, const QString& runningTotal)
{
    // The areas' heading fits between the area's column and the zone's.
    page.tableSize({{areaHeading, zoneX - areaX - 6}});
    if (page.out.printPageCount() < page.out.range.toPage)
        page.y = zoneheader(page, true);
    else
        printing::printCancelled = true;
    if (printing::printCancelled)
        return;

    // Each area is counted in a tally of its own, emptied when the area's lines are printed, so no
    // piece of one area is ever shown under the next.
    jobdata::JobTables& tables = page.mailing.tables;
    Tally area{};
    const int groups = tables.zipGroupTotal();
    QString current = groups > 0 ? areaOf(tables.zipGroup(1).zipGroupZip) : QString();
    for (int g = 1; g <= groups && !printing::printCancelled; ++g) {
        const jobdata::ZipGroup& group = tables.zipGroup(g);
        const QString here = areaOf(group.zipGroupZip);
        if (here != current) {
            closeArea(page, current, area);
            current = here;
        }
        const QString zone = presort::zoneFinder(page.context, group.zipGroupZip, true);
        const int slot = zone == u"1-2" ? 2 : zone.toInt();
        if (slot >= 1 && slot <= 9)
            area[std::size_t(slot)] += group.zipGroupCount;
    }
    if (groups > 0 && !printing::printCancelled)
        closeArea(page, current, area);
    if (printing::printCancelled)
        return;
    page.y += 14;
    page.rule();

    // The summary counts the whole mailing again, package by package.
    tables.resetZoneTallies();
    presort::zonepkg(tables, page.context, 0, jobdata::PriceLevel::NotSet, jobdata::DestinationEntry::NotSet);
    zoneTotals(page, runningTotal);
}

} // namespace reports
