#pragma once
// How every printout runs: one document per copy, pages counted across the print run, drawing
// only inside the chosen page range, and the progress window's Cancel acting at the next page
// break. A printing module keeps one Printout with its scale pair and range; the module's own
// page header calls startPage (or pageHeader) and its body asks pageBreak before each block.
#include "printing/canvas.h"
#include "printing/destinations.h"
#include "printing/progressdialog.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace printing {

// One per process, as the print progress window is: a printout runs at a time and the window's
// Cancel stops whichever it is.
// The current document draws nothing more: Cancel was clicked, or the range has ended.
extern bool printCancelled;
// Cancel was clicked on the progress window during this printout.
extern bool cancelPrintClicked;

// One print run: the documents one command prints. The post-sort print run prints its reports one
// after another and counts their pages on from one to the next; a report printed from a menu
// command is a run of its own.
struct PrintRun {
    // The post-sort print run: a report printed inside it takes pages 1 to 999 and one copy
    // instead of asking.
    bool printAllMode = false;
    // The number of the current page, counted across the run and compared with the range.
    int printPageCount = 0;
};

// The range of a document printed inside the post-sort print run: pages 1 to 999, one copy.
PageRange printRunRange();

class Printout {
public:
    // A printout of a module on a canvas (nullptr: the active destination's, also after the print
    // dialog chose another), counting its pages in the print run given (nullptr: a run of its own).
    explicit Printout(ScaleModule module, Canvas* canvas = nullptr, PrintRun* run = nullptr);
    Printout(const Printout&) = delete;
    Printout& operator=(const Printout&) = delete;

    Canvas& canvas() const { return *m_canvas; }
    ScaleModule module() const { return m_module; }

    PrintScale scale;       // the module's scale pair, set by GetPrinterDPI
    PageRange range;        // first page, last page, copies
    bool pageInRange = false;
    int pageNo = 0;         // the page number the module's header shows, from 1 in each document

    // Device units of a distance in points (halves to even).
    int dx(double points) const { return scale.dx(points); }
    int dy(double points) const { return scale.dy(points); }

    // The print dialog preset to pages 1 to maxPage and one copy, offering the PDF file of the
    // document titled title; true on OK with the choice in range. Inside the print run use
    // printRunRange() instead.
    bool askRange(const QString& title, int maxPage = 9999);
    // Chooses the resolution and sets the scale; false (the warning shown) when nothing can print.
    bool GetPrinterDPI();

    // Prints the copies: for each, a document named title is begun, the page counters are set,
    // printPages draws the document, and the document is ended. The page count restarts at 0 for
    // every document of a menu command; continueCount (the post-sort print run) lets it run on
    // from the previous document, and every copy starts again from there. A Cancel click ends the
    // document with the pages printed before it and prints no further copy; an exception from
    // printPages discards the document and is passed on. A printout of its own that asked no print
    // dialog (outside the print run) does not take a file name typed in an earlier dialog.
    void printCopies(const QString& title, bool continueCount, const std::function<void()>& printPages);

    // Starts a page: a Cancel click becomes printCancelled; a new sheet is started unless this is
    // the document's first page, the page being left was not drawn (before the range) or the
    // document is cancelled; the page is counted, the progress window shows its number (or
    // closes when cancelled), and the page is in range once the count reaches the first page.
    void startPage(bool first);

    // Whether a block of the given height (device units) starting at y leaves the page.
    enum class Break { Fits, NewPage, RangeEnded };
    // Fits; NewPage when the caller must start the next page (through its page header); or
    // RangeEnded when the next page would pass the last page of the range (printCancelled is set).
    Break pageBreak(int y, int blockHeight);

    // True while the current page is drawn: in range and not cancelled.
    bool drawing() const { return pageInRange && !printCancelled; }

    PrintProgress& progress() { return m_progress; }
    // The print run the printout counts its pages in.
    PrintRun& run() const { return *m_run; }
    // The number of the current page, counted across the print run.
    int printPageCount() const { return m_run->printPageCount; }

private:
    PrintRun m_ownRun;  // the run of a printout printed on its own
    PrintRun* m_run;
    std::shared_ptr<Canvas> m_canvas;
    ScaleModule m_module;
    bool m_ownCanvas;  // a canvas given by the caller, not the active destination's
    bool m_asked = false;  // the print dialog was answered for this printout
    PrintProgress m_progress;
};

// The header line of a report page: title + " - " + the date in the system's short date format +
// " - Page " + the page number.
QString headerLineText(const QString& title, QDate date, int pageNo);

// Where the first row of tags begins on a tag sheet, in device units from the drawing origin: 36
// points below the paper's top edge, or 180 points when the printer's top margin is larger.
int tagSheetTop(const PrintScale& scale, double marginTopPoints);

// The reports' page header: starts the page (Printout::startPage) and, for a titled page, draws
// the header line in 16 pt italic with its right edge 36 points from the right of the page, and
// moves the position 30 points below it and 36 points in, in the font size the canvas had. For a
// tag sheet (tagSheet true) no line is drawn and the position is the first row of tags, the font
// size left at 16. The font style is regular afterwards.
void pageHeader(Printout& out, const QString& title, bool first, bool tagSheet, int& curX, int& curY);

} // namespace printing
