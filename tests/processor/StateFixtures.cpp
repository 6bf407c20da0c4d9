/*
 * Builds fixtures shared by the processor tests and the benchmarks: unique temporary folders,
 * state blobs wrapped in the envelope, and single-line XML state texts whose parameters are chosen
 * by index.
 */
#include "StateFixtures.h"

#include "processor/Parameters.h"
#include "processor/StateEnvelope.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

juce::File makeUniqueTemporaryFolder(const char* prefix)
{
    // mkdtemp, so that test processes running side by side never share a folder.
    auto pattern =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(prefix).getFullPathName() +
        "XXXXXX";
    // Copies the pattern and its terminating zero into a writable buffer, because mkdtemp replaces
    // the trailing XXXXXX in place.
    std::vector<char> path(pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);
    if (mkdtemp(path.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    return juce::File(juce::String::fromUTF8(path.data()));
}

juce::MemoryBlock makeBlob(const juce::String& xmlText)
{
    return StateEnvelope::wrap(xmlText);
}

juce::String stateText(const std::vector<std::pair<int, float>>& values, const juce::String& presetName,
                       const juce::String& rootTag)
{
    juce::XmlElement root(rootTag);
    for (auto [index, value] : values)
    {
        auto* param = root.createNewChildElement("PARAM");
        // index must be valid for parameterIDs. Entries are written in the order given.
        param->setAttribute("id", parameterIDs[index]);
        param->setAttribute("value", value);
    }
    root.createNewChildElement("PresetName")->addTextElement(presetName);
    return root.toString(juce::XmlElement::TextFormat().singleLine());
}
