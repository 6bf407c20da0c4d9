#include "editor/ModalOverlay.h"

ModalOverlay::ModalOverlay() = default;

ModalOverlay::~ModalOverlay() = default;

void ModalOverlay::setContent(juce::Component& dialog)
{
    if (content != nullptr)
        removeAllChildren();

    content = &dialog;
    addAndMakeVisible(dialog);
    content->setCentreRelative(0.5f, 0.5f);
}

void ModalOverlay::mouseDown(const juce::MouseEvent&)
{
    // Presses on the dialog go to the dialog; only the dimmed area gets here.
    if (closesOnClick)
        setVisible(false);
}

void ModalOverlay::paint(juce::Graphics& g)
{
    // Stay in front of every sibling and keep the keyboard inside the dialog.
    toFront(true);
    setPaintingIsUnclipped(true);
    g.fillAll(juce::Colour::fromFloatRGBA(0.0f, 0.0f, 0.0f, 0.7f));
}

void ModalOverlay::resized()
{
    if (content != nullptr)
        content->setCentreRelative(0.5f, 0.5f);
}
