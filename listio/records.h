#pragma once
// Reading the records of a list into the piece table: the pre-pass that learns whether the list
// kept its leading zeros, the reading loop, and the check of every record.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "listio/columns.h"

#include <QString>
#include <unordered_set>
#include <vector>

namespace listio {

class ListReadScope;

// The columns (0-based; -1 for a role without one) that the pre-pass and the record check read:
// a record source need fill no others.
std::vector<int> checkedColumns(const ColumnRoles& roles);

// The pre-pass: sets the four list flags, deletedRecordCount, listPath and mergeHeader of the
// mailing's piece table (and what the list file learns while its records are read). A text list
// comes from the opening's read scope when one is handed.
void ckLeadingZeroes(jobdata::Mailing& mailing, const QString& path, int recordCount, int fieldCount,
                     ListReadScope* reading = nullptr);
// The reading loop: reads records 1 to recordCount into the mailing's piece table, checking each
// one by the context's settings and ZIP chart.
void inputRdr(jobdata::Mailing& mailing, const jobdata::Context& context, const QString& path, int recordCount,
              int fieldCount, ListReadScope* reading = nullptr);

// The warning after reading a text list whose records (by number, from 1) hold a NUL byte: they are
// rejected, and it says why.
QString nulRecordsMessage(const QString& path, const std::vector<int>& records);

// City and state of one record by the list's columns: the pieceCity row and the state handed to the
// check (two blanks when empty; empty text when the list has no city, state or city-state column).
// A city-state value with trailing blanks is shortened in place.
struct CityAndState {
    QString row;
    QString state;
};
CityAndState cityAndState(const ColumnRoles& roles, std::vector<QString>& fields);

// The check of the records of one list as they are read into a mailing's piece table. It keeps
// the serials accepted so far beside serialNumberList, so that the duplicate test costs the same
// for the last record as for the first; serials already in the table when it is made count too.
class RecordCheck {
public:
    // The serial source and the Mailer ID come from the context's settings, the ZIP prefixes in use
    // from its three-digit chart.
    RecordCheck(jobdata::Mailing& mailing, const jobdata::Context& context);

    // Checks one record (fields by column, the state from cityAndState, the 1-based record number)
    // and adds its rows to pieceZip and serialNumberList, and its line to rejectList when listed.
    // The ZIP, ZIP+4 and delivery point fields are trimmed (and the ZIP+4 padded) in place.
    void badZipFinder(std::vector<QString>& fields, QStringView state, int recordNumber);

private:
    void syncSeenSerials();
    qint64 serialOfRecord(const std::vector<QString>& fields, const ColumnRoles& roles, int& code);
    void recordPiece(const std::vector<QString>& fields, const ColumnRoles& roles, const QString& zip, int zip5,
                     int code, qint64 serial, int recordNumber);

    jobdata::Mailing& m_mailing;
    const jobdata::Context& m_context;
    jobdata::PieceTable& m_pieces;
    std::unordered_set<qint64> m_seenSerials;
    // The rows of serialNumberList m_seenSerials holds: when the table was emptied or replaced
    // from outside, the set is rebuilt from it once.
    size_t m_seenSerialRows = 0;
};

// Checks one record of the mailing's list on its own (RecordCheck for a whole list).
void badZipFinder(jobdata::Mailing& mailing, const jobdata::Context& context, std::vector<QString>& fields,
                  QStringView state, int recordNumber);

} // namespace listio
