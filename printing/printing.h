#pragma once
// What the printing layer offers the subsystems: the printer canvas and its scale, the
// destinations (printers and "Save as PDF") with the print and page setup dialogs, the print-run
// protocol with its progress window, and the Code 128 barcode.
#include "printing/canvas.h"
#include "printing/code128.h"
#include "printing/destinations.h"
#include "printing/printercanvas.h"
#include "printing/printrun.h"
#include "printing/progressdialog.h"
#include "printing/recordingcanvas.h"
