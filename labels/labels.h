#pragma once
// What the label subsystem offers the others: service type codes and label banners, IMpb
// tracking numbers and container codes, the lines of the label data file z$labels and the file
// itself, and the settings of each piece of the USPS certification test run.
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "platform/filestream.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace labels {

// ---------------------------------------------------------------------------------------------
// Service type codes and label banners

// The ten extra-service flags in the order of extrasList lines 1 to 10: USPS Tracking,
// insurance $500 or less, insurance more than $500, signature confirmation, certified mail,
// registered mail, restricted delivery, return receipt for merchandise, return receipt (paper),
// return receipt (electronic).
using ExtraFlags = std::array<bool, 10>;

struct StcRow {
    std::string_view mailClass;  // "FMP", "SMKP", "SMP", "BMP" or "LMP"
    std::string_view key;        // flag key "abc defg hij" of "t" and "f"
    std::string_view code;       // three-digit service type code
    std::string_view banner;     // the line printed above the label barcode
};

// Every class and extra-service combination that has a service type code.
extern const std::array<StcRow, 69> stcTable;

// The class of the code lookup from mailtypeList lines 1 and 3 ("SMKP", "SMP", "FMP", "BMP",
// "LMP"); empty for a class without codes. Throws platform::ConversionError when line 1 is not a
// whole number.
QString stcClass(const jobdata::Settings& settings);
// The saved flags: extrasList lines 1 to 10, each on only when exactly "t".
ExtraFlags savedExtraFlags(const jobdata::Settings& settings);
// The 12-character flag key of the flags ("tff ffff fff").
QString flagKey(const ExtraFlags& flags);
// The row of that class and key, or nullptr.
const StcRow* findStcRow(const QString& mailClass, const QString& key);

// The service type code of the mailing: the class of the settings with their saved flags
// (fromSettings true) or with the ten check boxes of the extra services dialog as they stand
// (boxes). "000" when the combination has no code.
QString createStc(const jobdata::Settings& settings, bool fromSettings, const ExtraFlags& boxes = {});
// The label banner of the saved settings; empty when the combination has no code.
QString createbarcodebanner(const jobdata::Settings& settings);
// The sentence the extra services dialog shows for its current boxes.
QString serviceTypeCodeCaption(const jobdata::Settings& settings, const ExtraFlags& boxes);

// ---------------------------------------------------------------------------------------------
// Tracking numbers and container codes

// The column of each role the label lines and the ZIP code read; -1 when the list has none.
struct LabelColumns {
    int firstName = -1;
    int lastName = -1;
    int fullName = -1;
    int company = -1;
    int address = -1;
    int address2 = -1;
    int city = -1;
    int state = -1;
    int citystate = -1;
    int zip = -1;
    int zip5 = -1;
    int zip4 = -1;
    int dp = -1;
    int orderInfo = -1;
};

// A tracking string or container code cannot be made from the values given.
class TrackingError : public std::runtime_error {
public:
    explicit TrackingError(const QString& message);
};

// The USPS MOD 10 check digit of a text of decimal digits: weight 3 on the rightmost digit and
// every second one to its left. Throws platform::ConversionError for a character that is not a
// digit.
QString mod10checksum(const QString& digits);

// The 34-digit tracking string of one piece: "420", the 9-digit ZIP, then the 22-digit package
// identification code ("92" + service type code + 9-digit Mailer ID + 7-digit serial, or "93" +
// code + 6-digit Mailer ID + 10-digit serial, then the check digit). zip is what combineZipCode
// gave: 9 digits, or 5 digits that get "0000". The Mailer ID and the service type code are those
// of the settings. Throws TrackingError for any other ZIP or a serial that does not fit its field,
// so that no label or manifest ever carries a malformed number.
QString createBarcode(const jobdata::Settings& settings, const QString& zip, qint64 serial);
// The same with the service type code given (createStc(settings, true) of the job, worked out once
// for all of its pieces).
QString createBarcode(const jobdata::Settings& settings, const QString& zip, qint64 serial,
                      const QString& serviceTypeCode);

// createBarcode for the pieces of one job, which share all of the tracking string but the ZIP, the
// serial and the check digit: the shared part (and the Mailer ID of the settings) is read once, and
// each string is written over the last one.
class BarcodeMaker {
public:
    BarcodeMaker(const jobdata::Settings& settings, const QString& serviceTypeCode);
    // The tracking string createBarcode gives, valid until the next call. Throws TrackingError as
    // createBarcode does.
    QStringView make(QStringView zip, qint64 serial);

private:
    QString m_mailerId;
    bool m_mailerIdFits;
    int m_serialWidth;
    qint64 m_widest;
    std::optional<int> m_headSum;   // the check digit's sum over the digits before the serial
    std::u16string m_text;
};

// The 9-digit ZIP+4 of a record (cells 0-based in column order): the zip column as five digits,
// nine digits, "12345-" or "12345-6789", or without a zip column the zip5 and zip4 columns padded
// with zeros. The empty text when the record holds no usable ZIP code.
QString combineZipCode(const QStringList& cells, const LabelColumns& columns);
// The same into zip, without a string of its own; false (zip unchanged) when the record holds no
// usable ZIP code.
using ZipCode = std::array<char16_t, 9>;
bool combineZipCode(const QStringList& cells, const LabelColumns& columns, ZipCode& zip);
// The same of a record's cells as views (listio::RecordFields).
bool combineZipCode(std::span<const QStringView> cells, const LabelColumns& columns, ZipCode& zip);

// The 24-digit container code of the mailing's container number `container` (1-based):
// destination ZIP read from the container's label line, content identifier (cinCode of the
// container's level, e.g. "68007"), Mailer ID of the settings, container serial and final digit.
// In a USPS test run the serial is fixed by the mailing's mail category; otherwise it is the
// mailing's firstBagSerial + container - 1. A serial too long for its field wraps round (100,000
// becomes 1 after a 9-digit Mailer ID, 100,000,000 after a 6-digit one).
QString createSackCode(const jobdata::Mailing& mailing, const jobdata::Settings& settings, int container,
                       const QString& bagLabel, const QString& cinCode);

// ---------------------------------------------------------------------------------------------
// Label data file

// Fields of the header line (line 0).
enum HeaderField : int {
    HeaderClass = 0,          // mail class, or "USPS" for a USPS test run
    HeaderBanner = 1,
    HeaderEndorsement = 2,
    HeaderReturnName = 3,     // 3 to 6: return address
    HeaderReturnAddress1 = 4,
    HeaderReturnAddress2 = 5,
    HeaderReturnCityStZip = 6,
    HeaderPaymentMethod = 7,  // "imprint", "precancel" or "meter"
    HeaderPermitCity = 8,
    HeaderPermitState = 9,
    HeaderPermitNumber = 10,
    HeaderFirstBagSerial = 11,
};
inline constexpr int headerFieldCount = 12;

// Fields of a piece line.
enum LabelField : int {
    FieldFirstName = 0,
    FieldLastName = 1,
    FieldFullName = 2,
    FieldCompany = 3,
    FieldAddress = 4,
    FieldAddress2 = 5,
    FieldCity = 6,
    FieldState = 7,
    FieldCityState = 8,
    FieldZip = 9,
    FieldZip5 = 10,
    FieldZip4 = 11,
    FieldDeliveryPoint = 12,
    FieldOrderInfo = 13,
    FieldContainer = 14,
    FieldContainerCode = 15,   // empty for First-Class Package Service
    FieldTracking = 16,        // 34-digit tracking string
    FieldPackage = 17,         // only when the package has a label text
    FieldPackageLabel = 18,
};
inline constexpr int labelFieldCount = 19;

// What the piece lines need of the sorted job besides the record: the settings (whose mail class
// says whether a piece carries a container code), the list's columns, the container code of a
// container number and the label text of a package number. Each lookup throws std::out_of_range
// for a number that has no row. The settings must outlive the LabelJob.
struct LabelJob {
    explicit LabelJob(const jobdata::Settings& settings) : settings(settings) {}

    const jobdata::Settings& settings;
    LabelColumns columns;
    std::function<QString(int container)> containerCode;
    std::function<QString(int package)> packageLabel;
};

// The header line of the mailing: mail class (or "USPS" in a USPS test run), banner,
// endorsement, return address, payment method, permit office and number (these from the
// settings), serial of container 1 (the mailing's firstBagSerial); TAB between the fields.
QString saveLabelHeader(const jobdata::Mailing& mailing, const jobdata::Settings& settings);

// The line of one piece. container: its container number; serial: its tracking serial; zip: from
// combineZipCode; package: its package number as decimal text; cells: its record. A TAB, "|", CR
// or LF inside a cell becomes a blank, so no value can shift the fields of the line. Throws
// platform::ConversionError when package is not a whole number, std::out_of_range when the
// container or package has no row, and TrackingError as createBarcode does.
QString saveLabelData(const LabelJob& job, int container, qint64 serial, const QString& zip,
                      const QString& package, const QStringList& cells);

// The line of one piece whose tracking string (from createBarcode) is made already. package: its
// package number. Throws std::out_of_range when the container or package has no row.
QString saveLabelLine(const LabelJob& job, int container, const QString& barcode, int package,
                      const QStringList& cells);
// The same line written over `line`, for the writers, which make one for every piece: the line
// keeps its room from piece to piece.
void makeLabelLine(std::u16string& line, const LabelJob& job, int container, QStringView barcode, int package,
                   const QStringList& cells);
// The same line as the Windows-1252 bytes the label data file holds (what
// platform::appendWindows1252 makes of it), for LabelFileStream::put: made as bytes, it is encoded
// once, field by field.
void makeLabelLine(std::string& bytes, const LabelJob& job, int container, QStringView barcode, int package,
                   const QStringList& cells);
// The same of a record's cells as views (listio::RecordFields).
void makeLabelLine(std::string& bytes, const LabelJob& job, int container, QStringView barcode, int package,
                   std::span<const QStringView> cells);

// The same operations on a sorted mailing: its job tables (containers, packages,
// firstBagSerial), the content identifiers of the presort (presort::cinCode) and the list's
// columns (the mailing's TColumnRoles). These are what the output writers call for every piece. The
// LabelJob refers to the mailing and the settings, which must outlive it.
LabelColumns listColumns(const jobdata::Mailing& mailing);
LabelJob sortedJob(const jobdata::Mailing& mailing, const jobdata::Settings& settings);
QString combineZipCode(const jobdata::Mailing& mailing, const QStringList& cells);
QString createSackCode(const jobdata::Mailing& mailing, const jobdata::Settings& settings, int container);
QString saveLabelData(const jobdata::Mailing& mailing, const jobdata::Settings& settings, int container,
                      qint64 serial, const QString& zip, const QString& package, const QStringList& cells);

// The label data file of the mailing: supportFolder + "z$labels" (in the job folder while the
// mailing's job prepares its files). Every function below works on the file of the mailing given.
QString labelFilePath(const jobdata::Mailing& mailing);
// Writes the lines, each ended by a line feed, in the Windows-1252 code page, whole and atomically.
// Throws platform::FileError.
void saveLabelFile(const jobdata::Mailing& mailing, const QStringList& lines);
// The label data file written while its lines are made, whole and atomically like saveLabelFile:
// line 0 the header, then pieceLines lines, each handed over by its number in any order; a line
// never handed over (a piece without a label) stays empty. Throws platform::FileError.
class LabelFileStream {
public:
    LabelFileStream(const jobdata::Mailing& mailing, qsizetype pieceLines);
    void put(qsizetype line, QStringView text) { m_file.put(line, text); }
    // A line already in Windows-1252 bytes, as makeLabelLine makes it.
    void put(qsizetype line, QByteArrayView bytes) { m_file.put(line, bytes); }
    void commit() { m_file.commit(); }

private:
    platform::OrderedLineFile m_file;
};
// Reads the label data file into its lines. Throws platform::FileError when it cannot be read.
QStringList loadLabelFile(const jobdata::Mailing& mailing);
// Hands each line of the label data file to `take` with its number (0 the header), one at a time,
// so that a large mailing's file is never held whole: the file's own Windows-1252 bytes, which
// platform::fromWindows1252 makes text of. Throws platform::FileError.
void forEachLabelLine(const jobdata::Mailing& mailing, const std::function<void(qsizetype, QByteArrayView)>& take);
// The lines of the label data file that are not empty, the header among them, counted without
// decoding them. Throws platform::FileError.
int nonEmptyLabelLines(const jobdata::Mailing& mailing);
// The labels the file holds: its non-empty lines after the header, counted without decoding them.
int labelLineCount(const jobdata::Mailing& mailing);
// Splits a line of the label data file into exactly fieldCount fields: a TAB or "|" ends a field,
// text after the last field is ignored and missing fields are empty.
QStringList splitLabelLine(const QString& line, int fieldCount);

// ---------------------------------------------------------------------------------------------
// USPS certification test run

// Sets mailtypeList, extrasList of the settings (in memory) and the mailing's mail category to the
// combination of test piece i (1-based): pieces 1 to 70 together carry every service type code.
void uspstestcycle(jobdata::MailCategory& category, jobdata::Settings& settings, int i);
// The test cycle's number of the piece on record (or label line) i of the test list: the records
// are counted from the first one below a workbook's heading row.
int testCycleNumber(const jobdata::PieceTable& pieces, int record);

// The settings a test run changes, to be put back when it ends.
struct TestCycleSnapshot {
    QStringList mailtype;
    QStringList extras;
    QString mailCategory;
};
TestCycleSnapshot takeTestCycleSnapshot(const jobdata::MailCategory& category, const jobdata::Settings& settings);
// Puts the settings back in memory and the mail category back into the mailing's; keeps the
// current next tracking serial (mailtypeList line 9) when keepNextSerial is true, since the test
// run's serials are spent.
void restoreTestCycleSnapshot(jobdata::MailCategory& category, jobdata::Settings& settings,
                              const TestCycleSnapshot& snapshot, bool keepNextSerial);

} // namespace labels
