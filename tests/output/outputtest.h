#pragma once
// Shared set-up of the output writer tests: a list read as a command-line job reads it, job tables
// made by hand (so every container, package and ZIP group is known), First-Class Package Service
// with USPS Tracking (service type code 001) and the Mailer ID 123456, so that every tracking
// number is "93" 001 123456, the ten-digit serial and its check digit.
#include "app/jobservices.h"
#include "jobdata/context.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "listiotest.h"
#include "output/outfile.h"
#include "output/textwriter.h"
#include "presort/presort.h"

#include <QFileInfo>

namespace outputtest {

struct BagRow {
    QString level;
    QString label;
};
struct GroupRow {
    int zip;
    int count;
    int package;
};

// The tracking numbers of serials 1 to 12 under the settings of the fixture, each check digit
// worked out by hand: the digits 93 001 123456 weigh 78 in the USPS MOD 10 sum, and the serial's
// digits add 3 times the units, 1 times the tens, 3 times the hundreds.
inline QString tracking(int serial)
{
    static const char* const numbers[] = {
        "",
        "9300112345600000000019", "9300112345600000000026", "9300112345600000000033",
        "9300112345600000000040", "9300112345600000000057", "9300112345600000000064",
        "9300112345600000000071", "9300112345600000000088", "9300112345600000000095",
        "9300112345600000000101", "9300112345600000000118", "9300112345600000000125",
    };
    return QString::fromLatin1(numbers[serial]);
}

// The column roles of a list whose columns are name, address, city, state and ZIP, in that order.
inline listio::ColumnRoles nameAddressCityStateZip()
{
    listio::ColumnRoles roles;
    roles[listio::Role::fullName] = 0;
    roles[listio::Role::address] = 1;
    roles[listio::Role::city] = 2;
    roles[listio::Role::state] = 3;
    roles[listio::Role::zip] = 4;
    return roles;
}

// The header line of the label data file under the fixture's settings.
inline QByteArray labelHeader()
{
    return "1\tUSPS TRACKING #\t\tMY COMPANY\tMY ADDRESS LINE 1\tMY ADDRESS LINE 2\tCITY ST 77001\timprint\t"
           "CITY\tST\t1234\t41";
}

class OutputTest : public listiotest::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        ASSERT_TRUE(platform::makeFolder(platform::folders().supportFolder, true));
        set(jobdata::mailer::mailerId, QStringLiteral("123456"));
        set(jobdata::mailtype::nextSerial, QStringLiteral("1"));
        set(jobdata::prefs::saveResults, QStringLiteral("0"));
        set(jobdata::prefs::labelOrder, QStringLiteral("0"));
        set(jobdata::statement::addSortColumns, QStringLiteral("t"));
        mailing.category.mailCategory = jobdata::Category::FirstClassMachinable;
        jobdata::setMailtypeCategories(mailing.category);
        mailing.tables.emptyJobTables();
        mailing.tables.firstBagSerial = 41;
    }

    // The writers write out the mailing the list reader fills (ListTest::mailing), under the
    // settings the list was read with (ListTest::context, a new home's settings), which also keep
    // the next tracking serial.
    void set(const jobdata::SettingsLine& line, const QString& value) { line.set(context.settings, value); }

    // Reads the list as a command-line job does (no dialogs); afterwards the program counts as
    // started without a command, so that the writers ask their questions.
    void readList(const QString& path)
    {
        setUpRead();
        ASSERT_EQ(listio::fileReader(mailing, context, {QStringLiteral("sort"), path, QStringLiteral("NOSTOP"), {}, columnDialog}), path)
            << shownTexts().join(u'\n').toStdString();
    }

    // The piece table made ready for a read.
    void setUpRead()
    {
        mailing.pieces.pieceRecord = QStringList{QString()};
        mailing.pieces.readSetUp();
    }

    // The column identification answers with these roles and OK.
    void answerColumns(const listio::ColumnRoles& roles)
    {
        columnDialog = [roles](listio::ColumnHandOver& handOver) {
            handOver.roles = roles;
            handOver.Tag = 1000;
        };
    }

    // Reads the list for a sort through the open dialog and the column identification, as the
    // menu does, and leaves no prompt or status text behind.
    void readForSort(const QString& path)
    {
        prompts().clear();
        prompts().queue(path);
        setUpRead();
        ASSERT_EQ(listio::fileReader(mailing, context, {QStringLiteral("sort"), {}, {}, {}, columnDialog}), path) << shownTexts().join(u'\n').toStdString();
        prompts().clear();
        jobdata::setStatusText(QString());
    }

    void setJob(const std::vector<BagRow>& bags, const std::vector<int>& pkgBag,
                const std::vector<GroupRow>& groups)
    {
        jobdata::JobTables& tables = mailing.tables;
        tables.emptyJobTables();
        for (const BagRow& b : bags) {
            jobdata::Bag bag;
            bag.bagLevel = jobdata::levelFromText(b.level);
            bag.bagLabel = b.label;
            bag.bagType = jobdata::ContainerKind::Sack;
            bag.bagEntry = jobdata::DestinationEntry::None;
            tables.bags.push_back(bag);
        }
        for (const int bag : pkgBag) {
            jobdata::Package p;
            p.pkgBag = bag;
            tables.packages.push_back(p);
        }
        for (const GroupRow& g : groups) {
            tables.zipGroups.push_back({g.zip, g.count, g.package});
            tables.packages[std::size_t(g.package)].pkgCount += g.count;
        }
    }

    static QString support(const char* name)
    {
        return platform::folders().supportFolder + QLatin1String(name);
    }
    QByteArray labelFile() const { return testsupport::readFile(labels::labelFilePath(mailing)); }
    QByteArray savedMailtype() const { return testsupport::readFile(context.settings.mailtypeList.path()); }

    int manifestsMade = 0;

    // The output driver as the job calls it, with a manifest writer that counts.
    output::OutputResult outFile(bool commandLineJob = false)
    {
        return output::OutFile(mailing, context, {commandLineJob, [this] { ++manifestsMade; }});
    }
};

} // namespace outputtest
