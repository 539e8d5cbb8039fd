#pragma once
// First-Class Mail presort prices of postcards, letters and flats, First-Class Package Service by
// weight, and the discount and surcharges that go with them.
#include "app/pricedlog.h"

namespace app {

class TrateDlogf : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlogf(QWidget* parent = nullptr);
};

} // namespace app
