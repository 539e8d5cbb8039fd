#pragma once
// What the statement tests share: the reports' test home with its mailing and context (the price
// tables loaded), and helpers that put a sorted mailing into the mailing's job tables.
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "presort/zonechart.h"
#include "reports/reportstest.h"

#include <vector>

namespace statementstest {

// One package of a fixture mailing: its price level, the destination entry of its container and
// its pieces; zips lists its ZIP groups (ZIP, pieces) where zones matter.
struct Pkg {
    const char* level;
    const char* entry;
    int pieces;
    std::vector<std::pair<int, int>> zips = {};
};

class StatementsTest : public reportstest::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        context.prices.loadPriceTables();
        mailing.category.mailCategory = jobdata::Category::MarketingMachinable;
        jobdata::setMailtypeCategories(mailing.category);
        mailing.tables.emptyJobTables();
        mailing.tables.firstBagSerial = 1200;
    }

    // Sets the mailing's category, weight, price category ("0" commercial, "1" nonprofit) and
    // postage payment, and fills the job tables with one container per package. The valid pieces
    // are the packages' pieces unless validPieces says otherwise.
    void sortedMailing(const char* category, const char* weight, const char* priceCategory, const char* payment,
                       const std::vector<Pkg>& pkgs, int validPieces = -1, const char* containerType = "S")
    {
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(category));
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::mailtype::weightFlag.set(context.settings, QStringLiteral("1"));
        jobdata::mailtype::pieceWeight.set(context.settings, QString::fromLatin1(weight));
        jobdata::mailtype::priceCategory.set(context.settings, QString::fromLatin1(priceCategory));
        jobdata::statement::postageType.set(context.settings, QString::fromLatin1(payment));
        jobdata::JobTables& tables = mailing.tables;
        int total = 0;
        for (const Pkg& p : pkgs) {
            std::vector<int> groups;
            for (const auto& [zip, n] : p.zips) {
                tables.zipGroups.push_back({zip, n, 0});
                groups.push_back(int(tables.zipGroups.size()) - 1);
            }
            jobdata::Package pkg;
            pkg.pkgLevel = jobdata::Level::FiveDigit;
            pkg.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(p.level));
            const int number = tables.appendPackage(pkg, groups);
            tables.package(number).pkgCount = p.pieces;
            jobdata::Bag b;
            b.bagLevel = jobdata::Level::FiveDigit;
            b.bagLabel = QStringLiteral("HOUSTON TX 77002");
            b.bagType = jobdata::containerKindFromText(QString::fromLatin1(containerType));
            b.bagEntry = jobdata::destinationEntryFromText(QString::fromLatin1(p.entry));
            b.bagCount = p.pieces;
            tables.appendBag(b, {number});
            total += p.pieces;
        }
        mailing.pieces.pieceCount = validPieces < 0 ? total : validPieces;
        mailing.pieces.rejectCount = 0;
    }

    // A zone chart from Houston (770): 770 zone 1, 773 zone 3, 750 zone 5, 900 zone 8, 995 zone 9.
    void houstonZones()
    {
        jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("77001"));
        QStringList chart;
        for (int i = 0; i < presort::zoneChartLineCount; ++i)
            chart << QStringLiteral("4");
        chart[0] = QStringLiteral("770");
        chart[770] = QStringLiteral("1");
        chart[773] = QStringLiteral("3");
        chart[750] = QStringLiteral("5");
        chart[900] = QStringLiteral("8");
        chart[995] = QStringLiteral("9");
        context.references.zoneChart = chart;
    }
};

} // namespace statementstest
