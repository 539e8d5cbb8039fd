// The two sets made from the USPS files: the newest editions (secondtables) and the older ones
// (firsttables). The file names and editions below are those of the USPS data folder.
#include "tablebuilder/builder.h"
#include "tablebuilder/zones.h"

#include <QDir>

namespace tablebuilder {

namespace {

const QString kAdcFile = QStringLiteral("L004_2010-08-26.tsv");
const QString kNdcFile = QStringLiteral("L601_2025-05-01.tsv");
const QString kNdcNamesFile = QStringLiteral("L601_ranges_wikipedia_pre2023_names_only.tsv");
// Each zone chart serves twice: as the main chart of one set and as the fallback of the other.
const QString kZones2024File = QStringLiteral("zonefile_Format2_2024-04-01.txt");
const QString kZones2018File = QStringLiteral("zonefile_Format2style_2018-06-15.txt");

// One set's editions of the lists that differ between the sets.
struct Editions {
    QString name;
    QString matrixTag;      // "2024-08-01": the L002, L003, L005 and L606 files
    QString matrixWords;    // how notes name that edition
    QString matrixEdition;  // line 0 of the lists
    QString zoneFile;
    QString zoneEdition;
};

QStringList commonHeader(const QString& name, const QString& when)
{
    return {QStringLiteral("Zelmoro reference tables: %1 (%2)").arg(name, when),
            QStringLiteral("Built by zelmoro_tablebuilder from the USPS source files named below. Line 0 of each "
                           "list holds the edition it was taken from. Runs of blanks in label texts are collapsed "
                           "to one.")};
}

// Reads the files both sets take in the same way; ndcNote says where the set's NDCs come from.
void addCommonSources(SetSources& s, const Editions& e, const QString& folder, const QString& ndcNote)
{
    // Leaves the notes header, the NDC labels with their edition, and the zone fallback to the
    // caller. ndcNote is only text for the notes and does not decide which NDC file is read.
    const QDir dir(folder);
    // The tag becomes part of four file names: "2022-01" gives L002_2022-01.tsv,
    // L003_from_L002_2022-01.tsv, L005_from_L002_2022-01.tsv and L606_2022-01.tsv. All four must
    // exist in the folder, or a reader throws.
    const QString matrixFile = QStringLiteral("L002_%1.tsv").arg(e.matrixTag);
    const QString schemeFile = QStringLiteral("L003_from_L002_%1.tsv").arg(e.matrixTag);
    const QString scfFile = QStringLiteral("L005_from_L002_%1.tsv").arg(e.matrixTag);
    const QString fiveFile = QStringLiteral("L606_%1.tsv").arg(e.matrixTag);
    s.name = e.name;
    s.matrix = readPrefixMatrix(dir.filePath(matrixFile));
    s.threeSchemes = readPrefixTexts(dir.filePath(schemeFile));
    s.scfLabels = readPrefixTexts(dir.filePath(scfFile));
    // Both sets read the same ADC file, which is why the edition text below is fixed and not part
    // of Editions.
    s.adcLabels = readPrefixTexts(dir.filePath(kAdcFile));
    s.fiveSchemes = readFiveSchemes(dir.filePath(fiveFile));
    s.zones = readZoneFile(dir.filePath(e.zoneFile));
    s.zonesName = e.zoneFile;
    s.matrixEdition = e.matrixEdition;
    s.adcEdition = QStringLiteral("August 2010");
    s.zoneEdition = e.zoneEdition;

    // These notes describe the sources by output file. They are plain text, so a change to what is
    // read above needs the matching change here.
    QStringList& n = s.notes.sources;
    n << QStringLiteral("tdchrt.dat, tdlist.dat: L002 3-Digit ZIP Code Prefix Matrix, column A, from %1 (%2); the "
                        "final prefix of each label is left off, as the 3-digit level appends it")
             .arg(matrixFile, e.matrixWords);
    n << QStringLiteral("tdscchrt.dat, tdsclist.dat: L003 3-digit schemes (the L002 rows flagged S, column B), "
                        "from %1 (%2)")
             .arg(schemeFile, e.matrixWords);
    n << QStringLiteral("scfchrt.dat, scflist.dat: L005 SCF sortation (L002 column C), from %1 (%2); the leading "
                        "\"SCF \" is left off, as the program puts it in front itself")
             .arg(scfFile, e.matrixWords);
    n << QStringLiteral("adcschrt.dat, adclist.dat: L004 ADC sortation from %1 (edition of 2010-08-26, the newest "
                        "available: later ADC consolidations are missing)")
             .arg(kAdcFile);
    n << ndcNote;
    n << QStringLiteral("schemeL606.dat: L606 5-digit schemes for parcels from %1 (%2)").arg(fiveFile, e.matrixWords);
    // The stamp comes from the chart itself, so this note can only be written after readZoneFile
    // has filled s.zones.
    n << QStringLiteral("zonefile.dat: national zone chart from %1 (stamp %2), written with LF line ends")
             .arg(e.zoneFile, QString::fromLatin1(s.zones.stamp));
    n << QStringLiteral("zonechrt.dat: the local zone chart cut from zonefile.dat for the post office ZIP %1")
             .arg(QString::fromLatin1(kDefaultPostOfficeZip));
    n << QStringLiteral("zonelist.dat: the program's own zone labels ZONE 1 to ZONE 9 (no USPS list)");
    n << QStringLiteral("madschrt.dat, madclist.dat (L009 mixed ADCs) and asfchrt.dat, asflist.dat (L602 ASFs): "
                        "no edition was available; made up, see below");
}

} // namespace

// The second set is built first because the first one takes its zone fallback from the second
// set's finished zone file. Nothing is written here; a SourceError from any reader leaves the
// function without a result.
TableSets buildFromUsps(const QString& uspsFolder)
{
    const QDir dir(uspsFolder);
    TableSets sets;

    // secondtables: the newest editions.
    SetSources second;
    // The values are matched to the members by position and all are QString, so two swapped
    // entries would compile and only show up as wrong file names or wrong texts.
    const Editions newest{QStringLiteral("secondtables"), QStringLiteral("2024-08-01"),
                          QStringLiteral("effective 2024-08-01"), QStringLiteral("August 2024"), kZones2024File,
                          QStringLiteral("April 2024")};
    const QString newestNdcNote =
        QStringLiteral("ndcchrt.dat, ndclist.dat: L601 NDCs from %1 (effective 2025-05-01); prefixes 006-009 take "
                       "their NDC row (footnote 2), as the presort adds the SCF SAN JUAN PR 006 row itself for mail "
                       "from 006-009")
            .arg(kNdcFile);
    addCommonSources(second, newest, uspsFolder, newestNdcNote);
    second.notes.header = commonHeader(newest.name, QStringLiteral("in force from the table change date"));
    // The NDC rows come straight from the L601 list with its "FT1" rows left out; the first set
    // has to derive its labels from area names instead.
    second.ndcLabels = readNdcList(dir.filePath(kNdcFile));
    second.ndcEdition = QStringLiteral("May 2025");
    // The fallback here is the 2018 chart as read from disk, before any repair.
    second.zoneFallback = readZoneFile(dir.filePath(kZones2018File));
    second.zoneFallbackName = kZones2018File;
    sets.second = buildSet(second);

    // firsttables: the older editions; the zone pairs the 2018 chart lacks come from the 2024 one.
    SetSources first;
    const Editions older{QStringLiteral("firsttables"), QStringLiteral("2022-01"),
                         QStringLiteral("edition of about 2022-01"), QStringLiteral("January 2022"), kZones2018File,
                         QStringLiteral("June 2018")};
    const QString olderNdcNote =
        QStringLiteral("ndcchrt.dat, ndclist.dat: the NDC service areas of before 2023 from %1 (names only); each "
                       "name takes the NDC label of %2 that covers most of its prefixes")
            .arg(kNdcNamesFile, kNdcFile);
    addCommonSources(first, older, uspsFolder, olderNdcNote);
    first.notes.header = commonHeader(older.name, QStringLiteral("in force before the table change date"));
    // One file gives each prefix the name of its older service area, the other gives it a current
    // NDC label; the step below joins the two by prefix.
    const auto names = readPrefixTexts(dir.filePath(kNdcNamesFile));
    const auto labels = readNdcList(dir.filePath(kNdcFile));
    // Needs first.matrix, so it must follow addCommonSources. What it notes goes into
    // first.notes.madeUp, which buildSet copies into the set before adding its own entries.
    first.ndcLabels = ndcLabelsFromNames(names, labels, first.matrix, kNdcFile, first.notes.madeUp);
    first.ndcEdition = QStringLiteral("January 2022");
    // Takes the chart from the built second set rather than reading the 2024 file again, so the
    // cells replaced there are used here too. This is the step that fixes the order of the two
    // sets.
    first.zoneFallback = sets.second.zoneFile;
    // The name is extended so that the notes tell this altered chart from the file on disk.
    first.zoneFallbackName = kZones2024File + QStringLiteral(" (its \"A\" codes replaced as in secondtables)");
    sets.first = buildSet(first);
    return sets;
}

} // namespace tablebuilder
