// The settings readers: a settings file loaded as each of the six lists is, padded and repaired
// as at start-up (the first byte of the input chooses the list), in settings of its own.
#include "fuzzsupport.h"
#include "jobdata/settings.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::Sandbox& box = fuzz::sandbox();
    jobdata::Settings settings;
    const std::vector<jobdata::SettingsList*> lists = settings.all();
    jobdata::SettingsList& list = *lists.at(data[0] % lists.size());
    const QString path = box.write(list.fileName(), data + 1, size - 1);
    try {
        list.loadFrom(path);
        list.pad();
        jobdata::repairSettingsList(settings, list);
    } catch (const platform::FileError&) {
    }
    box.reset();
    return 0;
}
