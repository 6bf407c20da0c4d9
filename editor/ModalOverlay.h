#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Dims the whole window and hosts one dialog at a time in its centre. A press on
// the dimmed area (not on the dialog) hides it.
class ModalOverlay : public juce::Component
{
public:
    ModalOverlay();
    ~ModalOverlay() override;

    // Takes out the dialog hosted so far and hosts this one, centred; leaves the
    // overlay's visibility alone.
    void setContent(juce::Component& dialog);
    juce::Component* getContent() const noexcept { return content; }

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    bool closesOnClick = true;

private:
    juce::Component* content = nullptr; // not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModalOverlay)
};
