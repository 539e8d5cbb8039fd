#pragma once

// The built-in postage prices and extra-service fees.
//
// Every price the program uses lives in one of the twenty tables below. An entry is the amount in US
// dollars as decimal text (".300", "1.577", "0"); the empty text means no price exists for that
// combination. Readers compute an entry number from the mailing's price category, destination entry,
// sort level, zone or weight and read that one entry, so both the numbering and the texts are fixed.
// The tables are filled once at start-up by PriceTables::loadPriceTables() and only read afterwards.

#include <QString>

#include <vector>

namespace jobdata {

// One table: its entries, and the name an out-of-range read reports (a built-in table carries its
// member's name; a table made elsewhere has none).
struct PriceTable : std::vector<QString> {
    using std::vector<QString>::vector;
    const char* name = "(not a built-in table)";
};

// The twenty tables.
struct PriceTables {
    // Marketing Mail, up to 4 oz (letters, flats) or 3.3 oz (parcels).
    PriceTable mmLetterMachPrices;       // 26: 20*block + 2*entryRow + column (0 mixed AADC, 1 AADC)
    PriceTable mmLetterBarcodedPrices;   // 56: 40*block + 4*entryRow + sortColumn; 12 and 52 full-service discount
    PriceTable mmLetterNonmachPrices;    // 52: 40*block + 4*entryRow + sortColumn
    PriceTable mmFlatNonbarcodedPrices;  // 52: as mmLetterNonmachPrices
    PriceTable mmFlatBarcodedPrices;     // 52: as mmLetterNonmachPrices
    PriceTable mmParcelPrices;           // 52: as mmLetterNonmachPrices
    PriceTable mmOtherParcelPrices;      // 52: as mmLetterNonmachPrices; nonprofit only
    // Marketing Mail heavier pieces: group g = 10*block + kind, entry 7*g + k (k 0-3 piece price by sort
    // column, k 4-6 pound price by entry row); 49 and 119 parcel nonbarcode surcharge.
    PriceTable mmHeavyPrices;            // 126

    // First-Class Mail and First-Class Package Service.
    PriceTable fcLetterPrices;           // 5: 1, 2, 3, 3.5 oz, postcard
    PriceTable fcLetterBarcodedPrices;   // 24: 4*row + sortColumn (rows as fcLetterPrices); 20 full-service discount
    PriceTable fcFlatPresortPrices;      // 13: ounces - 1
    PriceTable fcFlatPrices;             // 56: 4*(ounces - 1) + sortColumn
    PriceTable fcPackagePrices;          // 18: 1..15 oz, 15.999 oz; 16 irregular surcharge; 17 nonbarcode surcharge

    // Parcel Select Lightweight: 7*step + column (steps as fcPackagePrices); 112 IMpb noncompliant fee.
    PriceTable pslwPrices;               // 119

    // Extra services: one fixed entry per fee.
    PriceTable extraServicePrices;       // 56

    // Bound Printed Matter; zone column 1 (zones 1-2) to 7 (zones 8-9), column 0 unused.
    PriceTable bpmNonPresortPrices;      // 240: 8*row + zone, row r for weights up to 1 + r/2 lb
    PriceTable bpmFlatPoundPrices;       // 24: 8*entryRow + zone, per pound
    PriceTable bpmFlatPiecePrices;       // 9: entryRow; 3 full-service discount
    PriceTable bpmParcelPoundPrices;     // 24: 8*entryRow + zone, per pound
    PriceTable bpmParcelPiecePrices;     // 3: entryRow

    // Each loader gives its tables their exact number of entries, all empty, and then fills in the
    // prices. They touch no window, and calling one again simply rebuilds the same content.
    void loadstdltrrates();   // mmLetterMachPrices, mmLetterBarcodedPrices, mmLetterNonmachPrices
    void loadstdnlrates();    // mmFlatNonbarcodedPrices, mmFlatBarcodedPrices, mmParcelPrices, mmOtherParcelPrices
    void loadstdpclbrates();  // mmHeavyPrices
    void loadfcrates();       // fcLetterPrices, fcLetterBarcodedPrices, fcFlatPresortPrices, fcFlatPrices, fcPackagePrices
    void loadltwrates();      // pslwPrices
    void loadextrassrates();  // extraServicePrices
    void loadBpmrates();      // the five bpm tables

    // Runs the seven loaders in start-up order.
    void loadPriceTables();

    PriceTables();
};

// Checked read of one entry. Throws std::out_of_range naming the table when `entry` is outside it.
const QString& priceEntry(const PriceTable& table, int entry);

} // namespace jobdata
