#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// Every preset path goes through these, so that no name can reach outside the Presets folder.

// <plug-in data folder>/Presets
juce::File getPresetsFolder();

// Real presets are a few kilobytes; a file over this is neither listed nor read.
constexpr size_t maximumPresetFileBytes = 1 << 20;

// True for a name that stays directly inside the Presets folder as "<name>.xml": not empty, not "."
// or "..", no path separator (nor a drive colon on Windows). Loading and deleting take every such
// name, so whatever the folder holds under a file-system name can be used.
bool isPresetNameInsideFolder(const juce::String& name);

// Stricter, for a name typed to save under: also not blank, no control characters, no leading dot
// or blank, no trailing dot or blank, short enough that "<name>.xml" and the temporary file written
// first both fit the file system, nothing that the platform's file system refuses or silently
// alters, and nothing that the file's PresetName cannot carry (noncharacters U+FFFE and U+FFFF,
// surrogates).
bool isSavablePresetName(const juce::String& name);

// The file "<Presets>/<name>.xml", or a default-constructed File when the name would leave the folder.
juce::File getPresetFile(const juce::String& name);

// True for a file of the Presets folder that the preset list shows: a regular file (links followed)
// whose name without extension stays inside the folder, unless it is a save's temporary file. Files
// that turn out unreadable, too large or not a preset are listed too; loading them changes nothing.
bool isListablePresetFile(const juce::File& file);

// The bytes of "<Presets>/<name>.xml" when that is a readable regular file within the size bound.
std::optional<juce::MemoryBlock> readPresetFile(const juce::String& name);

// Writes "<Presets>/<name>.xml" whole or not at all (an existing file stays as it was on failure),
// creating the Presets folder first where nothing is at its path. False when the name is not savable
// or the write fails.
bool savePresetFile(const juce::String& name, const void* data, size_t size);
