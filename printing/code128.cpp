/*
 * Turns digit texts into Code 128 symbols and paints them on a canvas. A text is checked and
 * becomes a list of symbol values starting with start C; the check value and the stop are added,
 * and the list is turned into tokens. Each token is later looked up as a width pattern, bar first.
 * Two painters work from such tokens: one steps through the elements with adjusted widths, the
 * other expands the symbol into single modules and draws whole-module bars.
 */
#include "printing/code128.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

namespace printing {

namespace {

// The Code 128 symbol character widths, values 0 to 106.
constexpr std::array<const char*, 107> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kStartC = 105;
constexpr int kFnc1 = 102;
// Also the highest value, so it bounds the range checks and gives the lookup tables their kStop +
// 1 entries.
constexpr int kStop = 106;

// Accepts only ASCII digits, because the callers subtract u'0' and need 0 to 9. An empty text
// passes, so callers test the length themselves.
bool isDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Appends the digit pairs of text as values.
void appendPairs(std::vector<int>& values, const QString& digits)
{
    // "0712" gives 7 and 12. An odd last digit would be dropped silently, which is why callers
    // reject odd lengths first.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        values.push_back((digits[i].unicode() - u'0') * 10 + (digits[i + 1].unicode() - u'0'));
}

QStringList tokensOf(std::vector<int> values)
{
    // The check value covers the start and the data, so it is worked out before the stop is added.
    // For "1234" the values are 105, 12, 34, then 82 and 106.
    values.push_back(code128CheckValue(values));
    values.push_back(kStop);
    QStringList out;
    for (const int v : values)
        out << code128Token(v);
    return out;
}

} // namespace

int code128Value(const QString& token)
{
    if (token.size() == 2 && token[0] == u'H' && token[1] >= u'0' && token[1] <= u'9')
        return 100 + (token[1].unicode() - u'0');
    if (token.size() == 2 && isDigits(token))
        return (token[0].unicode() - u'0') * 10 + (token[1].unicode() - u'0');
    return -1;
}

namespace {

// The tokens and width patterns of the values, made once: every label's barcode looks them up.
const std::array<QString, kStop + 1>& tokenTable()
{
    static const std::array<QString, kStop + 1> tokens = [] {
        std::array<QString, kStop + 1> t;
        // 7 becomes "07", padded so that every value below 100 has two digits, and 102 becomes
        // "H2".
        for (int v = 0; v <= kStop; ++v)
            t[size_t(v)] = v >= 100 ? QStringLiteral("H") + QString::number(v - 100)
                                    : QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
        return t;
    }();
    return tokens;
}

const std::array<QString, kStop + 1>& patternTable()
{
    // Built on the first call; handing out a QString afterwards shares its data instead of
    // converting the pattern again.
    static const std::array<QString, kStop + 1> patterns = [] {
        std::array<QString, kStop + 1> t;
        for (int v = 0; v <= kStop; ++v)
            t[size_t(v)] = QString::fromLatin1(kPatterns[size_t(v)]);
        return t;
    }();
    return patterns;
}

} // namespace

QString code128Token(int value)
{
    if (value < 0 || value > kStop)
        return {};
    return tokenTable()[size_t(value)];
}

QString charset128C(const QString& token)
{
    const int value = code128Value(token);
    // The upper bound is needed because "H7" to "H9" are read as 107 to 109, past the end of the
    // table.
    if (value < 0 || value > kStop || value == 103 || value == 104)
        return {};
    return patternTable()[size_t(value)];
}

int code128CheckValue(const std::vector<int>& valuesFromStart)
{
    long sum = 0;
    // The start and the first value after it both weigh 1. For 105, 12, 34 the sum is 105 + 12 +
    // 68 = 185, and 185 mod 103 is 82.
    for (size_t k = 0; k < valuesFromStart.size(); ++k)
        sum += long(valuesFromStart[k]) * long(k == 0 ? 1 : k);
    return int(sum % 103);
}

QStringList code128CTokens(const QString& digits)
{
    // Emptiness is tested separately because isDigits accepts an empty text.
    if (digits.isEmpty() || digits.size() % 2 != 0 || !isDigits(digits))
        throw std::invalid_argument("a code set C symbol needs digits of even length");
    std::vector<int> values{kStartC};
    appendPairs(values, digits);
    return tokensOf(std::move(values));
}

QStringList gs1128Tokens(const QStringList& elementStrings)
{
    if (elementStrings.isEmpty())
        throw std::invalid_argument("a GS1-128 symbol needs an element string");
    std::vector<int> values{kStartC};
    for (const QString& element : elementStrings) {
        if (element.isEmpty() || element.size() % 2 != 0 || !isDigits(element))
            throw std::invalid_argument("a GS1-128 element string needs digits of even length");
        // Every element string gets its own FNC1, the first included: "0012" and "34" give 105,
        // 102, 0, 12, 102, 34.
        values.push_back(kFnc1);
        appendPairs(values, element);
    }
    return tokensOf(std::move(values));
}

QString code128Modules(const QStringList& tokens)
{
    QString out;
    out.reserve(tokens.size() * 11 + 2);   // 11 modules a symbol character, 13 the stop
    for (const QString& token : tokens) {
        const QString pattern = charset128C(token);
        // Even positions are bars and odd ones spaces, so "212222" becomes 11011001100. A token
        // without a pattern adds nothing.
        for (qsizetype j = 0; j < pattern.size(); ++j) {
            const QChar module = j % 2 == 0 ? u'1' : u'0';
            for (int k = pattern[j].unicode() - u'0'; k > 0; --k)
                out += module;
        }
    }
    return out;
}

namespace {

// The rectangle of one bar of the tags' barcode at (x, y) and the x after it, for a width digit
// "1" to "4"; nothing for any other text.
std::optional<std::pair<QRect, int>> tagBar(const PrintScale& scale, QChar width, int x, int y)
{
    // The rectangle takes the drawn width while the position moves on by the advance, so what a
    // narrowed bar lacks is added to the space after it.
    double drawn = 0;
    double advance = 0;
    if (width == u'1') {
        drawn = 0.8;
        advance = 1;
    } else if (width == u'2') {
        drawn = 1.9;
        advance = 2;
    } else if (width == u'3') {
        drawn = advance = 3;
    } else if (width == u'4') {
        drawn = advance = 4;
    } else {
        return std::nullopt;
    }
    return std::pair{QRect(x, y, scale.dx(drawn), scale.dy(52)), x + scale.dx(advance)};
}

} // namespace

int drawBar(Canvas& canvas, const PrintScale& scale, const QString& width, int x, int y)
{
    // The length is tested first because front() must not be called on an empty string.
    const auto bar = width.size() == 1 ? tagBar(scale, width.front(), x, y) : std::nullopt;
    if (!bar)
        return x;
    canvas.fillRect(bar->first);
    return bar->second;
}

int code128(Canvas& canvas, const PrintScale& scale, const QString& digits, int x, int y)
{
    // Throws for an unusable text before the canvas is touched.
    const QStringList tokens = code128CTokens(digits);
    std::vector<QRect> bars;
    int curX = x;
    for (const QString& token : tokens) {
        const QString pattern = charset128C(token);
        for (qsizetype j = 0; j < pattern.size(); ++j) {
            const QChar element = pattern[j];
            if (j % 2 == 0) {
                if (const auto bar = tagBar(scale, element, curX, y)) {
                    bars.push_back(bar->first);
                    curX = bar->second;
                }
            } else if (element == u'1') {
                // Spaces sit at odd positions, so there is always a bar before this one. In
                // "311222" the first space follows a bar of 3 and moves 1.2; in "212222" it
                // follows a bar of 2 and moves 1.1.
                const QChar bar = pattern[j - 1];
                curX += scale.dx(bar == u'3' || bar == u'4' ? 1.2 : 1.1);
            } else {
                curX += scale.dx(element.unicode() - u'0');
            }
        }
    }
    // The bars are one shape, filled at once.
    canvas.setFillColor(QColor(0x11, 0x11, 0x11));
    canvas.fillRects(bars);
    canvas.setFillColor(Qt::black);
    return curX;
}

int drawCode128Modules(Canvas& canvas, const QStringList& tokens, int left, int top, int moduleDots,
                       int height)
{
    const QString modules = code128Modules(tokens);
    // "1234" makes four characters of 11 modules and a stop of 13, 57 in all; at 3 dots a module
    // that is 171 dots.
    const int width = int(modules.size()) * moduleDots;
    const QColor saved = canvas.fillColor();
    canvas.setFillColor(Qt::white);
    // The white ground is exactly as wide as the symbol; any quiet zone is up to the caller.
    canvas.fillRect(QRect(left, top, width, height));
    canvas.setFillColor(Qt::black);
    // One rectangle per bar, each a whole number of modules wide; the bars are one shape.
    std::vector<QRect> bars;
    // Each pass takes one run of equal modules. 11011001100 at 2 dots a module gives bars at
    // offsets 0, 6 and 14, each 4 dots wide.
    for (qsizetype i = 0; i < modules.size();) {
        qsizetype end = i;
        while (end < modules.size() && modules[end] == modules[i])
            ++end;
        if (modules[i] == u'1')
            bars.emplace_back(left + int(i) * moduleDots, top, int(end - i) * moduleDots, height);
        i = end;
    }
    canvas.fillRects(bars);
    // The caller's fill colour is put back here, whereas code128 leaves black.
    canvas.setFillColor(saved);
    return width;
}

} // namespace printing
