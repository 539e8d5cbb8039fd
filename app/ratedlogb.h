#pragma once
// Bound Printed Matter prices: nonpresorted parcels by weight and zone, and presorted flats and
// parcels as a piece price plus a pound price by zone and entry.
#include "app/pricedlog.h"

namespace app {

class TrateDlogb : public TPriceDlog {
    Q_OBJECT
public:
    explicit TrateDlogb(const jobdata::PriceTables& prices, QWidget* parent = nullptr);

private:
    // The nonpresorted parcels by weight and zone, in a panel of their own at the left.
    void nonPresortedPanel(int top);
    // The parts of the presorted panel: the piece prices, the pound prices by zone, the discount
    // and the one-pound note.
    void presortedPiecePrices(QWidget* presorted);
    void presortedPoundPrices(QWidget* presorted);
    void presortedNotes(QWidget* presorted);
    // A part's title, "Flats" and "Parcels" over their columns, and the caption left of the columns.
    void presortedPartCaptions(QWidget* presorted, int y, const QString& title, const QString& left);
};

} // namespace app
