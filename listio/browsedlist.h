#pragma once
// The rows of a mailing list as the column identification shows them, one at a time: the row of
// column names and the records, each split into the list's columns. Text lists are loaded whole;
// a dBase table stays open while it is browsed.
#include "jobdata/listfile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace listio {

class ListReadScope;

class BrowsedList {
public:
    virtual ~BrowsedList() = default;
    // Row n split into exactly the list's column count of values, untrimmed: 0 is the row of column
    // names (for the kinds that have one apart from the records), n >= 1 record n (for a workbook,
    // sheet row n). A row beyond the list gives empty values.
    virtual QStringList row(int n) = 0;
    // The column names as the list holds them; empty for a text list without a header line.
    virtual QStringList columnNames() = 0;
    // The width of each field of a dBase table; empty for other kinds.
    virtual std::vector<int> fieldWidths() const { return {}; }
};

// Opens the list for browsing by its kind (a text list read in the given encoding). Throws
// ListReadError (the could-not-read message) when the file cannot be opened or its header does not
// describe columnCount fields. A text list comes from the opening's read scope when one is handed.
std::unique_ptr<BrowsedList> openBrowsedList(const QString& kind, jobdata::ListEncoding encoding, const QString& path,
                                             int columnCount, ListReadScope* reading = nullptr);

// Workbooks are browsed through their reader, which registers itself here.
using WorkbookBrowserFactory =
    std::function<std::unique_ptr<BrowsedList>(const QString& path, int columnCount)>;
void setWorkbookBrowser(WorkbookBrowserFactory factory);

} // namespace listio
