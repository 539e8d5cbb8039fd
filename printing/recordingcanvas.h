#pragma once
// A canvas that prints nothing and records every call instead: documents begun and ended, page
// breaks, texts with their boxes and fonts, lines, rectangles, pictures. It stands in for the
// printer where a printout's order, range, copies or cancel are checked without a PDF. Texts are
// measured with the real fonts at the canvas's resolution, as a printer would measure them.
#include "printing/canvas.h"

#include <QFontMetricsF>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <optional>

namespace printing {

struct RecordedCall {
    enum Kind { Begin, Page, End, Cancel, Abort, Text, Line, Rect, Fill, Image };
    Kind kind;
    QRect rect;          // text box, rectangle, picture target; for a line its two ends as corners
    QString text;        // the text drawn, or the document title
    QString fontFamily;  // texts: the font in use
    double fontSize = 0;
    FontStyles fontStyle = Regular;
    QColor color;        // texts and filled rectangles: the fill colour; lines and outlines: the stroke's
    Stroke stroke;       // lines and outlines
};

class RecordingCanvas : public Canvas {
public:
    // A printer offering the given resolutions (empty: it accepts any), at the given current
    // resolution, with the paper size of the page setup in effect.
    explicit RecordingCanvas(std::vector<Resolution> supported = {},
                             Resolution current = {600, 600});

    QString destinationName() const override { return m_name; }
    void setDestinationName(const QString& name) { m_name = name; }
    std::vector<Resolution> supportedResolutions() const override;
    void selectResolution(Resolution wanted) override;
    Resolution resolution() const override { return m_resolution; }
    // The resolution last asked for (before the nearest offered was taken).
    Resolution requestedResolution() const { return m_requested; }

    void setPageSetup(const PageSetup& setup) override { m_setup = setup; }
    PageSetup pageSetup() const override { return m_setup; }
    int pageWidth() const override;
    int pageHeight() const override;
    QMarginsF printableMargins() const override { return m_setup.margins; }

    void beginDocument(const QString& title) override;
    void newPage() override;
    void endDocument() override;
    void cancelDocument() override;
    void abortDocument() override;
    bool inDocument() const override { return m_inDocument; }

    QSizeF textSize(const QString& text) override;
    void drawTextBox(const QRect& box, const QString& text) override;
    void drawLine(const QPoint& from, const QPoint& to) override;
    void drawRect(const QRect& rect) override;
    void fillRect(const QRect& rect) override;
    void drawImage(const QRect& target, const QImage& image) override;

    // ---- what tests read ----
    const std::vector<RecordedCall>& calls() const { return m_calls; }
    // One line per call: "begin <title>", "page", "end", "cancel", "abort", "text <x> <y> <text>",
    // "line <x1> <y1> <x2> <y2>", "rect <x> <y> <w> <h>" ("dashed rect ..." when dashed),
    // "fill <x> <y> <w> <h> <#rrggbb>", "image <x> <y> <w> <h>".
    QStringList log() const;
    // The texts drawn, in order.
    QStringList texts() const;
    // Each document's pages as lists of their texts: documents()[d][p] are the texts of page p of
    // document d.
    std::vector<std::vector<QStringList>> documents() const;
    void clear() { m_calls.clear(); }

    // ---- faults and events for tests ----
    // Makes the printer unusable: resolution calls and beginDocument throw PrintError(message).
    void setFailure(const QString& message) { m_failure = message; }
    // Called after every page break (newPage) with the number of the sheet just started (2, 3, ...).
    void setOnNewPage(std::function<void(int sheet)> hook) { m_onNewPage = std::move(hook); }

private:
    void check() const;
    void record(RecordedCall call);
    QString m_name = QStringLiteral("Recording");
    std::vector<Resolution> m_supported;
    Resolution m_resolution;
    Resolution m_requested;
    PageSetup m_setup;
    bool m_inDocument = false;
    int m_sheet = 0;
    QString m_failure;
    std::function<void(int)> m_onNewPage;
    std::vector<RecordedCall> m_calls;
    FontMetricsCache m_metrics;
    QImage m_device{1, 1, QImage::Format_Mono};  // measures at the canvas's resolution
};

// The size of a paper in points.
QSizeF paperSizePoints(Paper paper, bool landscape);

} // namespace printing
