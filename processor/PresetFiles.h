#pragma once

#include <juce_core/juce_core.h>

// Every preset path goes through these, so that no name can reach outside the Presets folder.

// <plug-in data folder>/Presets
juce::File getPresetsFolder();

// True for a name that can safely become "<name>.xml" directly inside the Presets folder: not empty
// or blank, no path separators, not "." or "..", no control characters, no leading dot or blank, no
// trailing dot or blank, and nothing the platform's file system refuses or silently alters.
bool isSafePresetName(const juce::String& name);

// The file "<Presets>/<name>.xml", or a default-constructed File when the name is not safe.
juce::File getPresetFile(const juce::String& name);
