// The manifest of a large mailing: 100,000 piece lines of Marketing Parcels in 1,000 containers,
// with two extra services, turned into the header and detail records and written to disk.
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "presort/sortresults.h"
#include "shipping/manifest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int pieces = 100000;
constexpr int containers = 1000;

struct ManifestJob {
    QTemporaryDir home;
    QStringList lines;

    ManifestJob()
    {
        qputenv("HOME", home.path().toUtf8());
        platform::folders() = platform::computeFolders(home.path() + QStringLiteral("/bin"));
        platform::makeFolder(platform::folders().supportFolder, true);
        for (jobdata::SettingsList* list : jobdata::allSettingsLists()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
        }
        jobdata::loadPriceTables();
        jobdata::mailer::mailerId.set(QStringLiteral("123456"));
        jobdata::mailtype::mailClass.set(QStringLiteral("0"));
        jobdata::mailtype::sizeCategory.set(QStringLiteral("3"));
        jobdata::mailtype::pieceWeight.set(QStringLiteral("8"));
        jobdata::extras::insuredUpTo500.set(QStringLiteral("t"));
        jobdata::extras::insuredValue.set(QStringLiteral("75.00"));
        jobdata::currentMailing().ssfTransactionNumber = QStringLiteral("202602140905");
        jobdata::emptyJobTables();
        static const char* const levels[] = {"5D", "SCF", "NDC", "MNDC"};
        static const char* const entries[] = {"DSCF", "DNDC", "DNDC", "None"};
        for (int b = 0; b < containers; ++b) {
            jobdata::Package p;
            p.pkgPrice = QString::fromLatin1(levels[b % 4]);
            p.pkgCount = pieces / containers;
            const int pkg = jobdata::appendPackage(p);
            jobdata::Bag bag;
            bag.bagEntry = QString::fromLatin1(entries[b % 4]);
            bag.bagCount = p.pkgCount;
            jobdata::appendBag(bag, {pkg});
        }
        lines.append(QStringLiteral("0\tUSPS TRACKING #"));
        for (int i = 0; i < pieces; ++i) {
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
    static ManifestJob job;
    for (auto _ : state) {
        shipping::createSsfFile(jobdata::currentMailing(), jobdata::currentContext());
    }
    QFile written(shipping::pendingManifestPath(jobdata::currentMailing()));
    if (written.size() != qint64(131 + pieces * 889))
        state.SkipWithError("the manifest does not hold a record for every piece");
    state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_ManifestOf100000Pieces)->Unit(benchmark::kMillisecond);

} // namespace
