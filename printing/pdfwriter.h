#pragma once
// The PDF file of a document printed to "Save as PDF", written as it is drawn. It knows the few
// things a printout draws (texts laid out by Qt, filled and outlined rectangles, lines, pictures)
// and writes each the shortest way: a laid-out text becomes one run of glyph codes with its
// kerning, encoded once per document however often it is drawn, in fonts embedded with only the
// glyphs used. Drawing is given in the printer's device units; each page maps them to points.
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QTextLine;

namespace printing {

// Bytes of a PDF content stream, with numbers written the short way PDF reads them.
class PdfBytes {
public:
    PdfBytes& operator<<(const char* text);
    PdfBytes& operator<<(const QByteArray& bytes);
    PdfBytes& operator<<(char c);
    PdfBytes& operator<<(int value);
    PdfBytes& operator<<(qint64 value);
    PdfBytes& operator<<(size_t value) { return *this << qint64(value); }
    // A number to two decimals, trailing zeros left off ("12", "12.5", "-0.25").
    PdfBytes& operator<<(double value) { return fixed(value, 2); }
    // A number to at most six decimals, trailing zeros left off.
    PdfBytes& fixed(double value, int decimals);
    // A number to nine digits in all, the rest of its fraction cut off: the font metrics as
    // readers that set a page as lines of text were given them before, to the last digit.
    PdfBytes& nineDigits(double value);
    // A glyph or character code as four hexadecimal digits, or a one-byte code as two.
    PdfBytes& hex4(unsigned code);
    PdfBytes& hex2(unsigned code);
    // A text's UTF-16 code units, four hexadecimal digits each.
    PdfBytes& utf16(const QString& text);
    QByteArray& bytes() { return m_bytes; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A text made ready for a page: where its first glyph stands from the text's origin, its glyph
// runs as content operators from there, and the underline it carries (device units from the
// origin), if any.
struct PdfText {
    QPointF start;
    QByteArray operators;
    std::vector<QRectF> underlines;
};

class PdfWriter {
public:
    PdfWriter();
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Starts the file at path (replaced), titled title. False when it cannot be written.
    bool open(const QString& path, const QString& title);
    // Starts a page of paperPoints, drawn in device units of dpi whose origin lies origin device
    // units right of and below the paper's top-left corner. The page before is ended.
    void beginPage(const QSizeF& paperPoints, const QPoint& origin, int dpi);
    // Ends the last page and the file. False when the file could not be written whole.
    bool finish();

    // The operators of a laid-out line of text, to be drawn with drawText.
    PdfText encodeText(const QTextLine& line, const QString& text);
    // Draws an encoded text in the fill colour, its layout's origin at origin.
    void drawText(const QPointF& origin, const PdfText& text);

    void setFillColor(const QColor& color);
    // The stroke of lines and outlines: colour, width in device units, solid or dashed.
    void setStroke(const QColor& color, double width, Qt::PenStyle style);
    void fillRects(const QRect* rects, qsizetype count);
    void strokeRect(const QRectF& rect);
    void strokeLine(const QPointF& from, const QPointF& to);
    void drawImage(const QRect& target, const QImage& image);

private:
    struct Font;
    Font& fontOf(const QRawFont& raw);
    Font& boxFontOf(const QRawFont& raw);
    struct GlyphCode {
        int resource;
        unsigned code;
    };
    GlyphCode codeOf(Font& font, quint32 glyph);
    int newObject();
    void startObject(int number);
    // A compressed stream object of data, with extraKeys in its dictionary.
    void writeStream(int number, const QByteArray& data, const QByteArray& extraKeys);
    const QByteArray& deflated(const QByteArray& data);
    void endPage();
    void writeFonts();
    void writeFont(Font& font);
    void writeDrawnFont(Font& font);
    void writeTrueTypeFont(Font& font);
    static QByteArray trueTypeSubset(Font& font);
    void flush(bool force);
    void setColor(const QColor& color, bool stroke);

    QFile m_file;
    QByteArray m_out;          // written to the file in large pieces
    QByteArray m_deflated;     // the stream last compressed
    qint64 m_written = 0;      // bytes of the file before m_out
    bool m_failed = false;
    std::vector<qint64> m_offsets;   // of each object by number (0 unused)
    int m_info = 0;
    int m_resources = 0;
    int m_pagesRoot = 0;
    std::vector<int> m_pages;
    bool m_inPage = false;
    QSizeF m_paper;
    PdfBytes m_content;        // the current page's drawing
    // The graphics state of the current page, so each change is written once.
    QColor m_fill;
    bool m_fillSet = false;
    QColor m_strokeColor;
    double m_strokeWidth = -1;
    Qt::PenStyle m_strokeStyle = Qt::NoPen;
    bool m_strokeSet = false;

    std::vector<std::unique_ptr<Font>> m_fonts;
    QHash<QString, Font*> m_fontsByName;   // by family, style, weight and slant
    QHash<QRawFont, Font*> m_fontsByRaw;   // by the font at the size a text uses
    int m_fontResources = 0;   // the font names "/F<n>" given out
    struct Image {
        qint64 key;
        int object;
    };
    std::vector<Image> m_images;
    void* m_zlib = nullptr;    // a deflate stream kept for every stream of the file
};

} // namespace printing
