#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterMapping.h"

// IDs (stored in the state, used to find parameters) and display names, by parameter index.
extern const char* const parameterIDs[numParameters];
extern const char* const parameterNames[numParameters];

// Display names of the ShimmerMode and SaturateMode values, by mode number.
extern const char* const shimmerModeNames[6];
extern const char* const saturateModeNames[3];

// Display text of a normalised value; the maximum length is ignored, texts are never shortened.
juce::String parameterValueToText(float value, int maximumStringLength, int index);

// The seventeen parameters, each with the listener already attached.
juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout(juce::AudioProcessorParameter::Listener* listener);
