#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

// Process-wide settings shared by every instance. Hosts may build instances on several threads at
// once, and each construction loads the file: the width is atomic so that those loads never race.
struct PluginSettings
{
    std::atomic<int> pluginWidth{-1}; // editor width in pixels, -1 when never set

    // Reads Settings.json; writes it with the current values when it is missing.
    static void load();
    // Writes the current values to Settings.json.
    static void save();
};

extern PluginSettings pluginSettings;

// The settings file's text for a width: the framework's multi-line JSON of {"PluginWidth": width},
// lines ended by CR LF, no line break after the closing brace.
juce::String settingsFileText(int width);

// A settings file larger than this is left alone: far more than any we write (some 30 bytes), little
// enough to read into memory.
constexpr size_t maximumSettingsFileBytes = 4 << 20;

// Path of <user application data>/Orrindale/Quillmere, built anew on every call.
juce::String getPluginDataFolder();

// Creates the maker folder, the plug-in data folder and its Presets folder where nothing exists yet.
void ensureDataFolders();
