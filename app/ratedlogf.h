#pragma once
// First-Class Mail presort prices of postcards, letters and flats, First-Class Package Service by
// weight, and the discount and surcharges that go with them.
#include "app/pricedlog.h"

namespace app {

class TrateDlogf : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlogf(const jobdata::PriceTables& prices, QWidget* parent = nullptr);

private:
    // The panels, left to right: postcards, letters and the surcharges under each other, flats,
    // then packages.
    void postcardPanel();
    void letterPanel();
    void surchargePanel();
    void flatPanel();
    void packagePanel();
    // "Machinable" over the presort column and "Barcoded" over the sort columns.
    void groupCaptions(QWidget* panel, int sortColumns);
};

} // namespace app
