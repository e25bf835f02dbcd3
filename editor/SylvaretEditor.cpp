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

    // Every pixel is painted, by the main view or by the fill beside it: a window need not
    // clear what it repaints first.
    setOpaque (true);
}

SylvaretEditor::~SylvaretEditor()
{
    setLookAndFeel (nullptr);
}

void SylvaretEditor::paint (juce::Graphics& g)
{
    // JUCE takes only untransformed opaque children out of their parent's painting, so under
    // the scaled main view this fill would be painted over at once. The view covers the whole
    // window unless a host imposed another aspect; then the fill shows beside it, as before.
    const auto viewArea = mainView.getLocalBounds().toFloat().transformedBy (mainView.getTransform());

    if (viewArea == getLocalBounds().toFloat() && mainView.isOpaque() && mainView.isVisible())
        return;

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
