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

class SortResultsTest : public presorttest::PresortTest {
protected:
    // Containers only, enough for the serial rules.
    static void makeContainers(int n)
    {
        jobdata::emptyJobTables();
        jobdata::bags.resize(std::size_t(n) + 1);
    }

    // A sorted mailing with every kind of row: 5-digit, origin NDC and mixed containers, a split
    // ZIP group, rejected pieces and reject list lines.
    void sortAMailing()
    {
        useCategory("SMKP");
        setEntry("1");
        setWeight("8");
        std::vector<Piece> pieces = repeat(22, 77010, "Houston TX");
        append(pieces, {{12345, "Nowhere ZZ", -5}});
        append(pieces, repeat(150, 77301, "Conroe TX"));
        append(pieces, repeat(3, 10001, "New York NY"));
        append(pieces, {{0, "", -2}});
        setPieces(pieces);
        presort::SortSequence(QStringLiteral("mailing.txt"));
    }

    // Empties what a reprint finds emptied, and more, so that a restore must bring it all back.
    static void forgetTheSort()
    {
        jobdata::emptyJobTables();
        jobdata::clearPieceTable();
        jobdata::mailCategory.clear();
        jobdata::setMailtypeCategories();
        jobdata::listFileName.clear();
        jobdata::jobId.clear();
        presort::ssfTransactionNumber.clear();
        jobdata::firstBagSerial = 0;
        presort::firstPieceSerial = 0;
    }

    QStringList prompts() { return home.prompts().texts(); }
};

} // namespace

TEST_F(SortResultsTest, ContainerSerialsStartAgainPastTheirLimit)
{
    struct Case {
        const char* mailerId;
        const char* next;
        int containers;
        const char* written;
        const char* nextAfter;
    };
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
        jobdata::mailer::mailerId.set(QLatin1String(c.mailerId));
        jobdata::prefs::nextContainerSerial.set(QLatin1String(c.next));
        makeContainers(c.containers);
        presort::saveTables();
        EXPECT_EQ(platform::readTextLines(presort::sortResultsPath()).value(4), QLatin1String(c.written));
        EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(), QLatin1String(c.nextAfter));
        EXPECT_EQ(jobdata::firstBagSerial, QString(QLatin1String(c.written)).toInt());
        // prefs.dat holds the serial of the next sort.
        EXPECT_EQ(platform::readTextLines(jobdata::prefsList.path()).value(4), QLatin1String(c.nextAfter));
    }
}

TEST_F(SortResultsTest, AnEmptyTrackingSerialStartsAtOne)
{
    jobdata::mailtype::nextSerial.set(QString());
    presort::saveTables();
    EXPECT_EQ(platform::readTextLines(presort::sortResultsPath()).value(3), "1");
    EXPECT_EQ(jobdata::mailtype::nextSerial.text(), "1");
    EXPECT_EQ(presort::firstPieceSerial, 1);
}

TEST_F(SortResultsTest, NothingIsWrittenOrAdvancedWhenASerialIsNoNumber)
{
    jobdata::prefs::nextContainerSerial.set(QStringLiteral("4x"));
    EXPECT_THROW(presort::saveTables(), platform::ConversionError);
    EXPECT_FALSE(QFile::exists(presort::sortResultsPath()));
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(), "4x");

    jobdata::prefs::nextContainerSerial.set(QStringLiteral("41"));
    jobdata::mailtype::nextSerial.set(QStringLiteral("next"));
    EXPECT_THROW(presort::saveTables(), platform::ConversionError);
    EXPECT_FALSE(QFile::exists(presort::sortResultsPath()));
}

TEST_F(SortResultsTest, AFailedWriteDoesNotAdvanceTheContainerSerial)
{
    const QString blocker = home.path() + QStringLiteral("/not a folder");
    testsupport::writeFile(blocker, "x");
    platform::folders().supportFolder = blocker + u'/';
    makeContainers(3);
    EXPECT_THROW(presort::saveTables(), platform::FileError);
    EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(), "41");
    EXPECT_FALSE(QFile::exists(jobdata::prefsList.path()));
}

TEST_F(SortResultsTest, TransactionNumberIsYearMonthDayHourMinute)
{
    platform::setClock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(presort::createSSFTransactionNumber(), "202612312359");
    platform::setClock(QDateTime(QDate(2025, 3, 5), QTime(8, 7)));
    EXPECT_EQ(presort::createSSFTransactionNumber(), "202503050807");
    EXPECT_EQ(presort::ssfTransactionNumber, "202503050807");
}

TEST_F(SortResultsTest, RejectListWithoutRows)
{
    setPieces({{10001, "New York NY"}});
    presort::saveTables();
    EXPECT_EQ(platform::readTextLines(presort::sortResultsPath()).mid(12), QStringList({"0", "1"}));
    jobdata::rejectList.clear();
    presort::saveTables();
    EXPECT_EQ(platform::readTextLines(presort::sortResultsPath()).mid(12), QStringList({"0", "0"}));
}

TEST_F(SortResultsTest, CompleteRestoreGivesBackTheSortedTables)
{
    sortAMailing();
    // The origin NDC package leaves its negative mark open; the file restores every mark as "0".
    for (jobdata::Package& p : jobdata::packages) {
        if (p.pkgNeg == jobdata::PkgNeg::Empty)
            p.pkgNeg = jobdata::PkgNeg::No;
    }
    const QStringList groups = groupRows();
    const QStringList packages = packageRows();
    const QStringList containers = bagRows();
    const QStringList rejects = jobdata::rejectList;
    ASSERT_GT(containers.size(), 3);

    forgetTheSort();
    ASSERT_TRUE(presort::readTables(QStringLiteral("complete")));
    EXPECT_TRUE(prompts().isEmpty());

    EXPECT_EQ(groupRows(), groups);
    EXPECT_EQ(packageRows(), packages);
    EXPECT_EQ(bagRows(), containers);
    EXPECT_EQ(jobdata::rejectList, rejects);
    EXPECT_EQ(jobdata::pieceCount, 177);
    EXPECT_EQ(jobdata::rejectCount, 2);
    ASSERT_EQ(jobdata::pieceZip.size(), 178u);
    ASSERT_EQ(jobdata::pieceCity.size(), 178);
    // Only the rejected pieces carry their values again.
    EXPECT_EQ(jobdata::pieceZip[1], 0);
    EXPECT_EQ(jobdata::pieceZip[23], -512345);
    EXPECT_EQ(jobdata::pieceCity[23], "Nowhere ZZ");
    EXPECT_EQ(jobdata::pieceZip[177], -200000);
    EXPECT_EQ(jobdata::pieceCity[177], "");
    EXPECT_EQ(jobdata::pieceCity[1], "0");
    EXPECT_EQ(jobdata::mailCategory, "SMKP");
    EXPECT_TRUE(jobdata::isMarketingMail);
    EXPECT_EQ(jobdata::listFileName, "mailing.txt");
    EXPECT_EQ(jobdata::jobId, "JOB7");
    EXPECT_EQ(presort::ssfTransactionNumber, "202503050807");
    EXPECT_EQ(jobdata::firstBagSerial, 41);
    EXPECT_EQ(presort::firstPieceSerial, 1001);
}

TEST_F(SortResultsTest, TagsRestoreBringsBackTheContainersOnly)
{
    sortAMailing();
    const QStringList containers = bagRows();
    forgetTheSort();
    jobdata::rejectList = QStringList({QString(), QStringLiteral("kept")});
    ASSERT_TRUE(presort::readTables(QStringLiteral("tags")));
    EXPECT_EQ(bagRows(), containers);
    EXPECT_EQ(jobdata::pkgCounter(), 1);
    EXPECT_EQ(jobdata::zipGroupTotal(), 0);
    EXPECT_EQ(jobdata::pieceZip, std::vector<int>(178, 0));
    EXPECT_EQ(jobdata::rejectList, QStringList({QString(), QStringLiteral("kept")}));
    EXPECT_EQ(jobdata::firstBagSerial, 41);
}

TEST_F(SortResultsTest, WithoutASortThereIsNothingToReprint)
{
    EXPECT_FALSE(presort::readTables(QStringLiteral("tags")));
    EXPECT_EQ(prompts(), QStringList({"You must sort a file before you print sack tags or a report."}));
}

TEST_F(SortResultsTest, AFileCutShortAtAnyLineIsRefusedWithTheUpdateMessage)
{
    sortAMailing();
    const QStringList whole = platform::readTextLines(presort::sortResultsPath());
    const int containerEnd = 12 + 6 * (jobdata::bagCounter() - 1);
    for (int cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        platform::writeTextLines(presort::sortResultsPath(), whole.mid(0, cut));
        for (const char* mode : {"complete", "tags"}) {
            forgetTheSort();
            home.prompts().clear();
            const bool restorable = QLatin1String(mode) == QLatin1String("tags") && cut >= containerEnd;
            EXPECT_EQ(presort::readTables(QLatin1String(mode)), restorable) << mode;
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
            EXPECT_EQ(jobdata::bagCounter(), 1);
            EXPECT_EQ(jobdata::pieceCount, 0);
            EXPECT_EQ(jobdata::mailCategory, "");
        }
    }
}

TEST_F(SortResultsTest, ADamagedFileIsRefusedWithTheUpdateMessage)
{
    sortAMailing();
    const QStringList whole = platform::readTextLines(presort::sortResultsPath());
    ASSERT_EQ(whole.value(whole.size() - 3), "3");  // the reject list's count
    const int packagesAt = 12 + 6 * (jobdata::bagCounter() - 1);
    const int groupsAt = packagesAt + 7 * (jobdata::pkgCounter() - 1);
    struct Damage {
        int line;  // 0-based
        const char* value;
    };
    const std::vector<Damage> damages = {
        {5, "many"},              // piece count
        {6, "999"},               // more rejects than pieces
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
        QStringList damaged = whole;
        damaged[d.line] = QLatin1String(d.value);
        platform::writeTextLines(presort::sortResultsPath(), damaged);
        forgetTheSort();
        home.prompts().clear();
        EXPECT_FALSE(presort::readTables(QStringLiteral("complete")));
        EXPECT_EQ(prompts().size(), 1);
        EXPECT_TRUE(prompts().value(0).startsWith(QStringLiteral("After installing this update")));
        EXPECT_EQ(jobdata::bagCounter(), 1);
    }

    // Counts that add up but name more records than any list holds.
    QStringList damaged = whole;
    damaged[5] = QString::number(2000000000 + whole[5].toInt() - whole[6].toInt());
    damaged[6] = QStringLiteral("2000000000");
    platform::writeTextLines(presort::sortResultsPath(), damaged);
    for (const char* mode : {"tags", "complete"}) {
        forgetTheSort();
        EXPECT_FALSE(presort::readTables(QLatin1String(mode))) << mode;
        EXPECT_EQ(jobdata::pieceZip.size(), 1u);
    }
}
