// The list reader, as the list check opens a list named on the command line: kind and encoding,
// field count, column identification without the user, and every record read and checked into the
// piece table. One program per kind of list: the file's name gives the kind (a text list, a dBase
// table, a USPS test deck).
#include "fuzzsupport.h"
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "listio/listio.h"
#include "presort/presort.h"

#ifndef ZELMORO_FUZZ_LIST_NAME
#define ZELMORO_FUZZ_LIST_NAME "list.txt"   // a name whose content decides the text kind
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::sandbox();
    // The settings and ZIP chart the record checks read.
    jobdata::Context context;
    for (jobdata::SettingsList* list : context.settings.all()) {
        list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        list->pad();
    }
    context.references.threeDigitChart.assign(1000, 1);
    jobdata::Mailing mailing;
    const QString path = box.write(QStringLiteral(ZELMORO_FUZZ_LIST_NAME), data, size);
    try {
        listio::fileReader(mailing, context, {QStringLiteral("verify"), path, QStringLiteral("NOWARN")});
    } catch (const std::exception&) {
        // A reader may end a list it cannot use with an exception the command reports; a crash,
        // a hang or a runaway allocation is what this looks for.
    }
    box.reset();
    return 0;
}
