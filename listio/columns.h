#pragma once
// The columns of a mailing list and the 19 address roles they can play: the guess of each role from
// the column names, from the names the user confirmed for the last list, and from the values of the
// first records; the check that the chosen columns suffice; and storing an accepted choice.
#include "jobdata/columnroles.h"
#include "jobdata/mailing.h"
#include "jobdata/settings.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace listio {

// The roles and their columns are data of the mailing's list (jobdata/columnroles.h); the list
// input and output knows them by these names.
using jobdata::ColumnRoles;
using jobdata::Role;
using jobdata::roleCount;

// Which role boxes the column identification offers, from the settings: mailtypeList line 10
// (serial source), prefsList line 6 (where sort information goes), the mail category and piece
// weight, and a USPS test-label run.
struct RoleBoxes {
    bool serial = false;            // the serial box ("Serial #s:", or "Tracking #s:")
    bool serialIsTracking = false;  // the serial box stands for earlier tracking numbers
    bool outputPanel = false;       // the output columns: tracking, and what the settings add
    bool trackingRequired = false;  // the tracking box's red star
    bool sortAndTray = false;       // the sequence and sack boxes
    bool bundle = false;
    bool addColumns = false;        // the "add a new column" tick box
};
RoleBoxes roleBoxesFromSettings(const jobdata::Mailing& mailing, const jobdata::Settings& settings,
                                const QString& kind);

// Column names as the matching compares them: letters a to z upper-cased, leading and trailing
// blanks and control characters removed.
QString headerName(const QString& name);
QStringList headerNamesOf(const QStringList& names);

// The list's own column names: the header line of a text list with one, split into its fields;
// empty for the two text kinds without one. Split by the list's type and encoding.
QStringList columnNamesOfTextList(const QStringList& lines, const jobdata::ListFile& list, int fieldCount);

// The remembered names from statement lines 61 to 79.
QStringList rememberedNames(const jobdata::Settings& settings);

// Header matching: every role from the column names (keywords, names remembered for other roles,
// the role's own remembered name). A remembered "-1" or empty line means nothing is remembered.
ColumnRoles nameMatches(const QStringList& headerNames, const QStringList& remembered,
                        const RoleBoxes& boxes);

// Three sample rows of up to 201 columns, from records 1 to 3.
constexpr int sampleRows = 3;
constexpr int sampleColumns = 201;
using SampleValues = std::array<std::vector<QString>, sampleRows>;

// Fills the samples from the first three records (missing records give empty samples), then
// empties the samples of the columns header matching gave to a ZIP, city, state, delivery point or
// (while its box is shown) tracking role.
SampleValues fillTryRows(const std::vector<QStringList>& firstRecords, const ColumnRoles& roles,
                         const RoleBoxes& boxes);
// The first records of a text list for fillTryRows.
std::vector<QStringList> firstRecordsOfTextList(const QStringList& lines, const jobdata::ListFile& list,
                                                int fieldCount);

// The content guesses, each under the condition the dialog gives it.
void zipGuess(ColumnRoles& roles, SampleValues& samples);
void cityStGuess(ColumnRoles& roles, SampleValues& samples);
void stateGuess(ColumnRoles& roles, SampleValues& samples);
void cityGuess(ColumnRoles& roles, SampleValues& samples);
void dpGuess(ColumnRoles& roles, SampleValues& samples);
void trackingGuess(ColumnRoles& roles, SampleValues& samples);
// Runs the guesses in order, each only when its roles are still open.
void contentGuesses(ColumnRoles& roles, SampleValues& samples, const RoleBoxes& boxes);

// The first rule the chosen columns break (1 to 12; the ZIP rule 6 takes precedence), or 0 when
// the choice stands (listio/columnchoice.h tells which box and gives the message). fieldWidths: the
// widths of a dBase table's fields (unused for other kinds).
int columnChoiceProblem(const ColumnRoles& roles, const QString& kind, const RoleBoxes& boxes,
                        const std::vector<int>& fieldWidths = {});

// Stores a choice that stands: earlier tracking numbers named in the serial box become the
// tracking role; for a list with column names statement lines 61 to 79 remember the names of the
// chosen columns; line 80 records the "add columns" tick; the statement list is saved to
// statement.dat and to the current setup file, which is then forgotten. Returns the roles as
// handed back to the reader.
ColumnRoles storeColumnChoice(const jobdata::Mailing& mailing, jobdata::Settings& settings, ColumnRoles roles,
                              const QString& kind, const QStringList& headerNames, bool addColumns);

} // namespace listio
