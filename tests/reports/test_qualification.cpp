// The price qualification report and the zone report printed to PDF and read back: the columns a
// package's pieces stand in, the scheme rows, the totals and price summary of every category, the
// header of each page, the zone lines of each ZIP area and the zone summary.
#include "jobdata/piecetable.h"
#include "presort/zonechart.h"
#include "qualificationtest.h"
#include "reportstest.h"

using qualtest::lines;
using qualtest::reportRows;
using qualtest::rowsFrom;
using reportstest::ReportsTest;

namespace {

struct Group {
    int zip;
    int count;
};

// A package of the given ZIP groups (appended to the ZIP group table, which the caller keeps
// in ascending order); returns its number.
int pkg(const char* level, const char* dest, const char* price, std::vector<Group> groups)
{
    std::vector<int> rows;
    int pieces = 0;
    for (const Group& g : groups) {
        jobdata::zipGroups.push_back({g.zip, g.count, 0});
        rows.push_back(jobdata::zipGroupTotal());
        pieces += g.count;
    }
    jobdata::Package p;
    p.pkgLevel = QString::fromLatin1(level);
    p.pkgDest = QString::fromLatin1(dest);
    p.pkgPrice = QString::fromLatin1(price);
    p.pkgCount = pieces;
    return jobdata::appendPackage(p, rows);
}
int sack(const char* level, const char* dest, std::vector<int> packages)
{
    jobdata::Bag b;
    b.bagLevel = QString::fromLatin1(level);
    b.bagDest = QString::fromLatin1(dest);
    b.bagLabel = QStringLiteral("HOUSTON TX ") + b.bagDest;
    b.bagType = QStringLiteral("S");
    b.bagEntry = QStringLiteral("None");
    for (const int p : packages)
        b.bagCount += jobdata::package(p).pkgCount;
    return jobdata::appendBag(b, packages);
}

class Qualification : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        m_savedChart = presort::zoneChart;
        m_savedPieces = jobdata::pieceCount;
        m_savedRejects = jobdata::rejectCount;
        m_savedVersion = {jobdata::versionNumber, jobdata::versionDate};
        jobdata::versionNumber = QStringLiteral("3.1.1");
        jobdata::versionDate = QStringLiteral("Nov. 2018");
        jobdata::jobId = QStringLiteral("J42");
        jobdata::pieceCount = 1000;
        jobdata::rejectCount = 0;
        // Zone 5 everywhere from Houston unless a test says otherwise; the edition of Dec. 2018.
        presort::zoneChart = QStringList(1001, QStringLiteral("5"));
        presort::zoneChart[0] = QStringLiteral("770");
        presort::zoneChart[1000] = QStringLiteral("20181201");
        useCategory("SMP", "2");
    }
    void TearDown() override
    {
        presort::zoneChart = m_savedChart;
        jobdata::pieceCount = m_savedPieces;
        jobdata::rejectCount = m_savedRejects;
        jobdata::versionNumber = m_savedVersion.first;
        jobdata::versionDate = m_savedVersion.second;
        ReportsTest::TearDown();
    }

    static void useCategory(const char* category, const char* ounces)
    {
        jobdata::mailCategory = QString::fromLatin1(category);
        jobdata::setMailtypeCategories();
        jobdata::mailtype::pieceWeight.set(QString::fromLatin1(ounces));
    }

    // Prints the report from the menu (the print dialog answered OK) and reads its one PDF back.
    QStringList printFromMenu()
    {
        prompts().queue(QStringLiteral("OK"));
        reports::qualification();
        const QStringList files = pdfs();
        if (files.size() != 1)
            return {QStringLiteral("(%1 PDFs)").arg(files.size())};
        lastPdf = files[0];
        return reportRows(lastPdf);
    }

    QString lastPdf;

private:
    QStringList m_savedChart;
    int m_savedPieces = 0;
    int m_savedRejects = 0;
    std::pair<QString, QString> m_savedVersion;
};

// Two sacks of Marketing Mail or Lightweight: three bundles of 5-digit, SCF and NDC prices in the
// first, one of the mixed NDC price in the second.
void fourPriceMailing()
{
    const int a = pkg("5DG", "77002", "5D", {{77002, 14}});
    const int b = pkg("3DG", "770", "SCF", {{77003, 6}, {77004, 4}});
    const int c = pkg("NDC", "752", "NDC", {{77005, 22}});
    sack("5DG", "77002", {a, b, c});
    const int d = pkg("MNDC", "752", "MNDC", {{77006, 7}});
    sack("MNDC", "752", {d});
}

TEST_F(Qualification, EveryMarketingAndLightweightCategoryHasItsSortLineColumnsAndSummary)
{
    struct Case {
        const char* category;
        const char* ounces;
        const char* sortLine;
        bool scf;
        const char* totalLabel;
    };
    const Case cases[] = {
        {"SMKP", "5.9", "Sort: Marketing Mail, DMM 245.11.4", true, "TOTAL Markt:"},
        {"SMKP", "6", "Sort: Marketing Mail, DMM 245.11.3", false, "TOTAL Markt:"},
        {"SIP", "8", "Sort: Marketing Mail, DMM 245.11.4", true, "TOTAL Irreg:"},
        {"SMP", "2", "Sort: Marketing Mail, DMM 245.11.3", false, "TOTAL Mach:"},
        {"LIP", "3", "Sort: Parcel Select Lightweight, DMM 255.7.3", true, "TOTAL Irreg:"},
        {"LMP", "3", "Sort: Parcel Select Lightweight, DMM 255.7.2", false, "TOTAL Mach:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.ounces);
        QDir(documentsFolder()).removeRecursively();
        jobdata::emptyJobTables();
        useCategory(c.category, c.ounces);
        fourPriceMailing();
        const QStringList rows = printFromMenu();

        EXPECT_EQ(lines(rows.mid(0, 4)), lines(QStringList{"Zelmoro Mac v3.1.1 released Nov. 2018",
                               "Report: USPS Qualification Report Mailer: Acme Parcels Page 1@540",
                               "Entry: HOUSTON TX 77001 Mail ID: J42",
                               QString::fromLatin1(c.sortLine) + " Date: 12 Dec 2026"}));
        const QString scfHeading = c.scf ? "SCF@414 " : "";
        EXPECT_EQ(lines(rowsFrom(rows, "Sack", 2)), lines(QStringList{"Sack Sack Sack@216 Prices Running@540",
                               "# Lvl Zip@216 5D@378 " + scfHeading + "NDC@450 MNDC@486 Total@540"}));
        // The first bundle stands on its sack's row, the others below it; the SCF bundle keeps its
        // column even where the category has no SCF price.
        EXPECT_EQ(lines(rowsFrom(rows, "1 5DG", 4)), lines(QStringList{"1 5DG 77002@216 14@378 14@540", "10@414 24@540", "22@450 46@540",
                               "2 MNDC 752@216 7@486 53@540"}));
        const QString scfTotal = c.scf ? "10@414 " : "";
        EXPECT_EQ(lines(rowsFrom(rows, "TOTALS", 1)), lines(QStringList{"TOTALS 14@378 " + scfTotal + "22@450 7@486 53@540"}));
        QStringList summary{"Price Summary Pieces@216", "5-Digit (5D) 14@216"};
        if (c.scf)
            summary << "SCF 10@216";
        summary << "NDC 22@216" << "Mixed NDC (MNDC) 7@216" << QString::fromLatin1(c.totalLabel) + " 53@216";
        EXPECT_EQ(lines(rowsFrom(rows, "Price Summary", 10)), lines(summary));
        EXPECT_EQ(printingtest::pdfPages(lastPdf), 1);
        EXPECT_FALSE(rows.join(u'\n').contains("Zone Report"));
    }
}

TEST_F(Qualification, SchemeBundlesAreListedByAreaOrZipAndUnknownPricesOnlyCount)
{
    // A 3-digit scheme bundle over the areas 770 and 773 in one sack; in a 3-digit sack a 5-digit
    // scheme bundle at the AADC bundle price (marked "*") and a bundle of a price no column shows.
    const int scheme3 = pkg("3DGS", "770", "3D", {{77002, 5}, {77003, 4}, {77301, 6}});
    sack("3DGS", "770", {scheme3});
    const int scheme5 = pkg("5DGS", "77401", "AB", {{77401, 3}, {77402, 2}});
    const int unknown = pkg("5DG", "77403", "BB", {{77403, 8}});
    sack("3DG", "774", {scheme5, unknown});
    const QStringList rows = printFromMenu();

    EXPECT_EQ(lines(rowsFrom(rows, "1 3DGS", 8)), lines(QStringList{"1 3DGS 770@216", "- 770 9@414 9@540", "- 773 6@414 15@540",
                           "2 3DG 774@216", "- 77401 3* 18@540", "- 77402 2* 20@540", "28@540",
                           "TOTALS 0@378 0@450 0@486 28@540"}));
}

TEST_F(Qualification, ASmallMailingCarriesTheDemonstrationNoteOnEveryPage)
{
    // 150 pieces of 5 oz weigh 750 oz, under the 800 oz a presort needs; at 6 oz they weigh 900.
    jobdata::pieceCount = 152;
    jobdata::rejectCount = 2;
    for (int s = 0; s < 50; ++s)
        sack("5DG", "77002", {pkg("5DG", "77002", "5D", {{77002 + s, 3}})});
    const QString note = "THIS REPORT FOR DEMONSTRATION PURPOSES ONLY. - TOO FEW PIECES FOR PRESORT PRICES.";
    for (const char* ounces : {"5", "6"}) {
        SCOPED_TRACE(ounces);
        QDir(documentsFolder()).removeRecursively();
        useCategory("SMKP", ounces);
        const QStringList rows = printFromMenu();
        ASSERT_EQ(printingtest::pdfPages(lastPdf), 2);
        EXPECT_EQ(rows.filter("Report: USPS Qualification Report").size(), 2);
        EXPECT_EQ(rows.filter(note).size(), QString::fromLatin1(ounces) == "5" ? 2 : 0);
        EXPECT_EQ(lines(rowsFrom(rows, "Report:", 1)), lines(QStringList{"Report: USPS Qualification Report Mailer: Acme Parcels Page 1@540"}));
        EXPECT_EQ(rows.filter("Page 2").size(), 1);
        // Below 6 oz Marketing Parcels have an SCF price.
        const QString scf = QString::fromLatin1(ounces) == "5" ? "0@414 " : "";
        EXPECT_EQ(lines(rowsFrom(rows, "TOTALS", 1)), lines(QStringList{"TOTALS 150@378 " + scf + "0@450 0@486 150@540"}));
    }
}

TEST_F(Qualification, APrintRangeThatEndsInsideTheReportLeavesOutTheRest)
{
    for (int s = 0; s < 50; ++s)
        sack("5DG", "77002", {pkg("5DG", "77002", "5D", {{77002 + s, 3}})});
    prompts().queue(QStringLiteral("OK pages 1-1"));
    reports::qualification();
    ASSERT_EQ(pdfs().size(), 1);
    EXPECT_EQ(printingtest::pdfPages(pdfs()[0]), 1);
    const QStringList rows = reportRows(pdfs()[0]);
    EXPECT_TRUE(rows.filter("TOTALS").isEmpty());
    EXPECT_TRUE(rows.filter("Price Summary").isEmpty());
    EXPECT_EQ(rows.filter("Page 1").size(), 1);
}

} // namespace
