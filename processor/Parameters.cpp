/*
 * Holds the ID and display-name tables by parameter index, and builds the layout of float
 * parameters, each normalised on 0 to 1. Each parameter's display text comes from
 * parameterValueToText. That function passes the normalised value through mapParameterValue and
 * then formats the result according to the index.
 */
#include "processor/Parameters.h"

#include "engine/ParameterMapping.h"

const char* const parameterIDs[numParameters] = {
    "Dry",     "Wet",  "Decay", "Diffuse", "EarlySize", "LateSize", "LowCut",   "HighCut", "Modulate",
    "ModRate", "Lows", "Highs", "Stages",  "Shimmer",   "Stereo",   "Saturate", "Freeze"};

const char* const parameterNames[numParameters] = {
    "Dry",      "Wet",  "Decay", "Diffuse", "Early Size", "Late Size", "Low Cut",  "High Cut", "Modulate",
    "Mod Rate", "Lows", "Highs", "Stages",  "Shimmer",    "Stereo",    "Saturate", "Freeze"};

const char* const shimmerModeNames[6] = {"Off", "Up", "Down", "+ Up", "+ Down", "+ U/D"};
const char* const saturateModeNames[3] = {"Off", "Soft", "Hard"};

namespace
{
juce::String decibels(double x)
{
    return juce::String(x, 1) + " dB";
}

juce::String integerPart(double x)
{
    return juce::String((int)x);
}
} // namespace

juce::String parameterValueToText(float value, int /*maximumStringLength*/, int index)
{
    // x is the mapped value; most cases format x, while the size and diffusion cases format the
    // raw value.
    const double x = mapParameterValue((double)value, index);

    switch (index)
    {
    case dryIndex:
    case wetIndex:
        // Any mapped level of -30 or below reads as "Muted" rather than a dB figure.
        return x <= -30.0 ? juce::String("Muted") : decibels(x);
    case decayIndex:
        // Mapped 0.25 gives "250 ms", 2.5 gives "2.50 sec" and 12.0 gives "12.0 sec".
        if (x < 1.0)
            return integerPart(x * 1000.0) + " ms";
        if (x < 10.0)
            return juce::String(x, 2) + " sec";
        return juce::String(x, 1) + " sec";
    case diffuseIndex:
    case earlySizeIndex:
    case lateSizeIndex:
        // These show the raw value, multiplied in single precision.
        return juce::String((int)(value * 100.0f)) + "%";
    case lowCutIndex:
    case highCutIndex:
        return integerPart(x) + " Hz";
    case modulateIndex:
    case modRateIndex:
        return integerPart(x * 100.0) + "%";
    case lowsIndex:
    case highsIndex:
        return decibels(x);
    case stagesIndex:
        return integerPart(x);
    case shimmerIndex:
    {
        // Only an exact whole-number mode gets its name; any other value falls back to its integer
        // part.
        for (int m = 0; m < 6; ++m)
            if (x == (double)m)
                return shimmerModeNames[m];
        return integerPart(x);
    }
    case stereoIndex:
    case freezeIndex:
        // Only exactly 1.0 counts as Enabled.
        return x == 1.0 ? "Enabled" : "Disabled";
    case saturateIndex:
    {
        for (int m = 0; m < 3; ++m)
            if (x == (double)m)
                return saturateModeNames[m];
        return integerPart(x);
    }
    default:
        return juce::String(x, 2);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout(juce::AudioProcessorParameter::Listener* listener)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < numParameters; ++i)
    {
        // i is captured by value, so each parameter formats its text with its own index.
        auto attributes =
            juce::AudioParameterFloatAttributes()
                .withLabel({})
                .withCategory(juce::AudioProcessorParameter::genericParameter)
                .withStringFromValueFunction([i](float value, int maximumStringLength)
                                             { return parameterValueToText(value, maximumStringLength, i); });

        auto parameter = std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID(parameterIDs[i], 0), parameterNames[i],
            juce::NormalisableRange<float>(0.0f, 1.0f, 0.0001f, 1.0f, false), 0.0f, attributes);

        // A null listener builds the same layout with no listener attached.
        if (listener != nullptr)
            parameter->addListener(listener);

        layout.add(std::move(parameter));
    }

    return layout;
}
