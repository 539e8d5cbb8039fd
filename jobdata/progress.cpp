#include "jobdata/progress.h"

namespace jobdata {

namespace {
// One per process: the program has one status area and progress bar (the main window's), which
// every stage of whichever job runs reports to; while no window is registered the status text is
// kept here.
ProgressDisplay* display = nullptr;
QString detachedStatus;
} // namespace

void setProgressDisplay(ProgressDisplay* d)
{
    display = d;
}

ProgressDisplay* progressDisplay()
{
    return display;
}

QString linesScroll(const QString& text, int limit)
{
    // Every CR before the last character ends a line; the last character is one more line unless
    // it is a CR itself. An empty text is one line.
    int count = 1;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == u'\r')
            ++count;
    }
    QString rest = text;
    while (count > limit) {
        const qsizetype cr = rest.indexOf(u'\r');
        if (cr < 0)
            break;
        rest.remove(0, cr + 1);
        --count;
    }
    return rest;
}

QString statusText()
{
    return display ? display->statusText() : detachedStatus;
}

void setStatusText(const QString& text)
{
    if (display)
        display->setStatusText(text);
    else
        detachedStatus = text;
}

void addStatusLine(const QString& line)
{
    setStatusText(linesScroll(statusText(), 9) + u'\r' + line);
}

void setPreparingText(const QString& text)
{
    if (display)
        display->setPreparingText(text);
}

void showProgressPanel()
{
    if (display)
        display->showProgressPanel();
}

void Envelope(int frame)
{
    if (display)
        display->Envelope(frame);
}

void dimMainMenu()
{
    if (display)
        display->dimMainMenu();
}

void undimMainMenu()
{
    if (display)
        display->undimMainMenu();
}

void setStageActive(Stage stage, bool active)
{
    if (display)
        display->setStageActive(stage, active);
}

void commandFinished()
{
    if (display)
        display->commandFinished();
}

} // namespace jobdata
