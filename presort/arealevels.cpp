// The 3-digit, SCF and ADC levels. Bound Printed Matter irregular parcels pass through all three
// after the 5-digit level; the SCF level also serves Marketing Mail and Parcel Select Lightweight
// irregular parcels entered at an SCF or NDC.
//
// A chart value that names no label line of its list (0, or a line past the list's end) gives no
// container: the packages stay for the later levels and end, at the latest, in the mixed
// container, rather than travel in a sack tagged with the list's edition line.
#include "jobdata/mailing.h"
#include "platform/text.h"
#include "presort/levelbuild.h"
#include "presort/levels.h"
#include "presort/referencetables.h"

#include <unordered_map>
#include <vector>

namespace presort {

namespace {

int absolute(int v)
{
    return v < 0 ? -v : v;
}

bool bundleLabels(const jobdata::JobTables& tables)
{
    return tables.levelMode.startsWith(QLatin1String("Bundles"));
}

// Every package whose price is still open gets the Bound Printed Matter price.
void pricePresort(jobdata::JobTables& tables)
{
    for (std::size_t p = 1; p < tables.packages.size(); ++p) {
        if (tables.packages[p].pkgPrice == jobdata::PriceLevel::NotSet)
            tables.packages[p].pkgPrice = jobdata::PriceLevel::Presort;
    }
}

// ---- SCF level of Marketing Mail and Parcel Select Lightweight irregular parcels -------------

// The SCF numbers the entry facility serves, in list order: at an SCF the SCF of the post office;
// at an ASF every SCF whose facility lies in that ASF; at an NDC every SCF whose facility lies in
// that NDC and in no ASF. An entry office whose chart names no facility serves none.
std::vector<int> eligibleScfs(const jobdata::Context& context, const QString& kind)
{
    const jobdata::ReferenceTables& references = context.references;
    const int ep = postOfficePrefix(context.settings);
    std::vector<int> eligible;
    if (kind != u"2") {
        const int s = chartValue(references.scfChart, ep);
        if (s != 0)
            eligible.push_back(s);
        return eligible;
    }
    const int asf = chartValue(references.asfChart, ep);
    const bool atAsf = asf > 0;
    const int facility = atAsf ? asf : chartValue(references.ndcChart, ep);
    if (facility <= 0)
        return eligible;
    for (int i = 1; i < int(references.scfList.size()); ++i) {
        const int c = platform::integerValue(platform::lastChars(references.scfList.at(i), 3));
        const bool served = atAsf ? chartValue(references.asfChart, c) == facility
                                  : chartValue(references.asfChart, c) == 0
                                        && chartValue(references.ndcChart, c) == facility;
        if (served)
            eligible.push_back(i);
    }
    return eligible;
}

void marketingScfSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    const jobdata::ReferenceTables& references = context.references;
    jobdata::JobTables& tables = mailing.tables;
    const int minimum = poundMinimum(pieceWeight(context.settings));
    const QString kind = entryKind(context.settings);
    const std::vector<int> eligible = eligibleScfs(context, kind);

    // The ZIP groups still without package by their SCF number; each group has one number, so
    // no two eligible SCFs compete for a group.
    struct ScfGroups {
        std::vector<int> rows;
        long long pieces = 0;
    };
    std::unordered_map<int, ScfGroups> groupsOf;
    for (const int s : eligible)
        groupsOf.try_emplace(s);
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (z.zipGroupPkg > 0)
            continue;
        const auto it = groupsOf.find(chartValue(references.scfChart, prefixOf(z.zipGroupZip)));
        if (it == groupsOf.end())
            continue;
        it->second.rows.push_back(g);
        it->second.pieces += z.zipGroupCount;
    }

    for (const int s : eligible) {
        const ScfGroups& found = groupsOf[s];
        // A negative chart value names the line of its absolute value, as everywhere else.
        const int line = absolute(s);
        if (found.pieces < minimum || !isLabelLine(references.scfList, line))
            continue;
        const QString label = references.scfList.at(line);
        jobdata::Package p;
        p.pkgLevel = jobdata::Level::Scf;
        p.pkgDest = platform::lastChars(label, 3);
        p.pkgPrice = jobdata::PriceLevel::Scf;
        p.pkgCount = int(found.pieces);
        p.pkgNeg = jobdata::PkgNeg::Empty;
        const int pkg = tables.appendPackage(p, found.rows);
        jobdata::Bag b;
        b.bagLevel = jobdata::Level::Scf;
        b.bagDest = p.pkgDest;
        b.bagLabel = label;
        b.bagType = jobdata::ContainerKind::Sack;
        b.bagCount = int(found.pieces);
        b.bagEntry = kind == u"1" ? jobdata::DestinationEntry::Dscf : jobdata::DestinationEntry::Dndc;
        tables.appendBag(std::move(b), {pkg});
    }
}

// ---- SCF level of Bound Printed Matter irregular parcels: containers only --------------------

void boundPrintedScfSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    const jobdata::ReferenceTables& references = context.references;
    const int containerMin = bpmSackMinimum(pieceWeight(context.settings));
    const std::vector<KeyedPackages> gathered =
        gatherPackagesWithoutContainer(mailing.tables, [&](int, const jobdata::Package& pkg, int* key) {
            *key = chartValue(references.scfChart, firstThreeValue(pkg.pkgDest));
            return *key != 0 && isLabelLine(references.scfList, absolute(*key));
        });
    appendLevelSacks(mailing, context, gathered, containerMin, jobdata::Level::Scf, [&](int key) {
        const QString& line = references.scfList.at(absolute(key));
        BagNaming n;
        n.code = scfOrderCode(line);
        n.label = QStringLiteral("SCF ") + line;
        n.dest = platform::lastChars(n.label, 3);
        n.entryDest = n.dest;
        return n;
    });
}

} // namespace

void threeSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    jobdata::JobTables& tables = mailing.tables;
    const jobdata::ReferenceTables& references = context.references;
    reportLevel(tables, QStringLiteral("3-digit"));
    EnvelopeSteps envelope;
    const double w = pieceWeight(context.settings);
    const int packageMin = bpmBundleMinimum(w);
    const int containerMin = bpmSackMinimum(w);
    const int total = tables.zipGroupTotal();

    // Keys: the ZIP value divided by 100, sign kept, in the order they first appear.
    tables.resetLevelRows();
    std::vector<int> rowOfKey(2 * 999 + 1, 0);  // index key + 999
    std::vector<int> keyRowOfGroup(std::size_t(total) + 1, 0);
    for (int g = 1; g <= total; ++g) {
        const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (z.zipGroupPkg > 0)
            continue;
        const int key = z.zipGroupZip / 100;
        int& row = rowOfKey[std::size_t(key + 999)];
        if (row == 0) {
            row = int(tables.levelRows.size());
            tables.levelRows.push_back({key, 0, 0});
        }
        tables.levelRows[std::size_t(row)].levelCounts += z.zipGroupCount;
        keyRowOfGroup[std::size_t(g)] = row;
    }
    envelope.stepTo(4);

    // A 3-digit package for every key that reaches the package minimum.
    for (std::size_t r = 1; r < tables.levelRows.size(); ++r) {
        jobdata::LevelKey& k = tables.levelRows[r];
        if (k.levelCounts < packageMin)
            continue;
        jobdata::Package p;
        p.pkgLevel = jobdata::Level::ThreeDigit;
        p.pkgDest = padded(absolute(k.levelKeys), 3);
        if (bundleLabels(tables))
            p.pkgLabel = QStringLiteral("3-DIGIT ") + p.pkgDest;
        p.pkgNeg = k.levelKeys <= 0 ? jobdata::PkgNeg::Yes : jobdata::PkgNeg::No;
        p.pkgCount = k.levelCounts;
        k.levelPkgs = tables.appendPackage(std::move(p));
    }
    envelope.stepTo(3);

    // The groups of a key below the minimum are marked for the ADC level.
    for (int g = 1; g <= total; ++g) {
        jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (z.zipGroupPkg > 0)
            continue;
        const int pkg = tables.levelRows[std::size_t(keyRowOfGroup[std::size_t(g)])].levelPkgs;
        z.zipGroupPkg = pkg > 0 ? pkg : -1;
    }
    envelope.stepTo(2);

    // 3-digit containers: the 3-digit packages and the 5-digit bundles that found no 5-digit
    // container, by prefix.
    const std::vector<KeyedPackages> gathered =
        gatherPackagesWithoutContainer(tables, [&](int, const jobdata::Package& pkg, int* key) {
            *key = firstThreeValue(pkg.pkgDest);
            return isLabelLine(references.threeDigitList,
                               absolute(chartValue(references.threeDigitChart, *key)));
        });
    appendLevelSacks(mailing, context, gathered, containerMin, jobdata::Level::ThreeDigit, [&](int key) {
        BagNaming n;
        n.code = key;
        n.dest = padded(key, 3);
        n.label = references.threeDigitList.at(absolute(chartValue(references.threeDigitChart, key)))
                  + u' ' + n.dest;
        n.entryDest = platform::lastChars(n.label, 3);
        return n;
    });
    envelope.stepTo(1);

    pricePresort(tables);
    envelope.stepTo(0);
}

void scfSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    reportLevel(mailing.tables, QStringLiteral("SCF"));
    EnvelopeSteps envelope;
    if (mailing.category.mailCategory == jobdata::Category::BoundPrintedIrregular)
        boundPrintedScfSort(mailing, context);
    else
        marketingScfSort(mailing, context);
    envelope.stepTo(0);
}

void adcSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    jobdata::JobTables& tables = mailing.tables;
    const jobdata::ReferenceTables& references = context.references;
    reportLevel(tables, QStringLiteral("ADC"));
    EnvelopeSteps envelope;
    const double w = pieceWeight(context.settings);
    const int containerMin = bpmSackMinimum(w);
    const int packageMin = w < 160 ? bpmBundleMinimum(w) : containerMin;

    // ADC packages for the groups still without package (those the 3-digit level marked
    // included), keyed by the ADC number of their prefix, in ascending order of the ADC's code;
    // while the level runs their destination is the ADC number. Groups below the minimum, or of
    // no ADC, return to the pool for the mixed level.
    const std::vector<KeyPackage> made = packageFacilityGroups(
        tables, references.adcChart, references.adcList, jobdata::Level::Adc, packageMin, [](int) {},
        [&](int passesDone) { envelope.stepTo(5 - passesDone); });

    // ADC containers: the ADC packages by their number, every other package still without
    // container by the ADC of its prefix.
    const std::vector<KeyedPackages> gathered =
        gatherPackagesWithoutContainer(tables, [&](int, const jobdata::Package& pkg, int* key) {
            *key = pkg.pkgLevel == jobdata::Level::Adc ? platform::integerValue(pkg.pkgDest)
                                          : chartValue(references.adcChart, firstThreeValue(pkg.pkgDest));
            return isLabelLine(references.adcList, *key);
        });
    appendLevelSacks(mailing, context, gathered, containerMin, jobdata::Level::Adc,
                     [&](int key) { return facilityBagNaming(references.adcList.at(key)); });
    envelope.stepTo(1);

    pricePresort(tables);

    // The ADC packages show the ADC's code from now on, and in bundles their label.
    for (const KeyPackage& m : made) {
        jobdata::Package& pkg = tables.packages[std::size_t(m.number)];
        pkg.pkgDest = lastWord(references.adcList.at(m.key));
        pkg.pkgLabel = bundleLabels(tables) ? QStringLiteral("ALL FOR ADC ") + pkg.pkgDest : QString();
    }
    envelope.stepTo(0);
}

} // namespace presort
