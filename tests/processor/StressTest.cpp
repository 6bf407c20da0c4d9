// Parameters, state restores, presets and names changed from one thread while another processes audio
// and the message thread reads state: run under ThreadSanitizer to find data races.
#include "TestSupport.h"

#include "processor/PluginSettings.h"
#include "processor/PresetFiles.h"
#include "processor/SafeFileAccess.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Runs work(thread number) on count threads that all start at the same moment, and waits for them.
template <typename Work> void runTogether(int count, Work work)
{
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back(
            [&, t]
            {
                --waiting;
                while (waiting > 0)
                    std::this_thread::yield();
                work(t);
            });
    for (auto& thread : threads)
        thread.join();
}

// Names in folder that look like a replacement's temporary file.
juce::StringArray temporaryFilesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles(juce::File::findFiles, false, ".Quillmere-*"))
        names.add(entry.getFileName());
    return names;
}

constexpr int builderThreads = 4;
} // namespace

// Some hosts build plug-ins on worker threads: every construction loads the shared settings, and the
// first run on a machine writes the settings file from each of them.
TEST(Stress, InstancesBuiltOnSeveralThreadsAtOnce)
{
    struct Round
    {
        const char* what;
        bool filesThere;
    };
    for (const auto& round :
         {Round{"first run: no folders, no settings", false}, Round{"saved width and start-up preset", true}})
    {
        SCOPED_TRACE(round.what);
        TemporaryHome home;
        if (round.filesThere)
        {
            home.writePreset("Basic Reverb",
                             stateText({{dryIndex, 0.5f}, {wetIndex, 0.25f}}, "Basic Reverb"));
            ASSERT_TRUE(home.settingsFile().replaceWithText("{\"PluginWidth\": 900}"));
        }

        std::vector<std::unique_ptr<TolvarReverbAudioProcessor>> built(builderThreads * 2);
        runTogether(builderThreads,
                    [&](int t)
                    {
                        built[(size_t)(2 * t)] = makeProcessor();
                        built[(size_t)(2 * t + 1)] = makeProcessor();
                    });

        EXPECT_EQ(pluginSettings.pluginWidth, round.filesThere ? 900 : -1);
        for (auto& p : built)
        {
            EXPECT_EQ(p->getProgramName(0), round.filesThere ? "Basic Reverb" : "-----");
            EXPECT_EQ(p->getParameterValue(wetIndex), round.filesThere ? 0.25f : 0.0f);
        }
        juce::MemoryBlock settings;
        ASSERT_TRUE(home.settingsFile().loadFileAsData(settings));
        EXPECT_EQ(settings.toString().removeCharacters(" \r\n"),
                  round.filesThere ? "{\"PluginWidth\":900}" : "{\"PluginWidth\":-1}");
        EXPECT_TRUE(temporaryFilesIn(home.dataFolder()).isEmpty());
    }
}

// Saves from several threads into one folder: each temporary name is taken by one writer only.
TEST(Stress, FilesReplacedOnSeveralThreadsAtOnce)
{
    const auto folder = makeUniqueTemporaryFolder("quillmere-replace-");
    constexpr int writesPerThread = 50;
    std::atomic<int> failures{0};

    runTogether(builderThreads,
                [&](int t)
                {
                    for (int i = 0; i < writesPerThread; ++i)
                    {
                        // Each thread its own file, and all of them one shared file.
                        const auto name = (i % 2 == 0) ? juce::String("shared") : "own-" + juce::String(t);
                        const auto text = juce::String(t) + ":" + juce::String(i);
                        if (!replaceFileContent(folder.getChildFile(name), text.toRawUTF8(),
                                                text.getNumBytesAsUTF8()))
                            ++failures;
                    }
                });

    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(temporaryFilesIn(folder).isEmpty());
    for (int t = 0; t < builderThreads; ++t)
        EXPECT_EQ(folder.getChildFile("own-" + juce::String(t)).loadFileAsString(),
                  juce::String(t) + ":" + juce::String(writesPerThread - 1));
    folder.deleteRecursively();
}

TEST(Stress, ControlAndAudioThreadsRaceFree)
{
    TemporaryHome home;
    home.writePreset("One", stateText({{wetIndex, 0.6f}, {stereoIndex, 1.0f}, {decayIndex, 0.5f}}, "One"));
    home.writePreset("Two", stateText({{wetIndex, 0.3f}, {stereoIndex, 0.0f}, {shimmerIndex, 0.9f}}, "Two"));

    auto p = makeProcessor();
    p->prepareToPlay(44100.0, 512);
    const auto blob = makeBlob(stateText({{dryIndex, 0.5f}, {wetIndex, 0.8f}, {freezeIndex, 1.0f}}, "Blob"));

    std::atomic<bool> stop{false};
    std::atomic<bool> nonFinite{false};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            auto buffer = makeNoise(2, 512);
            juce::MidiBuffer midi;
            juce::Random random(5);
            while (!stop)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample(c, i, random.nextFloat() - 0.5f);
                const int n = 1 + random.nextInt(512);
                juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, 0, n);
                p->processBlock(view, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        if (!std::isfinite(view.getSample(c, i)))
                            nonFinite = true;
                ++blocks;
            }
        });

    std::thread control(
        [&]
        {
            juce::Random random(9);
            // Enough rounds, and enough audio processed meanwhile, whatever the speed of the build.
            for (int round = 0; round < 3000 || blocks < 300; ++round)
            {
                setParameter(*p, random.nextInt(numParameters), random.nextFloat());
                switch (round % 40)
                {
                case 0:
                    p->setStateInformation(blob.getData(), (int)blob.getSize());
                    break;
                case 10:
                    p->loadPreset("One");
                    break;
                case 20:
                    p->loadPreset("Two");
                    break;
                case 30:
                    p->changeProgramName(0, "Renamed " + juce::String(round));
                    break;
                case 35:
                    p->reset(); // some hosts reset from a thread of their own
                    break;
                default:
                    break;
                }
            }
            stop = true;
        });

    // This thread is the message thread: the editor's reads happen here.
    while (!stop)
    {
        for (int i = 0; i < numParameters; ++i)
        {
            const auto v = p->getParameterValue(i);
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
        }
        juce::MemoryBlock state;
        p->getStateInformation(state);
        ASSERT_GT(state.getSize(), 9u);
        ASSERT_FALSE(p->getProgramName(0).isEmpty());
        std::this_thread::yield();
    }

    control.join();
    audio.join();
    EXPECT_FALSE(nonFinite.load());
    EXPECT_GT(blocks.load(), 0);
}
