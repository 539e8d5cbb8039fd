#include "app/envelope.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace app {

namespace {

const QColor black(0, 0, 0);
const QColor white(255, 255, 255);
const QColor stampYellow(0xFF, 0xFF, 0x00);
const QColor addressSilver(0xC0, 0xC0, 0xC0);

// Points name pixels: an outline from one corner to the other runs through both corner pixels, and
// a fill from one corner to the other covers both, so a fill one pixel inside an outline meets it.

// A filled rectangle whose corner pixels are both inside it.
void fillFromTo(QPainter& p, int x1, int y1, int x2, int y2, const QColor& colour)
{
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), colour);
}

// A one-pixel outline through both corner pixels.
void outlineFromTo(QPainter& p, int x1, int y1, int x2, int y2)
{
    p.setPen(QPen(black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

// Back number k: an envelope seen from behind with its flap; each next one lies 9 points right of
// and 9 points above the one before.
void drawBack(QPainter& p, int k)
{
    const int d = 36 - 9 * k;
    p.setPen(QPen(black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygon({QPoint(54 - d, 19 + d), QPoint(129 - d, 62 + d), QPoint(112 - d, 93 + d),
                            QPoint(37 - d, 49 + d)}));
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawPolygon(QPolygon({QPoint(54 - d, 20 + d), QPoint(128 - d, 62 + d), QPoint(112 - d, 92 + d),
                            QPoint(38 - d, 49 + d)}));
    p.setPen(QPen(black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygon({QPoint(37 - d, 49 + d), QPoint(47 - d, 44 + d), QPoint(112 - d, 83 + d),
                             QPoint(112 - d, 93 + d)}));
}

// Front number k: the address side with return address, stamp and address block; each next one
// lies 9 points left of and 8 points below the one before.
void drawFront(QPainter& p, int k)
{
    const int x = 9 * k;
    const int y = 8 * k;
    outlineFromTo(p, 43 - x, y, 130 - x, 35 + y);
    fillFromTo(p, 44 - x, 1 + y, 129 - x, 34 + y, white);
    p.setPen(QPen(black, 1));
    p.drawLine(QPoint(49 - x, 5 + y), QPoint(62 - x, 5 + y));
    outlineFromTo(p, 117 - x, 5 + y, 123 - x, 11 + y);
    fillFromTo(p, 118 - x, 6 + y, 122 - x, 10 + y, stampYellow);
    fillFromTo(p, 87 - x, 17 + y, 113 - x, 26 + y, addressSilver);
}

} // namespace

QImage newEnvelopeImage()
{
    // Premultiplied, the raster engine's own format: opaque fills take its direct paths (the other
    // formats hand each fill to a pool of threads) and the pixmap is made without a conversion.
    QImage image(envelopeCanvasWidth, envelopeCanvasHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void drawEnvelopeFrame(QImage& image, int frame)
{
    const int n = std::clamp(frame, 0, 5);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int k = 0; k <= 4 - n; ++k)
        drawBack(p, k);
    for (int k = 0; k < n; ++k)
        drawFront(p, k);
}

} // namespace app
