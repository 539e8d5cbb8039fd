#pragma once
// The home the whole-job benchmarks run in: the real reference tables, a support and a Documents
// folder of their own, prompts answered from a script, the default settings, and a Marketing Mail
// parcel mailing of 8 ounces entered at the Houston SCF with a demo Mailer ID.
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "presort/presort.h"

#include <QDir>
#include <QString>
#include <memory>

namespace bench {

// Sets the home up under homePath and returns its folders and the scripted prompts.
inline platform::ScriptedPrompts* setUpHoustonJob(const QString& homePath, platform::Folders& f)
{
    f = platform::Folders();
    f.resourceFolder = QStringLiteral(ZELMORO_SHARE_DIR "/");
    f.tableFolder = f.resourceFolder + QStringLiteral("secondtables/");
    f.supportFolder = homePath + QStringLiteral("/support/");
    f.userTablesFolder = f.supportFolder + QStringLiteral("tables/");
    f.listFolder = homePath + QStringLiteral("/Documents/");
    platform::folders() = f;
    QDir().mkpath(f.userTablesFolder);
    QDir().mkpath(f.listFolder);
    auto owned = std::make_unique<platform::ScriptedPrompts>();
    platform::ScriptedPrompts* prompts = owned.get();
    platform::setPrompts(std::move(owned));
    presort::loadReferenceTables(jobdata::currentContext().references, f.tableFolder);
    for (jobdata::SettingsList* list : jobdata::allSettingsLists()) {
        list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        list->pad();
    }
    jobdata::mailer::entryKind.set(QStringLiteral("1"));
    jobdata::mailer::mailerId.set(QStringLiteral("123456"));
    jobdata::mailtype::mailClass.set(QStringLiteral("0"));
    jobdata::mailtype::sizeCategory.set(QStringLiteral("4"));
    jobdata::mailtype::pieceWeight.set(QStringLiteral("8.0000"));
    jobdata::setMailtype();
    jobdata::setMailtypeCategories();
    jobdata::setuptraysizes();
    return prompts;
}

} // namespace bench
