#pragma once
// A sorted mailing of Marketing Mail parcels spread over the country, read, presorted and written
// back in this process as a command-line job does it (the label data file included), and the
// documents its printing makes, each printed as the program prints it after the sort: the reports
// inside a print run in print-all mode (pages 1 to 999, no dialog of their own), the shipping
// labels (four to a legal sheet) through their print dialog, answered OK by the scripted prompts.
#include "benchsupport.h"
#include "jobhome.h"
#include "printhome.h"

#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "platform/prompts.h"
#include "presort/presort.h"
#include "printing/printing.h"
#include "reports/reports.h"
#include "shipping/labelprint.h"
#include "statements/facsimile.h"
#include "statements/statementprint.h"

#include <QFile>
#include <functional>

namespace bench {

// A sorted 10,000-piece mailing with its label data file, printing to "Save as PDF" only, inside a
// NOWARN command-line job whose report choice is the default one (every report).
struct SortedMailing : JobHome {
    PdfDestinationOnly pdfOnly;
    bool ready = false;

    explicit SortedMailing(int records)
    {
        context.prices.loadPriceTables();   // the postage statement and the qualification report price it
        jobdata::statement::holderName.set(context.settings, QStringLiteral("Acme Parcels"));
        jobdata::statement::addSortColumns.set(context.settings, QStringLiteral("t"));
        // The legal paper question belongs to the first label run of a process only.
        jobdata::legalSizeAsked = true;
        reports::setCommandLineWord([] { return QStringLiteral("NOWARN"); });
        const QByteArray list = makeJobList(records, placesInUse());
        const QString path = folders.listFolder + QStringLiteral("mailing.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
            return;
        file.close();
        if (!readList(*this, path, records))
            return;
        presort::SortSequence(mailing, context, path);
        ready = writeBack(*this);
    }
    ~SortedMailing() { reports::setCommandLineWord({}); }
};

using Document = std::function<void(SortedMailing&)>;

// A report of the post-sort print run, printed in a run of its own in print-all mode.
inline Document inPrintRun(std::function<void(SortedMailing&, printing::PrintRun&)> report)
{
    return [report = std::move(report)](SortedMailing& job) {
        printing::PrintRun run{.printAllMode = true};
        report(job, run);
    };
}

// Each statement page over the facsimile of its form page, as the program prints it.
inline void drawStatementPage(printing::Canvas& canvas, const QString& page, const QRect& target)
{
    if (const std::optional<statements::FacsimilePage> facsimile = statements::facsimilePageNamed(page))
        statements::drawFacsimile(canvas, *facsimile, target);
}

// The documents, by name.
namespace documents {

inline const Document shippingLabels = [](SortedMailing& job) {
    job.prompts->queue(QStringLiteral("OK"));   // the print dialog
    shipping::PrintLabels(job.mailing, job.context.settings, true, false);
};
inline const Document instructions = inPrintRun([](SortedMailing& job, printing::PrintRun& run) {
    reports::PrintMailPrep(job.mailing, job.context, true, run);
});
inline const Document errorReport = inPrintRun([](SortedMailing& job, printing::PrintRun& run) {
    reports::PrintMailPrep(job.mailing, job.context, false, run);
});
inline const Document qualification = inPrintRun([](SortedMailing& job, printing::PrintRun& run) {
    reports::qualification(job.mailing, job.context, run);
});
inline const Document tags = inPrintRun([](SortedMailing& job, printing::PrintRun& run) {
    reports::traySackTags(job.mailing, job.context, run);
});
inline const Document statement = inPrintRun([](SortedMailing& job, printing::PrintRun& run) {
    statements::pstate(job.mailing, job.context, &run, &drawStatementPage);
});

} // namespace documents

} // namespace bench
