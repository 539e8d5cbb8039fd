// The Price Qualification Report: container by container, every package's pieces in the column of
// the price it qualifies for, with a running total, then the column totals and a price summary the
// mailer checks the postage statement against. Bound Printed Matter goes on with the zone report.
#include "reports/qualification.h"
#include "reports/reports.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settingslines.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "presort/zones.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace reports {

namespace {

const QString roboto = QStringLiteral("Roboto");

bool is(const jobdata::MailCategory& category, jobdata::Category code)
{
    return category.mailCategory == code;
}

// Marketing Mail below 6 oz and the irregular parcels of Marketing Mail and Lightweight have an
// SCF price; the others have none.
bool hasScfColumn(const jobdata::MailCategory& category, const jobdata::Settings& settings)
{
    // A weight that cannot be read counts as 0 in qualWeight and so falls on the light side of
    // this test.
    return (is(category, jobdata::Category::MarketingParcel) && qualWeight(settings) < 6) || is(category, jobdata::Category::MarketingIrregular) || is(category, jobdata::Category::LightweightIrregular);
}

// Marketing Mail and Lightweight have the 5-digit, NDC and mixed NDC price columns; Bound Printed
// Matter only its presort column.
bool hasPriceColumns(const jobdata::MailCategory& category)
{
    return category.isMarketingMail || category.isLightweight;
}

// Where a price code's count stands (its right edge) and which total it adds to.
enum class Total { None, FiveDigit, Scf, Ndc, Mixed };
// A count's place and its total are kept apart because some prices are shown in a column without
// adding to that column's total.
struct PriceColumn {
    int right = 0;  // 0: the count is not shown
    Total total = Total::None;
};

// Maps a price level to its column. The right edges are the ones qualheader sets its headings to,
// so a column that moves has to move in both places and in totals.
PriceColumn priceColumn(jobdata::PriceLevel price)
{
    using jobdata::PriceLevel;
    switch (price) {
    // The barcoded levels and the 3-digit and ADC levels share the columns' places but add to no
    // column total; their pieces show up in the running total only.
    case PriceLevel::FiveDigitBarcoded:
        return {378, Total::None};
    case PriceLevel::ThreeDigitBarcoded:
    case PriceLevel::ThreeDigit:
        return {414, Total::None};
    case PriceLevel::AadcBarcoded:
    case PriceLevel::Adc:
        return {450, Total::None};
    case PriceLevel::MixedBarcoded:
        return {486, Total::None};
    case PriceLevel::FiveDigit:
        return {378, Total::FiveDigit};
    case PriceLevel::Scf:
        return {414, Total::Scf};
    case PriceLevel::Ndc:
        return {450, Total::Ndc};
    // Presort shares the last column and its total with the mixed prices, which is why the Bound
    // Printed summary reads its count from Totals::mixed.
    case PriceLevel::Mixed:
    case PriceLevel::MixedNdc:
    case PriceLevel::Presort:
        return {486, Total::Mixed};
    // These levels fall through to the empty column: no count is printed and no column total
    // grows, though the running total still does.
    case PriceLevel::NotSet:
    case PriceLevel::MixedBB:
    case PriceLevel::MixedBS:
        break;
    }
    return {};
}

// Drops a minus sign and pads with zeros: -501 and 501 both give "00501".
QString zip5(int zip)
{
    return QStringLiteral("%1").arg(std::abs(zip), 5, 10, QChar(u'0'));
}

// The running total and the column totals of one copy.
struct Totals {
    int running = 0;
    int fiveDigit = 0;
    int scf = 0;
    int ndc = 0;
    int mixed = 0;

    // Adds to a column total only. running is raised by ordinaryPackage and schemePackage, where
    // it is printed at once.
    void add(Total t, int n)
    {
        switch (t) {
        case Total::FiveDigit: fiveDigit += n; break;
        case Total::Scf: scf += n; break;
        case Total::Ndc: ndc += n; break;
        case Total::Mixed: mixed += n; break;
        case Total::None: break;
        }
    }
};

// The tables walked once: the packages of each container and the ZIP groups of each package, in
// table order, so the report never searches a table inside its loops.
struct Index {
    // Both lists are indexed by the tables' own numbers: packagesOfBag by bag, groupsOfPackage and
    // zonesOfPackage by package.
    jobdata::TableMembers members;
    std::vector<QString> zonesOfPackage;  // Bound Printed Matter only
};

// For other categories zonesOfPackage stays empty, so reading it is allowed only under the Bound
// Printed test, as print does before it calls qualPkg.
Index indexTables(const jobdata::Mailing& mailing, const jobdata::Context& context)
{
    Index ix{jobdata::tableMembers(mailing.tables), {}};
    if (mailing.category.isBoundPrinted)
        ix.zonesOfPackage = presort::zonesOfEveryPackage(mailing.tables, context);
    return ix;
}

// Prints one copy. print walks the bags and their packages, each row method writes at the page's
// current y, and m_totals gathers what totals prints at the end. The object holds references only,
// so the page and the index must outlive it.
class Report {
public:
    Report(QualPage& page, const Index& ix)
        : m_page(page), m_ix(ix), m_tables(page.mailing.tables), m_category(page.mailing.category),
          m_settings(page.context.settings)
    {
    }

    void print();
    int qualheader(bool first);

private:
    void qualSack(int s);
    void qualPkg(int p);
    void ordinaryPackage(const PriceColumn& column, int n);
    void schemePackage(int p, const PriceColumn& column, bool asterisk);
    void totals();
    // Passes on the points needed and the heading to draw should a new page begin. schemePackage
    // and totals stop when the answer is false.
    bool room(int t)
    {
        return m_page.room(t, [this] { return qualheader(false); });
    }

    QualPage& m_page;
    const Index& m_ix;
    jobdata::JobTables& m_tables;
    const jobdata::MailCategory& m_category;
    const jobdata::Settings& m_settings;
    Totals m_totals;
};

// Starts a page and draws everything above the first row, returning the y where the rows begin. It
// uses pg.size, so tableSize must have run before the first call.
int Report::qualheader(bool first)
{
    QualPage& pg = m_page;
    pg.out.startPage(first);
    pg.y = 72;
    pg.canvas().setFont(roboto, pg.size);
    if (hasPriceColumns(m_category)) {
        const jobdata::PieceTable& pieces = pg.mailing.pieces;
        const qint64 valid = qint64(pieces.pieceCount) - pieces.rejectCount;
        // Both limits must be missed for the note to appear: 150 valid pieces of weight 5 make 750
        // and get it, 150 of weight 6 make 900 and do not. Rejected pieces do not count.
        if (valid < 200 && qualWeight(m_settings) * double(valid) < 800) {
            // In 13-point bold the note is wider than the page: it is set smaller to end on it.
            const double room = pg.canvas().pageWidth() / double(pg.out.scale.x) - 22;
            // The text starts at 18 and may take the page width less 22, so it ends 4 points
            // before the edge: on a page 612 points wide it gets 590 and ends at 608.
            pg.fitted(18, room, QStringLiteral("THIS REPORT FOR DEMONSTRATION PURPOSES ONLY. - TOO FEW PIECES FOR PRESORT PRICES."));
            pg.y += 28;
        }
    }
    qualHeaderLines(pg, QStringLiteral("Report: USPS Qualification Report"), pg.out.pageNo);
    pg.rule();
    pg.y += 14;
    const auto right = [&pg](double x, const char* s) { pg.right(x, QString::fromLatin1(s), printing::Bold); };
    // The price columns stand 36 points apart: "MNDC" in bold is wider and is set smaller.
    const auto price = [&pg](double x, const char* s) { pg.fittedRight(x, 33, QString::fromLatin1(s)); };
    // Bound Printed Matter needs room for the bundle and zone columns, so its sack level and ZIP
    // stand 54 points further left than in the other layout. qualSack uses the same positions.
    if (m_category.isBoundPrinted) {
        for (const int x : {54, 108, 162})
            right(x, "Sack");
        if (qualBundleColumns(m_category, m_settings))
            right(216, "Bndl");
        pg.centred(408, QStringLiteral("Prices"), printing::Bold);
        right(540, "Running");
        pg.y += 14;
        right(54, "#");
        right(108, "Lvl");
        right(162, "Zip");
        if (qualBundleColumns(m_category, m_settings))
            right(216, "Dest");
        right(270, "Zone");
        right(486, "Presort");
        right(540, "Total");
    } else {
        for (const int x : {54, 162, 216})
            right(x, "Sack");
        pg.centred(444, QStringLiteral("Prices"), printing::Bold);
        right(540, "Running");
        pg.y += 14;
        right(54, "#");
        right(162, "Lvl");
        right(216, "Zip");
        price(378, "5D");
        if (hasScfColumn(m_category, m_settings))
            price(414, "SCF");
        price(450, "NDC");
        price(486, "MNDC");
        right(540, "Total");
    }
    pg.y += 20;
    return pg.y;
}

// Leaves y where it is, so the sack's number, level and destination share a row with the sack's
// first package.
void Report::qualSack(int s)
{
    const jobdata::Bag& b = m_tables.bag(s);
    m_page.right(54, QString::number(s));
    const bool bpm = m_category.isBoundPrinted;
    m_page.right(bpm ? 108 : 162, jobdata::levelText(b.bagLevel));
    m_page.right(bpm ? 162 : 216, b.bagDest);
}

void Report::qualPkg(int p)
{
    const jobdata::Package& k = m_tables.package(p);
    // The letter in front of the destination tells the kind of package: destination 606 at the Adc
    // level shows as A606. Levels not named here show the bare destination.
    if (qualBundleColumns(m_category, m_settings)) {
        QString letter;
        if (k.pkgLevel == jobdata::Level::MixedAdc || k.pkgLevel == jobdata::Level::OriginMixed)
            letter = QStringLiteral("M");
        else if (k.pkgLevel == jobdata::Level::Adc || k.pkgLevel == jobdata::Level::Aadc)
            letter = QStringLiteral("A");
        else if (k.pkgLevel == jobdata::Level::ThreeDigitScheme || k.pkgLevel == jobdata::Level::FiveDigitScheme)
            letter = QStringLiteral("S");
        m_page.right(216, letter + k.pkgDest);
    }
    const QString zones = m_ix.zonesOfPackage.at(std::size_t(p));
    // A package of several zones is priced as mixed; the column says so rather than list them.
    m_page.right(270, zones.contains(u'/') ? QStringLiteral("M") : zones);
}

// The pieces join the running total even when their price has no column, so the last figure at 540
// covers every package printed. Moving down to the next row is left to print.
void Report::ordinaryPackage(const PriceColumn& column, int n)
{
    if (column.right > 0 && n > 0)
        m_page.right(column.right, QString::number(n));
    m_totals.running += n;
    m_page.right(540, QString::number(m_totals.running));
}

// A scheme package is listed by its ZIP codes (5-digit scheme) or 3-digit areas (3-digit scheme),
// one row each below the package's row.
void Report::schemePackage(int p, const PriceColumn& column, bool asterisk)
{
    // For a 3-digit scheme the ZIP groups are merged by their first three digits, for a 5-digit
    // scheme each group has its own row.
    const bool threeDigit = m_tables.package(p).pkgLevel == jobdata::Level::ThreeDigitScheme;
    // The ZIP codes stand under the last sack or bundle column of the layout in use, or a little
    // to the right of it.
    const int zipRight = !m_category.isBoundPrinted ? 270 : qualBundleColumns(m_category, m_settings) ? 226 : 170;
    const std::vector<int>& groups = m_ix.members.groupsOfPackage.at(std::size_t(p));
    // The loop has no step of its own: the inner do loop moves i on by at least one group, which
    // guarantees that it ends.
    for (std::size_t i = 0; i < groups.size() && !printing::printCancelled;) {
        const QString zip = zip5(m_tables.zipGroup(groups[i]).zipGroupZip);
        const QString shown = threeDigit ? zip.left(3) : zip;
        int count = 0;
        // Only neighbouring groups are merged, so the table order matters. In a 3-digit scheme,
        // groups 60601 with 5 pieces, 60614 with 7 and 60714 with 3 give the rows "- 606" with 12
        // and "- 607" with 3.
        do {
            count += m_tables.zipGroup(groups[i]).zipGroupCount;
            ++i;
        } while (threeDigit && i < groups.size() && zip5(m_tables.zipGroup(groups[i]).zipGroupZip).startsWith(shown));
        // The step down comes before the row is written because the package's own row already
        // holds the sack and zone details. print adds the step after the last one.
        m_page.y += 14;
        if (!room(44))
            return;
        m_page.right(zipRight, QStringLiteral("- ") + shown);
        if (column.right > 0 && count > 0) {
            m_page.right(column.right, QString::number(count));
            // Text starts at the right edge where the number ends, so the asterisk does not push
            // the digits out of their column.
            if (asterisk)
                m_page.text(column.right, QStringLiteral("*"));
        }
        // The running total grows by the group counts, while the column total was raised once in
        // print by the package's pkgCount.
        m_totals.running += count;
        m_page.right(540, QString::number(m_totals.running));
    }
}

void Report::totals()
{
    QualPage& pg = m_page;
    pg.rule();
    pg.y += 14;
    // The room is asked for before the first total is written, so that the heading of a new page,
    // if one is needed, comes above the totals and not between them.
    if (!room(108))
        return;
    pg.text(36, QStringLiteral("TOTALS"), printing::Bold);
    const auto number = [&pg](double x, int n, printing::FontStyles style = printing::Regular) {
        pg.right(x, QString::number(n), style);
    };
    if (hasPriceColumns(m_category)) {
        number(378, m_totals.fiveDigit);
        if (hasScfColumn(m_category, m_settings))
            number(414, m_totals.scf);
        number(450, m_totals.ndc);
    }
    // Printed for every category: it is the mixed NDC total or, for Bound Printed Matter, the
    // Presort total.
    number(486, m_totals.mixed);
    number(540, m_totals.running);
    pg.y += 28;
    pg.text(36, QStringLiteral("Price Summary"), printing::Bold);
    pg.right(216, QStringLiteral("Pieces"), printing::Bold);
    pg.y += 14;
    // The label takes over only the bold part of the number's style. The underline of the last row
    // before the sum therefore runs under the figure alone, while the sum is bold throughout.
    const auto row = [&](const char* label, int n, printing::FontStyles numberStyle = printing::Regular) {
        pg.text(36, QString::fromLatin1(label), numberStyle & printing::Bold);
        number(216, n, numberStyle);
        pg.y += 14;
    };
    if (hasPriceColumns(m_category)) {
        row("5-Digit (5D)", m_totals.fiveDigit);
        if (hasScfColumn(m_category, m_settings))
            row("SCF", m_totals.scf);
        row("NDC", m_totals.ndc);
        row("Mixed NDC (MNDC)", m_totals.mixed, printing::Underline);
        const char* total = is(m_category, jobdata::Category::MarketingParcel) ? "TOTAL Markt:"
                            : is(m_category, jobdata::Category::MarketingIrregular) || is(m_category, jobdata::Category::LightweightIrregular) ? "TOTAL Irreg:"
                                                                 : "TOTAL Mach:";
        // The running total is used here, so pieces whose price adds to no column total are still
        // part of the sum.
        row(total, m_totals.running, printing::Bold);
    } else {
        row("Presort", m_totals.mixed, printing::Underline);
        row(is(m_category, jobdata::Category::BoundPrintedIrregular) ? "TOTAL Irreg:" : "TOTAL Mach:", m_totals.mixed, printing::Bold);
    }
    pg.rule();
}

// Order matters: the font size is settled first, then the heading is drawn with it, then the rows,
// the totals and, for Bound Printed Matter, the zone report.
void Report::print()
{
    QualPage& pg = m_page;
    printing::Canvas& c = pg.canvas();
    c.setFillColor(Qt::black);
    c.setStroke(printing::Stroke{});
    c.setFont(roboto, 16);
    // The price columns stand 36 points apart: their bold headings get 33 points each.
    std::vector<std::pair<QString, double>> headings;
    if (hasPriceColumns(m_category))
        for (const char* price : {"5D", "SCF", "NDC", "MNDC"})
            headings.push_back({QString::fromLatin1(price), 33});
    // Bound Printed Matter passes no headings, so there the row height alone limits the size.
    pg.tableSize(headings);
    pg.y = qualheader(true);
    // The tallies belong to the job tables and outlive this copy; without the reset a second copy
    // would start with the first one's figures.
    if (m_category.isBoundPrinted)
        m_tables.resetZoneTallies();
    const int toPage = pg.out.range.toPage;
    // Bags are numbered from 1 and bagCounter is one past the last: a counter of 4 means bags 1 to
    // 3.
    for (int s = 1; s < m_tables.bagCounter(); ++s) {
        room(44);
        // Past the last page asked for, the sack is no longer written, but the loop goes on so
        // that the totals cover the whole mailing.
        if (pg.out.printPageCount() <= toPage && !printing::printCancelled)
            qualSack(s);
        const jobdata::Bag& bag = m_tables.bag(s);
        const bool threeDigitBag = bag.bagLevel == jobdata::Level::ThreeDigitScheme || bag.bagLevel == jobdata::Level::ThreeDigit;
        for (const int p : m_ix.members.packagesOfBag.at(std::size_t(s))) {
            room(44);
            const jobdata::Package& k = m_tables.package(p);
            if (m_category.isBoundPrinted && !printing::printCancelled)
                qualPkg(p);
            const PriceColumn column = priceColumn(k.pkgPrice);
            const int n = k.pkgCount;
            // Added here once for every package, scheme packages included, so that schemePackage
            // only has to take care of the running total.
            m_totals.add(column.total, n);
            if (!printing::printCancelled) {
                // The third argument asks for the asterisk: it is set when a scheme package lies
                // in a 3-digit or 3-digit scheme sack and yet has the AADC barcoded or ADC price.
                if (k.pkgLevel == jobdata::Level::FiveDigitScheme || k.pkgLevel == jobdata::Level::ThreeDigitScheme)
                    schemePackage(p, column,
                                  threeDigitBag
                                      && (k.pkgPrice == jobdata::PriceLevel::AadcBarcoded
                                          || k.pkgPrice == jobdata::PriceLevel::Adc));
                else
                    ordinaryPackage(column, n);
            }
            pg.y += 14;
        }
    }
    // After a cancel the counts are incomplete, so no totals are printed from them.
    if (printing::printCancelled)
        return;
    totals();
    if (m_category.isBoundPrinted && !printing::printCancelled) {
        // Set before zonesummary is called, so that the zone report knows the page number at which
        // this one ended.
        pg.zonePageBase = pg.out.pageNo;
        zonesummary(pg, QString::number(m_totals.running));
    }
}

} // namespace

// ---- shared with the zone report ----

void QualPage::text(double x, const QString& s, printing::FontStyles style)
{
    // The style holds for this one text: it is set back to regular below even when nothing is
    // drawn, so later measuring and writing start from the regular font.
    canvas().setFontStyle(style);
    if (drawing())
        canvas().textOut(out.dx(x), out.dy(y), s);
    canvas().setFontStyle(printing::Regular);
}

void QualPage::right(double x, const QString& s, printing::FontStyles style)
{
    canvas().setFontStyle(style);
    if (drawing())
        canvas().textRight(out.dx(x), out.dy(y), s);
    canvas().setFontStyle(printing::Regular);
}

// The style is set before the width is measured, since bold text is wider: x is the middle, and
// half the measured width is taken off to find the start.
void QualPage::centred(double x, const QString& s, printing::FontStyles style)
{
    canvas().setFontStyle(style);
    if (drawing())
        canvas().textOut(out.dx(x) - canvas().RndTextWidth(s) / 2, out.dy(y), s);
    canvas().setFontStyle(printing::Regular);
}

namespace {

// Sets the canvas's font size down from the report's size in half points until the text fits the width.
void fitFont(printing::Canvas& c, const printing::Printout& out, double size, double room, const QString& s,
             printing::FontStyles style = printing::Bold)
{
    // Each call starts again from the given size, so one long text does not shrink the next. The
    // search stops at 8 points, where a very long text may still be wider than its room.
    c.setFont(c.fontFamily(), size, style);
    while (c.fontSize() > 8 && c.RndTextWidth(s) > out.dx(room))
        c.setFontSize(c.fontSize() - 0.5);
}

} // namespace

void QualPage::fitted(double x, double room, const QString& s, printing::FontStyles style)
{
    fitFont(canvas(), out, size, room, s, style);
    if (drawing())
        canvas().textOut(out.dx(x), out.dy(y), s);
    // Brings back the report's own size, which fitFont may have lowered; otherwise the following
    // rows would be printed smaller.
    canvas().setFont(canvas().fontFamily(), size, printing::Regular);
}

void QualPage::fittedRight(double x, double room, const QString& s)
{
    fitFont(canvas(), out, size, room, s);
    if (drawing())
        canvas().textRight(out.dx(x), out.dy(y), s);
    canvas().setFont(canvas().fontFamily(), size, printing::Regular);
}

// Finds the one size used for the whole table: 13 points, lowered until a line fits the 14-point
// row step and every heading fits its room. Headings are printed in bold, so they are measured in
// bold.
void QualPage::tableSize(const std::vector<std::pair<QString, double>>& headings)
{
    printing::Canvas& c = canvas();
    c.setFont(roboto, 13, printing::Regular);
    printing::shrinkToLineStep(c, out.dy(14), 6);
    c.setFontStyle(printing::Bold);
    for (const auto& [heading, room] : headings)
        printing::shrinkToWidth(c, {heading}, out.dx(room), 6);
    // Read back from the canvas after the last heading, so it is the size that suits the tightest
    // of them.
    size = c.fontSize();
    c.setFont(roboto, size, printing::Regular);
}

// The line ends 5 points past the running total's edge at 540. y does not change; callers make the
// step to the next row themselves.
void QualPage::rule()
{
    // A 13-point line of text hangs about 15 points below its top, a point more than a row: the
    // rule goes 2 points lower so that it passes under the descenders of the row above it.
    if (drawing())
        canvas().drawLine(QPoint(out.dx(36), out.dy(y + 2)), QPoint(out.dx(545), out.dy(y + 2)));
}

// Text that is not a number gives 0, which passes each "lighter than" test in this report and also
// the weight half of the test for the demonstration note.
double qualWeight(const jobdata::Settings& settings)
{
    double w = 0;
    return platform::tryDecimal(jobdata::mailtype::pieceWeight.text(settings), &w) ? w : 0;
}

QString qualVersionLine(const jobdata::MailCategory& category, const jobdata::ReferenceTables& references)
{
    QString line = QStringLiteral("Zelmoro v") + jobdata::versionNumber + QStringLiteral(" released ")
                   + jobdata::versionDate;
    const QString edition = references.zoneChart.value(1000);
    // The two halves of the edition are swapped: ABCDEFGH is shown as ZCEFGHABCD. qualHeaderLines
    // recognises the longer line by its "ZC".
    if (category.isBoundPrinted && !edition.isEmpty())
        line += QStringLiteral(" ZC") + platform::charsFromTo(edition, 5, 8) + platform::charsFromTo(edition, 1, 4);
    return line;
}

// The weight limits must agree with the columns: 6 is also the limit in hasScfColumn and 160 the
// one in qualBundleColumns. A Marketing parcel of 5.9 gets section 11.4, one of 6 gets 11.3.
QString qualSortLine(const jobdata::MailCategory& mailCategory, const jobdata::Settings& settings)
{
    const double w = qualWeight(settings);
    switch (mailCategory.mailCategory) {
    case jobdata::Category::MarketingParcel:
        return w < 6 ? QStringLiteral("Sort: Marketing Mail, DMM 245.11.4") : QStringLiteral("Sort: Marketing Mail, DMM 245.11.3");
    case jobdata::Category::MarketingIrregular:
        return QStringLiteral("Sort: Marketing Mail, DMM 245.11.4");
    case jobdata::Category::MarketingMachinable:
        return QStringLiteral("Sort: Marketing Mail, DMM 245.11.3");
    case jobdata::Category::LightweightIrregular:
        return QStringLiteral("Sort: Parcel Select Lightweight, DMM 255.7.3");
    case jobdata::Category::LightweightMachinable:
        return QStringLiteral("Sort: Parcel Select Lightweight, DMM 255.7.2");
    case jobdata::Category::BoundPrintedMachinable:
        return QStringLiteral("Sort: Bound Printed Matter, DMM 265.8.5");
    case jobdata::Category::BoundPrintedIrregular:
        return w < 160 ? QStringLiteral("Sort: Bound Printed Matter, DMM 265.8.2")
                       : QStringLiteral("Sort: Bound Printed Matter, DMM 265.8.3");
    // With an empty line the date in qualHeaderLines simply keeps its usual place at 250.
    default:
        return QString();
    }
}

// The heading, the package rows and the place of the scheme ZIP codes all ask this one test, which
// keeps them in the same layout.
bool qualBundleColumns(const jobdata::MailCategory& category, const jobdata::Settings& settings)
{
    return is(category, jobdata::Category::BoundPrintedIrregular) && qualWeight(settings) < 160;
}

// Writes four rows from the current y and leaves y 56 points lower, ready for the rule or row that
// follows. The page number is passed in, so a caller can count its pages its own way.
void qualHeaderLines(QualPage& page, const QString& report, int pageNo)
{
    const jobdata::Settings& settings = page.context.settings;
    const QString version = qualVersionLine(page.mailing.category, page.context.references);
    // With the zone chart edition the line is longer and starts further left to stay on the page.
    page.text(version.contains(QStringLiteral("ZC")) ? 220 : 300, version);
    page.y += 14;
    page.text(36, report);
    page.text(250, QStringLiteral("Mailer: ") + jobdata::statement::holderName.text(settings));
    // The page number ends where the running total does.
    page.right(540, QStringLiteral("Page ") + QString::number(pageNo));
    page.y += 14;
    page.text(36, QStringLiteral("Entry: ") + entrypoint(page.context));
    page.text(250, QStringLiteral("Mail ID: ") + page.mailing.jobId);
    page.y += 14;
    const QString sortLine = qualSortLine(page.mailing.category, settings);
    page.text(36, sortLine);
    // The Lightweight sort lines run past the second column: the date then follows a blank after.
    const int sortLineEnd = 36 + int(std::ceil(page.canvas().RndTextWidth(sortLine) / double(page.out.scale.x)));
    // A sort line that ends at 200 leaves the date at 250; one that ends at 270 moves it to 276.
    page.text(std::max(250, sortLineEnd + 6), QStringLiteral("Date: ") + QLocale::system().toString(platform::today(), QLocale::ShortFormat));
    page.y += 14;
}

// ---- the report ----

void qualification(jobdata::Mailing& mailing, const jobdata::Context& context, printing::PrintRun& run)
{
    const QString title = mailing.printoutTitle(QStringLiteral("Qualification Report"));
    printing::Printout out(printing::ScaleModule::Qualification, nullptr, &run);
    // In a print run the page range is the one already chosen for all reports, and the stored
    // choice, which printRun saves before it prints, decides whether this report is wanted. On its
    // own the report asks for its range.
    if (run.printAllMode) {
        out.range = printing::printRunRange();
        if (!jobdata::prefs::printQualification.isTrue(context.settings))
            return;
    } else if (!out.askRange(title, 9999)) {
        return;
    }
    if (!out.GetPrinterDPI())
        return;
    if (run.printAllMode)
        jobdata::addStatusLine(QStringLiteral("Printing Qualification Report"));
    // The zones of Bound Printed Matter come from the zone chart; a chart that cannot give them
    // stops the report here, before any document is begun.
    const Index ix = indexTables(mailing, context);
    // The body runs once per copy with a new QualPage and Report, so the totals of each copy start
    // at 0. The index does not change between copies and is shared.
    out.printCopies(title, run.printAllMode, [&] {
        QualPage page(out, mailing, context);
        Report(page, ix).print();
    });
}

} // namespace reports
