/*
 * Turns a spreadsheet number format code into sections of tokens and uses them to show a number, a
 * date or a text as the code asks. The constructor splits the code at its semicolons, reads each
 * section into tokens, decides the section's kind and only then settles what depends on
 * neighbouring tokens, such as months that are minutes and commas that group. format picks a
 * section by the value's sign or the sections' conditions and hands it to the date or number path,
 * with generalText as the fallback. formatText uses the text section alone.
 */
#include "workbook/numberformat.h"

#include <QDate>
#include <cmath>

namespace workbook {

using Part = NumberFormat::Part;
using Kind = NumberFormat::Kind;
using Token = NumberFormat::Token;
using Section = NumberFormat::Section;

namespace {

constexpr double maxDateSerial = 2958466.0; // 10000-01-01: beyond the last displayable date

bool isDigitPlaceholder(Part p)
{
    return p == Part::Zero || p == Part::Hash || p == Part::Question;
}

bool isDatePart(Part p)
{
    // Relies on the date and time parts standing together in the enumeration from Year2 to
    // ElapsedSeconds: a part added outside that run would not make its section a date.
    return p >= Part::Year2 && p <= Part::ElapsedSeconds;
}

bool startsWithNoCase(QStringView s, qsizetype at, QStringView word)
{
    return s.mid(at).startsWith(word, Qt::CaseInsensitive);
}

// Splits a format code into its sections at the semicolons outside quotes, escapes and brackets.
QList<QString> splitSections(const QString& code)
{
    // Quotes, backslashes and brackets stay in the pieces because parseSection reads them again. A
    // trailing semicolon gives an empty last piece: "0;" becomes "0" and "".
    QList<QString> out;
    QString current;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            // A quote that is never closed runs to the end of the code, so semicolons after it do
            // not split. i is left on the last character taken, as the loop's ++i moves past it.
            const qsizetype stop = end < 0 ? code.size() : end + 1;
            current += code.mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'\\' && i + 1 < code.size()) {
            // The backslash and the character after it go over as a pair, so "\;" does not split.
            // A backslash that ends the code is copied like an ordinary character.
            current += code.mid(i, 2);
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            const qsizetype stop = end < 0 ? code.size() : end + 1;
            current += code.mid(i, stop - i);
            i = stop - 1;
        } else if (c == u';') {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(current);
    return out;
}

void addLiteral(std::vector<Token>& tokens, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!tokens.empty() && tokens.back().part == Part::Literal)
        tokens.back().text += text;
    else
        tokens.push_back({Part::Literal, text, 0});
}

// A bracketed element: a condition, elapsed time, a currency symbol; colours and locales are dropped.
void parseBracket(Section& section, const QString& inside)
{
    // The two-character operators must come before their first characters: with "<" tried first,
    // "<=5" would leave "=5" as the operand, which is no number, and the condition would be lost.
    static const QString ops[] = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                  QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("=")};
    for (const QString& op : ops) {
        if (inside.startsWith(op)) {
            bool ok = false;
            const double operand = inside.mid(op.size()).trimmed().toDouble(&ok);
            if (ok) {
                section.hasCondition = true;
                section.op = op;
                section.operand = operand;
            }
            return;
        }
    }
    if (inside.startsWith(u'$')) {
        // Only the text between "$" and the first "-" is shown: "$€-407" has its dash at 2, so
        // mid(1, 1) gives "€". Without a dash the whole rest is shown.
        const qsizetype dash = inside.indexOf(u'-');
        addLiteral(section.tokens, inside.mid(1, dash < 0 ? -1 : dash - 1));
        return;
    }
    const QString lower = inside.toLower();
    // Elapsed time is one letter repeated: "hh" has two h in two characters and becomes
    // ElapsedHours with a minimum width of 2. "Red" mixes letters and leaves no token.
    if (!lower.isEmpty() && lower.count(lower[0]) == lower.size()) {
        const Part part = lower[0] == u'h'   ? Part::ElapsedHours
                          : lower[0] == u'm' ? Part::ElapsedMinutes
                          : lower[0] == u's' ? Part::ElapsedSeconds
                                             : Part::Literal;
        if (part != Part::Literal)
            section.tokens.push_back({part, QString(), int(lower.size())});
    }
}

// The date or time part a run of n same letters stands for ("m" as month: minutes are told later).
Part dateRunPart(QChar lower, int n)
{
    // Lengths without a part of their own take a neighbour's: "yyy" shows the full year, and five
    // or more m show the month's first letter.
    if (lower == u'y')
        return n <= 2 ? Part::Year2 : Part::Year4;
    if (lower == u'm')
        return n == 1 ? Part::Month : n == 2 ? Part::Month2 : n == 3 ? Part::MonthAbbr
               : n == 4                      ? Part::MonthName
                                             : Part::MonthLetter;
    if (lower == u'd')
        return n == 1 ? Part::Day : n == 2 ? Part::Day2 : n == 3 ? Part::DayAbbr : Part::DayName;
    if (lower == u'h')
        return n == 1 ? Part::Hour : Part::Hour2;
    return n == 1 ? Part::Second : Part::Second2;
}

// Reads the run of the date letter at i; returns where the run's last letter stands.
qsizetype readDateRun(std::vector<Token>& t, const QString& code, qsizetype i)
{
    const QChar lower = code[i].toLower();
    int n = 1;
    while (i + 1 < code.size() && code[i + 1].toLower() == lower) {
        ++n;
        ++i;
    }
    t.push_back({dateRunPart(lower, n), {}, n});
    return i;
}

// Reads the point at i: after seconds, ".0" shows tenths of a second. Returns where its last
// character stands.
qsizetype readPoint(std::vector<Token>& t, const QString& code, qsizetype i)
{
    // Only the token directly before the point is looked at, so "ss.00" gives a SecondFraction,
    // while "0.00" gives a Point and leaves its zeros to be read as placeholders.
    const bool afterSeconds = !t.empty()
                              && (t.back().part == Part::Second || t.back().part == Part::Second2
                                  || t.back().part == Part::ElapsedSeconds);
    if (!afterSeconds || i + 1 >= code.size() || code[i + 1] != u'0') {
        t.push_back({Part::Point, {}, 0});
        return i;
    }
    int digits = 0;
    while (i + 1 < code.size() && code[i + 1] == u'0') {
        ++digits;
        ++i;
    }
    // All the zeros are consumed but at most three count, so a millisecond is the finest unit
    // dateText works in.
    t.push_back({Part::SecondFraction, {}, std::min(digits, 3)});
    return i;
}

// Where the text enclosed from i + 1 ends: at the closing character, or at the end of the code.
qsizetype enclosedEnd(const QString& code, qsizetype i, QChar closing)
{
    const qsizetype end = code.indexOf(closing, i + 1);
    return end < 0 ? code.size() : end;
}

// Reads the quoted text, escape, blank, fill or bracket at i. Returns where its last character
// stands, or -1 when i holds none of them.
qsizetype readEnclosed(Section& s, const QString& code, qsizetype i)
{
    const QChar c = code[i];
    if (c == u'"') {
        const qsizetype end = enclosedEnd(code, i, u'"');
        addLiteral(s.tokens, code.mid(i + 1, end - i - 1));
        return end;
    }
    if (c == u'\\') {
        if (i + 1 < code.size())
            addLiteral(s.tokens, code.mid(++i, 1));
        return i;
    }
    if (c == u'_') {
        addLiteral(s.tokens, QStringLiteral(" ")); // the width of the next character: a blank
        return i + 1;
    }
    if (c == u'*')
        return i + 1; // the next character repeated to fill the column: nothing in the text
    if (c == u'[') {
        const qsizetype end = enclosedEnd(code, i, u']');
        parseBracket(s, code.mid(i + 1, end - i - 1));
        return end;
    }
    return -1;
}

// Reads the one-character placeholder or mark at i; false when i holds none.
bool readMark(std::vector<Token>& t, QChar c)
{
    static const std::pair<char16_t, Part> marks[] = {{u'0', Part::Zero},     {u'#', Part::Hash},
                                                      {u'?', Part::Question}, {u',', Part::Comma},
                                                      {u'%', Part::Percent},  {u'@', Part::At}};
    for (const auto& [mark, part] : marks)
        if (c == mark) {
            t.push_back({part, {}, 0});
            return true;
        }
    return false;
}

// Reads the word (General, AM/PM, A/P) or exponent at i. Returns where its last character stands,
// or -1 when i holds none of them.
qsizetype readWord(std::vector<Token>& t, const QString& code, qsizetype i)
{
    const QStringView v(code);
    // An "e" is an exponent only with a sign right after it. The sign is kept in the token because
    // formatNumberSection shows a plus only for "E+".
    if (code[i].toLower() == u'e' && i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
        t.push_back({Part::Exponent, code.mid(i + 1, 1), 0});
        return i + 1;
    }
    if (startsWithNoCase(v, i, u"general")) {
        t.push_back({Part::General, {}, 0});
        return i + 6;
    }
    if (startsWithNoCase(v, i, u"am/pm")) {
        t.push_back({Part::AmPm, code.mid(i, 5), 0});
        return i + 4;
    }
    if (startsWithNoCase(v, i, u"a/p")) {
        t.push_back({Part::AP, code.mid(i, 3), 0});
        return i + 2;
    }
    return -1;
}

// Reads the element of a section's code at i into its tokens; returns where its last character
// stands.
qsizetype readElement(Section& s, const QString& code, qsizetype i)
{
    std::vector<Token>& t = s.tokens;
    const QChar c = code[i];
    const QChar lower = c.toLower();
    // The order matters: quoted and escaped characters go first so that their letters and digits
    // stay literal, and words go before date letters so that the "m" in "AM/PM" is not read as a
    // month.
    if (const qsizetype end = readEnclosed(s, code, i); end >= 0)
        return end;
    if (c == u'.')
        return readPoint(t, code, i);
    if (readMark(t, c))
        return i;
    if (const qsizetype end = readWord(t, code, i); end >= 0)
        return end;
    if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's')
        return readDateRun(t, code, i);
    addLiteral(t, QString(c));
    return i;
}

// Looks at all the tokens and then takes the first kind that applies, date before text before
// number. So "yyyy-00" is a date in spite of its zeros, and a section of literals alone, or an
// empty one, is General.
Kind sectionKind(const std::vector<Token>& t)
{
    bool date = false, text = false, digits = false;
    for (const Token& token : t) {
        date = date || isDatePart(token.part);
        text = text || token.part == Part::At;
        digits = digits || isDigitPlaceholder(token.part);
    }
    return date ? Kind::Date : text ? Kind::Text : digits ? Kind::Number : Kind::General;
}

// Number punctuation in a date is shown as it stands.
void showPunctuationAsLiteral(std::vector<Token>& t)
{
    static const std::pair<Part, char16_t> punctuation[] = {{Part::Comma, u','}, {Part::Point, u'.'},
                                                            {Part::Percent, u'%'}, {Part::Zero, u'0'},
                                                            {Part::Hash, u'#'}, {Part::Question, u'?'}};
    // A replaced token is a Literal and matches none of the remaining pairs, so the inner loop can
    // run on. This is how "d.m.yyyy" keeps its points.
    for (Token& token : t)
        for (const auto& [part, c] : punctuation)
            if (token.part == part)
                token = {Part::Literal, QString(QChar(c)), 0};
}

// Whether the month at i is minutes: right after hours or right before seconds, other date parts
// not between.
bool isMinutes(const std::vector<Token>& t, std::size_t i)
{
    // The nearest date part behind is asked first, skipping literals such as ":", then the nearest
    // one ahead. In "mm/dd hh:mm" the first mm has nothing behind it and dd ahead, so it stays a
    // month; the second has hh behind it and becomes minutes.
    for (std::size_t j = i; j-- > 0;) {
        if (!isDatePart(t[j].part))
            continue;
        if (t[j].part == Part::Hour || t[j].part == Part::Hour2 || t[j].part == Part::ElapsedHours)
            return true;
        break;
    }
    for (std::size_t j = i + 1; j < t.size(); ++j) {
        if (!isDatePart(t[j].part))
            continue;
        return t[j].part == Part::Second || t[j].part == Part::Second2 || t[j].part == Part::ElapsedSeconds;
    }
    return false;
}

// Settles a date section's tokens in place. Only Month and Month2 can become minutes; "mmm" and
// longer stay months even after an hour. The twelve-hour flag belongs to the whole section because
// the marker may follow the hour: in "h:mm AM/PM" the hour is written before its marker is met.
void settleDateSection(Section& s)
{
    std::vector<Token>& t = s.tokens;
    showPunctuationAsLiteral(t);
    for (std::size_t i = 0; i < t.size(); ++i)
        if ((t[i].part == Part::Month || t[i].part == Part::Month2) && isMinutes(t, i))
            t[i].part = t[i].part == Part::Month ? Part::Minute : Part::Minute2;
    for (const Token& token : t)
        s.twelveHour = s.twelveHour || token.part == Part::AmPm || token.part == Part::AP;
}

// A comma before the point: between digit placeholders it groups thousands; after the last one
// it scales; before the first it is shown as it stands.
void settleComma(Section& s, std::size_t i)
{
    std::vector<Token>& t = s.tokens;
    bool before = false, after = false;
    for (std::size_t j = 0; j < i; ++j)
        before = before || isDigitPlaceholder(t[j].part);
    // The search stops at the point or exponent, so only placeholders of the integer part count.
    // In "#,##0," the first comma has placeholders on both sides and groups; the second has none
    // after it and scales, so 1234567 shows as 1,235.
    for (std::size_t j = i + 1; j < t.size() && t[j].part != Part::Point && t[j].part != Part::Exponent; ++j)
        after = after || isDigitPlaceholder(t[j].part);
    if (before && after)
        s.grouping = true;
    else if (before)
        ++s.scale;
    else
        t[i] = {Part::Literal, QStringLiteral(","), 0};
}

// Collects what formatNumberSection must know before it writes anything: how often to multiply by
// 100 or divide by 1000, whether to group, and whether the section is a fraction. settleComma may
// replace a token but never adds or removes one, so the index stays good.
void settleNumberSection(Section& s)
{
    const std::vector<Token>& t = s.tokens;
    bool seenPoint = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Part p = t[i].part;
        if (p == Part::Percent)
            ++s.percents;
        if (p == Part::Point)
            seenPoint = true;
        // In "# ?/?" the literal "/" follows a placeholder and marks a fraction;
        // formatNumberSection then shows the value as General does, 0.5 as 0.5.
        if (p == Part::Literal && t[i].text.contains(u'/') && i > 0 && isDigitPlaceholder(t[i - 1].part))
            s.fraction = true;
        if (p == Part::Comma && !seenPoint)
            settleComma(s, i);
    }
}

Section parseSection(const QString& code)
{
    Section s;
    // readElement returns the last character it used, so ++i steps to the next element. After an
    // unclosed quote or a final "_" it returns the code's size, which ends the loop as well.
    for (qsizetype i = 0; i < code.size(); ++i)
        i = readElement(s, code, i);
    // The kind must be known before settling, since the same token means different things: a comma
    // is plain text in a date but groups or scales in a number.
    s.kind = sectionKind(s.tokens);
    if (s.kind == Kind::Date)
        settleDateSection(s);
    if (s.kind == Kind::Number)
        settleNumberSection(s);
    return s;
}

// Compares the value with the section's operand by the operator parseBracket stored. Any operator
// but the first five is taken as "=", so hasCondition must be checked before asking.
bool conditionHolds(const Section& s, double v)
{
    if (s.op == u"<=")
        return v <= s.operand;
    if (s.op == u">=")
        return v >= s.operand;
    if (s.op == u"<>")
        return v != s.operand;
    if (s.op == u"<")
        return v < s.operand;
    if (s.op == u">")
        return v > s.operand;
    return v == s.operand;
}

// Rounds half away from zero at the given decimals, as spreadsheets do ("0" shows 2.5 as 3).
double roundAway(double v, int decimals)
{
    // 0.125 at two decimals is scaled to 12.5, rounded to 13 and divided back to 0.13.
    const double factor = std::pow(10.0, decimals);
    const double scaled = v * factor;
    // From 2^53 on a double holds no fraction, so there is nothing to round, and a product that
    // overflowed to infinity would lose the value. Both cases return v as given.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0)
        return v;
    return std::round(scaled) / factor;
}

// Shows a serial, whole days with the time as the day's fraction, through a date section's tokens.
// The serial is first rounded to a whole number of the smallest unit shown, and every part is
// split from that integer, so a carry reaches them all: 0.999999 is 86399.9 seconds, rounds to
// 86400 and shows as 0:00:00 of day 1, not as 23:59:60. format passes only values from 0 to below
// maxDateSerial.
QString dateText(const Section& s, double serial, bool date1904)
{
    int fractionDigits = 0;
    for (const Token& t : s.tokens)
        if (t.part == Part::SecondFraction)
            fractionDigits = t.count;
    // With "mm:ss.0" a second has ten units: 90.3 seconds are 903 units, which split into minute
    // 1, second 30 and fraction 3 and show as 01:30.3.
    long long unitsPerSecond = 1;
    for (int i = 0; i < fractionDigits; ++i)
        unitsPerSecond *= 10;
    const long long unitsPerDay = 86400LL * unitsPerSecond;
    const long long units = std::llround(serial * double(unitsPerDay));
    const long long days = units / unitsPerDay;
    const long long inDay = units % unitsPerDay;
    const long long seconds = inDay / unitsPerSecond;
    const long long fraction = inDay % unitsPerSecond;
    // The elapsed parts count from serial 0 and not from midnight: 1.5 days are 129600 seconds, so
    // "[h]" shows 36 where "h" shows 12.
    const long long totalSeconds = units / unitsPerSecond;

    int year = 1900, month = 1, day = 0, weekday = 6; // serial 0 shows as 1/0/1900
    if (date1904) {
        const QDate d = QDate(1904, 1, 1).addDays(days);
        year = d.year(), month = d.month(), day = d.day(), weekday = d.dayOfWeek();
    } else if (days == 60) {
        year = 1900, month = 2, day = 29, weekday = 3; // the day the 1900 date system counts in
    } else if (days > 0) {
        // The 1900 system has a 29 February 1900 that the real calendar lacks, so the base moves
        // by a day around it: 59 days from 31 December 1899 is 28 February 1900, and 61 days from
        // 30 December 1899 is 1 March.
        const QDate d = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
        year = d.year(), month = d.month(), day = d.day(), weekday = d.dayOfWeek();
    }
    static const char* const monthNames[] = {"January", "February", "March", "April", "May", "June",
                                             "July", "August", "September", "October", "November",
                                             "December"};
    // Monday stands first because QDate::dayOfWeek counts Monday as 1 and Sunday as 7.
    static const char* const dayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    const int hour = int(seconds / 3600), minute = int(seconds / 60 % 60), second = int(seconds % 60);
    auto two = [](long long n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Hours 0 and 12 both leave 0 here, and a twelve-hour clock shows both as 12; hour 13 leaves
    // 1.
    int hour12 = hour % 12;
    if (hour12 == 0)
        hour12 = 12;
    const int shownHour = s.twelveHour ? hour12 : hour;

    QString out;
    for (const Token& t : s.tokens) {
        switch (t.part) {
        case Part::Literal: out += t.text; break;
        case Part::Year2: out += two(year % 100); break;
        case Part::Year4: out += QString::number(year); break;
        case Part::Month: out += QString::number(month); break;
        case Part::Month2: out += two(month); break;
        case Part::MonthAbbr: out += QString::fromLatin1(monthNames[month - 1]).left(3); break;
        case Part::MonthName: out += QString::fromLatin1(monthNames[month - 1]); break;
        case Part::MonthLetter: out += QString::fromLatin1(monthNames[month - 1]).left(1); break;
        case Part::Day: out += QString::number(day); break;
        case Part::Day2: out += two(day); break;
        case Part::DayAbbr: out += QString::fromLatin1(dayNames[weekday - 1]).left(3); break;
        case Part::DayName: out += QString::fromLatin1(dayNames[weekday - 1]); break;
        case Part::Hour: out += QString::number(shownHour); break;
        case Part::Hour2: out += two(shownHour); break;
        case Part::Minute: out += QString::number(minute); break;
        case Part::Minute2: out += two(minute); break;
        case Part::Second: out += QString::number(second); break;
        case Part::Second2: out += two(second); break;
        case Part::SecondFraction:
            out += u'.' + QStringLiteral("%1").arg(fraction, t.count, 10, QLatin1Char('0'));
            break;
        case Part::AmPm: {
            // The case follows the first letter of the marker in the code, so "am/pm" gives pm and
            // "AM/PM" gives PM.
            const bool upper = t.text.front().isUpper();
            out += hour < 12 ? (upper ? u"AM" : u"am") : (upper ? u"PM" : u"pm");
            break;
        }
        case Part::AP: {
            const bool upper = t.text.front().isUpper();
            out += hour < 12 ? (upper ? u"A" : u"a") : (upper ? u"P" : u"p");
            break;
        }
        case Part::ElapsedHours:
            out += QStringLiteral("%1").arg(totalSeconds / 3600, t.count, 10, QLatin1Char('0'));
            break;
        case Part::ElapsedMinutes:
            out += QStringLiteral("%1").arg(totalSeconds / 60, t.count, 10, QLatin1Char('0'));
            break;
        case Part::ElapsedSeconds:
            out += QStringLiteral("%1").arg(totalSeconds, t.count, 10, QLatin1Char('0'));
            break;
        // General, Exponent and At tokens have no meaning in a date and show nothing.
        default: break;
        }
    }
    return out;
}

// Fills the placeholders of an integer part from the right; the leftmost placeholder takes every
// digit left over, so "00000-0000" shows 123456789 as 12345-6789 and 1234 as 00000-1234.
QString integerText(const std::vector<Token>& tokens, const QString& digits, bool grouping)
{
    int last = -1; // the leftmost placeholder
    for (int i = 0; i < int(tokens.size()); ++i)
        if (isDigitPlaceholder(tokens[i].part)) {
            last = i;
            break;
        }
    QString reversed;
    qsizetype next = digits.size(); // digits still to place, taken from the right
    int placed = 0;
    // Counts the digits placed, padding zeros included but not literals, and puts a comma before
    // the fourth, the seventh and so on. With "#,##0" and 1234567 the four placeholders take 7, 6,
    // 5 and 4, the leftmost then also takes 3, 2 and 1, and the reversed text reads 1,234,567.
    auto put = [&](QChar c) {
        if (grouping && placed > 0 && placed % 3 == 0)
            reversed += u',';
        reversed += c;
        ++placed;
    };
    for (int i = int(tokens.size()) - 1; i >= 0; --i) {
        const Token& t = tokens[i];
        if (t.part == Part::Literal) {
            // Literals go in back to front because the whole text is turned round at the end.
            for (qsizetype k = t.text.size(); k-- > 0;)
                reversed += t.text[k];
        } else if (t.part == Part::Percent) {
            reversed += u'%';
        } else if (isDigitPlaceholder(t.part)) {
            // With the digits used up, "0" pads with a zero, "?" with a blank and "#" with
            // nothing: 5 shows as 005 in "000" and as 5 in "###".
            if (next > 0)
                put(digits[--next]);
            else if (t.part == Part::Zero)
                put(u'0');
            else if (t.part == Part::Question)
                reversed += u' ';
            if (i == last)
                while (next > 0)
                    put(digits[--next]);
        }
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

// Fills the decimal placeholders from the left with digits already rounded to their number. With
// "0.0#", 2.5 arrives as "50"; the last "0" placeholder is at position 1, so the final zero goes
// and "5" is left, while the "25" of 2.25 stays whole.
QString fractionText(const std::vector<Token>& tokens, const QString& digits)
{
    // Trailing zeros show only where a "0" asks for them ("?" shows a blank).
    int required = 0, position = 0;
    for (const Token& t : tokens)
        if (isDigitPlaceholder(t.part)) {
            ++position;
            if (t.part != Part::Hash)
                required = position;
        }
    qsizetype significant = digits.size();
    while (significant > required && digits[significant - 1] == u'0')
        --significant;
    QString out;
    int index = 0;
    for (const Token& t : tokens) {
        if (t.part == Part::Literal)
            out += t.text;
        else if (t.part == Part::Percent)
            out += u'%';
        else if (isDigitPlaceholder(t.part)) {
            if (index < significant)
                out += digits[index];
            else if (t.part == Part::Zero)
                out += u'0';
            else if (t.part == Part::Question)
                out += u' ';
            ++index;
        }
    }
    return out;
}

} // namespace

// Shows a value without any format code, and is the fallback wherever no section fits. Whole
// numbers below 1e15 are written out in full, very large and very small ones with an exponent, and
// the rest to 15 significant digits, which hides binary residue: 0.1 + 0.2 shows as 0.3.
// Infinities and NaN give #NUM!.
QString generalText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    // A negative zero equals 0 and is replaced by 0.0, so that it does not show as "-0".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(value == 0 ? 0.0 : value, 'f', 0);
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e15 || magnitude < 1e-9) {
        // Fourteen decimals make 15 significant digits. 1.5e20 comes out as 1.50000000000000E+20
        // and ends as 1.5E+20; with 1e15 the point is left bare, goes too, and 1E+15 remains.
        QString s = QString::number(value, 'E', 14); // 1.23456789012340E+20
        const qsizetype e = s.indexOf(u'E');
        QString mantissa = s.left(e), exponent = s.mid(e + 1);
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        if (mantissa.endsWith(u'.'))
            mantissa.chop(1);
        const QChar sign = exponent.front();
        exponent = exponent.mid(1);
        // Leading zeros go, but at least two exponent digits stay.
        while (exponent.size() > 2 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        return mantissa + u'E' + sign + exponent;
    }
    return QString::number(value, 'g', 15);
}

// Leaves the format without sections, so format shows a number as General and formatText returns a
// text unchanged.
NumberFormat::NumberFormat() = default;

// Parses a code into at most four sections and ignores those beyond. A blank code, or General
// alone in any letter case, leaves no sections; General with something around it is parsed like
// any other code.
NumberFormat::NumberFormat(const QString& code)
{
    if (code.trimmed().isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return;
    const QList<QString> sections = splitSections(code);
    for (qsizetype i = 0; i < sections.size() && i < 4; ++i)
        m_sections.push_back(parseSection(sections[i]));
}

// Shows a value through a number section: scales it, sorts the tokens into integer, decimal and
// exponent parts, rounds, and fills the parts through integerText and fractionText. v must not be
// negative, as the exponent is taken from its logarithm; format passes the magnitude and adds the
// sign itself. With "0%", 0.256 becomes 25.6 and shows as 26%.
QString NumberFormat::formatNumberSection(const Section& s, double v) const
{
    if (s.fraction)
        return generalText(v);
    double scaled = v;
    for (int i = 0; i < s.percents; ++i)
        scaled *= 100;
    // Each scaling comma divides by a thousand: "0,," shows 12345678 as 12.
    for (int i = 0; i < s.scale; ++i)
        scaled /= 1000;

    std::vector<Token> integerPart, fractionPart, exponentPart;
    QString exponentSign;
    int stage = 0; // 0 integer, 1 fraction, 2 exponent
    for (const Token& t : s.tokens) {
        // The first Point and the Exponent only switch the part being filled; they are written
        // later, from hasPoint and stage. A comma to be shown is already a Literal, so those still
        // left print nothing.
        if (t.part == Part::Point && stage == 0) {
            stage = 1;
            continue;
        }
        if (t.part == Part::Exponent && stage < 2) {
            stage = 2;
            exponentSign = t.text;
            continue;
        }
        if (t.part == Part::Comma)
            continue;
        (stage == 0 ? integerPart : stage == 1 ? fractionPart : exponentPart).push_back(t);
    }
    bool hasPoint = false;
    for (const Token& t : s.tokens)
        hasPoint = hasPoint || t.part == Part::Point;
    int decimals = 0;
    for (const Token& t : fractionPart)
        decimals += isDigitPlaceholder(t.part) ? 1 : 0;

    int exponent = 0;
    // Zero has no logarithm and keeps the exponent 0.
    if (stage == 2 && scaled != 0) {
        int integerDigits = 0;
        for (const Token& t : integerPart)
            integerDigits += isDigitPlaceholder(t.part) ? 1 : 0;
        // 12345 in "0.00E+00": the logarithm floors to 4, less 1 integer digit plus 1 gives
        // exponent 4, and the value becomes 1.2345 and shows as 1.23E+04.
        exponent = int(std::floor(std::log10(scaled))) - std::max(integerDigits, 1) + 1;
        scaled /= std::pow(10.0, exponent);
        // Rounding can add a digit: 9.996 at two decimals becomes 10.00, so it is divided once
        // more and shows as 1.00E+01, not as 10.00E+00.
        if (roundAway(scaled, decimals) >= std::pow(10.0, std::max(integerDigits, 1))) {
            scaled /= 10;
            ++exponent;
        }
    }
    const QString fixed = QString::number(roundAway(scaled, decimals), 'f', decimals);
    const qsizetype point = fixed.indexOf(u'.');
    QString integerDigits = point < 0 ? fixed : fixed.left(point);
    // A zero integer part is passed on as no digits, so the placeholders decide: 0.5 shows as .50
    // in "#.00" and as 0.50 in "0.00".
    if (integerDigits == u"0")
        integerDigits.clear();
    QString out = integerText(integerPart, integerDigits, s.grouping);
    if (hasPoint)
        out += u'.' + fractionText(fractionPart, point < 0 ? QString() : fixed.mid(point + 1));
    if (stage == 2) {
        // A negative exponent always shows its minus, a positive one its plus only for "E+": 100
        // is 1E+02 in "0E+00" and 1E02 in "0E-00".
        out += u'E';
        if (exponent < 0)
            out += u'-';
        else if (exponentSign == u"+")
            out += u'+';
        out += integerText(exponentPart, exponent == 0 ? QString() : QString::number(std::abs(exponent)),
                           false);
    }
    return out;
}

// Shows a number through the section its value selects. Sections work on the magnitude, and the
// minus is added at the end unless the negative section was used: "#,##0 ;(#,##0)" shows -5 as
// (5), while "0" shows it as -5.
QString NumberFormat::format(double value, bool date1904) const
{
    if (m_sections.empty() || !std::isfinite(value))
        return generalText(value);

    // Choose the section: conditions when there are any, else positive;negative;zero.
    const Section* section = &m_sections[0];
    bool showSign = value < 0;
    bool conditional = false;
    for (const Section& s : m_sections)
        conditional = conditional || s.hasCondition;
    // Text sections are left out before counting, so in "0;@" a negative number uses "0" with a
    // minus sign and not the "@" section.
    std::vector<const Section*> numeric;
    for (const Section& s : m_sections)
        if (s.kind != Kind::Text)
            numeric.push_back(&s);
    if (numeric.empty())
        return generalText(value);
    if (conditional) {
        section = nullptr;
        // With conditions the sign plays no part in the choice: the first section in order that
        // has no condition, or whose condition holds, is taken. "[>=100]0;0.0" shows 150 as 150
        // and 7 as 7.0.
        for (const Section* s : numeric)
            if (!s->hasCondition || conditionHolds(*s, value)) {
                section = s;
                break;
            }
        if (!section)
            return generalText(value);
    } else if (numeric.size() >= 2 && value < 0) {
        // The negative section brings its own minus or brackets. Zero has a section of its own
        // only when there are three; with two it uses the first.
        section = numeric[1];
        showSign = false;
    } else if (numeric.size() >= 3 && value == 0) {
        section = numeric[2];
    } else {
        section = numeric[0];
    }

    const double magnitude = std::fabs(value);
    QString out;
    switch (section->kind) {
    case Kind::Date:
        // A value outside the date range is shown as a plain number, with the minus that
        // generalText writes itself, hence the return past the sign handling below.
        if (value < 0 || value >= maxDateSerial)
            return generalText(value);
        return dateText(*section, value, date1904);
    case Kind::General:
        // This also serves sections without placeholders: literals alone show as they are, and an
        // empty section shows nothing.
        for (const Token& t : section->tokens)
            out += t.part == Part::General ? generalText(magnitude) : t.text;
        break;
    case Kind::Number:
        out = formatNumberSection(*section, magnitude);
        break;
    case Kind::Text:
        out = generalText(magnitude);
        break;
    }
    // A value that rounds to zero shows no minus sign.
    bool nonZeroDigit = false;
    for (QChar c : out)
        nonZeroDigit = nonZeroDigit || (c >= u'1' && c <= u'9');
    if (showSign && nonZeroDigit)
        out.prepend(u'-');
    return out;
}

// Finds the section a text is shown through, or null when the text is shown as it is. With four
// sections only the fourth counts; with fewer, the last one of kind Text, such as "@" in "0;@".
// The pointer leads into m_sections, so it must not outlive the format.
const NumberFormat::Section* NumberFormat::textSection() const
{
    const Section* section = nullptr;
    if (m_sections.size() >= 4)
        section = &m_sections[3];
    else
        for (const Section& s : m_sections)
            if (s.kind == Kind::Text)
                section = &s;
    return section && section->kind == Kind::Text ? section : nullptr;
}

// Uses the same test as formatText, so a caller that gets true can skip that call: the text would
// come back unchanged.
bool NumberFormat::showsTextAsIs() const
{
    return !textSection();
}

// Puts the text wherever the section has "@" and keeps the literals around it; other tokens show
// nothing. "_(@_)" shows abc with a blank on each side.
QString NumberFormat::formatText(const QString& text) const
{
    const Section* section = textSection();
    if (!section)
        return text;
    QString out;
    for (const Token& t : section->tokens)
        out += t.part == Part::At ? text : t.part == Part::Literal ? t.text : QString();
    return out;
}

// Gives the code behind a built-in format id. An id not listed gives an empty code, which
// NumberFormat shows as General, but which a caller can tell from the code of id 0.
QString builtinFormatCode(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    // The "_)" leaves a blank where the negative section has its bracket, so the digits line up:
    // 1234 shows as "$1,234 " and -1234 as "($1,234)".
    case 5: return QStringLiteral("\"$\"#,##0_);\\(\"$\"#,##0\\)");
    case 6: return QStringLiteral("\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)");
    case 7: return QStringLiteral("\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)");
    case 8: return QStringLiteral("\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");
    case 14: return QStringLiteral("m/d/yyyy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yyyy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    // The fill after "*" leaves nothing in the text, so 1234 shows as 1,234 with a blank on each
    // side, and zero as a dash between blanks.
    case 41: return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42: return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
    case 43: return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
    case 44: return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

} // namespace workbook
