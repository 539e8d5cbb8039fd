#pragma once
// The printer canvas every printout draws on. Layouts are given in points (1/72 inch) and drawn in
// the device units of the printer's resolution; a module turns one into the other with its scale
// pair (PrintScale), chosen once per printout by GetPrinterDPI. The canvas is an interface so that
// a recording canvas can stand in for the printer in tests.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

class QPaintDevice;
class QPrinter;

namespace printing {

// A failure of the printer or of the file a document is written to. The message is for the user.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A printer resolution in dots per inch.
struct Resolution {
    int x = 0;
    int y = 0;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

enum class Paper { Letter, Legal };

// Paper and margins of the documents a canvas prints. Margins are in points from the paper's
// edges; a printer that cannot print that close to an edge keeps its own larger margin, and a
// printer's canvas rounds a fraction of a point up (its page layout keeps whole points). With
// fullPage the drawing origin is the paper's top-left corner (tags and labels measured from the
// edge); otherwise it is the top-left corner of the area inside the margins.
struct PageSetup {
    Paper paper = Paper::Letter;
    bool landscape = false;
    QMarginsF margins{18, 18, 18, 18};
    bool fullPage = false;
    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

// Font styles, combined with |.
enum FontStyle : unsigned { Regular = 0, Bold = 1, Italic = 2, Underline = 4 };
using FontStyles = unsigned;

// How lines and outlines are drawn: width in points, solid or dashed.
struct Stroke {
    QColor color = Qt::black;
    double widthPoints = 1.0;
    Qt::PenStyle style = Qt::SolidLine;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

// The font a canvas draws with: family, size in points and style, not hinted (printers measure and
// draw at their own resolution).
QFont canvasFont(const QString& family, double size, FontStyles style);

// The metrics of canvas fonts, kept per font and resolution: measuring is done for nearly every
// text drawn, and making a font's metrics costs far more than using them.
class FontMetricsCache {
public:
    // The metrics of a font at a resolution; device gives the resolution when they are first made.
    const QFontMetricsF& get(const QString& family, double size, FontStyles style, Resolution dpi,
                             const QPaintDevice* device);
    // The advance width and line height of a text in that font. Widths are kept per font: a label
    // or report run measures the same captions and fixed lines on every page, and shaping a text
    // costs more than drawing it.
    QSizeF textSize(const QString& family, double size, FontStyles style, Resolution dpi,
                    const QPaintDevice* device, const QString& text);

private:
    struct Entry {
        QString family;
        double size;
        FontStyles style;
        Resolution dpi;
        QFontMetricsF metrics;
        QHash<QString, qreal> widths;
    };
    Entry& entry(const QString& family, double size, FontStyles style, Resolution dpi,
                 const QPaintDevice* device);
    std::vector<Entry> m_entries;
    size_t m_last = 0;
};

// Rounds to the nearest integer, exact halves to the even neighbour (the rounding of every layout
// distance).
int roundHalfEven(double value);

class Canvas {
public:
    virtual ~Canvas() = default;

    // ---- the printer ----
    // The destination's name as the printer list shows it.
    virtual QString destinationName() const = 0;
    // The printer object behind the canvas, for the system's print and page setup dialogs;
    // nullptr when there is none (a recording canvas).
    virtual QPrinter* printer() { return nullptr; }
    // The resolutions the printer offers, in its own order. Throws PrintError when the printer is
    // not usable.
    virtual std::vector<Resolution> supportedResolutions() const = 0;
    // Makes the supported resolution nearest to the one wanted current (a printer that accepts
    // any resolution takes it as it is). Throws PrintError when the printer is not usable.
    virtual void selectResolution(Resolution wanted) = 0;
    virtual Resolution resolution() const = 0;

    // ---- paper and page ----
    virtual void setPageSetup(const PageSetup& setup) = 0;
    virtual PageSetup pageSetup() const = 0;
    // The drawing area of a page in device units of the current resolution.
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;
    // The distance of the printable area from the paper's edges, in points (the margins in use).
    virtual QMarginsF printableMargins() const = 0;
    // The distance of the drawing origin from the paper's left and top edges, in points: the
    // printable area's left and top margins, or 0 when drawing from the paper's edge.
    QPointF getoffsets() const;

    // ---- documents ----
    // Begins a document named title; its first page is started. Throws PrintError.
    virtual void beginDocument(const QString& title) = 0;
    virtual void newPage() = 0;
    // Ends the document normally: it is printed, or saved. Throws PrintError when it cannot be.
    virtual void endDocument() = 0;
    // Ends a document the user cancelled: the pages drawn so far are printed, or saved in a file
    // that ends as any other (nothing drawn: nothing printed, no file).
    virtual void cancelDocument() = 0;
    // Ends a document that failed: nothing of it is kept or printed.
    virtual void abortDocument() = 0;
    virtual bool inDocument() const = 0;

    // ---- drawing state ----
    void setFont(const QString& family, double size, FontStyles style = Regular);
    void setFontFamily(const QString& family);
    void setFontSize(double size);
    void setFontStyle(FontStyles style);
    const QString& fontFamily() const { return m_family; }
    double fontSize() const { return m_size; }
    FontStyles fontStyle() const { return m_style; }
    // The colour texts and filled rectangles are drawn in.
    void setFillColor(const QColor& color) { m_fill = color; }
    const QColor& fillColor() const { return m_fill; }
    void setStroke(const Stroke& stroke) { m_stroke = stroke; }
    const Stroke& stroke() const { return m_stroke; }

    // ---- measuring and drawing, in device units ----
    // Width and line height of a text in the current font.
    virtual QSizeF textSize(const QString& text) = 0;
    // Draws a text on one line centred in a box, in the fill colour.
    virtual void drawTextBox(const QRect& box, const QString& text) = 0;
    virtual void drawLine(const QPoint& from, const QPoint& to) = 0;
    // The outline of a rectangle with the current stroke.
    virtual void drawRect(const QRect& rect) = 0;
    // A rectangle filled with the fill colour, square corners.
    virtual void fillRect(const QRect& rect) = 0;
    // Rectangles filled with the fill colour as one shape, as the bars of a barcode are: a
    // destination that can fill them at once does, any other fills them one by one.
    virtual void fillRects(const std::vector<QRect>& rects);
    // A picture scaled into the target rectangle (unscaled when the sizes agree).
    virtual void drawImage(const QRect& target, const QImage& image) = 0;

    // The text's width, rounded; 1 for the empty text.
    int RndTextWidth(const QString& text);
    // The text's height, rounded; for the empty text the height of "a".
    int RndTextHeight(const QString& text);
    // Draws a text with its top-left corner at (x, y): the text fills the box of its rounded width
    // and height. Callers check that the page is in range first. A line set closer below a line
    // drawn above it than its own height would run into that line: its font is made smaller,
    // for this text only, until it fits between that line and its own bottom, which stays where
    // it was, and so does its left edge (its right edge or centre for the placements below). Texts on
    // the same line are left as they are.
    void textOut(int x, int y, const QString& text);
    // The placements built on textOut: centred on (cx, cy); right edge at x; left edge at x and
    // centred vertically on cy.
    void textCentred(int cx, int cy, const QString& text);
    void textRight(int x, int y, const QString& text);
    void textMiddle(int x, int cy, const QString& text);
    // The outline of a rectangle with a dashed line of the stroke's colour and width.
    void drawDashedRect(const QRect& rect);
    // Sets the font size a fitting rule works out from the current font, worked out once for the
    // rule, the font and the resolution: a label or report run fits the same banners, captions and
    // lines on every page. fit sets the size it finds; rule names it with everything it depends
    // on besides the font and the resolution.
    void setFittedSize(const QString& rule, const std::function<void()>& fit);

protected:
    virtual void fontChanged() {}
    // A new page or document: the texts drawn so far no longer stand above anything.
    void forgetPageTexts() { m_pageTexts.clear(); }

private:
    // Which edge of a text stays put when it is set smaller: its left, its right or its centre.
    enum class KeptEdge { Left, Right, Centre };
    void placeText(int x, int y, const QString& text, KeptEdge kept);
    std::multimap<int, QRect> m_pageTexts;  // the boxes of the texts drawn on the current page, by bottom
    QHash<QString, double> m_fittedSizes;    // setFittedSize's results by rule, font and resolution
    QString m_family = QStringLiteral("Roboto");
    double m_size = 12;
    FontStyles m_style = Regular;
    QColor m_fill = Qt::black;
    Stroke m_stroke;
};

// Fitting text to the room a layout gives it. Both make the canvas's current font smaller, half a
// point at a time and no smaller than minSize, and leave it set; the caller puts its size back.
// A text line never runs over the edge it is given: the widest of texts fits room (device units).
void shrinkToWidth(Canvas& canvas, const QStringList& texts, int room, double minSize = 4);
// Lines set closer than their type would run into each other: the font is made smaller until a
// line's height (ascent and descent) fits the step to the next line (device units). Positions stay.
void shrinkToLineStep(Canvas& canvas, int step, double minSize = 4);
// Both at once: the text fits a box of room x height device units.
void shrinkToBox(Canvas& canvas, const QString& text, int room, int height, double minSize = 4);

// The scale pair of a printing module: device units per point horizontally and vertically (the
// chosen resolution / 72), and the chosen horizontal resolution. A horizontal scale of 0 means no
// printer is usable and the module prints nothing.
struct PrintScale {
    float x = 0;
    float y = 0;
    int dpi = 0;
    bool usable() const { return x > 0; }
    // A distance in points as device units: round(points × scale), halves to even.
    int dx(double points) const { return roundHalfEven(points * double(x)); }
    int dy(double points) const { return roundHalfEven(points * double(y)); }
};

// The printing modules; they differ in the resolution they fall back to (labels 1200 dpi, the
// others 600) and the warning when no printer is usable (the qualification report adds the
// printer's own error text).
enum class ScaleModule { Reports, Qualification, Statement, Labels };

// The resolution rule: the entry whose 8.5-inch width round(8.5 × x) is the smallest that still
// reaches pageWidth (device units at the current resolution); the earlier entry on equal widths.
// No entry when none reaches it.
std::optional<size_t> chooseResolution(const std::vector<Resolution>& supported, qint64 pageWidth);

// The message shown when the printer cannot be used.
QString noPrinterMessage(ScaleModule module, const QString& error);

// Chooses the printer's resolution for a printout and sets the module's scale pair from it: the
// entry of chooseResolution when it is 300 dpi or more, else the module's fallback resolution
// (the nearest the printer offers). When the printer cannot be used the scale is 0, the warning
// is shown and false returned; the caller prints nothing.
bool GetPrinterDPI(Canvas& canvas, PrintScale& scale, ScaleModule module);

} // namespace printing
