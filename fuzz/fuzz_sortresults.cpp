// The sort results reader of the reprint commands: the file restored in both modes.
#include "fuzzsupport.h"
#include "jobdata/jobtables.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "presort/sortresults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::sandbox();
    QFile::remove(presort::sortResultsPath(jobdata::currentMailing()));
    QFile::rename(box.write(QStringLiteral("results"), data, size), presort::sortResultsPath(jobdata::currentMailing()));
    for (const char* mode : {"tags", "complete"}) {
        try {
            presort::readTables(jobdata::currentMailing(), QString::fromLatin1(mode));
        } catch (const std::exception&) {
        }
        jobdata::emptyJobTables();
        jobdata::clearPieceTable();
    }
    box.reset();
    return 0;
}
