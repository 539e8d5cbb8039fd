#pragma once
// What the statement tests share: the reports' test home and settings, the price tables loaded,
// and helpers that put a sorted mailing into the job tables.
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
        jobdata::loadPriceTables();
        m_savedPieces = jobdata::pieceCount;
        m_savedRejects = jobdata::rejectCount;
        m_savedChart = jobdata::currentContext().references.zoneChart;
        jobdata::pieceCount = 0;
        jobdata::rejectCount = 0;
    }
    void TearDown() override
    {
        jobdata::pieceCount = m_savedPieces;
        jobdata::rejectCount = m_savedRejects;
        jobdata::currentContext().references.zoneChart = m_savedChart;
        ReportsTest::TearDown();
    }

    // Sets the mailing's category, weight, price category ("0" commercial, "1" nonprofit) and
    // postage payment, and fills the job tables with one container per package. The valid pieces
    // are the packages' pieces unless validPieces says otherwise.
    static void mailing(const char* category, const char* weight, const char* priceCategory, const char* payment,
                        const std::vector<Pkg>& pkgs, int validPieces = -1, const char* containerType = "S")
    {
        jobdata::mailCategory = QString::fromLatin1(category);
        jobdata::setMailtypeCategories();
        jobdata::mailtype::weightFlag.set(QStringLiteral("1"));
        jobdata::mailtype::pieceWeight.set(QString::fromLatin1(weight));
        jobdata::mailtype::priceCategory.set(QString::fromLatin1(priceCategory));
        jobdata::statement::postageType.set(QString::fromLatin1(payment));
        int total = 0;
        for (const Pkg& p : pkgs) {
            std::vector<int> groups;
            for (const auto& [zip, n] : p.zips) {
                jobdata::zipGroups.push_back({zip, n, 0});
                groups.push_back(int(jobdata::zipGroups.size()) - 1);
            }
            jobdata::Package pkg;
            pkg.pkgLevel = QStringLiteral("5DG");
            pkg.pkgPrice = QString::fromLatin1(p.level);
            const int number = jobdata::appendPackage(pkg, groups);
            jobdata::package(number).pkgCount = p.pieces;
            jobdata::Bag b;
            b.bagLevel = QStringLiteral("5DG");
            b.bagLabel = QStringLiteral("HOUSTON TX 77002");
            b.bagType = QString::fromLatin1(containerType);
            b.bagEntry = QString::fromLatin1(p.entry);
            b.bagCount = p.pieces;
            jobdata::appendBag(b, {number});
            total += p.pieces;
        }
        jobdata::pieceCount = validPieces < 0 ? total : validPieces;
        jobdata::rejectCount = 0;
    }

    // A zone chart from Houston (770): 770 zone 1, 773 zone 3, 750 zone 5, 900 zone 8, 995 zone 9.
    static void houstonZones()
    {
        jobdata::mailer::postOfficeZip.set(QStringLiteral("77001"));
        QStringList chart;
        for (int i = 0; i < presort::zoneChartLineCount; ++i)
            chart << QStringLiteral("4");
        chart[0] = QStringLiteral("770");
        chart[770] = QStringLiteral("1");
        chart[773] = QStringLiteral("3");
        chart[750] = QStringLiteral("5");
        chart[900] = QStringLiteral("8");
        chart[995] = QStringLiteral("9");
        jobdata::currentContext().references.zoneChart = chart;
    }

private:
    int m_savedPieces = 0;
    int m_savedRejects = 0;
    QStringList m_savedChart;
};

} // namespace statementstest
