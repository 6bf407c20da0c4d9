#pragma once

#include "editor/widgets/LabelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Dark box with the credits and the maker's link on the left and the product's
// wordmark on the right.
class AboutDialog : public juce::Component
{
public:
    AboutDialog();
    ~AboutDialog() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Opens the maker's web address; replaceable so tests need no browser.
    std::function<void(const juce::URL&)> openUrl = [](const juce::URL& url)
    { url.launchInDefaultBrowser(); };

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    LabelButton& getWebsiteButton() noexcept { return websiteButton; }
    static juce::URL getWebsiteUrl();

private:
    void openWebsite();

    juce::Label titleLabel{juce::String(), juce::String()};
    LabelButton websiteButton;
    juce::Label wordmarkLabel;
    juce::Label taglineLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutDialog)
};
