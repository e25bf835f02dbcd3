#include "editor/SylvaretEditor.h"

#include "processor/SylvaretProcessor.h"

#include <algorithm>

SylvaretEditor::SylvaretEditor (SylvaretProcessor& p)
    : AudioProcessorEditor (p)
    , mainView (p)
{
    addAndMakeVisible (mainView, -1);

    // The corner grip is the editor's own child: it takes the view's look.
    setLookAndFeel (&mainView.look);
    setResizable (true, true);
    setResizeLimits (826, 504, 2360, 1440);

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio ((double)designWidth / (double)designHeight);

    setSize (designWidth, designHeight);
}

SylvaretEditor::~SylvaretEditor()
{
    setLookAndFeel (nullptr);
}

void SylvaretEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0d12));
}

void SylvaretEditor::resized()
{
    // The main view is laid out once in design units; only its transform follows the window.
    // A host may impose a window off the design's aspect: the whole view still fits, and the
    // spare strip lies below or beside it.
    const auto scale = std::min ((float)getWidth() / (float)designWidth, (float)getHeight() / (float)designHeight);
    mainView.setTransform (juce::AffineTransform::scale (scale));
}
