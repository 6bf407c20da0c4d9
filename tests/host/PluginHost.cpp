/*
 * Finds the Quillmere bundle, as built or as installed, and the plug-in's data folder. It can swap
 * that data folder for a scratch one before a test run, and it loads the bundle through JUCE's
 * VST3 format. describe takes the first plug-in type found in the bundle's module, and load turns
 * that description into an instance at the given sample rate and block size. componentState and
 * setComponentState move the raw IComponent chunk in and out of the host's binary-XML state using
 * base64. On Linux, useScratchDataFolder rewrites HOME, so it belongs before any home-based lookup
 * that should land in scratch.
 */
#include "PluginHost.h"

#include "processor/StateEnvelope.h"

#include <cstdlib>

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace quillmere_host
{
juce::File builtBundle()
{
    return juce::File(QUILLMERE_BUILT_BUNDLE);
}

juce::File installedBundle()
{
#if JUCE_WINDOWS
    return juce::File(juce::SystemStats::getEnvironmentVariable("CommonProgramFiles",
                                                                "C:\\Program Files\\Common Files"))
        .getChildFile("VST3\\Quillmere.vst3");
#else
    // The user's own folder first, as hosts search; then the system-wide one that an install as root
    // fills.
    const auto own =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst3/Quillmere.vst3");
    const juce::File systemWide("/usr/local/lib/vst3/Quillmere.vst3");
    // The system-wide bundle is chosen only when the user's own is absent and the system-wide one
    // exists; if neither exists, the user path is returned so error messages name it.
    return own.exists() || !systemWide.exists() ? own : systemWide;
#endif
}

juce::File pluginDataFolder()
{
#if JUCE_WINDOWS
    return juce::File(juce::SystemStats::getEnvironmentVariable("APPDATA", {}))
        .getChildFile("Orrindale\\Quillmere");
#else
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile(".config/Orrindale/Quillmere");
#endif
}

juce::File useScratchDataFolder()
{
#if JUCE_WINDOWS
    // The data folder is the per-user one of the Windows account; only a Wine prefix set up for the
    // test run (WINEPREFIX, named by the test script) is ours to empty.
    const auto wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
    // Wine is detected by ntdll exporting wine_get_version. Without Wine, or without the variable,
    // an empty File is returned and nothing is deleted.
    if (wine == nullptr ||
        juce::SystemStats::getEnvironmentVariable("QUILLMERE_SCRATCH_WINEPREFIX", {}).isEmpty())
        return {};
    const auto folder = pluginDataFolder();
    // Emptied first, so each run starts with no stored plug-in data.
    folder.deleteRecursively();
    return folder;
#else
    std::string pattern = (juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName() +
                           "/quillmere-host-XXXXXX")
                              .toStdString();
    // mkdtemp replaces the XXXXXX in place in pattern's buffer, so pattern then holds the created
    // folder's path.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    setenv("HOME", pattern.c_str(), 1);
    // With XDG_CONFIG_HOME unset, XDG lookups fall back to HOME/.config, inside the scratch
    // folder.
    unsetenv("XDG_CONFIG_HOME");
    return juce::File(pattern);
#endif
}

namespace
{
// What JUCE's VST3 hosting opens: the bundle itself on Linux; on Windows it loads the file it is
// given, so a bundle is resolved to its 64-bit module as Windows hosts do.
juce::File moduleToOpen(const juce::File& bundle)
{
#if JUCE_WINDOWS
    // For example, Quillmere.vst3 becomes Quillmere.vst3/Contents/x86_64-win/Quillmere.vst3.
    if (bundle.isDirectory())
        return bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName());
#endif
    return bundle;
}
} // namespace

std::unique_ptr<juce::PluginDescription> describe(const juce::File& bundle, juce::String& error)
{
    if (!bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, moduleToOpen(bundle).getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // The first type is copied, because found owns its descriptions and deletes them on return.
    return std::make_unique<juce::PluginDescription>(*found.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> load(const juce::File& bundle, double sampleRate, int blockSize,
                                                juce::String& error)
{
    auto description = describe(bundle, error);
    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
    // On failure this is null and error holds the format's message.
    auto instance = format.createInstanceFromDescription(*description, sampleRate, blockSize, error);
    return instance;
}

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(1024).removeCharacters(" ").equalsIgnoreCase(id.removeCharacters(" ")))
            return parameter;
    return nullptr;
}

juce::MemoryBlock componentState(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);

    juce::MemoryBlock component;
    // An empty block results when the state isn't binary XML or has no IComponent child.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize()))
        if (auto* chunk = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(chunk->getAllSubText());
    return component;
}

void setComponentState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentData)
{
    // This builds the same element and child names that componentState reads back.
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(componentData.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(state, hostState);
    plugin.setStateInformation(hostState.getData(), (int)hostState.getSize());
}

juce::MemoryBlock blobFromXmlText(const juce::String& xmlText)
{
    return StateEnvelope::wrap(xmlText);
}
} // namespace quillmere_host
