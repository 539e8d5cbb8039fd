#pragma once
// The canvas of a real destination: a CUPS printer, or "Save as PDF", which saves each document as
// a PDF file in the Documents folder named after the document and the time it was begun. Both are
// drawn by the program's own PDF writer, so a printer receives the very document "Save as PDF"
// would save: a printer's document is handed to the print system (libcups) as a PDF with the
// printer, paper and job options of the print dialog, and its temporary file removed.
// A PDF is written to a hidden temporary file (in the folder of the file it becomes, or the
// temporary folder for a printer) and renamed or handed over when the document ends, so a failed
// document leaves no file and no half-written one is ever seen or printed; a cancelled one is
// ended with the pages drawn before Cancel.
#include "printing/canvas.h"
#include "printing/partfile.h"
#include "printing/pdfwriter.h"

#include <QCache>
#include <QDateTime>
#include <QFontMetricsF>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
    bool inDocument() const override { return bool(m_pdf); }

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
    QList<int> offeredResolutions() const;
    void ensurePainting();
    QFont currentFont() const;
    void discardTemporary();
    QString saveFolder() const;
    QString saveDocument();
    void sendToPrinter();
    std::unique_ptr<QPrinter> m_printer;
    QString m_destination;
    std::unique_ptr<PdfWriter> m_pdf;   // writes the document being printed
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

    // Texts laid out in the printer's font, kept per font for the document: a label or report run
    // draws the same captions, headings and fixed lines on every page, and laying a text out
    // (shaping it) costs more than drawing it. Texts met once (names, addresses) pass through.
    struct LaidText {
        LaidText(const QString& text, const QFont& font) : layout(text, font) {}
        QTextLayout layout;
        std::optional<PdfText> pdf;   // the layout as the PDF draws it, made at its first drawing
    };
    LaidText& laidText(const QString& text);
    const QTextLayout& laidOut(const QString& text) { return laidText(text).layout; }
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

// The job options a document printed on printer is handed to the print system with, as names and
// values: its format (PDF), its paper and sides as the printer object holds them, and the job
// options the system print dialog set on it (pages per sheet, a page selection typed there,
// banners, priority ...). Never a number of copies or a page range of the program's own: the
// print run draws only the pages of the chosen range and makes each copy a document of its own.
std::vector<std::pair<QByteArray, QByteArray>> printerJobOptions(QPrinter& printer);

} // namespace printing
