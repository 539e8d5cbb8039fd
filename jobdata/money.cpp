// Exact decimal money: parsing, rounding and formatting.
#include "jobdata/money.h"

#include "platform/text.h"

#include <algorithm>

namespace jobdata {

namespace {

using Wide = __int128;

qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// |value| in units of 10^-scale as "int.frac" with the integer part grouped or not.
QString decimalDigits(qint64 value, int scale, bool grouped)
{
    const qint64 unit = pow10(scale);
    const qint64 v = value < 0 ? -value : value;
    QString whole = QString::number(v / unit);
    if (grouped)
        whole = groupThousands(whole);
    if (scale == 0)
        return whole;
    return whole + u'.' + QStringLiteral("%1").arg(v % unit, scale, 10, QChar(u'0'));
}

// An amount in units of 10^-decimals, rounded halves away from zero.
qint64 toDecimals(Amount amount, int decimals)
{
    return mulDivRound(amount, 1, pow10(8 - decimals));
}

} // namespace

qint64 mulDivRound(qint64 a, qint64 b, qint64 divisor)
{
    const Wide p = Wide(a) * b;
    const Wide half = divisor / 2;
    const Wide q = p >= 0 ? (p + half) / divisor : -((-p + half) / divisor);
    return qint64(q);
}

QString groupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

Amount parseAmount(const QString& text)
{
    const QString t = text.trimmed();
    const auto fail = [&] {
        return platform::ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    };
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        negative = t.at(i++) == u'-';
    Wide whole = 0;
    qint64 frac = 0;
    int decimals = 0;
    bool digits = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'.' && !point) {
            point = true;
        } else if (c.isDigit() && c.unicode() < 128) {
            digits = true;
            if (point) {
                if (++decimals > 8)
                    throw fail();
                frac = frac * 10 + (c.unicode() - '0');
            } else {
                whole = whole * 10 + (c.unicode() - '0');
                if (whole > Wide(90000000000LL))
                    throw fail();
            }
        } else {
            throw fail();
        }
    }
    if (!digits)
        throw fail();
    const Amount value = qint64(whole) * amountPerDollar + frac * pow10(8 - decimals);
    return negative ? -value : value;
}

Amount roundAmount(Amount amount, int decimals)
{
    return toDecimals(amount, decimals) * pow10(8 - decimals);
}

QString fixedText(Amount amount, int decimals)
{
    const qint64 v = toDecimals(amount, decimals);
    return (v < 0 ? QStringLiteral("-") : QString()) + decimalDigits(v, decimals, false);
}

QString currencyText(Amount amount, int decimals)
{
    const qint64 v = toDecimals(amount, decimals);
    return (v < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + decimalDigits(v, decimals, true);
}

qint64 poundsPerPiece(const QString& weightOunces, bool nudge)
{
    // ounces in hundred-millionths; a pound is 16 ounces, the result is in ten-thousandths of a
    // pound: ounces × 10^4 / 16 / 10^8.
    const Amount ounces = parseAmount(weightOunces) + (nudge ? 16 * 100 : 0);
    return mulDivRound(ounces, 1, 16 * 10000);
}

Amount piecePlusPounds(Amount piece, Amount perPound, qint64 tenThousandthsOfPound)
{
    return piece + mulDivRound(perPound, tenThousandthsOfPound, 10000);
}

QString pcrate(const QString& piecePrice, const QString& poundPrice, const QString& weightOunces)
{
    // piece + pounds x pound price, then up to the next thousandth (100000 hundred-millionths).
    const Amount exact = piecePlusPounds(parseAmount(piecePrice), parseAmount(poundPrice),
                                         poundsPerPiece(weightOunces, true));
    const Amount unit = 100000;
    Amount thousandths = exact / unit;
    if (exact % unit > 0)
        ++thousandths;
    return fixedText(thousandths * unit, 3);
}

int wholeOunces(const QString& weightOunces)
{
    const Amount w = parseAmount(weightOunces);
    qint64 k = w / amountPerDollar;
    if (w % amountPerDollar > 0)
        ++k;
    // A weight of nothing (let through after a warning) is priced as the lightest row.
    return int(std::max<qint64>(k, 1));
}

} // namespace jobdata
