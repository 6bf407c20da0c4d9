#pragma once

#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Reaches the editor's private members from the window tests.
struct EditorTestAccess
{
    using Editor = TolvarReverbAudioProcessorEditor;

    static auto& knobs(Editor& e) { return e.parameterKnobs; }
    static Spinner& stagesSpinner(Editor& e) { return e.stagesSpinner; }
    static Spinner& shimmerSpinner(Editor& e) { return e.shimmerSpinner; }
    static Spinner& saturateSpinner(Editor& e) { return e.saturateSpinner; }
    static SpinToggleButton& stereoButton(Editor& e) { return e.stereoButton; }
    static RoundToggleButton& freezeButton(Editor& e) { return e.freezeButton; }
    static CornerHandleVx& cornerHandle(Editor& e) { return e.cornerHandle; }
    static juce::Label& parameterLabel(Editor& e) { return e.parameterLabel; }
    static juce::Label& presetLabel(Editor& e) { return e.presetLabel; }
    static TriangleButton& previousButton(Editor& e) { return e.previousPresetButton; }
    static TriangleButton& nextButton(Editor& e) { return e.nextPresetButton; }
    static ModalOverlay& overlay(Editor& e) { return e.modalOverlay; }
    static InputDialog& inputDialog(Editor& e) { return e.inputDialog; }
    static AboutDialog& aboutDialog(Editor& e) { return e.aboutDialog; }
    static MessageDialog& messageDialog(Editor& e) { return e.messageDialog; }
    static int hoveredParameter(const Editor& e) { return e.hoveredParameter; }
    static EditorSizing::SizeLimits limits(const Editor& e)
    {
        return {e.minimumWidth, e.maximumWidth, e.maximumHeight};
    }
    static const juce::Displays::Display* display(const Editor& e) { return e.findDisplay(); }
    static bool hasSliderAttachment(const Editor& e, int i)
    {
        return e.sliderAttachments[size_t(i)] != nullptr;
    }
    static bool hasButtonAttachment(const Editor& e, int i)
    {
        return e.buttonAttachments[size_t(i)] != nullptr;
    }
    static const std::map<juce::Component*, int>& controlIndex(const Editor& e)
    {
        return e.controlParameterIndex;
    }
};

namespace windowtest
{
juce::File presetsFolder();
juce::File settingsFile();
juce::File artefactFolder();

using messagepump::pumpMessages;
using messagepump::pumpUntil;

// A real processor and its editor, by default shown in a desktop window at the
// top-left of the screen.
struct OpenEditor
{
    explicit OpenEditor(bool onDesktop = true);
    ~OpenEditor();

    void close();

    std::unique_ptr<TolvarReverbAudioProcessor> processor;
    std::unique_ptr<TolvarReverbAudioProcessorEditor> editor;
};

// Mouse events through the window's peer, as the windowing system delivers them.
struct Mouse
{
    explicit Mouse(juce::Component& topLevel) : window(topLevel) {}

    void moveTo(juce::Point<float> windowPosition);
    void moveTo(juce::Component& target, juce::Point<float> local);
    void moveToCentre(juce::Component& target);
    void press(juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo(juce::Point<float> windowPosition);
    void release();
    void clickCentre(juce::Component& target,
                     juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

    juce::Point<float> position;

private:
    void send(juce::ModifierKeys mods);

    juce::Component& window;
    juce::ModifierKeys held;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// The open popup menu window, if any.
juce::Component* findMenuWindow();
// Texts of the open menu's items in order (separators have no text and are left out).
juce::StringArray openMenuItemTexts();
// Picks the open menu's item with this text as a user would; false when there is none.
bool chooseMenuItem(const juce::String& text);
// Dismisses every open menu and lets its result arrive.
void dismissMenus();

// The whole window; with a point given, an open menu is drawn over it there.
juce::Image snapshotWindow(juce::Component& editor, juce::Point<int> menuAt = {-1, -1});
void saveArtefact(const juce::Image& image, const juce::String& name);

// Sets a parameter the way a host does.
void setParameter(TolvarReverbAudioProcessor& p, int index, float value);

// Writes a file into the Presets folder.
void writePresetFile(const juce::String& fileName, const juce::String& content);
// A preset file's content with the given preset name and Dry value.
juce::String presetXml(const juce::String& presetName, float dry);
} // namespace windowtest
