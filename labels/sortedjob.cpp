// The label builders applied to the job in memory: the presort's job tables and the columns of
// the list being written.
#include "labels/labels.h"

#include "jobdata/mailing.h"
#include "listio/columns.h"
#include "presort/presort.h"

namespace labels {

LabelColumns listColumns()
{
    using listio::Role;
    const listio::ColumnRoles& roles = listio::TColumnRoles;
    LabelColumns c;
    c.firstName = roles[Role::firstName];
    c.lastName = roles[Role::lastName];
    c.fullName = roles[Role::fullName];
    c.company = roles[Role::company];
    c.address = roles[Role::address];
    c.address2 = roles[Role::address2];
    c.city = roles[Role::city];
    c.state = roles[Role::state];
    c.citystate = roles[Role::citystate];
    c.zip = roles[Role::zip];
    c.zip5 = roles[Role::zip5];
    c.zip4 = roles[Role::zip4];
    c.dp = roles[Role::dp];
    c.orderInfo = roles[Role::OrderInfo];
    return c;
}

LabelJob sortedJob()
{
    LabelJob job;
    job.columns = listColumns();
    job.containerCode = [](int container) { return createSackCode(container); };
    job.packageLabel = [](int package) { return jobdata::package(package).pkgLabel; };
    return job;
}

QString combineZipCode(const QStringList& cells)
{
    return combineZipCode(cells, listColumns());
}

QString createSackCode(int container)
{
    const jobdata::Bag& bag = jobdata::bag(container);
    return createSackCode(container, bag.bagLabel, presort::cinCode(jobdata::currentMailing().category, bag.bagLevel),
                          jobdata::firstBagSerial);
}

QString saveLabelHeader()
{
    return saveLabelHeader(jobdata::firstBagSerial);
}

QString saveLabelData(int container, qint64 serial, const QString& zip, const QString& package,
                      const QStringList& cells)
{
    return saveLabelData(sortedJob(), container, serial, zip, package, cells);
}

} // namespace labels
