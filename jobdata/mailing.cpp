#include "jobdata/mailing.h"

namespace jobdata {

QString Mailing::printoutTitle(const QString& document) const
{
    return (jobId.isEmpty() ? QStringLiteral("Zelmoro ") : QStringLiteral("Job ") + jobId + u' ') + document;
}

} // namespace jobdata
