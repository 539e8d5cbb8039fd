// The 5-digit level: the ZIP groups of the mailing, and the 5-digit scheme and 5-digit packages
// and containers; and the clean-up that returns packages without container to the pool.
#include "jobdata/mailing.h"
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

GroupBuild buildZipGroups(const jobdata::Mailing& mailing, bool animate, EnvelopeSteps& envelope)
{
    const jobdata::PieceTable& pieces = mailing.pieces;
    GroupBuild build;
    build.firstPieceOf.assign(100000, 0);
    std::vector<int> groupOf(2 * 100000 - 1, -1);  // index z + 99999
    const int rows = std::min<int>(pieces.pieceCount, int(pieces.pieceZip.size()) - 1);
    const long long toCount = (long long)pieces.pieceCount - mailing.tables.piecesInPackages;
    long long counted = 0;
    for (int i = 1; i <= rows; ++i) {
        const int v = pieces.pieceZip[std::size_t(i)];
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
bool qualifiesForEntry(const jobdata::Context& context, const QString& destKey, const QString& kind)
{
    const jobdata::ReferenceTables& references = context.references;
    const int dp = firstThreeValue(destKey);
    const int ep = entryPrefix(context.settings);
    if (kind == u"1")
        return absolute(chartValue(references.scfChart, dp))
               == absolute(chartValue(references.scfChart, ep));
    if (chartValue(references.asfChart, ep) > 0)
        return chartValue(references.asfChart, dp) == chartValue(references.asfChart, ep);
    return chartValue(references.asfChart, dp) <= 0
           && chartValue(references.ndcChart, dp) == chartValue(references.ndcChart, ep);
}

QString cityOfPiece(const jobdata::PieceTable& pieces, int piece)
{
    return pieces.pieceCity.value(piece).toUpper();
}

// What the level's packages and containers take: the minimums by the mail class and weight, and
// whether the level makes packages at all.
struct FiveDigitRules {
    bool bpm = false;
    bool mmlw = false;          // Marketing Mail or Parcel Select Lightweight
    int sackMin = 1;
    int groupMin = 1;
    bool bundles = false;
    QString kind;               // the entry kind
    bool packaging = false;
};

FiveDigitRules fiveDigitRules(jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    const jobdata::MailCategory& category = mailing.category;
    FiveDigitRules rules;
    const double w = pieceWeight(settings);
    rules.bpm = category.isBoundPrinted;
    rules.mmlw = category.isMarketingMail || category.isLightweight;
    rules.sackMin = rules.bpm ? bpmSackMinimum(w) : rules.mmlw ? poundMinimum(w) : 1;
    rules.groupMin = category.mailCategory == jobdata::Category::BoundPrintedIrregular && w < 160 ? bpmBundleMinimum(w) : rules.sackMin;
    rules.bundles = bundlesMode(category, w);
    mailing.tables.levelMode = rules.bundles ? QStringLiteral("Bundles and Sacks") : QStringLiteral("Sacks");

    rules.kind = entryKind(settings);
    const bool entered = rules.kind == u"1" || rules.kind == u"2";
    // First-Class parcels, the USPS test-label run and Marketing Mail and Parcel Select
    // Lightweight entered at origin only get their ZIP groups here.
    rules.packaging = !mailing.uspsTestMode && (rules.bpm || (rules.mmlw && entered));
    return rules;
}

// The 5-digit scheme of each ZIP group. A scheme key is the last five characters of the group's
// scheme line, "-" in front for a negative group; empty for a ZIP code of no scheme. A scheme
// package takes a group and the later groups of its key, so the pieces from each position to the
// key's last group are counted once here.
struct SchemeKeys {
    std::vector<QString> keyOf;
    std::vector<QString> schemeLineOf;
    QHash<QString, std::vector<int>> rowsOfKey;  // the groups of each key, in table order
    std::vector<int> positionInKey;
    QHash<QString, std::vector<long long>> piecesFrom;
};

SchemeKeys schemeKeysOfGroups(const jobdata::ReferenceTables& references, const jobdata::JobTables& tables)
{
    const int total = tables.zipGroupTotal();
    SchemeKeys keys;
    keys.keyOf.resize(std::size_t(total) + 1);
    keys.schemeLineOf.resize(std::size_t(total) + 1);
    keys.positionInKey.assign(std::size_t(total) + 1, 0);
    for (int g = 1; g <= total; ++g) {
        const int z = tables.zipGroups[std::size_t(g)].zipGroupZip;
        const QString line = fiveSchemeFinder(references, QString::number(z));
        if (line.isEmpty())
            continue;
        QString key = platform::lastChars(line, 5);
        if (z < 0)
            key.prepend(u'-');
        std::vector<int>& rows = keys.rowsOfKey[key];
        keys.positionInKey[std::size_t(g)] = int(rows.size());
        rows.push_back(g);
        keys.keyOf[std::size_t(g)] = key;
        keys.schemeLineOf[std::size_t(g)] = line;
    }
    for (auto it = keys.rowsOfKey.cbegin(); it != keys.rowsOfKey.cend(); ++it) {
        const std::vector<int>& rows = it.value();
        std::vector<long long> sums(rows.size() + 1, 0);
        for (std::size_t i = rows.size(); i-- > 0;)
            sums[i] = sums[i + 1] + tables.zipGroups[std::size_t(rows[i])].zipGroupCount;
        keys.piecesFrom.insert(it.key(), std::move(sums));
    }
    return keys;
}

// For each package made here, by package number: the scheme line of the group that started it
// and that group, which the container labels are made from.
struct PackageOrigins {
    std::vector<QString> schemeLine{QString()};
    std::vector<int> firstGroup{0};
};

// The 5-digit scheme and 5-digit packages: each group not yet packaged starts one when it (with
// the rest of its scheme) reaches the package minimum and, for Marketing Mail and Parcel Select
// Lightweight, earns its destination-entry price at the entry facility.
PackageOrigins makeFiveDigitPackages(const jobdata::Context& context, jobdata::JobTables& tables,
                                     const FiveDigitRules& rules, SchemeKeys& keys)
{
    PackageOrigins origins;
    const int total = tables.zipGroupTotal();
    for (int g = 1; g <= total; ++g) {
        const jobdata::ZipGroup& group = tables.zipGroups[std::size_t(g)];
        if (group.zipGroupPkg != 0)
            continue;
        const QString& key = keys.keyOf[std::size_t(g)];
        const int pos = keys.positionInKey[std::size_t(g)];
        long long n = key.isEmpty() ? group.zipGroupCount : keys.piecesFrom[key][std::size_t(pos)];
        if (rules.mmlw && n >= rules.groupMin) {
            QString destKey = key.isEmpty() ? padded(absolute(group.zipGroupZip), 5) : key;
            if (destKey.startsWith(u'-'))
                destKey.remove(0, 1);
            if (!qualifiesForEntry(context, destKey, rules.kind))
                n = 0;
        }
        if (n < rules.groupMin)
            continue;
        jobdata::Package p;
        std::vector<int> rows;
        if (!key.isEmpty()) {
            p.pkgLevel = jobdata::Level::FiveDigitScheme;
            p.pkgDest = platform::lastChars(key, 5);
            if (rules.bundles)
                p.pkgLabel = QStringLiteral("SCH 5-DIGIT ") + p.pkgDest;
            const std::vector<int>& all = keys.rowsOfKey[key];
            rows.assign(all.begin() + pos, all.end());
        } else {
            p.pkgLevel = jobdata::Level::FiveDigit;
            p.pkgDest = padded(absolute(group.zipGroupZip), 5);
            if (rules.bundles)
                p.pkgLabel = QStringLiteral("5-DIGIT ") + p.pkgDest;
            rows.push_back(g);
        }
        p.pkgCount = int(n);
        p.pkgNeg = group.zipGroupZip < 0 ? jobdata::PkgNeg::Yes : jobdata::PkgNeg::No;
        tables.appendPackage(std::move(p), rows);
        origins.schemeLine.push_back(keys.schemeLineOf[std::size_t(g)]);
        origins.firstGroup.push_back(g);
    }
    return origins;
}

// The tag line of a package's container: the scheme's name, or the city and ZIP code.
QString containerLabel(const jobdata::Mailing& mailing, const jobdata::ReferenceTables& references,
                       const jobdata::Package& pkg, int p, const PackageOrigins& origins,
                       const std::vector<int>& firstPieceOf)
{
    if (pkg.pkgLevel == jobdata::Level::FiveDigitScheme) {
        QString line = fiveSchemeFinder(references, pkg.pkgDest);
        // A scheme whose identifier has no line of its own is labelled from the line of its
        // member ZIP code, which names the same scheme, rather than with an empty tag line.
        if (line.isEmpty())
            line = origins.schemeLine[std::size_t(p)];
        return line.mid(6);
    }
    const int zip =
        absolute(mailing.tables.zipGroups[std::size_t(origins.firstGroup[std::size_t(p)])].zipGroupZip);
    QString city = cityOfPiece(mailing.pieces, firstPieceOf[std::size_t(zip)]);
    if (firstPieceOf[std::size_t(zip)] == 0 || city.isEmpty() || city.startsWith(QLatin1String("  ")))
        city = cityNotRead;
    return city + u' ' + pkg.pkgDest;
}

// One container for each package that reaches the container minimum.
void makeFiveDigitContainers(jobdata::Mailing& mailing, const jobdata::Context& context,
                             const FiveDigitRules& rules, const PackageOrigins& origins,
                             const std::vector<int>& firstPieceOf)
{
    jobdata::JobTables& tables = mailing.tables;
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        const jobdata::Package& pkg = tables.packages[std::size_t(p)];
        if (pkg.pkgCount < rules.sackMin)
            continue;
        jobdata::Bag b;
        b.bagLevel = pkg.pkgLevel;
        b.bagDest = pkg.pkgDest;
        b.bagType = jobdata::ContainerKind::Sack;
        b.bagCount = pkg.pkgCount;
        b.bagLabel = containerLabel(mailing, context.references, pkg, p, origins, firstPieceOf);
        b.bagEntry = entryDisc(mailing, context, b.bagLevel, b.bagDest);
        tables.appendBag(std::move(b), {p});
    }
}

// The price of the packages still without one: every Bound Printed Matter package is a presort
// package; others earn the 5-digit price in a 5-digit container.
void priceFiveDigitPackages(jobdata::JobTables& tables, bool bpm)
{
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        jobdata::Package& pkg = tables.packages[std::size_t(p)];
        if (pkg.pkgPrice != jobdata::PriceLevel::NotSet)
            continue;
        if (bpm) {
            pkg.pkgPrice = jobdata::PriceLevel::Presort;
        } else if (tables.isBag(pkg.pkgBag)) {
            const jobdata::Level level = tables.bags[std::size_t(pkg.pkgBag)].bagLevel;
            if (level == jobdata::Level::FiveDigit || level == jobdata::Level::FiveDigitScheme)
                pkg.pkgPrice = jobdata::PriceLevel::FiveDigit;
        }
    }
}

} // namespace

void dSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    jobdata::JobTables& tables = mailing.tables;
    const FiveDigitRules rules = fiveDigitRules(mailing, context.settings);
    if (rules.packaging)
        reportLevel(tables, QStringLiteral("5-digit"));
    EnvelopeSteps envelope;

    GroupBuild build = buildZipGroups(mailing, rules.packaging, envelope);
    tables.zipGroups.assign(1, jobdata::ZipGroup{});
    tables.zipGroups.insert(tables.zipGroups.end(), build.groups.begin(), build.groups.end());
    if (!rules.packaging)
        return;

    tables.piecesInBags = 0;
    SchemeKeys keys = schemeKeysOfGroups(context.references, tables);
    const PackageOrigins origins = makeFiveDigitPackages(context, tables, rules, keys);
    makeFiveDigitContainers(mailing, context, rules, origins, build.firstPieceOf);
    priceFiveDigitPackages(tables, rules.bpm);
    envelope.stepTo(0);
}

QString cityLabels(const jobdata::PieceTable& pieces, const QString& zip)
{
    const int wanted = absolute(platform::integerValue(zip));
    const int rows = std::min<int>(pieces.pieceCount, int(pieces.pieceZip.size()) - 1);
    for (int i = 1; i <= rows; ++i) {
        if (absolute(pieces.pieceZip[std::size_t(i)]) == wanted)
            return cityOfPiece(pieces, i);
    }
    return {};
}

void emptyPackages(jobdata::Mailing& mailing, const jobdata::Context& /*context*/)
{
    jobdata::JobTables& tables = mailing.tables;
    if (tables.pkgCounter() <= 1)
        return;
    tables.piecesInPackages = tables.piecesInBags;
    const int oldCounter = tables.pkgCounter();
    std::vector<int> renumbered(std::size_t(oldCounter), 0);
    std::vector<jobdata::Package> kept;
    kept.reserve(tables.packages.size());
    kept.push_back(std::move(tables.packages[0]));
    for (int p = 1; p < oldCounter; ++p) {
        jobdata::Package& pkg = tables.packages[std::size_t(p)];
        if (pkg.pkgBag <= 0)
            continue;  // its ZIP groups return to the pool
        renumbered[std::size_t(p)] = int(kept.size());
        kept.push_back(std::move(pkg));
    }
    tables.packages = std::move(kept);
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        int& pkg = tables.zipGroups[std::size_t(g)].zipGroupPkg;
        if (pkg > 0 && pkg < oldCounter)
            pkg = renumbered[std::size_t(pkg)];
    }
}

} // namespace presort
