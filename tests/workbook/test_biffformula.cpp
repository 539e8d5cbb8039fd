// The parsed formulas of .xls workbooks followed when the rows of a list are put in a new order.
// Workbooks are written by independent programs (LibreOffice headless from an openpyxl workbook,
// xlwt, and for Excel 5 a spreadsheet program's Excel 95 export kept as token bytes): once with the
// records in their first order and once with the same formulas typed at the places the records
// move to. Every formula of the first file, followed, must come out byte for byte as the writer
// wrote it at the moved place; what cannot follow is told.
#include "workbook/biffformula.h"
#include "workbooktest.h"

#include <QProcess>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace workbooktest;
using workbook::BiffFormulaContext;
using workbook::BiffFormulaFacts;
using workbook::BiffFormulaPlace;
using workbook::BiffVersion;
using workbook::RowMove;

namespace {

// Rows 2 to 6 (Ann, Bob, Cy, Dee, Eve) put in the order Dee, Eve, Ann, Bob, Cy.
const RowMove listMove{2, {4, 5, 6, 2, 3}};
const QString firstOrder = QStringLiteral("Ann,Bob,Cy,Dee,Eve");
const QString movedOrder = QStringLiteral("Dee,Eve,Ann,Bob,Cy");

// A list as a mailer keeps it, its records in the order of argument 2: per record a total (filled
// down), its share of the total row, a label (IF), a pick (CHOOSE), the price of the next record
// and its price against Ann's; a total row with an array constant, a count over the whole column,
// a total over three records that stay together, a reference to the list from itself and a text
// beyond Latin-1 (which the file keeps in UTF-16) joined to a record's name; a second
// sheet and two names that take values of single records and of the whole list; a conditional
// format and a validation over the records' rows. Argument 3: Python lines run before the save.
const QString listScript = QStringLiteral(R"PY(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.formatting.rule import FormulaRule
from openpyxl.worksheet.datavalidation import DataValidation
records = {"Ann": (1, 10), "Bob": (2, 20), "Cy": (3, 30), "Dee": (4, 40), "Eve": (5, 50)}
names = ["Ann", "Bob", "Cy", "Dee", "Eve"]
order = sys.argv[2].split(",")
row = {n: i + 2 for i, n in enumerate(order)}
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "My List"
ws.append(["Name", "Qty", "Price", "Total", "Share", "Label", "Pick", "Next", "Part"])
for n in order:
    r = row[n]
    nxt = row[names[(names.index(n) + 1) % 5]]
    ws.cell(r, 1, n); ws.cell(r, 2, records[n][0]); ws.cell(r, 3, records[n][1])
    ws.cell(r, 4, "=B%d*C%d" % (r, r))
    ws.cell(r, 5, "=D%d/$D$7" % r)
    ws.cell(r, 6, '=IF(B%d>2,"big "&A%d,A%d)' % (r, r, r))
    ws.cell(r, 7, "=CHOOSE(MOD(B%d,2)+1,A%d,C%d)" % (r, r, r))
    ws.cell(r, 8, "=C%d" % nxt)
    ws.cell(r, 9, "=C%d/$C$%d" % (r, row["Ann"]))
ws["A7"] = "Total"
ws["B7"] = "=SUM($B$2:$B$6)"
ws["C7"] = "=SUMPRODUCT({1,2,3,4,5},TRANSPOSE(C2:C6))"
ws["D7"] = "=SUM(D2:D6)"
ws["A8"] = "=COUNTA(A:A)"
ws["B8"] = "=SUM(B%d:B%d)" % (row["Ann"], row["Cy"])
ws["C8"] = "='My List'!$C$%d" % row["Eve"]
ws["D8"] = '="Žofie and "&A%d&" Žofie"' % row["Bob"]
s = wb.create_sheet("Summary")
s["A1"] = "='My List'!D%d" % row["Bob"]
s["A2"] = "=SUM('My List'!B2:B6)"
s["A3"] = "='My List'!$A$%d&\" and \"&'My List'!A%d" % (row["Dee"], row["Ann"])
s["A4"] = "=SUM(Prices)"
s["A5"] = "=FirstQty"
s["A6"] = "=SUM('My List'!B%d:B%d)" % (row["Ann"], row["Bob"])
s["A7"] = "=COUNTA('My List'!A:A)"
wb.defined_names.append(DefinedName("Prices", attr_text="'My List'!$C$2:$C$6"))
wb.defined_names.append(DefinedName("FirstQty", attr_text="'My List'!$B$%d" % row["Ann"]))
ws.conditional_formatting.add("A2:I6", FormulaRule(formula=["$B2>2"]))
dv = DataValidation(type="custom", formula1="B2<=$B$7")
dv.add("B2:B6")
ws.add_data_validation(dv)
exec(sys.argv[3] if len(sys.argv) > 3 else "")
wb.save(sys.argv[1])
)PY");

// What cannot follow the move: a running total whose range would take Dee's row away from the rows
// above it, a total and a name over Bob to Dee (who leaves them), and a conditional format and a
// validation that look at the next row.
const QString stuckLines = QStringLiteral(R"PY(
for n in order:
    ws.cell(row[n], 10, "=SUM($B$2:B%d)" % row[n])
s["B1"] = "=SUM('My List'!B3:B5)"
wb.defined_names.append(DefinedName("Middle", attr_text="'My List'!$B$3:$B$5"))
ws.conditional_formatting.add("J2:J6", FormulaRule(formula=["$B3>2"]))
dv2 = DataValidation(type="custom", formula1="B3>0")
dv2.add("C2:C6")
ws.add_data_validation(dv2)
)PY");

// The same list written by xlwt (no names, conditional formats or shared formulas there).
const QString xlwtListScript = QStringLiteral(R"PY(
import sys, xlwt
records = {"Ann": (1, 10), "Bob": (2, 20), "Cy": (3, 30), "Dee": (4, 40), "Eve": (5, 50)}
names = ["Ann", "Bob", "Cy", "Dee", "Eve"]
order = sys.argv[2].split(",")
row = {n: i + 2 for i, n in enumerate(order)}
wb = xlwt.Workbook()
ws = wb.add_sheet("My List")
s = wb.add_sheet("Summary")
F = xlwt.Formula
for c, t in enumerate(["Name", "Qty", "Price", "Total", "Share", "Label", "Next", "Part"]):
    ws.write(0, c, t)
for n in order:
    r = row[n]
    nxt = row[names[(names.index(n) + 1) % 5]]
    ws.write(r - 1, 0, n); ws.write(r - 1, 1, records[n][0]); ws.write(r - 1, 2, records[n][1])
    ws.write(r - 1, 3, F("B%d*C%d" % (r, r)))
    ws.write(r - 1, 4, F("D%d/$D$7" % r))
    ws.write(r - 1, 5, F('IF(B%d>2;"big "&A%d;A%d)' % (r, r, r)))
    ws.write(r - 1, 6, F("C%d" % nxt))
    ws.write(r - 1, 7, F("C%d/$C$%d" % (r, row["Ann"])))
ws.write(6, 1, F("SUM($B$2:$B$6)"))
ws.write(6, 3, F("SUM(D2:D6)"))
ws.write(7, 1, F("SUM(B%d:B%d)" % (row["Ann"], row["Cy"])))
s.write(0, 0, F("'My List'!D%d" % row["Bob"]))
s.write(1, 0, F("SUM('My List'!B2:B6)"))
s.write(2, 0, F("'My List'!$A$%d&\" and \"&'My List'!A%d" % (row["Dee"], row["Ann"])))
s.write(3, 0, F("SUM('My List'!B%d:B%d)" % (row["Ann"], row["Bob"])))
s.write(4, 0, F("IF(1>0;'My List'!A%d;'My List'!C%d)" % (row["Ann"], row["Eve"])))
wb.save(sys.argv[1])
)PY");

// A small reader of the workbook stream: prints each formula's token bytes and trailing data in hex
// ("-" for none). "F sheet row column" a cell's own formula, "S ..." a cell of a shared formula
// (the shared tokens), "N name", "C sheet row column" a conditional format (its range's top left
// cell), "V ..." a validation, "X index book first last" an EXTERNSHEET entry. Sheets count from 0.
const QString extractScript = QStringLiteral(R"PY(
import sys, struct, xlrd.compdoc
data = open(sys.argv[1], 'rb').read()
cd = xlrd.compdoc.CompDoc(data, logfile=open('/dev/null', 'w'))
stream, biff8 = None, True
for name in ('Workbook', 'Book'):
    try:
        stream = cd.get_named_stream(name)
    except Exception:
        stream = None
    if stream:
        biff8 = name == 'Workbook'
        break
def h(b):
    return b.hex() or '-'
sheet, pos, shared, cells, out, bound = -2, 0, [], [], [], None
while pos + 4 <= len(stream):
    t, n = struct.unpack_from('<HH', stream, pos)
    b = stream[pos + 4:pos + 4 + n]
    pos += 4 + n
    if t == 0x0809:
        sheet += 1
    elif t == 0x0017 and biff8:
        for i in range(struct.unpack_from('<H', b)[0]):
            out.append('X %d %d %d %d' % ((i,) + struct.unpack_from('<HHH', b, 2 + 6 * i)))
    elif t == 0x0006:
        r, c = struct.unpack_from('<HH', b)
        cce = struct.unpack_from('<H', b, 20)[0]
        cells.append((sheet, r, c, b[22:22 + cce], b[22 + cce:]))
    elif t == 0x04BC:
        r1, r2, c1, c2 = struct.unpack_from('<HHBB', b)
        cce = struct.unpack_from('<H', b, 8)[0]
        shared.append((sheet, r1, r2, c1, c2, b[10:10 + cce], b[10 + cce:]))
    elif t == 0x0018 and not b[0] & 0x20:
        cch, cce = b[3], struct.unpack_from('<H', b, 4)[0]
        at = 15 + cch * (2 if b[14] & 1 else 1)
        name = b[15:at].decode('utf-16-le' if b[14] & 1 else 'latin-1')
        out.append('N %s 0 0 %s %s' % (name, h(b[at:at + cce]), h(b[at + cce:])))
    elif t == 0x01B0:
        bound = struct.unpack_from('<HHHH', b, 4)
    elif t == 0x01B1:
        cce1, cce2 = struct.unpack_from('<HH', b, 2)
        out.append('C %d %d %d %s -' % (sheet, bound[0], bound[2], h(b[len(b) - cce1 - cce2:len(b) - cce2])))
    elif t == 0x01BE:
        at = 4
        for k in range(4):
            cch, flags = struct.unpack_from('<HB', b, at)
            at += 3 + cch * (2 if flags & 1 else 1)
        cce = struct.unpack_from('<H', b, at)[0]
        f1 = b[at + 4:at + 4 + cce]
        at += 4 + cce
        at += 4 + struct.unpack_from('<H', b, at)[0]
        r1, r2, c1, c2 = struct.unpack_from('<HHHH', b, at + 2)
        out.append('V %d %d %d %s -' % (sheet, r1, c1, h(f1)))
for (s, r, c, rgce, extra) in cells:
    kind = 'F'
    if len(rgce) == 5 and rgce[0] == 1:
        for (s2, r1, r2, c1, c2, srgce, sextra) in shared:
            if s2 == s and r1 <= r <= r2 and c1 <= c <= c2:
                kind, rgce, extra = 'S', srgce, sextra
    out.append('%s %d %d %d %s %s' % (kind, s, r, c, h(rgce), h(extra)))
print('\n'.join(out))
)PY");

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

std::string hex(const QByteArray& b)
{
    return b.toHex().toStdString();
}

// One formula the reader found.
struct Found {
    char kind = 'F';
    QString sheetOrName;
    int sheet = 0, row = 0, column = 0;
    QByteArray tokens, extra;
};

struct Extracted {
    std::vector<Found> formulas;
    std::vector<std::array<int, 3>> externSheets; // book, first and last sheet
};

Extracted extracted(const QByteArray& listing)
{
    Extracted e;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 5 && f[0] == "X") {
            e.externSheets.push_back({f[2].toInt(), f[3].toInt(), f[4].toInt()});
        } else if (f.size() == 6) {
            Found found;
            found.kind = f[0][0];
            found.sheetOrName = QString::fromUtf8(f[1]);
            found.sheet = f[1].toInt();
            found.row = f[2].toInt();
            found.column = f[3].toInt();
            found.tokens = f[4] == "-" ? QByteArray() : QByteArray::fromHex(f[4]);
            found.extra = f[5] == "-" ? QByteArray() : QByteArray::fromHex(f[5]);
            e.formulas.push_back(found);
        }
    }
    return e;
}

QString cellName(int sheet, int row, int column)
{
    return QStringLiteral("%1!%2%3")
        .arg(sheet == 0 ? QStringLiteral("My List") : QStringLiteral("Summary"))
        .arg(QChar(u'A' + column))
        .arg(row + 1);
}

// Where a formula is found after the list's rows moved: a cell of the list at its record's new
// row, anything else where it was.
std::string placeAfter(const Found& f, const RowMove& move)
{
    switch (f.kind) {
    case 'N': return "name " + f.sheetOrName.toStdString();
    case 'C': return "rule " + cellName(f.sheet, f.row, f.column).toStdString();
    case 'V': return "validation " + cellName(f.sheet, f.row, f.column).toStdString();
    default:
        return cellName(f.sheet, f.sheet == 0 ? move.rowAfter(f.row + 1) - 1 : f.row, f.column).toStdString();
    }
}

// Which sheets an Excel 97 EXTERNSHEET entry names, against the list (sheet 0) whose rows move.
int sheetOf(const std::vector<std::array<int, 3>>& externSheets, int index)
{
    if (index < 0 || std::size_t(index) >= externSheets.size())
        return -1;
    const auto& [book, first, last] = externSheets[std::size_t(index)];
    (void)book;
    if (first == 0 && last == 0)
        return 1;
    return first <= 0 && last >= 0 ? -1 : 0;
}

// The same for an Excel 5 reference, which names its sheets itself.
int sheetOfBiff5(int, int first, int last)
{
    if (first == 0 && last == 0)
        return 1;
    return first <= 0 && last >= 0 ? -1 : 0;
}

BiffFormulaContext contextOf(const Found& f, BiffVersion version, const Extracted* book, const RowMove* move)
{
    BiffFormulaContext context;
    context.version = version;
    context.row = f.row;
    context.column = f.column;
    context.ownSheetMoves = f.kind != 'N' && f.sheet == 0;
    context.place = f.kind == 'N' ? BiffFormulaPlace::Name
                    : f.kind == 'C' || f.kind == 'V' ? BiffFormulaPlace::RangeRule
                                                     : BiffFormulaPlace::Cell;
    if (book)
        context.sheetOf3d = [book](int index) { return sheetOf(book->externSheets, index); };
    context.sheetOf3dBiff5 = sheetOfBiff5;
    context.move = move;
    return context;
}

// The tokens of a cell as an ordinary formula: a shared formula's expanded for the cell.
QByteArray ownTokens(const Found& f, BiffVersion version, const Extracted& book)
{
    if (f.kind != 'S')
        return f.tokens;
    QByteArray out;
    EXPECT_TRUE(workbook::expandSharedFormula(f.tokens, contextOf(f, version, &book, nullptr), out))
        << "expanding " << hex(f.tokens);
    return out;
}

// The formula followed (its tokens and trailing data in hex), or nothing when it cannot follow.
std::optional<std::string> followed(const Found& f, BiffVersion version, const Extracted& book, const RowMove& move)
{
    const QByteArray tokens = ownTokens(f, version, book);
    QByteArray out, extraOut;
    if (!workbook::followBiffFormula(tokens, f.extra, contextOf(f, version, &book, &move), out, extraOut))
        return std::nullopt;
    return hex(out) + " " + hex(extraOut);
}

// Every formula of the first file, followed, against what the writer wrote at the moved place.
void expectEveryFormulaFollows(const Extracted& first, const Extracted& moved, BiffVersion version)
{
    std::map<std::string, std::string> written;
    for (const Found& f : moved.formulas)
        written[placeAfter(f, RowMove())] = hex(ownTokens(f, version, moved)) + " " + hex(f.extra);
    ASSERT_EQ(first.formulas.size(), moved.formulas.size());
    ASSERT_FALSE(first.formulas.empty());
    for (const Found& f : first.formulas) {
        const std::string place = placeAfter(f, listMove);
        SCOPED_TRACE(place + " was " + hex(f.tokens));
        EXPECT_EQ(written.count(place), 1u);
        EXPECT_EQ(followed(f, version, first, listMove).value_or("cannot follow"), written[place]);
    }
}

// The workbooks LibreOffice writes for the list in both orders and for the list with what cannot
// follow; made once for all the tests, since each start of the office takes seconds.
class LibreOfficeFormulas : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        const QString dir = s_dir->path();
        python(listScript, {dir + QStringLiteral("/first.xlsx"), firstOrder});
        python(listScript, {dir + QStringLiteral("/moved.xlsx"), movedOrder});
        python(listScript, {dir + QStringLiteral("/stuck.xlsx"), firstOrder, stuckLines});
        QProcess office;
        office.start(QStringLiteral("/usr/bin/soffice"),
                     {QStringLiteral("-env:UserInstallation=file://%1/profile").arg(dir), QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QStringLiteral("xls:MS Excel 97"), QStringLiteral("--outdir"), dir,
                      dir + QStringLiteral("/first.xlsx"), dir + QStringLiteral("/moved.xlsx"),
                      dir + QStringLiteral("/stuck.xlsx")});
        if (!office.waitForFinished(180000))
            office.kill();
        s_first = extracted(python(extractScript, {dir + QStringLiteral("/first.xls")}));
        s_moved = extracted(python(extractScript, {dir + QStringLiteral("/moved.xls")}));
        s_stuck = extracted(python(extractScript, {dir + QStringLiteral("/stuck.xls")}));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static Extracted s_first, s_moved, s_stuck;
};

std::unique_ptr<QTemporaryDir> LibreOfficeFormulas::s_dir;
Extracted LibreOfficeFormulas::s_first, LibreOfficeFormulas::s_moved, LibreOfficeFormulas::s_stuck;

} // namespace

TEST_F(LibreOfficeFormulas, EveryFormulaNamesTheRowsItsRecordsMovedTo)
{
    expectEveryFormulaFollows(s_first, s_moved, BiffVersion::Biff8);
}

TEST_F(LibreOfficeFormulas, WhatWouldCutItsRangeCannotFollow)
{
    std::string stuck;
    for (const Found& f : s_stuck.formulas)
        if (!followed(f, BiffVersion::Biff8, s_stuck, listMove))
            stuck += placeAfter(f, RowMove()) + "\n";
    EXPECT_EQ(stuck, "name Middle\n"
                     "validation My List!C2\n"
                     "rule My List!J2\n"
                     "My List!J5\n"
                     "Summary!B1\n");
}

TEST_F(LibreOfficeFormulas, NothingChangesWithoutAMoveOrOnASheetThatStays)
{
    const RowMove none;
    for (const Found& f : s_first.formulas) {
        SCOPED_TRACE(placeAfter(f, none));
        const QByteArray tokens = ownTokens(f, BiffVersion::Biff8, s_first);
        QByteArray out, extraOut;
        BiffFormulaFacts facts;
        EXPECT_TRUE(workbook::followBiffFormula(tokens, f.extra, contextOf(f, BiffVersion::Biff8, &s_first, &none),
                                                out, extraOut, &facts));
        EXPECT_EQ(hex(out), hex(tokens));
        EXPECT_FALSE(facts.changed);
        // The list's rows move, but the formula is read as one of a sheet whose rows stay and
        // whose 3-D references name other sheets.
        BiffFormulaContext elsewhere = contextOf(f, BiffVersion::Biff8, nullptr, &listMove);
        elsewhere.ownSheetMoves = false;
        elsewhere.sheetOf3d = [](int) { return 0; };
        EXPECT_TRUE(workbook::followBiffFormula(tokens, f.extra, elsewhere, out, extraOut));
        EXPECT_EQ(hex(out), hex(tokens));
    }
}

TEST(BiffFormulaXlwt, EveryFormulaNamesTheRowsItsRecordsMovedTo)
{
    QTemporaryDir dir;
    python(xlwtListScript, {dir.filePath(QStringLiteral("first.xls")), firstOrder});
    python(xlwtListScript, {dir.filePath(QStringLiteral("moved.xls")), movedOrder});
    expectEveryFormulaFollows(extracted(python(extractScript, {dir.filePath(QStringLiteral("first.xls"))})),
                              extracted(python(extractScript, {dir.filePath(QStringLiteral("moved.xls"))})),
                              BiffVersion::Biff8);
}

namespace {

// Excel 5 workbooks of the same list, written by a spreadsheet program's Excel 95 export (no
// program on this machine writes that version any more, so its token bytes are kept here): each
// cell's formula in the first order, and the formula the program wrote at the place its record
// moved to. Sheets count from 0; rows and columns from 0.
struct Excel5Cell {
    int sheet, row, column;
    const char* first;
    const char* extra;
    const char* moved;
};

const Excel5Cell excel5Cells[] = {
    // Ann's record (row 2 to row 4): total, share, label, pick, next price, price against Ann's
    {0, 1, 3, "4401c0014401c00205", "", "4403c0014403c00205"},
    {0, 1, 4, "4401c0034406000306", "", "4403c0034406000306"},
    {0, 1, 5, "4401c0011e02000d1704626967204401c000082401c00042030100", "",
     "4403c0011e02000d1704626967204403c000082403c00042030100"},
    {0, 1, 6, "4401c0011e02004127001e0100032401c0002401c00242036400", "",
     "4403c0011e02004127001e0100032403c0002403c00242036400"},
    {0, 1, 7, "4402c002", "", "4404c002"},
    {0, 1, 8, "4401c0024401000206", "", "4403c0024403000206"},
    // Dee's record (row 5 to row 2) and Eve's (row 6 to row 3), whose next record is Ann
    {0, 4, 3, "4404c0014404c00205", "", "4401c0014401c00205"},
    {0, 4, 7, "4405c002", "", "4402c002"},
    {0, 4, 8, "4404c0024401000206", "", "4401c0024403000206"},
    {0, 5, 7, "4401c002", "", "4403c002"},
    {0, 5, 8, "4405c0024401000206", "", "4402c0024403000206"},
    // the total row: over all records, an array constant, a whole column, Ann to Cy, Eve's price
    {0, 6, 1, "2501000500010142010400", "", "2501000500010142010400"},
    {0, 6, 2, "60040000000000006501c005c002026153004202e400",
     "05010001000000000000f03f010000000000000040010000000000000840010000000000001040010000000000001440",
     "60040000000000006501c005c002026153004202e400"},
    {0, 7, 0, "250040ffff00004201a900", "", "250040ffff00004201a900"},
    {0, 7, 1, "2501c003c0010142010400", "", "2503c005c0010142010400"},
    {0, 7, 2, "5affff000000000000000000000000050002", "", "5affff000000000000000000000000020002"},
    // the second sheet: Bob's total, all quantities, Dee's and Ann's names, two names, Ann and Bob
    {1, 0, 0, "5affff00000000000000000000000002c003", "", "5affff00000000000000000000000004c003"},
    {1, 1, 0, "3bffff00000000000000000000000001c005c0010142010400", "",
     "3bffff00000000000000000000000001c005c0010142010400"},
    {1, 2, 0, "5affff000000000000000000000000040000170520616e6420085affff00000000000000000000000001c00008", "",
     "5affff000000000000000000000000010000170520616e6420085affff00000000000000000000000003c00008"},
    {1, 3, 0, "23010000000000000000000000000042010400", "", "23010000000000000000000000000042010400"},
    {1, 4, 0, "430200000000000000000000000000", "", "430200000000000000000000000000"},
    {1, 5, 0, "3bffff00000000000000000000000001c002c0010142010400", "",
     "3bffff00000000000000000000000003c004c0010142010400"},
    {1, 6, 0, "3bffff0000000000000000000000000040ffff00004201a900", "",
     "3bffff0000000000000000000000000040ffff00004201a900"},
    // the names: all prices, Ann's quantity
    {-1, 0, 0, "3bffff000000000000000000000000010005000202", "", "3bffff000000000000000000000000010005000202"},
    {-1, 0, 0, "3affff000000000000000000000000010001", "", "3affff000000000000000000000000030001"},
};

} // namespace

TEST(BiffFormulaExcel5, EveryFormulaNamesTheRowsItsRecordsMovedTo)
{
    for (const Excel5Cell& cell : excel5Cells) {
        Found f;
        f.kind = cell.sheet < 0 ? 'N' : 'F';
        f.sheet = cell.sheet;
        f.row = cell.row;
        f.column = cell.column;
        f.tokens = bytes(cell.first);
        f.extra = bytes(cell.extra);
        SCOPED_TRACE(placeAfter(f, listMove));
        const Extracted noExternSheets;
        EXPECT_EQ(followed(f, BiffVersion::Biff5, noExternSheets, listMove).value_or("cannot follow"),
                  hex(bytes(cell.moved)) + " " + hex(f.extra));
    }
}

namespace {

// Token bytes made by hand for every kind of token, followed with the list's move (file rows 1..5
// become 3, 4, 5, 1, 2) in a formula of the cell at file row 1, column 3. EXTERNSHEET entries of
// Excel 97: 0 another sheet, 1 the list, 2 a span of sheets holding the list; Excel 5 references
// name their sheets themselves (the list is sheet 0). expected null: cannot follow.
struct TokenCase {
    const char* what;
    BiffVersion version;
    BiffFormulaPlace place;
    bool ownSheetMoves;
    const char* tokens;
    const char* extra;
    const char* expected;
    const char* expectedExtra;
};

constexpr BiffVersion v8 = BiffVersion::Biff8;
constexpr BiffVersion v5 = BiffVersion::Biff5;
constexpr BiffFormulaPlace cell = BiffFormulaPlace::Cell;
constexpr BiffFormulaPlace name = BiffFormulaPlace::Name;
constexpr BiffFormulaPlace rule = BiffFormulaPlace::RangeRule;

const TokenCase tokenCases[] = {
    {"cells of moved records, in each class", v8, cell, true, "24 0100 0300 44 0100 03c0 64 0400 0300 05 05", "",
     "24 0300 0300 44 0300 03c0 64 0100 0300 05 05", ""},
    {"cells of rows that stay", v8, cell, true, "44 0000 0000 44 0600 0000 03", "", "44 0000 0000 44 0600 0000 03", ""},
    {"areas beside the records, round them, and over records that stay together", v8, cell, true,
     "25 0600 0700 0000 0100 25 0000 ffff 0000 0000 45 0100 0300 0200 0200 42 03 0400", "",
     "25 0600 0700 0000 0100 25 0000 ffff 0000 0000 45 0300 0500 0200 0200 42 03 0400", ""},
    {"an area the move would cut", v8, cell, true, "25 0200 0400 0100 0100", "", nullptr, ""},
    {"relative tokens counted again from the cell's new row", v8, cell, true, "2c 0300 00c0 2d 0100 0000 0000 00c0",
     "", "2c feff 00c0 2d 0300 0000 0000 00c0", ""},
    {"3-D references into the list and into another sheet", v8, cell, true,
     "3a 0100 0400 0200 3a 0000 0400 0200 3b 0100 0100 0300 0000 0000", "",
     "3a 0100 0100 0200 3a 0000 0400 0200 3b 0100 0300 0500 0000 0000", ""},
    {"3-D references over a span of sheets to rows that stay", v8, cell, true, "3a 0200 0600 0000 3b 0200 0000 ffff 0000 0000",
     "", "3a 0200 0600 0000 3b 0200 0000 ffff 0000 0000", ""},
    {"a 3-D reference over a span of sheets to a moved row", v8, cell, true, "3a 0200 0100 0000", "", nullptr, ""},
    {"references on a sheet whose rows stay", v8, cell, false, "44 0100 0000 3a 0100 0100 0000", "",
     "44 0100 0000 3a 0100 0300 0000", ""},
    {"errors, constants and operators", v8, cell, true,
     "2a 00000000 2b 00000000 00000000 3c 0100 00000000 3d 0100 00000000 00000000 1c 07 1d 01 1e 0500 "
     "1f 000000000000f03f 17 03 00 616263 17 02 01 4100 4200 16 15 03 04 06 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14",
     "",
     "2a 00000000 2b 00000000 00000000 3c 0100 00000000 3d 0100 00000000 00000000 1c 07 1d 01 1e 0500 "
     "1f 000000000000f03f 17 03 00 616263 17 02 01 4100 4200 16 15 03 04 06 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14",
     ""},
    {"names, functions and attributes", v8, cell, true,
     "23 0100 0000 43 0200 0000 39 0000 0100 0000 59 0100 0200 0000 21 2200 41 0100 22 02 0400 62 01 6400 "
     "19 01 0000 19 02 0400 19 08 0300 19 10 0000 19 40 0001 24 0100 0000",
     "",
     "23 0100 0000 43 0200 0000 39 0000 0100 0000 59 0100 0200 0000 21 2200 41 0100 22 02 0400 62 01 6400 "
     "19 01 0000 19 02 0400 19 08 0300 19 10 0000 19 40 0001 24 0300 0000",
     ""},
    {"CHOOSE with its jump table", v8, cell, true,
     "1e 0100 19 04 0200 0600 0b00 1000 44 0100 0000 19 08 0a00 44 0400 0000 19 08 0300 42 03 6400", "",
     "1e 0100 19 04 0200 0600 0b00 1000 44 0300 0000 19 08 0a00 44 0100 0000 19 08 0300 42 03 6400", ""},
    {"an array constant with its values in the trailing data", v8, cell, true, "60 00000000000000 44 0100 0000 05",
     "01 0000 01 000000000000f03f 02 0300 00 616263", "60 00000000000000 44 0300 0000 05",
     "01 0000 01 000000000000f03f 02 0300 00 616263"},
    {"the areas a ptgMemArea keeps follow its subexpression", v8, cell, true, "26 00000000 0900 25 0100 0300 0000 0000",
     "0100 0100 0300 0000 0000", "26 00000000 0900 25 0300 0500 0000 0000", "0100 0300 0500 0000 0000"},
    {"the areas of a ptgMemArea into another sheet stay", v8, cell, true, "26 00000000 0b00 3b 0000 0100 0300 0000 0000",
     "0100 0100 0300 0000 0000", "26 00000000 0b00 3b 0000 0100 0300 0000 0000", "0100 0100 0300 0000 0000"},
    {"the other memory tokens and their subexpressions", v8, cell, true,
     "27 00000000 0500 2a 00000000 28 00000000 0500 24 0100 0000 29 0500 24 0100 0000 2e 0500 24 0100 0000 "
     "2f 0500 24 0100 0000",
     "",
     "27 00000000 0500 2a 00000000 28 00000000 0500 24 0300 0000 29 0500 24 0300 0000 2e 0500 24 0300 0000 "
     "2f 0500 24 0300 0000",
     ""},
    {"a cell of a shared or array formula, and of a table", v8, cell, true, "01 0100 0300", "", "01 0100 0300", ""},
    {"a cell of a table", v8, cell, true, "02 0100 0300", "", "02 0100 0300", ""},
    {"an unknown token", v8, cell, true, "18 01 00000000", "", nullptr, ""},
    {"the sheet tokens of old versions", v8, cell, true, "1a 00 00", "", nullptr, ""},
    {"a token code out of range", v8, cell, true, "80", "", nullptr, ""},
    {"a token cut short", v8, cell, true, "24 01", "", nullptr, ""},
    {"a jump table cut short", v8, cell, true, "19 04 0200 0600", "", nullptr, ""},
    {"a string cut short", v8, cell, true, "17 05 00 6162", "", nullptr, ""},
    {"an array constant without its values", v8, cell, true, "60 00000000000000", "", nullptr, ""},
    {"an array value of an unknown kind", v8, cell, true, "60 00000000000000", "00 0000 03 0000000000000000", nullptr,
     ""},
    {"trailing data no token calls for", v8, cell, true, "44 0100 0000", "00", nullptr, ""},
    {"a subexpression longer than the formula", v8, cell, true, "26 00000000 2000 24 0100 0000", "0000", nullptr, ""},
    {"a name's fixed rows follow", v8, name, false, "3a 0100 0100 0100 3b 0100 0100 0500 0200 0200", "",
     "3a 0100 0300 0100 3b 0100 0100 0500 0200 0200", ""},
    {"a name's relative row into the list", v8, name, false, "3a 0100 0000 00c0", "", nullptr, ""},
    {"a name's relative row into another sheet", v8, name, false, "3a 0000 0000 00c0", "", "3a 0000 0000 00c0", ""},
    {"a name's references without a sheet to rows that stay", v8, name, true, "44 0600 0000 25 0000 ffff 0000 0000",
     "", "44 0600 0000 25 0000 ffff 0000 0000", ""},
    {"a name's reference without a sheet to a moved row", v8, name, false, "44 0100 0000", "", nullptr, ""},
    {"a rule's own row, relative, and its fixed rows", v8, rule, true,
     "4c 0000 0180 1e 0200 0d 44 0100 00c0 44 0600 0100 44 0100 0000", "",
     "4c 0000 0180 1e 0200 0d 44 0100 00c0 44 0600 0100 44 0300 0000", ""},
    {"a rule's relative look at the next row", v8, rule, true, "4c 0100 0180", "", nullptr, ""},
    {"a rule's relative reference to another row", v8, rule, true, "44 0200 00c0", "", nullptr, ""},
    {"a rule's range from a fixed row down to its own row", v8, rule, true, "2d 0100 0000 0000 00c0", "", nullptr, ""},
    {"a rule over whole columns, counted from its cell", v8, rule, true, "2d 0000 ffff 00c0 01c0", "",
     "2d 0000 ffff 00c0 01c0", ""},
    {"a rule of a sheet whose rows stay", v8, rule, false, "4c 0100 0180", "", "4c 0100 0180", ""},

    {"Excel 5 cells of moved records, in each class", v5, cell, true, "44 01c0 03 24 0100 03 64 04c0 03 05 05", "",
     "44 03c0 03 24 0300 03 64 01c0 03 05 05", ""},
    {"Excel 5 areas", v5, cell, true, "25 0100 0300 00 01 25 00c0 ffff 00 00", "", "25 0300 0500 00 01 25 00c0 ffff 00 00",
     ""},
    {"an Excel 5 area the move would cut", v5, cell, true, "25 0200 0400 01 01", "", nullptr, ""},
    {"Excel 5 relative tokens counted again from the cell's new row", v5, cell, true, "2c 03c0 00 2d 0100 00c0 00 00",
     "", "2c feff 00 2d 0300 00c0 00 00", ""},
    {"Excel 5 3-D references into the list and into another sheet", v5, cell, true,
     "3a ffff 0000000000000000 0000 0000 04c0 02 3a ffff 0000000000000000 0100 0100 04c0 02 "
     "3b ffff 0000000000000000 0000 0000 0100 0300 00 01",
     "",
     "3a ffff 0000000000000000 0000 0000 01c0 02 3a ffff 0000000000000000 0100 0100 04c0 02 "
     "3b ffff 0000000000000000 0000 0000 0300 0500 00 01",
     ""},
    {"an Excel 5 3-D reference over a span of sheets to a moved row", v5, cell, true,
     "3a ffff 0000000000000000 0000 0100 04c0 02", "", nullptr, ""},
    {"Excel 5 names, strings and an array constant", v5, cell, true,
     "23 0100 000000000000000000000000 39 ffff 0000000000000000 0100 000000000000000000000000 17 03 616263 "
     "60 00000000000000 44 0100 02",
     "02 0100 01 000000000000f03f 02 03 616263",
     "23 0100 000000000000000000000000 39 ffff 0000000000000000 0100 000000000000000000000000 17 03 616263 "
     "60 00000000000000 44 0300 02",
     "02 0100 01 000000000000f03f 02 03 616263"},
    {"Excel 5 ptgMemArea areas", v5, cell, true, "26 00000000 0700 25 0100 0300 00 00", "0100 0100 0300 00 00",
     "26 00000000 0700 25 0300 0500 00 00", "0100 0300 0500 00 00"},
    {"Excel 5 errors", v5, cell, true,
     "3c ffff 0000000000000000 0000 0000 0000 00 3d ffff 0000000000000000 0000 0000 0000 0000 00 00 2a 000000 "
     "2b 000000000000",
     "",
     "3c ffff 0000000000000000 0000 0000 0000 00 3d ffff 0000000000000000 0000 0000 0000 0000 00 00 2a 000000 "
     "2b 000000000000",
     ""},
    {"a name over a whole column, its last row flagged relative as an Excel 95 export writes it", v5, name, false,
     "3b ffff 0000000000000000 0000 0000 0040 ffff 00 00", "", "3b ffff 0000000000000000 0000 0000 0040 ffff 00 00", ""},
    {"an Excel 5 token cut short", v5, cell, true, "3a ffff 0000000000000000 0000 0000 04c0", "", nullptr, ""},
};

BiffFormulaContext handContext(const TokenCase& c, const RowMove* move)
{
    BiffFormulaContext context;
    context.version = c.version;
    context.place = c.place;
    context.ownSheetMoves = c.ownSheetMoves;
    context.row = 1;
    context.column = 3;
    context.sheetOf3d = [](int index) { return index == 1 ? 1 : index == 2 ? -1 : 0; };
    context.sheetOf3dBiff5 = sheetOfBiff5;
    context.move = move;
    return context;
}

} // namespace

TEST(BiffFormulaTokens, EveryKindOfTokenIsReadAndItsRowsFollow)
{
    for (const TokenCase& c : tokenCases) {
        SCOPED_TRACE(c.what);
        QByteArray out("untouched"), extraOut("untouched");
        const bool ok = workbook::followBiffFormula(bytes(c.tokens), bytes(c.extra), handContext(c, &listMove), out,
                                                    extraOut);
        if (!c.expected) {
            EXPECT_FALSE(ok);
            continue;
        }
        EXPECT_TRUE(ok);
        if (!ok)
            continue;
        EXPECT_EQ(hex(out), hex(bytes(c.expected)));
        EXPECT_EQ(hex(extraOut), hex(bytes(c.expectedExtra)));
    }
}

TEST(BiffFormulaTokens, TellsWhatItMet)
{
    struct Case {
        const char* tokens;
        const char* extra;
        bool changed, sharedOrArray, table, arrayConstant;
        int anchorRow, anchorColumn;
    };
    const Case cases[] = {
        {"01 0100 0300", "", false, true, false, false, 1, 3},
        {"02 0200 0400", "", false, false, true, false, 2, 4},
        {"60 00000000000000 44 0600 0000", "00 0000 01 000000000000f03f", false, false, false, true, -1, -1},
        {"60 00000000000000 44 0100 0000", "00 0000 01 000000000000f03f", true, false, false, true, -1, -1},
        {"26 00000000 0900 25 0600 0700 0000 0000", "0100 0100 0300 0000 0000", true, false, false, false, -1, -1},
    };
    TokenCase ownCell{"", v8, cell, true, "", "", "", ""};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        QByteArray out, extraOut;
        BiffFormulaFacts facts;
        EXPECT_TRUE(workbook::followBiffFormula(bytes(c.tokens), bytes(c.extra), handContext(ownCell, &listMove), out,
                                                extraOut, &facts));
        EXPECT_EQ(facts.changed, c.changed);
        EXPECT_EQ(facts.sharedOrArray, c.sharedOrArray);
        EXPECT_EQ(facts.table, c.table);
        EXPECT_EQ(facts.arrayConstant, c.arrayConstant);
        EXPECT_EQ(facts.anchorRow, c.anchorRow);
        EXPECT_EQ(facts.anchorColumn, c.anchorColumn);
    }
}

TEST(BiffFormulaShared, ACellTakenOutOfASharedFormulaComputesWhatItComputed)
{
    struct Case {
        const char* what;
        BiffVersion version;
        int row, column;
        const char* tokens;
        const char* expected; // null: cannot be expanded
    };
    const Case cases[] = {
        {"a total filled down, as LibreOffice writes it", v8, 3, 3, "4c 0000 fec0 4c 0000 ffc0 05",
         "44 0300 01c0 44 0300 02c0 05"},
        {"rows and columns counted round the sheet", v8, 0, 0, "2c ffff 00c0 2c 0000 ffc0",
         "24 ffff 00c0 24 0000 ffc0"},
        {"a column counted back in fourteen bits", v8, 0, 1, "2c 0000 ffff", "24 0000 00c0"},
        {"a fixed row stays, the class stays", v8, 4, 1, "6d 0100 0000 0000 00c0", "65 0100 0400 0000 01c0"},
        {"3-D references count from the cell too", v8, 2, 5, "3a 0000 0100 00c0 3a 0000 0100 0000 3b 0000 0000 0100 00c0 00c0",
         "3a 0000 0300 05c0 3a 0000 0100 0000 3b 0000 0200 0300 05c0 05c0"},
        {"relative memory tokens become plain ones of the same size", v8, 1, 1, "2e 0500 2c 0000 00c0 4f 0500 4c 0000 00c0",
         "29 0500 24 0100 01c0 49 0500 44 0100 01c0"},
        {"ordinary references and array constants stay", v8, 1, 1, "44 0100 0000 60 00000000000000 4c 0000 00c0",
         "44 0100 0000 60 00000000000000 44 0100 01c0"},
        {"Excel 5 rows and columns counted round the sheet", v5, 3, 2, "2c ffff ff", "24 02c0 01"},
        {"an Excel 5 area with a fixed end", v5, 4, 2, "2d 00c0 0100 00 00", "25 04c0 0100 02 00"},
        {"an Excel 5 3-D reference", v5, 2, 3, "3a ffff 0000000000000000 0000 0000 01c0 00",
         "3a ffff 0000000000000000 0000 0000 03c0 03"},
        {"an unknown token", v8, 0, 0, "18 00", nullptr},
        {"a token cut short", v8, 0, 0, "4c 0000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiffFormulaContext context;
        context.version = c.version;
        context.row = c.row;
        context.column = c.column;
        QByteArray out;
        const bool ok = workbook::expandSharedFormula(bytes(c.tokens), context, out);
        if (!c.expected) {
            EXPECT_FALSE(ok);
            continue;
        }
        EXPECT_TRUE(ok);
        if (!ok)
            continue;
        EXPECT_EQ(hex(out), hex(bytes(c.expected)));
    }
}
