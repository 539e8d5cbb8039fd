#pragma once
// The manifest USPS wants before a parcel mailing arrives: a fixed-width text file with one header
// record and one detail record per piece, made from the label data file z$labels, the settings
// and the job tables of the sorted mailing. It stays in the support folder as the pending
// manifest until an upload is accepted.
#include "jobdata/context.h"
#include "jobdata/mailing.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace shipping {

// A manifest cannot be made from what is on hand (settings or label data that do not fit the
// sorted mailing). The message is meant for the user.
class ManifestError : public std::runtime_error {
public:
    explicit ManifestError(const QString& message);
};

inline constexpr int headerLength = 130;
inline constexpr int detailLength = 888;

// supportFolder + "ssfFile.manifest" (in the job folder while the mailing's job prepares its files).
QString pendingManifestPath(const jobdata::Mailing& mailing);

// Where the pending manifest at pendingPath is kept, in its folder, when a new mailing's takes its
// place before it was sent: "ssfFile_" + its transaction number (characters 78 to 89 of its header
// record, or the time the file was last written when they are no transaction number) +
// "_unsent.manifest", with "_2", "_3", ... after "_unsent" when that name is taken.
QString unsentManifestKeptPath(const QString& pendingPath);

// The record with positions first..last (1-based, inclusive) replaced by value, left-justified,
// padded with blanks and cut to the field's width. A record shorter than last is first extended
// with blanks, so no field ever moves another.
QString fixedinsert(const QString& value, const QString& record, int first, int last);

// The piece weight in pounds with four implied decimals, nine digits ("000005000" for 8 ounces);
// "000005000" when the mailing is the USPS test run and "000000000" when no weight is set. Throws
// ManifestError for a weight of 100,000 pounds or more, which nine digits cannot carry.
QString manifestWeightText(const jobdata::Mailing& mailing, const jobdata::Settings& settings);

// The header record of the mailing's manifest of `count` records (header included).
QString ssfheader(const jobdata::Mailing& mailing, const jobdata::Context& context, int count);
// The detail record of one piece line of the mailing's label data file, as the manifest carries
// it: in the file's code page, so that a character it does not have reads as '?'.
QString ssfdetail(const jobdata::Mailing& mailing, const jobdata::Context& context, const QString& line,
                  const QString& weight, int count);

// The postage of one piece of the mailing in tenths of a cent, seven digits: rounded up to the next
// tenth of a cent unless within 0.00001 dollars above one. "0000000" when the class, level and
// entry of the piece have no price.
QString ssfRateCalc(const jobdata::Mailing& mailing, const jobdata::Context& context, const QString& container,
                    const QString& zip, const QString& weight, int count);
// The three-digit codes of the chosen extra services, in their fixed order.
QString createExtras(const jobdata::Context& context);
// The fee of one extra service for one piece, in cents, six digits. Throws ManifestError when the
// service needs a value that is not set, or when the code is unknown.
QString extrasRate(const jobdata::Context& context, const QString& code);

// The whole manifest of the mailing for the lines of its label data file (line 0 its header). In
// the USPS test run each piece's class and services are set in turn, and the mailing's mail
// category and the context's settings are put back afterwards (which is why both are handed over
// to be changed).
QByteArray manifestBytes(jobdata::Mailing& mailing, jobdata::Context& context, const QStringList& labelLines);

// Writes the pending manifest from the label data file, whole and atomically, when the sort
// results file exists (otherwise nothing happens). Throws platform::FileError when a file cannot
// be read or written and ManifestError when the label data does not belong to the sorted mailing;
// the previous pending manifest then stays as it was. The mailing and the context come back as
// they were handed in.
void createSsfFile(jobdata::Mailing& mailing, jobdata::Context& context);

} // namespace shipping
