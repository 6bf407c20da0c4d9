/*
 * Builds and runs the plugin window. The constructor lays out every control in the fixed 1062 by
 * 897 layout space and attaches each one to its parameter. It then picks the starting width from
 * the saved setting or the display. resized scales the children by width / 1062, so the layout
 * grows with the window. The mouse handlers share state: controlParameterIndex feeds the hovered
 * parameter to the 30 Hz read-out timer, and isResizing with resizeStartWidth carries a corner
 * drag from press to release. The overlay shows one dialog at a time.
 */
#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/EmbeddedFonts.h"
#include "editor/PresetMenu.h"
#include "editor/Theme.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "processor/PluginSettings.h"
#include "processor/PresetFiles.h"
#include "processor/StateEnvelope.h"

#include <cmath>

using EditorSizing::layoutHeight;
using EditorSizing::layoutWidth;

namespace
{
// Filled before the image so the whole window is painted, as setOpaque(true) requires.
const juce::Colour backgroundFill(115, 169, 153);
constexpr int readOutMaximumLength = 32;

// A host scale that is not a positive finite number is treated like "no scale".
bool isUsableScale(float scale)
{
    // NaN and infinities fail isfinite; zero and negatives fail the second test.
    return std::isfinite(scale) && scale > 0.0f;
}
} // namespace

TolvarReverbAudioProcessorEditor::TolvarReverbAudioProcessorEditor(TolvarReverbAudioProcessor& p)
    : AudioProcessorEditor(p), audioProcessor(p), inputDialog(themeCharcoal, 2.0, 10.0, 450, 200),
      messageDialog(themeCharcoal, 2.0, 10.0, 450, 200)
{
    // Creates the shared weak-reference block now, so a later SafePointer taken
    // off the message thread (a preset-label refresh) only reads it.
    juce::Component::SafePointer<TolvarReverbAudioProcessorEditor> primeWeakReference(this);

    backgroundImage =
        juce::ImageFileFormat::loadFrom(BinaryData::bg100_png, size_t(BinaryData::bg100_pngSize));
    // paint fills every pixel, so nothing behind the editor needs painting.
    setOpaque(true);
    hoveredParameter = noHoveredParameter;
    // Starts at the layout size; the real size is set at the end of the constructor, once the
    // limits are known.
    setSize(layoutWidth, layoutHeight);
    setLookAndFeel(&customLookAndFeel);
    // The host cannot resize the window; only the corner handle and the menu do, and both keep the
    // ratio.
    setResizable(false, false);
    // Limits for scale 1 on the current display, before any host scale arrives.
    updateSizeLimits(1.0f);

    parameterLabel.setFont(openSansRegular(36.0f));
    // The timer replaces this text on its first tick.
    parameterLabel.setText(" ", juce::dontSendNotification);
    parameterLabel.setJustificationType(juce::Justification::centredLeft);
    parameterLabel.setColour(juce::Label::textColourId, themePaleGrey.withAlpha(0.9f));
    parameterLabel.setBounds(20, 855, 400, 32);

    presetLabel.setFont(openSansRegular(48.0f));
    presetLabel.setText(audioProcessor.getProgramName(0).toUpperCase(), juce::dontSendNotification);
    presetLabel.setJustificationType(juce::Justification::centred);
    presetLabel.setColour(juce::Label::textColourId, juce::Colours::white.withAlpha(0.7f));
    presetLabel.setBounds(231, 812, 600, 50);
    // With the editor listening, a press on the label reaches mouseDown with eventComponent set to
    // the label.
    presetLabel.addMouseListener(this, false);
    presetLabel.setMouseCursor(juce::MouseCursor::PointingHandCursor);

    for (int i = 0; i < int(parameterKnobs.size()); ++i)
    {
        auto& knob = parameterKnobs[size_t(i)];
        // Even indices go on the row at y 393 and odd ones on the row at 545, with each pair 135
        // further right: index 3 lands at x 279, y 545.
        knob.setBounds(144 + 135 * (i / 2), i % 2 == 0 ? 393 : 545, 95, 85);
        addAndMakeVisible(knob);
        attachSlider(knob, i);
    }

    previousPresetButton.setBounds(30, 824, 18, 20);
    nextPresetButton.setBounds(60, 824, 18, 20);
    previousPresetButton.pointsLeft = true;
    previousPresetButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    nextPresetButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    previousPresetButton.onClick = [this] { loadPreviousPreset(); };
    nextPresetButton.onClick = [this] { loadNextPreset(); };

    // The handle's size and place are set in resized, in window pixels.
    cornerHandle.addMouseListener(this, false);
    cornerHandle.setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);

    stagesSpinner.setBounds(62, 240, 135, 45);
    attachSlider(stagesSpinner, stagesIndex);
    stagesSpinner.textFunction = stagesValueText;
    shimmerSpinner.setBounds(255, 240, 135, 45);
    attachSlider(shimmerSpinner, shimmerIndex);
    shimmerSpinner.textFunction = shimmerValueText;
    saturateSpinner.setBounds(865, 240, 135, 45);
    attachSlider(saturateSpinner, saturateIndex);
    saturateSpinner.textFunction = saturateValueText;
    // Saturate needs a 100-pixel drag to cover its full range.
    saturateSpinner.setMouseDragSensitivity(100);
    stagesSpinner.setMouseCursor(juce::MouseCursor::BottomEdgeResizeCursor);
    shimmerSpinner.setMouseCursor(juce::MouseCursor::BottomEdgeResizeCursor);
    saturateSpinner.setMouseCursor(juce::MouseCursor::BottomEdgeResizeCursor);

    stereoButton.setBounds(672, 240, 135, 45);
    stereoButton.offText = "OFF";
    stereoButton.onText = "ON";
    attachButton(stereoButton, stereoIndex);
    stereoButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);

    freezeButton.setBounds(486, 220, 90, 90);
    attachButton(freezeButton, freezeIndex);

    aboutDialog.setBounds(0, 0, 550, 180);
    // The dialogs carry their own dialogScale, which combines with the scale the overlay gets in
    // resized.
    aboutDialog.setTransform(juce::AffineTransform::scale(dialogScale));
    inputDialog.setTransform(juce::AffineTransform::scale(dialogScale));
    messageDialog.setTransform(juce::AffineTransform::scale(dialogScale));

    // The about box is hosted from the start.
    modalOverlay.setContent(aboutDialog);
    modalOverlay.setBounds(0, 0, layoutWidth, layoutHeight);

    startTimerHz(30);

    addAndMakeVisible(parameterLabel);
    addAndMakeVisible(presetLabel);
    addAndMakeVisible(previousPresetButton);
    addAndMakeVisible(nextPresetButton);
    addAndMakeVisible(stereoButton);
    addAndMakeVisible(freezeButton);
    addAndMakeVisible(cornerHandle);
    addAndMakeVisible(stagesSpinner);
    addAndMakeVisible(shimmerSpinner);
    addAndMakeVisible(saturateSpinner);
    // addChildComponent leaves the overlay hidden until a dialog is shown.
    addChildComponent(modalOverlay);

    // -1 means no width has been saved yet.
    int width = pluginSettings.pluginWidth;
    if (width == -1)
        width = getDefaultEditorWidth();
    // The saved width is clamped to the current limits, so a width saved on a larger display still
    // fits.
    setEditorSize(constrainEditorSize(width));

    repaint();
}

TolvarReverbAudioProcessorEditor::~TolvarReverbAudioProcessorEditor()
{
    stopTimer();
    // The look-and-feel is a member, so the editor stops pointing at it before the members are
    // destroyed.
    setLookAndFeel(nullptr);
}

//==============================================================================
void TolvarReverbAudioProcessorEditor::attachSlider(juce::Slider& control, int index)
{
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        audioProcessor.parameters, juce::String(parameterIDs[index]), control);
    std::swap(sliderAttachments[size_t(index)], attachment); // the old one goes after the new is stored
    attachment.reset();
    // Hover events drive the read-out; the map turns this control into its parameter index.
    control.addMouseListener(this, false);
    // Keyed by the control's address, so attaching the same control again only overwrites its
    // index.
    controlParameterIndex[&control] = index;
}

void TolvarReverbAudioProcessorEditor::attachButton(juce::Button& control, int index)
{
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        audioProcessor.parameters, juce::String(parameterIDs[index]), control);
    std::swap(buttonAttachments[size_t(index)], attachment);
    attachment.reset();
    control.addMouseListener(this, false);
    controlParameterIndex[&control] = index;
}

float TolvarReverbAudioProcessorEditor::getUiScale() const
{
    // A width of 1593 gives 1.5.
    return EditorSizing::uiScaleForWidth(getWidth());
}

void TolvarReverbAudioProcessorEditor::applyUiScale(juce::Component& c)
{
    // The transform scales about the parent's origin, so the child's layout-space position is
    // scaled along with its size.
    c.setTransform(juce::AffineTransform::scale(getUiScale()));
}

//==============================================================================
void TolvarReverbAudioProcessorEditor::paint(juce::Graphics& g)
{
    const int w = getWidth();
    g.setColour(backgroundFill);
    g.fillAll();
    // The width comes from the window and the height from the double ratio, so the image keeps its
    // proportions at any width.
    g.drawImage(
        backgroundImage,
        juce::Rectangle<float>(0.0f, 0.0f, float(w), float(w / EditorSizing::layoutAspectRatioDouble)),
        juce::RectanglePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop), false);
}

void TolvarReverbAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // The corner handle is left out because it is sized in window pixels, not layout units.
    juce::Component* const scaledChildren[] = {&parameterLabel,   &presetLabel,    &previousPresetButton,
                                               &nextPresetButton, &freezeButton,   &stereoButton,
                                               &stagesSpinner,    &shimmerSpinner, &saturateSpinner};
    for (auto* c : scaledChildren)
        applyUiScale(*c);
    for (auto& knob : parameterKnobs)
        applyUiScale(knob);

    // The bounds stay at the layout size; the scale transform then makes the overlay cover the
    // window.
    modalOverlay.setBounds(0, 0, layoutWidth, layoutHeight);
    applyUiScale(modalOverlay);

    // The handle lives in window pixels and never shrinks below its base size.
    const int c = EditorSizing::cornerHandleSize(w);
    cornerHandle.setSize(c, c);
    // In a window 2124 wide, the handle is 68 square with its left edge at x 2056.
    cornerHandle.setBounds(w - c, h - c, c, c);
}

//==============================================================================
void TolvarReverbAudioProcessorEditor::mouseEnter(const juce::MouseEvent& e)
{
    // Events from components not in the map, such as the labels, change nothing.
    const auto found = controlParameterIndex.find(e.eventComponent);
    if (found != controlParameterIndex.end())
        hoveredParameter = found->second;
}

void TolvarReverbAudioProcessorEditor::mouseExit(const juce::MouseEvent& e)
{
    // Only the hovered control's exit clears the read-out, so an exit that arrives
    // after the next control's entry changes nothing.
    const auto found = controlParameterIndex.find(e.eventComponent);
    if (found != controlParameterIndex.end() && found->second == hoveredParameter)
        hoveredParameter = noHoveredParameter;
}

void TolvarReverbAudioProcessorEditor::timerCallback()
{
    const int i = hoveredParameter;
    if (i == noHoveredParameter)
    {
        // The label is emptied while nothing is hovered.
        parameterLabel.setText("", juce::dontSendNotification);
        return;
    }

    // The value is polled on each tick, so the text follows changes made while the pointer stays
    // on a control.
    const float v = audioProcessor.getParameterValue(i);
    const auto text = parameterValueToText(v, readOutMaximumLength, i);
    parameterLabel.setText((juce::String(parameterNames[i]) + ": " + text).toUpperCase(),
                           juce::dontSendNotification);
}

//==============================================================================
void TolvarReverbAudioProcessorEditor::mouseMove(const juce::MouseEvent& e)
{
    // The controls report their moves here too through the added listeners; only moves over the
    // background set the cursor.
    if (e.eventComponent != this)
        return;

    setMouseCursor(EditorSizing::isInLogoArea(getWidth(), e.x, e.y) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor);
}

void TolvarReverbAudioProcessorEditor::mouseDown(const juce::MouseEvent& e)
{
    // Right button or Ctrl, on every platform (JUCE's isPopupMenu() ignores Ctrl
    // outside macOS).
    const bool popup = e.mods.isRightButtonDown() || e.mods.isCtrlDown();

    if (popup)
    {
        // A right-click or Ctrl-click on a control opens no menu here.
        if (e.eventComponent != this)
            return;

        juce::PopupMenu menu;
        menu.setLookAndFeel(&customLookAndFeel);
        menu.addItem(1, "Reset UI Size", true, false);
        // The menu is asynchronous, so the editor may be gone when it closes; the SafePointer then
        // turns the callback into a no-op.
        juce::Component::SafePointer<TolvarReverbAudioProcessorEditor> safe(this);
        menu.showMenuAsync(juce::PopupMenu::Options(),
                           [safe](int result)
                           {
                               if (auto* editor = safe.getComponent())
                                   editor->handleResetUiSizeResult(result);
                           });
        return;
    }

    if (e.eventComponent == &presetLabel)
    {
        juce::Component::SafePointer<TolvarReverbAudioProcessorEditor> safe(this);
        showPresetMenu(
            audioProcessor, customLookAndFeel,
            [safe]
            {
                if (auto* editor = safe.getComponent())
                    editor->refreshPresetLabel();
            },
            [safe]
            {
                if (auto* editor = safe.getComponent())
                    editor->showSavePresetDialog();
            },
            *this);
    }
    else if (e.eventComponent == &cornerHandle)
    {
        // The drag measures from this width instead of accumulating step by step.
        isResizing = true;
        resizeStartWidth = getWidth();
    }
    else if (e.eventComponent == this)
    {
        if (EditorSizing::isInLogoArea(getWidth(), e.x, e.y))
            showAboutDialog();
    }
}

void TolvarReverbAudioProcessorEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!isResizing)
        return;

    // The larger of the two drag distances sets the width, so horizontal, vertical and diagonal
    // drags all resize: from 1062, dragging 100 right and 40 down gives 1162.
    const int c = resizeStartWidth + std::max(e.getDistanceFromDragStartX(), e.getDistanceFromDragStartY());
    setEditorSize(constrainEditorSize(c));
}

void TolvarReverbAudioProcessorEditor::mouseUp(const juce::MouseEvent&)
{
    const bool wasResizing = isResizing;
    // Cleared on every release, so a later press elsewhere never resumes an old drag.
    isResizing = false;
    resizeStartWidth = 0;

    if (wasResizing)
    {
        // Only a finished drag saves the width, once per drag rather than once per step.
        pluginSettings.pluginWidth = getWidth();
        PluginSettings::save();
    }
}

//==============================================================================
void TolvarReverbAudioProcessorEditor::visibilityChanged()
{
    // 0 stands for no new host scale: the limits stay as they are and only the saved size is
    // applied again.
    setScaleFactor(0.0f);
}

void TolvarReverbAudioProcessorEditor::setScaleFactor(float newScale)
{
    // Unusable scales fall to 0 and are handled like the visibility call.
    const float x = isUsableScale(newScale) ? newScale : 0.0f;

    if (x != 0.0f)
    {
        updateSizeLimits(x);
        AudioProcessorEditor::setScaleFactor(x);
    }

    juce::Component::SafePointer<TolvarReverbAudioProcessorEditor> safe(this);
    // Deferred to the message loop; the SafePointer drops the call if the editor is deleted first.
    juce::MessageManager::callAsync(
        [safe, x]
        {
            if (auto* editor = safe.getComponent())
                editor->restoreEditorSize(x);
        });
}

void TolvarReverbAudioProcessorEditor::restoreEditorSize(float postedScale)
{
    int width = pluginSettings.pluginWidth;
    if (width == -1)
    {
        width = getDefaultEditorWidth();
        // A real host scale also saves the current width, so later calls find a saved width and
        // skip this branch.
        if (postedScale != 0.0f)
        {
            pluginSettings.pluginWidth = getWidth();
            PluginSettings::save();
        }
    }

    setEditorSize(constrainEditorSize(width));
    repaint();
}

void TolvarReverbAudioProcessorEditor::handleResetUiSizeResult(int result)
{
    // Item 1 is the only item; a dismissed menu returns 0.
    if (result != 1)
        return;

    const int width = getDefaultEditorWidth();
    // This bypasses the limits, so the reset size may lie outside them.
    setEditorSize(EditorSizing::resetUiSize(width));
    pluginSettings.pluginWidth = width;
    PluginSettings::save();
}

const juce::Displays::Display* TolvarReverbAudioProcessorEditor::findDisplay() const
{
    // By the editor's position in its parent, as the host window places it.
    return juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getPosition(), false);
}

EditorSizing::EditorSize TolvarReverbAudioProcessorEditor::constrainEditorSize(int candidateWidth) const
{
    // The member limits are copied into a SizeLimits in field order.
    return EditorSizing::constrainEditorSize(candidateWidth, {minimumWidth, maximumWidth, maximumHeight});
}

int TolvarReverbAudioProcessorEditor::getDefaultEditorWidth() const
{
    return EditorSizing::defaultEditorWidth(findDisplay());
}

void TolvarReverbAudioProcessorEditor::updateSizeLimits(float scale)
{
    // Copied in and back out, so a missing display or a bad scale leaves the members unchanged.
    EditorSizing::SizeLimits limits{minimumWidth, maximumWidth, maximumHeight};
    EditorSizing::updateSizeLimits(limits, findDisplay(), scale);
    minimumWidth = limits.minimumWidth;
    maximumWidth = limits.maximumWidth;
    maximumHeight = limits.maximumHeight;
}

void TolvarReverbAudioProcessorEditor::setEditorSize(EditorSizing::EditorSize size)
{
    setSize(size.width, size.height);
}

//==============================================================================
void TolvarReverbAudioProcessorEditor::refreshPresetLabel()
{
    // On the message thread, the label can be set at once.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        showPresetLabelText();
        return;
    }

    // Shows whatever name is current when the message thread gets to it.
    juce::Component::SafePointer<TolvarReverbAudioProcessorEditor> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (auto* editor = safe.getComponent())
                editor->showPresetLabelText();
        });
}

void TolvarReverbAudioProcessorEditor::showPresetLabelText()
{
    presetLabel.setText(audioProcessor.getProgramName(0).toUpperCase(), juce::dontSendNotification);
}

void TolvarReverbAudioProcessorEditor::loadNextPreset()
{
    // Steps forward by one; loadPreviousPreset steps back by one.
    stepToLoadablePreset(audioProcessor, 1);
}

void TolvarReverbAudioProcessorEditor::loadPreviousPreset()
{
    stepToLoadablePreset(audioProcessor, -1);
}

void TolvarReverbAudioProcessorEditor::showSavePresetDialog()
{
    // Button 0 is Save and button 1 is Cancel, matching the index test in savePresetFromDialog.
    inputDialog.setup("Save Preset", {"Save", "Cancel"},
                      [this](std::string text, int index) { savePresetFromDialog(text, index); });
    // Replaces whatever dialog the overlay held before.
    modalOverlay.setContent(inputDialog);
    modalOverlay.setVisible(true);
}

void TolvarReverbAudioProcessorEditor::savePresetFromDialog(const std::string& text, int buttonIndex)
{
    // Any other index, which is Cancel, just closes the overlay.
    if (buttonIndex == 0)
    {
        const auto name = juce::String::fromUTF8(text.data(), int(text.size()));

        // A name that is empty, leads out of the Presets folder or that the file
        // system refuses or alters is not taken: the dialog stays open for another name.
        if (!isSavablePresetName(name))
        {
            auto& box = inputDialog.getTextBox();
            box.grabKeyboardFocus();
            box.selectAll();
            return;
        }

        if (!writePresetAs(name))
        {
            showSaveFailedDialog(name);
            return;
        }

        // Shows the saved name, which writePresetAs has made the program name.
        refreshPresetLabel();
    }

    // Reached on Cancel or after a successful save; invalid names and failed writes return
    // earlier, leaving a dialog up.
    modalOverlay.setVisible(false);
}

bool TolvarReverbAudioProcessorEditor::writePresetAs(const juce::String& name)
{
    // The file carries the new name; the program keeps it only when the file is written, so the
    // label never shows a preset that is not on disk.
    const auto previousName = audioProcessor.getProgramName(0);
    audioProcessor.changeProgramName(0, name);

    juce::MemoryBlock state;
    // The state read here already carries the new name.
    audioProcessor.getStateInformation(state);

    // Written whole or not at all: a failed write keeps an existing preset of that name.
    const auto stateText = StateEnvelope::unwrap(state);
    // If the state cannot be unwrapped or the file cannot be written, the old name is restored.
    if (stateText && savePresetFile(name, stateText->data, stateText->numBytes))
        return true;

    audioProcessor.changeProgramName(0, previousName);
    return false;
}

void TolvarReverbAudioProcessorEditor::showSaveFailedDialog(const juce::String& name)
{
    const auto message = "\"" + name +
                         "\" could not be written. The disk may be full, or the Presets "
                         "folder missing or not writable:\n" +
                         getPresetsFolder().getFullPathName();
    // OK hides the overlay instead of returning to the input dialog.
    messageDialog.setup("Preset Not Saved", message, "OK", [this] { modalOverlay.setVisible(false); });
    modalOverlay.setContent(messageDialog);
    modalOverlay.setVisible(true);
}

void TolvarReverbAudioProcessorEditor::showAboutDialog()
{
    // The about box is hosted again, since another dialog may have replaced it.
    modalOverlay.setContent(aboutDialog);
    modalOverlay.setVisible(true);
}
