#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterMapping.h"

// Parameter indices, in the order the layout adds them.
enum ParameterIndex
{
    dryIndex,
    wetIndex,
    decayIndex,
    diffuseIndex,
    earlySizeIndex,
    lateSizeIndex,
    lowCutIndex,
    highCutIndex,
    modulateIndex,
    modRateIndex,
    lowsIndex,
    highsIndex,
    stagesIndex,
    shimmerIndex,
    stereoIndex,
    saturateIndex,
    freezeIndex
};

// IDs (stored in the state, used to find parameters) and display names, by parameter index.
extern const char* const parameterIDs[17];
extern const char* const parameterNames[17];

// Display text of a normalised value; the maximum length is ignored, texts are never shortened.
juce::String parameterValueToText(float value, int maximumStringLength, int index);

// The seventeen parameters, each with the listener already attached.
juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout(juce::AudioProcessorParameter::Listener* listener);
