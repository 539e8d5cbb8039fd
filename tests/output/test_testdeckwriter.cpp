// The answer file of a USPS test deck: a header line, then a fixed-width line for each piece, the
// placed ones in container order and the others after them, beside the untouched deck.
#include "output/testdeckwriter.h"
#include "outputtest.h"
#include "platform/clock.h"

namespace {

// Builds a five-piece deck, sorts it into two containers and compares the resulting answer file
// with expected text column by column. The helper functions rebuild the deck's own bytes, so one
// source feeds both the input and the expected lines. A test calls readDeckAndSort first, then
// outFile, then answerLines, because the deck and the job must exist before the output is made and
// read. The fixture fixes the clock and the mailer settings, which makes the header date and the
// post office ZIP predictable.
QByteArray deckLine(int n, const char* zip)
{
    // Gives 172 bytes: 67 of padded text, 28 of city, "IL", a five-digit ZIP and 70 filler marks.
    // The ZIP therefore starts at offset 97, and a ZIP of another length would shift the line's
    // total.
    return QByteArray("RECORD ").append(QByteArray::number(n)).leftJustified(67, '.')
           + QByteArray("CHICAGO").leftJustified(28, ' ') + "IL" + zip + QByteArray(70, '#');
}

// 140 bytes long, though the answer header is expected to keep just the first 136. "AB12" sits at
// offset 17 and is expected a second time after the date and time.
const QByteArray deckHeader = QByteArray("TEST DECK HEADER AB12 ").leftJustified(140, '=');

QString blanks(int n)
{
    return QString(n, u' ');
}

// The part of a deck line that an answer line repeats: the first 165 of 172 bytes, so the last
// seven filler marks drop out. Latin-1 turns each byte into one character, which keeps string
// offsets equal to file columns.
QString record(int n, const char* zip)
{
    return QString::fromLatin1(deckLine(n, zip).left(165));
}

class AnswerFile : public outputtest::OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        // The header test expects this moment as "20260309" and "1000"; with a running clock that
        // text would differ from run to run.
        platform::setClock(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        set(jobdata::mailer::postOfficeZip, QStringLiteral("60007"));
        set(jobdata::mailtype::pieceWeight, QStringLiteral("8.0000"));
    }
    void TearDown() override
    {
        // Drops the fixed time, which is set through a free function and not held by the fixture,
        // so that it does not carry over to later tests.
        platform::setClock(std::nullopt);
        OutputTest::TearDown();
    }

    // Reads the deck and makes the job: container 1 (5-digit, its label with a second part) holds
    // package 1 (5DGS, 60601), container 2 (AADC) package 2 (5DG, 60602). 60601 takes two pieces,
    // so the third piece of 60601 and the piece of 99999 are left over.
    void readDeckAndSort(const QString& category)
    {
        deck = writeList(QStringLiteral("TEST1.SET"),
                         deckHeader + "\n" + deckLine(1, "60601") + "\n" + deckLine(2, "60602") + "\n"
                             + deckLine(3, "60601") + "\n" + deckLine(4, "99999") + "\n" + deckLine(5, "60601") + "\n");
        // Kept from before the sort so that a test can show afterwards that writing the answer
        // file left the deck's bytes alone.
        deckBytes = testsupport::readFile(deck);
        mailing.category.mailCategory = jobdata::categoryFromText(category);
        jobdata::setMailtypeCategories(mailing.category);
        readList(deck);
        mailing.category.mailCategory = jobdata::categoryFromText(category);   // the reader sets the category from the settings
        jobdata::setMailtypeCategories(mailing.category);
        // The label's "*" splits it: "CHICAGO IL 606" is expected in the 43-column label field and
        // "EXTRA" at the end of the content text. Pieces 1 and 3 use up the two places for 60601,
        // which leaves piece 5 over.
        setJob({{QStringLiteral("5DG"), QStringLiteral("CHICAGO IL 606*EXTRA")},
                {QStringLiteral("AADC"), QStringLiteral("CHICAGO IL 606")}},
               {1, 2}, {{60601, 2, 1}, {60602, 1, 2}});
        mailing.tables.bags[1].bagDest = QStringLiteral("60601");
        mailing.tables.bags[2].bagDest = QStringLiteral("606");
        mailing.tables.bags[2].bagType = jobdata::ContainerKind::Tray;
        jobdata::Package& one = mailing.tables.packages[1];
        one.pkgLevel = jobdata::Level::FiveDigitScheme;
        one.pkgDest = QStringLiteral("60601");
        one.pkgPrice = jobdata::PriceLevel::FiveDigit;
        one.pkgLabel = QStringLiteral("PKG ONE");
        jobdata::Package& two = mailing.tables.packages[2];
        two.pkgLevel = jobdata::Level::FiveDigit;
        two.pkgDest = QStringLiteral("60602");
        two.pkgPrice = jobdata::PriceLevel::Presort;
    }

    // Splitting after the final line feed leaves one empty string at the end, which is taken off
    // and checked here. The result is the header at index 0 and the pieces from index 1.
    QStringList answerLines() const
    {
        QStringList lines = QString::fromLatin1(testsupport::readFile(platform::folders().listFolder + "TEST1.tst")).split(u'\n');
        EXPECT_EQ(lines.takeLast(), QString()) << "every line ends with a line feed";
        return lines;
    }

    QString deck;
    QByteArray deckBytes;
};

TEST_F(AnswerFile, MarketingMailDeckLinesCarryContainerPackageAndContent)
{
    readDeckAndSort(QStringLiteral("SMKP"));
    ASSERT_EQ(mailing.pieces.pieceCount, 5);
    const output::OutputResult result = outFile();
    EXPECT_FALSE(result.printNow);

    const QStringList lines = answerLines();
    // One header and five pieces. The assertion stops the test before a short file could be
    // indexed past its end.
    ASSERT_EQ(lines.size(), 6);
    const QString header = QString::fromLatin1(deckHeader.left(136));
    EXPECT_EQ(lines[0], header + QStringLiteral("20260309 0000 1000 AB12    0850 01012018") + blanks(315)
                            + QStringLiteral("0000000"));
    EXPECT_EQ(lines[0].size(), 498);
    // 106 columns, from offset 165 to 271, where the six-digit container number begins.
    const QString start = blanks(43) + QStringLiteral("60007") + blanks(58);
    EXPECT_EQ(lines[1], record(1, "60601") + start + QStringLiteral("000001")
                            + QStringLiteral("CHICAGO IL 606").leftJustified(43) + QStringLiteral("R 5DG 60601")
                            + QStringLiteral("67007") + QStringLiteral("STD MACH 5D EXTRA").leftJustified(23)
                            + QStringLiteral("G0000015DGS60601    60601") + QStringLiteral("5D     ") + blanks(4)
                            + QStringLiteral("BU") + QStringLiteral("PKG ONE").leftJustified(30) + blanks(64)
                            + QStringLiteral("0000001"));
    EXPECT_EQ(lines[1].size(), 498);
    // Piece 3 comes before piece 2 because it shares container 1 with piece 1. The last seven
    // digits count output lines, not deck positions, so it ends in 2.
    EXPECT_EQ(lines[2].left(165), record(3, "60601"));
    EXPECT_EQ(lines[2].right(7), QStringLiteral("0000002"));
    // An AADC container has no content identifier number: "07" alone, the rest three places left.
    EXPECT_EQ(lines[3], record(2, "60602") + start + QStringLiteral("000002")
                            + QStringLiteral("CHICAGO IL 606").leftJustified(43) + QStringLiteral("R AADC606  07")
                            + blanks(23) + QStringLiteral("G0000025DG 60602    ") + blanks(5)
                            + QStringLiteral("PRESORT") + blanks(4) + QStringLiteral("BU") + blanks(30) + blanks(64)
                            + QStringLiteral("0000003"));
    EXPECT_EQ(lines[3].size(), 495);
    // The leftover pieces keep deck order, 4 then 5. Their container fields are blank, yet the
    // width holds: 165 + 43 + 5 + 182 puts "XX" at offset 395, and 2 + 94 + 7 more give 498.
    for (int k : {4, 5}) {
        const int piece = k == 4 ? 4 : 5;
        EXPECT_EQ(lines[k], record(piece, piece == 4 ? "99999" : "60601") + blanks(43) + QStringLiteral("60007")
                                + blanks(182) + QStringLiteral("XX") + blanks(94) + QStringLiteral("000000")
                                + QString::number(k));
        EXPECT_EQ(lines[k].size(), 498);
    }

    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Zelmoro has sorted the file named \"TEST1.tst\".")});
    EXPECT_EQ(testsupport::readFile(deck), deckBytes);
    // After the output the job's list path names the answer file and no longer the deck.
    EXPECT_EQ(mailing.pieces.listPath, platform::folders().listFolder + QStringLiteral("TEST1.tst"));
    EXPECT_EQ(result.written.list, mailing.pieces.listPath);
    EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing))) << "a deck gets no label data";
    EXPECT_EQ(manifestsMade, 0);
    // Every record line has gone into the answer file; none is held after it.
    EXPECT_TRUE(mailing.pieces.pieceRecord.isEmpty());
}

TEST_F(AnswerFile, TheCategoryDecidesTheContainerTypeAndTheClassCode)
{
    struct Case {
        const char* category;
        const char* typeOfFirst;   // columns 321-322 of the first placed line
        const char* classCode;     // columns 396-397, or nothing
        int length;                // of the first placed line
        int shift;                 // a 5-digit container without a content identifier number
    };
    // The lengths follow from 498: a missing class code takes off 2, giving 496, and a missing
    // content identifier number takes off 3 more, giving 493 for "FMP".
    const Case cases[] = {
        {"SMKP", "R ", "BU", 498, 0},
        {"SIP", "R ", "AN", 498, 0},
        {"SMP", "R ", "", 496, 0},
        {"FMP", "R ", "", 493, 3},
        {"BIP", "S ", "", 496, 0},
        {"LIP", "S ", "", 496, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        prompts().clear();
        // Writes and reads the deck afresh for each category, since the previous round left the
        // list path on the answer file.
        readDeckAndSort(QLatin1String(c.category));
        outFile();
        const QStringList lines = answerLines();
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[1].size(), c.length);
        EXPECT_EQ(lines[1].mid(320, 2), QLatin1String(c.typeOfFirst));
        // For "FMP" this is 395 - 3 = 392. The container type at offset 320 lies before the
        // missing number, so it needs no shift.
        const int codeAt = 395 - c.shift;
        EXPECT_EQ(lines[1].mid(codeAt - 4, 4), blanks(4));
        EXPECT_EQ(lines[1].mid(codeAt, QByteArray(c.classCode).size()), QLatin1String(c.classCode));
        // With an empty class code the package label must start right at the code's offset, which
        // proves that no blanks stand in for the code.
        EXPECT_EQ(lines[1].mid(codeAt + QByteArray(c.classCode).size(), 7), QStringLiteral("PKG ONE"));
        EXPECT_EQ(lines[4].mid(395, 2), QStringLiteral("XX")) << "unplaced lines always say XX";
        EXPECT_EQ(lines[4].size(), 498);
    }
}

// The base name keeps its case while the extension becomes lower-case "tst" for both ".SET" and
// ".set".
TEST_F(AnswerFile, TheAnswerFileIsNamedAfterTheDeck)
{
    EXPECT_EQ(output::answerFilePath(QStringLiteral("/m/DECK.SET")), QStringLiteral("/m/DECK.tst"));
    EXPECT_EQ(output::answerFilePath(QStringLiteral("/m/deck.set")), QStringLiteral("/m/deck.tst"));
}

} // namespace
