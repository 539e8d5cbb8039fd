// The check of one record: ZIP code repair and form, ZIP prefix in use, delivery point with its
// check digit, and the serial number taken from a serial column or from an earlier tracking number.
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "listio/records.h"
#include "listio/textlist.h"
#include "listio/valuetext.h"
#include "presort/referencetables.h"

#include <algorithm>
#include <unordered_set>

namespace listio {

namespace {

int digitAt(const QString& s, qsizetype i)
{
    return s.at(i).unicode() - u'0';
}

// A short ZIP code that lost its leading zeros in a spreadsheet, put right by the state it is in.
QString repairedZip(const QString& zip, QStringView state)
{
    if (zip.size() == 3 && allDigits(zip) && zip.at(0) >= u'5') {
        static const char* const pairs[][2] = {{"5", "NY"}, {"6", "PR"}, {"7", "PR"}, {"8", "VI"}, {"9", "PR"}};
        for (const auto& pair : pairs) {
            if (zip.at(0) == QLatin1Char(pair[0][0]) && state == QLatin1String(pair[1]))
                return QStringLiteral("00") + zip;
        }
    }
    if (zip.size() == 4 && allDigits(zip) && zip.at(0) >= u'1') {
        if (state == u"RI" || state == u"ME")
            return u'0' + zip;
        static const char* const pairs[][2] = {{"1", "MA"}, {"2", "MA"}, {"3", "NH"}, {"5", "VT"},
                                               {"6", "CT"}, {"7", "NJ"}, {"8", "NJ"}, {"9", "AE"}};
        for (const auto& pair : pairs) {
            if (zip.at(0) == QLatin1Char(pair[0][0]) && state == QLatin1String(pair[1]))
                return u'0' + zip;
        }
    }
    return zip;
}

bool digitsOnly(QStringView value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The four accepted forms: 12345, 12345-, 123456789, 12345-6789.
bool acceptedZipForm(QStringView zip)
{
    switch (zip.size()) {
    case 5:
    case 9:
        return digitsOnly(zip);
    case 6:
        return digitsOnly(zip.first(5)) && zip.at(5) == u'-';
    case 10:
        return digitsOnly(zip.first(5)) && zip.at(5) == u'-' && digitsOnly(zip.sliced(6));
    default:
        return false;
    }
}

int digitSum(QStringView digits)
{
    int sum = 0;
    for (const QChar c : digits)
        sum += c.unicode() - u'0';
    return sum;
}

// The digit sum of the 9-digit ZIP+4, or -1 when the ZIP text carries no add-on.
int zipPlus4DigitSum(QStringView zip)
{
    if (zip.size() == 10)
        return digitSum(zip.first(5)) + digitSum(zip.sliced(6));
    if (zip.size() == 9)
        return digitSum(zip);
    return -1;
}

// Whether a delivery point value passes. Without a ZIP+4 there is nothing to test a check digit
// against: such a value passes untested, since a delivery point is not required for parcels.
bool deliveryPointPasses(const QString& dp, const QString& zip, const jobdata::PieceTable& pieces)
{
    if (dp.isEmpty())
        return true;
    if (dp.size() >= 4 || !allDigits(dp))
        return false;
    const int zipSum = zipPlus4DigitSum(zip);
    auto checkDigitFits = [&](const QString& digits) {
        if (zipSum < 0)
            return true;
        int sum = zipSum;
        for (qsizetype i = 0; i < digits.size(); ++i)
            sum += digitAt(digits, i);
        return sum % 10 == 0;
    };
    if (dp.size() == 3)
        return checkDigitFits(dp);   // a two-digit delivery point and its check digit
    if (dp.size() == 2) {
        if (!pieces.dpKeepsLeadingZero && pieces.dpHasThreeDigits)
            return checkDigitFits(dp);   // a three-digit value that lost its leading zero
        return true;
    }
    // One digit.
    if (pieces.dpKeepsLeadingZero)
        return false;
    if (pieces.dpHasThreeDigits)
        return checkDigitFits(dp);   // the check digit of delivery point 00
    return true;
}

// The serial part of an earlier tracking number. A 22-digit IMpb tracking number holds it after
// the service type and the Mailer ID: 7 digits from position 15 with a 9-digit Mailer ID, 10 digits
// from position 12 with a 6-digit one. The whole package barcode ("420", the ZIP code or ZIP+4, then
// the 22 digits) is read by its last 22 digits. Blanks between digit groups are ignored. Any other
// form gives the empty text (rejected), never a cut of the wrong digits.
QString serialOfTrackingNumber(const QString& value, const QString& mailerId)
{
    if (mailerId.size() != 9 && mailerId.size() != 6)
        return value;   // no Mailer ID to read by: the value is taken whole
    QString digits;
    digits.reserve(value.size());
    for (const QChar c : value) {
        if (c != u' ')
            digits.append(c);
    }
    if (!allDigits(digits))
        return {};
    if ((digits.size() == 30 || digits.size() == 34) && digits.startsWith(QStringLiteral("420")))
        digits = digits.right(22);
    if (digits.size() != 22)
        return {};
    return mailerId.size() == 9 ? digits.mid(14, 7) : digits.mid(11, 10);
}

// The ZIP text of the record, trimmed in the field, with a short ZIP code that lost
// its leading zeros repaired (the field keeps the unrepaired value) and the ZIP+4 added, padded
// in its field when the column lost its leading zeros.
QString zipOfRecord(std::vector<QString>& fields, QStringView state, const ColumnRoles& roles,
                    const jobdata::PieceTable& pieces)
{
    const int zipColumn = roles.has(Role::zip) ? roles[Role::zip] : roles[Role::zip5];
    QString zip = trimBlanks(fieldAt(fields, zipColumn));
    setFieldAt(fields, zipColumn, zip);

    if ((zip.size() == 3 || zip.size() == 4) && !pieces.zipKeepsLeadingZero)
        zip = repairedZip(zip, state);

    if (roles.has(Role::zip4)) {
        QString plus4 = trimBlanks(fieldAt(fields, roles[Role::zip4]));
        if ((plus4.size() == 2 || plus4.size() == 3) && !pieces.zip4KeepsLeadingZero && allDigits(plus4))
            plus4 = (plus4.size() == 2 ? QStringLiteral("00") : QStringLiteral("0")) + plus4;
        setFieldAt(fields, roles[Role::zip4], plus4);
        zip += u'-' + plus4;
    }
    return zip;
}

// The 5-digit ZIP of the ZIP text, 0 when its first five characters are not digits.
int zip5Of(QStringView zip)
{
    if (zip.size() < 5 || !digitsOnly(zip.first(5)))
        return 0;
    int value = 0;
    for (const QChar c : zip.first(5))
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// The reject code of the ZIP text: its form, the heading row of a workbook, a
// ZIP prefix in use; 0 when it passes.
int zipRejectCode(const QString& zip, int zip5, int recordNumber, const QString& kind,
                  const jobdata::ReferenceTables& references)
{
    int code = 0;
    if (!acceptedZipForm(zip))
        code = jobdata::rejectZipForm;

    if (code == jobdata::rejectZipForm && kind == kindExcel && recordNumber == 1) {
        const QString upper = zip.toUpper();
        if (upper.contains(QStringLiteral("ZIP")) || upper.contains(QStringLiteral("POSTAL")))
            code = jobdata::rejectExcelHeading;
    }

    if (code == 0 && (zip5 < 500 || presort::chartValue(references.threeDigitChart, zip5 / 100) == 0))
        code = jobdata::rejectZipPrefix;
    return code;
}

} // namespace

RecordCheck::RecordCheck(jobdata::Mailing& mailing, const jobdata::Context& context)
    : m_mailing(mailing), m_context(context), m_pieces(mailing.pieces)
{
    syncSeenSerials();
}

void RecordCheck::syncSeenSerials()
{
    const std::vector<qint64>& serials = m_pieces.serialNumberList;
    if (m_seenSerialRows == serials.size())
        return;
    m_seenSerials.clear();
    for (size_t i = 1; i < serials.size(); ++i) {
        if (serials[i] > 0)
            m_seenSerials.insert(serials[i]);
    }
    m_seenSerialRows = serials.size();
}

// The serial number of a record that passed so far, from the serial column or from an
// earlier tracking number when the settings say so; 0 when the serials are created instead. A
// serial that is not one, or that an earlier record has, sets the reject code and gives 0.
qint64 RecordCheck::serialOfRecord(const std::vector<QString>& fields, const ColumnRoles& roles, int& code)
{
    // Most lists have neither column: the setting is not looked up for every record of those.
    if (!roles.has(Role::serialread) && !roles.has(Role::tracking))
        return 0;
    qint64 serial = 0;
    const jobdata::Settings& settings = m_context.settings;
    const QString source = jobdata::mailtype::serialSource.text(settings);
    QString text;
    bool check = false;
    if (source == u"2" && roles.has(Role::serialread)) {
        text = trimBlanks(fieldAt(fields, roles[Role::serialread]));
        check = true;
    } else if (source == u"1" && roles.has(Role::tracking) && !m_mailing.uspsTestMode) {
        text = serialOfTrackingNumber(trimBlanks(fieldAt(fields, roles[Role::tracking])),
                                      jobdata::mailer::mailerId.text(settings));
        check = true;
    }
    if (!check)
        return 0;
    const bool sixDigitMailerId = jobdata::mailer::mailerId.text(settings).size() == 6;
    if (text.size() >= 1 && text.size() <= 10 && allDigits(text)) {
        const qint64 value = text.toLongLong();
        if ((value >= 1 && value <= 9999999)
            || (sixDigitMailerId && value >= 10000000 && value <= 9999999999LL))
            serial = value;
    }
    if (serial == 0) {
        code = jobdata::rejectSerial;
    } else {
        syncSeenSerials();
        if (m_seenSerials.count(serial)) {
            code = jobdata::rejectDuplicateSerial;
            serial = 0;
        }
    }
    return serial;
}

// The piece's serial, ZIP value and reject code go into the job's tables; a rejected
// record (other than a workbook's heading row) gets a row in the reject list.
void RecordCheck::recordPiece(const std::vector<QString>& fields, const ColumnRoles& roles, const QString& zip,
                              int zip5, int code, qint64 serial, int recordNumber)
{
    syncSeenSerials();
    m_pieces.serialNumberList.push_back(serial);
    if (serial > 0)
        m_seenSerials.insert(serial);
    m_seenSerialRows = m_pieces.serialNumberList.size();

    if (code < 0)
        ++m_pieces.rejectCount;
    m_pieces.pieceZip.push_back(jobdata::pieceValueOf(code, zip5));
    if (code != 0 && code != jobdata::rejectExcelHeading) {
        const QString dp = roles.has(Role::dp) ? trimBlanks(fieldAt(fields, roles[Role::dp])) : QString();
        m_pieces.rejectList.append(QString::number(recordNumber) + u'\t' + zip.left(15) + u'\t' + dp + u'\t'
                                   + QString::number(code));
    }
}

void RecordCheck::badZipFinder(std::vector<QString>& fields, QStringView state, int recordNumber)
{
    const ColumnRoles& roles = m_mailing.TColumnRoles;
    const QString zip = zipOfRecord(fields, state, roles, m_pieces);
    const int zip5 = zip5Of(zip);
    int code = zipRejectCode(zip, zip5, recordNumber, m_mailing.list.type, m_context.references);

    // The delivery point, trimmed in its field; checked only when the ZIP code passed.
    if (code == 0 && roles.has(Role::dp)) {
        const QString dp = trimBlanks(fieldAt(fields, roles[Role::dp]));
        setFieldAt(fields, roles[Role::dp], dp);
        if (!deliveryPointPasses(dp, zip, m_pieces))
            code = jobdata::rejectDeliveryPoint;
    }

    const qint64 serial = code == 0 ? serialOfRecord(fields, roles, code) : 0;
    recordPiece(fields, roles, zip, zip5, code, serial, recordNumber);
}

void badZipFinder(jobdata::Mailing& mailing, const jobdata::Context& context, std::vector<QString>& fields,
                  QStringView state, int recordNumber)
{
    RecordCheck(mailing, context).badZipFinder(fields, state, recordNumber);
}

} // namespace listio
