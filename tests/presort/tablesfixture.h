#pragma once
// A temporary home whose resource folder holds copies of the two small fixture table sets, so a
// test can load, switch and spoil sets without touching the stored fixtures.
#include "jobdata/context.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "presort/referencetables.h"
#include "presort/zonechart.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace tablestest {

inline void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + name, to + u'/' + name);
}

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString root = home.path();
        platform::Folders& f = platform::folders();
        f.resourceFolder = root + QStringLiteral("/share/zelmoro/");
        f.userTablesFolder = root + QStringLiteral("/support/tables/");
        f.supportFolder = root + QStringLiteral("/support/");
        QDir().mkpath(f.userTablesFolder);
        for (const char* set : {"firsttables", "secondtables"})
            copyFolder(testsupport::fixture(QStringLiteral("tables/") + QLatin1String(set)),
                       f.resourceFolder + QLatin1String(set));
        context.settings.mailerList.setLines(QStringList(18));
        jobdata::mailer::postOfficeZip.set(context.settings, QStringLiteral("77001"));
        jobdata::mailer::entryKind.set(context.settings, QStringLiteral("0"));
    }

    QString setFolder(const char* set) const
    {
        return platform::folders().resourceFolder + QLatin1String(set) + u'/';
    }

    // Loads a set and makes it the one in force, as start-up does.
    void startWith(const char* set)
    {
        platform::folders().tableFolder = setFolder(set);
        presort::loadReferenceTables(context.references, setFolder(set));
    }

    testsupport::TempHome home;
    // The settings and tables the test's code reads, apart from the program's own.
    jobdata::Context context;
};

} // namespace tablestest
