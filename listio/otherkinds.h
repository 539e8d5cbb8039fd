#pragma once
// How the messages name the files of a list kind that is not text.
#include "listio/textlist.h"

#include <QString>

namespace listio {

// The files of a list kind that is not text, as the messages name them: dBase tables, Excel
// workbooks, Excel Binary workbooks, and for any other kind the USPS test decks.
inline QString otherKindFilesName(const QString& kind)
{
    if (kind == kindDBase)
        return QStringLiteral("dBase files");
    if (kind == kindExcel)
        return QStringLiteral("Excel workbooks");
    if (kind == kindExcelBinary)
        return QStringLiteral("Excel Binary files");
    return QStringLiteral("USPS test deck (.SET) files");
}

} // namespace listio
