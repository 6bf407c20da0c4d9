#pragma once

#include "editor/RoundedPanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A rounded panel with a title, one single-line text box and a row of buttons.
// A button click passes the entered text and the button's index to the callback;
// the dialog never hides itself.
class InputDialog : public RoundedPanel
{
public:
    using ResultCallback = std::function<void(std::string text, int buttonIndex)>;

    InputDialog(juce::Colour outlineColour, double outlineThickness, double cornerSize, int width,
                int height);
    ~InputDialog() override;

    // Sets the title, the callback and one button per label, and empties the text box.
    // Never call it from one of this dialog's own button handlers: it deletes them.
    void setup(std::string title, std::vector<std::string> labels, ResultCallback callback);

    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::string& getTitleText() const noexcept { return titleText; }
    juce::TextEditor& getTextBox() noexcept { return textBox; }
    int getNumButtons() const noexcept { return int(dialogButtons.size()); }
    juce::TextButton* getButton(int index) const noexcept
    {
        return index >= 0 && index < getNumButtons() ? dialogButtons[size_t(index)].get() : nullptr;
    }

private:
    void deleteButtons();
    void dialogButtonClicked(const ResultCallback& callback, int index);

    std::string titleText;
    ResultCallback onResult;
    juce::TextEditor textBox{juce::String(), 0};
    std::vector<std::unique_ptr<juce::TextButton>> dialogButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InputDialog)
};
