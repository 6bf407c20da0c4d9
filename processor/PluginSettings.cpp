#include "processor/PluginSettings.h"

PluginSettings pluginSettings;

namespace
{
juce::String applicationDataFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getFullPathName();
}

juce::String makerFolder()
{
    return applicationDataFolder() + juce::File::getSeparatorString() + "Orrindale";
}

juce::File settingsFile()
{
    return juce::File(getPluginDataFolder() + juce::File::getSeparatorString() + "Settings.json");
}

constexpr juce::int64 maximumSettingsFileBytes = 1 << 16;

bool isSafeJsonText(const char* text, int length)
{
    if (!juce::CharPointer_UTF8::isValidString(text, length))
        return false;

    int depth = 0;
    bool inString = false;
    for (int i = 0; i < length && text[i] != 0; ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > 64)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

void createFolderIfNothingThere(const juce::String& path)
{
    const juce::File folder(path);

    // A plain file counts as existing: never replace it with a folder.
    if (!folder.exists())
        folder.createDirectory();
}
} // namespace

juce::String getPluginDataFolder()
{
    return makerFolder() + juce::File::getSeparatorString() + "Quillmere";
}

void ensureDataFolders()
{
    createFolderIfNothingThere(makerFolder());
    createFolderIfNothingThere(getPluginDataFolder());
    createFolderIfNothingThere(getPluginDataFolder() + juce::File::getSeparatorString() + "Presets");
}

void PluginSettings::load()
{
    ensureDataFolders();

    if (!settingsFile().existsAsFile())
    {
        save();
        return;
    }

    ensureDataFolders();

    // The framework's JSON parser steps past the end of text that is not valid UTF-8 and recurses once
    // per nesting level: leave alone what it cannot take safely (a real file is some 30 bytes).
    if (settingsFile().getSize() > maximumSettingsFileBytes)
        return;

    juce::MemoryBlock bytes;
    if (!settingsFile().loadFileAsData(bytes) ||
        !isSafeJsonText(static_cast<const char*>(bytes.getData()), (int)bytes.getSize()))
        return;

    const juce::var parsed = juce::JSON::parse(settingsFile());

    if (parsed.isObject() && parsed.hasProperty("PluginWidth"))
        pluginSettings.pluginWidth = (int)parsed["PluginWidth"];
}

void PluginSettings::save()
{
    juce::DynamicObject::Ptr object(new juce::DynamicObject());
    object->setProperty("PluginWidth", juce::var(pluginSettings.pluginWidth));

    const juce::String text = juce::JSON::toString(juce::var(object.get()), false, 15);

    ensureDataFolders();
    settingsFile().replaceWithText(text, false, false, "\r\n");
}
