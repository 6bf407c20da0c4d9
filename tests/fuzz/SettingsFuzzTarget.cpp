// Any bytes as Settings.json: the parser returns, with or without a width, and the settings load,
// reading the same bytes from the data folder, ends with that width (or keeps the previous one when
// there is none, or the file is over the size bound).
#include "FuzzSupport.h"

#include "processor/PluginSettings.h"
#include "processor/SettingsJson.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quillmere_fuzz::processor(); // the scratch HOME and the framework
    static const auto path = [] {
        ensureDataFolders();
        return (getPluginDataFolder() + juce::File::getSeparatorString() + "Settings.json").toStdString();
    }();

    const auto parsed = parsePluginWidth(data, size);

    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    constexpr int previous = 123;
    pluginSettings.pluginWidth = previous;
    PluginSettings::load();
    const bool read = size <= maximumSettingsFileBytes;
    FUZZ_CHECK(pluginSettings.pluginWidth == (read && parsed ? *parsed : previous));
    return 0;
}
