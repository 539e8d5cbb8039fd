/*
 * Lays out the Bound Printed Matter prices in two panels side by side and binds each cell to an
 * index in one of five price tables. The constructor draws the nonpresorted weight and zone table
 * on the left, then creates the presorted panel and hands it to three methods that fill it from
 * top to bottom. Vertical positions are a chain of constants, each derived from the one before, so
 * a change in rows or captions has to be made there as well as in the method that draws them.
 */
#include "app/ratedlogb.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace app {

namespace {

// The nonpresorted table: weights down the left, zones across.
constexpr int nonPresortGroupY = 34;
constexpr int nonPresortColumnY = nonPresortGroupY + TPriceDlog::captionHeight + 2;
constexpr int nonPresortRowY = nonPresortColumnY + TPriceDlog::captionHeight;
constexpr int weightCaptionWidth = 66;
constexpr int zonesX = 12 + weightCaptionWidth + 10;
// Seven is the number of zone columns drawn by nonPresortedPanel. The presorted panel starts where
// this width ends, so another zone narrows that panel.
constexpr int nonPresortWidth = zonesX + 7 * TPriceDlog::columnPitch + 8;
// Nineteen rows: nine weights from 1 to 5 lb in half-pound steps, and ten from 6 to 15 lb. The
// count has to match the weights list in nonPresortedPanel.
constexpr int nonPresortHeight = nonPresortRowY + 19 * TPriceDlog::rowPitch + 6;

// The presorted prices: flats and parcels side by side, a piece price above the pound prices.
constexpr int presortX = 24 + nonPresortWidth + 10;
// Takes whatever width is left up to a right margin of 24, the same as on the left.
constexpr int presortWidth = TPriceDlog::contentWidth - 24 - presortX;
constexpr int presortCaptionWidth = 60;
constexpr int flatsX = 12 + presortCaptionWidth + 8;
constexpr int parcelsX = flatsX + 3 * TPriceDlog::columnPitch + 12;
constexpr int pieceY = 34;
// Three caption lines stand above the one row of piece prices: the part title, "Flats" and
// "Parcels", and the entry names. The 16 is the gap before the next part.
constexpr int poundY = pieceY + 3 * TPriceDlog::captionHeight + TPriceDlog::rowPitch + 16;
// The same three caption lines, then one row for each of the seven zone groups.
constexpr int discountY = poundY + 3 * TPriceDlog::captionHeight + 7 * TPriceDlog::rowPitch + 10;
constexpr int noteY = discountY + 44;
constexpr int presortHeight = noteY + 44;

// Column order for the piece and the pound prices alike. The index functions count by column and
// lastZoneRow is laid out in this order, so reordering the names alone would put prices under the
// wrong entry.
const QStringList entries{QStringLiteral("None"), QStringLiteral("DNDC"), QStringLiteral("DSCF")};

} // namespace

TrateDlogb::TrateDlogb(const jobdata::PriceTables& prices, QWidget* parent)
    : TPriceDlog(prices, QStringLiteral("rateDlogb"), QStringLiteral("Bound Printed Matter Postage Prices"), parent)
{
    constexpr int top = 56;
    nonPresortedPanel(top);
    // The three calls below draw into this one panel at fixed heights, so none depends on what
    // another has drawn, but the panel has to exist first.
    QFrame* presorted = pricePanel(content(), QStringLiteral("PresortPanel"),
                                   QStringLiteral("Presorted (300 or more pieces)"),
                                   QRect(presortX, top, presortWidth, presortHeight));
    presortedPiecePrices(presorted);
    presortedPoundPrices(presorted);
    presortedNotes(presorted);

    // The button stands under the presorted prices, beside the long nonpresorted table.
    const int buttonY = top + presortHeight + 12;
    CancelBtn = bottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 830, buttonY);
    connect(CancelBtn, &QPushButton::clicked, this, &TPriceDlog::CancelBtnClick);
    // Either side can be the longer one, so the content ends below the lower of the long table and
    // the button, whose bottom is taken as 30 below its top.
    finishContent(std::max(top + nonPresortHeight, buttonY + 30) + 12);
}

void TrateDlogb::nonPresortedPanel(int top)
{
    // Half pounds up to 5 lb, then whole pounds, which are every other row of the table.
    QFrame* nonPresort = pricePanel(content(), QStringLiteral("NonPresortPanel"),
                                    QStringLiteral("Non-Presorted Parcels (1-299 pieces)"),
                                    QRect(24, top, nonPresortWidth, nonPresortHeight));
    caption(nonPresort, QStringLiteral("Weight not"), QRect(12, nonPresortGroupY, weightCaptionWidth, captionHeight),
            Qt::AlignRight | Qt::AlignVCenter);
    caption(nonPresort, QStringLiteral("over (lbs.):"),
            QRect(12, nonPresortColumnY, weightCaptionWidth, captionHeight), Qt::AlignRight | Qt::AlignVCenter);
    caption(nonPresort, QStringLiteral("Zone"), QRect(zonesX, nonPresortGroupY, 7 * columnPitch - 4, captionHeight),
            Qt::AlignCenter, true);
    // The first nine rows go in half pounds and so match the table row for row. The index function
    // below relies on there being exactly nine.
    QStringList weights{QStringLiteral("1"),   QStringLiteral("1.5"), QStringLiteral("2"),
                        QStringLiteral("2.5"), QStringLiteral("3"),   QStringLiteral("3.5"),
                        QStringLiteral("4"),   QStringLiteral("4.5"), QStringLiteral("5")};
    for (int pounds = 6; pounds <= 15; ++pounds)
        weights.append(QString::number(pounds));
    rowCaptions(nonPresort, 12, nonPresortRowY, weightCaptionWidth, weights);
    const QStringList zones{QStringLiteral("1-2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                            QStringLiteral("6"),   QStringLiteral("7"), QStringLiteral("8-9")};
    // A table row has eight entries, of which the first is not shown, hence the + 1. Rows 0 to 8
    // map directly; from 6 lb on every second table row is skipped. The 1 lb price for zones 1-2
    // is at 1, the 6 lb price (r = 9, table row 10) at 81, and the 15 lb price for zones 8-9 (r =
    // 18, table row 28) at 8 * 28 + 6 + 1 = 231.
    cellGrid(nonPresort, zonesX, nonPresortColumnY, QString(), QStringLiteral("Non-Presorted"), weights, zones,
             prices().bpmNonPresortPrices, [](int r, int c) {
                 const int tableRow = r < 9 ? r : 10 + 2 * (r - 9);
                 return 8 * tableRow + c + 1;
             });
}

void TrateDlogb::presortedPartCaptions(QWidget* presorted, int y, const QString& title, const QString& left)
{
    caption(presorted, title, QRect(12, y, presortWidth - 24, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, true);
    caption(presorted, QStringLiteral("Flats"), QRect(flatsX, y + captionHeight, 3 * columnPitch - 4, captionHeight),
            Qt::AlignCenter, true);
    caption(presorted, QStringLiteral("Parcels"),
            QRect(parcelsX, y + captionHeight, 3 * columnPitch - 4, captionHeight), Qt::AlignCenter, true);
    // Two caption lines high and aligned to the bottom, so that its text ends level with the entry
    // names above the cells.
    caption(presorted, left, QRect(12, y + captionHeight, presortCaptionWidth, 2 * captionHeight),
            Qt::AlignRight | Qt::AlignBottom, false, true);
}

void TrateDlogb::presortedPiecePrices(QWidget* presorted)
{
    presortedPartCaptions(presorted, pieceY, QStringLiteral("Piece Prices"), QStringLiteral("Entry Discount"));
    // The grid starts at the third caption line, since it draws the entry names itself. A list
    // with one empty name gives a single row without a caption, and the column is the index, 0 to
    // 2.
    cellGrid(presorted, flatsX, pieceY + 2 * captionHeight, QString(), QStringLiteral("Piece Prices/Flats"),
             {QString()}, entries, prices().bpmFlatPiecePrices, [](int, int c) { return c; });
    cellGrid(presorted, parcelsX, pieceY + 2 * captionHeight, QString(), QStringLiteral("Piece Prices/Parcels"),
             {QString()}, entries, prices().bpmParcelPiecePrices, [](int, int c) { return c; });
}

void TrateDlogb::presortedPoundPrices(QWidget* presorted)
{
    // Farther zones have no price for entry at the destination: a DNDC entry has prices up to
    // zone 5 and a DSCF entry in zones 1-2 only.
    presortedPartCaptions(presorted, poundY, QStringLiteral("Plus Pound Prices"), QStringLiteral("Zone"));
    const QStringList poundZones{QStringLiteral("1 or 2"), QStringLiteral("3"), QStringLiteral("4"),
                                 QStringLiteral("5"),      QStringLiteral("6"), QStringLiteral("7"),
                                 QStringLiteral("8 or 9")};
    // Both grids below start one caption height higher, to make room for the entry names, so that
    // their first cells line up with these zone captions.
    const int poundRowY = poundY + 3 * captionHeight;
    rowCaptions(presorted, 12, poundRowY, presortCaptionWidth, poundZones);
    // Gives the table index for a zone row and an entry column, or -1 where there is no price.
    // Each entry has a block of eight whose first place is not shown: None reads 1 to 7, DNDC 9 to
    // 12 and DSCF only 17. Zone 5 with DNDC is row 3 and gives 8 + 3 + 1 = 12; zone 6 is row 4,
    // past the last row 3, and gives -1.
    const auto poundEntry = [](int zoneRow, int entryColumn) {
        constexpr int lastZoneRow[] = {6, 3, 0};  // None, DNDC, DSCF
        return zoneRow <= lastZoneRow[entryColumn] ? 8 * entryColumn + zoneRow + 1 : -1;
    };
    cellGrid(presorted, flatsX, poundRowY - captionHeight, QString(), QStringLiteral("Plus Pound Prices/Flats"),
             poundZones, entries, prices().bpmFlatPoundPrices, poundEntry);
    cellGrid(presorted, parcelsX, poundRowY - captionHeight, QString(), QStringLiteral("Plus Pound Prices/Parcels"),
             poundZones, entries, prices().bpmParcelPoundPrices, poundEntry);
}

void TrateDlogb::presortedNotes(QWidget* presorted)
{
    // The discount is kept in the flat piece table, at index 3, right after the three entry
    // prices. A fourth entry column would therefore show the discount as a price.
    captionedCell(presorted, 12, discountY, presortWidth - 12 - cellWidth - 18,
                  QStringLiteral("Discount for Full Service IMBs (flats only - per piece):"),
                  prices().bpmFlatPiecePrices, 3, QString(), QString(), 2);
    caption(presorted,
            QStringLiteral("Pieces weighing less than 1 pound each are charged as if they each weigh 1 pound."),
            QRect(12, noteY, presortWidth - 24, 40), Qt::AlignLeft | Qt::AlignVCenter, false, true)
        ->setObjectName(QStringLiteral("onePoundNote"));
}

} // namespace app
