/*
 * Builds the preset pop-up menu and handles its result, and steps through presets for the arrow
 * buttons. Each operation starts from a fresh scan of the Presets folder. getPresetNames feeds
 * both buildPresetMenu, whose item ids map back to names by an offset, and stepToLoadablePreset,
 * which orders candidate names and passes them to loadFirstLoadablePreset. showPresetMenu copies
 * the name list and callbacks into a PendingPresetMenuResult, so the asynchronous result is
 * resolved against the same list the menu displayed.
 */
#include "editor/PresetMenu.h"

#include "processor/PluginProcessor.h"
#include "processor/PresetFiles.h"

juce::StringArray getPresetNames()
{
    juce::StringArray names;
    // false keeps the search to the folder itself. Symbolic links are followed.
    const auto files =
        getPresetsFolder().findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes);
    // A pipe or a device is not offered; a regular file is, even one that turns out not to load.
    for (const auto& file : files)
        if (isListablePresetFile(file))
            names.add(file.getFileNameWithoutExtension());

    // true makes the sort ignore case.
    names.sort(true);
    return names;
}

bool loadFirstLoadablePreset(TolvarReverbAudioProcessor& processor, const juce::StringArray& names)
{
    for (const auto& name : names)
        if (processor.tryLoadPreset(name))
            return true;
    return false;
}

void stepToLoadablePreset(TolvarReverbAudioProcessor& processor, int direction)
{
    const auto current = processor.getProgramName(0);
    const auto names = getPresetNames();
    const int count = names.size();
    // The lookup is case-sensitive, so a current name differing only in case counts as unlisted
    // and the search starts at entry 0.
    const int index = names.indexOf(current, false);
    // For example, with names A, B, C, current B and direction -1, index is 1 and start is 0.
    const int start = index < 0 ? 0 : index + direction;

    juce::StringArray candidates, currentName;
    for (int step = 0; step < count; ++step)
    {
        // Adding count before the second modulo keeps the index non-negative. Continuing the
        // example, step 1 gives (-1 % 3 + 3) % 3 = 2, which is C. With no names the loop never
        // runs, so count is never a divisor.
        const auto name = names[((start + step * direction) % count + count) % count];
        (name == current ? currentName : candidates).add(name);
    }
    // The current name goes last, so it is reloaded only when no other entry loads.
    candidates.addArray(currentName);
    loadFirstLoadablePreset(processor, candidates);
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
    // owner becomes null once the editor is destroyed, and then no callback is run.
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
        // A missing file deletes nothing and loads nothing, but onPresetChanged still runs.
        if (file.existsAsFile())
        {
            file.deleteFile();
            // The first remaining preset that loads replaces the deleted one; if none loads, the
            // program is left as it was.
            loadFirstLoadablePreset(*processor, getPresetNames());
        }
        if (onPresetChanged)
            onPresetChanged();
        return;
    }

    // A dismissed menu returns 0, which matches none of the three branches and does nothing.
    if (result >= presetItemBase)
    {
        const int index = result - presetItemBase;
        // The index is checked against the captured list, not against a new scan of the folder.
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
    // The lambda captures pending by value, so the names and callbacks live until the result
    // arrives.
    menu.showMenuAsync(juce::PopupMenu::Options(),
                       [pending](int result) { pending.handlePresetMenuResult(result); });
}
