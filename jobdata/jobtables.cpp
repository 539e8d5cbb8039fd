/*
 * Builds and checks the links between ZIP groups, packages and containers. Rows are numbered by
 * their place in the vector, and each member row stores the number of its holder, so packages must
 * exist before a container can list them. The append and insert methods check all listed rows
 * first, then change the tables, the links and the running totals together. jobTableProblems
 * recounts the pieces along those links, and tableMembers turns the links round into lists.
 */
#include "jobdata/jobtables.h"

#include "platform/text.h"

#include <stdexcept>
#include <string>

namespace jobdata {

namespace {

// One template serves the const and the plain accessors: auto& takes over the constness of the
// table passed in.
template <typename Table>
auto& checkedRow(Table& table, int n, const char* what)
{
    // A table with three real rows has size 4, so 1 to 3 pass; the message leaves the placeholder
    // out of its count as well.
    if (n < 1 || n >= int(table.size()))
        throw std::out_of_range(std::string(what) + " " + std::to_string(n)
                                + " does not exist (there are " + std::to_string(table.size() - 1)
                                + ").");
    return table[std::size_t(n)];
}

// Row 0 of every table: zeros and empty texts; a package's negative mark reads "0".
template <typename Row>
void toPlaceholder(std::vector<Row>& table)
{
    // Leaves exactly one default row. Size 1 makes the next appended row number 1, so the
    // placeholder must be there before anything is added.
    table.clear();
    table.emplace_back();
}

} // namespace

QString pkgNegText(PkgNeg mark)
{
    // Each mark is named and there is no default, which lets a compiler warn when a mark is added
    // to the enum but not here.
    switch (mark) {
    case PkgNeg::No:
        return QStringLiteral("0");
    case PkgNeg::Yes:
        return QStringLiteral("1");
    case PkgNeg::Empty:
        break;
    }
    return {};
}

PkgNeg pkgNegFromText(const QString& text)
{
    if (text.isEmpty())
        return PkgNeg::Empty;
    if (text == u"0")
        return PkgNeg::No;
    if (text == u"1")
        return PkgNeg::Yes;
    throw platform::ConversionError(
        QStringLiteral("'%1' is not a valid package mark.").arg(text));
}

ZipGroup& JobTables::zipGroup(int row)
{
    return checkedRow(zipGroups, row, "ZIP group");
}

const ZipGroup& JobTables::zipGroup(int row) const
{
    return checkedRow(zipGroups, row, "ZIP group");
}

Package& JobTables::package(int number)
{
    return checkedRow(packages, number, "Package");
}

const Package& JobTables::package(int number) const
{
    return checkedRow(packages, number, "Package");
}

Bag& JobTables::bag(int number)
{
    return checkedRow(bags, number, "Container");
}

const Bag& JobTables::bag(int number) const
{
    return checkedRow(bags, number, "Container");
}

void JobTables::emptyJobTables()
{
    // All tables go together because their rows refer to each other by number; a package kept
    // alone would point to containers that no longer exist.
    toPlaceholder(zipGroups);
    toPlaceholder(packages);
    toPlaceholder(bags);
    toPlaceholder(levelRows);
}

void JobTables::resetLevelRows()
{
    toPlaceholder(levelRows);
}

int JobTables::appendPackage(Package row, const std::vector<int>& zipGroupRows)
{
    // Taken before the row is added: the present size is the index the new row will get.
    const int number = pkgCounter();
    for (const int g : zipGroupRows)
        zipGroup(g);  // every row checked before anything changes
    // A row copied from an existing package may still name a container, and the new package is in
    // none until appendBag or insertBag lists it.
    row.pkgBag = 0;
    piecesInPackages += row.pkgCount;
    packages.push_back(std::move(row));
    // Overwrites any earlier package number without lowering that package's pkgCount, so callers
    // list groups that no other package counts.
    for (const int g : zipGroupRows)
        zipGroups[std::size_t(g)].zipGroupPkg = number;
    return number;
}

int JobTables::appendBag(Bag row, const std::vector<int>& packageNumbers)
{
    // This position is one past the last container, so insertBag has nothing to renumber.
    const int number = bagCounter();
    insertBag(number, std::move(row), packageNumbers);
    return number;
}

void JobTables::insertBag(int position, Bag row, const std::vector<int>& packageNumbers)
{
    if (position < 1 || position > bagCounter())
        throw std::out_of_range("Container position " + std::to_string(position)
                                + " is outside 1 to " + std::to_string(bagCounter()) + ".");
    for (const int p : packageNumbers)
        package(p);
    // Moves the links up before the listed packages get theirs; done afterwards, it would shift
    // those too. Inserting at 2 turns container 2 into 3 and 3 into 4, while packages in container
    // 1 or in none (0) keep their number.
    if (position < bagCounter()) {
        for (std::size_t p = 1; p < packages.size(); ++p) {
            if (packages[p].pkgBag >= position)
                ++packages[p].pkgBag;
        }
    }
    piecesInBags += row.bagCount;
    bags.insert(bags.begin() + position, std::move(row));
    for (const int p : packageNumbers)
        packages[std::size_t(p)].pkgBag = position;
}

QStringList JobTables::jobTableProblems(int pieceCount, int rejectCount) const
{
    QStringList problems;
    const int expected = pieceCount - rejectCount;
    // Sized like the tables, row 0 included, so that a row's number is its index here.
    std::vector<long long> piecesOfPackage(packages.size(), 0);
    std::vector<long long> piecesOfBag(bags.size(), 0);

    long long groupSum = 0;
    for (int g = 1; g <= zipGroupTotal(); ++g) {
        const ZipGroup& z = zipGroups[std::size_t(g)];
        groupSum += z.zipGroupCount;
        // Guards the index below as well: 0, -1 and numbers past the end are reported instead of
        // being counted.
        if (!isPackage(z.zipGroupPkg))
            problems.append(QStringLiteral("ZIP group %1 (%2) is in no package (%3).")
                                .arg(g)
                                .arg(z.zipGroupZip)
                                .arg(z.zipGroupPkg));
        else
            piecesOfPackage[std::size_t(z.zipGroupPkg)] += z.zipGroupCount;
    }
    long long packageSum = 0;
    for (int p = 1; p < pkgCounter(); ++p) {
        const Package& k = packages[std::size_t(p)];
        packageSum += k.pkgCount;
        // Groups of one package may stand anywhere in their table, so this comparison needs the
        // whole walk above to be finished. A package that counts 40 with groups of 25 and 10 is
        // reported as 40 against 35.
        if (piecesOfPackage[std::size_t(p)] != k.pkgCount)
            problems.append(QStringLiteral("Package %1 counts %2 pieces, its ZIP groups %3.")
                                .arg(p)
                                .arg(k.pkgCount)
                                .arg(piecesOfPackage[std::size_t(p)]));
        if (!isBag(k.pkgBag))
            problems.append(
                QStringLiteral("Package %1 is in no container (%2).").arg(p).arg(k.pkgBag));
        else
            piecesOfBag[std::size_t(k.pkgBag)] += k.pkgCount;
    }
    long long bagSum = 0;
    for (int b = 1; b < bagCounter(); ++b) {
        const Bag& c = bags[std::size_t(b)];
        bagSum += c.bagCount;
        if (piecesOfBag[std::size_t(b)] != c.bagCount)
            problems.append(QStringLiteral("Container %1 counts %2 pieces, its packages %3.")
                                .arg(b)
                                .arg(c.bagCount)
                                .arg(piecesOfBag[std::size_t(b)]));
    }
    // The comparisons above find disagreement between two tables; these sums also find pieces that
    // are missing from all three alike.
    const auto checkSum = [&](const char* what, long long sum) {
        if (sum != expected)
            problems.append(QStringLiteral("The %1 hold %2 pieces, %3 were expected.")
                                .arg(QLatin1String(what))
                                .arg(sum)
                                .arg(expected));
    };
    checkSum("ZIP groups", groupSum);
    checkSum("packages", packageSum);
    checkSum("containers", bagSum);
    // The running total is kept apart from the rows, so it can differ even when the containers add
    // up, for example after a bagCount was changed directly.
    if (piecesInBags != expected)
        problems.append(QStringLiteral("%1 pieces were put in containers, %2 were expected.")
                            .arg(piecesInBags)
                            .arg(expected));
    return problems;
}

void JobTables::resetZoneTallies()
{
    zonePieces.fill(0);
    zoneNegPieces.fill(0);
    zoneScfPieces = 0;
    zoneAdcPieces = 0;
}

TableMembers tableMembers(const JobTables& tables)
{
    TableMembers m;
    // At least one entry is made even for a table without its placeholder, so entry 0 can always
    // be read.
    m.packagesOfBag.resize(std::size_t(std::max(tables.bagCounter(), 1)));
    m.groupsOfPackage.resize(std::size_t(std::max(tables.pkgCounter(), 1)));
    // Walking upwards by number leaves each list in ascending order.
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        const int b = tables.package(p).pkgBag;
        if (tables.isBag(b))
            m.packagesOfBag[std::size_t(b)].push_back(p);
    }
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const int p = tables.zipGroup(g).zipGroupPkg;
        if (tables.isPackage(p))
            m.groupsOfPackage[std::size_t(p)].push_back(g);
    }
    return m;
}

} // namespace jobdata
