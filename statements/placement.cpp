/*
 * Turns rows of the price part and of the extra services part into texts with page coordinates.
 * The part and the form line give the height, the part's layout gives the columns, and for heavy
 * imprint and presorted rows the place in a group of three decides which columns are filled. The
 * cell functions then put a box around such a point. Outside the heavy layout the columns are
 * written out both in partColumns and in backlines, so a moved column has to be changed in both.
 */
#include "statements/placement.h"

#include "jobdata/money.h"

#include <algorithm>
#include <map>

namespace statements {

namespace {

using jobdata::parseAmount;
using LineMap = std::map<int, double>;

// The keys are line numbers of the form, not row indexes. A number left out has no height, so a
// row sent to it prints nothing. The maps are static because a reference to them is returned.
const LineMap& partLines(const PartLayout& l)
{
    static const LineMap c{{1, 131}, {2, 143}};
    static const LineMap e{{1, 132}, {2, 144}, {3, 156}, {4, 168}, {5, 182}, {7, 243},
                           {8, 255}, {9, 268}, {10, 280}, {11, 292}, {12, 304}, {13, 317}};
    static const LineMap gj{{1, 144}, {2, 156}, {3, 168}, {4, 181}, {5, 193}, {6, 205}, {7, 218},
                            {10, 305}, {11, 317}, {12, 330}, {13, 342}, {14, 355}, {15, 367}, {16, 379}};
    static const LineMap i{{1, 457}, {2, 469}, {3, 482}, {4, 494}, {5, 506}};
    static const LineMap ba{{54, 131}, {55, 143}, {56, 156}, {57, 169}, {58, 181}, {59, 193}, {60, 205},
                            {61, 217}, {76, 493}, {77, 506}, {78, 519}, {79, 531}, {80, 543}, {81, 556},
                            {82, 568}, {83, 581}, {84, 593}, {85, 605}, {86, 617}, {87, 630}, {88, 642}};
    // Commercial Marketing Mail has its tracking line far down the page; the other services it
    // may carry follow it, line by line, above the total.
    static const LineMap sMarketing{{4, 569}, {5, 581}, {31, 593}, {34, 605}};
    static const LineMap sNonprofit{{4, 125}, {5, 137}, {31, 224}, {34, 236}};
    static const LineMap sPackage{{5, 179}, {7, 191}, {8, 203}, {9, 215}, {11, 227}, {23, 351}, {31, 412}, {34, 437}};
    static const LineMap sFirst{{2, 145}, {5, 182}, {6, 194}, {7, 206}, {8, 218}, {9, 231},
                                {10, 243}, {11, 255}, {23, 391}, {30, 475}, {31, 487}};
    static const LineMap none;
    if (l.part == u"C")
        return c;
    if (l.part == u"E")
        return e;
    if (l.part == u"G" || l.part == u"J")
        return gj;
    if (l.part == u"I")
        return i;
    if (l.part == u"BA")
        return ba;
    if (l.part == u"S") {
        switch (l.extrasForm) {
        case ExtrasForm::MarketingCommercial: return sMarketing;
        case ExtrasForm::MarketingNonprofit: return sNonprofit;
        case ExtrasForm::PackageServices: return sPackage;
        case ExtrasForm::FirstClass: return sFirst;
        }
    }
    return none;
}

// Columns of the heavy Marketing layout: rate, pieces, piece amount, pounds, pound amount, G, T.
struct HeavyColumns {
    double rate, pieces, pieceAmount, pounds, poundAmount, gross, postage;
};

// Both partColumns and backlines read these, so the room measured for a heavy value and the place
// it is printed at agree.
HeavyColumns heavyColumns(const PartLayout& l)
{
    if (l.part == u"I")
        return {239, 274, 313, 378, 415, 452, 554};
    return {236, 270, 308, 372, 410, 447, 554};
}

// Compares the parsed value because a pound row without weight reads "0.0000", which a comparison
// with "0" would miss.
bool isZero(const QString& quantity)
{
    return quantity.trimmed().isEmpty() || parseAmount(quantity) == 0;
}

} // namespace

std::optional<double> lineY(const PartLayout& layout, int line)
{
    const LineMap& lines = partLines(layout);
    const auto it = lines.find(line);
    if (it == lines.end())
        return std::nullopt;
    return it->second;
}

std::vector<double> partColumns(const PartLayout& l)
{
    if (l.part == u"C")
        return {187, 261, 337, 549};
    if (l.part == u"E")
        return {225, 290, 365, 432, 549};
    if (l.part == u"I" || ((l.part == u"G" || l.part == u"J") && l.heavy)) {
        const HeavyColumns h = heavyColumns(l);
        return {h.rate, h.pieces, h.pieceAmount, h.pounds, h.poundAmount, h.gross, h.postage};
    }
    if (l.part == u"G" || l.part == u"J")
        return {254, 335, 549};
    if (l.part == u"BA")
        return l.presorted ? std::vector<double>{162, 200, 242, 277, 320, 362, 405, 450, 549}
                           : std::vector<double>{150, 230, 300, 384, 549};
    if (l.part == u"S")
        return {272, 333, 417, 549};
    return {};
}

// For example, "12.345" for "100" pieces gives 0.12345, printed as "0.123". A zero quantity gives
// an empty text instead of a division by zero, and backlines prints nothing for it.
QString rateText(const QString& amount, const QString& quantity)
{
    const jobdata::Amount a = parseAmount(amount);
    const jobdata::Amount q = parseAmount(quantity);
    if (q == 0)
        return QString();
    // amount / quantity in hundred-millionths, rounded half away from zero.
    return jobdata::fixedText(jobdata::mulDivRound(a, jobdata::amountPerDollar, q), 3);
}

std::vector<PlacedText> backlines(int row, int line, const PartLayout& l, const PriceLines& lines)
{
    std::vector<PlacedText> out;
    const std::optional<double> y = lineY(l, line);
    // The at() calls below need a valid index. PriceLines::append keeps the five lists equally
    // long, so checking one of them is enough.
    if (!y || row < 0 || row >= lines.rows())
        return out;
    const QString& pieces = lines.priceLinePieces.at(row);
    const QString& gross = lines.priceLineGross.at(row);
    const QString& discount = lines.priceLineDiscount.at(row);
    const QString& postage = lines.priceLinePostage.at(row);
    // An empty text prints nothing.
    const auto put = [&](const QString& text, double x) {
        if (!text.isEmpty())
            out.push_back({text, x, *y});
    };

    // These defaults are the columns of part C; the branches below overwrite what differs for the
    // other parts.
    double g = 337, d = 432, t = 549;
    bool piecesPrinted = true;
    double n = 261;
    if (l.part == u"E") {
        n = 290;
        g = 365;
    } else if (l.part == u"G" || l.part == u"J") {
        n = 254;
        g = 335;
    }

    const bool heavy = l.part == u"I" || ((l.part == u"G" || l.part == u"J") && l.heavy);
    if (heavy) {
        const HeavyColumns h = heavyColumns(l);
        g = h.gross;
        t = h.postage;
        piecesPrinted = false;
        // With imprint a form line takes three rows: row 3 is read as pieces, row 4 as pounds and
        // row 5 as their sum. The sum row passes both tests and goes on to the gross and postage
        // columns at the end.
        if (l.permitImprint) {
            if (row % 3 == 0) {
                // The price per piece fills the line's Price column, as it does without imprint.
                if (!isZero(pieces))
                    put(rateText(gross, pieces), h.rate);
                put(pieces, h.pieces);
                put(gross, h.pieceAmount);
                return out;
            }
            if (row % 3 == 1) {
                // In a pound row the pieces list holds pounds and the gross is empty, so the
                // amount is taken from the postage.
                put(pieces, h.pounds);
                put(postage, h.poundAmount);
                return out;
            }
        } else if (!isZero(pieces)) {
            // Without imprint each form line has a single row. A row without pieces skips the rate
            // and the count but still prints its amounts below.
            put(postage.isEmpty() ? QString() : rateText(gross, pieces), h.rate);
            put(pieces, h.pieces);
        }
    } else if (l.part == u"BA") {
        piecesPrinted = false;
        g = 405;
        d = 450;
        if (l.presorted) {
            if (row % 3 == 0) {
                // The count is a whole number here, so comparing with "0" is enough; the pound row
                // below has decimals and needs isZero.
                if (pieces != u"0") {
                    put(rateText(gross, pieces), 162);
                    put(pieces, 200);
                    put(gross, 242);
                }
                return out;
            }
            if (row % 3 == 1) {
                if (!isZero(pieces)) {
                    put(rateText(gross, pieces), 277);
                    put(pieces, 320);
                    put(gross, 362);
                }
                return out;
            }
            // The sum row has no pieces of its own, so the pound row before it tells whether the
            // zone is empty: for row 5 that is row 4.
            if (row < 1 || isZero(lines.priceLinePieces.at(row - 1)))
                return out;
        } else {
            g = 300;
            d = 384;
            // This also stops the closing total row, whose pieces text is empty.
            if (isZero(pieces))
                return out;
            put(postage.isEmpty() ? QString() : rateText(gross, pieces), 150);
            put(pieces, 230);
        }
    }

    if (l.piecePriceColumn)
        put(lines.priceLinePiecePrice.at(row), l.part == u"E" ? 225 : 187);
    if (piecesPrinted)
        put(pieces, n);
    put(gross, g);
    if (!discount.isEmpty())
        put(discount, d);
    put(postage, t);
    return out;
}

// Unlike the price rows, empty texts are placed too, and the amount stands twice, at 417 and again
// at 549.
std::vector<PlacedText> backlines(int row, int line, const PartLayout& l, const ExtrasTable& extras)
{
    std::vector<PlacedText> out;
    const std::optional<double> y = lineY(l, line);
    // Extra services rows are numbered from 1 to 11, so the row is used as the index without
    // subtracting 1.
    if (!y || row < 1 || row > 11)
        return out;
    const ExtrasRow& r = extras.rows[std::size_t(row)];
    out.push_back({r.fee, 272, *y});
    out.push_back({r.pieces, 333, *y});
    out.push_back({r.amount, 417, *y});
    out.push_back({r.amount, 549, *y});
    return out;
}

// For x = 274 the cell runs from 234.5 to 276.5; a previousRight of 239 moves its left edge to
// 243. previousRight has to stay below x - 1.5, or no width is left.
ValueCell valueCell(double x, double y, std::optional<double> previousRight)
{
    const double right = x + 2.5;
    double left = right - 42;
    if (previousRight)
        left = std::max(left, *previousRight + 4);
    return {left, y - 1.5, right, y + 9.5};
}

// The box is 9 points square and begins a little left of and above the mark's own position.
ValueCell markCell(double x, double y)
{
    return {x - 1.5, y - 1, x + 7.5, y + 8};
}

} // namespace statements
