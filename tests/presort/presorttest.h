#pragma once
// A temporary home with the fixture table set in force, settings for a mailing entered at Houston
// (post office 77001), a fixed clock, and helpers that fill the piece table and choose the mail
// category, so a test can run the levels or a whole sort and read what the user would see.
#include "app/startup.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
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
        jobdata::Settings& settings = context.settings;
        settings.mailtypeList.setLines(QStringList(11));
        jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
        jobdata::mailtype::sizeCategory.set(settings, QStringLiteral("3"));
        jobdata::mailtype::pieceWeight.set(settings, QStringLiteral("1.0000"));
        jobdata::mailtype::stackCount.set(settings, QStringLiteral("100"));
        jobdata::mailtype::sackWeight.set(settings, QStringLiteral("70"));
        jobdata::mailtype::machinability.set(settings, QStringLiteral("0"));
        jobdata::mailtype::nextSerial.set(settings, QStringLiteral("1001"));
        jobdata::mailer::jobId.set(settings, QStringLiteral("JOB7"));
        jobdata::mailer::mailerId.set(settings, QStringLiteral("123456"));
        settings.prefsList.setLines(QStringList(20));
        jobdata::prefs::nextContainerSerial.set(settings, QStringLiteral("41"));
        settings.statementList.setLines(QStringList(81));
        jobdata::setStatusText(QString());
    }

    void TearDown() override
    {
        platform::setClock(std::nullopt);
        jobdata::setStatusText(QString());
        TablesTest::TearDown();
    }

    void useCategory(const char* code)
    {
        mailing.category.mailCategory = jobdata::categoryFromText(QLatin1String(code));
        jobdata::setMailtypeCategories(mailing.category);
    }
    void setWeight(const char* ounces) { jobdata::mailtype::pieceWeight.set(context.settings, QLatin1String(ounces)); }
    void setEntry(const char* kind) { jobdata::mailer::entryKind.set(context.settings, QLatin1String(kind)); }
    void setPostOffice(const char* zip) { jobdata::mailer::postOfficeZip.set(context.settings, QLatin1String(zip)); }
    void setSackPounds(const char* pounds) { jobdata::mailtype::sackWeight.set(context.settings, QLatin1String(pounds)); }

    // Fills the piece table as the record reading leaves it; the counts and, for the listed
    // rejects, the reject list lines.
    void setPieces(const std::vector<Piece>& pieces)
    {
        jobdata::PieceTable& table = mailing.pieces;
        table.clear();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            table.pieceZip.push_back(jobdata::pieceValueOf(p.rejectCode, p.zip));
            table.pieceCity.append(p.city);
            if (p.rejectCode < 0) {
                ++table.rejectCount;
                table.rejectList.append(QStringLiteral("%1\t%2\t\t%3")
                                              .arg(i + 1)
                                              .arg(p.zip, 5, 10, QLatin1Char('0'))
                                              .arg(p.rejectCode));
            }
        }
        table.pieceCount = int(pieces.size());
    }

    // What a sort driver does before the first level.
    void startSort()
    {
        mailing.tables.emptyJobTables();
        mailing.tables.piecesInPackages = mailing.pieces.rejectCount;
        mailing.tables.piecesInBags = 0;
    }

    // The start of a sort and its ZIP groups, for a test of a later level.
    void groupsOnly()
    {
        startSort();
        presort::dSort(mailing, context);
    }

    QString sortResultsText() const
    {
        QFile file(presort::sortResultsPath(mailing));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no sort results file>");
        return QString::fromUtf8(file.readAll());
    }

    // The status area without its leading carriage return, one report a line.
    static QStringList statusLines()
    {
        QStringList lines = jobdata::statusText().split(u'\r');
        if (!lines.isEmpty() && lines.first().isEmpty())
            lines.removeFirst();
        return lines;
    }

    jobdata::Mailing mailing;
};

// The tables as text rows, for comparisons whose failures read well.
inline QStringList bagRows(const jobdata::JobTables& tables)
{
    QStringList rows;
    for (int b = 1; b < tables.bagCounter(); ++b) {
        const jobdata::Bag& c = tables.bags[std::size_t(b)];
        rows << QStringList({jobdata::levelText(c.bagLevel), c.bagDest, c.bagLabel, jobdata::containerKindText(c.bagType),
                             QString::number(c.bagCount), jobdata::destinationEntryText(c.bagEntry)})
                    .join(u'|');
    }
    return rows;
}

inline QStringList packageRows(const jobdata::JobTables& tables)
{
    QStringList rows;
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        const jobdata::Package& k = tables.packages[std::size_t(p)];
        rows << QStringList({jobdata::levelText(k.pkgLevel), k.pkgDest, QString::number(k.pkgCount),
                             QString::number(k.pkgBag), k.pkgLabel, jobdata::priceLevelText(k.pkgPrice),
                             jobdata::pkgNegText(k.pkgNeg)})
                    .join(u'|');
    }
    return rows;
}

inline QStringList groupRows(const jobdata::JobTables& tables)
{
    QStringList rows;
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        rows << QStringLiteral("%1|%2|%3").arg(z.zipGroupZip).arg(z.zipGroupCount).arg(z.zipGroupPkg);
    }
    return rows;
}

} // namespace presorttest
