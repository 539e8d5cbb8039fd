#pragma once
// The job tables: the result of one presort. ZIP groups (all valid pieces of one 5-digit ZIP
// code), packages (bundles, or sack groups when a mailing goes in sacks only) that gather ZIP
// groups, and containers (sacks) that gather packages. The level sorts fill them, container
// balancing reworks them, the sort results file saves and restores them, and the output writers,
// reports, tags, labels, manifest and statements read them.
//
// Each table is a vector of typed rows numbered from 1; row 0 is a placeholder that never carries
// data. A package refers to its container by number (pkgBag), a ZIP group to its package
// (zipGroupPkg); 0 means none. Each mailing has its own set (jobdata/mailing.h).
#include "jobdata/postal.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace jobdata {

// A package's negative mark: "1" when it was built from a ZIP group or key with a negative
// value, "0" when not, empty when the level that made it leaves it open.
enum class PkgNeg : signed char { Empty, No, Yes };
QString pkgNegText(PkgNeg mark);  // "", "0", "1"
// "" -> Empty, "0" -> No, "1" -> Yes; throws platform::ConversionError for any other text.
PkgNeg pkgNegFromText(const QString& text);

struct ZipGroup {
    // The ZIP code as an integer without leading zeros (501 for 00501). Rows stand in ascending
    // order of the absolute value, later rows after earlier ones of the same value.
    int zipGroupZip = 0;
    int zipGroupCount = 0;  // pieces of the group
    // The package that holds the group; 0 none yet, -1 the 3-digit level found its 3-digit area
    // below the package minimum. Every level treats 0 or less as not yet packaged.
    int zipGroupPkg = 0;
};

struct Package {
    Level pkgLevel = Level::NotSet;
    QString pkgDest;   // destination code, e.g. "00501" for a 5-digit package
    QString pkgLabel;  // bundle label in "Bundles and Sacks" mode, else empty
    PriceLevel pkgPrice = PriceLevel::NotSet;
    int pkgBag = 0;    // the container that holds it; 0 none
    int pkgCount = 0;  // pieces: the sum of zipGroupCount over its ZIP groups
    PkgNeg pkgNeg = PkgNeg::No;
};

struct Bag {
    Level bagLevel = Level::NotSet;
    QString bagDest;   // destination code
    QString bagLabel;  // destination line of the container's tag
    ContainerKind bagType = ContainerKind::NotSet;  // the sort makes sacks
    DestinationEntry bagEntry = DestinationEntry::NotSet;
    int bagCount = 0;  // pieces: the sum of pkgCount over its packages
};

// One row of the scratch lists of the 3-digit, ADC and NDC levels: a destination key, the pieces
// for it and the package made for it (0 while none).
struct LevelKey {
    int levelKeys = 0;
    int levelCounts = 0;
    int levelPkgs = 0;
};

// The job tables of one mailing, each table with its placeholder row 0.
struct JobTables {
    std::vector<ZipGroup> zipGroups = std::vector<ZipGroup>(1);
    std::vector<Package> packages = std::vector<Package>(1);
    std::vector<Bag> bags = std::vector<Bag>(1);
    std::vector<LevelKey> levelRows = std::vector<LevelKey>(1);

    // The serial number of the job's first container (tray and sack barcodes).
    int firstBagSerial = 0;
    // Running totals of a sort: piecesInPackages starts at rejectCount and piecesInBags at 0; each
    // package and container made adds its count.
    int piecesInPackages = 0;
    int piecesInBags = 0;
    // "Bundles and Sacks" or "Sacks", set by the 5-digit level.
    QString levelMode;

    // Zone tallies, indexed by zone 1 to 9 (entry 0 is not used). With zones 1 and 2 merged their
    // pieces are counted in the entry of zone 2. zonepkg only adds to them; each reader sets the
    // ones it reads to 0 first.
    std::array<int, 10> zonePieces{};
    std::array<int, 10> zoneNegPieces{};  // only ZIP groups of packages marked negative
    int zoneScfPieces = 0;                // no zone is ever "SCF" or "ADC": nothing adds to these
    int zoneAdcPieces = 0;

    // The counters follow the tables: ZIP groups are 1..zipGroupTotal(), packages
    // 1..pkgCounter()-1, containers 1..bagCounter()-1.
    int zipGroupTotal() const { return int(zipGroups.size()) - 1; }
    int pkgCounter() const { return int(packages.size()); }
    int bagCounter() const { return int(bags.size()); }

    // Checked row access; a row outside the table (row 0 included) throws std::out_of_range.
    ZipGroup& zipGroup(int row);
    Package& package(int number);
    Bag& bag(int number);
    const ZipGroup& zipGroup(int row) const;
    const Package& package(int number) const;
    const Bag& bag(int number) const;
    bool isPackage(int number) const { return number >= 1 && number < pkgCounter(); }
    bool isBag(int number) const { return number >= 1 && number < bagCounter(); }

    // Empties every table and writes its row 0 again, the level scratch rows included. The
    // totals, levelMode and firstBagSerial stay as they are.
    void emptyJobTables();
    // Resets the level scratch rows to their placeholder row.
    void resetLevelRows();

    // Appends a package (its pkgBag set to 0), gives the listed ZIP group rows its number and
    // adds its count to piecesInPackages. Returns the package's number.
    int appendPackage(Package row, const std::vector<int>& zipGroupRows = {});
    // Appends a container, puts the listed packages into it and adds its count to piecesInBags.
    // Returns the container's number.
    int appendBag(Bag row, const std::vector<int>& packageNumbers = {});
    // Inserts a container at position (1..bagCounter()): every pkgBag at position or higher first
    // moves up by one; then as appendBag.
    void insertBag(int position, Bag row, const std::vector<int>& packageNumbers = {});

    // What is wrong with the tables after a completed sort: a ZIP group or package in no package
    // or container, references to rows that do not exist, a package or container whose count is
    // not the sum of its rows, or table sums that differ from pieceCount - rejectCount and
    // piecesInBags. Empty when all is well.
    QStringList jobTableProblems(int pieceCount, int rejectCount) const;

    void resetZoneTallies();
};

// The packages of each container and the ZIP groups of each package, in table order, gathered in
// one walk of the tables so that a reader never searches a table inside its loops. A row that
// refers to no existing package or container is in no list.
struct TableMembers {
    std::vector<std::vector<int>> packagesOfBag;    // indexed by container; entry 0 stays empty
    std::vector<std::vector<int>> groupsOfPackage;  // indexed by package; entry 0 stays empty
};
TableMembers tableMembers(const JobTables& tables);

} // namespace jobdata
