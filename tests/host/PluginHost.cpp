#include "PluginHost.h"

#include "processor/StateEnvelope.h"

namespace quillmere_host
{
juce::File builtBundle()
{
    return juce::File(QUILLMERE_BUILT_BUNDLE);
}

juce::File installedBundle()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst3/Quillmere.vst3");
}

std::unique_ptr<juce::PluginDescription> describe(const juce::File& bundle, juce::String& error)
{
    if (!bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    return std::make_unique<juce::PluginDescription>(*found.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> load(const juce::File& bundle, double sampleRate, int blockSize,
                                                juce::String& error)
{
    auto description = describe(bundle, error);
    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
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
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize()))
        if (auto* chunk = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(chunk->getAllSubText());
    return component;
}

void setComponentState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentData)
{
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
