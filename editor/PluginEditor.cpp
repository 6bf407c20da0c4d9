#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

TolvarReverbAudioProcessorEditor::TolvarReverbAudioProcessorEditor(TolvarReverbAudioProcessor& p)
    : AudioProcessorEditor(p), audioProcessor(p)
{
    setSize(1062, 897);
}

TolvarReverbAudioProcessorEditor::~TolvarReverbAudioProcessorEditor() = default;

void TolvarReverbAudioProcessorEditor::refreshPresetLabel() {}

void TolvarReverbAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(115, 169, 153));
}
