// The label builders applied to a sorted mailing: its job tables and the columns of the list
// being written.
#include "labels/labels.h"

#include "jobdata/mailing.h"
#include "listio/columns.h"
#include "presort/presort.h"

namespace labels {

// A role's value is used as a column index, and a negative one counts as no column. combineZipCode
// relies on this: only when zip is negative does it join zip5 and zip4 instead.
LabelColumns listColumns(const jobdata::Mailing& mailing)
{
    using listio::Role;
    const listio::ColumnRoles& roles = mailing.TColumnRoles;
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

// The two callbacks hold references to mailing and settings, so both must outlive the returned job
// and every copy of it.
LabelJob sortedJob(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    LabelJob job{settings};
    job.columns = listColumns(mailing);
    job.containerCode = [&mailing, &settings](int container) { return createSackCode(mailing, settings, container); };
    job.packageLabel = [&mailing](int package) { return mailing.tables.package(package).pkgLabel; };
    return job;
}

// The result is nine digits, or empty when the cells do not yield a usable ZIP.
QString combineZipCode(const jobdata::Mailing& mailing, const QStringList& cells)
{
    return combineZipCode(cells, listColumns(mailing));
}

// Containers are numbered from 1: with a first bag serial of 500, container 3 gets serial 502. The
// bag's label supplies the destination digits and its level goes into the CIN code, both of which
// the longer overload builds into the result.
QString createSackCode(const jobdata::Mailing& mailing, const jobdata::Settings& settings, int container)
{
    const jobdata::Bag& bag = mailing.tables.bag(container);
    return createSackCode(mailing, settings, container, bag.bagLabel,
                          presort::cinCode(mailing.category, settings, bag.bagLevel));
}

// Builds a job for this one call, so its references to mailing and settings need to hold only
// until the call returns.
QString saveLabelData(const jobdata::Mailing& mailing, const jobdata::Settings& settings, int container,
                      qint64 serial, const QString& zip, const QString& package, const QStringList& cells)
{
    return saveLabelData(sortedJob(mailing, settings), container, serial, zip, package, cells);
}

} // namespace labels
