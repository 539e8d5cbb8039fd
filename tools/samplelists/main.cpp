// Makes the two workbooks that ship in share/zelmoro/: "Zelmoro Sample.xls", the sample mailing
// list copied to a new user's Documents folder, and "USPStest.xlsx", the list of the USPS test-label
// run (one record for each of its 70 pieces). The people, companies and streets are made up; the
// ZIP codes are real, each with the city it serves. Both are read back through the workbook layer,
// and the build fails when either does not read as written.
//
//   zelmoro_samplelists --out <share folder>
#include "workbook/workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>
#include <zip.h>

namespace {

struct Place {
    const char* zip;
    const char* city;
    const char* state;
};

// Real ZIP codes with the city they serve: Houston first (where the demo mailing is entered), then
// Texas, then the whole country.
constexpr std::array<Place, 40> places = {{
    {"77002", "HOUSTON", "TX"},      {"77005", "HOUSTON", "TX"},         {"77019", "HOUSTON", "TX"},
    {"77024", "HOUSTON", "TX"},      {"75201", "DALLAS", "TX"},          {"76102", "FORT WORTH", "TX"},
    {"78701", "AUSTIN", "TX"},       {"78205", "SAN ANTONIO", "TX"},     {"77450", "KATY", "TX"},
    {"77381", "SPRING", "TX"},       {"77840", "COLLEGE STATION", "TX"}, {"75601", "LONGVIEW", "TX"},
    {"76701", "WACO", "TX"},         {"77550", "GALVESTON", "TX"},       {"75701", "TYLER", "TX"},
    {"77301", "CONROE", "TX"},       {"10001", "NEW YORK", "NY"},        {"60611", "CHICAGO", "IL"},
    {"90012", "LOS ANGELES", "CA"},  {"94103", "SAN FRANCISCO", "CA"},   {"98101", "SEATTLE", "WA"},
    {"02108", "BOSTON", "MA"},       {"30303", "ATLANTA", "GA"},         {"33130", "MIAMI", "FL"},
    {"80202", "DENVER", "CO"},       {"85004", "PHOENIX", "AZ"},         {"55401", "MINNEAPOLIS", "MN"},
    {"63101", "SAINT LOUIS", "MO"},  {"48226", "DETROIT", "MI"},         {"19103", "PHILADELPHIA", "PA"},
    {"20001", "WASHINGTON", "DC"},   {"97204", "PORTLAND", "OR"},        {"84111", "SALT LAKE CITY", "UT"},
    {"37203", "NASHVILLE", "TN"},    {"70112", "NEW ORLEANS", "LA"},     {"46204", "INDIANAPOLIS", "IN"},
    {"43215", "COLUMBUS", "OH"},     {"28202", "CHARLOTTE", "NC"},       {"04101", "PORTLAND", "ME"},
    {"05401", "BURLINGTON", "VT"},
}};

// The tables of first and last names have 20 and 25 entries, and record steps through them by 1
// and by 3. The same pair returns only after 100 records, so no full name occurs twice in a list
// of 40 or 70. Changing the length of a table can shorten that cycle.
constexpr std::array<const char*, 20> firstNames = {
    "MARIA", "JAMES", "AIKO", "ROBERT", "LINDA", "DAVID", "ELENA", "SAMUEL", "PRIYA", "OMAR",
    "GRACE", "TOMAS", "NADIA", "PETER", "CHLOE", "DIEGO", "HANNAH", "KWAME", "IRIS", "VICTOR"};
constexpr std::array<const char*, 25> lastNames = {
    "ALVAREZ", "BRENNAN", "CHO", "DUBOIS", "EKWUEME", "FISCHER", "GALLAGHER", "HOLM", "IBARRA",
    "JANSSEN", "KOWALSKI", "LINDQVIST", "MORENO", "NAKAMURA", "OKAFOR", "PETROV", "QUINN",
    "RAMOS", "SATO", "TREMBLAY", "UDALL", "VANCE", "WEXLER", "YILMAZ", "ZAPATA"};
constexpr std::array<const char*, 10> streets = {
    "MAPLE AVE", "CEDAR LN", "LAKESIDE DR", "HILLCREST RD", "ORCHARD ST", "RIVER BEND CT",
    "SUNSET BLVD", "WILLOW WAY", "PRAIRIE VIEW RD", "HARBOR LIGHT DR"};
constexpr std::array<const char*, 10> companies = {
    "", "", "", "BLUE HERON BOOKS", "", "CORNERSTONE CRAFTS", "", "", "NORTHWIND TEA CO", ""};

// The order here is the order of the fields that record returns. sheetPart finds the ZIP column by
// its heading, so renaming that heading would cost the column its text format.
const QStringList heading = {"FIRST NAME", "LAST NAME", "COMPANY", "ADDRESS", "CITY", "STATE", "ZIP", "ORDER INFO"};

// Record n (from 0) of a list whose order numbers start with prefix.
QStringList record(int n, const char* prefix)
{
    // Steps of 7 through 40 places reach each place once before any repeats, since 7 and 40 share
    // no factor, and neighbouring records land far apart: record 1 takes place 7, San Antonio, and
    // record 6 takes 42 % 40 = 2, a Houston one. City, state and ZIP come from the same Place, so
    // they agree.
    const Place& place = places[std::size_t(n * 7) % places.size()];
    // For n = 1 and the prefix "S-" the address is 137 CEDAR LN and the order number S-1002. House
    // numbers rise by 37 from 100, so no two records of a list share an address.
    return {QString::fromLatin1(firstNames[std::size_t(n) % firstNames.size()]),
            QString::fromLatin1(lastNames[std::size_t(n * 3) % lastNames.size()]),
            QString::fromLatin1(companies[std::size_t(n) % companies.size()]),
            QString::number(100 + 37 * n) + u' ' + QString::fromLatin1(streets[std::size_t(n) % streets.size()]),
            QString::fromLatin1(place.city),
            QString::fromLatin1(place.state),
            QString::fromLatin1(place.zip),
            QString::fromLatin1(prefix) + QString::number(1001 + n)};
}

std::vector<QStringList> rows(int records, const char* prefix)
{
    // The heading counts as a row: 40 records make a table of 41 rows, and the read-back compares
    // the sheet's row count with that size.
    std::vector<QStringList> out{heading};
    for (int n = 0; n < records; ++n)
        out.push_back(record(n, prefix));
    return out;
}

QString escaped(const QString& text)
{
    // Qt's HTML escaping replaces the ampersand, both angle brackets and the double quote, with
    // entities that XML knows too. It leaves the apostrophe alone, so the result fits element text
    // and attributes in double quotes, the two places it is used here.
    return text.toHtmlEscaped();
}

// The worksheet part of a package: every cell an inline string, the ZIP column formatted as text
// so that a spreadsheet keeps its leading zeros when the cell is edited.
QByteArray sheetPart(const std::vector<QStringList>& table)
{
    // An index from 0, compared with the column index in the loop below.
    const int zipColumn = int(heading.indexOf(QStringLiteral("ZIP")));
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    // Eight headings give 'A' + 7, the letter H, so the 71 rows of the test list become A1:H71.
    // One letter is enough for up to 26 columns; a wider heading would need two-letter names here
    // and in the cell references.
    xml += QStringLiteral("<dimension ref=\"A1:%1%2\"/><sheetData>")
               .arg(QChar(char16_t(u'A' + heading.size() - 1)))
               .arg(table.size());
    for (std::size_t r = 0; r < table.size(); ++r) {
        xml += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < table[r].size(); ++c) {
            // An empty field gets no cell at all. The reference on each cell keeps the later ones
            // in their columns, and the read-back expects a missing cell to read as empty text.
            if (table[r].at(c).isEmpty())
                continue;
            // The style number 1 is a position in the cellXfs list of the styles part, counted
            // from 0. The cell's text is filled in last, so a percent sign in it cannot be taken
            // for one of the other places.
            xml += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"%3><is><t>%4</t></is></c>")
                       .arg(QChar(char16_t(u'A' + c)))
                       .arg(r + 1)
                       .arg(c == zipColumn ? QStringLiteral(" s=\"1\"") : QString())
                       .arg(escaped(table[r].at(c)));
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData></worksheet>");
    // The encoding must be the one that the XML declaration names.
    return xml.toUtf8();
}

// Every part that writeXlsx adds gets its type here: the relationship parts by their extension,
// the workbook, sheet and styles parts by name. A further part would need its own entry. Part
// names start with a slash here, though the names of the zip entries do not.
const char* const contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";
// A reader starts from this part: it leads to the workbook part, whose own relationships lead on
// to the sheet and the styles.
const char* const packageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
// rId1 is the id that the sheet element in writeXlsx refers to, so the two must change together.
// The targets are relative to the folder of the workbook part, xl/.
const char* const workbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";
// The second entry of cellXfs, with the built-in number format 49 for text, is the one the ZIP
// cells point to by position, so a new format belongs after it. The two fills, none and gray125,
// are the ones that spreadsheets expect in the first two places. The counts must match the
// entries.
const char* const styles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

bool addPart(zip_t* archive, const char* name, const QByteArray& data)
{
    // libzip reads the bytes only when the archive is closed, after the temporary array passed in
    // by the caller is gone, so it needs a copy of its own. The copy comes from malloc because
    // libzip releases it with free.
    void* copy = std::malloc(std::size_t(data.size()));
    std::memcpy(copy, data.constData(), std::size_t(data.size()));
    // The last argument, 1, hands the copy over: from here on it is released together with the
    // source.
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
    if (!source)
        return false;
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // zip_file_add takes over the source only when it succeeds. After a failure it still belongs
    // to this function, and freeing it frees the copied bytes as well.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // A fixed time: the same list makes the same bytes on every build.
    return zip_file_set_mtime(archive, zip_uint64_t(index), 1514764800, 0) == 0;
}

bool writeXlsx(const QString& path, const QString& sheetName, const std::vector<QStringList>& table)
{
    // The archive is opened with ZIP_EXCL, which refuses an existing file, so the list of an
    // earlier run has to go first. If it cannot be removed, the opening fails and the function
    // returns false.
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        return false;
    // The sheet's name goes into an attribute in double quotes, so it needs escaping like the
    // cells do.
    const QByteArray book =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"" + escaped(sheetName).toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The parts stand in the archive in this order, and the first one that fails keeps the rest
    // from being added.
    const bool added = addPart(archive, "[Content_Types].xml", contentTypes) && addPart(archive, "_rels/.rels", packageRels)
                       && addPart(archive, "xl/workbook.xml", book)
                       && addPart(archive, "xl/_rels/workbook.xml.rels", workbookRels)
                       && addPart(archive, "xl/styles.xml", styles)
                       && addPart(archive, "xl/worksheets/sheet1.xml", sheetPart(table));
    // Discarding releases the archive and the parts added so far without writing anything, so no
    // partial workbook is left in the folder.
    if (!added) {
        zip_discard(archive);
        return false;
    }
    // The entries are packed and the file is written only here, so a full disk, for one, shows as
    // a failure of this call and not of the ones before.
    return zip_close(archive) == 0;
}

// Unlike writeXlsx this returns no result: the workbook layer reports a failure by throwing
// workbook::Error, which main catches.
void writeXls(const QString& path, const QString& sheetName, const std::vector<QStringList>& table)
{
    QFile::remove(path);
    workbook::Workbook book = workbook::Workbook::newExcel97(path, sheetName);
    // Table indices count from 0 and the workbook's rows and columns from 1. Empty fields are set
    // here too, while sheetPart leaves them out.
    for (std::size_t r = 0; r < table.size(); ++r)
        for (int c = 0; c < table[r].size(); ++c)
            book.setText(int(r) + 1, c + 1, table[r].at(c));
    book.save();
}

// The workbook reads back as written: its one sheet, every cell.
bool readsAsWritten(const QString& path, const QString& sheetName, const std::vector<QStringList>& table)
{
    // Opens the file anew from disk, so the comparison sees what was saved and not what is still
    // in memory. A file that cannot be opened throws, and main reports that.
    const workbook::Workbook book(path);
    // The sizes come first: a missing or extra row already settles the matter before any cell is
    // compared.
    if (book.sheetCount() != 1 || book.sheetName(1) != sheetName || book.rowCount() != int(table.size()))
        return false;
    for (std::size_t r = 0; r < table.size(); ++r)
        for (int c = 0; c < table[r].size(); ++c)
            if (book.text(int(r) + 1, c + 1) != table[r].at(c))
                return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--out"));
    // A missing option and an option without a folder after it both end with the usage line and
    // status 2, apart from the status 1 of a failed writing or check.
    if (at < 0 || at + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: zelmoro_samplelists --out <folder>\n");
        return 2;
    }
    // The closing slash lets the file names be appended directly. A relative folder is resolved
    // against the current directory.
    const QString folder = QDir(arguments.at(at + 1)).absolutePath() + u'/';
    // Makes missing parent folders as well, and an existing folder is no error.
    QDir().mkpath(folder);

    const QString samplePath = folder + QStringLiteral("Zelmoro Sample.xls");
    const QString sampleSheet = QStringLiteral("Mailing List");
    // 40 records are just enough to use every place once; they are numbered S-1001 to S-1040.
    const std::vector<QStringList> sample = rows(40, "S-");
    const QString testPath = folder + QStringLiteral("USPStest.xlsx");
    const QString testSheet = QStringLiteral("USPS Test");
    // With 70 records the places start over at the 41st, but names, house numbers and order
    // numbers still differ.
    const std::vector<QStringList> test = rows(70, "T-");
    try {
        // Both files are written before either is checked, and an exception from the workbook
        // layer in any of these steps skips the rest.
        writeXls(samplePath, sampleSheet, sample);
        if (!writeXlsx(testPath, testSheet, test)) {
            std::fprintf(stderr, "zelmoro_samplelists: cannot write %s\n", qPrintable(testPath));
            return 1;
        }
        if (!readsAsWritten(samplePath, sampleSheet, sample) || !readsAsWritten(testPath, testSheet, test)) {
            std::fprintf(stderr, "zelmoro_samplelists: a sample list does not read back as written\n");
            return 1;
        }
    } catch (const workbook::Error& e) {
        std::fprintf(stderr, "zelmoro_samplelists: %s\n", e.what());
        return 1;
    }
    return 0;
}
