/*
 * Stress-tests the editor's lifetime against one long-lived processor. Fifty editors are created
 * and destroyed in turn; some are shown on the desktop, some given a host scale, and some closed
 * with a dialog up and a knob hovered. The same cycle also runs while another thread calls
 * processBlock, and while another thread alternately restores two saved states. Pumping a varying
 * number of messages before each close leaves queued work behind for some editors, and that work
 * is processed after they are gone. The last test checks that a program name changed on another
 * thread reaches the preset label through the message thread.
 */
#include "WindowTestSupport.h"

#include <atomic>
#include <thread>

using namespace windowtest;
using Access = EditorTestAccess;

TEST(EditorWindow, OpensAndClosesFiftyTimes)
{
    // One processor serves every editor, so each destruction must leave it with no active editor
    // before the next one is created.
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        // i % 5 picks the variant; remainders 3 and 4 close a freshly built editor with nothing
        // done.
        if (i % 5 == 0)
        {
            editor->addToDesktop(0);
            editor->setVisible(true);
        }
        else if (i % 5 == 1)
        {
            editor->setScaleFactor(1.5f);
        }
        else if (i % 5 == 2)
        {
            // Closed with a dialog up and a control hovered.
            auto& e = *static_cast<TolvarReverbAudioProcessorEditor*>(editor.get());
            e.showSavePresetDialog();
            e.mouseEnter(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, {},
                                          1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &Access::knobs(e)[1],
                                          &Access::knobs(e)[1], juce::Time::getCurrentTime(), {1.0f, 1.0f},
                                          juce::Time::getCurrentTime(), 0, false));
        }
        // Every tenth pass pumps 40 messages before closing; the other passes close with whatever
        // the editor posted still queued.
        pumpMessages(i % 10 == 0 ? 40 : 0);
        editor.reset();
        EXPECT_EQ(processor->getActiveEditor(), nullptr);
    }
    pumpMessages(50);
}

TEST(EditorWindow, OpensAndClosesWhileAudioRuns)
{
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();
    processor->setRateAndBufferSizeDetails(48000.0, 256);
    processor->prepareToPlay(48000.0, 256);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            // Seeded so the input is the same on every run; each sample lies between -0.25 and
            // 0.25.
            juce::Random random(1);
            while (running.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < 256; ++s)
                        buffer.setSample(ch, s, random.nextFloat() * 0.5f - 0.25f);
                processor->processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });

    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        auto& e = *static_cast<TolvarReverbAudioProcessorEditor*>(editor.get());
        // Cycles through the 12 knobs with values from 0 to 6/7, so parameter writes from the
        // editor overlap the audio thread's reads.
        Access::knobs(e)[size_t(i % 12)].setValue((i % 7) / 7.0);
        pumpMessages(i % 10 == 0 ? 40 : 1);
        editor.reset();
    }

    running = false;
    audio.join();
    // A positive count shows that the audio thread ran blocks while editors came and went.
    EXPECT_GT(blocks.load(), 0);
    processor->releaseResources();
}

TEST(EditorWindow, OpensAndClosesWhileStateIsRestoredOnAnotherThread)
{
    writePresetFile("Alpha.xml", presetXml("Alpha", 0.25f));
    writePresetFile("Beta.xml", presetXml("Beta", 0.75f));
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();

    // Each blob is the full state after loading one preset, so the restorer can switch between the
    // two.
    juce::MemoryBlock alpha, beta;
    processor->loadPreset("Alpha");
    processor->getStateInformation(alpha);
    processor->loadPreset("Beta");
    processor->getStateInformation(beta);

    std::atomic<bool> running{true};
    std::atomic<int> restores{0};
    std::thread restorer(
        [&]
        {
            while (running.load())
            {
                // Even counts restore alpha and odd counts restore beta.
                const auto& state = (restores.load() % 2 == 0) ? alpha : beta;
                processor->setStateInformation(state.getData(), int(state.getSize()));
                restores.fetch_add(1);
                juce::Thread::sleep(1);
            }
        });

    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        pumpMessages(i % 10 == 0 ? 30 : 2);
        editor.reset();
    }

    running = false;
    restorer.join();
    pumpMessages(50);
    EXPECT_GT(restores.load(), 0);

    // The label shows the name that is current once the thread has stopped.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
    auto& e = *static_cast<TolvarReverbAudioProcessorEditor*>(editor.get());
    pumpMessages(30);
    // Once the restorer has stopped and messages are drained, a new editor shows the program name
    // current at that point, upper-cased.
    EXPECT_EQ(Access::presetLabel(e).getText(), processor->getProgramName(0).toUpperCase());
}

TEST(EditorWindow, PresetLabelRefreshFromAnotherThreadArrivesOnTheMessageThread)
{
    OpenEditor open(false);
    auto& e = *open.editor;
    // Renamed from a thread other than the message thread, so the label changes only once messages
    // are pumped.
    std::thread other([&] { open.processor->changeProgramName(0, "Night Hall"); });
    other.join();
    EXPECT_TRUE(pumpUntil([&] { return Access::presetLabel(e).getText() == "NIGHT HALL"; }));

    // On the message thread the label changes at once.
    open.processor->changeProgramName(0, "Small Room");
    // No pumping here, because on the message thread the rename reaches the label synchronously.
    EXPECT_EQ(Access::presetLabel(e).getText(), "SMALL ROOM");
}
