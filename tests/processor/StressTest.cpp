// Parameters, state restores, presets and names changed from one thread while another processes audio
// and the message thread reads state: run under ThreadSanitizer to find data races.
#include "TestSupport.h"

#include "processor/PresetFiles.h"

#include <atomic>
#include <cmath>
#include <thread>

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
