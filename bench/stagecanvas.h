#pragma once
// A canvas that stands in for the "Save as PDF" destination to time a printout's stages apart. It
// has the PDF destination's resolutions, paper and margins (a PDF printer object it never prints
// on) and measures texts with the same fonts at the same resolution, but writes no file:
// - Work::Layout draws nothing: what runs is the program's own work, the layout and the measuring
//   of texts (the text sizes are cached per font, as on the printer).
// - Work::Paint draws as the PDF destination draws, with a painter on a device of the same
//   metrics whose paint engine drops every call: the painter's work is added (state, text layout
//   and shaping into glyph runs, pens, images handed over), not the PDF writer's (content streams,
//   font subsets, compression, the file).
// It counts the pages of the documents it was given.
#include "printing/canvas.h"
#include "printing/destinations.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <cmath>
#include <memory>

namespace bench {

// A paint engine that drops everything: with all features claimed, the painter hands it the
// calls as they are, without emulating any of them.
class DroppingPaintEngine : public QPaintEngine {
public:
    DroppingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }
};

// A paint device with the metrics of a printer object, painted through the dropping engine.
class DroppingDevice : public QPaintDevice {
public:
    explicit DroppingDevice(const QPrinter& like) : m_like(like) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_like.width();
        case PdmHeight: return m_like.height();
        case PdmWidthMM: return m_like.widthMM();
        case PdmHeightMM: return m_like.heightMM();
        case PdmNumColors: return m_like.colorCount();
        case PdmDepth: return m_like.depth();
        case PdmDpiX: return m_like.logicalDpiX();
        case PdmDpiY: return m_like.logicalDpiY();
        case PdmPhysicalDpiX: return m_like.physicalDpiX();
        case PdmPhysicalDpiY: return m_like.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    const QPrinter& m_like;
    mutable DroppingPaintEngine m_engine;
};

class StageCanvas : public printing::Canvas {
public:
    enum class Work { Layout, Paint };
    explicit StageCanvas(Work work) : m_work(work)
    {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        applyPageSetup();
    }

    int pages() const { return m_pages; }

    QString destinationName() const override { return printing::saveAsPdfName(); }
    std::vector<printing::Resolution> supportedResolutions() const override
    {
        std::vector<printing::Resolution> out;
        for (const int dpi : m_printer.supportedResolutions())
            out.push_back({dpi, dpi});
        return out;
    }
    void selectResolution(printing::Resolution wanted) override { m_printer.setResolution(wanted.x); }
    printing::Resolution resolution() const override
    {
        return {m_printer.resolution(), m_printer.resolution()};
    }

    void setPageSetup(const printing::PageSetup& setup) override
    {
        m_setup = setup;
        applyPageSetup();
    }
    printing::PageSetup pageSetup() const override { return m_setup; }
    int pageWidth() const override { return m_printer.width(); }
    int pageHeight() const override { return m_printer.height(); }
    QMarginsF printableMargins() const override { return m_printer.pageLayout().margins(QPageLayout::Point); }

    void beginDocument(const QString&) override
    {
        forgetPageTexts();
        applyPageSetup();
        ++m_pages;
        m_inDocument = true;
        if (m_work == Work::Paint) {
            m_device = std::make_unique<DroppingDevice>(m_printer);
            m_painter.begin(m_device.get());
            m_painterHasFont = false;
        }
    }
    void newPage() override
    {
        forgetPageTexts();
        ++m_pages;
    }
    void endDocument() override { finish(); }
    void cancelDocument() override { finish(); }
    void abortDocument() override { finish(); }
    bool inDocument() const override { return m_inDocument; }

    QSizeF textSize(const QString& text) override
    {
        return m_metrics.textSize(fontFamily(), fontSize(), fontStyle(), resolution(), &m_printer, text);
    }
    // Drawing as the PDF destination draws (Paint), or nothing (Layout).
    void drawTextBox(const QRect& box, const QString& text) override
    {
        if (!painting())
            return;
        if (!m_painterHasFont) {
            m_painter.setFont(printing::canvasFont(fontFamily(), fontSize(), fontStyle()));
            m_painterHasFont = true;
        }
        m_painter.setPen(fillColor());
        m_painter.drawText(QRectF(box), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    void drawLine(const QPoint& from, const QPoint& to) override
    {
        if (!painting())
            return;
        m_painter.setPen(pen());
        m_painter.drawLine(QPointF(from), QPointF(to));
    }
    void drawRect(const QRect& rect) override
    {
        if (!painting())
            return;
        m_painter.setPen(pen());
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(rect));
    }
    void fillRect(const QRect& rect) override
    {
        if (painting())
            m_painter.fillRect(QRectF(rect), fillColor());
    }
    void drawImage(const QRect& target, const QImage& image) override
    {
        if (painting())
            m_painter.drawImage(QRectF(target), image);
    }

protected:
    void fontChanged() override { m_painterHasFont = false; }

private:
    bool painting() const { return m_work == Work::Paint && m_painter.isActive(); }
    QPen pen() const
    {
        QPen pen(stroke().color);
        pen.setWidthF(stroke().widthPoints * m_printer.resolution() / 72.0);
        pen.setStyle(stroke().style);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        return pen;
    }
    // The PDF destination's page: the paper and orientation of the setup, margins in whole points.
    void applyPageSetup()
    {
        m_printer.setPageSize(QPageSize(m_setup.paper == printing::Paper::Legal ? QPageSize::Legal : QPageSize::Letter));
        m_printer.setPageOrientation(m_setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        const auto whole = [](double points) { return std::ceil(points - 1e-6); };
        const QMarginsF& m = m_setup.margins;
        m_printer.setFullPage(m_setup.fullPage);
        m_printer.setPageMargins(QMarginsF(whole(m.left()), whole(m.top()), whole(m.right()), whole(m.bottom())),
                                 QPageLayout::Point);
    }
    void finish()
    {
        if (m_painter.isActive())
            m_painter.end();
        m_inDocument = false;
    }

    Work m_work;
    QPrinter m_printer{QPrinter::HighResolution};
    std::unique_ptr<DroppingDevice> m_device;
    QPainter m_painter;
    printing::PageSetup m_setup;
    printing::FontMetricsCache m_metrics;
    bool m_inDocument = false;
    bool m_painterHasFont = false;
    int m_pages = 0;
};

} // namespace bench
