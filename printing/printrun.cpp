/*
 * Runs a printout copy by copy: printCopies opens a document, the caller's printPages lays it out
 * through startPage and pageBreak, and the document is then ended, cancelled or aborted.
 * cancelPrintClicked holds the user's click for the whole call, while printCancelled only stops
 * drawing in the current document and is cleared for the next copy. askRange belongs before
 * GetPrinterDPI, since the dialog may switch the canvas whose resolution sets the scale.
 */
#include "printing/printrun.h"

#include "platform/clock.h"
#include "printing/printercanvas.h"

#include <QLocale>

namespace printing {

// One per process: the print progress window's Cancel button, which stops whatever printout is
// running in the program, and the document it ends.
bool printCancelled = false;
bool cancelPrintClicked = false;

PageRange printRunRange()
{
    return {1, 999, 1};
}

// A given canvas is held with a deleter that does nothing, so the caller keeps ownership and must
// keep it, like a given run, alive as long as the printout.
Printout::Printout(ScaleModule module, Canvas* canvas, PrintRun* run)
    : m_run(run ? run : &m_ownRun), m_canvas(canvas ? std::shared_ptr<Canvas>(canvas, [](Canvas*) {}) : sharedActiveCanvas()),
      m_module(module), m_ownCanvas(canvas != nullptr)
{
}

bool Printout::askRange(const QString& title, int maxPage)
{
    PageRange chosen{1, maxPage, 1};
    if (!askPrintDialog(chosen, maxPage, title))
        return false;
    m_asked = true;
    // The dialog may have chosen another destination.
    if (!m_ownCanvas)
        m_canvas = sharedActiveCanvas();
    range = chosen;
    return true;
}

bool Printout::GetPrinterDPI()
{
    return printing::GetPrinterDPI(*m_canvas, scale, m_module);
}

void Printout::printCopies(const QString& title, bool continueCount,
                           const std::function<void()>& printPages)
{
    cancelPrintClicked = false;
    if (!m_asked && !continueCount) {
        if (auto* printer = dynamic_cast<PrinterCanvas*>(m_canvas.get()))
            printer->forgetDialogFile();
    }
    // Taken once before the loop: after a 4-page document every copy starts at page 5, not where
    // the previous copy stopped.
    const int countAtStart = continueCount ? m_run->printPageCount : 0;
    for (int copy = 1; copy <= range.copies; ++copy) {
        printCancelled = false;
        m_canvas->beginDocument(title);
        m_run->printPageCount = countAtStart;
        pageNo = 0;
        pageInRange = m_run->printPageCount + 1 >= range.fromPage;
        try {
            printPages();
        } catch (...) {
            m_canvas->abortDocument();
            m_progress.close();
            throw;
        }
        // Tests the click, not printCancelled, because reaching the end of the range sets that too
        // and must still end the document normally.
        if (cancelPrintClicked)
            m_canvas->cancelDocument();
        else
            m_canvas->endDocument();
        m_progress.close();
        if (cancelPrintClicked)
            break;
    }
}

void Printout::startPage(bool first)
{
    if (cancelPrintClicked)
        printCancelled = true;
    // The count is still that of the page being left. With a range from 3, leaving pages 1 and 2
    // adds no sheet, so page 3 lands on the document's first one.
    if (!first && m_run->printPageCount >= range.fromPage && !printCancelled)
        m_canvas->newPage();
    ++m_run->printPageCount;
    ++pageNo;
    if (!printCancelled)
        m_progress.show(m_run->printPageCount);
    else
        m_progress.close();
    if (m_run->printPageCount >= range.fromPage)
        pageInRange = true;
}

Printout::Break Printout::pageBreak(int y, int blockHeight)
{
    // Widened so that a large y plus height cannot overflow; a block ending exactly at the page
    // height fits.
    if (qint64(y) + blockHeight <= m_canvas->pageHeight())
        return Break::Fits;
    if (m_run->printPageCount < range.toPage)
        return Break::NewPage;
    printCancelled = true;
    return Break::RangeEnded;
}

QString headerLineText(const QString& title, QDate date, int pageNo)
{
    return title + QStringLiteral(" - ") + QLocale::system().toString(date, QLocale::ShortFormat)
           + QStringLiteral(" - Page ") + QString::number(pageNo);
}

// With scale.y 10, a margin of 18 points gives 360 - 180 = 180; one of 50 points lies below 360,
// giving 1800 - 500 = 1300.
int tagSheetTop(const PrintScale& scale, double marginTopPoints)
{
    const int offY = scale.dy(marginTopPoints);
    const double top = 36.0 * double(scale.y);
    return top >= offY ? roundHalfEven(top - offY) : roundHalfEven(180.0 * double(scale.y) - offY);
}

void pageHeader(Printout& out, const QString& title, bool first, bool tagSheet, int& curX, int& curY)
{
    Canvas& canvas = out.canvas();
    out.startPage(first);
    curX = 0;
    curY = out.dy(36);
    canvas.setFontStyle(Italic);
    const int bodySize = roundHalfEven(canvas.fontSize());
    canvas.setFontSize(16);
    if (tagSheet) {
        curY = tagSheetTop(out.scale, canvas.getoffsets().y());
    } else {
        if (out.drawing()) {
            const QString line = headerLineText(title, platform::today(), out.pageNo);
            // A long title is set smaller rather than run off the paper's left edge.
            shrinkToWidth(canvas, {line}, canvas.pageWidth() - out.dx(36));
            canvas.textOut(canvas.pageWidth() - out.dx(36) - canvas.RndTextWidth(line), curY, line);
        }
        // Set for undrawn pages too, so that their body starts at the same place and breaks alike.
        curX = out.dx(36);
        curY += out.dy(30);
        canvas.setFontSize(bodySize);
    }
    canvas.setFontStyle(Regular);
}

} // namespace printing
