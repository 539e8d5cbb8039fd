#pragma once
// A canvas that stands in for the "Save as PDF" destination to time a printout's stages apart. It
// has the PDF destination's resolutions, paper and margins (a PDF printer object it never prints
// on) and measures texts with the same fonts at the same resolution, but writes no file:
// - Work::Layout draws nothing: what runs is the program's own work, the layout and the measuring
//   of texts (the text sizes are cached per font, as on the printer).
// - Work::Shape adds what Qt does for the PDF destination: each distinct text of a font laid out
//   once per document and shaped into its glyph runs, as the destination does before it writes
//   them; not the PDF writer's own work (glyph runs encoded, content streams, font subsets,
//   compression, the file).
// It counts the pages of the documents it was given.
#include "printing/canvas.h"
#include "printing/destinations.h"

#include <QHash>
#include <QPrinter>
#include <QSet>
#include <QTextLayout>
#include <cmath>
#include <memory>

namespace bench {

class StageCanvas : public printing::Canvas {
public:
    enum class Work { Layout, Shape };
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
        m_shaped.clear();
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
    // Texts shaped as the PDF destination shapes them (Shape), or nothing drawn at all (Layout).
    void drawTextBox(const QRect&, const QString& text) override
    {
        if (m_work != Work::Shape || text.isEmpty())
            return;
        const QFont font = printing::canvasFont(fontFamily(), fontSize(), fontStyle());
        QSet<QString>& shaped = m_shaped[font.key()];
        if (shaped.contains(text))
            return;
        shaped.insert(text);
        QTextLayout layout(text, QFont(font, &m_printer));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        m_glyphs += layout.lineAt(0).glyphRuns().size();
    }
    void drawLine(const QPoint&, const QPoint&) override {}
    void drawRect(const QRect&) override {}
    void fillRect(const QRect&) override {}
    void drawImage(const QRect&, const QImage&) override {}

private:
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
    void finish() { m_inDocument = false; }

    Work m_work;
    QPrinter m_printer{QPrinter::HighResolution};
    QHash<QString, QSet<QString>> m_shaped;   // the texts shaped in this document, by font
    qsizetype m_glyphs = 0;                    // the glyph runs made, so the shaping is kept
    printing::PageSetup m_setup;
    printing::FontMetricsCache m_metrics;
    bool m_inDocument = false;
    int m_pages = 0;
};

} // namespace bench
