#include "app/ratedlog2.h"

#include "forms/widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace app {

namespace {

const QStringList entryColumns{QStringLiteral("None"), QStringLiteral("DNDC"), QStringLiteral("DSCF")};

// Where the parts of a panel stand: the row captions, the piece cells, the word between and the
// pound cells.
constexpr int rowCaptionX = 12;
constexpr int rowCaptionWidth = 110;
constexpr int pieceX = rowCaptionX + rowCaptionWidth + 10;
constexpr int plusX = pieceX + 4 * TPriceDlog::columnPitch;
constexpr int plusWidth = 76;
constexpr int poundX = plusX + plusWidth + 4;
constexpr int besideX = poundX + 3 * TPriceDlog::columnPitch + 16;
constexpr int groupY = 30;
constexpr int columnY = 48;
constexpr int firstRowY = columnY + TPriceDlog::captionHeight;

} // namespace

TrateDlog2::TrateDlog2(QWidget* parent)
    : TPriceDlog(QStringLiteral("rateDlog2"), QStringLiteral("Marketing Mail Postage Prices - Heavier Pieces"),
                 parent)
{
    int y = 56;
    y += buildHalf(0, y) + 16;
    y += buildHalf(1, y) + 12;

    LighterBtn = bottomButton(QStringLiteral("LighterBtn"), QStringLiteral("Lighter"), 714, y);
    CancelBtn = bottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 830, y);
    connect(LighterBtn, &QPushButton::clicked, this, [this] { done(lighterResult); });
    connect(CancelBtn, &QPushButton::clicked, this, &TPriceDlog::CancelBtnClick);
    finishContent(y + 46);
}

int TrateDlog2::buildHalf(int block, int top)
{
    const QString half = block == 0 ? QStringLiteral("commercial") : QStringLiteral("nonprofit");
    if (QLabel* title = mailerHalfTitle(block, top))
        Subheading = title;
    const int panelWidth = contentWidth - 48;
    const int heavy = 70 * block;  // the nonprofit groups of the heavy-piece table
    const QStringList adcColumns{QStringLiteral("Mixed"), QStringLiteral("ADC"), QStringLiteral("3-dg"),
                                 QStringLiteral("5-dg")};
    const QStringList ndcColumns{QStringLiteral("Mixed"), QStringLiteral("NDC"), QStringLiteral("SCF"),
                                 QStringLiteral("5-dg")};

    // The captions of the pound columns, level with the piece columns' captions at y.
    const auto poundCaptions = [&](QWidget* panel, int y) {
        caption(panel, QStringLiteral("Entry Disc.:"), QRect(plusX, y, plusWidth, captionHeight),
                Qt::AlignRight | Qt::AlignVCenter);
        for (int c = 0; c < entryColumns.size(); ++c)
            caption(panel, entryColumns[c], QRect(poundX + c * columnPitch - 2, y, cellWidth + 4, captionHeight),
                    Qt::AlignCenter);
    };
    // The group captions over the piece and the pound cells of a panel.
    const auto groupCaptions = [&](QWidget* panel, int y, bool withPound) {
        caption(panel, QStringLiteral("Per Pc:"), QRect(pieceX, y, 4 * columnPitch - 4, captionHeight),
                Qt::AlignCenter, true);
        if (withPound) {
            caption(panel, QStringLiteral("Per Pound:"), QRect(poundX, y, 3 * columnPitch - 4, captionHeight),
                    Qt::AlignCenter, true);
            poundCaptions(panel, y + captionHeight);
        }
    };
    // One row of cells at y: its caption, the piece cells from `piece` on by column and, when
    // `pound` is not -1, "Plus" and the pound cells from `pound` on by entry row. With column
    // captions, those stand at y and the cells under them.
    const auto partRow = [&](QWidget* panel, int y, const QString& part, const QString& row,
                             const QStringList& columns, int piece, int pound, bool columnCaptions) {
        const int cellY = columnCaptions ? y + captionHeight : y;
        if (!row.isEmpty())
            caption(panel, row, QRect(rowCaptionX, cellY, rowCaptionWidth, cellHeight),
                    Qt::AlignRight | Qt::AlignVCenter, true);
        cellGrid(panel, pieceX, y, half, part, {row}, columns, jobdata::mmHeavyPrices,
                 [piece](int, int c) { return piece + c; }, columnCaptions);
        if (pound >= 0) {
            caption(panel, QStringLiteral("Plus"), QRect(plusX, cellY, plusWidth, cellHeight), Qt::AlignCenter);
            cellGrid(panel, poundX, cellY, half, part, {row}, entryColumns, jobdata::mmHeavyPrices,
                     [pound](int, int c) { return pound + c; }, false);
        }
    };

    int y = top + 32;

    // Letters: nonmachinable letters are the only letters above 4 oz.
    constexpr int letterHeight = firstRowY + rowPitch + rowPitch + 8;
    QFrame* letters = pricePanel(content(), half + QStringLiteral("LetterPanel"),
                                 QStringLiteral("Letter-Size  - heavier than 4 oz."),
                                 QRect(24, y, panelWidth, letterHeight));
    groupCaptions(letters, groupY, true);
    partRow(letters, columnY, QStringLiteral("Letter"), QStringLiteral("Nonmachinable"), adcColumns, 14 + heavy,
            18 + heavy, true);
    captionedCell(letters, rowCaptionX, firstRowY + rowPitch + 2, 330,
                  QStringLiteral("Discount for Full Service IMBs (Letters or Flats):"), jobdata::mmLetterBarcodedPrices,
                  12 + 40 * block, half, QStringLiteral("Letter"));
    y += letterHeight + 10;

    // Flats: nonbarcoded flats pay the nonmachinable letter piece price; barcoded flats their own.
    constexpr int flatHeight = firstRowY + 2 * rowPitch + 6;
    QFrame* flats = pricePanel(content(), half + QStringLiteral("FlatPanel"),
                               QStringLiteral("Flat-Size - heavier than 4 oz."), QRect(24, y, panelWidth, flatHeight));
    groupCaptions(flats, groupY, true);
    partRow(flats, columnY, QStringLiteral("Flat"), QStringLiteral("Nonbarcoded"), adcColumns, 14 + heavy, -1, true);
    // The barcoded row stands under the same columns.
    partRow(flats, firstRowY + rowPitch, QStringLiteral("Flat"), QStringLiteral("Barcoded"), adcColumns, 7 + heavy,
            11 + heavy, false);
    caption(flats, QStringLiteral("Add either piece price to pound price"),
            QRect(besideX, firstRowY, panelWidth - besideX - 12, 2 * rowPitch - 4), Qt::AlignLeft | Qt::AlignVCenter,
            false, true);
    y += flatHeight + 10;

    // Marketing parcels.
    constexpr int parcelHeight = firstRowY + rowPitch + 6;
    QFrame* parcels = pricePanel(content(), half + QStringLiteral("ParcelPanel"),
                                 block == 0 ? QStringLiteral("Marketing Parcels - heavier than 3.3 oz.")
                                            : QStringLiteral("Marketing Parcels"),
                                 QRect(24, y, panelWidth, parcelHeight));
    groupCaptions(parcels, groupY, true);
    partRow(parcels, columnY, QStringLiteral("Marketing Parcels"), QString(), ndcColumns, 28 + heavy, 32 + heavy,
            true);
    captionedCell(parcels, besideX, firstRowY, panelWidth - besideX - cellWidth - 18,
                  QStringLiteral("Parcel Nonbarcode Surcharge:"), jobdata::mmHeavyPrices, 49 + heavy, half,
                  QStringLiteral("Marketing Parcels"));
    y += parcelHeight + 10;

    // Other parcels: nonprofit mailers only.
    const QString otherTitle = QStringLiteral("Other Parcels - heavier than 3.3 oz.");
    if (block == 0) {
        constexpr int textHeight = 76;
        QFrame* other = pricePanel(content(), half + QStringLiteral("OtherPanel"), otherTitle,
                                   QRect(24, y, panelWidth, textHeight));
        caption(other, otherParcelsText(), QRect(rowCaptionX, 30, panelWidth - 24, textHeight - 36),
                Qt::AlignLeft | Qt::AlignVCenter, false, true)
            ->setObjectName(QStringLiteral("otherParcelsText"));
        y += textHeight;
    } else {
        const int irregularY = firstRowY + rowPitch + 4;  // the irregular parcels' column captions
        const int otherHeight = irregularY + captionHeight + rowPitch + 6;
        QFrame* other = pricePanel(content(), half + QStringLiteral("OtherPanel"), otherTitle,
                                   QRect(24, y, panelWidth, otherHeight));
        groupCaptions(other, groupY, false);
        // Machinable parcels have no SCF price.
        partRow(other, columnY, QStringLiteral("Other Parcels"), QStringLiteral("Machinable"),
                {QStringLiteral("Mixed"), QStringLiteral("NDC"), QString(), QStringLiteral("5-dg")}, 112, -1, true);
        caption(other, QStringLiteral("Per Pound:"), QRect(poundX, irregularY - captionHeight, 3 * columnPitch - 4,
                                                            captionHeight),
                Qt::AlignCenter, true);
        poundCaptions(other, irregularY);
        partRow(other, irregularY, QStringLiteral("Other Parcels"), QStringLiteral("Irregular"), ndcColumns, 105, 109,
                true);
        caption(other, QStringLiteral("Add either piece price to pound price"),
                QRect(besideX, irregularY + captionHeight, panelWidth - besideX - 12, cellHeight),
                Qt::AlignLeft | Qt::AlignVCenter, false, true);
        y += otherHeight;
    }
    return y - top;
}

} // namespace app
