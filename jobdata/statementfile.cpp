/*
 * Derives the postage statement's values from the settings lists and handles the dates typed for
 * it. Most getters return one stored line unchanged, while the postage type and permit number also
 * consult the mailer list. Date text is tried first as three groups of digits in the locale's
 * field order, then by the locale's own parser, then in the US short form. Nothing here writes to
 * the settings, so every fallback is worked out anew at each call.
 */
#include "jobdata/statementfile.h"

#include "jobdata/settings.h"
#include "platform/clock.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace jobdata {

QString holderName(const Settings& settings) { return statement::holderName.text(settings); }
namespace {

// A number that is empty or 0 ("0", "000") is none.
bool noNumber(const QString& text)
{
    bool number = false;
    // The conversion fails for text such as "12A", which leaves the flag false, so a permit number
    // with letters still counts as a number.
    const qint64 value = text.trimmed().toLongLong(&number);
    return text.trimmed().isEmpty() || (number && value == 0);
}

} // namespace

QString postageType(const Settings& settings)
{
    const QString stored = statement::postageType.text(settings);
    // Meter replaces a stored imprint only when the mailer list has no permit number but does have
    // a meter serial; any other stored type is returned as it is.
    if (stored == postageImprint && noNumber(mailer::permitNumber.text(settings))
        && !mailer::meterSerial.text(settings).trimmed().isEmpty())
        return postageMeter;
    return stored;
}

QString statementPermitNumber(const Settings& settings)
{
    const QString own = statement::permitNo.text(settings);
    const QString labels = mailer::permitNumber.text(settings);
    // The statement's own number wins whenever it is a real one. If both are empty or 0, the own
    // text comes back unchanged, so "0" stays "0".
    return noNumber(own) && !noNumber(labels) ? labels : own;
}
QString affixedPrice(const Settings& settings) { return statement::affixedPrice.text(settings); }
QString ownerCrid(const Settings& settings) { return statement::ownerCrid.text(settings); }
QString fedCode(const Settings& settings) { return statement::fedCode.text(settings); }
QString incentiveAmount(const Settings& settings) { return statement::incentiveAmt.text(settings); }
QString feeAmount(const Settings& settings) { return statement::feeAmt.text(settings); }

int columnNameLine(int role)
{
    if (role < 0 || role >= rememberedColumnCount)
        throw std::out_of_range("column role " + std::to_string(role) + " has no remembered name");
    return statement::firstColumnName.number + role;
}

QString columnName(const Settings& settings, int role)
{
    return settings.statementList.line(columnNameLine(role));
}

bool addSortColumns(const Settings& settings)
{
    return statement::addSortColumns.isTrue(settings);
}

QString padMonthOrDay(const QString& text)
{
    return text.size() == 1 ? QStringLiteral("0") + text : text;
}

QString padYear(const QString& text)
{
    QString year = text;
    if (year.size() == 1)
        year.prepend(u'0');
    // Runs after the one-digit step on purpose: "5" becomes "05" and then "2005". Three or four
    // digits pass unchanged.
    if (year.size() == 2)
        year.prepend(QStringLiteral("20"));
    return year;
}

namespace {

// A year as typed: one or two digits mean 2000-2099.
int fullYear(const QString& digits)
{
    const int year = digits.toInt();
    return digits.size() <= 2 ? 2000 + year : year;
}

// The order of day, month and year in a numeric short format ("M/d/yy" -> "Mdy"); empty when the
// format writes the month as a name or lacks one of the three.
QString numericFieldOrder(const QString& format)
{
    if (format.contains(QStringLiteral("MMM")))
        return {};
    const qsizetype d = format.indexOf(u'd');
    const qsizetype m = format.indexOf(u'M');
    const qsizetype y = format.indexOf(u'y');
    if (d < 0 || m < 0 || y < 0)
        return {};
    QString order;
    // Keeps only the first letter of each field, in format order, so "dd.MM.yyyy" gives "dMy".
    for (qsizetype pos = 0; pos < format.size() && order.size() < 3; ++pos) {
        if (pos == d || pos == m || pos == y)
            order.append(format.at(pos));
    }
    return order;
}

// Reads three groups of digits in the given order of day, month and year.
QDate numericDate(const QString& text, const QString& order)
{
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{1,4})\\D+(\\d{1,4})\\D+(\\d{1,4})\\D*$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch() || order.size() != 3)
        return {};
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString part = match.captured(i + 1);
        switch (order.at(i).unicode()) {
        // A day or month of more than two digits becomes 0, which makes the QDate below invalid
        // and lets the caller try its next reading.
        case u'd': day = part.size() <= 2 ? part.toInt() : 0; break;
        case u'M': month = part.size() <= 2 ? part.toInt() : 0; break;
        default: year = fullYear(part); break;
        }
    }
    return QDate(year, month, day);
}

} // namespace

QDate parseStatementDate(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QString format = locale.dateFormat(QLocale::ShortFormat);

    QDate date = numericDate(t, numericFieldOrder(format));
    if (date.isValid())
        return date;

    // Formats with a month name ("1 Mar 2030") are left to the locale itself.
    date = locale.toDate(t, format);
    if (date.isValid()) {
        // A two-digit year can be read by the locale as 19xx; 1930 then becomes 2030. A format
        // with "yyyy" keeps the year as typed.
        if (!format.contains(QStringLiteral("yyyy")) && date.year() < 2000)
            date = date.addYears(100);
        return date;
    }
    return platform::usShortDate(t);
}

QDate mailingDateFrom(const QString& text, const QDate& today, const QLocale& locale)
{
    const QDate date = parseStatementDate(text, locale);
    // Empty, unreadable and past dates all become today.
    return date.isValid() && date >= today ? date : today;
}

QDate mailingDate(const Settings& settings, const QLocale& locale)
{
    return mailingDateFrom(statement::mailingDate.text(settings), platform::today(), locale);
}

QString statementDateText(const QDate& date, const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The check keeps a four-digit format intact, since "yy" also matches twice inside "yyyy".
    // "M/d/yy" becomes "M/d/yyyy".
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return locale.toString(date, format);
}

} // namespace jobdata
