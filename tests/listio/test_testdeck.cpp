// Reading USPS test decks: fixed-width records into the piece table, without the record check.
#include "listiotest.h"

namespace {

// A deck record: 67 characters before the city, the city in 28, the state, the ZIP, and more after
// them than the piece table keeps.
QByteArray deckLine(int n, const char* city, const char* state, const char* zip)
{
    // Positions counted from 1: the padded prefix fills 1 to 67, the city 68 to 95, the state 96
    // and 97, the ZIP 98 to 102. With the 70 filler characters a record is 172 long, provided the
    // state has two characters and the ZIP five.
    return QByteArray("PIECE ").append(QByteArray::number(n).rightJustified(4, '0')).leftJustified(67, '.')
           + QByteArray(city).leftJustified(28, ' ') + state + zip + QByteArray(70, '#');
}

const QByteArray deckHeader = QByteArray("USPS TEST DECK 01 SMKP ").leftJustified(150, '-');

class TestDeck : public listiotest::ListTest {
protected:
    QString read(const QString& path)
    {
        // One test reads several decks through the same mailing, so the records go back to the
        // lone entry 0 before each read.
        mailing.pieces.pieceRecord = QStringList{QString()};
        mailing.pieces.readSetUp();
        return listio::fileReader(mailing, context, {QStringLiteral("sort"), path, QStringLiteral("NOSTOP"), {}, columnDialog});
    }
};

TEST_F(TestDeck, RecordsGoIntoThePieceTableAsTheyStand)
{
    const QString path = writeList(QStringLiteral("TEST1.SET"),
                                   deckHeader + "\r\n" + deckLine(1, "HOLTSVILLE", "NY", "00501") + "\r\n"
                                       + deckLine(2, "NEW YORK", "NY", "10001") + "\r\n"
                                       + deckLine(3, "BEVERLY HILLS", "CA", "90210") + "\r\n\r\n");
    ASSERT_EQ(read(path), path) << shownTexts().join(u'\n').toStdString();
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(mailing.list.type, listio::kindPave);
    EXPECT_EQ(mailing.pieces.listPath, path);
    EXPECT_EQ(mailing.pieces.pieceCount, 3) << "the blank line at the end is no record";
    EXPECT_EQ(mailing.pieces.rejectCount, 0);
    // Entry 0 belongs to no piece, so piece n stands at index n. ZIP codes are kept as numbers:
    // "00501" becomes 501.
    EXPECT_EQ(mailing.pieces.pieceZip, (std::vector<int>{0, 501, 10001, 90210}));
    EXPECT_EQ(mailing.pieces.pieceCity, (QStringList{"0", "HOLTSVILLE NY", "NEW YORK NY", "BEVERLY HILLS CA"}));
    // Three pieces and entry 0; the size must hold before the at() calls below.
    ASSERT_EQ(mailing.pieces.pieceRecord.size(), 4);
    // The deck's header takes entry 0, cut from 150 characters to 136.
    EXPECT_EQ(mailing.pieces.pieceRecord.at(0), QString::fromLatin1(deckHeader.left(136)));
    // Cut from 172 characters to 165, which drops the last seven fillers.
    EXPECT_EQ(mailing.pieces.pieceRecord.at(2), QString::fromLatin1(deckLine(2, "NEW YORK", "NY", "10001").left(165)));
    EXPECT_EQ(mailing.pieces.rejectList, QStringList{QString()}) << "no rejects are listed";
}

TEST_F(TestDeck, ARecordWithoutAZipCodeRefusesTheDeck)
{
    // A letter O among the digits, a line that ends before position 98, and a blank ZIP.
    for (const QByteArray& spoiled : {deckLine(2, "NEW YORK", "NY", "1O001"), QByteArray("SHORT LINE"),
                                      deckLine(2, "NEW YORK", "NY", "     ")}) {
        SCOPED_TRACE(spoiled.toStdString());
        const QString path = writeList(QStringLiteral("BAD.SET"), deckHeader + "\n" + deckLine(1, "HOLTSVILLE", "NY", "00501")
                                                                      + "\n" + spoiled + "\n");
        prompts().clear();
        EXPECT_EQ(read(path), QString());
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Sorry, line 3 of the USPS test deck BAD.SET holds no ZIP"
                                                           " code in positions 98 to 102, so Zelmoro cannot read the"
                                                           " deck. Please check the file and try again.")});
        EXPECT_EQ(mailing.pieces.pieceCount, 0);
    }
}

} // namespace
