#include "printing/canvas.h"
#include "printing/fitting.h"

#include "platform/prompts.h"

#include <algorithm>
#include <cmath>

namespace printing {

int roundHalfEven(double value)
{
    // The default floating-point rounding mode rounds halves to even.
    return int(std::nearbyint(value));
}

QFont canvasFont(const QString& family, double size, FontStyles style)
{
    QFont font(family);
    font.setPointSizeF(size);
    font.setBold(style & Bold);
    font.setItalic(style & Italic);
    font.setUnderline(style & Underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

FontMetricsCache::Entry& FontMetricsCache::entry(const QString& family, double size, FontStyles style,
                                                 Resolution dpi, const QPaintDevice* device)
{
    auto matches = [&](const Entry& e) {
        return e.size == size && e.style == style && e.dpi == dpi && e.family == family;
    };
    if (m_last < m_entries.size() && matches(m_entries[m_last]))
        return m_entries[m_last];
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (matches(m_entries[i])) {
            m_last = i;
            return m_entries[i];
        }
    // A printout uses a handful of fonts; a runaway number of sizes starts the cache afresh.
    if (m_entries.size() >= 64)
        m_entries.clear();
    m_entries.push_back({family, size, style, dpi, QFontMetricsF(canvasFont(family, size, style), device), {}});
    m_last = m_entries.size() - 1;
    return m_entries.back();
}

const QFontMetricsF& FontMetricsCache::get(const QString& family, double size, FontStyles style,
                                           Resolution dpi, const QPaintDevice* device)
{
    return entry(family, size, style, dpi, device).metrics;
}

QSizeF FontMetricsCache::textSize(const QString& family, double size, FontStyles style, Resolution dpi,
                                  const QPaintDevice* device, const QString& text)
{
    Entry& e = entry(family, size, style, dpi, device);
    auto found = e.widths.constFind(text);
    if (found == e.widths.cend()) {
        // Names and addresses differ on every label: the kept widths stay bounded.
        if (e.widths.size() >= 4096)
            e.widths.clear();
        found = e.widths.insert(text, e.metrics.horizontalAdvance(text));
    }
    return {*found, e.metrics.height()};
}

QPointF Canvas::getoffsets() const
{
    if (pageSetup().fullPage)
        return {0, 0};
    const QMarginsF m = printableMargins();
    return {m.left(), m.top()};
}

void Canvas::setFont(const QString& family, double size, FontStyles style)
{
    m_family = family;
    m_size = size;
    m_style = style;
    fontChanged();
}

void Canvas::setFontFamily(const QString& family)
{
    m_family = family;
    fontChanged();
}

void Canvas::setFontSize(double size)
{
    m_size = size;
    fontChanged();
}

void Canvas::setFontStyle(FontStyles style)
{
    m_style = style;
    fontChanged();
}

int Canvas::RndTextWidth(const QString& text)
{
    if (text.isEmpty())
        return 1;
    return roundHalfEven(textSize(text).width());
}

int Canvas::RndTextHeight(const QString& text)
{
    return roundHalfEven(textSize(text.isEmpty() ? QStringLiteral("a") : text).height());
}

void Canvas::placeText(int x, int y, const QString& text, KeptEdge kept)
{
    const auto leftOf = [&](int width) {
        switch (kept) {
        case KeptEdge::Left: break;
        case KeptEdge::Right: return x - width;
        case KeptEdge::Centre: return x - roundHalfEven(width / 2.0);
        }
        return x;
    };
    const int width = RndTextWidth(text);
    QRect box(leftOf(width), y, width, RndTextHeight(text));
    if (text.trimmed().isEmpty()) {
        drawTextBox(box, text);
        return;
    }
    // The lowest bottom of the texts above this one that it would run into. Only a text whose
    // bottom reaches down to y can be: kept by their bottoms, the texts of a page drawn from top to
    // bottom are looked at for the current and the previous line only, however long the page.
    int floor = y;
    for (auto it = m_pageTexts.lower_bound(y); it != m_pageTexts.end(); ++it) {
        const QRect& above = it->second;
        if (above.top() < y && above.left() <= box.right() && box.left() <= above.right())
            floor = std::max(floor, above.bottom() + 1);
    }
    const double size = m_size;
    if (floor > y) {
        const int bottom = box.bottom() + 1;
        constexpr double smallest = 4;
        while (m_size > smallest && RndTextHeight(text) > bottom - floor)
            setFontSize(std::max(smallest, m_size - 0.25));
        const int height = RndTextHeight(text);
        const int narrower = RndTextWidth(text);
        box = QRect(leftOf(narrower), bottom - height, narrower, height);
    }
    drawTextBox(box, text);
    m_pageTexts.emplace(box.bottom(), box);
    if (m_size != size)
        setFontSize(size);
}

void Canvas::fillRects(const std::vector<QRect>& rects)
{
    for (const QRect& rect : rects)
        fillRect(rect);
}

void Canvas::textOut(int x, int y, const QString& text)
{
    placeText(x, y, text, KeptEdge::Left);
}

void Canvas::textCentred(int cx, int cy, const QString& text)
{
    placeText(cx, cy - roundHalfEven(RndTextHeight(text) / 2.0), text, KeptEdge::Centre);
}

void Canvas::textRight(int x, int y, const QString& text)
{
    placeText(x, y, text, KeptEdge::Right);
}

void Canvas::textMiddle(int x, int cy, const QString& text)
{
    textOut(x, cy - roundHalfEven(RndTextHeight(text) / 2.0), text);
}

void Canvas::drawDashedRect(const QRect& rect)
{
    const Stroke saved = m_stroke;
    m_stroke.style = Qt::DashLine;
    drawRect(rect);
    m_stroke = saved;
}

void Canvas::setFittedSize(const QString& rule, const std::function<void()>& fit)
{
    const Resolution dpi = resolution();
    const QString key = rule + u'\x1f' + m_family + u'\x1f' + QString::number(m_size) + u'\x1f'
                        + QString::number(m_style) + u'\x1f' + QString::number(dpi.x) + u'x' + QString::number(dpi.y);
    if (const auto kept = m_fittedSizes.constFind(key); kept != m_fittedSizes.cend()) {
        setFontSize(*kept);
        return;
    }
    fit();
    // Names and addresses fitted one by one would fill it: the kept sizes stay bounded.
    if (m_fittedSizes.size() >= 4096)
        m_fittedSizes.clear();
    m_fittedSizes.insert(key, m_size);
}

QString fittedStart(const QString& text, const std::function<bool(const QString&)>& fits)
{
    const qsizetype n = text.size();
    // A cut at k would split the surrogate pair around it.
    const auto splits = [&](qsizetype k) {
        return k > 0 && k < n && text.at(k).isLowSurrogate() && text.at(k - 1).isHighSurrogate();
    };
    const auto startFits = [&](qsizetype k) { return fits(text.left(k)); };
    // Lengths known to fit (lo) and known not to fit (hi; n + 1 while none is known).
    qsizetype lo = 0;
    qsizetype hi = n + 1;
    // Most names and addresses are shorter than the first start measured: they are measured whole
    // once, as they always were.
    constexpr qsizetype firstProbe = 64;
    for (qsizetype probe = firstProbe; probe < n; probe *= 2) {
        const qsizetype k = splits(probe) ? probe - 1 : probe;
        if (!startFits(k)) {
            hi = k;
            break;
        }
        lo = k;
    }
    if (hi > n) {
        if (startFits(n))
            return text;
        hi = n;
    }
    while (hi - lo > 1) {
        qsizetype mid = lo + (hi - lo) / 2;
        if (splits(mid)) {
            if (mid - 1 > lo)
                --mid;
            else if (mid + 1 < hi)
                ++mid;
            else
                break;   // the only cut between them would split a character
        }
        if (startFits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return text.left(lo);
}

void shrinkToWidth(Canvas& canvas, const QStringList& texts, int room, double minSize)
{
    const auto widest = [&] {
        int w = 0;
        for (const QString& t : texts)
            w = std::max(w, canvas.RndTextWidth(t));
        return w;
    };
    const QString rule = QStringLiteral("width %1 %2 ").arg(room).arg(minSize) + texts.join(u'\x1e');
    canvas.setFittedSize(rule, [&] {
        while (canvas.fontSize() > minSize && widest() > room)
            canvas.setFontSize(std::max(minSize, canvas.fontSize() - 0.5));
    });
}

void shrinkToLineStep(Canvas& canvas, int step, double minSize)
{
    // Every line of a font has the same height, capitals or not: "Xg" stands for any of them.
    canvas.setFittedSize(QStringLiteral("line step %1 %2").arg(step).arg(minSize), [&] {
        while (canvas.fontSize() > minSize && canvas.RndTextHeight(QStringLiteral("Xg")) > step)
            canvas.setFontSize(std::max(minSize, canvas.fontSize() - 0.5));
    });
}

void shrinkToBox(Canvas& canvas, const QString& text, int room, int height, double minSize)
{
    shrinkToLineStep(canvas, height, minSize);
    shrinkToWidth(canvas, {text}, room, minSize);
}

std::optional<size_t> chooseResolution(const std::vector<Resolution>& supported, qint64 pageWidth)
{
    std::optional<size_t> chosen;
    qint64 chosenWidth = 0;
    for (size_t i = 0; i < supported.size(); ++i) {
        const qint64 width = qint64(std::nearbyint(8.5 * double(supported[i].x)));
        if (width >= pageWidth && (!chosen || width < chosenWidth)) {
            chosen = i;
            chosenWidth = width;
        }
    }
    return chosen;
}

QString noPrinterMessage(ScaleModule module, const QString& error)
{
    QString text = QStringLiteral(
        "Sorry, Zelmoro cannot print the report you asked for. Please check to make sure you have a "
        "default printer selected in your system preferences.");
    if (module == ScaleModule::Qualification)
        text += QStringLiteral(" (") + error + u')';
    return text;
}

bool GetPrinterDPI(Canvas& canvas, PrintScale& scale, ScaleModule module)
{
    // Every module starts from "nothing usable", so a failure never leaves the scale of an earlier
    // printout in place.
    scale = PrintScale();
    try {
        const std::vector<Resolution> supported = canvas.supportedResolutions();
        const std::optional<size_t> best = chooseResolution(supported, canvas.pageWidth());
        Resolution dpi;
        if (best && supported[*best].x >= 300) {
            dpi = supported[*best];
            canvas.selectResolution(dpi);
        } else {
            const int fallback = module == ScaleModule::Labels ? 1200 : 600;
            canvas.selectResolution({fallback, fallback});
            dpi = canvas.resolution();
        }
        if (dpi.x <= 0 || dpi.y <= 0)
            throw PrintError(QStringLiteral("The printer reports no resolution."));
        scale.x = float(dpi.x) / 72.0f;
        scale.y = float(dpi.y) / 72.0f;
        scale.dpi = dpi.x;
        return true;
    } catch (const PrintError& e) {
        scale = PrintScale();
        platform::warning(noPrinterMessage(module, e.message()));
        return false;
    }
}

} // namespace printing
