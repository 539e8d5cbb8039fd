// Whole sorts of many random small mailings over the fixture tables, for every mail category,
// entry kind and a range of weights: what every completed sort must satisfy, and the refusal of
// the mailings that need a level this build lacks.
#include "presorttest.h"

#include <QRandomGenerator>
#include <map>

namespace {

using presorttest::bagRows;
using presorttest::groupRows;
using presorttest::packageRows;
using presorttest::Piece;

// The level a mailing needs that the main road does not build, or empty.
QString missingLevel(const QString& category, const QString& entry, double w, bool testRun)
{
    if (testRun || category == u"FIP" || category == u"FMP")
        return {};
    const bool entered = entry == u"1" || entry == u"2";
    if (category == u"SMKP") {
        if (entered && w < 6)
            return QStringLiteral("SCF");
        return entry == u"2" ? QStringLiteral("ASF/NDC Entry") : QString();
    }
    if (category == u"SIP" || category == u"LIP")
        return entered ? QStringLiteral("SCF") : QString();
    if (category == u"SMP" || category == u"LMP")
        return entry == u"2" ? QStringLiteral("ASF/NDC Entry") : QString();
    if (category == u"BIP")
        return QStringLiteral("3-digit");
    return entry == u"2" ? QStringLiteral("ASF/NDC Entry") : QStringLiteral("NDC");  // BMP
}

std::vector<Piece> randomMailing(QRandomGenerator& random)
{
    static const std::vector<int> zips = {501,   544,   601,   701,   801,   901,   10001, 10002,
                                          10003, 10101, 14001, 14201, 14202, 77001, 77002, 77010,
                                          77020, 77301, 77302, 96701, 96801, 96910, 99501};
    std::vector<Piece> pieces;
    const int zipCount = 1 + random.bounded(12);
    for (int z = 0; z < zipCount; ++z) {
        const int zip = zips[std::size_t(random.bounded(int(zips.size())))];
        const int count = random.bounded(4) == 0 ? 20 + random.bounded(380) : 1 + random.bounded(5);
        const QString city = random.bounded(6) == 0 ? QString() : QStringLiteral("City %1").arg(zip);
        for (int i = 0; i < count; ++i)
            pieces.push_back({zip, city, 0});
    }
    for (int r = random.bounded(3); r > 0; --r)
        pieces.push_back({random.bounded(100000), QStringLiteral("Reject"), random.bounded(2) ? -5 : -2});
    // Records come in any order.
    for (std::size_t i = pieces.size(); i > 1; --i)
        std::swap(pieces[i - 1], pieces[std::size_t(random.bounded(int(i)))]);
    return pieces;
}

class SortPropertiesTest : public presorttest::PresortTest {
protected:
    // What every completed sort must satisfy.
    void checkCompletedSort(const std::vector<Piece>& pieces, double w, double sackPounds)
    {
        EXPECT_EQ(presort::jobTableProblems(listio::pieceCount, listio::rejectCount), QStringList());

        // Every valid piece is in exactly one ZIP group of its ZIP code.
        std::map<int, int> piecesOfZip;
        for (const Piece& p : pieces) {
            if (p.rejectCode == 0)
                ++piecesOfZip[p.zip];
        }
        std::map<int, int> groupedOfZip;
        for (int g = 1; g <= presort::zipGroupTotal(); ++g)
            groupedOfZip[presort::zipGroups[std::size_t(g)].zipGroupZip] +=
                presort::zipGroups[std::size_t(g)].zipGroupCount;
        EXPECT_EQ(groupedOfZip, piecesOfZip);

        // No container is empty or above its weight limit; the containers of a level stand
        // together, the 5-digit ones first.
        QStringList blocks;
        for (int b = 1; b < presort::bagCounter(); ++b) {
            const presort::Bag& c = presort::bags[std::size_t(b)];
            EXPECT_GT(c.bagCount, 0) << "container " << b;
            EXPECT_LE(c.bagCount * w, sackPounds * 16) << "container " << b;
            const QString block = c.bagLevel.startsWith(QLatin1String("5DG")) ? QStringLiteral("5DG") : c.bagLevel;
            if (blocks.isEmpty() || blocks.last() != block) {
                EXPECT_FALSE(blocks.contains(block)) << "container " << b << " " << block.toStdString();
                blocks << block;
            }
        }
        if (blocks.contains(QStringLiteral("5DG"))) {
            EXPECT_EQ(blocks.first(), "5DG");
        }

        // Saving and reading back give the same tables.
        for (presort::Package& p : presort::packages) {
            if (p.pkgNeg == presort::PkgNeg::Empty)
                p.pkgNeg = presort::PkgNeg::No;
        }
        const QStringList tables = groupRows() + packageRows() + bagRows();
        const std::vector<int> values = listio::pieceZip;
        const QStringList rejects = listio::rejectList;
        const int pieceCount = listio::pieceCount;
        const int rejectCount = listio::rejectCount;
        presort::emptyJobTables();
        listio::clearPieceTable();
        ASSERT_TRUE(presort::readTables(QStringLiteral("complete")));
        EXPECT_EQ(groupRows() + packageRows() + bagRows(), tables);
        EXPECT_EQ(listio::pieceCount, pieceCount);
        EXPECT_EQ(listio::rejectCount, rejectCount);
        EXPECT_EQ(listio::rejectList, rejects);
        ASSERT_EQ(listio::pieceZip.size(), values.size());
        for (std::size_t i = 1; i < values.size(); ++i)
            EXPECT_EQ(listio::pieceZip[i], values[i] < -99999 ? values[i] : 0) << "piece " << i;
    }
};

} // namespace

TEST_F(SortPropertiesTest, EveryCategoryEntryKindAndWeight)
{
    const QStringList categories = {"SMKP", "SIP", "SMP", "LIP", "LMP", "BIP", "BMP", "FIP", "FMP"};
    const std::vector<const char*> weights = {"1", "3.3", "5.99", "6", "8", "15.9"};
    const std::vector<const char*> postOffices = {"77001", "10001", "14201", "96701"};
    QRandomGenerator random(7031);
    int completed = 0;
    int refused = 0;
    for (int mailing = 0; mailing < 14; ++mailing) {
        const std::vector<Piece> pieces = randomMailing(random);
        const char* weight = weights[std::size_t(random.bounded(int(weights.size())))];
        const char* sackPounds = random.bounded(2) ? "25" : "70";
        const char* postOffice = postOffices[std::size_t(random.bounded(int(postOffices.size())))];
        for (const QString& category : categories) {
            for (const char* entry : {"0", "1", "2"}) {
                for (const bool testRun : {false, true}) {
                    if (testRun && QLatin1String(entry) != QLatin1String("0"))
                        continue;
                    SCOPED_TRACE(QStringLiteral("mailing %1 (%2 pieces): %3 entry %4 %5 oz %6 lb at %7%8")
                                     .arg(mailing)
                                     .arg(pieces.size())
                                     .arg(category, QLatin1String(entry), QLatin1String(weight),
                                          QLatin1String(sackPounds), QLatin1String(postOffice),
                                          testRun ? " test run" : "")
                                     .toStdString());
                    QFile::remove(presort::sortResultsPath());
                    useCategory(category.toLatin1().constData());
                    setEntry(entry);
                    setWeight(weight);
                    setSackPounds(sackPounds);
                    setPostOffice(postOffice);
                    app::uspsTestMode = testRun;
                    app::maxPiecesPerPackage = 8;
                    setPieces(pieces);
                    const QString missing = missingLevel(category, QLatin1String(entry),
                                                         QString(QLatin1String(weight)).toDouble(), testRun);
                    if (!missing.isEmpty()) {
                        try {
                            presort::SortSequence(QStringLiteral("random.txt"));
                            ADD_FAILURE() << "sorted although it needs " << missing.toStdString();
                        } catch (const presort::SortError& e) {
                            EXPECT_EQ(QString::fromUtf8(e.what()), presort::levelNotAvailableMessage(missing));
                        }
                        EXPECT_FALSE(QFile::exists(presort::sortResultsPath()));
                        EXPECT_EQ(presort::bagCounter(), 1);
                        EXPECT_EQ(app::mailerList.line(4), QLatin1String(entry));
                        ++refused;
                        continue;
                    }
                    presort::SortSequence(QStringLiteral("random.txt"));
                    checkCompletedSort(pieces, QString(QLatin1String(weight)).toDouble(),
                                       QString(QLatin1String(sackPounds)).toDouble());
                    ++completed;
                }
            }
        }
    }
    // Both kinds occurred often.
    EXPECT_GT(completed, 150);
    EXPECT_GT(refused, 150);
}
