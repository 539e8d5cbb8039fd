#pragma once
// After a sort: where the job's sort information goes (back into the list, into a separate output
// file, or nowhere), the label data file of the job, the next tracking serial, and the emptying of
// the job's tables at the end of every job and reprint.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "labels/labels.h"
#include "platform/filestream.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace output {

// Where each piece goes: containers in order, their packages in order, the packages' ZIP groups in
// order, and within a group the pieces of its ZIP code in list order, as many as the group holds.
// Entries are indexed by piece (1..pieceCount); 0 means not placed.
struct Placement {
    std::vector<int> container;
    std::vector<int> package;
    std::vector<int> sequence;   // the running number in container order, from 1
    std::vector<int> order;      // the placed pieces in placement order (order[k - 1] has sequence k)
    int placed() const { return int(order.size()); }
};

// The placement pass over the mailing's job tables and piece table. A piece takes part when it is
// valid and eligible[i] is true (eligible may be empty: every valid piece takes part).
Placement placementPass(const jobdata::Mailing& mailing, const std::vector<bool>& eligible = {});

// What a list writer hands back: the running serial after the last placed piece (the next serial
// when the program creates the serials) and whether the user wants the labels printed now.
struct WriterResult {
    qint64 serial = 0;
    bool printNow = false;
    bool listWritten = true;   // false: the list got nothing to hold and was left as it was
};

// The largest tracking serial the Mailer ID allows: 9,999,999,999 with a Mailer ID of six
// characters, 9,999,999 with any other.
qint64 serialLimit(const jobdata::Settings& settings);
// Whether the program gives the serials (mailtype line 10 "0", or a USPS test-label run).
bool serialsCreated(const jobdata::Mailing& mailing, const jobdata::Settings& settings);
// The first tracking serial of the job: mailtype line 9 (1 when empty). When the program gives the
// serials and the last piece's would pass the limit, the serials start again at 1 and line 9 reads
// "1" (in memory). The job applies this before the sort as well, so that the sort results file
// records the serial the pieces really start from.
qint64 firstSerialOfJob(const jobdata::Mailing& mailing, jobdata::Settings& settings);
// The serial of piece i: the running one when the program gives the serials (serialsCreated), else
// its own from the list (serial sources "1" and "2").
qint64 pieceSerial(const jobdata::PieceTable& pieces, int piece, qint64 running, bool created);

// The label list of the job before its pieces are placed: line 0 the header line, then one empty
// line for every piece.
QStringList emptyLabelList(const jobdata::Mailing& mailing, const jobdata::Settings& settings);

// The label data builder for the sorted mailing, with each container's code made once. It reads the
// mailing's tables and the settings as it goes, so both outlive it.
labels::LabelJob labelJobOfSort(const jobdata::Mailing& mailing, const jobdata::Settings& settings);
// The ZIP code a piece's label and tracking number carry: the record's ZIP as the label builder
// combines it, or, when the record's text does not give one (a ZIP that lost its leading zeros and
// was repaired by the record check), the 5-digit ZIP code the check accepted.
// columns: the list's columns (labels::listColumns).
QString zipOfPiece(const jobdata::PieceTable& pieces, const QStringList& fields, int piece,
                   const labels::LabelColumns& columns);
// The same written into zip.
QStringView zipOfPiece(const jobdata::PieceTable& pieces, const QStringList& fields, int piece,
                       const labels::LabelColumns& columns, labels::ZipCode& zip);
QStringView zipOfPiece(const jobdata::PieceTable& pieces, std::span<const QStringView> fields, int piece,
                       const labels::LabelColumns& columns, labels::ZipCode& zip);
// Characters 13 to 34 of the tracking string: the 22-digit tracking number.
QString trackingNumber(const jobdata::Settings& settings, const QString& zip9, qint64 serial);
// The same of a tracking string made already.
QString trackingNumberOf(const QString& barcode);
// The same as a part of the tracking string.
QStringView trackingNumberIn(QStringView barcode);

// The end of every print question: how to print now or later.
QString printQuestionEnding();
// What a print question says when the list has no column for the tracking numbers.
QString noTrackingNumbersWritten();
// A whole number as text, padded with zeros on the left to five digits.
QString fiveDigits(qint64 value);
// The same written into text, for the writers, which need three for every piece.
using NumberText = std::array<char16_t, 24>;
QStringView fiveDigits(qint64 value, NumberText& text);

// The refusal to write over a list that another program changed since it was read: "Sorry, the "
// + what (the file, the workbook, the dBase file) + its name + " has changed since Zelmoro read
// it, ...".
QString listChangedMessage(const QString& what, const QString& fileName);
// The refusal to write a list that is no longer there: "Sorry, the " + what + its name + " is no
// longer where Zelmoro read it: ...". Nothing is made in its place.
QString listGoneMessage(const QString& what, const QString& fileName);
// Throws ListReadError with listChangedMessage when the list at the pieces' listPath is no longer the
// file whose records were read (the stamp of the mailing's list), so that nothing is written over it,
// and with listGoneMessage when no file stands there any more.
void refuseListChangedSinceRead(const jobdata::Mailing& mailing, const QString& what);

// The failure of a job whose list could not be saved (the list is as it was); reason: what the
// system said.
QString listNotSavedMessage(const QString& listFileName, const QString& reason);

// The field count of the list that was read, from its header line and first records as read.
int fieldCountOfReadList(const jobdata::Mailing& mailing);

// The separate output file, open from openOutputFile until the output driver has written it.
struct SeparateOutputFile {
    QString name;                    // empty when no file was opened
    // Replaces a link at the name, never writes through it.
    std::unique_ptr<platform::WholeFile> file;
};
// Asks for (prefs line 7 "1") or proposes Documents + "Z$Sort1.txt", and opens it for writing;
// the name is empty, after a warning, when the file cannot be created.
SeparateOutputFile openOutputFile(const jobdata::Settings& settings);

// The message when the separate output file cannot be created.
QString outputFileMessage();

// What OutFile wrote, for the command line's summary: the rewritten list, the separate output file
// and the label data file (each empty when not written).
struct OutputReport {
    QString list;
    QString separateFile;
    QString labelFile;
};

// What the job hands the output driver.
struct OutputRequest {
    bool commandLineJob = false;          // a job started from the command line asks nothing
    std::function<void()> writeManifest;  // writes the manifest from the label data file
};

// What the output driver hands back: whether the labels are to be printed now, and what it wrote.
struct OutputResult {
    bool printNow = false;
    OutputReport written;
};

// The output driver: writes the mailing's sort information and label data file, stores the next
// tracking serial, asks whether to print the labels now and has the manifest written. The label
// data file and the manifest of the previous job are removed first, so that a job which writes
// none never passes the last job's off as its own. The record lines of the piece table
// (pieceRecord) are let go once written, before the manifest is made.
OutputResult OutFile(jobdata::Mailing& mailing, jobdata::Context& context, const OutputRequest& request = {});

// Empties the mailing's job tables and piece table to their placeholder rows (pieceRecord to
// none), sets the cursor back to the arrow and forgets the list's kind. The counts stay as they are.
void emptyTables(jobdata::Mailing& mailing);

} // namespace output
