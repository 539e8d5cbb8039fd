// The demo sets written when the USPS data folder is absent: a handful of prefixes with made-up
// but self-consistent labels, so that the program can start and sort without the USPS data.
#include "tablebuilder/builder.h"
#include "tablebuilder/labels.h"
#include "tablebuilder/zones.h"

namespace tablebuilder {

namespace {

// One row feeds the matrix, the SCF, ADC and NDC lists, the 3-digit schemes and the zones, which
// is what keeps the demo tables in agreement. Coordinates are in degrees, with west negative.
struct DemoPrefix {
    int prefix;
    const char* place;  // the 3-digit label without its prefix
    double latitude;
    double longitude;
    const char* scf;
    const char* adc;
    const char* ndc;
    const char* scheme;  // 3-digit scheme label, or nullptr
};

// 005's SCF names a facility code outside the demo's prefixes, so it is written with the "!" mark.
const DemoPrefix kDemoPrefixes[] = {
    {5, "MID-ISLAND NY", 40.82, -73.05, "SCF MID-ISLAND NY 117", "ADC NEW YORK NY 100", "NDC NEW YORK NY 10099", nullptr},
    {100, "NEW YORK NY", 40.75, -73.99, "SCF NEW YORK NY 100", "ADC NEW YORK NY 100", "NDC NEW YORK NY 10099", nullptr},
    {140, "BUFFALO NY", 42.89, -78.88, "SCF BUFFALO NY 140", "ADC BUFFALO NY 140", "NDC NEW YORK NY 10099", nullptr},
    {606, "CHICAGO IL", 41.88, -87.63, "SCF CHICAGO IL 606", "ADC CHICAGO IL 60699", "NDC CHICAGO IL 60699", nullptr},
    {750, "NORTH TEXAS TX", 33.02, -96.70, "SCF NORTH TEXAS TX 750", "ADC DALLAS TX 752", "NDC DALLAS TX 75299", nullptr},
    {752, "DALLAS TX", 32.78, -96.80, "SCF DALLAS TX 752", "ADC DALLAS TX 752", "NDC DALLAS TX 75299", nullptr},
    {770, "SOUTH HOUSTON TX", 29.76, -95.37, "SCF SOUTH HOUSTON TX 774", "ADC NORTH HOUSTON TX 773", "NDC DALLAS TX 75299",
     "SOUTH HOUSTON TX 774"},
    {773, "NORTH HOUSTON TX", 30.31, -95.46, "SCF NORTH HOUSTON TX 773", "ADC NORTH HOUSTON TX 773", "NDC DALLAS TX 75299",
     nullptr},
    {774, "SOUTH HOUSTON TX", 29.60, -95.80, "SCF SOUTH HOUSTON TX 774", "ADC NORTH HOUSTON TX 773", "NDC DALLAS TX 75299",
     "SOUTH HOUSTON TX 774"},
    {900, "LOS ANGELES CA", 34.05, -118.24, "SCF LOS ANGELES CA 900", "ADC LOS ANGELES CA 900", "NDC LOS ANGELES CA 90099",
     nullptr},
    {967, "HONOLULU HI", 21.31, -157.86, "SCF HONOLULU HI 967", "ADC HONOLULU HI 967", "NDC LOS ANGELES CA 90099", nullptr},
};

// Pairs of ZIP code and scheme label; ZIP codes with the same label form one scheme, named by its
// lowest ZIP code. Each ZIP code must begin with a demo prefix, because buildFiveSchemes drops
// those of prefixes not in use.
const char* const kDemoSchemes[][2] = {
    {"10001", "NEW YORK NY 10001"}, {"10002", "NEW YORK NY 10001"}, {"75201", "DALLAS TX 75201"},
    {"75202", "DALLAS TX 75201"},   {"77001", "HOUSTON TX 77001"},  {"77002", "HOUSTON TX 77001"},
    {"77010", "HOUSTON TX 77001"},
};

// Makes one row of cells per demo origin. A destination takes two characters, the zone digit and
// then a mark, and destination 1 starts at index 0, so destination 750 uses indexes 1498 and 1499.
ZoneFile demoZones(const QByteArray& stamp)
{
    ZoneFile zones;
    zones.stamp = stamp;
    for (const DemoPrefix& origin : kDemoPrefixes) {
        QByteArray cells(kZoneCellsLength, ' ');
        // Every destination starts as zone 0 with a blank mark; the loop below overwrites only the
        // demo prefixes.
        for (int d = 1; d <= kZoneDestinations; ++d)
            cells[2 * (d - 1)] = '0';
        for (const DemoPrefix& destination : kDemoPrefixes) {
            // An origin is also paired with itself, at distance 0. From 752 to 750 is under 20
            // miles, which gives zone 1, and both have the Dallas NDC, so that cell reads "1*".
            const double miles = milesBetween(origin.latitude, origin.longitude, destination.latitude, destination.longitude);
            const int zone = zoneForMiles(miles);
            // The zone has room for one character only, so it must be a single digit.
            cells[2 * (destination.prefix - 1)] = char('0' + zone);
            // The mark depends on the NDC label alone, not on distance: 005 and 140 both name the
            // New York NDC and are marked in both directions. The texts are compared in full, so
            // the labels of one NDC must be spelled alike in the table.
            if (qstrcmp(origin.ndc, destination.ndc) == 0)
                cells[2 * (destination.prefix - 1) + 1] = '*';
        }
        zones.rows[origin.prefix] = cells;
    }
    return zones;
}

// Turns the demo table into the same typed records that the USPS files would give, so buildSet
// needs no special case for it. The two sets differ only in name, edition, zone stamp and the
// Houston change below.
SetSources demoSources(const QString& name, const QString& missingFolder, bool older)
{
    SetSources s;
    s.name = name;
    for (const DemoPrefix& p : kDemoPrefixes) {
        QString place = QString::fromLatin1(p.place);
        QString scf = QString::fromLatin1(p.scf);
        // The older demo set keeps the Houston prefixes 770 and 774 with the North Houston SCF.
        if (older && (p.prefix == 770 || p.prefix == 774)) {
            // Only the place and the SCF change. The ADC, NDC and 3-digit scheme of these prefixes
            // are the same in both sets, so the older 770 reads "NORTH HOUSTON TX 770" but keeps
            // the scheme "SOUTH HOUSTON TX 774".
            place = QStringLiteral("NORTH HOUSTON TX");
            scf = QStringLiteral("SCF NORTH HOUSTON TX 773");
        }
        PrefixMatrixRow row;
        row.prefix = p.prefix;
        // The prefix is appended with leading zeros, as in "MID-ISLAND NY 005"; buildThreeDigit
        // takes it off again.
        row.threeDigitLabel = place + QLatin1Char(' ') + pad3(p.prefix);
        row.inScheme = p.scheme != nullptr;
        // A prefix outside any scheme carries its own 3-digit label here, so the field is filled
        // either way.
        row.schemeLabel = row.inScheme ? QString::fromLatin1(p.scheme) : row.threeDigitLabel;
        row.scfLabel = scf;
        s.matrix.push_back(row);
        // The matrix row and the SCF list get the same text, including the older set's
        // replacement, so the two cannot disagree.
        s.scfLabels.push_back({p.prefix, scf});
        s.adcLabels.push_back({p.prefix, QString::fromLatin1(p.adc)});
        s.ndcLabels.push_back({p.prefix, QString::fromLatin1(p.ndc)});
        // Prefixes without a scheme get no row, which leaves them at 0 in the scheme chart.
        if (p.scheme)
            s.threeSchemes.push_back({p.prefix, QString::fromLatin1(p.scheme)});
    }
    for (const auto& scheme : kDemoSchemes)
        s.fiveSchemes.push_back({QString::fromLatin1(scheme[0]), QString::fromLatin1(scheme[1])});
    // The stamp and the edition text below are chosen by the same flag and should keep naming the
    // same month and year.
    s.zones = demoZones(older ? QByteArrayLiteral("01012022") : QByteArrayLiteral("01012024"));
    s.zonesName = QStringLiteral("the demo zones");
    const QString edition = older ? QStringLiteral("Demo January 2022") : QStringLiteral("Demo January 2024");
    s.matrixEdition = s.adcEdition = s.ndcEdition = s.zoneEdition = edition;

    // prefixRuns needs ascending input, so kDemoPrefixes has to stay sorted; its Houston prefixes
    // then read "770, 773-774".
    std::vector<int> prefixes;
    for (const DemoPrefix& p : kDemoPrefixes)
        prefixes.push_back(p.prefix);
    s.notes.header = {
        QStringLiteral("Zelmoro reference tables: %1 (DEMO SET)").arg(name),
        QStringLiteral("The USPS data folder %1 was not found, so zelmoro_tablebuilder wrote this small demo set "
                       "instead. It is not USPS data and must not be used for real mailings.")
            .arg(missingFolder),
    };
    s.notes.sources << QStringLiteral("every file: made up by the table builder for the demo, covering the prefixes %1")
                           .arg(prefixRuns(prefixes));
    s.notes.madeUp << QStringLiteral("all labels, 5-digit schemes and editions are demo texts")
                   << QStringLiteral("zonefile.dat: zones by great-circle distance between the demo prefixes' centres "
                                     "(zone 1 up to 50 miles ... zone 8 over 1800 miles); 0 for every other destination");
    return s;
}

} // namespace

// Only builds the two sets in memory. The older data goes to the first set and the newer to the
// second, and both carry the missing folder's path in their notes.
TableSets buildDemo(const QString& missingFolder)
{
    TableSets sets;
    sets.first = buildSet(demoSources(QStringLiteral("firsttables"), missingFolder, true));
    sets.second = buildSet(demoSources(QStringLiteral("secondtables"), missingFolder, false));
    return sets;
}

} // namespace tablebuilder
