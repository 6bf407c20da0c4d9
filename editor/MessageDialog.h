#pragma once

#include "editor/RoundedPanel.h"

#include <functional>

// A rounded panel with a title, a few lines of text and one button, for telling the user
// what went wrong. A click on the button calls the callback; the dialog never hides itself.
class MessageDialog : public RoundedPanel
{
public:
    MessageDialog(juce::Colour outlineColour, double outlineThickness, double cornerSize, int width,
                  int height);
    ~MessageDialog() override;

    void setup(const juce::String& title, const juce::String& message, const juce::String& buttonLabel,
               std::function<void()> callback);

    void paint(juce::Graphics& g) override;
    void resized() override;

    const juce::String& getTitleText() const noexcept { return titleText; }
    const juce::String& getMessageText() const noexcept { return messageText; }
    juce::TextButton& getButton() noexcept { return button; }

    // Where the message is drawn, in the dialog's own coordinates.
    juce::Rectangle<int> getMessageArea() const;

private:
    void buttonClicked();

    juce::String titleText;
    juce::String messageText;
    std::function<void()> onClick;
    juce::TextButton button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MessageDialog)
};
