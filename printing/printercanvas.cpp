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
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <cups/cups.h>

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

QList<int> PrinterCanvas::offeredResolutions() const
{
    // The printer object of a print queue offers only the 72 dpi of the PDF it would make; the
    // printer's own resolutions are those of its description (PPD).
    if (!writesPdf()) {
        const QList<int> own = QPrinterInfo(*m_printer).supportedResolutions();
        if (!own.isEmpty())
            return own;
    }
    return m_printer->supportedResolutions();
}

std::vector<Resolution> PrinterCanvas::supportedResolutions() const
{
    checkUsable();
    std::vector<Resolution> out;
    for (const int dpi : offeredResolutions())
        out.push_back({dpi, dpi});
    return out;
}

void PrinterCanvas::selectResolution(Resolution wanted)
{
    checkUsable();
    int dpi = wanted.x;
    // A printer takes the nearest resolution it offers, so that a page is laid out (and a bar of a
    // barcode measured) in whole dots of the printer; the PDF writer takes any.
    if (!writesPdf()) {
        const QList<int> offered = offeredResolutions();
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
    if (!writesPdf()) {
        // A printer's document is written in the temporary folder and handed over whole.
        const QString folder = withSlash(QDir::tempPath());
        removeAbandonedPartFiles(folder);
        if (!m_part.create(folder))
            throw PrintError(QStringLiteral("Zelmoro could not start printing \"%1\" on %2: the temporary folder %3 "
                                            "cannot be written.")
                                 .arg(title, destinationName(), folder));
    } else {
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
    m_pdf = std::make_unique<PdfWriter>();
    if (!m_pdf->open(m_part.path(), title)) {
        m_pdf.reset();
        discardTemporary();
        throw PrintError(QStringLiteral("Zelmoro could not start printing \"%1\" on %2.")
                             .arg(title, destinationName()));
    }
    m_title = title;
    m_drawn = false;
    // The resolution may differ from the last document's.
    m_fontTexts.clear();
    m_texts = nullptr;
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
    beginPdfPage();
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
    const bool ended = m_pdf->finish();
    m_pdf.reset();
    if (!ended || QFileInfo(m_part.path()).size() == 0) {
        discardTemporary();
        if (!writesPdf())
            throw PrintError(QStringLiteral("The printer \"%1\" could not print \"%2\": its document could not be "
                                            "written in the temporary folder.")
                                 .arg(m_destination, m_title));
        throw PrintError(QStringLiteral("Zelmoro could not write the PDF file of \"%1\".").arg(m_title));
    }
    if (!writesPdf()) {
        sendToPrinter();
        return;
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
    if (!m_pdf)
        return;
    m_pdf.reset();
    discardTemporary();
}

namespace {
// No password is asked for on a terminal behind the window: a print server that wants one
// refuses the job, and the refusal is reported.
const char* noPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

// Job options the print dialog may carry that the document itself decides.
bool decidedByTheDocument(const QByteArray& name)
{
    static const char* const decided[] = {"copies", "Collate", "collate", "media", "PageSize", "PageRegion",
                                          "document-format"};
    return std::any_of(std::begin(decided), std::end(decided), [&](const char* n) { return name == n; });
}
} // namespace

std::vector<std::pair<QByteArray, QByteArray>> printerJobOptions(QPrinter& printer)
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    out.emplace_back("document-format", "application/pdf");
    out.emplace_back("media", printer.pageLayout().pageSize().key().toUtf8());
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        out.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        out.emplace_back("sides", printer.pageLayout().orientation() == QPageLayout::Landscape ? "two-sided-short-edge"
                                                                                              : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        out.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        out.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    // The print dialog keeps the job options it set (as name, value, name, value ...) on the
    // printer's engine under this key.
    constexpr auto dialogJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList pairs = printer.printEngine()->property(dialogJobOptions).toStringList();
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        const QByteArray name = pairs[i].toUtf8();
        if (!name.isEmpty() && !decidedByTheDocument(name))
            out.emplace_back(name, pairs[i + 1].toUtf8());
    }
    return out;
}

// Hands the finished document to the print system and removes it; a job the print system does
// not take is reported with its reason, never counted as printed.
void PrinterCanvas::sendToPrinter()
{
    const std::vector<std::pair<QByteArray, QByteArray>> options = printerJobOptions(*m_printer);
    std::vector<cups_option_t> cupsOptions;
    cupsOptions.reserve(options.size());
    for (const auto& [name, value] : options)
        cupsOptions.push_back({const_cast<char*>(name.constData()), const_cast<char*>(value.constData())});
    // A printer instance ("Office/draft") prints on its queue.
    const QByteArray queue = m_destination.section(u'/', 0, 0).toUtf8();
    cupsSetPasswordCB2(noPassword, nullptr);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), QFile::encodeName(m_part.path()).constData(),
                                   m_title.toUtf8().constData(), int(cupsOptions.size()), cupsOptions.data());
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    discardTemporary();
    if (job <= 0)
        throw PrintError(QStringLiteral("The printer \"%1\" could not print \"%2\": %3")
                             .arg(m_destination, m_title, reason));
}

QFont PrinterCanvas::currentFont() const
{
    return canvasFont(fontFamily(), fontSize(), fontStyle());
}

void PrinterCanvas::fontChanged()
{
    m_texts = nullptr;
}

namespace {
// A line break or a tab: what a one-line text box does not set as it stands.
bool breaksLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}
// A text Qt's painter sets as one line as it stands: nothing to break, no tab to expand.
bool plainLine(const QString& text)
{
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), breaksLine);
}
// A text of several lines set on one, as Qt's painter sets it in a single-line box: its line
// breaks and tabs become blanks.
QString oneLine(QString text)
{
    std::replace_if(text.begin(), text.end(), breaksLine, QChar(u' '));
    return text;
}
// Where a laid-out line stands centred in a box, as Qt's painter centres a line: by its advance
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

void PrinterCanvas::ensurePainting()
{
    if (!inDocument())
        throw PrintError(QStringLiteral("Nothing can be drawn before a document is begun."));
    m_drawn = true;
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
            // The font as Qt's painter would hold it: set for the printer's resolution.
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
    // Laid out as Qt's painter lays out a single line of text in a box: unwrapped, trailing blanks
    // counted in its width, in the font Qt's painter would use (which carries the printer's resolution).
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
    drawPdfText(box, plainLine(text) ? text : oneLine(text));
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
    if (usePdfStroke())
        m_pdf->strokeLine(QPointF(from), QPointF(to));
}

void PrinterCanvas::drawRect(const QRect& rect)
{
    ensurePainting();
    if (usePdfStroke())
        m_pdf->strokeRect(QRectF(rect));
}

void PrinterCanvas::fillRect(const QRect& rect)
{
    ensurePainting();
    m_pdf->setFillColor(fillColor());
    m_pdf->fillRects(&rect, 1);
}

void PrinterCanvas::fillRects(const std::vector<QRect>& rects)
{
    if (rects.empty())
        return;
    ensurePainting();
    m_pdf->setFillColor(fillColor());
    m_pdf->fillRects(rects.data(), qsizetype(rects.size()));
}

void PrinterCanvas::drawImage(const QRect& target, const QImage& image)
{
    ensurePainting();
    m_pdf->drawImage(target, image);
}

} // namespace printing
