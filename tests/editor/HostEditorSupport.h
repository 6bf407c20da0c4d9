#pragma once
// What the editor tests through the headless VST3 host share, on Linux and under Wine.
#include "MessagePump.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace host_editor
{
using messagepump::pumpMessages;

// The host checks give up sooner than the in-process window tests.
inline bool pumpUntil(const std::function<bool()>& condition)
{
    return messagepump::pumpUntil(condition, 3000);
}

inline juce::File settingsFile()
{
    return quillmere_host::pluginDataFolder().getChildFile("Settings.json");
}

// The width the settings file holds, or -999 when it holds none.
inline int storedWidth()
{
    const auto json = juce::JSON::parse(settingsFile());
    return json.hasProperty("PluginWidth") ? int(json["PluginWidth"]) : -999;
}

inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::String error;
    auto plugin = quillmere_host::load(quillmere_host::builtBundle(), 48000.0, 256, error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

// The plug-in's editor, shown on the desktop at the top left as a host shows it; null when the
// plug-in makes none (callers assert on that).
inline std::unique_ptr<juce::AudioProcessorEditor> openEditor(juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
    }
    return editor;
}
} // namespace host_editor
