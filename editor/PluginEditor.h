/*
 * Declares the plug-in editor. It binds knobs, spinners and toggles to the processor's parameters
 * through slider and button attachments kept in slots indexed by parameter. It also records each
 * control's parameter index so that a hovered component can be traced back to its parameter.
 * Preset stepping, saving and the about and save-failure dialogs are reached through the public
 * preset methods. Window size is handled through EditorSizing, with the width and height limits
 * held in members. A private timer callback and a friend struct for test access complete the
 * class.
 */
#pragma once

#include "editor/AboutDialog.h"
#include "editor/CornerHandleVx.h"
#include "editor/CustomLookAndFeel.h"
#include "editor/EditorSizing.h"
#include "editor/InputDialog.h"
#include "editor/MessageDialog.h"
#include "editor/ModalOverlay.h"
#include "editor/widgets/RotaryKnobVx.h"
#include "editor/widgets/RoundToggleButton.h"
#include "editor/widgets/SpinToggleButton.h"
#include "editor/widgets/Spinner.h"
#include "editor/widgets/TriangleButton.h"
#include "engine/ParameterIndex.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>
#include <string>

// A forward declaration is enough because the editor holds only a reference to the processor.
class TolvarReverbAudioProcessor;

// The plug-in window: a fixed 1062 x 897 layout drawn over the background image and
// scaled with the window's width, seventeen controls bound to the parameters, a
// hover read-out, the preset bar, the corner resize handle and the overlay dialogs.
class TolvarReverbAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    // The processor is stored by reference, so it must outlive this editor.
    explicit TolvarReverbAudioProcessorEditor(TolvarReverbAudioProcessor& processor);
    ~TolvarReverbAudioProcessorEditor() override;

    // Shows the processor's current program name. On another thread the update is
    // handed to the message thread.
    void refreshPresetLabel();

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void setScaleFactor(float newScale) override;

    float getUiScale() const;
    void applyUiScale(juce::Component& c);

    void loadPreviousPreset();
    void loadNextPreset();
    void showSavePresetDialog();
    void savePresetFromDialog(const std::string& text, int buttonIndex);
    void showAboutDialog();
    // Tells the user that the preset named could not be written.
    void showSaveFailedDialog(const juce::String& name);

    // This is one past the last valid parameter index, so it can never collide with a real
    // parameter. hoveredParameter starts at this value.
    static constexpr int noHoveredParameter = numParameters;
    static constexpr float dialogScale = 1.5f;

private:
    // Grants EditorTestAccess access to every private member.
    friend struct EditorTestAccess;

    void timerCallback() override;

    void attachSlider(juce::Slider& control, int index);
    void attachButton(juce::Button& control, int index);

    EditorSizing::EditorSize constrainEditorSize(int candidateWidth) const;
    int getDefaultEditorWidth() const;
    void updateSizeLimits(float scale);
    const juce::Displays::Display* findDisplay() const;
    void restoreEditorSize(float postedScale);
    void handleResetUiSizeResult(int result);
    void setEditorSize(EditorSizing::EditorSize size);
    void showPresetLabelText();
    bool writePresetAs(const juce::String& name);

    TolvarReverbAudioProcessor& audioProcessor;
    int hoveredParameter = noHoveredParameter;
    CustomLookAndFeel customLookAndFeel;
    // The keys point at members of this editor, so they stay valid for exactly as long as the map
    // does.
    std::map<juce::Component*, int> controlParameterIndex;
    bool isResizing = false;
    int resizeStartWidth = 0;
    int minimumWidth = 800;
    int maximumWidth = 4000;
    int maximumHeight = 3000;
    CornerHandleVx cornerHandle;
    Spinner stagesSpinner, shimmerSpinner, saturateSpinner;
    SpinToggleButton stereoButton;
    // Only parameters 0 to highsIndex have a knob; higher indices are served by the spinners and
    // toggles declared above.
    std::array<RotaryKnobVx, highsIndex + 1> parameterKnobs; // knob i for parameter i
    RoundToggleButton freezeButton;
    // There is one slot per parameter, and a slot stays null when its parameter is bound by a
    // button. Both attachment arrays are declared after every control, so they are destroyed first
    // and detach while their controls still exist.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numParameters>
        sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numParameters>
        buttonAttachments;
    juce::Image backgroundImage;
    InputDialog inputDialog;
    juce::Label parameterLabel{juce::String(), juce::String()};
    juce::Label presetLabel{juce::String(), juce::String()};
    ModalOverlay modalOverlay;
    AboutDialog aboutDialog;
    MessageDialog messageDialog;
    TriangleButton previousPresetButton, nextPresetButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TolvarReverbAudioProcessorEditor)
};
