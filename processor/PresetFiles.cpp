#include "processor/PresetFiles.h"

#include "processor/PluginSettings.h"
#include "processor/PresetName.h"
#include "processor/SafeFileAccess.h"

#include <algorithm>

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

bool isPathSeparator(juce::juce_wchar c)
{
#if JUCE_WINDOWS
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

bool containsControlCharacter(const juce::String& name)
{
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;
    return false;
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

// Paths longer than this fail in the C library's file calls unless long paths are enabled.
constexpr int maximumPathLength = 259;

int utf16Length(const juce::String& text)
{
    return (int)(juce::CharPointer_UTF16::getBytesRequiredFor(text.getCharPointer()) / 2);
}

bool fitsPathLength(const juce::String& name)
{
    const auto folderLength = utf16Length(getPresetsFolder().getFullPathName());
    const auto nameLength = std::max(utf16Length(name + ".xml"), (int)temporaryFileNameBytes);
    return folderLength + 1 + nameLength <= maximumPathLength;
}
#endif
} // namespace

bool isPresetNameInsideFolder(const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        if (isPathSeparator(*p))
            return false;

    return true;
}

bool isSavablePresetName(const juce::String& name)
{
    if (!isPresetNameInsideFolder(name) || name.trim().isEmpty() || containsControlCharacter(name))
        return false;

    if (std::max(name.getNumBytesAsUTF8() + 4, temporaryFileNameBytes) > maximumFileNameBytes)
        return false;

    const auto first = name[0];
    const auto last = name.getLastCharacter();

    // Leading dots hide the file; trailing dots and blanks are dropped by some file systems.
    if (first == '.' || isBlank(first) || last == '.' || isBlank(last))
        return false;

    // A backslash is a separator on Windows: a preset saved with one could not travel there.
    if (name.containsChar('\\'))
        return false;

    // The file's PresetName must carry the name as typed, or the preset would load under another name.
    if (storablePresetName(name) != name)
        return false;

#if JUCE_WINDOWS
    if (name.containsAnyOf(":*?\"<>|") || isReservedDeviceName(name) || !fitsPathLength(name))
        return false;
#endif

    return true;
}

juce::File getPresetFile(const juce::String& name)
{
    if (!isPresetNameInsideFolder(name))
        return {};

    const auto folder = getPresetsFolder();
    const juce::File file(folder.getFullPathName() + juce::File::getSeparatorString() + name + ".xml");

    // Belt and braces: the result must sit directly inside the Presets folder under the expected name.
    if (file.getParentDirectory() != folder || file.getFileName() != name + ".xml")
        return {};

    return file;
}

bool isListablePresetFile(const juce::File& file)
{
    return isPresetNameInsideFolder(file.getFileNameWithoutExtension()) &&
           !isTemporaryFileName(file.getFileName()) && isRegularFile(file);
}

std::optional<juce::MemoryBlock> readPresetFile(const juce::String& name)
{
    const auto file = getPresetFile(name);
    if (file == juce::File())
        return std::nullopt;

    return readRegularFile(file, maximumPresetFileBytes);
}

bool savePresetFile(const juce::String& name, const void* data, size_t size)
{
    if (!isSavablePresetName(name))
        return false;

    ensureDataFolders();
    return replaceFileContent(getPresetFile(name), data, size);
}
