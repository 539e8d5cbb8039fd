#include "labels/labels.h"

#include "jobdata/mailcategory.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

namespace labels {

TrackingError::TrackingError(const QString& message) : std::runtime_error(message.toStdString())
{
}

namespace {

bool allDigits(const QString& s)
{
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString zeroPadded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

namespace {

// The check digit of digits (see mod10checksum).
int mod10(QStringView digits)
{
    // Weight 3 on the rightmost digit and every second digit to its left, 1 on the others.
    int sum = 0;
    bool triple = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits.at(i);
        if (c < u'0' || c > u'9')
            throw platform::ConversionError(
                QStringLiteral("'%1' is not a valid whole number.").arg(QString(c)));
        const int d = c.unicode() - u'0';
        sum += triple ? 3 * d : d;
        triple = !triple;
    }
    return (10 - sum % 10) % 10;
}

} // namespace

QString mod10checksum(const QString& digits)
{
    return QString::number(mod10(digits));
}

QString createBarcode(const QString& zip, qint64 serial)
{
    return createBarcode(zip, serial, createStc(true));
}

QString createBarcode(const QString& zip, qint64 serial, const QString& serviceTypeCode)
{
    const QString mailerId = jobdata::mailer::mailerId.text();
    const bool nineDigitId = mailerId.size() == 9;
    const int serialWidth = nineDigitId ? 7 : 10;

    if (!allDigits(zip) || (zip.size() != 9 && zip.size() != 5))
        throw TrackingError(
            QStringLiteral("The ZIP code \"%1\" cannot be made into a tracking number.").arg(zip));
    if ((mailerId.size() != 6 && !nineDigitId) || !allDigits(mailerId))
        throw TrackingError(QStringLiteral("The Mailer ID \"%1\" must have 6 digits or 9 digits.")
                                .arg(mailerId));
    qint64 widest = 1;
    for (int k = 0; k < serialWidth; ++k)
        widest *= 10;
    if (serial < 0 || serial >= widest)
        throw TrackingError(QStringLiteral("The serial number %1 does not fit a tracking number of "
                                           "Mailer ID %2.").arg(serial).arg(mailerId));

    // Made for every piece of a job: written into one string.
    QString s;
    s.reserve(40);
    s += u"420";
    s += zip;
    if (zip.size() == 5)
        s += u"0000";
    s += nineDigitId ? u"92" : u"93";
    s += serviceTypeCode;
    s += mailerId;
    const qsizetype at = s.size();
    s.resize(at + serialWidth);
    QChar* digit = s.data() + at + serialWidth;
    for (int k = 0; k < serialWidth; ++k, serial /= 10)
        *--digit = QChar(u'0' + char16_t(serial % 10));
    s += QChar(u'0' + char16_t(mod10(QStringView(s).sliced(12))));
    return s;
}

QString combineZipCode(const QStringList& cells, const LabelColumns& columns)
{
    const auto cell = [&cells](int column) {
        return column >= 0 && column < cells.size() ? cells.at(column) : QString();
    };

    QString result;
    if (columns.zip < 0) {
        const QString zip5 = cell(columns.zip5).trimmed().rightJustified(5, u'0');
        const QString zip4 = cell(columns.zip4).trimmed().rightJustified(4, u'0');
        result = zip5 + zip4;
    } else {
        // The list reader accepts a ZIP with blanks around it and "12345-" (a ZIP+4 column left
        // empty), so the shape is judged on the trimmed cell.
        const QString v = cell(columns.zip).trimmed();
        if (v.size() == 9 || v.size() == 5)
            result = v;
        else if (v.size() == 6 && v.endsWith(u'-'))
            result = v.left(5);
        else if (v.size() == 10 && v.indexOf(u'-') == 5)
            result = v.left(5).trimmed() + v.mid(6).trimmed();
    }
    if (result.size() == 5)
        result += QStringLiteral("0000");
    return result.size() == 9 && allDigits(result) ? result : QString();
}

namespace {

// The 5-digit destination of a container's tag line: the line ends in a 5-digit ZIP, or in a
// blank and a facility's 3-digit ZIP (then "00" is added), where "775! 770" names prefix 775.
// Text after a "*" is a mark, not part of the destination.
QString destinationOfLabel(QString label)
{
    const qsizetype star = label.indexOf(u'*');
    if (star >= 0)
        label.truncate(star);
    const int n = int(label.size());
    if (platform::charsFromTo(label, n - 3, n - 3) == u" ") {
        const QString prefix = platform::charsFromTo(label, n - 4, n - 4) == u"!"
            ? platform::charsFromTo(label, n - 7, n - 5)
            : platform::charsFromTo(label, n - 2, n);
        return prefix + QStringLiteral("00");
    }
    return platform::charsFromTo(label, n - 4, n);
}

// The container serial of a USPS test run, one per mail category of the test cycle.
qint64 testRunContainerSerial(const QString& category, qint64 otherwise)
{
    if (category == u"FMP") return 1001;
    if (category == u"SMKP") return 1002;
    if (category == u"SMP") return 1003;
    if (category == u"BMP") return 1004;
    if (category == u"LMP") return 1005;
    return otherwise;
}

} // namespace

QString createSackCode(int container, const QString& bagLabel, const QString& cinCode,
                       qint64 firstBagSerial)
{
    const QString mailerId = jobdata::mailer::mailerId.text();
    const bool sixDigitId = mailerId.size() == 6;

    qint64 serial = firstBagSerial + container - 1;
    if (jobdata::uspsTestMode)
        serial = testRunContainerSerial(jobdata::mailCategory, serial);

    // Serials wrap round within their field: 100,000 becomes 1 after a 9-digit Mailer ID,
    // 100,000,000 after a 6-digit one, and so on for every further turn.
    const qint64 largest = sixDigitId ? 99'999'999 : 99'999;
    if (serial > largest)
        serial = (serial - 1) % largest + 1;

    QString code = destinationOfLabel(bagLabel);
    code += platform::charsFromTo(cinCode, 1, 3) + platform::charsFromTo(cinCode, 5, 5);
    code += mailerId;
    code += sixDigitId ? zeroPadded(serial, 8) + u'1' : zeroPadded(serial, 5) + u'8';
    return code;
}

} // namespace labels
