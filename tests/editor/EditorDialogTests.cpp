#include "WindowTestSupport.h"

#include "editor/Theme.h"

using namespace windowtest;
using Access = EditorTestAccess;

namespace
{
struct Result
{
    int calls = 0;
    std::string text;
    int index = -1;
};

InputDialog::ResultCallback recordInto(Result& r)
{
    return [&r](std::string text, int index)
    {
        ++r.calls;
        r.text = std::move(text);
        r.index = index;
    };
}
} // namespace

TEST(InputDialog, LaysOutTheTextBoxAndAButtonRow)
{
    InputDialog dialog(themeCharcoal, 2.0, 10.0, 450, 200);
    dialog.setup("Save Preset", {"Save", "Cancel"}, nullptr);
    EXPECT_EQ(dialog.getTextBox().getBounds(), juce::Rectangle<int>(25, 70, 400, 25));
    ASSERT_EQ(dialog.getNumButtons(), 2);
    EXPECT_EQ(dialog.getButton(0)->getBounds(), juce::Rectangle<int>(117, 160, 100, 25));
    EXPECT_EQ(dialog.getButton(1)->getBounds(), juce::Rectangle<int>(232, 160, 100, 25));
    EXPECT_FALSE(dialog.getTextBox().isMultiLine());

    // A row wider than the dialog starts left of it.
    dialog.setup("Many", {"1", "2", "3", "4", "5"}, nullptr);
    EXPECT_EQ(dialog.getButton(0)->getX(), -55);
    EXPECT_EQ(dialog.getButton(1)->getX(), 60);

    // Edges are truncated toward zero: -0.5 gives 0, 114.5 gives 114.
    dialog.setSize(444, 200);
    dialog.setup("Four", {"1", "2", "3", "4"}, nullptr);
    const int xs[] = {0, 114, 229, 344};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.getButton(i)->getBounds(), juce::Rectangle<int>(xs[i], 160, 100, 25)) << i;
}

TEST(InputDialog, SetupRebuildsTheButtonsAndEmptiesTheTextBox)
{
    InputDialog dialog(themeCharcoal, 2.0, 10.0, 450, 200);
    Result first, second;
    dialog.setup("One", {"A", "B", "C"}, recordInto(first));
    auto* oldButton = dialog.getButton(2);
    EXPECT_EQ(oldButton->getParentComponent(), &dialog);
    dialog.getTextBox().setText("typed", false);

    dialog.setup("Two", {"X", "Y"}, recordInto(second));
    EXPECT_EQ(dialog.getTitleText(), "Two");
    EXPECT_EQ(dialog.getNumButtons(), 2);
    EXPECT_EQ(dialog.getNumChildComponents(), 3); // two buttons and the text box
    EXPECT_TRUE(dialog.getTextBox().isEmpty());

    dialog.getTextBox().setText(juce::String::fromUTF8("Caf\xc3\xa9 Hall"), false);
    dialog.getButton(1)->triggerClick();
    dialog.getButton(1)->triggerClick();
    pumpMessages(30);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(second.text, "Caf\xc3\xa9 Hall");
    EXPECT_EQ(second.index, 1);

    // No labels: no buttons, the text box still placed.
    dialog.setup("None", {}, recordInto(second));
    EXPECT_EQ(dialog.getNumButtons(), 0);
    EXPECT_EQ(dialog.getTextBox().getBounds(), juce::Rectangle<int>(25, 70, 400, 25));

    // Set up without a callback: a click does nothing.
    dialog.setup("Quiet", {"Go"}, nullptr);
    dialog.getButton(0)->triggerClick();
    pumpMessages(30);
    EXPECT_EQ(second.calls, 2);
}

TEST(RoundedPanel, FillsInsideTheOutline)
{
    RoundedPanel flat(juce::Colours::red, 0.0, 0.0);
    flat.setSize(40, 20);
    auto image = flat.createComponentSnapshot(flat.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(0, 0), themeLightGrey);
    EXPECT_EQ(image.getPixelAt(38, 18), themeLightGrey);

    RoundedPanel outlined(juce::Colours::red, 4.0, 0.0);
    outlined.setSize(40, 20);
    image = outlined.createComponentSnapshot(outlined.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(1, 10), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(20, 10), themeLightGrey);
}

TEST(ModalOverlay, HostsOneDialogAndHidesOnADimmedPress)
{
    OpenEditor open;
    auto& e = *open.editor;
    auto& overlay = Access::overlay(e);
    Mouse mouse(e);

    e.showAboutDialog();
    e.showAboutDialog();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.getNumChildComponents(), 1);
    EXPECT_EQ(overlay.getChildComponent(0), &Access::aboutDialog(e));

    // Presses on the dialog and its children keep it.
    auto& about = Access::aboutDialog(e);
    mouse.moveTo(about, {500.0f, 20.0f}); // right half background
    mouse.press();
    mouse.release();
    EXPECT_TRUE(overlay.isVisible());
    mouse.clickCentre(about.getTitleLabel());
    EXPECT_TRUE(overlay.isVisible());

    juce::String opened; // as text: copying a juce::URL trips UBSan inside JUCE
    int openCount = 0;
    about.openUrl = [&](const juce::URL& url)
    {
        opened = url.toString(false);
        ++openCount;
    };
    mouse.clickCentre(about.getWebsiteButton());
    EXPECT_EQ(openCount, 1);
    EXPECT_EQ(opened, juce::String(QUILLMERE_WEBSITE));
    EXPECT_TRUE(overlay.isVisible());

    // After a paint the overlay is in front of every sibling.
    e.createComponentSnapshot(e.getLocalBounds());
    EXPECT_EQ(e.getChildComponent(e.getNumChildComponents() - 1), &overlay);

    mouse.moveTo({5.0f, 5.0f});
    mouse.press();
    mouse.release();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.getContent(), &about); // content stays while hidden
    EXPECT_EQ(about.getParentComponent(), &overlay);

    // Hidden, it takes no presses: the knob under the point gets them.
    EXPECT_EQ(e.getComponentAt(500, 430), &Access::knobs(e)[4]);

    // The Save Preset dialog takes the about box out of the overlay.
    e.showSavePresetDialog();
    EXPECT_EQ(overlay.getNumChildComponents(), 1);
    EXPECT_EQ(overlay.getChildComponent(0), &Access::inputDialog(e));
    EXPECT_EQ(about.getParentComponent(), nullptr);

    // Presses on the input dialog's background, text box and buttons do not hide it.
    auto& input = Access::inputDialog(e);
    mouse.moveTo(input, {20.0f, 20.0f});
    mouse.press();
    mouse.release();
    EXPECT_TRUE(overlay.isVisible());
    mouse.clickCentre(input.getTextBox());
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(input.getTextBox().hasKeyboardFocus(true));
}

TEST(AboutDialog, ShowsTheCreditsAndTheLink)
{
    AboutDialog about;
    about.setBounds(0, 0, 550, 180);
    EXPECT_EQ(about.getTitleLabel().getText(), "Quillmere 1.2.8\nDesigned by Orrindale");
    EXPECT_EQ(about.getTitleLabel().getBounds(), juce::Rectangle<int>(10, 30, 255, 50));
    EXPECT_EQ(about.getWebsiteButton().getBounds(), juce::Rectangle<int>(30, 100, 215, 24));
    EXPECT_EQ(AboutDialog::getWebsiteUrl().toString(false), juce::String(QUILLMERE_WEBSITE));
    EXPECT_FALSE(about.getWebsiteButton().getButtonText().isEmpty());
    EXPECT_TRUE(juce::String(QUILLMERE_WEBSITE).contains(about.getWebsiteButton().getButtonText()));

    // The right half stays right of the divider.
    for (auto* child : about.getChildren())
    {
        if (child != &about.getTitleLabel() && child != &about.getWebsiteButton())
        {
            EXPECT_GE(child->getX(), 275);
        }
    }
}

TEST(MessageDialog, ShowsItsTextAndLeavesClosingToTheCallback)
{
    MessageDialog dialog(themeCharcoal, 2.0, 10.0, 450, 200);
    int calls = 0;
    dialog.setup("Title", "Something went wrong.", "OK", [&] { ++calls; });
    EXPECT_EQ(dialog.getTitleText(), "Title");
    EXPECT_EQ(dialog.getMessageText(), "Something went wrong.");
    EXPECT_EQ(dialog.getButton().getButtonText(), "OK");
    EXPECT_EQ(dialog.getButton().getBounds(), juce::Rectangle<int>(175, 160, 100, 25));
    EXPECT_TRUE(dialog.getLocalBounds().contains(dialog.getMessageArea()));
    EXPECT_FALSE(dialog.getMessageArea().intersects(dialog.getButton().getBounds()));

    dialog.setVisible(true);
    dialog.getButton().triggerClick();
    pumpMessages(30);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dialog.isVisible()); // the dialog never hides itself

    // A callback that sets the dialog up again replaces itself safely.
    int secondCalls = 0;
    dialog.setup("Again", "Once more.", "Close",
                 [&]
                 {
                     ++secondCalls;
                     dialog.setup("Third", "", "OK", nullptr);
                 });
    dialog.getButton().triggerClick();
    pumpMessages(30);
    dialog.getButton().triggerClick(); // set up without a callback: nothing happens
    pumpMessages(30);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dialog.getTitleText(), "Third");
}
