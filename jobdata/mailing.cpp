#include "jobdata/mailing.h"

#include <utility>

namespace jobdata {

QString Mailing::printoutTitle(const QString& document) const
{
    return (jobId.isEmpty() ? QStringLiteral("Zelmoro ") : QStringLiteral("Job ") + jobId + u' ') + document;
}

Mailing& currentMailing()
{
    static Mailing mailing;
    return mailing;
}

std::vector<int>& pieceZip = currentMailing().pieces.pieceZip;
QStringList& pieceCity = currentMailing().pieces.pieceCity;
QStringList& pieceRecord = currentMailing().pieces.pieceRecord;
std::vector<qint64>& serialNumberList = currentMailing().pieces.serialNumberList;
QStringList& rejectList = currentMailing().pieces.rejectList;
int& pieceCount = currentMailing().pieces.pieceCount;
int& rejectCount = currentMailing().pieces.rejectCount;
int& reservedCount = currentMailing().pieces.reservedCount;
int& deletedRecordCount = currentMailing().pieces.deletedRecordCount;
bool& zipKeepsLeadingZero = currentMailing().pieces.zipKeepsLeadingZero;
bool& zip4KeepsLeadingZero = currentMailing().pieces.zip4KeepsLeadingZero;
bool& dpHasThreeDigits = currentMailing().pieces.dpHasThreeDigits;
bool& dpKeepsLeadingZero = currentMailing().pieces.dpKeepsLeadingZero;
QString& listPath = currentMailing().pieces.listPath;
QString& mergeHeader = currentMailing().pieces.mergeHeader;
std::vector<ZipGroup>& zipGroups = currentMailing().tables.zipGroups;
std::vector<Package>& packages = currentMailing().tables.packages;
std::vector<Bag>& bags = currentMailing().tables.bags;
std::vector<LevelKey>& levelRows = currentMailing().tables.levelRows;
int& firstBagSerial = currentMailing().tables.firstBagSerial;
int& piecesInPackages = currentMailing().tables.piecesInPackages;
int& piecesInBags = currentMailing().tables.piecesInBags;
QString& levelMode = currentMailing().tables.levelMode;
std::array<int, 10>& zonePieces = currentMailing().tables.zonePieces;
std::array<int, 10>& zoneNegPieces = currentMailing().tables.zoneNegPieces;
int& zoneScfPieces = currentMailing().tables.zoneScfPieces;
int& zoneAdcPieces = currentMailing().tables.zoneAdcPieces;
QString& jobId = currentMailing().jobId;
QString& listFileName = currentMailing().listFileName;
bool& uspsTestMode = currentMailing().uspsTestMode;
QString& mailCategory = currentMailing().category.mailCategory;
bool& isMarketingMail = currentMailing().category.isMarketingMail;
bool& isFirstClass = currentMailing().category.isFirstClass;
bool& isBoundPrinted = currentMailing().category.isBoundPrinted;
bool& isLightweight = currentMailing().category.isLightweight;
int& maxPiecesPerPackage = currentMailing().category.maxPiecesPerPackage;

int headingRows()
{
    return currentMailing().pieces.headingRows();
}

void readSetUp()
{
    currentMailing().pieces.readSetUp();
}

void clearPieceTable()
{
    currentMailing().pieces.clear();
}

int zipGroupTotal()
{
    return currentMailing().tables.zipGroupTotal();
}

int pkgCounter()
{
    return currentMailing().tables.pkgCounter();
}

int bagCounter()
{
    return currentMailing().tables.bagCounter();
}

ZipGroup& zipGroup(int row)
{
    return currentMailing().tables.zipGroup(row);
}

Package& package(int number)
{
    return currentMailing().tables.package(number);
}

Bag& bag(int number)
{
    return currentMailing().tables.bag(number);
}

bool isPackage(int number)
{
    return currentMailing().tables.isPackage(number);
}

bool isBag(int number)
{
    return currentMailing().tables.isBag(number);
}

void emptyJobTables()
{
    currentMailing().tables.emptyJobTables();
}

void resetLevelRows()
{
    currentMailing().tables.resetLevelRows();
}

int appendPackage(Package row, const std::vector<int>& zipGroupRows)
{
    return currentMailing().tables.appendPackage(std::move(row), zipGroupRows);
}

int appendBag(Bag row, const std::vector<int>& packageNumbers)
{
    return currentMailing().tables.appendBag(std::move(row), packageNumbers);
}

void insertBag(int position, Bag row, const std::vector<int>& packageNumbers)
{
    currentMailing().tables.insertBag(position, std::move(row), packageNumbers);
}

QStringList jobTableProblems(int pieceCount, int rejectCount)
{
    return currentMailing().tables.jobTableProblems(pieceCount, rejectCount);
}

void resetZoneTallies()
{
    currentMailing().tables.resetZoneTallies();
}

QString printoutTitle(const QString& document)
{
    return currentMailing().printoutTitle(document);
}

void setMailtype()
{
    setMailtype(currentMailing().category);
}

void setMailtypeCategories()
{
    setMailtypeCategories(currentMailing().category);
}

void setuptraysizes()
{
    setuptraysizes(currentMailing().category);
}

} // namespace jobdata
