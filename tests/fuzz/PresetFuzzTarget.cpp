// Any bytes as a preset file: loadPreset reads it from the Presets folder, and the plug-in stays sound.
#include "FuzzSupport.h"

#include "processor/PresetFiles.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& p = quillmere_fuzz::processor();
    static const auto path = [] {
        getPresetsFolder().createDirectory();
        return getPresetFile("Fuzz").getFullPathName().toStdString();
    }();

    // Written in place: the framework's replace-by-rename would cost more than the restore itself.
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    p.loadPreset("Fuzz");
    quillmere_fuzz::checkProcessorIsSound(p);
    return 0;
}
