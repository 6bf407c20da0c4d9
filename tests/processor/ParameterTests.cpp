/*
 * Tests the parameter table: IDs and display names in index order, the layout built from them, and
 * the value-to-text function. The layout is checked as seventeen normalised floats with a fine
 * step, zero defaults and a listener that hears every change. Value texts are compared against a
 * table at seven values per parameter and checked at odd lengths and indices. The last test reads
 * the texts back through a processor's parameters.
 */
#include "TestSupport.h"
#include "ValueTextTable.h"

#include "engine/ReverbEngine.h"

namespace
{
// Every override is an empty stub; it only gives AudioProcessorValueTreeState the processor it
// needs to own and expose the layout's parameters.
struct HolderProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return {}; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
} // namespace

TEST(Parameters, IdsAndNamesInIndexOrder)
{
    // Both arrays follow the index order of parameterIDs and parameterNames, so reordering either
    // table fails here.
    const char* ids[] = {"Dry",    "Wet",     "Decay",    "Diffuse",  "EarlySize", "LateSize",
                         "LowCut", "HighCut", "Modulate", "ModRate",  "Lows",      "Highs",
                         "Stages", "Shimmer", "Stereo",   "Saturate", "Freeze"};
    const char* names[] = {"Dry",     "Wet",      "Decay",    "Diffuse",  "Early Size", "Late Size",
                           "Low Cut", "High Cut", "Modulate", "Mod Rate", "Lows",       "Highs",
                           "Stages",  "Shimmer",  "Stereo",   "Saturate", "Freeze"};
    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_STREQ(parameterIDs[i], ids[i]);
        EXPECT_STREQ(parameterNames[i], names[i]);
    }
}

TEST(Parameters, LayoutBuildsSeventeenNormalisedFloatsWithTheListenerAttached)
{
    struct CountingListener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override { ++changes; }
        void parameterGestureChanged(int, bool) override {}
        int changes = 0;
    } listener;

    // The layout is only a holder: hand the parameters to a processor to look at them.
    HolderProcessor holder;
    // The listener passed in must end up attached to each parameter, which the per-parameter count
    // below confirms.
    auto layout = createParameterLayout(&listener);
    juce::AudioProcessorValueTreeState tree(holder, nullptr, "Quillmere", std::move(layout));

    const auto& params = holder.getParameters();
    ASSERT_EQ(params.size(), 17);

    for (int i = 0; i < numParameters; ++i)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), parameterIDs[i]);
        EXPECT_EQ(p->getVersionHint(), 0);
        EXPECT_EQ(p->getName(100), parameterNames[i]);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ(p->range.start, 0.0f);
        EXPECT_EQ(p->range.end, 1.0f);
        EXPECT_EQ(p->range.interval, 0.0001f);
        EXPECT_EQ(p->range.skew, 1.0f);
        EXPECT_FALSE(p->range.symmetricSkew);
        EXPECT_EQ(params[i]->getDefaultValue(), 0.0f);
        EXPECT_EQ(params[i]->getValue(), 0.0f);

        // Each parameter starts at 0, so setting it to 0.25 is a change: after parameter i the
        // count is i + 1, and a listener missing from any one parameter puts every later count
        // off.
        p->setValueNotifyingHost(0.25f);
        EXPECT_EQ(listener.changes, i + 1);
    }
}

TEST(Parameters, ValueTextsAtTheTableValues)
{
    // Seventeen parameters times seven columns of the shared table, each with room for 32
    // characters.
    for (int i = 0; i < numParameters; ++i)
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(parameterValueToText(valueTextColumns[k], 32, i),
                      juce::String(expectedValueTexts[i][k]))
                << parameterIDs[i] << " at " << valueTextColumns[k];
}

TEST(Parameters, ValueTextsAreNeverShortenedAndOddIndicesGiveZero)
{
    // A length of 1 or 0 still gives the whole text, so the length argument never shortens it;
    // index 17, one past the last, and -1 both give "0.00".
    EXPECT_EQ(parameterValueToText(0.5f, 1, decayIndex), "1.89 sec");
    EXPECT_EQ(parameterValueToText(0.0f, 0, freezeIndex), "Disabled");
    EXPECT_EQ(parameterValueToText(0.5f, 32, 17), "0.00");
    EXPECT_EQ(parameterValueToText(0.5f, 32, -1), "0.00");
}

TEST(Parameters, ParametersUseTheValueTextFunction)
{
    TemporaryHome home;
    auto p = makeProcessor();
    auto* wet = p->parameters.getParameter("Wet");
    // Wet reads "Muted" at 0 and "-15.0 dB" at 0.5, and Shimmer's default reads "Off", showing
    // that the tree's parameters take their text from parameterValueToText.
    EXPECT_EQ(wet->getText(0.0f, 2), "Muted");
    EXPECT_EQ(wet->getText(0.5f, 2), "-15.0 dB");
    EXPECT_EQ(p->parameters.getParameter("Shimmer")->getCurrentValueAsText(), "Off");
}
