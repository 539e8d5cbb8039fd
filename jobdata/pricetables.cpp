#include "jobdata/pricetables.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace jobdata {


namespace {

// A cell without a price: its entry keeps the empty text.
constexpr const char* dash = nullptr;

// Price category block and destination-entry row, as the entry numbers use them.
enum Block { commercial = 0, nonprofit = 1 };
enum EntryRow { noEntry = 0, dndc = 1, dscf = 2 };

// The kinds of heavy Marketing Mail pieces (kinds 0 and 3 are not used).
enum HeavyKind { flatsBarcoded = 1, lettersNonmach = 2, marketingParcels = 4, otherIrregular = 5, otherMachinable = 6 };

using Cells = std::initializer_list<const char*>;

// Gives the table exactly `count` entries, all empty, dropping whatever an earlier load put there.
void clear(PriceTable& table, int count)
{
    table.assign(static_cast<std::size_t>(count), QString());
}

// Writes the cells to consecutive entries from `first` on; a dash leaves its entry empty. at() makes
// a mistyped entry number fail loudly at start-up rather than write outside the table.
void place(PriceTable& table, int first, Cells cells)
{
    int entry = first;
    for (const char* cell : cells) {
        if (cell != dash)
            table.at(static_cast<std::size_t>(entry)) = QString::fromLatin1(cell);
        ++entry;
    }
}

// Marketing Mail tables with four sort columns: 40 entries per block, 4 per entry row.
void mmRow(PriceTable& table, Block block, EntryRow row, Cells sortColumns)
{
    place(table, 40 * block + 4 * row, sortColumns);
}

// Machinable letters have only the mixed AADC and AADC columns: 20 entries per block, 2 per row.
void mmMachRow(PriceTable& table, Block block, EntryRow row, Cells columns)
{
    place(table, 20 * block + 2 * row, columns);
}

// One heavy-piece group of 7 entries: the piece price by sort column, then the pound price by entry row.
void heavyGroup(PriceTable& table, Block block, HeavyKind kind, Cells piece, Cells pound)
{
    const int first = 7 * (10 * block + kind);
    place(table, first, piece);
    place(table, first + 4, pound);
}

// One weight of the First-Class flat tables: the presort price and the four sort columns.
void fcFlatRow(PriceTables& prices, int ounces, const char* presort, Cells sortColumns)
{
    place(prices.fcFlatPresortPrices, ounces - 1, {presort});
    place(prices.fcFlatPrices, 4 * (ounces - 1), sortColumns);
}

// Bound Printed Matter rows of eight entries: zone columns 1 to 7 (column 0 stays empty).
void bpmZones(PriceTable& table, int row, Cells zones)
{
    place(table, 8 * row + 1, zones);
}

} // namespace

void PriceTables::loadstdltrrates()
{
    clear(mmLetterMachPrices, 26);
    //                          mixed AADC  AADC
    mmMachRow(mmLetterMachPrices, commercial, noEntry, {".300", ".287"});
    mmMachRow(mmLetterMachPrices, commercial, dndc,    {".276", ".263"});
    mmMachRow(mmLetterMachPrices, commercial, dscf,    {dash,   ".256"});
    mmMachRow(mmLetterMachPrices, nonprofit,  noEntry, {".185", ".172"});
    mmMachRow(mmLetterMachPrices, nonprofit,  dndc,    {".161", ".148"});
    mmMachRow(mmLetterMachPrices, nonprofit,  dscf,    {dash,   ".141"});

    clear(mmLetterBarcodedPrices, 56);
    PriceTable& bc = mmLetterBarcodedPrices;
    //                          mixed AADC  AADC    3-digit 5-digit
    mmRow(bc, commercial, noEntry, {".287", ".274", dash, ".251"});
    mmRow(bc, commercial, dndc,    {".263", ".250", dash, ".227"});
    mmRow(bc, commercial, dscf,    {dash,   ".243", dash, ".220"});
    mmRow(bc, nonprofit,  noEntry, {".172", ".159", dash, ".136"});
    mmRow(bc, nonprofit,  dndc,    {".148", ".135", dash, ".112"});
    mmRow(bc, nonprofit,  dscf,    {dash,   ".128", dash, ".105"});
    place(bc, 12, {".001"});  // full-service IMb discount per letter or flat, commercial
    place(bc, 52, {".001"});  // the same, nonprofit

    clear(mmLetterNonmachPrices, 52);
    PriceTable& nm = mmLetterNonmachPrices;
    //                          mixed ADC   ADC     3-digit 5-digit
    mmRow(nm, commercial, noEntry, {".646", ".573", ".550", ".479"});
    mmRow(nm, commercial, dndc,    {".622", ".549", ".526", ".455"});
    mmRow(nm, commercial, dscf,    {dash,   ".542", ".519", ".448"});
    mmRow(nm, nonprofit,  noEntry, {".531", ".458", ".435", ".364"});
    mmRow(nm, nonprofit,  dndc,    {".507", ".434", ".411", ".340"});
    mmRow(nm, nonprofit,  dscf,    {dash,   ".427", ".404", ".333"});
}

void PriceTables::loadstdnlrates()
{
    clear(mmFlatNonbarcodedPrices, 52);
    PriceTable& fn = mmFlatNonbarcodedPrices;
    //                          mixed ADC   ADC     3-digit 5-digit
    mmRow(fn, commercial, noEntry, {".634", ".602", ".550", ".466"});
    mmRow(fn, commercial, dndc,    {".593", ".561", ".509", ".425"});
    mmRow(fn, commercial, dscf,    {dash,   ".549", ".497", ".413"});
    mmRow(fn, nonprofit,  noEntry, {".468", ".436", ".384", ".300"});
    mmRow(fn, nonprofit,  dndc,    {".427", ".395", ".343", ".259"});
    mmRow(fn, nonprofit,  dscf,    {dash,   ".383", ".331", ".247"});

    clear(mmFlatBarcodedPrices, 52);
    PriceTable& fb = mmFlatBarcodedPrices;
    mmRow(fb, commercial, noEntry, {".598", ".567", ".500", ".393"});
    mmRow(fb, commercial, dndc,    {".557", ".526", ".459", ".352"});
    mmRow(fb, commercial, dscf,    {dash,   ".514", ".447", ".340"});
    mmRow(fb, nonprofit,  noEntry, {".432", ".401", ".334", ".227"});
    mmRow(fb, nonprofit,  dndc,    {".391", ".360", ".293", ".186"});
    mmRow(fb, nonprofit,  dscf,    {dash,   ".348", ".281", ".174"});

    clear(mmParcelPrices, 52);
    PriceTable& mp = mmParcelPrices;
    //                          mixed NDC    NDC      SCF     5-digit
    mmRow(mp, commercial, noEntry, {"1.577", "1.243", dash,   dash});
    mmRow(mp, commercial, dndc,    {dash,    "1.193", ".879", ".786"});
    mmRow(mp, commercial, dscf,    {dash,    dash,    ".829", ".736"});
    mmRow(mp, nonprofit,  noEntry, {"1.440", "1.106", dash,   dash});
    mmRow(mp, nonprofit,  dndc,    {dash,    "1.056", ".742", ".649"});
    mmRow(mp, nonprofit,  dscf,    {dash,    dash,    ".692", ".599"});

    // Marketing Mail has no commercial price for other parcels: that block stays empty.
    clear(mmOtherParcelPrices, 52);
    PriceTable& op = mmOtherParcelPrices;
    mmRow(op, nonprofit,  noEntry, {"1.637", "1.387", dash,   dash});
    mmRow(op, nonprofit,  dndc,    {dash,    "1.336", ".955", ".793"});
    mmRow(op, nonprofit,  dscf,    {dash,    dash,    ".901", ".739"});
}

void PriceTables::loadstdpclbrates()
{
    clear(mmHeavyPrices, 126);
    // Other parcels exist only in the nonprofit block; kinds 0 and 3 are not used.
    //                                          piece: col 0   col 1    col 2   col 3     pound: None  DNDC    DSCF
    heavyGroup(mmHeavyPrices, commercial, flatsBarcoded,    {".374",  ".343",  ".276", ".169"}, {".894",  ".731", ".683"});
    heavyGroup(mmHeavyPrices, commercial, lettersNonmach,   {".410",  ".378",  ".326", ".242"}, {".894",  ".731", ".683"});
    heavyGroup(mmHeavyPrices, commercial, marketingParcels, {"1.340", "1.006", ".692", ".599"}, {"1.150", ".905", ".663"});
    heavyGroup(mmHeavyPrices, nonprofit,  flatsBarcoded,    {".241",  ".210",  ".143", ".036"}, {".764",  ".601", ".553"});
    heavyGroup(mmHeavyPrices, nonprofit,  lettersNonmach,   {".277",  ".245",  ".193", ".109"}, {".764",  ".601", ".553"});
    heavyGroup(mmHeavyPrices, nonprofit,  marketingParcels, {"1.246", ".912",  ".598", ".505"}, {".941",  ".696", ".454"});
    heavyGroup(mmHeavyPrices, nonprofit,  otherIrregular,   {"1.419", "1.169", ".788", ".626"}, {"1.057", ".812", ".549"});
    heavyGroup(mmHeavyPrices, nonprofit,  otherMachinable,  {"1.308", ".912",  dash,   ".626"}, {"1.057", ".812", ".549"});
    place(mmHeavyPrices, 49, {".058"});   // parcel nonbarcode surcharge per piece, commercial
    place(mmHeavyPrices, 119, {".058"});  // the same, nonprofit
}

void PriceTables::loadfcrates()
{
    clear(fcLetterPrices, 5);
    //                       1 oz    2 oz    3 oz    3.5 oz  postcard
    place(fcLetterPrices, 0, {".458", ".458", ".458", ".458", ".280"});

    clear(fcLetterBarcodedPrices, 24);
    PriceTable& lb = fcLetterBarcodedPrices;
    //                 mixed AADC  AADC    3-digit 5-digit
    place(lb, 4 * 0, {".424", ".408", dash, ".378"});  // 1 oz
    place(lb, 4 * 1, {".424", ".408", dash, ".378"});  // 2 oz
    place(lb, 4 * 2, {".424", ".408", dash, ".378"});  // 3 oz
    place(lb, 4 * 3, {".424", ".408", dash, ".378"});  // 3.5 oz
    place(lb, 4 * 4, {".274", ".268", dash, ".257"});  // postcard
    place(lb, 20, {".003"});  // full-service IMb discount per card, letter or flat

    clear(fcFlatPresortPrices, 13);
    clear(fcFlatPrices, 56);
    //     oz  presort     mixed ADC ADC      3-digit  5-digit
    fcFlatRow(*this, 1,  ".799",  {".705",  ".632",  ".593",  ".474"});
    fcFlatRow(*this, 2,  "1.009", {".915",  ".842",  ".803",  ".684"});
    fcFlatRow(*this, 3,  "1.219", {"1.125", "1.052", "1.013", ".894"});
    fcFlatRow(*this, 4,  "1.429", {"1.335", "1.262", "1.223", "1.104"});
    fcFlatRow(*this, 5,  "1.639", {"1.545", "1.472", "1.433", "1.314"});
    fcFlatRow(*this, 6,  "1.849", {"1.755", "1.682", "1.643", "1.524"});
    fcFlatRow(*this, 7,  "2.059", {"1.965", "1.892", "1.853", "1.734"});
    fcFlatRow(*this, 8,  "2.269", {"2.175", "2.102", "2.063", "1.944"});
    fcFlatRow(*this, 9,  "2.479", {"2.385", "2.312", "2.273", "2.154"});
    fcFlatRow(*this, 10, "2.689", {"2.595", "2.522", "2.483", "2.364"});
    fcFlatRow(*this, 11, "2.899", {"2.805", "2.732", "2.693", "2.574"});
    fcFlatRow(*this, 12, "3.109", {"3.015", "2.942", "2.903", "2.784"});
    fcFlatRow(*this, 13, "3.319", {"3.225", "3.152", "3.113", "2.994"});

    clear(fcPackagePrices, 18);
    //                        1 oz    2 oz    3 oz    4 oz
    place(fcPackagePrices, 0,  {"2.66", "2.66", "2.66", "2.66"});
    //                        5 oz    6 oz    7 oz    8 oz
    place(fcPackagePrices, 4,  {"2.79", "2.92", "3.05", "3.18"});
    //                        9 oz    10 oz   11 oz   12 oz
    place(fcPackagePrices, 8,  {"3.34", "3.50", "3.66", "3.82"});
    //                        13 oz   14 oz   15 oz   15.999 oz
    place(fcPackagePrices, 12, {"4.10", "4.38", "4.66", "4.94"});
    place(fcPackagePrices, 16, {".20"});  // irregular parcel surcharge
    place(fcPackagePrices, 17, {".20"});  // parcel nonbarcode surcharge
}

void PriceTables::loadltwrates()
{
    clear(pslwPrices, 119);
    // Columns: MNDC/None, NDC/None, NDC/DNDC, SCF/DNDC, SCF/DSCF, 5-digit/DNDC, 5-digit/DSCF.
    const auto step = [this](int s, Cells columns) { place(pslwPrices, 7 * s, columns); };
    step(0,  {"3.22", "2.90", "2.62", "2.27", "1.86", "1.84", "1.68"});  // 1 oz
    step(1,  {"3.22", "2.90", "2.62", "2.27", "1.86", "1.84", "1.68"});  // 2 oz
    step(2,  {"3.22", "2.90", "2.62", "2.27", "1.86", "1.84", "1.68"});  // 3 oz
    step(3,  {"3.22", "2.90", "2.62", "2.27", "1.86", "1.84", "1.68"});  // 4 oz
    step(4,  {"3.40", "3.07", "2.71", "2.39", "1.97", "1.95", "1.75"});  // 5 oz
    step(5,  {"3.52", "3.18", "2.80", "2.51", "2.08", "2.06", "1.82"});  // 6 oz
    step(6,  {"3.64", "3.29", "2.89", "2.63", "2.19", "2.17", "1.89"});  // 7 oz
    step(7,  {"3.76", "3.40", "2.98", "2.75", "2.30", "2.28", "1.96"});  // 8 oz
    step(8,  {"3.88", "3.51", "3.09", "2.87", "2.41", "2.39", "2.03"});  // 9 oz
    step(9,  {"4.00", "3.62", "3.20", "2.99", "2.52", "2.50", "2.10"});  // 10 oz
    step(10, {"4.12", "3.73", "3.31", "3.11", "2.63", "2.61", "2.17"});  // 11 oz
    step(11, {"4.24", "3.84", "3.42", "3.23", "2.74", "2.72", "2.24"});  // 12 oz
    step(12, {"4.36", "3.95", "3.55", "3.35", "2.85", "2.83", "2.31"});  // 13 oz
    step(13, {"4.48", "4.06", "3.68", "3.47", "2.96", "2.94", "2.38"});  // 14 oz
    step(14, {"4.60", "4.17", "3.81", "3.59", "3.07", "3.05", "2.45"});  // 15 oz
    step(15, {"4.72", "4.28", "3.94", "3.71", "3.18", "3.16", "2.52"});  // 15.999 oz
    place(pslwPrices, 112, {".20"});  // IMpb noncompliant fee per piece
}

void PriceTables::loadextrassrates()
{
    clear(extraServicePrices, 56);
    PriceTable& es = extraServicePrices;
    place(es, 0,  {"3.45"});   // Certified Mail
    place(es, 1,  {"8.55"});   // Certified Mail with restricted delivery
    place(es, 8,  {"2.10"});   // insurance, value up to $50
    place(es, 9,  {"2.70"});   // insurance, up to $100
    place(es, 10, {"3.40"});   // insurance, up to $200
    place(es, 11, {"4.50"});   // insurance, up to $300
    place(es, 12, {"5.65"});   // insurance, up to $400
    place(es, 13, {"6.80"});   // insurance, up to $500
    place(es, 14, {"9.15"});   // insurance, up to $600
    place(es, 15, {"1.30"});   // insurance, each additional $100
    place(es, 16, {"5.05"});   // restricted delivery
    place(es, 24, {"2.75"});   // return receipt
    place(es, 25, {"1.50"});   // return receipt, electronic
    place(es, 26, {"4.20"});   // return receipt for merchandise
    place(es, 32, {"2.55"});   // signature confirmation
    place(es, 40, {"11.90"});  // Registered Mail, value $0
    place(es, 41, {"12.60"});  // Registered Mail, up to $100
    place(es, 42, {"14.55"});  // Registered Mail, up to $500
    place(es, 43, {"16.15"});  // Registered Mail, up to $1000
    place(es, 44, {"1.60"});   // Registered Mail, each additional $1000
    place(es, 48, {".39"});    // USPS Tracking, Marketing Mail
}

void PriceTables::loadBpmrates()
{
    // Nonpresorted parcels: row r for weights up to 1 + r/2 pounds. Half-pound rows run to 5 pounds;
    // above that only whole pounds have prices and the odd rows stay empty.
    clear(bpmNonPresortPrices, 240);
    PriceTable& np = bpmNonPresortPrices;
    //          row  zones 1-2 zone 3  zone 4  zone 5  zone 6  zone 7  zones 8-9
    bpmZones(np, 0,  {"2.58", "2.64", "2.70", "2.79", "2.91", "2.97", "3.18"});   // 1 lb
    bpmZones(np, 1,  {"2.62", "2.69", "2.74", "2.84", "2.97", "3.04", "3.28"});   // 1.5 lb
    bpmZones(np, 2,  {"2.70", "2.78", "2.86", "2.98", "3.14", "3.22", "3.50"});   // 2 lb
    bpmZones(np, 3,  {"2.82", "2.92", "3.02", "3.17", "3.37", "3.47", "3.82"});   // 2.5 lb
    bpmZones(np, 4,  {"2.95", "3.07", "3.19", "3.37", "3.61", "3.73", "4.16"});   // 3 lb
    bpmZones(np, 5,  {"3.08", "3.22", "3.36", "3.57", "3.85", "3.99", "4.50"});   // 3.5 lb
    bpmZones(np, 6,  {"3.20", "3.36", "3.52", "3.76", "4.08", "4.24", "4.82"});   // 4 lb
    bpmZones(np, 7,  {"3.32", "3.50", "3.68", "3.95", "4.31", "4.49", "5.14"});   // 4.5 lb
    bpmZones(np, 8,  {"3.44", "3.64", "3.84", "4.14", "4.54", "4.74", "5.46"});   // 5 lb
    bpmZones(np, 10, {"3.69", "3.93", "4.17", "4.54", "5.03", "5.27", "6.13"});   // 6 lb
    bpmZones(np, 12, {"3.94", "4.22", "4.50", "4.93", "5.51", "5.79", "6.79"});   // 7 lb
    bpmZones(np, 14, {"4.18", "4.50", "4.82", "5.32", "5.98", "6.30", "7.44"});   // 8 lb
    bpmZones(np, 16, {"4.43", "4.80", "5.17", "5.73", "6.47", "6.84", "8.13"});   // 9 lb
    bpmZones(np, 18, {"4.67", "5.08", "5.49", "6.11", "6.93", "7.34", "8.77"});   // 10 lb
    bpmZones(np, 20, {"4.93", "5.39", "5.85", "6.53", "7.44", "7.90", "9.49"});   // 11 lb
    bpmZones(np, 22, {"5.17", "5.67", "6.17", "6.91", "7.90", "8.40", "10.13"});  // 12 lb
    bpmZones(np, 24, {"5.41", "5.95", "6.49", "7.29", "8.36", "8.90", "10.77"});  // 13 lb
    bpmZones(np, 26, {"5.67", "6.25", "6.83", "7.69", "8.84", "9.42", "11.44"});  // 14 lb
    bpmZones(np, 28, {"5.91", "6.53", "7.15", "8.07", "9.31", "9.93", "12.09"});  // 15 lb

    // Presorted pound prices: "0" is a price of zero, not a missing price.
    clear(bpmFlatPoundPrices, 24);
    //                               zones 1-2 zone 3  zone 4  zone 5  zone 6  zone 7  zones 8-9
    bpmZones(bpmFlatPoundPrices, noEntry, {".138", ".149", ".202", ".257", ".329", ".372", ".500"});
    bpmZones(bpmFlatPoundPrices, dndc,    {".064", ".099", ".126", ".226", "0",    "0",    "0"});
    bpmZones(bpmFlatPoundPrices, dscf,    {".037", "0",    "0",    "0",    "0",    "0",    "0"});

    clear(bpmParcelPoundPrices, 24);
    bpmZones(bpmParcelPoundPrices, noEntry, {".187", ".223", ".271", ".334", ".409", ".471", ".616"});
    bpmZones(bpmParcelPoundPrices, dndc,    {".101", ".131", ".178", ".248", "0",    "0",    "0"});
    bpmZones(bpmParcelPoundPrices, dscf,    {".073", "0",    "0",    "0",    "0",    "0",    "0"});

    //                                   None     DNDC     DSCF    full-service IMb discount
    clear(bpmFlatPiecePrices, 9);
    place(bpmFlatPiecePrices, noEntry,   {"1.230", "1.128", ".682", ".001"});
    clear(bpmParcelPiecePrices, 3);
    place(bpmParcelPiecePrices, noEntry, {"1.469", "1.367", ".921"});
}

PriceTables::PriceTables()
{
    // Each table is named after its member: an entry out of range is a fault of the program, and
    // the message names the table it read.
    mmLetterMachPrices.name = "mmLetterMachPrices";
    mmLetterBarcodedPrices.name = "mmLetterBarcodedPrices";
    mmLetterNonmachPrices.name = "mmLetterNonmachPrices";
    mmFlatNonbarcodedPrices.name = "mmFlatNonbarcodedPrices";
    mmFlatBarcodedPrices.name = "mmFlatBarcodedPrices";
    mmParcelPrices.name = "mmParcelPrices";
    mmOtherParcelPrices.name = "mmOtherParcelPrices";
    mmHeavyPrices.name = "mmHeavyPrices";
    fcLetterPrices.name = "fcLetterPrices";
    fcLetterBarcodedPrices.name = "fcLetterBarcodedPrices";
    fcFlatPresortPrices.name = "fcFlatPresortPrices";
    fcFlatPrices.name = "fcFlatPrices";
    fcPackagePrices.name = "fcPackagePrices";
    pslwPrices.name = "pslwPrices";
    extraServicePrices.name = "extraServicePrices";
    bpmNonPresortPrices.name = "bpmNonPresortPrices";
    bpmFlatPoundPrices.name = "bpmFlatPoundPrices";
    bpmFlatPiecePrices.name = "bpmFlatPiecePrices";
    bpmParcelPoundPrices.name = "bpmParcelPoundPrices";
    bpmParcelPiecePrices.name = "bpmParcelPiecePrices";
}

void PriceTables::loadPriceTables()
{
    loadstdltrrates();
    loadstdnlrates();
    loadstdpclbrates();
    loadfcrates();
    loadltwrates();
    loadextrassrates();
    loadBpmrates();
}


const QString& priceEntry(const PriceTable& table, int entry)
{
    if (entry < 0 || static_cast<std::size_t>(entry) >= table.size())
        throw std::out_of_range("Price table " + std::string(table.name) + " has no entry "
                                + std::to_string(entry) + "; it holds " + std::to_string(table.size())
                                + " entries.");
    return table[static_cast<std::size_t>(entry)];
}

} // namespace jobdata
