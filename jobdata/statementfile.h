#pragma once
// The statement information file (held as statementList, its lines named in statement:: of
// settingslines.h): readers of the lines other parts of the program use, and the rules for the
// date fields the statement dialogs and the presort share.
#include "jobdata/settingslines.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace jobdata {

// Entries of the list, line 0 included.
inline constexpr int statementLineCount = 81;
// Column roles whose header names are remembered (lines 61 to 79).
inline constexpr int rememberedColumnCount =
    statement::lastColumnName.number - statement::firstColumnName.number + 1;

// Stored words and marks.
inline const QString postageImprint = QStringLiteral("imprint");
inline const QString postagePrecancel = QStringLiteral("precancel");
inline const QString postageMeter = QStringLiteral("meter");
inline const QString affixedCorrect = QStringLiteral("correct");
inline const QString affixedLowest = QStringLiteral("lowest");
inline const QString affixedNeither = QStringLiteral("neither");
inline const QString boxMark = QStringLiteral("X");
inline const QString answerYes = QStringLiteral("y");
inline const QString answerNo = QStringLiteral("n");
inline const QString noColumnName = QStringLiteral("-1");

// Readers of single lines of statementList.
QString holderName(const Settings& settings);
// How the postage is paid: as stored, but that a mailer whose settings hold a meter and no permit
// pays by meter where the statement file says permit imprint (the preset of a new file). Every
// paper and the statement dialog read it here.
QString postageType(const Settings& settings);
// The permit number the statement carries: its own, or, where that is empty or 0, the one the
// labels' permit imprint carries (the mailer settings) when they carry one.
QString statementPermitNumber(const Settings& settings);
QString affixedPrice(const Settings& settings);      // as stored
QString ownerCrid(const Settings& settings);
QString fedCode(const Settings& settings);
QString incentiveAmount(const Settings& settings);
QString feeAmount(const Settings& settings);
// The remembered header name of column role r (0-based, 0 to 18); throws std::out_of_range.
QString columnName(const Settings& settings, int role);
// The line that holds the header name of column role r (0-based); throws std::out_of_range.
int columnNameLine(int role);
// Line 80 is "t".
bool addSortColumns(const Settings& settings);

// Date parts as the dialogs store them: a month or day of one character gets a leading "0";
// a year of one character gets a leading "0" and then a year of two characters a leading
// "20" (8 -> 2008, 18 -> 2018). Other lengths, the empty text included, stay as they are.
QString padMonthOrDay(const QString& text);
QString padYear(const QString& text);

// Reads a date as a user types it on the statement: first in the locale's short date format,
// then as month/day/year with "/" between. One- or two-digit years are 2000-2099 (never the
// 1900s). Returns an invalid date when neither reading gives a real day.
QDate parseStatementDate(const QString& text, const QLocale& locale = QLocale::system());

// The mailing date of the statement (line 14): the day it names, or today when the line is
// empty, cannot be read or names a day before today.
QDate mailingDate(const Settings& settings, const QLocale& locale = QLocale::system());
QDate mailingDateFrom(const QString& text, const QDate& today,
                      const QLocale& locale = QLocale::system());

// A date in the locale's short format with a four-digit year, so that a later reading cannot put
// it in another century.
QString statementDateText(const QDate& date, const QLocale& locale = QLocale::system());


} // namespace jobdata
