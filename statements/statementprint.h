#pragma once
// The postage statement of the sorted mailing: PS Form 3602 (Marketing Mail parcels), 3600
// (First-Class Package Service) or 3605 (Bound Printed Matter, Parcel Select Lightweight), each
// page drawn over a facsimile of the form with the mailer's information, the price lines, the
// totals and the extra services page filled in.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "printing/printing.h"
#include "statements/fieldlayout.h"

#include <QRect>
#include <QString>
#include <functional>

namespace statements {

// Draws the facsimile of a form page ("3602r_p1", "3600fcm_p4", ...) into the target rectangle
// (device units) before the values are printed over it.
using FacsimileDrawer = std::function<void(printing::Canvas& canvas, const QString& page, const QRect& target)>;

// The form of a mail category.
StatementForm statementForm(const jobdata::MailCategory& category);
// The names of the form pages of a mail category with the settings' price category: page 1, the
// price page and the extra services page.
struct FormPages {
    QString front;
    QString prices;
    QString extras;
};
FormPages formPages(const jobdata::Settings& settings, const jobdata::MailCategory& category);

// The footer printed on every page of the statement.
QString versionNotice();

// Prints the postage statement of the sorted mailing. Inside the post-sort print run (run given,
// its printAllMode set) it prints only when the statement is ticked in the report choice, with pages 1 to 999 and one
// copy, its pages counted on from the run; otherwise it asks the print dialog for the range and
// copies. background draws each page's form facsimile (nothing when empty). A price that cannot be
// read throws; nothing of the failed copy is kept. The mailing's zone tallies are used to price
// Bound Printed Matter.
// A statement printed on its own (run nullptr) is a print run of its own.
void pstate(jobdata::Mailing& mailing, const jobdata::Context& context, printing::PrintRun* run,
            const FacsimileDrawer& background = {});

} // namespace statements
