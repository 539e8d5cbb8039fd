// The statement print driver: page 1 with the mailer's information and the totals, the price page
// and the extra services page, each over its form facsimile.
#include "statements/statementprint.h"

#include "jobdata/context.h"
#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "presort/sortresults.h"
#include "statements/extras.h"
#include "statements/moveupdate.h"
#include "statements/placement.h"
#include "statements/pricelines.h"
#include "statements/totals.h"

#include <algorithm>
#include <vector>

namespace statements {

namespace {

using jobdata::Amount;
using printing::roundHalfEven;

const QString roboto = QStringLiteral("Roboto");

bool nonprofitPrices(const jobdata::Settings& settings)
{
    return jobdata::mailtype::priceCategory.text(settings) != u"0";
}

// The device geometry of one statement copy.
struct Geometry {
    printing::PrintScale scale;
    int pageOffsetX = 0;
    int pageOffsetY = 0;
    double layoutScaleX = 0;
    double layoutScaleY = 0;

    explicit Geometry(const printing::PrintScale& s)
        : scale(s),
          pageOffsetX(roundHalfEven(8.4 * double(s.x))),
          pageOffsetY(roundHalfEven(8.4 * double(s.y))),
          // The dialogs show the form 765 x 990 units; 0.8 of that is the letter page in points,
          // and the picture is printed 577 x 751 points large.
          layoutScaleX(0.8 * 577.0 / 612.0 * double(s.x)),
          layoutScaleY(0.8 * 751.0 / 792.0 * double(s.y))
    {
    }
    // A fixed position on the page, in points.
    int px(double x) const { return scale.dx(x) - pageOffsetX; }
    int py(double y) const { return scale.dy(y) - pageOffsetY; }
    // A position in the dialogs' layout units.
    int lx(double x) const { return roundHalfEven(x * layoutScaleX); }
    int ly(double y) const { return roundHalfEven(y * layoutScaleY); }
    QRect pictureRect() const
    {
        return QRect(QPoint(scale.dx(1), scale.dy(1)), QPoint(scale.dx(577), scale.dy(751)));
    }
};

// One value to print at a field of page 1.
struct FieldText {
    QString field;
    QString text;
};

QString mark(const QString& line, const QString& word)
{
    return line == word ? QStringLiteral(" X") : QString();
}

// A box line stored as "X" prints as " X".
QString box(const QString& line)
{
    return line.isEmpty() ? QString() : QStringLiteral(" ") + line;
}

// The single piece weight in pounds with 4 decimals ("0.5000" for 8 ounces).
QString pieceWeightText(qint64 tenThousandths)
{
    return jobdata::fixedText(Amount(tenThousandths) * 10000, 4);
}

// A field of page 1 that prints its statement.dat line as it stands.
struct LineField {
    const char* field;
    const jobdata::SettingsLine* line;
};

namespace st = jobdata::statement;

// The mailer's information above the postage payment, in page order.
constexpr LineField partiesFields[] = {
    {"holder_name", &st::holderName},         {"holder_address", &st::holderAddress},
    {"holder_citystzip", &st::holderCityStZip}, {"holder_caps", &st::holderCaps},
    {"holder_crid", &st::holderCrid},         {"holder_phone", &st::holderPhone},
    {"agent_name", &st::agentName},           {"agent_address", &st::agentAddress},
    {"agent_citystzip", &st::agentCityStZip}, {"agent_crid", &st::agentCrid},
    {"agent_phone", &st::agentPhone},         {"owner_name", &st::ownerName},
    {"owner_address", &st::ownerAddress},     {"owner_citystzip", &st::ownerCityStZip},
    {"owner_crid", &st::ownerCrid},           {"postoffice", &st::postOffice},
    {"mailing_date", &st::mailingDate},       {"fedcode", &st::fedCode},
    {"seq_no", &st::seqNo},
};

// The address quality dates, the signature and the incentive, in page order.
constexpr LineField signatureFields[] = {
    {"cass_month", &st::cassMonth},         {"cass_day", &st::cassDay},
    {"cass_year", &st::cassYear},           {"signature_name", &st::signatureName},
    {"signature_phone", &st::signaturePhone}, {"incentive_type", &st::incentiveType},
};

// Only PS Form 3602 carries these.
constexpr LineField marketingFields[] = {
    {"stats_month", &st::statsMonth}, {"stats_day", &st::statsDay},
    {"stats_year", &st::statsYear},   {"fee_type", &st::feeType},
};

// The values of page 1 as they are gathered from the mailing and the settings; a field with an
// empty value prints nothing.
struct FrontFields {
    const jobdata::Mailing& mailing;
    const jobdata::Settings& settings;
    std::vector<FieldText> list;

    QString text(const jobdata::SettingsLine& line) const { return line.text(settings); }

    void add(const char* field, const QString& text)
    {
        if (!text.isEmpty())
            list.push_back({QString::fromLatin1(field), text});
    }
    template <std::size_t N>
    void addLines(const LineField (&table)[N])
    {
        for (const LineField& row : table)
            add(row.field, text(*row.line));
    }
};

const QString cross = QStringLiteral(" x");

// The kind of the mailing's first container ("S" sack, "T" tray), empty when it has none.
QString firstContainerType(const jobdata::JobTables& tables)
{
    return tables.isBag(1) ? jobdata::containerKindText(tables.bag(1).bagType) : QString();
}

// The pieces, their weight and the containers.
void addCounts(FrontFields& f, StatementForm form)
{
    namespace mailtype = jobdata::mailtype;
    const jobdata::PieceTable& pieces = f.mailing.pieces;
    const jobdata::JobTables& tables = f.mailing.tables;
    const int valid = pieces.pieceCount - pieces.rejectCount;
    f.add("pc_total", QString::number(valid));
    if (f.text(mailtype::weightFlag) == u"1") {
        const qint64 w = jobdata::poundsPerPiece(f.text(mailtype::pieceWeight), false);
        f.add("pc_wt", pieceWeightText(w));
        f.add("wt_total", jobdata::fixedText(Amount(w) * valid * 10000, 4));
    }
    const QString firstType = firstContainerType(tables);
    const bool sacks = form == StatementForm::PS3605 || firstType == u"S"
                       || (form == StatementForm::PS3600 && firstType == u"T");
    if (sacks)
        f.add("sacks", QString::number(tables.bagCounter() - 1));
}

// PS Form 3602: the e-mail field and the nonprofit authorizations by the prices, the postage kind,
// the sample and the processing category of sacked parcels.
void addMarketingFields(FrontFields& f, const QString& type)
{
    const bool nonprofit = nonprofitPrices(f.settings);
    f.add(nonprofit ? "holder_email_short" : "holder_email_long", f.text(st::holderEmail));
    if (nonprofit) {
        f.add("holder_nonprofit", f.text(st::holderNonprofit));
        f.add("owner_nonprofit", f.text(st::ownerNonprofit));
    }
    f.add("postage_precancel", mark(type, jobdata::postagePrecancel));
    f.add("postage_meter", mark(type, jobdata::postageMeter));
    f.add("sample_check", box(f.text(st::sampleCheck)));
    f.add("sample_percent", f.text(st::samplePercent));
    f.addLines(marketingFields);
    if (firstContainerType(f.mailing.tables) != u"S")
        return;
    const jobdata::Category category = f.mailing.category.mailCategory;
    if (category == jobdata::Category::MarketingParcel)
        f.add("cat_market", cross);
    else if (category == jobdata::Category::MarketingIrregular)
        f.add("cat_irreg", cross);
    else if (category == jobdata::Category::MarketingMachinable)
        f.add("cat_mach", cross);
}

// Bound Printed Matter's packaging, based on piece count, weight or both, by the piece weight in
// ounces.
const char* packagingField(const FrontFields& f)
{
    const Amount w = jobdata::parseAmount(f.text(jobdata::mailtype::pieceWeight));
    const Amount oz16 = 16 * jobdata::amountPerDollar;
    const Amount oz32 = 32 * jobdata::amountPerDollar;
    if (f.mailing.category.mailCategory == jobdata::Category::BoundPrintedMachinable)
        return w <= oz32 ? "pkg_based_pc" : "pkg_based_wt";
    return w <= oz16 ? "pkg_based_pc" : w <= oz32 ? "pkg_based_both" : "pkg_based_wt";
}

// PS Form 3605: the extra services, the processing category and the packaging.
void addLightweightFields(FrontFields& f)
{
    const jobdata::Category category = f.mailing.category.mailCategory;
    f.add("holder_email", f.text(st::holderEmail));
    f.add("fee_type", f.text(st::feeType));
    f.add("del_con", box(f.text(st::delCon)));
    f.add("sig_con", box(f.text(st::sigCon)));
    f.add("hpu", f.text(st::holdForPickup));
    if (category == jobdata::Category::LightweightMachinable || category == jobdata::Category::BoundPrintedMachinable)
        f.add("cat_mach", cross);
    else if (category == jobdata::Category::LightweightIrregular || category == jobdata::Category::BoundPrintedIrregular)
        f.add("cat_irreg", cross);
    if (f.mailing.category.isBoundPrinted)
        f.add(packagingField(f), cross);
}

// A Yes / No pair of boxes: exactly one of them marked.
void addYesNo(FrontFields& f, const char* yesField, const char* noField, bool yes)
{
    f.add(yesField, yes ? QStringLiteral("X") : QString());
    f.add(noField, yes ? QString() : QStringLiteral("X"));
}

// PS Forms 3602 and 3600: the disc, the political and election mail answers and the move update
// method.
void addContentAndMoveUpdate(FrontFields& f)
{
    f.add("dvd", box(f.text(st::dvd)));
    addYesNo(f, "political_yes", "political_no", f.text(st::political) == jobdata::answerYes);
    addYesNo(f, "election_yes", "election_no", f.text(st::election) == jobdata::answerYes);
    const MoveUpdateMarks m = moveUpdateSetup(f.settings);
    f.add("move_ancillary", m.ancillary);
    f.add("move_ncoa", m.ncoa);
    f.add("move_acs", m.acs);
    f.add("move_alternative", m.alternative);
    f.add("move_multiple", m.multiple);
    f.add("move_onecode", m.onecode);
    f.add("move_na", m.na);
    if (jobdata::moveUpdate::directlyAcquired.isTrue(f.settings)) {
        f.add("move_alternative_type_1", QStringLiteral("directly"));
        f.add("move_alternative_type_2", QStringLiteral("acquired"));
    }
}

// The fields of page 1 other than the totals.
std::vector<FieldText> frontFields(const jobdata::Mailing& mailing, const jobdata::Settings& settings,
                                   StatementForm form, const QString& part, Amount extrasTotal)
{
    FrontFields f{mailing, settings, {}};
    const QString type = jobdata::postageType(settings);
    f.addLines(partiesFields);
    f.add("ssf", mailing.ssfTransactionNumber);
    f.add("postage_imprint",
          form == StatementForm::PS3605 ? QStringLiteral(" X") : mark(type, jobdata::postageImprint));
    f.add("permit_no", jobdata::statementPermitNumber(settings));
    f.addLines(signatureFields);
    addCounts(f, form);
    if (form == StatementForm::PS3602) {
        addMarketingFields(f, type);
    } else if (form == StatementForm::PS3600) {
        f.add("holder_email_long", f.text(st::holderEmail));
        f.add("postage_meter", mark(type, jobdata::postageMeter));
        f.add("cat_parcel", cross);
    } else {
        addLightweightFields(f);
    }
    if (form != StatementForm::PS3605)
        addContentAndMoveUpdate(f);
    f.list.push_back({QStringLiteral("part_") + part.toLower(), cross});
    if (extrasTotal > 0)
        f.add("part_s", cross);
    f.add("version", versionNotice());
    return std::move(f.list);
}

// The price page's mark, rows and part total.
struct PricePage {
    double markX = 0, markY = 0, markSize = 12;
    std::vector<std::pair<int, int>> rows;  // row -> form line
    double rowSize = 12;
    double totalX = 549;
    std::vector<double> totalY;
    QString totalText;
    PartLayout layout;
};

PricePage pricePage(const PricePart& prices, bool imprint, const jobdata::MailCategory& category)
{
    PricePage p;
    const jobdata::Category mailCategory = category.mailCategory;
    p.layout.part = prices.part;
    p.layout.heavy = prices.heavy;
    p.layout.permitImprint = imprint;
    p.layout.presorted = prices.presorted;
    p.layout.piecePriceColumn = category.isFirstClass || category.isLightweight;
    const auto rowsTo = [&](int first, int last, const std::function<int(int)>& line) {
        for (int r = first; r <= last; ++r)
            p.rows.push_back({r, line(r)});
    };
    const int decimals = imprint ? 4 : 3;
    p.totalText = jobdata::currencyText(prices.total + 100, decimals);
    if (prices.part == u"G" || prices.part == u"I" || prices.part == u"J") {
        const bool smp = mailCategory == jobdata::Category::MarketingMachinable;
        p.markX = smp ? 224 : mailCategory == jobdata::Category::MarketingIrregular ? 210 : 222;
        p.markY = smp ? 389 : 76;
        if (prices.heavy) {
            p.rowSize = 9;
            p.totalX = 554;
            p.totalY = {smp ? 578.0 : mailCategory == jobdata::Category::MarketingIrregular ? 449.0 : 447.0};
            if (imprint)
                rowsTo(0, smp ? 14 : 20, [&](int r) { return r / 3 + (smp ? 1 : 10); });
            else
                rowsTo(0, smp ? 4 : 6, [&](int r) { return r + (smp ? 1 : 10); });
        } else {
            p.totalY = {447};
            rowsTo(0, 6, [](int r) { return r + 1; });
        }
    } else if (prices.part == u"E") {
        p.markX = 152;
        p.markY = 76;
        p.totalY = {359};
        if (mailCategory == jobdata::Category::LightweightMachinable)
            rowsTo(0, 4, [](int r) { return r + 1; });
        else
            rowsTo(0, 6, [](int r) { return r + 7; });
    } else if (prices.part == u"C") {
        p.markX = 153;
        p.markY = 76;
        p.totalY = {331};
        rowsTo(0, mailCategory == jobdata::Category::FirstClassIrregular ? 1 : 0, [](int r) { return r + 1; });
    } else {
        p.layout.part = QStringLiteral("BA");
        p.markX = 321;
        p.markY = 76;
        p.markSize = 11;
        p.rowSize = 11;
        p.totalY = {685};
        const int last = prices.lines.rows() - 1;
        p.totalText = last >= 0 ? prices.lines.priceLinePostage.at(last) : QString();
        if (prices.presorted) {
            rowsTo(0, 35, [](int r) { return 76 + r / 3; });
            rowsTo(48, 50, [](int) { return 88; });
        } else {
            rowsTo(0, 7, [](int r) { return 54 + r; });
        }
    }
    return p;
}

class StatementPrinter {
public:
    StatementPrinter(printing::Printout& out, const jobdata::Mailing& mailing, const jobdata::Settings& settings,
                     const FacsimileDrawer& background)
        : m_out(out), m_canvas(out.canvas()), m_background(background), m_mailing(mailing), m_settings(settings),
          m_category(mailing.category), m_g(out.scale), m_form(statementForm(mailing.category)),
          m_pages(formPages(settings, mailing.category))
    {
    }

    void printCopy(const PricePart& prices, const ExtrasTable& extras, const FrontTotals& totals, bool imprint)
    {
        m_canvas.setFont(roboto, 13);
        m_canvas.setFillColor(Qt::black);
        m_canvas.setStroke(printing::Stroke{});
        m_out.startPage(true);
        if (m_out.drawing()) {
            drawPicture(m_pages.front);
            m_canvas.setFontSize(11);
            for (const FieldText& f : frontFields(m_mailing, m_settings, m_form, prices.part, extras.total))
                atField(f.field, f.text);
        }
        m_canvas.setFontSize(13);
        if (m_out.drawing())
            printTotals(totals);
        if (!nextPage(2))
            return;
        printPrices(prices, imprint);
        if (extras.any() && nextPage(3))
            printExtras(extras, imprint);
    }

private:
    // Starts page n of the statement; false when it is not drawn (past the range, cancelled or
    // before the first page asked for).
    bool nextPage(int)
    {
        if (m_out.printPageCount() >= m_out.range.toPage)
            printing::printCancelled = true;
        m_out.startPage(false);
        return m_out.drawing();
    }

    void drawPicture(const QString& page)
    {
        if (m_background)
            m_background(m_canvas, page, m_g.pictureRect());
    }

    // The room a value has inside a field's box on the form picture: the box less half a point
    // on every side, so that the value never touches the box's lines. shift moves the box down
    // (layout units).
    QRect fieldRoom(const FieldBox& b, int shift = 0) const
    {
        const QRect box = unitsOnPicture(m_g.pictureRect(), b.x, b.y + shift, b.width, b.height);
        return box.adjusted(m_g.scale.dx(0.5), m_g.scale.dy(0.5), -m_g.scale.dx(0.5), -m_g.scale.dy(0.5));
    }

    // Sets the current size, made smaller until the text fits the room; returns the text's width.
    int fitInto(const QRect& room, const QString& text, double size)
    {
        m_canvas.setFontSize(size);
        printing::shrinkToBox(m_canvas, text, room.width(), room.height(), 3);
        return m_canvas.RndTextWidth(text);
    }

    // Draws a text standing on the bottom of its room, left x.
    void onRoomBottom(const QRect& room, int x, const QString& text)
    {
        m_canvas.textOut(x, room.bottom() + 1 - m_canvas.RndTextHeight(text), text);
    }

    // A value in its field: sized to the field's box and standing on its bottom, a little inside
    // the box's left border; a check box's mark centred in the box.
    void atField(const QString& name, const QString& value, int shift = 0)
    {
        const std::optional<FieldBox> b = fieldBox(m_form, name);
        const QString text = value.trimmed();
        if (!b || text.isEmpty())
            return;
        const FieldSpec* spec = findField(m_form, name);
        const double size = m_canvas.fontSize();
        const bool box = spec && spec->isBox();
        QRect room = fieldRoom(*b, shift);
        // A value starts two points inside its box, where it reads apart from the box's border.
        if (!box)
            room.setLeft(room.left() + m_g.scale.dx(1.5));
        const int width = fitInto(room, text, size);
        const int x = box ? room.left() + (room.width() - width) / 2 : room.left();
        onRoomBottom(room, x, text);
        m_canvas.setFontSize(size);
    }

    // A money field: the decimal point two digit widths left of the field's right edge.
    void moneyAtField(const QString& name, const QString& text)
    {
        const std::optional<FieldBox> b = fieldBox(m_form, name);
        if (!b || text.isEmpty())
            return;
        const double size = m_canvas.fontSize();
        const QRect room = fieldRoom(*b);
        const qsizetype point = text.indexOf(u'.');
        const QString head = point < 0 ? text : text.left(point + 1);
        // Sized for the text and the two digits' room that the point keeps right of it.
        fitInto(room, text + QStringLiteral("00"), size);
        const int x = std::max(room.left(), room.right() + 1 - m_canvas.RndTextWidth(QStringLiteral("00"))
                                                - m_canvas.RndTextWidth(head));
        onRoomBottom(room, x, text);
        m_canvas.setFontSize(size);
    }

    // A device rectangle of a cell in points of the page.
    QRect cellRoom(const ValueCell& c) const
    {
        return QRect(QPoint(m_g.px(c.left + 0.5), m_g.py(c.top + 0.5)),
                     QPoint(m_g.px(c.right - 0.5) - 1, m_g.py(c.bottom - 0.5) - 1));
    }

    // A part's mark centred in its check box.
    void markAt(double x, double y, double size)
    {
        const QString mark = QStringLiteral("x");
        const QRect room = cellRoom(markCell(x, y));
        const int width = fitInto(room, mark, size);
        onRoomBottom(room, room.left() + (room.width() - width) / 2, mark);
    }

    void printTotals(const FrontTotals& t)
    {
        moneyAtField(QStringLiteral("subtotal"), t.subtotal);
        moneyAtField(QStringLiteral("incentive_amt"), t.incentive);
        moneyAtField(QStringLiteral("fee_amt"), t.fee);
        moneyAtField(QStringLiteral("net_due"), t.netDue);
        if (m_form == StatementForm::PS3605)
            return;
        if (!t.affixedChoice.isEmpty()) {
            m_canvas.setFontSize(11);
            atField(QStringLiteral("affixed_") + t.affixedChoice, QStringLiteral(" X"));
            m_canvas.setFontSize(13);
        }
        atField(QStringLiteral("affixed_pc"), t.affixedPc);
        atField(QStringLiteral("affixed_per"), t.affixedPer);
        moneyAtField(QStringLiteral("affixed_total"), t.affixedTotal);
        atField(QStringLiteral("permit_due"), t.permitDue);
    }

    // Draws one row's texts right-aligned at their columns. The form's columns are narrow: a
    // text wider than the room left of its column (up to the part's column before it, less a gap
    // of two points) is drawn in a smaller size so that it never runs into its neighbour.
    // Each value is also sized to the height of the box the form page draws around it, and
    // stands on the box's bottom.
    void placed(const std::vector<PlacedText>& texts, const std::vector<double>& columns = {})
    {
        const double size = m_canvas.fontSize();
        for (const PlacedText& p : texts) {
            const int right = m_g.px(p.x);
            const auto next = std::lower_bound(columns.begin(), columns.end(), p.x);
            const std::optional<double> previous =
                next != columns.begin() ? std::optional<double>(*std::prev(next) - 2) : std::nullopt;
            QRect room = cellRoom(valueCell(p.x, p.y, previous));
            room.setRight(right - 1);
            const int width = fitInto(room, p.text, size);
            onRoomBottom(room, right - width, p.text);
            m_canvas.setFontSize(size);
        }
    }

    void footer()
    {
        m_canvas.setFontSize(11);
        atField(QStringLiteral("version"), versionNotice());
    }

    void printPrices(const PricePart& prices, bool imprint)
    {
        const PricePage p = pricePage(prices, imprint, m_category);
        drawPicture(m_pages.prices);
        markAt(p.markX, p.markY, p.markSize);
        m_canvas.setFontSize(p.rowSize);
        for (const auto& [row, line] : p.rows)
            placed(backlines(row, line, p.layout, prices.lines), partColumns(p.layout));
        for (double y : p.totalY)
            placed({{p.totalText, p.totalX, y}});
        footer();
    }

    void printExtras(const ExtrasTable& extras, bool imprint)
    {
        drawPicture(m_pages.extras);
        PartLayout layout;
        layout.part = QStringLiteral("S");
        double markX = 90, markY = 76, totalY = 537;
        if (m_category.isMarketingMail && !nonprofitPrices(m_settings)) {
            layout.extrasForm = ExtrasForm::MarketingCommercial;
            markX = 258;
            markY = 521;
            totalY = 647;
        } else if (m_category.isMarketingMail) {
            layout.extrasForm = ExtrasForm::MarketingNonprofit;
            markX = 259;
            totalY = 284;
        } else if (m_category.isFirstClass) {
            layout.extrasForm = ExtrasForm::FirstClass;
        } else {
            layout.extrasForm = ExtrasForm::PackageServices;
            totalY = 467;
        }
        markAt(markX, markY, 12);
        m_canvas.setFontSize(12);
        // Form 3605 shows its postage in dollars and cents, as its price part does.
        const bool cents = m_form == StatementForm::PS3605;
        for (const ExtrasLine& l : extrasLines(extras)) {
            std::vector<PlacedText> texts = backlines(l.row, l.line, layout, extras);
            if (cents && !texts.empty())
                texts.back().text = jobdata::currencyText(jobdata::parseAmount(texts.back().text) + 100, 2);
            placed(texts, partColumns(layout));
        }
        placed({{jobdata::currencyText(extras.total + 100, cents ? 2 : imprint ? 4 : 3), 549, totalY}});
        // The footer of this page sits a little lower on Form 3600; on the others it stands where the
        // price page has it, clear below the form's closing rule.
        m_canvas.setFontSize(11);
        const int shift = m_form == StatementForm::PS3600 ? 5 : 0;
        atField(QStringLiteral("version"), versionNotice(), shift);
    }

    printing::Printout& m_out;
    printing::Canvas& m_canvas;
    const FacsimileDrawer& m_background;
    const jobdata::Mailing& m_mailing;
    const jobdata::Settings& m_settings;
    const jobdata::MailCategory& m_category;
    Geometry m_g;
    StatementForm m_form;
    FormPages m_pages;
};

} // namespace

StatementForm statementForm(const jobdata::MailCategory& category)
{
    if (category.isFirstClass)
        return StatementForm::PS3600;
    if (category.isBoundPrinted || category.isLightweight)
        return StatementForm::PS3605;
    return StatementForm::PS3602;
}

FormPages formPages(const jobdata::Settings& settings, const jobdata::MailCategory& category)
{
    const jobdata::Category c = category.mailCategory;
    const bool commercial = !nonprofitPrices(settings);
    if (category.isFirstClass)
        return {QStringLiteral("3600fcm_p1"), QStringLiteral("3600fcm_p4"), QStringLiteral("3600fcm_p6")};
    if (category.isBoundPrinted)
        return {QStringLiteral("3605_p1"), QStringLiteral("3605_p4"), QStringLiteral("3605_p9")};
    if (category.isLightweight)
        return {QStringLiteral("3605_p1"), QStringLiteral("3605_p8"), QStringLiteral("3605_p9")};
    FormPages p;
    p.front = commercial ? QStringLiteral("3602r_p1") : QStringLiteral("3602n_p1");
    p.extras = commercial ? QStringLiteral("3602r_p11") : QStringLiteral("3602n_p13");
    if (c == jobdata::Category::MarketingMachinable)
        p.prices = QStringLiteral("3602n_p11");
    else if (c == jobdata::Category::MarketingIrregular)
        p.prices = QStringLiteral("3602n_p12");
    else
        p.prices = commercial ? QStringLiteral("3602r_p10") : QStringLiteral("3602n_p10");
    return p;
}

QString versionNotice()
{
    return QStringLiteral("Zelmoro Version ") + jobdata::versionNumber + QStringLiteral(" - Released ")
           + jobdata::versionDate + QStringLiteral(" Facsimile");
}

void pstate(jobdata::Mailing& mailing, const jobdata::Context& context, printing::PrintRun* run,
            const FacsimileDrawer& background)
{
    const bool inPrintRun = run && run->printAllMode;
    const QString title = mailing.printoutTitle(QStringLiteral("Postage Statement"));
    printing::Printout out(printing::ScaleModule::Statement, nullptr, run);
    if (inPrintRun) {
        if (!jobdata::prefs::printStatement.isTrue(context.settings))
            return;
        out.range = printing::printRunRange();
    } else if (!out.askRange(title, 999)) {
        return;
    }
    if (!out.GetPrinterDPI())
        return;
    if (inPrintRun)
        jobdata::addStatusLine(QStringLiteral("Printing Postage Statement"));

    // Every copy prints the same values: they are computed once, before the first page.
    const bool imprint = jobdata::postageType(context.settings) == jobdata::postageImprint;
    const PricePart prices = statementPriceLines(mailing, context);
    const ExtrasTable extras = extrascalc(mailing, context, imprint ? 4 : 3);
    const FrontTotals totals =
        frontTotals(prices.total + extras.total, totalsInput(mailing, context.settings, prices.lowestPiecePrice));
    out.printCopies(title, inPrintRun, [&] {
        StatementPrinter printer(out, mailing, context.settings, background);
        printer.printCopy(prices, extras, totals, imprint);
    });
}

} // namespace statements
