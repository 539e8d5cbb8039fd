#pragma once
// The form pages the statement dialogs show and the statement print fills in: facsimiles made by
// this program, drawn as vector pages on the printing layer's canvas, so that the same drawing
// serves the screen (a canvas over a QPainter) and the printer. Each page is laid out in units of
// 1/90 inch over a letter page (765 by 990); page 1 of each form has a box wherever a dialog field
// stands (statementforms.h), the other pages a box wherever the statement print writes a value.
#include "printing/canvas.h"
#include "statements/statementforms.h"

#include <QImage>
#include <QPainter>
#include <optional>

namespace statements {

enum class FacsimilePage {
    Marketing1Regular,     // "3602r_p1": page 1 of PS Form 3602, regular prices
    Marketing1Nonprofit,   // "3602n_p1": the same, nonprofit prices
    FirstClass1,           // "3600fcm_p1"
    PackageServices1,      // "3605_p1": Bound Printed Matter and Parcel Select Lightweight
    MarketingPartGRegular,     // "3602r_p10"
    MarketingPartGNonprofit,   // "3602n_p10"
    MarketingPartI,            // "3602n_p11"
    MarketingPartJ,            // "3602n_p12"
    FirstClassPartC,           // "3600fcm_p4"
    BoundPrintedPartA,         // "3605_p4"
    LightweightPartE,          // "3605_p8"
    MarketingPartSRegular,     // "3602r_p11"
    MarketingPartSNonprofit,   // "3602n_p13"
    PackageServicesPartS,      // "3605_p9"
    FirstClassPartS,           // "3600fcm_p6"
};

// The picture name the statement print uses for a page ("3602r_p1", ...), and back.
QString pictureName(FacsimilePage page);
std::optional<FacsimilePage> facsimilePageNamed(const QString& pictureName);
// Page 1 of a form; for PS Form 3602 by the price category.
FacsimilePage firstPage(StatementForm form, bool nonprofit);

// Draws a facsimile page into target (device units of the canvas): the page's 765 by 990 units
// fill the rectangle. The canvas's font, fill colour and stroke are left as they were.
void drawFacsimile(printing::Canvas& canvas, FacsimilePage page, const QRect& target);

// A canvas over a QPainter that is already painting (a widget, an image): what the facsimile and
// anything else drawn on the printing layer's canvas need in order to show on the screen.
// resolution is the painter's device resolution in dots per inch.
class PainterCanvas : public printing::Canvas {
public:
    PainterCanvas(QPainter& painter, printing::Resolution resolution);

    QString destinationName() const override { return QStringLiteral("Screen"); }
    std::vector<printing::Resolution> supportedResolutions() const override { return {m_resolution}; }
    void selectResolution(printing::Resolution) override {}
    printing::Resolution resolution() const override { return m_resolution; }
    void setPageSetup(const printing::PageSetup& setup) override { m_setup = setup; }
    printing::PageSetup pageSetup() const override { return m_setup; }
    int pageWidth() const override;
    int pageHeight() const override;
    QMarginsF printableMargins() const override { return {}; }
    void beginDocument(const QString&) override {}
    void newPage() override {}
    void endDocument() override {}
    void cancelDocument() override {}
    void abortDocument() override {}
    bool inDocument() const override { return true; }
    QSizeF textSize(const QString& text) override;
    void drawTextBox(const QRect& box, const QString& text) override;
    void drawLine(const QPoint& from, const QPoint& to) override;
    void drawRect(const QRect& rect) override;
    void fillRect(const QRect& rect) override;
    void drawImage(const QRect& target, const QImage& image) override;

protected:
    void fontChanged() override { m_fontSet = false; }

private:
    QPen pen() const;
    QPainter& m_painter;
    printing::Resolution m_resolution;
    printing::PageSetup m_setup;
    printing::FontMetricsCache m_metrics;
    bool m_fontSet = false;
};

// A facsimile page as a picture of 765 by 990 units at the given number of pixels per unit (2 for
// a sharp picture on a dense screen), white behind the drawing.
QImage facsimileImage(FacsimilePage page, int pixelsPerUnit = 1);

} // namespace statements
