#pragma once
// Number formats: a cell's value turned into the text a sheet displays, for the format codes that
// mailing lists carry (General, 0, 00000, 00000-0000, the ZIP+4 format, @, fixed decimals, thousands,
// percent, scientific, dates and times). Fractions fall back to General.
#include <QString>
#include <cstdint>
#include <vector>

namespace workbook {

class NumberFormat {
public:
    NumberFormat(); // General
    explicit NumberFormat(const QString& code);

    // The number as displayed; serials are days since 1900 (or 1904) for dates.
    QString format(double value, bool date1904) const;
    // A text value as displayed: only a format with a text section (containing "@") changes it.
    QString formatText(const QString& text) const;
    // Whether formatText gives every text back as it is (the format has no text section).
    bool showsTextAsIs() const;

    enum class Kind : std::uint8_t { General, Number, Date, Text };
    enum class Part : std::uint8_t {
        Literal, Zero, Hash, Question, Point, Comma, Percent, Exponent, At, General,
        Year2, Year4, Month, Month2, MonthAbbr, MonthName, MonthLetter, Day, Day2, DayAbbr, DayName,
        Hour, Hour2, Minute, Minute2, Second, Second2, SecondFraction, AmPm, AP,
        ElapsedHours, ElapsedMinutes, ElapsedSeconds,
    };
    struct Token {
        Part part;
        QString text; // Literal: the text; Exponent: "+" or "-"; AmPm/AP: as written
        int count = 0; // SecondFraction: digits; Elapsed*: width
    };
    struct Section {
        Kind kind = Kind::General;
        std::vector<Token> tokens;
        bool hasCondition = false;
        QString op;
        double operand = 0;
        bool twelveHour = false;
        int percents = 0;
        int scale = 0;          // thousands dropped by trailing commas
        bool grouping = false;  // thousands separators
        bool fraction = false;  // "# ?/?": shown as General
    };

private:
    const Section* textSection() const;
    QString formatNumberSection(const Section& section, double value) const;
    std::vector<Section> m_sections;
};

// The code of a format number every workbook knows without declaring it (0 General, 1 "0",
// 14 "m/d/yyyy", 49 "@", ...); empty for a number without a fixed code.
QString builtinFormatCode(int id);

// A number in the General format: whole numbers below 10^15 in full, others to 15 significant digits.
QString generalText(double value);

} // namespace workbook
