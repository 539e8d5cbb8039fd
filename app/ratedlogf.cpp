/*
 * Lays out the First-Class presort prices in three columns of panels: postcards, letters and
 * surcharges on the left, flats in the middle, packages on the right. Positions and heights are
 * constants worked out from the row counts, so the panel methods can run in any order, but a
 * changed weight list needs its height constant changed too. Each method gives its grids a small
 * function that turns row and column into a table index. Several tables hold extra prices after
 * their weight rows, and other panels read those by fixed index.
 */
#include "app/ratedlogf.h"

#include "forms/widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace app {

namespace {

// Gives the whole numbers from first to last as texts, both ends included; numbers(1, 13) has 13
// entries. The list is empty when first is greater than last.
QStringList numbers(int first, int last)
{
    QStringList texts;
    for (int n = first; n <= last; ++n)
        texts.append(QString::number(n));
    return texts;
}

const QString half;  // one block of prices only
const QString weightCaption = QStringLiteral("Weight not over (ounces)");
// Three names for table rows of four entries. The third entry of each row is not shown, so the
// index functions below send column 2 to entry 3.
const QStringList letterColumns{QStringLiteral("Mixed"), QStringLiteral("AADC"), QStringLiteral("5-dg")};

// Where the parts of the panels stand.
constexpr int top = 56;
constexpr int groupY = 30;    // "Machinable" and "Barcoded"
constexpr int columnY = 48;   // the column captions
constexpr int rowY = columnY + TPriceDlog::captionHeight;
constexpr int rowCaptionWidth = 60;
constexpr int presortX = 12 + rowCaptionWidth + 10;
// The left and the middle panels share this offset, so their machinable and barcoded cells begin
// equally far from the panel edge.
constexpr int barcodedX = presortX + TPriceDlog::columnPitch + 12;

// Left: postcards, letters and the discount and surcharges.
constexpr int leftWidth = barcodedX + 3 * TPriceDlog::columnPitch + 8;
constexpr int postcardHeight = rowY + TPriceDlog::rowPitch + 6;
constexpr int lettersTop = top + postcardHeight + 10;
// Four weight rows, and 28 more for the weight caption, which stands below the cells here.
constexpr int letterHeight = rowY + 4 * TPriceDlog::rowPitch + 28;
constexpr int extrasTop = lettersTop + letterHeight + 10;
// Three lines, 44 apart, with 8 above them; surchargePanel places its cells by the same numbers.
constexpr int extrasHeight = 8 + 3 * 44;
// Middle: flats by weight.
constexpr int flatX = 24 + leftWidth + 12;
constexpr int flatWidth = barcodedX + 4 * TPriceDlog::columnPitch + 8;
// Thirteen rows for numbers(1, 13) in flatPanel, and again 28 for the weight caption below.
constexpr int flatHeight = rowY + 13 * TPriceDlog::rowPitch + 28;
// Right: First-Class Package Service by weight.
constexpr int packageX = flatX + flatWidth + 12;
constexpr int packageWidth = TPriceDlog::contentWidth - 24 - packageX;
// Sixteen rows: 1 to 15 ounces and 15.999. The weight caption stands above the cells here, so less
// is needed below them.
constexpr int packageHeight = rowY + 16 * TPriceDlog::rowPitch + 6;

} // namespace

TrateDlogf::TrateDlogf(const jobdata::PriceTables& prices, QWidget* parent)
    : TPriceDlog(prices, QStringLiteral("rateDlogf"), QStringLiteral("First Class Presort Postage Prices"), parent)
{
    postcardPanel();
    letterPanel();
    surchargePanel();
    flatPanel();
    packagePanel();

    // The button has to clear the longest of the three columns, whichever that is after a change
    // of rows.
    const int buttonY = std::max({extrasTop + extrasHeight, top + flatHeight, top + packageHeight}) + 12;
    CancelBtn = bottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 830, buttonY);
    connect(CancelBtn, &QPushButton::clicked, this, &TPriceDlog::CancelBtnClick);
    finishContent(buttonY + 46);
}

void TrateDlogf::groupCaptions(QWidget* panel, int sortColumns)
{
    // Wider than the one column it heads, by 12 on the left and 4 on the right. It ends 8 before
    // barcodedX, so it does not touch "Barcoded".
    caption(panel, QStringLiteral("Machinable"), QRect(presortX - 12, groupY, columnPitch + 16, captionHeight),
            Qt::AlignCenter, true);
    // sortColumns has to be the number of barcoded columns in the panel, 3 for postcards and
    // letters and 4 for flats, or the caption is off centre.
    caption(panel, QStringLiteral("Barcoded"), QRect(barcodedX, groupY, sortColumns * columnPitch - 4, captionHeight),
            Qt::AlignCenter, true);
}

void TrateDlogf::postcardPanel()
{
    QFrame* postcards = pricePanel(content(), QStringLiteral("PostcardPanel"),
                                   QStringLiteral("Postcard-Size (up to 4 1/4\" x 6\")"),
                                   QRect(24, top, leftWidth, postcardHeight));
    groupCaptions(postcards, 3);
    const QString postcard = QStringLiteral("Postcard");
    // Index 4 comes right after the four letter weights, 0 to 3, which letterPanel reads from the
    // same table.
    cellGrid(postcards, presortX, columnY, half, postcard, {QString()}, {QStringLiteral("Presort")},
             prices().fcLetterPrices, [](int, int) { return 4; });
    // The barcoded postcard prices are the fifth row of the barcoded letter table; no 3-digit price.
    cellGrid(postcards, barcodedX, columnY, half, postcard, {QString()}, letterColumns, prices().fcLetterBarcodedPrices,
             [](int, int c) { return 16 + (c == 2 ? 3 : c); });
}

void TrateDlogf::letterPanel()
{
    QFrame* letters = pricePanel(content(), QStringLiteral("LetterPanel"), QStringLiteral("Letter-Size"),
                                 QRect(24, lettersTop, leftWidth, letterHeight));
    groupCaptions(letters, 3);
    const QStringList letterRows{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("3.5")};
    caption(letters, weightCaption, QRect(12, rowY + 4 * rowPitch + 2, leftWidth - 24, captionHeight),
            Qt::AlignLeft | Qt::AlignVCenter);
    rowCaptions(letters, 12, rowY, rowCaptionWidth, letterRows);
    const QString letter = QStringLiteral("Letter");
    // One price for each weight, so the row alone is the index.
    cellGrid(letters, presortX, columnY, half, letter, letterRows, {QStringLiteral("Presort")},
             prices().fcLetterPrices, [](int r, int) { return r; });
    // Four entries to a weight, the third skipped: 1 ounce reads 0, 1 and 3, and 3.5 ounces (r =
    // 3) reads 12, 13 and 15. The postcards go on from 16.
    cellGrid(letters, barcodedX, columnY, half, letter, letterRows, letterColumns, prices().fcLetterBarcodedPrices,
             [](int r, int c) { return 4 * r + (c == 2 ? 3 : c); });
}

void TrateDlogf::surchargePanel()
{
    // Made without a title, unlike the other panels, so the first line can start at 8.
    QFrame* extras = forms::panel(content(), QStringLiteral("SurchargePanel"), QRect(24, extrasTop, leftWidth, extrasHeight));
    const int extrasCaptionWidth = leftWidth - 12 - cellWidth - 18;
    // Index 20 follows the fifth row of the barcoded letter table, which takes up 16 to 19.
    captionedCell(extras, 12, 8, extrasCaptionWidth,
                  QStringLiteral("Discount for Full Service IMBs: (cards/letters/flats)"),
                  prices().fcLetterBarcodedPrices, 20, half, QString(), 2);
    // The package table has its sixteen weights at 0 to 15 and the two surcharges after them. They
    // are shown in reverse order, 17 here and 16 on the next line.
    captionedCell(extras, 12, 8 + 44, extrasCaptionWidth, QStringLiteral("Parcel Nonbarcode Surcharge:"),
                  prices().fcPackagePrices, 17, half, QString(), 2);
    captionedCell(extras, 12, 8 + 88, extrasCaptionWidth, QStringLiteral("Irregular Parcel Surcharge:"),
                  prices().fcPackagePrices, 16, half, QString(), 2);
}

void TrateDlogf::flatPanel()
{
    QFrame* flats = pricePanel(content(), QStringLiteral("FlatPanel"), QStringLiteral("Flat-Size"),
                               QRect(flatX, top, flatWidth, flatHeight));
    groupCaptions(flats, 4);
    const QStringList flatRows = numbers(1, 13);
    rowCaptions(flats, 12, rowY, rowCaptionWidth, flatRows);
    caption(flats, weightCaption, QRect(12, rowY + 13 * rowPitch + 2, flatWidth - 24, captionHeight),
            Qt::AlignLeft | Qt::AlignVCenter);
    const QString flat = QStringLiteral("Flat");
    cellGrid(flats, presortX, columnY, half, flat, flatRows, {QStringLiteral("Presort")}, prices().fcFlatPresortPrices,
             [](int r, int) { return r; });
    // All four entries of a weight are shown, so no column is skipped: 13 ounces at 5-dg is 4 * 12
    // + 3 = 51.
    cellGrid(flats, barcodedX, columnY, half, flat, flatRows,
             {QStringLiteral("Mixed"), QStringLiteral("ADC"), QStringLiteral("3-dg"), QStringLiteral("5-dg")},
             prices().fcFlatPrices, [](int r, int c) { return 4 * r + c; });
}

void TrateDlogf::packagePanel()
{
    QFrame* packages = pricePanel(content(), QStringLiteral("PackagePanel"), QStringLiteral("Package Service"),
                                  QRect(packageX, top, packageWidth, packageHeight));
    caption(packages, weightCaption, QRect(12, groupY, packageWidth - 24, 2 * captionHeight),
            Qt::AlignLeft | Qt::AlignVCenter, false, true);
    QStringList packageRows = numbers(1, 15);
    // The last row is not a whole number, so it is added by hand. It is row 15 and reads index 15;
    // one more weight would run into the surcharge at 16.
    packageRows.append(QStringLiteral("15.999"));
    rowCaptions(packages, 12, rowY, rowCaptionWidth, packageRows);
    // Without column captions the cells start at the given y itself, so it is rowY here and not
    // columnY as in the other panels. That keeps them level with the row captions.
    cellGrid(packages, presortX, rowY, half, QStringLiteral("Package"), packageRows, {QString()},
             prices().fcPackagePrices, [](int r, int) { return r; }, false);
}

} // namespace app
