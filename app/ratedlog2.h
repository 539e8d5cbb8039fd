#pragma once
// Marketing Mail prices of the pieces heavier than 4 oz (letters, flats) or 3.3 oz (parcels): a
// piece price plus a pound price, for commercial mailers above and nonprofit mailers below.
// "Lighter" pages back to the lightweight pieces.
#include "app/pricedlog.h"

namespace app {

class TrateDlog2 : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlog2(const jobdata::PriceTables& prices, QWidget* parent = nullptr);

    QLabel* Subheading = nullptr;
    QPushButton* LighterBtn = nullptr;

private:
    // One half of the dialog, block 0 commercial or 1 nonprofit, from y on; returns its height.
    int buildHalf(int block, int y);
    // The panels of a half from y on, each returning its height.
    int letterPanel(const QString& half, int block, int y);
    int flatPanel(const QString& half, int block, int y);
    int parcelPanel(const QString& half, int block, int y);
    int otherParcelPanel(const QString& half, int block, int y);
    // The captions of the pound columns, level with the piece columns' captions at y.
    void poundCaptions(QWidget* panel, int y);
    // The group captions over the piece and the pound cells of a panel.
    void groupCaptions(QWidget* panel, int y, bool withPound);
    // One row of cells at y: its caption, the piece cells from `piece` on by column and, when
    // `pound` is not -1, "Plus" and the pound cells from `pound` on by entry row. With column
    // captions, those stand at y and the cells under them.
    void partRow(QWidget* panel, const QString& half, int y, const QString& part, const QString& row,
                 const QStringList& columns, int piece, int pound, bool columnCaptions);
};

} // namespace app
