#pragma once
// The postage table of the preparation instructions' front page: one line per price level and
// destination entry of the mailing's category, with its pieces (or pounds), price and postage.
// Every amount is exact decimal arithmetic in integers, never binary floating point, so that a
// total of any size keeps every cent.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/money.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace reports {

// The exact decimal money of the job data layer, used here by its short names.
using jobdata::Amount;
using jobdata::amountPerDollar;
using jobdata::currencyText;
using jobdata::fixedText;
using jobdata::parseAmount;
using jobdata::pcrate;
using jobdata::poundsPerPiece;
using jobdata::roundAmount;
using jobdata::wholeOunces;

enum class PostageLayout {
    PoundImprint,  // piece line and pound line per level (permit imprint)
    Pound,         // one line per level at the combined price
    Piece,         // one price per piece
};

struct PostageLine {
    QString entry;         // "None", "DNDC", "DSCF"; printed unless the line continues a block
    QString label;         // "NDC", "Mixed NDC", "  plus pounds", ...
    QString price;         // the price as the table holds it
    bool continued = false;
    bool poundLine = false;
    QString quantityText;  // pieces, or pounds with 4 decimals and "," between thousands
    qint64 pieces = 0;
    Amount postage = 0;    // unrounded
    QString postageText;   // currency of the postage
    QString combinedText;  // pound lines: piece and pound postage of the level together
    Amount result = 0;     // what the line adds to the subtotal
};

struct PostageTable {
    PostageLayout layout = PostageLayout::Piece;
    bool firstClass = false;   // the Entry heading is left out
    int decimals = 3;          // of the postage texts: 4 with permit imprint
    std::vector<PostageLine> lines;
    Amount subtotal = 0;       // the sum of the lines' results
    qint64 pieces = 0;         // the pieces the lines price (each piece once)
};

// The postage table of the sorted mailing in the job tables, for the mail category, weight,
// price category and postage payment of the settings. Bound Printed Matter has no lines. Pieces
// at a level and entry that the category's fixed lines do not name get a line of their own after
// them, so that every valid piece is priced.
PostageTable postageTable(const jobdata::Mailing& mailing, const jobdata::Context& context);

} // namespace reports
