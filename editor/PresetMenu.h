#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TolvarReverbAudioProcessor;

// Item ids of the preset menu; entry i of the preset list has presetItemBase + i.
enum PresetMenuItem
{
    savePresetItem = 1,
    deletePresetItem = 2,
    presetItemBase = 10000
};

// Names of all regular files directly inside the Presets folder, whatever their
// extension, without it, sorted ignoring case. Built anew at every call. A save's
// temporary files are left out; files that do not load as a preset are listed.
juce::StringArray getPresetNames();

// Loads the first of names, in order, that loads; false, with nothing changed, when none does.
bool loadFirstLoadablePreset(TolvarReverbAudioProcessor& processor, const juce::StringArray& names);

// What the arrows do (direction 1 next, -1 previous): loads the nearest entry of the preset
// list after the current preset in that direction, wrapping around, that loads; from a name
// that is not listed the search starts at entry 0. Entries of the current name come last, so
// neither a file that does not load nor a name listed twice holds the arrows in place. When
// nothing loads, nothing changes.
void stepToLoadablePreset(TolvarReverbAudioProcessor& processor, int direction);

// "Save Preset", "Delete Preset", a separator and one item per name.
juce::PopupMenu buildPresetMenu(const juce::StringArray& presetNames);

// What a preset menu leaves behind until its result arrives. It does nothing once
// its owner (the editor whose callbacks it holds) is gone.
struct PendingPresetMenuResult
{
    juce::Component::SafePointer<juce::Component> owner;
    std::function<void()> onPresetChanged;
    juce::StringArray presetNames;
    std::function<void()> onSaveRequested;
    TolvarReverbAudioProcessor* processor = nullptr;

    void handlePresetMenuResult(int result) const;
};

// Shows the preset menu at the mouse position and returns at once; the result is
// handled later on the message thread, and only while owner still exists.
void showPresetMenu(TolvarReverbAudioProcessor& processor, juce::LookAndFeel& lookAndFeel,
                    std::function<void()> onPresetChanged, std::function<void()> onSaveRequested,
                    juce::Component& owner);
