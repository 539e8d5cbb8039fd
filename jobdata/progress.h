#pragma once
// How a running command reports progress on the main window: the nine-line status area, the
// envelope animation, the stage pictures and the menu lock. Without a main window (tests, or before
// the window exists) reports are kept in the status text and nothing waits.
#include <QString>

namespace jobdata {

enum class Stage { ReadingFile, SortingPieces, PrintingReports, SavingFile, PrintingLabels, SendingFile };

// What the main window offers; it registers itself with setProgressDisplay.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual QString statusText() const = 0;              // the status area (`progressLabel`)
    virtual void setStatusText(const QString& text) = 0;
    virtual void setPreparingText(const QString& text) = 0; // `preparingLabel`
    virtual void showProgressPanel() = 0;
    virtual void Envelope(int frame) = 0;                 // one animation frame, then one tick's wait
    virtual void dimMainMenu() = 0;
    virtual void undimMainMenu() = 0;
    virtual void setStageActive(Stage stage, bool active) = 0;
    virtual void commandFinished() = 0;                   // start the 4-second return to the start panel
};

void setProgressDisplay(ProgressDisplay* display);
ProgressDisplay* progressDisplay();

// The text shortened from the front to at most `limit` lines; lines end in carriage returns.
QString linesScroll(const QString& text, int limit);

// status area := linesScroll(status area, 9) + CR + line
void addStatusLine(const QString& line);
QString statusText();
void setStatusText(const QString& text);
void setPreparingText(const QString& text);
void showProgressPanel();
void Envelope(int frame);
void dimMainMenu();
void undimMainMenu();
void setStageActive(Stage stage, bool active);
void commandFinished();

} // namespace jobdata
