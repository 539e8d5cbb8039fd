/*
 * Turns a 34-digit tracking number into the text and the bars of a shipping label. Both paths go
 * through tokensOf, which throws for any other input before something is drawn and splits the
 * number into 12 and 22 digits. The bars are then sized in whole printer dots by labelModuleDots.
 */
#include "shipping/labelbarcode.h"

#include "jobdata/settingslines.h"

#include <QRegularExpression>
#include <stdexcept>

namespace shipping {

namespace {

QStringList tokensOf(const QString& tracking)
{
    static const QRegularExpression digits34(QStringLiteral("^\\d{34}$"));
    if (!digits34.match(tracking).hasMatch())
        throw std::invalid_argument("the tracking number \"" + tracking.toStdString()
                                    + "\" is not 34 digits");
    return printing::gs1128Tokens({tracking.left(12), tracking.mid(12)});
}

} // namespace

QString labelBarcodeText(const QString& tracking)
{
    return tokensOf(tracking).join(QString());
}

int labelModuleDots(int dpi, double scaleX, bool wider)
{
    struct Row {
        int dpi, narrow, wide;
    };
    static constexpr Row table[] = {{300, 4, 4},    {360, 5, 5},    {600, 8, 9},    {720, 10, 11},
                                    {1200, 17, 18}, {1440, 20, 22}, {2400, 33, 36}, {2880, 40, 43}};
    for (const Row& row : table)
        if (row.dpi == dpi)
            return wider ? row.wide : row.narrow;
    // Other resolutions round the scale itself: 2.5 gives 2 dots, or 3 when wider (2.8125).
    return printing::roundHalfEven(wider ? 1.125 * scaleX : scaleX);
}

void code128labels(const jobdata::Settings& settings, printing::Canvas& canvas, const printing::PrintScale& scale,
                   const QString& tracking, int centreX, int top)
{
    const QStringList tokens = tokensOf(tracking);
    const bool wider = jobdata::prefs::labelBarWidth.text(settings) != u"0";
    const int m = labelModuleDots(scale.dpi, double(scale.x), wider);
    const int modules = int(printing::code128Modules(tokens).size());
    // Centring uses the rounded module width m, so the bars stay centred on centreX whichever
    // width was chosen.
    const int left = centreX - printing::roundHalfEven(modules * m / 2.0);
    printing::drawCode128Modules(canvas, tokens, left, top, m, scale.dy(54));
    canvas.setFillColor(Qt::black);
}

} // namespace shipping
