#include "jobdata/piecetable.h"

namespace jobdata {

std::vector<int> pieceZip{0};
QStringList pieceCity{QStringLiteral("0")};
QStringList pieceRecord{QString()};
std::vector<qint64> serialNumberList{0};
QStringList rejectList{QString()};

int pieceCount = 0;
int rejectCount = 0;
int reservedCount = 0;
int deletedRecordCount = 0;

bool zipKeepsLeadingZero = false;
bool zip4KeepsLeadingZero = false;
bool dpHasThreeDigits = false;
bool dpKeepsLeadingZero = false;

QString listPath;
QString mergeHeader;

void readSetUp()
{
    pieceZip.assign(1, 0);
    pieceCount = 0;
    rejectCount = 0;
    reservedCount = 0;
}

void clearPieceTable()
{
    pieceZip.assign(1, 0);
    pieceCity = QStringList{QStringLiteral("0")};
    pieceRecord = QStringList{QString()};
    serialNumberList.assign(1, 0);
    rejectList = QStringList{QString()};
    pieceCount = 0;
    rejectCount = 0;
    reservedCount = 0;
    deletedRecordCount = 0;
}

int headingRows()
{
    return pieceZip.size() > 1 && pieceZip[1] == pieceValueOf(rejectExcelHeading, 0) ? 1 : 0;
}

} // namespace jobdata
