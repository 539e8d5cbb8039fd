// The NDC and ASF levels that gather the pieces the earlier levels left over by network
// distribution center and auxiliary service facility: the ASF/NDC entry level, the origin NDC
// level and the NDC level of Bound Printed Matter machinable parcels.
#include "jobdata/mailing.h"
#include "platform/text.h"
#include "presort/levelbuild.h"
#include "presort/levels.h"
#include "presort/referencetables.h"

#include <vector>

namespace presort {

namespace {

// The pieces a level gathers before a container is made for them: for Bound Printed Matter
// machinable parcels the sack minimum, for every other category a pound's worth of sacks.
int ndcMinimum(const jobdata::MailCategory& category, double w)
{
    return category.mailCategory == jobdata::Category::BoundPrintedMachinable ? bpmSackMinimum(w) : poundMinimum(w);
}

} // namespace

void asfndcEntrySort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    jobdata::JobTables& tables = mailing.tables;
    const jobdata::ReferenceTables& references = context.references;
    reportLevel(tables, QStringLiteral("ASF/NDC Entry"));
    GroupPassProgress progress(mailing.pieces.pieceCount - tables.piecesInPackages);

    // The entry facility: the ASF of the post office when it lies in one, else its NDC. One whose
    // chart value names no line of its list (0 for none) makes nothing, rather than gather the
    // groups of no facility under the list's edition line.
    const int e3 = postOfficePrefix(context.settings);
    const int asf = chartValue(references.asfChart, e3);
    const bool atAsf = asf > 0;
    const int key = atAsf ? asf : chartValue(references.ndcChart, e3);
    const QStringList& list = atAsf ? references.asfList : references.ndcList;
    const bool hasFacility = isLabelLine(list, key);
    // Bound Printed Matter entered at an NDC gets no entry container here; the NDC level takes
    // those pieces.
    const bool bmp = mailing.category.mailCategory == jobdata::Category::BoundPrintedMachinable;

    std::vector<int> rows;
    long long sum = 0;
    const int total = tables.zipGroupTotal();
    for (int g = 1; g <= total; ++g) {
        const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (hasFacility && z.zipGroupPkg <= 0) {
            const int q = prefixOf(z.zipGroupZip);
            const bool qualifies = atAsf ? chartValue(references.asfChart, q) == key
                                         : !bmp && chartValue(references.asfChart, q) == 0
                                               && chartValue(references.ndcChart, q) == key;
            if (qualifies) {
                rows.push_back(g);
                sum += z.zipGroupCount;
            }
        }
        progress.visited(g);
    }
    if (sum > 0 && sum >= ndcMinimum(mailing.category, pieceWeight(context.settings))) {
        const QString line = list.at(key);
        jobdata::Package p;
        p.pkgLevel = jobdata::Level::Ndc;
        p.pkgDest = shortCode(line);
        p.pkgPrice = bmp ? jobdata::PriceLevel::Presort : jobdata::PriceLevel::Ndc;
        p.pkgCount = int(sum);
        p.pkgNeg = jobdata::PkgNeg::Empty;
        const int pkg = tables.appendPackage(p, rows);
        jobdata::Bag b;
        b.bagLevel = atAsf ? jobdata::Level::Asf : jobdata::Level::Ndc;
        b.bagDest = p.pkgDest;
        b.bagLabel = line;
        b.bagType = jobdata::ContainerKind::Sack;
        b.bagCount = int(sum);
        // The container goes to the entry facility, but Bound Printed Matter of 299 valid pieces
        // or fewer earns no entry price anywhere.
        b.bagEntry = canEarnEntryPrice(mailing) ? jobdata::DestinationEntry::Dndc : jobdata::DestinationEntry::None;
        tables.appendBag(std::move(b), {pkg});
    }
    progress.finish();
}

void originNDCSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    jobdata::JobTables& tables = mailing.tables;
    const jobdata::ReferenceTables& references = context.references;
    reportLevel(tables, QStringLiteral("Origin NDC"));
    GroupPassProgress progress(mailing.pieces.pieceCount - tables.piecesInPackages);

    // A post office whose prefix names no NDC line (0, negative, or past the list's end) has no
    // origin NDC: its pieces are left to the mixed level rather than gathered under the list's
    // edition line.
    const int key = chartValue(references.ndcChart, postOfficePrefix(context.settings));
    const bool hasOrigin = isLabelLine(references.ndcList, key);

    std::vector<int> rows;
    long long sum = 0;
    const int total = tables.zipGroupTotal();
    for (int g = 1; g <= total; ++g) {
        const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (hasOrigin && z.zipGroupPkg <= 0
            && chartValue(references.ndcChart, prefixOf(z.zipGroupZip)) == key) {
            rows.push_back(g);
            sum += z.zipGroupCount;
        }
        progress.visited(g);
    }
    if (sum > 0) {
        const QString line = references.ndcList.at(key);
        jobdata::Package p;
        p.pkgLevel = jobdata::Level::Ndc;
        p.pkgDest = shortCode(line);
        p.pkgPrice = jobdata::PriceLevel::MixedNdc;
        p.pkgCount = int(sum);
        p.pkgNeg = jobdata::PkgNeg::Empty;
        const int pkg = tables.appendPackage(p, rows);
        jobdata::Bag b;
        b.bagLevel = jobdata::Level::Ndc;
        b.bagDest = p.pkgDest;
        b.bagLabel = line;
        b.bagType = jobdata::ContainerKind::Sack;
        b.bagCount = int(sum);
        b.bagEntry = jobdata::DestinationEntry::None;
        tables.appendBag(std::move(b), {pkg});
    }
    progress.finish();
}

} // namespace presort

namespace presort {

void ndcSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    jobdata::JobTables& tables = mailing.tables;
    const jobdata::ReferenceTables& references = context.references;
    reportLevel(tables, QStringLiteral("NDC"));
    GroupPassProgress progress(mailing.pieces.pieceCount - tables.piecesInPackages);
    const int a = ndcMinimum(mailing.category, pieceWeight(context.settings));

    // NDC packages for the groups still without package, keyed by the NDC line of their prefix,
    // for the keys that reach the minimum, in ascending order of the NDC's facility number; while
    // the level runs their destination is the NDC line. Groups below the minimum, or of no NDC,
    // return to the pool for the mixed level.
    const std::vector<KeyPackage> made = packageFacilityGroups(
        tables, references.ndcChart, references.ndcList, jobdata::Level::Ndc, a,
        [&](int g) { progress.visited(g); }, [](int) {});

    // NDC containers: the NDC packages by their line, every other package still without container
    // by the NDC of its prefix. A package whose prefix names no NDC is left to the mixed level.
    const std::vector<KeyedPackages> gathered =
        gatherPackagesWithoutContainer(tables, [&](int, const jobdata::Package& pkg, int* key) {
            const int value = firstThreeValue(pkg.pkgDest);
            *key = pkg.pkgLevel == jobdata::Level::Ndc ? value : chartValue(references.ndcChart, value);
            return isLabelLine(references.ndcList, *key);
        });
    appendLevelSacks(mailing, context, gathered, a, jobdata::Level::Ndc,
                     [&](int key) { return facilityBagNaming(references.ndcList.at(key)); });

    for (std::size_t p = 1; p < tables.packages.size(); ++p) {
        if (tables.packages[p].pkgPrice == jobdata::PriceLevel::NotSet)
            tables.packages[p].pkgPrice = jobdata::PriceLevel::Presort;
    }
    // The NDC packages show the NDC's ZIP code from now on.
    for (const KeyPackage& m : made) {
        jobdata::Package& pkg = tables.packages[std::size_t(m.number)];
        pkg.pkgDest = lastWord(references.ndcList.at(m.key));
        pkg.pkgLabel.clear();
    }
    progress.finish();
}

} // namespace presort
