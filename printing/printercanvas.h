#pragma once
// The canvas of a real destination: a CUPS printer (drawn on with Qt's painter), or "Save as PDF",
// which writes each document with the program's PDF writer as a PDF file in the Documents folder
// named after the document and the time it was begun.
// A PDF is written to a hidden temporary file in the same folder and renamed when the document
// ends, so a failed document leaves no file and no half-written one is ever seen; a cancelled one
// is ended with the pages drawn before Cancel.
#include "printing/canvas.h"
#include "printing/partfile.h"
#include "printing/pdfwriter.h"

#include <QCache>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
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
    bool inDocument() const override { return m_painter.isActive() || m_pdf; }

    QSizeF textSize(const QString& text) override;
    void drawTextBox(const QRect& box, const QString& text) override;
    void drawLine(const QPoint& from, const QPoint& to) override;
    void drawRect(const QRect& rect) override;
    void fillRect(const QRect& rect) override;
    void fillRects(const std::vector<QRect>& rects) override;
    void drawImage(const QRect& target, const QImage& image) override;

    // The folder PDF documents are written to (the Documents folder).
    QString pdfFolder() const;
    bool writesPdf() const;
    // Takes the destination from the printer object after the system print dialog chose one.
    void followPrinter();

    // The file the print dialog shows for the next document, titled title: the name that document
    // would be saved as now. The dialog's file field shows it on the PDF destination.
    void offerPdfFile(const QString& title);
    // Takes the file of the dialog's answer. The offered name left as it stands is the name the
    // next document of that title is saved as (or, when another file took it meanwhile, the next
    // free one). A name the user typed in its place is the file of the next document, and the
    // further documents of the same answer (copies, the reports of a print run) follow it with
    // " (2)", " (3)" ... added; only the typed name itself replaces a file already there, which
    // the dialog asked about.
    void takeDialogFile();
    // Forgets the file of an earlier dialog's answer: the next documents are named as usual.
    void forgetDialogFile();

protected:
    void fontChanged() override;

private:
    void applyPageSetup();
    void checkUsable() const;
    void ensurePainting();
    QFont currentFont() const;
    void discardTemporary();
    QString saveFolder() const;
    QString saveDocument();
    std::unique_ptr<QPrinter> m_printer;
    QString m_destination;
    QPainter m_painter;   // draws on the printer
    std::unique_ptr<PdfWriter> m_pdf;   // writes the PDF of "Save as PDF"
    void beginPdfPage();
    void drawPdfText(const QRect& box, const QString& text);
    bool usePdfStroke();
    PageSetup m_setup;
    QString m_title;
    PartFile m_part;   // the PDF being written
    QDateTime m_begun;
    // The print dialog's file: the name it offered (its title and time), or the name typed there.
    QString m_offered;
    QString m_offeredTitle;
    QDateTime m_offeredTime;
    QString m_typed;
    bool m_typedMayReplace = false;  // the typed file was there when the dialog was answered
    int m_typedNext = 1;             // 1: the typed name itself, n: " (n)" added
    bool m_drawn = false;  // something was drawn on the current document
    FontMetricsCache m_metrics;
    bool m_painterHasFont = false;  // the painter has the current font

    // The painter's pen and brush are set for one kind of drawing at a time and changed only when
    // the kind or its colour changes: every change is written into the page, and a run of texts,
    // bars or rules in one colour needs it once.
    enum class Ink { Unset, Text, Fill, Stroke };
    void useInk(Ink ink);
    Ink m_ink = Ink::Unset;
    QColor m_inkColor;
    Stroke m_inkStroke;

    // Texts laid out in the painter's font, kept per font for the document: a label or report run
    // draws the same captions, headings and fixed lines on every page, and laying a text out
    // (shaping it) costs more than drawing it. Texts met once (names, addresses) pass through.
    struct LaidText {
        LaidText(const QString& text, const QFont& font) : layout(text, font) {}
        QTextLayout layout;
        std::optional<PdfText> pdf;   // the layout as the PDF draws it, made at its first drawing
    };
    LaidText& laidText(const QString& text);
    const QTextLayout& laidOut(const QString& text) { return laidText(text).layout; }
    void usePainterFont();
    struct FontTexts {
        QString family;
        double size = 0;
        FontStyles style = Regular;
        QFont font;
        QCache<QString, LaidText> layouts;
    };
    FontTexts& fontTexts();   // the current font's
    std::vector<std::unique_ptr<FontTexts>> m_fontTexts;
    FontTexts* m_texts = nullptr;   // the current font's
};

// The name of the file a PDF document is saved as in folder: the title made safe for a file name,
// a blank and the time ("Tags 2026-12-12 14.03.07.pdf"), with " (2)", " (3)" ... added before
// ".pdf" when that name is taken.
QString pdfFileName(const QString& folder, const QString& title, const QDateTime& time);
// A file name with " (n)" added before its extension (".pdf"), or at its end when it has none.
QString numberedFileName(const QString& path, int n);

} // namespace printing
