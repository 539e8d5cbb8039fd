#pragma once
// The tracking barcode of a shipping label printed on an ordinary printer: GS1-128 (Code 128 in
// code set C with FNC1 characters) of the 34-digit tracking string, drawn with modules of a whole
// number of printer dots so that every bar has the same width wherever it lies.
#include "jobdata/settings.h"
#include "printing/printing.h"

#include <QString>

namespace shipping {

// The symbol characters of a tracking string as tokens ("H5H2" + "420" and the ZIP + "H2" + the
// 22-digit package code + check character + "H6"), run together. Throws std::invalid_argument
// unless the string is exactly 34 decimal digits: a label must never carry a wrong barcode.
QString labelBarcodeText(const QString& tracking);

// The module width in printer dots at a resolution: the table of the usual printer resolutions,
// otherwise one point (narrow) or 1.125 points (wider) at the horizontal scale.
int labelModuleDots(int dpi, double scaleX, bool wider);

// Draws the barcode of a tracking string centred on centreX with its top at top (device units),
// 54 points high, in the bar width of the preferences. The fill colour is opaque black afterwards.
// Throws std::invalid_argument as labelBarcodeText.
void code128labels(const jobdata::Settings& settings, printing::Canvas& canvas, const printing::PrintScale& scale,
                   const QString& tracking, int centreX, int top);

} // namespace shipping
