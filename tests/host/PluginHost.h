#pragma once

// Loads the Quillmere VST3 bundle through JUCE's own VST3 hosting, exactly as a DAW does. Shared by
// the headless host tests and the render tool; needs the message thread (ScopedJuceInitialiser_GUI).

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quillmere_host
{
// The bundle this build made, and where an install puts it.
juce::File builtBundle();
juce::File installedBundle();

// The plug-in's data folder as the platform places it, found independently of the plug-in's code:
// HOME/.config/Orrindale/Quillmere on Linux, %APPDATA%\Orrindale\Quillmere on Windows.
juce::File pluginDataFolder();

// Gives the test run a data folder no real user owns: on Linux a fresh scratch HOME (returned, for
// deleting afterwards); on Windows only a Wine prefix made for the run counts as scratch, and its
// data folder is emptied (returned). An empty File: this machine's real files would be touched.
juce::File useScratchDataFolder();

// The one plug-in type the bundle holds; nullptr (and a message) when there is none.
std::unique_ptr<juce::PluginDescription> describe(const juce::File& bundle, juce::String& error);

std::unique_ptr<juce::AudioPluginInstance> load(const juce::File& bundle, double sampleRate, int blockSize,
                                                juce::String& error);

// The parameter whose display name, without blanks, equals id (case ignored): "EarlySize" finds
// "Early Size". nullptr when there is none.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& id);

// The plug-in's own state blob inside the host's state (the IComponent chunk, with the framework's
// trailer), and the reverse: a host state carrying the given component data.
juce::MemoryBlock componentState(juce::AudioPluginInstance& plugin);
void setComponentState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentData);

// The state blob for a preset file's XML text: magic, length, text and a zero byte.
juce::MemoryBlock blobFromXmlText(const juce::String& xmlText);
} // namespace quillmere_host
