// The manifest of a large mailing: 100,000 piece lines of Marketing Parcels in 1,000 containers,
// with two extra services, turned into the header and detail records and written to disk.
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "presort/sortresults.h"
#include "shipping/manifest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The two constants must divide evenly: 100000 / 1000 puts exactly 100 pieces in each container,
// and an uneven pair would leave the tables counting fewer pieces than there are piece lines.
constexpr int pieces = 100000;
constexpr int containers = 1000;

// The home, the mailing and the context the manifest is made of.
struct ManifestJob {
    QTemporaryDir home;
    QStringList lines;
    jobdata::Mailing mailing;
    jobdata::Context context;

    ManifestJob()
    {
        // HOME changes for the whole process and comes before computeFolders, so that a folder
        // worked out from it lands in the temporary directory.
        qputenv("HOME", home.path().toUtf8());
        platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/bin"));
        platform::makeFolder(platform::folders().supportFolder, true);
        jobdata::Settings& settings = context.settings;
        // The defaults go in first; loaded after the set calls below, they would replace the job's
        // own values.
        for (jobdata::SettingsList* list : settings.all()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
        }
        context.prices.loadPriceTables();
        jobdata::mailer::mailerId.set(settings, QStringLiteral("123456"));
        jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
        jobdata::mailtype::sizeCategory.set(settings, QStringLiteral("3"));
        jobdata::mailtype::pieceWeight.set(settings, QStringLiteral("8"));
        jobdata::extras::insuredUpTo500.set(settings, QStringLiteral("t"));
        jobdata::extras::insuredValue.set(settings, QStringLiteral("75.00"));
        mailing.ssfTransactionNumber = QStringLiteral("202602140905");
        jobdata::JobTables& tables = mailing.tables;
        tables.emptyJobTables();
        using jobdata::DestinationEntry;
        using jobdata::PriceLevel;
        // Levels and entries are paired by index through b % 4: container 0 is FiveDigit with
        // Dscf, container 3 MixedNdc with None, container 4 FiveDigit again. Both arrays must keep
        // four elements.
        static const PriceLevel levels[] = {PriceLevel::FiveDigit, PriceLevel::Scf, PriceLevel::Ndc, PriceLevel::MixedNdc};
        static const DestinationEntry entries[] = {DestinationEntry::Dscf, DestinationEntry::Dndc, DestinationEntry::Dndc,
                                                   DestinationEntry::None};
        for (int b = 0; b < containers; ++b) {
            jobdata::Package p;
            p.pkgPrice = levels[b % 4];
            p.pkgCount = pieces / containers;
            // Each package is appended before its bag, because the bag refers to it by the index
            // returned here.
            const int pkg = tables.appendPackage(p);
            jobdata::Bag bag;
            bag.bagEntry = entries[b % 4];
            bag.bagCount = p.pkgCount;
            tables.appendBag(bag, {pkg});
        }
        lines.append(QStringLiteral("0\tUSPS TRACKING #"));
        for (int i = 0; i < pieces; ++i) {
            // The ZIP codes run from 10001 to 99000, and piece 89000 starts again at 10001, so the
            // number never outgrows five digits.
            const QString zip = QStringLiteral("%1").arg(10001 + i % 89000, 5, 10, QChar(u'0'));
            lines.append(QStringLiteral("\t\tADDRESSEE NUMBER %1\t\t%1 MAIN STREET\tSUITE 4\t\t\t\t%2-1234\t\t\t12\t\t%3\t"
                                        "99%2680071234560000000\t420%21234930011234560%4")
                             .arg(i)
                             .arg(zip)
                             .arg(1 + i % containers)
                             .arg(i, 9, 10, QChar(u'0')));
        }
        platform::writeFileAtomically(platform::folders().supportFolder + QStringLiteral("z$print"), "sorted\n");
        QByteArray bytes;
        for (const QString& line : lines)
            bytes += line.toLatin1() + '\n';
        platform::writeFileAtomically(platform::folders().supportFolder + QStringLiteral("z$labels"), bytes);
    }
};

void BM_ManifestOf100000Pieces(benchmark::State& state)
{
    // Being static, the job is built once, outside the timed loop, and reused when the library
    // calls this function again with another iteration count.
    static ManifestJob job;
    for (auto _ : state) {
        shipping::createSsfFile(job.mailing, job.context);
    }
    QFile written(shipping::pendingManifestPath(job.mailing));
    // A header of 131 bytes and 889 for each piece make 88,900,131 bytes. Only the file left by
    // the last iteration is measured; a missing one has size 0 and fails too.
    if (written.size() != qint64(131 + pieces * 889))
        state.SkipWithError("the manifest does not hold a record for every piece");
    state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_ManifestOf100000Pieces)->Unit(benchmark::kMillisecond);

} // namespace
