#pragma once
// One mailing being prepared: what its list held (the piece table), what the presort made of it
// (the job tables), its mail category and the run it belongs to. The job driver makes one for each
// job and hands it to every stage that reads or fills it; nothing else holds job data.
#include "jobdata/columnroles.h"
#include "jobdata/jobtables.h"
#include "jobdata/listfile.h"
#include "jobdata/mailcategory.h"
#include "jobdata/piecetable.h"

#include <QString>

namespace jobdata {

struct Mailing {
    PieceTable pieces;
    JobTables tables;
    MailCategory category;
    // The mailing's Job ID and the sorted list's file name without folder.
    QString jobId;
    QString listFileName;
    // The run is the USPS test-label run, whose pieces are the USPS test list's.
    bool uspsTestMode = false;
    // What the sort results file records of the sort besides its tables: its transaction number
    // (year, month, day, hour, minute) and the tracking serial its pieces start from.
    QString ssfTransactionNumber;
    qint64 firstPieceSerial = 0;
    // The job's working files are written into the job folder until all are written, so that a
    // job that fails leaves the last mailing's in place (presort/jobfiles.h).
    bool jobFilesOpen = false;
    // Where the last mailing's pending manifest is kept when the job's files take its place (the
    // job sets it when nobody could be asked whether to give that manifest up); empty: it goes.
    QString lastManifestKeptAs;
    // The list file the pieces were read from, as its writer needs to know it.
    ListFile list;
    // The column of the list that holds each address role, as the column identification chose it.
    ColumnRoles TColumnRoles;

    // The title a printed document of the mailing goes by (its PDF file's name, the print queue's
    // job name): "Job <Job ID> <document>", or "Zelmoro <document>" without a Job ID.
    QString printoutTitle(const QString& document) const;
};

} // namespace jobdata
