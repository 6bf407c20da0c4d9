#include "processor/PluginSettings.h"

#include "processor/SafeFileAccess.h"
#include "processor/SettingsJson.h"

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

    const auto file = settingsFile();
    if (!file.existsAsFile())
    {
        save();
        return;
    }

    // Only a regular file, and only what fits the bound: a pipe or a device there must not stall or
    // flood the host. The bytes read are the bytes parsed.
    const auto bytes = readRegularFile(file, maximumSettingsFileBytes);
    if (!bytes)
        return;

    if (const auto width = parsePluginWidth(bytes->getData(), bytes->getSize()))
        pluginSettings.pluginWidth = *width;
}

juce::String settingsFileText(int width)
{
    juce::DynamicObject::Ptr object(new juce::DynamicObject());
    object->setProperty("PluginWidth", juce::var(width));

    // JUCE writes its JSON with "\r\n" line ends on every platform.
    return juce::JSON::toString(juce::var(object.get()), false, 15);
}

void PluginSettings::save()
{
    const auto text = settingsFileText(pluginSettings.pluginWidth);

    ensureDataFolders();
    replaceFileContent(settingsFile(), text.toRawUTF8(), text.getNumBytesAsUTF8());
}
