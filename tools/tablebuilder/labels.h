#pragma once
// Reading and shaping label lines: the endings the presort levels read as a facility's code.
//
// A label line ends in its facility's code in one of three forms:
//   "... NNN"       a blank and a 3-digit ZIP prefix;
//   "... NNNNN"     a blank and a 5-digit ZIP code (the 4th character from the end is not a blank);
//   "... NNN! DDD"  the facility's 3-digit code NNN for the container barcode, then the 3-digit
//                   prefix DDD that the levels use as the destination.
// The levels take the last three characters when the 4th character from the end is a blank,
// else the last five.
#include <QString>
#include <QStringView>
#include <optional>

namespace tablebuilder {

enum class CodeForm { None, ThreeDigit, FiveDigit, Marked };

// Trims and collapses runs of blanks (the USPS texts hold a few double blanks).
QString cleanLabel(const QString& text);
bool isDigits(QStringView text);
QString pad3(int prefix);
// The integer value of a 3-digit prefix text, or nullopt when it is not three digits.
std::optional<int> parsePrefix(QStringView text);

CodeForm codeForm(const QString& line);
// The label without a final blank and three digits (the 3-digit level appends the prefix itself).
QString withoutTrailingCode(const QString& label);
// The destination code the levels read: the last three characters when the 4th from the end is a
// blank, else the last five. Empty for a line shorter than four characters.
QString shortCode(const QString& line);
// The 3-digit prefix of the short code (its first three characters as a number).
std::optional<int> shortCodePrefix(const QString& line);
// The label up to its final code: "SOUTH HOUSTON TX 774" -> "SOUTH HOUSTON TX".
QString labelName(const QString& line);

} // namespace tablebuilder
