#pragma once
// The home the printing benchmarks run in: HOME in a temporary folder (so printed PDFs land in its
// Documents), no printer installed (every printout goes to "Save as PDF"), prompts answered from
// a script, and a mailing and a context (settings at their defaults) for the benchmark to fill;
// all put back when it goes.
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "printing/printing.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace bench {

// No printer installed while it lives: every printout goes to "Save as PDF" (the system's printer
// list is back when it goes).
struct PdfDestinationOnly {
    PdfDestinationOnly()
    {
        printing::setInstalledPrinters(printing::InstalledPrinters{});
        printing::setActiveDestination(QString());
    }
    ~PdfDestinationOnly() { printing::setInstalledPrinters(std::nullopt); }
    PdfDestinationOnly(const PdfDestinationOnly&) = delete;
    PdfDestinationOnly& operator=(const PdfDestinationOnly&) = delete;
};

struct PrintHome {
    QTemporaryDir dir;
    QByteArray oldHome = qgetenv("HOME");
    platform::ScriptedPrompts* prompts = nullptr;
    jobdata::Mailing mailing;
    jobdata::Context context;
    PdfDestinationOnly pdfOnly;

    PrintHome()
    {
        qputenv("HOME", QFile::encodeName(dir.path()));
        qunsetenv("XDG_DOCUMENTS_DIR");
        platform::folders() = platform::Folders();
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        platform::setPrompts(std::move(scripted));
        for (jobdata::SettingsList* list : context.settings.all())
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
    }
    ~PrintHome()
    {
        platform::setPrompts(nullptr);
        qputenv("HOME", oldHome);
    }
    PrintHome(const PrintHome&) = delete;
    PrintHome& operator=(const PrintHome&) = delete;
};

} // namespace bench
