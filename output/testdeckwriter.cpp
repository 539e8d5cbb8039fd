// The answer file of a USPS test deck.
#include "output/testdeckwriter.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/settingslines.h"
#include "listio/testdeck.h"
#include "output/outfile.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "presort/contentid.h"

#include <QFileInfo>
#include <cstdlib>

namespace output {

namespace {

// A field filled with blanks on the right to its width; a longer value is written whole.
QString padded(const QString& value, int width)
{
    return value.leftJustified(width, u' ', false);
}

QString blanks(int count)
{
    return QString(count, u' ');
}

// The padding never cuts: 42 at width 6 gives "000042", while a number with more digits than the
// width is written whole and moves the rest of the line to the right.
QString zeroPadded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

// The deck's header is filled to its full width first, so that the four characters taken again
// from position 17 exist even when the header is short or empty. The date is "20" and a two-digit
// year, month and day, as in "20250309".
QString headerLine(const QString& deckHeader)
{
    const QString kept = padded(deckHeader, listio::deckHeaderLength);
    return kept + QStringLiteral("20") + platform::today().toString(QStringLiteral("yyMMdd")) + u' '
           + QStringLiteral("0000") + QStringLiteral(" 1000 ") + kept.mid(17, 4)
           + QStringLiteral("    0850 01012018") + blanks(315) + QStringLiteral("0000000");
}

// What every line of a piece begins with: its deck record and the ZIP code of the post office of
// mailing.
QString pieceLineStart(const jobdata::Settings& settings, const jobdata::PieceTable& pieces, int piece)
{
    return padded(pieces.pieceRecord.at(piece), listio::deckRecordLength) + blanks(43)
           + padded(jobdata::mailer::postOfficeZip.text(settings), 5);
}

// The ZIP field of a package: the whole ZIP at the 5-digit levels, its first three digits at the
// 3-digit level, blanks elsewhere.
QString packageZip(jobdata::Level level, int zip)
{
    // The zeros must be in place before the cut: ZIP 1234 becomes "01234", whose first three
    // digits are "012", not "123". Each branch gives five characters, so the fields after it keep
    // their columns.
    const QString five = zeroPadded(zip, 5);
    if (level == jobdata::Level::FiveDigitScheme)
        return five;
    if (level == jobdata::Level::ThreeDigitScheme)
        return five.left(3) + blanks(2);
    return blanks(5);
}

// The container and package numbers serve twice in placedLine: as indexes into the job tables and
// as the numbers printed on the line.
struct PlacedPiece {
    int piece;
    int container;
    int package;
};

QString placedLine(const jobdata::Mailing& mailing, const jobdata::Settings& settings, const PlacedPiece& placed,
                   const QString& classCode, int number)
{
    const jobdata::Bag& bag = mailing.tables.bags.at(std::size_t(placed.container));
    const jobdata::Package& package = mailing.tables.packages.at(std::size_t(placed.package));
    // A bag label is split at its first star: "A*B" puts "A" in the label field and adds " B" to
    // the content text. Without a star the whole label goes in the label field.
    const qsizetype star = bag.bagLabel.indexOf(u'*');
    const QString labelLine = star < 0 ? bag.bagLabel : bag.bagLabel.left(star);
    QString content = presort::cinVerbage(mailing.category, settings, bag.bagLevel);
    if (star >= 0)
        content += u' ' + bag.bagLabel.mid(star + 1);
    const QString type =
        mailing.category.isMarketingMail || mailing.category.isFirstClass ? QStringLiteral("R") : jobdata::containerKindText(bag.bagType);
    // The remainder keeps the last five digits and the sign, which abs then drops: -12345 gives
    // 12345.
    const int zip = std::abs(mailing.pieces.pieceZip.at(std::size_t(placed.piece)) % 100000);
    return pieceLineStart(settings, mailing.pieces, placed.piece) + blanks(58) + zeroPadded(placed.container, 6) + padded(labelLine, 43)
           + padded(type, 2) + padded(jobdata::levelText(bag.bagLevel), 4) + padded(bag.bagDest, 5) + presort::cinCode(mailing.category, settings, bag.bagLevel)
           + padded(content, 23) + u'G' + zeroPadded(placed.package, 6) + padded(jobdata::levelText(package.pkgLevel), 4)
           + padded(package.pkgDest, 9) + packageZip(package.pkgLevel, zip) + padded(jobdata::priceLevelText(package.pkgPrice), 7)
           + blanks(4) + classCode + padded(package.pkgLabel, 30) + blanks(64) + zeroPadded(number, 7);
}

// The 94 blanks after "XX" match the package label (30) and the blanks (64) that follow the class
// code in placedLine.
QString unplacedLine(const jobdata::Settings& settings, const jobdata::PieceTable& pieces, int piece, int number)
{
    return pieceLineStart(settings, pieces, piece) + blanks(182) + QStringLiteral("XX") + blanks(94) + zeroPadded(number, 7);
}

} // namespace

QString answerFilePath(const QString& deckPath)
{
    // Three characters are replaced without looking for a dot, so the deck's name needs a
    // three-letter extension: "deck.dat" gives "deck.tst".
    return deckPath.left(deckPath.size() - 3) + QStringLiteral("tst");
}

// The mailing is changed only after the file is written, so a failed write leaves its records and
// list path as they were.
void OutFilePave(jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    jobdata::PieceTable& pieces = mailing.pieces;
    jobdata::Envelope(5);
    const QString path = answerFilePath(pieces.listPath);
    const QString classCode = [&] {
        switch (mailing.category.mailCategory) {
        case jobdata::Category::MarketingParcel: return QStringLiteral("BU");
        case jobdata::Category::MarketingIrregular: return QStringLiteral("AN");
        default: return QString();
        }
    }();

    std::vector<bool> withRecord(std::size_t(pieces.pieceCount + 1), false);
    // Pieces count from 1, as row 0 of the records is the deck's header. A piece beyond the end of
    // the records stays false and gets no line at all.
    for (int i = 1; i <= pieces.pieceCount && i < pieces.pieceRecord.size(); ++i)
        withRecord[std::size_t(i)] = !pieces.pieceRecord.at(i).isEmpty();
    const Placement placement = placementPass(mailing, withRecord);

    // Latin-1 gives one byte for each character, so the column widths hold in bytes too.
    QByteArray bytes = headerLine(pieces.pieceRecord.value(0)).toLatin1() + '\n';
    int number = 1;
    const int containers = mailing.tables.bagCounter() - 1;
    int step = 1;
    for (const int i : placement.order) {
        const int c = placement.container[std::size_t(i)];
        // One container can pass several steps, hence a loop. With 10 containers, container 4
        // gives 2.0, so steps 1 and 2 pass and Envelope gets 4, then 3. The test for containers
        // comes first and prevents a division by zero.
        while (containers > 0 && step < 6 && double(step) <= 5.0 * c / containers) {
            ++step;
            jobdata::Envelope(6 - step);
        }
        bytes += placedLine(mailing, settings, {i, c, placement.package[std::size_t(i)]}, classCode, number++).toLatin1() + '\n';
    }
    // Pieces with a record but no place follow in list order, and their numbers run on from the
    // last placed piece.
    for (int i = 1; i <= pieces.pieceCount; ++i) {
        if (withRecord[std::size_t(i)] && placement.sequence[std::size_t(i)] == 0)
            bytes += unplacedLine(settings, pieces, i, number++).toLatin1() + '\n';
    }
    platform::writeFileAtomically(path, bytes);

    for (const int i : placement.order)
        pieces.pieceRecord[i] = QString();
    pieces.listPath = path;
    platform::information(QStringLiteral("Zelmoro has sorted the file named \"") + QFileInfo(path).fileName()
                          + QStringLiteral("\"."));
}

} // namespace output
