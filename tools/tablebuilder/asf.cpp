// The ASF chart and list. No edition of the ASF list was available, so the builder makes a small
// set of auxiliary service facilities, each serving the prefixes of its area within its NDC.
#include "tablebuilder/labels.h"
#include "tablebuilder/lists.h"

namespace tablebuilder {

// Built on the first call and shared from then on. The areas do not overlap, and each facility
// prefix lies within its own area, though not always at its start: Reno stands in 894 but its area
// begins at 893.
const std::vector<AsfArea>& standardAsfAreas()
{
    static const std::vector<AsfArea> areas{
        {QStringLiteral("ASF ALBUQUERQUE NM 870"), 870, 870, 884},
        {QStringLiteral("ASF BILLINGS MT 590"), 590, 590, 599},
        {QStringLiteral("ASF BUFFALO NY 140"), 140, 140, 149},
        {QStringLiteral("ASF FARGO ND 580"), 580, 580, 588},
        {QStringLiteral("ASF PHOENIX AZ 850"), 850, 850, 865},
        {QStringLiteral("ASF RENO NV 894"), 894, 893, 898},
        {QStringLiteral("ASF SALT LAKE CTY UT 840"), 840, 840, 847},
        {QStringLiteral("ASF SIOUX FALLS SD 570"), 570, 570, 577},
    };
    return areas;
}

// Areas are handled in the order given. Should two of them overlap, the earlier one keeps the
// shared prefixes.
LabelTable buildAsf(const std::vector<AsfArea>& areas, const LabelTable& ndc, const PrefixSet& inUse,
                    const QString& edition, QStringList& madeUp)
{
    LabelTable table(edition);
    QStringList made;
    for (const AsfArea& area : areas) {
        const int parentNdc = ndc.chart[area.facilityPrefix];
        // A facility whose own prefix is unused or has no NDC gets no line at all. Without the
        // second test, a parent of 0 would match every other prefix that lacks an NDC.
        if (!inUse[area.facilityPrefix] || parentNdc <= 0)
            continue;
        std::vector<int> served;
        for (int p = area.first; p <= area.last; ++p) {
            // Sharing an NDC means having the same value in the NDC chart. A prefix inside the
            // range but under another NDC stays at 0 here.
            if (inUse[p] && ndc.chart[p] == parentNdc && table.chart[p] == 0)
                served.push_back(p);
        }
        const int line = table.lineOf(area.label);
        for (const int p : served)
            table.chart[p] = line;
        made << QStringLiteral("\"%1\" (%2)").arg(area.label, prefixRuns(served));
    }
    madeUp << QStringLiteral("asfchrt.dat, asflist.dat: no ASF list was available; made up %1 %2, each serving the "
                             "prefixes of its area that share its NDC: %3")
                  .arg(made.size())
                  .arg(made.size() == 1 ? QStringLiteral("ASF") : QStringLiteral("ASFs"))
                  .arg(made.join(QStringLiteral(", ")));
    return table;
}

} // namespace tablebuilder
