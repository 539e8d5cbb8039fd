#include "jobdata/piecetable.h"

namespace jobdata {

void PieceTable::readSetUp()
{
    pieceZip.assign(1, 0);
    pieceCount = 0;
    rejectCount = 0;
    reservedCount = 0;
}

void PieceTable::clear()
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

int PieceTable::headingRows() const
{
    return pieceZip.size() > 1 && pieceZip[1] == pieceValueOf(rejectExcelHeading, 0) ? 1 : 0;
}

} // namespace jobdata
