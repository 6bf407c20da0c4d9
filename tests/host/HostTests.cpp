// Loads the built bundle through JUCE's VST3 hosting and drives it the way a DAW and the usual plug-in
// validators do.
#include "PluginHost.h"

#include "engine/ReverbEngine.h"
#include "processor/StateEnvelope.h"
#include "tests/processor/BusLayoutTable.h"
#include "tests/processor/ValueTextTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
using quillmere_host::componentState;
using quillmere_host::setComponentState;

// Display names in parameter-index order; stateXml builds each PARAM id by removing the spaces,
// for example "Early Size" becomes "EarlySize".
const char* const names[numParameters] = {
    "Dry",      "Wet",  "Decay", "Diffuse", "Early Size", "Late Size", "Low Cut",  "High Cut", "Modulate",
    "Mod Rate", "Lows", "Highs", "Stages",  "Shimmer",    "Stereo",    "Saturate", "Freeze"};

juce::File presetsFolder()
{
    return quillmere_host::pluginDataFolder().getChildFile("Presets");
}

// EXPECT_NE rather than ASSERT_NE because an ASSERT cannot return a value from this function; each
// caller asserts on the returned pointer itself.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(double rate = 48000.0, int block = 512)
{
    juce::String error;
    auto plugin = quillmere_host::load(quillmere_host::builtBundle(), rate, block, error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

void set(juce::AudioPluginInstance& plugin, int index, float value)
{
    plugin.getParameters()[index]->setValueNotifyingHost(value);
}

juce::AudioBuffer<float> noise(int samples, int seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(2, samples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
    return buffer;
}

// Feeds the buffer in place through views of at most blockSize samples; for 1000 samples in blocks
// of 480 the calls get 480, 480 and 40.
void process(juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, start, n);
        plugin.processBlock(view, midi);
    }
}

// A channel's min/max range is empty only when its minimum equals its maximum, that is, the
// channel is constant; a zero magnitude then pins that constant to zero.
bool silent(const juce::AudioBuffer<float>& b)
{
    return b.findMinMax(0, 0, b.getNumSamples()).isEmpty() &&
           b.findMinMax(1, 0, b.getNumSamples()).isEmpty() && b.getMagnitude(0, b.getNumSamples()) == 0.0f;
}

// Finite and never subnormal.
bool clean(const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto x = b.getSample(c, i);
            if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL)
                return false;
        }
    return true;
}

// The plug-in's XML text in its chunk; the framework's trailer follows the envelope.
juce::String blobText(const juce::MemoryBlock& component)
{
    const auto text = StateEnvelope::unwrap(component);
    if (!text || text->data + text->numBytes >= static_cast<const char*>(component.getData()) + component.getSize())
        return {};
    return juce::String::fromUTF8(text->data, (int)text->numBytes);
}

// A whole state as the plug-in itself writes it, on one line, with the name escaped by the XML
// writer.
juce::String stateXml(const float (&values)[numParameters], const juce::String& name)
{
    juce::XmlElement root("Quillmere");
    for (int i = 0; i < numParameters; ++i)
    {
        auto* p = root.createNewChildElement("PARAM");
        p->setAttribute("id", juce::String(names[i]).removeCharacters(" "));
        p->setAttribute("value", values[i]);
    }
    root.createNewChildElement("PresetName")->addTextElement(name);
    return root.toString(juce::XmlElement::TextFormat().singleLine());
}
} // namespace

TEST(Host, DescriptionOfThePlugin)
{
    juce::String error;
    auto d = quillmere_host::describe(quillmere_host::builtBundle(), error);
    ASSERT_NE(d, nullptr) << error;
    EXPECT_EQ(d->name, "Quillmere");
    EXPECT_EQ(d->manufacturerName, "Orrindale");
    EXPECT_EQ(d->version, "1.2.8");
    EXPECT_EQ(d->category, "Fx|Reverb");
    EXPECT_EQ(d->pluginFormatName, "VST3");
    EXPECT_FALSE(d->isInstrument);
    EXPECT_EQ(d->numInputChannels, 2);
    EXPECT_EQ(d->numOutputChannels, 2);
}

TEST(Host, AcceptsMonoOrStereoInToStereoOutOnly)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    for (const auto& c : busLayoutCases)
    {
        // A VST3 host may always switch a bus off; the framework then feeds the plug-in silence, see below.
        if (c.in.isDisabled() || c.out.isDisabled())
            continue;
        EXPECT_EQ(plugin->checkBusesLayoutSupported(makeBusesLayout(c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    EXPECT_FALSE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    // A reported tail of zero, whatever the decay setting.
    EXPECT_EQ(plugin->getTailLengthSeconds(), 0.0);
}

TEST(Host, SeventeenParametersWithNamesAndTexts)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    const auto& params = plugin->getParameters();

    // The framework's VST3 layer adds its own bypass switch behind the plug-in's parameters.
    ASSERT_GE(params.size(), 17);
    // Anything past the plug-in's own seventeen parameters must be the framework's bypass.
    for (int i = numParameters; i < params.size(); ++i)
        EXPECT_EQ(params[i]->getName(100), "Bypass");

    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_EQ(params[i]->getName(100), names[i]);
        EXPECT_TRUE(params[i]->isAutomatable());
        EXPECT_EQ(params[i]->getValue(), 0.0f);
        EXPECT_EQ(params[i]->getLabel(), "");
        // Each parameter's text at the seven normalised values of the shared table must match the
        // shared expectations.
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(params[i]->getText(valueTextColumns[k], 128), juce::String(expectedValueTexts[i][k]))
                << names[i] << " at " << valueTextColumns[k];
    }
}

TEST(Host, SilentWithTheDefaults)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 512);
    auto buffer = noise(8192, 1);
    process(*plugin, buffer, 512);
    // Every parameter starts at 0, Dry and Wet included, so the noise must come out as exact
    // zeros.
    EXPECT_TRUE(silent(buffer));
    plugin->releaseResources();
}

TEST(Host, DryAloneIsAPassThrough)
{
    for (bool monoInput : {false, true})
    {
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        // The layout can only change before prepareToPlay; after it the plug-in is prepared for
        // the mono input.
        if (monoInput)
        {
            ASSERT_TRUE(plugin->setBusesLayout(
                makeBusesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
        }
        plugin->prepareToPlay(48000.0, 512);
        set(*plugin, dryIndex, 1.0f);

        const auto input = noise(4096, 2);
        auto buffer = input;
        process(*plugin, buffer, 512);
        for (int i = 0; i < 4096; ++i)
        {
            ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i)) << i;
            // With a mono input both outputs carry input channel 0, the only channel the plug-in
            // receives.
            ASSERT_EQ(buffer.getSample(1, i), input.getSample(monoInput ? 0 : 1, i)) << i;
        }
    }
}

// Mono-in and stereo-in with Stereo off and on: the output equals two engines driven directly the way
// the processor routes them, sample for sample.
TEST(Host, RoutingMatchesTheEnginesDrivenDirectly)
{
    const float sound[numParameters] = {0.7f, 0.9f, 0.6f, 0.7f, 0.4f, 0.5f, 0.2f, 0.8f, 0.5f,
                                        0.3f, 0.6f, 0.4f, 0.5f, 0.0f, 0.0f, 0.4f, 0.0f};

    for (bool trueStereo : {false, true})
        for (bool monoInput : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "stereo " << trueStereo << " mono input " << monoInput);
            auto plugin = loadPlugin();
            ASSERT_NE(plugin, nullptr);
            if (monoInput)
            {
                ASSERT_TRUE(plugin->setBusesLayout(
                    makeBusesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
            }
            // 480 divides 24000 into 50 blocks, so the reference loop below runs the engines on
            // exactly the plug-in's block boundaries.
            plugin->prepareToPlay(48000.0, 480);
            for (int i = 0; i < numParameters; ++i)
                set(*plugin, i, i == stereoIndex ? (trueStereo ? 1.0f : 0.0f) : sound[i]);

            auto input = noise(24000, 3);
            // The second half is silence, so the comparison covers the reverb tail as well as the
            // direct response.
            input.clear(0, 12000, 12000);
            input.clear(1, 12000, 12000);
            auto actual = input;
            process(*plugin, actual, 480);

            auto left = std::make_unique<ReverbEngine>(48000, false);
            // The second engine, built with true, is used only in true-stereo mode, for the right
            // channel.
            auto right = std::make_unique<ReverbEngine>(48000, true);
            for (int i = 0; i < numParameters; ++i)
            {
                const double v = i == stereoIndex ? (trueStereo ? 1.0 : 0.0) : (double)sound[i];
                left->setParameter(i, v);
                right->setParameter(i, v);
            }
            auto expected = input;
            {
                // The reference is computed with denormals flushed as well; without that its tail
                // could differ from the plug-in's in the last bits.
                juce::ScopedNoDenormals noDenormals;
                std::vector<float> silence(480), sink(480), inL(480), inR(480);
                for (int start = 0; start < 24000; start += 480)
                {
                    float* l = expected.getWritePointer(0, start);
                    float* r = expected.getWritePointer(1, start);
                    std::copy(l, l + 480, inL.begin());
                    // A mono input is routed to both engine inputs from channel 0, as the plug-in
                    // routes it.
                    std::copy(monoInput ? l : r, (monoInput ? l : r) + 480, inR.begin());
                    // Stereo off: one engine takes both channels. Stereo on: the left engine gets
                    // the left input against silence and gives the left output, the right engine
                    // does the mirror image, and each one's other output goes to sink.
                    if (!trueStereo)
                        left->process(inL.data(), inR.data(), l, r, 480);
                    else
                    {
                        left->process(inL.data(), silence.data(), l, sink.data(), 480);
                        right->process(silence.data(), inR.data(), sink.data(), r, 480);
                    }
                }
            }

            // Two silent outputs would also compare equal, so the plug-in's output must carry
            // sound.
            EXPECT_FALSE(silent(actual));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 24000; ++i)
                    ASSERT_EQ(actual.getSample(c, i), expected.getSample(c, i))
                        << "channel " << c << " sample " << i;
        }
}

TEST(Host, StateRoundTripRestoresEveryParameterAndTheName)
{
    float values[numParameters];
    for (int i = 0; i < numParameters; ++i)
        values[i] = 0.01f * (float)(i + 1);
    // Ampersand, angle brackets and quotes, so the written name must come out escaped.
    const juce::String name = "Host & <Name> \"1\"";

    auto a = loadPlugin();
    ASSERT_NE(a, nullptr);
    setComponentState(*a, quillmere_host::blobFromXmlText(stateXml(values, name)));
    for (int i = 0; i < numParameters; ++i)
        EXPECT_FLOAT_EQ(a->getParameters()[i]->getValue(), values[i]) << names[i];

    // The plug-in's chunk: its blob, then the framework's trailer.
    const auto component = componentState(*a);
    // More than the eight-byte header plus one terminating zero.
    ASSERT_GT(component.getSize(), 9u);
    EXPECT_EQ(std::memcmp(component.getData(), "VC2!", 4), 0);
    const auto text = blobText(component);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillmere>")) << text;
    EXPECT_TRUE(text.endsWith("<PresetName>Host &amp; &lt;Name&gt; &quot;1&quot;</PresetName></Quillmere>"))
        << text;
    // The text starts at offset 8, right after the magic and the following four bytes, and must be
    // followed by one zero byte.
    EXPECT_EQ(static_cast<const char*>(component.getData())[8 + text.getNumBytesAsUTF8()], 0);
    const char trailer[] = "JUCEPrivateData";
    // sizeof(trailer) is 16 because of the terminating zero; the comparison below checks only the
    // 15 characters, the chunk's last bytes.
    ASSERT_GT(component.getSize(), 8 + text.getNumBytesAsUTF8() + 1 + sizeof(trailer));
    EXPECT_EQ(
        std::memcmp(static_cast<const char*>(component.getData()) + component.getSize() - 15, trailer, 15),
        0);

    // The host's whole state, trailer included, into a second instance.
    juce::MemoryBlock hostState;
    a->getStateInformation(hostState);
    auto b = loadPlugin();
    ASSERT_NE(b, nullptr);
    // The host-level state, not just the component chunk, so this also goes through the
    // framework's own wrapping.
    b->setStateInformation(hostState.getData(), (int)hostState.getSize());
    for (int i = 0; i < numParameters; ++i)
        EXPECT_FLOAT_EQ(b->getParameters()[i]->getValue(), values[i]) << names[i];
    // The second instance must write back the very same chunk, byte for byte.
    EXPECT_EQ(componentState(*b), component);
}

TEST(Host, StateGetSetGetGivesIdenticalBytes)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    juce::Random random(4);
    for (int i = 0; i < numParameters; ++i)
        set(*plugin, i, random.nextFloat());
    plugin->prepareToPlay(48000.0, 256);
    auto buffer = noise(1024, 5);
    // Audio is processed first, so the state must not change once the plug-in has run.
    process(*plugin, buffer, 256);

    juce::MemoryBlock first, second;
    plugin->getStateInformation(first);
    plugin->setStateInformation(first.getData(), (int)first.getSize());
    plugin->getStateInformation(second);
    EXPECT_EQ(first, second);
}

TEST(Host, PresetsComeFromTheUserFolderAndBasicReverbLoadsAtStart)
{
    float values[numParameters] = {};
    values[dryIndex] = 0.5f;
    values[wetIndex] = 0.75f;
    values[decayIndex] = 0.4f;
    // The preset file must exist before the instance is loaded, because the plug-in reads Basic
    // Reverb while starting.
    presetsFolder().createDirectory();
    ASSERT_TRUE(
        presetsFolder().getChildFile("Basic Reverb.xml").replaceWithText(stateXml(values, "Basic Reverb")));

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_FLOAT_EQ(plugin->getParameters()[dryIndex]->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(plugin->getParameters()[wetIndex]->getValue(), 0.75f);
    EXPECT_FLOAT_EQ(plugin->getParameters()[decayIndex]->getValue(), 0.4f);
    EXPECT_TRUE(blobText(componentState(*plugin)).contains("<PresetName>Basic Reverb</PresetName>"));

    const auto settings = presetsFolder().getParentDirectory().getChildFile("Settings.json");
    // The plug-in writes its settings file when loaded: width -1 when unset, with CRLF line ends.
    EXPECT_EQ(settings.loadFileAsString(), "{\r\n  \"PluginWidth\": -1\r\n}");

    plugin->prepareToPlay(48000.0, 512);
    auto buffer = noise(4096, 6);
    process(*plugin, buffer, 512);
    EXPECT_FALSE(silent(buffer));
    // Removed so instances loaded later in this process start without this preset.
    presetsFolder().getChildFile("Basic Reverb.xml").deleteFile();
}

// Random automation every 32 samples, then blocks of 64 to 1024 with a change before each, at three
// rates: every output sample stays finite and normal.
TEST(Host, RandomAutomationKeepsTheOutputClean)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        auto plugin = loadPlugin(rate, 1024);
        ASSERT_NE(plugin, nullptr);
        // Prepared for 1024, the largest block below: 64 + nextInt(961) gives 64 to 1024.
        plugin->prepareToPlay(rate, 1024);
        set(*plugin, wetIndex, 1.0f);
        set(*plugin, decayIndex, 0.9f);
        juce::Random random((int)rate);
        juce::MidiBuffer midi;

        // 400 blocks of 32 samples, 12800 in all, with one random parameter change before each.
        for (int block = 0; block < 400; ++block)
        {
            set(*plugin, random.nextInt(numParameters), random.nextFloat());
            juce::AudioBuffer<float> buffer = noise(32, block);
            plugin->processBlock(buffer, midi);
            ASSERT_TRUE(clean(buffer)) << "block " << block;
        }
        for (int block = 0; block < 120; ++block)
        {
            set(*plugin, random.nextInt(numParameters), random.nextFloat());
            juce::AudioBuffer<float> buffer = noise(64 + random.nextInt(961), block);
            plugin->processBlock(buffer, midi);
            ASSERT_TRUE(clean(buffer)) << "block " << block;
        }
        plugin->releaseResources();
    }
}

TEST(Host, ParametersSetOnTheMessageThreadWhileAnotherThreadProcesses)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 256);
    set(*plugin, wetIndex, 0.8f);

    // dirty is written only by the audio thread and read after join; stop ends its loop.
    std::atomic<bool> stop{false}, dirty{false};
    std::thread audio(
        [&]
        {
            juce::MidiBuffer midi;
            for (int block = 0; !stop; ++block)
            {
                auto buffer = noise(256, block);
                plugin->processBlock(buffer, midi);
                if (!clean(buffer))
                    dirty = true;
            }
        });

    juce::Random random(8);
    for (int round = 0; round < 3000; ++round)
    {
        set(*plugin, random.nextInt(numParameters), random.nextFloat());
        // A short sleep every hundred changes lets the audio thread run blocks in between.
        if (round % 100 == 0)
            juce::Thread::sleep(1);
    }
    stop = true;
    audio.join();
    EXPECT_FALSE(dirty.load());

    // The last values arrived: Dry alone passes audio through again.
    for (int i = 0; i < numParameters; ++i)
        set(*plugin, i, i == dryIndex ? 1.0f : 0.0f);
    const auto input = noise(512, 99);
    auto buffer = input;
    process(*plugin, buffer, 256);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i));
}

TEST(Host, InputBusDisabledAndRestored)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto* input = plugin->getBus(true, 0);
    ASSERT_NE(input, nullptr);

    // A VST3 host may switch the input off; the framework then hands the effect silence.
    input->enable(false);
    plugin->prepareToPlay(48000.0, 512);
    set(*plugin, dryIndex, 1.0f);
    set(*plugin, wetIndex, 0.5f);
    {
        juce::AudioBuffer<float> buffer = noise(2048, 10);
        process(*plugin, buffer, 512);
        EXPECT_TRUE(clean(buffer));
        EXPECT_TRUE(silent(buffer));
    }
    plugin->releaseResources();

    // Buses are enabled again, then switched to mono and back to stereo, and the plug-in must end
    // with two channels each way.
    EXPECT_TRUE(plugin->enableAllBuses());
    EXPECT_TRUE(plugin->setBusesLayout(
        makeBusesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    EXPECT_TRUE(plugin->setBusesLayout(
        makeBusesLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_EQ(plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ(plugin->getMainBusNumOutputChannels(), 2);

    plugin->prepareToPlay(48000.0, 512);
    set(*plugin, wetIndex, 0.0f);
    const auto in = noise(2048, 11);
    auto buffer = in;
    process(*plugin, buffer, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ(buffer.getSample(c, i), in.getSample(c, i));
}

TEST(Host, SampleRatesFrom8000To384000)
{
    // Includes a non-integer rate, 44100.5.
    for (double rate : {8000.0, 11025.0, 22050.0, 44100.5, 192000.0, 352800.0, 384000.0})
    {
        SCOPED_TRACE(rate);
        auto plugin = loadPlugin(rate, 512);
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(rate, 512);
        for (int i = 0; i < numParameters; ++i)
            set(*plugin, i, i == stereoIndex || i == freezeIndex ? 0.0f : 1.0f);
        set(*plugin, highCutIndex, 1.0f);
        set(*plugin, lateSizeIndex, 1.0f);
        set(*plugin, stagesIndex, 1.0f);
        auto buffer = noise(16384, 12);
        process(*plugin, buffer, 512);
        EXPECT_TRUE(clean(buffer));
        EXPECT_FALSE(silent(buffer));
    }
}

TEST(Host, CreatedAndDestroyedManyTimes)
{
    for (int round = 0; round < 25; ++round)
    {
        auto plugin = loadPlugin(44100.0, 128);
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(44100.0, 128);
        set(*plugin, wetIndex, 0.5f);
        auto buffer = noise(128, round);
        process(*plugin, buffer, 128);
        juce::MemoryBlock state;
        plugin->getStateInformation(state);
        EXPECT_GT(state.getSize(), 100u);
        plugin->releaseResources();
    }
}

// Every hostile input the fuzzing found, as a project's state through the VST3 layer (the state
// findings as they are, the preset findings in the envelope): the restore returns (a watchdog ends the
// run if one never does), and the plug-in then still processes cleanly, saves, and recalls all
// seventeen parameters.
TEST(Host, HostileStatesReturnAndThePluginKeepsWorking)
{
    // The findings folder holds state and preset subfolders; more than ten files are required so
    // an empty or wrong path fails.
    const juce::File findings(QUILLMERE_FUZZ_FINDINGS);
    juce::Array<juce::File> files;
    for (const auto* kind : {"state", "preset"})
        files.addArray(findings.getChildFile(kind).findChildFiles(juce::File::findFiles, false));
    ASSERT_GT(files.size(), 10) << findings.getFullPathName();

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 512);

    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFullPathName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        // State findings are already whole chunks; preset findings are raw XML and are wrapped in
        // the envelope first.
        const auto blob = file.getParentDirectory().getFileName() == "state"
                              ? bytes
                              : StateEnvelope::wrap(bytes.getData(), bytes.getSize());

        std::atomic<bool> returned{false};
        // 600 naps of 100 ms give a restore 60 seconds; _Exit ends the process at once, since a
        // hung restore on this thread cannot be stopped.
        std::thread watchdog(
            [&]
            {
                for (int tenths = 0; tenths < 600 && !returned; ++tenths)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!returned)
                {
                    std::fprintf(stderr, "restoring %s never returned\n", file.getFullPathName().toRawUTF8());
                    std::_Exit(1);
                }
            });
        setComponentState(*plugin, blob);
        // Set before join, so the watchdog leaves its loop within 100 ms.
        returned = true;
        watchdog.join();

        auto buffer = noise(2048, 3);
        process(*plugin, buffer, 512);
        EXPECT_TRUE(clean(buffer));

        float values[numParameters];
        for (int i = 0; i < numParameters; ++i)
        {
            // 0.05 to 0.85, all different, so a swapped parameter is caught.
            values[i] = 0.05f * (float)(i + 1);
            set(*plugin, i, values[i]);
        }
        const auto saved = componentState(*plugin);
        for (int i = 0; i < numParameters; ++i)
            set(*plugin, i, 0.0f);
        // Everything is zeroed first, so only the restore can bring these values back.
        setComponentState(*plugin, saved);
        for (int i = 0; i < numParameters; ++i)
            EXPECT_FLOAT_EQ(plugin->getParameters()[i]->getValue(), values[i]) << names[i];
    }
}

// The host picks the block size: from 1 to 8192 samples, Dry alone passes the input through bit for
// bit, and a full reverb setting gives clean sound in every block.
TEST(Host, BlockSizesFrom1To8192)
{
    const float sound[numParameters] = {0.6f, 0.8f, 0.6f, 0.6f, 0.5f, 0.6f, 0.1f, 0.9f, 0.4f,
                                        0.5f, 0.7f, 0.6f, 0.5f, 0.7f, 1.0f, 0.5f, 0.0f};
    const auto input = noise(20000, 13);

    // Extremes and sizes just around 1024, with block counts that do not divide 20000 evenly.
    for (int blockSize : {1, 2, 7, 64, 480, 1023, 1024, 1025, 4096, 8192})
    {
        SCOPED_TRACE(blockSize);
        auto plugin = loadPlugin(48000.0, blockSize);
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(48000.0, blockSize);

        set(*plugin, dryIndex, 1.0f);
        auto passed = input;
        process(*plugin, passed, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < passed.getNumSamples(); ++i)
                ASSERT_EQ(passed.getSample(c, i), input.getSample(c, i))
                    << "channel " << c << " sample " << i;

        for (int i = 0; i < numParameters; ++i)
            set(*plugin, i, sound[i]);
        auto reverb = input;
        process(*plugin, reverb, blockSize);
        // Twenty windows of 1000 samples: each must be clean and none silent, so sound never drops
        // out in any stretch.
        for (int start = 0; start + 1000 <= reverb.getNumSamples(); start += 1000)
        {
            const juce::AudioBuffer<float> part(reverb.getArrayOfWritePointers(), 2, start, 1000);
            ASSERT_TRUE(clean(part)) << "samples from " << start;
            ASSERT_FALSE(silent(part)) << "samples from " << start;
        }
    }
}

// States a host might hand over from a damaged project: nothing crashes and every parameter keeps
// its value.
TEST(Host, GarbageStatesLeaveTheParametersAlone)
{
    float values[numParameters];
    for (int i = 0; i < numParameters; ++i)
        values[i] = 0.05f * (float)(i + 1);

    juce::Random random(21);
    juce::MemoryBlock noiseBytes(4096);
    random.fillBitsRandomly(noiseBytes.getData(), noiseBytes.getSize());
    const auto valid = quillmere_host::blobFromXmlText(stateXml(values, "Kept"));
    // The first half of the valid chunk, cutting its text off.
    juce::MemoryBlock truncated(valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock longerThanItSays = valid;
    const char hugeLength[4] = {'\xff', '\xff', '\xff', '\x7f'};
    // Overwrites bytes 4 to 7, the field the case name calls the length, with ff ff ff 7f.
    longerThanItSays.copyFrom(hugeLength, 4, 4);

    const struct
    {
        const char* name;
        juce::MemoryBlock component;
    } cases[] = {
        {"empty", {}},
        {"random bytes", noiseBytes},
        {"magic only", juce::MemoryBlock("VC2!", 4)},
        {"truncated", truncated},
        {"length beyond the data", longerThanItSays},
        {"not XML", quillmere_host::blobFromXmlText("this is not XML <<<")},
        {"other root", quillmere_host::blobFromXmlText("<Other><PARAM id=\"Dry\" value=\"1\"/></Other>")}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        // A valid state goes in first, so each garbage state must leave these values as they are,
        // both as a chunk and as a host state.
        setComponentState(*plugin, valid);
        setComponentState(*plugin, c.component);
        plugin->setStateInformation(c.component.getData(), (int)c.component.getSize());
        for (int i = 0; i < numParameters; ++i)
            EXPECT_FLOAT_EQ(plugin->getParameters()[i]->getValue(), values[i]) << names[i];

        plugin->prepareToPlay(48000.0, 512);
        auto buffer = noise(2048, 14);
        process(*plugin, buffer, 512);
        EXPECT_TRUE(clean(buffer));
    }
}

// The same input and settings through the module on each platform. Each run writes its output next to
// the test program; the Windows run compares its own with the Linux run's (tools/run-tests.sh runs the
// Linux tests first). The platforms' maths libraries round some results differently in the last bit.
// With moderate settings that stays far below audibility, sample for sample; with long decays and the
// shimmer in the feedback the tail's fine structure drifts apart while its level does not, so there
// only the level is compared, in windows of 100 ms. The engines' random generator lives as long as the
// module, so both runs must start from a freshly loaded module: each platform runs this test in a
// process of its own.
constexpr float sampleTolerance = 1.0e-4f; // -80 dBFS, on noise peaking at -6 dBFS
// The largest allowed difference in the level of any 100 ms window.
constexpr double levelToleranceDecibels = 0.01;

struct CrossPlatformCase
{
    const char* name;
    // Parameter values in index order.
    float values[numParameters];
    bool sampleForSample;
};

const CrossPlatformCase crossPlatformCases[] = {
    {"plain",
     {0.8f, 0.7f, 0.5f, 0.5f, 0.3f, 0.4f, 0.2f, 0.7f, 0.3f, 0.4f, 0.9f, 0.8f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f},
     true},
    {"full shimmer, hard saturation, fast deep modulation, stereo",
     {0.8f, 0.7f, 0.5f, 0.5f, 0.3f, 0.4f, 0.2f, 0.7f, 1.0f, 1.0f, 0.9f, 0.8f, 0.3f, 1.0f, 1.0f, 0.9f, 0.0f},
     true},
    {"long decay, full shimmer, stereo",
     {0.6f, 0.9f, 0.9f, 0.5f, 0.5f, 0.5f, 0.1f, 0.8f, 0.4f, 0.5f, 0.9f, 0.9f, 0.5f, 1.0f, 1.0f, 0.4f, 0.0f},
     false},
    {"freeze, shimmer, hard saturation",
     {0.9f, 0.9f, 1.0f, 0.1f, 0.7f, 1.0f, 0.05f, 0.95f, 1.0f, 1.0f, 0.6f, 0.4f, 0.7f, 0.9f, 1.0f, 0.8f, 1.0f},
     false}};

// One second of audio at 44.1 kHz.
constexpr int crossPlatformRate = 44100, crossPlatformLength = 44100;

// A window of crossPlatformRate / 10 = 4410 samples, 100 ms; the 1e-30 keeps a silent window at
// -300 dB rather than the log of zero.
double windowDecibels(const float* samples)
{
    double sum = 0.0;
    for (int i = 0; i < crossPlatformRate / 10; ++i)
        sum += (double)samples[i] * samples[i];
    return 10.0 * std::log10(sum / (crossPlatformRate / 10) + 1.0e-30);
}

TEST(Host, OutputWithinToleranceOfTheOtherPlatform)
{
    juce::MemoryBlock rendered;
    for (const auto& c : crossPlatformCases)
    {
        auto plugin = loadPlugin(crossPlatformRate, 512);
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(crossPlatformRate, 512);
        for (int i = 0; i < numParameters; ++i)
            set(*plugin, i, c.values[i]);
        auto buffer = noise(crossPlatformLength, 15);
        // The second half is silence, so the tail after the input stops is compared too.
        buffer.clear(0, crossPlatformLength / 2, crossPlatformLength / 2);
        buffer.clear(1, crossPlatformLength / 2, crossPlatformLength / 2);
        process(*plugin, buffer, 512);
        ASSERT_TRUE(clean(buffer)) << c.name;
        // Case k, channel ch goes at float offset (2k + ch) times crossPlatformLength, the layout
        // the comparison below indexes.
        for (int ch = 0; ch < 2; ++ch)
            rendered.append(buffer.getReadPointer(ch), sizeof(float) * (size_t)crossPlatformLength);
    }
    ASSERT_TRUE(
        juce::File(QUILLMERE_PLATFORM_RENDER).replaceWithData(rendered.getData(), rendered.getSize()));

#ifdef QUILLMERE_LINUX_RENDER
    juce::MemoryBlock linuxRender;
    ASSERT_TRUE(juce::File(QUILLMERE_LINUX_RENDER).loadFileAsData(linuxRender))
        << "no Linux render at " << QUILLMERE_LINUX_RENDER << ": run the Linux host tests first";
    ASSERT_EQ(linuxRender.getSize(), rendered.getSize());

    for (size_t k = 0; k < std::size(crossPlatformCases); ++k)
        for (int ch = 0; ch < 2; ++ch)
        {
            // Same layout as written: case k, channel ch at (2k + ch) times the length.
            const auto offset = (2 * k + (size_t)ch) * (size_t)crossPlatformLength;
            const auto* ours = static_cast<const float*>(rendered.getData()) + offset;
            const auto* theirs = static_cast<const float*>(linuxRender.getData()) + offset;
            float largest = 0.0f;
            double levelDifference = 0.0;
            for (int i = 0; i < crossPlatformLength; ++i)
                largest = std::max(largest, std::abs(ours[i] - theirs[i]));
            // Ten windows of 4410 samples cover the whole second.
            for (int w = 0; w < crossPlatformLength; w += crossPlatformRate / 10)
                levelDifference = std::max(levelDifference,
                                           std::abs(windowDecibels(ours + w) - windowDecibels(theirs + w)));

            const auto& c = crossPlatformCases[k];
            std::cout << c.name << ", channel " << ch << ": largest sample difference " << largest
                      << ", largest level difference " << levelDifference << " dB\n";
            EXPECT_LE(levelDifference, levelToleranceDecibels) << c.name << ", channel " << ch;
            // The level check holds for every case; the per-sample bound only for cases marked
            // sampleForSample.
            if (c.sampleForSample)
            {
                EXPECT_LE(largest, sampleTolerance) << c.name << ", channel " << ch;
            }
        }
#endif
}
