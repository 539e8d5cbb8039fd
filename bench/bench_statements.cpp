// The postage statement's price lines of a large mailing: 100,000 packages of heavy Marketing
// parcels spread over every price level and destination entry, counted in one pass and priced
// line by line in exact decimal.
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "statements/pricelines.h"

#include <benchmark/benchmark.h>

namespace {

// The mailing is built before the loop, so only the counting and pricing in statementPriceLines
// are timed.
void BM_StatementPriceLines(benchmark::State& state)
{
    jobdata::Context context;
    // The defaults go in first, because the single values set below have to replace them and not
    // the other way round.
    for (jobdata::SettingsList* list : context.settings.all())
        list->setLines(jobdata::defaultSettingsLines(list->fileName()));
    context.prices.loadPriceTables();
    jobdata::Mailing mailing;
    mailing.category.mailCategory = jobdata::Category::MarketingParcel;
    jobdata::setMailtypeCategories(mailing.category);
    jobdata::mailtype::weightFlag.set(context.settings, QStringLiteral("1"));
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("5"));
    jobdata::statement::postageType.set(context.settings, QStringLiteral("imprint"));
    const int packages = int(state.range(0));
    using jobdata::DestinationEntry;
    using jobdata::PriceLevel;
    // The divisors 4 and 3 used below are the lengths of these two arrays and must change with
    // them.
    static const PriceLevel levels[] = {PriceLevel::Ndc, PriceLevel::MixedNdc, PriceLevel::FiveDigit, PriceLevel::Scf};
    static const DestinationEntry entries[] = {DestinationEntry::None, DestinationEntry::Dndc, DestinationEntry::Dscf};
    // Example: package 157 gets level 157 % 4 = 1, MixedNdc, and 1 + 157 % 7 = 4 pieces; it falls
    // in the fourth block of 50, whose sack has entry 3 % 3 = 0, None.
    for (int i = 0; i < packages; ++i) {
        jobdata::Package p;
        p.pkgLevel = jobdata::Level::FiveDigit;
        p.pkgPrice = levels[i % 4];
        const int number = mailing.tables.appendPackage(p);
        mailing.tables.package(number).pkgCount = 1 + i % 7;
        // Package 0 already opens a sack, so there is one before the first package is assigned.
        if (i % 50 == 0) {
            jobdata::Bag b;
            b.bagType = jobdata::ContainerKind::Sack;
            b.bagEntry = entries[(i / 50) % 3];
            mailing.tables.appendBag(b);
        }
        // Read after the append above, so package 50 goes to the new sack and not to the one
        // before it.
        mailing.tables.package(number).pkgBag = mailing.tables.bagCounter() - 1;
    }
    for (auto _ : state) {
        const statements::PricePart part = statements::statementPriceLines(mailing, context);
        benchmark::DoNotOptimize(part.total);
    }
    state.counters["packages_per_s"] =
        benchmark::Counter(double(packages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatementPriceLines)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
