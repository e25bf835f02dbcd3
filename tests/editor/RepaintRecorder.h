#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace editor_testing
{
// A component that is not on the desktop drops its repaint requests at the top, where a window
// would collect them. This stands in for the window: it gathers every rectangle the component
// and its children ask for, and paints exactly that region into an image, as the window's next
// paint would.
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    // The component owns the recorder from here on.
    static RepaintRecorder& attachTo (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder (component);
        component.setCachedComponentImage (recorder);
        return *recorder;
    }

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        dirty.add (owner.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area.getIntersection (owner.getLocalBounds()));
        return true;
    }

    void releaseResources() override {}

    const juce::RectangleList<int>& region() const { return dirty; }
    void clear() { dirty.clear(); }

    // Paints what was asked for since the last call into image (the component's size) and
    // forgets it.
    void paintRequested (juce::Image& image)
    {
        if (!dirty.isEmpty())
        {
            juce::Graphics g (image);
            g.reduceClipRegion (dirty);
            owner.paintEntireComponent (g, true);
        }

        dirty.clear();
    }

private:
    explicit RepaintRecorder (juce::Component& component)
        : owner (component)
    {
    }

    juce::Component& owner;
    juce::RectangleList<int> dirty;
};
} // namespace editor_testing
