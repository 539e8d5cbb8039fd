#pragma once
// Parcel Select Lightweight prices by weight, from the cheapest entry (5-digit at the destination
// SCF) on the left to mixed NDC on the right, and the fee for pieces without a compliant barcode.
#include "app/pricedlog.h"

namespace app {

class TrateDlogLtw : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlogLtw(const jobdata::PriceTables& prices, QWidget* parent = nullptr);
};

} // namespace app
