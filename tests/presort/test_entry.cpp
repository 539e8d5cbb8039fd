// Destination entry: which containers earn a destination SCF or destination NDC price.
#include "presorttest.h"

namespace {

class EntryTest : public presorttest::PresortTest {
protected:
    void setValidPieces(int n)
    {
        mailing.pieces.pieceCount = n + 1;
        mailing.pieces.rejectCount = 1;
    }
};

// Fixture charts: 770 and 773 share ADC 5 and NDC 4 (Dallas) but have SCFs 5 and 6; 100 and 101
// form both SCF 3 and ADC 3; 140 is in ASF 1 and 142 in ASF 4, both in NDC 3.

} // namespace

TEST_F(EntryTest, ContainersThatAreNotMixed)
{
    struct Case {
        const char* category;
        const char* entry;
        const char* postOffice;
        const char* level;
        const char* dest;
        int validPieces;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"FMP", "1", "77001", "5DG", "77010", 1000, "None"},
        {"SMKP", "0", "77001", "5DG", "77010", 1000, "None"},
        {"SMKP", "1", "77001", "5DG", "77010", 1, "DSCF"},
        {"LMP", "1", "77001", "5DGS", "77001", 1, "DSCF"},
        {"SIP", "1", "77001", "5DG", "77301", 1, "None"},
        // Bound Printed Matter earns entry prices from 300 valid pieces on.
        {"BMP", "1", "77001", "5DG", "77010", 299, "None"},
        {"BMP", "1", "77001", "5DG", "77010", 300, "DSCF"},
        // An ADC container earns DSCF only where the office's ADC and SCF cover the same
        // prefixes: 100/101 do, 770/773 do not.
        {"SMKP", "1", "10001", "ADC", "100", 1, "DSCF"},
        {"SMKP", "1", "77001", "ADC", "770", 1, "None"},
        // NDC entry at an office outside every ASF: the office's NDC, outside any ASF.
        {"SMKP", "2", "77001", "5DG", "77301", 1, "DNDC"},
        {"SMKP", "2", "77001", "NDC", "752", 1, "DNDC"},
        {"SMKP", "2", "77001", "5DG", "96701", 1, "None"},
        // NDC entry at an office inside an ASF: the ASF's prefixes only.
        {"SMKP", "2", "14001", "5DG", "14001", 1, "DNDC"},
        {"SMKP", "2", "14001", "5DG", "14201", 1, "None"},
        {"SMKP", "1", "14001", "SCF", "140", 1, "DSCF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 entry %2 at %3: %4 %5")
                         .arg(QLatin1String(c.category), QLatin1String(c.entry),
                              QLatin1String(c.postOffice), QLatin1String(c.level),
                              QLatin1String(c.dest))
                         .toStdString());
        useCategory(c.category);
        setEntry(c.entry);
        setPostOffice(c.postOffice);
        setValidPieces(c.validPieces);
        EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::levelFromText(QLatin1String(c.level)), QLatin1String(c.dest)),
                  jobdata::destinationEntryFromText(QLatin1String(c.expected)));
    }
}

TEST_F(EntryTest, ChartValuesCompareWithTheirSign)
{
    useCategory("SMKP");
    setEntry("1");
    context.references.scfChart[773] = -5;  // the office's SCF number with the opposite sign
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::FiveDigit, QStringLiteral("77301")), jobdata::DestinationEntry::None);
    context.references.scfChart[773] = 5;
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::FiveDigit, QStringLiteral("77301")), jobdata::DestinationEntry::Dscf);
}

TEST_F(EntryTest, AnOfficeInNoAsfAndNoNdc)
{
    useCategory("SMKP");
    setEntry("2");
    context.references.ndcChart[770] = 0;
    // A destination in no NDC and no ASF shares the office's value 0: a container that is not
    // mixed earns DNDC; a mixed one never does when the office names no facility.
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::FiveDigit, QStringLiteral("50001")), jobdata::DestinationEntry::Dndc);
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::MixedNdc, QString()), jobdata::DestinationEntry::None);
}

TEST_F(EntryTest, AMixedContainerEarnsDndcOnlyWhenEveryGroupIsInTheEntryArea)
{
    // Container 1 is being made: packages 1 and 2 point at it, package 3 is in none.
    const auto build = [this](std::initializer_list<jobdata::ZipGroup> groups) {
        mailing.tables.emptyJobTables();
        mailing.tables.zipGroups.insert(mailing.tables.zipGroups.end(), groups);
        for (const int bag : {1, 1, 0}) {
            jobdata::Package p;
            p.pkgBag = bag;
            mailing.tables.packages.push_back(p);
        }
    };
    useCategory("LIP");
    setEntry("2");

    build({{77001, 3, 1}, {77301, 2, 2}, {10001, 4, 3}});  // 100 is only in package 3
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::MixedNdc, QString()), jobdata::DestinationEntry::Dndc);
    build({{77001, 3, 1}, {10001, 2, 2}});
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::MixedNdc, QString()), jobdata::DestinationEntry::None);

    // SCF entry never gives a mixed container an entry price.
    setEntry("1");
    build({{77001, 3, 1}});
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::MixedAdc, QString()), jobdata::DestinationEntry::None);

    // At an ASF: every group in the ASF.
    setEntry("2");
    setPostOffice("14001");
    build({{14001, 3, 1}, {14002, 1, 2}});
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::MixedNdc, QString()), jobdata::DestinationEntry::Dndc);
    build({{14001, 3, 1}, {14201, 1, 2}});
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::MixedNdc, QString()), jobdata::DestinationEntry::None);
}

TEST_F(EntryTest, NdcEntryOutsideEveryAsfLeavesOutTheAsfsOfItsOwnNdc)
{
    // The Houston office (770) lies in NDC 4 and in no ASF; 773 shares its NDC.
    useCategory("SMKP");
    setEntry("2");
    setPostOffice("77001");
    setValidPieces(1);
    ASSERT_EQ(context.references.asfChart[770], 0);
    ASSERT_EQ(context.references.ndcChart[773], context.references.ndcChart[770]);
    ASSERT_EQ(presort::entryDisc(mailing, context, jobdata::Level::FiveDigit, QStringLiteral("77301")), jobdata::DestinationEntry::Dndc);

    // Once an ASF of that NDC serves 773, the NDC is not where its mail is entered.
    context.references.asfChart[773] = 7;
    for (const char* level : {"5DG", "5DGS", "SCF", "3DG"}) {
        const QString destination = QLatin1String(level).startsWith(u'5') ? QStringLiteral("77301") : QStringLiteral("773");
        EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::levelFromText(QLatin1String(level)), destination), jobdata::DestinationEntry::None) << level;
    }
    // Nor does a mixed container with a ZIP group there earn it.
    mailing.tables.emptyJobTables();
    mailing.tables.zipGroups.push_back({77001, 3, 1});
    mailing.tables.zipGroups.push_back({77301, 2, 1});
    jobdata::Package package;
    package.pkgBag = 1;
    mailing.tables.packages.push_back(package);
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::MixedNdc, QString()), jobdata::DestinationEntry::None);
    context.references.asfChart[773] = 0;
    EXPECT_EQ(presort::entryDisc(mailing, context, jobdata::Level::MixedNdc, QString()), jobdata::DestinationEntry::Dndc);
}
