#pragma once
// Marketing Mail prices of the lightweight pieces: letters and flats of 4 oz or less, parcels of
// 3.3 oz or less, for commercial mailers above and nonprofit mailers below. "Heavier" pages to the
// heavier pieces.
#include "app/pricedlog.h"

namespace app {

class TrateDlog1 : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlog1(const jobdata::PriceTables& prices, QWidget* parent = nullptr);

    QLabel* Subheading = nullptr;
    QPushButton* HeavierBtn = nullptr;

private:
    // One half of the dialog, block 0 commercial or 1 nonprofit, from y on; returns its height.
    int buildHalf(int block, int y);
};

} // namespace app
