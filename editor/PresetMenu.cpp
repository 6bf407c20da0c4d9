#include "editor/PresetMenu.h"

#include "processor/PluginProcessor.h"
#include "processor/PresetFiles.h"

juce::StringArray getPresetNames()
{
    juce::StringArray names;
    const auto files =
        getPresetsFolder().findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes);
    // What could not be loaded (a pipe, a device, a file over the size bound) is not offered.
    for (const auto& file : files)
        if (isListablePresetFile(file))
            names.add(file.getFileNameWithoutExtension());

    names.sort(true);
    return names;
}

juce::PopupMenu buildPresetMenu(const juce::StringArray& presetNames)
{
    juce::PopupMenu menu;
    menu.addItem(savePresetItem, "Save Preset");
    menu.addItem(deletePresetItem, "Delete Preset");
    menu.addSeparator();

    for (int i = 0; i < presetNames.size(); ++i)
        menu.addItem(presetItemBase + i, presetNames[i]);

    return menu;
}

void PendingPresetMenuResult::handlePresetMenuResult(int result) const
{
    if (owner == nullptr || processor == nullptr)
        return;

    if (result == savePresetItem)
    {
        if (onSaveRequested)
            onSaveRequested();
        return;
    }

    if (result == deletePresetItem)
    {
        // A name that would lead out of the Presets folder maps to no file, so
        // nothing outside it can be deleted.
        const auto file = getPresetFile(processor->getProgramName(0));
        if (file.existsAsFile())
        {
            file.deleteFile();
            const auto remaining = getPresetNames();
            if (!remaining.isEmpty())
                processor->loadPreset(remaining[0]);
        }
        if (onPresetChanged)
            onPresetChanged();
        return;
    }

    if (result >= presetItemBase)
    {
        const int index = result - presetItemBase;
        if (index < presetNames.size())
            processor->loadPreset(presetNames[index]);
        if (onPresetChanged)
            onPresetChanged();
    }
}

void showPresetMenu(TolvarReverbAudioProcessor& processor, juce::LookAndFeel& lookAndFeel,
                    std::function<void()> onPresetChanged, std::function<void()> onSaveRequested,
                    juce::Component& owner)
{
    PendingPresetMenuResult pending;
    pending.owner = &owner;
    pending.onPresetChanged = std::move(onPresetChanged);
    pending.presetNames = getPresetNames();
    pending.onSaveRequested = std::move(onSaveRequested);
    pending.processor = &processor;

    auto menu = buildPresetMenu(pending.presetNames);
    menu.setLookAndFeel(&lookAndFeel);
    menu.showMenuAsync(juce::PopupMenu::Options(),
                       [pending](int result) { pending.handlePresetMenuResult(result); });
}
