#include "printing/printercanvas.h"

#include "platform/clock.h"
#include "platform/folders.h"
#include "printing/destinations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <zlib.h>

namespace printing {

namespace {

QString safeFileTitle(const QString& title)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    for (const QChar c : title)
        safe += (c.unicode() < 0x20 || forbidden.contains(c)) ? QChar(u'-') : c;
    safe = safe.simplified();
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    if (safe.size() > 120)
        safe.truncate(120);
    safe = safe.trimmed();
    return safe.isEmpty() ? QStringLiteral("Zelmoro") : safe;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

QString numberedFileName(const QString& path, int n)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const qsizetype cut = suffix.isEmpty() || info.completeBaseName().isEmpty()
                              ? path.size()
                              : path.size() - suffix.size() - 1;
    return path.left(cut) + QStringLiteral(" (%1)").arg(n) + path.mid(cut);
}

QString pdfFileName(const QString& folder, const QString& title, const QDateTime& time)
{
    const QString first = withSlash(folder) + safeFileTitle(title) + u' '
                          + time.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) + QStringLiteral(".pdf");
    QString name = first;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = numberedFileName(first, n);
    return name;
}

PrinterCanvas::PrinterCanvas(const QString& destination)
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_destination(destination)
{
    if (destination == saveAsPdfName())
        m_printer->setOutputFormat(QPrinter::PdfFormat);
    else
        m_printer->setPrinterName(destination);
    m_printer->setCreator(QStringLiteral("Zelmoro"));
    m_printer->setCopyCount(1);
    applyPageSetup();
}

PrinterCanvas::~PrinterCanvas()
{
    if (inDocument())
        abortDocument();
}

bool PrinterCanvas::writesPdf() const
{
    return m_destination == saveAsPdfName();
}

QString PrinterCanvas::destinationName() const
{
    return m_destination;
}

void PrinterCanvas::followPrinter()
{
    m_destination = m_printer->outputFormat() == QPrinter::PdfFormat ? saveAsPdfName()
                                                                     : m_printer->printerName();
    if (writesPdf())
        m_printer->setOutputFormat(QPrinter::PdfFormat);
}

void PrinterCanvas::offerPdfFile(const QString& title)
{
    forgetDialogFile();
    if (!writesPdf() || inDocument())
        return;
    const QString folder = pdfFolder();
    // The dialog accepts a file only in a folder that is there.
    platform::makeFolder(folder, false);
    m_offeredTitle = title;
    m_offeredTime = platform::now();
    m_offered = pdfFileName(folder, title, m_offeredTime);
    m_printer->setOutputFileName(m_offered);
}

void PrinterCanvas::takeDialogFile()
{
    m_typed.clear();
    m_typedMayReplace = false;
    m_typedNext = 1;
    if (!writesPdf()) {
        forgetDialogFile();
        return;
    }
    const QString answered = m_printer->outputFileName();
    if (answered.isEmpty() || QDir::cleanPath(answered) == QDir::cleanPath(m_offered))
        return;
    forgetDialogFile();
    m_typed = QFileInfo(answered).absoluteFilePath();
    // The dialog asks before it accepts a file that is there: the user agreed to replace it.
    m_typedMayReplace = QFileInfo::exists(m_typed);
}

void PrinterCanvas::forgetDialogFile()
{
    m_offered.clear();
    m_offeredTitle.clear();
    m_offeredTime = QDateTime();
    m_typed.clear();
    m_typedMayReplace = false;
    m_typedNext = 1;
}

QString PrinterCanvas::pdfFolder() const
{
    QString folder = platform::folders().listFolder;
    if (folder.isEmpty())
        folder = platform::computeFolders(QCoreApplication::applicationDirPath()).listFolder;
    return withSlash(folder);
}

void PrinterCanvas::checkUsable() const
{
    // The printer object falls back to writing PDF when it does not know the printer's name.
    if (!writesPdf()
        && (m_printer->outputFormat() != QPrinter::NativeFormat
            || m_printer->printerName() != m_destination || !m_printer->isValid()))
        throw PrintError(QStringLiteral("The printer \"%1\" is not available.").arg(m_destination));
}

std::vector<Resolution> PrinterCanvas::supportedResolutions() const
{
    checkUsable();
    std::vector<Resolution> out;
    for (const int dpi : m_printer->supportedResolutions())
        out.push_back({dpi, dpi});
    return out;
}

void PrinterCanvas::selectResolution(Resolution wanted)
{
    checkUsable();
    int dpi = wanted.x;
    // A printer takes the nearest resolution it offers; the PDF writer takes any.
    if (!writesPdf()) {
        const QList<int> offered = m_printer->supportedResolutions();
        if (!offered.isEmpty() && !offered.contains(dpi)) {
            dpi = *std::min_element(offered.begin(), offered.end(), [&](int a, int b) {
                return std::abs(a - wanted.x) < std::abs(b - wanted.x);
            });
        }
    }
    m_printer->setResolution(dpi);
}

Resolution PrinterCanvas::resolution() const
{
    const int dpi = m_printer->resolution();
    return {dpi, dpi};
}

void PrinterCanvas::setPageSetup(const PageSetup& setup)
{
    m_setup = setup;
    applyPageSetup();
}

void PrinterCanvas::applyPageSetup()
{
    m_printer->setPageSize(
        QPageSize(m_setup.paper == Paper::Legal ? QPageSize::Legal : QPageSize::Letter));
    m_printer->setPageOrientation(m_setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QMarginsF margins = m_setup.margins;
    if (!writesPdf()) {
        // A printer cannot print closer to the edge than its hardware allows.
        QPageLayout layout = m_printer->pageLayout();
        layout.setUnits(QPageLayout::Point);
        const QMarginsF minimum = layout.minimumMargins();
        margins = QMarginsF(std::max(margins.left(), minimum.left()), std::max(margins.top(), minimum.top()),
                            std::max(margins.right(), minimum.right()),
                            std::max(margins.bottom(), minimum.bottom()));
    }
    // The page layout draws from whole points: a fraction is rounded up, so the drawing origin
    // and the margins reported are the same and never closer to the edge than asked.
    auto whole = [](double points) { return std::ceil(points - 1e-6); };
    margins = QMarginsF(whole(margins.left()), whole(margins.top()), whole(margins.right()),
                        whole(margins.bottom()));
    m_printer->setFullPage(m_setup.fullPage);
    m_printer->setPageMargins(margins, QPageLayout::Point);
}

int PrinterCanvas::pageWidth() const
{
    return m_printer->width();
}

int PrinterCanvas::pageHeight() const
{
    return m_printer->height();
}

QMarginsF PrinterCanvas::printableMargins() const
{
    return m_printer->pageLayout().margins(QPageLayout::Point);
}

void PrinterCanvas::discardTemporary()
{
    m_part.remove();
}

void PrinterCanvas::beginDocument(const QString& title)
{
    if (inDocument())
        throw PrintError(QStringLiteral("A document is already being printed."));
    checkUsable();
    forgetPageTexts();
    m_printer->setDocName(title);
    m_printer->setCopyCount(1);
    if (writesPdf()) {
        // The PDF is written beside the file it becomes, so that it is renamed into place whole.
        // The PDFs that programs killed while printing left half-written go first.
        const QString folder = saveFolder();
        removeAbandonedPartFiles(folder);
        if (!m_part.create(folder)) {
            if (!m_typed.isEmpty())
                throw PrintError(QStringLiteral("Zelmoro could not save \"%1\" as %2: the folder %3 cannot be "
                                                "written. Please print it again and choose another folder.")
                                     .arg(title, QFileInfo(m_typed).fileName(), folder));
            throw PrintError(QStringLiteral("Zelmoro could not write a PDF file in the folder %1.").arg(folder));
        }
        // The document the dialog offered a name for is saved under that name.
        m_begun = m_typed.isEmpty() && m_offeredTime.isValid() && title == m_offeredTitle ? m_offeredTime
                                                                                           : platform::now();
        m_offeredTitle.clear();
        m_offeredTime = QDateTime();
    }
    applyPageSetup();
    if (writesPdf()) {
        m_pdf = std::make_unique<PdfWriter>();
        if (!m_pdf->open(m_part.path(), title))
            m_pdf.reset();
    }
    if (writesPdf() ? !m_pdf : !m_painter.begin(m_printer.get())) {
        discardTemporary();
        throw PrintError(QStringLiteral("Zelmoro could not start printing \"%1\" on %2.")
                             .arg(title, destinationName()));
    }
    m_title = title;
    m_drawn = false;
    m_painterHasFont = false;
    // A new painting starts with the painter's own pen and brush, and the resolution may differ
    // from the last document's.
    m_ink = Ink::Unset;
    m_fontTexts.clear();
    m_texts = nullptr;
    if (m_pdf)
        beginPdfPage();
}

void PrinterCanvas::beginPdfPage()
{
    // The page as the printer object lays it out now: a page setup changed during the document
    // holds from the next page on.
    const QPageLayout layout = m_printer->pageLayout();
    const int dpi = m_printer->resolution();
    const QPoint origin =
        layout.mode() == QPageLayout::FullPageMode ? QPoint(0, 0) : layout.paintRectPixels(dpi).topLeft();
    m_pdf->beginPage(QSizeF(layout.fullRectPoints().size()), origin, dpi);
}

void PrinterCanvas::newPage()
{
    forgetPageTexts();
    ensurePainting();
    if (m_pdf) {
        beginPdfPage();
        return;
    }
    if (!m_printer->newPage())
        throw PrintError(QStringLiteral("Zelmoro could not start a new page of \"%1\".").arg(m_title));
}

void PrinterCanvas::endDocument()
{
    if (!inDocument())
        return;
    if (!m_drawn) {
        // Nothing of the document was in the page range: no empty sheet, no empty file.
        abortDocument();
        return;
    }
    if (!m_pdf) {
        if (!m_painter.end())
            throw PrintError(QStringLiteral("The printer \"%1\" could not print \"%2\".")
                                 .arg(m_destination, m_title));
        return;
    }
    const bool ended = m_pdf->finish();
    m_pdf.reset();
    if (!ended || QFileInfo(m_part.path()).size() == 0) {
        discardTemporary();
        throw PrintError(QStringLiteral("Zelmoro could not write the PDF file of \"%1\".").arg(m_title));
    }
    const QString target = saveDocument();
    m_part.release();
    notePrintedFile(target);
}

QString PrinterCanvas::saveFolder() const
{
    if (!m_typed.isEmpty())
        return withSlash(QFileInfo(m_typed).absolutePath());
    const QString folder = pdfFolder();
    if (!platform::makeFolder(folder, false))
        throw PrintError(QStringLiteral("Zelmoro could not create the folder %1.").arg(folder));
    return folder;
}

// Renames the written PDF to its name and returns that name. A name already taken is never
// replaced, except the typed one the user agreed to replace; another program may take a name
// between the check and the rename: then the next one is tried.
QString PrinterCanvas::saveDocument()
{
    if (!m_typed.isEmpty() && m_typedNext == 1 && m_typedMayReplace) {
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(m_part.path()).toStdString(),
                                QFile::encodeName(m_typed).toStdString(), error);
        if (!error) {
            m_typedNext = 2;
            return m_typed;
        }
    } else {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            QString target;
            if (m_typed.isEmpty())
                target = pdfFileName(pdfFolder(), m_title, m_begun);
            else
                target = m_typedNext == 1 ? m_typed : numberedFileName(m_typed, m_typedNext);
            if (QFile::rename(m_part.path(), target)) {
                if (!m_typed.isEmpty())
                    ++m_typedNext;
                return target;
            }
            if (!QFileInfo::exists(target))
                break;
            if (!m_typed.isEmpty())
                ++m_typedNext;
        }
    }
    discardTemporary();
    if (!m_typed.isEmpty())
        throw PrintError(QStringLiteral("Zelmoro could not save the PDF file of \"%1\" as %2.").arg(m_title, m_typed));
    throw PrintError(QStringLiteral("Zelmoro could not save the PDF file of \"%1\" in the folder %2.")
                         .arg(m_title, pdfFolder()));
}

void PrinterCanvas::cancelDocument()
{
    // As on paper, where the sheets printed before Cancel are in the tray, the pages drawn so far
    // are kept: a PDF of them is ended and saved like any other document.
    endDocument();
}

void PrinterCanvas::abortDocument()
{
    if (m_pdf) {
        m_pdf.reset();
        discardTemporary();
        return;
    }
    if (!m_painter.isActive())
        return;
    m_printer->abort();
    m_painter.end();
}

QFont PrinterCanvas::currentFont() const
{
    return canvasFont(fontFamily(), fontSize(), fontStyle());
}

void PrinterCanvas::fontChanged()
{
    m_painterHasFont = false;
    m_texts = nullptr;
}

namespace {
// A line break or a tab: what a one-line text box does not set as it stands.
bool breaksLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}
// A text the painter sets as one line as it stands: nothing to break, no tab to expand.
bool plainLine(const QString& text)
{
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), breaksLine);
}
// A text of several lines set on one, as the painter sets it in a single-line box: its line
// breaks and tabs become blanks.
QString oneLine(QString text)
{
    std::replace_if(text.begin(), text.end(), breaksLine, QChar(u' '));
    return text;
}
// Where a laid-out line stands centred in a box, as the painter centres a line: by its advance
// and its ascent and descent.
QPointF centredIn(const QRect& box, const QTextLine& line)
{
    return {box.x() + (box.width() - line.horizontalAdvance()) / 2,
            box.y() + (box.height() - (line.ascent() + line.descent())) / 2};
}
} // namespace

QSizeF PrinterCanvas::textSize(const QString& text)
{
    // While a document is drawn, a text is measured by the layout it is drawn with: a name or an
    // address is shaped once, not once to measure it and again to draw it. The layout's advance
    // is the font metrics' own.
    if (inDocument() && plainLine(text)) {
        const QFontMetricsF& metrics = m_metrics.get(fontFamily(), fontSize(), fontStyle(), resolution(), m_printer.get());
        return {laidOut(text).lineAt(0).horizontalAdvance(), metrics.height()};
    }
    return m_metrics.textSize(fontFamily(), fontSize(), fontStyle(), resolution(), m_printer.get(), text);
}

void PrinterCanvas::usePainterFont()
{
    if (!m_painterHasFont) {
        m_painter.setFont(currentFont());
        m_painterHasFont = true;
    }
}

void PrinterCanvas::ensurePainting()
{
    if (!inDocument())
        throw PrintError(QStringLiteral("Nothing can be drawn before a document is begun."));
    m_drawn = true;
}

namespace {
QPen penOf(const Stroke& stroke, int dpi)
{
    QPen pen(stroke.color);
    pen.setWidthF(stroke.widthPoints * dpi / 72.0);
    pen.setStyle(stroke.style);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
} // namespace

void PrinterCanvas::useInk(Ink ink)
{
    switch (ink) {
    case Ink::Text:
        if (m_ink != Ink::Text || m_inkColor != fillColor())
            m_painter.setPen(fillColor());
        m_inkColor = fillColor();
        break;
    case Ink::Fill:
        if (m_ink != Ink::Fill || m_inkColor != fillColor()) {
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(fillColor());
        }
        m_inkColor = fillColor();
        break;
    case Ink::Stroke:
        if (m_ink != Ink::Stroke || !(m_inkStroke == stroke())) {
            m_painter.setPen(penOf(stroke(), m_printer->resolution()));
            m_painter.setBrush(Qt::NoBrush);
        }
        m_inkStroke = stroke();
        break;
    case Ink::Unset:
        break;
    }
    m_ink = ink;
}

PrinterCanvas::FontTexts& PrinterCanvas::fontTexts()
{
    if (!m_texts) {
        const auto same = [&](const std::unique_ptr<FontTexts>& t) {
            return t->size == fontSize() && t->style == fontStyle() && t->family == fontFamily();
        };
        const auto found = std::find_if(m_fontTexts.begin(), m_fontTexts.end(), same);
        if (found != m_fontTexts.end()) {
            m_texts = found->get();
        } else {
            // A document uses a handful of fonts; a runaway number of sizes starts afresh.
            if (m_fontTexts.size() >= 64)
                m_fontTexts.clear();
            auto texts = std::make_unique<FontTexts>();
            texts->family = fontFamily();
            texts->size = fontSize();
            texts->style = fontStyle();
            // The font as the painter would hold it: set for the printer's resolution.
            texts->font = QFont(currentFont(), m_printer.get());
            texts->layouts.setMaxCost(256);
            m_texts = texts.get();
            m_fontTexts.push_back(std::move(texts));
        }
    }
    return *m_texts;
}

PrinterCanvas::LaidText& PrinterCanvas::laidText(const QString& text)
{
    FontTexts& texts = fontTexts();
    if (LaidText* kept = texts.layouts.object(text))
        return *kept;
    // Laid out as the painter lays out a single line of text in a box: unwrapped, trailing blanks
    // counted in its width, in the painter's font (which carries the printer's resolution).
    auto laid = std::make_unique<LaidText>(text, texts.font);
    QTextLayout* layout = &laid->layout;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    LaidText* kept = laid.get();
    texts.layouts.insert(text, laid.release());
    return *kept;
}

void PrinterCanvas::drawTextBox(const QRect& box, const QString& text)
{
    ensurePainting();
    if (m_pdf) {
        drawPdfText(box, plainLine(text) ? text : oneLine(text));
        return;
    }
    useInk(Ink::Text);
    // A text that is not one plain line is left to the painter's own layout.
    if (!plainLine(text)) {
        usePainterFont();
        m_painter.drawText(QRectF(box), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
        return;
    }
    const QTextLine line = laidOut(text).lineAt(0);
    line.draw(&m_painter, centredIn(box, line));
}

void PrinterCanvas::drawPdfText(const QRect& box, const QString& text)
{
    if (text.isEmpty())
        return;
    LaidText& laid = laidText(text);
    const QTextLine line = laid.layout.lineAt(0);
    // Each distinct text is made into the PDF's glyph runs once per document.
    if (!laid.pdf)
        laid.pdf = m_pdf->encodeText(line, text);
    m_pdf->setFillColor(fillColor());
    m_pdf->drawText(centredIn(box, line), *laid.pdf);
}

// Sets the PDF's stroke to the canvas's; false when the stroke draws nothing.
bool PrinterCanvas::usePdfStroke()
{
    const Stroke& pen = stroke();
    if (pen.style == Qt::NoPen)
        return false;
    m_pdf->setStroke(pen.color, pen.widthPoints * m_printer->resolution() / 72.0, pen.style);
    return true;
}

void PrinterCanvas::drawLine(const QPoint& from, const QPoint& to)
{
    ensurePainting();
    if (m_pdf) {
        if (usePdfStroke())
            m_pdf->strokeLine(QPointF(from), QPointF(to));
        return;
    }
    useInk(Ink::Stroke);
    m_painter.drawLine(QPointF(from), QPointF(to));
}

void PrinterCanvas::drawRect(const QRect& rect)
{
    ensurePainting();
    if (m_pdf) {
        if (usePdfStroke())
            m_pdf->strokeRect(QRectF(rect));
        return;
    }
    useInk(Ink::Stroke);
    m_painter.drawRect(QRectF(rect));
}

void PrinterCanvas::fillRect(const QRect& rect)
{
    ensurePainting();
    if (m_pdf) {
        m_pdf->setFillColor(fillColor());
        m_pdf->fillRects(&rect, 1);
        return;
    }
    useInk(Ink::Fill);
    m_painter.drawRect(QRectF(rect));
}

void PrinterCanvas::fillRects(const std::vector<QRect>& rects)
{
    if (rects.empty())
        return;
    ensurePainting();
    if (m_pdf) {
        m_pdf->setFillColor(fillColor());
        m_pdf->fillRects(rects.data(), qsizetype(rects.size()));
        return;
    }
    useInk(Ink::Fill);
    m_painter.drawRects(rects.data(), int(rects.size()));
}

void PrinterCanvas::drawImage(const QRect& target, const QImage& image)
{
    ensurePainting();
    if (m_pdf) {
        m_pdf->drawImage(target, image);
        return;
    }
    m_painter.drawImage(QRectF(target), image);
}

} // namespace printing

// ---- the compression of a printer's pages ----
//
// A document for a printer is handed to the print system as a PDF that Qt's PDF writer makes, and
// it compresses the drawing of every page at zlib's default level (6): a long label run spends a
// fifth of its time there, and the writer has no setting for it. It starts each page's stream with
// deflateInit(), which the program defines here in zlib's place (the program's own definitions come
// before those of the libraries it loads) to choose the level: a stream asked for at the default
// level is compressed at level 2, which writes the pages of a label run a fifth larger in less than
// half the time. A caller that names its level keeps it; everything else is zlib's deflateInit() as
// it stands. ("Save as PDF" documents are written by the program's own PDF writer, which chooses
// its level itself.)
namespace {
constexpr int pdfPageCompression = 2;
constexpr int zlibDefaultMemLevel = 8;
} // namespace

extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize)
{
    if (level == Z_DEFAULT_COMPRESSION)
        level = pdfPageCompression;
    return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, zlibDefaultMemLevel, Z_DEFAULT_STRATEGY, version,
                         streamSize);
}
