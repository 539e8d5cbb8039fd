#pragma once
// Shared set-up of the manifest and upload tests: a temporary home with its support folder, a
// context of the default settings, the built-in prices and a zone chart of its own, a mailing whose
// job tables are made by hand and a fixed clock.
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "presort/presort.h"
#include "presort/referencetables.h"
#include "presort/sortresults.h"
#include "presort/zonechart.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace shippingtest {

// A record of `length` blanks with each text placed from its 1-based position: how the expected
// records of the tests are written out, field by field, independently of the program's placer.
inline QByteArray record(int length, std::initializer_list<std::pair<int, const char*>> fields)
{
    QByteArray r(length, ' ');
    for (const auto& [first, text] : fields) {
        const QByteArray t(text);
        r.replace(first - 1, t.size(), t);
    }
    return r.left(length);
}

// One container with its packages' price levels.
struct ContainerRow {
    const char* entry;
    std::initializer_list<const char*> packagePrices;
};

class ShippingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/bin"));
        ASSERT_TRUE(platform::makeFolder(platform::folders().userTablesFolder, true));
        for (jobdata::SettingsList* list : context.settings.all()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
        }
        context.prices.loadPriceTables();
        jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456"));
        mailing.ssfTransactionNumber = QStringLiteral("202602140905");
        // Day 45 of the year, 09:07.
        platform::setClock(QDateTime(QDate(2026, 2, 14), QTime(9, 7, 30)));
        jobdata::ReferenceTables& references = context.references;
        references.zoneChart = QStringList(1001, QStringLiteral("5"));
        references.zoneChart[100] = QStringLiteral("1");
        references.zoneChart[200] = QStringLiteral("2");
        references.zoneChart[300] = QStringLiteral("9");
        references.asfChart.assign(1000, 0);
        references.ndcChart.assign(1000, 0);
    }

    void TearDown() override
    {
        platform::setClock(std::nullopt);
    }

    // Mail class (mailtype line 1) and size category (line 3).
    void setClass(const char* mailClass, const char* size)
    {
        jobdata::mailtype::mailClass.set(context.settings, QString::fromLatin1(mailClass));
        jobdata::mailtype::sizeCategory.set(context.settings, QString::fromLatin1(size));
    }

    // Exactly the given extrasList lines (1 to 10) set to "t", the others "f".
    void setExtras(std::initializer_list<int> on)
    {
        for (int n = 1; n <= 10; ++n)
            context.settings.extrasList.setLine(n, QStringLiteral("f"));
        for (const int n : on)
            context.settings.extrasList.setLine(n, QStringLiteral("t"));
    }

    // The mailing's containers 1, 2, ... with one package for each price level listed.
    void setContainers(std::initializer_list<ContainerRow> rows)
    {
        mailing.tables.emptyJobTables();
        for (const ContainerRow& row : rows) {
            std::vector<int> packages;
            for (const char* price : row.packagePrices) {
                jobdata::Package p;
                p.pkgLevel = jobdata::Level::FiveDigit;
                p.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(price));
                p.pkgCount = 1;
                packages.push_back(mailing.tables.appendPackage(p));
            }
            jobdata::Bag b;
            b.bagLevel = jobdata::Level::FiveDigit;
            b.bagEntry = jobdata::destinationEntryFromText(QString::fromLatin1(row.entry));
            b.bagType = jobdata::ContainerKind::Sack;
            b.bagCount = int(packages.size());
            mailing.tables.appendBag(b, packages);
        }
    }

    static QString support(const QString& name) { return platform::folders().supportFolder + name; }

    // The sort results file exists (the manifest writer only looks for it) and the label data
    // file holds the lines.
    static void writeJobFiles(const QList<QByteArray>& labelLines)
    {
        testsupport::writeFile(support(QStringLiteral("z$print")), "sorted\n");
        QByteArray bytes;
        for (const QByteArray& line : labelLines)
            bytes += line + '\n';
        testsupport::writeFile(support(QStringLiteral("z$labels")), bytes);
    }

    testsupport::TempHome home;
    jobdata::Mailing mailing;
    jobdata::Context context;
};

// A piece line of the label data file: the 19 fields joined by TAB.
inline QByteArray pieceLine(std::initializer_list<std::pair<int, const char*>> fields)
{
    QList<QByteArray> f(19);
    for (const auto& [n, text] : fields)
        f[n] = text;
    return f.join('\t');
}

} // namespace shippingtest
