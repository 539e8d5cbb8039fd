#pragma once
// What the 3-digit, SCF, ADC and NDC levels share: gathering the packages still without
// container by a destination key, and adding a level's containers in the order of their
// facility codes.
//
// Each level makes all its containers in one call, so the containers it compares a new one with
// are only its own. Making them first and adding them at the end in a stable order by code gives
// the tables that inserting each container before the first of the level with a greater code
// gives, without moving rows and renumbering packages once per container.
#include "jobdata/mailing.h"
#include "platform/text.h"
#include "presort/levels.h"
#include "presort/referencetables.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace presort {

// The packages still without container (pkgBag 0 or less) that share one key: the keys stand in
// the order of their first package, each with its packages in row order.
struct KeyedPackages {
    int key = 0;
    std::vector<int> packages;
    long long pieces = 0;
};

// Gathers the packages 1..pkgCounter()-1 still without container by the key that keyOf(number,
// package, &key) gives; a package for which keyOf returns false is left out (it stays for the
// later levels). The sum of a key is the sum over all its packages, which is what the first of
// them finds when it adds up the packages from itself to the last.
template <typename KeyOf>
std::vector<KeyedPackages> gatherPackagesWithoutContainer(const jobdata::JobTables& tables, KeyOf keyOf)
{
    std::vector<KeyedPackages> gathered;
    std::unordered_map<int, std::size_t> slotOf;
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        const jobdata::Package& pkg = tables.packages[std::size_t(p)];
        if (pkg.pkgBag > 0)
            continue;
        int key = 0;
        if (!keyOf(p, pkg, &key))
            continue;
        const auto [it, made] = slotOf.try_emplace(key, gathered.size());
        if (made)
            gathered.push_back({key, {}, 0});
        KeyedPackages& k = gathered[it->second];
        k.packages.push_back(p);
        k.pieces += pkg.pkgCount;
    }
    return gathered;
}

// A container a level has made but not yet added: its row, the code that orders it among the
// level's containers, and its packages.
struct PendingBag {
    long long code = 0;
    jobdata::Bag row;
    std::vector<int> packages;
};

// Adds a level's containers after the existing ones in ascending order of their codes, equal
// codes in the order they were made; puts their packages in them and raises piecesInBags.
inline void appendOrderedBags(jobdata::JobTables& tables, std::vector<PendingBag> pending)
{
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PendingBag& a, const PendingBag& b) { return a.code < b.code; });
    for (PendingBag& b : pending)
        tables.appendBag(std::move(b.row), b.packages);
}

// How a level names one of its containers: the code that orders it among the level's containers,
// its label and destination, and the destination text its entry price is judged by.
struct BagNaming {
    long long code = 0;
    QString label;
    QString dest;
    QString entryDest;
};

// The naming of an ADC or NDC container from its line of the labeling list: ordered by the
// facility number, labeled with the line, bound for the line's last word.
inline BagNaming facilityBagNaming(const QString& line)
{
    BagNaming n;
    n.code = facilityNumber(line);
    n.label = line;
    n.dest = lastWord(line);
    n.entryDest = platform::firstChars(n.dest, 3);
    return n;
}

// A level's sacks: one of `level` for every key of `gathered` with at least `minimum` pieces,
// named by nameOf(key) (a BagNaming), holding the key's packages, added in ascending order of
// their codes.
template <typename NameOf>
void appendLevelSacks(jobdata::Mailing& mailing, const jobdata::Context& context,
                      const std::vector<KeyedPackages>& gathered, long long minimum, jobdata::Level level,
                      NameOf nameOf)
{
    std::vector<PendingBag> made;
    for (const KeyedPackages& k : gathered) {
        if (k.pieces < minimum)
            continue;
        BagNaming name = nameOf(k.key);
        PendingBag b;
        b.code = name.code;
        b.row.bagLevel = level;
        b.row.bagLabel = std::move(name.label);
        b.row.bagDest = std::move(name.dest);
        b.row.bagType = jobdata::ContainerKind::Sack;
        b.row.bagCount = int(k.pieces);
        b.row.bagEntry = entryDisc(mailing, context, b.row.bagLevel, name.entryDest);
        b.packages = k.packages;
        made.push_back(std::move(b));
    }
    appendOrderedBags(mailing.tables, std::move(made));
}

// Packages a level makes for its keys, added after the existing ones in ascending order of their
// codes, equal codes in the order of the keys. Returns, for each entry of `made` in the order
// given, the number of its package.
struct PendingPackage {
    long long code = 0;
    jobdata::Package row;
};

inline std::vector<int> appendOrderedPackages(jobdata::JobTables& tables,
                                              const std::vector<PendingPackage>& made)
{
    std::vector<std::size_t> order(made.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return made[a].code < made[b].code;
    });
    std::vector<int> numbers(made.size(), 0);
    for (const std::size_t i : order)
        numbers[i] = tables.appendPackage(made[i].row);
    return numbers;
}

// A package an ADC or NDC level has made: the key (line of the level's list) it serves and its
// number.
struct KeyPackage {
    int key = 0;
    int number = 0;
};

// The packages of an ADC or NDC level, made from the ZIP groups still without package:
// - the groups are keyed by the line of `list` that `chart` gives their prefix, the keys in the
//   order they first appear over the ascending groups (a group whose line is no label line of
//   `list` has none), and visited(g) follows each group;
// - every key of at least `minimum` pieces gets a package of `level`, destined for the key while
//   the level runs; the packages are added in ascending order of their facility numbers;
// - each group of such a key is given its package; every other group without package returns to
//   the pool for the mixed level (a -1 of an earlier level included).
// passDone(n) follows the n-th of these three passes. Returns the packages made in the order of
// their keys.
template <typename Visited, typename PassDone>
std::vector<KeyPackage> packageFacilityGroups(jobdata::JobTables& tables, const Chart& chart, const QStringList& list,
                                              jobdata::Level level, int minimum, Visited visited,
                                              PassDone passDone)
{
    const int total = tables.zipGroupTotal();
    tables.resetLevelRows();
    std::unordered_map<int, int> rowOfKey;
    std::vector<int> keyRowOfGroup(std::size_t(total) + 1, 0);
    for (int g = 1; g <= total; ++g) {
        const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (z.zipGroupPkg <= 0) {
            const int key = chartValue(chart, prefixOf(z.zipGroupZip));
            if (isLabelLine(list, key)) {
                const auto [it, made] = rowOfKey.try_emplace(key, int(tables.levelRows.size()));
                if (made)
                    tables.levelRows.push_back({key, 0, 0});
                tables.levelRows[std::size_t(it->second)].levelCounts += z.zipGroupCount;
                keyRowOfGroup[std::size_t(g)] = it->second;
            }
        }
        visited(g);
    }
    passDone(1);

    std::vector<PendingPackage> pending;
    std::vector<std::size_t> rowOfPending;
    for (std::size_t r = 1; r < tables.levelRows.size(); ++r) {
        const jobdata::LevelKey& k = tables.levelRows[r];
        if (k.levelCounts < minimum)
            continue;
        PendingPackage p;
        p.code = facilityNumber(list.at(k.levelKeys));
        p.row.pkgLevel = level;
        p.row.pkgDest = QString::number(k.levelKeys);
        p.row.pkgNeg = jobdata::PkgNeg::No;
        p.row.pkgCount = k.levelCounts;
        pending.push_back(std::move(p));
        rowOfPending.push_back(r);
    }
    const std::vector<int> numbers = appendOrderedPackages(tables, pending);
    std::vector<KeyPackage> made(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        jobdata::LevelKey& k = tables.levelRows[rowOfPending[i]];
        k.levelPkgs = numbers[i];
        made[i] = {k.levelKeys, numbers[i]};
    }
    passDone(2);

    for (int g = 1; g <= total; ++g) {
        jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (z.zipGroupPkg > 0)
            continue;
        const int row = keyRowOfGroup[std::size_t(g)];
        const int pkg = row > 0 ? tables.levelRows[std::size_t(row)].levelPkgs : 0;
        z.zipGroupPkg = pkg > 0 ? pkg : 0;
    }
    passDone(3);
    return made;
}

} // namespace presort
