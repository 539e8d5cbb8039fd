// The sort results reader of the reprint commands: the file restored in both modes, each into a
// mailing of its own as a reprint makes it.
#include "fuzzsupport.h"
#include "jobdata/mailing.h"
#include "presort/sortresults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::sandbox();
    const QString results = presort::sortResultsPath(jobdata::Mailing());
    QFile::remove(results);
    QFile::rename(box.write(QStringLiteral("results"), data, size), results);
    for (const char* mode : {"tags", "complete"}) {
        jobdata::Mailing mailing;
        try {
            presort::readTables(mailing, QString::fromLatin1(mode));
        } catch (const std::exception&) {
        }
    }
    box.reset();
    return 0;
}
