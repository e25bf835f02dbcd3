#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace ui
{
// Decides what a display frame repaints. While nothing but the moving traces (analyser curves
// and the resonance curve) changed since the frame last shown, it asks its component to repaint
// only the strips those traces passed through, and keeps them for the paint that follows;
// anything else repaints the whole component.
class TraceStrips final
{
public:
    // Where the traces' points land: numPoints evenly spaced across plotArea.
    struct Layout
    {
        juce::Rectangle<float> plotArea;
        int numPoints = 0;
        std::function<float (float)> traceY;     // analyser dB to y, already kept within its range
        std::function<float (float)> resonanceY; // resonance dB to y, likewise
    };

    // One frame's traces. A trace not drawn is null; resonance is empty when it is not drawn.
    struct Frame
    {
        juce::uint64 signature = 0; // everything else the frame shows
        std::array<const std::vector<float>*, 3> traces{};
        std::vector<float> resonance;
        bool wholeAnyway = false; // something moves that strips do not follow
    };

    explicit TraceStrips (juce::Component& owner);

    // Compares the frame with the one last shown and asks for the repaint it needs.
    void frameTicked (Frame frame, const Layout& layout);

    // Paints the component's frame with paintFrame: strip by strip when the strips asked for
    // since the last paint make up the whole clip, else in one pass.
    void paint (juce::Graphics& g, const std::function<void (juce::Graphics&)>& paintFrame);

    // The strip being painted, while paint goes strip by strip.
    const std::optional<juce::Rectangle<int>>& currentStrip() const { return paintingStrip; }

    size_t pendingStrips() const { return pending.size(); }

    // The resonance values of the frame last ticked, as its repaint covers them.
    const std::vector<float>& shownResonance() const { return resonance; }

    // Neighbouring strips whose union wastes no more than this many square units go together.
    static constexpr double mergeSlack = 4000.0;

    // More strips than this waiting for a paint (a view not being painted) repaint everything.
    static constexpr size_t maxPendingStrips = 160;

    // Bands of heights within one column closer than this (units of the view) are painted as one.
    static constexpr float joinGap = 24.0f;

private:
    std::vector<juce::Rectangle<int>> movedStrips (const Frame& frame, const Layout& layout) const;
    static std::vector<juce::Rectangle<int>> merged (const std::vector<juce::Rectangle<int>>& strips);

    juce::Component& owner;
    juce::uint64 signature = 0;
    std::array<std::vector<float>, 3> traces;
    std::vector<float> resonance;
    bool resonanceVisible = false;
    std::vector<juce::Rectangle<int>> pending;
    std::optional<juce::Rectangle<int>> paintingStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TraceStrips)
};
} // namespace ui
