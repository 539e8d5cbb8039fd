// Cells shown as a sheet shows them: the number formats of mailing lists, dates, and the corners
// where a plain conversion goes wrong (leading zeros, ZIP+4 split, rounding, negative sections).
#include "workbook/numberformat.h"

#include <gtest/gtest.h>

using workbook::NumberFormat;

namespace {

// Each table row pairs a number and a format code with the exact text expected, and check() builds
// a fresh NumberFormat from the code for every row, so nothing carries over from one row to the
// next. The zip code, decimal and date tests go through such tables; the General, built-in id and
// text tests call the library directly. Whole strings are compared, so a padding space or a sign
// counts as much as a digit.
struct Case {
    double value;
    const char* code;
    const char* shown;
};

// The count comes separately because the array arrives as a bare pointer. One date1904 setting
// holds for the whole table, so rows of the two date systems need separate calls.
void check(const Case* cases, std::size_t count, bool date1904 = false)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        // Going through std::string makes this a comparison of characters, not of pointers. EXPECT
        // lets the remaining rows run after a mismatch.
        EXPECT_EQ(NumberFormat(QString::fromUtf8(c.code)).format(c.value, date1904).toStdString(), c.shown)
            << c.code << " with " << c.value;
    }
}

} // namespace

TEST(NumberFormat, ZipCodesKeepTheirLeadingZerosAndSplitAsZipPlusFour)
{
    // Digits fill the placeholders from the right: 5011234 gives 1234 to the last four, and the
    // 501 left over is padded to 00501. Surplus digits go before the first placeholder. With a
    // condition, 99999 still takes the first section, while 100000 takes the second and splits as
    // 00010-0000.
    const Case cases[] = {
        {501, "00000", "00501"},
        {60601, "00000", "60601"},
        {123456, "00000", "123456"},           // more digits than placeholders: all shown
        {5011234, "00000-0000", "00501-1234"},
        {123456789, "00000-0000", "12345-6789"},
        {1234, "00000-0000", "00000-1234"},
        {1234567890, "00000-0000", "123456-7890"},
        {501, "[<=99999]00000;00000-0000", "00501"},
        {99999, "[<=99999]00000;00000-0000", "99999"},
        {100000, "[<=99999]00000;00000-0000", "00010-0000"},
        {5011234, "[<=99999]00000;00000-0000", "00501-1234"},
        {606011234, "[<=99999]00000;00000-0000", "60601-1234"},
        {501, "0", "501"},
        {501.6, "0", "502"},
        {2.5, "0", "3"},                        // halves round away from zero
        {-2.5, "0", "-3"},
        {-0.2, "0", "0"},                       // no minus sign on a shown zero
        {501, "@", "501"},
        {501, "General", "501"},
    };
    check(cases, std::size(cases));
}

TEST(NumberFormat, GeneralShowsWholeNumbersInFullAndFractionsWithoutNoise)
{
    EXPECT_EQ(workbook::generalText(60601), "60601");
    EXPECT_EQ(workbook::generalText(606011234), "606011234");
    // Nineteen digits are more than General shows: it keeps fifteen significant ones and turns to
    // an exponent.
    EXPECT_EQ(workbook::generalText(9205590164917312751.0), "9.20559016491731E+18");
    // The sum is 0.30000000000000004 as a double; fifteen digits drop the tail.
    EXPECT_EQ(workbook::generalText(0.1 + 0.2), "0.3");
    EXPECT_EQ(workbook::generalText(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(workbook::generalText(-12.5), "-12.5");
    EXPECT_EQ(workbook::generalText(-0.0), "0");
    EXPECT_EQ(workbook::generalText(1e-12), "1E-12");
}

TEST(NumberFormat, DecimalsThousandsPercentScientificAndSections)
{
    // A comma after the last placeholder divides by a thousand, so 1500000 shows as 1,500. In the
    // accounting codes "_(" and "_)" each become one space and "* " adds nothing, which gives "
    // 1,234 ". A negative section brings its own sign or brackets, so no minus is added.
    const Case cases[] = {
        {1234.567, "0.00", "1234.57"},
        {0.5, "#.00", ".50"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {999, "#,##0", "999"},
        {5, "0,000", "0,005"},
        {0.256, "0%", "26%"},
        {0.25678, "0.00%", "25.68%"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.00012, "0.00E+00", "1.20E-04"},
        {1.5, "0.0#", "1.5"},
        {1.25, "0.0#", "1.25"},
        {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
        {0, "0.00;-0.00;\"zero\"", "zero"},
        {1500000, "#,##0,", "1,500"},
        {12, "\"No. \"0", "No. 12"},
        {12, "[Red]0", "12"},
        {42, "[$$-409]#,##0.00", "$42.00"},
        {1234, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", " 1,234 "},
        {0, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", " - "},
        {1.5, "# ?/?", "1.5"},                 // fractions fall back to General
    };
    check(cases, std::size(cases));
}

TEST(NumberFormat, DatesAndTimesFromSerials)
{
    // The whole part counts days and the fraction is the time of day: 0.0001 of a day is 8.64
    // seconds, shown as 09. Rounding must carry upward: 0.000694 is 59.96 seconds, which at one
    // decimal becomes 01:00.0.
    const Case cases[] = {
        {45292, "m/d/yyyy", "1/1/2024"},
        {45292, "mm-dd-yy", "01-01-24"},
        {45292.75, "m/d/yyyy h:mm", "1/1/2024 18:00"},
        {45292, "d-mmm-yy", "1-Jan-24"},
        {45292, "d-mmm", "1-Jan"},
        {45292, "mmm-yy", "Jan-24"},
        {45292, "dddd, mmmm d, yyyy", "Monday, January 1, 2024"},
        {0.75, "h:mm AM/PM", "6:00 PM"},
        {0.0001, "h:mm:ss AM/PM", "12:00:09 AM"},
        {0.5 + 1.0 / 1440, "h:mm", "12:01"},
        {1.5, "[h]:mm:ss", "36:00:00"},
        {0.000694, "mm:ss.0", "01:00.0"},
        {59, "m/d/yyyy", "2/28/1900"},
        {60, "m/d/yyyy", "2/29/1900"},       // the day the 1900 date system counts in
        {61, "m/d/yyyy", "3/1/1900"},
        {45292.99999999, "m/d/yyyy", "1/2/2024"}, // rounds to the next second: the next day
        {-1, "m/d/yyyy", "-1"},               // no date before the first: shown as a number
    };
    check(cases, std::size(cases));
    // Here serial 0 is itself a date, and the same day has a serial 1462 lower than in the 1900
    // system: 45292 - 43830.
    const Case in1904[] = {{0, "m/d/yyyy", "1/1/1904"}, {43830, "m/d/yyyy", "1/1/2024"}};
    check(in1904, std::size(in1904), true);
}

TEST(NumberFormat, BuiltInFormatNumbersShowAsAUsSheetDoes)
{
    struct Builtin {
        int id;
        double value;
        const char* shown;
    };
    const Builtin cases[] = {{0, 501, "501"},      {1, 501.4, "501"},         {2, 5, "5.00"},
                             {3, 60601, "60,601"}, {9, 0.5, "50%"},           {14, 45292, "1/1/2024"},
                             {20, 0.5, "12:00"},   {22, 45292.5, "1/1/2024 12:00"}, {49, 501, "501"}};
    for (const Builtin& c : cases)
        EXPECT_EQ(NumberFormat(workbook::builtinFormatCode(c.id)).format(c.value, false).toStdString(), c.shown)
            << c.id;
    // An empty code tells the caller that the id is not built in; workbooks number their own
    // formats from 164.
    EXPECT_TRUE(workbook::builtinFormatCode(164).isEmpty());
}

TEST(NumberFormat, TextTakesOnlyATextSection)
{
    EXPECT_EQ(NumberFormat(QStringLiteral("@")).formatText(QStringLiteral("00501")), "00501");
    EXPECT_EQ(NumberFormat(QStringLiteral("00000")).formatText(QStringLiteral("N/A")), "N/A");
    // The fourth section applies to text even when it looks like a number, so the three number
    // sections are passed over.
    EXPECT_EQ(NumberFormat(QStringLiteral("0;-0;0;\"ZIP \"@")).formatText(QStringLiteral("60601")), "ZIP 60601");
    EXPECT_EQ(NumberFormat().formatText(QStringLiteral(" SMITH ")), " SMITH ");
}
