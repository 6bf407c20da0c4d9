#include "BusLayoutTable.h"
#include "TestSupport.h"

#include "engine/EngineRandom.h"
#include "engine/ReverbEngine.h"

#include <cmath>
#include <memory>

namespace
{
// A sound that uses most of the engine; Shimmer stays off so no random numbers are drawn.
const std::vector<std::pair<int, float>> richSound = {
    {dryIndex, 0.8f},       {wetIndex, 0.9f},      {decayIndex, 0.6f},  {diffuseIndex, 0.7f},
    {earlySizeIndex, 0.4f}, {lateSizeIndex, 0.5f}, {lowCutIndex, 0.2f}, {highCutIndex, 0.8f},
    {modulateIndex, 0.5f},  {modRateIndex, 0.3f},  {lowsIndex, 0.6f},   {highsIndex, 0.4f},
    {stagesIndex, 0.5f},    {saturateIndex, 0.4f}};

void applySound(TolvarReverbAudioProcessor& p, const std::vector<std::pair<int, float>>& sound, bool stereo)
{
    for (auto [index, value] : sound)
        setParameter(p, index, value);
    setParameter(p, stereoIndex, stereo ? 1.0f : 0.0f);
}

// Two engines driven directly the way the processor is meant to drive them.
struct ReferencePair
{
    explicit ReferencePair(const std::vector<std::pair<int, float>>& sound, bool stereo)
    {
        left = std::make_unique<ReverbEngine>(48000, false);
        right = std::make_unique<ReverbEngine>(48000, true);
        float values[numParameters] = {};
        for (auto [index, value] : sound)
            values[index] = value;
        values[stereoIndex] = stereo ? 1.0f : 0.0f;
        for (int i = 0; i < numParameters; ++i)
        {
            left->setParameter(i, (double)values[i]);
            right->setParameter(i, (double)values[i]);
        }
    }

    // Runs the buffer in blocks of blockSize, as the host hands them over (the tank's recirculation depends
    // on the block partition). Channel 1 is the right input only when stereoInput is set.
    void process(juce::AudioBuffer<float>& buffer, bool stereoInput, int blockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = std::min(blockSize, buffer.getNumSamples() - start);
            auto* l = buffer.getWritePointer(0) + start;
            auto* r = buffer.getWritePointer(1) + start;
            std::vector<float> inL(l, l + n), inR(stereoInput ? r : l, (stereoInput ? r : l) + n);
            std::vector<float> silence((size_t)n), sink((size_t)n);
            if (!left->stereo)
            {
                left->process(inL.data(), inR.data(), l, r, n);
                continue;
            }
            // Each engine over the whole block; with mono input the right one first.
            if (!stereoInput)
                right->process(silence.data(), inR.data(), sink.data(), r, n);
            left->process(inL.data(), silence.data(), l, sink.data(), n);
            if (stereoInput)
                right->process(silence.data(), inR.data(), sink.data(), r, n);
        }
    }

    std::unique_ptr<ReverbEngine> left, right;
};

void expectBuffersEqual(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ(a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(c, i), b.getSample(c, i)) << "channel " << c << " sample " << i;
}

// Runs input through a fresh processor (a mono or stereo input bus, prepared for preparedBlock) in
// host blocks of blockSize and expects exactly what a reference pair driven the same way gives; both
// draw from the one random source, seeded alike.
void expectProcessorMatchesReference(const std::vector<std::pair<int, float>>& sound, bool stereo, bool monoInput,
                                     int blockSize, int preparedBlock, const juce::AudioBuffer<float>& input)
{
    auto p = makeProcessor();
    if (monoInput)
    {
        ASSERT_TRUE(
            p->setBusesLayout(makeBusesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    }
    p->prepareToPlay(48000.0, preparedBlock);
    applySound(*p, sound, stereo);

    auto actual = input;
    seedEngineRandom(1u);
    processInBlocks(*p, actual, blockSize);

    auto expected = input;
    ReferencePair reference(sound, stereo);
    seedEngineRandom(1u);
    reference.process(expected, !monoInput, blockSize);

    expectBuffersEqual(actual, expected);
}

bool allFiniteAndNormal(const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample(c, i);
            if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL)
                return false;
        }
    return true;
}
} // namespace

TEST_F(ProcessorTest, IdentityAndProgram)
{
    auto p = makeProcessor();
    EXPECT_EQ(p->getName(), "Quillmere");
    EXPECT_EQ(p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(p->acceptsMidi());
    EXPECT_FALSE(p->producesMidi());
    EXPECT_FALSE(p->isMidiEffect());
    EXPECT_TRUE(p->hasEditor());
    EXPECT_EQ(p->getNumPrograms(), 1);
    EXPECT_EQ(p->getCurrentProgram(), 0);
    EXPECT_EQ(p->getProgramName(5), "-----");

    p->setCurrentProgram(3);
    p->changeProgramName(3, "Cathedral");
    EXPECT_EQ(p->getProgramName(0), "Cathedral");
    EXPECT_EQ(p->getCurrentProgram(), 0);

    EXPECT_EQ(p->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p->getBus(true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(p->getBus(false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST_F(ProcessorTest, AcceptsOnlyMonoOrStereoInToStereoOut)
{
    auto p = makeProcessor();
    for (const auto& c : busLayoutCases)
        EXPECT_EQ(p->checkBusesLayoutSupported(makeBusesLayout(c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE(p->checkBusesLayoutSupported(noBuses));
}

TEST_F(ProcessorTest, DefaultsAreSilentAndEveryParameterIsZero)
{
    auto p = makeProcessor();
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ(p->getParameterValue(i), 0.0f);

    p->prepareToPlay(48000.0, 512);
    auto buffer = makeNoise(2, 4096);
    processInBlocks(*p, buffer, 512);
    EXPECT_TRUE(isSilent(buffer));
}

TEST_F(ProcessorTest, DryOnlyPassesAudioThroughUnchanged)
{
    for (bool stereo : {false, true})
        for (bool monoInput : {false, true})
        {
            auto p = makeProcessor();
            if (monoInput)
            {
                ASSERT_TRUE(p->setBusesLayout(
                    makeBusesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
            }
            p->prepareToPlay(44100.0, 256);
            setParameter(*p, dryIndex, 1.0f);
            setParameter(*p, stereoIndex, stereo ? 1.0f : 0.0f);

            const auto input = makeNoise(2, 3000);
            auto buffer = input;
            processInBlocks(*p, buffer, 256);

            for (int i = 0; i < 3000; ++i)
            {
                ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i));
                ASSERT_EQ(buffer.getSample(1, i), input.getSample(monoInput ? 0 : 1, i));
            }
        }
}

// Mono and stereo input, Stereo off and on: the processor's output equals two engines driven by hand,
// sample for sample, for block sizes from 1 to past the slice length and longer than announced.
TEST_F(ProcessorTest, RoutesChannelsToTheEnginesLikeReferenceEngines)
{
    for (bool stereo : {false, true})
        for (bool monoInput : {false, true})
            for (int blockSize : {1, 64, 1000, 1024, 2500, 8192})
            {
                SCOPED_TRACE(testing::Message()
                             << "stereo " << stereo << " mono input " << monoInput << " block " << blockSize);
                const int length = blockSize == 1 ? 3000 : 20000;
                auto input = makeNoise(2, length);
                // Silence after a burst lets the tail show.
                for (int c = 0; c < 2; ++c)
                    input.clear(c, length / 2, length - length / 2);

                // Blocks may be longer than announced.
                expectProcessorMatchesReference(richSound, stereo, monoInput, blockSize, 512, input);
                if (HasFatalFailure())
                    return;
            }
}

// With shimmer up and down both engines draw from the one random source, so the order in which they run
// over a block shows in the output: the processor must match two engines driven block by block.
TEST_F(ProcessorTest, ShimmerDrawsInTheOrderTheEnginesRunOverLongBlocks)
{
    auto shimmerSound = richSound;
    shimmerSound.push_back({shimmerIndex, 1.0f}); // up and down
    for (bool stereo : {true, false})
        for (bool monoInput : {false, true})
            for (int blockSize : {1024, 1025, 2500, 8192})
            {
                SCOPED_TRACE(testing::Message()
                             << "stereo " << stereo << " mono input " << monoInput << " block " << blockSize);
                expectProcessorMatchesReference(shimmerSound, stereo, monoInput, blockSize, blockSize,
                                                makeNoise(2, 30000));
                if (HasFatalFailure())
                    return;
            }
}

TEST_F(ProcessorTest, StereoOnMonoInputFeedsBothEnginesTheUntouchedInput)
{
    auto p = makeProcessor();
    ASSERT_TRUE(
        p->setBusesLayout(makeBusesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    p->prepareToPlay(48000.0, 512);
    applySound(*p, richSound, true);

    auto buffer = makeNoise(2, 512);
    buffer.clear(1, 0, 512); // whatever the host leaves in channel 1 must not matter
    const auto input = buffer;
    juce::MidiBuffer midi;
    p->processBlock(buffer, midi);

    // The right engine alone, fed channel 0 as it came in.
    ReferencePair reference(richSound, true);
    auto& right = *reference.right;
    std::vector<float> out(512), sink(512), silence(512);
    right.process(silence.data(), input.getReadPointer(0), sink.data(), out.data(), 512);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(buffer.getSample(1, i), out[(size_t)i]) << i;
}

TEST_F(ProcessorTest, StereoParameterClearsTheTail)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 512);
    applySound(*p, richSound, false);
    setParameter(*p, dryIndex, 0.0f);
    auto burst = makeNoise(2, 4096);
    processInBlocks(*p, burst, 512);

    juce::AudioBuffer<float> tail(2, 512);
    tail.clear();
    processInBlocks(*p, tail, 512);
    ASSERT_FALSE(isSilent(tail)) << "the reverb should ring on";

    // Setting Stereo to the value it already has still clears.
    setParameter(*p, stereoIndex, 0.0f);
    tail.clear();
    processInBlocks(*p, tail, 512);
    EXPECT_TRUE(isSilent(tail));
}

TEST_F(ProcessorTest, ResetClearsTheTail)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 512);
    applySound(*p, richSound, true);
    setParameter(*p, dryIndex, 0.0f);
    auto burst = makeNoise(2, 4096);
    processInBlocks(*p, burst, 512);

    p->reset();
    juce::AudioBuffer<float> tail(2, 512);
    tail.clear();
    processInBlocks(*p, tail, 512);
    EXPECT_TRUE(isSilent(tail));
}

// Any host rate, fractional and beyond what the engine's memories hold, keeps the output finite.
TEST_F(ProcessorTest, SampleRatesFrom8000To384000StaySafe)
{
    const double rates[] = {8000.0,   11025.0,  22050.0,  32000.0,  44100.5, 48000.0, 88200.0,     96000.0,
                            176400.0, 192000.0, 352800.0, 384000.0, 0.0,     -1.0,    std::nan("")};
    auto p = makeProcessor();
    std::vector<std::pair<int, float>> loud = richSound;
    loud.push_back({highCutIndex, 1.0f});
    loud.push_back({lowCutIndex, 1.0f});
    loud.push_back({decayIndex, 1.0f});
    loud.push_back({shimmerIndex, 1.0f});
    applySound(*p, loud, true);

    for (double rate : rates)
    {
        SCOPED_TRACE(rate);
        p->prepareToPlay(rate, 1024);
        auto buffer = makeNoise(2, 16384);
        processInBlocks(*p, buffer, 1024);
        EXPECT_TRUE(allFiniteAndNormal(buffer));
        // A filter that blew up would have been caught and muted: the sound must still be there.
        juce::AudioBuffer<float> end(buffer.getArrayOfWritePointers(), 2, 12288, 4096);
        EXPECT_FALSE(isSilent(end));
    }
}

TEST_F(ProcessorTest, NonFiniteInputDoesNotPoisonTheTail)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 256);
    applySound(*p, richSound, false);

    auto buffer = makeNoise(2, 256);
    buffer.setSample(0, 100, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(1, 10, std::numeric_limits<float>::infinity());
    processInBlocks(*p, buffer, 256);
    EXPECT_TRUE(allFiniteAndNormal(buffer));

    auto next = makeNoise(2, 4096, 7);
    processInBlocks(*p, next, 256);
    EXPECT_TRUE(allFiniteAndNormal(next));
    EXPECT_FALSE(isSilent(next));
}

// Ten samples of 1e30 are finite but no real audio: they must not blow up the tank. The block is dropped
// and the reverb starts again from silence, so the next noise sounds at its normal level.
TEST_F(ProcessorTest, AbsurdInputLevelsDoNotBlowUpTheTail)
{
    for (float level : {1.0e30f, -3.0e7f, 2.0e6f})
    {
        SCOPED_TRACE(level);
        auto p = makeProcessor();
        p->prepareToPlay(48000.0, 256);
        applySound(*p, richSound, true);
        setParameter(*p, decayIndex, 1.0f); // a minute of decay

        auto buffer = makeNoise(2, 256);
        for (int i = 100; i < 110; ++i)
            buffer.setSample(i % 2, i, level);
        processInBlocks(*p, buffer, 256);
        EXPECT_TRUE(isSilent(buffer));

        auto next = makeNoise(2, 48000, 7);
        processInBlocks(*p, next, 256);
        EXPECT_TRUE(allFiniteAndNormal(next));
        EXPECT_FALSE(isSilent(next));
        EXPECT_LT(next.getMagnitude(0, next.getNumSamples()), 10.0f);
    }
}

// Output beyond any real level, from extreme settings on extreme but plausible input, never leaves the
// processor: such blocks come out silent.
TEST_F(ProcessorTest, RunawayOutputIsDropped)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 128);
    applySound(*p, richSound, false);
    for (auto [index, value] :
         {std::pair{dryIndex, 1.0f}, {wetIndex, 1.0f}, {decayIndex, 1.0f}, {freezeIndex, 1.0f}})
        setParameter(*p, index, value);

    juce::AudioBuffer<float> buffer(2, 48000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 9.9e5f, buffer.getNumSamples());
    processInBlocks(*p, buffer, 128);

    int silentBlocks = 0;
    for (int start = 0; start < buffer.getNumSamples(); start += 128)
    {
        const auto peak = buffer.getMagnitude(start, 128);
        EXPECT_LE(peak, 1.0e6f) << start;
        silentBlocks += peak == 0.0f ? 1 : 0;
    }
    EXPECT_GT(silentBlocks, 0) << "the tail should have run away and been dropped";
}

TEST_F(ProcessorTest, OddBuffersAreHandled)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 512);
    applySound(*p, richSound, true);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> empty(2, 0);
    p->processBlock(empty, midi);

    juce::AudioBuffer<float> oneChannel = makeNoise(1, 300);
    p->processBlock(oneChannel, midi);
    EXPECT_TRUE(allFiniteAndNormal(oneChannel));

    auto big = makeNoise(2, 100000);
    p->processBlock(big, midi);
    EXPECT_TRUE(allFiniteAndNormal(big));
}

TEST_F(ProcessorTest, ParameterValuesAreClampedBeforeReachingTheEngines)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 512);
    applySound(*p, richSound, false);
    // A host may send anything through the VST3 interface.
    p->parameters.getParameter("Stages")->setValue(std::nanf(""));
    p->parameters.getParameter("Shimmer")->setValue(7.0f);
    p->parameterValueChanged(stagesIndex, std::nanf(""));
    p->parameterValueChanged(shimmerIndex, 7.0f);
    p->parameterValueChanged(saturateIndex, -3.0f);
    p->parameterValueChanged(40, 0.5f);

    auto buffer = makeNoise(2, 8192);
    processInBlocks(*p, buffer, 512);
    EXPECT_TRUE(allFiniteAndNormal(buffer));
}
