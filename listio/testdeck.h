#pragma once
// USPS test decks: fixed-width text files (".SET") whose first line is a header and every further
// line one piece. They are read into the piece table as they stand, without the record check.
#include "jobdata/piecetable.h"

#include <QString>

namespace listio {

// Positions of a deck record (1-based, inclusive).
constexpr int deckHeaderLength = 136;   // what the answer file keeps of the header line
constexpr int deckRecordLength = 165;   // what the piece table keeps of a record line

// Counts the records of the deck at path: its lines after the header, blank lines at its end not
// counted. Every record must hold a 5-digit ZIP code in positions 98 to 102; a deck where one does
// not is refused whole (ListReadError names the line), so that no piece is left without its ZIP.
int countTestDeck(const QString& path);

// Reads the deck's records into the mailing's piece table: row 0 of pieceRecord the header (136 characters),
// then for each record its first 165 characters, its ZIP code (positions 98 to 102) and its city
// and state (positions 68 to 95 less trailing blanks, a blank, positions 96 and 97). No serial
// numbers and no rejects are recorded.
void readTestDeck(jobdata::PieceTable& pieces, const QString& path, int recordCount);

} // namespace listio
