#include "FuzzSupport.h"

#include "processor/PluginSettings.h"
#include "processor/PresetName.h"
#include "processor/StateEnvelope.h"
#include "processor/StateXml.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace quillmere_fuzz
{
void fail(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

namespace
{
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
std::unique_ptr<TolvarReverbAudioProcessor> theProcessor;

// At exit, before the framework's own statics go: the processor, then the framework.
void shutDown()
{
    theProcessor.reset();
    framework.reset();
}
} // namespace

TolvarReverbAudioProcessor& processor()
{
    if (theProcessor == nullptr)
    {
        std::string home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                               .getChildFile("quillmere-fuzz-XXXXXX")
                               .getFullPathName()
                               .toStdString();
        if (mkdtemp(home.data()) == nullptr)
            fail("mkdtemp", __FILE__, __LINE__);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");

        framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        theProcessor = std::make_unique<TolvarReverbAudioProcessor>();
        std::atexit(shutDown);
    }
    return *theProcessor;
}

void checkProcessorIsSound(TolvarReverbAudioProcessor& p)
{
    for (int i = 0; i < numParameters; ++i)
    {
        const auto v = p.getParameterValue(i);
        FUZZ_CHECK(v >= 0.0f && v <= 1.0f);
    }

    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    const auto envelope = StateEnvelope::unwrap(blob);
    FUZZ_CHECK(envelope.has_value());
    FUZZ_CHECK(envelope->numBytes == blob.getSize() - 9);
    FUZZ_CHECK(static_cast<const char*>(blob.getData())[blob.getSize() - 1] == 0);

    const auto content = readStateContent(envelope->data, envelope->numBytes);
    FUZZ_CHECK(content.has_value());
    FUZZ_CHECK(content->rootTag == "Quillmere");
    FUZZ_CHECK(content->hasPresetName);
    // The framework writes a carriage return in the name as it is, and XML reads it back as a line feed.
    const auto name = p.getProgramName(0);
    FUZZ_CHECK(name.getNumBytesAsUTF8() <= maximumPresetNameBytes);
    const bool nameChangesOnReading = name.containsChar('\r');
    FUZZ_CHECK(content->presetName == name || nameChangesOnReading);
    FUZZ_CHECK(content->values.size() == (size_t)numParameters);

    // Each PARAM with an id and a number ("value" and 17 characters at most), the name at worst written
    // as a ten-character reference per byte: anything larger is junk that crept in.
    const auto nameBytes = name.getNumBytesAsUTF8();
    FUZZ_CHECK(blob.getSize() <= 100 + (size_t)numParameters * 60 + 10 * nameBytes);

    // The written text holds nothing but the declaration, the root, the PARAMs and the name.
    const auto text = juce::String::fromUTF8(envelope->data, (int)envelope->numBytes);
    FUZZ_CHECK(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillmere><PARAM id=\""));
    FUZZ_CHECK(text.endsWith("</PresetName></Quillmere>") || text.endsWith("<PresetName/></Quillmere>"));
    FUZZ_CHECK(text.indexOf("<PresetName") == text.lastIndexOf("<PresetName"));

    juce::MemoryBlock again;
    p.setStateInformation(blob.getData(), (int)blob.getSize());
    p.getStateInformation(again);
    FUZZ_CHECK(again == blob || nameChangesOnReading);

    if (nameChangesOnReading)
    {
        juce::MemoryBlock third;
        p.setStateInformation(again.getData(), (int)again.getSize());
        p.getStateInformation(third);
        FUZZ_CHECK(third == again);
    }
}

namespace
{
void writeState(const juce::File& folder, const juce::String& name, TolvarReverbAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    folder.getChildFile("state").getChildFile(name + ".bin").replaceWithData(blob.getData(), blob.getSize());
    const auto text = StateEnvelope::unwrap(blob);
    folder.getChildFile("preset").getChildFile(name + ".xml").replaceWithData(text->data, text->numBytes);
}
} // namespace

void writeSeeds(const char* path)
{
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(path));
    folder.getChildFile("state").createDirectory();
    folder.getChildFile("preset").createDirectory();

    auto& p = processor();
    auto set = [&](int index, float value)
    { p.parameters.getParameter(parameterIDs[index])->setValueNotifyingHost(value); };

    for (int i = 0; i < numParameters; ++i)
        set(i, 0.0f);
    p.changeProgramName(0, "-----");
    writeState(folder, "default", p);

    // A usable reverb, as a user saves it.
    const float hall[numParameters] = {1.0f, 0.45f, 0.62f, 0.8f,  0.5f,  0.7f, 0.1f,  0.75f, 0.3f,
                                       0.4f, 0.55f, 0.45f, 0.75f, 0.0f,  1.0f, 0.5f,  0.0f};
    for (int i = 0; i < numParameters; ++i)
        set(i, hall[i]);
    p.changeProgramName(0, "Big Hall");
    writeState(folder, "hall", p);

    juce::Random random(11);
    for (int i = 0; i < numParameters; ++i)
        set(i, random.nextFloat());
    p.changeProgramName(0, juce::String::fromUTF8("Shimmer & \"Plate\" <d\xc3\xa9j\xc3\xa0 vu> \xe2\x99\xab"));
    writeState(folder, "escaped-name", p);

    // Parameters in another order and only some of them.
    const juce::String partial =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillmere>\n  <PARAM value=\"0.5\" id=\"Wet\"/>\n"
        "  <PARAM id=\"Decay\" value=\"0.25\"/>\n  <presetname>Partial</presetname>\n</Quillmere>\n";
    folder.getChildFile("preset").getChildFile("partial.xml").replaceWithText(partial);

    // Settings files as the plug-in writes them: unset, and two widths.
    folder.getChildFile("settings").createDirectory();
    for (const int width : {-1, 777, 1062})
    {
        const auto text = settingsFileText(width);
        folder.getChildFile("settings")
            .getChildFile("width" + juce::String(width) + ".json")
            .replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}
} // namespace quillmere_fuzz
