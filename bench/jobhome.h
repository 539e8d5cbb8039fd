#pragma once
// The home the whole-job benchmarks run in: the real reference tables, a support and a Documents
// folder of their own in a temporary folder, prompts answered from a script, the default settings,
// and a Marketing Mail parcel mailing of 8 ounces entered at the Houston SCF with a demo Mailer ID.
// The home holds the mailing and the context the job runs on; the prompts are put back when it goes.
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "listio/listio.h"
#include "output/outfile.h"
#include "presort/presort.h"
#include "presort/referencetables.h"
#include "benchsupport.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace bench {

struct JobHome {
    QTemporaryDir dir;
    platform::Folders folders;
    platform::ScriptedPrompts* prompts = nullptr;
    jobdata::Mailing mailing;
    jobdata::Context context;

    JobHome()
    {
        platform::Folders& f = folders;
        f.resourceFolder = QStringLiteral(ZELMORO_SHARE_DIR "/");
        f.tableFolder = f.resourceFolder + QStringLiteral("secondtables/");
        f.supportFolder = dir.path() + QStringLiteral("/support/");
        f.userTablesFolder = f.supportFolder + QStringLiteral("tables/");
        f.listFolder = dir.path() + QStringLiteral("/Documents/");
        platform::folders() = f;
        QDir().mkpath(f.userTablesFolder);
        QDir().mkpath(f.listFolder);
        auto owned = std::make_unique<platform::ScriptedPrompts>();
        prompts = owned.get();
        platform::setPrompts(std::move(owned));
        presort::loadReferenceTables(context.references, f.tableFolder);
        jobdata::Settings& settings = context.settings;
        for (jobdata::SettingsList* list : settings.all()) {
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
            list->pad();
        }
        jobdata::mailer::entryKind.set(settings, QStringLiteral("1"));
        jobdata::mailer::mailerId.set(settings, QStringLiteral("123456"));
        jobdata::mailtype::mailClass.set(settings, QStringLiteral("0"));
        jobdata::mailtype::sizeCategory.set(settings, QStringLiteral("4"));
        jobdata::mailtype::pieceWeight.set(settings, QStringLiteral("8.0000"));
        jobdata::setMailtype(mailing.category, settings);
        jobdata::setMailtypeCategories(mailing.category);
        jobdata::setuptraysizes(mailing.category, settings);
    }
    ~JobHome() { platform::setPrompts(nullptr); }
    JobHome(const JobHome&) = delete;
    JobHome& operator=(const JobHome&) = delete;
};

// The first step of a command-line job (NOWARN): reads and checks the list at path into the home's
// mailing; false unless it was read with all of its records.
inline bool readList(JobHome& home, const QString& path, int records)
{
    jobdata::Mailing& mailing = home.mailing;
    mailing.pieces.pieceRecord = QStringList{QString()};
    mailing.pieces.readSetUp();
    return listio::fileReader(mailing, home.context, {QStringLiteral("sort"), path, QStringLiteral("NOWARN")}) == path
           && mailing.pieces.pieceCount == records;
}

// The step after the sort: the sort columns written back into the list, the label data file and
// the next serial; false when the list was not written.
inline bool writeBack(JobHome& home)
{
    return output::OutFile(home.mailing, home.context, {true, {}}).printNow;
}

// The places the generated lists draw on: the ZIP code file's, or without it a made-up address in
// every 3-digit area the table set has in use.
inline std::vector<Place> placesInUse()
{
    std::vector<Place> out = readPlaces();
    if (out.empty()) {
        jobdata::ReferenceTables references;
        presort::loadReferenceTables(references, QStringLiteral(ZELMORO_SHARE_DIR "/secondtables/"));
        for (int prefix = 5; prefix < 1000; ++prefix) {
            if (presort::chartValue(references.threeDigitChart, prefix) != 0)
                out.push_back({QByteArray::number(prefix * 100 + 1).rightJustified(5, '0'), "SPRINGFIELD", "IL"});
        }
    }
    return out;
}

} // namespace bench
