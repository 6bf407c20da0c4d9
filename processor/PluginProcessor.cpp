#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/PlausibleAudio.h"
#include "processor/PluginSettings.h"
#include "processor/PresetFiles.h"
#include "processor/PresetName.h"
#include "processor/StateEnvelope.h"
#include "processor/StateXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
constexpr std::uint32_t stereoBit = 1u << stereoIndex;

float sanitisedNormalisedValue(float value)
{
    if (!(value >= 0.0f)) // also catches NaN
        return 0.0f;
    return std::min(value, 1.0f);
}

// Parameter indices in ascending character-code order of their IDs: the order in which the parameter
// tree appends the parameters that a restored state lacks.
std::array<int, numParameters> indicesInIdOrder()
{
    std::array<int, numParameters> order{};
    for (int i = 0; i < numParameters; ++i)
        order[(size_t)i] = i;
    std::sort(order.begin(), order.end(),
              [](int a, int b) { return std::strcmp(parameterIDs[a], parameterIDs[b]) < 0; });
    return order;
}

// Clearing both engines zeroes megabytes; recovery from faulty blocks clears them at most once in this
// many samples, however often the faults come.
constexpr int samplesBetweenRecoveryClears = 2048;
} // namespace

TolvarReverbAudioProcessor::TolvarReverbAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, juce::Identifier("Quillmere"), createParameterLayout(this)),
      leftEngine(48000, false), rightEngine(48000, true)
{
    for (auto& value : pendingValues)
        value.store(0.0f, std::memory_order_relaxed);

    for (int i = 0; i < numParameters; ++i)
        parameterPointers[(size_t)i] = parameters.getParameter(parameterIDs[i]);

    presetName = "-----";
    stereoInput = true;
    samplesSinceRecoveryClear = samplesBetweenRecoveryClears;

    // Nothing processes yet, so the engines can take the values directly.
    for (int i = 0; i < numParameters; ++i)
    {
        const auto value = (double)sanitisedNormalisedValue(getParameterValue(i));
        leftEngine.setParameter(i, value);
        rightEngine.setParameter(i, value);
    }

    PluginSettings::load();
    loadPreset("Basic Reverb");
}

TolvarReverbAudioProcessor::~TolvarReverbAudioProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener(this);
}

const juce::String TolvarReverbAudioProcessor::getName() const
{
    return "Quillmere";
}

void TolvarReverbAudioProcessor::prepareToPlay(double sampleRate, int /*maximumExpectedSamplesPerBlock*/)
{
    // The host runs no processBlock meanwhile, so the engines can be touched directly. A rate that is
    // not a positive number leaves the engines' rate alone; above 192000 Hz the engines shorten what
    // their memories cannot hold.
    if (std::isfinite(sampleRate) && sampleRate >= 1.0 && (double)leftEngine.sampleRate != sampleRate)
    {
        const int rate = (int)std::min(sampleRate, (double)std::numeric_limits<int>::max());
        leftEngine.setSampleRate(rate);
        rightEngine.setSampleRate(rate);
    }

    stereoInput = getMainBusNumInputChannels() > 1;
}

void TolvarReverbAudioProcessor::releaseResources() {}

void TolvarReverbAudioProcessor::applyPendingChanges()
{
    const auto mask = pendingMask.exchange(0, std::memory_order_acquire);

    if (mask != 0)
    {
        for (int i = 0; i < numParameters; ++i)
        {
            if ((mask & (1u << i)) == 0)
                continue;

            const auto value = (double)pendingValues[(size_t)i].load(std::memory_order_relaxed);
            leftEngine.setParameter(i, value);
            rightEngine.setParameter(i, value);
        }
    }

    // Setting Stereo has just cleared both engines.
    const bool stereoCleared = (mask & stereoBit) != 0;

    if (clearPending.exchange(false, std::memory_order_acquire) && !stereoCleared && enginesRanSinceClear)
        clearEngines();
    else if (stereoCleared)
        noteEnginesCleared();
}

void TolvarReverbAudioProcessor::clearEngines()
{
    leftEngine.clear();
    rightEngine.clear();
    noteEnginesCleared();
}

void TolvarReverbAudioProcessor::noteEnginesCleared()
{
    enginesRanSinceClear = false;
    recoveryClearOwed = false;
}

void TolvarReverbAudioProcessor::recoverWhenAllowed()
{
    if (recoveryClearOwed && samplesSinceRecoveryClear >= samplesBetweenRecoveryClears)
    {
        clearEngines();
        samplesSinceRecoveryClear = 0;
    }
}

void TolvarReverbAudioProcessor::processWithEngine(ReverbEngine& engine, const float* inL, const float* inR,
                                                   float* outL, float* outR, int n)
{
    // Slices of the engine's own chunk length give the same result as one call over the block, and let
    // an output without a channel go to the fixed-size sink.
    static_assert(sliceLength == ReverbEngine::maxChunk);

    for (int start = 0; start < n; start += sliceLength)
    {
        const int count = std::min(sliceLength, n - start);
        engine.process(inL != nullptr ? inL + start : silence.data(),
                       inR != nullptr ? inR + start : silence.data(),
                       outL != nullptr ? outL + start : discard.data(),
                       outR != nullptr ? outR + start : discard.data(), count);
    }
}

void TolvarReverbAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    applyPendingChanges();

    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (n <= 0 || numChannels <= 0)
        return;

    samplesSinceRecoveryClear = std::min(samplesSinceRecoveryClear, samplesBetweenRecoveryClears) +
                                std::min(n, samplesBetweenRecoveryClears);

    // Channels and mode are chosen once, before either engine runs.
    float* const left = buffer.getWritePointer(0);
    float* const right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;
    const bool stereoIn = right != nullptr && stereoInput.load(std::memory_order_relaxed);
    const bool trueStereo = leftEngine.stereo;

    auto silenceBlock = [&]
    {
        buffer.clear(0, 0, n);
        if (right != nullptr)
            buffer.clear(1, 0, n);
    };

    // A faulty sample (not a number, or far beyond any real level) would circulate in the tank for
    // minutes. Faulty input never reaches the engines: the block is dropped and the engines start again
    // from silence, cleared once however long the fault lasts.
    const bool inputPlausible = isPlausibleAudio(left, n) && (!stereoIn || isPlausibleAudio(right, n));

    if (!inputPlausible && enginesRanSinceClear)
        recoveryClearOwed = true;

    recoverWhenAllowed();

    if (!inputPlausible || recoveryClearOwed)
    {
        silenceBlock();
        return;
    }

    if (!trueStereo)
        processWithEngine(leftEngine, left, stereoIn ? right : left, left, right, n);
    else if (stereoIn)
    {
        // Each engine over the whole block in turn: the shimmer's grains draw their random numbers in
        // the order the engines run.
        processWithEngine(leftEngine, left, nullptr, left, nullptr, n);
        processWithEngine(rightEngine, nullptr, right, nullptr, right, n);
    }
    else
    {
        // Mono input: the right engine runs first, so it hears channel 0 before the left engine
        // overwrites it.
        processWithEngine(rightEngine, nullptr, left, nullptr, right, n);
        processWithEngine(leftEngine, left, nullptr, left, nullptr, n);
    }

    enginesRanSinceClear = true;

    // Output that has run away (from extreme settings on loud input, say) is dropped the same way.
    if (!isPlausibleAudio(left, n) || (right != nullptr && !isPlausibleAudio(right, n)))
    {
        silenceBlock();
        recoveryClearOwed = true;
        recoverWhenAllowed();
    }
}

double TolvarReverbAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool TolvarReverbAudioProcessor::acceptsMidi() const
{
    return false;
}
bool TolvarReverbAudioProcessor::producesMidi() const
{
    return false;
}
bool TolvarReverbAudioProcessor::isMidiEffect() const
{
    return false;
}

void TolvarReverbAudioProcessor::reset()
{
    // Hosts may call this from another thread than the audio one; the next block does the clearing.
    clearPending.store(true, std::memory_order_release);
}

juce::AudioProcessorEditor* TolvarReverbAudioProcessor::createEditor()
{
    return new TolvarReverbAudioProcessorEditor(*this);
}

bool TolvarReverbAudioProcessor::hasEditor() const
{
    return true;
}
int TolvarReverbAudioProcessor::getNumPrograms()
{
    return 1;
}
int TolvarReverbAudioProcessor::getCurrentProgram()
{
    return 0;
}
void TolvarReverbAudioProcessor::setCurrentProgram(int) {}

const juce::String TolvarReverbAudioProcessor::getProgramName(int)
{
    const juce::ScopedLock lock(presetNameLock);
    return presetName;
}

void TolvarReverbAudioProcessor::changeProgramName(int, const juce::String& newName)
{
    // Whatever the host or a restore hands over, the name kept is one the next state carries and reads
    // back, and no longer than any real preset name.
    const auto storableName = storablePresetName(newName);
    {
        const juce::ScopedLock lock(presetNameLock);
        presetName = storableName;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
        refreshEditorPresetLabel();
    else
        presetLabelRefresher.triggerAsyncUpdate();
}

void TolvarReverbAudioProcessor::refreshEditorPresetLabel()
{
    if (auto* editor = dynamic_cast<TolvarReverbAudioProcessorEditor*>(getActiveEditor()))
        editor->refreshPresetLabel();
}

bool TolvarReverbAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const int inputs = layouts.getMainInputChannels();
    const int outputs = layouts.getMainOutputChannels();
    return outputs == 2 && (inputs == 1 || inputs == 2);
}

void TolvarReverbAudioProcessor::queueParameter(int index, float value)
{
    pendingValues[(size_t)index].store(sanitisedNormalisedValue(value), std::memory_order_relaxed);
    pendingMask.fetch_or(1u << index, std::memory_order_release);
}

void TolvarReverbAudioProcessor::parameterValueChanged(int parameterIndex, float newValue)
{
    if (parameterIndex >= 0 && parameterIndex < numParameters)
        queueParameter(parameterIndex, newValue);
}

void TolvarReverbAudioProcessor::parameterGestureChanged(int, bool) {}

float TolvarReverbAudioProcessor::getParameterValue(int index) const
{
    if (index < 0 || index >= numParameters)
        return 0.0f;
    return parameterPointers[(size_t)index]->getValue();
}

void TolvarReverbAudioProcessor::syncEnginesFromParameters()
{
    for (int i = 0; i < numParameters; ++i)
        queueParameter(i, getParameterValue(i));
}

void TolvarReverbAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto xml = parameters.copyState().createXml();

    auto* nameElement = new juce::XmlElement("PresetName");
    nameElement->addTextElement(getProgramName(0));
    xml->addChildElement(nameElement);

    destData = StateEnvelope::wrap(xml->toString(juce::XmlElement::TextFormat().singleLine()));
}

void TolvarReverbAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Unreadable data changes nothing at all: no name, no values, no clearing.
    if (sizeInBytes <= 0)
        return;
    if (const auto text = StateEnvelope::unwrap(data, (size_t)sizeInBytes))
        if (const auto content = readStateContent(text->data, text->numBytes))
            restoreState(*content);
}

void TolvarReverbAudioProcessor::restoreState(const StateContent& content)
{
    const auto type = parameters.state.getType();

    if (content.rootTag.equalsIgnoreCase(type.toString()))
    {
        // The tree holds only what the plug-in writes: one PARAM per parameter, with its id and value.
        juce::ValueTree tree(type);
        std::array<bool, numParameters> present{};

        for (const auto& [index, value] : content.values)
        {
            present[(size_t)index] = true;
            tree.appendChild(juce::ValueTree("PARAM", {{"id", parameterIDs[index]}, {"value", value}}), nullptr);
        }

        // A parameter the data does not mention keeps its value, in the place the tree would give it.
        static const auto idOrder = indicesInIdOrder();
        for (const int index : idOrder)
            if (!present[(size_t)index])
                tree.appendChild(juce::ValueTree("PARAM", {{"id", parameterIDs[index]},
                                                           {"value", (double)getParameterValue(index)}}),
                                 nullptr);

        parameters.replaceState(tree);
    }

    // Without a PresetName the name is empty, for a host's state and a preset file alike.
    changeProgramName(0, content.presetName);
    syncEnginesFromParameters();
    clearPending.store(true, std::memory_order_release);
}

void TolvarReverbAudioProcessor::loadPreset(const juce::String& name)
{
    tryLoadPreset(name);
}

bool TolvarReverbAudioProcessor::tryLoadPreset(const juce::String& name)
{
    // No such regular file, one over the size bound or an unreadable one: nothing changes, not even
    // the name. An empty file holds no state either.
    const auto bytes = readPresetFile(name);
    if (!bytes || bytes->getSize() == 0)
        return false;

    const auto content = readStateContent(static_cast<const char*>(bytes->getData()), bytes->getSize());
    if (!content)
        return false;

    restoreState(*content);
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TolvarReverbAudioProcessor();
}
