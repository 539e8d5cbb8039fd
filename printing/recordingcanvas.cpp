/*
 * Keeps one list of calls, to which the document and drawing methods append and which log, texts
 * and documents turn into readable forms without changing it. Page size and text measurement both
 * follow the resolution that selectResolution settled on, so choose it before laying anything out.
 * A failure message makes the resolution calls and beginDocument throw, while a document already
 * open can still be drawn and ended.
 */
#include "printing/recordingcanvas.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>
#include <cstdlib>

namespace printing {

// Anything but Legal is taken as Letter, 8.5 by 11 inches at 72 points each; landscape swaps the
// sides, so Legal becomes 1008 by 612.
QSizeF paperSizePoints(Paper paper, bool landscape)
{
    const QSizeF size = paper == Paper::Legal ? QSizeF(612, 1008) : QSizeF(612, 792);
    return landscape ? size.transposed() : size;
}

RecordingCanvas::RecordingCanvas(std::vector<Resolution> supported, Resolution current)
    : m_supported(std::move(supported)), m_resolution(current)
{
}

void RecordingCanvas::check() const
{
    if (!m_failure.isEmpty())
        throw PrintError(m_failure);
}

std::vector<Resolution> RecordingCanvas::supportedResolutions() const
{
    check();
    return m_supported;
}

// Distance is the x and y differences added. With 300x300 and 600x600 on offer, a wish for 400x400
// is 200 from the first and 400 from the second, so 300x300 is taken; 450x450 is a tie and also
// gives 300x300.
void RecordingCanvas::selectResolution(Resolution wanted)
{
    check();
    m_requested = wanted;
    if (m_supported.empty()) {
        m_resolution = wanted;
        return;
    }
    // The nearest entry, the earlier one on equal distance.
    size_t best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < m_supported.size(); ++i) {
        const long distance = std::labs(long(m_supported[i].x) - wanted.x)
                              + std::labs(long(m_supported[i].y) - wanted.y);
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    m_resolution = m_supported[best];
}

// Letter upright at 600 dpi with 18-point side margins gives (612 - 36) * 600 / 72 = 4800 units,
// or 5100 with fullPage. The margins do not turn with the paper: left and right come off the width
// in landscape too.
int RecordingCanvas::pageWidth() const
{
    const QSizeF paper = paperSizePoints(m_setup.paper, m_setup.landscape);
    const double width = m_setup.fullPage
                             ? paper.width()
                             : paper.width() - m_setup.margins.left() - m_setup.margins.right();
    return int(std::floor(width * m_resolution.x / 72.0));
}

int RecordingCanvas::pageHeight() const
{
    const QSizeF paper = paperSizePoints(m_setup.paper, m_setup.landscape);
    const double height = m_setup.fullPage
                              ? paper.height()
                              : paper.height() - m_setup.margins.top() - m_setup.margins.bottom();
    return int(std::floor(height * m_resolution.y / 72.0));
}

void RecordingCanvas::record(RecordedCall call)
{
    m_calls.push_back(std::move(call));
}

// A second begin throws before anything is recorded, leaving the open document as it was. The
// first sheet has no Page call of its own, which is why counting starts at 1.
void RecordingCanvas::beginDocument(const QString& title)
{
    check();
    forgetPageTexts();
    if (m_inDocument)
        throw PrintError(QStringLiteral("A document is already being printed."));
    m_inDocument = true;
    m_sheet = 1;
    record({RecordedCall::Begin, {}, title, {}, 0, Regular, {}, {}});
}

void RecordingCanvas::newPage()
{
    forgetPageTexts();
    record({RecordedCall::Page, {}, {}, {}, 0, Regular, {}, {}});
    ++m_sheet;
    // Runs last, so the hook finds the page break already recorded. Printout::startPage reads
    // cancelPrintClicked before it calls newPage, so a click simulated here takes effect at the
    // following page start, and the sheet just begun is still drawn.
    if (m_onNewPage)
        m_onNewPage(m_sheet);
}

void RecordingCanvas::endDocument()
{
    m_inDocument = false;
    record({RecordedCall::End, {}, {}, {}, 0, Regular, {}, {}});
}

void RecordingCanvas::cancelDocument()
{
    m_inDocument = false;
    record({RecordedCall::Cancel, {}, {}, {}, 0, Regular, {}, {}});
}

void RecordingCanvas::abortDocument()
{
    m_inDocument = false;
    record({RecordedCall::Abort, {}, {}, {}, 0, Regular, {}, {}});
}

QSizeF RecordingCanvas::textSize(const QString& text)
{
    // A picture of the canvas's resolution gives the fonts the printer's dots per inch.
    const int dpmX = int(std::lround(m_resolution.x / 0.0254));
    const int dpmY = int(std::lround(m_resolution.y / 0.0254));
    // The one-pixel image only carries the resolution, 600 dpi being 23622 dots per metre, and is
    // touched only when that changes.
    if (m_device.dotsPerMeterX() != dpmX || m_device.dotsPerMeterY() != dpmY) {
        m_device.setDotsPerMeterX(dpmX);
        m_device.setDotsPerMeterY(dpmY);
    }
    const QFontMetricsF& m = m_metrics.get(fontFamily(), fontSize(), fontStyle(), m_resolution, &m_device);
    // The height is the font's line height whatever the text, so an empty text still measures one
    // line high and 0 wide.
    return {m.horizontalAdvance(text), m.height()};
}

void RecordingCanvas::drawTextBox(const QRect& box, const QString& text)
{
    record({RecordedCall::Text, box, text, fontFamily(), fontSize(), fontStyle(), fillColor(), {}});
}

void RecordingCanvas::drawLine(const QPoint& from, const QPoint& to)
{
    // The rectangle only carries the two ends: right() and bottom() return the second point
    // exactly, even for a line drawn leftwards or upwards. Its width is no length, since a line
    // from x 10 to x 110 gives 101.
    record({RecordedCall::Line, QRect(from, to), {}, {}, 0, Regular, stroke().color, stroke()});
}

void RecordingCanvas::drawRect(const QRect& rect)
{
    record({RecordedCall::Rect, rect, {}, {}, 0, Regular, stroke().color, stroke()});
}

void RecordingCanvas::fillRect(const QRect& rect)
{
    record({RecordedCall::Fill, rect, {}, {}, 0, Regular, fillColor(), {}});
}

void RecordingCanvas::drawImage(const QRect& target, const QImage&)
{
    record({RecordedCall::Image, target, {}, {}, 0, Regular, {}, {}});
}

QStringList RecordingCanvas::log() const
{
    auto box = [](const QRect& r) {
        return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList out;
    for (const RecordedCall& c : m_calls) {
        switch (c.kind) {
        case RecordedCall::Begin: out << QStringLiteral("begin ") + c.text; break;
        case RecordedCall::Page: out << QStringLiteral("page"); break;
        case RecordedCall::End: out << QStringLiteral("end"); break;
        case RecordedCall::Cancel: out << QStringLiteral("cancel"); break;
        case RecordedCall::Abort: out << QStringLiteral("abort"); break;
        case RecordedCall::Text:
            // The text is filled in last, so a "%1" inside it is not mistaken for a placeholder.
            out << QStringLiteral("text %1 %2 %3").arg(c.rect.x()).arg(c.rect.y()).arg(c.text);
            break;
        case RecordedCall::Line:
            out << QStringLiteral("line %1 %2 %3 %4")
                       .arg(c.rect.left())
                       .arg(c.rect.top())
                       .arg(c.rect.right())
                       .arg(c.rect.bottom());
            break;
        case RecordedCall::Rect:
            // Any style other than a solid line is logged as dashed.
            out << (c.stroke.style == Qt::SolidLine ? QString() : QStringLiteral("dashed "))
                       + QStringLiteral("rect ") + box(c.rect);
            break;
        case RecordedCall::Fill:
            out << QStringLiteral("fill ") + box(c.rect) + u' ' + c.color.name();
            break;
        case RecordedCall::Image: out << QStringLiteral("image ") + box(c.rect); break;
        }
    }
    return out;
}

QStringList RecordingCanvas::texts() const
{
    QStringList out;
    for (const RecordedCall& c : m_calls)
        if (c.kind == RecordedCall::Text)
            out << c.text;
    return out;
}

// Begin opens a document with one empty page, so begin, text A, page, page, text B yields the
// pages [A], [], [B]. Cancelled and aborted documents stay in the result. Pages and texts ahead of
// the first Begin, as after a clear() in mid-document, are skipped.
std::vector<std::vector<QStringList>> RecordingCanvas::documents() const
{
    std::vector<std::vector<QStringList>> out;
    for (const RecordedCall& c : m_calls) {
        if (c.kind == RecordedCall::Begin)
            out.push_back({QStringList()});
        else if (c.kind == RecordedCall::Page && !out.empty())
            out.back().push_back(QStringList());
        else if (c.kind == RecordedCall::Text && !out.empty())
            out.back().back() << c.text;
    }
    return out;
}

} // namespace printing
