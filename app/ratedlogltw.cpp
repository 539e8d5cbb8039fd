/*
 * Lays out the Parcel Select Lightweight prices as one centred panel with sixteen weight rows and
 * seven price columns in four groups. Everything is done in the constructor: a local function
 * draws one group and moves x on to the next, so the order of its calls is the order on screen.
 */
#include "app/ratedlogltw.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace app {

TrateDlogLtw::TrateDlogLtw(const jobdata::PriceTables& prices, QWidget* parent)
    : TPriceDlog(prices, QStringLiteral("rateDlogLtw"), QStringLiteral("Parcel Select Lightweight Postage Prices"), parent)
{
    constexpr int top = 56;
    constexpr int groupY = 34;
    constexpr int columnY = groupY + captionHeight + 2;
    constexpr int rowY = columnY + captionHeight;
    constexpr int rowCaptionWidth = 80;
    constexpr int firstX = 12 + rowCaptionWidth + 16;
    constexpr int groupGap = 16;
    constexpr int panelWidth = 640;
    // Sixteen rows have to match the weights listed below; the 44 leaves room for the fee line
    // under them.
    constexpr int panelHeight = rowY + 16 * rowPitch + 44;
    QFrame* panel = pricePanel(content(), QStringLiteral("LtwPanel"),
                                QStringLiteral("Parcel Select Lightweight"),
                                QRect((contentWidth - panelWidth) / 2, top, panelWidth, panelHeight));
    caption(panel, QStringLiteral("Weight not"), QRect(12, groupY, rowCaptionWidth, captionHeight),
            Qt::AlignRight | Qt::AlignVCenter);
    caption(panel, QStringLiteral("over (oz.):"), QRect(12, columnY, rowCaptionWidth, captionHeight),
            Qt::AlignRight | Qt::AlignVCenter);
    QStringList rows;
    for (int n = 1; n <= 15; ++n)
        rows.append(QString::number(n));
    rows.append(QStringLiteral("15.999"));
    rowCaptions(panel, 12, rowY, rowCaptionWidth, rows);

    // The table's seven columns run from MNDC to 5-digit/DSCF; shown the other way round. `first`
    // is the table column of the group's leftmost cell.
    int x = firstX;
    // x is captured by reference and moved on by each call, while `first` is copied into the index
    // function. A row holds seven entries and columns count down from `first`: with 6, the 1 ounce
    // row reads 6 for DSCF and 5 for DNDC, and the 2 ounce row 13 and 12.
    const auto group = [&](const QString& name, const QStringList& entries, int first) {
        caption(panel, name, QRect(x, groupY, int(entries.size()) * columnPitch - 4, captionHeight), Qt::AlignCenter,
                true);
        cellGrid(panel, x, columnY, QString(), name, rows, entries, prices.pslwPrices,
                 [first](int s, int c) { return 7 * s + first - c; });
        x += int(entries.size()) * columnPitch + groupGap;
    };
    // The groups start at 6, 4, 2 and 0, each lower by the number of columns before it, so
    // together they show every table column once.
    group(QStringLiteral("5-Digit"), {QStringLiteral("DSCF"), QStringLiteral("DNDC")}, 6);
    group(QStringLiteral("SCF"), {QStringLiteral("DSCF"), QStringLiteral("DNDC")}, 4);
    group(QStringLiteral("NDC"), {QStringLiteral("DNDC"), QStringLiteral("None")}, 2);
    group(QStringLiteral("MNDC"), {QStringLiteral("None")}, 0);

    // The last weight row ends at 7 * 15 + 6 = 111, and the fee is the entry after it.
    captionedCell(panel, 12, rowY + 16 * rowPitch + 12, 200, QStringLiteral("IMpb Noncompliant Fee:"),
                  prices.pslwPrices, 112, QString(), QString());

    const int buttonY = top + panelHeight + 12;
    CancelBtn = bottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 830, buttonY);
    connect(CancelBtn, &QPushButton::clicked, this, &TPriceDlog::CancelBtnClick);
    finishContent(buttonY + 46);
}

} // namespace app
