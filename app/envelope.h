#pragma once
// The envelope animation of the progress panel: frame n shows 5 - n envelope backs and n envelope
// fronts, so a phase that counts down from 5 to 0 turns the envelopes over one by one.
#include <QImage>

namespace app {

constexpr int envelopeCanvasWidth = 132;
constexpr int envelopeCanvasHeight = 130;

// A transparent ARGB image of the canvas size.
QImage newEnvelopeImage();
// Clears the image and draws frame n (clamped to 0..5) on it.
void drawEnvelopeFrame(QImage& image, int frame);

} // namespace app
