#pragma once
// Marketing Mail prices of the pieces heavier than 4 oz (letters, flats) or 3.3 oz (parcels): a
// piece price plus a pound price, for commercial mailers above and nonprofit mailers below.
// "Lighter" pages back to the lightweight pieces.
#include "app/pricedlog.h"

namespace app {

class TrateDlog2 : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlog2(QWidget* parent = nullptr);

    QLabel* Subheading = nullptr;
    QPushButton* LighterBtn = nullptr;

private:
    // One half of the dialog, block 0 commercial or 1 nonprofit, from y on; returns its height.
    int buildHalf(int block, int y);
};

} // namespace app
