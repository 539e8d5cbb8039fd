// The Mail Preparation Instructions and the Error Report: the front page with the job summary and
// the postage table, then every container with its bundles and ZIP codes, and the rejected pieces
// with the problem of each.
#include "reports/extraservices.h"
#include "reports/postagelines.h"
#include "reports/reports.h"
#include "reports/tablecolumns.h"
#include "reports/tagcard.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "presort/contentid.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace reports {

namespace {

// The banner picture's box on the front page, in points.
constexpr double bannerLeft = 36;
constexpr double bannerTop = 34;
constexpr double bannerRight = 186;
constexpr double bannerBottom = 76;

struct Run {
    const jobdata::Mailing& mailing;
    const jobdata::Context& context;
    printing::Printout& out;
    // The Mail Preparation Instructions (false: the error report).
    bool instructions;
    int curX = 0;
    int curY = 0;
    int zipColumn = 1;
    double zipSize = 13;  // the size of the ZIP lists

    printing::Canvas& c() { return out.canvas(); }
    int dx(double p) const { return out.dx(p); }
    int dy(double p) const { return out.dy(p); }
    void gap(double p) { curY += dy(p); }
    void text(double x, const QString& s)
    {
        if (out.drawing())
            c().textOut(dx(x), curY, s);
    }
    // Centred on the page, but never over the banner picture at its top left.
    void centred(double y, const QString& s)
    {
        const int x = (c().pageWidth() - c().RndTextWidth(s)) / 2 + dx(18);
        if (out.drawing())
            c().textOut(std::max(x, dx(bannerRight + 8)), dy(y), s);
    }
    void rule(double x1, double x2)
    {
        if (out.drawing())
            c().drawLine(QPoint(dx(x1), curY), QPoint(dx(x2), curY));
    }
    void font(const QString& family, double size, printing::FontStyles style)
    {
        c().setFont(family, size, style);
    }
    // Starts the next page when a block of T points does not fit; false once the range has ended.
    // The font in use stays in use on the new page.
    bool room(double points)
    {
        const auto b = out.pageBreak(curY, dy(points));
        if (b == printing::Printout::Break::NewPage) {
            const QString family = c().fontFamily();
            const double size = c().fontSize();
            const printing::FontStyles style = c().fontStyle();
            header(out, headerTitle(instructions), false, curX, curY);
            c().setFont(family, size, style);
        }
        return !printing::printCancelled;
    }
};

const QString roboto = QStringLiteral("Roboto");

struct CategoryNames {
    jobdata::Category category;
    const char* name;
    const char* processing;
    const char* part;
};
constexpr CategoryNames categoryNames[] = {
    {jobdata::Category::MarketingParcel, "Marketing Mail Marketing Parcels", "Marketing Parcels", "G."},
    {jobdata::Category::MarketingIrregular, "Marketing Mail Irregular Parcels", "Parcels - Irregular", "J."},
    {jobdata::Category::MarketingMachinable, "Marketing Mail Machinable Parcels", "Parcels - Machinable", "I."},
    {jobdata::Category::LightweightIrregular, "Parcel Select Lightweight Irregular Parcels", "Irregular Parcels", "E."},
    {jobdata::Category::LightweightMachinable, "Parcel Select Lightweight Machinable Parcels", "Parcels/Machinable Parcels", "E."},
    {jobdata::Category::BoundPrintedIrregular, "Bound Printed Matter Irregular Parcels", "Irregular Parcels", "A."},
    {jobdata::Category::BoundPrintedMachinable, "Bound Printed Matter Machinable Parcels", "Parcels/Machinable Parcels", "A."},
    {jobdata::Category::FirstClassIrregular, "First Class Package Service Irregular Parcels", "Parcels", "C."},
    {jobdata::Category::FirstClassMachinable, "First Class Package Service Machinable Parcels", "Parcels", "C."},
};

const CategoryNames& namesOf(jobdata::Category category)
{
    for (const CategoryNames& n : categoryNames)
        if (category == n.category)
            return n;
    return categoryNames[0];
}

bool isFirstClassPackage(const jobdata::MailCategory& category)
{
    return category.mailCategory == jobdata::Category::FirstClassMachinable || category.mailCategory == jobdata::Category::FirstClassIrregular;
}

// The columns of the postage table, in order.
enum PostageColumn { EntryCol, CategoryCol, PriceCol, QuantityCol, PostageCol, CombinedCol, DiscountCol, TotalCol };
// The columns of the extra services block, in order.
enum ExtrasColumn { NameCol, FeeCol, PiecesCol, SubtotalCol, ExtrasDiscountCol, ExtrasTotalCol };

TableColumn column(ColumnAlign align, double x, QStringList headers)
{
    TableColumn c;
    c.align = align;
    c.designX = x;
    c.headers = std::move(headers);
    return c;
}

// The postage table's columns with every text they show. The pound layout with permit imprint has
// two header rows; the others one.
std::vector<TableColumn> postageColumns(const PostageTable& t)
{
    using L = PostageLayout;
    using A = ColumnAlign;
    std::vector<TableColumn> cols;
    if (t.layout == L::PoundImprint) {
        cols = {column(A::Left, 54, {QString(), QStringLiteral("Entry")}),
                column(A::Left, 108, {QString(), QStringLiteral("Price Category")}),
                column(A::Decimal, 188, {QString(), QStringLiteral("Price")}),
                column(A::Right, 270, {QStringLiteral("Number of"), QStringLiteral("Pcs or Lbs")}),
                column(A::Decimal, 314, {QStringLiteral("Pcs or Lbs"), QStringLiteral("Subtotal")}),
                column(A::Decimal, 378, {QStringLiteral("Subtotal"), QStringLiteral("Postage")}),
                column(A::Left, 419, {QString(), QStringLiteral("Discount")}),
                column(A::Decimal, 513, {QString(), QStringLiteral("Total")})};
    } else if (t.layout == L::Pound) {
        cols = {column(A::Left, 54, {QStringLiteral("Entry")}),
                column(A::Left, 108, {QStringLiteral("Price Category")}),
                column(A::Decimal, 188, {QStringLiteral("Amt. Affixed")}),
                column(A::Right, 270, {QStringLiteral("No. of Pcs.")}),
                column(A::Decimal, 314, {QStringLiteral("Subtotal")}),
                column(A::Decimal, 378, {}),
                column(A::Left, 414, {QStringLiteral("Discount")}),
                column(A::Decimal, 513, {QStringLiteral("Total")})};
    } else {
        cols = {column(A::Left, 54, {t.firstClass ? QString() : QStringLiteral("Entry")}),
                column(A::Left, 108, {QStringLiteral("Price Category")}),
                column(A::Left, 226, {QStringLiteral("Price")}),
                column(A::Right, 305, {QStringLiteral("No. of Pieces")}),
                column(A::Decimal, 360, {QStringLiteral("Subtotal")}),
                column(A::Decimal, 378, {}),
                column(A::Left, 414, {QStringLiteral("Discount")}),
                column(A::Decimal, 513, {QStringLiteral("Total")})};
    }
    for (const PostageLine& l : t.lines) {
        if (!l.continued)
            cols[EntryCol].texts << l.entry;
        cols[CategoryCol].texts << l.label;
        cols[PriceCol].texts << l.price;
        cols[QuantityCol].texts << l.quantityText;
        cols[PostageCol].texts << l.postageText;
        if (l.poundLine) {
            cols[CombinedCol].texts << l.combinedText;
            cols[TotalCol].texts << l.combinedText;
        } else if (t.layout != L::PoundImprint) {
            cols[TotalCol].texts << l.postageText;
        }
    }
    return cols;
}

std::vector<TableColumn> extrasColumns(const ExtraServices& extras, int decimals)
{
    if (!extras.any())
        return {};
    using A = ColumnAlign;
    std::vector<TableColumn> cols = {column(A::Left, 54, {}),
                                     column(A::Left, 226, {QStringLiteral("Fee")}),
                                     column(A::Right, 305, {QStringLiteral("# of Pieces")}),
                                     column(A::Decimal, 360, {QStringLiteral("Subtotal")}),
                                     column(A::Left, 414, {QStringLiteral("Discount")}),
                                     column(A::Decimal, 513, {QStringLiteral("Total")})};
    for (const int row : extras.printOrder()) {
        const ExtraServiceLine& line = extras.rows[size_t(row)];
        cols[NameCol].texts << line.name;
        cols[FeeCol].texts << line.fee;
        cols[PiecesCol].texts << QString::number(line.pieces);
        cols[SubtotalCol].texts << currencyText(line.subtotal, decimals);
        cols[ExtrasDiscountCol].texts << QString();
        cols[ExtrasTotalCol].texts << currencyText(line.subtotal, decimals);
    }
    return cols;
}

// Places the postage table and the extra services block at one size, their Total columns (and
// with them the amounts below the table, given in amounts) at one x. Larger sizes let the 14-point
// rows and the rules under them run into the text, so the tables are set at 13 points at most.
double placeTables(Run& r, std::vector<TableColumn>& postage, std::vector<TableColumn>& extras,
                   const QStringList& amounts, double size)
{
    postage[TotalCol].texts << amounts;
    if (!extras.empty())
        extras[ExtrasTotalCol].texts << postage[TotalCol].texts;
    const double placed = placeColumns(r.out, r.c(), {&postage, &extras}, 54, 540, std::min(size, 13.0), 8);
    if (!extras.empty() && extras[ExtrasTotalCol].x != postage[TotalCol].x) {
        const double x = std::max(extras[ExtrasTotalCol].x, postage[TotalCol].x) / r.out.scale.x;
        extras[ExtrasTotalCol].designX = postage[TotalCol].designX = x;
        placeColumns(r.out, r.c(), {&postage, &extras}, 54, 540, placed, placed);
    }
    return placed;
}

void columnText(Run& r, const TableColumn& c, const QString& text)
{
    if (r.out.drawing() && !text.isEmpty())
        r.c().textOut(columnTextX(r.c(), c, text), r.curY, text);
}

void headerRow(Run& r, const std::vector<TableColumn>& cols, int row)
{
    for (const TableColumn& c : cols) {
        const QString h = c.headers.value(row);
        if (r.out.drawing() && !h.isEmpty())
            r.c().textOut(columnHeaderX(r.c(), c, h), r.curY, h);
    }
}

void postageTableBlock(Run& r, const PostageTable& t, const std::vector<TableColumn>& cols)
{
    using L = PostageLayout;
    const bool pound = t.layout != L::Piece;
    headerRow(r, cols, 0);
    if (t.layout == L::PoundImprint) {
        r.gap(14);
        headerRow(r, cols, 1);
    }
    r.gap(16);
    if (!printing::printCancelled)
        r.rule(30, 540);
    for (const PostageLine& l : t.lines) {
        // A long table goes on over the next page rather than off the paper.
        r.room(36);
        if (t.firstClass)
            r.gap(14);
        if (!l.continued) {
            r.gap(8);
            columnText(r, cols[EntryCol], l.entry);
        }
        columnText(r, cols[CategoryCol], l.label);
        columnText(r, cols[PriceCol], l.price);
        columnText(r, cols[QuantityCol], l.quantityText);
        columnText(r, cols[PostageCol], l.postageText);
        if (l.poundLine) {
            columnText(r, cols[CombinedCol], l.combinedText);
            columnText(r, cols[TotalCol], l.combinedText);
        } else if (t.layout != L::PoundImprint) {
            columnText(r, cols[TotalCol], l.postageText);
        }
        r.gap(r.c().fontSize() == 13 ? 11 : 14);
    }
    if (!t.lines.empty() && !t.firstClass)
        r.gap(pound ? 11 : (r.mailing.category.isLightweight ? 0 : 16));
}

// A text at x, set smaller when it would run into what starts at limitX (device units).
void fittedText(Run& r, double x, const QString& text, int limitX, double gap = columnGap)
{
    printing::Canvas& c = r.c();
    const double size = c.fontSize();
    const int room = limitX - r.dx(x) - r.dx(gap);
    shrinkToFit(c, {text}, room);
    r.text(x, text);
    c.setFontSize(size);
}

// A line of the totals: its label at x and its amount in the Total column.
void totalLine(Run& r, double x, const QString& label, const TableColumn& total, const QString& amount)
{
    fittedText(r, x, label, columnTextX(r.c(), total, amount));
    columnText(r, total, amount);
}

// The extra services below the postage table: a row per service and their part total. Nothing
// when no service applies.
void extrasBlock(Run& r, const ExtraServices& extras, int decimals, const std::vector<TableColumn>& cols)
{
    if (!extras.any())
        return;
    r.room(100);
    r.gap(30);
    r.text(54, QStringLiteral("Additional Postage - Enter in Part S."));
    r.gap(14);
    headerRow(r, cols, 0);
    r.gap(16);
    r.rule(54, 540);
    r.gap(8);
    for (const int row : extras.printOrder()) {
        const ExtraServiceLine& line = extras.rows[size_t(row)];
        r.room(30);
        const QString amount = currencyText(line.subtotal, decimals);
        columnText(r, cols[NameCol], line.name);
        columnText(r, cols[FeeCol], line.fee);
        columnText(r, cols[PiecesCol], QString::number(line.pieces));
        columnText(r, cols[SubtotalCol], amount);
        columnText(r, cols[ExtrasTotalCol], amount);
        r.gap(14);
    }
    r.room(50);
    r.gap(4);
    r.rule(54, 540);
    r.gap(8);
    totalLine(r, 72, QStringLiteral("Part S Total"), cols[ExtrasTotalCol], currencyText(extras.total, decimals));
    r.gap(16);
    r.rule(54, 540);
    r.gap(16);
}

// The First-Class retail price of one piece, for the savings line; 0 when none applies.
Amount retailPrice(const jobdata::MailCategory& category, const QString& weight)
{
    if (category.isBoundPrinted)
        return 0;
    const Amount w = parseAmount(weight);
    const qint64 ounces = (w - 1000) / amountPerDollar + 1;  // a hundred-thousandth over stays
    static const char* const prices[] = {"3.50", "3.50", "3.50", "3.50", "3.75", "3.75", "3.75",
                                         "3.75", "4.10", "4.45", "4.80", "5.15", "5.50"};
    if (ounces < 1 || ounces > 13)
        return 0;
    return parseAmount(QString::fromLatin1(prices[ounces - 1]));
}

// The amounts below the postage table, worked out before anything is drawn so that the table's
// Total column can be made wide enough for them.
struct Totals {
    Amount part = 0;                   // the postage lines' subtotal
    ExtraServices extras;              // what the mailer pays for extra services
    Amount withExtras = 0;             // part + extras
    std::optional<Amount> incentive;   // from the statement information, when given
    std::optional<Amount> fee;
    Amount afterSpecial = 0;           // in whole cents, less incentives, plus fees
    std::optional<Amount> savings;     // against First-Class retail, when a retail price applies

    QStringList amountTexts(int decimals) const
    {
        QStringList out{currencyText(part, decimals)};
        if (extras.total > 0)
            out << currencyText(extras.total, decimals) << currencyText(withExtras, 2) + QStringLiteral("**");
        if (incentive || fee)
            out << currencyText(afterSpecial, 2);
        for (const std::optional<Amount>& a : {incentive, fee, savings})
            if (a)
                out << currencyText(*a, 2);
        return out;
    }
};

Totals frontPageTotals(const Run& r, const PostageTable& table, qint64 valid, const QString& weight)
{
    const jobdata::MailCategory& category = r.mailing.category;
    Totals t;
    t.part = table.subtotal;
    if (category.isBoundPrinted)
        return t;
    t.extras = extrascalc(category, r.context, false, valid);
    t.withExtras = t.part + t.extras.total;
    Amount subtotal = roundAmount(roundAmount(t.withExtras, table.decimals), 2);
    if (const QString text = jobdata::statement::incentiveAmt.text(r.context.settings); !text.isEmpty()) {
        t.incentive = parseAmount(text);
        subtotal -= roundAmount(*t.incentive, 2);
    }
    if (const QString text = jobdata::statement::feeAmt.text(r.context.settings); !text.isEmpty()) {
        t.fee = parseAmount(text);
        subtotal += roundAmount(*t.fee, 2);
    }
    t.afterSpecial = subtotal;
    if (const Amount retail = retailPrice(category, weight); retail != 0)
        t.savings = retail * valid - subtotal + extrascalc(category, r.context, true, valid).total;
    return t;
}

// The banner picture of the front page, read from the program's bitmaps for this page only. A
// banner that cannot be read leaves its box empty; the page is printed all the same.
void drawBanner(Run& r)
{
    if (!r.out.drawing())
        return;
    const QImage banner(platform::folders().bitmapsFolder + QStringLiteral("bannerzelmorobw.bmp"));
    if (banner.isNull())
        return;
    const QPoint topLeft(r.dx(bannerLeft), r.dy(bannerTop));
    const QPoint bottomRight(r.dx(bannerRight), r.dy(bannerBottom));
    r.c().drawImage(QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())),
                    banner.copy(0, 0, 375, 105));
}

// A line of the front page at a fixed place: its top in points, its font and where it stands
// (centred on the page when x is 0).
struct PageLine {
    double y;
    double size;
    printing::FontStyles style;
    double x;
    QString text;
};

// Sets each line in its font at its place, in order.
void pageLines(Run& r, std::initializer_list<PageLine> lines)
{
    for (const PageLine& line : lines) {
        r.font(roboto, line.size, line.style);
        if (line.x == 0) {
            r.centred(line.y, line.text);
        } else {
            r.curY = r.dy(line.y);
            r.text(line.x, line.text);
        }
    }
}

// The banner picture, the report's name, the list file and the day (with the job for the
// instructions).
void frontTitle(Run& r)
{
    drawBanner(r);
    QString file = QStringLiteral("File: ") + r.mailing.listFileName;
    if (file.size() > 45)
        file = file.left(45) + QStringLiteral("...");
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString& jobId = r.mailing.jobId;
    pageLines(r, {
        {36, 19, printing::Bold, 0,
         r.instructions ? QStringLiteral("Mail Preparation Instructions") : QStringLiteral("Error Report")},
        {54, 13, printing::Italic, 0, file},
        {66, 13, printing::Italic, 0,
         r.instructions && !jobId.isEmpty() ? QStringLiteral("Job ID: ") + jobId + QStringLiteral(" - ") + today : today},
    });
}

// The mail category with its prices, the stack count of light irregular Bound Printed Matter and
// the piece weight.
QString categoryLine(const Run& r, const CategoryNames& names, const QString& weight)
{
    const jobdata::Settings& settings = r.context.settings;
    QString category = QString::fromLatin1(names.name);
    const QString priceCategory = jobdata::mailtype::priceCategory.text(settings);
    if (priceCategory == u"0")
        category += QStringLiteral(" - Commercial");
    else if (priceCategory == u"1")
        category += QStringLiteral(" - Nonprofit");
    if (r.mailing.category.mailCategory == jobdata::Category::BoundPrintedIrregular && parseAmount(weight) < 160 * amountPerDollar)
        category += QStringLiteral(" - ") + jobdata::mailtype::stackCount.text(settings) + QStringLiteral(" pcs. per 5\" stack.");
    return category + QStringLiteral(" - ") + weight + QStringLiteral(" oz./pc.");
}

// The post office's ZIP code, the entry (but for First-Class) and the Mailer ID.
QString originLine(const Run& r)
{
    const jobdata::Settings& settings = r.context.settings;
    QString origin = QStringLiteral("Originating Zip: ") + jobdata::mailer::postOfficeZip.text(settings);
    if (!isFirstClassPackage(r.mailing.category)) {
        const QString kind = jobdata::mailer::entryKind.text(settings);
        if (kind == u"0")
            origin += QStringLiteral(" - Entry: Local");
        else if (kind == u"1")
            origin += QStringLiteral(" - Entry: SCF");
        else if (kind == u"2")
            origin += QStringLiteral(" - Entry: NDC");
    }
    const QString mailerId = jobdata::mailer::mailerId.text(settings);
    return origin + QStringLiteral(" - Mailer ID: ") + (mailerId.isEmpty() ? QStringLiteral("not provided") : mailerId);
}

QString versionLine(const jobdata::MailCategory& category)
{
    QString version = QStringLiteral("Zelmoro Version ") + jobdata::versionNumber + QStringLiteral(" - Released ")
                      + jobdata::versionDate;
    if (category.isMarketingMail)
        version += QStringLiteral(" - PAVE GOLD certified");
    return version;
}

// "Software Settings:" and the three lines under it.
void softwareSettings(Run& r, const CategoryNames& names, const QString& weight)
{
    printing::Canvas& c = r.c();
    pageLines(r, {{99, 16, printing::Bold, 36, QStringLiteral("Software Settings:")}});
    // The heading's 16-point line reaches below 118, where the first of the lines under it begins.
    const int headingBottom = r.curY + c.RndTextHeight(QStringLiteral("Software Settings:"));
    r.font(roboto, 16, printing::Regular);
    const QString lines[] = {categoryLine(r, names, weight), originLine(r), versionLine(r.mailing.category)};
    // A long category line (irregular Bound Printed Matter with its stack height) is set smaller
    // rather than run off the paper.
    // The three lines take the 14-point rows from 118, 132 and 146 down, the first of them less
    // what the heading's line takes of it. They share the size that fits the smallest row and
    // stand at the foot of their rows, so the first is not set smaller than the others to keep
    // clear of the heading, and the three stay evenly spaced.
    printing::shrinkToLineStep(c, std::min(r.dy(14), r.dy(132) - headingBottom));
    const int lineHeight = c.RndTextHeight(lines[0]);
    for (int row = 0; row < 3; ++row) {
        r.curY = r.dy(132 + 14 * row) - lineHeight;
        fittedText(r, 54, lines[row], c.pageWidth(), 0);
    }
}

// "Rejected Pieces:" and their count; the instructions add where they are listed.
void rejectedPieces(Run& r)
{
    const int shownRejects = r.mailing.pieces.rejectCount - r.mailing.pieces.headingRows();
    pageLines(r, {
        {166, 16, printing::Bold, 36, QStringLiteral("Rejected Pieces:")},
        {185, 16, printing::Regular, 54,
         QStringLiteral("Pieces rejected (not included in your mailing):  ") + QString::number(shownRejects)},
    });
    if (!r.instructions)
        return;
    r.c().setFontSize(13);
    r.curY = r.dy(201);
    r.text(54, QStringLiteral("See the listing at the end of this report for details of rejected pieces."));
}

// The postage statement form of the mailing's class and prices.
QString formNote(const Run& r)
{
    const jobdata::MailCategory& category = r.mailing.category;
    if (category.isFirstClass)
        return QStringLiteral("(Use Form 3600-FCM.)");
    if (category.isLightweight || category.isBoundPrinted)
        return QStringLiteral("(Use Form 3605.)");
    return jobdata::mailtype::priceCategory.text(r.context.settings) == u"0" ? QStringLiteral("(Use Form 3602-R.)")
                                                  : QStringLiteral("(Use Form 3602-N.)");
}

// "Postage Form Information:" with the form to use, the processing category, the totals of pieces,
// weight and containers, and the part of the form the postage goes to.
void formInformation(Run& r, const CategoryNames& names, qint64 valid, const QString& weight)
{
    const jobdata::JobTables& tables = r.mailing.tables;
    printing::Canvas& c = r.c();
    const QString heading = QStringLiteral("Postage Form Information: ");
    pageLines(r, {{221, 16, printing::Bold, 36, heading}});
    const int formX = r.dx(36) + c.RndTextWidth(heading);
    r.font(roboto, 13, printing::Regular);
    if (r.out.drawing())
        c.textOut(formX, r.curY + r.dy(2), formNote(r));
    r.gap(18);
    r.text(54, QStringLiteral("Processing Category:  ") + QString::fromLatin1(names.processing));
    r.gap(12);
    const qint64 totalPounds = poundsPerPiece(weight, false) * valid;  // ten-thousandths
    r.text(54, QStringLiteral("Total Pieces: ") + QString::number(valid) + QStringLiteral("   Total Weight: ")
                   + fixedText(Amount(totalPounds) * 10000, 4));
    r.gap(12);
    if (tables.bagCounter() > 1
        && (tables.bag(1).bagType == jobdata::ContainerKind::Sack || tables.bag(1).bagType == jobdata::ContainerKind::Tray))
        r.text(54, QStringLiteral("Number of Containers: ") + QString::number(tables.bagCounter() - 1)
                       + (tables.bag(1).bagType == jobdata::ContainerKind::Sack ? QStringLiteral(" Sacks")
                                                                                 : QStringLiteral(" Flat Trays")));
    r.gap(18);
    c.setFontSize(16);
    r.text(54, QStringLiteral("Postage Computation - Enter in Part ") + QString::fromLatin1(names.part));
    r.gap(18);
}

// The lines below the extra services: the subtotal with the extras, incentives and fees and the
// total after them, and the savings against retail postage.
void totalsBelowTable(Run& r, const Totals& totals, const TableColumn& total)
{
    printing::Canvas& c = r.c();
    if (totals.extras.total > 0) {
        r.room(30);
        r.gap(-8);
        const QString amount = currencyText(totals.withExtras, 2);
        fittedText(r, 54, QStringLiteral("Subtotal Postage - Enter on front of form:"), columnTextX(c, total, amount));
        // The stars stand after the amount; the decimal points stay in line.
        if (r.out.drawing())
            c.textOut(columnTextX(c, total, amount), r.curY, amount + QStringLiteral("**"));
    }
    if (totals.incentive) {
        r.room(30);
        r.gap(14);
        totalLine(r, 90, QStringLiteral("Less: Incentives"), total, currencyText(*totals.incentive, 2));
    }
    if (totals.fee) {
        r.room(30);
        r.gap(14);
        totalLine(r, 90, QStringLiteral("Plus: Fees"), total, currencyText(*totals.fee, 2));
    }
    if (totals.incentive || totals.fee) {
        r.room(30);
        r.gap(14);
        r.rule(54, 540);
        r.gap(8);
        totalLine(r, 72, QStringLiteral("Total Postage After Special Incentives and Fees:"), total,
                  currencyText(totals.afterSpecial, 2));
    }
    if (totals.savings) {
        r.room(36);
        r.gap(20);
        c.setFontStyle(printing::Bold);
        totalLine(r, 36, QStringLiteral("Your savings, compared to First Class retail (stamped) postage:"), total,
                  currencyText(*totals.savings, 2));
        c.setFontStyle(printing::Regular);
    }
}

// The postage table, its part total, the extra services and the totals below them; Bound Printed
// Matter's postage is worked out on the statement.
void postageComputation(Run& r, const CategoryNames& names, qint64 valid, const QString& weight)
{
    const PostageTable table = postageTable(r.mailing, r.context);
    const Totals totals = frontPageTotals(r, table, valid, weight);
    std::vector<TableColumn> postageCols = postageColumns(table);
    std::vector<TableColumn> extrasCols = extrasColumns(totals.extras, table.decimals);
    placeTables(r, postageCols, extrasCols, totals.amountTexts(table.decimals),
                table.layout == PostageLayout::PoundImprint ? 13 : 16);
    postageTableBlock(r, table, postageCols);
    r.gap(2);
    if (!printing::printCancelled)
        r.rule(54, 540);
    r.gap(6);
    if (r.mailing.category.isBoundPrinted) {
        r.text(72, QStringLiteral("For postage computation, please print the postage statement."));
        return;
    }
    const TableColumn& total = postageCols[TotalCol];
    r.room(30);
    totalLine(r, 72, QStringLiteral("Part ") + QString::fromLatin1(names.part).left(1) + QStringLiteral(" Total:"), total,
              currencyText(totals.part, table.decimals));
    extrasBlock(r, totals.extras, table.decimals, extrasCols);
    totalsBelowTable(r, totals, total);
}

void frontPage(Run& r)
{
    const int page = r.out.printPageCount();
    r.out.pageInRange = r.out.range.fromPage <= page && page <= r.out.range.toPage;
    const CategoryNames& names = namesOf(r.mailing.category.mailCategory);
    const QString weight = jobdata::mailtype::pieceWeight.text(r.context.settings);
    const qint64 valid = qint64(r.mailing.pieces.pieceCount) - r.mailing.pieces.rejectCount;

    frontTitle(r);
    softwareSettings(r, names, weight);
    rejectedPieces(r);
    if (!r.instructions)
        return;
    formInformation(r, names, valid, weight);
    postageComputation(r, names, valid, weight);
}

// The problem text of a reject code.
QString problemText(const jobdata::Settings& settings, const QString& code, const QString& zip)
{
    const bool tracking = jobdata::mailtype::serialSource.text(settings) == u"1";
    if (code == u"-2")
        return QStringLiteral("Zip code is too long or too short.");
    if (code == u"-5")
        return QStringLiteral("There is no zip code that starts with ") + zip.left(3) + u'.';
    if (code == u"-6")
        return QStringLiteral("Zip+4 is missing or invalid.");
    if (code == u"-7")
        return QStringLiteral("Delivery point code is missing or invalid.");
    if (code == u"-8")
        return tracking ? QStringLiteral("Tracking number in mailing list file is invalid.")
                        : QStringLiteral("Serial number in mailing list file is invalid.");
    if (code == u"-9")
        return tracking ? QStringLiteral("Duplicate tracking number.") : QStringLiteral("Duplicate serial number.");
    return code;
}

// The reject table's columns: the left edge of each (points) and its heading.
struct RejectColumn {
    double x;
    const char* heading;
};
constexpr RejectColumn rejectColumns[] = {{49, "Record #"}, {100, "Zip Code"}, {241, "In This Mailing?"}, {360, "Problem"}};
// Rows stand 12 points apart; a page break leaves the room of a row and the foot below it.
constexpr double rejectRowStep = 12;
constexpr double rejectRowRoom = 50;

// The cells of one reject row, in the order of rejectColumns.
QStringList rejectCells(const jobdata::Settings& settings, const QString& listLine)
{
    const QStringList f = listLine.split(u'\t');
    const QString zip = f.value(1);
    const QString code = f.size() > 3 ? QStringList(f.mid(3)).join(u'\t') : QString();
    return {f.value(0), zip, QStringLiteral("rejected"), problemText(settings, code, zip)};
}

// The one size of the reject table, heading and rows alike: 13 points where the rows' 12-point
// step and every column's widest text allow it, smaller where they do not (never below 6).
double rejectTableSize(Run& r, const std::vector<QStringList>& rows)
{
    printing::Canvas& c = r.c();
    c.setFont(roboto, 13, printing::Regular);
    printing::shrinkToLineStep(c, r.dy(rejectRowStep), 6);
    constexpr size_t columns = std::size(rejectColumns);
    for (size_t k = 0; k < columns; ++k) {
        QStringList texts{QString::fromLatin1(rejectColumns[k].heading)};
        for (const QStringList& row : rows)
            texts << row.value(qsizetype(k));
        const int right = k + 1 < columns ? r.dx(rejectColumns[k + 1].x) - r.dx(4) : c.pageWidth();
        printing::shrinkToWidth(c, texts, right - r.dx(rejectColumns[k].x), 6);
    }
    return c.fontSize();
}

void rejectListing(Run& r)
{
    if (!r.instructions)
        r.curY = r.dy(205);
    const QStringList& list = r.mailing.pieces.rejectList;
    std::vector<QStringList> rows;
    for (qsizetype i = 1; i < list.size(); ++i)
        rows.push_back(rejectCells(r.context.settings, list.at(i)));
    const double size = rejectTableSize(r, rows);
    // The heading's height, and the rule a little below it, clear of its descenders.
    const double headingHeight = std::max(14.0, r.c().RndTextHeight(QStringLiteral("Xg")) / double(r.out.scale.y) + 2);
    // The title, the notes and the table's heading stay on the page of the table's first row.
    const double lead = (r.instructions ? 12 + 24 + 16 + 20 : 0) + headingHeight + 4;
    r.font(roboto, 16, printing::Bold);
    const bool newPage = r.instructions && jobdata::prefs::sackPerPage.isTrue(r.context.settings);
    if (newPage && r.out.pageBreak(0, r.out.canvas().pageHeight() + 1) == printing::Printout::Break::NewPage)
        header(r.out, headerTitle(r.instructions), false, r.curX, r.curY);
    else if (!r.room(std::max(90.0, lead + rejectRowRoom)))
        return;
    if (printing::printCancelled)
        return;
    if (r.instructions) {
        r.font(roboto, 16, printing::Bold);
        r.gap(12);
        r.text(36, QStringLiteral("Rejected Pieces:"));
        r.gap(24);
        r.font(roboto, 13, printing::Regular);
        r.text(49, QStringLiteral("Note that the record number is where the record was before the mailing list was sorted."));
        r.gap(16);
        r.text(49, QStringLiteral("After sorting, all rejected records are at the end of the mailing list."));
        r.gap(20);
    }
    r.font(roboto, size, printing::Regular);
    for (const RejectColumn& column : rejectColumns)
        r.text(column.x, QString::fromLatin1(column.heading));
    r.gap(headingHeight);
    r.rule(49, 550);
    r.gap(4);
    for (const QStringList& row : rows) {
        if (!r.room(rejectRowRoom))
            return;
        for (size_t k = 0; k < std::size(rejectColumns); ++k)
            r.text(rejectColumns[k].x, row.value(qsizetype(k)));
        r.gap(rejectRowStep);
    }
    if (rows.empty()) {
        r.font(roboto, 13, printing::Regular);
        r.text(72, QStringLiteral("No problems were found."));
    }
}

QString zipText(int zip)
{
    return QStringLiteral("%1").arg(std::abs(zip), 5, 10, QChar(u'0'));
}

// The ZIP lists stand five entries to a line, lines 14 points apart.
constexpr double zipLineStep = 14;

int zipColumnWidth(Run& r)
{
    return (r.c().pageWidth() - r.dx(72)) / 5;
}

QString piecesText(qint64 count)
{
    return QString::number(count) + (count >= 2 ? QStringLiteral(" pieces") : QStringLiteral(" piece"));
}

// The one size of every ZIP list of the instructions: 13 points where the 14-point line step and
// the widest entry the mailing can have (its whole piece count in one entry) allow it.
double zipListSize(Run& r)
{
    const QString most = piecesText(std::max<qint64>(2, r.mailing.pieces.pieceCount));
    r.c().setFont(roboto, 13, printing::Regular);
    printing::shrinkToLineStep(r.c(), r.dy(zipLineStep), 6);
    // An entry is never wider than its fifth of the line, less a gap to the next.
    printing::shrinkToWidth(r.c(), {QStringLiteral("00000   ") + most, QStringLiteral("000(all)  ") + most},
                            zipColumnWidth(r) - r.dx(6), 6);
    return r.c().fontSize();
}

void zipEntry(Run& r, const QString& text)
{
    const int x = zipColumnWidth(r) * (r.zipColumn - 1) + r.dx(60);
    r.c().setFont(roboto, r.zipSize, printing::Regular);
    if (r.out.drawing())
        r.c().textOut(x, r.curY, text);
    r.curX = x;
    ++r.zipColumn;
}

// A 3-digit area of the ZIP lists: the ZIP groups whose ZIP text starts with the same three
// characters.
struct ZipArea {
    QString prefix;          // the three characters
    int firstGroup = 0;      // the area's first ZIP group in table order
    int package = 0;         // the package of the area's first group
    bool onePackage = true;  // every group of the area is in that package
    qint64 total = 0;        // the pieces of the area
};

// What the container lists read, gathered in one walk of the tables before anything is drawn:
// the packages of each container, the ZIP groups of each package, each group's ZIP text and
// 3-digit area.
struct ZipLists {
    jobdata::TableMembers members;
    std::vector<QString> zipTexts;  // indexed by ZIP group
    std::vector<int> areaOfGroup;   // indexed by ZIP group: its entry in areas
    std::vector<ZipArea> areas;
};

ZipLists zipLists(const jobdata::JobTables& tables)
{
    ZipLists lists{jobdata::tableMembers(tables), {}, {}, {}};
    const auto rows = std::size_t(tables.zipGroupTotal()) + 1;
    lists.zipTexts.resize(rows);
    lists.areaOfGroup.resize(rows);
    QHash<QString, int> areaOfPrefix;
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const jobdata::ZipGroup& zg = tables.zipGroup(g);
        const QString& text = lists.zipTexts[std::size_t(g)] = zipText(zg.zipGroupZip);
        const QString prefix = text.left(3);
        auto found = areaOfPrefix.constFind(prefix);
        if (found == areaOfPrefix.constEnd()) {
            found = areaOfPrefix.insert(prefix, int(lists.areas.size()));
            lists.areas.push_back(ZipArea{prefix, g, zg.zipGroupPkg, true, 0});
        }
        ZipArea& area = lists.areas[std::size_t(*found)];
        area.onePackage = area.onePackage && zg.zipGroupPkg == area.package;
        area.total += zg.zipGroupCount;
        lists.areaOfGroup[std::size_t(g)] = *found;
    }
    return lists;
}

// The condensed entry of a whole 3-digit area held by the package of ZIP group z: drawn at the
// area's first group, and nothing at its later ones. False when the ZIP is listed itself: some
// group of the area is in another package (or in none), or the area is a single piece.
bool zipCondense(Run& r, const ZipLists& lists, int z)
{
    const ZipArea& area = lists.areas[std::size_t(lists.areaOfGroup[std::size_t(z)])];
    if (!area.onePackage)
        return false;
    if (area.firstGroup < z)
        return true;
    if (area.total == 1)
        return false;
    zipEntry(r, area.prefix + QStringLiteral("(all)  ") + piecesText(area.total));
    return true;
}

QString bundleArticle(jobdata::Level level, const QString& dest, QString* shown)
{
    using jobdata::Level;
    *shown = dest;
    switch (level) {
    case Level::MixedAdc:
        *shown = QStringLiteral("the remaining zips");
        return QStringLiteral("A mixed adc");
    case Level::OriginMixed:
        return QStringLiteral("An origin mixed adc");
    case Level::Adc:
        return QStringLiteral("An ADC");
    case Level::Aadc:
        return QStringLiteral("An AADC");
    case Level::ThreeDigitScheme:
        *shown = QStringLiteral("scheme ") + dest;
        return QStringLiteral("A 3-digit scheme");
    case Level::ThreeDigit:
        return QStringLiteral("A 3-digit");
    case Level::FiveDigitScheme:
        *shown = QStringLiteral("scheme ") + dest;
        return QStringLiteral("A 5-digit scheme");
    case Level::FiveDigit:
        return QStringLiteral("A 5-digit");
    default:
        break;
    }
    return QString();
}

void sackingInstructions(Run& r)
{
    const jobdata::JobTables& tables = r.mailing.tables;
    const qint64 weight = parseAmount(jobdata::mailtype::pieceWeight.text(r.context.settings));
    r.out.pageInRange = r.out.printPageCount() + 1 >= r.out.range.fromPage;
    if (r.out.printPageCount() < r.out.range.toPage)
        header(r.out, headerTitle(r.instructions), false, r.curX, r.curY);
    else
        printing::printCancelled = true;
    r.font(roboto, 16, printing::Bold);
    r.text(36, r.mailing.category.mailCategory == jobdata::Category::BoundPrintedIrregular && weight < 160 * amountPerDollar
                   ? QStringLiteral("Bundling and Sacking Instructions for this Mailing:")
                   : QStringLiteral("Sacking Instructions for this Mailing:"));
    r.gap(28);
    r.curX = 0;
    r.zipSize = zipListSize(r);
    r.font(roboto, 13, printing::Regular);
    int pieceSeq = 1;
    const bool condense = jobdata::prefs::condenseZips.isTrue(r.context.settings);
    const ZipLists lists = zipLists(tables);
    const int lastPackage = tables.pkgCounter() - 1;
    for (int s = 1; s < tables.bagCounter() && !printing::printCancelled; ++s) {
        const std::vector<int>& packages = lists.members.packagesOfBag[std::size_t(s)];
        const QString kind = containerParagraph(r.mailing, r.context, r.out, s, packages, r.curX, r.curY, pieceSeq);
        r.zipColumn = 1;
        // Loose pieces (kind "none") end their container's list once the table's last package is
        // reached, whichever container holds it, unless the document ended before.
        bool reachedLast = false;
        for (const int p : packages) {
            if (printing::printCancelled)
                break;
            const jobdata::Package& pkg = tables.package(p);
            r.room(100);
            if (kind != u"none" && !printing::printCancelled) {
                QString dest;
                const QString article = bundleArticle(pkg.pkgLevel, pkg.pkgDest, &dest);
                r.font(roboto, 13, printing::Regular);
                r.text(54, article + u' ' + kind + QStringLiteral(" of addresses in ") + dest + QStringLiteral(", totaling ")
                               + QString::number(pkg.pkgCount)
                               + (pkg.pkgCount >= 2 ? QStringLiteral(" pieces.") : QStringLiteral(" piece.")));
                r.gap(20);
                r.zipColumn = 1;
            }
            for (const int z : lists.members.groupsOfPackage[std::size_t(p)]) {
                if (printing::printCancelled)
                    break;
                if (!condense || !zipCondense(r, lists, z))
                    zipEntry(r, lists.zipTexts[std::size_t(z)] + QStringLiteral("   ")
                                    + piecesText(tables.zipGroup(z).zipGroupCount));
                if (r.zipColumn > 5) {
                    r.room(36);
                    r.zipColumn = 1;
                    r.gap(zipLineStep);
                    r.curX = 0;
                }
            }
            if (kind != u"none") {
                r.gap(r.zipColumn != 1 ? 20 : 6);
                r.curX = 0;
            }
            reachedLast = reachedLast || p == lastPackage;
        }
        if (kind == u"none" && lastPackage >= 1 && (reachedLast || !printing::printCancelled)) {
            r.gap(r.zipColumn != 1 ? 20 : 6);
            r.curX = 0;
        }
    }
}

bool validMailer(const jobdata::Settings& settings)
{
    static const QRegularExpression valid(QStringLiteral("^(\\d{6}|9\\d{8})$"));
    return !jobdata::statement::holderName.text(settings).isEmpty()
           && valid.match(jobdata::mailer::mailerId.text(settings)).hasMatch();
}

} // namespace

QString missingMailerInstructionsMessage()
{
    return QStringLiteral("Sorry, you must fill in your USPS Mailer ID and your company name before you can print"
                          " this report.")
           + QStringLiteral(" Please go to the Mailer Information screen under Settings to do this.");
}

QString instructionsTitle(const jobdata::Mailing& mailing, bool instructions)
{
    if (!instructions)
        return QStringLiteral("Zelmoro Error Report");
    return mailing.jobId.isEmpty() ? QStringLiteral("Zelmoro Mail Preparation Instructions")
                                   : mailing.printoutTitle(QStringLiteral("Preparation Instructions"));
}

void PrintMailPrep(const jobdata::Mailing& mailing, const jobdata::Context& context, bool instructions,
                   printing::PrintRun& run)
{
    const jobdata::Settings& settings = context.settings;
    if (instructions && !validMailer(settings)) {
        platform::warning(missingMailerInstructionsMessage());
        return;
    }
    const QString title = instructionsTitle(mailing, instructions);
    printing::Printout out(printing::ScaleModule::Reports, nullptr, &run);
    if (run.printAllMode) {
        out.range = printing::printRunRange();
        if (!jobdata::prefs::printInstructions.isTrue(settings))
            return;
    } else if (!out.askRange(title)) {
        return;
    }
    if (!out.GetPrinterDPI())
        return;
    if (instructions && run.printAllMode)
        jobdata::addStatusLine(QStringLiteral("Printing Preparation Instructions"));
    else if (!instructions)
        jobdata::addStatusLine(QStringLiteral("Printing Error Report"));
    out.printCopies(title, run.printAllMode, [&] {
        Run r{mailing, context, out, instructions};
        printing::Canvas& c = out.canvas();
        c.setFillColor(Qt::black);
        c.setStroke(printing::Stroke{});
        c.setFont(roboto, 16);
        // The first page is the front page; its number counts like any other page.
        out.startPage(true);
        if (instructions || out.range.fromPage < 2) {
            frontPage(r);
        } else {
            r.curX = r.dx(54);
            r.curY = r.dy(189);
        }
        if (instructions && !printing::printCancelled) {
            if (isFirstClassPackage(mailing.category)) {
                const int sacks = mailing.tables.bagCounter() - 1;
                r.gap(28);
                r.font(roboto, 16, printing::Bold);
                r.text(36, QStringLiteral("Sacking Instructions for this Mailing:"));
                r.gap(22);
                r.font(roboto, 13.33, printing::Regular);
                r.text(54, QStringLiteral("Zelmoro calculated that you need ") + QString::number(sacks)
                               + (sacks == 1 ? QStringLiteral(" sack.") : QStringLiteral(" sacks.")));
                r.gap(12);
                fittedText(r, 54,
                           QStringLiteral("Since First Class parcels are not presorted, any pieces can go in any sack, up"
                                          " to a maximum of 70 pounds per sack."),
                           r.c().pageWidth(), 0);
                r.gap(12);
                r.text(54, QStringLiteral("No sack tags are used on these sacks."));
                r.gap(12);
            } else {
                sackingInstructions(r);
            }
        }
        if (!printing::printCancelled && (!instructions || jobdata::prefs::listRejects.isTrue(settings)))
            rejectListing(r);
    });
}

} // namespace reports
