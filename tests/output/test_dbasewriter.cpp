// Writing the sort information into a dBase list: the four sort fields of every live record in
// place, read back by dbfread; everything else of the table kept byte for byte; a table changed
// since it was read is not written.
#include "dbasetables.h"
#include "listio/dbase.h"
#include "output/dbasewriter.h"
#include "outputtest.h"

using dbasetables::Field;
using dbasetables::Record;
using listio::Role;
using outputtest::tracking;

namespace {

// A record is the deletion flag and these widths in order: name to ZIP take 20 + 20 + 15 + 2 + 10
// = 67 bytes, the four sort fields 6 + 8 + 5 + 22 = 41 and the weight 6, so 1 + 67 + 41 + 6 = 115.
// The header is 32 bytes, 32 more for each of the ten fields and an end byte, 353 in all. The
// offsets in the tests are worked out from these widths, so a changed field moves them.
const std::vector<Field> fields{{"NAME", 'C', 20},  {"ADDRESS", 'C', 20}, {"CITY", 'C', 15},
                                {"STATE", 'C', 2},  {"ZIP", 'C', 10},     {"SEQ", 'C', 6},
                                {"SACK", 'C', 8},   {"BUNDLE", 'C', 5},   {"TRACKING", 'C', 22},
                                {"WEIGHT", 'N', 6}};

// Record 3 is marked deleted; record 6 cannot be mailed. The sort fields hold an earlier run's values.
const std::vector<Record> records{
    {{"Ann Lee", "1 Oak St", "Austin", "TX", "78701-1234", "999999", "OLD", "OLD", "OLD TRACKING", "1.5"}},
    {{"Bob Ray", "2 Elm St", "Dallas", "TX", "75201", "999999", "OLD", "OLD", "OLD TRACKING", "2"}},
    {{"Old Gone", "9 Gone Rd", "Austin", "TX", "78701", "999999", "OLD", "OLD", "OLD TRACKING", "3"}, true},
    {{"Cy Dee", "3 Pine St", "Austin", "TX", "78701", "", "", "", "", "4"}},
    {{"Dan Oh", "4 Ash St", "Austin", "TX", "78702", "", "", "", "", "5.25"}},
    {{"Eve", "5 Bay St", "Nowhere", "ZZ", "ABCDE", "999999", "OLD", "OLD", "OLD TRACKING", "6"}},
    {{"Fay", "6 Oak St", "Dallas", "TX", "75201", "", "", "", "", "7"}},
};

// The tail shared by the questions the tests expect; each test puts its own account of what was
// saved in front of it.
const QString questionEnding = QStringLiteral(
    "\r\rIf you want to print your labels now, click Yes.\r\rIf you would rather print them later, click"
    " No. You can print your labels later by choosing that option from the File menu above.");

// Each test sets its preferences and column roles, calls readTable, queues an answer if a question
// will come, and then runs outFile. The order matters: the roles are handed over during the read,
// and the read empties the prompt queue.
class DBaseWriter : public outputtest::OutputTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since it makes the support folder and the settings that the
        // tests then change.
        OutputTest::SetUp();
        if (!dbasetables::dbfreadInstalled())
            GTEST_SKIP() << "python3-dbfread is not installed";
        // The numbers are zero-based positions in the field list, so 5 is SEQ and 8 is TRACKING.
        // Position 9, the weight, gets no role and must come through untouched.
        roles = outputtest::nameAddressCityStateZip();
        roles[Role::sort] = 5;
        roles[Role::tray] = 6;
        roles[Role::bundle] = 7;
        roles[Role::tracking] = 8;
    }

    // Writes the table and reads it for a sort; the job: Austin's container 1 holds package 1
    // (78701, 78702), Dallas's container 2 package 2 (75201).
    void readTable(const QString& name = QStringLiteral("mailing.dbf"))
    {
        // The table is written afresh on each call, so a test that loops starts every pass from
        // the same seven records, whatever the pass before did to them.
        path = platform::folders().listFolder + name;
        dbasetables::writeTable(path, fields, records);
        // Taken before the writer can run, as the reference for the byte comparisons.
        before = testsupport::readFile(path);
        // The column dialog keeps a copy of the roles as they are now. A test that changes roles
        // must do so before it calls readTable, or the read will not see the change.
        answerColumns(roles);
        readForSort(path);
        // Group 75201 comes first here although its container is the second. Sequence numbers that
        // followed the group order would give Bob 000001; by container he gets 000004, after the
        // three Austin pieces.
        setJob({{QStringLiteral("5DG"), QStringLiteral("AUSTIN TX 78701")},
                {QStringLiteral("5DG"), QStringLiteral("DALLAS TX 75201")}},
               {1, 2}, {{75201, 2, 2}, {78701, 2, 1}, {78702, 1, 1}});
    }

    // The live records as dbfread reads them.
    std::vector<QStringList> liveRecords() const
    {
        std::vector<QStringList> out;
        // dbfread leaves out records marked deleted, so positions here run behind those of the
        // record list after the second: live[2] is records[3], Cy Dee, and live[5] is records[6],
        // Fay.
        for (const QJsonValue& r : dbasetables::readBack(path).value(QStringLiteral("records")).toArray())
            out.push_back(dbasetables::texts(r));
        return out;
    }

    // Record r of the table as it was written first, with these sort values.
    static QStringList expected(int r, const char* seq, const char* sack, const char* bundle, const QString& track)
    {
        // The first five values are kept and the four old sort values are replaced by the
        // arguments. The weight, value 9, passes through a double so that its text has a plain
        // number form, such as 5.25 or 2.
        QStringList values = records[std::size_t(r)].values.mid(0, 5);
        values << QLatin1String(seq) << QLatin1String(sack) << QLatin1String(bundle) << track
               << QString::number(records[std::size_t(r)].values.at(9).toDouble());
        return values;
    }

    // Column position for each role; a test sets -1 for a role that the table has no column for.
    listio::ColumnRoles roles;
    QString path;
    QByteArray before;
};

// Covers the full result of one run: the field values as another reader sees them, the untouched
// bytes, the label data, the question, the next serial and the manifest.
TEST_F(DBaseWriter, TheSortFieldsOfEveryLiveRecordAreWrittenInPlace)
{
    readTable();
    // Seven records less the deleted one. Eve's unusable ZIP does not keep her out of the piece
    // table; she is read but not placed.
    ASSERT_EQ(mailing.pieces.pieceCount, 6);
    // Queued after readTable, because reading the list clears the prompts. The answer comes back
    // as printNow.
    prompts().queue(QStringLiteral("Yes"));
    EXPECT_TRUE(outFile().printNow);

    // Placed in container order: Ann and Cy (78701), Dan (78702), then Bob and Fay (75201); Eve last.
    const std::vector<QStringList> live = liveRecords();
    ASSERT_EQ(live.size(), 6u);
    // The serial starts at 1, so a placed piece has the same number in its sequence and its
    // tracking number: Bob is fourth in mailing order and carries serial 4, though he is the
    // second record.
    EXPECT_EQ(live[0], expected(0, "000001", "00001", "00001", tracking(1)));
    EXPECT_EQ(live[1], expected(1, "000004", "00002", "00002", tracking(4)));
    EXPECT_EQ(live[2], expected(3, "000002", "00001", "00001", tracking(2)));
    EXPECT_EQ(live[3], expected(4, "000003", "00001", "00001", tracking(3)));
    // Eve's record held values from an earlier run. They have to be overwritten, not skipped, or
    // her old sequence and tracking number would pass for results of this job.
    EXPECT_EQ(live[4], expected(5, "000006", "00000", "00000", QString()));
    EXPECT_EQ(live[5], expected(6, "000005", "00002", "00002", tracking(5)));

    // The header, the deleted record, the fields outside the four and the end mark stay byte for byte.
    const QByteArray after = testsupport::readFile(path);
    const listio::DBaseHeader header = listio::readDBaseHeader(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(header.headerLength), before.left(header.headerLength));
    const int length = header.recordLength;
    // Records are counted from 0, so the deleted third one starts at 353 + 2 * 115 = 583.
    const qint64 deleted = header.headerLength + 2 * length;
    EXPECT_EQ(after.mid(deleted, length), before.mid(deleted, length));
    EXPECT_EQ(after.right(1), "\x1a");
    // Runs over all seven records in file order, the deleted one included, unlike the live list
    // above. Together the two comparisons leave just the 41 bytes of the sort fields free to
    // differ.
    for (int r = 0; r < 7; ++r) {
        const qint64 at = header.headerLength + qint64(r) * length;
        EXPECT_EQ(after.mid(at, 1 + 67), before.mid(at, 1 + 67)) << r;   // flag, name to ZIP
        EXPECT_EQ(after.mid(at + length - 6, 6), before.mid(at + length - 6, 6)) << r;   // the weight
    }
    // The sack field is 8 wide: the 5 digits and three blanks.
    EXPECT_EQ(after.mid(header.headerLength + 1 + 67 + 6, 8), "00001   ");
    // The piece no container took: the sequence after the placed ones, zero sack and bundle, no tracking.
    EXPECT_EQ(after.mid(header.headerLength + 5 * length + 1 + 67, 41),
              QByteArray("000006") + "00000   " + "00000" + QByteArray(22, ' '));

    // Labels in container order, from the fields as written.
    const QStringList labels = QString::fromLatin1(labelFile()).split(u'\n');
    // The header line, five labels and two parts from the line ends after them. Eve gets no label,
    // since no container took her.
    ASSERT_EQ(labels.size(), 8);
    EXPECT_TRUE(labels[1].startsWith(QStringLiteral("\t\tANN LEE\t\t1 OAK ST\t"))) << labels[1].toStdString();
    // The barcode text is 420, the five-digit ZIP, the four-digit add-on and the tracking number.
    // Ann's 78701-1234 gives 420787011234; Bob's list entry has no add-on, so his label below is
    // filled up with 0000.
    EXPECT_TRUE(labels[1].contains(QStringLiteral("\t1\t\t420787011234") + tracking(1) + u'\t'));
    EXPECT_TRUE(labels[2].startsWith(QStringLiteral("\t\tCY DEE\t")));
    EXPECT_TRUE(labels[4].contains(QStringLiteral("\t2\t\t420752010000") + tracking(4) + u'\t'));
    EXPECT_TRUE(labels[5].startsWith(QStringLiteral("\t\tFAY\t")));
    EXPECT_TRUE(labels[6].isEmpty());

    EXPECT_EQ(shownTexts(),
              QStringList{QStringLiteral("Zelmoro has saved your sorting information and tracking numbers in the file"
                                         " named \"mailing.dbf\". Using your mailing list software, you can now sort"
                                         " \"mailing.dbf\" in mailing order by sorting based on the columnn named"
                                         " \"SEQ\".\r\rZelmoro is now ready to print your shipping labels.")
                          + questionEnding});
    // Five placed pieces used serials 1 to 5. Eve used none, so the next job starts at 6.
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), QStringLiteral("6"));
    EXPECT_EQ(manifestsMade, 1);
}

// The save choice changes the wording of the question, not what is written: with choice 1 the
// sequence, sack and bundle fields are filled as well.
TEST_F(DBaseWriter, TrackingOnlyWritesTheSameFieldsAndSaysSo)
{
    // Without a sequence field the table is sorted by nothing: the message leaves that part out.
    struct Case {
        const char* choice;
        bool sequenceField;
        QString question;
    };
    const Case cases[] = {
        {"1", true,
         QStringLiteral("Zelmoro has saved your tracking numbers in the file named \"mailing.dbf\", and is now ready"
                        " to print your shipping labels.")},
        {"0", false,
         QStringLiteral("Zelmoro has saved your sorting information and tracking numbers in the file named"
                        " \"mailing.dbf\".\r\rZelmoro is now ready to print your shipping labels.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        set(jobdata::prefs::saveResults, QLatin1String(c.choice));
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        // Without the role the writer must leave the SEQ column alone, which is why 999999 is
        // expected there below while sack, bundle and tracking are still replaced.
        roles[Role::sort] = c.sequenceField ? 5 : -1;
        readTable();
        prompts().queue(QStringLiteral("No"));
        EXPECT_FALSE(outFile().printNow);
        const std::vector<QStringList> live = liveRecords();
        ASSERT_EQ(live.size(), 6u);
        EXPECT_EQ(live[1], expected(1, c.sequenceField ? "000004" : "999999", "00002", "00002", tracking(4)));
        EXPECT_EQ(live[4], expected(5, c.sequenceField ? "000006" : "999999", "00000", "00000", QString()));
        EXPECT_EQ(shownTexts(), QStringList{c.question + questionEnding});
        prompts().clear();
    }
}

TEST_F(DBaseWriter, ATableChangedSinceItWasReadIsNotWritten)
{
    // Each change alters the header or the number of live records. The first doubles the last
    // record ahead of the end mark and raises the record count, byte 4 of the header, from 7 to 8.
    // The second sets the flag of Cy's record at 353 + 3 * 115 = 698, leaving five live. The third
    // turns NAME into ZAME, as the first field description starts at byte 32.
    const std::vector<std::pair<const char*, std::function<void(QByteArray&)>>> changes{
        // The header is 353 bytes long, each record 115.
        {"a record added", [](QByteArray& b) { b.chop(1); b += b.right(115) + "\x1a"; b[4] = 8; }},
        {"a live record deleted", [](QByteArray& b) { b[353 + 3 * 115] = '*'; }},
        {"a field renamed", [](QByteArray& b) { b[32] = 'Z'; }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        readTable();
        QByteArray changed = testsupport::readFile(path);
        change(changed);
        testsupport::writeFile(path, changed);
        // A missing exception is recorded without ending the test, so the file checks below still
        // run and show what the writer did.
        try {
            outFile();
            ADD_FAILURE() << "the changed table was written";
        } catch (const listio::ListReadError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Sorry, the dBase file mailing.dbf has changed since Zelmoro read"
                                                  " it, so the sorting information cannot be written into it."
                                                  " Zelmoro has not changed the file.\r\rPlease prepare the mailing"
                                                  " again."));
        }
        // The comparison is with the changed bytes, not with the table first written: the other
        // program's edit must survive the refusal.
        EXPECT_EQ(testsupport::readFile(path), changed);
        // The refusal has to come before label data and manifest are made. The manifest counter
        // runs on through the passes, so it must still be 0 after the last one.
        EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
        EXPECT_EQ(manifestsMade, 0);
    }
}

// Changes that keep the header and the live records' count: only the table's stamp tells them.
// Each is saved as another program saves, a new file put in the table's place.
TEST_F(DBaseWriter, ATableEditedReSortedOrDeletedSinceItWasReadIsNotWritten)
{
    const QString changedMessage = QStringLiteral(
        "Sorry, the dBase file mailing.dbf has changed since Zelmoro read it, so the sorting information cannot be"
        " written into it. Zelmoro has not changed the file.\r\rPlease prepare the mailing again.");
    const QString goneMessage = QStringLiteral(
        "Sorry, the dBase file mailing.dbf is no longer where Zelmoro read it: it was deleted, moved or renamed"
        " since. The sorting information cannot be written into it, and Zelmoro has not made the file again.\r\r"
        "Please prepare the mailing again.");
    // The header is 353 bytes long, each record 115.
    const std::vector<std::tuple<const char*, std::function<void(QByteArray&)>, QString>> changes{
        {"a name edited", [](QByteArray& b) { b[353 + 1] = 'X'; }, changedMessage},
        {"the first two records swapped",
         [](QByteArray& b) { b = b.left(353) + b.mid(353 + 115, 115) + b.mid(353, 115) + b.mid(353 + 230); },
         changedMessage},
        {"deleted", nullptr, goneMessage},
    };
    for (const auto& [what, change, message] : changes) {
        SCOPED_TRACE(what);
        readTable();
        QByteArray changed = testsupport::readFile(path);
        if (change) {
            change(changed);
            // QFile::rename does not replace an existing file, so the old table has to be removed
            // before the new one can take its name.
            testsupport::writeFile(path + QStringLiteral(".new"), changed);
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }
        try {
            outFile();
            ADD_FAILURE() << "the changed table was written";
        } catch (const listio::ListReadError& e) {
            EXPECT_EQ(e.message(), message);
        }
        // A writer that opened the missing path for writing would create a file there, so the
        // deleted case checks that the path is still empty.
        if (change)
            EXPECT_EQ(testsupport::readFile(path), changed);
        else
            EXPECT_FALSE(QFileInfo::exists(path)) << "the deleted table was made again";
        EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
        EXPECT_EQ(manifestsMade, 0);
    }
}

TEST_F(DBaseWriter, ATableThatCannotBeReplacedFailsTheJobAndIsLeftAsItWas)
{
    // A name as long as the file system allows leaves no room for the copy written beside it.
    const QString name = QString(251, u'm') + QStringLiteral(".dbf");
    // Tries a name of 262 bytes first. Where that opens, the failure cannot be brought about this
    // way and the test is skipped.
    if (QFile(platform::folders().listFolder + name + QStringLiteral(".copy12")).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "this file system takes names longer than 255 bytes";
    readTable(name);
    const QString serialBefore = jobdata::mailtype::nextSerial.text(context.settings);
    try {
        outFile();
        ADD_FAILURE() << "the job went on without its table";
    } catch (const listio::ListReadError& e) {
        // The middle part gives the cause and can differ between systems, so just its opening word
        // is compared; the parts before and after it are fixed text. The count is asserted first
        // because the parts are then indexed.
        const QStringList parts = e.message().split(QStringLiteral("\r\r"));
        ASSERT_EQ(parts.size(), 3) << e.message().toStdString();
        EXPECT_EQ(parts[0], QStringLiteral("Sorry, Zelmoro could not save the sorting information in the file ") + name
                                + QStringLiteral(", so the file is as it was and the mailing was not prepared."));
        EXPECT_TRUE(parts[1].startsWith(QStringLiteral("Cannot "))) << parts[1].toStdString();
        EXPECT_EQ(parts[2], QStringLiteral("The file may be open in another application, locked or marked read-only,"
                                           " or its disk may be full. You may correct the problem and re-sort the"
                                           " file."));
    }
    EXPECT_EQ(testsupport::readFile(path), before);
    EXPECT_TRUE(shownTexts().isEmpty()) << "no question, and no word of putting the table back";
    // Nothing of the job is kept: no label data, no manifest, and the serials are free again.
    EXPECT_FALSE(QFile::exists(labels::labelFilePath(mailing)));
    EXPECT_EQ(manifestsMade, 0);
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), serialBefore);
}

TEST_F(DBaseWriter, LabelsOnlyLeavesTheTableAsItWas)
{
    set(jobdata::prefs::saveResults, QStringLiteral("3"));
    // No sort column is assigned, so there is no place in the table for any result, and the order
    // shows in the label data alone.
    roles[Role::sort] = roles[Role::tray] = roles[Role::bundle] = roles[Role::tracking] = -1;
    readTable();
    // Run as a command-line job, with no answer queued: printNow has to be true without a reply
    // from the user.
    EXPECT_TRUE(outFile(true).printNow);
    EXPECT_EQ(testsupport::readFile(path), before);
    const QStringList labels = QString::fromLatin1(labelFile()).split(u'\n');
    ASSERT_EQ(labels.size(), 8);
    EXPECT_TRUE(labels[1].startsWith(QStringLiteral("\t\tANN LEE\t\t1 OAK ST\t")));
    EXPECT_TRUE(labels[4].startsWith(QStringLiteral("\t\tBOB RAY\t\t2 ELM ST\t")));
    EXPECT_TRUE(labels[5].startsWith(QStringLiteral("\t\tFAY\t\t6 OAK ST\t")));
}

} // namespace

// Checks the question and the fields together, so that the message cannot claim more than the
// table received.
TEST_F(DBaseWriter, ATableWithoutATrackingFieldIsToldWhereTheTrackingNumbersAre)
{
    // A table keeps its fields: without a tracking field it gets no tracking numbers, and the
    // question says so instead of claiming them written.
    const QString noTracking = QStringLiteral("\r\rNo tracking numbers were written to the file, since it has no"
                                              " column for them: they are on the shipping labels and in the"
                                              " manifest, the tracking file for USPS.\r\rZelmoro is now ready to"
                                              " print your shipping labels.");
    struct Case {
        const char* choice;
        bool sortFields;
        QString question;
    };
    // The second case fills the sort fields although its question does not mention them; the third
    // has none to fill. The two share one wording, so the field checks below tell them apart.
    const Case cases[] = {
        {"0", true,
         QStringLiteral("Zelmoro has saved your sorting information in the file named \"mailing.dbf\". Using your"
                        " mailing list software, you can now sort \"mailing.dbf\" in mailing order by sorting based"
                        " on the columnn named \"SEQ\".")},
        {"1", true, QStringLiteral("Zelmoro has prepared your mailing from the file named \"mailing.dbf\".")},
        {"0", false, QStringLiteral("Zelmoro has prepared your mailing from the file named \"mailing.dbf\".")},
    };
    for (const Case& c : cases) {
        // Choice 0 occurs twice, so the trace also names the sort fields to show which case
        // failed.
        SCOPED_TRACE(std::string(c.choice) + (c.sortFields ? " with sort fields" : " without"));
        set(jobdata::prefs::saveResults, QLatin1String(c.choice));
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        // All four roles are set in each pass, because the values of the pass before are still in
        // the fixture.
        roles[Role::tracking] = -1;
        roles[Role::sort] = c.sortFields ? 5 : -1;
        roles[Role::tray] = c.sortFields ? 6 : -1;
        roles[Role::bundle] = c.sortFields ? 7 : -1;
        readTable();
        prompts().queue(QStringLiteral("Yes"));
        EXPECT_TRUE(outFile().printNow);
        EXPECT_EQ(shownTexts(), QStringList{c.question + noTracking + questionEnding});
        const std::vector<QStringList> live = liveRecords();
        ASSERT_EQ(live.size(), 6u);
        // The old tracking text stays in every case, as the writer was given no column for it; old
        // sequence, sack and bundle values stay just where their roles are missing.
        EXPECT_EQ(live[0], expected(0, c.sortFields ? "000001" : "999999", c.sortFields ? "00001" : "OLD",
                                    c.sortFields ? "00001" : "OLD", QStringLiteral("OLD TRACKING")));
        if (!c.sortFields) {
            EXPECT_EQ(testsupport::readFile(path), before);
        }
        // The numbers are still assigned and reach the label data, which is what the question
        // tells the user.
        EXPECT_TRUE(labelFile().contains(tracking(1).toLatin1()));
        prompts().clear();
    }
}
