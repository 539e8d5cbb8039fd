#pragma once
// The canvas of a real destination: a CUPS printer, or "Save as PDF", which writes each document
// as a PDF file in the Documents folder named after the document and the time it was begun.
// A PDF is written to a hidden temporary file in the same folder and renamed when the document
// ends, so a failed document leaves no file and no half-written one is ever seen; a cancelled one
// is ended with the pages drawn before Cancel.
#include "printing/canvas.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <optional>

class QPrinter;

namespace printing {

class PrinterCanvas : public Canvas {
public:
    // destination: a printer name of the printer list, or saveAsPdfName(). A printer that is not
    // (or no longer) there makes every printer call throw PrintError; it is never replaced by
    // another destination behind the user's back.
    explicit PrinterCanvas(const QString& destination);
    ~PrinterCanvas() override;

    QString destinationName() const override;
    QPrinter* printer() override { return m_printer.get(); }
    std::vector<Resolution> supportedResolutions() const override;
    void selectResolution(Resolution wanted) override;
    Resolution resolution() const override;

    void setPageSetup(const PageSetup& setup) override;
    PageSetup pageSetup() const override { return m_setup; }
    int pageWidth() const override;
    int pageHeight() const override;
    QMarginsF printableMargins() const override;

    void beginDocument(const QString& title) override;
    void newPage() override;
    void endDocument() override;
    void cancelDocument() override;
    void abortDocument() override;
    bool inDocument() const override { return m_painter.isActive(); }

    QSizeF textSize(const QString& text) override;
    void drawTextBox(const QRect& box, const QString& text) override;
    void drawLine(const QPoint& from, const QPoint& to) override;
    void drawRect(const QRect& rect) override;
    void fillRect(const QRect& rect) override;
    void drawImage(const QRect& target, const QImage& image) override;

    // The folder PDF documents are written to (the Documents folder).
    QString pdfFolder() const;
    bool writesPdf() const;
    // Takes the destination from the printer object after the system print dialog chose one.
    void followPrinter();

protected:
    void fontChanged() override;

private:
    void applyPageSetup();
    void checkUsable() const;
    void ensurePainting();
    QFont currentFont() const;
    void discardTemporary();
    std::unique_ptr<QPrinter> m_printer;
    QString m_destination;
    QPainter m_painter;
    PageSetup m_setup;
    QString m_title;
    QString m_temporary;   // the PDF being written
    QDateTime m_begun;
    bool m_drawn = false;  // something was drawn on the current document
    FontMetricsCache m_metrics;
    bool m_painterHasFont = false;  // the painter has the current font
};

// The name of the file a PDF document is saved as in folder: the title made safe for a file name,
// a blank and the time ("Tags 2026-12-12 14.03.07.pdf"), with " (2)", " (3)" ... added before
// ".pdf" when that name is taken.
QString pdfFileName(const QString& folder, const QString& title, const QDateTime& time);

} // namespace printing
