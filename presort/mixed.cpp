// The mixed level, last of every sort: whatever no earlier level placed goes into one mixed
// package and one mixed container for the mixed ADC or mixed NDC of the post office of mailing.
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "presort/levels.h"
#include "presort/referencetables.h"

namespace presort {

namespace {

struct MixedCodes {
    jobdata::Level level;       // of the package and the container
    jobdata::PriceLevel price;  // of the mixed packages
    bool labelled;  // First-Class mixed containers carry no label
    const Chart* chart;
    const QStringList* list;
};

MixedCodes mixedCodes(const jobdata::MailCategory& category, const jobdata::ReferenceTables& references)
{
    const jobdata::Category c = category.mailCategory;
    const Chart* ndcChart = &references.ndcChart;
    const QStringList* ndcList = &references.ndcList;
    if (category.isMarketingMail || category.isLightweight)
        return {jobdata::Level::MixedNdc, jobdata::PriceLevel::MixedNdc, true, ndcChart, ndcList};
    if (c == jobdata::Category::BoundPrintedMachinable)
        return {jobdata::Level::MixedNdc, jobdata::PriceLevel::Presort, true, ndcChart, ndcList};
    if (c == jobdata::Category::BoundPrintedIrregular)
        return {jobdata::Level::MixedAdc, jobdata::PriceLevel::Presort, true, &references.madcChart,
                &references.madcList};
    if (category.isFirstClass)
        return {jobdata::Level::MixedAdc, jobdata::PriceLevel::Mixed, false, nullptr, nullptr};
    throw SortError(unknownCategoryMessage());
}

// "MXD " + the mixed facility's line for the post office's prefix. A prefix that names no line
// cannot label a container: the sort stops with a message rather than tag the sack with the
// list's edition line.
QString mixedLabel(const jobdata::Context& context, const MixedCodes& codes)
{
    const int e = entryPrefix(context.settings);
    const int k = chartValue(*codes.chart, e);
    if (!isLabelLine(*codes.list, k))
        throw SortError(
            QStringLiteral("Sorry, the labeling lists name no mixed %1 for the post office ZIP "
                           "code %2, so the mixed sack cannot be labelled. Please check the post "
                           "office ZIP code in the mailer settings.")
                .arg(codes.chart == &context.references.madcChart ? QStringLiteral("ADC")
                                                                   : QStringLiteral("NDC"),
                     jobdata::mailer::postOfficeZip.text(context.settings)));
    return QStringLiteral("MXD ") + codes.list->at(k);
}

} // namespace

void mixedSort(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    jobdata::JobTables& tables = mailing.tables;
    const jobdata::MailCategory& category = mailing.category;
    reportLevel(tables, QStringLiteral("Mixed"));
    EnvelopeSteps envelope;
    const bool bundles = bundlesMode(category, pieceWeight(context.settings));
    const MixedCodes codes = mixedCodes(category, context.references);

    // The mixed package: every ZIP group still without package.
    std::vector<int> rows;
    long long groupPieces = 0;
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (z.zipGroupPkg <= 0) {
            rows.push_back(g);
            groupPieces += z.zipGroupCount;
        }
    }
    if (!rows.empty()) {
        jobdata::Package p;
        p.pkgLevel = codes.level;
        p.pkgCount = int(groupPieces);
        p.pkgNeg = jobdata::PkgNeg::No;
        tables.appendPackage(std::move(p), rows);
    }

    // The mixed container: every package still without container.
    const int container = tables.bagCounter();
    std::vector<int> members;
    long long bagPieces = 0;
    for (int p = tables.pkgCounter() - 1; p >= 1; --p) {
        jobdata::Package& pkg = tables.packages[std::size_t(p)];
        if (pkg.pkgBag <= 0) {
            pkg.pkgBag = container;  // so that the entry test sees the container's groups
            members.push_back(p);
            bagPieces += pkg.pkgCount;
        }
    }
    if (!members.empty()) {
        jobdata::Bag b;
        b.bagLevel = codes.level;
        b.bagType = jobdata::ContainerKind::Sack;
        b.bagCount = int(bagPieces);
        try {
            if (codes.labelled)
                b.bagLabel = mixedLabel(context, codes);
        } catch (...) {
            for (const int p : members)
                tables.packages[std::size_t(p)].pkgBag = 0;
            throw;
        }
        b.bagEntry = entryDisc(mailing, context, b.bagLevel, QString());
        if (codes.labelled) {
            b.bagDest = lastWord(b.bagLabel);
            for (const int p : members) {
                jobdata::Package& pkg = tables.packages[std::size_t(p)];
                if (!pkg.pkgDest.isEmpty())
                    continue;
                pkg.pkgDest = b.bagDest;
                if (bundles && !mailing.uspsTestMode)
                    pkg.pkgLabel = QStringLiteral("MIXED ADC ") + b.bagDest;
            }
        }
        tables.appendBag(std::move(b), members);
    }

    for (int p = 1; p < tables.pkgCounter(); ++p) {
        jobdata::Package& pkg = tables.packages[std::size_t(p)];
        if (pkg.pkgPrice != jobdata::PriceLevel::NotSet)
            continue;
        if (category.isBoundPrinted) {
            pkg.pkgPrice = jobdata::PriceLevel::Presort;
            continue;
        }
        if (!tables.isBag(pkg.pkgBag))
            continue;
        const jobdata::Level level = tables.bags[std::size_t(pkg.pkgBag)].bagLevel;
        if (level != jobdata::Level::MixedAdc && level != jobdata::Level::MixedAadc && level != jobdata::Level::MixedNdc)
            continue;
        if (category.isFirstClass)
            pkg.pkgPrice = jobdata::PriceLevel::Mixed;
        else if (category.isMarketingMail || category.isLightweight)
            pkg.pkgPrice = jobdata::PriceLevel::MixedNdc;
    }
    envelope.stepTo(0);
}

} // namespace presort
