/*
 * Lays out the fees of the extra services as three panels side by side, each a column of captioned
 * price cells. One lambda builds every panel from a list of caption and entry number pairs, the
 * entry picking the price out of prices.extraServicePrices. Each call returns the y just below its
 * panel, and the constructor carries the largest of these forward to place the Cancel button and
 * end the content. Adding a row therefore moves the button and the dialog's end by itself.
 */
#include "app/ratedlogservices.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include <utility>
#include <vector>

namespace app {

TrateDlogServices::TrateDlogServices(const jobdata::PriceTables& prices, QWidget* parent)
    : TPriceDlog(prices, QStringLiteral("rateDlogServices"), QStringLiteral("Prices for Extra Parcel Services"), parent)
{
    using Rows = std::vector<std::pair<QString, int>>;
    constexpr int top = 56;
    constexpr int firstRowY = 36;
    constexpr int pitch = 44;  // room for a caption of two lines
    // A panel of captioned cells, one per row, under its title and an optional caption.
    const auto servicePanel = [&](const QString& name, const QString& title, const QString& over, int x, int width,
                                  const Rows& rows) {
        // A caption over the cells pushes the first row down by its own height plus 4; without one
        // the rows begin at 36.
        const int y0 = over.isEmpty() ? firstRowY : firstRowY + captionHeight + 4;
        // The height follows the row count: eight rows without an upper caption give 36 + 8 * 44 +
        // 4 = 392.
        QFrame* frame = pricePanel(content(), name, title, QRect(x, top, width, y0 + int(rows.size()) * pitch + 4));
        if (!over.isEmpty())
            caption(frame, over, QRect(12, firstRowY, width - 24, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, true);
        int y = y0;
        for (const auto& [text, entry] : rows) {
            captionedCell(frame, 12, y, width - 12 - cellWidth - 18, text, prices.extraServicePrices, entry,
                          QString(), title, 2);
            y += pitch;
        }
        // QRect::bottom() is the last row of pixels inside the rectangle, so 1 is added to get the
        // first free one: top 56 and height 392 give 448.
        return frame->geometry().bottom() + 1;
    };

    // Rows appear in the order listed, not by entry number, so 26 stands before 25 here. An entry
    // must keep matching its caption when rows are moved.
    int bottom = servicePanel(QStringLiteral("ConfirmationPanel"), QStringLiteral("Confirmation"), QString(), 24, 400,
                              {{QStringLiteral("Certified Mail:"), 0},
                               {QStringLiteral("Certified Mail, Restricted Delivery:"), 1},
                               {QStringLiteral("Return Receipt:"), 24},
                               {QStringLiteral("Rtn. Rcpt. for Merchandise:"), 26},
                               {QStringLiteral("Rtn. Rcpt. Electronic:"), 25},
                               {QStringLiteral("Restricted Delivery:"), 16},
                               {QStringLiteral("Signature Confirmation:"), 32},
                               {QStringLiteral("USPS Tracking - Marketing Mail: (free for other classes)"), 48}});
    const QString upTo = QStringLiteral("Value up to:");
    bottom = std::max(bottom, servicePanel(QStringLiteral("InsurancePanel"), QStringLiteral("Insurance"), upTo, 436,
                                           240,
                                           {{QStringLiteral("$50"), 8},
                                            {QStringLiteral("$100"), 9},
                                            {QStringLiteral("$200"), 10},
                                            {QStringLiteral("$300"), 11},
                                            {QStringLiteral("$400"), 12},
                                            {QStringLiteral("$500"), 13},
                                            {QStringLiteral("$600"), 14},
                                            {QStringLiteral("Each additional $100"), 15}}));
    bottom = std::max(bottom, servicePanel(QStringLiteral("RegisteredPanel"), QStringLiteral("Registered Mail"), upTo,
                                           688, 250,
                                           {{QStringLiteral("$0"), 40},
                                            {QStringLiteral("$100"), 41},
                                            {QStringLiteral("$500"), 42},
                                            {QStringLiteral("$1000"), 43},
                                            {QStringLiteral("Each additional $1000"), 44}}));

    // Placed from the running maximum, so it must come after the last panel.
    CancelBtn = bottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 830, bottom + 12);
    connect(CancelBtn, &QPushButton::clicked, this, &TPriceDlog::CancelBtnClick);
    finishContent(bottom + 12 + 46);
}

} // namespace app
