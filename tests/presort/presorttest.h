#pragma once
// A temporary home with the fixture table set in force, settings for a mailing entered at Houston
// (post office 77001), a fixed clock, and helpers that fill the piece table and choose the mail
// category, so a test can run the levels or a whole sort and read what the user would see.
#include "app/mailcategory.h"
#include "app/progress.h"
#include "app/settings.h"
#include "app/startup.h"
#include "listio/piecetable.h"
#include "platform/clock.h"
#include "presort/presort.h"
#include "tablesfixture.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace presorttest {

// One record of a mailing: a valid ZIP code, or a rejected piece (code < 0 and its ZIP text's
// five digits), and the city text as the record reading makes it.
struct Piece {
    int zip = 0;
    QString city;
    int rejectCode = 0;
};

inline std::vector<Piece> repeat(int count, int zip, const QString& city)
{
    return std::vector<Piece>(std::size_t(count), Piece{zip, city, 0});
}

inline void append(std::vector<Piece>& to, const std::vector<Piece>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// count pieces for each ZIP code, with the city "City " and the ZIP code.
inline std::vector<Piece> pieces(std::initializer_list<std::pair<int, int>> zipsAndCounts)
{
    std::vector<Piece> all;
    for (const auto& [zip, count] : zipsAndCounts)
        append(all, repeat(count, zip, QStringLiteral("City %1").arg(zip)));
    return all;
}

class PresortTest : public tablestest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        platform::setClock(QDateTime(QDate(2025, 3, 5), QTime(8, 7)));
        startWith("secondtables");
        app::mailtypeList.setLines(QStringList(11));
        app::mailtypeList.setLine(1, QStringLiteral("0"));
        app::mailtypeList.setLine(3, QStringLiteral("3"));
        app::mailtypeList.setLine(5, QStringLiteral("1.0000"));
        app::mailtypeList.setLine(6, QStringLiteral("100"));
        app::mailtypeList.setLine(7, QStringLiteral("70"));
        app::mailtypeList.setLine(8, QStringLiteral("0"));
        app::mailtypeList.setLine(9, QStringLiteral("1001"));
        app::mailerList.setLine(5, QStringLiteral("JOB7"));
        app::mailerList.setLine(6, QStringLiteral("123456"));
        app::prefsList.setLines(QStringList(20));
        app::prefsList.setLine(4, QStringLiteral("41"));
        app::statementList.setLines(QStringList(81));
        app::setStatusText(QString());
        app::uspsTestMode = false;
        app::maxPiecesPerPackage = 120;
        presort::emptyJobTables();
        presort::piecesInPackages = 0;
        presort::piecesInBags = 0;
        presort::levelMode.clear();
        listio::clearPieceTable();
    }

    void TearDown() override
    {
        platform::setClock(std::nullopt);
        app::mailtypeList.setLines({});
        app::prefsList.setLines({});
        app::statementList.setLines({});
        app::setStatusText(QString());
        app::uspsTestMode = false;
        app::mailCategory.clear();
        app::setMailtypeCategories();
        presort::emptyJobTables();
        listio::clearPieceTable();
        TablesTest::TearDown();
    }

    static void useCategory(const char* code)
    {
        app::mailCategory = QLatin1String(code);
        app::setMailtypeCategories();
    }
    static void setWeight(const char* ounces) { app::mailtypeList.setLine(5, QLatin1String(ounces)); }
    static void setEntry(const char* kind) { app::mailerList.setLine(4, QLatin1String(kind)); }
    static void setPostOffice(const char* zip) { app::mailerList.setLine(3, QLatin1String(zip)); }
    static void setSackPounds(const char* pounds) { app::mailtypeList.setLine(7, QLatin1String(pounds)); }

    // Fills the piece table as the record reading leaves it; the counts and, for the listed
    // rejects, the reject list lines.
    static void setPieces(const std::vector<Piece>& pieces)
    {
        listio::clearPieceTable();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            listio::pieceZip.push_back(listio::pieceValueOf(p.rejectCode, p.zip));
            listio::pieceCity.append(p.city);
            if (p.rejectCode < 0) {
                ++listio::rejectCount;
                listio::rejectList.append(QStringLiteral("%1\t%2\t\t%3")
                                              .arg(i + 1)
                                              .arg(p.zip, 5, 10, QLatin1Char('0'))
                                              .arg(p.rejectCode));
            }
        }
        listio::pieceCount = int(pieces.size());
    }

    // What a sort driver does before the first level.
    static void startSort()
    {
        presort::emptyJobTables();
        presort::piecesInPackages = listio::rejectCount;
        presort::piecesInBags = 0;
    }

    // The start of a sort and its ZIP groups, for a test of a later level.
    static void groupsOnly()
    {
        startSort();
        presort::dSort();
    }

    static QString sortResultsText()
    {
        QFile file(presort::sortResultsPath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no sort results file>");
        return QString::fromUtf8(file.readAll());
    }

    // The status area without its leading carriage return, one report a line.
    static QStringList statusLines()
    {
        QStringList lines = app::statusText().split(u'\r');
        if (!lines.isEmpty() && lines.first().isEmpty())
            lines.removeFirst();
        return lines;
    }
};

// The tables as text rows, for comparisons whose failures read well.
inline QStringList bagRows()
{
    QStringList rows;
    for (int b = 1; b < presort::bagCounter(); ++b) {
        const presort::Bag& c = presort::bags[std::size_t(b)];
        rows << QStringList({c.bagLevel, c.bagDest, c.bagLabel, c.bagType,
                             QString::number(c.bagCount), c.bagEntry})
                    .join(u'|');
    }
    return rows;
}

inline QStringList packageRows()
{
    QStringList rows;
    for (int p = 1; p < presort::pkgCounter(); ++p) {
        const presort::Package& k = presort::packages[std::size_t(p)];
        rows << QStringList({k.pkgLevel, k.pkgDest, QString::number(k.pkgCount),
                             QString::number(k.pkgBag), k.pkgLabel, k.pkgPrice,
                             presort::pkgNegText(k.pkgNeg)})
                    .join(u'|');
    }
    return rows;
}

inline QStringList groupRows()
{
    QStringList rows;
    for (int g = 1; g <= presort::zipGroupTotal(); ++g) {
        const presort::ZipGroup& z = presort::zipGroups[std::size_t(g)];
        rows << QStringLiteral("%1|%2|%3").arg(z.zipGroupZip).arg(z.zipGroupCount).arg(z.zipGroupPkg);
    }
    return rows;
}

} // namespace presorttest
