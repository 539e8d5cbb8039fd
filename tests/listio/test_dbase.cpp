// Reading dBase tables: the header checked before anything is read, the live records into the piece
// table, and every header that does not describe its file refused with its message, the file
// untouched.
#include "dbasetables.h"
#include "listiotest.h"
#include "listio/browsedlist.h"
#include "listio/dbase.h"

#include <functional>

namespace {

using dbasetables::Field;
using dbasetables::Record;

// The widths add up to 75, so a record of this table takes 76 bytes with its deletion flag. ZIP is
// ten wide so that a ZIP+4 with its hyphen fits, which means a five-digit code reaches the reader
// padded with blanks.
const std::vector<Field> addressFields{{"NAME", 'C', 20}, {"ADDRESS", 'C', 25}, {"CITY", 'C', 18},
                                       {"STATE", 'C', 2}, {"ZIP", 'C', 10}};

class DBaseList : public listiotest::ListTest {
protected:
    // Runs the whole reader on one file and passes on its result: the path when the list was
    // taken, an empty string when it was refused.
    QString read(const QString& path)
    {
        // Piece data goes back to its starting state first, because some tests read several files
        // with the same mailing. The single empty entry fills index 0; pieces count from 1.
        mailing.pieces.pieceRecord = QStringList{QString()};
        mailing.pieces.readSetUp();
        return listio::fileReader(mailing, context, {QStringLiteral("sort"), path, QStringLiteral("NOSTOP"), {}, columnDialog});
    }
};

TEST_F(DBaseList, LiveRecordsAreReadInUpperCaseAndDeletedOnesGetNoRow)
{
    const QString path = platform::folders().listFolder + QStringLiteral("people.dbf");
    // Each record tests one thing: lower case, blanks after the city, the deletion flag (the
    // trailing true), a ZIP code with leading zeros, one with only four digits, and an empty city
    // and state.
    dbasetables::writeTable(path, addressFields,
                            {{{"ann lee", "1 main st", "houston", "tx", "77002"}},
                             {{"bo diaz", "2 oak ave", "Houston  ", "TX", "77005"}},
                             {{"gone", "3 elm rd", "dallas", "tx", "75201"}, true},
                             {{"cy dee", "4 pine st", "holtsville", "ny", "00501"}},
                             {{"eve fox", "5 ash ct", "austin", "tx", "1234"}},
                             {{"flo gay", "6 fir ln", "", "", "60601"}}});
    // Taken before the read, so that the last check compares the file byte for byte with what was
    // on disk.
    const QByteArray before = testsupport::readFile(path);

    ASSERT_EQ(read(path), path) << shownTexts().join(u'\n').toStdString();
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(mailing.list.type, listio::kindDBase);
    EXPECT_EQ(mailing.pieces.deletedRecordCount, 1);
    // Six records less the deleted one. The record with the bad ZIP code is rejected but still
    // counts as a piece and keeps its row.
    EXPECT_EQ(mailing.pieces.pieceCount, 5);
    // Entry 0 is filler, and 00501 is stored as the number 501. Entry 4 is compared with itself
    // because its exact value doesn't matter here; the next check only asks that it lie in the
    // range for bad codes.
    EXPECT_EQ(mailing.pieces.pieceZip, (std::vector<int>{0, 77002, 77005, 501, mailing.pieces.pieceZip.at(4), 60601}));
    EXPECT_LE(mailing.pieces.pieceZip.at(4), -200000) << "a four-digit ZIP in a list that keeps its zeros";
    // City and state are joined by one blank after the padding is dropped, so "Houston  " and
    // "houston" give the same text. A record with neither gives three blanks, not an empty string.
    EXPECT_EQ(mailing.pieces.pieceCity, (QStringList{QStringLiteral("0"), QStringLiteral("HOUSTON TX"),
                                               QStringLiteral("HOUSTON TX"), QStringLiteral("HOLTSVILLE NY"),
                                               QStringLiteral("AUSTIN TX"), QStringLiteral("   ")}));
    // The reject names the record by its place in the file, the deleted one counted.
    ASSERT_EQ(mailing.pieces.rejectList.size(), 2);
    // Eve Fox is piece 4 but record 5, since the deleted record before her has no piece. Entry 0
    // of the list is no reject, hence the size of 2 for one rejected record.
    EXPECT_TRUE(mailing.pieces.rejectList.at(1).startsWith(QStringLiteral("5\t1234\t"))) << mailing.pieces.rejectList.at(1).toStdString();
    EXPECT_EQ(testsupport::readFile(path), before) << "reading never writes";
}

TEST_F(DBaseList, TheHeaderGivesNamesWidthsAndRecordsAsTheTableHoldsThem)
{
    const QString path = platform::folders().listFolder + QStringLiteral("three.dbf");
    dbasetables::writeTable(path, {{"NAME", 'C', 12}, {"ZIP", 'C', 5}, {"WEIGHT", 'N', 6}},
                            {{{"ann", "77002", "1.50"}}, {{"bo", "77005", "12"}, true}});
    const listio::DBaseHeader header = listio::readDBaseHeader(path);
    // 32 bytes of fixed header, 32 for each of the three fields and one terminator: 32 + 96 + 1 =
    // 129.
    EXPECT_EQ(header.headerLength, 129);
    // The deletion flag takes one byte ahead of the fields: 1 + 12 + 5 + 6 = 24. The widths below
    // leave it out.
    EXPECT_EQ(header.recordLength, 24);
    // The count comes from the header, so the deleted record is in it.
    EXPECT_EQ(header.recordCount, 2);
    EXPECT_EQ(header.names, (QStringList{"NAME", "ZIP", "WEIGHT"}));
    EXPECT_EQ(header.widths, (std::vector<int>{12, 5, 6}));

    // The column dialog browses every record, deleted ones too, with the fields as wide as they are.
    const auto browsed = listio::openBrowsedList(listio::kindDBase, listio::ListEncoding::Utf8, path, 3);
    EXPECT_EQ(browsed->columnNames(), header.names);
    // Rows count from 1 and keep the case and padding of the file, unlike the piece table:
    // character fields are filled on the right, numeric ones on the left.
    EXPECT_EQ(browsed->row(1), (QStringList{"ann         ", "77002", "  1.50"}));
    EXPECT_EQ(browsed->row(2), (QStringList{"bo          ", "77005", "    12"}));
    // A row past the last record gives one empty string per column instead of an error.
    EXPECT_EQ(browsed->row(3), (QStringList{"", "", ""}));
    // The table has three fields; asking for four throws, where three opened it.
    EXPECT_THROW(listio::openBrowsedList(listio::kindDBase, listio::ListEncoding::Utf8, path, 4), listio::ListReadError);
}

// What the reader says about a table it cannot take, after a warning, with the file left as it was.
struct HostileHeader {
    // One way to spoil a good table. The edit is made in place on a copy, and the message is
    // either the name of a foreign format or the reason the table counts as incomplete.
    const char* what;
    std::function<void(QByteArray&)> spoil;
    const char* message;
};

TEST_F(DBaseList, AHeaderThatDoesNotDescribeItsFileIsRefusedAndTheFileKept)
{
    const QString good = platform::folders().listFolder + QStringLiteral("good.dbf");
    dbasetables::writeTable(good, {{"NAME", 'C', 10}, {"ZIP", 'C', 5}},
                            {{{"ANN", "77002"}}, {{"BO", "77005"}}});
    const QByteArray table = testsupport::readFile(good);
    // The edits below rely on this layout: version at byte 0, record count from 4, header length
    // from 8, record length from 10, field descriptors at 32 and 64 with the width 16 bytes in,
    // terminator at 96. Then come two records of 1 + 10 + 5 bytes and an end-of-file byte. Another
    // field or width would move these offsets.
    ASSERT_EQ(table.size(), 97 + 2 * 16 + 1);

    const QString damaged = QStringLiteral(" is not a complete dBase table: ");
    const QString advice = QStringLiteral(". Zelmoro has not changed the file.\r\rPlease check the table in your database"
                                          " program and try again.");
    const QString saveAs = QStringLiteral(" table, which Zelmoro cannot read.\r\rPlease save the table from your database"
                                          " program as a dBase III or dBase IV table (.dbf), or as a comma-separated"
                                          " text file, and open that file instead.");
    // Numbers are stored low byte first: 0x10 in byte 5 turns the count 2 into 0x1002, or 4098.
    // Record widths are compared without the flag, so a length of 17 is reported as 16 against
    // fields of 10 + 5. That length also makes two records overrun the file by a byte (97 + 34
    // against 130), so the expected message requires the width check to come before the size
    // check.
    const std::vector<HostileHeader> cases{
        {"dBase 7", [](QByteArray& b) { b[0] = 0x04; }, "dBase 7"},
        {"dBase 7 with memo", [](QByteArray& b) { b[0] = char(0x8C); }, "dBase 7"},
        {"Visual FoxPro", [](QByteArray& b) { b[0] = 0x30; }, "FoxPro"},
        {"FoxPro with memo", [](QByteArray& b) { b[0] = char(0xF5); }, "FoxPro"},
        {"no version", [](QByteArray& b) { b[0] = 0x00; }, "its first byte names no dBase version"},
        {"shorter than a header", [](QByteArray& b) { b.truncate(20); }, "it is shorter than a dBase header"},
        {"header past the end", [](QByteArray& b) { b[8] = char(0xFF); b[9] = char(0xFF); },
         "its header length does not fit the file"},
        {"no terminator", [](QByteArray& b) { b[96] = 'X'; }, "its field descriptors do not end inside its header"},
        {"terminator past the header", [](QByteArray& b) { b[8] = 96; }, "its field descriptors do not end inside its header"},
        {"a field of no width", [](QByteArray& b) { b[64 + 16] = 0; }, "its field ZIP has no width"},
        {"widths short of the record", [](QByteArray& b) { b[10] = 17; }, "its fields are 15 bytes wide, but its records 16 bytes"},
        {"widths past the record", [](QByteArray& b) { b[32 + 16] = 11; }, "its fields are 16 bytes wide, but its records 15 bytes"},
        {"truncated", [](QByteArray& b) { b.chop(6); }, "it ends before the last of its 2 records"},
        {"a record count that lies", [](QByteArray& b) { b[5] = 0x10; }, "it ends before the last of its 4098 records"},
        {"no fields", [](QByteArray& b) { b[32] = '\r'; b[8] = 33; }, "it describes no fields"},
    };
    for (const HostileHeader& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so that one case's damage doesn't carry over into the next.
        QByteArray bytes = table;
        c.spoil(bytes);
        const QString path = writeList(QStringLiteral("hostile.dbf"), bytes);
        // Shown texts pile up over the loop; without this the second case would be compared with
        // two messages.
        prompts().clear();
        EXPECT_EQ(read(path), QString());
        const QString message = QString::fromLatin1(c.message);
        // A known foreign format gets the advice to save the table in another form; everything
        // else gets the advice to check it.
        const QString expected = message == u"dBase 7" || message == u"FoxPro"
                                     ? QStringLiteral("Sorry, the file hostile.dbf is a ") + message + saveAs
                                     : QStringLiteral("Sorry, the file hostile.dbf") + damaged + message + advice;
        EXPECT_EQ(shownTexts(), QStringList{expected});
        // Compared with the spoilt bytes, not the good table: a refused file must not be repaired
        // either.
        EXPECT_EQ(testsupport::readFile(path), bytes);
        EXPECT_EQ(mailing.pieces.pieceCount, 0);
        // The mailing is shared by all cases, so a type set before a refusal would show here.
        EXPECT_TRUE(mailing.list.type.isEmpty());
    }
}

TEST_F(DBaseList, ATableWithoutRecordsOrWithRecordsTooLongIsRefused)
{
    // The header is sound and only the records are lacking, so this gets its own message instead
    // of the one for incomplete tables.
    const QString empty = platform::folders().listFolder + QStringLiteral("empty.dbf");
    dbasetables::writeTable(empty, addressFields, {});
    EXPECT_EQ(read(empty), QString());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Sorry, but the dBase file you opened seems to have no data."
                                                       " Please check it and try again.")});

    // 40 fields of 250 bytes and the flag: 10,001 bytes a record, one more than the reader takes.
    std::vector<Field> wide;
    // Holds the name texts until the table is written, since the fields are given pointers into
    // them. All names are in place before the first pointer is taken.
    std::vector<QByteArray> names;
    for (int f = 0; f < 40; ++f)
        names.push_back("F" + QByteArray::number(f));
    for (int f = 0; f < 40; ++f)
        wide.push_back({names[std::size_t(f)].constData(), 'C', 250});
    QStringList values(40, QStringLiteral("X"));
    // The fifth field, where ZIP stands in addressFields.
    values[4] = QStringLiteral("77002");
    const QString tooLong = platform::folders().listFolder + QStringLiteral("wide.dbf");
    dbasetables::writeTable(tooLong, wide, {{values}});
    // Reading the header alone accepts this length; the limit applies only when the list itself is
    // read.
    ASSERT_EQ(listio::readDBaseHeader(tooLong).recordLength, 10001);
    prompts().clear();
    EXPECT_EQ(read(tooLong), QString());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Sorry, but the records in this file have too many characters"
                                                       " for Zelmoro to handle.")});
}

} // namespace

TEST_F(DBaseList, AMemoFileChosenInsteadOfItsTableNamesTheTable)
{
    // A dBase III memo file: the number of its next free block, then blocks of 512 bytes, each text
    // ended by two 0x1A bytes. Its first byte would read as a dBase version.
    QByteArray memo(512, '\0');
    // The first and last of these bytes are refused as dBase 7 in a table, so the memo file must
    // be recognized before its first byte is judged as a version.
    for (const char* next : {"\x04", "\x02", "\x8C"}) {
        memo[0] = next[0];
        QByteArray block = QByteArray("Leave at the back door.\x1A\x1A");
        // Fills the block to 512 bytes, which makes the file 1024 bytes long: the leading block
        // and one text.
        block.append(QByteArray(512 - block.size(), '\0'));
        struct Case {
            const char* memoName;
            const char* tableName;   // beside the memo file, or none
            const char* named;
        };
        // The message gives the table's name as it is spelled in the folder, even if its ending
        // differs in case from the memo's. With no table there, the name is made from the memo's
        // with ".dbf".
        const Case cases[] = {
            {"MAILING.DBT", "MAILING.DBF", "MAILING.DBF"},
            {"orders.dbt", "orders.DBF", "orders.DBF"},
            {"Customers.Dbt", nullptr, "Customers.dbf"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.memoName);
            // Empties the folder so that a table written for an earlier case can't be found beside
            // this memo file.
            QDir(platform::folders().listFolder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(platform::folders().listFolder));
            if (c.tableName)
                dbasetables::writeTable(platform::folders().listFolder + QLatin1String(c.tableName),
                                        {{"NAME", 'C', 10}, {"ZIP", 'C', 5}}, {{{"ANN", "77002"}}});
            const QString path = writeList(QLatin1String(c.memoName), memo + block);
            prompts().clear();
            EXPECT_EQ(read(path), QString());
            EXPECT_EQ(shownTexts(),
                      QStringList{QStringLiteral("Sorry, the file ") + QLatin1String(c.memoName)
                                  + QStringLiteral(" is a dBase memo file: it holds the long texts of a dBase table,"
                                                   " not the mailing list itself.\r\rPlease choose the table ")
                                  + QLatin1String(c.named) + QStringLiteral(" in the same folder instead.")});
            EXPECT_EQ(testsupport::readFile(path), memo + block);
            EXPECT_EQ(mailing.pieces.pieceCount, 0);
        }
    }
}

TEST_F(DBaseList, TheHeaderAsReadIsNotedInTheMailingWhoseRecordsAreRead)
{
    const QString path = platform::folders().listFolder + QStringLiteral("noted.dbf");
    dbasetables::writeTable(path, {{"NAME", 'C', 12}, {"ZIP", 'C', 5}}, {{{"ann", "77002"}}, {{"bo", "77005"}}});
    const listio::DBaseHeader header = listio::readDBaseHeader(path);
    // The kept bytes run from the start of the file through the terminator, here 32 + 2 * 32 + 1 =
    // 97.
    ASSERT_EQ(testsupport::readFile(path).left(header.headerLength), header.bytes);
    // The two reading steps are called directly here, so the test itself sets the type, ZIP column
    // and piece count they work with.
    mailing.list.type = listio::kindDBase;
    mailing.TColumnRoles[listio::Role::zip] = 1;
    mailing.pieces.pieceCount = 2;
    listio::ckLeadingZeroes(mailing, path, 2, 2);
    listio::inputRdr(mailing, context, path, 2, 2);
    EXPECT_EQ(mailing.pieces.pieceZip, (std::vector<int>{0, 77002, 77005}));
    EXPECT_EQ(mailing.list.dBaseHeader, header.bytes);
}
