#pragma once
// Where printouts go: the printers installed on the system (CUPS) and "Save as PDF", which is
// always offered and is the destination when no printer is installed or none is the default.
// One canvas serves every printout of the program (the resolution chosen for one printout stays
// selected on the printer), and a test can put a recording canvas in its place.
#include "printing/canvas.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace printing {

// The name of the PDF destination as the printer list shows it.
QString saveAsPdfName();

// The system's printers and its default printer (empty when none). ZELMORO_PRINTERS, when set,
// names the printers in their place: names separated by commas, the default marked by a leading
// '*' (empty: none installed).
struct InstalledPrinters {
    QStringList names;
    QString defaultName;
};
InstalledPrinters installedPrinters();
// Replaces the system's printer list, for tests; std::nullopt returns to the system's.
void setInstalledPrinters(std::optional<InstalledPrinters> printers);

// The installed printers, then "Save as PDF".
QStringList destinations();
// The destination printouts go to: the one chosen (while it is still installed), else the default
// printer, else "Save as PDF".
QString activeDestination();
void setActiveDestination(const QString& name);

// The canvas of the active destination. A printout holds on to the shared one, so a change of
// destination never takes the canvas away from under a document being printed.
Canvas& activeCanvas();
std::shared_ptr<Canvas> sharedActiveCanvas();
// Puts a canvas in place of the printer's (tests); nullptr returns to the printer's.
void setActiveCanvas(std::unique_ptr<Canvas> canvas);

// The system print dialog for the active destination, preset to pages fromPage to toPage (at most
// maxPage) and copies; true on OK with the choice in the three values, the printer chosen in the
// dialog becoming the active destination. False on Cancel, values unchanged. On the PDF
// destination the dialog shows the file the next document, titled documentTitle, is saved as, and
// a name typed there becomes the file of the documents printed with this answer.
struct PageRange {
    int fromPage = 1;
    int toPage = 9999;
    int copies = 1;
    friend bool operator==(const PageRange&, const PageRange&) = default;
};
bool askPrintDialog(PageRange& range, int maxPage, const QString& documentTitle);
// The page setup dialog of the active destination; true on OK.
bool askPageSetup();

// The PDF files written since the last call, in the order they were written; the list is emptied.
QStringList takePrintedFiles();
// Adds a written PDF file to that list (called by the PDF destination).
void notePrintedFile(const QString& path);

} // namespace printing
