/*
 * Builds the text-entry dialog. setup stores the title and callback, replaces the buttons with one
 * per label, clears the text box, and lays everything out through resized. Each button's click
 * handler captures the callback and its own index. dialogButtonClicked reads the text box at click
 * time and passes the text and that index on.
 */
#include "editor/InputDialog.h"

#include "editor/EmbeddedFonts.h"

InputDialog::InputDialog(juce::Colour outline, double thickness, double corner, int width, int height)
    : RoundedPanel(outline, thickness, corner)
{
    setSize(width, height);
}

InputDialog::~InputDialog()
{
    deleteButtons();
}

void InputDialog::deleteButtons()
{
    // First to last; each button leaves the dialog as it goes.
    for (auto& button : dialogButtons)
        button.reset();
    dialogButtons.clear();
}

void InputDialog::setup(std::string title, std::vector<std::string> labels, ResultCallback callback)
{
    titleText = std::move(title);
    onResult = callback;

    // The old buttons are deleted before the new ones are made, which is why setup must not run
    // inside one of their handlers.
    deleteButtons();

    for (size_t i = 0; i < labels.size(); ++i)
    {
        // Labels are read as UTF-8 bytes.
        const auto label = juce::String::fromUTF8(labels[i].data(), int(labels[i].size()));
        auto button = std::make_unique<juce::TextButton>(label);
        const int index = int(i);
        button->onClick = [this, callback, index] { dialogButtonClicked(callback, index); };
        addAndMakeVisible(*button);
        dialogButtons.push_back(std::move(button));
    }

    textBox.clear();
    addAndMakeVisible(textBox);
    textBox.setMultiLine(false);

    resized();
    repaint();
}

void InputDialog::dialogButtonClicked(const ResultCallback& callback, int index)
{
    // An empty callback makes every click do nothing.
    if (!callback)
        return;

    const auto text = textBox.getTextValue().toString();
    callback(text.toStdString(), index);
}

void InputDialog::paint(juce::Graphics& g)
{
    RoundedPanel::paint(g);
    paintTitle(g, juce::String::fromUTF8(titleText.data(), int(titleText.size())));
}

void InputDialog::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    textBox.setFont(openSansRegular(16.0f));
    // The box is 400 wide and centred, at a fixed y of 70 whatever the dialog's height.
    textBox.setBounds(w / 2 - 200, 70, 400, 25);

    const auto n = int(dialogButtons.size());
    if (n == 0)
        return;

    // A row of n buttons 100 wide with gaps of 15, centred (negative when wider).
    const double x0 = double(w - 15 * (n - 1) - 100 * n) * 0.5;
    // Width 450 with two buttons: x0 = (450 - 15 - 200) / 2 = 117.5, so the buttons sit at x 117
    // and 232.
    for (int i = 0; i < n; ++i)
        dialogButtons[size_t(i)]->setBounds(int(x0 + 115.0 * i), h - 40, 100, 25);
}
