#include "RepaintRecorder.h"
#include "editor/TraceStrips.h"

#include <gtest/gtest.h>

#include <functional>

using editor_testing::RepaintRecorder;

namespace
{
constexpr int width = 640;
constexpr int height = 300;
constexpr int numPoints = 320;

struct StripsRig
{
    StripsRig()
    {
        owner.setSize (width, height);
        owner.setVisible (true);
        recorder = &RepaintRecorder::attachTo (owner);
        layout.plotArea = {0.0f, 0.0f, (float)width, (float)height - 18.0f};
        layout.numPoints = numPoints;
        layout.traceY = [] (float db)
        { return juce::jlimit (0.0f, (float)height - 16.0f, 20.0f - 2.0f * db); };
        layout.resonanceY = [] (float db)
        { return juce::jlimit (0.0f, (float)height - 18.0f, 140.0f - 10.0f * db); };
    }

    // A frame of the output trace (and resonance values, when given), everything else steady.
    void tick (const std::vector<float>& output, std::vector<float> resonance = {}, juce::uint64 signature = 1)
    {
        ui::TraceStrips::Frame frame;
        frame.signature = signature;
        frame.traces = {nullptr, &output, nullptr};
        frame.resonance = std::move (resonance);
        strips.frameTicked (std::move (frame), layout);
    }

    bool askedForWhole() const
    {
        return recorder->region().containsRectangle (owner.getLocalBounds());
    }

    juce::Component owner;
    RepaintRecorder* recorder = nullptr;
    ui::TraceStrips::Layout layout;
    ui::TraceStrips strips{owner};
};

std::vector<float> flat (float db)
{
    return std::vector<float> ((size_t)numPoints, db);
}
} // namespace

// After a first frame that paints everything, a frame repaints whole only when something beside
// the traces changed, and otherwise only around the points that moved.
TEST (TraceStrips, RepaintsWholeOnlyWhenMoreThanTheTracesChanged)
{
    struct Case
    {
        const char* what;
        std::function<void (StripsRig&)> secondFrame;
        bool whole;
        bool anything;
    };

    const std::vector<float> resonance ((size_t)numPoints, 1.0f);

    const Case cases[] = {
        {"nothing moved", [] (StripsRig& rig)
         { rig.tick (flat (-30.0f)); },
         false, false},
        {"one point moved", [] (StripsRig& rig)
         {
             auto moved = flat (-30.0f);
             moved[100] = -20.0f;
             rig.tick (moved);
         },
         false, true},
        {"the signature changed", [] (StripsRig& rig)
         { rig.tick (flat (-30.0f), {}, 2); },
         true, true},
        {"the trace's length changed", [] (StripsRig& rig)
         { rig.tick (std::vector<float> ((size_t)numPoints - 1, -30.0f)); },
         true, true},
        {"the resonance curve appeared", [&resonance] (StripsRig& rig)
         { rig.tick (flat (-30.0f), resonance); },
         true, true},
        {"something the strips do not follow moved", [] (StripsRig& rig)
         {
             ui::TraceStrips::Frame frame;
             const auto output = flat (-30.0f);
             frame.signature = 1;
             frame.traces = {nullptr, &output, nullptr};
             frame.wholeAnyway = true;
             rig.strips.frameTicked (std::move (frame), rig.layout);
         },
         true, true},
    };

    for (const auto& c : cases)
    {
        StripsRig rig;
        rig.tick (flat (-30.0f));
        EXPECT_TRUE (rig.askedForWhole()) << c.what;
        rig.recorder->clear();

        c.secondFrame (rig);
        EXPECT_EQ (rig.askedForWhole(), c.whole) << c.what;
        EXPECT_EQ (!rig.recorder->region().isEmpty(), c.anything) << c.what;
    }
}

// A moved point repaints a strip around it: across its neighbouring segments and from the old to
// the new height with room for the stroke, and nothing far from it.
TEST (TraceStrips, AMovedPointRepaintsAStripAroundItsSegments)
{
    StripsRig rig;
    rig.tick (flat (-30.0f));
    rig.recorder->clear();

    auto moved = flat (-30.0f);
    moved[100] = -10.0f; // y 80 -> 40
    rig.tick (moved);

    const auto region = rig.recorder->region();
    ASSERT_EQ (rig.strips.pendingStrips(), 1u);
    const auto strip = region.getBounds();
    const auto x = 100.0f * (float)width / (float)(numPoints - 1);

    EXPECT_TRUE (strip.contains (juce::Rectangle<int> ((int)x - 2, 38, 4, 44))) << strip.toString();
    EXPECT_LE (strip.getWidth(), width / 8) << strip.toString();
    EXPECT_LE (strip.getHeight(), 50) << strip.toString();
}

// Frames whose strips are never painted (a hidden view, a host skipping frames) keep no growing
// backlog: past the limit the view asks for a whole repaint instead.
TEST (TraceStrips, UnpaintedStripsNeverPileUp)
{
    StripsRig rig;
    rig.tick (flat (-30.0f));
    juce::Random random (3);
    auto sawWhole = false;

    for (int frame = 0; frame < 200; ++frame)
    {
        rig.recorder->clear();
        auto trace = flat (-30.0f);

        for (int i = 0; i < numPoints; i += 40)
            trace[(size_t)(i + random.nextInt (40))] = -30.0f + 20.0f * random.nextFloat();

        rig.tick (trace);
        ASSERT_LE (rig.strips.pendingStrips(), ui::TraceStrips::maxPendingStrips) << frame;
        sawWhole = sawWhole || rig.askedForWhole();
    }

    EXPECT_TRUE (sawWhole);
}

// The strips asked for are painted one by one while they make up the whole clip; anything else
// in the clip makes the frame paint in one pass.
TEST (TraceStrips, PaintsStripByStripOnlyWhenTheStripsAreTheWholeClip)
{
    for (const auto exposedBeside : {false, true})
    {
        StripsRig rig;
        rig.tick (flat (-30.0f));
        rig.recorder->clear();

        auto moved = flat (-30.0f);
        moved[20] = -10.0f;
        moved[200] = -10.0f;
        rig.tick (moved);
        ASSERT_EQ (rig.strips.pendingStrips(), 2u);

        auto clip = rig.recorder->region();

        if (exposedBeside)
            clip.add (juce::Rectangle<int> (300, 200, 20, 20));

        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.reduceClipRegion (clip);

        std::vector<std::optional<juce::Rectangle<int>>> passes;
        rig.strips.paint (g, [&rig, &passes] (juce::Graphics&)
                          { passes.push_back (rig.strips.currentStrip()); });

        EXPECT_EQ (rig.strips.pendingStrips(), 0u);
        EXPECT_FALSE (rig.strips.currentStrip().has_value());

        if (exposedBeside)
        {
            ASSERT_EQ (passes.size(), 1u);
            EXPECT_FALSE (passes[0].has_value());
        }
        else
        {
            ASSERT_EQ (passes.size(), 2u);

            for (const auto& pass : passes)
                EXPECT_TRUE (pass.has_value() && clip.containsRectangle (*pass));
        }
    }
}

// Two traces moving far apart in the same columns repaint two bands, not the box around both.
TEST (TraceStrips, TracesFarApartRepaintApart)
{
    StripsRig rig;
    const auto input = flat (-100.0f); // y 220
    auto output = flat (-5.0f);        // y 30
    const auto tickBoth = [&rig, &input, &output]
    {
        ui::TraceStrips::Frame frame;
        frame.signature = 1;
        frame.traces = {&input, &output, nullptr};
        rig.strips.frameTicked (std::move (frame), rig.layout);
    };

    tickBoth();
    rig.recorder->clear();

    auto movedInput = input;
    movedInput[100] = -95.0f;
    output[100] = -10.0f;
    ui::TraceStrips::Frame frame;
    frame.signature = 1;
    frame.traces = {&movedInput, &output, nullptr};
    rig.strips.frameTicked (std::move (frame), rig.layout);

    EXPECT_EQ (rig.strips.pendingStrips(), 2u);
    EXPECT_FALSE (rig.recorder->region().intersects (juce::Rectangle<int> (0, 80, width, 100)))
        << "between the traces: " << rig.recorder->region().getBounds().toString();
}
