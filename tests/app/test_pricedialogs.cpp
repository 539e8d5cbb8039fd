// The price dialogs of the Postage Prices menu: every cell against the table entry it shows, the
// gaps where a price does not exist, the captions, nothing clipped, and paging between the two
// Marketing Mail dialogs.
#include "app/commands.h"
#include "app/mainwindow.h"
#include "app/pricedialogs.h"
#include "app/ratedlog1.h"
#include "app/ratedlog2.h"
#include "app/ratedlogb.h"
#include "app/ratedlogf.h"
#include "app/ratedlogltw.h"
#include "app/ratedlogservices.h"
#include "jobdata/context.h"
#include "jobdata/pricetables.h"
#include "jobdata/runstate.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using jobdata::PriceTable;

namespace {

// What a cell must show: entry `entry` of `table`. The name is "<half>|<part>|<row>|<column>",
// the captions the user reads beside and above the cell.
struct Expected {
    QString name;
    // Points into the PriceTables handed to the builder and owns nothing, so a list of expected
    // cells is usable just as long as those tables live.
    const PriceTable* table;
    int entry;
};
using ExpectedCells = std::vector<Expected>;

// The cells of a grid: rows by their captions, columns by caption and the table column they show,
// entry = first + rowStride * row + column.
void addGrid(ExpectedCells& cells, const QString& half, const QString& part, const QStringList& rows,
             const std::vector<std::pair<QString, int>>& columns, const PriceTable& table, int first, int rowStride)
{
    // Row and column captions become the cell's name while their positions become the entry: with
    // first 40, rowStride 4, row 2 and column index 3 the cell must show entry 40 + 8 + 3 = 51. A
    // grid of one row can pass a stride of 0, since r stays 0.
    for (int r = 0; r < rows.size(); ++r)
        for (const auto& [column, index] : columns)
            cells.push_back({half + '|' + part + '|' + rows[r] + '|' + column, &table, first + rowStride * r + index});
}

// For a price that has a caption beside it but none above. The name still ends in '|', leaving the
// column empty, because the caption test splits names at '|' and requires exactly four parts.
void addSingle(ExpectedCells& cells, const QString& half, const QString& part, const QString& row,
               const PriceTable& table, int entry)
{
    cells.push_back({half + '|' + part + '|' + row + '|', &table, entry});
}

// The order matters: the position of a caption is the row number that addGrid multiplies by the
// stride, so None, DNDC and DSCF have to stand as the table rows do.
const QStringList entryRows{"None", "DNDC", "DSCF"};

// Builds both halves in one loop: b shifts the first entry of each table, by 20 where a row has
// two columns and by 40 where it has four. Entries that are empty in the table are listed as well;
// the test that reads the list turns those into expected gaps.
ExpectedCells lightweightCells(const jobdata::PriceTables& prices)
{
    ExpectedCells cells;
    for (int b = 0; b < 2; ++b) {
        const QString half = b == 0 ? "commercial" : "nonprofit";
        // Two columns per row, hence stride 2 and halves that lie 20 apart: nonprofit, DSCF, AADC
        // is 20 + 2 * 2 + 1 = entry 25.
        addGrid(cells, half, "Letter/Machinable", entryRows, {{"Mixed", 0}, {"AADC", 1}}, prices.mmLetterMachPrices,
                20 * b, 2);
        // No 3-digit column for barcoded letters.
        addGrid(cells, half, "Letter/Barcoded", entryRows, {{"Mixed", 0}, {"AADC", 1}, {"5-dg", 3}},
                prices.mmLetterBarcodedPrices, 40 * b, 4);
        // Unlike the barcoded grid this one has all four columns, so the indexes run from 0 to 3
        // without a gap. Nonprofit, None, 3-dg is 40 + 0 + 2 = entry 42.
        addGrid(cells, half, "Letter/Nonmachinable", entryRows, {{"Mixed", 0}, {"AADC", 1}, {"3-dg", 2}, {"5-dg", 3}},
                prices.mmLetterNonmachPrices, 40 * b, 4);
        // The discount sits right behind the three rows of four barcoded prices (entries 0 to 11),
        // at 12 for commercial and 52 for nonprofit.
        addSingle(cells, half, "Letter", "Discount for Full Service IMBs (Letters or Flats):",
                  prices.mmLetterBarcodedPrices, 12 + 40 * b);
        // Both lists use the same four indexes and differ in the captions alone: flats are headed
        // ADC and 3-dg where parcels are headed NDC and SCF.
        const std::vector<std::pair<QString, int>> adc{{"Mixed", 0}, {"ADC", 1}, {"3-dg", 2}, {"5-dg", 3}};
        const std::vector<std::pair<QString, int>> ndc{{"Mixed", 0}, {"NDC", 1}, {"SCF", 2}, {"5-dg", 3}};
        addGrid(cells, half, "Flat/Nonbarcoded", entryRows, adc, prices.mmFlatNonbarcodedPrices, 40 * b, 4);
        addGrid(cells, half, "Flat/Barcoded", entryRows, adc, prices.mmFlatBarcodedPrices, 40 * b, 4);
        addGrid(cells, half, "Parcel/Marketing Parcels", entryRows, ndc, prices.mmParcelPrices, 40 * b, 4);
        // Irregular parcels are expected in the nonprofit half alone, which is why the first entry
        // is a plain 40 instead of 40 * b. A commercial cell in this panel would fail the
        // comparison of names.
        if (b == 1)
            addGrid(cells, half, "Parcel/Irregular Parcels", entryRows, ndc, prices.mmOtherParcelPrices, 40, 4);
        // This surcharge comes from the table of the heavier pieces even in the lightweight
        // dialog: entry 49 for commercial, 119 for nonprofit. heavierCells expects the same two
        // entries, so both dialogs have to agree on it.
        addSingle(cells, half, "Parcel", "Parcel Nonbarcode Surcharge:", prices.mmHeavyPrices, 49 + 70 * b);
    }
    return cells;
}

// Nearly everything here comes from one table, laid out as short runs of entries, so the grids
// have a single row and a stride of 0. A run of four piece prices is followed directly by its
// three pound prices, for example 7 to 10 and then 11 to 13.
ExpectedCells heavierCells(const jobdata::PriceTables& prices)
{
    ExpectedCells cells;
    const std::vector<std::pair<QString, int>> pound{{"None", 0}, {"DNDC", 1}, {"DSCF", 2}};
    const std::vector<std::pair<QString, int>> adc{{"Mixed", 0}, {"ADC", 1}, {"3-dg", 2}, {"5-dg", 3}};
    const std::vector<std::pair<QString, int>> ndc{{"Mixed", 0}, {"NDC", 1}, {"SCF", 2}, {"5-dg", 3}};
    const PriceTable& heavy = prices.mmHeavyPrices;
    for (int b = 0; b < 2; ++b) {
        const QString half = b == 0 ? "commercial" : "nonprofit";
        // The nonprofit runs repeat the commercial ones 70 entries later. Letter, Nonmachinable,
        // DSCF is thus entry 18 + 2 = 20 for commercial and 90 for nonprofit.
        const int o = 70 * b;
        addGrid(cells, half, "Letter", {"Nonmachinable"}, adc, heavy, 14 + o, 0);
        addGrid(cells, half, "Letter", {"Nonmachinable"}, pound, heavy, 18 + o, 0);
        addSingle(cells, half, "Letter", "Discount for Full Service IMBs (Letters or Flats):",
                  prices.mmLetterBarcodedPrices, 12 + 40 * b);
        // Reads the same four entries as the nonmachinable letters above, so one price is expected
        // in two panels. No pound cells are listed for this row, and a dialog that showed them
        // would fail.
        addGrid(cells, half, "Flat", {"Nonbarcoded"}, adc, heavy, 14 + o, 0);
        addGrid(cells, half, "Flat", {"Barcoded"}, adc, heavy, 7 + o, 0);
        addGrid(cells, half, "Flat", {"Barcoded"}, pound, heavy, 11 + o, 0);
        // The row has no caption, which leaves the third part of the name empty, as in
        // "commercial|Marketing Parcels||Mixed". The empty string must still be passed as one row,
        // because an empty list would add no cells.
        addGrid(cells, half, "Marketing Parcels", {""}, ndc, heavy, 28 + o, 0);
        addGrid(cells, half, "Marketing Parcels", {""}, pound, heavy, 32 + o, 0);
        addSingle(cells, half, "Marketing Parcels", "Parcel Nonbarcode Surcharge:", heavy, 49 + o);
    }
    // Index 2 is left out: the machinable row reads entries 112, 113 and 115, and an SCF cell must
    // not appear. These last panels exist for nonprofit alone, so their entries are fixed numbers
    // without the offset o.
    addGrid(cells, "nonprofit", "Other Parcels", {"Machinable"}, {{"Mixed", 0}, {"NDC", 1}, {"5-dg", 3}}, heavy, 112, 0);
    addGrid(cells, "nonprofit", "Other Parcels", {"Irregular"}, ndc, heavy, 105, 0);
    addGrid(cells, "nonprofit", "Other Parcels", {"Irregular"}, pound, heavy, 109, 0);
    return cells;
}

// Both ends are included: numbers(1, 13) gives 13 captions, "1" to "13". If last is below first
// the list is empty and a grid built from it has no cells.
QStringList numbers(int first, int last)
{
    QStringList texts;
    for (int n = first; n <= last; ++n)
        texts.append(QString::number(n));
    return texts;
}

// The halves do not apply here, so names start with an empty first part, as in "|Letter|3.5|AADC".
// Postcard prices stand behind the letter prices in both letter tables: entry 4 follows four
// presort rows, and entries 16 to 19 follow four barcoded rows of four.
ExpectedCells firstClassCells(const jobdata::PriceTables& prices)
{
    ExpectedCells cells;
    addGrid(cells, "", "Postcard", {""}, {{"Presort", 0}}, prices.fcLetterPrices, 4, 0);
    addGrid(cells, "", "Postcard", {""}, {{"Mixed", 0}, {"AADC", 1}, {"5-dg", 3}}, prices.fcLetterBarcodedPrices, 16,
            0);
    const QStringList letterRows{"1", "2", "3", "3.5"};
    // One price per row makes the stride 1. The half-ounce-like caption "3.5" is simply the fourth
    // row, r = 3, so its presort price is entry 3 and its AADC price in the barcoded table below
    // is 4 * 3 + 1 = entry 13.
    addGrid(cells, "", "Letter", letterRows, {{"Presort", 0}}, prices.fcLetterPrices, 0, 1);
    addGrid(cells, "", "Letter", letterRows, {{"Mixed", 0}, {"AADC", 1}, {"5-dg", 3}}, prices.fcLetterBarcodedPrices,
            0, 4);
    // Thirteen rows, one presort entry each. The second grid shares these row captions but has
    // four entries per row, so row 13 under 3-dg is 4 * 12 + 2 = entry 50.
    addGrid(cells, "", "Flat", numbers(1, 13), {{"Presort", 0}}, prices.fcFlatPresortPrices, 0, 1);
    addGrid(cells, "", "Flat", numbers(1, 13), {{"Mixed", 0}, {"ADC", 1}, {"3-dg", 2}, {"5-dg", 3}},
            prices.fcFlatPrices, 0, 4);
    // The caption "15.999" is appended as a sixteenth row and reads entry 15. The two surcharges
    // follow it in the same table, at 16 and 17. The column caption is empty, so names end in '|'
    // although a grid makes them.
    addGrid(cells, "", "Package", numbers(1, 15) << "15.999", {{"", 0}}, prices.fcPackagePrices, 0, 1);
    addSingle(cells, "", "", "Discount for Full Service IMBs: (cards/letters/flats)", prices.fcLetterBarcodedPrices,
              20);
    addSingle(cells, "", "", "Parcel Nonbarcode Surcharge:", prices.fcPackagePrices, 17);
    addSingle(cells, "", "", "Irregular Parcel Surcharge:", prices.fcPackagePrices, 16);
    return cells;
}

ExpectedCells servicesCells(const jobdata::PriceTables& prices)
{
    ExpectedCells cells;
    const PriceTable& es = prices.extraServicePrices;
    // The rows are listed by caption with explicit entries because the table order is not that of
    // the dialog: Return Receipt is 24 and its electronic form 25, while the merchandise row
    // between them on this list is 26.
    const std::vector<std::pair<QString, int>> confirmation{
        {"Certified Mail:", 0},         {"Certified Mail, Restricted Delivery:", 1},
        {"Return Receipt:", 24},        {"Rtn. Rcpt. for Merchandise:", 26},
        {"Rtn. Rcpt. Electronic:", 25}, {"Restricted Delivery:", 16},
        {"Signature Confirmation:", 32}, {"USPS Tracking - Marketing Mail: (free for other classes)", 48}};
    for (const auto& [row, entry] : confirmation)
        addSingle(cells, "", "Confirmation", row, es, entry);
    // Eight consecutive entries from 8 on, so the order of the captions decides which fee is
    // expected: "$50" is entry 8 and "Each additional $100" is 8 + 7 = 15.
    const QStringList insurance{"$50", "$100", "$200", "$300", "$400", "$500", "$600", "Each additional $100"};
    for (int i = 0; i < insurance.size(); ++i)
        addSingle(cells, "", "Insurance", insurance[i], es, 8 + i);
    // The same scheme from entry 40 on: "$1000" is the fourth caption, entry 43, and "Each
    // additional $1000" is entry 44.
    const QStringList registered{"$0", "$100", "$500", "$1000", "Each additional $1000"};
    for (int i = 0; i < registered.size(); ++i)
        addSingle(cells, "", "Registered Mail", registered[i], es, 40 + i);
    return cells;
}

// Four panels share one table whose rows hold seven prices; each panel picks its own columns, so
// the stride is 7 and the first entry 0 throughout. Row 8 of the SCF panel under DNDC is 7 * 7 + 3
// = entry 52.
ExpectedCells lightweightParcelCells(const jobdata::PriceTables& prices)
{
    ExpectedCells cells;
    // The table's columns: 0 MNDC/None, 1 NDC/None, 2 NDC/DNDC, 3 SCF/DNDC, 4 SCF/DSCF, 5 5-digit/DNDC,
    // 6 5-digit/DSCF.
    const QStringList steps = numbers(1, 15) << "15.999";
    // Captions here run from DSCF to DNDC while the table columns run the other way, which is why
    // the indexes fall from 6 to 5. Swapping the pair's numbers would still find both cells but
    // with each other's price.
    addGrid(cells, "", "5-Digit", steps, {{"DSCF", 6}, {"DNDC", 5}}, prices.pslwPrices, 0, 7);
    addGrid(cells, "", "SCF", steps, {{"DSCF", 4}, {"DNDC", 3}}, prices.pslwPrices, 0, 7);
    addGrid(cells, "", "NDC", steps, {{"DNDC", 2}, {"None", 1}}, prices.pslwPrices, 0, 7);
    addGrid(cells, "", "MNDC", steps, {{"None", 0}}, prices.pslwPrices, 0, 7);
    // Sixteen rows of seven prices fill entries 0 to 111, and the fee comes directly after them.
    addSingle(cells, "", "", "IMpb Noncompliant Fee:", prices.pslwPrices, 112);
    return cells;
}

ExpectedCells boundPrintedMatterCells(const jobdata::PriceTables& prices)
{
    ExpectedCells cells;
    // The zone indexes begin at 1, so no cell is expected for entry 0 of a table row. A row is
    // eight entries wide, counted with that first one.
    const std::vector<std::pair<QString, int>> zones{{"1-2", 1}, {"3", 2}, {"4", 3}, {"5", 4},
                                                     {"6", 5},   {"7", 6}, {"8-9", 7}};
    // Half pounds to 5 lb are table rows 0 to 8; whole pounds above are rows 10, 12, ..., 28.
    const QStringList halfPounds{"1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5"};
    // Nine rows with stride 8 cover table rows 0 to 8: 5 lb in zone 4 is 8 * 8 + 3 = entry 67.
    addGrid(cells, "", "Non-Presorted", halfPounds, zones, prices.bpmNonPresortPrices, 0, 8);
    // A stride of 16 steps over every second table row, since one row is 8 entries. The first is
    // row 10, entry 80; 15 lb is r = 9, 80 + 144 = 224, which is row 28, and zone 4 there is entry
    // 227.
    addGrid(cells, "", "Non-Presorted", numbers(6, 15), zones, prices.bpmNonPresortPrices, 80, 16);
    const std::vector<std::pair<QString, int>> entries{{"None", 0}, {"DNDC", 1}, {"DSCF", 2}};
    addGrid(cells, "", "Piece Prices/Flats", {""}, entries, prices.bpmFlatPiecePrices, 0, 0);
    addGrid(cells, "", "Piece Prices/Parcels", {""}, entries, prices.bpmParcelPiecePrices, 0, 0);
    const QStringList poundZones{"1 or 2", "3", "4", "5", "6", "7", "8 or 9"};
    // The tables go in as pointers so that the pairs refer to the caller's tables. The expected
    // cells keep those addresses, and a copy made for the loop would be gone by the time they are
    // read.
    for (const auto& [part, table] : {std::pair{QString("Plus Pound Prices/Flats"), &prices.bpmFlatPoundPrices},
                                      std::pair{QString("Plus Pound Prices/Parcels"), &prices.bpmParcelPoundPrices}}) {
        // Here the rows are zones and the columns are entry levels, each level being a run of
        // consecutive entries: None takes 1 to 7, one per zone.
        addGrid(cells, "", part, poundZones, {{"None", 1}}, *table, 0, 1);
        // DNDC prices are expected for the first four captions only, entries 9 to 12, so "5" reads
        // 3 + 9 = 12 and "6" must have no cell.
        addGrid(cells, "", part, poundZones.mid(0, 4), {{"DNDC", 9}}, *table, 0, 1);
        // DSCF is expected for "1 or 2" alone, entry 17.
        addGrid(cells, "", part, poundZones.mid(0, 1), {{"DSCF", 17}}, *table, 0, 1);
    }
    // Follows the three flat piece prices, which are entries 0 to 2 of the same table.
    addSingle(cells, "", "", "Discount for Full Service IMBs (flats only - per piece):", prices.bpmFlatPiecePrices,
              3);
    return cells;
}

// The cells the user sees, by name.
std::map<QString, QLineEdit*> shownCells(QWidget* dialog)
{
    std::map<QString, QLineEdit*> cells;
    // isVisibleTo(dialog) asks whether the cell would be seen if the dialog were shown. That lets
    // tests call FormShow() without opening a window and still tell hidden cells from visible
    // ones; isVisible() would be false for all of them.
    for (QLineEdit* cell : dialog->findChildren<QLineEdit*>())
        if (cell->isVisibleTo(dialog))
            cells[cell->objectName()] = cell;
    return cells;
}

// Looks at direct children of the cell's parent alone, because the callers compare geometries and
// those are relative to the parent. One matching label is enough; hidden labels do not count.
bool hasLabel(QWidget* parent, const std::function<bool(const QLabel*)>& matches)
{
    for (const QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->isVisibleTo(parent->window()) && matches(label))
            return true;
    return false;
}

// Gives every test freshly loaded prices and its own main window. The members are constructed in
// declaration order before the constructor body runs, so the home directory object is there before
// the window, and tests may change prices without affecting the next one.
struct PriceDialogs : ::testing::Test {
    PriceDialogs()
    {
        prices.loadPriceTables();
        // The menu items show the test's prices; afterwards those of the program again.
        app::installPriceCommands(prices);
    }
    ~PriceDialogs() override
    {
        // The destructor body runs before the members are destroyed, so the commands are given up
        // while prices and window still exist. Five commands serve six dialogs: the heavier pieces
        // are reached through MarketingRates.
        for (const app::CommandId id : {app::CommandId::MarketingRates, app::CommandId::FirstClassRates,
                                        app::CommandId::BoundPrintedMatterRates,
                                        app::CommandId::ParcelSelectLightweightRates, app::CommandId::ExtraServicesPrices})
            app::setCommandHandler(id, nullptr);
    }
    // Declared first and therefore destroyed last, after the window whose menu items show these
    // prices.
    jobdata::PriceTables prices;
    testsupport::TempHome home;
    app::TMainWindow window;
};

// One row per dialog, so the tests that walk the list cover a new dialog as soon as it is added
// with its form name, its expected cells and its heading.
struct DialogCase {
    const char* form;
    // The functions return pointers to different dialog classes; std::function converts them to
    // the common base, which lets one table hold them all.
    std::function<app::TPriceDlog*(const jobdata::PriceTables&)> dialog;
    std::function<ExpectedCells(const jobdata::PriceTables&)> cells;
    const char* heading;
};

const DialogCase dialogCases[] = {
    {"rateDlog1", app::rateDlog1, lightweightCells,
     "Marketing Mail Postage Prices - Lightweight Pieces"},
    {"rateDlog2", app::rateDlog2, heavierCells, "Marketing Mail Postage Prices - Heavier Pieces"},
    {"rateDlogf", app::rateDlogf, firstClassCells, "First Class Presort Postage Prices"},
    {"rateDlogServices", app::rateDlogServices, servicesCells, "Prices for Extra Parcel Services"},
    {"rateDlogLtw", app::rateDlogLtw, lightweightParcelCells,
     "Parcel Select Lightweight Postage Prices"},
    {"rateDlogb", app::rateDlogb, boundPrintedMatterCells, "Bound Printed Matter Postage Prices"},
};

} // namespace

// Checks in both directions: each expected entry with a price must have a cell with that text, and
// the final comparison of names catches cells that nobody expected.
TEST_F(PriceDialogs, EveryCellShowsItsOwnEntryAndEveryPriceHasOneCell)
{
    for (const DialogCase& c : dialogCases) {
        SCOPED_TRACE(c.form);
        app::TPriceDlog* dialog = c.dialog(prices);
        ASSERT_EQ(dialog->objectName(), c.form);
        dialog->show();
        EXPECT_EQ(dialog->Heading->text(), c.heading);
        EXPECT_EQ(dialog->windowTitle(), jobdata::programTitle + " - Postage Prices");
        const std::map<QString, QLineEdit*> shown = shownCells(dialog);
        QStringList expectedNames;
        for (const Expected& e : c.cells(prices)) {
            const QString& price = jobdata::priceEntry(*e.table, e.entry);
            const auto found = shown.find(e.name);
            // An empty table entry means the price does not exist, so the cell must be absent from
            // the visible ones. Its name is kept out of expectedNames for the same reason.
            if (price.isEmpty()) {
                EXPECT_TRUE(found == shown.end()) << "a cell for an empty entry: " << e.name.toStdString();
                continue;
            }
            expectedNames.append(e.name);
            // Has to be an ASSERT: found is dereferenced on the next line, which is not allowed
            // for the end iterator.
            ASSERT_TRUE(found != shown.end()) << "no cell " << e.name.toStdString();
            EXPECT_EQ(found->second->text(), price) << e.name.toStdString() << " should show entry " << e.entry;
        }
        // The map hands out its keys in ascending order, so this list is sorted already and
        // expectedNames needs sorting before the two can be compared.
        QStringList shownNames;
        for (const auto& [name, cell] : shown)
            shownNames.append(name);
        expectedNames.sort();
        EXPECT_EQ(shownNames, expectedNames);
        dialog->hide();
    }
}

// Literal prices make this test independent of the entry arithmetic above. If a builder and a
// dialog were both off by the same amount, comparing them with each other would pass, while these
// texts would not match.
TEST_F(PriceDialogs, CellsShowTheBuiltInPricesUnderTheirCaptions)
{
    struct Case {
        std::function<app::TPriceDlog*()> dialog;
        const char* cell;
        const char* text;
    };
    // The lambdas capture the fixture and leave the case list with one call signature. The dialog
    // is fetched when a case runs, not when the list is built.
    const auto d1 = [this] { return app::rateDlog1(prices); };
    const auto d2 = [this] { return app::rateDlog2(prices); };
    const auto df = [this] { return app::rateDlogf(prices); };
    const auto ds = [this] { return app::rateDlogServices(prices); };
    const auto dl = [this] { return app::rateDlogLtw(prices); };
    const auto db = [this] { return app::rateDlogb(prices); };
    const Case cases[] = {
        {d1, "commercial|Letter/Machinable|None|Mixed", ".300"},
        {d1, "nonprofit|Letter/Machinable|DSCF|AADC", ".141"},
        {d1, "commercial|Letter/Barcoded|DNDC|5-dg", ".227"},
        {d1, "nonprofit|Letter/Nonmachinable|None|3-dg", ".435"},
        {d1, "commercial|Flat/Barcoded|None|ADC", ".567"},
        {d1, "nonprofit|Parcel/Irregular Parcels|DSCF|5-dg", ".739"},
        {d1, "commercial|Letter|Discount for Full Service IMBs (Letters or Flats):|", ".001"},
        {d1, "nonprofit|Parcel|Parcel Nonbarcode Surcharge:|", ".058"},
        {d2, "commercial|Letter|Nonmachinable|ADC", ".378"},
        {d2, "commercial|Letter|Nonmachinable|DSCF", ".683"},
        {d2, "nonprofit|Flat|Nonbarcoded|Mixed", ".277"},
        {d2, "nonprofit|Flat|Barcoded|5-dg", ".036"},
        {d2, "commercial|Marketing Parcels||None", "1.150"},
        {d2, "nonprofit|Marketing Parcels||SCF", ".598"},
        {d2, "nonprofit|Other Parcels|Machinable|5-dg", ".626"},
        {d2, "nonprofit|Other Parcels|Irregular|DNDC", ".812"},
        {df, "|Postcard||Presort", ".280"},
        {df, "|Postcard||5-dg", ".257"},
        {df, "|Letter|3.5|AADC", ".408"},
        {df, "|Flat|13|3-dg", "3.113"},
        {df, "|Flat|2|Presort", "1.009"},
        {df, "|Package|15.999|", "4.94"},
        {df, "||Discount for Full Service IMBs: (cards/letters/flats)|", ".003"},
        {ds, "|Confirmation|Certified Mail, Restricted Delivery:|", "8.55"},
        {ds, "|Confirmation|Return Receipt:|", "2.75"},
        {ds, "|Confirmation|Rtn. Rcpt. Electronic:|", "1.50"},
        {ds, "|Insurance|Each additional $100|", "1.30"},
        {ds, "|Registered Mail|$1000|", "16.15"},
        {dl, "|5-Digit|1|DSCF", "1.68"},
        {dl, "|SCF|8|DNDC", "2.75"},
        {dl, "|MNDC|15.999|None", "4.72"},
        {dl, "||IMpb Noncompliant Fee:|", ".20"},
        {db, "|Non-Presorted|1|1-2", "2.58"},
        {db, "|Non-Presorted|6|8-9", "6.13"},
        {db, "|Non-Presorted|15|4", "7.15"},
        {db, "|Piece Prices/Parcels||DSCF", ".921"},
        {db, "|Plus Pound Prices/Flats|5|DNDC", ".226"},
        {db, "|Plus Pound Prices/Parcels|8 or 9|None", ".616"},
    };
    for (const Case& c : cases) {
        app::TPriceDlog* dialog = c.dialog();
        // Called directly to fill the cells without putting a window on the screen.
        dialog->FormShow();
        const auto shown = shownCells(dialog);
        const auto found = shown.find(c.cell);
        ASSERT_TRUE(found != shown.end()) << c.cell;
        EXPECT_EQ(found->second->text(), c.text) << c.cell;
    }
}

// Two kinds of gap are covered: places in a grid whose table entry is empty, such as commercial
// machinable letters at DSCF under Mixed, and places no grid has, such as the 3-dg column of
// barcoded letters.
TEST_F(PriceDialogs, PricesThatDoNotExistLeaveGaps)
{
    struct Case {
        std::function<app::TPriceDlog*()> dialog;
        const char* cell;
    };
    const Case cases[] = {
        {[this] { return app::rateDlog1(prices); }, "commercial|Letter/Machinable|DSCF|Mixed"},
        {[this] { return app::rateDlog1(prices); }, "nonprofit|Flat/Nonbarcoded|DSCF|Mixed"},
        {[this] { return app::rateDlog1(prices); }, "commercial|Letter/Barcoded|None|3-dg"},
        {[this] { return app::rateDlog1(prices); }, "commercial|Parcel/Marketing Parcels|None|SCF"},
        {[this] { return app::rateDlog1(prices); }, "commercial|Parcel/Irregular Parcels|DNDC|NDC"},
        {[this] { return app::rateDlog2(prices); }, "nonprofit|Other Parcels|Machinable|SCF"},
        {[this] { return app::rateDlog2(prices); }, "commercial|Other Parcels|Irregular|Mixed"},
        {[this] { return app::rateDlogb(prices); }, "|Plus Pound Prices/Flats|6|DNDC"},
        {[this] { return app::rateDlogb(prices); }, "|Plus Pound Prices/Parcels|3|DSCF"},
    };
    for (const Case& c : cases) {
        app::TPriceDlog* dialog = c.dialog();
        dialog->FormShow();
        // A cell that was never created and one that is hidden both count as 0 here, since the map
        // holds visible cells only.
        EXPECT_EQ(shownCells(dialog).count(c.cell), 0u) << c.cell;
    }
    // Commercial mailers read why they have no other-parcel prices.
    for (app::TPriceDlog* dialog : {static_cast<app::TPriceDlog*>(app::rateDlog1(prices)),
                                    static_cast<app::TPriceDlog*>(app::rateDlog2(prices))}) {
        const auto* text = dialog->findChild<QLabel*>("otherParcelsText");
        // Stops the test before the label is dereferenced if a dialog lacks it.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), "For other parcels, commercial mailers may not use Marketing Mail. Consider Parcel "
                                "Select Lightweight or First Class Package Service instead.");
    }
}

// Ties the name of a cell to what the user sees: the texts of its last two parts must stand as
// real labels in the right places, so a correct price under a wrong caption fails.
TEST_F(PriceDialogs, EachCellStandsBesideItsRowCaptionAndUnderItsColumnCaption)
{
    for (const DialogCase& c : dialogCases) {
        SCOPED_TRACE(c.form);
        app::TPriceDlog* dialog = c.dialog(prices);
        dialog->FormShow();
        for (const auto& [name, cell] : shownCells(dialog)) {
            const QStringList parts = name.split('|');
            // The split relies on no caption containing '|'. Empty parts are kept, so
            // "|Postcard||Presort" still gives four.
            ASSERT_EQ(parts.size(), 4) << name.toStdString();
            const QRect box = cell->geometry();
            const QString& row = parts[2];
            const QString& column = parts[3];
            if (!row.isEmpty()) {
                // The label must end before the cell begins, and the cell's middle must lie within
                // the label's height. QRect::right() is the last pixel inside: a label at x 0 and
                // 50 wide has right() 49 and passes beside a cell starting at 50.
                EXPECT_TRUE(hasLabel(cell->parentWidget(), [&](const QLabel* l) {
                    return l->text() == row && l->geometry().right() < box.left()
                           && l->geometry().top() <= box.center().y() && box.center().y() <= l->geometry().bottom();
                })) << name.toStdString() << ": no row caption to its left";
            }
            if (!column.isEmpty()) {
                // The same test turned by a quarter: the label ends above the cell and spans the
                // cell's horizontal middle. Labels need not be directly adjacent, since a column
                // caption serves all rows beneath it.
                EXPECT_TRUE(hasLabel(cell->parentWidget(), [&](const QLabel* l) {
                    return l->text() == column && l->geometry().bottom() < box.top()
                           && l->geometry().left() <= box.center().x() && box.center().x() <= l->geometry().right();
                })) << name.toStdString() << ": no column caption above it";
            }
        }
    }
}

// Compares geometry with font metrics, so it notices texts that outgrow their labels when a price,
// a caption or the font changes.
TEST_F(PriceDialogs, NothingIsClippedAndNoCellCoversAnother)
{
    for (const DialogCase& c : dialogCases) {
        SCOPED_TRACE(c.form);
        app::TPriceDlog* dialog = c.dialog(prices);
        dialog->show();
        QWidget* content = dialog->VertScrollBox1->widget();
        for (QWidget* w : content->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(dialog))
                continue;
            // A widget's geometry is given in its parent's coordinates and rect() is the parent's
            // own area in those coordinates, so the two can be compared at every depth without
            // mapping.
            const QRect inParent = w->parentWidget()->rect();
            const auto* asLabel = qobject_cast<QLabel*>(w);
            EXPECT_TRUE(inParent.contains(w->geometry()))
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " "
                << (asLabel ? asLabel->text().toStdString() : std::string()) << " sticks out";
            if (const auto* label = qobject_cast<QLabel*>(w)) {
                const QFontMetrics fm(label->font());
                // Wrapped text is measured at the label's real width with 10000 pixels of height
                // to spare, so the result shows how tall it wants to be. Text on one line needs
                // its full advance and one line height.
                const QRect needed = label->wordWrap()
                                         ? fm.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap,
                                                           label->text())
                                         : QRect(0, 0, fm.horizontalAdvance(label->text()), fm.height());
                EXPECT_LE(needed.width(), label->width()) << label->text().toStdString();
                EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
            }
        }
        const auto shown = shownCells(dialog);
        for (const auto& [name, cell] : shown) {
            // Asks for 8 pixels beyond the text itself: a price 30 pixels wide needs a cell of at
            // least 38.
            EXPECT_LE(QFontMetrics(cell->font()).horizontalAdvance(cell->text()) + 8, cell->width()) << name.toStdString();
            for (const auto& [otherName, other] : shown) {
                // Geometries can be compared among siblings only. Cells in different panels are
                // kept apart by the panel check below instead.
                if (other != cell && other->parentWidget() == cell->parentWidget()) {
                    EXPECT_FALSE(cell->geometry().intersects(other->geometry()))
                        << name.toStdString() << " covers " << otherName.toStdString();
                }
            }
        }
        // Panels do not overlap one another.
        const QList<QFrame*> panels = content->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
        for (const QFrame* a : panels) {
            for (const QFrame* b : panels) {
                if (a != b) {
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " and " << b->objectName().toStdString();
                }
            }
        }
        dialog->hide();
    }
}

// The dialogs display prices and do not edit them. Without focus, Tab passes the cells by, and the
// mouse attribute hands clicks on a cell to whatever lies beneath it.
TEST_F(PriceDialogs, CellsAreReadOnlyAndTakeNoFocusOrClicks)
{
    for (const DialogCase& c : dialogCases) {
        SCOPED_TRACE(c.form);
        app::TPriceDlog* dialog = c.dialog(prices);
        dialog->FormShow();
        for (const auto& [name, cell] : shownCells(dialog)) {
            EXPECT_TRUE(cell->isReadOnly()) << name.toStdString();
            EXPECT_EQ(cell->focusPolicy(), Qt::NoFocus) << name.toStdString();
            EXPECT_TRUE(cell->testAttribute(Qt::WA_TransparentForMouseEvents)) << name.toStdString();
        }
    }
}

// Two rows of the extra services used to share the caption "Return Receipt:" though the first
// shows the fee of Certified Mail with restricted delivery; the heavier Marketing Mail pieces
// were headed as the lightweight ones.
TEST_F(PriceDialogs, EveryCaptionNamesWhatItShows)
{
    app::TrateDlogServices* services = app::rateDlogServices(prices);
    services->FormShow();
    // Collects every label at any depth, hidden ones included, so a caption used twice is counted
    // twice wherever it stands.
    QStringList captions;
    for (const QLabel* label : services->findChildren<QLabel*>())
        captions.append(label->text());
    EXPECT_EQ(captions.count("Return Receipt:"), 1);
    EXPECT_EQ(captions.count("Certified Mail, Restricted Delivery:"), 1);
    // at() throws if the cell is missing, which fails the test just as a wrong price would.
    EXPECT_EQ(shownCells(services).at("|Confirmation|Certified Mail, Restricted Delivery:|")->text(),
              jobdata::priceEntry(prices.extraServicePrices, 1));

    EXPECT_NE(app::rateDlog1(prices)->Heading->text(), app::rateDlog2(prices)->Heading->text());
    EXPECT_EQ(app::rateDlog2(prices)->Heading->text(), "Marketing Mail Postage Prices - Heavier Pieces");
}

// The dialog is not asked for again between the two FormShow() calls, so it has to read the tables
// it was given at the time it is shown instead of keeping the texts.
TEST_F(PriceDialogs, CellsAreFilledAnewEachTimeTheDialogShows)
{
    app::TrateDlogLtw* dialog = app::rateDlogLtw(prices);
    dialog->FormShow();
    EXPECT_EQ(shownCells(dialog).at("|MNDC|1|None")->text(), "3.22");
    // Entry 0 is the MNDC price of the first row and entry 6 its 5-Digit DSCF price. Emptying the
    // latter must take away a cell that was visible a moment before.
    prices.pslwPrices[0] = "9.99";
    prices.pslwPrices[6] = QString();
    dialog->FormShow();
    const auto shown = shownCells(dialog);
    EXPECT_EQ(shown.at("|MNDC|1|None")->text(), "9.99");
    EXPECT_EQ(shown.count("|5-Digit|1|DSCF"), 0u);
}

TEST_F(PriceDialogs, EachDialogShowsThePricesItIsAskedFor)
{
    // Held by pointer so that the tables can be destroyed in the middle of the test while the
    // dialog lives on.
    auto other = std::make_unique<jobdata::PriceTables>();
    other->loadPriceTables();
    other->pslwPrices[0] = "7.77";
    app::TrateDlogLtw* first = app::rateDlogLtw(*other);
    first->FormShow();
    EXPECT_EQ(shownCells(first).at("|MNDC|1|None")->text(), "7.77");
    // The prices it was made with are gone: asked for with others, the dialog shows those.
    other.reset();
    app::TrateDlogLtw* dialog = app::rateDlogLtw(prices);
    dialog->FormShow();
    EXPECT_EQ(shownCells(dialog).at("|MNDC|1|None")->text(), "3.22");
    // Asking twice with the same prices gives the same object, which is why tests must expect a
    // dialog to carry its size and visibility over to its next use.
    EXPECT_EQ(app::rateDlogLtw(prices), dialog);
}

TEST_F(PriceDialogs, ShowingCentresTheDialogOnTheMainWindow)
{
    window.move(100, 40);
    app::TPriceDlog* dialog = app::rateDlogb(prices);
    dialog->FormShow();
    const QRect main = window.geometry();
    // Each half is rounded down on its own, and the order matters for odd sizes: with a main
    // window 1000 wide at x 100 and a dialog 975 wide the result is 100 + 500 - 487 = 113, whereas
    // halving the difference would give 112.
    EXPECT_EQ(dialog->x(), main.left() + main.width() / 2 - dialog->width() / 2);
    EXPECT_EQ(dialog->y(), main.top() + main.height() / 2 - dialog->height() / 2);
}

TEST_F(PriceDialogs, OnALowScreenTheContentScrollsInABoxFiftyPointsLowerThanTheWorkArea)
{
    app::TPriceDlog* dialog = app::rateDlogf(prices);
    dialog->fitToWorkArea(500);
    // The window is 50 points lower than the work area; the box stands above the button band.
    EXPECT_EQ(dialog->height(), 450);
    EXPECT_EQ(dialog->VertScrollBox1->height(), 450 - app::TPriceDlog::buttonBandHeight);
    // isHidden() is used because the dialog is never shown here; isVisible() would be false
    // whatever fitToWorkArea() had done.
    EXPECT_FALSE(dialog->outerScrollBarRect->isHidden());
    // The strip is flush with the right edge, 964 + 11 = 975 being the width of the dialog, and as
    // high as the box.
    EXPECT_EQ(dialog->outerScrollBarRect->geometry(), QRect(964, 0, 11, 450 - app::TPriceDlog::buttonBandHeight));
    // Fitting must also work in the other direction: with enough room the same object returns to
    // its full 975 by 630 and the strip goes away.
    dialog->fitToWorkArea(1200);
    EXPECT_EQ(dialog->size(), QSize(975, 630));
    EXPECT_TRUE(dialog->outerScrollBarRect->isHidden());
}

// On the work areas of 1280x720 and 1366x768 screens (bare and with a panel) and on a large one,
// every price window stands on the screen with its title bar, and its buttons are in view where
// a click reaches them: Cancel closes it.
TEST_F(PriceDialogs, OnScreensDownTo1280By720EveryButtonIsInViewAndCancelCloses)
{
    for (const DialogCase& c : dialogCases) {
        for (int workArea : {692, 720, 740, 768, 1080}) {
            SCOPED_TRACE(std::string(c.form) + " in a work area " + std::to_string(workArea) + " high");
            app::TPriceDlog* dialog = c.dialog(prices);
            // Fitted before it is shown, with heights the loop chooses, so the result does not
            // depend on the screen the test runs on.
            dialog->fitToWorkArea(workArea);
            dialog->show();
            // Allows 30 pixels for the title bar, which is not part of the widget's height.
            EXPECT_LE(dialog->height() + 30, workArea);
            EXPECT_LE(dialog->width(), 1280);
            // The viewport's size is taken, not the scroll area's, so a button hidden behind a
            // scroll bar would not count as in view.
            const QRect box(dialog->VertScrollBox1->mapTo(dialog, QPoint(0, 0)),
                            dialog->VertScrollBox1->viewport()->size());
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                SCOPED_TRACE(button->text().toStdString());
                EXPECT_TRUE(button->isVisible());
                // Buttons can sit at different depths, so their corners are mapped to the dialog
                // before they are compared with its area and the box.
                const QRect inWindow(button->mapTo(dialog, QPoint(0, 0)), button->size());
                EXPECT_TRUE(dialog->rect().contains(inWindow)) << inWindow.y() << " of " << dialog->height();
                // A button that belongs to the dialog itself cannot be scrolled away; one inside
                // the scroll box must lie within the part visible without scrolling.
                EXPECT_TRUE(button->parentWidget() == dialog || box.contains(inWindow))
                    << inWindow.y() << " under a box " << box.height() << " high";
            }
            QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
            EXPECT_FALSE(dialog->isVisible());
            // Gives the dialog ample room again, because the same object may be handed out to the
            // next round or the next test.
            dialog->fitToWorkArea(2000);
        }
    }
}

namespace {

// Plays the user at the price dialogs a command shows: for each dialog that comes up, notes its
// form and whether the menus were enabled, then presses the next button of the script (an empty
// name closes the window with its close box).
class DialogScript {
public:
    // Must exist before the command is triggered: showing a modal dialog keeps the caller waiting,
    // and the timer then fires from the dialog's own event loop. The window is kept by reference
    // and has to outlive the script.
    DialogScript(app::TMainWindow& window, QStringList presses) : m_window(window), m_presses(std::move(presses))
    {
        m_timer.setInterval(5);
        // The lambda uses this, which is fine because the timer is a member: destroying the script
        // destroys the timer and with it the connection.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
    }
    // Forms in the order they came up, a form being listed again each time it returns.
    QStringList shown;
    // Stays true once menus were found enabled during a dialog, so a single lapse anywhere in the
    // script is kept.
    bool menusEnabledMeanwhile = false;

private:
    void step()
    {
        auto* dialog = qobject_cast<app::TPriceDlog*>(QApplication::activeModalWidget());
        // Nothing is pressed and the script does not advance until a price dialog is modal and
        // visible; the next tick tries again.
        if (!dialog || !dialog->isVisible())
            return;
        shown.append(dialog->objectName());
        menusEnabledMeanwhile = menusEnabledMeanwhile || m_window.menusEnabled();
        // When the script has run out, further dialogs are cancelled. An unexpected dialog
        // therefore ends the command instead of blocking the test forever, and still shows up in
        // the list.
        const QString press = m_presses.isEmpty() ? QStringLiteral("CancelBtn") : m_presses.takeFirst();
        // Tested after the fallback, so an empty name can come only from the script. Other names
        // must be those of buttons in the dialog at hand, since the result of findChild is used
        // directly.
        if (press.isEmpty())
            dialog->close();
        else
            dialog->findChild<QPushButton*>(press)->click();
    }
    app::TMainWindow& m_window;
    QStringList m_presses;
    QTimer m_timer;
};

} // namespace

// HeavierBtn and LighterBtn lead to the other dialog, while Cancel and the close box both end the
// command from either page.
TEST_F(PriceDialogs, MarketingMailPagesBetweenLighterAndHeavierUntilClosedAnotherWay)
{
    struct Case {
        QStringList presses;
        QStringList shown;
    };
    const Case cases[] = {
        {{"CancelBtn"}, {"rateDlog1"}},
        {{""}, {"rateDlog1"}},
        {{"HeavierBtn", "CancelBtn"}, {"rateDlog1", "rateDlog2"}},
        {{"HeavierBtn", ""}, {"rateDlog1", "rateDlog2"}},
        {{"HeavierBtn", "LighterBtn", "CancelBtn"}, {"rateDlog1", "rateDlog2", "rateDlog1"}},
        {{"HeavierBtn", "LighterBtn", "HeavierBtn", "LighterBtn", ""},
         {"rateDlog1", "rateDlog2", "rateDlog1", "rateDlog2", "rateDlog1"}},
    };
    ASSERT_TRUE(window.commandAction(app::CommandId::MarketingRates)->isEnabled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses.join(',').toStdString());
        // One script per case; it goes out of scope with the case, so its timer cannot press
        // buttons in the next one.
        DialogScript script(window, c.presses);
        // Returns after the last page has closed, which is what makes the checks below valid. For
        // "HeavierBtn,LighterBtn,CancelBtn" the forms noted are rateDlog1, rateDlog2 and rateDlog1
        // again.
        window.commandAction(app::CommandId::MarketingRates)->trigger();
        EXPECT_EQ(script.shown, c.shown);
        EXPECT_FALSE(script.menusEnabledMeanwhile);
        EXPECT_TRUE(window.menusEnabled());
        // Asks both pages, because closing one must not leave the other open behind it.
        EXPECT_FALSE(app::rateDlog1(prices)->isVisible());
        EXPECT_FALSE(app::rateDlog2(prices)->isVisible());
    }
}

TEST_F(PriceDialogs, EachMenuItemShowsItsDialogWithTheMenusDisabled)
{
    struct Case {
        app::CommandId item;
        const char* form;
    };
    const Case cases[] = {
        {app::CommandId::FirstClassRates, "rateDlogf"},
        {app::CommandId::BoundPrintedMatterRates, "rateDlogb"},
        {app::CommandId::ParcelSelectLightweightRates, "rateDlogLtw"},
        {app::CommandId::ExtraServicesPrices, "rateDlogServices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        QAction* item = window.commandAction(c.item);
        ASSERT_TRUE(item->isEnabled());
        DialogScript script(window, {"CancelBtn"});
        item->trigger();
        EXPECT_EQ(script.shown, QStringList{c.form});
        EXPECT_FALSE(script.menusEnabledMeanwhile);
        EXPECT_TRUE(window.menusEnabled());
    }
    // In an attended run the price windows are real dialogs and leave no record among the prompts.
    EXPECT_TRUE(home.prompts().records().empty());
}

// Nobody can look at a price window in an unattended run: each menu item's window is answered by
// the prompts in its place and never shown, and the menus come back.
TEST_F(PriceDialogs, InAnUnattendedRunThePromptsAnswerEachPriceWindowWithoutShowingIt)
{
    struct Case {
        app::CommandId item;
        const char* heading;
    };
    const Case cases[] = {
        {app::CommandId::MarketingRates, "Marketing Mail Postage Prices - Lightweight Pieces"},
        {app::CommandId::FirstClassRates, "First Class Presort Postage Prices"},
        {app::CommandId::BoundPrintedMatterRates, "Bound Printed Matter Postage Prices"},
        {app::CommandId::ParcelSelectLightweightRates, "Parcel Select Lightweight Postage Prices"},
        {app::CommandId::ExtraServicesPrices, "Prices for Extra Parcel Services"},
    };
    // Stays on for all the cases, whereas the records are cleared before each so that exactly one
    // can be expected.
    home.prompts().setUnattended(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        home.prompts().clear();
        // Were a window shown after all, the script closes it, and the test sees it.
        DialogScript script(window, {"HeavierBtn", "CancelBtn"});
        window.commandAction(c.item)->trigger();
        EXPECT_TRUE(script.shown.isEmpty());
        // One record for MarketingRates, too, with the heading of the lightweight pieces: the
        // answer ends the command and does not page on to the heavier ones. The ASSERT guards the
        // access to the first record below.
        ASSERT_EQ(home.prompts().records().size(), 1u);
        EXPECT_EQ(home.prompts().records()[0].kind, platform::PromptKind::Window);
        EXPECT_EQ(home.prompts().records()[0].caption, jobdata::programTitle + QStringLiteral(" - Postage Prices"));
        EXPECT_EQ(home.prompts().records()[0].text, QString::fromUtf8(c.heading));
        EXPECT_EQ(home.prompts().records()[0].answer, QStringLiteral("OK"));
        EXPECT_TRUE(window.menusEnabled());
    }
}
