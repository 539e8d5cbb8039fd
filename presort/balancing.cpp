// Container balancing and the table surgery behind it.
//
// Splitting rows one at a time shifts and renumbers every later row of the tables, which makes
// a sort of many heavy pieces quadratic. The balancing therefore works on linked copies of the
// tables: every row is a node that keeps its place in its table's order and in its package's
// or container's member list, splits insert nodes right after their source (where the row
// operations would put the new row), and the tables are renumbered once at the end. A split
// costs time in proportion to the part that stays behind, not to the rows that follow.
#include "presort/balancing.h"

#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"
#include "presort/levels.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace presort {

namespace {

constexpr int nil = -1;

class Surgery {
public:
    explicit Surgery(jobdata::JobTables& tables);
    void writeBack();

    // The first node of each table in row order and the node after a node.
    int firstBag() const { return m_bagFirst; }
    int nextBag(int b) const { return m_bagNext[std::size_t(b)]; }
    int firstPackage() const { return m_pkgFirst; }
    int nextPackage(int p) const { return m_pkgNext[std::size_t(p)]; }

    jobdata::Bag& bagRow(int b) { return m_bags[std::size_t(b)]; }
    int packageCount(int p) const { return m_packages[std::size_t(p)].pkgCount; }

    // The packages of a container, in row order, as a list linked through nextInBag.
    int& bagMembers(int b) { return m_bagHead[std::size_t(b)]; }
    int& nextInBag(int p) { return m_pkgNextInBag[std::size_t(p)]; }
    long long& bagMemberPieces(int b) { return m_bagMemberPieces[std::size_t(b)]; }
    // The container whose member list holds a package, as loaded or as set by insertAfterInBag;
    // nil when none. Not kept up to date when a balancing pass moves a tail of packages on to
    // another container.
    int loadedBagOf(int p) const { return m_pkgBag[std::size_t(p)]; }
    // Puts package q right after package p in p's container member list.
    void insertAfterInBag(int p, int q)
    {
        m_pkgNextInBag[std::size_t(q)] = m_pkgNextInBag[std::size_t(p)];
        m_pkgNextInBag[std::size_t(p)] = q;
        m_pkgBag[std::size_t(q)] = m_pkgBag[std::size_t(p)];
    }

    // Splits n pieces off package p into a new package placed right after it in row order, with
    // p's ZIP groups divided as the row operation divides them. The new package belongs to no
    // member list yet. Returns it.
    int splitPackage(int p, int n);
    // Makes an empty copy of container b right after it in row order. Returns it.
    int insertBagAfter(int b);

private:
    jobdata::JobTables& m_tables;  // copied in when made, written back by writeBack

    std::vector<jobdata::ZipGroup> m_groups;
    std::vector<int> m_groupNext;       // row order
    std::vector<int> m_groupNextInPkg;  // member lists of the packages, row order
    std::vector<int> m_groupLoadedPkg;  // the zipGroupPkg of a group that is in no package
    int m_groupFirst = nil;

    std::vector<jobdata::Package> m_packages;
    std::vector<int> m_pkgNext;
    std::vector<int> m_pkgGroupHead;
    std::vector<int> m_pkgNextInBag;
    std::vector<int> m_pkgBag;        // as loaded, nil when in no container
    std::vector<int> m_pkgLoadedBag;  // the pkgBag of a package that is in no container
    int m_pkgFirst = nil;

    std::vector<jobdata::Bag> m_bags;
    std::vector<int> m_bagNext;
    std::vector<int> m_bagHead;
    std::vector<long long> m_bagMemberPieces;
    int m_bagFirst = nil;

    std::vector<int> m_front;  // scratch of splitPackage
    std::vector<char> m_moved;
};

Surgery::Surgery(jobdata::JobTables& tables) : m_tables(tables)
{
    const int groupCount = tables.zipGroupTotal();
    const int pkgCount = tables.pkgCounter() - 1;
    const int bagCount = tables.bagCounter() - 1;

    m_groups.assign(tables.zipGroups.begin() + 1, tables.zipGroups.end());
    m_groupNext.resize(std::size_t(groupCount));
    m_groupNextInPkg.assign(std::size_t(groupCount), nil);
    m_groupLoadedPkg.resize(std::size_t(groupCount));
    m_packages.assign(tables.packages.begin() + 1, tables.packages.end());
    m_pkgNext.resize(std::size_t(pkgCount));
    m_pkgGroupHead.assign(std::size_t(pkgCount), nil);
    m_pkgNextInBag.assign(std::size_t(pkgCount), nil);
    m_pkgBag.assign(std::size_t(pkgCount), nil);
    m_pkgLoadedBag.resize(std::size_t(pkgCount));
    m_bags.assign(tables.bags.begin() + 1, tables.bags.end());
    m_bagNext.resize(std::size_t(bagCount));
    m_bagHead.assign(std::size_t(bagCount), nil);
    m_bagMemberPieces.assign(std::size_t(bagCount), 0);

    for (int i = 0; i < groupCount; ++i)
        m_groupNext[std::size_t(i)] = i + 1 < groupCount ? i + 1 : nil;
    for (int i = 0; i < pkgCount; ++i)
        m_pkgNext[std::size_t(i)] = i + 1 < pkgCount ? i + 1 : nil;
    for (int i = 0; i < bagCount; ++i)
        m_bagNext[std::size_t(i)] = i + 1 < bagCount ? i + 1 : nil;
    m_groupFirst = groupCount > 0 ? 0 : nil;
    m_pkgFirst = pkgCount > 0 ? 0 : nil;
    m_bagFirst = bagCount > 0 ? 0 : nil;

    std::vector<int> groupTail(std::size_t(pkgCount), nil);
    for (int g = 0; g < groupCount; ++g) {
        const int pkg = m_groups[std::size_t(g)].zipGroupPkg;
        m_groupLoadedPkg[std::size_t(g)] = pkg;
        if (pkg < 1 || pkg > pkgCount)
            continue;
        const int p = pkg - 1;
        int& tail = groupTail[std::size_t(p)];
        (tail == nil ? m_pkgGroupHead[std::size_t(p)] : m_groupNextInPkg[std::size_t(tail)]) = g;
        tail = g;
    }
    std::vector<int> pkgTail(std::size_t(bagCount), nil);
    for (int p = 0; p < pkgCount; ++p) {
        const int bag = m_packages[std::size_t(p)].pkgBag;
        m_pkgLoadedBag[std::size_t(p)] = bag;
        if (bag < 1 || bag > bagCount)
            continue;
        const int b = bag - 1;
        m_pkgBag[std::size_t(p)] = b;
        int& tail = pkgTail[std::size_t(b)];
        (tail == nil ? m_bagHead[std::size_t(b)] : m_pkgNextInBag[std::size_t(tail)]) = p;
        tail = p;
        m_bagMemberPieces[std::size_t(b)] += m_packages[std::size_t(p)].pkgCount;
    }
}

int Surgery::splitPackage(int p, int n)
{
    jobdata::Package& source = m_packages[std::size_t(p)];
    const int keep = source.pkgCount - n;
    if (n < 1 || keep < 1)
        throw std::out_of_range("Cannot split " + std::to_string(n) + " pieces off a package of "
                                + std::to_string(source.pkgCount) + ".");

    // Walking from the end, whole groups move while they fit in what is still to move. The groups
    // after the first whose pieces, counted from the front, reach the part that stays therefore
    // all move: only that front part needs looking at.
    m_front.clear();
    long long front = 0;
    int node = m_pkgGroupHead[std::size_t(p)];
    while (node != nil && front < keep) {
        m_front.push_back(node);
        front += m_groups[std::size_t(node)].zipGroupCount;
        node = m_groupNextInPkg[std::size_t(node)];
    }
    if (front < keep)
        throw std::logic_error("A package holds fewer pieces than its count.");
    const int tail = node;  // this group and all after it move
    long long need = front - keep;
    m_moved.assign(m_front.size(), 0);
    for (std::size_t i = m_front.size(); i-- > 0 && need > 0;) {
        const int count = m_groups[std::size_t(m_front[i])].zipGroupCount;
        if (count <= need) {
            m_moved[i] = 1;
            need -= count;
        }
    }
    // No whole group fills the rest: the last group that stays gives the missing pieces to a new
    // group right after it.
    std::size_t splitAt = m_front.size();
    int splitGroup = nil;
    if (need > 0) {
        splitAt = m_front.size() - 1;
        while (m_moved[splitAt])
            --splitAt;
        const int g = m_front[splitAt];
        splitGroup = int(m_groups.size());
        jobdata::ZipGroup part = m_groups[std::size_t(g)];
        part.zipGroupCount = int(need);
        m_groups[std::size_t(g)].zipGroupCount -= int(need);
        m_groups.push_back(part);
        m_groupNext.push_back(m_groupNext[std::size_t(g)]);
        m_groupNext[std::size_t(g)] = splitGroup;
        m_groupNextInPkg.push_back(nil);
        m_groupLoadedPkg.push_back(0);
    }

    const int q = int(m_packages.size());
    jobdata::Package made = source;
    made.pkgCount = n;
    source.pkgCount = keep;
    m_packages.push_back(std::move(made));
    m_pkgNext.push_back(m_pkgNext[std::size_t(p)]);
    m_pkgNext[std::size_t(p)] = q;
    m_pkgGroupHead.push_back(nil);
    m_pkgNextInBag.push_back(nil);
    m_pkgBag.push_back(nil);
    m_pkgLoadedBag.push_back(m_pkgLoadedBag[std::size_t(p)]);

    // Relink the members: p keeps the front groups that did not move; q takes the moved ones in
    // row order, the split part right after the group it came from, then the tail.
    int keptLast = nil;
    int movedLast = nil;
    const auto appendKept = [&](int g) {
        (keptLast == nil ? m_pkgGroupHead[std::size_t(p)] : m_groupNextInPkg[std::size_t(keptLast)]) = g;
        keptLast = g;
    };
    const auto appendMoved = [&](int g) {
        (movedLast == nil ? m_pkgGroupHead[std::size_t(q)] : m_groupNextInPkg[std::size_t(movedLast)]) = g;
        movedLast = g;
    };
    for (std::size_t i = 0; i < m_front.size(); ++i) {
        if (m_moved[i])
            appendMoved(m_front[i]);
        else
            appendKept(m_front[i]);
        if (i == splitAt)
            appendMoved(splitGroup);
    }
    m_groupNextInPkg[std::size_t(keptLast)] = nil;
    if (movedLast == nil)
        m_pkgGroupHead[std::size_t(q)] = tail;
    else
        m_groupNextInPkg[std::size_t(movedLast)] = tail;
    return q;
}

int Surgery::insertBagAfter(int b)
{
    const int nb = int(m_bags.size());
    jobdata::Bag copy = m_bags[std::size_t(b)];
    copy.bagCount = 0;
    m_bags.push_back(std::move(copy));
    m_bagNext.push_back(m_bagNext[std::size_t(b)]);
    m_bagNext[std::size_t(b)] = nb;
    m_bagHead.push_back(nil);
    m_bagMemberPieces.push_back(0);
    return nb;
}

void Surgery::writeBack()
{
    std::vector<int> bagNumber(m_bags.size(), 0);
    std::vector<jobdata::Bag> newBags(1);
    newBags.reserve(m_bags.size() + 1);
    for (int b = m_bagFirst; b != nil; b = m_bagNext[std::size_t(b)]) {
        bagNumber[std::size_t(b)] = int(newBags.size());
        newBags.push_back(std::move(m_bags[std::size_t(b)]));
    }
    std::vector<int> pkgBagNumber(m_packages.size());
    for (std::size_t p = 0; p < m_packages.size(); ++p)
        pkgBagNumber[p] = m_pkgLoadedBag[p];
    for (int b = m_bagFirst; b != nil; b = m_bagNext[std::size_t(b)]) {
        for (int p = m_bagHead[std::size_t(b)]; p != nil; p = m_pkgNextInBag[std::size_t(p)])
            pkgBagNumber[std::size_t(p)] = bagNumber[std::size_t(b)];
    }

    std::vector<int> pkgNumber(m_packages.size(), 0);
    std::vector<jobdata::Package> newPackages(1);
    newPackages.reserve(m_packages.size() + 1);
    for (int p = m_pkgFirst; p != nil; p = m_pkgNext[std::size_t(p)]) {
        pkgNumber[std::size_t(p)] = int(newPackages.size());
        jobdata::Package& row = m_packages[std::size_t(p)];
        row.pkgBag = pkgBagNumber[std::size_t(p)];
        newPackages.push_back(std::move(row));
    }
    std::vector<int> groupPkgNumber(m_groups.size());
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        groupPkgNumber[g] = m_groupLoadedPkg[g];
    for (int p = m_pkgFirst; p != nil; p = m_pkgNext[std::size_t(p)]) {
        for (int g = m_pkgGroupHead[std::size_t(p)]; g != nil; g = m_groupNextInPkg[std::size_t(g)])
            groupPkgNumber[std::size_t(g)] = pkgNumber[std::size_t(p)];
    }

    std::vector<jobdata::ZipGroup> newGroups(1);
    newGroups.reserve(m_groups.size() + 1);
    for (int g = m_groupFirst; g != nil; g = m_groupNext[std::size_t(g)]) {
        jobdata::ZipGroup row = m_groups[std::size_t(g)];
        row.zipGroupPkg = groupPkgNumber[std::size_t(g)];
        newGroups.push_back(row);
    }

    newBags[0] = std::move(m_tables.bags[0]);
    newPackages[0] = std::move(m_tables.packages[0]);
    newGroups[0] = m_tables.zipGroups[0];
    m_tables.bags = std::move(newBags);
    m_tables.packages = std::move(newPackages);
    m_tables.zipGroups = std::move(newGroups);
}

// The bundle rule: while a package holds more than mx pieces, split it; the part split off
// follows it in the same container and is tested in turn. mm is the smaller bundle minimum.
// Returns the last part, so that a caller walking the container goes on after it. inBag tells
// whether p is on a container's member list.
int splitOverlong(Surgery& s, int p, int mx, int mm, bool inBag)
{
    while (s.packageCount(p) > mx) {
        const int c = s.packageCount(p);
        const int off = c >= mx + mm ? c - mx : c - mm >= mm ? mm : c - mm;
        const int q = s.splitPackage(p, off);
        if (inBag)
            s.insertAfterInBag(p, q);
        p = q;
    }
    return p;
}

int largestBundle(const jobdata::MailCategory& category)
{
    return category.maxPiecesPerPackage < 1 ? 1 : category.maxPiecesPerPackage;
}

} // namespace

void bagShuffle(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    const jobdata::MailCategory& category = mailing.category;
    const double w = pieceWeight(context.settings);
    const bool bpm = category.isBoundPrinted;
    const bool bundleSplits = category.mailCategory == jobdata::Category::BoundPrintedIrregular && w < 160;
    const long long a = bpm ? bpmSackMinimum(w) : poundMinimum(w);
    const long long m = bundleSplits ? bpmBundleMinimum(w) : 1;
    double sackPounds = 0;
    // A damaged settings file: its garbage as the message would mean nothing to the user.
    if (!platform::tryDecimal(jobdata::mailtype::sackWeight.text(context.settings), &sackPounds))
        throw SortError(QStringLiteral(
            "Sorry, the most weight to carry in a sack in Zelmoro's mail type settings is not a number, so Zelmoro"
            " cannot sort the mailing into sacks. Please enter the most weight you want to carry in any sack in the"
            " mail type settings and try again."));
    const double perSack = std::trunc(sackPounds * 16.0 / w);
    const long long capacity = perSack >= 1e15 ? (long long)1e15 : (long long)perSack;
    const long long C = capacity - m;
    if (C < 1)
        return;  // no number of sacks satisfies the rule: every container stays whole
    const int mx = largestBundle(category);
    const int mm = int(std::min<long long>(m, mx));

    Surgery s(mailing.tables);
    // Containers passed on from a container whose bundles were already checked need no check.
    std::vector<char> bundlesChecked;
    for (int b = s.firstBag(); b != nil; b = s.nextBag(b)) {
        if (std::size_t(b) >= bundlesChecked.size())
            bundlesChecked.resize(std::size_t(b) + 1, 0);
        jobdata::Bag& row = s.bagRow(b);
        const long long n = row.bagCount;
        if ((row.bagType == jobdata::ContainerKind::Tray && row.bagLevel != jobdata::Level::MixedAdc) || n < 2 * a || n <= C)
            continue;
        const long long k = std::max<long long>(2, (n + m + C - 1) / C);
        const long long per = n / k;

        if (bundleSplits && !bundlesChecked[std::size_t(b)]) {
            for (int p = s.bagMembers(b); p != nil; p = s.nextInBag(p))
                p = splitOverlong(s, p, mx, mm, true);
        }

        // Deal the packages in row order: those that fit the share stay, the one that passes it
        // is split when a bundle of the minimum still fits, and the rest goes to a new sack.
        long long kept = 0;
        int last = nil;
        int passed = nil;
        for (int p = s.bagMembers(b); p != nil; p = s.nextInBag(p)) {
            const long long c = s.packageCount(p);
            if (kept + c < per + m) {
                kept += c;
                last = p;
                continue;
            }
            if (per - kept >= m || kept == 0) {
                // The second case keeps the sack from going empty when its share is below the
                // bundle minimum: it keeps its share, at least one piece.
                const long long here = per - kept >= m ? per - kept : std::max<long long>(per, 1);
                if (c > here) {
                    const int q = s.splitPackage(p, int(c - here));
                    kept += here;
                    s.nextInBag(q) = s.nextInBag(p);
                    passed = q;
                } else {
                    kept += c;
                    passed = s.nextInBag(p);
                }
                s.nextInBag(p) = nil;
            } else {
                passed = p;
                s.nextInBag(last) = nil;
            }
            break;
        }
        if (passed == nil)
            continue;
        const int nb = s.insertBagAfter(b);
        s.bagMembers(nb) = passed;
        s.bagMemberPieces(nb) = s.bagMemberPieces(b) - kept;
        s.bagMemberPieces(b) = kept;
        s.bagRow(b).bagCount = int(kept);
        s.bagRow(nb).bagCount = int(s.bagMemberPieces(nb));
        bundlesChecked.resize(std::size_t(nb) + 1, 0);
        bundlesChecked[std::size_t(nb)] = bundleSplits;
    }
    s.writeBack();
}

void splitLongBundles(jobdata::Mailing& mailing, const jobdata::Context& context)
{
    const double w = pieceWeight(context.settings);
    const int mx = largestBundle(mailing.category);
    const int mm = std::min(bpmBundleMinimum(w), mx);
    Surgery s(mailing.tables);
    for (int p = s.firstPackage(); p != nil; p = s.nextPackage(p))
        p = splitOverlong(s, p, mx, mm, s.loadedBagOf(p) != nil);
    s.writeBack();
}

void pkgSplit(jobdata::JobTables& tables, int p, int n, int bag)
{
    const jobdata::Package& source = tables.package(p);
    if (n < 1 || n >= source.pkgCount)
        throw std::out_of_range("Cannot split " + std::to_string(n) + " pieces off package "
                                + std::to_string(p) + " of " + std::to_string(source.pkgCount)
                                + ".");
    jobdata::Package made = source;
    made.pkgCount = n;
    made.pkgBag = bag;
    tables.packages[std::size_t(p)].pkgCount -= n;
    tables.packages.insert(tables.packages.begin() + p + 1, std::move(made));
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        if (tables.zipGroups[std::size_t(g)].zipGroupPkg > p)
            ++tables.zipGroups[std::size_t(g)].zipGroupPkg;
    }
    int moved = 0;
    for (int g = tables.zipGroupTotal(); g >= 1 && moved < n; --g) {
        jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        if (z.zipGroupPkg == p && z.zipGroupCount <= n - moved) {
            z.zipGroupPkg = p + 1;
            moved += z.zipGroupCount;
        }
    }
    if (moved < n)
        splitZipGroup(tables, p, n - moved);
}

void splitZipGroup(jobdata::JobTables& tables, int p, int n)
{
    int g = tables.zipGroupTotal();
    while (g >= 1 && tables.zipGroups[std::size_t(g)].zipGroupPkg != p)
        --g;
    if (g < 1)
        throw std::out_of_range("Package " + std::to_string(p) + " has no ZIP group.");
    jobdata::ZipGroup& source = tables.zipGroups[std::size_t(g)];
    if (n < 1 || n >= source.zipGroupCount)
        throw std::out_of_range("Cannot split " + std::to_string(n)
                                + " pieces off a ZIP group of "
                                + std::to_string(source.zipGroupCount) + ".");
    const jobdata::ZipGroup made{source.zipGroupZip, n, p + 1};
    source.zipGroupCount -= n;
    tables.zipGroups.insert(tables.zipGroups.begin() + g + 1, made);
}

void InsertEmptyBag(jobdata::JobTables& tables, int b)
{
    jobdata::Bag copy = tables.bag(b);
    copy.bagCount = 0;
    tables.bags.insert(tables.bags.begin() + b + 1, std::move(copy));
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        if (tables.packages[std::size_t(p)].pkgBag > b)
            ++tables.packages[std::size_t(p)].pkgBag;
    }
}

} // namespace presort
