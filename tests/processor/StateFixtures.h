#pragma once
// Temporary folders and state texts for the processor tests and the benchmarks: no test framework.
#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// A new empty folder in the temporary directory, unique even across processes. Throws
// std::runtime_error when none can be made.
juce::File makeUniqueTemporaryFolder(const char* prefix);

// Wraps text in the state envelope: magic, length, text, zero byte.
juce::MemoryBlock makeBlob(const juce::String& xmlText);

// A state text with the given values (by parameter index) and preset name.
juce::String stateText(const std::vector<std::pair<int, float>>& values, const juce::String& presetName,
                       const juce::String& rootTag = "Quillmere");
