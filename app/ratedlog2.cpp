/*
 * Lays out the heavier-piece prices as two stacked halves, commercial above nonprofit, and binds
 * each cell to an index in a price table. The constructor calls buildHalf once per block, and
 * buildHalf stacks four panels. Each panel returns its height, so the next panel, the second half
 * and the buttons find their place from the running y. The panels build their rows with partRow,
 * which turns a base index and a column into a table index. Index bases and column lists therefore
 * have to change together.
 */
#include "app/ratedlog2.h"

#include "forms/widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace app {

namespace {

// The order is that of the table: the column number is added to the pound base, so None, DNDC and
// DSCF read base + 0, + 1 and + 2. Like the other lists here, this one is filled during static
// initialization, so no dialog may be constructed from another file's static initializer.
const QStringList entryColumns{QStringLiteral("None"), QStringLiteral("DNDC"), QStringLiteral("DSCF")};
const QStringList adcColumns{QStringLiteral("Mixed"), QStringLiteral("ADC"), QStringLiteral("3-dg"),
                             QStringLiteral("5-dg")};
const QStringList ndcColumns{QStringLiteral("Mixed"), QStringLiteral("NDC"), QStringLiteral("SCF"),
                             QStringLiteral("5-dg")};

// Where the parts of a panel stand: the row captions, the piece cells, the word between and the
// pound cells.
constexpr int rowCaptionX = 12;
constexpr int rowCaptionWidth = 110;
constexpr int pieceX = rowCaptionX + rowCaptionWidth + 10;
// Leaves room for four piece columns, the length of adcColumns and ndcColumns. A fifth column
// would run into "Plus" and the pound cells.
constexpr int plusX = pieceX + 4 * TPriceDlog::columnPitch;
constexpr int plusWidth = 76;
constexpr int poundX = plusX + plusWidth + 4;
// The space right of the three pound columns, used for the notes and for the parcel surcharge.
constexpr int besideX = poundX + 3 * TPriceDlog::columnPitch + 16;
constexpr int groupY = 30;
constexpr int columnY = 48;
constexpr int firstRowY = columnY + TPriceDlog::captionHeight;
constexpr int panelWidth = TPriceDlog::contentWidth - 48;

// Where a half's groups start in the heavy-piece table: the nonprofit groups follow the commercial.
constexpr int heavyGroups(int block)
{
    // A piece row and its pound row take seven entries together, four piece prices and then three
    // pound prices. Barcoded flats are at 7 to 13 for commercial mailers and at 77 to 83 for
    // nonprofit ones.
    return 70 * block;
}

} // namespace

TrateDlog2::TrateDlog2(const jobdata::PriceTables& prices, QWidget* parent)
    : TPriceDlog(prices, QStringLiteral("rateDlog2"), QStringLiteral("Marketing Mail Postage Prices - Heavier Pieces"),
                 parent)
{
    // y is the running top edge. The nonprofit half can be placed only after the commercial half
    // has returned its height, and the buttons only after both.
    int y = 56;
    y += buildHalf(0, y) + 16;
    y += buildHalf(1, y) + 12;

    LighterBtn = bottomButton(QStringLiteral("LighterBtn"), QStringLiteral("Lighter"), 714, y);
    CancelBtn = bottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 830, y);
    // The handler opens no other dialog itself; it passes lighterResult to done(), which tells
    // this way out from Cancel.
    connect(LighterBtn, &QPushButton::clicked, this, [this] { done(lighterResult); });
    connect(CancelBtn, &QPushButton::clicked, this, &TPriceDlog::CancelBtnClick);
    finishContent(y + 46);
}

int TrateDlog2::buildHalf(int block, int top)
{
    // Goes into the panel names and to the cells, and so keeps the two halves apart where they use
    // the same part and row names.
    const QString half = block == 0 ? QStringLiteral("commercial") : QStringLiteral("nonprofit");
    // A null title leaves Subheading as it was, so a half without one cannot clear the label the
    // other half has set.
    if (QLabel* title = mailerHalfTitle(block, top))
        Subheading = title;
    int y = top + 32;
    y += letterPanel(half, block, y) + 10;
    y += flatPanel(half, block, y) + 10;
    y += parcelPanel(half, block, y) + 10;
    y += otherParcelPanel(half, block, y);
    return y - top;
}

void TrateDlog2::poundCaptions(QWidget* panel, int y)
{
    caption(panel, QStringLiteral("Entry Disc.:"), QRect(plusX, y, plusWidth, captionHeight),
            Qt::AlignRight | Qt::AlignVCenter);
    // Each caption is two pixels wider than its cell on either side, which keeps it centred over
    // the cell.
    for (int c = 0; c < entryColumns.size(); ++c)
        caption(panel, entryColumns[c], QRect(poundX + c * columnPitch - 2, y, cellWidth + 4, captionHeight),
                Qt::AlignCenter);
}

void TrateDlog2::groupCaptions(QWidget* panel, int y, bool withPound)
{
    caption(panel, QStringLiteral("Per Pc:"), QRect(pieceX, y, 4 * columnPitch - 4, captionHeight), Qt::AlignCenter,
            true);
    if (withPound) {
        caption(panel, QStringLiteral("Per Pound:"), QRect(poundX, y, 3 * columnPitch - 4, captionHeight),
                Qt::AlignCenter, true);
        // The entry captions go one caption height below the group captions. To be level with the
        // piece captions, groupY + captionHeight has to equal columnY, so with 30 and 48 the
        // height has to be 18.
        poundCaptions(panel, y + captionHeight);
    }
}

void TrateDlog2::partRow(QWidget* panel, const QString& half, int y, const QString& part, const QString& row,
                         const QStringList& columns, int piece, int pound, bool columnCaptions)
{
    // Row caption, "Plus" and pound cells follow the piece cells, which move down one caption
    // height when column captions are drawn. A row without captions starts at y itself.
    const int cellY = columnCaptions ? y + captionHeight : y;
    if (!row.isEmpty())
        caption(panel, row, QRect(rowCaptionX, cellY, rowCaptionWidth, cellHeight), Qt::AlignRight | Qt::AlignVCenter,
                true);
    // {row} is a list of one entry even when the row name is empty, so the grid still has one row.
    // The index function can therefore ignore the row number: base 14 gives 14 to 17 over the four
    // columns.
    cellGrid(panel, pieceX, y, half, part, {row}, columns, prices().mmHeavyPrices,
             [piece](int, int c) { return piece + c; }, columnCaptions);
    if (pound >= 0) {
        caption(panel, QStringLiteral("Plus"), QRect(plusX, cellY, plusWidth, cellHeight), Qt::AlignCenter);
        // Starts at cellY without captions of its own, because poundCaptions has already drawn
        // them higher up.
        cellGrid(panel, poundX, cellY, half, part, {row}, entryColumns, prices().mmHeavyPrices,
                 [pound](int, int c) { return pound + c; }, false);
    }
}

int TrateDlog2::letterPanel(const QString& half, int block, int y)
{
    // Nonmachinable letters are the only letters above 4 oz.
    constexpr int height = firstRowY + rowPitch + rowPitch + 8;
    // The half leads the name, giving "commercialLetterPanel" and "nonprofitLetterPanel", so the
    // two halves never share a panel name.
    QFrame* letters = pricePanel(content(), half + QStringLiteral("LetterPanel"),
                                 QStringLiteral("Letter-Size  - heavier than 4 oz."), QRect(24, y, panelWidth, height));
    groupCaptions(letters, groupY, true);
    // Piece prices come from 14 to 17 and pound prices from 18 to 20; for nonprofit mailers from
    // 84 to 87 and 88 to 90.
    partRow(letters, half, columnY, QStringLiteral("Letter"), QStringLiteral("Nonmachinable"), adcColumns,
            14 + heavyGroups(block), 18 + heavyGroups(block), true);
    // This one cell reads the barcoded letter table, where the blocks are 40 entries apart and not
    // 70: index 12 for commercial and 52 for nonprofit.
    captionedCell(letters, rowCaptionX, firstRowY + rowPitch + 2, 330,
                  QStringLiteral("Discount for Full Service IMBs (Letters or Flats):"), prices().mmLetterBarcodedPrices,
                  12 + 40 * block, half, QStringLiteral("Letter"));
    return height;
}

int TrateDlog2::flatPanel(const QString& half, int block, int y)
{
    // Nonbarcoded flats pay the nonmachinable letter piece price; barcoded flats their own.
    constexpr int height = firstRowY + 2 * rowPitch + 6;
    QFrame* flats = pricePanel(content(), half + QStringLiteral("FlatPanel"),
                               QStringLiteral("Flat-Size - heavier than 4 oz."), QRect(24, y, panelWidth, height));
    groupCaptions(flats, groupY, true);
    // Shows the same entries as the nonmachinable letters. The -1 leaves out the pound cells,
    // since the barcoded row below carries the one set of pound prices, 11 to 13, for both rows.
    // That row starts at firstRowY + rowPitch without captions, so its cells fall right under
    // these.
    partRow(flats, half, columnY, QStringLiteral("Flat"), QStringLiteral("Nonbarcoded"), adcColumns,
            14 + heavyGroups(block), -1, true);
    // The barcoded row stands under the same columns.
    partRow(flats, half, firstRowY + rowPitch, QStringLiteral("Flat"), QStringLiteral("Barcoded"), adcColumns,
            7 + heavyGroups(block), 11 + heavyGroups(block), false);
    caption(flats, QStringLiteral("Add either piece price to pound price"),
            QRect(besideX, firstRowY, panelWidth - besideX - 12, 2 * rowPitch - 4), Qt::AlignLeft | Qt::AlignVCenter,
            false, true);
    return height;
}

int TrateDlog2::parcelPanel(const QString& half, int block, int y)
{
    constexpr int height = firstRowY + rowPitch + 6;
    QFrame* parcels = pricePanel(content(), half + QStringLiteral("ParcelPanel"),
                                 block == 0 ? QStringLiteral("Marketing Parcels - heavier than 3.3 oz.")
                                            : QStringLiteral("Marketing Parcels"),
                                 QRect(24, y, panelWidth, height));
    groupCaptions(parcels, groupY, true);
    // The empty row name drops the caption but keeps the cells: pieces at 28 to 31 and pounds at
    // 32 to 34, or 98 to 101 and 102 to 104 for nonprofit mailers.
    partRow(parcels, half, columnY, QStringLiteral("Marketing Parcels"), QString(), ndcColumns,
            28 + heavyGroups(block), 32 + heavyGroups(block), true);
    // A single entry outside the piece and pound groups, 49 for commercial and 119 for nonprofit.
    // The caption width is what remains beside the pound cells once the cell itself is taken off.
    captionedCell(parcels, besideX, firstRowY, panelWidth - besideX - cellWidth - 18,
                  QStringLiteral("Parcel Nonbarcode Surcharge:"), prices().mmHeavyPrices, 49 + heavyGroups(block), half,
                  QStringLiteral("Marketing Parcels"));
    return height;
}

int TrateDlog2::otherParcelPanel(const QString& half, int block, int y)
{
    // Prices for other parcels are for nonprofit mailers only; commercial mailers read why.
    const QString title = QStringLiteral("Other Parcels - heavier than 3.3 oz.");
    // Returns early with a height of its own. The commercial half is shorter for it, which works
    // because buildHalf uses the returned height and assumes no equal halves.
    if (block == 0) {
        constexpr int height = 76;
        QFrame* other = pricePanel(content(), half + QStringLiteral("OtherPanel"), title,
                                   QRect(24, y, panelWidth, height));
        caption(other, otherParcelsText(), QRect(rowCaptionX, 30, panelWidth - 24, height - 36),
                Qt::AlignLeft | Qt::AlignVCenter, false, true)
            ->setObjectName(QStringLiteral("otherParcelsText"));
        return height;
    }
    // Irregular parcels have an SCF column that machinable ones lack, so they get a second line of
    // column captions instead of sharing the first.
    const int irregularY = firstRowY + rowPitch + 4;  // the irregular parcels' column captions
    const int height = irregularY + captionHeight + rowPitch + 6;
    QFrame* other = pricePanel(content(), half + QStringLiteral("OtherPanel"), title, QRect(24, y, panelWidth, height));
    // No pound captions up here, because the machinable row has no pound cells. Its blank third
    // column name keeps 5-dg in the fourth column, at index 112 + 3 = 115.
    groupCaptions(other, groupY, false);
    // Machinable parcels have no SCF price.
    partRow(other, half, columnY, QStringLiteral("Other Parcels"), QStringLiteral("Machinable"),
            {QStringLiteral("Mixed"), QStringLiteral("NDC"), QString(), QStringLiteral("5-dg")}, 112, -1, true);
    // Stands beside the machinable row, in the space left free by its missing pound cells. Giving
    // that row pound prices would make them collide with this caption.
    caption(other, QStringLiteral("Per Pound:"),
            QRect(poundX, irregularY - captionHeight, 3 * columnPitch - 4, captionHeight), Qt::AlignCenter, true);
    poundCaptions(other, irregularY);
    // 105, 109 and the 112 above already point into the nonprofit block, so heavyGroups must not
    // be added. Only block 1 gets this far.
    partRow(other, half, irregularY, QStringLiteral("Other Parcels"), QStringLiteral("Irregular"), ndcColumns, 105,
            109, true);
    caption(other, QStringLiteral("Add either piece price to pound price"),
            QRect(besideX, irregularY + captionHeight, panelWidth - besideX - 12, cellHeight),
            Qt::AlignLeft | Qt::AlignVCenter, false, true);
    return height;
}

} // namespace app
