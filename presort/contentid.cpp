/*
 * Finds the number and the text of a container in one constant table whose rows stand for
 * container levels and whose columns stand for mail categories. Both public functions take the
 * same path: the level picks the row, the category picks the column, and the cell is read from the
 * row's number array or its line array. Only the table is kept between calls, so they may come in
 * any order.
 */
#include "presort/contentid.h"

#include "jobdata/mailcategory.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

#include <array>

namespace presort {

namespace {

using jobdata::Level;

// The columns of the content identifier table: the mail category, Marketing Mail parcels split
// by weight into machinable (6 ounces and more) and irregular.
enum Column { SmkpMachinable, SmkpIrregular, Sip, Lip, Smp, Lmp, Bip, Bmp, FirstClass, Columns };

// Both arrays are filled by position, so the order of the Column enumerators and the order of the
// values in each row must change together.
struct ContentRow {
    // Rows that share their numbers and lines across several levels list them here, as the mixed
    // row does with three.
    std::array<jobdata::Level, 3> levels;  // the levels of the row (NotSet where fewer)
    std::array<int, Columns> number;    // 0: no number
    std::array<const char*, Columns> line;
};

// Parcel Select Lightweight shares the numbers of Marketing Mail of the same processing, its
// content lines begin with "PSLW"; First-Class 3-digit containers have a number but no line.
const std::array<ContentRow, 8>& contentRows()
{
    // Built once, on the first call, and kept for the life of the program, so pointers into it
    // stay valid. Each level stands in one row only, since the search stops at the first match.
    static const std::array<ContentRow, 8> rows = {{
        {{Level::MixedAdc, Level::MixedAadc, Level::MixedNdc},
         {674, 594, 594, 594, 674, 674, 694, 684, 0},
         {"STD MACH WKG", "STD IRREG WKG", "STD IRREG WKG", "PSLW IRREG WKG", "STD MACH WKG",
          "PSLW MACH WKG", "PSVC IRREG WKG", "PSVC MACH WKG", ""}},
        {{Level::Adc},
         {0, 0, 0, 0, 0, 0, 692, 0, 0},
         {"", "", "", "", "", "", "PSVC IRREG ADC", "", ""}},
        {{Level::Ndc},
         {673, 570, 570, 570, 673, 673, 0, 683, 0},
         {"STD MACH NDC", "STD IRREG NDC", "STD IRREG NDC", "PSLW IRREG NDC", "STD MACH NDC",
          "PSLW MACH NDC", "", "PSVC MACH NDC", ""}},
        {{Level::Asf},
         {672, 571, 571, 571, 672, 672, 0, 682, 0},
         {"STD MACH ASF", "STD IRREG ASF", "STD IRREG ASF", "PSLW IRREG ASF", "STD MACH ASF",
          "PSLW MACH ASF", "", "PSVC MACH ASF", ""}},
        {{Level::Scf},
         {596, 596, 596, 596, 0, 0, 696, 0, 0},
         {"STD IRREG SCF", "STD IRREG SCF", "STD IRREG SCF", "PSLW IRREG SCF", "", "",
          "PSVC IRREG SCF", "", ""}},
        {{Level::ThreeDigit},
         {0, 0, 0, 0, 0, 0, 691, 0, 290},
         {"", "", "", "", "", "", "PSVC IRREG 3D", "", ""}},
        {{Level::FiveDigit},
         {670, 590, 590, 590, 670, 670, 690, 680, 0},
         {"STD MACH 5D", "STD IRREG 5D", "STD IRREG 5D", "PSLW IRREG 5D", "STD MACH 5D",
          "PSLW MACH 5D", "PSVC IRREG 5D", "PSVC MACH 5D", ""}},
        {{Level::FiveDigitScheme},
         {670, 590, 590, 590, 670, 670, 690, 680, 0},
         {"STD MACH 5D SCH", "STD IRREG 5D SCH", "STD IRREG 5D SCH", "PSLW IRREG 5D SCH",
          "STD MACH 5D SCH", "PSLW MACH 5D SCH", "PSVC IRREG 5D SCH", "PSVC MACH 5D SCH", ""}},
    }};
    return rows;
}

// The column of the mailing's category; -1 for a category outside the table.
int categoryColumn(const jobdata::MailCategory& category, const jobdata::Settings& settings)
{
    // There is no default branch: a category without a case falls through to the -1 below, which
    // callers must test before they index with it.
    switch (category.mailCategory) {
    case jobdata::Category::MarketingParcel:
        // The settings are read for this category alone. A weight of 6 gives SmkpMachinable, 5.9
        // gives SmkpIrregular.
        return platform::decimalValue(jobdata::mailtype::pieceWeight.text(settings)) >= 6
                   ? SmkpMachinable
                   : SmkpIrregular;
    case jobdata::Category::MarketingIrregular:
        return Sip;
    case jobdata::Category::LightweightIrregular:
        return Lip;
    case jobdata::Category::MarketingMachinable:
        return Smp;
    case jobdata::Category::LightweightMachinable:
        return Lmp;
    case jobdata::Category::BoundPrintedIrregular:
        return Bip;
    case jobdata::Category::BoundPrintedMachinable:
        return Bmp;
    case jobdata::Category::FirstClassIrregular:
    case jobdata::Category::FirstClassMachinable:
        return FirstClass;
    case jobdata::Category::NotSet:
        break;
    }
    return -1;
}

// Returns a pointer into the static table, or null when no row lists the level; callers must not
// free it.
const ContentRow* rowOf(jobdata::Level level)
{
    // Short rows are padded with NotSet, so without this test an unset level would match the
    // padding of the Adc row.
    if (level == jobdata::Level::NotSet)
        return nullptr;
    for (const ContentRow& row : contentRows()) {
        for (const jobdata::Level code : row.levels) {
            if (level == code)
                return &row;
        }
    }
    return nullptr;
}

} // namespace

// For example, level Asf with BoundPrintedMachinable reads 682 and gives "68207".
QString cinCode(const jobdata::MailCategory& category, const jobdata::Settings& settings,
                jobdata::Level level)
{
    const ContentRow* row = rowOf(level);
    if (!row)
        return QStringLiteral("07");
    const int column = categoryColumn(category, settings);
    // The sign is tested first because the cast would turn -1 into a huge index.
    if (column < 0 || row->number[std::size_t(column)] == 0)
        return QStringLiteral("07");
    return QString::number(row->number[std::size_t(column)]) + QStringLiteral("07");
}

// A line can be empty although cinCode gives a number: First-Class at ThreeDigit yields "29007"
// there and an empty text here.
QString cinVerbage(const jobdata::MailCategory& category, const jobdata::Settings& settings,
                   jobdata::Level level)
{
    const ContentRow* row = rowOf(level);
    if (!row)
        return {};
    const int column = categoryColumn(category, settings);
    if (column < 0)
        return {};
    // Cells without a line hold "" and not null, so they need no test of their own.
    return QLatin1String(row->line[std::size_t(column)]);
}

} // namespace presort
