// Reading USPS test decks into the piece table.
#include "listio/testdeck.h"

#include "jobdata/piecetable.h"
#include "listio/textlist.h"

#include <QFileInfo>
#include <algorithm>

namespace listio {

namespace {

// The deck's lines without the blank lines at its end.
QStringList deckLines(const QString& path)
{
    QStringList lines = readTextFile(path).lines;
    // Only the tail is dropped. A blank line between records stays, so later lines keep their
    // numbers and countTestDeck refuses the deck there.
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// Positions 98 to 102 as a ZIP code; -1 when they are not five digits.
int zipOfRecord(const QString& line)
{
    // mid counts from 0, so position 98 is index 97. A line that ends before position 102 gives
    // fewer than five characters and fails the size test.
    const QString zip = line.mid(97, 5);
    if (zip.size() != 5)
        return -1;
    for (const QChar c : zip) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    // Leading zeros are lost in the number: "02134" becomes 2134.
    return zip.toInt();
}

QString trimmedRight(const QString& value)
{
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1) == u' ')
        --end;
    return value.left(end);
}

} // namespace

int countTestDeck(const QString& path)
{
    const QStringList lines = deckLines(path);
    for (qsizetype n = 1; n < lines.size(); ++n) {
        if (zipOfRecord(lines.at(n)) < 0)
            throw ListReadError(QStringLiteral("Sorry, line ") + QString::number(n + 1)
                                + QStringLiteral(" of the USPS test deck ") + QFileInfo(path).fileName()
                                + QStringLiteral(" holds no ZIP code in positions 98 to 102, so Zelmoro cannot"
                                                 " read the deck. Please check the file and try again."));
    }
    // A deck without lines would give -1; it counts as 0 records.
    return int(std::max<qsizetype>(lines.size() - 1, 0));
}

void readTestDeck(jobdata::PieceTable& pieces, const QString& path, int recordCount)
{
    const QStringList lines = deckLines(path);
    // An empty file fails even for a recordCount of 0, since -1 < 0, so the header at index 0
    // exists below.
    if (lines.size() - 1 < recordCount)
        throw ListReadError(couldNotReadMessage(path));
    pieces.listPath = path;
    // Rows are appended, so record n lands at index n only if pieceRecord, pieceZip and pieceCity
    // each hold no more than row 0 on entry.
    if (pieces.pieceRecord.isEmpty())
        pieces.pieceRecord.append(QString());
    pieces.pieceRecord[0] = lines.at(0).left(deckHeaderLength);
    pieces.rejectCount = 0;
    if (pieces.pieceZip.empty())
        pieces.pieceZip.push_back(0);
    if (pieces.pieceCity.isEmpty())
        pieces.pieceCity.append(QStringLiteral("0"));
    pieces.pieceRecord.reserve(recordCount + 1);
    pieces.pieceZip.reserve(std::size_t(recordCount) + 1);
    pieces.pieceCity.reserve(recordCount + 1);
    for (int n = 1; n <= recordCount; ++n) {
        const QString& line = lines.at(n);
        const int zip = zipOfRecord(line);
        if (zip < 0)
            throw ListReadError(couldNotReadMessage(path));   // the deck changed since it was counted
        pieces.pieceRecord.append(line.left(deckRecordLength));
        pieces.pieceZip.push_back(zip);
        // "BOSTON" padded with 22 blanks to 28 characters, then "MA", becomes "BOSTON MA".
        pieces.pieceCity.append(trimmedRight(line.mid(67, 28)) + u' ' + line.mid(95, 2));
    }
    pieces.pieceCount = recordCount;
}

} // namespace listio
