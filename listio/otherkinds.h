#pragma once
// The kinds of list this version reads and writes only as text: how its messages name their files.
#include "listio/textlist.h"

#include <QString>

namespace listio {

// The files of a list kind that is not text, as the refusals name them: dBase tables, Excel
// workbooks, and for any other kind the USPS test decks.
inline QString otherKindFilesName(const QString& kind)
{
    if (kind == kindDBase)
        return QStringLiteral("dBase files");
    if (kind == kindExcel)
        return QStringLiteral("Excel workbooks");
    return QStringLiteral("USPS test deck (.SET) files");
}

} // namespace listio
