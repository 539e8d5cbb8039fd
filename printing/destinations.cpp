/*
 * Decides where printouts go and keeps the canvas they are drawn on. The functions share one
 * program-wide state holding the chosen name, the canvases and the list of written files. The
 * active destination is worked out anew on each request, and the printer canvas is replaced when
 * its name no longer matches, except during a document. The print dialog feeds its choice back
 * into the same state.
 */
#include "printing/destinations.h"

#include "platform/prompts.h"
#include "printing/printercanvas.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace printing {

namespace {

struct DestinationState {
    // A list that is set but empty still counts as a replacement and means no printers.
    std::optional<InstalledPrinters> replacement;
    // May name a printer that is gone; activeDestination then passes over it, and it counts again
    // once the printer is back.
    QString chosen;
    std::shared_ptr<PrinterCanvas> printerCanvas;
    std::shared_ptr<Canvas> standIn;
    QStringList printedFiles;
};

DestinationState& state()
{
    static DestinationState s;
    return s;
}

} // namespace

QString saveAsPdfName()
{
    return QStringLiteral("Save as PDF");
}

// The printers named by ZELMORO_PRINTERS in place of the system's (a test aid, so that a run of
// the program never meets the print queues of the machine it runs on): names separated by
// commas, the default marked by a leading '*'. Set and empty, no printer is installed.
std::optional<InstalledPrinters> printersFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("ZELMORO_PRINTERS"))
        return std::nullopt;
    InstalledPrinters out;
    const QStringList names = qEnvironmentVariable("ZELMORO_PRINTERS").split(u',', Qt::SkipEmptyParts);
    for (QString name : names) {
        name = name.trimmed();
        // "Office, *Lab" gives both names with Lab as the default. If several names are starred,
        // the last one wins.
        if (name.startsWith(u'*')) {
            name.remove(0, 1);
            out.defaultName = name;
        }
        if (!name.isEmpty())
            out.names.append(name);
    }
    return out;
}

InstalledPrinters installedPrinters()
{
    if (state().replacement)
        return *state().replacement;
    if (std::optional<InstalledPrinters> named = printersFromEnvironment())
        return *named;
    InstalledPrinters out;
    out.names = QPrinterInfo::availablePrinterNames();
    out.defaultName = QPrinterInfo::defaultPrinterName();
    return out;
}

void setInstalledPrinters(std::optional<InstalledPrinters> printers)
{
    state().replacement = std::move(printers);
}

QStringList destinations()
{
    QStringList out = installedPrinters().names;
    // An installed printer of the same name is taken out, so the PDF entry appears once and last.
    out.removeAll(saveAsPdfName());
    out.append(saveAsPdfName());
    return out;
}

QString activeDestination()
{
    const InstalledPrinters printers = installedPrinters();
    const QString& chosen = state().chosen;
    // The PDF name is tested on its own because it need not be among the installed printers.
    if (chosen == saveAsPdfName() || (!chosen.isEmpty() && printers.names.contains(chosen)))
        return chosen;
    if (!printers.defaultName.isEmpty() && printers.names.contains(printers.defaultName))
        return printers.defaultName;
    return saveAsPdfName();
}

void setActiveDestination(const QString& name)
{
    state().chosen = name;
}

std::shared_ptr<Canvas> sharedActiveCanvas()
{
    DestinationState& s = state();
    if (s.standIn)
        return s.standIn;
    // The destination is never switched in the middle of a document.
    if (s.printerCanvas && s.printerCanvas->inDocument())
        return s.printerCanvas;
    const QString destination = activeDestination();
    if (!s.printerCanvas || s.printerCanvas->destinationName() != destination)
        s.printerCanvas = std::make_shared<PrinterCanvas>(destination);
    return s.printerCanvas;
}

Canvas& activeCanvas()
{
    // The reference stays valid because the state keeps the canvas, so it must not be held across
    // a change of destination.
    return *sharedActiveCanvas();
}

void setActiveCanvas(std::unique_ptr<Canvas> canvas)
{
    state().standIn = std::move(canvas);
}

bool askPrintDialog(PageRange& range, int maxPage, const QString& documentTitle)
{
    Canvas& canvas = activeCanvas();
    auto* printerCanvas = dynamic_cast<PrinterCanvas*>(&canvas);
    if (printerCanvas)
        printerCanvas->offerPdfFile(documentTitle);
    platform::PrintDialogRange dialog;
    dialog.fromPage = range.fromPage;
    dialog.toPage = range.toPage;
    dialog.maxPage = maxPage;
    dialog.copies = range.copies;
    if (platform::printDialog(dialog, canvas.printer()) != platform::Answer::Ok) {
        if (printerCanvas)
            printerCanvas->forgetDialogFile();
        return false;
    }
    // Written only after OK, so Cancel leaves the caller's values alone.
    range = {dialog.fromPage, dialog.toPage, dialog.copies};
    // The dialog may have chosen another printer, or the PDF writer, on the printer object.
    if (printerCanvas) {
        // The canvas follows the dialog's choice before its name is read; otherwise the earlier
        // destination could be stored as the active one.
        printerCanvas->followPrinter();
        printerCanvas->takeDialogFile();
        setActiveDestination(printerCanvas->destinationName());
    }
    return true;
}

bool askPageSetup()
{
    return platform::pageSetupDialog(activeCanvas().printer()) == platform::Answer::Ok;
}

QStringList takePrintedFiles()
{
    QStringList out;
    // Swapping with an empty list returns the paths and clears the state in one step.
    out.swap(state().printedFiles);
    return out;
}

void notePrintedFile(const QString& path)
{
    state().printedFiles.append(path);
}

} // namespace printing
