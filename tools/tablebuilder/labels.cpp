/*
 * Shapes label lines and reads the facility code at their end. codeForm recognises the ending by
 * pattern, and withoutTrailingCode and labelName cut the line according to the form it reports.
 * shortCode goes by character positions alone and does not check for digits; shortCodePrefix
 * passes its result through parsePrefix, which turns an ending that is not numeric into nullopt.
 */
#include "tablebuilder/labels.h"

#include <QRegularExpression>

namespace tablebuilder {

QString cleanLabel(const QString& text)
{
    return text.simplified();
}

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    // Compares with 0 to 9 directly, because QChar::isDigit also accepts the digits of other
    // scripts.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString pad3(int prefix)
{
    return QStringLiteral("%1").arg(prefix, 3, 10, QLatin1Char('0'));
}

std::optional<int> parsePrefix(QStringView text)
{
    if (text.size() != 3 || !isDigits(text))
        return std::nullopt;
    return text.toInt();
}

CodeForm codeForm(const QString& line)
{
    static const QRegularExpression marked(QStringLiteral(" \\d{3}! \\d{3}$"));
    static const QRegularExpression three(QStringLiteral(" \\d{3}$"));
    static const QRegularExpression five(QStringLiteral(" \\d{5}$"));
    // Must be tested first: "MID-ISLAND NY 117! 005" also ends in a blank and three digits and
    // would otherwise pass as ThreeDigit.
    if (marked.match(line).hasMatch())
        return CodeForm::Marked;
    if (three.match(line).hasMatch())
        return CodeForm::ThreeDigit;
    if (five.match(line).hasMatch())
        return CodeForm::FiveDigit;
    return CodeForm::None;
}

QString withoutTrailingCode(const QString& label)
{
    if (codeForm(label) == CodeForm::ThreeDigit)
        return label.left(label.size() - 4);
    return label;
}

QString shortCode(const QString& line)
{
    if (line.size() < 4)
        return QString();
    if (line.at(line.size() - 4) == u' ')
        return line.right(3);
    return line.right(5);
}

std::optional<int> shortCodePrefix(const QString& line)
{
    const QString code = shortCode(line);
    if (code.size() < 3)
        return std::nullopt;
    return parsePrefix(QStringView(code).left(3));
}

QString labelName(const QString& line)
{
    switch (codeForm(line)) {
    case CodeForm::ThreeDigit:
        return line.left(line.size() - 4);
    case CodeForm::FiveDigit:
        return line.left(line.size() - 6);
    case CodeForm::Marked:
        // Nine characters, as in " 117! 005".
        return line.left(line.size() - 9);
    case CodeForm::None:
        break;
    }
    return line;
}

} // namespace tablebuilder
