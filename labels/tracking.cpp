#include "labels/labels.h"

#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

#include <algorithm>
#include <iterator>

namespace labels {

TrackingError::TrackingError(const QString& message) : std::runtime_error(message.toStdString())
{
}

namespace {

bool allDigits(QStringView s)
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

QString createBarcode(const jobdata::Settings& settings, const QString& zip, qint64 serial)
{
    return createBarcode(settings, zip, serial, createStc(settings, true));
}

QString createBarcode(const jobdata::Settings& settings, const QString& zip, qint64 serial,
                      const QString& serviceTypeCode)
{
    return BarcodeMaker(settings, serviceTypeCode).make(zip, serial).toString();
}

BarcodeMaker::BarcodeMaker(const jobdata::Settings& settings, const QString& serviceTypeCode)
    : m_mailerId(jobdata::mailer::mailerId.text(settings))
{
    const bool nineDigitId = m_mailerId.size() == 9;
    m_serialWidth = nineDigitId ? 7 : 10;
    m_mailerIdFits = (m_mailerId.size() == 6 || nineDigitId) && allDigits(m_mailerId);
    m_widest = 1;
    for (int k = 0; k < m_serialWidth; ++k)
        m_widest *= 10;
    const QString head = (nineDigitId ? QStringLiteral("92") : QStringLiteral("93")) + serviceTypeCode + m_mailerId;
    // The check digit weighs the digits by their place from the right, and the serial's come last:
    // the head's share of the sum is the same for every piece.
    if (allDigits(head)) {
        int sum = 0;
        for (qsizetype j = 0; j < head.size(); ++j) {
            const int fromRight = int(head.size() - 1 - j) + m_serialWidth;
            sum += (fromRight % 2 == 0 ? 3 : 1) * (head.at(j).unicode() - u'0');
        }
        m_headSum = sum;
    }
    m_text.reserve(std::size_t(12 + head.size() + m_serialWidth + 1));
    m_text.assign(u"420000000000");   // "420" and room for the ZIP
    m_text.append(QStringView(head).utf16(), std::size_t(head.size()));
    m_text.append(std::size_t(m_serialWidth) + 1, u'0');
}

QStringView BarcodeMaker::make(QStringView zip, qint64 serial)
{
    if (!allDigits(zip) || (zip.size() != 9 && zip.size() != 5))
        throw TrackingError(
            QStringLiteral("The ZIP code \"%1\" cannot be made into a tracking number.").arg(zip));
    if (!m_mailerIdFits)
        throw TrackingError(QStringLiteral("The Mailer ID \"%1\" must have 6 digits or 9 digits.")
                                .arg(m_mailerId));
    if (serial < 0 || serial >= m_widest)
        throw TrackingError(QStringLiteral("The serial number %1 does not fit a tracking number of "
                                           "Mailer ID %2.").arg(serial).arg(m_mailerId));

    // Only the ZIP, the serial and the check digit differ from piece to piece.
    char16_t* const text = m_text.data();
    std::copy_n(zip.utf16(), zip.size(), text + 3);
    std::fill_n(text + 3 + zip.size(), 9 - zip.size(), u'0');   // a 5-digit ZIP gets "0000"
    const std::size_t checkDigit = m_text.size() - 1;
    char16_t* digit = text + checkDigit;
    int sum = m_headSum.value_or(0);
    for (int k = 0; k < m_serialWidth; ++k, serial /= 10) {
        const int d = int(serial % 10);
        *--digit = char16_t(u'0' + d);
        sum += k % 2 == 0 ? 3 * d : d;
    }
    const QStringView whole(text, qsizetype(m_text.size()));
    // A head that is not all digits is refused by mod10, with its message.
    const int check = m_headSum ? (10 - sum % 10) % 10 : mod10(whole.sliced(12, whole.size() - 13));
    text[checkDigit] = char16_t(u'0' + check);
    return whole;
}

namespace {

// Where combineZipCode puts the ZIP together: never more than ten characters are kept.
class ZipParts {
public:
    bool append(QStringView part, qsizetype width = 0)
    {
        const qsizetype pad = std::max<qsizetype>(width - part.size(), 0);
        if (m_size + pad + part.size() > qsizetype(std::size(m_text)))
            return false;
        m_size = std::fill_n(m_text + m_size, pad, u'0') - m_text;
        m_size = std::copy_n(part.utf16(), part.size(), m_text + m_size) - m_text;
        return true;
    }
    QStringView text() const { return QStringView(m_text, m_size); }

private:
    char16_t m_text[10];
    qsizetype m_size = 0;
};

// Cells: a QStringList or a span of views, each cell of the record by its column.
template <class Cells>
bool combineZipCodeOf(const Cells& cells, const LabelColumns& columns, ZipCode& zip)
{
    const auto cell = [&cells](int column) {
        return column >= 0 && column < qsizetype(cells.size()) ? QStringView(cells[column]).trimmed() : QStringView();
    };

    ZipParts parts;
    bool fits = true;
    if (columns.zip < 0) {
        // Each part padded with zeros on the left; a part too long for its width stays as long.
        fits = parts.append(cell(columns.zip5), 5) && parts.append(cell(columns.zip4), 4);
    } else {
        // The list reader accepts a ZIP with blanks around it and "12345-" (a ZIP+4 column left
        // empty), so the shape is judged on the trimmed cell.
        const QStringView v = cell(columns.zip);
        if (v.size() == 9 || v.size() == 5)
            parts.append(v);
        else if (v.size() == 6 && v.endsWith(u'-'))
            parts.append(v.first(5));
        else if (v.size() == 10 && v.indexOf(u'-') == 5) {
            parts.append(v.first(5).trimmed());
            parts.append(v.sliced(6).trimmed());
        }
    }
    if (fits && parts.text().size() == 5)
        parts.append(u"0000");
    const QStringView result = parts.text();
    if (!fits || result.size() != 9 || !allDigits(result))
        return false;
    std::copy_n(result.utf16(), 9, zip.begin());
    return true;
}

} // namespace

bool combineZipCode(const QStringList& cells, const LabelColumns& columns, ZipCode& zip)
{
    return combineZipCodeOf(cells, columns, zip);
}

bool combineZipCode(std::span<const QStringView> cells, const LabelColumns& columns, ZipCode& zip)
{
    return combineZipCodeOf(cells, columns, zip);
}

QString combineZipCode(const QStringList& cells, const LabelColumns& columns)
{
    ZipCode zip;
    return combineZipCode(cells, columns, zip) ? QString(reinterpret_cast<const QChar*>(zip.data()), 9) : QString();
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
qint64 testRunContainerSerial(jobdata::Category category, qint64 otherwise)
{
    switch (category) {
    case jobdata::Category::FirstClassMachinable: return 1001;
    case jobdata::Category::MarketingParcel: return 1002;
    case jobdata::Category::MarketingMachinable: return 1003;
    case jobdata::Category::BoundPrintedMachinable: return 1004;
    case jobdata::Category::LightweightMachinable: return 1005;
    default: return otherwise;
    }
}

} // namespace

QString createSackCode(const jobdata::Mailing& mailing, const jobdata::Settings& settings, int container,
                       const QString& bagLabel, const QString& cinCode)
{
    const QString mailerId = jobdata::mailer::mailerId.text(settings);
    const bool sixDigitId = mailerId.size() == 6;

    qint64 serial = qint64(mailing.tables.firstBagSerial) + container - 1;
    if (mailing.uspsTestMode)
        serial = testRunContainerSerial(mailing.category.mailCategory, serial);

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
