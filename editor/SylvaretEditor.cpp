#include "editor/SylvaretEditor.h"

#include "processor/SylvaretProcessor.h"

SylvaretEditor::SylvaretEditor (SylvaretProcessor& p)
    : AudioProcessorEditor (p)
    , sylvaret (p)
{
    setSize (1180, 720);
}

SylvaretEditor::~SylvaretEditor() = default;

void SylvaretEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101216));
}

void SylvaretEditor::resized()
{
}
