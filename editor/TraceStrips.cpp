#include "editor/TraceStrips.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui
{
TraceStrips::TraceStrips (juce::Component& c)
    : owner (c)
{
}

void TraceStrips::frameTicked (Frame frame, const Layout& layout)
{
    const auto visible = std::any_of (frame.resonance.begin(), frame.resonance.end(), [] (float v)
                                      { return std::abs (v) > 0.05f; });

    auto whole = frame.wholeAnyway || frame.signature != signature || layout.numPoints < 2 || visible != resonanceVisible || frame.resonance.size() != resonance.size();

    for (size_t k = 0; k < traces.size(); ++k)
        if (frame.traces[k] != nullptr && traces[k].size() != frame.traces[k]->size())
            whole = true;

    if (whole)
    {
        pending.clear();
        owner.repaint();
    }
    else
    {
        const auto strips = merged (movedStrips (frame, layout));

        // JUCE's rasteriser gives the last pixel column of a clip only 255/256 of a shape that
        // runs on past it. Each strip therefore reaches one column into its right neighbour:
        // a neighbour that is repainted too paints that column again after it, exactly, and one
        // that is not is painted over its own unchanged picture, which such a blend keeps.
        // Strips wait for the paint that uses them; a view that is not painted (hidden, or in a
        // window that skips frames) must not pile them up.
        if (pending.size() + strips.size() > maxPendingStrips)
        {
            pending.clear();
            owner.repaint();
        }
        else
        {
            for (const auto& strip : strips)
            {
                const auto reaching = strip.withRight (std::min (owner.getWidth(), strip.getRight() + 1));
                owner.repaint (reaching);
                pending.push_back (reaching);
            }
        }
    }

    signature = frame.signature;
    resonance = std::move (frame.resonance);
    resonanceVisible = visible;

    for (size_t k = 0; k < traces.size(); ++k)
    {
        if (frame.traces[k] != nullptr)
            traces[k] = *frame.traces[k];
        else
            traces[k].clear();
    }
}

void TraceStrips::paint (juce::Graphics& g, const std::function<void (juce::Graphics&)>& paintFrame)
{
    const auto strips = std::exchange (pending, {});

    // Painting each strip on its own blends only their pixels instead of the whole box around
    // them. Anything else in the clip (an exposed window, a child's repaint) is painted in one
    // pass. Taking the strips out of the clip answers that exactly in a scaled context too,
    // where asking whether the clip meets a rectangle only tests the clip's bounds; where
    // scaling leaves slivers between the strips, the frame is painted in one pass.
    const auto stripsCoverClip = [&g, &strips]
    {
        juce::Graphics::ScopedSaveState save (g);

        for (const auto& strip : strips)
            g.excludeClipRegion (strip);

        return g.isClipEmpty();
    };

    if (strips.size() < 2 || !stripsCoverClip())
    {
        paintFrame (g);
        return;
    }

    for (const auto& strip : strips)
    {
        juce::Graphics::ScopedSaveState save (g);

        if (g.reduceClipRegion (strip))
        {
            paintingStrip = strip;
            paintFrame (g);
        }
    }

    paintingStrip.reset();
}

std::vector<juce::Rectangle<int>> TraceStrips::movedStrips (const Frame& frame, const Layout& layout) const
{
    // Pixels below both the old and the new curve look the same in both frames (the fills'
    // gradients hang on fixed heights), so each strip repaints only between the two, with room
    // for the strokes, and not at all where nothing moved. The widest moving stroke (the
    // output's) reaches 0.65 units from its points, its antialiasing a pixel more.
    constexpr int pointsPerStrip = 32;
    constexpr float margin = 2.0f;
    const auto numPoints = layout.numPoints;
    const auto& plotArea = layout.plotArea;
    const auto step = plotArea.getWidth() / (float)(numPoints - 1);
    const auto pointX = [&plotArea, step] (int i)
    { return (int)std::floor (plotArea.getX() + (float)i * step); };
    const auto reach = (int)std::ceil (margin / step) + 1;

    // The strips are columns side by side, so each one paints under a plain rectangular clip.
    std::vector<juce::Rectangle<int>> strips;

    for (int first = 0; first < numPoints - 1; first += pointsPerStrip)
    {
        const auto next = first + pointsPerStrip;
        const auto left = first == 0 ? 0 : pointX (first);
        const auto right = next >= numPoints - 1 ? owner.getWidth() : pointX (next);
        const auto from = std::max (0, first - reach);
        const auto to = std::min (numPoints - 1, next + reach);
        // Each trace moves within its own band of heights: apart, the bands repaint far fewer
        // pixels than the box around all of them.
        std::vector<juce::Range<float>> spans;

        // A moved point moves the segments to its neighbours too, down to where they join the
        // neighbours' points.
        const auto span = [&] (const std::vector<float>& before, const std::vector<float>& now, const std::function<float (float)>& toY)
        {
            auto top = std::numeric_limits<float>::max();
            auto bottom = std::numeric_limits<float>::lowest();
            auto moved = false;

            for (int i = from; i <= to; ++i)
            {
                if (before[(size_t)i] == now[(size_t)i])
                    continue;

                moved = true;

                for (auto j = std::max (0, i - 1); j <= std::min (numPoints - 1, i + 1); ++j)
                {
                    for (const auto y : {toY (before[(size_t)j]), toY (now[(size_t)j])})
                    {
                        top = std::min (top, y);
                        bottom = std::max (bottom, y);
                    }
                }
            }

            if (moved)
                spans.push_back ({top - margin, bottom + margin});
        };

        for (size_t k = 0; k < traces.size(); ++k)
            if (frame.traces[k] != nullptr)
                span (traces[k], *frame.traces[k], layout.traceY);

        if (!frame.resonance.empty())
            span (resonance, frame.resonance, layout.resonanceY);

        // Bands that meet, or nearly, become one: each strip painted costs every drawing
        // operation its setting up again.
        std::sort (spans.begin(), spans.end(), [] (juce::Range<float> a, juce::Range<float> b)
                   { return a.getStart() < b.getStart(); });

        std::vector<juce::Range<float>> joined;

        for (const auto& s : spans)
        {
            if (!joined.empty() && s.getStart() <= joined.back().getEnd() + joinGap)
                joined.back() = joined.back().getUnionWith (s);
            else
                joined.push_back (s);
        }

        for (const auto& s : joined)
        {
            const auto strip = juce::Rectangle<int>::leftTopRightBottom (left, (int)std::floor (s.getStart()),
                                                                         right, (int)std::ceil (s.getEnd()));
            strips.push_back (strip.getIntersection (owner.getLocalBounds()));
        }
    }

    return strips;
}

std::vector<juce::Rectangle<int>> TraceStrips::merged (const std::vector<juce::Rectangle<int>>& strips)
{
    // Neighbouring strips of similar height go together: every strip painted costs each drawing
    // operation its setting up again, which only a real saving of pixels repays.
    const auto area = [] (const juce::Rectangle<int>& r)
    { return (juce::int64)r.getWidth() * (juce::int64)r.getHeight(); };

    std::vector<juce::Rectangle<int>> result;

    for (const auto& strip : strips)
    {
        // The strip joins one of the previous column's that it continues (the strips of a column
        // come together in the list, the most recent last).
        auto joined = false;

        for (auto it = result.rbegin(); it != result.rend() && it - result.rbegin() < 8; ++it)
        {
            const auto both = it->getUnion (strip);

            if (it->getRight() >= strip.getX() && (double)(area (both) - area (*it) - area (strip)) <= mergeSlack)
            {
                *it = both;
                joined = true;
                break;
            }
        }

        if (!joined)
            result.push_back (strip);
    }

    return result;
}
} // namespace ui
