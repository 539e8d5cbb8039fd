#pragma once
// The level sorts of the presort and what they share: the settings they read, the minimums of
// the mail categories, the ways a labeling-list line names its facility, and the progress report
// every level gives.
//
// Every level takes the mailing it sorts and works on its job tables (jobtables.h), and reads the
// settings and reference tables of the context it is handed; the presort driver (sortdriver.h)
// calls them in the order the mail category prescribes.
#include "jobdata/context.h"
#include "jobdata/mailing.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace presort {

// A sort that cannot go on, with a message for the user. It ends the running command, which
// shows the message; the sort results file is not written.
class SortError : public std::runtime_error {
public:
    explicit SortError(const QString& message);
};

// Why a mailing whose category is none of the nine codes is not sorted.
QString unknownCategoryMessage();

// ---- The level sorts ----------------------------------------------------------------------

// The 5-digit level: builds the ZIP groups from the piece table, sets levelMode, and makes the
// 5-digit scheme and 5-digit packages and containers where the category allows them.
void dSort(jobdata::Mailing& mailing, const jobdata::Context& context);
// Drops the packages that found no container and renumbers the rest, so their ZIP groups
// return to the pool of the later levels.
void emptyPackages(jobdata::Mailing& mailing, const jobdata::Context& context);
// The city text of a 5-digit container's tag: the upper-cased pieceCity of the first piece with
// that ZIP code (sign ignored); empty when no piece has it.
QString cityLabels(const jobdata::PieceTable& pieces, const QString& zip);
// The 3-digit level (Bound Printed Matter irregular parcels): 3-digit packages of the ZIP groups
// still without package, and 3-digit containers of the packages still without container, in
// ascending order of their prefixes. Groups of a 3-digit area below the package minimum are
// marked -1 for the ADC level.
void threeSort(jobdata::Mailing& mailing, const jobdata::Context& context);
// The SCF level. Bound Printed Matter irregular parcels: SCF containers for the packages still
// without container, in ascending order of the SCF's code. Marketing Mail and Parcel Select
// Lightweight irregular parcels entered at an SCF or NDC: one SCF package with its own container
// for every SCF that the entry facility serves and that reaches the minimum.
void scfSort(jobdata::Mailing& mailing, const jobdata::Context& context);
// The ADC level (Bound Printed Matter irregular parcels): ADC packages of the ZIP groups still
// without package and ADC containers of the packages still without container, both in ascending
// order of the ADC's code.
void adcSort(jobdata::Mailing& mailing, const jobdata::Context& context);
// The ASF/NDC entry level (entry kind "2"): one destination-entry container for the remaining
// pieces that the entry ASF or NDC serves, when they reach the minimum.
void asfndcEntrySort(jobdata::Mailing& mailing, const jobdata::Context& context);
// The origin NDC level: one container for every remaining piece within the NDC of the post
// office of mailing, at the mixed-NDC price.
void originNDCSort(jobdata::Mailing& mailing, const jobdata::Context& context);
// The NDC level (Bound Printed Matter machinable parcels): NDC packages of the ZIP groups still
// without package and NDC containers of the packages still without container, in ascending order
// of the NDC's code, each reaching the minimum.
void ndcSort(jobdata::Mailing& mailing, const jobdata::Context& context);
// The mixed level: every remaining ZIP group into one mixed package, every package still
// without container into one mixed container.
void mixedSort(jobdata::Mailing& mailing, const jobdata::Context& context);

// The destination-entry price code of a container being made ("DSCF", "DNDC" or "None") from
// its level and destination code. For a mixed level the container is number bagCounter() and
// its packages already carry that number.
jobdata::DestinationEntry entryDisc(const jobdata::Mailing& mailing, const jobdata::Context& context, jobdata::Level level,
                  const QString& dest);
// Whether the mailing can earn a destination-entry price at all: Marketing Mail, Parcel Select
// Lightweight, and Bound Printed Matter of more than 299 valid pieces.
bool canEarnEntryPrice(const jobdata::Mailing& mailing);

// ---- Settings and counts the levels read, each read afresh ----------------------------------

// Mailtype line 5, the piece weight in ounces. Throws platform::ConversionError when it is not
// a number and SortError when it is not above 0 (every minimum divides by it).
double pieceWeight(const jobdata::Settings& settings);
// Mailer line 4: "0" origin, "1" SCF entry, "2" NDC entry (the footnote "PR" may change it).
QString entryKind(const jobdata::Settings& settings);
// The integer value of mailer line 3 (the post office ZIP code) divided by 100.
int entryPrefix(const jobdata::Settings& settings);
// The integer value of the first three characters of mailer line 3.
int postOfficePrefix(const jobdata::Settings& settings);
// pieceCount - rejectCount.
int validPieces(const jobdata::PieceTable& pieces);
// Whether valid pieces are still in no container: pieceCount - (piecesInBags + rejectCount) > 0.
bool piecesRemain(const jobdata::Mailing& mailing);

// The 3-digit prefix of a ZIP group's value: |zip| div 100.
int prefixOf(int zip);
// The integer value of the first three characters of a text; throws platform::ConversionError.
int firstThreeValue(const QString& text);
// A number as text padded with leading zeros to the width.
QString padded(int value, int width);

// ---- Minimums ------------------------------------------------------------------------------

// trunc(x + 0.9999), kept within the range of an int.
int roundUpCount(double x);
// trunc(160 / w + 0.9999): the pieces that make a container of Marketing Mail, Parcel Select
// Lightweight and First-Class parcels.
int poundMinimum(double w);
// Bound Printed Matter containers: 10 when w <= 32, else trunc(320 / w + 0.9999).
int bpmSackMinimum(double w);
// Bound Printed Matter irregular bundles: 10 when w <= 16, else trunc(160 / w + 0.9999), at
// least 2.
int bpmBundleMinimum(double w);
// Whether packages are real bundles: "BIP" below 160 ounces.
bool bundlesMode(const jobdata::MailCategory& category, double w);

// ---- Labeling-list lines -------------------------------------------------------------------

// Whether k names a label line of the list: line 0 holds the list's edition and names no
// facility, and a value beyond the list's end names nothing.
bool isLabelLine(const QStringList& list, int k);
// The short code of a list line: its last three characters when the fourth from the end is a
// blank, else its last five.
QString shortCode(const QString& line);
// The text after the last blank of a line (the whole line when it has no blank).
QString lastWord(const QString& line);
// The facility number that orders the ADC and NDC containers: the short code as a number, a
// three-character code with "00" appended ("752" counts as 75200 and sorts among the five-digit
// codes). Throws platform::ConversionError when the code is not a number.
int facilityNumber(const QString& line);
// The code that orders the SCF containers of a line: the three characters before the "!" of a
// line ending in "NNN! DDD" (the container's own destination), else the last three characters.
// Throws platform::ConversionError when they are not a number.
int scfOrderCode(const QString& line);

// ---- Progress ------------------------------------------------------------------------------

// Appends "Building " + name + " " + levelMode to the status area.
void reportLevel(const jobdata::JobTables& tables, const QString& name);

// The envelope animation of one level: frame 5 when made, then down one frame at a time to 0,
// never more than six frames in all.
class EnvelopeSteps {
public:
    EnvelopeSteps();
    // Shows the frames from the current one down to `frame`.
    void stepTo(int frame);
    int frame() const { return m_frame; }

private:
    int m_frame = 5;
};

// The animation of a level that passes over the ZIP groups once: after each group visited the
// step counter k (from 1) rises while k < 6, the pieces not yet packaged when the level began
// are more than 0 and k <= 5 × groups visited / those pieces; each rise shows frame 6 - k.
class GroupPassProgress {
public:
    explicit GroupPassProgress(int piecesToPlace);
    void visited(int groupsVisited);
    void finish();

private:
    int m_pieces;
    int m_k = 1;
};

} // namespace presort
