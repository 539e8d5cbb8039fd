// The workbook readers (.xlsx and .xls; the content tells which): the workbook opened, every
// sheet's size asked, and the cells of its first rows and columns read as displayed.
#include "fuzzsupport.h"
#include "workbook/workbook.h"

#include <algorithm>

#ifndef ZELMORO_FUZZ_EXTENSION
#define ZELMORO_FUZZ_EXTENSION ".xlsx"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::sandbox();
    const QString path = box.write(QStringLiteral("book" ZELMORO_FUZZ_EXTENSION), data, size);
    try {
        workbook::Workbook book(path);
        for (int sheet = 1; sheet <= book.sheetCount(); ++sheet) {
            book.setActiveSheet(sheet);
            (void)book.sheetName(sheet);
            const int rows = std::min(book.rowCount(), 200);
            const int columns = std::min(book.columnCount(), 40);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= columns; ++c)
                    (void)book.text(r, c);
        }
    } catch (const workbook::Error&) {
        // Refused with a message: the expected answer to a damaged file.
    }
    box.reset();
    return 0;
}
