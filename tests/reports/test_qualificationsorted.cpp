// The qualification report of real sorts: a mailing of every presorted category is sorted over
// the fixture tables, the job tables are restored from the sort results file as the reprint does,
// and the printed counts are checked against that file's containers and bundles.
#include "presorttest.h"
#include "qualificationtest.h"
#include "presort/zonechart.h"
#include "reports/reports.h"

#include <QDir>
#include <map>

using presorttest::append;
using presorttest::repeat;
using qualtest::lines;
using qualtest::reportRows;
using qualtest::rowsFrom;

namespace {

class SortedQualification : public presorttest::PresortTest {
protected:
    void SetUp() override
    {
        PresortTest::SetUp();
        printing::setInstalledPrinters(printing::InstalledPrinters{});
        printing::setActiveDestination(QString());
        printing::setActiveCanvas(nullptr);
        printing::takePrintedFiles();
        jobdata::mailer::entryKind.set(context.settings, QStringLiteral("1"));
        jobdata::statement::holderName.set(context.settings, QStringLiteral("Acme Parcels"));
        // The local zone chart of Houston, cut from the fixture set's zone file as start-up does.
        presort::loadZoneChart(context.references);
        presort::bringZoneChartUpToDate(context.references, context.settings);
    }
    void TearDown() override
    {
        printing::setInstalledPrinters(std::nullopt);
        printing::takePrintedFiles();
        PresortTest::TearDown();
    }

    QStringList printedRows()
    {
        const QString documents = home.path() + QStringLiteral("/Documents/");
        const QStringList files = QDir(documents).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        if (files.size() != 1)
            return {QStringLiteral("(%1 PDFs)").arg(files.size())};
        const QStringList rows = reportRows(documents + files[0]);
        QDir(documents).removeRecursively();
        return rows;
    }
};

// What the restored tables say each total of the report must be.
struct Expected {
    int fiveDigit = 0, scf = 0, ndc = 0, mixed = 0, all = 0;
};

Expected totalsOfTables(const jobdata::JobTables& tables)
{
    Expected e;
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        const jobdata::Package& k = tables.package(p);
        e.all += k.pkgCount;
        if (k.pkgPrice == jobdata::PriceLevel::FiveDigit)
            e.fiveDigit += k.pkgCount;
        else if (k.pkgPrice == jobdata::PriceLevel::Scf)
            e.scf += k.pkgCount;
        else if (k.pkgPrice == jobdata::PriceLevel::Ndc)
            e.ndc += k.pkgCount;
        else if (k.pkgPrice == jobdata::PriceLevel::Mixed || k.pkgPrice == jobdata::PriceLevel::MixedNdc
                 || k.pkgPrice == jobdata::PriceLevel::Presort)
            e.mixed += k.pkgCount;
    }
    return e;
}

} // namespace

TEST_F(SortedQualification, EveryCategoryReportsTheCountsOfItsSortResults)
{
    struct Case {
        const char* category;
        const char* ounces;
        bool scf;
    };
    const Case cases[] = {{"SMKP", "5.0000", true}, {"SIP", "8.0000", true},  {"SMP", "8.0000", false},
                          {"LIP", "3.0000", true},  {"LMP", "3.0000", false}, {"BIP", "24.0000", false},
                          {"BMP", "24.0000", false}};
    std::vector<presorttest::Piece> pieces = repeat(12, 77001, "Houston TX");
    append(pieces, repeat(10, 77002, "Houston TX"));
    append(pieces, repeat(20, 77010, "Houston TX"));
    append(pieces, repeat(150, 77301, "Conroe TX"));
    append(pieces, repeat(5, 77050, "Houston TX"));
    append(pieces, repeat(3, 10001, "New York NY"));
    append(pieces, repeat(2, 14201, "Buffalo NY"));
    append(pieces, repeat(2, 96910, "Barrigada GU"));
    append(pieces, {{0, "Houston TX", -2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        useCategory(c.category);
        setWeight(c.ounces);
        setPieces(pieces);
        presort::SortSequence(mailing, context, QStringLiteral("spring.csv"));

        // The reprint's way: the tables from the sort results file into a mailing of the same
        // category, then the report, with the settings and tables the sort had.
        jobdata::Mailing reprint;
        reprint.category = mailing.category;
        ASSERT_TRUE(presort::readTables(reprint, QStringLiteral("complete")));
        ASSERT_EQ(reprint.pieces.pieceCount - reprint.pieces.rejectCount, 204);
        const Expected e = totalsOfTables(reprint.tables);
        ASSERT_EQ(e.all, 204);
        home.prompts().queue(QStringLiteral("OK"));
        printing::PrintRun alone;
        reports::qualification(reprint, context, alone);
        const QStringList rows = printedRows();

        const auto n = [](int v) { return QString::number(v); };
        if (reprint.category.isBoundPrinted) {
            EXPECT_EQ(lines(rowsFrom(rows, "TOTALS", 1)), lines({"TOTALS " + n(e.mixed) + "@486 204@540"}));
            // Every piece lies in a zone the chart knows: the zone summary accounts for them all.
            EXPECT_EQ(lines(rows.filter("TOTAL ")),
                      lines({(c.category[1] == 'I' ? "TOTAL Irreg: " : "TOTAL Mach: ") + n(e.mixed) + "@216",
                             (c.category[1] == 'I' ? "TOTAL Irreg: " : "TOTAL Mach: ") + QStringLiteral("204@216")}));
            EXPECT_TRUE(rows.filter("WARNING").isEmpty());
        } else {
            EXPECT_EQ(lines(rowsFrom(rows, "TOTALS", 1)),
                      lines({"TOTALS " + n(e.fiveDigit) + "@378 " + (c.scf ? n(e.scf) + "@414 " : QString()) + n(e.ndc)
                             + "@450 " + n(e.mixed) + "@486 204@540"}));
            EXPECT_EQ(lines(rowsFrom(rows, "NDC ", 1)), lines({"NDC " + n(e.ndc) + "@216"}));
        }
        // One row a container, in container order, numbered as the tags are.
        for (int b = 1; b < reprint.tables.bagCounter(); ++b) {
            const jobdata::Bag& bag = reprint.tables.bag(b);
            EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^%1 %2 %3(@216)?( |$)").arg(b).arg(jobdata::levelText(bag.bagLevel), bag.bagDest))).size(), 1)
                << b << " " << lines(rows);
        }
        EXPECT_TRUE(rows.filter("DEMONSTRATION").isEmpty());
    }
}
