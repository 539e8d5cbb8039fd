/*
 * Turns destination ZIP codes into postal zones and gathers them per selection or per package.
 * zoneFinder does the lookup for one ZIP; zonepkg and zonesOfEveryPackage walk the ZIP groups,
 * call it with merging on, and pass its text through tallyEntry to get an array slot. Slots serve
 * both as marks for zoneText and, in zonepkg alone, as indexes into the shared piece tallies. The
 * chart must be loaded beforehand, since it is only read here.
 */
#include "presort/zones.h"

#include "jobdata/jobtables.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

#include <array>
#include <cstdlib>

namespace presort {

namespace {

// Destinations that are zone 8 from every post office outside prefixes 962 to 969.
bool inPacificRanges(long long zip)
{
    // The gaps matter: 96939 to 96944, 96960 and 96970 are left out and take their zone from the
    // chart line of prefix 969.
    return (zip >= 96900 && zip <= 96938) || (zip >= 96945 && zip <= 96959)
           || (zip >= 96961 && zip <= 96969) || (zip >= 96971 && zip <= 96999);
}

int originPrefix(const jobdata::Settings& settings)
{
    const QString postOfficeZip = jobdata::mailer::postOfficeZip.text(settings);
    int value = 0;
    if (!platform::tryInteger(postOfficeZip, &value))
        throw platform::ConversionError(
            QStringLiteral("The post office ZIP code \"%1\" is not a number.").arg(postOfficeZip));
    // Integer division also handles leading zeros: "00501" reads as 501 and gives prefix 5.
    return value / 100;
}

// The tally entry of a zone text of zoneFinder with merging: 2 for "1-2", else the zone.
int tallyEntry(const QString& zone, int zip)
{
    // "1-2" is tested first because toInt would turn it into 0, which the range check rejects, as
    // it does any other text that is not a number.
    const int entry = zone == u"1-2" ? 2 : zone.toInt();
    if (entry < 1 || entry > 9)
        throw platform::ConversionError(
            QStringLiteral("The local zone chart gives zone %1 for ZIP code %2; zones run from 1 "
                           "to 9.")
                .arg(zone)
                .arg(std::llabs(zip), 5, 10, QLatin1Char('0')));
    return entry;
}

// "1-2", then 3 to 9, joined by "/", for the entries marked.
QString zoneText(const std::array<bool, 10>& marked)
{
    QStringList parts;
    if (marked[2])
        parts.append(QStringLiteral("1-2"));
    for (int z = 3; z <= 9; ++z) {
        if (marked[std::size_t(z)])
            parts.append(QString::number(z));
    }
    return parts.join(u'/');
}

// A number outside the table falls back to entry 0, so the table must never be empty.
const jobdata::Package& packageOrPlaceholder(const jobdata::JobTables& tables, int p)
{
    return p >= 0 && p < int(tables.packages.size()) ? tables.packages[std::size_t(p)] : tables.packages[0];
}

const jobdata::Bag& bagOrPlaceholder(const jobdata::JobTables& tables, int b)
{
    return b >= 0 && b < int(tables.bags.size()) ? tables.bags[std::size_t(b)] : tables.bags[0];
}

} // namespace

QString zoneFinder(const jobdata::Context& context, int zip, bool merge)
{
    const long long value = std::llabs(static_cast<long long>(zip));
    const QString s = QString::number(value).rightJustified(5, u'0');
    const int d = s.left(3).toInt();
    const int o = originPrefix(context.settings);
    if ((o < 962 || o > 969) && inPacificRanges(value))
        return QStringLiteral("8");

    // value() gives an empty string past the end of a short chart, so that case ends in the
    // exception below instead of an invalid access.
    const QString line = context.references.zoneChart.value(d);
    int zone = 0;
    if (!platform::tryInteger(line, &zone))
        throw platform::ConversionError(
            QStringLiteral("The local zone chart has no zone for ZIP code %1 (line %2 reads \"%3\").")
                .arg(s)
                .arg(d)
                .arg(line));
    if (merge && (zone == 1 || zone == 2))
        return QStringLiteral("1-2");
    return QString::number(zone);
}

// The tallies are added to and not cleared here, so a second call with the same selection counts
// its pieces twice.
QString zonepkg(jobdata::JobTables& tables, const jobdata::Context& context, int pkg, jobdata::PriceLevel price,
                jobdata::DestinationEntry entry)
{
    std::array<bool, 10> marked{};
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const jobdata::ZipGroup& group = tables.zipGroups[std::size_t(g)];
        const int p = group.zipGroupPkg;
        if (pkg != 0 && pkg != p)
            continue;
        const jobdata::Package& k = packageOrPlaceholder(tables, p);
        if (price != jobdata::PriceLevel::NotSet && k.pkgPrice != price)
            continue;
        if (entry != jobdata::DestinationEntry::NotSet && bagOrPlaceholder(tables, k.pkgBag).bagEntry != entry)
            continue;
        // Worked out before either tally changes, so a group whose zone is rejected adds nothing
        // itself; groups before it stay counted.
        const int slot = tallyEntry(zoneFinder(context, group.zipGroupZip, true), group.zipGroupZip);
        tables.zonePieces[std::size_t(slot)] += group.zipGroupCount;
        if (k.pkgNeg == jobdata::PkgNeg::Yes)
            tables.zoneNegPieces[std::size_t(slot)] += group.zipGroupCount;
        marked[std::size_t(slot)] = true;
    }
    return zoneText(marked);
}

std::vector<QString> zonesOfEveryPackage(const jobdata::JobTables& tables, const jobdata::Context& context)
{
    std::vector<std::array<bool, 10>> marked(tables.packages.size(), std::array<bool, 10>{});
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const jobdata::ZipGroup& group = tables.zipGroups[std::size_t(g)];
        // Skips groups without a real package, whereas zonepkg with package 0 judges them by the
        // placeholder entry.
        if (!tables.isPackage(group.zipGroupPkg))
            continue;
        const int slot = tallyEntry(zoneFinder(context, group.zipGroupZip, true), group.zipGroupZip);
        marked[std::size_t(group.zipGroupPkg)][std::size_t(slot)] = true;
    }
    std::vector<QString> texts(tables.packages.size());
    for (std::size_t p = 1; p < tables.packages.size(); ++p)
        texts[p] = zoneText(marked[p]);
    return texts;
}

} // namespace presort
