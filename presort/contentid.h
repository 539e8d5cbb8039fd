#pragma once
// Content identifiers of a container: the number (CIN) and the content line that a sack tag
// shows, from the container's level, the mailing's category and (for Marketing Parcels) the
// piece weight of the settings.
#include "jobdata/mailcategory.h"
#include "jobdata/postal.h"
#include "jobdata/settings.h"

#include <QString>

namespace presort {

// The three-digit content identifier number followed by "07" ("67307"), or "07" alone where the
// level has no number for the mail category.
QString cinCode(const jobdata::MailCategory& category, const jobdata::Settings& settings,
                jobdata::Level level);
// The content line ("STD MACH NDC"), or an empty text where there is none.
QString cinVerbage(const jobdata::MailCategory& category, const jobdata::Settings& settings,
                   jobdata::Level level);

} // namespace presort
