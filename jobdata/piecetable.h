#pragma once
// The piece table: one row per record read from the mailing list (row 0 of every list is a
// placeholder), the reject list and the counts. The list reader fills them; the presort, the
// output writers and the reports read them.
#include <QString>
#include <QStringList>
#include <vector>

namespace jobdata {

// The piece table of one mailing list.
struct PieceTable {
    // An accepted piece: its 5-digit ZIP code (501 for 00501). A rejected piece: reject code × 100000
    // − ZIP5, where ZIP5 is the value of the ZIP text's first five characters when they are digits,
    // else 0; every reject value is -200000 or lower. Row 0: 0.
    std::vector<int> pieceZip{0};
    // 1 when the list's first record is a workbook's heading row (counted among the rejects, but no
    // piece and no rejected record to the user), else 0.
    int headingRows() const;
    // City (at most 18 characters) and state (at most 2), joined by a blank, each two blanks when
    // empty; empty text when the list has no city, state or city-state column. Row 0: "0".
    QStringList pieceCity{QStringLiteral("0")};
    // Text lists: the record's line exactly as read. Row 0: empty text.
    QStringList pieceRecord{QString()};
    // The serial number the check accepted, 0 when none (no check, a reject, a duplicate). Row 0: 0.
    std::vector<qint64> serialNumberList{0};
    // One line per listed reject, in record order: record number, TAB, the ZIP text (at most 15
    // characters), TAB, the delivery point, TAB, the reject code. Row 0: empty text.
    QStringList rejectList{QString()};

    int pieceCount = 0;          // pieces in the table (records less deleted dBase records)
    int rejectCount = 0;         // rejected pieces, Excel heading rows included
    int reservedCount = 0;       // belongs to the sort results file; zeroed before each list
    int deletedRecordCount = 0;  // dBase records marked deleted

    // The list flags learnt by the pre-pass: a flag that stays false means the column lost its
    // leading zeros somewhere (a spreadsheet stored it as a number), so short values are padded back.
    bool zipKeepsLeadingZero = false;
    bool zip4KeepsLeadingZero = false;
    bool dpHasThreeDigits = false;
    bool dpKeepsLeadingZero = false;

    QString listPath;     // the list being read
    QString mergeHeader;  // the header line of a text list with one

    // Empties pieceZip to its row 0 and zeroes pieceCount, rejectCount and reservedCount.
    void readSetUp();
    // Every list back to its row 0, every count zeroed.
    void clear();
};

// Reject codes.
constexpr int rejectZipForm = -2;         // the ZIP code has none of the accepted forms
constexpr int rejectExcelHeading = -3;    // the heading row of a workbook (counted, not listed)
constexpr int rejectZipPrefix = -5;       // a ZIP prefix not in use
constexpr int rejectDeliveryPoint = -7;   // the delivery point fails its check
constexpr int rejectSerial = -8;          // serial or tracking number missing or invalid
constexpr int rejectDuplicateSerial = -9; // the serial was already seen in this list

inline int pieceValueOf(int code, int zip5)
{
    return code < 0 ? code * 100000 - zip5 : zip5;
}
inline int rejectCodeOf(int pieceValue)
{
    return pieceValue < 0 ? -((-pieceValue) / 100000) : 0;
}
inline int rejectZipOf(int pieceValue)
{
    return (pieceValue < 0 ? -pieceValue : pieceValue) % 100000;
}

} // namespace jobdata
