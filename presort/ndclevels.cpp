// The NDC levels that gather the pieces the earlier levels left over by network distribution
// center. The origin NDC level is here; the ASF/NDC entry and NDC levels plug in beside it.
#include "listio/piecetable.h"
#include "presort/jobtables.h"
#include "presort/levels.h"
#include "presort/referencetables.h"

namespace presort {

void originNDCSort()
{
    reportLevel(QStringLiteral("Origin NDC"));
    GroupPassProgress progress(listio::pieceCount - piecesInPackages);

    // A post office whose prefix names no NDC line (0, negative, or past the list's end) has no
    // origin NDC: its pieces are left to the mixed level rather than gathered under the list's
    // edition line.
    const int key = chartValue(ndcChart, postOfficePrefix());
    const bool hasOrigin = isLabelLine(ndcList, key);

    std::vector<int> rows;
    long long sum = 0;
    const int total = zipGroupTotal();
    for (int g = 1; g <= total; ++g) {
        const ZipGroup& z = zipGroups[std::size_t(g)];
        if (hasOrigin && z.zipGroupPkg <= 0
            && chartValue(ndcChart, prefixOf(z.zipGroupZip)) == key) {
            rows.push_back(g);
            sum += z.zipGroupCount;
        }
        progress.visited(g);
    }
    if (sum > 0) {
        const QString line = ndcList.at(key);
        Package p;
        p.pkgLevel = QStringLiteral("NDC");
        p.pkgDest = shortCode(line);
        p.pkgPrice = QStringLiteral("MNDC");
        p.pkgCount = int(sum);
        p.pkgNeg = PkgNeg::Empty;
        const int pkg = appendPackage(p, rows);
        Bag b;
        b.bagLevel = QStringLiteral("NDC");
        b.bagDest = p.pkgDest;
        b.bagLabel = line;
        b.bagType = QStringLiteral("S");
        b.bagCount = int(sum);
        b.bagEntry = QStringLiteral("None");
        appendBag(std::move(b), {pkg});
    }
    progress.finish();
}

} // namespace presort
