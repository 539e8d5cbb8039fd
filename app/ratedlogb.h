#pragma once
// Bound Printed Matter prices: nonpresorted parcels by weight and zone, and presorted flats and
// parcels as a piece price plus a pound price by zone and entry.
#include "app/pricedlog.h"

namespace app {

class TrateDlogb : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlogb(QWidget* parent = nullptr);
};

} // namespace app
