#pragma once
// Reading the qualification and zone reports back from their PDF: the words of each printed line
// in order, a word that ends on one of the report's number columns marked with that column.
#include "printing/printingtest.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace qualtest {

// The right edges of the report's number columns, in points from the printable area's left.
inline constexpr int numberColumns[] = {216, 378, 414, 450, 486, 540};
// The left margin of the printable area on the PDF destination.
inline constexpr double leftMargin = 18;

// Every line of every page: its words joined by one blank; a word whose right edge stands on a
// number column reads "word@column". Lines of different pages never merge.
inline QStringList reportRows(const QString& pdf)
{
    std::vector<printingtest::Word> words = printingtest::pdfWords(pdf);
    std::stable_sort(words.begin(), words.end(), [](const printingtest::Word& a, const printingtest::Word& b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (std::abs(a.yMax - b.yMax) > 3)
            return a.yMax < b.yMax;
        return a.xMin < b.xMin;
    });
    QStringList rows;
    int page = -1;
    double rowY = -100;
    QStringList row;
    const auto flush = [&] {
        if (!row.isEmpty())
            rows << row.join(u' ');
        row.clear();
    };
    for (const printingtest::Word& w : words) {
        if (w.page != page || std::abs(w.yMax - rowY) > 3) {
            flush();
            page = w.page;
            rowY = w.yMax;
        }
        // The fonts print "fi" and "fl" as one glyph.
        QString shown = QString(w.text)
                            .replace(QChar(0xFB01), QStringLiteral("fi"))
                            .replace(QChar(0xFB02), QStringLiteral("fl"))
                            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // Only counts and column headings are placed on the columns; other text may end there by chance.
        static const QRegularExpression placed(
            QStringLiteral("^([0-9]+|Sack|Zip|Bndl|Dest|5D|SCF|NDC|MNDC|Presort|Running|Total|Pieces)$"));
        for (const int column : numberColumns)
            if (placed.match(shown).hasMatch() && std::abs(w.xMax - leftMargin - column) < 1.5)
                shown += QStringLiteral("@") + QString::number(column);
        row << shown;
    }
    flush();
    return rows;
}

// The rows from the first one that starts with `from`, count of them (fewer when the report ends).
inline QStringList rowsFrom(const QStringList& rows, const QString& from, int count)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].startsWith(from))
            return rows.mid(i, count);
    return {QStringLiteral("(no row starts with \"%1\")").arg(from)};
}

// The words that reach past the printable area of a letter page (18-point margins) on the right.
inline QStringList wordsPastTheRightMargin(const QString& pdf)
{
    QStringList out;
    for (const printingtest::Word& w : printingtest::pdfWords(pdf))
        if (w.xMax > 612 - leftMargin + 0.5)
            out << w.text;
    return out;
}

// Lines for a comparison whose failure reads well.
inline std::string lines(const QStringList& rows)
{
    return rows.join(u'\n').toStdString();
}

} // namespace qualtest
