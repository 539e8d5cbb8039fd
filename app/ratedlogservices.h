#pragma once
// The fees of the extra services: confirmation services, insurance and Registered Mail by value.
#include "app/pricedlog.h"

namespace app {

class TrateDlogServices : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlogServices(const jobdata::PriceTables& prices, QWidget* parent = nullptr);
};

} // namespace app
