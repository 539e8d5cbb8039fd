/*
 * Lays out the prices for lightweight Marketing Mail pieces as two halves of the same shape,
 * commercial above nonprofit, with a panel each for letters, flats and parcels. One routine builds
 * both: the block number, 0 or 1, picks the titles and shifts the table entries, and the height it
 * returns tells the constructor where to go on. The cells are bound to entries here and get their
 * texts from the base class when the dialog is shown. The Heavier button closes the dialog with a
 * result on which the menu command opens the next page.
 */
#include "app/ratedlog1.h"

#include "forms/widgets.h"

#include <QLabel>
#include <QPushButton>

namespace app {

namespace {

// The order matters: the position in this list is the row number r in the entry formulas below.
// The texts also become part of the cells' object names.
const QStringList entryRows{QStringLiteral("None"), QStringLiteral("DNDC"), QStringLiteral("DSCF")};

} // namespace

TrateDlog1::TrateDlog1(const jobdata::PriceTables& prices, QWidget* parent)
    : TPriceDlog(prices, QStringLiteral("rateDlog1"), QStringLiteral("Marketing Mail Postage Prices - Lightweight Pieces"),
                 parent)
{
    int y = 56;
    y += buildHalf(0, y) + 16;
    // A half is 496 high, so the second starts at 56 + 496 + 16 = 568 and the buttons stand at 568
    // + 496 + 12 = 1076. The content is then 1122 high, more than the client height of 630, so it
    // scrolls and the buttons go to the band at the window's foot.
    y += buildHalf(1, y) + 12;

    HeavierBtn = bottomButton(QStringLiteral("HeavierBtn"), QStringLiteral("Heavier"), 714, y);
    CancelBtn = bottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 830, y);
    connect(HeavierBtn, &QPushButton::clicked, this, [this] { done(heavierResult); });
    connect(CancelBtn, &QPushButton::clicked, this, &TPriceDlog::CancelBtnClick);
    finishContent(y + 46);
}

int TrateDlog1::buildHalf(int block, int top)
{
    const QString half = block == 0 ? QStringLiteral("commercial") : QStringLiteral("nonprofit");
    // The nonprofit half gets null here, so Subheading keeps pointing to the commercial title.
    if (QLabel* title = mailerHalfTitle(block, top))
        Subheading = title;
    int y = top + 32;
    const int panelWidth = contentWidth - 48;
    // Inside each panel: the part captions, the column captions, then the three entry rows.
    constexpr int partY = 32;
    constexpr int columnY = 50;
    // Has to equal the y at which cellGrid starts its cells, columnY plus the caption height, or
    // the row captions drift from their rows. It comes to 68, and the panel to 68 + 3 * 24 + 8 =
    // 148.
    constexpr int rowY = columnY + captionHeight;
    constexpr int panelHeight = rowY + 3 * rowPitch + 8;
    constexpr int rowCaptionX = 12;
    constexpr int rowCaptionWidth = 70;
    constexpr int firstPartX = rowCaptionX + rowCaptionWidth + 14;
    constexpr int partGap = 24;
    const int fourColumns = 4 * columnPitch;
    const auto grid = [&](QWidget* panel, int x, const QString& part, const QString& partCaption,
                          const QStringList& columns, const jobdata::PriceTable& table,
                          const std::function<int(int, int)>& entryOf) {
        // Four columns give 4 * 54 - 4 = 212, from the left edge of the first cell to the right
        // edge of the last, so the part's caption is centred over its cells.
        caption(panel, partCaption, QRect(x, partY, int(columns.size()) * columnPitch - 4, captionHeight),
                Qt::AlignCenter, true);
        cellGrid(panel, x, columnY, half, part, entryRows, columns, table, entryOf);
    };
    const auto entryCaptions = [&](QWidget* panel) {
        caption(panel, QStringLiteral("Entry Disc."), QRect(rowCaptionX, columnY, rowCaptionWidth, captionHeight),
                Qt::AlignRight | Qt::AlignVCenter, true);
        rowCaptions(panel, rowCaptionX, rowY, rowCaptionWidth, entryRows);
    };
    // Each half has 40 entries' room, four to a row: nonprofit, DSCF, 5-dg is 40 + 4 * 2 + 3 = 51.
    const auto sortEntry = [block](int r, int c) { return 40 * block + 4 * r + c; };
    const QStringList adcColumns{QStringLiteral("Mixed"), QStringLiteral("ADC"), QStringLiteral("3-dg"),
                                 QStringLiteral("5-dg")};
    const QStringList aadcColumns{QStringLiteral("Mixed"), QStringLiteral("AADC"), QStringLiteral("3-dg"),
                                  QStringLiteral("5-dg")};
    const QStringList parcelColumns{QStringLiteral("Mixed"), QStringLiteral("NDC"), QStringLiteral("SCF"),
                                    QStringLiteral("5-dg")};

    // Letters: machinable (two columns), barcoded (no 3-digit price), nonmachinable.
    QFrame* letters = pricePanel(content(), half + QStringLiteral("LetterPanel"),
                                 QStringLiteral("Letter-Size Per Piece Prices"),
                                 QRect(24, y, panelWidth, panelHeight));
    entryCaptions(letters);
    int x = firstPartX;
    // This table has two columns and 20 entries' room for a half, so sortEntry does not fit it:
    // nonprofit, DSCF, AADC is 20 + 2 * 2 + 1 = 25.
    grid(letters, x, QStringLiteral("Letter/Machinable"), QStringLiteral("Machinable"),
         {QStringLiteral("Mixed"), QStringLiteral("AADC")}, prices().mmLetterMachPrices,
         [block](int r, int c) { return 20 * block + 2 * r + c; });
    x += 2 * columnPitch + partGap;
    grid(letters, x, QStringLiteral("Letter/Barcoded"), QStringLiteral("Barcoded"), aadcColumns,
         prices().mmLetterBarcodedPrices, [&](int r, int c) { return c == 2 ? -1 : sortEntry(r, c); });
    x += fourColumns + partGap;
    grid(letters, x, QStringLiteral("Letter/Nonmachinable"), QStringLiteral("Nonmachinable 4 oz. or less"),
         aadcColumns, prices().mmLetterNonmachPrices, sortEntry);
    x += fourColumns + partGap;
    // The width left for the caption is 914 - 708 - 50 - 18 = 138, which puts the cell at 852 and
    // ends it 12 points before the panel's edge. Its entry, 12 or 52, comes right after the twelve
    // sort prices of the half.
    captionedCell(letters, x, rowY, panelWidth - x - cellWidth - 18,
                  QStringLiteral("Discount for Full Service IMBs (Letters or Flats):"), prices().mmLetterBarcodedPrices,
                  12 + 40 * block, half, QStringLiteral("Letter"), 3);
    y += panelHeight + 10;

    // Flats.
    QFrame* flats = pricePanel(content(), half + QStringLiteral("FlatPanel"),
                               QStringLiteral("Flat-Size Per Piece Prices - 4 oz. or less"),
                               QRect(24, y, panelWidth, panelHeight));
    entryCaptions(flats);
    x = firstPartX;
    grid(flats, x, QStringLiteral("Flat/Nonbarcoded"), QStringLiteral("Nonbarcoded"), adcColumns,
         prices().mmFlatNonbarcodedPrices, sortEntry);
    x += fourColumns + partGap;
    grid(flats, x, QStringLiteral("Flat/Barcoded"), QStringLiteral("Barcoded"), adcColumns,
         prices().mmFlatBarcodedPrices, sortEntry);
    y += panelHeight + 10;

    // Parcels: Marketing parcels, and other parcels for nonprofit mailers only.
    QFrame* parcels = pricePanel(content(), half + QStringLiteral("ParcelPanel"),
                                 QStringLiteral("Parcel Per Piece Prices - 3.3 oz. or less"),
                                 QRect(24, y, panelWidth, panelHeight));
    entryCaptions(parcels);
    x = firstPartX;
    grid(parcels, x, QStringLiteral("Parcel/Marketing Parcels"), QStringLiteral("Marketing Parcels"), parcelColumns,
         prices().mmParcelPrices, sortEntry);
    x += fourColumns + partGap;
    // The text fills the place of the irregular parcel prices, and x moves on by the same amount
    // in both halves, so the surcharge after it stands in the same spot.
    if (block == 0) {
        caption(parcels, otherParcelsText(), QRect(x, partY, fourColumns + 20, panelHeight - partY - 8),
                Qt::AlignLeft | Qt::AlignVCenter, false, true)
            ->setObjectName(QStringLiteral("otherParcelsText"));
    } else {
        grid(parcels, x, QStringLiteral("Parcel/Irregular Parcels"), QStringLiteral("Irregular Parcels"),
             parcelColumns, prices().mmOtherParcelPrices, sortEntry);
    }
    x += fourColumns + partGap;
    // Read from the heavy-piece table, where the halves lie 70 entries apart: 49 for commercial,
    // 119 for nonprofit. The wider caption, 270, brings this cell to 852 as well, in line with the
    // discount cell of the letter panel.
    captionedCell(parcels, x, rowY, panelWidth - x - cellWidth - 18, QStringLiteral("Parcel Nonbarcode Surcharge:"),
                  prices().mmHeavyPrices, 49 + 70 * block, half, QStringLiteral("Parcel"), 2);
    y += panelHeight;
    // The height without a gap below: 32 for the title, three panels of 148 and two gaps of 10
    // make 496. The constructor adds its own spacing.
    return y - top;
}

} // namespace app
