#pragma once
// The entry of the list reader: choosing the mailing list, deciding its kind, counting it, having
// its columns identified, and reading it into the piece table.
#include "jobdata/context.h"
#include "listio/columns.h"

#include <QString>
#include <functional>

namespace listio {

// The most records one mailing may have.
constexpr int maxRecords = 100000;

// The kind a file's extension gives ("dBase", "Excel", "Pave", "Excelbinary"), or empty text when
// the content decides.
QString kindByExtension(const QString& path);
// The file kinds the list dialog offers: every readable kind together first, then each kind, and
// all files last (a text list may have any name).
QString listFileFilter();

class ListReadScope;

// What the reader hands the column identification for one opening, and takes back.
struct ColumnHandOver {
    ColumnHandOver(jobdata::Mailing& mailing, jobdata::Settings& settings, ListReadScope* reading)
        : mailing(mailing), settings(settings), reading(reading)
    {
    }

    // The mailing the list is read into: its list file (kind, encoding), its mail category and
    // whether it is the USPS test run decide what is offered and how the list is browsed.
    jobdata::Mailing& mailing;
    // The settings that decide which roles are offered, and where a choice that stands is
    // remembered for the next list.
    jobdata::Settings& settings;
    // What this opening has read of the list, so the identification reads it no second time.
    ListReadScope* reading;
    QString listType;
    QString path;
    int recordCount = 0;
    int fieldCount = 0;
    QString mode;          // "sort" or "verify"
    ColumnRoles roles;     // -1 each on the way in; the chosen columns when the choice stands
    // 1: shown to the user; 2: identified without the user. Afterwards 1000 when the user's choice
    // stands, 2 when the automatic proposal stands, -2 when the automatic proposal failed.
    int Tag = 1;
};

// Runs one opening of the column identification: modal with the user at Tag 1, without the user
// at Tag 2. Where a read is given none, identifyColumnsWithoutDialog serves.
using ColumnDialog = std::function<void(ColumnHandOver&)>;

// Identifies the columns of a text list from its column names (and, when the user would have seen
// the dialog, from the contents of its first records). At Tag 2 a proposal that does not suffice
// sets Tag -2; at Tag 1 it is refused with a message and Tag stays 1 (cancelled); a proposal that
// suffices is stored and sets Tag 1000 (Tag 2 stays 2).
void identifyColumnsWithoutDialog(ColumnHandOver& handOver);

// For a dBase table whose columns, as their names give them, fall short only because a field the
// sort information goes to is too narrow: the message naming that field, its width and the width
// it needs. Empty text otherwise.
QString narrowFieldMessage(const ColumnHandOver& handOver);

// What the command that reads a list tells the reader about its run.
struct ListRequest {
    QString mode;             // "sort" (the job) or "verify" (the list check)
    QString commandLineList;  // the list named on the command line; empty: the user chooses one
    QString modeWord;         // the command line's mode word in upper case; empty when none
    QString worksheet = {};   // the worksheet the command line names after the mode word
    // The column identification the read opens where the columns need choosing (the program's
    // dialog, made with its main window); none: they are identified from their names alone.
    ColumnDialog columnDialog = {};
};

// Chooses, opens, identifies and reads the mailing list into the mailing's piece table (its list
// file noting what the writers need to know of it). Returns the list's path, or empty text when the
// user cancelled or the list could not be used (the message has been shown and the main menu
// enabled again). The context's settings remember the list's folder and the columns chosen.
QString fileReader(jobdata::Mailing& mailing, jobdata::Context& context, const ListRequest& request);

} // namespace listio
