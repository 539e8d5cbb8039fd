// Destination entry: whether a container earns a destination SCF or destination NDC price
// because the mailer drives it to the facility that serves its destination.
#include "presort/levels.h"
#include "presort/referencetables.h"

namespace presort {

namespace {

// Short names for the three results, used in the conditional returns of entryDisc.
constexpr jobdata::DestinationEntry none = jobdata::DestinationEntry::None;
constexpr jobdata::DestinationEntry dscf = jobdata::DestinationEntry::Dscf;
constexpr jobdata::DestinationEntry dndc = jobdata::DestinationEntry::Dndc;

// Containers of these levels have no single destination prefix to test, so entryDisc treats them
// apart from the rest.
bool isMixedLevel(jobdata::Level level)
{
    using jobdata::Level;
    return level == Level::MixedNdc || level == Level::MixedAdc || level == Level::MixedAadc
           || level == Level::OriginMixed;
}

// Whether the entry office's ADC and its SCF cover exactly the same prefixes.
bool adcMatchesScf(const jobdata::ReferenceTables& references, int adc, int scf)
{
    // A prefix that belongs to one area but not the other ends the search. If the ADC holds 770
    // and 771 and the SCF only 770, 771 decides and the result is false.
    for (int k = 1; k <= 999; ++k) {
        const bool inAdc = chartValue(references.adcChart, k) == adc;
        const bool inScf = chartValue(references.scfChart, k) == scf;
        if (inAdc != inScf)
            return false;
    }
    return true;
}

} // namespace

// The piece count matters only for Bound Printed Matter, where 299 valid pieces are too few and
// 300 are enough.
bool canEarnEntryPrice(const jobdata::Mailing& mailing)
{
    const jobdata::MailCategory& category = mailing.category;
    return category.isMarketingMail || category.isLightweight
           || (category.isBoundPrinted && validPieces(mailing.pieces) > 299);
}

// Rules out mailings that cannot earn a price, then branches on the entry kind: "1" can only give
// Dscf, "2" can only give Dndc, and other kinds give None.
jobdata::DestinationEntry entryDisc(const jobdata::Mailing& mailing, const jobdata::Context& context, jobdata::Level level,
                  const QString& dest)
{
    const jobdata::ReferenceTables& references = context.references;
    if (!canEarnEntryPrice(mailing))
        return none;
    const QString kind = entryKind(context.settings);
    if (kind == u"0")
        return none;

    const int ep = entryPrefix(context.settings);
    // An ASF takes precedence over the NDC, and facility then holds a number from the matching
    // chart. Later comparisons must use that same chart.
    const bool asfEntry = chartValue(references.asfChart, ep) > 0;
    const int facility =
        asfEntry ? chartValue(references.asfChart, ep) : chartValue(references.ndcChart, ep);
    const int scf = chartValue(references.scfChart, ep);
    const bool mixed = isMixedLevel(level);

    if (kind == u"1") {
        if (mixed)
            return none;
        const int dp = firstThreeValue(dest);
        // Without the zero test, an entry prefix and a destination that both lack an SCF would
        // compare as equal.
        if (scf == 0 || chartValue(references.scfChart, dp) != scf)
            return none;
        // An ADC container can hold mail for the ADC's whole area, so matching the destination
        // prefix alone is not enough.
        if (level == jobdata::Level::Adc && !adcMatchesScf(references, chartValue(references.adcChart, ep), scf))
            return none;
        return dscf;
    }
    if (kind == u"2") {
        if (!mixed) {
            const int dp = firstThreeValue(dest);
            if (asfEntry)
                return chartValue(references.asfChart, dp) == facility ? dndc : none;
            // For NDC entry, a destination that has an ASF of its own does not count, even when
            // its NDC is the same.
            return chartValue(references.ndcChart, dp) == facility
                           && chartValue(references.asfChart, dp) == 0
                       ? dndc
                       : none;
        }
        if (facility <= 0)
            return none;
        // Every ZIP group of the container being made must lie in the entry facility's area.
        const jobdata::JobTables& tables = mailing.tables;
        // The packages must already carry this number in pkgBag when the function is called. If
        // none does, the loop skips every group and the price is granted.
        const int container = tables.bagCounter();
        for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
            const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
            // The package number is checked before it is used as an index, which also passes over
            // groups that are in no package.
            if (!tables.isPackage(z.zipGroupPkg)
                || tables.packages[std::size_t(z.zipGroupPkg)].pkgBag != container)
                continue;
            const int q = prefixOf(z.zipGroupZip);
            const bool fails = asfEntry ? chartValue(references.asfChart, q) != facility
                                        : chartValue(references.ndcChart, q) != facility
                                              || chartValue(references.asfChart, q) > 0;
            if (fails)
                return none;
        }
        return dndc;
    }
    return none;
}

} // namespace presort
