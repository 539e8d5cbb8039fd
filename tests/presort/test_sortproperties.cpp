// Whole sorts of many random small mailings over the fixture tables, for every mail category,
// entry kind and a range of weights: what every completed sort must satisfy.
#include "jobdata/settingslines.h"
#include "presorttest.h"

#include <QRandomGenerator>
#include <cmath>
#include <map>

namespace {

using presorttest::bagRows;
using presorttest::groupRows;
using presorttest::packageRows;
using presorttest::Piece;

// Several ZIP codes a prefix, so that pieces too few for a 5-digit package can still add up to a
// 3-digit, SCF, ADC or NDC one.
const std::vector<int> zips = {
    501,   544,   601,   602,   701,   801,   901,   10001, 10002, 10003, 10004, 10005,
    10101, 10102, 14001, 14002, 14003, 14201, 14202, 14203, 75201, 75202, 77001, 77002,
    77003, 77004, 77010, 77020, 77301, 77302, 77303, 96701, 96801, 96802, 96910, 99501};

// The same number of pieces for every ZIP code of the pool.
std::vector<Piece> evenMailing(int count)
{
    std::vector<Piece> pieces;
    for (const int zip : zips) {
        for (int i = 0; i < count; ++i)
            pieces.push_back({zip, QStringLiteral("City %1").arg(zip), 0});
    }
    return pieces;
}

std::vector<Piece> randomMailing(QRandomGenerator& random)
{
    std::vector<Piece> pieces;
    const int zipCount = 1 + random.bounded(24);
    // Mailings of few pieces a ZIP code and mailings of many.
    const int scale = random.bounded(3) == 0 ? 40 : 6;
    for (int z = 0; z < zipCount; ++z) {
        const int zip = zips[std::size_t(random.bounded(int(zips.size())))];
        const int count = random.bounded(5) == 0 ? 20 + random.bounded(380) : 1 + random.bounded(scale);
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

// The ZIP group's prefix as a chart line.
int prefixOfGroup(const jobdata::ZipGroup& z)
{
    return presort::prefixOf(z.zipGroupZip);
}

// Whether a ZIP group belongs in a container of a level that is not mixed: the container's
// destination is the group's own facility at that level.
bool groupBelongsIn(const jobdata::ReferenceTables& references, const jobdata::ZipGroup& z, const jobdata::Bag& c)
{
    using namespace presort;
    using namespace jobdata;
    const int q = prefixOfGroup(z);
    if (c.bagLevel == Level::FiveDigit)
        return padded(std::abs(z.zipGroupZip), 5) == c.bagDest;
    if (c.bagLevel == Level::FiveDigitScheme)
        return fiveSchemeFinder(references, QString::number(z.zipGroupZip)).right(5) == c.bagDest;
    if (c.bagLevel == Level::ThreeDigit)
        return padded(q, 3) == c.bagDest;
    if (c.bagLevel == Level::Scf) {
        const QString line = listLine(references.scfList, std::abs(chartValue(references.scfChart, q)));
        return c.bagLabel == line || c.bagLabel == QStringLiteral("SCF ") + line;
    }
    if (c.bagLevel == Level::Adc)
        return c.bagLabel == listLine(references.adcList, chartValue(references.adcChart, q));
    if (c.bagLevel == Level::Asf)
        return c.bagLabel == listLine(references.asfList, chartValue(references.asfChart, q));
    // At a post office in Puerto Rico the island's prefixes form an NDC of their own for the sort.
    if (c.bagLevel == Level::Ndc && c.bagLabel == u"SCF SAN JUAN PR 006")
        return q >= 6 && q <= 9;
    if (c.bagLevel == Level::Ndc)
        return c.bagLabel == listLine(references.ndcList, chartValue(references.ndcChart, q));
    return true;  // the mixed containers take whatever is left
}

// The code that orders a level's containers, read from the container's tag line.
long long orderCode(const jobdata::Bag& c)
{
    if (c.bagLevel == jobdata::Level::ThreeDigit)
        return c.bagLabel.right(3).toInt();
    if (c.bagLevel == jobdata::Level::Scf)
        return presort::scfOrderCode(c.bagLabel);
    return presort::facilityNumber(c.bagLabel);
}

class SortPropertiesTest : public presorttest::PresortTest {
protected:
    // What every completed sort must satisfy.
    void checkCompletedSort(const std::vector<Piece>& pieces, double w, double sackPounds)
    {
        using namespace presort;
        using jobdata::Bag;
        using jobdata::Package;
        using jobdata::ZipGroup;
        jobdata::JobTables& jobTables = mailing.tables;
        EXPECT_EQ(jobTables.jobTableProblems(mailing.pieces.pieceCount, mailing.pieces.rejectCount), QStringList());

        // Every valid piece is in exactly one ZIP group of its ZIP code.
        std::map<int, int> piecesOfZip;
        for (const Piece& p : pieces) {
            if (p.rejectCode == 0)
                ++piecesOfZip[p.zip];
        }
        std::map<int, int> groupedOfZip;
        for (int g = 1; g <= jobTables.zipGroupTotal(); ++g)
            groupedOfZip[jobTables.zipGroups[std::size_t(g)].zipGroupZip] += jobTables.zipGroups[std::size_t(g)].zipGroupCount;
        EXPECT_EQ(groupedOfZip, piecesOfZip);

        // Every ZIP group travels in a container for its own destination.
        for (int g = 1; g <= jobTables.zipGroupTotal(); ++g) {
            const ZipGroup& z = jobTables.zipGroups[std::size_t(g)];
            if (!jobTables.isPackage(z.zipGroupPkg) || !jobTables.isBag(jobTables.packages[std::size_t(z.zipGroupPkg)].pkgBag))
                continue;  // reported above
            const Bag& c = jobTables.bags[std::size_t(jobTables.packages[std::size_t(z.zipGroupPkg)].pkgBag)];
            EXPECT_TRUE(groupBelongsIn(context.references, z, c))
                << "ZIP " << z.zipGroupZip << " in " << jobdata::levelText(c.bagLevel).toStdString() << " "
                << c.bagLabel.toStdString();
        }

        // Every package has its price; a bundle of Bound Printed Matter irregular parcels never
        // holds more than the largest bundle.
        const bool bundles = mailing.category.mailCategory == jobdata::Category::BoundPrintedIrregular && w < 160;
        for (int p = 1; p < jobTables.pkgCounter(); ++p) {
            const Package& k = jobTables.packages[std::size_t(p)];
            EXPECT_NE(k.pkgPrice, jobdata::PriceLevel::NotSet) << "package " << p;
            if (bundles && !mailing.uspsTestMode) {
                EXPECT_LE(k.pkgCount, std::max(1, mailing.category.maxPiecesPerPackage)) << "package " << p;
            }
        }

        // No container is empty; one above the weight limit is one the balancing cannot split.
        // The containers of a level stand together, the 5-digit ones first, and within the
        // 3-digit, SCF, ADC and NDC levels of Bound Printed Matter in ascending order of their
        // facility codes. Entry prices only where the mailing can earn them.
        const long long a = mailing.category.isBoundPrinted ? bpmSackMinimum(w) : poundMinimum(w);
        const long long m = bundles ? bpmBundleMinimum(w) : 1;
        const long long C = (long long)std::trunc(sackPounds * 16 / w) - m;
        const bool entryPrices = canEarnEntryPrice(mailing) && entryKind(context.settings) != u"0";
        QStringList blocks;
        long long lastCode = -1;
        for (int b = 1; b < jobTables.bagCounter(); ++b) {
            const Bag& c = jobTables.bags[std::size_t(b)];
            EXPECT_GT(c.bagCount, 0) << "container " << b;
            if (c.bagCount * w > sackPounds * 16) {
                EXPECT_TRUE(c.bagCount < 2 * a || C < 1) << "container " << b << " of " << c.bagCount;
            }
            EXPECT_TRUE(c.bagEntry == jobdata::DestinationEntry::None
                        || (entryPrices
                            && (c.bagEntry == jobdata::DestinationEntry::Dscf
                                || c.bagEntry == jobdata::DestinationEntry::Dndc)))
                << "container " << b << " " << jobdata::destinationEntryText(c.bagEntry).toStdString();
            const QString level = jobdata::levelText(c.bagLevel);
            const QString block = level.startsWith(QLatin1String("5DG")) ? QStringLiteral("5DG") : level;
            if (blocks.isEmpty() || blocks.last() != block) {
                EXPECT_FALSE(blocks.contains(block)) << "container " << b << " " << block.toStdString();
                blocks << block;
                lastCode = -1;
            }
            const bool ordered = (mailing.category.mailCategory == jobdata::Category::BoundPrintedIrregular && (block == u"3DG" || block == u"SCF" || block == u"ADC"))
                                 || (mailing.category.mailCategory == jobdata::Category::BoundPrintedMachinable && block == u"NDC");
            if (ordered) {
                const long long code = orderCode(c);
                EXPECT_GE(code, lastCode) << "container " << b << " " << c.bagLabel.toStdString();
                lastCode = code;
            }
        }
        if (blocks.contains(QStringLiteral("5DG"))) {
            EXPECT_EQ(blocks.first(), "5DG");
        }

        // Saving and reading back give the same tables.
        for (Package& p : jobTables.packages) {
            if (p.pkgNeg == jobdata::PkgNeg::Empty)
                p.pkgNeg = jobdata::PkgNeg::No;
        }
        const QStringList tables = groupRows(jobTables) + packageRows(jobTables) + bagRows(jobTables);
        const std::vector<int> values = mailing.pieces.pieceZip;
        const QStringList rejects = mailing.pieces.rejectList;
        const int pieceCount = mailing.pieces.pieceCount;
        const int rejectCount = mailing.pieces.rejectCount;
        jobTables.emptyJobTables();
        mailing.pieces.clear();
        ASSERT_TRUE(readTables(mailing, QStringLiteral("complete")));
        EXPECT_EQ(groupRows(jobTables) + packageRows(jobTables) + bagRows(jobTables), tables);
        EXPECT_EQ(mailing.pieces.pieceCount, pieceCount);
        EXPECT_EQ(mailing.pieces.rejectCount, rejectCount);
        EXPECT_EQ(mailing.pieces.rejectList, rejects);
        ASSERT_EQ(mailing.pieces.pieceZip.size(), values.size());
        for (std::size_t i = 1; i < values.size(); ++i)
            EXPECT_EQ(mailing.pieces.pieceZip[i], values[i] < -99999 ? values[i] : 0) << "piece " << i;
    }
};

} // namespace

TEST_F(SortPropertiesTest, EveryCategoryEntryKindAndWeight)
{
    const QStringList categories = {"SMKP", "SIP", "SMP", "LIP", "LMP", "BIP", "BMP", "FIP", "FMP"};
    const std::vector<const char*> weights = {"1", "3.3", "5.99", "6", "8", "15.9", "16", "20",
                                              "33", "100", "159.9", "160", "200"};
    const std::vector<const char*> postOffices = {"77001", "10001", "14201", "14001", "96701", "00901"};
    struct Mailing {
        std::vector<Piece> pieces;
        const char* weight;
        const char* sackPounds;
        const char* postOffice;
        int largestBundle;
    };
    // Mailings whose ZIP codes each fall short of a 5-digit package while their areas do not,
    // then random ones.
    std::vector<Mailing> mailings = {
        {evenMailing(3), "16", "70", "77001", 8},  {evenMailing(7), "5.99", "25", "14001", 3},
        {evenMailing(7), "8", "70", "14001", 15},  {evenMailing(7), "20", "70", "96701", 8},
        {evenMailing(12), "100", "70", "10001", 3}, {evenMailing(5), "40", "25", "00901", 5}};
    QRandomGenerator random(7031);
    for (int n = 0; n < 24; ++n) {
        Mailing m;
        m.pieces = randomMailing(random);
        m.weight = weights[std::size_t(random.bounded(int(weights.size())))];
        m.sackPounds = random.bounded(2) ? "25" : "70";
        m.postOffice = postOffices[std::size_t(n) % postOffices.size()];
        m.largestBundle = std::vector<int>{3, 8, 15}[std::size_t(random.bounded(3))];
        mailings.push_back(std::move(m));
    }
    std::map<QString, int> levelsSeen;
    for (std::size_t m = 0; m < mailings.size(); ++m) {
        const auto& [pieces, weight, sackPounds, postOffice, largestBundle] = mailings[m];
        for (const QString& category : categories) {
            for (const char* entry : {"0", "1", "2"}) {
                for (const bool testRun : {false, true}) {
                    if (testRun && QLatin1String(entry) != QLatin1String("0"))
                        continue;
                    SCOPED_TRACE(QStringLiteral("mailing %1 (%2 pieces): %3 entry %4 %5 oz %6 lb at %7, bundles of %8%9")
                                     .arg(m)
                                     .arg(pieces.size())
                                     .arg(category, QLatin1String(entry), QLatin1String(weight),
                                          QLatin1String(sackPounds), QLatin1String(postOffice))
                                     .arg(largestBundle)
                                     .arg(testRun ? " test run" : "")
                                     .toStdString());
                    QFile::remove(presort::sortResultsPath(mailing));
                    useCategory(category.toLatin1().constData());
                    setEntry(entry);
                    setWeight(weight);
                    setSackPounds(sackPounds);
                    setPostOffice(postOffice);
                    mailing.uspsTestMode = testRun;
                    mailing.category.maxPiecesPerPackage = largestBundle;
                    setPieces(pieces);
                    ASSERT_NO_THROW(presort::SortSequence(mailing, context, QStringLiteral("random.txt")));
                    EXPECT_EQ(jobdata::mailer::entryKind.text(context.settings), QLatin1String(entry));
                    for (int b = 1; b < mailing.tables.bagCounter(); ++b)
                        ++levelsSeen[category + u' ' + jobdata::levelText(mailing.tables.bags[std::size_t(b)].bagLevel)];
                    checkCompletedSort(pieces, QString(QLatin1String(weight)).toDouble(),
                                       QString(QLatin1String(sackPounds)).toDouble());
                }
            }
        }
    }
    // Every level of every category occurred.
    for (const char* seen : {"BIP 5DG", "BIP 3DG", "BIP SCF", "BIP ADC", "BIP MADC", "BMP 5DG",
                             "BMP NDC", "BMP ASF", "BMP MNDC", "SMKP SCF", "SIP SCF", "LIP SCF",
                             "SMKP ASF", "SMKP NDC", "SMP ASF", "LMP NDC", "SMP 5DGS", "FMP MADC"})
        EXPECT_GT(levelsSeen[QLatin1String(seen)], 0) << seen;
}
