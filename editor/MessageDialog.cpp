#include "editor/MessageDialog.h"

#include "editor/EmbeddedFonts.h"
#include "editor/Theme.h"

MessageDialog::MessageDialog(juce::Colour outline, double thickness, double corner, int width, int height)
    : RoundedPanel(outline, thickness, corner)
{
    button.onClick = [this] { buttonClicked(); };
    addAndMakeVisible(button);
    setSize(width, height);
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::setup(const juce::String& title, const juce::String& message,
                          const juce::String& buttonLabel, std::function<void()> callback)
{
    titleText = title;
    messageText = message;
    button.setButtonText(buttonLabel);
    onClick = std::move(callback);
    repaint();
}

void MessageDialog::buttonClicked()
{
    // A copy, so that a callback which sets the dialog up again does not replace itself while it runs.
    if (auto callback = onClick)
        callback();
}

juce::Rectangle<int> MessageDialog::getMessageArea() const
{
    return {20, 60, getWidth() - 40, getHeight() - 110};
}

void MessageDialog::paint(juce::Graphics& g)
{
    RoundedPanel::paint(g);
    paintTitle(g, titleText);

    g.setColour(themeCharcoal);
    g.setFont(openSansRegular(16.0f));
    g.drawFittedText(messageText, getMessageArea(), juce::Justification::centred, 5, 0.9f);
}

void MessageDialog::resized()
{
    // One button in the place of the input dialog's buttons, centred.
    button.setBounds(getWidth() / 2 - 50, getHeight() - 40, 100, 25);
}
