/*
 * Builds the about box from four child components: a two-line title and a link button on the left
 * half, a spaced wordmark and tagline on the right. paint draws the background, divider and rule
 * while resized places the labels in the same halves, so a change to one split must be matched in
 * the other. Clicking the link calls the replaceable openUrl with the compiled-in address.
 */
#include "editor/AboutDialog.h"

#include "editor/EmbeddedFonts.h"
#include "editor/Theme.h"

#ifndef QUILLMERE_WEBSITE
#error "QUILLMERE_WEBSITE must name the maker's web address"
#endif

// Name, version and maker come from the build (CMakeLists.txt), as the VST3 factory publishes them.

AboutDialog::AboutDialog()
{
    titleLabel.setFont(openSansLight(24.0f));
    titleLabel.setText(juce::String(JucePlugin_Name) + " " + JucePlugin_VersionString + "\nDesigned by " +
                           JucePlugin_Manufacturer,
                       juce::dontSendNotification);
    titleLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    titleLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(titleLabel);

    // The link shows the address without its scheme so it fits the half box.
    websiteButton.setColour(juce::Label::textColourId, juce::Colours::white);
    websiteButton.setButtonText(getWebsiteUrl().getDomain());
    addAndMakeVisible(websiteButton);
    // The click goes through openWebsite, which checks openUrl first, so the handler can be
    // emptied.
    websiteButton.onClick = [this] { openWebsite(); };

    auto wordmarkFont = openSansLight(34.0f);
    wordmarkFont.setExtraKerningFactor(0.25f);
    wordmarkLabel.setFont(wordmarkFont);
    wordmarkLabel.setText("QUILLMERE", juce::dontSendNotification);
    wordmarkLabel.setColour(juce::Label::textColourId, themeTranslucentWhite);
    wordmarkLabel.setJustificationType(juce::Justification::centred);
    // The decorative labels ignore the mouse, so clicks reach the dialog beneath them.
    wordmarkLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(wordmarkLabel);

    auto taglineFont = openSansRegular(12.0f);
    taglineFont.setExtraKerningFactor(0.2f);
    taglineLabel.setFont(taglineFont);
    taglineLabel.setText("ALGORITHMIC STEREO REVERB", juce::dontSendNotification);
    taglineLabel.setColour(juce::Label::textColourId, themePaleGrey.withAlpha(0.6f));
    taglineLabel.setJustificationType(juce::Justification::centred);
    taglineLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(taglineLabel);
}

AboutDialog::~AboutDialog() = default;

juce::URL AboutDialog::getWebsiteUrl()
{
    return juce::URL(QUILLMERE_WEBSITE);
}

void AboutDialog::openWebsite()
{
    if (openUrl)
        openUrl(getWebsiteUrl());
}

void AboutDialog::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour(juce::Colour::fromFloatRGBA(0.1f, 0.1f, 0.1f, 1.0f));
    g.fillRoundedRectangle(0.0f, 0.0f, float(w), float(h), 5.0f);

    // Divider between the credits and the wordmark.
    g.setColour(juce::Colour::fromHSL(0.0f, 0.0f, 1.0f, 0.5f));
    const auto x = float(w / 2);
    g.drawLine(x, 10.0f, x, float(h - 10), 2.0f);

    // A thin teal rule between the wordmark and the tagline.
    const int rightCentre = w / 2 + (w - w / 2) / 2;
    g.setColour(themeTeal);
    // The rule, 80 wide around that centre at h/2 + 6, sits between the wordmark's bottom at h/2 +
    // 4 and the tagline's top at h/2 + 14.
    g.fillRect(juce::Rectangle<float>(float(rightCentre - 40), float(h / 2 + 6), 80.0f, 1.5f));
}

void AboutDialog::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    titleLabel.setBounds(10, 30, w / 2 - 20, 50);
    websiteButton.setBounds(30, 100, w / 2 - 60, 24);

    const int rightX = w / 2 + 10;
    // The right column takes w - w / 2 so odd widths lose nothing: w = 401 gives x 210 and width
    // 181, ending at 391, 10 from the edge like the left inset.
    const int rightW = w - w / 2 - 20;
    wordmarkLabel.setBounds(rightX, h / 2 - 40, rightW, 44);
    taglineLabel.setBounds(rightX, h / 2 + 14, rightW, 20);
}
