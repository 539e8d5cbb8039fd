// The sort results file: serials, the transaction number, restoring for the reprints, and files
// that are missing, cut short or damaged.
#include "jobdata/settingslines.h"
#include "platform/text.h"
#include "presorttest.h"

#include <QDir>

namespace {

using presorttest::append;
using presorttest::bagRows;
using presorttest::groupRows;
using presorttest::packageRows;
using presorttest::Piece;
using presorttest::repeat;

// The tests rely on the fixture starting a mailing with container serial 41, tracking serial 1001,
// job id JOB7 and a clock at 5 March 2025, 08:07, since they expect those values without setting
// them. Most restore tests follow one order: sort, note the tables as text rows, wipe the mailing,
// read the file back and compare the rows. The wipe in the middle matters, because without it a
// restore that did nothing would still compare equal.
class SortResultsTest : public presorttest::PresortTest {
protected:
    // Containers only, enough for the serial rules.
    void makeContainers(int n)
    {
        // Index 0 of the container table is a placeholder, so n containers need n + 1 entries and
        // the numbers run from 1 to n. Emptying first stops containers of an earlier case from
        // being counted again.
        mailing.tables.emptyJobTables();
        mailing.tables.bags.resize(std::size_t(n) + 1);
    }

    // A sorted mailing with every kind of row: 5-digit, origin NDC and mixed containers, a split
    // ZIP group, rejected pieces and reject list lines.
    void sortAMailing()
    {
        useCategory("SMKP");
        setEntry("1");
        setWeight("8");
        // The piece order fixes the numbers checked later: 1 to 22 are Houston, 23 is the first
        // reject, 24 to 173 are Conroe, 174 to 176 are New York and 177 is the second reject. That
        // makes 177 pieces with 175 valid ones. Changing a count here shifts the expected indexes
        // and totals in the restore tests.
        std::vector<Piece> pieces = repeat(22, 77010, "Houston TX");
        append(pieces, {{12345, "Nowhere ZZ", -5}});
        append(pieces, repeat(150, 77301, "Conroe TX"));
        append(pieces, repeat(3, 10001, "New York NY"));
        append(pieces, {{0, "", -2}});
        setPieces(pieces);
        // The sort also saves the sort results, so the tests read the file back without calling
        // saveTables themselves.
        presort::SortSequence(mailing, context, QStringLiteral("mailing.txt"));
    }

    // Empties what a reprint finds emptied, and more, so that a restore must bring it all back.
    void forgetTheSort()
    {
        // Each value is set to something a restored file would not hold, such as 0 for the first
        // container serial where 41 is expected, so a field the restore skips shows up as a
        // difference.
        mailing.tables.emptyJobTables();
        mailing.pieces.clear();
        mailing.category.mailCategory = jobdata::Category::NotSet;
        // This has to follow the change of category, so that the flags that go with it, such as
        // isMarketingMail, do not stay behind from the sort.
        jobdata::setMailtypeCategories(mailing.category);
        mailing.listFileName.clear();
        mailing.jobId.clear();
        mailing.ssfTransactionNumber.clear();
        mailing.tables.firstBagSerial = 0;
        mailing.firstPieceSerial = 0;
    }

    QStringList prompts() { return home.prompts().texts(); }
};

} // namespace

TEST_F(SortResultsTest, ContainerSerialsStartAgainPastTheirLimit)
{
    // The written serial is checked twice, as the fifth line of the file and as firstBagSerial in
    // the tables. The serial after it is also checked twice, in the settings in memory and in the
    // saved preferences.
    struct Case {
        const char* mailerId;
        const char* next;
        int containers;
        const char* written;
        const char* nextAfter;
    };
    // The length of the mailer ID decides the limit: with nine digits the serial may reach 99999,
    // with six digits 99999999. A sort's last serial is the first plus the count less one. From
    // 99990 with 20 containers that is 100009, so the nine-digit case starts again at 1 and goes
    // on at 21, while the six-digit case keeps 99990. A run is not split across the limit: it
    // starts again as a whole.
    const std::vector<Case> cases = {
        {"123456789", "99990", 20, "1", "21"},
        {"123456", "99990", 20, "99990", "100010"},
        {"123456789", "99980", 20, "99980", "1"},  // the last one fits; the next sort starts at 1
        {"123456", "99999990", 10, "99999990", "1"},
        {"123456", "99999991", 10, "1", "11"},
        {"123456", "17", 0, "17", "17"},
        {"123456", "", 0, "1", "1"},
        {"123456", "", 3, "1", "4"},
        {"123456", "0", 3, "1", "4"},  // no container has serial 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 from %2, %3 containers")
                         .arg(QLatin1String(c.mailerId), QLatin1String(c.next))
                         .arg(c.containers)
                         .toStdString());
        // The settings carry over from case to case and each save moves the container serial on,
        // so both values are set afresh before each save.
        jobdata::mailer::mailerId.set(context.settings, QLatin1String(c.mailerId));
        jobdata::prefs::nextContainerSerial.set(context.settings, QLatin1String(c.next));
        makeContainers(c.containers);
        presort::saveTables(mailing, context.settings);
        EXPECT_EQ(platform::readTextLines(presort::sortResultsPath(mailing)).value(4), QLatin1String(c.written));
        EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), QLatin1String(c.nextAfter));
        EXPECT_EQ(mailing.tables.firstBagSerial, QString(QLatin1String(c.written)).toInt());
        // prefs.dat holds the serial of the next sort.
        EXPECT_EQ(platform::readTextLines(context.settings.prefsList.path()).value(4), QLatin1String(c.nextAfter));
    }
}

TEST_F(SortResultsTest, AnEmptyTrackingSerialStartsAtOne)
{
    // An empty serial counts as 1, and the settings are filled in with that value too. No pieces
    // were sorted here, so it does not move past 1.
    jobdata::mailtype::nextSerial.set(context.settings, QString());
    presort::saveTables(mailing, context.settings);
    EXPECT_EQ(platform::readTextLines(presort::sortResultsPath(mailing)).value(3), "1");
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(context.settings), "1");
    EXPECT_EQ(mailing.firstPieceSerial, 1);
}

TEST_F(SortResultsTest, NothingIsWrittenOrAdvancedWhenASerialIsNoNumber)
{
    // The serial must be converted before the file is opened for writing, otherwise a failed
    // conversion would leave a partial file behind for the next reprint.
    jobdata::prefs::nextContainerSerial.set(context.settings, QStringLiteral("4x"));
    EXPECT_THROW(presort::saveTables(mailing, context.settings), platform::ConversionError);
    EXPECT_FALSE(QFile::exists(presort::sortResultsPath(mailing)));
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "4x");

    // The container serial is made valid again so that the exception can only come from the
    // tracking serial.
    jobdata::prefs::nextContainerSerial.set(context.settings, QStringLiteral("41"));
    jobdata::mailtype::nextSerial.set(context.settings, QStringLiteral("next"));
    EXPECT_THROW(presort::saveTables(mailing, context.settings), platform::ConversionError);
    EXPECT_FALSE(QFile::exists(presort::sortResultsPath(mailing)));
}

TEST_F(SortResultsTest, AFailedWriteDoesNotAdvanceTheContainerSerial)
{
    // A plain file stands where the support folder should be, so nothing can be created below it.
    // Unlike a folder without write permission, this also fails when the tests run as an
    // administrator.
    const QString blocker = home.path() + QStringLiteral("/not a folder");
    testsupport::writeFile(blocker, "x");
    platform::folders().supportFolder = blocker + u'/';
    // With three containers a successful save would move the serial from 41 to 44, so finding 41
    // afterwards shows that the advance waits for the write.
    makeContainers(3);
    EXPECT_THROW(presort::saveTables(mailing, context.settings), platform::FileError);
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "41");
    EXPECT_FALSE(QFile::exists(context.settings.prefsList.path()));
}

TEST_F(SortResultsTest, TransactionNumberIsYearMonthDayHourMinute)
{
    // The seconds are cut off, not rounded: 23:59:58 on the last day of the year stays 2359 and
    // does not roll over into the next year.
    platform::setClock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(presort::createSSFTransactionNumber(mailing), "202612312359");
    // Month, day, hour and minute are padded to two digits, which keeps the number at twelve
    // digits. The second call also replaces the number stored in the mailing.
    platform::setClock(QDateTime(QDate(2025, 3, 5), QTime(8, 7)));
    EXPECT_EQ(presort::createSSFTransactionNumber(mailing), "202503050807");
    EXPECT_EQ(mailing.ssfTransactionNumber, "202503050807");
}

TEST_F(SortResultsTest, RejectListWithoutRows)
{
    setPieces({{10001, "New York NY"}});
    presort::saveTables(mailing, context.settings);
    // The first twelve lines are the header, and without containers or packages the ZIP groups
    // follow at once, here as "0". The last line is the size of the reject list including its
    // unused entry 0, so a list without rows gives "1".
    EXPECT_EQ(platform::readTextLines(presort::sortResultsPath(mailing)).mid(12), QStringList({"0", "1"}));
    // A list without even its entry 0 is written as size 0, and the save must cope with it.
    mailing.pieces.rejectList.clear();
    presort::saveTables(mailing, context.settings);
    EXPECT_EQ(platform::readTextLines(presort::sortResultsPath(mailing)).mid(12), QStringList({"0", "0"}));
}

TEST_F(SortResultsTest, CompleteRestoreGivesBackTheSortedTables)
{
    sortAMailing();
    // The origin NDC package leaves its negative mark open; the file restores every mark as "0".
    for (jobdata::Package& p : mailing.tables.packages) {
        // The rows are noted after this change; noted before it, they would differ from the
        // restored ones although the restore is correct.
        if (p.pkgNeg == jobdata::PkgNeg::Empty)
            p.pkgNeg = jobdata::PkgNeg::No;
    }
    const QStringList groups = groupRows(mailing.tables);
    const QStringList packages = packageRows(mailing.tables);
    const QStringList containers = bagRows(mailing.tables);
    const QStringList rejects = mailing.pieces.rejectList;
    // Guards against a mailing that makes too few containers, with which the comparisons below
    // would prove little.
    ASSERT_GT(containers.size(), 3);

    forgetTheSort();
    ASSERT_TRUE(presort::readTables(mailing, QStringLiteral("complete")));
    EXPECT_TRUE(prompts().isEmpty());

    EXPECT_EQ(groupRows(mailing.tables), groups);
    EXPECT_EQ(packageRows(mailing.tables), packages);
    EXPECT_EQ(bagRows(mailing.tables), containers);
    EXPECT_EQ(mailing.pieces.rejectList, rejects);
    EXPECT_EQ(mailing.pieces.pieceCount, 177);
    EXPECT_EQ(mailing.pieces.rejectCount, 2);
    // Entry 0 is unused, so 177 pieces need 178 entries.
    ASSERT_EQ(mailing.pieces.pieceZip.size(), 178u);
    ASSERT_EQ(mailing.pieces.pieceCity.size(), 178);
    // Only the rejected pieces carry their values again.
    EXPECT_EQ(mailing.pieces.pieceZip[1], 0);
    // A rejected piece packs its reason and ZIP into one negative number: reason -5 with ZIP 12345
    // gives -(5 * 100000 + 12345) = -512345.
    EXPECT_EQ(mailing.pieces.pieceZip[23], -512345);
    EXPECT_EQ(mailing.pieces.pieceCity[23], "Nowhere ZZ");
    // The same packing with reason -2 and ZIP 0 gives -200000, so the reason survives even when
    // there is no ZIP.
    EXPECT_EQ(mailing.pieces.pieceZip[177], -200000);
    EXPECT_EQ(mailing.pieces.pieceCity[177], "");
    // A piece that was not rejected gets the text "0" as its city, which differs from the empty
    // city of rejected piece 177.
    EXPECT_EQ(mailing.pieces.pieceCity[1], "0");
    EXPECT_EQ(mailing.category.mailCategory, jobdata::Category::MarketingParcel);
    EXPECT_TRUE(mailing.category.isMarketingMail);
    EXPECT_EQ(mailing.listFileName, "mailing.txt");
    EXPECT_EQ(mailing.jobId, "JOB7");
    EXPECT_EQ(mailing.ssfTransactionNumber, "202503050807");
    EXPECT_EQ(mailing.tables.firstBagSerial, 41);
    EXPECT_EQ(mailing.firstPieceSerial, 1001);
}

TEST_F(SortResultsTest, TagsRestoreBringsBackTheContainersOnly)
{
    sortAMailing();
    const QStringList containers = bagRows(mailing.tables);
    forgetTheSort();
    // Only this list is given content after the wipe, to show that a tags restore leaves the
    // reject list as it finds it instead of clearing or filling it.
    mailing.pieces.rejectList = QStringList({QString(), QStringLiteral("kept")});
    ASSERT_TRUE(presort::readTables(mailing, QStringLiteral("tags")));
    EXPECT_EQ(bagRows(mailing.tables), containers);
    // The counter is the next free number, so 1 means there are no packages.
    EXPECT_EQ(mailing.tables.pkgCounter(), 1);
    EXPECT_EQ(mailing.tables.zipGroupTotal(), 0);
    // The piece table gets its full size from the piece count, but the rejected pieces do not get
    // their values back, so all 178 entries are 0.
    EXPECT_EQ(mailing.pieces.pieceZip, std::vector<int>(178, 0));
    EXPECT_EQ(mailing.pieces.rejectList, QStringList({QString(), QStringLiteral("kept")}));
    EXPECT_EQ(mailing.tables.firstBagSerial, 41);
}

TEST_F(SortResultsTest, WithoutASortThereIsNothingToReprint)
{
    // No file at all gives its own message, which tells the user to sort first; a file that is
    // there but unusable gives the update message instead.
    EXPECT_FALSE(presort::readTables(mailing, QStringLiteral("tags")));
    EXPECT_EQ(prompts(), QStringList({"You must sort a file before you print sack tags or a report."}));
}

TEST_F(SortResultsTest, AFileCutShortAtAnyLineIsRefusedWithTheUpdateMessage)
{
    sortAMailing();
    const QStringList whole = platform::readTextLines(presort::sortResultsPath(mailing));
    // Each container takes six lines after the twelve of the header. This has to be worked out
    // before the first wipe, which sets the counter back to 1.
    const int containerEnd = 12 + 6 * (mailing.tables.bagCounter() - 1);
    for (int cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The cut is the number of lines kept, so 0 writes an empty file and the last round lacks
        // just the final line.
        platform::writeTextLines(presort::sortResultsPath(mailing), whole.mid(0, cut));
        for (const char* mode : {"complete", "tags"}) {
            forgetTheSort();
            home.prompts().clear();
            // A tags restore needs the header and the containers only, so losing any later line
            // does not matter to it, while a complete restore is refused at each cut.
            const bool restorable = QLatin1String(mode) == QLatin1String("tags") && cut >= containerEnd;
            EXPECT_EQ(presort::readTables(mailing, QLatin1String(mode)), restorable) << mode;
            if (restorable) {
                EXPECT_TRUE(prompts().isEmpty());
                continue;
            }
            EXPECT_EQ(prompts(),
                      QStringList({"After installing this update, you must first prepare a mailing "
                                   "before you print sack tags or a report.\r\rIf you have prepared "
                                   "a mailing and are still receiving this message, please contact "
                                   "us for assistance."}))
                << mode;
            // Nothing of the damaged file was taken over.
            EXPECT_EQ(mailing.tables.bagCounter(), 1);
            // The wipe left these values empty, so a restore that fills the mailing before it has
            // checked the whole file would be caught here.
            EXPECT_EQ(mailing.pieces.pieceCount, 0);
            EXPECT_EQ(mailing.category.mailCategory, jobdata::Category::NotSet);
        }
    }
}

TEST_F(SortResultsTest, ADamagedFileIsRefusedWithTheUpdateMessage)
{
    sortAMailing();
    const QStringList whole = platform::readTextLines(presort::sortResultsPath(mailing));
    // The sort rejected two pieces, and the count includes the unused entry 0, so it is 3 with two
    // rows after it. The assertion makes sure the last damage below really hits the count.
    ASSERT_EQ(whole.value(whole.size() - 3), "3");  // the reject list's count
    const int packagesAt = 12 + 6 * (mailing.tables.bagCounter() - 1);
    // A package takes seven lines. The offsets in the table below depend on this: packagesAt + 6,
    // for instance, is the last line of the first package.
    const int groupsAt = packagesAt + 7 * (mailing.tables.pkgCounter() - 1);
    struct Damage {
        int line;  // 0-based
        const char* value;
    };
    const std::vector<Damage> damages = {
        {5, "many"},              // piece count
        {6, "999"},               // more rejects than pieces
        {8, "XYZ"},               // no mail category
        {8, "smp"},
        {10, "2000000000"},       // next package number far beyond the file
        {11, "-3"},               // next container number
        {16, "twelve"},           // a container's count
        {16, "1"},                // container counts no longer add up to the valid pieces
        {packagesAt + 3, "99"},   // a package in a container that does not exist
        {packagesAt + 6, "x"},    // the package's mark
        {groupsAt + 2, "77"},     // a ZIP group in a package that does not exist
        {groupsAt + 1, "-"},
        {int(whole.size()) - 3, "500"},  // the reject list announces more rows than there are
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(QStringLiteral("line %1 \"%2\"").arg(d.line + 1).arg(QLatin1String(d.value)).toStdString());
        // Starting from the whole file each time keeps the damages from adding up, so each check
        // is shown to work by itself.
        QStringList damaged = whole;
        damaged[d.line] = QLatin1String(d.value);
        platform::writeTextLines(presort::sortResultsPath(mailing), damaged);
        forgetTheSort();
        home.prompts().clear();
        EXPECT_FALSE(presort::readTables(mailing, QStringLiteral("complete")));
        EXPECT_EQ(prompts().size(), 1);
        EXPECT_TRUE(prompts().value(0).startsWith(QStringLiteral("After installing this update")));
        EXPECT_EQ(mailing.tables.bagCounter(), 1);
    }

    // Counts that add up but name more records than any list holds.
    QStringList damaged = whole;
    // The new piece count is 2000000000 + 177 - 2 = 2000000175. Taking off the 2000000000 rejects
    // leaves 175 again, so the container counts still add up and only a limit on the size can
    // refuse the file. Both numbers still fit a 32-bit int, so the conversion does not stop them
    // either.
    damaged[5] = QString::number(2000000000 + whole[5].toInt() - whole[6].toInt());
    damaged[6] = QStringLiteral("2000000000");
    platform::writeTextLines(presort::sortResultsPath(mailing), damaged);
    for (const char* mode : {"tags", "complete"}) {
        forgetTheSort();
        EXPECT_FALSE(presort::readTables(mailing, QLatin1String(mode))) << mode;
        // Only the unused entry remains, which shows that the file was refused before the table
        // was enlarged to the announced size.
        EXPECT_EQ(mailing.pieces.pieceZip.size(), 1u);
    }
}

TEST_F(SortResultsTest, AReprintBesideAJobReadsTheLastMailingsFileUntilTheJobPutsItsOwnInPlace)
{
    sortAMailing();
    const QStringList lastMailing = bagRows(mailing.tables);
    ASSERT_FALSE(lastMailing.isEmpty());

    // A job under way writes its sort results into the job folder.
    jobdata::Mailing job;
    // Opening the job files is what moves this mailing's paths into the job folder; other mailings
    // keep reading from the support folder.
    presort::openJobFiles(job);
    EXPECT_EQ(presort::sortResultsPath(job), presort::jobFolder() + QStringLiteral("z$print"));
    // The job has no containers, so its file cannot be mistaken for that of the last mailing.
    presort::saveTables(job, context.settings);

    jobdata::Mailing reprint;
    // The reprint mailing has not opened job files, so it reads the support folder, where the
    // earlier sort is still in place.
    ASSERT_TRUE(presort::readTables(reprint, QStringLiteral("tags")));
    EXPECT_EQ(bagRows(reprint.tables), lastMailing);
    EXPECT_EQ(reprint.ssfTransactionNumber, "202503050807");

    presort::commitJobFiles(job);
    EXPECT_FALSE(job.jobFilesOpen);
    jobdata::Mailing afterTheJob;
    ASSERT_TRUE(presort::readTables(afterTheJob, QStringLiteral("tags")));
    // No containers are restored, since the file in the support folder is now the one the job
    // saved.
    EXPECT_EQ(bagRows(afterTheJob.tables), QStringList());
    EXPECT_EQ(presort::sortResultsPath(afterTheJob), platform::folders().supportFolder + QStringLiteral("z$print"));
}

// The last mailing's manifest is kept under the name the job gives before the job's files take the
// place of the last mailing's, and only while they can: a kept name that is taken stops the job's
// files before any is put in place, and a manifest that cannot be replaced loses its kept name.
TEST_F(SortResultsTest, TheLastMailingsManifestIsKeptUnderTheNameTheJobGivesBeforeItIsReplaced)
{
    const QString support = platform::folders().supportFolder;
    const QString pending = support + QLatin1String(presort::manifestName);
    const QString kept = support + QStringLiteral("ssfFile_202503050807_unsent.manifest");
    struct Case {
        const char* name;
        bool pendingThere;
        const char* keptAs;        // the name the job gives; empty: none
        const char* jobManifest;   // what the job wrote; nullptr: none; "/": cannot be put in place
        bool keptTaken;
        const char* pendingAfter;  // nullptr: none
        const char* keptAfter;     // nullptr: none
        const char* error;         // the message the commit throws, nullptr: none
    };
    // Three rows are easy to misread. Without a manifest of its own the job still moves the old
    // one to its kept name, so nothing is left under the pending name. When the name is taken,
    // both files keep their content and the sort results stay the old ones. When the new manifest
    // cannot be put in place, the old one returns to its pending name, although the sort results
    // are already the new ones.
    const Case cases[] = {
        {"kept, then replaced", true, "ssfFile_202503050807_unsent.manifest", "new\n", false, "new\n", "last\n", nullptr},
        {"no name given", true, "", "new\n", false, "new\n", nullptr, nullptr},
        {"job without a manifest", true, "ssfFile_202503050807_unsent.manifest", nullptr, false, nullptr, "last\n",
         nullptr},
        {"nothing to keep", false, "ssfFile_202503050807_unsent.manifest", "new\n", false, "new\n", nullptr, nullptr},
        {"name taken", true, "ssfFile_202503050807_unsent.manifest", "new\n", true, "last\n", "someone's\n",
         "Zelmoro could not keep the tracking file \"%1\" of the previous mailing as \"%2\", so this mailing's files"
         " did not take the place of the previous mailing's."},
        {"not replaced", true, "ssfFile_202503050807_unsent.manifest", "/", false, "last\n", nullptr,
         "Zelmoro could not put the new file \"%1\" in place of the previous mailing's."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one support folder, so what the previous one left there is removed
        // first.
        for (const QString& path : {pending, kept, support + QLatin1String(presort::sortResultsName)})
            QFile::remove(path);
        if (c.pendingThere)
            testsupport::writeFile(pending, "last\n");
        if (c.keptTaken)
            testsupport::writeFile(kept, "someone's\n");
        testsupport::writeFile(support + QLatin1String(presort::sortResultsName), "last sort\n");

        jobdata::Mailing job;
        presort::openJobFiles(job);
        job.lastManifestKeptAs = *c.keptAs ? support + QLatin1String(c.keptAs) : QString();
        testsupport::writeFile(presort::workingFilePath(job, presort::sortResultsName), "new sort\n");
        const QString staged = presort::workingFilePath(job, presort::manifestName);
        // A folder with something in it cannot take the place of a file, which makes putting the
        // manifest in place fail. The text is compared as a QByteArray because comparing two char
        // pointers would compare addresses.
        if (c.jobManifest && QByteArray(c.jobManifest) == "/")
            ASSERT_TRUE(QDir().mkpath(staged + QStringLiteral("/in the way")));
        else if (c.jobManifest)
            testsupport::writeFile(staged, c.jobManifest);

        QString error;
        try {
            presort::commitJobFiles(job);
        } catch (const platform::FileError& e) {
            error = QString::fromUtf8(e.what());
        }
        // The expected messages hold placeholders for the two full paths, which are known only at
        // run time. Without an expected message the error must have stayed empty, meaning that
        // nothing was thrown.
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error).replace(QStringLiteral("%1"), pending).replace(QStringLiteral("%2"), kept)
                                 : QString());
        EXPECT_EQ(QFile::exists(pending), c.pendingAfter != nullptr);
        if (c.pendingAfter) {
            EXPECT_EQ(testsupport::readFile(pending), c.pendingAfter);
        }
        EXPECT_EQ(QFile::exists(kept), c.keptAfter != nullptr);
        if (c.keptAfter) {
            EXPECT_EQ(testsupport::readFile(kept), c.keptAfter);
        }
        // Taken names stop the job's files before any takes the place of the last mailing's.
        EXPECT_EQ(testsupport::readFile(support + QLatin1String(presort::sortResultsName)),
                  c.keptTaken ? "last sort\n" : "new sort\n");
        // In the failing case the folder is still there, and it would stand in the way of a later
        // case that writes its manifest as a file.
        QDir(staged).removeRecursively();
    }
}
