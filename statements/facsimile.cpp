#include "statements/facsimile.h"

#include "statements/fieldlayout.h"
#include "statements/placement.h"

#include <QFontMetricsF>
#include <array>
#include <cmath>

namespace statements {

namespace {

constexpr int unitsPerInch = 90;
const QColor ink(0x20, 0x20, 0x20);
const QColor rule(0x60, 0x60, 0x60);
const QColor bandInk(0x3A, 0x3A, 0x3A);

// The sizes of the first pages' texts, in points of the full-size page. The dialog shows the page
// at 90 pixels to the inch, so a caption is 9 pixels high there: the smallest a mailer reads
// without effort.
constexpr double captionPoints = 7.2;
constexpr double bandTitlePoints = 8;
constexpr int bandHeight = 14;   // page units, room for a title of bandTitlePoints

struct PageInfo {
    FacsimilePage page;
    const char* picture;
};

constexpr std::array<PageInfo, 15> pages{{
    {FacsimilePage::Marketing1Regular, "3602r_p1"},
    {FacsimilePage::Marketing1Nonprofit, "3602n_p1"},
    {FacsimilePage::FirstClass1, "3600fcm_p1"},
    {FacsimilePage::PackageServices1, "3605_p1"},
    {FacsimilePage::MarketingPartGRegular, "3602r_p10"},
    {FacsimilePage::MarketingPartGNonprofit, "3602n_p10"},
    {FacsimilePage::MarketingPartI, "3602n_p11"},
    {FacsimilePage::MarketingPartJ, "3602n_p12"},
    {FacsimilePage::FirstClassPartC, "3600fcm_p4"},
    {FacsimilePage::BoundPrintedPartA, "3605_p4"},
    {FacsimilePage::LightweightPartE, "3605_p8"},
    {FacsimilePage::MarketingPartSRegular, "3602r_p11"},
    {FacsimilePage::MarketingPartSNonprofit, "3602n_p13"},
    {FacsimilePage::PackageServicesPartS, "3605_p9"},
    {FacsimilePage::FirstClassPartS, "3600fcm_p6"},
}};

// Draws in page units (1/90 inch of a letter page) on a canvas in its device units. Sizes of text
// and lines are given in points of the full-size page and follow the target's scale.
class PagePen {
public:
    PagePen(printing::Canvas& canvas, const QRect& target)
        : m_c(canvas), m_target(target), m_sx(double(target.width()) / pageWidth),
          m_sy(double(target.height()) / pageHeight), m_dpi(std::max(1, canvas.resolution().y))
    {
    }

    int X(double u) const { return m_target.left() + int(std::lround(u * m_sx)); }
    int Y(double v) const { return m_target.top() + int(std::lround(v * m_sy)); }
    QRect rect(double x, double y, double w, double h) const { return unitsOnPicture(m_target, x, y, w, h); }

    // A size in points of the full-size page as the canvas's points.
    double points(double pt) const { return pt * (m_sy * unitsPerInch) / m_dpi; }

    void font(double pt, printing::FontStyles style = printing::Regular)
    {
        m_c.setFont(QStringLiteral("Roboto"), points(pt), style);
    }
    void colour(const QColor& c) { m_c.setFillColor(c); }
    void stroke(double pt, const QColor& c = rule) { m_c.setStroke({c, points(pt), Qt::SolidLine}); }

    double width(const QString& text) { return m_c.textSize(text).width() / m_sx; }
    double height(const QString& text) { return m_c.textSize(text).height() / m_sy; }

    void text(double x, double y, const QString& t) { m_c.textOut(X(x), Y(y), t); }
    void textRight(double right, double y, const QString& t) { text(right - width(t), y, t); }
    void textCentre(double cx, double y, const QString& t) { text(cx - width(t) / 2, y, t); }
    void box(double x, double y, double w, double h) { m_c.drawRect(rect(x, y, w, h)); }
    void fill(double x, double y, double w, double h) { m_c.fillRect(rect(x, y, w, h)); }
    void line(double x1, double y1, double x2, double y2) { m_c.drawLine({X(x1), Y(y1)}, {X(x2), Y(y2)}); }

private:
    printing::Canvas& m_c;
    QRect m_target;
    double m_sx;
    double m_sy;
    int m_dpi;
};

// A dark band with a section title in white.
void band(PagePen& p, double x, double y, double w, const QString& title)
{
    p.colour(bandInk);
    p.fill(x, y, w, bandHeight);
    p.colour(Qt::white);
    p.font(bandTitlePoints, printing::Bold);
    p.text(x + 3, y + (bandHeight - p.height(title)) / 2, title);
    p.colour(ink);
}

// The parts every page has: the frame, the title, the word "Facsimile" and the footer rule.
void pageFrame(PagePen& p, const QString& formNumber, const QString& title, const QString& subtitle)
{
    p.stroke(0.8, ink);
    p.colour(ink);
    p.line(60, 38, 740, 38);
    p.font(9, printing::Bold);
    p.text(62, 42, formNumber + QStringLiteral("  \u2013  ") + title);
    p.font(captionPoints);
    p.text(62, 58, subtitle);
    p.text(62, 70, QStringLiteral("A facsimile drawn by Zelmoro. The mailer checks every entry before signing and "
                                  "hands it to the post office with the mailing."));
    p.font(13, printing::Bold);
    p.colour(rule);
    p.textRight(740, 42, QStringLiteral("FACSIMILE"));
    p.colour(ink);
    p.stroke(0.8, ink);
    p.line(60, 950, 740, 950);
    p.font(captionPoints);
    p.text(62, 953, formNumber + QStringLiteral(" facsimile"));
}

struct GroupCaption {
    const char* field;
    const char* text;
    CaptionAt at;
    const char* unlessField;   // not on a page that has this field (the caption stands there)
};

// Captions of a group of boxes, placed beside the group's first box.
constexpr std::array<GroupCaption, 10> groupCaptions{{
    {"postage_imprint", "Type of postage", CaptionAt::Above, nullptr},
    {"cat_market", "Processing category", CaptionAt::Above, nullptr},
    {"cat_parcel", "Processing category", CaptionAt::Above, nullptr},
    {"move_ancillary", "Move update method", CaptionAt::Above, nullptr},
    {"political_yes", "Political campaign mailing?", CaptionAt::Left, nullptr},
    {"election_yes", "Official election mail?", CaptionAt::Left, nullptr},
    {"part_a", "Parts completed", CaptionAt::Left, nullptr},
    {"affixed_correct", "Postage affixed at the price:", CaptionAt::Left, nullptr},
    {"pkg_based_pc", "Packages based on", CaptionAt::Above, nullptr},
    {"cat_irreg", "Processing category", CaptionAt::Above, "cat_market"},
}};

void caption(PagePen& p, const FieldSpec& f, const QString& text, CaptionAt at)
{
    if (text.isEmpty())
        return;
    const double h = p.height(text);
    switch (at) {
    case CaptionAt::None: return;
    case CaptionAt::Above: p.text(f.x, f.y - h - 1, text); return;
    case CaptionAt::Left: p.textRight(f.x - 2, f.y + (f.h - h) / 2, text); return;
    case CaptionAt::Right: p.text(f.x + f.w + 2, f.y + (f.h - h) / 2, text); return;
    case CaptionAt::Below: p.text(f.x, f.y + f.h + 1, text); return;
    }
}

// A text set in lines no wider than width from (x, y) down, broken between words.
void paragraph(PagePen& p, double x, double y, double width, const QString& text)
{
    const double step = p.height(text) + 1;
    QString line;
    for (const QString& word : text.split(u' ')) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && p.width(longer) > width) {
            p.text(x, y, line);
            y += step;
            line = word;
        } else {
            line = longer;
        }
    }
    p.text(x, y, line);
}

// Where the certification starts below the top of the signature band.
constexpr int certificationTop = 40;

struct FirstPageDesign {
    StatementForm form;
    bool nonprofit;
    const char* formNumber;
    const char* title;
    const char* subtitle;
    int partiesBand;     // y of the band over the permit holder, agent and owner
    int mailingBand;     // y of the band over the mailing
    int signatureBand;   // y of the band over incentives, fees and signature
};

const FirstPageDesign& firstPageDesign(FacsimilePage page)
{
    static const std::array<FirstPageDesign, 4> designs{{
        {StatementForm::PS3602, false, "PS Form 3602", "Postage Statement: Marketing Mail Parcels",
         "Regular prices. Permit holder, mailing and postage on this page; the price lines follow.", 84, 193, 585},
        {StatementForm::PS3602, true, "PS Form 3602", "Postage Statement: Marketing Mail Parcels",
         "Nonprofit prices. Permit holder, mailing and postage on this page; the price lines follow.", 84, 193, 585},
        {StatementForm::PS3600, false, "PS Form 3600", "Postage Statement: First-Class Package Service",
         "Permit holder, mailing and postage on this page; the price lines follow.", 116, 222, 621},
        {StatementForm::PS3605, false, "PS Form 3605", "Postage Statement: Package Services and Parcel Select",
         "Bound Printed Matter and Parcel Select Lightweight. The price lines follow.", 97, 204, 592},
    }};
    switch (page) {
    case FacsimilePage::Marketing1Regular: return designs[0];
    case FacsimilePage::Marketing1Nonprofit: return designs[1];
    case FacsimilePage::FirstClass1: return designs[2];
    default: break;
    }
    return designs[3];
}

void drawFirstPage(PagePen& p, FacsimilePage page)
{
    const FirstPageDesign& d = firstPageDesign(page);
    pageFrame(p, QString::fromLatin1(d.formNumber), QString::fromLatin1(d.title), QString::fromLatin1(d.subtitle));
    band(p, 60, d.partiesBand, 680, QStringLiteral("PERMIT HOLDER, MAILING AGENT AND MAIL OWNER"));
    band(p, 60, d.mailingBand, 680, QStringLiteral("THE MAILING AND ITS POSTAGE"));
    band(p, 60, d.signatureBand, 680, QStringLiteral("INCENTIVES, FEES AND SIGNATURE"));

    const std::vector<FieldSpec>& fields = formFields(d.form);
    p.font(captionPoints);
    p.colour(ink);
    for (const FieldSpec& f : fields) {
        // The boxes the program marks when it prints (the processing category, the parts) are on
        // the page whatever the prices, so that every mark has its box.
        // The SSF transaction number is hidden in the dialog, which never edits it, but every
        // printed statement carries it.
        const bool programBox = markedByProgram(f) || QLatin1String(f.name) == QLatin1String("ssf");
        if (!(shownAtStart(f, d.nonprofit) || programBox) || QLatin1String(f.name) == QLatin1String("version"))
            continue;
        p.stroke(f.isBox() ? 0.6 : 0.4, f.isBox() ? ink : rule);
        p.box(f.x, f.y, f.w, f.h);
        caption(p, f, QString::fromUtf8(f.caption), f.captionAt);
    }
    for (const GroupCaption& g : groupCaptions) {
        const FieldSpec* f = findField(d.form, QString::fromLatin1(g.field));
        if (f && shownAtStart(*f, d.nonprofit)
            && !(g.unlessField && findField(d.form, QString::fromLatin1(g.unlessField))))
            caption(p, *f, QString::fromUtf8(g.text), g.at);
    }

    // The certification above the signer's name, and the line to sign on.
    const FieldSpec* name = findField(d.form, QStringLiteral("signature_name"));
    p.font(captionPoints);
    paragraph(p, 64, d.signatureBand + certificationTop, 672,
              QStringLiteral("The signer certifies that the entries on this statement are accurate and complete, "
                             "that the mailing meets the standards of the prices claimed, and that the postage is "
                             "paid from the permit account, by meter or by precanceled stamps as marked above."));
    p.stroke(0.6, ink);
    p.line(64, name->y + name->h, name->x - 12, name->y + name->h);
    p.text(64, name->y + name->h + 2, QStringLiteral("Signature of the permit holder or agent"));
}

// ---- the pages of the price lines and extra services, laid out in print points ----

// The statement print places these values by points of its page, with a page offset of 8.4 points,
// and draws this page's picture from (1, 1) to (577, 751): 576 by 750 points. A position of the
// print is this unit of the page.
double unitX(double points) { return (points - 9.4) * pageWidth / 576.0; }
double unitY(double points) { return (points - 9.4) * pageHeight / 750.0; }
double unitW(double points) { return points * pageWidth / 576.0; }
double unitH(double points) { return points * pageHeight / 750.0; }

// A value's box of the print as a box of this page.
void cellBox(PagePen& p, const ValueCell& c)
{
    p.box(unitX(c.left), unitY(c.top), unitW(c.right - c.left), unitH(c.bottom - c.top));
}

struct LineAt {
    int line;
    int y;   // points
};

using Columns = std::vector<std::pair<const char*, int>>;   // heading and right edge, points

struct PricePageDesign {
    FacsimilePage page;
    const char* formNumber;
    const char* title;
    const char* part;
    // The headings of each block of lines, top block first: a part whose lines are printed in two
    // layouts (by piece or by pound, below or above the presort minimum) has a block for each, and
    // each value stands under its own heading. The last set serves any further block.
    std::vector<Columns> columns;
    std::vector<LineAt> lines;
    QPoint mark;    // points
    QPoint total;   // right edge and y, points
};

std::vector<LineAt> linesOf(std::initializer_list<std::pair<int, int>> l)
{
    std::vector<LineAt> v;
    for (const auto& [line, y] : l)
        v.push_back({line, y});
    return v;
}

const std::vector<PricePageDesign>& pricePageDesigns()
{
    const Columns marketing = {{"Price", 236}, {"Pieces", 270}, {"Piece amount", 308}, {"Pounds", 372},
                               {"Pound amount", 410}, {"Gross", 447}, {"Postage", 554}};
    const Columns machinable = {{"Price", 239}, {"Pieces", 274}, {"Piece amount", 313}, {"Pounds", 378},
                                {"Pound amount", 415}, {"Gross", 452}, {"Postage", 554}};
    // Lines 1 to 7 take the parcels priced by the piece, lines 10 to 16 those priced by piece and pound.
    const Columns byPiece = {{"Pieces", 254}, {"Gross", 335}, {"Postage", 549}};
    const auto marketingLines = linesOf({{1, 144}, {2, 156}, {3, 168}, {4, 181}, {5, 193}, {6, 205}, {7, 218},
                                         {10, 305}, {11, 317}, {12, 330}, {13, 342}, {14, 355}, {15, 367},
                                         {16, 379}});
    const Columns extras = {{"Fee", 272}, {"Pieces", 333}, {"Amount", 417}, {"Postage", 549}};
    // Bound Printed Matter: lines 54 to 61 below the presort minimum, one line a zone; lines 76 to
    // 88 at and above it, by piece and by pound.
    const Columns boundSingle = {{"Price", 150}, {"Pieces", 230}, {"Gross", 300}, {"Discount", 384}, {"Postage", 549}};
    const Columns boundPresorted = {{"Piece price", 162}, {"Pieces", 200}, {"Piece amount", 242}, {"Pound price", 277},
                                    {"Pounds", 320}, {"Pound amount", 362}, {"Gross", 405}, {"Discount", 450},
                                    {"Postage", 549}};
    static const std::vector<PricePageDesign> designs = {
        {FacsimilePage::MarketingPartGRegular, "PS Form 3602", "Part G: Marketing parcels, regular prices", "G",
         {byPiece, marketing}, marketingLines, {222, 76}, {554, 447}},
        {FacsimilePage::MarketingPartGNonprofit, "PS Form 3602", "Part G: Marketing parcels, nonprofit prices", "G",
         {byPiece, marketing}, marketingLines, {222, 76}, {554, 447}},
        {FacsimilePage::MarketingPartI, "PS Form 3602", "Part I: Machinable parcels", "I",
         {machinable}, linesOf({{1, 457}, {2, 469}, {3, 482}, {4, 494}, {5, 506}}), {224, 389}, {554, 578}},
        {FacsimilePage::MarketingPartJ, "PS Form 3602", "Part J: Irregular parcels", "J",
         {byPiece, marketing}, marketingLines, {210, 76}, {554, 449}},
        {FacsimilePage::FirstClassPartC, "PS Form 3600", "Part C: First-Class Package Service", "C",
         {{{"Price", 187}, {"Pieces", 261}, {"Gross", 337}, {"Postage", 549}}}, linesOf({{1, 131}, {2, 143}}),
         {153, 76}, {549, 331}},
        {FacsimilePage::BoundPrintedPartA, "PS Form 3605", "Part A: Bound Printed Matter", "A",
         {boundSingle, boundPresorted},
         linesOf({{54, 131}, {55, 143}, {56, 156}, {57, 169}, {58, 181}, {59, 193}, {60, 205}, {61, 217},
                  {76, 493}, {77, 506}, {78, 519}, {79, 531}, {80, 543}, {81, 556}, {82, 568}, {83, 581},
                  {84, 593}, {85, 605}, {86, 617}, {87, 630}, {88, 642}}),
         {321, 76}, {549, 685}},
        {FacsimilePage::LightweightPartE, "PS Form 3605", "Part E: Parcel Select Lightweight", "E",
         {{{"Price", 225}, {"Pieces", 290}, {"Gross", 365}, {"Discount", 432}, {"Postage", 549}}},
         linesOf({{1, 132}, {2, 144}, {3, 156}, {4, 168}, {5, 182}, {7, 243}, {8, 255}, {9, 268}, {10, 280},
                  {11, 292}, {12, 304}, {13, 317}}),
         {152, 76}, {549, 359}},
        {FacsimilePage::MarketingPartSRegular, "PS Form 3602", "Part S: Extra services, regular prices", "S",
         {extras}, linesOf({{4, 569}}), {258, 521}, {549, 647}},
        {FacsimilePage::MarketingPartSNonprofit, "PS Form 3602", "Part S: Extra services, nonprofit prices", "S",
         {extras}, linesOf({{4, 125}, {5, 137}, {31, 224}, {34, 236}}), {259, 76}, {549, 284}},
        {FacsimilePage::PackageServicesPartS, "PS Form 3605", "Part S: Extra services", "S", {extras},
         linesOf({{5, 179}, {7, 191}, {8, 203}, {9, 215}, {11, 227}, {23, 351}, {31, 412}, {34, 437}}),
         {90, 76}, {549, 467}},
        {FacsimilePage::FirstClassPartS, "PS Form 3600", "Part S: Extra services", "S", {extras},
         linesOf({{2, 145}, {5, 182}, {6, 194}, {7, 206}, {8, 218}, {9, 231}, {10, 243}, {11, 255}, {23, 391},
                  {30, 475}, {31, 487}}),
         {90, 76}, {549, 537}},
    };
    return designs;
}

void drawPricePage(PagePen& p, const PricePageDesign& d)
{
    pageFrame(p, QString::fromLatin1(d.formNumber), QString::fromLatin1(d.title),
              QStringLiteral("The statement print writes the pieces and postage of each price line on its line."));
    // The box the statement print marks for the part, with the part's name beside it.
    const ValueCell mark = markCell(d.mark.x(), d.mark.y());
    p.stroke(0.6, ink);
    cellBox(p, mark);
    p.font(6, printing::Bold);
    p.text(unitX(mark.right) + 3, unitY(mark.top) + 1, QStringLiteral("Part ") + QString::fromLatin1(d.part));

    // A band across the form for each line, the column headings over the first line of each block
    // of lines. The print's columns differ with the mailing (by piece or by pound, presorted or
    // not): every value of a line stands inside its band whatever its column.
    p.font(4.6);
    double previousY = -100;
    size_t block = 0;
    for (const LineAt& l : d.lines) {
        const ValueCell band = valueCell(0, l.y);
        const double top = unitY(band.top);
        const double height = unitH(band.bottom - band.top);
        const bool blockStart = l.y - previousY > 24;
        if (blockStart && previousY > 0)
            ++block;
        previousY = l.y;
        p.stroke(0.4, rule);
        p.box(60, top, 680, height);
        double left = 60;
        double firstCell = -1;
        for (const auto& [heading, right] : d.columns.at(std::min(block, d.columns.size() - 1))) {
            const double r = unitX(right) + 3;
            if (blockStart)
                p.textRight(r, top - p.height(QStringLiteral("P")), QString::fromLatin1(heading));
            if (firstCell < 0)
                firstCell = r - std::min(56.0, r - left - 2);
            left = r;
        }
        // The form's line number, inside the band left of the line's first column.
        const QString number = QStringLiteral("Line ") + QString::number(l.line);
        p.textRight(firstCell - 4, top + (height - p.height(number)) / 2, number);
    }
    const ValueCell total = valueCell(d.total.x(), d.total.y());
    p.stroke(0.8, ink);
    cellBox(p, total);
    p.font(5.5, printing::Bold);
    const QString caption = QStringLiteral("Total of part ") + QString::fromLatin1(d.part);
    p.textRight(unitX(total.left) - 4, unitY(total.top) + (unitH(total.bottom - total.top) - p.height(caption)) / 2,
                caption);
}

} // namespace

QString pictureName(FacsimilePage page)
{
    for (const PageInfo& info : pages) {
        if (info.page == page)
            return QString::fromLatin1(info.picture);
    }
    return {};
}

std::optional<FacsimilePage> facsimilePageNamed(const QString& name)
{
    for (const PageInfo& info : pages) {
        if (name == QLatin1String(info.picture))
            return info.page;
    }
    return std::nullopt;
}

FacsimilePage firstPage(StatementForm form, bool nonprofit)
{
    switch (form) {
    case StatementForm::PS3602:
        return nonprofit ? FacsimilePage::Marketing1Nonprofit : FacsimilePage::Marketing1Regular;
    case StatementForm::PS3600: return FacsimilePage::FirstClass1;
    case StatementForm::PS3605: break;
    }
    return FacsimilePage::PackageServices1;
}

void drawFacsimile(printing::Canvas& canvas, FacsimilePage page, const QRect& target)
{
    const QString family = canvas.fontFamily();
    const double size = canvas.fontSize();
    const printing::FontStyles style = canvas.fontStyle();
    const QColor fill = canvas.fillColor();
    const printing::Stroke stroke = canvas.stroke();

    PagePen p(canvas, target);
    switch (page) {
    case FacsimilePage::Marketing1Regular:
    case FacsimilePage::Marketing1Nonprofit:
    case FacsimilePage::FirstClass1:
    case FacsimilePage::PackageServices1:
        drawFirstPage(p, page);
        break;
    default:
        for (const PricePageDesign& d : pricePageDesigns()) {
            if (d.page == page)
                drawPricePage(p, d);
        }
        break;
    }

    canvas.setFont(family, size, style);
    canvas.setFillColor(fill);
    canvas.setStroke(stroke);
}

// ---- the screen canvas ----

PainterCanvas::PainterCanvas(QPainter& painter, printing::Resolution resolution)
    : m_painter(painter), m_resolution(resolution)
{
}

int PainterCanvas::pageWidth() const
{
    return m_painter.device() ? m_painter.device()->width() : 0;
}

int PainterCanvas::pageHeight() const
{
    return m_painter.device() ? m_painter.device()->height() : 0;
}

QSizeF PainterCanvas::textSize(const QString& text)
{
    const QFontMetricsF& m = m_metrics.get(fontFamily(), fontSize(), fontStyle(), m_resolution, m_painter.device());
    return {m.horizontalAdvance(text), m.height()};
}

void PainterCanvas::drawTextBox(const QRect& box, const QString& text)
{
    if (!m_fontSet) {
        m_painter.setFont(printing::canvasFont(fontFamily(), fontSize(), fontStyle()));
        m_fontSet = true;
    }
    m_painter.setPen(fillColor());
    m_painter.drawText(QRectF(box), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

QPen PainterCanvas::pen() const
{
    QPen pen(stroke().color);
    pen.setWidthF(stroke().widthPoints * m_resolution.x / 72.0);
    pen.setStyle(stroke().style);
    return pen;
}

void PainterCanvas::drawLine(const QPoint& from, const QPoint& to)
{
    m_painter.setPen(pen());
    m_painter.drawLine(QPointF(from), QPointF(to));
}

void PainterCanvas::drawRect(const QRect& rect)
{
    m_painter.setPen(pen());
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRectF(rect));
}

void PainterCanvas::fillRect(const QRect& rect)
{
    m_painter.fillRect(QRectF(rect), fillColor());
}

void PainterCanvas::drawImage(const QRect& target, const QImage& image)
{
    m_painter.drawImage(QRectF(target), image);
}

QImage facsimileImage(FacsimilePage page, int pixelsPerUnit)
{
    const int k = std::max(1, pixelsPerUnit);
    QImage image(pageWidth * k, pageHeight * k, QImage::Format_RGB32);
    const int dpi = unitsPerInch * k;
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PainterCanvas canvas(painter, {dpi, dpi});
    drawFacsimile(canvas, page, QRect(0, 0, image.width(), image.height()));
    painter.end();
    return image;
}

} // namespace statements
