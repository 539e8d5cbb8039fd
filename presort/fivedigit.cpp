// The 5-digit level: the ZIP groups of the mailing, and the 5-digit scheme and 5-digit packages
// and containers; and the clean-up that returns packages without container to the pool.
#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/piecetable.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "platform/text.h"
#include "presort/levels.h"
#include "presort/referencetables.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace presort {

namespace {

const QString cityNotRead = QStringLiteral("<<CITY NOT READ>>");

int absolute(int v)
{
    return v < 0 ? -v : v;
}

// The ZIP groups of the valid pieces, in ascending order of the absolute ZIP value (groups of
// equal absolute value in the order they were first met), and for each absolute ZIP value the
// first piece that carries it. One pass over the pieces with a direct index from ZIP to group,
// then one stable sort.
struct GroupBuild {
    std::vector<jobdata::ZipGroup> groups;   // without placeholder row
    std::vector<int> firstPieceOf;  // by absolute ZIP value 0..99999; 0 when none
};

GroupBuild buildZipGroups(bool animate, EnvelopeSteps& envelope)
{
    GroupBuild build;
    build.firstPieceOf.assign(100000, 0);
    std::vector<int> groupOf(2 * 100000 - 1, -1);  // index z + 99999
    const int pieces = std::min<int>(jobdata::pieceCount, int(jobdata::pieceZip.size()) - 1);
    const long long toCount = (long long)jobdata::pieceCount - jobdata::piecesInPackages;
    long long counted = 0;
    for (int i = 1; i <= pieces; ++i) {
        const int v = jobdata::pieceZip[std::size_t(i)];
        if (v <= -100000)
            continue;  // a rejected piece
        const int z = v % 100000;
        int& slot = groupOf[std::size_t(z + 99999)];
        if (slot < 0) {
            slot = int(build.groups.size());
            build.groups.push_back({z, 0, 0});
        }
        ++build.groups[std::size_t(slot)].zipGroupCount;
        int& first = build.firstPieceOf[std::size_t(absolute(z))];
        if (first == 0)
            first = i;
        ++counted;
        if (animate && toCount > 0)
            envelope.stepTo(5 - int(5 * counted / toCount));
    }
    std::stable_sort(build.groups.begin(), build.groups.end(),
                     [](const jobdata::ZipGroup& a, const jobdata::ZipGroup& b) {
                         return absolute(a.zipGroupZip) < absolute(b.zipGroupZip);
                     });
    return build;
}

// Whether a Marketing Mail or Parcel Select Lightweight package for the destination key earns
// its destination-entry price at the entry facility.
bool qualifiesForEntry(const QString& destKey, const QString& kind)
{
    const int dp = firstThreeValue(destKey);
    const int ep = entryPrefix();
    if (kind == u"1")
        return absolute(chartValue(scfChart, dp)) == absolute(chartValue(scfChart, ep));
    if (chartValue(asfChart, ep) > 0)
        return chartValue(asfChart, dp) == chartValue(asfChart, ep);
    return chartValue(asfChart, dp) <= 0 && chartValue(ndcChart, dp) == chartValue(ndcChart, ep);
}

QString cityOfPiece(int piece)
{
    return jobdata::pieceCity.value(piece).toUpper();
}

} // namespace

void dSort()
{
    const double w = pieceWeight();
    const bool bpm = jobdata::isBoundPrinted;
    const bool mmlw = jobdata::isMarketingMail || jobdata::isLightweight;
    const int sackMin = bpm ? bpmSackMinimum(w) : mmlw ? poundMinimum(w) : 1;
    const int groupMin = jobdata::mailCategory == u"BIP" && w < 160 ? bpmBundleMinimum(w) : sackMin;
    const bool bundles = bundlesMode(w);
    jobdata::levelMode = bundles ? QStringLiteral("Bundles and Sacks") : QStringLiteral("Sacks");

    const QString kind = entryKind();
    const bool entered = kind == u"1" || kind == u"2";
    // First-Class parcels, the USPS test-label run and Marketing Mail and Parcel Select
    // Lightweight entered at origin only get their ZIP groups here.
    const bool packaging = !jobdata::uspsTestMode && (bpm || (mmlw && entered));
    if (packaging)
        reportLevel(QStringLiteral("5-digit"));
    EnvelopeSteps envelope;

    GroupBuild build = buildZipGroups(packaging, envelope);
    jobdata::zipGroups.assign(1, jobdata::ZipGroup{});
    jobdata::zipGroups.insert(jobdata::zipGroups.end(), build.groups.begin(), build.groups.end());
    if (!packaging)
        return;

    jobdata::piecesInBags = 0;
    const int total = jobdata::zipGroupTotal();

    // Scheme keys: the last five characters of the group's scheme line, "-" in front for a
    // negative group; empty for a ZIP code of no scheme.
    std::vector<QString> keyOf(std::size_t(total) + 1);
    std::vector<QString> schemeLineOf(std::size_t(total) + 1);
    QHash<QString, std::vector<int>> rowsOfKey;  // the groups of each key, in table order
    std::vector<int> positionInKey(std::size_t(total) + 1, 0);
    for (int g = 1; g <= total; ++g) {
        const int z = jobdata::zipGroups[std::size_t(g)].zipGroupZip;
        const QString line = fiveSchemeFinder(QString::number(z));
        if (line.isEmpty())
            continue;
        QString key = platform::lastChars(line, 5);
        if (z < 0)
            key.prepend(u'-');
        std::vector<int>& rows = rowsOfKey[key];
        positionInKey[std::size_t(g)] = int(rows.size());
        rows.push_back(g);
        keyOf[std::size_t(g)] = key;
        schemeLineOf[std::size_t(g)] = line;
    }
    // Pieces of each key from a group's position to the key's last group.
    QHash<QString, std::vector<long long>> piecesFrom;
    for (auto it = rowsOfKey.cbegin(); it != rowsOfKey.cend(); ++it) {
        const std::vector<int>& rows = it.value();
        std::vector<long long> sums(rows.size() + 1, 0);
        for (std::size_t i = rows.size(); i-- > 0;)
            sums[i] = sums[i + 1] + jobdata::zipGroups[std::size_t(rows[i])].zipGroupCount;
        piecesFrom.insert(it.key(), std::move(sums));
    }

    std::vector<QString> schemeLineOfPackage(1);
    std::vector<int> firstGroupOfPackage(1);
    for (int g = 1; g <= total; ++g) {
        const jobdata::ZipGroup& group = jobdata::zipGroups[std::size_t(g)];
        if (group.zipGroupPkg != 0)
            continue;
        const QString& key = keyOf[std::size_t(g)];
        const int pos = positionInKey[std::size_t(g)];
        long long n = key.isEmpty() ? group.zipGroupCount : piecesFrom[key][std::size_t(pos)];
        if (mmlw && n >= groupMin) {
            QString destKey = key.isEmpty() ? padded(absolute(group.zipGroupZip), 5) : key;
            if (destKey.startsWith(u'-'))
                destKey.remove(0, 1);
            if (!qualifiesForEntry(destKey, kind))
                n = 0;
        }
        if (n < groupMin)
            continue;
        jobdata::Package p;
        std::vector<int> rows;
        if (!key.isEmpty()) {
            p.pkgLevel = QStringLiteral("5DGS");
            p.pkgDest = platform::lastChars(key, 5);
            if (bundles)
                p.pkgLabel = QStringLiteral("SCH 5-DIGIT ") + p.pkgDest;
            const std::vector<int>& all = rowsOfKey[key];
            rows.assign(all.begin() + pos, all.end());
        } else {
            p.pkgLevel = QStringLiteral("5DG");
            p.pkgDest = padded(absolute(group.zipGroupZip), 5);
            if (bundles)
                p.pkgLabel = QStringLiteral("5-DIGIT ") + p.pkgDest;
            rows.push_back(g);
        }
        p.pkgCount = int(n);
        p.pkgNeg = group.zipGroupZip < 0 ? jobdata::PkgNeg::Yes : jobdata::PkgNeg::No;
        jobdata::appendPackage(std::move(p), rows);
        schemeLineOfPackage.push_back(schemeLineOf[std::size_t(g)]);
        firstGroupOfPackage.push_back(g);
    }

    // One container for each package that reaches the container minimum.
    for (int p = 1; p < jobdata::pkgCounter(); ++p) {
        const jobdata::Package& pkg = jobdata::packages[std::size_t(p)];
        if (pkg.pkgCount < sackMin)
            continue;
        jobdata::Bag b;
        b.bagLevel = pkg.pkgLevel;
        b.bagDest = pkg.pkgDest;
        b.bagType = QStringLiteral("S");
        b.bagCount = pkg.pkgCount;
        if (pkg.pkgLevel == u"5DGS") {
            QString line = fiveSchemeFinder(pkg.pkgDest);
            // A scheme whose identifier has no line of its own is labelled from the line of its
            // member ZIP code, which names the same scheme, rather than with an empty tag line.
            if (line.isEmpty())
                line = schemeLineOfPackage[std::size_t(p)];
            b.bagLabel = line.mid(6);
        } else {
            const int zip = absolute(jobdata::zipGroups[std::size_t(firstGroupOfPackage[std::size_t(p)])].zipGroupZip);
            QString city = cityOfPiece(build.firstPieceOf[std::size_t(zip)]);
            if (build.firstPieceOf[std::size_t(zip)] == 0 || city.isEmpty()
                || city.startsWith(QLatin1String("  ")))
                city = cityNotRead;
            b.bagLabel = city + u' ' + pkg.pkgDest;
        }
        b.bagEntry = entryDisc(b.bagLevel, b.bagDest);
        jobdata::appendBag(std::move(b), {p});
    }

    for (int p = 1; p < jobdata::pkgCounter(); ++p) {
        jobdata::Package& pkg = jobdata::packages[std::size_t(p)];
        if (!pkg.pkgPrice.isEmpty())
            continue;
        if (bpm) {
            pkg.pkgPrice = QStringLiteral("PRESORT");
        } else if (jobdata::isBag(pkg.pkgBag)) {
            const QString& level = jobdata::bags[std::size_t(pkg.pkgBag)].bagLevel;
            if (level == u"5DG" || level == u"5DGS")
                pkg.pkgPrice = QStringLiteral("5D");
        }
    }
    envelope.stepTo(0);
}

QString cityLabels(const QString& zip)
{
    const int wanted = absolute(platform::integerValue(zip));
    const int pieces = std::min<int>(jobdata::pieceCount, int(jobdata::pieceZip.size()) - 1);
    for (int i = 1; i <= pieces; ++i) {
        if (absolute(jobdata::pieceZip[std::size_t(i)]) == wanted)
            return cityOfPiece(i);
    }
    return {};
}

void emptyPackages()
{
    if (jobdata::pkgCounter() <= 1)
        return;
    jobdata::piecesInPackages = jobdata::piecesInBags;
    const int oldCounter = jobdata::pkgCounter();
    std::vector<int> renumbered(std::size_t(oldCounter), 0);
    std::vector<jobdata::Package> kept;
    kept.reserve(jobdata::packages.size());
    kept.push_back(std::move(jobdata::packages[0]));
    for (int p = 1; p < oldCounter; ++p) {
        jobdata::Package& pkg = jobdata::packages[std::size_t(p)];
        if (pkg.pkgBag <= 0)
            continue;  // its ZIP groups return to the pool
        renumbered[std::size_t(p)] = int(kept.size());
        kept.push_back(std::move(pkg));
    }
    jobdata::packages = std::move(kept);
    for (int g = 1; g <= jobdata::zipGroupTotal(); ++g) {
        int& pkg = jobdata::zipGroups[std::size_t(g)].zipGroupPkg;
        if (pkg > 0 && pkg < oldCounter)
            pkg = renumbered[std::size_t(pkg)];
    }
}

} // namespace presort
