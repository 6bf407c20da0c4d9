#include "processor/PresetFiles.h"

#include "processor/PluginSettings.h"

juce::File getPresetsFolder()
{
    return juce::File(getPluginDataFolder() + juce::File::getSeparatorString() + "Presets");
}

namespace
{
// Longest file name most file systems take, in UTF-8 bytes.
constexpr size_t maximumFileNameBytes = 255;

bool isBlank(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace(c) || c == 0xa0;
}

#if JUCE_WINDOWS
bool isReservedDeviceName(const juce::String& name)
{
    const auto base = name.upToFirstOccurrenceOf(".", false, false).trimEnd().toUpperCase();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};

    for (auto* device : devices)
        if (base == device)
            return true;

    return base.length() == 4 && (base.startsWith("COM") || base.startsWith("LPT")) &&
           juce::CharacterFunctions::isDigit(base[3]);
}
#endif
} // namespace

bool isSafePresetName(const juce::String& name)
{
    if (name.trim().isEmpty() || name == "." || name == "..")
        return false;

    if (name.getNumBytesAsUTF8() + 4 > maximumFileNameBytes)
        return false;

    const auto first = name[0];
    const auto last = name.getLastCharacter();

    // Leading dots hide the file; trailing dots and blanks are dropped by some file systems.
    if (first == '.' || isBlank(first) || last == '.' || isBlank(last))
        return false;

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;

#if JUCE_WINDOWS
        if (juce::String(":*?\"<>|").containsChar(c))
            return false;
#endif
    }

#if JUCE_WINDOWS
    if (isReservedDeviceName(name))
        return false;
#endif

    return true;
}

juce::File getPresetFile(const juce::String& name)
{
    if (!isSafePresetName(name))
        return {};

    const auto folder = getPresetsFolder();
    const juce::File file(folder.getFullPathName() + juce::File::getSeparatorString() + name + ".xml");

    // Belt and braces: the result must sit directly inside the Presets folder under the expected name.
    if (file.getParentDirectory() != folder || file.getFileName() != name + ".xml")
        return {};

    return file;
}
