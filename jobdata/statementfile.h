#pragma once
// What the postage statement subsystem offers the others: the line map of the statement
// information file (held as app::statementList), readers of the lines other subsystems use, and
// the rules for the date fields the statement dialogs and the presort share.
#include <QDate>
#include <QLocale>
#include <QString>

namespace jobdata {

// Line numbers of statement.dat. Entry 0 is always empty; every value is text.
enum StatementLine : int {
    HolderName = 1,        // permit holder
    HolderAddress = 2,
    HolderCityStZip = 3,
    HolderPhone = 4,
    PostOffice = 5,        // post office of mailing
    PostageType = 6,       // "imprint", "precancel" or "meter"
    PermitNo = 7,
    AffixedPrice = 8,      // "correct", "lowest" or "neither"
    CassMonth = 9,         // date of address matching and coding
    CassDay = 10,
    CassYear = 11,
    SignatureName = 12,
    SignaturePhone = 13,
    MailingDate = 14,      // as typed
    Reserved15 = 15,
    HolderNonprofit = 16,  // nonprofit authorization number
    Reserved17 = 17,
    HolderEmail = 18,
    HolderCaps = 19,       // CAPS customer reference number
    HolderCrid = 20,
    AgentName = 21,        // mailing agent
    AgentAddress = 22,
    AgentCityStZip = 23,
    AgentCrid = 24,
    AgentPhone = 25,
    OwnerName = 26,        // mail owner
    OwnerAddress = 27,
    OwnerCityStZip = 28,
    OwnerNonprofit = 29,
    OwnerCrid = 30,
    FedCode = 31,          // federal agency cost code
    SeqNo = 32,            // statement sequence number
    SampleCheck = 33,      // box: "X" or empty
    SamplePercent = 34,
    StatsMonth = 35,       // date of the delivery statistics file
    StatsDay = 36,
    StatsYear = 37,
    Dvd = 38,              // box
    Ssf = 39,              // written empty, read by nobody
    IncentiveAmt = 40,
    FeeAmt = 41,
    IncentiveType = 42,
    FeeType = 43,
    Kept44 = 44,           // 44 to 49, 51 and 54 have no dialog field and are carried along
    Kept45 = 45,
    Kept46 = 46,
    Kept47 = 47,
    Kept48 = 48,
    Kept49 = 49,
    PermitDue = 50,        // permit number for the net postage due
    Kept51 = 51,
    Political = 52,        // "y" or "n"
    Election = 53,         // "y" or "n"
    Kept54 = 54,
    DelCon = 55,           // box
    SigCon = 56,           // box
    HoldForPickup = 57,
    Reserved58 = 58,
    Reserved59 = 59,
    Reserved60 = 60,
    FirstColumnName = 61,  // 61 to 79: remembered header name of each column role, "-1" for none
    LastColumnName = 79,
    AddSortColumns = 80,   // "t" or "f"
};

// Entries of the list, line 0 included.
inline constexpr int statementLineCount = 81;
// Column roles whose header names are remembered (lines 61 to 79).
inline constexpr int rememberedColumnCount = LastColumnName - FirstColumnName + 1;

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

// Readers of single lines of app::statementList.
QString holderName();
QString postageType();       // as stored
QString affixedPrice();      // as stored
QString ownerCrid();
QString fedCode();
QString incentiveAmount();
QString feeAmount();
// The remembered header name of column role r (0-based, 0 to 18); throws std::out_of_range.
QString columnName(int role);
// The line that holds the header name of column role r (0-based); throws std::out_of_range.
int columnNameLine(int role);
// Line 80 is "t".
bool addSortColumns();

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
QDate mailingDate(const QLocale& locale = QLocale::system());
QDate mailingDateFrom(const QString& text, const QDate& today,
                      const QLocale& locale = QLocale::system());

// A date in the locale's short format with a four-digit year, so that a later reading cannot put
// it in another century.
QString statementDateText(const QDate& date, const QLocale& locale = QLocale::system());

} // namespace jobdata
