// The backup reader: a backup file restored through the File menu's command, which checks the
// whole file before it writes a settings file.
#include "app/backup.h"
#include "app/shell.h"
#include "fuzzsupport.h"

// A restore ends the program so that it starts again on the restored settings; here the next
// input simply follows.
void app::EndApplication() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::sandbox();
    const QString path = box.write(QStringLiteral("backup.txt"), data, size);
    box.prompts->queue(path);
    try {
        app::RestoreSettingsClick();
    } catch (const std::exception&) {
    }
    box.reset();
    return 0;
}
