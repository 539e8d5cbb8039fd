// The price qualification report and the zone report printed to PDF and read back: the columns a
// package's pieces stand in, the scheme rows, the totals and price summary of every category, the
// header of each page, the zone lines of each ZIP area and the zone summary.
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "presort/zonechart.h"
#include "qualificationtest.h"
#include "reportstest.h"

#include <map>
#include <set>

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
int pkg(jobdata::JobTables& tables, const char* level, const char* dest, const char* price, std::vector<Group> groups)
{
    std::vector<int> rows;
    int pieces = 0;
    for (const Group& g : groups) {
        tables.zipGroups.push_back({g.zip, g.count, 0});
        rows.push_back(tables.zipGroupTotal());
        pieces += g.count;
    }
    jobdata::Package p;
    p.pkgLevel = jobdata::levelFromText(QString::fromLatin1(level));
    p.pkgDest = QString::fromLatin1(dest);
    p.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(price));
    p.pkgCount = pieces;
    return tables.appendPackage(p, rows);
}
int sack(jobdata::JobTables& tables, const char* level, const char* dest, std::vector<int> packages)
{
    jobdata::Bag b;
    b.bagLevel = jobdata::levelFromText(QString::fromLatin1(level));
    b.bagDest = QString::fromLatin1(dest);
    b.bagLabel = QStringLiteral("HOUSTON TX ") + b.bagDest;
    b.bagType = jobdata::ContainerKind::Sack;
    b.bagEntry = jobdata::DestinationEntry::None;
    for (const int p : packages)
        b.bagCount += tables.package(p).pkgCount;
    return tables.appendBag(b, packages);
}

class Qualification : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        mailing.jobId = QStringLiteral("J42");
        mailing.pieces.pieceCount = 1000;
        mailing.pieces.rejectCount = 0;
        // Zone 5 everywhere from Houston unless a test says otherwise; the edition of Dec. 2018.
        context.references.zoneChart = QStringList(1001, QStringLiteral("5"));
        context.references.zoneChart[0] = QStringLiteral("770");
        context.references.zoneChart[1000] = QStringLiteral("20181201");
        useCategory("SMP", "2");
    }
    void useCategory(const char* category, const char* ounces)
    {
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(category));
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(ounces));
    }

    // Prints the report from the menu (the print dialog answered OK) and reads its one PDF back.
    QStringList printFromMenu()
    {
        prompts().queue(QStringLiteral("OK"));
        qualification();
        const QStringList files = pdfs();
        if (files.size() != 1)
            return {QStringLiteral("(%1 PDFs)").arg(files.size())};
        lastPdf = files[0];
        return reportRows(lastPdf);
    }

    QString lastPdf;
};

// Two sacks of Marketing Mail or Lightweight: three bundles of 5-digit, SCF and NDC prices in the
// first, one of the mixed NDC price in the second.
void fourPriceMailing(jobdata::Mailing& mailing)
{
    const int a = pkg(mailing.tables, "5DG", "77002", "5D", {{77002, 14}});
    const int b = pkg(mailing.tables, "3DG", "770", "SCF", {{77003, 6}, {77004, 4}});
    const int c = pkg(mailing.tables, "NDC", "752", "NDC", {{77005, 22}});
    sack(mailing.tables, "5DG", "77002", {a, b, c});
    const int d = pkg(mailing.tables, "MNDC", "752", "MNDC", {{77006, 7}});
    sack(mailing.tables, "MNDC", "752", {d});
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
        mailing.tables.emptyJobTables();
        useCategory(c.category, c.ounces);
        fourPriceMailing(mailing);
        const QStringList rows = printFromMenu();
        // Lines 12 points apart in 13-point type are set smaller: no word runs into another.
        const QStringList collisions = printingtest::pdfCollisions(lastPdf);
        EXPECT_TRUE(collisions.isEmpty()) << collisions.mid(0, 10).join(u'\n').toStdString();

        EXPECT_EQ(lines(rows.mid(0, 4)), lines(QStringList{"Zelmoro v3.1.1 released Nov. 2018",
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
    const int scheme3 = pkg(mailing.tables, "3DGS", "770", "3D", {{77002, 5}, {77003, 4}, {77301, 6}});
    sack(mailing.tables, "3DGS", "770", {scheme3});
    const int scheme5 = pkg(mailing.tables, "5DGS", "77401", "AB", {{77401, 3}, {77402, 2}});
    const int unknown = pkg(mailing.tables, "5DG", "77403", "BB", {{77403, 8}});
    sack(mailing.tables, "3DG", "774", {scheme5, unknown});
    const QStringList rows = printFromMenu();

    EXPECT_EQ(lines(rowsFrom(rows, "1 3DGS", 8)), lines(QStringList{"1 3DGS 770@216", "- 770 9@414 9@540", "- 773 6@414 15@540",
                           "2 3DG 774@216", "- 77401 3* 18@540", "- 77402 2* 20@540", "28@540",
                           "TOTALS 0@378 0@450 0@486 28@540"}));
}

TEST_F(Qualification, ASmallMailingCarriesTheDemonstrationNoteOnEveryPage)
{
    // 150 pieces of 5 oz weigh 750 oz, under the 800 oz a presort needs; at 6 oz they weigh 900.
    mailing.pieces.pieceCount = 152;
    mailing.pieces.rejectCount = 2;
    for (int s = 0; s < 50; ++s)
        sack(mailing.tables, "5DG", "77002", {pkg(mailing.tables, "5DG", "77002", "5D", {{77002 + s, 3}})});
    const QString note = "THIS REPORT FOR DEMONSTRATION PURPOSES ONLY. - TOO FEW PIECES FOR PRESORT PRICES.";
    for (const char* ounces : {"5", "6"}) {
        SCOPED_TRACE(ounces);
        QDir(documentsFolder()).removeRecursively();
        useCategory("SMKP", ounces);
        const QStringList rows = printFromMenu();
        ASSERT_EQ(printingtest::pdfPages(lastPdf), 2);
        EXPECT_EQ(rows.filter("Report: USPS Qualification Report").size(), 2);
        EXPECT_EQ(rows.filter(note).size(), QString::fromLatin1(ounces) == "5" ? 2 : 0);
        EXPECT_EQ(qualtest::wordsPastTheRightMargin(lastPdf), QStringList());
        EXPECT_EQ(lines(rowsFrom(rows, "Report:", 1)), lines(QStringList{"Report: USPS Qualification Report Mailer: Acme Parcels Page 1@540"}));
        EXPECT_EQ(rows.filter("Page 2").size(), 1);
        // Below 6 oz Marketing Parcels have an SCF price.
        const QString scf = QString::fromLatin1(ounces) == "5" ? "0@414 " : "";
        EXPECT_EQ(lines(rowsFrom(rows, "TOTALS", 1)), lines(QStringList{"TOTALS 150@378 " + scf + "0@450 0@486 150@540"}));
    }
}

TEST_F(Qualification, APrintRangePrintsOnlyItsPagesOfTheReport)
{
    for (int s = 0; s < 50; ++s)
        sack(mailing.tables, "5DG", "77002", {pkg(mailing.tables, "5DG", "77002", "5D", {{77002 + s, 3}})});
    struct Case {
        const char* answer;
        const char* page;     // the one page printed
        bool totals;          // the totals stand on the last page
    };
    const Case cases[] = {{"OK pages 1-1", "Page 1", false}, {"OK pages 2-2", "Page 2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        QDir(documentsFolder()).removeRecursively();
        prompts().queue(QString::fromLatin1(c.answer));
        qualification();
        ASSERT_EQ(pdfs().size(), 1);
        EXPECT_EQ(printingtest::pdfPages(pdfs()[0]), 1);
        const QStringList rows = reportRows(pdfs()[0]);
        EXPECT_EQ(lines(rows.filter("Report: USPS")),
                  lines({"Report: USPS Qualification Report Mailer: Acme Parcels " + QString::fromLatin1(c.page) + "@540"}));
        EXPECT_EQ(rows.filter("TOTALS").size(), c.totals ? 1 : 0);
        EXPECT_EQ(rows.filter("Price Summary").size(), c.totals ? 1 : 0);
    }
}

TEST_F(Qualification, InThePrintRunItPrintsWhenTickedWithoutAskingAndSaysSo)
{
    fourPriceMailing(mailing);
    jobdata::setStatusText(QStringLiteral("Sorting Pieces"));
    for (const char* ticked : {"f", "t"}) {
        SCOPED_TRACE(ticked);
        jobdata::prefs::printQualification.set(context.settings, QString::fromLatin1(ticked));
        printing::PrintRun run{.printAllMode = true, .printPageCount = 3};  // the pages of the reports before it
        reports::qualification(mailing, context, run);
        const bool printed = QString::fromLatin1(ticked) == "t";
        EXPECT_TRUE(prompts().records().empty()) << "no print dialog inside the run";
        ASSERT_EQ(pdfs().size(), printed ? 1u : 0u);
        EXPECT_EQ(run.printPageCount, printed ? 4 : 3) << "the page count runs on";
        EXPECT_EQ(jobdata::statusText(), printed ? QStringLiteral("Sorting Pieces\rPrinting Qualification Report")
                                                 : QStringLiteral("Sorting Pieces"));
    }
    // The page shows its own number, not the run's.
    EXPECT_EQ(reportRows(pdfs()[0]).filter("Report: USPS").value(0),
              QStringLiteral("Report: USPS Qualification Report Mailer: Acme Parcels Page 1@540"));
    jobdata::setStatusText(QString());
}

// Bound Printed Matter over five areas: 773 in zone 3, 774 in zone 4 and 775 in zone 5 in the first
// sack; in the second a 5-digit scheme bundle over 96910 (zone 8 from any post office outside the
// Pacific) and 96940 (zone 1 by the chart), and 970 in zone 5.
void boundPrintedMailing(jobdata::Mailing& mailing, jobdata::ReferenceTables& references)
{
    references.zoneChart[773] = QStringLiteral("3");
    references.zoneChart[774] = QStringLiteral("4");
    references.zoneChart[969] = QStringLiteral("1");
    const int a = pkg(mailing.tables, "3DG", "773", "PRESORT", {{77301, 4}, {77302, 2}});
    const int b = pkg(mailing.tables, "MADC", "752", "PRESORT", {{77401, 5}, {77501, 3}});
    sack(mailing.tables, "SCF", "773", {a, b});
    const int c = pkg(mailing.tables, "5DGS", "96910", "PRESORT", {{96910, 3}, {96940, 2}});
    const int d = pkg(mailing.tables, "3DG", "970", "PRESORT", {{97001, 4}});
    sack(mailing.tables, "5DG", "96910", {c, d});
}

TEST_F(Qualification, BoundPrintedMatterShowsZonesAndBundleColumnsOnlyForLightIrregularParcels)
{
    struct Case {
        const char* category;
        const char* ounces;
        const char* sortLine;
        QStringList headingAndBody;
        const char* totalLabel;
    };
    const Case cases[] = {
        {"BIP", "159", "Sort: Bound Printed Matter, DMM 265.8.2",
         {"Sack Sack Sack Bndl@216 Prices Running@540", "# Lvl Zip Dest@216 Zone Presort@486 Total@540",
          "1 SCF 773 773@216 3 6@486 6@540", "M752 M 8@486 14@540", "2 5DG 96910 S96910 M",
          "- 96910 3@486 17@540", "- 96940 2@486 19@540", "970@216 5 4@486 23@540"},
         "TOTAL Irreg:"},
        {"BIP", "160", "Sort: Bound Printed Matter, DMM 265.8.3",
         {"Sack Sack Sack Prices Running@540", "# Lvl Zip Zone Presort@486 Total@540", "1 SCF 773 3 6@486 6@540",
          "4 8@486 14@540"},
         "TOTAL Irreg:"},
        {"BMP", "24", "Sort: Bound Printed Matter, DMM 265.8.5",
         {"Sack Sack Sack Prices Running@540", "# Lvl Zip Zone Presort@486 Total@540", "1 SCF 773 3 6@486 6@540",
          "M 8@486 14@540", "2 5DG 96910 M", "- 96910 3@486 17@540", "- 96940 2@486 19@540",
          "5 4@486 23@540"},
         "TOTAL Mach:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.ounces);
        QDir(documentsFolder()).removeRecursively();
        mailing.tables.emptyJobTables();
        useCategory(c.category, c.ounces);
        boundPrintedMailing(mailing, context.references);
        // At 160 oz the second bundle lies in zone 4 alone and shows it instead of "M".
        context.references.zoneChart[775] = QString::fromLatin1(c.ounces) == "160" ? QStringLiteral("4") : QStringLiteral("5");
        const QStringList rows = printFromMenu();

        EXPECT_EQ(lines(rows.mid(0, 4)),
                  lines({"Zelmoro v3.1.1 released Nov. 2018 ZC12012018",
                         "Report: USPS Qualification Report Mailer: Acme Parcels Page 1@540",
                         "Entry: HOUSTON TX 77001 Mail ID: J42", QString::fromLatin1(c.sortLine) + " Date: 12 Dec 2026"}));
        EXPECT_EQ(lines(rowsFrom(rows, "Sack", int(c.headingAndBody.size()))), lines(c.headingAndBody));
        EXPECT_EQ(lines(rowsFrom(rows, "TOTALS", 4)),
                  lines({"TOTALS 23@486 23@540", "Price Summary Pieces@216", "Presort 23@216",
                         QString::fromLatin1(c.totalLabel) + " 23@216"}));
        // The zone report follows on a page of its own.
        EXPECT_EQ(printingtest::pdfPages(lastPdf), 2);
        EXPECT_EQ(lines(rowsFrom(rows, "Report: USPS Zone Report", 3)),
                  lines({"Report: USPS Zone Report Mailer: Acme Parcels Page 1@540", "Entry: HOUSTON TX 77001 Mail ID: J42",
                         QString::fromLatin1(c.sortLine) + " Date: 12 Dec 2026"}));
    }
}

TEST_F(Qualification, TheZoneReportCountsEachAreaOnItsOwnAndSumsTheZones)
{
    useCategory("BMP", "24");
    boundPrintedMailing(mailing, context.references);
    const QStringList rows = printFromMenu();
    // 969 has pieces in two zones, each on its line; none of them is counted again under 970.
    EXPECT_EQ(lines(rowsFrom(rows, "3-Digit Zip Code", 8)),
              lines({"3-Digit Zip Code Zone Pieces", "773 Zone 3 6", "774 Zone 4 5", "775 Zone 5 3",
                     "969 Zones 1&2 2", "Zone 8 3", "970 Zone 5 4", "Zone Summary Pieces@216"}));
    EXPECT_EQ(lines(rowsFrom(rows, "Zone Summary", 10)),
              lines({"Zone Summary Pieces@216", "Zones 1&2 2@216", "Zone 3 6@216", "Zone 4 5@216", "Zone 5 7@216",
                     "Zone 6 0@216", "Zone 7 0@216", "Zone 8 3@216", "Zone 9 0@216", "TOTAL Mach: 23@216"}));
    EXPECT_TRUE(rows.filter("WARNING").isEmpty());

    // Tables whose bundles hold more pieces than their ZIP codes: the zones cannot account for them.
    QDir(documentsFolder()).removeRecursively();
    mailing.tables.package(4).pkgCount = 5;
    const QStringList damaged = printFromMenu();
    EXPECT_EQ(lines(rowsFrom(damaged, "TOTAL Mach: 23@216", 2)),
              lines({"TOTAL Mach: 23@216 WARNING: There is an error in your zone chart. Some zips not found!",
                     "Please see the instructions in the Help file for entering your zone chart."}));
    EXPECT_EQ(lines(rowsFrom(damaged, "TOTALS", 1)), lines({"TOTALS 24@486 24@540"}));
    EXPECT_EQ(qualtest::wordsPastTheRightMargin(lastPdf), QStringList());
}

TEST_F(Qualification, TheZoneReportNumbersItsOwnPagesFromOne)
{
    useCategory("BMP", "24");
    // Fifty areas, one sack each: two pages of each report.
    for (int area = 0; area < 50; ++area)
        sack(mailing.tables, "3DG", "770", {pkg(mailing.tables, "3DG", "770", "PRESORT", {{77002 + 1000 * area, 2}})});
    const QStringList rows = printFromMenu();
    EXPECT_EQ(printingtest::pdfPages(lastPdf), 4);
    EXPECT_EQ(lines(rows.filter("Report: USPS")),
              lines({"Report: USPS Qualification Report Mailer: Acme Parcels Page 1@540",
                     "Report: USPS Qualification Report Mailer: Acme Parcels Page 2@540",
                     "Report: USPS Zone Report Mailer: Acme Parcels Page 1@540",
                     "Report: USPS Zone Report Mailer: Acme Parcels Page 2@540"}));
    EXPECT_EQ(lines(rows.filter("TOTAL Mach:")), lines({"TOTAL Mach: 100@216", "TOTAL Mach: 100@216"}));
    EXPECT_EQ(rows.filter(QRegularExpression("^\\d\\d\\d Zone 5 2$")).size(), 50);
}

// Lines 14 points apart are too close for 13-point type: each report is set in the one size that
// fits, every row and every page alike. A zone report whose summary goes over to a page of its
// own heads no columns there, as it lists no areas under them.
TEST_F(Qualification, EachReportIsOneSizeAndNoHeadingStandsWithoutRows)
{
    useCategory("BMP", "24");
    // Twenty areas leave room for the summary on the page; thirty to forty send it to the next.
    for (const int areas : {20, 30, 35, 40}) {
        SCOPED_TRACE(areas);
        QDir(documentsFolder()).removeRecursively();
        mailing.tables.emptyJobTables();
        for (int area = 0; area < areas; ++area)
            sack(mailing.tables, "3DG", "770", {pkg(mailing.tables, "3DG", "770", "PRESORT", {{77002 + 1000 * area, 2}})});
        printFromMenu();
        const std::vector<printingtest::Word> words = printingtest::pdfWords(lastPdf);
        std::map<int, bool> zonePage;
        for (const printingtest::Word& w : words)
            if (w.text == u"Zone" && zonePage.count(w.page) == 0)
                zonePage[w.page] = false;
        for (size_t k = 0; k + 1 < words.size(); ++k)
            if (words[k].text == u"USPS" && words[k + 1].text == u"Zone")
                zonePage[words[k].page] = true;
        std::map<bool, std::set<int>> heights;  // by report, in tenths of a point
        for (const printingtest::Word& w : words)
            heights[zonePage[w.page]].insert(int(std::lround((w.yMax - w.yMin) * 10)));
        EXPECT_EQ(heights[false].size(), 1u) << "qualification report";
        EXPECT_EQ(heights[true].size(), 1u) << "zone report";
        int summaries = 0;
        for (const printingtest::Word& heading : words) {
            summaries += heading.text == u"Summary" ? 1 : 0;
            if (heading.text != u"3-Digit")
                continue;
            const bool rowBelow = std::any_of(words.begin(), words.end(), [&](const printingtest::Word& w) {
                return w.page == heading.page && w.yMin > heading.yMax && std::abs(w.xMin - heading.xMin) < 1
                       && QRegularExpression(QStringLiteral("^\\d{3}$")).match(w.text).hasMatch();
            });
            EXPECT_TRUE(rowBelow) << "page " << heading.page << " heads columns it lists nothing under";
        }
        EXPECT_EQ(summaries, 2);  // the price summary and the zone summary, each once
    }
}

TEST_F(Qualification, AZoneChartFaultEndsTheReportWithAMessageAndTheRunGoesOn)
{
    useCategory("BMP", "24");
    boundPrintedMailing(mailing, context.references);
    context.references.zoneChart[970] = QStringLiteral("x");
    jobdata::prefs::printQualification.set(context.settings, QStringLiteral("t"));
    reports::setCommandLineWord([] { return QStringLiteral("NOWARN"); });
    prompts().queue(QStringLiteral("OK"));  // the run's print dialog
    QStringList printed;
    reports::RunReports run;
    run.qualification = [this](printing::PrintRun& r) { reports::qualification(mailing, context, r); };
    run.tags = [&printed](printing::PrintRun&) { printed << "tags"; };
    jobdata::prefs::printTags.set(context.settings, QStringLiteral("t"));
    reports::MasterPrint(mailing, context.settings, run);

    EXPECT_EQ(printed, QStringList{"tags"});
    EXPECT_TRUE(pdfs().isEmpty());
    const auto& records = prompts().records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].kind, platform::PromptKind::Warning);
    EXPECT_EQ(records[1].text.toStdString(),
              "Sorry, the Qualification and Zone Reports could not be printed.\r\r"
              "The local zone chart has no zone for ZIP code 97001 (line 970 reads \"x\").\r\r"
              "Zelmoro goes on with the rest of the mailing.");
}

} // namespace
