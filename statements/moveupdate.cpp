/*
 * Turns the ticked move-update settings into form marks: each counted method passes through one
 * helper, and the count at the end decides whether the separate marks stay or give way to the
 * single mark for several methods.
 */
#include "statements/moveupdate.h"

#include "jobdata/settingslines.h"

namespace statements {

MoveUpdateMarks moveUpdateSetup(const jobdata::Settings& settings)
{
    using namespace jobdata::moveUpdate;
    const QString x = QStringLiteral("X");
    MoveUpdateMarks m;
    int counted = 0;
    const auto ticked = [&](const jobdata::SettingsLine& line) {
        const bool on = line.isTrue(settings);
        counted += on ? 1 : 0;
        return on;
    };
    if (ticked(manualCorrection))
        m.ancillary = x;
    if (ticked(ncoa))
        m.ncoa = x;
    // Both evaluated: each ACS method counts on its own.
    const bool fullService = ticked(acsFullService);
    const bool keyline = ticked(acsKeyline);
    if (fullService || keyline)
        m.acs = x;
    const bool acquired = ticked(directlyAcquired);
    const bool accuracy = ticked(accuracy99);
    const bool prohibited = ticked(legallyProhibited);
    if (acquired || accuracy || prohibited)
        m.alternative = x;
    if (ticked(acsOneCode))
        m.onecode = x;
    if (orCurrentResident.isTrue(settings))
        m.na = x;
    // This counts methods, not boxes: full service and keyline alone share the ACS box, yet they
    // give 2 and leave only the multiple mark, besides na.
    if (counted > 1) {
        m.multiple = x;
        m.ancillary.clear();
        m.ncoa.clear();
        m.acs.clear();
        m.alternative.clear();
        m.onecode.clear();
    }
    return m;
}

} // namespace statements
